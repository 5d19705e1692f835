// The core's own containers: what the standard ones would do, and the cases
// where a hand-written container typically goes wrong (aliasing, growth,
// the extremes of number formatting).
#include <gtest/gtest.h>

#include "base/containers.h"
#include "support/std_types.h"

namespace zel {
namespace {

TEST(Containers, StrFindsAndClampsLikeStringView) {
  const Str s = "a::b::c";
  EXPECT_EQ(s.find(':'), 1u);
  EXPECT_EQ(s.find(':', 3), 4u);
  EXPECT_EQ(s.find('x'), Str::npos);
  EXPECT_EQ(s.find('x', 99), Str::npos);
  // An empty view has no pointer: nothing may hand it to memcmp.
  EXPECT_TRUE(Str() == Str("") && !(Str() < Str("")) && Str() < Str("a"));
  EXPECT_EQ(to_std(s.substr(6)), "c");
  EXPECT_EQ(to_std(s.substr(99)), "");  // past the end: empty, not a throw
  EXPECT_EQ(to_std(s.substr(3, 99)), "b::c");
  // Ordered as bytes, a prefix first, as the sorted keyword table needs.
  EXPECT_TRUE(Str("as") < Str("async") && Str("Self") < Str("_") && !(Str("b") < Str("b")));
}

TEST(Containers, StringGrowsPastItsInlineBytesAndAppendsItself) {
  String s = "0123456789";
  s.append(s);  // inline to the heap, reading what it grows from
  EXPECT_EQ(to_std(s), "01234567890123456789");
  for (int i = 0; i < 5; ++i) s += s.substr(3, 7);
  EXPECT_EQ(s.size(), 55u);
  EXPECT_EQ(to_std(s.substr(20)), "34567893456789345678934567893456789");
  String moved = move(s);
  EXPECT_EQ(moved.size(), 55u);
  EXPECT_EQ(s.size(), 0u);
  EXPECT_EQ(to_std("a" + moved.substr(0, 2) + "b"), "a01b");
}

TEST(Containers, NumbersAtTheirExtremes) {
  EXPECT_EQ(to_std(to_string(0)), "0");
  EXPECT_EQ(to_std(to_string(-1)), "-1");
  EXPECT_EQ(to_std(to_string(static_cast<long long>(-9223372036854775807LL - 1))), "-9223372036854775808");
  EXPECT_EQ(to_std(to_string(18446744073709551615ULL)), "18446744073709551615");
}

TEST(Containers, VecAppendsItselfAndKeepsItsElements) {
  Vec<String> v;
  v.push_back("a long text that lives on the heap");
  for (int i = 0; i < 6; ++i) v.append(v.begin(), v.end());
  ASSERT_EQ(v.size(), 64u);
  EXPECT_EQ(to_std(v[63]), "a long text that lives on the heap");
  Vec<int> w;
  for (int i = 1; i <= 3; ++i) w.push_back(i);
  w.push_back(w[0]);  // an element of the array, while it grows
  w.append(w.begin(), w.end());
  EXPECT_EQ(w.size(), 8u);
  EXPECT_EQ(w[7], 1);
  w.truncate(2);
  w.resize(4);
  EXPECT_EQ(w[1], 2);
  EXPECT_EQ(w[3], 0);
  Vec<String> front;
  front.push_back("x");
  front.push_back("y");
  front.prepend_moved(v.begin(), v.begin() + 2);
  ASSERT_EQ(front.size(), 4u);
  EXPECT_EQ(to_std(front[3]), "y");
  EXPECT_EQ(to_std(front[0]), "a long text that lives on the heap");
}

TEST(Containers, MaybeHoldsAndDropsItsValue) {
  Maybe<String> m;
  EXPECT_FALSE(m);
  m = String("a text too long to be inline");
  ASSERT_TRUE(m.has_value());
  Maybe<String> copy = m;
  m = none;
  EXPECT_FALSE(m);
  EXPECT_EQ(to_std(*copy), "a text too long to be inline");
  copy.emplace("b");
  EXPECT_EQ(to_std(*copy), "b");
}

}  // namespace
}  // namespace zel
