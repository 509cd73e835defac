#pragma once

// The owner reports page's CSV exports: "Export summary" and the seven
// entries of its export menu. Each turns the page's current data into CSV
// text, asks for a file through the file prompts, and writes the text there
// whole (through QSaveFile, so a failed write leaves no partial file).
// Text cells that a spreadsheet would run as a formula are defused in every
// export (the program's one CSV cell writer, common/csv_text); amounts and
// counts stay numbers.

#include "core_domain/catalog/product.h"
#include "core_domain/utc_date_time.h"
#include "features/common/export_file_name.h"
#include "features/reports/owner_report_data.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QWidget;

namespace velmorant {

class SalesReportService;

// The CSV text (every cell quoted, the header too, as the sales report
// service writes it) with each cell below the header in the named columns
// guarded against running as a spreadsheet formula (guardCsvFormula); the
// other columns keep their amounts and counts as numbers. Cells come out
// quoted, lines joined by "\n", a final line break kept when there is one.
QString guardCsvTextColumns(const QString& csv, const QStringList& textColumns);

// The stock attention CSV.
class ReportCsvExport {
 public:
  // The header "sku,name,stockOnHand,reorderLevel,status,costValue,
  // sellingValue,expiryDate,imageState,availability" as it is, then one line
  // of ten quoted cells per product, each line ended by "\n".
  static QString stockRisk(const std::vector<Product>& products);
};

enum class OwnerReportExportKind {
  summary,
  sales,
  products,
  stock,
  payments,
  tax,
  customers,
  shifts
};

// One export: the menu entry's text and value (none for the summary
// button), the file name prefix (the range name follows it, but for the
// stock attention export), and the label of its dialog and message.
struct OwnerReportExport {
  OwnerReportExportKind kind;
  QString menuText;
  QString menuValue;
  QString filePrefix;
  bool withRangeName;
  QString label;
};

// The summary button's export, then the seven menu entries in menu order.
const std::array<OwnerReportExport, 8>& ownerReportExports();
const OwnerReportExport& ownerReportExport(OwnerReportExportKind kind);

// Whether the data gives the export something to write (the summary always
// does; the controller must not be busy besides).
bool ownerReportExportHasData(OwnerReportExportKind kind, const OwnerReportData& data);

// The export's CSV text for the data, formula cells guarded.
QString ownerReportExportCsv(OwnerReportExportKind kind, const OwnerReportData& data,
                             const SalesReportService& service);

// "velmorant-sales-summary-today" and the like.
QString ownerReportExportPrefix(OwnerReportExportKind kind, ReportsDateRange range);

// The save routine: asks for a file titled `label` with the suggested name
// and the "csv" type; a cancel writes nothing and says nothing. Otherwise
// writes `csv` as UTF-8 (replacing the file) and, while `host` is still
// there, says "Exported <label> file." — or, when the write fails,
// "Export failed: " and the failure's safe text, no file left behind.
QCoro::Task<> exportCsv(QWidget* host, QString csv, QString label, QString prefix);

}  // namespace velmorant
