/*
 * Tests how rows are read from and written to SQLite through RecordRowReader, RecordRowBinder and
 * the two SQL builders. Most reads need no table: a SELECT of literals gives a row with exactly
 * the storage class a case needs, and readOne hands that row to a lambda. The failure cases go
 * through formatErrorOf, which turns the error into its message for comparison. The last test
 * creates a real table and checks what repeated writes under one key leave in it.
 */
#include "data_local/store/record_rows.h"

#include "data_local/store/store_scope_filter.h"

#include "core_domain/errors.h"
#include "support/table_cases.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velmorant {
namespace {

class RecordRows : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so each starts with its own empty in-memory
  // database.
  SQLite::Database db{":memory:", SQLite::OPEN_READWRITE};

  // Reads the one row of `select` with a reader named after table "t".
  template <typename Read>
  void readOne(
      const std::string& select, Read read,
      RecordRowReader::MissingColumn missing = RecordRowReader::MissingColumn::formatError) {
    SQLite::Statement query(db, select);
    RecordRowReader row(query, "t", missing);
    // A fatal assertion returns from the enclosing function, which must therefore return void. If
    // the select gives no row, `read` is never called.
    ASSERT_TRUE(row.step());
    read(row);
  }

  // When nothing is thrown the result is a marker text, which matches no expected message, so a
  // read that wrongly succeeds fails its case. Exceptions other than FormatError pass through.
  QString formatErrorOf(const std::string& select,
                        const std::function<void(const RecordRowReader&)>& read) {
    try {
      readOne(select, read);
    } catch (const FormatError& error) {
      return error.message();
    }
    return QStringLiteral("<no format error>");
  }
};

TEST_F(RecordRows, FailuresNameTheTableAndTheColumn) {
  struct Case {
    std::string select;
    std::function<void(const RecordRowReader&)> read;
    QString expected;
  };
  const QString prefix = QStringLiteral("A row of t could not be read: ");
  // Each case pairs a stored value with a read that must refuse it. 1e19 lies above the largest
  // 64-bit integer, about 9.22e18, so it is reported as out of range, while 1.5 is refused by
  // requiredStoredInteger for being a real at all. The last case asks for column d in a row that
  // has only c.
  testing::forEachCase<Case>(
      {{"SELECT NULL AS c", [](const auto& r) { r.requiredText("c"); },
        "column c holds NULL where text is required."},
       {"SELECT 7 AS c", [](const auto& r) { r.optionalText("c"); },
        "column c holds an integer where text is required."},
       {"SELECT x'00' AS c", [](const auto& r) { r.optionalNumber("c"); },
        "column c holds a blob where a number is required."},
       {"SELECT 'soon' AS c", [](const auto& r) { r.optionalTime("c"); },
        "column c holds \"soon\" where a date-time is required."},
       {"SELECT 1e19 AS c", [](const auto& r) { r.requiredInteger("c"); },
        "column c holds a real out of range where an integer is required."},
       {"SELECT 1.5 AS c", [](const auto& r) { r.requiredStoredInteger("c"); },
        "column c holds a real number where an integer is required."},
       {"SELECT 'yes' AS c", [](const auto& r) { r.flag("c", true); },
        "column c holds text where a number is required."},
       {"SELECT 'b' AS c",
        [](const auto& r) {
          // The lambda knows only "a", so "b" yields no value, and the description passed last
          // ends up in the message.
          r.exactEnum(
              "c",
              [](const QString& text) {
                return text == QLatin1String("a") ? std::optional<int>(1) : std::nullopt;
              },
              "a letter");
        },
        "column c holds \"b\" where a letter is required."},
       {"SELECT 1 AS c", [](const auto& r) { r.optionalText("d"); }, "it has no column d."}},
      [&](const Case& c) { EXPECT_EQ(formatErrorOf(c.select, c.read), prefix + c.expected); });

  // A reader of SQLite's kind leaves an unknown column to SQLite's own error.
  EXPECT_THROW(readOne(
                   "SELECT 1 AS c", [](const RecordRowReader& r) { r.optionalText("d"); },
                   RecordRowReader::MissingColumn::sqliteError),
               SQLite::Exception);
}

