/*
 * Copies each text into the last chunk, or into a new one when the room left is too small.
 */
#include "base/arena.h"

namespace zel {

Str TextArena::keep(Str text) {
  // Appending only within reserved capacity keeps earlier views valid; a longer text than kChunk
  // gets a chunk of exactly its size.
  if (chunks_.empty() || chunks_.back().capacity() - chunks_.back().size() < text.size()) {
    chunks_.emplace_back();
    chunks_.back().reserve(text.size() > kChunk ? text.size() : kChunk);
  }
  Vec<char>& chunk = chunks_.back();
  const size_t at = chunk.size();
  chunk.append(text.begin(), text.end());
  return Str(chunk.data() + at, text.size());
}

}  // namespace zel
