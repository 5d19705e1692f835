// Strings, arrays and optional values for the core, instead of the standard
// library's, whose headers and templates every clean build of a user's crate
// would compile again in each unity file (bench/COMPILE_TIME.md).
//
// These types do only what the core needs, with the member names of their
// standard counterparts; their heavy work (growth, number formatting) is
// compiled once, in containers.cpp.
//
// Every type here is trivially relocatable (nothing points into itself), so
// a `Vec` grows by moving its bytes; the core's own types keep that rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

// g++ at -O1 and above follows paths that the state read first rules out: a
// heap `String`'s copy into its inline bytes, the value of an empty `Maybe`.
// Its warnings on them are false positives, silenced here only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif

// A small member of a template, inlined where it is used instead of being
// compiled once more for every type that instantiates it: the compiler's
// cost is mostly per function.
#if defined(__GNUC__) || defined(__clang__)
#define ZEL_INLINE __attribute__((always_inline)) inline
#else
#define ZEL_INLINE inline
#endif

namespace zel {

// `std::move` and `std::forward`, without <utility>.
template <class T>
constexpr std::remove_reference_t<T>&& move(T&& x) noexcept {
  return static_cast<std::remove_reference_t<T>&&>(x);
}
template <class T>
constexpr T&& forward(std::remove_reference_t<T>& x) noexcept {
  return static_cast<T&&>(x);
}

/// The length of an array, like `std::size`.
template <class T, size_t N>
constexpr size_t array_size(const T (&)[N]) {
  return N;
}

template <class A, class B>
struct Pair {
  A first;
  B second;
};

/// A view of bytes that someone else owns, like `std::string_view`.
class Str {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  constexpr Str() = default;
  constexpr Str(const char* p, size_t n) : p_(p), n_(n) {}
  constexpr Str(const char* s) : p_(s), n_(length(s)) {}  // NOLINT: implicit, like string_view
  /// From any string type of the tools and tests (`std::string`, ...).
  template <class S, class = decltype(static_cast<const char*>(static_cast<const S*>(nullptr)->data())),
            class = decltype(static_cast<size_t>(static_cast<const S*>(nullptr)->size()))>
  constexpr Str(const S& s) : p_(s.data()), n_(s.size()) {}  // NOLINT: implicit on purpose

  constexpr const char* data() const { return p_; }
  constexpr size_t size() const { return n_; }
  constexpr bool empty() const { return n_ == 0; }
  constexpr char operator[](size_t i) const { return p_[i]; }
  constexpr const char* begin() const { return p_; }
  constexpr const char* end() const { return p_ + n_; }

  /// Clamped to the view, where the standard one would throw.
  constexpr Str substr(size_t pos, size_t n = npos) const {
    if (pos > n_) pos = n_;
    if (n > n_ - pos) n = n_ - pos;
    return Str(p_ + pos, n);
  }
  size_t find(char c, size_t pos = 0) const;

 private:
  // The builtin is folded for a literal even at -Og, where the loop would
  // be compiled again at every use of a literal.
  static constexpr size_t length(const char* s) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_strlen(s);
#else
    size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
#endif
  }
  const char* p_ = nullptr;
  size_t n_ = 0;
};

// Not hidden friends: a `String` or a literal on either side must find them.
inline bool operator==(Str a, Str b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}
inline bool operator!=(Str a, Str b) { return !(a == b); }
bool operator<(Str a, Str b);

/// Owned bytes, like `std::string`; short texts (most tokens') live inline.
class String {
 public:
  String() = default;
  String(Str s) { append(s); }               // NOLINT: implicit, like std::string's
  String(const char* s) { append(Str(s)); }  // NOLINT
  String(const String& o) { append(Str(o)); }
  String(String&& o) noexcept : heap_(o.heap_), size_(o.size_), cap_(o.cap_) {
    if (cap_ <= kInline) std::memcpy(inline_, o.inline_, size_);  // only the bytes in use
    o.heap_ = nullptr, o.size_ = 0, o.cap_ = kInline;
  }
  String& operator=(const String& o) {
    if (this != &o) {
      size_ = 0;
      append(Str(o));
    }
    return *this;
  }
  String& operator=(String&& o) noexcept {
    if (this != &o) {
      this->~String();
      new (this) String(move(o));
    }
    return *this;
  }
  // Compiled once: inlined, it would be compiled again with the cleanup of
  // every temporary.
  ~String();

  const char* data() const { return cap_ > kInline ? heap_ : inline_; }
  char* data() { return cap_ > kInline ? heap_ : inline_; }
  size_t size() const { return size_; }
  Str substr(size_t pos, size_t n = Str::npos) const { return Str(*this).substr(pos, n); }