TEST_F(RecordRows, NumbersFlagsAndLenientTexts) {
  readOne(
      "SELECT -2.75 AS cut, 9223372036854774784.0 AS top, 1.0 AS one, 2 AS two, NULL AS none,"
      " 5 AS count, x'7b7d' AS json",
      [](const RecordRowReader& r) {
        // Reals are cut toward zero: -2.75 gives -2, where rounding down would give -3. The next
        // value is 2^63 - 1024, the largest double that still fits a signed 64-bit integer.
        EXPECT_EQ(r.requiredInteger("cut"), -2);
        EXPECT_EQ(r.requiredInteger("top"), 9223372036854774784LL);
        EXPECT_EQ(r.optionalInteger("none"), std::nullopt);
        EXPECT_EQ(r.requiredStoredInteger("count"), 5);
        EXPECT_TRUE(r.flag("one", false));
        // A flag is true only for 1, so 2 reads as false even with a fallback of true. The
        // fallback counts only for NULL, as the next line shows.
        EXPECT_FALSE(r.flag("two", true));
        EXPECT_TRUE(r.flag("none", true));
        // A blob or an integer gives no value here instead of an error, unlike optionalText, which
        // throws for an integer.
        EXPECT_EQ(r.textIfText("json"), std::nullopt);
        EXPECT_EQ(r.textIfText("count"), std::nullopt);
      });
}

TEST_F(RecordRows, BinderWritesInOrderAndTheUpsertRewritesAllButTheKey) {
  db.exec(
      "CREATE TABLE t (id TEXT PRIMARY KEY, a TEXT, b TEXT, c TEXT, d TEXT, at TEXT, n INTEGER)");
  const std::string upsert = wholeRecordUpsertSql("t", {"id", "a", "b", "c", "d", "at", "n"}, "id");
  // Both passes write the same key, first with branch B1 and then without a branch. The second
  // must overwrite B1 with NULL, so an upsert that skipped empty values would be caught below.
  for (const std::optional<QString>& branch :
       {std::optional<QString>("B1"), std::optional<QString>()}) {
    SQLite::Statement write(db, upsert);
    // The calls must follow the column order, as no names are given. The text fills id, the scope
    // fills the four columns a to d, and the time and flag fill at and n, seven in all.
    RecordRowBinder(write)
        .text(QStringLiteral("k"))
        .scope({.tenantId = "T", .storeId = "S", .branchId = branch, .deviceId = std::nullopt})
        .time(UtcDateTime::parse(QStringLiteral("2026-01-02T03:04:05.000006Z")))
        .flag(true);
    write.exec();
  }
  readOne("SELECT * FROM t", [](const RecordRowReader& r) {
    EXPECT_EQ(r.requiredText("a"), QStringLiteral("T"));
    EXPECT_EQ(r.optionalText("c"), std::nullopt);
    EXPECT_EQ(r.optionalText("d"), std::nullopt);
    EXPECT_EQ(r.requiredText("at"), QStringLiteral("2026-01-02T03:04:05.000006Z"));
    EXPECT_EQ(r.value("n"), SqlValue(std::int64_t{1}));
  });

  // Key k is already in the table, so this insert must change nothing and column a keeps "T".
  SQLite::Statement keep(db, insertOrKeepSql("t", {"id", "a"}, "id"));
  RecordRowBinder(keep).text(QStringLiteral("k")).text(QStringLiteral("other"));
  keep.exec();
  readOne("SELECT a FROM t",
          [](const RecordRowReader& r) { EXPECT_EQ(r.requiredText("a"), QStringLiteral("T")); });
}

}  // namespace
}  // namespace velmorant
