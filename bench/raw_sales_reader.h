/*
 * Runs three statements over one WHERE clause, one after another, and joins their rows in memory.
 * Sales are read first into a vector, which is then indexed by id; lines and payments are attached
 * through that index. The caller's bind callback runs once per statement, so its parameter
 * positions must suit all three. Column helpers turn SQL NULL into an empty optional where the
 * field allows one.
 */
#pragma once

// The floor of a sales read for the benchmarks: the sales a WHERE clause
// finds, with their lines and payments (all of them, as stored, for all
// sales), read through three statements of SQLite's C interface prepared
// once and built into Sale records from columns by position.

#include "core_domain/sales/sale.h"
#include "data_local/retail/sales_tables.h"

#include <sqlite3.h>
#include <QHash>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace velmorant::bench {

// Owns one prepared statement and finalizes it on destruction. It must be destroyed before its
// connection is closed, because SQLite refuses to close a connection with live statements.
class RawStatement {
 public:
  RawStatement(sqlite3* db, const std::string& sql) {
    // The persistent flag tells SQLite that the statement will be kept and reused, and -1 makes it
    // read the SQL up to its terminating zero.
    sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr);
  }
  ~RawStatement() { sqlite3_finalize(m_statement); }
  // A copy would finalize the same statement a second time.
  RawStatement(const RawStatement&) = delete;
  RawStatement& operator=(const RawStatement&) = delete;
  sqlite3_stmt* get() const { return m_statement; }

 private:
  sqlite3_stmt* m_statement = nullptr;
};

// Copies the bytes, since SQLite's pointer lasts only until the next step or reset. A NULL column
// comes back as a null QString.
inline QString text(sqlite3_stmt* row, int column) {
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                           sqlite3_column_bytes(row, column));
}

inline std::optional<QString> optionalText(sqlite3_stmt* row, int column) {
  // The type is asked before the text is read, as reading may convert the value. A stored empty
  // string stays a present value, distinct from NULL.
  if (sqlite3_column_type(row, column) == SQLITE_NULL) return std::nullopt;
  return text(row, column);
}

inline std::optional<UtcDateTime> optionalTime(sqlite3_stmt* row, int column) {
  if (sqlite3_column_type(row, column) == SQLITE_NULL) return std::nullopt;
  return UtcDateTime::parse(text(row, column));
}

// The sales that `where` finds, each with its lines and payments, built
// from columns by position.
class RawSalesReader {
 public:
  // `where` "1" reads every sale, and every line and payment as stored.
  RawSalesReader(sqlite3* db, const std::string& where)
      : m_sales(db,
                "SELECT id, tenant_id, store_id, branch_id, device_id, operator_id,"
                " subtotal_amount, discount_amount, tax_amount, tax_lines_json, total_amount,"
                " status, session_id, original_sale_id, customer_id, customer_name, notes,"
                " created_at, synced_at FROM sales WHERE " +
                    where + " ORDER BY created_at DESC"),
        m_lines(db, "SELECT id, sale_id, product_id, product_name, quantity, unit_price FROM"
                    " sale_lines" +
                        ofSales(where)),
        m_payments(db, "SELECT id, sale_id, method, amount, reference, received_at FROM payments" +
                           ofSales(where)) {}

