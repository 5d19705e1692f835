// Formatting through `rustfmt`, when it is there and works.
#pragma once

#include <optional>
#include <string>

namespace zel::expand_tool {

/// `source` formatted by `rustfmt --edition 2021` found on PATH, fed on
/// standard input. No shell is involved. Nothing when it cannot be started,
/// fails, prints nothing, or takes longer than `timeout_ms`.
std::optional<std::string> run_rustfmt(const std::string& source, int timeout_ms = 60000);

}  // namespace zel::expand_tool
