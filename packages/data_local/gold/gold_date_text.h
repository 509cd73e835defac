#pragma once

#include "core_domain/utc_date_time.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <optional>
#include <type_traits>
#include <vector>

namespace velmorant {

// A date text of the gold ledger (the date a buy, a sale, a payment, an
// expense or a capital movement was entered for) as the history, the
// summaries and the reports order it. The text is read once, by the
// system's one date-time reader (UtcDateTime::tryParse: a date, optionally
// a time, optionally a zone; a text without a zone is local time).
//
// Two texts that both read compare by their instants. When either does not
// read (a shop may have typed 31/05/24), the texts compare by UTF-16 code
// units, a text that reads standing for its instant in the system's written
// UTC form. That keeps the order a strict weak one over any mix of texts, so
// sorts are well defined, and it agrees with comparing the two texts as
// typed wherever they are both dates in the written form or both unread.
class GoldDateText {
 public:
  explicit GoldDateText(QString text);

  const QString& text() const { return m_text; }
  // The instant, when the text reads as a date-time.
  const std::optional<UtcDateTime>& instant() const { return m_instant; }

  // Negative when this text is older than `other`, 0 when they are equally
  // new, positive when it is newer.
  int compare(const GoldDateText& other) const;

 private:
  QString m_text;
  std::optional<UtcDateTime> m_instant;
};

// GoldDateText(a).compare(GoldDateText(b)).
int compareGoldDateTexts(const QString& a, const QString& b);

// Sorts `items` by the date text `dateOf(item)` gives, newest first (or
// oldest first). The sort is stable: items of equally new dates keep the
// order they came in. Each text is read once.
template <typename T, typename DateOf>
void sortByGoldDateText(std::vector<T>& items, DateOf dateOf, bool newestFirst) {
  std::vector<GoldDateText> keys;
  keys.reserve(items.size());
  for (const T& item : items) keys.emplace_back(dateOf(item));
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int compared = keys[a].compare(keys[b]);
    return newestFirst ? compared > 0 : compared < 0;
  });
  if constexpr (std::is_nothrow_move_assignable_v<T> && std::is_nothrow_move_constructible_v<T>) {
    // In place, cycle by cycle: a day's records can be tens of megabytes,
    // and a second list of them would be as large.
    std::vector<bool> placed(items.size(), false);
    for (std::size_t start = 0; start < items.size(); ++start) {
      if (placed[start]) continue;
      placed[start] = true;
      if (order[start] == start) continue;
      T held = std::move(items[start]);
      std::size_t at = start;
      while (order[at] != start) {
        items[at] = std::move(items[order[at]]);
        at = order[at];
        placed[at] = true;
      }
      items[at] = std::move(held);
    }
  } else {
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (std::size_t index : order) sorted.push_back(std::move(items[index]));
    items = std::move(sorted);
  }
}

// The position of the newest item by `dateOf(item)`: the first met among
// equally new ones (where a stable newest-first sort would put it); none for
// no items. Each text is read once.
template <typename T, typename DateOf>
std::optional<std::size_t> newestByGoldDateText(const std::vector<T>& items, DateOf dateOf) {
  std::optional<std::size_t> newest;
  std::optional<GoldDateText> newestKey;
  for (std::size_t i = 0; i < items.size(); ++i) {
    GoldDateText key(dateOf(items[i]));
    if (!newestKey || key.compare(*newestKey) > 0) {
      newest = i;
      newestKey = std::move(key);
    }
  }
  return newest;
}

// The newest of the texts that are present and not blank (kept as given,
// untrimmed); the first met among equally new ones; none when no text is
// kept. The latest-text rule of the summaries and reports.
std::optional<QString> latestGoldDateText(const std::vector<std::optional<QString>>& texts);

}  // namespace velmorant
