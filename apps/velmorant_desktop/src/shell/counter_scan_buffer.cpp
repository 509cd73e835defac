/*
 * Times each key against the one before and drops a stale buffer first, so a late Enter yields
 * nothing.
 */
#include "shell/counter_scan_buffer.h"

#include <utility>

namespace velmorant {

std::optional<QString> CounterScanBuffer::press(bool isEnter, const QString& text,
                                                UtcDateTime now) {
  if (m_lastKeyAt && now.microsecondsSinceEpoch() - m_lastKeyAt->microsecondsSinceEpoch() >
                         kMaxKeyGapMicroseconds) {
    m_buffer.clear();
  }
  // Blank keys count here too: they keep the code alive without adding to it.
  m_lastKeyAt = now;
  if (isEnter) {
    if (m_buffer.isEmpty()) return std::nullopt;
    return std::exchange(m_buffer, QString());
  }
  if (!text.trimmed().isEmpty()) m_buffer += text;
  return std::nullopt;
}

void CounterScanBuffer::clear() {
  m_buffer.clear();
  m_lastKeyAt.reset();
}

}  // namespace velmorant
