// The stock list file: the checks of an imported file and their messages,
// the preview counts, the template, and export then import through a real
// file giving back the same products.

#include "features/stock/stock_csv_service.h"

#include "common/csv_text.h"
#include "core_domain/text_utils.h"
#include "providers/gold/velmorant_date_text.h"
#include "support/local_zone.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QMap>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::LocalZone;
using testing::TempDataDir;

// The number goes in first and the text last, so a percent sign inside a message can't be taken
// for a place marker.
QString line(const QString& text, qsizetype number) {
  return QStringLiteral("Line %1: %2").arg(number).arg(text);
}

// These messages are compared whole with what the parser returns, so a change of wording in the
// service has to be made here as well.
const QString kPriceMessage = QStringLiteral("unitPrice must be a non-negative number.");
const QString kCostMessage = QStringLiteral("costPrice must be a non-negative number.");
const QString kStockMessage = QStringLiteral("stockOnHand must be a non-negative whole number.");
const QString kReorderMessage = QStringLiteral("reorderLevel must be a non-negative whole number.");
const QString kAvailableMessage =
    QStringLiteral("isAvailable must be true/false, yes/no, 1/0, or blank.");
const QString kUnitTypeMessage = QStringLiteral(
    "unitType must contain letters or numbers, for example unit, kg, liter, service, box, or "
    "crate.");
const QString kFavoriteMessage =
    QStringLiteral("isFavorite must be true/false, yes/no, 1/0, or blank.");
const QString kColourMessage =
    QStringLiteral("posColor must be a hex color like #E8F5E9 or blank.");
const QString kTrackedMessage =
    QStringLiteral("isStockTracked must be true/false, yes/no, 1/0, or blank.");
const QString kExpiryMessage = QStringLiteral("expiryDate must use YYYY-MM-DD or be blank.");

// A file of one product line: SKU A-1, name Rice, price 10 and stock 5,
// with `column` set to `value`.
QString oneProductFile(const QString& column, const QString& value) {
  // This one list gives the order of both the header and the values, so the two lines can't drift
  // apart. A `column` that isn't in it would be set in the map but never written, and the case
  // would then test the plain Rice line.
  const QStringList columns{"sku",        "name",        "categoryId",   "unitPrice",
                            "costPrice",  "stockOnHand", "reorderLevel", "isAvailable",
                            "unitType",   "isFavorite",  "posColor",     "isStockTracked",
                            "expiryDate", "barcode",     "imageUrl"};
  // These four are the required columns. With them filled in, the line is good on its own, so a
  // message can only come from the cell under test.
  QMap<QString, QString> cells{
      {"sku", "A-1"}, {"name", "Rice"}, {"unitPrice", "10"}, {"stockOnHand", "5"}};
  // This adds a cell or replaces one of the four above: `sku` set to " ab-7 " takes the place of
  // A-1, and `unitPrice` set to "" blanks a required cell.
  cells[column] = value;
  QStringList values;
  // A name missing from the map gives an empty string, which becomes a blank cell. For `costPrice`
  // = "7.25" the line is A-1,Rice,,10,7.25,5 followed by nine more empty cells.
  for (const QString& name : columns) values.append(cells.value(name));
  // Cells are joined without quoting, so a value holding a comma or a line break would shift or
  // split the line. Such values are tested with texts written out in full.
  return columns.join(u',') + u'\n' + values.join(u',') + u'\n';
}

// QDateTime reads the date and time in the zone in force at the moment of the call. A test that
// sets its own zone must do so before calling this, or the instant belongs to another zone.
UtcDateTime localMidnight(int year, int month, int day) {
  return UtcDateTime::fromQDateTime(QDateTime(QDate(year, month, day), QTime(0, 0)));
}

