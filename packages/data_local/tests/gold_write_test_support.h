#pragma once

// What the gold write tests share: a store on a real file, a fixed clock,
// standard records of the five transaction kinds and their commits through
// the local write service with the decision the controller would make.

#include "gold_read_test_support.h"
#include "store_test_support.h"

#include "data_local/gold/velmorant_local_write_service.h"

#include "core_domain/sync/sync_task.h"
#include "support/fixed_clock.h"
#include "support/gold_write_requests.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <string>
#include <vector>

namespace velmorant::testing {

class GoldWriteTest : public GoldStoreTest {
 public:
  // The time every write is made at (and the clock's).
  static UtcDateTime writeTime() { return UtcDateTime::fromUtcFields(2024, 3, 5, 10, 30); }

  VelmorantLocalWriteService service() const { return repository.velmorantLocalWriteService(); }

  GoldBuyingTransactionLocalRecord buying(const QString& id) const {
    return goldBuyingRecord(
        id, terminal,
        buyFields(GoldBuyingTransactionType::customerGold, 12.5, 0.75, 5400, 2, 100, 50),
        writeTime());
  }
  GoldSellingTransactionLocalRecord selling(const QString& id) const {
    return goldSellingRecord(
        id, terminal, sellFields(GoldSellingTransactionType::supplierGold, 20, 1.1, 6100, 500, 80),
        writeTime());
  }
  GoldAccountMovementLocalRecord movement(
      const QString& id,
      GoldAccountMovementType type = GoldAccountMovementType::customerPayment) const {
    GoldAccountMovementInput::Fields fields = movementFields(type, QStringLiteral("C-001"), 30);
    // The store keeps the effective source code, which reads back as given.
    fields.legacySourceCodeOverride = goldAccountMovementTypeFields(type).legacySourceCode;
    return goldAccountMovementRecord(id, terminal, fields, writeTime());
  }
  GoldExpenseLocalRecord expense(const QString& id) const {
    return goldExpenseRecord(id, terminal, expenseFields(QStringLiteral("Fuel"), 120), writeTime());
  }
  GoldCapitalMovementLocalRecord capital(
      const QString& id, GoldCapitalMovementType type = GoldCapitalMovementType::addition) const {
    return goldCapitalRecord(id, terminal, capitalFields(type, QStringLiteral("2024-03-01")),
                             writeTime());
  }

  // Commits through the write service, with the operation's decision for
  // the record and the controller's payload hash text.
  GoldBuyingTransactionLocalRecord commit(const GoldBuyingTransactionLocalRecord& record) const {
    return service().commitBuyingWriteWithSideEffects(
        record, decisionFor(GoldProtectedOperation::buyGold, record.id), hashFor(record.id),
        writeTime());
  }
  GoldSellingTransactionLocalRecord commit(const GoldSellingTransactionLocalRecord& record) const {
    return service().commitSellingWriteWithSideEffects(
        record, decisionFor(GoldProtectedOperation::sellGold, record.id), hashFor(record.id),
        writeTime());
  }
  GoldAccountMovementLocalRecord commit(const GoldAccountMovementLocalRecord& record) const {
    return service().commitPaymentDebitWriteWithSideEffects(
        record, decisionFor(GoldProtectedOperation::editFinancialRecord, record.id),
        hashFor(record.id), writeTime());
  }
  GoldExpenseLocalRecord commit(const GoldExpenseLocalRecord& record) const {
    return service().commitExpenseWriteWithSideEffects(
        record, decisionFor(GoldProtectedOperation::editFinancialRecord, record.id),
        hashFor(record.id), writeTime());
  }
  GoldCapitalMovementLocalRecord commit(const GoldCapitalMovementLocalRecord& record) const {
    return service().commitCapitalMovementWriteWithSideEffects(
        record, decisionFor(GoldProtectedOperation::editFinancialRecord, record.id),
        hashFor(record.id), writeTime());
  }

  GoldPermissionDecision decisionFor(GoldProtectedOperation operation, const QString& id) const {
    return goldWriteDecision(operation, id, terminal, writeTime());
  }
  QString hashFor(const QString& id) const {
    return goldPayloadHashText(id, terminal, writeTime());
  }

  // Rows of a table.
  long long count(const std::string& table) {
    return store.connection().execAndGet("SELECT COUNT(*) FROM " + table).getInt64();
  }
  // Every row the gold writes touch, for "nothing was written" checks.
  std::vector<long long> writtenCounts() {
    std::vector<long long> counts;
    for (const char* table :
         {"gold_buying_transactions", "gold_selling_transactions", "gold_account_movements",
          "gold_expenses", "gold_capital_state", "gold_capital_movements", "gold_customers",
          "gold_suppliers", "gold_expense_categories", "audit_events", "sync_tasks",
          "resolved_sync_tasks"}) {
      counts.push_back(count(table));
    }
    return counts;
  }
  // The queued tasks in the order they were queued.
  std::vector<SyncTask> queuedInOrder() {
    std::vector<SyncTask> tasks = store.getAllSyncTasks();
    SQLite::Statement order(store.connection(), "SELECT id FROM sync_tasks ORDER BY rowid");
    std::vector<SyncTask> ordered;
    while (order.executeStep()) {
      const QString id = QString::fromStdString(order.getColumn(0).getString());
      for (const SyncTask& task : tasks) {
        if (task.id() == id) ordered.push_back(task);
      }
    }
    return ordered;
  }

  FixedClock clock{writeTime()};
};

// The payload of a task as a map.
inline JsonMap payloadOf(const SyncTask& task) { return json::decode(task.payloadJson()); }

}  // namespace velmorant::testing
