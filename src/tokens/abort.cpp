/*
 * Ends a request by throwing Abort with a message for the boundary to deliver.
 */
#include "tokens/abort.h"

#include "base/containers.h"

namespace zel {

void abort_request(String message) { throw Abort{move(message)}; }

void internal_error(const String& what) { throw Abort{"zel_derive internal error: " + what}; }

}  // namespace zel
