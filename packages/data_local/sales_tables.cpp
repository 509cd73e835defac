/*
 * Stores and loads sales that are spread over the tables sales, sale_lines and payments. Both
 * lookups bind their own query and hand it to readSales, which builds the sale rows first and then
 * fills in each one's lines and payments. Saving goes the other way: the sale row is written, its
 * old lines and payments are removed, and the current ones are inserted. No transaction is opened
 * here, so a caller that needs a save to be all or nothing must hold one.
 */
#include "data_local/sales_tables.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/sales/sale.h"
#include "core_domain/text_utils.h"
#include "data_local/retail_row_binding.h"
#include "data_local/strict_row_reader.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace velmorant {

namespace {

// The query must be standing on a row, that is, after an executeStep that returned true.
SaleLine readSaleLine(const SQLite::Statement& query) {
  const StrictRowReader row(query, "sale_lines");
  return SaleLine{
      .id = row.requireText("id"),
      .saleId = row.requireText("sale_id"),
      .productId = row.requireText("product_id"),
      .productName = row.requireText("product_name"),
      .quantity = row.requireInteger("quantity"),
      .unitPrice = row.requireDouble("unit_price"),
  };
}

Payment readPayment(const SQLite::Statement& query) {
  const StrictRowReader row(query, "payments");
  return Payment{
      .id = row.requireText("id"),
      .saleId = row.requireText("sale_id"),
      .method = paymentMethodFromName(row.optionalText("method")),
      .amount = row.requireDouble("amount"),
      .reference = row.optionalText("reference"),
      .receivedAt = row.optionalTime("received_at"),
  };
}

// The sales row alone; lines and payments are read afterwards.
Sale readSaleRow(const SQLite::Statement& query) {
  const StrictRowReader row(query, "sales");
  const QString statusText = row.requireText("status");
  const std::optional<SaleStatus> status = saleStatusFromName(statusText);
  // Read before the status is checked so that the error can name the sale.
  const QString id = row.requireText("id");
  if (!status) {
    throw FormatError(QStringLiteral("Sale %1 has the unknown status \"%2\".").arg(id, statusText));
  }
  return Sale{
      .id = id,
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.requireText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
      .operatorId = row.requireText("operator_id"),
      .lines = {},
      .payments = {},
      .subtotalAmount = row.doubleOr("subtotal_amount", 0),
      .discountAmount = row.doubleOr("discount_amount", 0),
      .taxAmount = row.doubleOr("tax_amount", 0),
      .taxLines = saleTaxLinesFromJson(row.textIfText("tax_lines_json")),
      .totalAmount = row.requireDouble("total_amount"),
      .createdAt = row.requireTime("created_at"),
      .status = *status,
      .sessionId = row.optionalText("session_id"),
      .originalSaleId = row.optionalText("original_sale_id"),
      .customerId = row.optionalText("customer_id"),
      .customerName = row.optionalText("customer_name"),
      .notes = row.optionalText("notes"),
      .syncedAt = row.optionalTime("synced_at"),
  };
}

// Reads the sales rows of a bound query, then each sale's lines and payments.
std::vector<Sale> readSales(SQLite::Database& db, SQLite::Statement& query) {
  // The sales are collected completely before any line is read, so the vector no longer grows
  // while the loop below holds references into it.
  std::vector<Sale> sales;
  while (query.executeStep()) sales.push_back(readSaleRow(query));
  if (sales.empty()) return sales;
  // Both statements are prepared once and run again for each sale: 50 sales take 100 runs besides
  // the sales query itself.
  SQLite::Statement lines(db, "SELECT * FROM sale_lines WHERE sale_id = ?1 ORDER BY id ASC");
  SQLite::Statement payments(db, "SELECT * FROM payments WHERE sale_id = ?1 ORDER BY id ASC");
  for (Sale& sale : sales) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so the reset
    // comes before the bind.
    lines.reset();
    bindText(lines, 1, sale.id);
    while (lines.executeStep()) sale.lines.push_back(readSaleLine(lines));
    payments.reset();
    bindText(payments, 1, sale.id);
    while (payments.executeStep()) sale.payments.push_back(readPayment(payments));
  }
  return sales;
}

