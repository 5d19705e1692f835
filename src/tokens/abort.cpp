#include "tokens/abort.h"

#include <utility>

namespace zel {

void abort_request(std::string message) { throw Abort{std::move(message)}; }

void internal_error(const std::string& what) { throw Abort{"zel_derive internal error: " + what}; }

}  // namespace zel
