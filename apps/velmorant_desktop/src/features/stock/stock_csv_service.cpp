/*
 * Writes products as CSV text and reads such a file back into rows ready to import, with messages
 * for what it refuses. Reading goes from bytes to text to records, finds the columns by header
 * name, then checks record by record. A faulty row is left out but reading goes on, so one pass
 * tells the faults of the whole file. The preview then compares the kept rows with the SKUs
 * already in stock. Nothing is kept between calls, and the writer and reader must agree on column
 * names and cell kinds.
 */
#include "features/stock/stock_csv_service.h"

#include "common/csv_text.h"
#include "core_domain/errors.h"
#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"
#include "providers/gold/velmorant_date_text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>

namespace velmorant {

namespace {

// This order is the order of the written header, and the cells in productLine() must follow it.
// Its size also sizes the position table that indexOf() indexes, so the enumerator values must
// stay below 16.
constexpr std::array<StockCsvColumn, 16> kColumns{
    StockCsvColumn::sku,         StockCsvColumn::name,           StockCsvColumn::categoryId,
    StockCsvColumn::barcode,     StockCsvColumn::imageUrl,       StockCsvColumn::unitPrice,
    StockCsvColumn::costPrice,   StockCsvColumn::stockOnHand,    StockCsvColumn::reorderLevel,
    StockCsvColumn::isAvailable, StockCsvColumn::unitType,       StockCsvColumn::isFavorite,
    StockCsvColumn::posColor,    StockCsvColumn::isStockTracked, StockCsvColumn::expiryDate,
    StockCsvColumn::margin,
};

// The other columns may be missing: their cells then read as blank and take defaults, such as
// category "general" and a cost of 0.
constexpr std::array<StockCsvColumn, 4> kRequiredColumns{StockCsvColumn::sku, StockCsvColumn::name,
                                                         StockCsvColumn::unitPrice,
                                                         StockCsvColumn::stockOnHand};

// The longest unit type name an import accepts, in characters.
constexpr qsizetype kMaxUnitTypeNameLength = 48;

std::size_t indexOf(StockCsvColumn column) { return static_cast<std::size_t>(column); }

// Ends with a line break, so product lines can be appended directly.
QString headerLine() {
  QStringList names;
  for (const StockCsvColumn column : kColumns) names.append(stockCsvColumnName(column));
  return names.join(QLatin1Char(',')) + QLatin1Char('\n');
}

// ---- Writing -------------------------------------------------------------

QString escape(const QString& content, CsvCellKind kind) {
  return csvCell(content, kind, CsvQuoting::whenNeeded);
}

// The columns written as text are the ones parseProducts() reads through readText(), which takes
// the formula guard off again. Moving a column from one kind to the other means changing both
// sides.
QString stockTextCell(const QString& text) { return escape(text, CsvCellKind::text); }
QString stockValueCell(const QString& value) { return escape(value, CsvCellKind::value); }
QString amountCell(double amount) { return stockValueCell(figureText(amount)); }
// Both words are among those isBlankOrBoolean() accepts, so exported flags can be read back.
QString flagCell(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }

QString productLine(const Product& product) {
  // The expiry is entered as a local day (its first local moment), so the
  // day it is written as is the local one.
  const QString expiry =
      product.expiryDate ? velmorantLocalDateText(*product.expiryDate) : QString();
  // Cells are matched to the header by position only, so a new column needs its cell at the same
  // place here. The last one, the margin, is worked out from price and cost, and the import puts
  // it in no row.
  const QStringList cells{
      stockTextCell(product.sku),
      stockTextCell(product.name),
      stockTextCell(product.categoryId),
      stockTextCell(product.barcode.value_or(QString())),
      stockTextCell(product.imageUrl.value_or(QString())),
      amountCell(product.unitPrice),
      amountCell(product.costPrice),
      stockValueCell(QString::number(product.stockOnHand)),
      stockValueCell(QString::number(product.reorderLevel)),
      flagCell(product.isAvailable),
      stockTextCell(product.unitTypeName()),
      flagCell(product.isFavorite),
      stockTextCell(product.posColor.value_or(QString())),
      flagCell(product.isStockTracked),
      stockValueCell(expiry),
      amountCell(product.unitPrice - product.costPrice),
  };
  return cells.join(QLatin1Char(',')) + QLatin1Char('\n');
}

// ---- Reading values ------------------------------------------------------

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Gives the index of the first character that is no digit, or the text's size.
qsizetype skipDigits(const QString& text, qsizetype i) {
  while (i < text.size() && isAsciiDigit(text.at(i))) ++i;
  return i;
}

qsizetype skipSign(const QString& text, qsizetype i) {
  if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) ++i;
  return i;
}

// A decimal number: an optional sign, digits with an optional point and
// fraction, an optional exponent; ASCII digits only. "NaN", "Infinity" and
// numbers beyond the range of a double are refused. Minus zero reads as 0.
std::optional<double> parseDecimal(const QString& text) {
  // Checks the form by hand before converting. In "-1.5e3" the sign ends at 1, the two digits
  // around the point are counted, the exponent digits start at 5, and the scan ends at the size,
  // 6.
  qsizetype i = skipSign(text, 0);
  const qsizetype integerStart = i;
  i = skipDigits(text, i);
  qsizetype digitCount = i - integerStart;
  if (i < text.size() && text.at(i) == u'.') {
    const qsizetype fractionStart = ++i;
    i = skipDigits(text, i);
    digitCount += i - fractionStart;
  }
  // Digits on either side of the point are enough: "5." and ".5" pass, "." and an empty text do
  // not.
  if (digitCount == 0) return std::nullopt;
  if (i < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
    const qsizetype exponentStart = i = skipSign(text, i + 1);
    i = skipDigits(text, i);
    // An exponent needs a digit of its own, so "1e" and "1e+" are refused.
    if (i == exponentStart) return std::nullopt;
  }
  // Leftover characters refuse the whole text, as in "10 kg" or "1,5".
  if (i != text.size()) return std::nullopt;
  try {
    const double value = parseDoubleText(text);
    if (!std::isfinite(value)) return std::nullopt;
    // Minus zero compares equal to zero, so this drops its sign.
    return value == 0 ? 0.0 : value;
  } catch (const FormatError&) {
    return std::nullopt;  // beyond the range of a double
  }
}

// A whole number: an optional sign and ASCII digits, within 64 bits.
std::optional<std::int64_t> parseWholeNumber(const QString& text) {
  const qsizetype digitsStart = skipSign(text, 0);
  // Refuses an empty text and a lone sign first, then anything after the digits: "12a" stops at 2
  // of 3 characters.
  if (digitsStart == text.size() || skipDigits(text, digitsStart) != text.size()) {
    return std::nullopt;
  }
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok, 10);
  // The form is already right here, so a failure means the number does not fit in 64 bits.
  if (!ok) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

// The yes/no words, lower-cased.
bool isBlankOrBoolean(const QString& lowered) {
  // The caller must lower-case the word first. A blank passes, and the caller decides what it
  // means.
  static const QSet<QString> words{
      QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("1"),  QStringLiteral("0"),
      QStringLiteral("yes"),  QStringLiteral("y"),     QStringLiteral("no"), QStringLiteral("n")};
  return lowered.isEmpty() || words.contains(lowered);
}

// Any other word, and a blank, gives false. Bad words are reported through isBlankOrBoolean(), not
// here.
bool isYes(const QString& lowered) {
  return lowered == u"true" || lowered == u"1" || lowered == u"yes" || lowered == u"y";
}

// Trimmed and lower-cased; every run of characters other than a to z and 0
// to 9 one "_", none at the ends; piece, pcs and each are unit.
QString normalizeUnitTypeName(const QString& cell) {
  // " Big Box (L) " becomes "big_box_l". A name without any a to z or 0 to 9 comes out empty,
  // which the import refuses.
  const QString lowered = trimText(cell).toLower();
  QString name;
  // Enough room, as each "_" stands for at least one dropped character.
  name.reserve(lowered.size());
  bool pendingUnderscore = false;
  for (const QChar c : lowered) {
    if ((c >= u'a' && c <= u'z') || isAsciiDigit(c)) {
      // The "_" is written only when another letter or digit follows, so none is left at the end;
      // the empty check keeps it from the start.
      if (pendingUnderscore && !name.isEmpty()) name.append(u'_');
      pendingUnderscore = false;
      name.append(c);
    } else {
      pendingUnderscore = true;
    }
  }
  if (name == u"piece" || name == u"pcs" || name == u"each") return QStringLiteral("unit");
  return name;
}

bool isHexDigit(QChar c) {
  return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The six digits of a colour cell (one leading "#" dropped), or none.
std::optional<QString> colourDigits(const QString& cell) {
  // Only one "#" is dropped, so "##E6F4EA" still has seven characters and is refused.
  const QString digits = cell.startsWith(u'#') ? cell.sliced(1) : cell;
  if (digits.size() != 6 || !std::all_of(digits.begin(), digits.end(), isHexDigit)) {
    return std::nullopt;
  }
  return digits;
}

QString lineMessage(qsizetype lineNumber, const QString& text) {
  return QStringLiteral("Line ") + QString::number(lineNumber) + text;
}

// The header's columns by their trimmed, lower-cased names; a name given
// twice takes its later position.
std::array<std::optional<qsizetype>, kColumns.size()> columnPositions(const QStringList& header) {
  QHash<QString, qsizetype> byName;
  // Inserting replaces an earlier entry: in "name,SKU,name" the name is read from position 2.
  // Header names that match no column are ignored.
  for (qsizetype i = 0; i < header.size(); ++i) byName.insert(trimText(header.at(i)).toLower(), i);
  std::array<std::optional<qsizetype>, kColumns.size()> positions{};
  for (const StockCsvColumn column : kColumns) {
    const auto found = byName.constFind(stockCsvColumnName(column).toLower());
    if (found != byName.constEnd()) positions[indexOf(column)] = found.value();
  }
  return positions;
}

}  // namespace

// These names are written to the header and looked up on import, so changing one stops files
// exported earlier from being matched.
QString stockCsvColumnName(StockCsvColumn column) {
  switch (column) {
    case StockCsvColumn::sku:
      return QStringLiteral("sku");
    case StockCsvColumn::name:
      return QStringLiteral("name");
    case StockCsvColumn::categoryId:
      return QStringLiteral("categoryId");
    case StockCsvColumn::barcode:
      return QStringLiteral("barcode");
    case StockCsvColumn::imageUrl:
      return QStringLiteral("imageUrl");
    case StockCsvColumn::unitPrice:
      return QStringLiteral("unitPrice");
    case StockCsvColumn::costPrice:
      return QStringLiteral("costPrice");
    case StockCsvColumn::stockOnHand:
      return QStringLiteral("stockOnHand");
    case StockCsvColumn::reorderLevel:
      return QStringLiteral("reorderLevel");
    case StockCsvColumn::isAvailable:
      return QStringLiteral("isAvailable");
    case StockCsvColumn::unitType:
      return QStringLiteral("unitType");
    case StockCsvColumn::isFavorite:
      return QStringLiteral("isFavorite");
    case StockCsvColumn::posColor:
      return QStringLiteral("posColor");
    case StockCsvColumn::isStockTracked:
      return QStringLiteral("isStockTracked");
    case StockCsvColumn::expiryDate:
      return QStringLiteral("expiryDate");
    case StockCsvColumn::margin:
      // Leaves the switch for the final return, so the function gives a name on every path.
      break;
  }
  return QStringLiteral("margin");
}

// Lets a caller tell a column the file lacks from one with blank cells, since both give a row the
// same defaults.
bool StockCsvImportResult::hasColumn(StockCsvColumn column) const {
  return std::find(columns.begin(), columns.end(), column) != columns.end();
}

// The sample row is written by hand in kColumns order, so a new column must be added here too. Its
// margin follows from the other figures: 10.00 - 7.50 = 2.50.
QString StockCsvService::stockTemplateCsv() {
  return headerLine() + QStringLiteral(
                            "SKU-001,New Product,general,603400000001,"
                            "C:\\path\\to\\product-image.png,10.00,7.50,24,5,true,unit,false,"
                            "#E6F4EA,true,2026-12-31,2.50\n");
}

// An empty list gives the header line alone.
QString StockCsvService::exportProducts(const std::vector<Product>& products) {
  QString text = headerLine();
  for (const Product& product : products) text.append(productLine(product));
  return text;
}

StockCsvImportResult StockCsvService::parseProductsFile(const QByteArray& bytes) {
  const std::optional<QString> text = decodeUtf8Text(bytes);
  // Bytes that cannot be decoded give this one error, with no columns and no rows.
  if (!text) return {.errors = {notUtf8FileMessage()}};
  return parseProducts(*text);
}

StockCsvImportResult StockCsvService::parseProducts(QStringView text) {
  const QList<QStringList> records = readCsvRecords(text);
  StockCsvImportResult result;
  if (records.isEmpty()) {
    result.errors.append(QStringLiteral("CSV file is empty."));
    return result;
  }

  const auto positions = columnPositions(records.first());
  for (const StockCsvColumn column : kColumns) {
    // Listed in kColumns order, whatever order the file has.
    if (positions[indexOf(column)]) result.columns.push_back(column);
  }
  for (const StockCsvColumn column : kRequiredColumns) {
    if (!positions[indexOf(column)]) {
      result.errors.append(QStringLiteral("Missing required CSV column: ") +
                           stockCsvColumnName(column));
    }
  }
  // Stops only after every missing required column has been named. Going on would repeat the same
  // fault for each row.
  if (result.hasErrors()) return result;

  QSet<QString> seenSkus;
  for (qsizetype index = 1; index < records.size(); ++index) {
    const QStringList& record = records.at(index);
    const qsizetype line = index + 1;
    if (std::all_of(record.begin(), record.end(), [](const QString& c) { return isBlank(c); })) {
      continue;
    }

    const auto cell = [&](StockCsvColumn column) {
      const std::optional<qsizetype> position = positions[indexOf(column)];
      // A record shorter than the header reads as blank at its end, just like a missing column.
      if (!position || *position >= record.size()) return QString();
      return trimText(record.at(*position));
    };
    // Text the export guarded against running as a formula, read trimmed as
    // one line of plain text: no NUL or escape in a name, a tab or line
    // break one blank.
    const auto readText = [&](StockCsvColumn column) {
      // Trimmed again at the end, because taking away the guard or control characters can leave
      // blanks at the ends.
      return trimText(withoutControlCharacters(unguardCsvFormula(cell(column))));
    };

    // Upper-cased so that "sku-1" and "SKU-1" are one product, both for the duplicate check and in
    // previewImport().
    const QString sku = readText(StockCsvColumn::sku).toUpper();
    const QString name = readText(StockCsvColumn::name);
    QString categoryId = readText(StockCsvColumn::categoryId).toLower();
    // "Soft Drinks" is lower-cased and becomes "soft_drinks".
    categoryId.replace(u' ', u'_');
    if (categoryId.isEmpty()) categoryId = QStringLiteral("general");
    const QString barcode = readText(StockCsvColumn::barcode);
    const QString imageUrl = readText(StockCsvColumn::imageUrl);
    // A blank price gives no value and is refused below, while a blank cost counts as 0. Numbers
    // are read with cell(), as the export writes them as values.
    const std::optional<double> unitPrice = parseDecimal(cell(StockCsvColumn::unitPrice));
    const QString costCell = cell(StockCsvColumn::costPrice);
    const std::optional<double> costPrice =
        costCell.isEmpty() ? std::optional(0.0) : parseDecimal(costCell);
    const std::optional<std::int64_t> stockOnHand =
        parseWholeNumber(cell(StockCsvColumn::stockOnHand));
    const QString reorderCell = cell(StockCsvColumn::reorderLevel);
    const std::optional<std::int64_t> reorderLevel =
        reorderCell.isEmpty() ? std::optional<std::int64_t>(0) : parseWholeNumber(reorderCell);
    const QString available = cell(StockCsvColumn::isAvailable).toLower();
    const QString unitTypeCell = readText(StockCsvColumn::unitType);
    // The cell is kept beside the normalised name, so that a blank can be told from a name with no
    // usable character.
    const QString unitTypeName = normalizeUnitTypeName(unitTypeCell);
    const QString favorite = cell(StockCsvColumn::isFavorite).toLower();
    const QString colourCell = readText(StockCsvColumn::posColor);
    const std::optional<QString> colour = colourDigits(colourCell);
    const QString tracked = cell(StockCsvColumn::isStockTracked).toLower();
    const QString expiryCell = cell(StockCsvColumn::expiryDate);
    // None here means either blank or unreadable; the check below looks at the cell to tell them
    // apart.
    const std::optional<UtcDateTime> expiryDate =
        expiryCell.isEmpty() ? std::nullopt : UtcDateTime::tryParse(expiryCell);

    bool faulty = false;
    // Marks the row but does not leave it, so a row with three faults gives three messages.
    const auto fail = [&](const QString& text) {
      result.errors.append(lineMessage(line, text));
      faulty = true;
    };
    if (sku.isEmpty()) fail(QStringLiteral(": SKU is required."));
    if (name.isEmpty()) fail(QStringLiteral(": product name is required."));
    if (!sku.isEmpty()) {
      if (seenSkus.contains(sku)) {
        // A repeated SKU is told but does not hold its row back.
        result.errors.append(lineMessage(
            line, QStringLiteral(": duplicate SKU in import file: ") + sku + QLatin1Char('.')));
      }
      // Recorded even if the row turns out faulty, so a later row with the same SKU is still told
      // as a duplicate.
      seenSkus.insert(sku);
    }
    // The empty case is tested first, as reading the value of an empty optional is undefined.
    if (!unitPrice || *unitPrice < 0) {
      fail(QStringLiteral(": unitPrice must be a non-negative number."));
    }
    if (!costPrice || *costPrice < 0) {
      fail(QStringLiteral(": costPrice must be a non-negative number."));
    }
    if (!stockOnHand || *stockOnHand < 0) {
      fail(QStringLiteral(": stockOnHand must be a non-negative whole number."));
    }
    if (!reorderLevel || *reorderLevel < 0) {
      fail(QStringLiteral(": reorderLevel must be a non-negative whole number."));
    }
    if (!isBlankOrBoolean(available)) {
      fail(QStringLiteral(": isAvailable must be true/false, yes/no, 1/0, or blank."));
    }
    // "!!!" normalises to nothing and is refused; a blank cell is accepted.
    if (!unitTypeCell.isEmpty() &&
        (unitTypeName.isEmpty() || unitTypeName.size() > kMaxUnitTypeNameLength)) {
      fail(
          QStringLiteral(": unitType must contain letters or numbers, for example unit, kg, "
                         "liter, service, box, or crate."));
    }
    if (!isBlankOrBoolean(favorite)) {
      fail(QStringLiteral(": isFavorite must be true/false, yes/no, 1/0, or blank."));
    }
    if (!colourCell.isEmpty() && !colour) {
      fail(QStringLiteral(": posColor must be a hex color like #E8F5E9 or blank."));
    }
    if (!isBlankOrBoolean(tracked)) {
      fail(QStringLiteral(": isStockTracked must be true/false, yes/no, 1/0, or blank."));
    }
    if (!expiryCell.isEmpty() && !expiryDate) {
      fail(QStringLiteral(": expiryDate must use YYYY-MM-DD or be blank."));
    }
    // Past this point price, cost, stock and reorder level are known to hold values, which the row
    // below relies on.
    if (faulty) continue;

    // The normalised name can be empty here only if the cell was blank, so the type then comes
    // from an empty name.
    const ProductUnitType unitType =
        productUnitTypeFromName(unitTypeName.isEmpty() ? unitTypeCell : unitTypeName);
    // Blank flags mean available and tracked, but not favourite. A service is never tracked,
    // whatever its cell says. Colours take one form: "e6f4ea" and "#e6f4ea" both become "#E6F4EA".
    result.rows.push_back({
        .sku = sku,
        .name = name,
        .categoryId = categoryId,
        .unitPrice = *unitPrice,
        .stockOnHand = *stockOnHand,
        .barcode = barcode.isEmpty() ? std::nullopt : std::optional(barcode),
        .imageUrl = imageUrl.isEmpty() ? std::nullopt : std::optional(imageUrl),
        .costPrice = *costPrice,
        .reorderLevel = *reorderLevel,
        .expiryDate = expiryDate,
        .isAvailable = available.isEmpty() || isYes(available),
        .unitType = unitType,
        .unitTypeName = unitTypeName.isEmpty() ? productUnitTypeName(unitType) : unitTypeName,
        .isFavorite = isYes(favorite),
        .posColor = colour ? std::optional(QLatin1Char('#') + colour->toUpper()) : std::nullopt,
        .isStockTracked =
            unitType != ProductUnitType::service && (tracked.isEmpty() || isYes(tracked)),
        .lineNumber = line,
    });
  }
  return result;
}

StockCsvImportPreview StockCsvService::previewImport(const StockCsvImportResult& result,
                                                     const QStringList& existingSkus) {
  QSet<QString> existing;
  existing.reserve(existingSkus.size());
  // Brought to the form the import gives its SKUs; without it a stored "sku-1" would make its row
  // count as new.
  for (const QString& sku : existingSkus) existing.insert(trimText(sku).toUpper());

  StockCsvImportPreview preview;
  preview.rowCount = static_cast<qsizetype>(result.rows.size());
  // Counts rows, not distinct SKUs: two rows with the same unknown SKU both count as new.
  preview.newCount = std::count_if(result.rows.begin(), result.rows.end(), [&](const auto& row) {
    return !existing.contains(trimText(row.sku).toUpper());
  });
  // Every kept row is either new or an update: of 10 rows with 7 unknown SKUs, 3 are updates.
  preview.updatedCount = preview.rowCount - preview.newCount;
  // Counts messages, not rows, and includes the duplicates counted next.
  preview.errorCount = result.errors.size();
  preview.duplicateCount =
      std::count_if(result.errors.begin(), result.errors.end(), [](const QString& message) {
        // Duplicates are known only by the wording of the message in parseProducts(), so rewording
        // it there would bring this count to 0.
        return message.toLower().contains(QStringLiteral("duplicate sku"));
      });
  return preview;
}

}  // namespace velmorant
