// Standard-library copies and views of the core's strings, arrays and optionals.
//
// For the tools, the tests and the fuzzer, which work in standard types; the
// core itself goes without <string>, <vector> and <optional>.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/containers.h"

namespace zel {

inline std::string_view view(Str s) { return std::string_view(s.data(), s.size()); }
inline std::string to_std(Str s) { return std::string(s.data(), s.size()); }
template <class T>
std::vector<T> to_std(const Vec<T>& v) {
  return std::vector<T>(v.begin(), v.end());
}
template <class T>
auto to_std(const Maybe<T>& m) -> std::optional<decltype(to_std(*m))> {
  if (!m) return std::nullopt;
  return to_std(*m);
}

/// Lets streams, and so the tests' failure messages, show the core's text.
inline std::ostream& operator<<(std::ostream& out, Str s) { return out << view(s); }

}  // namespace zel