// Each case changes one cell of a good line and expects either exactly one message and no row, or
// no message and one row that the case's own check looks at.
TEST(StockCsvImport, ReadsEachCellAsItsColumnSaysOrNamesTheFault) {
  using RowCheck = std::function<void(const StockCsvRowDraft&)>;
  struct Case {
    QString column;
    QString value;
    QString error;  // the one message, or empty when the line is a row
    // The default does nothing, so cases that expect a message can leave the check out. An empty
    // std::function would throw if it were called.
    RowCheck check = [](const StockCsvRowDraft&) {};
  };
  // The largest 64-bit value and the one after it mark the limit from both sides. The exact
  // comparison also shows that the cell isn't read through a double, which would round ...807 up
  // to ...808.
  const QString int64Max = QStringLiteral("9223372036854775807");
  const QString int64Overflow = QStringLiteral("9223372036854775808");
  // 48 letters is the longest unit type that is accepted; the case with one more k, 49 in all,
  // gets the message.
  const QString letters48(48, u'k');
  // Blank cells differ by column: a blank `unitPrice` or `stockOnHand` is a fault, while blank
  // `costPrice` and `reorderLevel` give 0, and blank `isAvailable` gives true but blank
  // `isFavorite` false. A leading apostrophe is taken off only where it guards a text: "'-0012"
  // becomes "-0012" and "'=SUM(A1)" loses its apostrophe, but "'Rice" keeps it.
  forEachCase<Case>(
      {
          // Prices: a decimal form on ASCII digits, finite, zero or more.
          {"unitPrice", "abc", kPriceMessage},
          {"unitPrice", "-1", kPriceMessage},
          {"unitPrice", "NaN", kPriceMessage},
          {"unitPrice", "Infinity", kPriceMessage},
          {"unitPrice", "1e999", kPriceMessage},
          {"unitPrice", "0x10", kPriceMessage},
          {"unitPrice", "1.2.3", kPriceMessage},
          {"unitPrice", "1 000", kPriceMessage},
          {"unitPrice", QStringLiteral("\u0661\u0662"), kPriceMessage},  // digits of another script
          {"unitPrice", "", kPriceMessage},
          {"unitPrice", "0", {}, [](auto& r) { EXPECT_EQ(r.unitPrice, 0.0); }},
          {"unitPrice", "-0", {}, [](auto& r) { EXPECT_FALSE(std::signbit(r.unitPrice)); }},
          {"unitPrice", "+12.5", {}, [](auto& r) { EXPECT_EQ(r.unitPrice, 12.5); }},
          {"unitPrice", ".5", {}, [](auto& r) { EXPECT_EQ(r.unitPrice, 0.5); }},
          {"unitPrice", "1.5E3", {}, [](auto& r) { EXPECT_EQ(r.unitPrice, 1500.0); }},
          {"costPrice", "", {}, [](auto& r) { EXPECT_EQ(r.costPrice, 0.0); }},
          {"costPrice", "-0.5", kCostMessage},
          {"costPrice", "NaN", kCostMessage},
          {"costPrice", "7.25", {}, [](auto& r) { EXPECT_EQ(r.costPrice, 7.25); }},
          // Whole numbers: within 64 bits, zero or more.
          {"stockOnHand", "2.5", kStockMessage},
          {"stockOnHand", int64Overflow, kStockMessage},
          {"stockOnHand", "-3", kStockMessage},
          {"stockOnHand", "", kStockMessage},
          {"stockOnHand", "1e3", kStockMessage},
          {"stockOnHand",
           int64Max,
           {},
           [](auto& r) { EXPECT_EQ(r.stockOnHand, std::numeric_limits<std::int64_t>::max()); }},
          {"stockOnHand", "+7", {}, [](auto& r) { EXPECT_EQ(r.stockOnHand, 7); }},
          {"reorderLevel", "", {}, [](auto& r) { EXPECT_EQ(r.reorderLevel, 0); }},
          {"reorderLevel", "x", kReorderMessage},
          {"reorderLevel", "12", {}, [](auto& r) { EXPECT_EQ(r.reorderLevel, 12); }},
          // Yes/no cells.
          {"isAvailable", "N", {}, [](auto& r) { EXPECT_FALSE(r.isAvailable); }},
          {"isAvailable", "", {}, [](auto& r) { EXPECT_TRUE(r.isAvailable); }},
          {"isAvailable", "maybe", kAvailableMessage},
          {"isFavorite", "YES", {}, [](auto& r) { EXPECT_TRUE(r.isFavorite); }},
          {"isFavorite", "", {}, [](auto& r) { EXPECT_FALSE(r.isFavorite); }},
          {"isFavorite", "on", kFavoriteMessage},
          {"isStockTracked", "0", {}, [](auto& r) { EXPECT_FALSE(r.isStockTracked); }},
          {"isStockTracked", "", {}, [](auto& r) { EXPECT_TRUE(r.isStockTracked); }},
          {"isStockTracked", "tracked", kTrackedMessage},
          // Unit types.
          {"unitType",
           "Pcs",
           {},
           [](auto& r) {
             // "Pcs" is read as another word for unit, so the name itself is changed and not just
             // put in lower case.
             EXPECT_EQ(r.unitTypeName, "unit");
             EXPECT_EQ(r.unitType, ProductUnitType::unit);
           }},
          {"unitType",
           "Crate",
           {},
           [](auto& r) {
             // "Crate" has no enum value of its own here: the enum falls back to `unit` and the
             // name alone keeps "crate". Code that looks only at the enum can't tell the two
             // apart.
             EXPECT_EQ(r.unitTypeName, "crate");
             EXPECT_EQ(r.unitType, ProductUnitType::unit);
           }},
          {"unitType", " KG ", {}, [](auto& r) { EXPECT_EQ(r.unitType, ProductUnitType::kg); }},
          {"unitType", "Box of 12", {}, [](auto& r) { EXPECT_EQ(r.unitTypeName, "box_of_12"); }},
          {"unitType",
           "__Bulk--Pack__",
           {},
           [](auto& r) { EXPECT_EQ(r.unitTypeName, "bulk_pack"); }},
          {"unitType", "", {}, [](auto& r) { EXPECT_EQ(r.unitTypeName, "unit"); }},
          {"unitType", "---", kUnitTypeMessage},
          {"unitType", letters48, {}, [&](auto& r) { EXPECT_EQ(r.unitTypeName, letters48); }},
          {"unitType", letters48 + u'k', kUnitTypeMessage},
          {"unitType",
           "Service",
           {},
           [](auto& r) {
             // The unit type overrules the usual meaning of a blank `isStockTracked`, which is
             // true for other products.
             EXPECT_EQ(r.unitType, ProductUnitType::service);
             EXPECT_FALSE(r.isStockTracked);  // isStockTracked left blank
           }},
          // Colours.
          {"posColor", "e6f4ea", {}, [](auto& r) { EXPECT_EQ(r.posColor, "#E6F4EA"); }},
          {"posColor", "#a1B2c3", {}, [](auto& r) { EXPECT_EQ(r.posColor, "#A1B2C3"); }},
          {"posColor", "", {}, [](auto& r) { EXPECT_EQ(r.posColor, std::nullopt); }},
          {"posColor", "E6F4E", kColourMessage},
          {"posColor", "##E6F4EA", kColourMessage},
          {"posColor", "#G6F4EA", kColourMessage},
          // Dates: a plain date is local midnight; an impossible day is refused.
          {"expiryDate",
           "2026-12-31",
           {},
           [](auto& r) { EXPECT_EQ(r.expiryDate, localMidnight(2026, 12, 31)); }},
          {"expiryDate",
           "2026-12-31T10:30:00Z",
           {},
           [](auto& r) {
             // The Z makes this an instant in UTC, so the expected value is built from UTC fields
             // and doesn't depend on the machine's zone, unlike the plain date in the case before
             // it.
             EXPECT_EQ(r.expiryDate, UtcDateTime::fromUtcFields(2026, 12, 31, 10, 30));
           }},
          {"expiryDate", "2026-02-30", kExpiryMessage},
          {"expiryDate", "31/12/2026", kExpiryMessage},
          // Texts.
          {"categoryId",
           "Snack Foods",
           {},
           [](auto& r) { EXPECT_EQ(r.categoryId, "snack_foods"); }},
          {"categoryId", "", {}, [](auto& r) { EXPECT_EQ(r.categoryId, "general"); }},
          {"sku", " ab-7 ", {}, [](auto& r) { EXPECT_EQ(r.sku, "AB-7"); }},
          {"barcode", "", {}, [](auto& r) { EXPECT_EQ(r.barcode, std::nullopt); }},
          {"barcode", "'-0012", {}, [](auto& r) { EXPECT_EQ(r.barcode, "-0012"); }},
          {"name", "'=SUM(A1)", {}, [](auto& r) { EXPECT_EQ(r.name, "=SUM(A1)"); }},
          {"name", "'Rice", {}, [](auto& r) { EXPECT_EQ(r.name, "'Rice"); }},
          {"imageUrl", "", {}, [](auto& r) { EXPECT_EQ(r.imageUrl, std::nullopt); }},
          // The trim set: Unicode white space and the byte-order mark, but
          // not a zero-width space.
          {"name",
           QStringLiteral("\u3000\u00A0\uFEFFRice\u2028\u202F"),
           {},
           [](auto& r) { EXPECT_EQ(r.name, "Rice"); }},
          {"name",
           QStringLiteral("\u200BRice"),
           {},
           [](auto& r) { EXPECT_EQ(r.name, QStringLiteral("\u200BRice")); }},
          // Text cells are one line of plain text: control characters (NUL,
          // escape, DEL, the C1 controls) are taken out, a tab is a blank.
          {"name",
           QStringLiteral("Gold") + QChar(0) + QStringLiteral("\u001B[31m ring\tset\u007F\u0085"),
           {},
           [](auto& r) { EXPECT_EQ(r.name, QStringLiteral("Gold[31m ring set")); }},
          {"sku", QStringLiteral("\u001BA-\u00071"), {}, [](auto& r) { EXPECT_EQ(r.sku, "A-1"); }},
          {"categoryId",
           QStringLiteral("Rings\u0008"),
           {},
           [](auto& r) { EXPECT_EQ(r.categoryId, "rings"); }},
      },
      [](const Case& c) {
        // The cases share one body, so a failure would not tell which cell was at fault without
        // this.
        SCOPED_TRACE(c.column.toStdString() + " = " + c.value.toStdString());
        const StockCsvImportResult result =
            StockCsvService::parseProducts(oneProductFile(c.column, c.value));
        if (c.error.isEmpty()) {
          // The whole list is compared, so an unexpected extra message fails the case too.
          EXPECT_EQ(result.errors, QStringList());
          // This must stop the case, since front() on an empty vector is undefined. The ASSERT
          // returns from this lambda only.
          ASSERT_EQ(result.rows.size(), 1u);
          EXPECT_EQ(result.rows.front().lineNumber, 2);
          c.check(result.rows.front());
        } else {
          // One bad cell gives one message, with no follow-on messages from the other columns.
          EXPECT_EQ(result.errors, QStringList{line(c.error, 2)});
          // A line with a bad cell gives no row at all; it is not kept with a default in place of
          // the bad value.
          EXPECT_TRUE(result.rows.empty());
        }
      });
}

