#pragma once

#include "core_domain/utc_date_time.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velmorant {

// The named values of ScopedIdFactory::create. Scope ids that are absent or
// blank are left out of the identifier; `now` defaults to the clock's time.
struct ScopedIdOptions {
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  std::optional<UtcDateTime> now{};
};

// Maker of readable, strictly increasing identifiers such as
// 'sale_tenant_01_store_1_dev_a_abc_1765652557123456': the normalised prefix,
// scope ids and parts joined by "_", ended by a microsecond stamp that is
// `now` or, when that would not be larger, one more than the previous stamp
// handed out in this process. Never fails.
class ScopedIdFactory {
 public:
  static QString create(const QString& prefix, const QStringList& parts = {},
                        const ScopedIdOptions& options = {});

  // One segment as it appears in an identifier: trimmed, lower-cased, every
  // run of characters other than a-z and 0-9 made one "_", no "_" at either
  // end, and "na" when nothing is left.
  static QString normalizeSegment(const QString& segment);

  // The microsecond stamp create() would end an identifier made at `now`
  // with, handed out as create() hands it out (so later stamps and
  // identifiers of this process are larger): `now`'s microseconds since the
  // epoch, or one more than the previous stamp when that would not be larger.
  static std::int64_t nextStamp(UtcDateTime now);

  // Tests only: forgets the last stamp, as a fresh process would.
  static void resetForTesting();
};

}  // namespace velmorant
