/*
 * Checks the layout that opening a store gives its file, at schema version 23, and what later
 * starts do with that file. One test compares a fresh file with the expected tables, columns,
 * indexes and metadata rows; others open the same file again, whether unchanged, with work left to
 * finish or altered by another connection, and compare its schema before and after. Where a test
 * opens a file more than once, a block closes the earlier store first. The last test writes rows
 * that the gold tables themselves have to refuse.
 */
#include "data_local/gold/gold_schema.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/local_schema.h"
#include "store_test_support.h"
#include "support/fixed_clock.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace velmorant {
namespace {

using testing::queryInt;
using testing::queryRows;
using testing::queryText;
using testing::TextRow;

TEST(SchemaLayout, FreshFileHasEveryTableColumnAndIndexAtVersion23) {
  testing::TempDataDir dir;
  // Set before the store opens, because the migration event takes its start time from this clock.
  // The completion time is tested for presence alone.
  testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
  // Nothing in the test creates data/shop, so opening the store has to do it.
  const QString path = dir.filePath(QStringLiteral("data/shop/velmorant.db"));

  SqliteLocalStore store(path);
  ASSERT_TRUE(QFileInfo::exists(path));
  SQLite::Database& db = store.connection();

  EXPECT_EQ(queryInt(db, "PRAGMA user_version"), 23);
  EXPECT_EQ(queryText(db, "PRAGMA journal_mode"), "wal");

  std::vector<std::string> expectedNames;
  for (const auto& table : testing::expectedTables()) expectedNames.push_back(table.name);
  std::sort(expectedNames.begin(), expectedNames.end());
  EXPECT_EQ(testing::tableNames(db), expectedNames);

  for (const auto& table : testing::expectedTables()) {
    SCOPED_TRACE(table.name);
    EXPECT_EQ(testing::columnDescriptions(db, table.name),
              std::vector<std::string>(table.columns.begin(), table.columns.end()));
    EXPECT_EQ(testing::indexDescriptions(db, table.name), testing::expectedIndexesOf(table.name));
    EXPECT_TRUE(
        queryRows(db, std::string("SELECT * FROM pragma_foreign_key_list('") + table.name + "')")
            .empty());
  }

  // The gold schema metadata rows, in their order, with their fixed texts.
  const auto metadata = queryRows(
      db,
      "SELECT id, schema_namespace, microphase, schema_version, phase3_schema_plan_sha256, "
      "phase4_domain_gate_sha256, ddl_scope, applied_at FROM gold_schema_migration_metadata ORDER "
      "BY rowid");
  ASSERT_EQ(metadata.size(), 8u);
  // applied_at is a fixed text: it differs from the clock's 2026-06-01, so it is not the time at
  // which the file was made.
  EXPECT_EQ(metadata[0],
            (TextRow{"velmorant_local_schema_shell_5a", "velmorant", "5A", "23",
                     "1be556e092903df6f0e244fc76b06e7d8aaf3d8e287b01361c2da862243f20ca",
                     "ddc27758ae46b4b08f7b87ba80bc133e3ce707fc36f143758b7c049ee076ac12",
                     "ADDITIVE_METADATA_ONLY_NO_BUSINESS_TABLES_NO_VELMORANT_REWRITE",
                     "2026-05-27T10:45:00.000Z"}));
  std::vector<std::string> ids;
  for (const auto& row : metadata) ids.push_back(*row[0]);
  EXPECT_EQ(ids, (std::vector<std::string>{
                     "velmorant_local_schema_shell_5a", "velmorant_customer_supplier_daos_5b",
                     "velmorant_buying_selling_daos_5c", "velmorant_payment_debit_daos_5d",
                     "velmorant_expense_capital_daos_5e", "velmorant_receipt_report_daos_5f",
                     "velmorant_v4a03_schema_hardening_migration_v21",
                     "velmorant_v4c02_write_metadata_v22"}));

  // One migration event: from 0, nothing to back up, completed without error.
  const auto events =
      queryRows(db,
                "SELECT id, from_version, to_version, started_at, completed_at IS NOT NULL, "
                "backup_path, backup_status, error_message FROM schema_migration_events");
  ASSERT_EQ(events.size(), 1u);
  // The id of an event ends in its start time as microseconds since the epoch, so it is worked out
  // from the same text as the clock.
  const std::string startedMicros = std::to_string(
      UtcDateTime::parse(QStringLiteral("2026-06-01T08:00:00.000Z")).microsecondsSinceEpoch());
  EXPECT_EQ(events[0],
            (TextRow{"migration_0_23_" + startedMicros, "0", "23", "2026-06-01T08:00:00.000Z", "1",
                     std::nullopt, "not_required", std::nullopt}));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("data/shop/migration_backups"))));
}

