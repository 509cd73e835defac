#pragma once

// Gold rows for tests and benchmarks, written straight into the gold tables
// by plain prepared statements (the store's own gold writes are not used):
// each column takes the value the record's maps give it, so a row reads back
// as the record it was written from.
//
//   GoldLedgerFixture ledger(store);
//   ledger.insert(goldBuyingRecord("buy-1", scope, buyFields(...), at));
//   store.getGoldBuyingTransactions(scope.filter());

#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_receipt_report_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/store/sqlite_support.h"
#include "data_local/store/store_scope_filter.h"

#include "core_domain/json_map.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}

namespace velmorant {
class SqliteLocalStore;
}

namespace velmorant::testing {

// Where a gold row belongs; the defaults are one terminal of one shop.
struct GoldRowScope {
  QString tenantId = QStringLiteral("tenant-1");
  QString storeId = QStringLiteral("store-1");
  std::optional<QString> branchId = QStringLiteral("branch-1");
  std::optional<QString> deviceId = QStringLiteral("device-1");

  // The read filter of a terminal of this scope.
  StoreScopeFilter filter() const { return {tenantId, storeId, branchId, deviceId}; }
};

// Records of the given id and scope around a draft prepared by its domain
// service (or a checked master or descriptor), created and updated at `at`,
// with no write metadata and no side-effect envelope.
GoldBuyingTransactionLocalRecord goldBuyingRecord(const QString& id, const GoldRowScope& scope,
                                                  const GoldBuyingInput::Fields& input,
                                                  UtcDateTime at);
GoldSellingTransactionLocalRecord goldSellingRecord(const QString& id, const GoldRowScope& scope,
                                                    const GoldSellingInput::Fields& input,
                                                    UtcDateTime at);
GoldAccountMovementLocalRecord goldAccountMovementRecord(
    const QString& id, const GoldRowScope& scope, const GoldAccountMovementInput::Fields& input,
    UtcDateTime at);
GoldExpenseLocalRecord goldExpenseRecord(const QString& id, const GoldRowScope& scope,
                                         const GoldExpenseInput::Fields& input, UtcDateTime at);
GoldCapitalMovementLocalRecord goldCapitalRecord(const QString& id, const GoldRowScope& scope,
                                                 const GoldCapitalMovementInput::Fields& input,
                                                 UtcDateTime at);
GoldCustomerLocalRecord goldCustomerRecord(const QString& id, const GoldRowScope& scope,
                                           const GoldCustomer::Fields& customer, UtcDateTime at);
GoldSupplierLocalRecord goldSupplierRecord(const QString& id, const GoldRowScope& scope,
                                           const GoldSupplier::Fields& supplier, UtcDateTime at);
GoldExpenseCategoryLocalRecord goldExpenseCategoryRecord(const QString& id,
                                                         const GoldRowScope& scope,
                                                         const QString& name, const QString& code,
                                                         UtcDateTime at);
GoldReceiptReportOutputLocalRecord goldOutputRecord(
    const QString& id, const GoldRowScope& scope,
    const GoldReceiptReportOutputDescriptor::Fields& fields, UtcDateTime at);
GoldReceiptReportActionLocalRecord goldActionRecord(
    const QString& id, const GoldRowScope& scope,
    const GoldReceiptReportActionDescriptor::Fields& fields, UtcDateTime at);
GoldReceiptReportDataCommandLocalRecord goldDataCommandRecord(
    const QString& id, const GoldRowScope& scope,
    const GoldReceiptReportDataCommandDescriptor::Fields& fields, UtcDateTime at);
GoldReceiptReportExceptionLocalRecord goldExceptionRecord(
    const QString& id, const GoldRowScope& scope,
    const GoldReceiptReportExceptionDisposition::Fields& fields, UtcDateTime at);

// Writes gold rows on one connection (a store's, or any database with the
// gold tables); each insert commits by itself unless the caller holds a
// transaction. A failing insert throws SQLite's error.
class GoldLedgerFixture {
 public:
  explicit GoldLedgerFixture(SQLite::Database& db) : m_db(db) {}
  explicit GoldLedgerFixture(SqliteLocalStore& store);

  // One row in the record's table. A capital record writes its state row
  // and, for the types that write capital details, its movement row under
  // the same id.
  void insert(const GoldBuyingTransactionLocalRecord& record);
  void insert(const GoldSellingTransactionLocalRecord& record);
  void insert(const GoldAccountMovementLocalRecord& record);
  void insert(const GoldExpenseLocalRecord& record);
  void insert(const GoldCapitalMovementLocalRecord& record);
  void insert(const GoldCustomerLocalRecord& record);
  void insert(const GoldSupplierLocalRecord& record);
  void insert(const GoldExpenseCategoryLocalRecord& record);
  void insert(const GoldReceiptReportOutputLocalRecord& record);
  void insert(const GoldReceiptReportActionLocalRecord& record);
  void insert(const GoldReceiptReportDataCommandLocalRecord& record);
  void insert(const GoldReceiptReportExceptionLocalRecord& record);
  // The count columns of the summary row hold the record's counts.
  void insert(const GoldReceiptReportCatalogSummaryLocalRecord& record);

  // Copies the row `sourceId` of `table` `count` times, in one statement,
  // as the rows `idPrefix` + 0 ... `idPrefix` + (count - 1) of `scope`; the
  // copies carry no idempotency key (the key is unique within a shop). With
  // `dateColumn`, copy n takes a date-time text n times `secondsApart`
  // seconds after 2024-01-01T00:00:00.000Z there, so the copies have an
  // order of their own.
  void copyRow(const char* table, const QString& sourceId, int count, const QString& idPrefix,
               const GoldRowScope& scope, const char* dateColumn = nullptr,
               std::int64_t secondsApart = 1);

  // Sets one column of one row to a stored value of any kind (NULL, an
  // integer, a real, a text), for rows the system would never write itself.
  void setColumn(const char* table, const QString& id, const char* column, const SqlValue& value);

  // Inserts the entries of `row` whose keys are columns of `table`.
  void insertRow(const char* table, const JsonMap& row);

 private:
  const std::vector<std::string>& columnsOf(const char* table);

  SQLite::Database& m_db;
  std::map<std::string, std::vector<std::string>> m_columns;
};

}  // namespace velmorant::testing
