// The core's text types met by the standard library's, for the tools, the
// tests and the fuzzer (the core itself goes without <string>).
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "base/containers.h"

namespace zel {

inline std::string_view view(Str s) { return std::string_view(s.data(), s.size()); }
inline std::string to_std(Str s) { return std::string(s.data(), s.size()); }

/// Lets streams, and so the tests' failure messages, show the core's text.
inline std::ostream& operator<<(std::ostream& out, Str s) { return out << view(s); }
inline std::ostream& operator<<(std::ostream& out, const String& s) { return out << view(s); }

}  // namespace zel