// A sale without tax lines is stored as an empty JSON array, not as NULL; saleTaxLinesFromJson
// reads either one back as no tax lines.
QString taxLinesJson(const std::vector<SaleTaxLine>& taxLines) {
  JsonMap list = JsonMap::array();
  for (const SaleTaxLine& line : taxLines) list.push_back(line.toMap());
  return json::encode(list);
}

}  // namespace

// Elements that are not objects are skipped one by one, but an object that fromMap rejects empties
// the whole result: two good lines followed by a bad one give none, because the list under
// construction is dropped with the exception.
std::vector<SaleTaxLine> saleTaxLinesFromJson(const std::optional<QString>& text) {
  if (!text || trimText(*text).isEmpty()) return {};
  try {
    const JsonMap decoded = json::decode(*text);
    if (!decoded.is_array()) return {};
    std::vector<SaleTaxLine> taxLines;
    for (const JsonMap& element : decoded) {
      if (!element.is_object()) continue;
      taxLines.push_back(SaleTaxLine::fromMap(element));
    }
    return taxLines;
  } catch (const VelmorantError&) {
    return {};
  } catch (const nlohmann::ordered_json::exception&) {
    return {};
  }
}

std::vector<Sale> SalesTables::getAllSales(const StoreScopeFilter& scope) const {
  // A filter bound as NULL makes its term true for each row, so a scope with just a tenant and a
  // store covers all their branches and devices. Sales with the same created_at come in no fixed
  // order.
  SQLite::Statement query(m_db,
                          "SELECT * FROM sales WHERE (?1 IS NULL OR tenant_id = ?1)"
                          " AND (?2 IS NULL OR store_id = ?2) AND (?3 IS NULL OR branch_id = ?3)"
                          " AND (?4 IS NULL OR device_id = ?4) ORDER BY created_at DESC");
  bindScopeFilter(query, scope);
  return readSales(m_db, query);
}

// The id takes ?1 and moves the filters up by one, so bindScopeFilter, which starts at ?1, does
// not fit here. The scope's branch is not consulted.
std::optional<Sale> SalesTables::getSaleById(const QString& id,
                                             const StoreScopeFilter& scope) const {
  SQLite::Statement query(m_db,
                          "SELECT * FROM sales WHERE id = ?1 AND (?2 IS NULL OR tenant_id = ?2)"
                          " AND (?3 IS NULL OR store_id = ?3) AND (?4 IS NULL OR device_id = ?4)"
                          " LIMIT 1");
  bindText(query, 1, id);
  bindOptionalText(query, 2, scope.tenantId);
  bindOptionalText(query, 3, scope.storeId);
  bindOptionalText(query, 4, scope.deviceId);
  std::vector<Sale> sales = readSales(m_db, query);
  if (sales.empty()) return std::nullopt;
  // Moved out of the local vector, which spares a copy of the lines and payments.
  return std::move(sales.front());
}