// The CR LF stands inside quotes, so it doesn't end the record. Its two characters become a single
// blank, not two.
TEST(StockCsvImport, ALineBreakInsideAQuotedNameIsOneBlank) {
  const StockCsvImportResult result = StockCsvService::parseProducts(
      QStringLiteral("sku,name,unitPrice,stockOnHand\nA-1,\"Gold\r\nring\",10,5\n"));
  EXPECT_EQ(result.errors, QStringList());
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_EQ(result.rows.front().name, QStringLiteral("Gold ring"));
}

// Here the cell says true outright and is still overruled, without a message. The case in the
// table above covers only a blank cell.
TEST(StockCsvImport, AServiceNeverTracksStock) {
  const StockCsvImportResult result = StockCsvService::parseProducts(
      QStringLiteral("sku,name,unitPrice,stockOnHand,unitType,isStockTracked\n"
                     "FIX-1,Repair,25,0,service,true\n"));
  EXPECT_FALSE(result.hasErrors());
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_EQ(result.rows.front().unitType, ProductUnitType::service);
  EXPECT_EQ(result.rows.front().unitTypeName, "service");
  EXPECT_FALSE(result.rows.front().isStockTracked);
}

// Faults of the whole file come before any line is read. A text with no content gets one message,
// while a bare line break counts as a header without columns and gets one message for each
// required column, in a fixed order. Headers match in any case, but "price" is not accepted for
// `unitPrice`.
TEST(StockCsvImport, TellsFileAndHeaderFaultsInTheirOrder) {
  struct Case {
    QString text;
    QStringList errors;
    std::size_t rows;
  };
  const QString missing = QStringLiteral("Missing required CSV column: ");
  forEachCase<Case>(
      {
          {"", {"CSV file is empty."}, 0},
          {"\n",
           {missing + "sku", missing + "name", missing + "unitPrice", missing + "stockOnHand"},
           0},
          // However good the data lines, a missing column reads none of them.
          {"sku,name,unitPrice\nA-1,Rice,10\nB-2,Beans,4\n", {missing + "stockOnHand"}, 0},
          {"sku,name,stockonhand,price\nA-1,Rice,3,10\n", {missing + "unitPrice"}, 0},
          // A header of other names and case, with a byte-order mark.
          {QStringLiteral("\uFEFF SKU ,\tName ,UNITPRICE,StockOnHand\nA-1,Rice,10,5\n"), {}, 1},
          {QStringLiteral("\uFEFF\"sku\",name,unitPrice,stockOnHand\r\nA-1,Rice,10,5"), {}, 1},
          // Only the header: nothing to import, nothing wrong.
          {"sku,name,unitPrice,stockOnHand\n", {}, 0},
          // Lines of empty cells are skipped without a message.
          {"sku,name,unitPrice,stockOnHand\n , ,,\n,,,\n\n", {}, 0},
      },
      [](const Case& c) {
        // In two of the cases a byte-order mark stands before the first name, once before a blank
        // and once before a quote. If it stayed part of the name, `sku` would be told as missing.
        const StockCsvImportResult result = StockCsvService::parseProducts(c.text);
        EXPECT_EQ(result.errors, c.errors);
        // hasErrors() must agree with the list, also for a file with only a header, which has no
        // rows and yet no errors.
        EXPECT_EQ(result.hasErrors(), !c.errors.isEmpty());
        EXPECT_EQ(result.rows.size(), c.rows);
      });
}

