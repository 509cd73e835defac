#pragma once

// The stock list file: the import template, the export of products, and the
// checking reader that turns an imported file into accepted rows and
// line-numbered messages, with a preview of what an import would create and
// update. Pure: it opens no file and calls neither the store nor the
// controller; the stock workspace writes and reads the files and saves the
// accepted rows through the controller's product save.
//
// The file: comma-separated cells, a header line of the sixteen column names
// (in StockCsvColumn order), then one product per line; every line the
// program writes ends with a line feed, and the reader also takes carriage
// returns and CRLF. Cells are quoted only when they hold a comma, a double
// quote or a line break; text cells that a spreadsheet would run as a
// formula ("=…", "+…", "-…", "@…") are written with a leading "'", which the
// import removes again, so an exported list imports back unchanged.

#include "core_domain/catalog/product.h"
#include "core_domain/catalog/product_unit_type.h"
#include "core_domain/utc_date_time.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmorant {

// The columns of the stock list, in file order.
enum class StockCsvColumn {
  sku,
  name,
  categoryId,
  barcode,
  imageUrl,
  unitPrice,
  costPrice,
  stockOnHand,
  reorderLevel,
  isAvailable,
  unitType,
  isFavorite,
  posColor,
  isStockTracked,
  expiryDate,
  margin,  // written by the export, ignored by the import
};

// The column's name as the header writes it ("unitPrice").
QString stockCsvColumnName(StockCsvColumn column);

// One accepted data line of an imported file: the sixteen product fields the
// controller's product save takes, and the line it came from.
struct StockCsvRowDraft {
  QString sku{};         // trimmed, upper-cased, never empty
  QString name{};        // trimmed, never empty
  QString categoryId{};  // lower-cased, blanks as "_"; "general" when empty
  double unitPrice = 0;
  std::int64_t stockOnHand = 0;
  std::optional<QString> barcode{};   // none when empty
  std::optional<QString> imageUrl{};  // none when empty
  double costPrice = 0;
  std::int64_t reorderLevel = 0;
  std::optional<UtcDateTime> expiryDate{};  // a plain date is local midnight
  bool isAvailable = true;
  ProductUnitType unitType = ProductUnitType::unit;
  QString unitTypeName{};  // the normalised name: the unit type's id
  bool isFavorite = false;
  std::optional<QString> posColor{};  // "#" and six upper-case hex digits
  bool isStockTracked = true;         // never for a service
  qsizetype lineNumber = 0;           // the record number, the header being 1

  friend bool operator==(const StockCsvRowDraft&, const StockCsvRowDraft&) = default;
};

// The whole verdict on one imported file. It can hold rows and messages
// together; whether rows are saved when messages exist is the caller's
// decision.
struct StockCsvImportResult {
  std::vector<StockCsvRowDraft> rows{};  // in file order
  QStringList errors{};                  // in the order they were found
  // The known columns the header names, in StockCsvColumn order: an update
  // can keep the stored value of a column the file does not have.
  std::vector<StockCsvColumn> columns{};

  bool hasErrors() const { return !errors.isEmpty(); }
  bool hasColumn(StockCsvColumn column) const;
};

// What an import would do, for the confirmation.
struct StockCsvImportPreview {
  qsizetype rowCount = 0;
  qsizetype newCount = 0;      // rows whose SKU no stored product has
  qsizetype updatedCount = 0;  // rowCount − newCount
  qsizetype errorCount = 0;
  qsizetype duplicateCount = 0;  // messages about a repeated SKU

  friend bool operator==(const StockCsvImportPreview&, const StockCsvImportPreview&) = default;
};

class StockCsvService {
 public:
  StockCsvService() = delete;

  // The template: the header line, one example product, the final line feed.
  static QString stockTemplateCsv();

  // The header line and one line per product, in the order given; every
  // line ends with a line feed.
  static QString exportProducts(const std::vector<Product>& products);

  // Checks the text of a file. Never fails: "CSV file is empty." for a text
  // without records; a missing-column message for each of sku, name,
  // unitPrice and stockOnHand the header lacks (and then no rows); else one
  // "Line n: …" message per failed check of each data line, and a row for
  // each line whose only fault, if any, is a repeated SKU.
  static StockCsvImportResult parseProducts(QStringView text);

  // parseProducts of a file's bytes; bytes that are not UTF-8 give the one
  // message notUtf8FileMessage() and no rows.
  static StockCsvImportResult parseProductsFile(const QByteArray& bytes);

  // The counts of an import of `result` into a catalogue whose products
  // have `existingSkus` (compared trimmed and upper-cased).
  static StockCsvImportPreview previewImport(const StockCsvImportResult& result,
                                             const QStringList& existingSkus);
};

}  // namespace velmorant
