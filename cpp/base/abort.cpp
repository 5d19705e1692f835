#include "base/abort.h"

#include "base/containers.h"

namespace zel {

void abort_request(Str message) { throw Abort{message}; }

void abort_request(std::initializer_list<Str> message) { throw Abort{concat(message)}; }

void internal_error(Str what) { abort_request({"zel_derive internal error: ", what}); }

}  // namespace zel
