/*
 * Parses each date text into an optional instant and orders two of them by instant, or by text
 * when either has none. The free functions rest on that comparison: one compares two texts, the
 * other picks the newest of a list after dropping absent and blank entries.
 */
#include "data_local/gold/gold_date_text.h"

#include "core_domain/text_utils.h"

namespace velmorant {

// m_text is declared before m_instant, so the parse reads the filled member and not the moved-from
// parameter.
GoldDateText::GoldDateText(QString text)
    : m_text(std::move(text)), m_instant(UtcDateTime::tryParse(m_text)) {}

int GoldDateText::compare(const GoldDateText& other) const {
  if (m_instant && other.m_instant) {
    return *m_instant < *other.m_instant ? -1 : (*other.m_instant < *m_instant ? 1 : 0);
  }
  const QString mine = m_instant ? m_instant->toIsoString() : m_text;
  const QString theirs = other.m_instant ? other.m_instant->toIsoString() : other.m_text;
  const int compared = QString::compare(mine, theirs, Qt::CaseSensitive);
  return compared < 0 ? -1 : (compared > 0 ? 1 : 0);
}

int compareGoldDateTexts(const QString& a, const QString& b) {
  return GoldDateText(a).compare(GoldDateText(b));
}

std::optional<QString> latestGoldDateText(const std::vector<std::optional<QString>>& texts) {
  std::vector<QString> kept;
  for (const std::optional<QString>& text : texts) {
    if (text && !isBlank(*text)) kept.push_back(*text);
  }
  const std::optional<std::size_t> newest =
      newestByGoldDateText(kept, [](const QString& text) -> const QString& { return text; });
  if (!newest) return std::nullopt;
  return kept[*newest];
}

}  // namespace velmorant
