// The CSV reader, the strict UTF-8 decoding of file bytes, and the cell
// writer with its formula guard.

#include "common/csv_text.h"

#include "features/stock/stock_csv_service.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QFile>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::TempDataDir;

using Records = QList<QStringList>;

TEST(CsvRecords, ReadsQuotesLineEndsAndBlankLinesAsRecords) {
  struct Case {
    QString text;
    Records records;
  };
  forEachCase<Case>(
      {
          {"", {}},
          {"\n", {{""}}},  // a blank line is a record
          {"\n\n", {{""}, {""}}},
          {"a,b", {{"a", "b"}}},
          {"a,b\n", {{"a", "b"}}},  // a final line end adds no record
          {"a,\n", {{"a", ""}}},
          {"a,", {{"a", ""}}},
          {",", {{"", ""}}},
          // Line feed, carriage return and both together end a record once.
          {"a\nb\rc\r\nd", {{"a"}, {"b"}, {"c"}, {"d"}}},
          {"a\r\rb", {{"a"}, {""}, {"b"}}},
          {"a\n\r\nb", {{"a"}, {""}, {"b"}}},
          // Quotes: dropped wherever they stand, doubled inside quotes.
          {"\"a,b\",c", {{"a,b", "c"}}},
          {"\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
          {"ab\"c,d\"e,f", {{"abc,de", "f"}}},  // a quote in mid-cell opens quotes
          {"\"a\"b\"c\"", {{"abc"}}},
          {"\"\"", {}},        // an empty quoted cell at the very end is nothing
          {"\"\"\n", {{""}}},  // but a line
          {"\"line 1\nline 2\r\nline 3\",x\ny", {{"line 1\nline 2\r\nline 3", "x"}, {"y"}}},
          {"\"open,\nto the end", {{"open,\nto the end"}}},  // an unclosed quote runs on
          // Cells stay as read: trimming is the caller's.
          {" a , b \n", {{" a ", " b "}}},
          {QStringLiteral("\uFEFFsku,name"), {{QStringLiteral("\uFEFFsku"), "name"}}},
      },
      [](const Case& c) { EXPECT_EQ(readCsvRecords(c.text), c.records); });
}

TEST(CsvRecords, RecordNumbersAreTheLineNumbersPeopleSee) {
  // Header, row, blank line, row: the second row is record 4.
  const Records records = readCsvRecords(u"sku,name\nA,Rice\n\nB,Beans\n");
  ASSERT_EQ(records.size(), 4);
  EXPECT_EQ(records.at(3), (QStringList{"B", "Beans"}));
  // A line break inside quotes counts once: the row after it is record 3.
  const Records quoted = readCsvRecords(u"sku,name\nA,\"Rice\nbag\"\nB,Beans\n");
  ASSERT_EQ(quoted.size(), 3);
  EXPECT_EQ(quoted.at(2), (QStringList{"B", "Beans"}));
}

TEST(CsvRecords, AHundredThousandRowCrlfFileEndsAtLine100001) {
  const TempDataDir dir;
  const int rowCount = 100'000;
  QByteArray bytes = "sku,name,unitPrice,stockOnHand\r\n";
  bytes.reserve(rowCount * 32);
  for (int i = 1; i < rowCount; ++i) {
    bytes += "SKU-" + QByteArray::number(i) + ",\"Rice, bag " + QByteArray::number(i) +
             "\",10.50," + QByteArray::number(i % 50) + "\r\n";
  }
  bytes += "SKU-LAST,Oil,abc,1\r\n";
  QFile file(dir.writeFile("large.csv", bytes));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::optional<QString> text = decodeUtf8Text(file.readAll());
  ASSERT_TRUE(text.has_value());

  const Records records = readCsvRecords(*text);
  ASSERT_EQ(records.size(), rowCount + 1);
  EXPECT_EQ(records.at(1), (QStringList{"SKU-1", "Rice, bag 1", "10.50", "1"}));
  EXPECT_EQ(records.last(), (QStringList{"SKU-LAST", "Oil", "abc", "1"}));

  const StockCsvImportResult result = StockCsvService::parseProducts(*text);
  EXPECT_EQ(result.errors, QStringList{"Line 100001: unitPrice must be a non-negative number."});
  ASSERT_EQ(result.rows.size(), static_cast<std::size_t>(rowCount - 1));
  EXPECT_EQ(result.rows.back().lineNumber, rowCount);
  EXPECT_EQ(result.rows.back().name, "Rice, bag 99999");
}

TEST(CsvFileBytes, DecodesOnlyStrictUtf8) {
  struct Case {
    QByteArray bytes;
    std::optional<QString> text;
  };
  const auto utf8 = [](const char* text) { return std::optional(QString::fromUtf8(text)); };
  forEachCase<Case>(
      {
          {"", QString()},
          {"sku,name\n", utf8("sku,name\n")},
          {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E", utf8("Café € 𝄞")},
          {QByteArray("a\0b", 3), QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))},
          // One byte-order mark is dropped; a second one is text.
          {"\xEF\xBB\xBFsku", utf8("sku")},
          {"\xEF\xBB\xBF\xEF\xBB\xBFsku", QString(QChar(0xFEFF) + QStringLiteral("sku"))},
          {"Caf\xE9", std::nullopt},           // Latin-1
          {"\xFF", std::nullopt},              // never in UTF-8
          {"a\xC3\x28", std::nullopt},         // a lead byte without its follower
          {"\xC0\xAF", std::nullopt},          // overlong "/"
          {"\xED\xA0\x80", std::nullopt},      // an encoded surrogate
          {"\xF4\x90\x80\x80", std::nullopt},  // beyond U+10FFFF
          {"price \xE2\x82", std::nullopt},    // cut off at the end
          {"\x80 stray follower", std::nullopt},
      },
      [](const Case& c) { EXPECT_EQ(decodeUtf8Text(c.bytes), c.text); });
}

