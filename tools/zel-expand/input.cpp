/*
 * Copies one definition's entries out of a file buffer into a self-contained buffer, dropping
 * used-up derive attributes and recording each kept entry's file index.
 */
#include "zel-expand/input.h"

#include <utility>

namespace zel::expand_tool {

std::optional<DeriveInput> derive_input(const Buffer& file, const FoundDefinition& def, size_t attr) {
  Vec<Entry> entries;
  std::vector<uint32_t> origin;
  String text;
  size_t next_attr = 0;
  const uint32_t end = def.end < file.size() ? def.end : static_cast<uint32_t>(file.size());
  for (uint32_t i = def.begin; i < end;) {
    while (next_attr < def.attrs.size() && def.attrs[next_attr].end <= i) ++next_attr;
    // With attributes derive, doc, derive, `attr` 0 drops only the first, while `attr` 2 drops
    // both derives and keeps the doc.
    if (next_attr < def.attrs.size() && next_attr <= attr && def.attrs[next_attr].begin == i &&
        def.attrs[next_attr].is_derive) {
      i = def.attrs[next_attr].end;
      continue;
    }
    Entry e = file.at(i);
    const Str t = file.text(i);
    e.text_off = static_cast<uint32_t>(text.size());
    e.text_len = static_cast<uint32_t>(t.size());
    // The old value indexed the file's entries, which are numbered differently here.
    e.match = 0;
    text.append(t);
    entries.push_back(e);
    origin.push_back(i);
    ++i;
  }
  if (Buffer::validate(entries, text)) return std::nullopt;
  return DeriveInput{Buffer(std::move(entries), std::move(text)), std::move(origin)};
}

}  // namespace zel::expand_tool
