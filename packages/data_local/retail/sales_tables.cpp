#include "data_local/retail/sales_tables.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/sales/sale.h"
#include "core_domain/text_utils.h"
#include "data_local/store/record_rows.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace velmorant {

namespace {

// The rows of a sales table: a column the table lacks fails with SQLite's
// own error.
RecordRowReader rowsOf(SQLite::Statement& query, const char* table) {
  return RecordRowReader(query, table, RecordRowReader::MissingColumn::sqliteError);
}

SaleLine readSaleLine(const RecordRowReader& row) {
  return SaleLine{
      .id = row.requiredText("id"),
      .saleId = row.requiredText("sale_id"),
      .productId = row.requiredText("product_id"),
      .productName = row.requiredText("product_name"),
      .quantity = row.requiredInteger("quantity"),
      .unitPrice = row.requiredNumber("unit_price"),
  };
}

Payment readPayment(const RecordRowReader& row) {
  return Payment{
      .id = row.requiredText("id"),
      .saleId = row.requiredText("sale_id"),
      .method = paymentMethodFromName(row.optionalText("method")),
      .amount = row.requiredNumber("amount"),
      .reference = row.optionalText("reference"),
      .receivedAt = row.optionalTime("received_at"),
  };
}

// The sales row alone; lines and payments are read afterwards.
Sale readSaleRow(const RecordRowReader& row) {
  const QString statusText = row.requiredText("status");
  const std::optional<SaleStatus> status = saleStatusFromName(statusText);
  const QString id = row.requiredText("id");
  if (!status) {
    throw FormatError(QStringLiteral("Sale %1 has the unknown status \"%2\".").arg(id, statusText));
  }
  return Sale{
      .id = id,
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.requiredText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
      .operatorId = row.requiredText("operator_id"),
      .lines = {},
      .payments = {},
      .subtotalAmount = row.optionalNumber("subtotal_amount").value_or(0),
      .discountAmount = row.optionalNumber("discount_amount").value_or(0),
      .taxAmount = row.optionalNumber("tax_amount").value_or(0),
      .taxLines = saleTaxLinesFromJson(row.textIfText("tax_lines_json")),
      .totalAmount = row.requiredNumber("total_amount"),
      .createdAt = row.requiredTime("created_at"),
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
  std::vector<Sale> sales = rowsOf(query, "sales").readAll(readSaleRow);
  if (sales.empty()) return sales;
  SQLite::Statement lines(db, "SELECT * FROM sale_lines WHERE sale_id = ?1 ORDER BY id ASC");
  SQLite::Statement payments(db, "SELECT * FROM payments WHERE sale_id = ?1 ORDER BY id ASC");
  RecordRowReader lineRows = rowsOf(lines, "sale_lines");
  RecordRowReader paymentRows = rowsOf(payments, "payments");
  for (Sale& sale : sales) {
    lines.reset();
    RecordRowBinder(lines).text(sale.id);
    sale.lines = lineRows.readAll(readSaleLine);
    payments.reset();
    RecordRowBinder(payments).text(sale.id);
    sale.payments = paymentRows.readAll(readPayment);
  }
  return sales;
}

const std::string& saleUpsertSql() {
  static const std::string sql = wholeRecordUpsertSql(
      "sales",
      {"id", "tenant_id", "store_id", "branch_id", "device_id", "operator_id", "subtotal_amount",
       "discount_amount", "tax_amount", "tax_lines_json", "total_amount", "status", "session_id",
       "original_sale_id", "customer_id", "customer_name", "notes", "created_at", "synced_at"},
      "id");
  return sql;
}

QString taxLinesJson(const std::vector<SaleTaxLine>& taxLines) {
  JsonMap list = JsonMap::array();
  for (const SaleTaxLine& line : taxLines) list.push_back(line.toMap());
  return json::encode(list);
}

}  // namespace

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
  SQLite::Statement query(m_db, std::string("SELECT * FROM sales WHERE ") + kScopeFilterSql +
                                    " ORDER BY created_at DESC");
  RecordRowBinder(query).scope(scope);
  return readSales(m_db, query);
}

std::optional<Sale> SalesTables::getSaleById(const QString& id,
                                             const StoreScopeFilter& scope) const {
  SQLite::Statement query(m_db,
                          "SELECT * FROM sales WHERE id = ?1 AND (?2 IS NULL OR tenant_id = ?2)"
                          " AND (?3 IS NULL OR store_id = ?3) AND (?4 IS NULL OR device_id = ?4)"
                          " LIMIT 1");
  RecordRowBinder(query).text(id).text(scope.tenantId).text(scope.storeId).text(scope.deviceId);
  std::vector<Sale> sales = readSales(m_db, query);
  if (sales.empty()) return std::nullopt;
  return std::move(sales.front());
}

void SalesTables::saveSaleRows(const Sale& sale) const {
  SQLite::Statement upsert(m_db, saleUpsertSql());
  RecordRowBinder(upsert)
      .text(sale.id)
      .text(sale.tenantId)
      .text(sale.storeId)
      .text(sale.branchId)
      .text(sale.deviceId)
      .text(sale.operatorId)
      .number(sale.subtotalAmount)
      .number(sale.discountAmount)
      .number(sale.taxAmount)
      .text(taxLinesJson(sale.taxLines))
      .number(sale.totalAmount)
      .text(saleStatusName(sale.status))
      .text(sale.sessionId)
      .text(sale.originalSaleId)
      .text(sale.customerId)
      .text(sale.customerName)
      .text(sale.notes)
      .time(sale.createdAt)
      .time(sale.syncedAt);
  upsert.exec();

  SQLite::Statement deleteLines(m_db, "DELETE FROM sale_lines WHERE sale_id = ?1");
  RecordRowBinder(deleteLines).text(sale.id);
  deleteLines.exec();
  SQLite::Statement deletePayments(m_db, "DELETE FROM payments WHERE sale_id = ?1");
  RecordRowBinder(deletePayments).text(sale.id);
  deletePayments.exec();

  SQLite::Statement insertLine(m_db,
                               "INSERT INTO sale_lines (id, sale_id, product_id, product_name,"
                               " quantity, unit_price) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  for (const SaleLine& line : sale.lines) {
    insertLine.reset();
    RecordRowBinder(insertLine)
        .text(line.id)
        .text(line.saleId)
        .text(line.productId)
        .text(line.productName)
        .integer(line.quantity)
        .number(line.unitPrice);
    insertLine.exec();
  }

  SQLite::Statement insertPayment(m_db,
                                  "INSERT INTO payments (id, sale_id, method, amount, reference,"
                                  " received_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  for (const Payment& payment : sale.payments) {
    insertPayment.reset();
    RecordRowBinder(insertPayment)
        .text(payment.id)
        .text(payment.saleId)
        .text(paymentMethodName(payment.method))
        .number(payment.amount)
        .text(payment.reference)
        .time(payment.receivedAt);
    insertPayment.exec();
  }
}

}  // namespace velmorant
