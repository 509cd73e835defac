#pragma once

// Gold writes made through the local write service, as the controller makes
// them, for the sync tests and benchmarks: a buy of a customer's gold and a
// save of a gold customer master, each leaving its rows, audit event and
// queued tasks in the store. Header-only so that the benchmarks use it too.

#include "data_local/gold/velmorant_local_write_service.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"

#include "core_domain/sync/sync_task.h"
#include "support/gold_ledger_fixture.h"
#include "support/gold_trade_inputs.h"
#include "support/gold_write_requests.h"

#include <QString>

#include <stdexcept>
#include <vector>

namespace velmorant::testing {

// Buys 25.43 g of the customer's gold at 9,500 through the write service at
// `at`, with the decision and payload hash text the controller would give.
inline GoldBuyingTransactionLocalRecord writeGoldBuying(SqliteLocalStore& store, const QString& id,
                                                        UtcDateTime at,
                                                        const GoldRowScope& scope = {}) {
  const GoldBuyingTransactionLocalRecord record = goldBuyingRecord(
      id, scope, buyFields(GoldBuyingTransactionType::customerGold, 25.43, 1.42, 9500, 0, 0, 120),
      at);
  return PosRepository(store).velmorantLocalWriteService().commitBuyingWriteWithSideEffects(
      record, goldWriteDecision(GoldProtectedOperation::buyGold, id, scope, at),
      goldPayloadHashText(id, scope, at), at);
}

// Saves the gold customer `id` as `name` (code "C-0042") through the write
// service, with the controller's audit event of the save.
inline GoldCustomerLocalRecord saveGoldCustomer(SqliteLocalStore& store, const QString& id,
                                                const QString& name, UtcDateTime at,
                                                const GoldRowScope& scope = {}) {
  const GoldCustomerLocalRecord record =
      goldCustomerRecord(id, scope, customerFields(name, QStringLiteral("C-0042")), at);
  return PosRepository(store).velmorantLocalWriteService().saveCustomerMaster(
      record, goldMasterAuditEvent(id, QStringLiteral("gold_customer"), scope, at));
}

// The queued task of `entityType` (the first one queued of that type).
inline SyncTask queuedTaskOfType(SqliteLocalStore& store, const QString& entityType) {
  const std::vector<SyncTask> queued = store.getAllSyncTasks();
  for (const SyncTask& task : queued) {
    if (task.entityType() == entityType) return task;
  }
  throw std::runtime_error("no queued task of type " + entityType.toStdString());
}

}  // namespace velmorant::testing