  void reserve(size_t n) {
    if (n > cap_) grow(n);
  }
  void push_back(char c) {
    if (size_ == cap_) grow(size_ + 1);
    data()[size_++] = c;
  }
  String& append(Str s) {
    if (s.size() > cap_ - size_) {
      // `s` may view these very bytes, which growing moves.
      const uintptr_t at = reinterpret_cast<uintptr_t>(s.data()) - reinterpret_cast<uintptr_t>(data());
      const bool own = at < size_;
      grow(size_ + s.size());
      if (own) s = Str(data() + at, s.size());
    }
    if (!s.empty()) std::memcpy(data() + size_, s.data(), s.size());
    size_ += static_cast<uint32_t>(s.size());
    return *this;
  }
  String& operator+=(Str s) { return append(s); }
  String& operator+=(char c) {
    push_back(c);
    return *this;
  }
  /// Appending to a temporary reuses its bytes: `"a" + x + y` copies once.
  String operator+(Str s) && { return move(append(s)); }

 private:
  static constexpr uint32_t kInline = 16;
  /// Room for at least `n` bytes; a text past 4 GiB, which the wire could
  /// not carry, is an allocation failure.
  void grow(size_t n);

  char* heap_ = nullptr;  // used when cap_ > kInline
  uint32_t size_ = 0;
  uint32_t cap_ = kInline;
  char inline_[kInline];
};

String operator+(Str a, Str b);

/// Decimal text of a number (one overload per type, as `std::to_string`).
String to_string(unsigned long long n);
String to_string(long long n);
inline String to_string(unsigned long n) { return to_string(static_cast<unsigned long long>(n)); }
inline String to_string(unsigned n) { return to_string(static_cast<unsigned long long>(n)); }
inline String to_string(long n) { return to_string(static_cast<long long>(n)); }
inline String to_string(int n) { return to_string(static_cast<long long>(n)); }

/// The pieces one after another: a message passed in pieces is joined only
/// where it is used, so the paths that may fail carry no string code.
String concat(std::initializer_list<Str> parts);

/// Growth of a `Vec`'s storage to `n` elements of `size` bytes, which sets
/// `cap` to `n`: compiled once for every element type, the elements moving
/// as bytes.
void* grow_storage(void* old, size_t& cap, size_t n, size_t size);
void free_storage(void* p);

/// A growable array, like `std::vector`, for trivially relocatable `T`.
template <class T>
class Vec {
 public:
  Vec() = default;
  explicit Vec(size_t n) { resize(n); }
  Vec(const Vec& o) { append(o.begin(), o.end()); }
  Vec(Vec&& o) noexcept : p_(o.p_), n_(o.n_), cap_(o.cap_) { o.p_ = nullptr, o.n_ = 0, o.cap_ = 0; }
  Vec& operator=(const Vec& o) {
    if (this != &o) {
      clear();
      append(o.begin(), o.end());
    }
    return *this;
  }
  Vec& operator=(Vec&& o) noexcept {
    if (this != &o) {
      this->~Vec();
      new (this) Vec(move(o));
    }
    return *this;
  }
  ZEL_INLINE ~Vec() {
    if constexpr (std::is_trivially_destructible_v<T>) {
      free_storage(p_);
    } else {
      destroy();
    }
  }

  size_t size() const { return n_; }
  size_t capacity() const { return cap_; }
  bool empty() const { return n_ == 0; }
  T* data() { return p_; }
  const T* data() const { return p_; }
  T& operator[](size_t i) { return p_[i]; }
  const T& operator[](size_t i) const { return p_[i]; }
  T* begin() { return p_; }
  T* end() { return p_ + n_; }
  const T* begin() const { return p_; }
  const T* end() const { return p_ + n_; }
  T& back() { return p_[n_ - 1]; }
  const T& back() const { return p_[n_ - 1]; }

