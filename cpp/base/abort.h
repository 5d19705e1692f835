// Aborting a request: the one way a derive fails after parsing.
#pragma once

#include <cstdint>

#include "base/containers.h"

#include "base/cold.h"

namespace zel {

/// The input entries a refusal points at, first and last (a group's opening
/// entry stands for the whole group).
struct Culprit {
  uint32_t first = 0;
  uint32_t last = 0;
};

/// Thrown by `abort_request` and `internal_error`; caught only at the C
/// boundary, where a refusal becomes a compile error at its culprit and an
/// internal error a fault of zel_derive.
struct Abort {
  String message;
  Maybe<Culprit> culprit;  // none: the derive itself (the call site)
  bool internal = false;
};

/// Refuses the request with `message`, at the derive itself.
[[noreturn]] ZEL_COLD void abort_request(Str message);
/// Refuses the request with `message`, at the input entries `at`.
[[noreturn]] ZEL_COLD void abort_request(Str message, Culprit at);
/// The same with the message in pieces, joined only here: a caller carries
/// no string code for a path that rarely runs.
[[noreturn]] ZEL_COLD void abort_request(std::initializer_list<Str> message);
[[noreturn]] ZEL_COLD void abort_request(std::initializer_list<Str> message, Culprit at);

/// Ends the request for a fault of the core itself (a template misused, an
/// impossible state): loud, never silent output.
[[noreturn]] ZEL_COLD void internal_error(Str what);

}  // namespace zel
