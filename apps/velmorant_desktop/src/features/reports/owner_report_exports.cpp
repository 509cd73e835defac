/*
 * Builds the CSV text of one export kind and saves it to a file the user picks. The kind steers
 * everything: it selects the table entry with texts and file prefix, the test for data, the
 * service call and the columns to guard. The service's texts are parsed and written anew with
 * their text columns guarded, while the stock text is built here cell by cell. exportCsv comes
 * last and takes finished strings, since it is suspended while the file prompt is open.
 */
#include "features/reports/owner_report_exports.h"

#include "common/csv_text.h"
#include "common/safe_error_message.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/file_prompts.h"
#include "reports/sales_report_service.h"

#include <QPointer>
#include <QWidget>

namespace velmorant {
namespace {

// The text columns of the sales report service's CSV texts.
QStringList serviceTextColumns(OwnerReportExportKind kind) {
  // guardCsvTextColumns looks these names up in the header by exact match. They must be spelled as
  // the service writes them, because a name that is not in the header guards nothing, without any
  // error.
  switch (kind) {
    case OwnerReportExportKind::summary:
      return {QStringLiteral("section"), QStringLiteral("metric")};
    case OwnerReportExportKind::sales:
      return {QStringLiteral("saleId"),         QStringLiteral("createdAt"),
              QStringLiteral("customerId"),     QStringLiteral("customerName"),
              QStringLiteral("sessionId"),      QStringLiteral("status"),
              QStringLiteral("paymentMethods"), QStringLiteral("taxBreakdown")};
    case OwnerReportExportKind::products:
      return {QStringLiteral("productId"), QStringLiteral("sku"), QStringLiteral("productName")};
    case OwnerReportExportKind::payments:
      return {QStringLiteral("method")};
    case OwnerReportExportKind::tax:
      return {QStringLiteral("code"), QStringLiteral("label")};
    case OwnerReportExportKind::customers:
      return {QStringLiteral("customerId"), QStringLiteral("customerName")};
    case OwnerReportExportKind::shifts:
      return {QStringLiteral("shiftId"), QStringLiteral("operatorId"), QStringLiteral("openedAt"),
              QStringLiteral("closedAt")};
    // ownerReportExportCsv returns the stock text before it asks for these columns.
    case OwnerReportExportKind::stock:
      break;
  }
  return {};
}

QString stockStatus(const Product& product) {
  if (product.stockOnHand <= 0) return QStringLiteral("out_of_stock");
  // Stock equal to the reorder level is low: 5 in hand with a level of 5 reads low_stock, with a
  // level of 4 healthy. Untracked products and services with stock above 0 are healthy whatever
  // their level.
  if (!product.isStockTracked || product.unitType == ProductUnitType::service ||
      product.reorderLevel < product.stockOnHand) {
    return QStringLiteral("healthy");
  }
  return QStringLiteral("low_stock");
}

}  // namespace

QString guardCsvTextColumns(const QString& csv, const QStringList& textColumns) {
  // Parsed into records rather than split at commas and line breaks, since a quoted cell may hold
  // both.
  const QList<QStringList> records = readCsvRecords(csv);
  if (records.isEmpty()) return csv;
  // The header decides the kind of each column once; the rows below look it up by position.
  QList<CsvCellKind> kinds;
  kinds.reserve(records.front().size());
  for (const QString& name : records.front()) {
    kinds.append(textColumns.contains(name) ? CsvCellKind::text : CsvCellKind::value);
  }
  QString out;
  // Slightly more than the input's length, as guarding can lengthen cells: 6400 characters reserve
  // 6500. It is a head start, not a limit.
  out.reserve(csv.size() + csv.size() / 64);
  for (qsizetype row = 0; row < records.size(); ++row) {
    if (row > 0) out += QLatin1Char('\n');
    const QStringList& cells = records.at(row);
    // A record may be wider than the header; cells past the header's width have no kind and are
    // written as values.
    for (qsizetype column = 0; column < cells.size(); ++column) {
      if (column > 0) out += QLatin1Char(',');
      // The header names are the program's own; below them only the named
      // columns hold people's text.
      const CsvCellKind kind =
          row > 0 && column < kinds.size() ? kinds.at(column) : CsvCellKind::value;
      out += csvCell(cells.at(column), kind, CsvQuoting::always);
    }
  }
  // The loop puts breaks between rows alone, so the one that ended the input is added back here.
  if (csv.endsWith(QLatin1Char('\n'))) out += QLatin1Char('\n');
  return out;
}

QString ReportCsvExport::stockRisk(const std::vector<Product>& products) {
  QString csv = QStringLiteral(
      "sku,name,stockOnHand,reorderLevel,status,costValue,sellingValue,expiryDate,imageState,"
      "availability\n");
  for (const Product& product : products) {
    const auto stock = static_cast<double>(product.stockOnHand);
    // The order must follow the header above, and the two typed texts must stay in front, because
    // the loop below picks the kind by position.
    const QStringList cells = {
        product.sku,
        product.name,
        QString::number(product.stockOnHand),
        QString::number(product.reorderLevel),
        stockStatus(product),
        figureText(product.costPrice * stock),
        figureText(product.unitPrice * stock),
        product.expiryDate ? product.expiryDate->toIsoString() : QString(),
        trimText(product.imageUrl.value_or(QString())).isEmpty() ? QStringLiteral("missing")
                                                                 : QStringLiteral("ready"),
        product.isAvailable ? QStringLiteral("available") : QStringLiteral("unavailable")};
    // The cells are joined here, so a comma or quote inside a product name is left to csvCell's
    // quoting.
    for (qsizetype column = 0; column < cells.size(); ++column) {
      if (column > 0) csv += QLatin1Char(',');
      // The SKU and the name are typed by people; the rest are the
      // program's own figures and words.
      csv += csvCell(cells.at(column), column < 2 ? CsvCellKind::text : CsvCellKind::value,
                     CsvQuoting::always);
    }
    csv += QLatin1Char('\n');
  }
  return csv;
}

const std::array<OwnerReportExport, 8>& ownerReportExports() {
  using K = OwnerReportExportKind;
  // Built on the first call and kept, so references to its entries stay valid. The prefixes that
  // take a range name end in a hyphen because the name is appended directly; the stock prefix has
  // none. The fields are filled by position and must follow the struct's order.
  static const std::array<OwnerReportExport, 8> exports = {{
      {K::summary,
       QStringLiteral("Export summary"),
       {},
       QStringLiteral("velmorant-business-report-"),
       true,
       QStringLiteral("business report")},
      {K::sales, QStringLiteral("Export sales summary"), QStringLiteral("sales"),
       QStringLiteral("velmorant-sales-summary-"), true, QStringLiteral("sales summary report")},
      {K::products, QStringLiteral("Export item performance"), QStringLiteral("products"),
       QStringLiteral("velmorant-item-performance-"), true,
       QStringLiteral("item performance report")},
      {K::stock, QStringLiteral("Export stock attention"), QStringLiteral("stock"),
       QStringLiteral("velmorant-stock-attention"), false,
       QStringLiteral("stock attention report")},
      {K::payments, QStringLiteral("Export cash movement"), QStringLiteral("payments"),
       QStringLiteral("velmorant-cash-movement-"), true, QStringLiteral("cash movement report")},
      {K::tax, QStringLiteral("Export tax summary"), QStringLiteral("tax"),
       QStringLiteral("velmorant-tax-breakdown-"), true, QStringLiteral("tax summary report")},
      {K::customers, QStringLiteral("Export customer balances"), QStringLiteral("customers"),
       QStringLiteral("velmorant-customer-report-"), true,
       QStringLiteral("customer balance report")},
      {K::shifts, QStringLiteral("Export shift cash"), QStringLiteral("shifts"),
       QStringLiteral("velmorant-shift-report-"), true, QStringLiteral("staff shift report")},
  }};
  return exports;
}

const OwnerReportExport& ownerReportExport(OwnerReportExportKind kind) {
  // Looked up by kind, not by index, so the table's order may differ from the enum's.
  for (const OwnerReportExport& entry : ownerReportExports()) {
    if (entry.kind == kind) return entry;
  }
  // A kind without an entry falls back to the summary, which keeps the returned reference valid.
  return ownerReportExports().front();
}

bool ownerReportExportHasData(OwnerReportExportKind kind, const OwnerReportData& data) {
  switch (kind) {
    case OwnerReportExportKind::summary:
      return true;
    // Products and payments are judged by the sales list as well, not by rows of their own.
    case OwnerReportExportKind::sales:
    case OwnerReportExportKind::products:
    case OwnerReportExportKind::payments:
      return !data.sales().empty();
    // One product is enough, even a healthy one, since stockRisk writes a line for all of them.
    case OwnerReportExportKind::stock:
      return !data.products().empty();
    case OwnerReportExportKind::tax:
      return !data.report->taxBreakdown.empty();
    case OwnerReportExportKind::customers:
      return !data.report->customerTotals.empty();
    case OwnerReportExportKind::shifts:
      return !data.report->shiftTotals.empty();
  }
  return false;
}

QString ownerReportExportCsv(OwnerReportExportKind kind, const OwnerReportData& data,
                             const SalesReportService& service) {
  // Dereferenced before the switch, so the report must be set even for the stock export, which
  // does not read it.
  const SalesReportSummary& report = *data.report;
  QString csv;
  switch (kind) {
    case OwnerReportExportKind::stock:
      // Returned at once because its cells are already guarded; a pass through guardCsvTextColumns
      // would also put quotes around its plain header.
      return ReportCsvExport::stockRisk(data.products());
    case OwnerReportExportKind::summary:
      csv = service.buildSummaryCsv(report);
      break;
    case OwnerReportExportKind::sales:
      csv = service.buildDetailedSalesCsv(report);
      break;
    case OwnerReportExportKind::products:
      csv = service.buildProductPerformanceCsv(report);
      break;
    case OwnerReportExportKind::payments:
      csv = service.buildPaymentBreakdownCsv(report);
      break;
    case OwnerReportExportKind::tax:
      csv = service.buildTaxBreakdownCsv(report);
      break;
    case OwnerReportExportKind::customers:
      csv = service.buildCustomerReportCsv(report);
      break;
    case OwnerReportExportKind::shifts:
      csv = service.buildShiftReportCsv(report);
      break;
  }
  return guardCsvTextColumns(csv, serviceTextColumns(kind));
}

QString ownerReportExportPrefix(OwnerReportExportKind kind, ReportsDateRange range) {
  const OwnerReportExport& entry = ownerReportExport(kind);
  // The sales export for today gives "velmorant-sales-summary-today"; the stock export gives
  // "velmorant-stock-attention" for any range.
  return entry.withRangeName ? entry.filePrefix + reportsDateRangeName(range) : entry.filePrefix;
}

namespace {

// Texts are made outside the coroutine below (string literals inside a
// coroutine body trip the compiler).
FilePromptRequest saveRequest(const QString& label, const QString& prefix) {
  return {.title = label,
          .suggestedName = exportFileName(prefix, Clock::now()),
          .extensions = {QStringLiteral("csv")}};
}

// Needs a live host; exportCsv checks its guarded pointer before calling.
void tellFailure(QWidget* host, const std::exception& error) {
  MessageBar::of(host)->show(QStringLiteral("Export failed: ") + safeErrorMessage(error),
                             MessageBar::kDefaultDurationMs, StatusTone::danger);
}

void tellExported(QWidget* host, const QString& label) {
  MessageBar::of(host)->show(QStringLiteral("Exported ") + label + QStringLiteral(" file."));
}

}  // namespace

// The strings are taken by value so that the coroutine owns them across the wait; references could
// dangle once the caller has returned.
QCoro::Task<> exportCsv(QWidget* host, QString csv, QString label, QString prefix) {
  // Becomes null if the widget is destroyed while the prompt is open. After the wait, use this
  // pointer and not host.
  QPointer<QWidget> page = host;
  const std::optional<QString> path =
      co_await FilePrompts::current().savePath(host, saveRequest(label, prefix));
  if (!path) co_return;
  try {
    // A failed write arrives here as an exception.
    writeWhole(*path, csv.toUtf8());
  } catch (const std::exception& error) {
    // With the page gone there is nowhere to show the message, so the failure passes silently.
    if (page) tellFailure(page, error);
    // Leaves here so that a failed write does not go on to the success message.
    co_return;
  }
  if (page) tellExported(page, label);
}

}  // namespace velmorant