TEST(SchemaLayout, SecondStartChangesNothing) {
  testing::TempDataDir dir;
  testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
  const QString path = dir.filePath(QStringLiteral("velmorant.db"));
  std::vector<TextRow> schemaBefore;
  std::vector<TextRow> eventsBefore;
  {
    SqliteLocalStore store(path);
    schemaBefore = testing::schemaDump(store.connection());
    eventsBefore = queryRows(store.connection(), "SELECT * FROM schema_migration_events");
  }
  // The time moves on by a minute so that an event written or stamped again would differ from the
  // one recorded before.
  clock.advanceSeconds(60);
  SqliteLocalStore store(path);
  SQLite::Database& db = store.connection();
  EXPECT_EQ(testing::schemaDump(db), schemaBefore);
  EXPECT_EQ(queryRows(db, "SELECT * FROM schema_migration_events"), eventsBefore);
  EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM gold_schema_migration_metadata"), 8);
  EXPECT_EQ(queryInt(db, "PRAGMA user_version"), 23);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("migration_backups"))));
}

TEST(SchemaLayout, CreationTextsRunTwiceChangeNothing) {
  testing::TempDataDir dir;
  SqliteLocalStore store(dir.filePath(QStringLiteral("velmorant.db")));
  SQLite::Database& db = store.connection();
  const auto before = testing::schemaDump(db);
  // exec throws on an error, so a statement that does not tolerate an existing table or index
  // fails the test before the dumps are compared.
  for (const auto& statement : localSchemaCreationStatements()) db.exec(std::string(statement.sql));
  EXPECT_EQ(testing::schemaDump(db), before);
  // The sizes are pinned, so adding or removing a creation statement or an added column has to be
  // matched here.
  EXPECT_EQ(localSchemaCreationStatements().size(), 51u);
  EXPECT_EQ(localSchemaAddedColumns().size(), 122u);
}

// A gold buying row with every required column; `overrides` replaces or adds values.
void insertBuy(SQLite::Database& db,
               const std::map<std::string, std::optional<std::string>>& overrides) {
  std::map<std::string, std::optional<std::string>> values = {
      {"id", "buy-1"},
      {"tenant_id", "T1"},
      {"store_id", "S1"},
      {"transaction_type", "buying"},
      {"legacy_source_table", "Buying"},
      {"legacy_party_code", "C001"},
      {"party_display_name", "Ama"},
      {"gross_weight_grams", "10.5"},
      {"water_deduction", "0.5"},
      {"weight_lbs", "0.7"},
      {"pure_carat_value", "21"},
      {"buy_rate", "100"},
      {"effective_gold_value", "90"},
      {"buying_amount", "945"},
      {"transfer_or_payment_amount", "945"},
      {"transaction_at", "2026-05-01T10:00:00.000Z"},
      {"customer_balance_after", "0"},
      {"karat", "21"},
      {"legacy_receipt_ref_no", "R1"},
      {"domain_draft_json", "{}"},
      {"legacy_transaction_json", "{}"},
      {"created_at", "2026-05-01T10:00:00.000Z"},
      {"updated_at", "2026-05-01T10:00:00.000Z"}};
  // An override of nullopt stays in the map and is bound as NULL, which is not the same as leaving
  // the column out: the table's default does not apply. This is how a test offers a required
  // column without a value.
  for (const auto& [column, value] : overrides) values[column] = value;
  std::string columns;
  std::string marks;
  // std::map goes through its keys in the same order both times, so the nth question mark here
  // belongs to the nth value bound below. Column names go into the text as they are, since SQLite
  // cannot bind them.
  for (const auto& entry : values) {
    columns += (columns.empty() ? "" : ", ") + entry.first;
    marks += marks.empty() ? "?" : ", ?";
  }
  SQLite::Statement insert(
      db, "INSERT INTO gold_buying_transactions (" + columns + ") VALUES (" + marks + ")");
  int index = 1;
  for (const auto& entry : values) {
    if (entry.second)
      insert.bind(index, *entry.second);
    else
      insert.bind(index);
    ++index;
  }
  insert.exec();
}