void SalesTables::saveSaleRows(const Sale& sale) const {
  // A stored sale is updated in place, and every column but the id takes the new value. That
  // includes synced_at: saving a sale without syncedAt clears a sync time stored earlier.
  SQLite::Statement upsert(m_db, R"sql(
INSERT INTO sales (id, tenant_id, store_id, branch_id, device_id, operator_id, subtotal_amount,
  discount_amount, tax_amount, tax_lines_json, total_amount, status, session_id,
  original_sale_id, customer_id, customer_name, notes, created_at, synced_at)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)
ON CONFLICT(id) DO UPDATE SET
  tenant_id = excluded.tenant_id, store_id = excluded.store_id,
  branch_id = excluded.branch_id, device_id = excluded.device_id,
  operator_id = excluded.operator_id, subtotal_amount = excluded.subtotal_amount,
  discount_amount = excluded.discount_amount, tax_amount = excluded.tax_amount,
  tax_lines_json = excluded.tax_lines_json, total_amount = excluded.total_amount,
  status = excluded.status, session_id = excluded.session_id,
  original_sale_id = excluded.original_sale_id, customer_id = excluded.customer_id,
  customer_name = excluded.customer_name, notes = excluded.notes,
  created_at = excluded.created_at, synced_at = excluded.synced_at
)sql");
  // The numbers follow the column list of the INSERT, so a column added in the middle shifts each
  // number after it.
  bindText(upsert, 1, sale.id);
  bindOptionalText(upsert, 2, sale.tenantId);
  bindText(upsert, 3, sale.storeId);
  bindOptionalText(upsert, 4, sale.branchId);
  bindOptionalText(upsert, 5, sale.deviceId);
  bindText(upsert, 6, sale.operatorId);
  upsert.bind(7, sale.subtotalAmount);
  upsert.bind(8, sale.discountAmount);
  upsert.bind(9, sale.taxAmount);
  bindText(upsert, 10, taxLinesJson(sale.taxLines));
  upsert.bind(11, sale.totalAmount);
  bindText(upsert, 12, saleStatusName(sale.status));
  bindOptionalText(upsert, 13, sale.sessionId);
  bindOptionalText(upsert, 14, sale.originalSaleId);
  bindOptionalText(upsert, 15, sale.customerId);
  bindOptionalText(upsert, 16, sale.customerName);
  bindOptionalText(upsert, 17, sale.notes);
  bindTime(upsert, 18, sale.createdAt);
  bindOptionalTime(upsert, 19, sale.syncedAt);
  upsert.exec();

  // Removing the old rows first lets the lists be written whole. If a sale had lines A and B and
  // now has A and C, both old rows go and A and C are inserted; without the delete, B would remain
  // and A would meet its own earlier row.
  SQLite::Statement deleteLines(m_db, "DELETE FROM sale_lines WHERE sale_id = ?1");
  bindText(deleteLines, 1, sale.id);
  deleteLines.exec();
  SQLite::Statement deletePayments(m_db, "DELETE FROM payments WHERE sale_id = ?1");
  bindText(deletePayments, 1, sale.id);
  deletePayments.exec();

  SQLite::Statement insertLine(m_db,
                               "INSERT INTO sale_lines (id, sale_id, product_id, product_name,"
                               " quantity, unit_price) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  for (const SaleLine& line : sale.lines) {
    insertLine.reset();
    bindText(insertLine, 1, line.id);
    // The line's own saleId is written, not sale.id. The two must agree, or readSales will not
    // find the line under this sale.
    bindText(insertLine, 2, line.saleId);
    bindText(insertLine, 3, line.productId);
    bindText(insertLine, 4, line.productName);
    insertLine.bind(5, line.quantity);
    insertLine.bind(6, line.unitPrice);
    insertLine.exec();
  }

  SQLite::Statement insertPayment(m_db,
                                  "INSERT INTO payments (id, sale_id, method, amount, reference,"
                                  " received_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  for (const Payment& payment : sale.payments) {
    // Needed from the second payment on, when the statement has already run; on the first pass it
    // changes nothing.
    insertPayment.reset();
    bindText(insertPayment, 1, payment.id);
    bindText(insertPayment, 2, payment.saleId);
    bindText(insertPayment, 3, paymentMethodName(payment.method));
    insertPayment.bind(4, payment.amount);
    // An absent reference or time must still be bound: reset keeps the bindings, so the previous
    // payment's value would otherwise be stored again.
    bindOptionalText(insertPayment, 5, payment.reference);
    bindOptionalTime(insertPayment, 6, payment.receivedAt);
    insertPayment.exec();
  }
}

}  // namespace velmorant