TEST(StockCsvImport, RunsEveryCheckOfALineInOrderAndNumbersLinesAsRecords) {
  const QString text = QStringLiteral(
      "sku,name,unitPrice,costPrice,stockOnHand,reorderLevel,isAvailable,unitType,isFavorite,"
      "posColor,isStockTracked,expiryDate\n"
      "x-1,Rice,10,,5,,,,,,,\n"
      "\n"  // line 3: blank, no message
      "X-1,,-1,-2,1.5,-1,sometimes,***,often,red,never,2026-13-01\n"
      ",,10,,5,,,,,,,\n"
      "\"Beans\nsmall\",\"Beans, \"\"red\"\"\nsmall\",abc,,5,,,,,,,\n"  // one record, two lines
      "B-3,Oil,,,,,,,,,,\n");
  const StockCsvImportResult result = StockCsvService::parseProducts(text);
  EXPECT_EQ(result.errors, (QStringList{
                               line("product name is required.", 4),
                               line("duplicate SKU in import file: X-1.", 4),
                               line(kPriceMessage, 4),
                               line(kCostMessage, 4),
                               line(kStockMessage, 4),
                               line(kReorderMessage, 4),
                               line(kAvailableMessage, 4),
                               line(kUnitTypeMessage, 4),
                               line(kFavoriteMessage, 4),
                               line(kColourMessage, 4),
                               line(kTrackedMessage, 4),
                               line(kExpiryMessage, 4),
                               line("SKU is required.", 5),
                               line("product name is required.", 5),
                               line(kPriceMessage, 6),
                               line(kPriceMessage, 7),
                               line(kStockMessage, 7),
                           }));
  // The faults of the other lines don't take away the good one. Rows and errors can both be
  // filled, so a caller has to look at hasErrors() and not at the rows alone.
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_EQ(result.rows.front().sku, "X-1");
  EXPECT_EQ(result.rows.front().lineNumber, 2);
}

