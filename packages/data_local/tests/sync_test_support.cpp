#include "sync_test_support.h"

#include "store_test_support.h"

namespace velmorant::testing {

SyncTask::Fields taskFields(const QString& id) {
  return SyncTask::Fields{
      .id = id,
      .entityType = QStringLiteral("customer"),
      .entityId = QStringLiteral("rec-") + id,
      .operation = SyncOperation::update,
      .payloadJson = QStringLiteral("{\"id\":\"rec-%1\",\"name\":\"Ama\"}").arg(id),
      .tenantId = QStringLiteral("t1"),
      .storeId = QStringLiteral("s1"),
      .branchId = QStringLiteral("b1"),
      .deviceId = QStringLiteral("d1"),
      .idempotencyKey = QStringLiteral("idem-") + id,
      .sequenceNumber = 1,
      .createdAt = kTaskCreatedAt,
  };
}

long long SyncStoreFixture::count(const std::string& table) {
  return queryInt(store.connection(), "SELECT COUNT(*) FROM " + table);
}

QStringList SyncStoreFixture::idsOf(const std::vector<SyncTask>& tasks) const {
  QStringList ids;
  for (const SyncTask& task : tasks) ids << task.id();
  return ids;
}

}  // namespace velmorant::testing