  // Can be called repeatedly: each statement is reset before it is bound and stepped. A reset
  // keeps earlier bindings, so `bind` must set every parameter whose value has changed.
  template <typename Bind>
  std::vector<Sale> read(const Bind& bind) {
    std::vector<Sale> sales;
    sqlite3_stmt* row = m_sales.get();
    sqlite3_reset(row);
    bind(row);
    while (sqlite3_step(row) == SQLITE_ROW) {
      // The numbers are positions in the SELECT list of m_sales, so a column added or moved there
      // must be followed here. Designated initializers must keep the member order of Sale, which
      // is why column 17 is read before column 11.
      sales.push_back(Sale{
          .id = text(row, 0),
          .tenantId = optionalText(row, 1),
          .storeId = text(row, 2),
          .branchId = optionalText(row, 3),
          .deviceId = optionalText(row, 4),
          .operatorId = text(row, 5),
          .lines = {},
          .payments = {},
          .subtotalAmount = sqlite3_column_double(row, 6),
          .discountAmount = sqlite3_column_double(row, 7),
          .taxAmount = sqlite3_column_double(row, 8),
          .taxLines = saleTaxLinesFromJson(optionalText(row, 9)),
          .totalAmount = sqlite3_column_double(row, 10),
          .createdAt = UtcDateTime::parse(text(row, 17)),
          .status = *saleStatusFromName(text(row, 11)),
          .sessionId = optionalText(row, 12),
          .originalSaleId = optionalText(row, 13),
          .customerId = optionalText(row, 14),
          .customerName = optionalText(row, 15),
          .notes = optionalText(row, 16),
          .syncedAt = optionalTime(row, 18),
      });
    }
    QHash<QString, Sale*> byId;
    byId.reserve(qsizetype(sales.size()));
    // The pointers are taken only once the vector is full, since a later push_back could move the
    // sales and leave them dangling. From here on only the lists inside each sale grow.
    for (Sale& sale : sales) byId.insert(sale.id, &sale);
    sqlite3_stmt* line = m_lines.get();
    sqlite3_reset(line);
    bind(line);
    Sale* current = nullptr;
    while (sqlite3_step(line) == SQLITE_ROW) {
      SaleLine read{.id = text(line, 0),
                    .saleId = text(line, 1),
                    .productId = text(line, 2),
                    .productName = text(line, 3),
                    .quantity = sqlite3_column_int64(line, 4),
                    .unitPrice = sqlite3_column_double(line, 5)};
      // Rows come ordered by sale_id, so a sale with ten lines costs one hash lookup and nine
      // comparisons. A line whose sale was not read finds no entry and is dropped, which can
      // happen with `where` "1", as that reads the whole table.
      if (current == nullptr || current->id != read.saleId) current = byId.value(read.saleId);
      if (current != nullptr) current->lines.push_back(std::move(read));
    }
    sqlite3_stmt* payment = m_payments.get();
    sqlite3_reset(payment);
    bind(payment);
    current = nullptr;
    while (sqlite3_step(payment) == SQLITE_ROW) {
      Payment read{.id = text(payment, 0),
                   .saleId = text(payment, 1),
                   .method = paymentMethodFromName(optionalText(payment, 2)),
                   .amount = sqlite3_column_double(payment, 3),
                   .reference = optionalText(payment, 4),
                   .receivedAt = optionalTime(payment, 5)};
      // Payments use the same lookup per run of equal sale ids, and arrive in id order within each
      // sale.
      if (current == nullptr || current->id != read.saleId) current = byId.value(read.saleId);
      if (current != nullptr) current->payments.push_back(std::move(read));
    }
    return sales;
  }

 private:
  // Pasting `where` into the subquery keeps its parameters, so one callback binds all three
  // statements: "store_id = ?1" becomes " WHERE sale_id IN (SELECT id FROM sales WHERE store_id =
  // ?1) ORDER BY sale_id, id". Only the exact text "1" skips the subquery.
  static std::string ofSales(const std::string& where) {
    if (where == "1") return " ORDER BY sale_id, id";
    return " WHERE sale_id IN (SELECT id FROM sales WHERE " + where + ") ORDER BY sale_id, id";
  }

  RawStatement m_sales;
  RawStatement m_lines;
  RawStatement m_payments;
};

// Parameter indexes start at 1, while the column indexes above start at 0. SQLITE_TRANSIENT makes
// SQLite take its own copy, so `value` may be a temporary.
inline void bindText(sqlite3_stmt* statement, int index, const std::string& value) {
  sqlite3_bind_text(statement, index, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
}

}  // namespace velmorant::bench