// A repeated SKU is the one fault here that doesn't drop its line: the message stands beside both
// rows, while a bad cell removes the row.
TEST(StockCsvImport, ARepeatedSkuIsToldAndStillGivesItsRow) {
  const StockCsvImportResult result = StockCsvService::parseProducts(
      QStringLiteral("sku,name,unitPrice,stockOnHand\nsku-1,Rice,10,5\nSKU-1,Rice 2,11,6\n"));
  EXPECT_EQ(result.errors, QStringList{line("duplicate SKU in import file: SKU-1.", 3)});
  ASSERT_EQ(result.rows.size(), 2u);
  // The SKU is put in upper case when it is read, which is why sku-1 and SKU-1 meet as the same
  // one.
  EXPECT_EQ(result.rows[0].sku, "SKU-1");
  EXPECT_EQ(result.rows[1].name, "Rice 2");
  EXPECT_EQ(result.rows[1].lineNumber, 3);

  // With no stored SKUs, both rows count as new even though they share one SKU, so `newCount`
  // counts rows and not different SKUs. The one duplicate message is counted in `errorCount` and
  // again in `duplicateCount`.
  EXPECT_EQ(
      StockCsvService::previewImport(result, {}),
      (StockCsvImportPreview{
          .rowCount = 2, .newCount = 2, .updatedCount = 0, .errorCount = 1, .duplicateCount = 1}));
}

// The stored " a-1 " matches A-1 once blanks and case are set aside, which gives 1 updated. b-2
// and C-3 are new, so 2 + 1 makes the 3 rows. The stored Z-9 isn't in the file and changes no
// count.
TEST(StockCsvImport, PreviewCountsNewAndStoredSkusInAnyCase) {
  const StockCsvImportResult result = StockCsvService::parseProducts(QStringLiteral(
      "sku,name,unitPrice,stockOnHand\nA-1,Rice,10,5\nb-2,Beans,4,1\nC-3,Oil,20,0\n"));
  ASSERT_FALSE(result.hasErrors());
  // The error and duplicate counts are left out of the expected value, so they must still have
  // their defaults.
  EXPECT_EQ(StockCsvService::previewImport(result, {QStringLiteral(" a-1 "), "Z-9"}),
            (StockCsvImportPreview{.rowCount = 3, .newCount = 2, .updatedCount = 1}));
}

