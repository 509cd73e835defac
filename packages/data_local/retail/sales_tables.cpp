#include "data_local/retail/sales_tables.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/sales/sale.h"
#include "core_domain/text_utils.h"
#include "data_local/store/record_rows.h"
#include "data_local/store/statement_cache.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <QHash>

#include <variant>

namespace velmorant {

namespace {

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

// The tax lines of the sales rows of one read. Many sales carry the same
// text (the same tax at the same amount, or none), so the last text read is
// kept with its tax lines; the JSON is decoded from the stored UTF-8 as it
// is, without a round trip through UTF-16.
class TaxLinesReader {
 public:
  std::vector<SaleTaxLine> read(const RecordRowReader& row, const char* column) {
    const SqlValue value = row.value(column);
    const std::string* text = std::get_if<std::string>(&value);
    if (text == nullptr) return {};
    if (m_last && *m_last == *text) return m_lastLines;
    m_lastLines = decode(*text);
    m_last = *text;
    return m_lastLines;
  }

 private:
  static std::vector<SaleTaxLine> decode(const std::string& utf8) {
    // Texts that begin with "[" (after JSON blanks) and decode cleanly give
    // what the general reader gives; anything else goes to it.
    const auto first = utf8.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && utf8[first] == '[') {
      try {
        const JsonMap decoded = JsonMap::parse(utf8);
        std::vector<SaleTaxLine> taxLines;
        for (const JsonMap& element : decoded) {
          if (!element.is_object()) continue;
          taxLines.push_back(SaleTaxLine::fromMap(element));
        }
        return taxLines;
      } catch (const VelmorantError&) {
        return {};
      } catch (const nlohmann::ordered_json::exception&) {
        // Not JSON as stored (its bytes may also not be UTF-8): the general
        // reader decides.
      }
    }
    return saleTaxLinesFromJson(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
  }

