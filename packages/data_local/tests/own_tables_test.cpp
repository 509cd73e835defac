// A file at the current schema version as another program of the same
// schema writes it holds none of the tables this program keeps of its own
// (the gold figures and their search index, the archived sequence runs, the
// terminal's PIN lock, the live file's mark) nor its own indexes. It opens
// as it is and gains them, each filled from what the file holds.
#include "data_local/gold/gold_ledger_figure_schema.h"
#include "data_local/gold/gold_ledger_figures.h"
#include "data_local/gold/gold_transaction_history_service.h"
#include "data_local/staff/terminal_pin_lock_table.h"
#include "data_local/sync/archived_sequence_run_table.h"

#include "gold_mixed_ledger.h"
#include "gold_plain_passes.h"

#include <QFileInfo>

namespace velmorant {
namespace {

using testing::queryInt;
using testing::queryRows;

// Drops what this program adds to the shared schema: its tables (triggers
// first, each names its tables) and a few of its indexes on shared tables.
void dropTheProgramsOwnSchema(SQLite::Database& db) {
  const std::vector<std::string>& runs = archivedSequenceRunObjectNames();
  for (auto name = runs.rbegin(); name != runs.rend(); ++name) {
    const bool trigger = testing::queryText(db, "SELECT type FROM sqlite_master WHERE name = '" +
                                                    *name + "'") == "trigger";
    db.exec((trigger ? "DROP TRIGGER " : "DROP TABLE ") + *name);
  }
  for (const SchemaCreationStatement& figures : goldLedgerFigureCreationStatements()) {
    db.exec("DROP TABLE " + std::string(figures.table));
  }
  db.exec("DROP TABLE terminal_pin_locks");
  db.exec("DROP TABLE live_file_marks");
  db.exec("DROP INDEX idx_sale_lines_sale; DROP INDEX idx_sales_unsynced;");
}

class FileOfThisVersion : public testing::GoldMixedLedgerTest {};

TEST_F(FileOfThisVersion, WithoutTheProgramsOwnTablesOpensAndGainsThem) {
  const QString path = store.databasePath();
  SQLite::Database& written = store.connection();
  const std::vector<testing::TextRow> schema = testing::schemaDump(written);
  const std::vector<testing::TextRow> events =
      queryRows(written, "SELECT * FROM schema_migration_events");
  dropTheProgramsOwnSchema(written);
  ASSERT_EQ(queryInt(written, "PRAGMA user_version"), 23);
  ASSERT_EQ(queryInt(written, "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'gold_ledger%'"),
            0);
  store.dispose();

  {
    SqliteLocalStore opened(path);
    SQLite::Database& db = opened.connection();
    // Everything is back, and nothing else changed: no upgrade, no copy.
    EXPECT_EQ(testing::schemaDump(db), schema);
    EXPECT_EQ(queryInt(db, "PRAGMA user_version"), 23);
    EXPECT_EQ(queryRows(db, "SELECT * FROM schema_migration_events"), events);
    EXPECT_FALSE(
        QFileInfo::exists(QFileInfo(path).dir().filePath(QStringLiteral("migration_backups"))));
    EXPECT_TRUE(archivedSequenceRunsAreKept(db));

    // The gold figures are made from the rows the file holds; the history's
    // search then finds through its index what the plain pass finds.
    ASSERT_EQ(opened.goldLedgerFiguresStatus(), GoldLedgerFiguresStatus::needsRebuild);
    opened.rebuildGoldLedgerFigures();
    ASSERT_EQ(opened.goldLedgerFiguresStatus(), GoldLedgerFiguresStatus::current);
    EXPECT_EQ(queryInt(db, "SELECT unreadable_kinds FROM gold_ledger_figure_state"), 0);
    EXPECT_GT(queryInt(db,
                       "SELECT COUNT(*) FROM gold_ledger_entry_search WHERE "
                       "gold_ledger_entry_search MATCH '\"chq\"'"),
              0);
    const PosRepository openedRepository(opened);
    const GoldTransactionHistoryQuery query{.tenantId = terminal.tenantId,
                                            .storeId = terminal.storeId,
                                            .branchId = terminal.branchId,
                                            .deviceId = terminal.deviceId,
                                            .searchText = QStringLiteral("chq")};
    const GoldTransactionHistoryPage found =
        GoldTransactionHistoryService(openedRepository.goldTransactionDao(),
                                      openedRepository.goldAccountMovementDao(),
                                      openedRepository.goldExpenseCapitalDao())
            .searchTransactionHistoryPage(query);
    EXPECT_FALSE(found.rows.empty());
    EXPECT_EQ(found, testing::plainHistoryPage(openedRepository, query));

    // The terminal's PIN lock is kept across a restart.
    EXPECT_EQ(opened.getTerminalPinLock(), std::nullopt);
    opened.saveTerminalPinLock(
        {.consecutiveFailures = 5, .locksWithoutSuccess = 1, .lockedUntil = at(120)});
  }
  SqliteLocalStore reopened(path);
  EXPECT_EQ(reopened.getTerminalPinLock(),
            (StoredTerminalPinLock{
                .consecutiveFailures = 5, .locksWithoutSuccess = 1, .lockedUntil = at(120)}));
  EXPECT_EQ(reopened.goldLedgerFiguresStatus(), GoldLedgerFiguresStatus::current);
  EXPECT_EQ(testing::schemaDump(reopened.connection()), schema);
}

// The tables are made whole or not at all: a start that fails part-way
// leaves the file as it was, and the next one makes them.
TEST_F(FileOfThisVersion, ItsOwnTablesAreMadeWholeOrNotAtAll) {
  const QString path = store.databasePath();
  SQLite::Database& written = store.connection();
  const std::vector<testing::TextRow> schema = testing::schemaDump(written);
  dropTheProgramsOwnSchema(written);
  // A view under the name of one of them stops their making.
  written.exec("CREATE VIEW gold_ledger_party_figures AS SELECT 1 AS scope_key");
  const std::vector<testing::TextRow> without = testing::schemaDump(written);
  store.dispose();

  EXPECT_ANY_THROW(SqliteLocalStore{path});
  {
    auto raw = testing::openRaw(path);
    EXPECT_EQ(testing::schemaDump(*raw), without);
    raw->exec("DROP VIEW gold_ledger_party_figures");
  }
  SqliteLocalStore opened(path);
  EXPECT_EQ(testing::schemaDump(opened.connection()), schema);
}

}  // namespace
}  // namespace velmorant