void insertCustomer(SQLite::Database& db, const std::string& id, const std::string& storeId,
                    const std::string& code) {
  SQLite::Statement insert(
      db,
      "INSERT INTO gold_customers (id, tenant_id, store_id, legacy_customer_code, display_name, "
      "created_at, updated_at) VALUES (?, 'T1', ?, ?, 'Ama', '2026-05-01', '2026-05-01')");
  insert.bind(1, id);
  insert.bind(2, storeId);
  insert.bind(3, code);
  insert.exec();
}

TEST(SchemaLayout, AStartOnACurrentFileStillFinishesWhatIsLeft) {
  // A current file normally opens without running the schema steps; each
  // piece they would still change sends it through them.
  testing::TempDataDir dir;
  const QString path = dir.filePath(QStringLiteral("velmorant.db"));
  std::vector<TextRow> schemaBefore;
  {
    SqliteLocalStore store(path);
    SQLite::Database& db = store.connection();
    schemaBefore = testing::schemaDump(db);
    // Stored without a business date, so the next start has to fill it in: 2026-05-01, the day of
    // its transaction_at.
    insertBuy(db, {{"id", "dated"}, {"business_date", std::nullopt}});
    // Its transaction_at is no date, but created_at still is one. The business date that stays
    // NULL after the next start shows that the day is not taken from created_at, and that such a
    // row does not stop the start.
    insertBuy(db, {{"id", "undatable"}, {"transaction_at", "soon"}});
    db.exec(
        "INSERT INTO users (id, username, display_name, role) VALUES ('u1', 'ama', 'Ama', "
        "'owner')");
  }
  {
    SqliteLocalStore store(path);
    SQLite::Database& db = store.connection();
    EXPECT_EQ(queryRows(db, "SELECT id, business_date FROM gold_buying_transactions ORDER BY id"),
              (std::vector<TextRow>{{"dated", "2026-05-01"}, {"undatable", std::nullopt}}));
    // The user is moved and not copied: users is empty, and the row is found in scoped_users under
    // a key that ends in its id.
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM users"), 0);
    EXPECT_EQ(queryText(db, "SELECT scoped_key FROM scoped_users"), "::::::::u1");
    // Neither this removal nor the next one changes the version number, so the third start has to
    // notice them in some other way.
    db.exec("DROP INDEX idx_sales_scope_created_at");
    db.exec(
        "DELETE FROM gold_schema_migration_metadata WHERE id = 'velmorant_receipt_report_daos_5f'");
  }
  SqliteLocalStore store(path);
  EXPECT_EQ(testing::schemaDump(store.connection()), schemaBefore);
  EXPECT_EQ(queryInt(store.connection(), "SELECT COUNT(*) FROM gold_schema_migration_metadata"), 8);
  // Finishing such pieces is not recorded as a migration, so the event of the first start remains
  // the only one.
  EXPECT_EQ(queryInt(store.connection(), "SELECT COUNT(*) FROM schema_migration_events"), 1);
}

// The names the schema check looks for: every table, index and trigger,
// and every table's columns.
std::vector<TextRow> schemaNames(SQLite::Database& db) {
  // Sorted by name and without the CREATE texts, so a dropped column that comes back at another
  // place in its table still compares as equal.
  std::vector<TextRow> names = queryRows(db, "SELECT type, name FROM sqlite_master ORDER BY 1, 2");
  const std::vector<TextRow> columns =
      queryRows(db,
                "SELECT m.name, c.name FROM sqlite_master AS m, pragma_table_info(m.name) AS c "
                "WHERE m.type = 'table' ORDER BY 1, 2");
  names.insert(names.end(), columns.begin(), columns.end());
  return names;
}

// Whether the file remembers a passed check for its present schema.
bool checkRemembered(SQLite::Database& db) {
  // Both comparisons have to hold in exactly one row; an empty table or a second row gives false.
  return queryRows(db,
                   "SELECT schema_cookie = (SELECT schema_version FROM pragma_schema_version), "
                   "user_version = (SELECT user_version FROM pragma_user_version) FROM "
                   "local_schema_check") == std::vector<TextRow>{{"1", "1"}};
}