TEST(CsvFileBytes, AFileOnDiskIsReadAsItsBytes) {
  const TempDataDir dir;
  const QString good =
      dir.writeFile("good.csv", "\xEF\xBB\xBFname\r\n\"Ama \xE2\x80\x94 \"\"Q\"\"\"\r\n");
  const QString bad = dir.writeFile("bad.csv", "name\r\nAma\x96Q\r\n");  // cp1252 dash
  const auto read = [](const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return decodeUtf8Text(file.readAll());
  };
  const std::optional<QString> text = read(good);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(readCsvRecords(*text), (Records{{"name"}, {QString::fromUtf8("Ama — \"Q\"")}}));
  EXPECT_EQ(read(bad), std::nullopt);
  EXPECT_EQ(notUtf8FileMessage(),
            "The file is not UTF-8 text. Save it as CSV UTF-8 and import it again.");
}

TEST(CsvCells, QuoteByPolicyAndGuardOnlyTextAgainstFormulas) {
  struct Case {
    QString content;
    CsvCellKind kind;
    QString whenNeeded;
    QString always;
  };
  const CsvCellKind text = CsvCellKind::text;
  const CsvCellKind value = CsvCellKind::value;
  forEachCase<Case>(
      {
          {"", text, "", "\"\""},
          {"Rice", text, "Rice", "\"Rice\""},
          {"Rice, bag", text, "\"Rice, bag\"", "\"Rice, bag\""},
          {"say \"hi\"", text, "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
          {"a\nb", text, "\"a\nb\"", "\"a\nb\""},
          {"a\rb", text, "\"a\rb\"", "\"a\rb\""},
          {"a\tb", text, "a\tb", "\"a\tb\""},
          // Formula starts get a leading "'", then the quoting.
          {"=1+1", text, "'=1+1", "\"'=1+1\""},
          {"+233 20", text, "'+233 20", "\"'+233 20\""},
          {"-25.00", text, "'-25.00", "\"'-25.00\""},
          {"@SUM(A1)", text, "'@SUM(A1)", "\"'@SUM(A1)\""},
          {"\tcmd", text, "'\tcmd", "\"'\tcmd\""},
          {"\rcmd", text, "\"'\rcmd\"", "\"'\rcmd\""},
          {"=HYPERLINK(\"x\",\"y\")", text, "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"",
           "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
          {"a=b", text, "a=b", "\"a=b\""},
          {" =1", text, " =1", "\" =1\""},
          // A value is never guarded: "-" is a minus sign there.
          {"-25.00", value, "-25.00", "\"-25.00\""},
          {"-3", value, "-3", "\"-3\""},
          {"1,5", value, "\"1,5\"", "\"1,5\""},
      },
      [](const Case& c) {
        EXPECT_EQ(csvCell(c.content, c.kind, CsvQuoting::whenNeeded), c.whenNeeded);
        EXPECT_EQ(csvCell(c.content, c.kind, CsvQuoting::always), c.always);
      });
}

TEST(CsvCells, TheGuardIsUndoneExactlyOnReading) {
  struct Case {
    QString text;
    QString guarded;
  };
  forEachCase<Case>(
      {
          {"=1+1", "'=1+1"},
          {"-", "'-"},
          {"Rice", "Rice"},
          {"", ""},
          {"'", "'"},
          {"'Rice", "'Rice"},
          // A text that already starts with "'" before a formula start gets
          // one more, so reading it back takes off only the one added.
          {"'=1+1", "''=1+1"},
          {"''+1", "'''+1"},
      },
      [](const Case& c) {
        EXPECT_EQ(guardCsvFormula(c.text), c.guarded);
        EXPECT_EQ(unguardCsvFormula(c.guarded), c.text);
        EXPECT_EQ(csvTextLooksLikeFormula(c.text), c.guarded != c.text);
      });
  // Text nobody guarded is read as it is, unless it starts like a guarded cell.
  EXPECT_EQ(unguardCsvFormula("=1+1"), "=1+1");
  EXPECT_EQ(unguardCsvFormula("'Rice"), "'Rice");
  EXPECT_EQ(unguardCsvFormula("'-5"), "-5");
}

}  // namespace
}  // namespace velmorant