  std::optional<std::string> m_last;
  std::vector<SaleTaxLine> m_lastLines;
};

// The sales row alone; lines and payments are read afterwards.
Sale readSaleRow(const RecordRowReader& row, TaxLinesReader& taxLines) {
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
      .taxLines = taxLines.read(row, "tax_lines_json"),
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

std::vector<Sale> readSaleRows(SQLite::Statement& query) {
  TaxLinesReader taxLines;
  return sqliteColumnRows(query, "sales").readAll([&](const RecordRowReader& row) {
    return readSaleRow(row, taxLines);
  });
}

// Hands every row of `query` (ordered by sale id) to the list that `listOf`
// picks from its sale; rows of one sale come together, so each sale is looked
// up once.
template <typename Record, typename Read, typename ListOf>
void attachRows(SQLite::Statement& query, const char* table, const QHash<QString, Sale*>& sales,
                Read read, ListOf listOf) {
  RecordRowReader rows = sqliteColumnRows(query, table);
  Sale* current = nullptr;
  while (rows.step()) {
    Record record = read(rows);
    if (current == nullptr || current->id != record.saleId) current = sales.value(record.saleId);
    if (current != nullptr) listOf(*current).push_back(std::move(record));
  }
}

bool keepEverySale(const Sale&) { return true; }

std::int64_t floorMod(const UtcDateTime& time, std::int64_t divisor) {
  const std::int64_t rest = time.microsecondsSinceEpoch() % divisor;
  return rest < 0 ? rest + divisor : rest;
}

// The written text of a time up to its milliseconds ("…T10:00:00.123"):
// every time text of that millisecond or later sorts at or after it.
QString millisecondText(const UtcDateTime& time) {
  const QString text = time.toIsoString();
  return text.left(text.indexOf(QLatin1Char('.')) + 4);
}

// Scope filter whose tenant and store terms are plain equalities when both
// are given, so that an index on (tenant_id, store_id, ...) serves it; the
// ids are bound to ?1 to ?4 as RecordRowBinder::scope binds them.
std::string scopeFilterSql(const StoreScopeFilter& scope) {
  if (scope.tenantId && scope.storeId) {
    return "tenant_id = ?1 AND store_id = ?2 AND (?3 IS NULL OR branch_id = ?3)"
           " AND (?4 IS NULL OR device_id = ?4)";
  }
  return kScopeFilterSql;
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

std::int64_t SalesTables::storedSaleCount() const {
  const StatementUse query(m_db, m_cache, "SELECT COUNT(*) FROM sales");
  return query->executeStep() ? query->getColumn(0).getInt64() : 0;
}

template <typename Bind, typename Keep>
std::vector<Sale> SalesTables::readSalesWhere(const std::string& where, const Bind& bind,
                                              const Keep& keep,
                                              SalesReadExtent extent) const {
  std::vector<Sale> sales;
  {
    const StatementUse query(m_db, m_cache,
                             "SELECT * FROM sales WHERE " + where + " ORDER BY created_at DESC");
    bind(*query);
    sales = readSaleRows(*query);
  }
  std::erase_if(sales, [&](const Sale& sale) { return !keep(sale); });
  if (sales.empty()) return sales;
  QHash<QString, Sale*> byId;
  byId.reserve(qsizetype(sales.size()));
  for (Sale& sale : sales) byId.insert(sale.id, &sale);
  // When the read holds every stored sale, the lines and payments are read
  // whole in the order of their sale index, without a list of the sales'
  // ids to look each one up in; a row whose sale is not stored finds no sale
  // and is left out either way.
  const bool everySale = extent == SalesReadExtent::maybeEverySale &&
                         static_cast<std::int64_t>(sales.size()) == storedSaleCount();
  const std::string ofTheseSales =
      everySale ? std::string(" ORDER BY sale_id ASC, id ASC")
                : " WHERE sale_id IN (SELECT id FROM sales WHERE " + where +
                      ") ORDER BY sale_id ASC, id ASC";
  const auto bindSales = [&](SQLite::Statement& query) {
    if (!everySale) bind(query);
  };
  {
    const StatementUse lines(m_db, m_cache, "SELECT * FROM sale_lines" + ofTheseSales);
    bindSales(*lines);
    attachRows<SaleLine>(*lines, "sale_lines", byId, readSaleLine,
                         [](Sale& sale) -> std::vector<SaleLine>& { return sale.lines; });
  }
  {
    const StatementUse payments(m_db, m_cache, "SELECT * FROM payments" + ofTheseSales);
    bindSales(*payments);
    attachRows<Payment>(*payments, "payments", byId, readPayment,
                        [](Sale& sale) -> std::vector<Payment>& { return sale.payments; });
  }
  return sales;
}

std::vector<Sale> SalesTables::getAllSales(const StoreScopeFilter& scope) const {
  return readSalesWhere(
      kScopeFilterSql, [&](SQLite::Statement& query) { RecordRowBinder(query).scope(scope); },
      keepEverySale, SalesReadExtent::maybeEverySale);
}

std::vector<Sale> SalesTables::getSalesCreatedBetween(
    const StoreScopeFilter& scope, const std::optional<UtcDateTime>& createdFrom,
    const std::optional<UtcDateTime>& createdTo) const {
  // The texts of times within one millisecond order by their digits, not
  // by time ("…00.000500Z" sorts before "…00.000Z"), so the statement takes
  // whole milliseconds around the bounds and the exact bounds are applied to
  // the times read.
  std::string where = scopeFilterSql(scope);
  std::optional<QString> fromText;
  std::optional<QString> toText;
  if (createdFrom) {
    where += " AND created_at >= ?5";
    fromText = millisecondText(*createdFrom);
  }
  if (createdTo) {
    where += " AND created_at < ?6";
    toText = millisecondText(createdTo->addMicroseconds(1000 - floorMod(*createdTo, 1000)));
  }
  return readSalesWhere(
      where,
      [&](SQLite::Statement& query) {
        RecordRowBinder(query).scope(scope);
        // Only the bounds the statement names (?5, ?6) are bound.
        if (fromText) RecordRowBinder(query, 5).text(fromText);
        if (toText) RecordRowBinder(query, 6).text(toText);
      },
      [&](const Sale& sale) {
        return (!createdFrom || sale.createdAt >= *createdFrom) &&
               (!createdTo || sale.createdAt < *createdTo);
      });
}

std::optional<Sale> SalesTables::getSaleById(const QString& id,
                                             const StoreScopeFilter& scope) const {
  std::vector<Sale> sales = readSalesWhere(
      "id = ?1 AND (?2 IS NULL OR tenant_id = ?2) AND (?3 IS NULL OR store_id = ?3)"
      " AND (?4 IS NULL OR device_id = ?4)",
      [&](SQLite::Statement& query) {
        RecordRowBinder(query)
            .text(id)
            .text(scope.tenantId)
            .text(scope.storeId)
            .text(scope.deviceId);
      },
      keepEverySale);
  if (sales.empty()) return std::nullopt;
  return std::move(sales.front());
}

std::vector<Sale> SalesTables::getSalesOfSession(const StoreScopeFilter& scope,
                                                 const QString& sessionId) const {
  return readSalesWhere(
      scopeFilterSql(scope) + " AND session_id = ?5",
      [&](SQLite::Statement& query) {
        RecordRowBinder(query).scope(scope);
        RecordRowBinder(query, 5).text(sessionId);
      },
      keepEverySale);
}

std::vector<Sale> SalesTables::getUnsyncedSales(const StoreScopeFilter& scope) const {
  return readSalesWhere(
      scopeFilterSql(scope) + " AND synced_at IS NULL",
      [&](SQLite::Statement& query) { RecordRowBinder(query).scope(scope); }, keepEverySale);
}

std::optional<UtcDateTime> SalesTables::latestSyncedAt(const StoreScopeFilter& scope) const {
  const std::string where = scopeFilterSql(scope) + " AND synced_at IS NOT NULL";
  std::optional<QString> greatest;
  {
    const StatementUse query(
        m_db, m_cache,
        "SELECT synced_at FROM sales WHERE " + where + " ORDER BY synced_at DESC LIMIT 1");
    RecordRowBinder(*query).scope(scope);
    RecordRowReader rows = sqliteColumnRows(*query, "sales");
    if (rows.step()) greatest = rows.requiredText("synced_at");
  }
  if (!greatest) return std::nullopt;
  // The greatest text is not always the latest time ("…00.000500Z" sorts
  // before "…00.000Z"), but the latest time lies in the greatest text's
  // millisecond, whose texts all sort from "<millisecond>" to
  // "<millisecond>Z": those few are read and compared as times.
  const QString millisecond = greatest->left(23);
  const StatementUse query(
      m_db, m_cache,
      "SELECT synced_at FROM sales WHERE " + where + " AND synced_at BETWEEN ?5 AND ?6");
  RecordRowBinder(*query).scope(scope).text(millisecond).text(millisecond + QLatin1Char('Z'));
  std::optional<UtcDateTime> latest;
  RecordRowReader rows = sqliteColumnRows(*query, "sales");
  while (rows.step()) {
    const UtcDateTime syncedAt = rows.requiredTime("synced_at");
    if (!latest || *latest < syncedAt) latest = syncedAt;
  }
  return latest;
}

void SalesTables::saveSaleRows(const Sale& sale) const {
  const StatementUse upsert(m_db, m_cache, saleUpsertSql());
  RecordRowBinder(*upsert)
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
  upsert->exec();

  const StatementUse deleteLines(m_db, m_cache, "DELETE FROM sale_lines WHERE sale_id = ?1");
  RecordRowBinder(*deleteLines).text(sale.id);
  deleteLines->exec();
  const StatementUse deletePayments(m_db, m_cache, "DELETE FROM payments WHERE sale_id = ?1");
  RecordRowBinder(*deletePayments).text(sale.id);
  deletePayments->exec();

  const StatementUse insertLine(m_db, m_cache,
                                "INSERT INTO sale_lines (id, sale_id, product_id, product_name,"
                                " quantity, unit_price) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  for (const SaleLine& line : sale.lines) {
    insertLine->reset();
    RecordRowBinder(*insertLine)
        .text(line.id)
        .text(line.saleId)
        .text(line.productId)
        .text(line.productName)
        .integer(line.quantity)
        .number(line.unitPrice);
    insertLine->exec();
  }

  const StatementUse insertPayment(m_db, m_cache,
                                   "INSERT INTO payments (id, sale_id, method, amount, reference,"
                                   " received_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  for (const Payment& payment : sale.payments) {
    insertPayment->reset();
    RecordRowBinder(*insertPayment)
        .text(payment.id)
        .text(payment.saleId)
        .text(paymentMethodName(payment.method))
        .number(payment.amount)
        .text(payment.reference)
        .time(payment.receivedAt);
    insertPayment->exec();
  }
}

}  // namespace velmorant
