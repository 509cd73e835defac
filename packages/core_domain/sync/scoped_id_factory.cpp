#include "core_domain/sync/scoped_id_factory.h"

#include "core_domain/text_utils.h"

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
  const QString lowered = trimText(segment).toLower();
  QString result;
  result.reserve(lowered.size());
  for (QChar c : lowered) {
    if (isSegmentChar(c.unicode())) {
      result.append(c);
    } else if (!result.isEmpty() && !result.endsWith(QLatin1Char('_'))) {
      result.append(QLatin1Char('_'));
    }
  }
  while (result.endsWith(QLatin1Char('_'))) result.chop(1);
  if (result.isEmpty()) return QStringLiteral("na");
  return result;
}

QString ScopedIdFactory::create(const QString& prefix, const QStringList& parts,
                                const ScopedIdOptions& options) {
  const UtcDateTime now = options.now ? *options.now : UtcDateTime::now();
  const std::int64_t stamp = takeStamp(now.microsecondsSinceEpoch());

  QStringList segments{normalizeSegment(prefix)};
  for (const auto* scopeId :
       {&options.tenantId, &options.storeId, &options.branchId, &options.deviceId}) {
    if (!isBlank(*scopeId)) segments.append(normalizeSegment(**scopeId));
  }
  for (const QString& part : parts) {
    if (!isBlank(part)) segments.append(normalizeSegment(part));
  }
  segments.append(QString::number(stamp));
  return segments.join(QLatin1Char('_'));
}

std::int64_t ScopedIdFactory::nextStamp(UtcDateTime now) {
  return takeStamp(now.microsecondsSinceEpoch());
}

void ScopedIdFactory::resetForTesting() {
  g_lastStamp.store(std::numeric_limits<std::int64_t>::min(), std::memory_order_relaxed);
}

}  // namespace velmorant
