// Aborting a request: the one way a derive fails after parsing.
#pragma once

#include "base/containers.h"

#include "base/cold.h"

namespace zel {

/// Thrown by `abort_request`; caught only at the C boundary, where it becomes
/// the failure message the compiler reports at the derive.
struct Abort {
  String message;
};

/// Ends the current request with `message`.
[[noreturn]] ZEL_COLD void abort_request(Str message);
/// The same with the message in pieces, joined only here: a caller carries
/// no string code for a path that rarely runs.
[[noreturn]] ZEL_COLD void abort_request(std::initializer_list<Str> message);

/// Ends the request for a fault of the core itself (a template misused, an
/// impossible state): loud, never silent output.
[[noreturn]] ZEL_COLD void internal_error(Str what);

}  // namespace zel