TEST(SchemaLayout, AStartAfterAnotherProgramChangedTheSchemaReadsItAgain) {
  // A start that makes the schema or finds it complete remembers the
  // file's schema cookie, and the next start reads no further while the
  // cookie is the same. Every change of the schema, by any connection,
  // raises it.
  struct Case {
    const char* name;
    std::string change;
    // True when the next start must bring the names back, false when it must take the changed file
    // as it is.
    bool repaired;
  };
  // The UPDATE follows the DROP so that it records the cookie as the drop left it; changing a row
  // does not raise the cookie again. Naming another expected schema makes the start read the file
  // again although the cookie matches.
  testing::forEachCase<Case>(
      {
          {"a dropped index", "DROP INDEX idx_sync_tasks_entity;", true},
          {"a dropped column", "ALTER TABLE stores DROP COLUMN receipt_footer;", true},
          {"a dropped table", "DROP TABLE audit_events;", true},
          {"a dropped trigger", "DROP TRIGGER synced_sync_tasks_sequence_runs_after_insert;", true},
          {"a check remembered for another schema",
           "DROP INDEX idx_sync_tasks_entity; UPDATE local_schema_check SET schema_cookie = "
           "(SELECT schema_version FROM pragma_schema_version), expected_schema = 'another';",
           true},
          // The remembered check stands in for the reading: a file that
          // names its present cookie as checked is not read again.
          {"a check remembered for the changed file",
           "DROP INDEX idx_sync_tasks_entity; UPDATE local_schema_check SET schema_cookie = "
           "(SELECT schema_version FROM pragma_schema_version);",
           false},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        testing::TempDataDir dir;
        const QString path = dir.filePath(QStringLiteral("velmorant.db"));
        std::vector<TextRow> namesBefore;
        {
          SqliteLocalStore store(path);
          // Without a remembered check the next start would have nothing to compare the cookie
          // with, and the cases would not test it.
          EXPECT_TRUE(checkRemembered(store.connection()));
          namesBefore = schemaNames(store.connection());
        }
        testing::openRaw(path)->exec(c.change);

        SqliteLocalStore store(path);
        SQLite::Database& db = store.connection();
        EXPECT_EQ(schemaNames(db) == namesBefore, c.repaired);
        EXPECT_EQ(queryInt(db,
                           "SELECT COUNT(*) FROM sqlite_master WHERE name = "
                           "'idx_sync_tasks_entity'"),
                  c.repaired ? 1 : 0);
        EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM schema_migration_events"), 1);
      });
}

TEST(GoldTables, DatabaseRefusesDuplicatesAndMalformedValues) {
  testing::TempDataDir dir;
  SqliteLocalStore store(dir.filePath(QStringLiteral("velmorant.db")));
  SQLite::Database& db = store.connection();

  // Idempotency keys: absent keys never collide; a present key is unique per tenant and store.
  insertBuy(db, {{"id", "a"}});
  insertBuy(db, {{"id", "b"}});
  insertBuy(db, {{"id", "c"}, {"idempotency_key", "k1"}});
  EXPECT_THROW(insertBuy(db, {{"id", "d"}, {"idempotency_key", "k1"}}), SQLite::Exception);
  insertBuy(db, {{"id", "e"}, {"idempotency_key", "k1"}, {"store_id", "S2"}});

  // Business dates and the reversal flag.
  EXPECT_THROW(insertBuy(db, {{"id", "f"}, {"business_date", "2026-5-1"}}), SQLite::Exception);
  insertBuy(db, {{"id", "g"}, {"business_date", "2026-05-01"}});
  EXPECT_THROW(insertBuy(db, {{"id", "h"}, {"is_reversed", "2"}}), SQLite::Exception);
  insertBuy(db, {{"id", "i"}, {"is_reversed", "1"}});
  EXPECT_THROW(insertBuy(db, {{"id", "j"}, {"karat", std::nullopt}}), SQLite::Exception);
  // a, b, c, e, g and i remain; the four refused rows left nothing. Of the six, g alone has a
  // business date, which makes 5 without one.
  EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM gold_buying_transactions"), 6);
  EXPECT_EQ(
      queryInt(db, "SELECT COUNT(*) FROM gold_buying_transactions WHERE business_date IS NULL"), 5);

  // Legacy party codes: unique within a tenant and store only.
  insertCustomer(db, "c1", "S1", "C001");
  insertCustomer(db, "c2", "S2", "C001");
  EXPECT_THROW(insertCustomer(db, "c3", "S1", "C001"), SQLite::Exception);
}

}  // namespace
}  // namespace velmorant
