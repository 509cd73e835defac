#pragma once

#include "core_domain/json_map.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmorant {

// A JSON object text read at its top level only, for callers that look at
// and change top-level entries of large payloads: each nested object or
// array stays as its text and is written back as it came.
//
// Only a text exactly as a compact JSON dump writes it is read this way: no
// blanks between tokens, strings escaped the dump's way, numbers as the dump
// writes them, no key twice in one object, nesting at most kMaxDepth deep.
// Those are the texts the sync queue holds. For such a text, parsing it
// whole, changing its top level and dumping it gives the same bytes as
// read(), a change of members() and write(); any other text (even one that
// parses) is refused, and the caller parses it whole.
class CompactJsonObject {
 public:
  static constexpr int kMaxDepth = 256;

  // Absent when `text` is not a compact object text as described above.
  // The object refers to `text`, which must outlive it.
  static std::optional<CompactJsonObject> read(std::string_view text);

  // A top-level entry of such a text, as written: its key between its
  // quotes, the offsets of the key's opening quote and of its value, and
  // the end of its value.
  struct Entry {
    std::string_view key;
    std::size_t begin = 0;
    std::size_t valueBegin = 0;
    std::size_t end = 0;
  };
  // The top-level entries of `text` in their order, each value checked but
  // not read, for a caller that edits a few entries of many texts in place;
  // false when `text` is not a compact object text. `entries` is filled
  // anew (its room is kept between texts).
  static bool readEntries(std::string_view text, std::vector<Entry>& entries);

  // `text` as the compact dump writes a string, with its quotes; invalid
  // UTF-8 replaced.
  static void appendString(std::string& out, std::string_view text);

  // The top-level entries in their order. A nested object or array stands
  // in as a binary value (a type no JSON text and no change writes) whose
  // subtype numbers its text; keep such values where they are, or replace
  // them.
  JsonMap& members() { return m_members; }
  const JsonMap& members() const { return m_members; }

  // `members` (members() or a changed copy of it) as the compact dump
  // writes it, invalid UTF-8 in changed texts replaced; each stand-in value
  // as the text it stands for.
  std::string write(const JsonMap& members) const;

 private:
  CompactJsonObject(JsonMap members, std::vector<std::string_view> nested)
      : m_members(std::move(members)), m_nested(std::move(nested)) {}

  JsonMap m_members;
  std::vector<std::string_view> m_nested;
};

}  // namespace velmorant
