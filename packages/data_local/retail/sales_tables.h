#pragma once

#include "data_local/store/store_scope_filter.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}

namespace velmorant {

class StatementCache;
class UtcDateTime;
struct Sale;
struct SaleTaxLine;

// The retail sales tables: `sales` (with the sale's tax lines as JSON text in
// tax_lines_json), `sale_lines` and `payments`. The operations run on the
// given connection and open no transaction themselves.
class SalesTables {
 public:
  // With a cache, the statements are the connection's kept ones.
  explicit SalesTables(SQLite::Database& db, StatementCache* cache = nullptr)
      : m_db(db), m_cache(cache) {}

  // The sales of the scope (every filter matched exactly), newest created
  // first, each with its lines and payments ordered by id. Read with three
  // statements (the sales, then all their lines, then all their payments)
  // whatever the number of sales; when they are all the stored sales (one
  // count tells), the lines and payments are read whole.
  std::vector<Sale> getAllSales(const StoreScopeFilter& scope) const;
  // Of those, the sales created from `createdFrom` (inclusive) up to
  // `createdTo` (exclusive); an absent bound leaves that end open. The
  // statement selects by the stored time texts (the system's written form);
  // with a tenant and a store given, the sales index on scope and creation
  // time serves it.
  std::vector<Sale> getSalesCreatedBetween(const StoreScopeFilter& scope,
                                           const std::optional<UtcDateTime>& createdFrom,
                                           const std::optional<UtcDateTime>& createdTo) const;
  // The sale with that id within the tenant, store and device filters; the
  // branch is not filtered, so `scope.branchId` is not used.
  std::optional<Sale> getSaleById(const QString& id, const StoreScopeFilter& scope) const;

  // The sales of the scope that belong to one cash session (its sales and
  // the refunds booked into it), in getAllSales order.
  std::vector<Sale> getSalesOfSession(const StoreScopeFilter& scope,
                                      const QString& sessionId) const;
  // Of getAllSales, the sales not yet synced (no synced_at), in its order;
  // with a tenant and a store given, the index of unsynced sales serves it,
  // so the synced history is never read.
  std::vector<Sale> getUnsyncedSales(const StoreScopeFilter& scope) const;
  // The latest synced_at of the sales getAllSales gives; none when no sale
  // of the scope has one.
  std::optional<UtcDateTime> latestSyncedAt(const StoreScopeFilter& scope) const;

  // Writes the sale row (insert, or every other column rewritten), then
  // replaces all its lines and payments with the sale's own, in list order.
  // The caller provides the transaction: a failing line or payment insert
  // (an id already stored, for one) leaves the earlier statements for the
  // caller's rollback.
  void saveSaleRows(const Sale& sale) const;

 private:
  // Whether a read may find every stored sale (a read of the whole scope
  // on a terminal holding one shop), which `maybeEverySale` checks once its
  // sales are read.
  enum class SalesReadExtent { part, maybeEverySale };

  // The sales that `where` finds (its parameters bound by `bind`) and `keep`
  // keeps, with their lines and payments.
  template <typename Bind, typename Keep>
  std::vector<Sale> readSalesWhere(const std::string& where, const Bind& bind, const Keep& keep,
                                   SalesReadExtent extent = SalesReadExtent::part) const;
  // The number of rows of `sales`.
  std::int64_t storedSaleCount() const;

  SQLite::Database& m_db;
  StatementCache* m_cache;
};

// The tax lines stored in a sales row: no text, blank text, text that is not
// JSON, a value that is not an array, or any array object that is not a
// valid tax line give no tax lines at all; array elements that are not
// objects are skipped. Never fails.
std::vector<SaleTaxLine> saleTaxLinesFromJson(const std::optional<QString>& text);

}  // namespace velmorant
