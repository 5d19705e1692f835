// A byte arena: texts made at run time that must not move while views of
// them live.
#pragma once

#include "base/containers.h"

namespace zel {

/// Texts made at run time (a decoded path, a numbered name), for tokens: each
/// lives as long as the arena and never moves.
class TextArena {
 public:
  TextArena() = default;
  // A copy would hold other bytes than the views see: moving keeps them.
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;
  TextArena(TextArena&&) = default;
  TextArena& operator=(TextArena&&) = default;

  Str keep(Str text);

 private:
  static constexpr size_t kChunk = 4096;
  Vec<Vec<char>> chunks_;  // each filled up to its capacity, never grown
};

}  // namespace zel