// The columns are given in a fixed order and not in that of the file: Name comes first in the
// header, but `sku` leads the result. The unknown "notes" is passed over without a message, MARGIN
// is known in any case, and the doubled `unitPrice` is listed once.
TEST(StockCsvImport, TellsWhichColumnsTheHeaderHolds) {
  const StockCsvImportResult result = StockCsvService::parseProducts(QStringLiteral(
      "Name,SKU,notes,stockOnHand,MARGIN,unitPrice,expiryDate,unitPrice\nRice,A-1,x,5,1,99,,10\n"));
  EXPECT_EQ(result.columns,
            (std::vector<StockCsvColumn>{StockCsvColumn::sku, StockCsvColumn::name,
                                         StockCsvColumn::unitPrice, StockCsvColumn::stockOnHand,
                                         StockCsvColumn::expiryDate, StockCsvColumn::margin}));
  // The `expiryDate` cell of the only line is blank, yet the column counts as present. This is how
  // a caller can tell a cell left empty from a column the file doesn't have.
  EXPECT_TRUE(result.hasColumn(StockCsvColumn::expiryDate));
  EXPECT_FALSE(result.hasColumn(StockCsvColumn::costPrice));
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_EQ(result.rows.front().unitPrice, 10.0);  // the later of two unitPrice columns
  // A line shorter than the header reads its missing cells as empty.
  EXPECT_EQ(StockCsvService::parseProducts(QStringLiteral("sku,name,stockOnHand,unitPrice\n"
                                                          "A-1,Rice,5\n"))
                .errors,
            QStringList{line(kPriceMessage, 2)});
}

TEST(StockCsvExport, WritesTheTemplateAndTheProductLinesAsTheFileHoldsThem) {
  // The export writes this same header, so the order of the columns is part of the file format.
  // The last one, `margin`, is worked out as price less cost.
  const QString header = QStringLiteral(
      "sku,name,categoryId,barcode,imageUrl,unitPrice,costPrice,stockOnHand,reorderLevel,"
      "isAvailable,unitType,isFavorite,posColor,isStockTracked,expiryDate,margin\n");
  EXPECT_EQ(StockCsvService::stockTemplateCsv(),
            header + QStringLiteral("SKU-001,New Product,general,603400000001,"
                                    "C:\\path\\to\\product-image.png,10.00,7.50,24,5,true,unit,"
                                    "false,#E6F4EA,true,2026-12-31,2.50\n"));
  // The template must pass the import's own checks, so a new check or column has to be followed by
  // a matching change of its sample line.
  const StockCsvImportResult fromTemplate =
      StockCsvService::parseProducts(StockCsvService::stockTemplateCsv());
  EXPECT_FALSE(fromTemplate.hasErrors());
  EXPECT_EQ(fromTemplate.rows.size(), 1u);

  // An empty list still gives the header line, so the file can be filled in and imported.
  EXPECT_EQ(StockCsvService::exportProducts({}), header);
  // The first product leaves most fields out and so shows how the defaults are written: true,
  // unit, false, and blanks for the optional ones. The second has texts that a spreadsheet would
  // take for formulas. Designated initializers must follow the order in which `Product` declares
  // its fields.
  const std::vector<Product> products{
      Product{.sku = "A-1",
              .name = "Rice",
              .categoryId = "grains",
              .unitPrice = 10,
              .stockOnHand = 24,
              .costPrice = 7.5,
              .reorderLevel = 5},
      Product{.sku = "-7",
              .name = "=HYPERLINK(\"http://x\",\"Pay\")",
              .categoryId = "general",
              .unitPrice = 2,
              .stockOnHand = -3,
              .barcode = "+233",
              .costPrice = 4,
              .isAvailable = false,
              .unitType = ProductUnitType::service,
              .isFavorite = true,
              .posColor = "#E6F4EA",
              .isStockTracked = false,
              .expiryDate = localMidnight(2026, 2, 28)},
  };
  // Texts that begin with =, + or - get an apostrophe in front, but numbers don't: the SKU -7
  // becomes '-7 while the stock stays -3. The apostrophe goes inside the quotes of a quoted cell,
  // where inner quotes are doubled. The second margin is 2.00 - 4.00 = -2.00.
  EXPECT_EQ(
      StockCsvService::exportProducts(products),
      header + QStringLiteral("A-1,Rice,grains,,,10.00,7.50,24,5,true,unit,false,,true,,2.50\n"
                              "'-7,\"'=HYPERLINK(\"\"http://x\"\",\"\"Pay\"\")\",general,'+233,,"
                              "2.00,4.00,-3,0,false,service,true,#E6F4EA,false,2026-02-28,"
                              "-2.00\n"));
}