  ZEL_INLINE void reserve(size_t n) {
    if (n > cap_) p_ = static_cast<T*>(grow_storage(p_, cap_, n, sizeof(T)));
  }
  void push_back(const T& x) {
    if (n_ == cap_) {
      T copy(x);  // `x` may live in the storage that moves
      grow(n_ + 1);
      new (p_ + n_++) T(move(copy));
    } else {
      new (p_ + n_++) T(x);
    }
  }
  /// Plain data is copied by the same function as a `const T&`.
  ZEL_INLINE void push_back(T&& x) {
    if constexpr (std::is_trivially_copyable_v<T>) {
      push_back(static_cast<const T&>(x));
    } else {
      push_moved(move(x));
    }
  }
  template <class... A>
  T& emplace_back(A&&... args) {
    if (n_ == cap_) grow(n_ + 1);
    return *new (p_ + n_++) T{forward<A>(args)...};
  }
  void pop_back() { p_[--n_].~T(); }
  /// Drops the elements from `i` on.
  ZEL_INLINE void truncate(size_t i) {
    if constexpr (std::is_trivially_destructible_v<T>) {
      if (n_ > i) n_ = i;
    } else {
      drop_from(i);
    }
  }
  ZEL_INLINE void clear() { truncate(0); }
  /// New elements are value-initialised (zeroed, for plain data).
  void resize(size_t n) {
    reserve(n);
    if constexpr (std::is_trivial_v<T>) {
      if (n > n_) std::memset(static_cast<void*>(p_ + n_), 0, (n - n_) * sizeof(T));
      n_ = n;
    } else {
      while (n_ < n) new (p_ + n_++) T();
    }
    truncate(n);
  }
  /// Appends copies of [first, last), which may lie inside this array.
  void append(const T* first, const T* last) {
    const size_t k = static_cast<size_t>(last - first);
    if (n_ + k > cap_) {
      // [first, last) may be elements of this array, which growing moves.
      const uintptr_t at = reinterpret_cast<uintptr_t>(first) - reinterpret_cast<uintptr_t>(p_);
      const bool own = at < n_ * sizeof(T);
      grow(n_ + k);
      if (own) first = p_ + at / sizeof(T);
    }
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (k != 0) std::memcpy(static_cast<void*>(p_ + n_), static_cast<const void*>(first), k * sizeof(T));
      n_ += k;
    } else {
      for (size_t i = 0; i < k; ++i) new (p_ + n_++) T(first[i]);
    }
  }
  void assign(const T* first, const T* last) {
    clear();
    append(first, last);
  }
  /// Appends [first, last) by moving, which must not lie inside this array.
  void append_moved(T* first, T* last) {
    grow(n_ + static_cast<size_t>(last - first));
    for (; first != last; ++first) new (p_ + n_++) T(move(*first));
  }
  /// Puts [first, last) in front by moving, which must not lie inside this
  /// array; the elements already here move along, as bytes.
  void prepend_moved(T* first, T* last) {
    const size_t k = static_cast<size_t>(last - first);
    grow(n_ + k);
    if (n_ != 0) std::memmove(static_cast<void*>(p_ + k), static_cast<const void*>(p_), n_ * sizeof(T));
    for (size_t i = 0; i < k; ++i) new (p_ + i) T(move(first[i]));
    n_ += k;
  }
  void swap(Vec& o) noexcept {
    Vec t(move(o));
    o = move(*this);
    *this = move(t);
  }

 private:
  /// Room for `n` elements, growing at least twofold.
  ZEL_INLINE void grow(size_t n) {
    if (n > cap_) reserve(n > 2 * cap_ ? n : 2 * cap_);
  }
  void push_moved(T&& x) {
    if (n_ == cap_) {
      T copy(move(x));
      grow(n_ + 1);
      new (p_ + n_++) T(move(copy));
    } else {
      new (p_ + n_++) T(move(x));
    }
  }
  void drop_from(size_t i) {
    while (n_ > i) p_[--n_].~T();
  }
  void destroy() {
    for (size_t i = 0; i < n_; ++i) p_[i].~T();
    free_storage(p_);
  }

  T* p_ = nullptr;
  size_t n_ = 0;
  size_t cap_ = 0;
};

/// The empty `Maybe`, like `std::nullopt`.
struct None {};
inline constexpr None none{};

/// An optional value, like `std::optional`.
template <class T>
class Maybe {
 public:
  Maybe() {}      // NOLINT: the union needs a user-provided constructor
  Maybe(None) {}  // NOLINT
  Maybe(const T& v) : has_(true) { new (&value_) T(v); }   // NOLINT
  Maybe(T&& v) : has_(true) { new (&value_) T(move(v)); }  // NOLINT
  Maybe(const Maybe& o) : has_(o.has_) {
    if (has_) new (&value_) T(o.value_);
  }
  Maybe(Maybe&& o) noexcept : has_(o.has_) {
    if (has_) new (&value_) T(move(o.value_));
  }
  Maybe& operator=(Maybe o) {
    reset();
    if (o.has_) emplace(move(o.value_));
    return *this;
  }
  ~Maybe() { reset(); }

  bool has_value() const { return has_; }
  explicit operator bool() const { return has_; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }
  template <class... A>
  T& emplace(A&&... args) {
    reset();
    new (&value_) T{forward<A>(args)...};
    has_ = true;
    return value_;
  }
  void reset() {
    if (has_) value_.~T();
    has_ = false;
  }

 private:
  bool has_ = false;
  union {
    T value_;
  };
};

}  // namespace zel

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
