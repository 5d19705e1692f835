/*
 * Builds an `Abort` and throws it, so control never returns to the caller. The message is copied
 * into the exception's own `String`, so the views passed in may die while the stack unwinds.
 */
#include "base/abort.h"

#include "base/containers.h"

namespace zel {

void abort_request(Str message) { throw Abort{message, none}; }

void abort_request(Str message, Culprit at) { throw Abort{message, at}; }

void abort_request(std::initializer_list<Str> message) { throw Abort{concat(message), none}; }

void abort_request(std::initializer_list<Str> message, Culprit at) { throw Abort{concat(message), at}; }

void internal_error(Str what) { throw Abort{concat({"zel_derive internal error: ", what}), none, true}; }

}  // namespace zel