// Writes the export into a real file, reads the bytes back and imports them.
std::vector<StockCsvRowDraft> exportedThenImported(const std::vector<Product>& products) {
  // Declared first so that it outlives `file`: locals are destroyed in reverse order, so the file
  // is closed before the directory object goes.
  const TempDataDir dir;
  const QString path =
      dir.writeFile("stock.csv", StockCsvService::exportProducts(products).toUtf8());
  QFile file(path);
  // EXPECT and not ASSERT, because an ASSERT returns without a value and doesn't compile in a
  // function that returns one.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  // This goes through the entry that takes raw bytes, so the UTF-8 check is part of the round
  // trip. The table tests start from text and pass it by.
  const StockCsvImportResult result = StockCsvService::parseProductsFile(file.readAll());
  EXPECT_EQ(result.errors, QStringList());
  return result.rows;
}

TEST(StockCsvExport, AnExportedListImportsBackUnchanged) {
  // The zone must be set before the products are built, because localMidnight() uses it, and must
  // last until the import is done. Midnight of 2026-12-31 is 21:00 UTC on 2026-12-30 here, so an
  // export that wrote the UTC day would come back one day early.
  const LocalZone zone("EAT-3");  // three hours east of UTC: local midnight is the day before
  // The first product has commas, quotes and both kinds of line break in its texts, and the second
  // has texts that need the guard. The SKU "'+1" already looks like a guarded +1 and must come
  // back with its own apostrophe.
  const std::vector<Product> products{
      Product{.sku = "SKU-1",
              .name = "Rice, \"Gold\"\nfamily\r\nbag",
              .categoryId = "snack_foods",
              .unitPrice = 12.5,
              .stockOnHand = 40,
              .barcode = "603400000001",
              .imageUrl = "C:\\images\\rice, big.png",
              .costPrice = 7.25,
              .reorderLevel = 6,
              .isAvailable = false,
              .customUnitTypeName = "box_of_12",
              .isFavorite = true,
              .posColor = "#E6F4EA",
              .expiryDate = localMidnight(2026, 12, 31)},
      Product{.sku = "=CMD|' /C calc'!A0",
              .name = "@SUM(1+1)",
              .categoryId = "general",
              .unitPrice = 0,
              .stockOnHand = 0,
              .barcode = "-0012",
              .unitType = ProductUnitType::service,
              .isStockTracked = false},
      Product{.sku = "'+1",
              .name = "\tTabbed",
              .categoryId = "general",
              .unitPrice = 3,
              .stockOnHand = 1,
              .unitType = ProductUnitType::kg},
  };
  const std::vector<StockCsvRowDraft> rows = exportedThenImported(products);
  // The loop below reads both lists by the same index, so unequal sizes must stop the test here.
  ASSERT_EQ(rows.size(), products.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const Product& product = products[i];
    const StockCsvRowDraft& row = rows[i];
    // The import puts SKUs in upper case, so "=CMD|' /C calc'!A0" comes back with CALC.
    EXPECT_EQ(row.sku, product.sku.toUpper());
    // Guarded or not, a name is read trimmed as one line: its line breaks
    // (and a tab) come back as one blank each.
    EXPECT_EQ(row.name, trimText(withoutControlCharacters(product.name)));
    EXPECT_EQ(row.categoryId, product.categoryId);
    // Comparing doubles exactly works because the prices have at most two decimals, which is what
    // the export writes: 12.5 goes out as 12.50. A sample price with more decimals would not
    // survive.
    EXPECT_EQ(row.unitPrice, product.unitPrice);
    EXPECT_EQ(row.costPrice, product.costPrice);
    EXPECT_EQ(row.stockOnHand, product.stockOnHand);
    EXPECT_EQ(row.reorderLevel, product.reorderLevel);
    // A missing barcode is written as a blank cell and must come back as no value, not as an empty
    // text.
    EXPECT_EQ(row.barcode, product.barcode);
    EXPECT_EQ(row.imageUrl, product.imageUrl);
    EXPECT_EQ(row.isAvailable, product.isAvailable);
    EXPECT_EQ(row.unitType, product.unitType);
    // For the first product the enum alone would give unit; it is the name, box_of_12, that has to
    // survive the file.
    EXPECT_EQ(row.unitTypeName, product.unitTypeName());
    EXPECT_EQ(row.isFavorite, product.isFavorite);
    EXPECT_EQ(row.posColor, product.posColor);
    // The service among the products is set as untracked because the import reads a service so
    // whatever its cell says; a tracked one would not come back equal.
    EXPECT_EQ(row.isStockTracked, product.isStockTracked);
    EXPECT_EQ(row.expiryDate, product.expiryDate);
    // The first name spans three lines of the file but is one record.
    EXPECT_EQ(row.lineNumber, static_cast<qsizetype>(i) + 2);
  }
}

