/*
 * Checks and orders revisions as text, never converting them to integers, so no length can
 * overflow.
 */
#include "data_remote/canonical_revision.h"

namespace velmorant {

bool isCanonicalRevision(QStringView text) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  return text.size() == 1 || text.front() != QLatin1Char('0');
}

std::strong_ordering compareCanonicalRevisions(QStringView left, QStringView right) {
  // Length decides first: "99" is below "100" although it sorts after it.
  if (left.size() != right.size()) return left.size() <=> right.size();
  const int order = left.compare(right);
  return order <=> 0;
}

}  // namespace velmorant
