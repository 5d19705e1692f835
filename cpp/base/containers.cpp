/*
 * Does the byte work behind `Str`, `String` and `Vec`: searching, comparing, growing and
 * formatting numbers. `String` takes heap bytes from `operator new` and `Vec` takes storage from
 * `realloc`, so each must be released by its own counterpart. Both growth paths throw
 * `std::bad_alloc` before the container's fields change.
 */
#include "base/containers.h"

#include <cstdlib>

namespace zel {

size_t Str::find(char c, size_t pos) const {
  if (pos >= n_) return npos;
  const void* at = std::memchr(p_ + pos, c, n_ - pos);
  return at == nullptr ? npos : static_cast<size_t>(static_cast<const char*>(at) - p_);
}

bool operator<(Str a, Str b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  // An empty view may hold a null pointer, which `memcmp` must not get. On a tie the shorter text
  // sorts first: "ab" before "abc".
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  return c < 0 || (c == 0 && a.size() < b.size());
}

String::~String() {
  if (cap_ > kInline) ::operator delete(heap_);
}

void String::grow(size_t n) {
  if (n > UINT32_MAX) throw std::bad_alloc();
  // Doubling keeps repeated appends cheap: from 16, a request for 17 gives 32, one for 100 gives
  // 100.
  size_t cap = 2 * static_cast<size_t>(cap_);
  if (cap < n) cap = n;
  if (cap > UINT32_MAX) cap = UINT32_MAX;
  char* p = static_cast<char*>(::operator new(cap));
  // Copies before `heap_` and `cap_` change, since `data()` picks the inline or heap bytes by
  // `cap_`.
  std::memcpy(p, data(), size_);
  if (cap_ > kInline) ::operator delete(heap_);
  heap_ = p;
  cap_ = static_cast<uint32_t>(cap);
}

String operator+(Str a, Str b) {
  String s;
  s.reserve(a.size() + b.size());
  s.append(a);
  s.append(b);
  return s;
}

String to_string(unsigned long long n) {
  // Twenty digits hold the largest 64-bit value, 18446744073709551615. Filled from the end; the
  // loop runs at least once, so 0 gives "0".
  char digits[20];
  size_t i = sizeof digits;
  do {
    digits[--i] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return String(Str(digits + i, sizeof digits - i));
}

String to_string(long long n) {
  // The magnitude of the most negative value does not fit the signed type.
  const unsigned long long m =
      n < 0 ? 0 - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  return n < 0 ? "-" + to_string(m) : to_string(m);
}

String concat(std::initializer_list<Str> parts) {
  String out;
  for (Str part : parts) out += part;
  return out;
}

void* grow_storage(void* old, size_t& cap, size_t n, size_t size) {
  // Dividing avoids the overflow that `n * size` could have.
  if (n > static_cast<size_t>(-1) / size) throw std::bad_alloc();
  // The elements are trivially relocatable: `realloc` may grow in place,
  // and moves the bytes where it cannot.
  void* p = std::realloc(old, n * size);
  if (p == nullptr) throw std::bad_alloc();
  cap = n;
  return p;
}

void free_storage(void* p) { std::free(p); }

}  // namespace zel
