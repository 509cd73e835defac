#pragma once

#include "data_local/store/store_scope_filter.h"

#include <QString>

#include <optional>
#include <vector>

namespace SQLite {
class Database;
}

namespace velmorant {

struct Sale;
struct SaleTaxLine;

// The retail sales tables: `sales` (with the sale's tax lines as JSON text in
// tax_lines_json), `sale_lines` and `payments`. The operations run on the
// given connection and open no transaction themselves.
class SalesTables {
 public:
  explicit SalesTables(SQLite::Database& db) : m_db(db) {}

  // The sales of the scope (every filter matched exactly), newest created
  // first, each with its lines and payments ordered by id.
  std::vector<Sale> getAllSales(const StoreScopeFilter& scope) const;
  // The sale with that id within the tenant, store and device filters; the
  // branch is not filtered, so `scope.branchId` is not used.
  std::optional<Sale> getSaleById(const QString& id, const StoreScopeFilter& scope) const;

  // Writes the sale row (insert, or every other column rewritten), then
  // replaces all its lines and payments with the sale's own, in list order.
  // The caller provides the transaction: a failing line or payment insert
  // (an id already stored, for one) leaves the earlier statements for the
  // caller's rollback.
  void saveSaleRows(const Sale& sale) const;

 private:
  SQLite::Database& m_db;
};

// The tax lines stored in a sales row: no text, blank text, text that is not
// JSON, a value that is not an array, or any array object that is not a
// valid tax line give no tax lines at all; array elements that are not
// objects are skipped. Never fails.
std::vector<SaleTaxLine> saleTaxLinesFromJson(const std::optional<QString>& text);

}  // namespace velmorant
