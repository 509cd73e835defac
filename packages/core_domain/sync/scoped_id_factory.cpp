#include "core_domain/sync/scoped_id_factory.h"

#include "core_domain/text_utils.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>

namespace velmorant {

namespace {

// The stamp of the previous identifier of this process; starts below any
// clock reading.
std::atomic<std::int64_t> g_lastStamp{std::numeric_limits<std::int64_t>::min()};

std::int64_t takeStamp(std::int64_t clockMicros) {
  std::int64_t last = g_lastStamp.load(std::memory_order_relaxed);
  std::int64_t next = 0;
  do {
    next = clockMicros > last ? clockMicros : last + 1;
  } while (!g_lastStamp.compare_exchange_weak(last, next, std::memory_order_relaxed));
  return next;
}

bool isSegmentChar(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }

}  // namespace

QString ScopedIdFactory::normalizeSegment(const QString& segment) {
  // Ids are made on every write, mostly from ASCII text: that is lowered here
  // letter by letter, anything else through Qt's full lower-casing first (the
  // Kelvin sign lowers to "k"). Spaces, trimmed or not, are separators like
  // every other character outside a-z and 0-9, so no trimming is needed.
  const bool ascii =
      std::all_of(segment.cbegin(), segment.cend(), [](QChar c) { return c.unicode() < 0x80; });
  const QString lowered = ascii ? segment : segment.toLower();
  QString result(lowered.size(), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(result.data());
  qsizetype length = 0;
  bool separated = false;
  for (const QChar c : lowered) {
    char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u - u'A' + u'a');
    if (!isSegmentChar(u)) {
      separated = true;
      continue;
    }
    // One "_" for each run of other characters between kept ones; none at
    // either end.
    if (separated && length > 0) out[length++] = u'_';
    separated = false;
    out[length++] = u;
  }
  if (length == 0) return QStringLiteral("na");
  result.truncate(length);
  return result;
}

QString ScopedIdFactory::create(const QString& prefix, const QStringList& parts,
                                const ScopedIdOptions& options) {
  const UtcDateTime now = options.now ? *options.now : UtcDateTime::now();
  const std::int64_t stamp = takeStamp(now.microsecondsSinceEpoch());

  QString id = normalizeSegment(prefix);
  const auto appendSegment = [&id](const QString& text) {
    id += QLatin1Char('_');
    id += normalizeSegment(text);
  };
  for (const auto* scopeId :
       {&options.tenantId, &options.storeId, &options.branchId, &options.deviceId}) {
    if (!isBlank(*scopeId)) appendSegment(**scopeId);
  }
  for (const QString& part : parts) {
    if (!isBlank(part)) appendSegment(part);
  }
  id += QLatin1Char('_');
  id += QString::number(stamp);
  return id;
}

std::int64_t ScopedIdFactory::nextStamp(UtcDateTime now) {
  return takeStamp(now.microsecondsSinceEpoch());
}

void ScopedIdFactory::resetForTesting() {
  g_lastStamp.store(std::numeric_limits<std::int64_t>::min(), std::memory_order_relaxed);
}

}  // namespace velmorant