// A day whose clocks jump from 24:00 to 01:00 has no local midnight; its
// expiry is still read as that day, and a list exported there imports back.
TEST(StockCsvExport, AnExpiryOnADayWithoutLocalMidnightImportsBack) {
  struct Case {
    const char* place;
    const char* tz;  // the zone's rule, so no zone database is needed
    QString day;
  };
  // In each zone the day is the one on which daylight time begins at midnight. For Sao Paulo,
  // M11.1.0/0 means the first Sunday of November at 00:00, which in 2018 is 4 November. The
  // Santiago rule says 24:00 on the first Saturday of September, 7 September 2019, which is the
  // start of the 8th.
  forEachCase<Case>(
      {
          {"Sao Paulo", "<-03>3<-02>,M11.1.0/0,M2.3.0/0", "2018-11-04"},
          {"Beirut", "EET-2EEST,M3.5.0/0,M10.5.0/0", "2019-03-31"},
          {"Havana", "CST5CDT,M3.2.0/0,M11.1.0/1", "2019-03-10"},
          {"Santiago", "<-04>4<-03>,M9.1.6/24,M4.1.6/24", "2019-09-08"},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.place);
        // Set before the parse and kept to the end of the case, so that reading, writing and
        // reading again all use the same clock rule.
        const LocalZone zone(c.tz);
        const StockCsvImportResult typed =
            StockCsvService::parseProducts(oneProductFile(QStringLiteral("expiryDate"), c.day));
        EXPECT_EQ(typed.errors, QStringList());
        ASSERT_EQ(typed.rows.size(), 1u);
        const std::optional<UtcDateTime> expiry = typed.rows.front().expiryDate;
        // The value is dereferenced right after, so a missing one has to stop the case.
        ASSERT_TRUE(expiry.has_value());
        // The instant chosen must not fall before the jump. In Sao Paulo the day begins at 03:00
        // UTC, shown as 01:00; anything earlier would be told as 3 November.
        EXPECT_EQ(velmorantLocalDateText(*expiry), c.day);

        const std::vector<StockCsvRowDraft> rows = exportedThenImported(
            {Product{.sku = "SKU-1", .name = "Rice", .stockOnHand = 3, .expiryDate = expiry}});
        ASSERT_EQ(rows.size(), 1u);
        // The same instant must come back, not just the same day, so typing a date and importing
        // an exported one have to settle on the same moment.
        EXPECT_EQ(rows.front().expiryDate, expiry);
      });
}

TEST(StockCsvImport, AFileThatIsNotUtf8IsRefusedWhole) {
  const TempDataDir dir;
  QByteArray bytes = "sku,name,unitPrice,stockOnHand\nA-1,Caf";
  // In UTF-8 this byte opens a sequence of three, but a comma follows, so the bytes can't be
  // decoded.
  bytes.append('\xE9');  // Latin-1 "é"
  bytes.append(",10,5\n");
  QFile file(dir.writeFile("latin1.csv", bytes));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const StockCsvImportResult result = StockCsvService::parseProductsFile(file.readAll());
  // The message has no line number, since it is about the whole file, and no check of a line adds
  // another.
  EXPECT_EQ(result.errors, QStringList{QStringLiteral(
                               "The file is not UTF-8 text. Save it as CSV UTF-8 and import it "
                               "again.")});
  // The header and most of the product line are plain ASCII and could be read, but neither rows
  // nor columns are given, so nothing can be imported in part.
  EXPECT_TRUE(result.rows.empty());
  EXPECT_TRUE(result.columns.empty());
}

}  // namespace
}  // namespace velmorant
