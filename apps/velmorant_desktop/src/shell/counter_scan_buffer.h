#pragma once

#include "core_domain/utc_date_time.h"

#include <QString>

#include <optional>

namespace velmorant {

// Gathers the keystrokes of a keyboard-wedge scanner into one code. A
// scanner types the code and Enter with gaps of at most 80 ms; a gap longer
// than that starts the code afresh, so keys typed by hand never add up.
// Enter ends the code (Enter on an empty buffer does nothing); any other key
// adds its character when that is not blank.
class CounterScanBuffer {
 public:
  static constexpr std::int64_t kMaxKeyGapMicroseconds = 80'000;

  // One key press at `now`. `isEnter` is the main Enter (Return) key; `text`
  // is the character the key produced. Gives the finished code on Enter.
  std::optional<QString> press(bool isEnter, const QString& text, UtcDateTime now);

  const QString& buffer() const { return m_buffer; }
  void clear();

 private:
  QString m_buffer;
  std::optional<UtcDateTime> m_lastKeyAt;
};

}  // namespace velmorant
