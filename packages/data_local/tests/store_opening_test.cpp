/*
 * Tests open a SqliteLocalStore on real files in a temporary folder and check what it leaves on
 * disk, in its tables and in its error messages. The usual path is to lay out files through a raw
 * SQLite connection or plain writes, construct the store, whose constructor does the adopting,
 * creating and migrating, and then read back through the store or a second raw connection. Inner
 * scopes close one connection before the next step changes or reopens the same file. Two tests
 * call the path and message functions directly and touch no files.
 */
#include "core_domain/errors.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/database_access_error.h"
#include "data_local/store/legacy_database_adoption.h"
#include "store_test_support.h"
#include "support/file_permissions.h"
#include "support/fixed_clock.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace velmorant {
namespace {

using testing::queryInt;
using testing::queryRows;
using testing::queryText;
using testing::TextRow;

// The file beside the target comes first, then the same path with the folder Velmorant swapped for
// Tessavane. A target already called tessavane.db yields itself as its one candidate, so adoption
// has to cope with source and target being the same path.
TEST(LegacyAdoption, CandidatesFollowTheTargetPath) {
  struct Case {
    QString target;
    // Compared as a whole list, so the order of the candidates counts as well as their content.
    QStringList candidates;
  };
  testing::forEachCase<Case>(
      {
          {QStringLiteral("C:\\Users\\ama\\Velmorant\\data\\velmorant.db"),
           {QStringLiteral("C:\\Users\\ama\\Velmorant\\data\\tessavane.db"),
            QStringLiteral("C:\\Users\\ama\\Tessavane\\data\\tessavane.db")}},
          {QStringLiteral("/home/ama/Velmorant/data/velmorant.db"),
           {QStringLiteral("/home/ama/Velmorant/data/tessavane.db"),
            QStringLiteral("/home/ama/Tessavane/data/tessavane.db")}},
          // The folder name must match exactly, letter case included.
          {QStringLiteral("/home/ama/velmorant/velmorant.db"),
           {QStringLiteral("/home/ama/velmorant/tessavane.db")}},
          {QStringLiteral("/srv/shop/tessavane.db"), {QStringLiteral("/srv/shop/tessavane.db")}},
      },
      [](const Case& c) { EXPECT_EQ(legacyDatabaseCandidates(c.target), c.candidates); });
}

TEST(LegacyAdoption, RowsStillInTheLegacyWalAreAdoptedWhole) {
  testing::TempDataDir dir;
  testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
  const QString legacyPath = dir.filePath(QStringLiteral("tessavane.db"));
  // The earlier product still holds its file open, its last rows only in the WAL.
  auto legacy = testing::openRaw(legacyPath);
  // With automatic checkpoints off, committed rows stay in the -wal file until a checkpoint is
  // asked for.
  legacy->exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
  legacy->exec("CREATE TABLE categories (id TEXT PRIMARY KEY, name TEXT NOT NULL)");
  legacy->exec("CREATE TABLE customers_note (id TEXT PRIMARY KEY)");
  // Moves the two empty tables into the main file and empties the log. Without it the copy below
  // would fail with a missing table instead of counting 0 rows.
  legacy->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  legacy->exec(
      "INSERT INTO categories VALUES ('c1', 'Rings'), ('c2', 'Chains'); INSERT INTO customers_note "
      "VALUES ('n1');");
  {
    // The main file alone does not have them: a byte copy would lose them.
    ASSERT_TRUE(QFile::copy(legacyPath, dir.filePath(QStringLiteral("main_only.db"))));
    // The copy has no log under its own name, so SQLite sees just what the main file holds.
    auto mainOnly = testing::openRaw(dir.filePath(QStringLiteral("main_only.db")));
    ASSERT_EQ(queryInt(*mainOnly, "SELECT COUNT(*) FROM categories"), 0);
  }

  const QString path = dir.filePath(QStringLiteral("velmorant.db"));
  // Opened while the legacy connection is still live, so adoption has to take in committed rows
  // from a log that another connection is using.
  SqliteLocalStore store(path);
  SQLite::Database& db = store.connection();
  // Migration carries the adopted rows over with eight colons in front of the id, so c1 becomes
  // ::::::::c1.
  EXPECT_EQ(queryRows(db, "SELECT scoped_key, name FROM scoped_categories ORDER BY scoped_key"),
            (std::vector<TextRow>{{"::::::::c1", "Rings"}, {"::::::::c2", "Chains"}}));
  EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM customers_note"), 1);
  // An adopted database holds data, so a safety copy comes before its migration; a fresh one
  // records not_required instead.
  EXPECT_EQ(queryText(db, "SELECT backup_status FROM schema_migration_events"), "created");
  // The legacy file stays where it was, untouched, and no partial file is left.
  EXPECT_EQ(queryInt(*legacy, "SELECT COUNT(*) FROM categories"), 2);
  EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".partial")));
}

// The legacy file lies in the neighbouring Tessavane tree, found through the second candidate
// path. The test does not make Velmorant/data itself, so the store has to.
TEST(LegacyAdoption, LegacyFileUnderTessavaneFolderIsFoundAndExistingDatabaseWins) {
  testing::TempDataDir dir;
  testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
  const QString legacyPath = dir.filePath(QStringLiteral("Tessavane/data/tessavane.db"));
  dir.makeDir(QStringLiteral("Tessavane/data"));
  testing::openRaw(legacyPath)->exec("CREATE TABLE legacy_marker (id TEXT PRIMARY KEY)");

  const QString path = dir.filePath(QStringLiteral("Velmorant/data/velmorant.db"));
  {
    // The scope ends this store before the legacy file gains a table that the second opening must
    // not pick up.
    SqliteLocalStore store(path);
    EXPECT_TRUE(store.connection().tableExists("legacy_marker"));
  }
  // A velmorant.db that exists is never replaced by a legacy file.
  testing::openRaw(legacyPath)->exec("CREATE TABLE second_marker (id TEXT PRIMARY KEY)");
  // By now the legacy file holds both markers, so second_marker would show up here if adoption ran
  // again.
  SqliteLocalStore store(path);
  EXPECT_FALSE(store.connection().tableExists("second_marker"));
}

// The sole candidate is the target itself and does not exist yet, so the store creates the full
// schema at version 23.
TEST(LegacyAdoption, TargetNamedLikeTheLegacyFileStartsFresh) {
  testing::TempDataDir dir;
  SqliteLocalStore store(dir.filePath(QStringLiteral("tessavane.db")));
  EXPECT_EQ(queryInt(store.connection(), "PRAGMA user_version"), 23);
}

TEST(LegacyAdoption, FailedAdoptionLeavesNoDatabaseAndNamesTheLegacyFile) {
  testing::TempDataDir dir;
  // These bytes lack the SQLite header, so the file exists as a candidate but cannot be read as a
  // database.
  const QString legacyPath = dir.writeFile(QStringLiteral("tessavane.db"), QByteArray(8192, 'x'));
  const QString path = dir.filePath(QStringLiteral("velmorant.db"));
  // The second attempt must fail like the first. A velmorant.db left behind by the first would
  // count as an existing database and hide the legacy file from then on.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    try {
      SqliteLocalStore store(path);
      FAIL() << "an unreadable legacy file was adopted";
    } catch (const StateError& error) {
      EXPECT_TRUE(error.message().contains(legacyPath)) << error.what();
    }
    // Matching the exact list also rules out a partial file or a stray log, not just velmorant.db.
    EXPECT_EQ(testing::filesIn(dir.path()), QStringList{QStringLiteral("tessavane.db")});
  }
  EXPECT_EQ(dir.readFile(QStringLiteral("tessavane.db")), QByteArray(8192, 'x'));
}

#ifndef Q_OS_WIN
// The database, its write-ahead log and shared memory, and the copies taken
// before a migration (which hold the PIN digests) are readable by the user
// alone: new ones are made so, and ones an earlier version left readable by
// others are tightened at the next opening.
TEST(StoreOpening, TheDatabaseAndItsCopiesAreTheUsersAlone) {
  using testing::permissionBits;
  testing::TempDataDir dir;
  testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));

  // A new data folder, a new database.
  const QString fresh = dir.filePath(QStringLiteral("new/data/velmorant.db"));
  {
    SqliteLocalStore store(fresh);
    // A write while the store is open ensures the log and shared memory files exist for the checks
    // below; closing the last connection normally removes them.
    store.connection().exec("INSERT INTO categories (id, name) VALUES ('c1', 'Rings')");
    EXPECT_EQ(permissionBits(dir.filePath(QStringLiteral("new/data"))), 0700);
    for (const char* suffix : {"", "-wal", "-shm"}) {
      EXPECT_EQ(permissionBits(fresh + QString::fromLatin1(suffix)), 0600) << suffix;
    }
  }

  // An earlier product's file with plain PINs, adopted and migrated: the
  // adopted file and its safety copy.
  const QString legacyFolder = dir.makeDir(QStringLiteral("legacy"));
  {
    auto legacy = testing::openRaw(legacyFolder + QStringLiteral("/tessavane.db"));
    legacy->exec(
        "CREATE TABLE users (id TEXT PRIMARY KEY, username TEXT NOT NULL, display_name TEXT NOT "
        "NULL, role TEXT NOT NULL, pin TEXT, is_active INTEGER NOT NULL DEFAULT 1); INSERT INTO "
        "users (id, username, display_name, role, pin) VALUES ('u1', 'ama', 'Ama', 'owner', "
        "'1357');");
  }
  // A source readable by others shows that the adopted file does not inherit its mode: 0644 here,
  // 0600 after adoption.
  testing::setPermissionBits(legacyFolder + QStringLiteral("/tessavane.db"), 0644);
  {
    SqliteLocalStore store(legacyFolder + QStringLiteral("/velmorant.db"));
    EXPECT_EQ(permissionBits(legacyFolder + QStringLiteral("/velmorant.db")), 0600);
    const QString copies = legacyFolder + QStringLiteral("/migration_backups");
    EXPECT_EQ(permissionBits(copies), 0700);
    const QStringList names = testing::filesIn(copies);
    // Stops the test here on a mismatch, since the next line reads the first name.
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(permissionBits(copies + QLatin1Char('/') + names[0]), 0600);
  }

  // Files an earlier version left readable by others.
  const QString copies = dir.makeDir(QStringLiteral("new/data/migration_backups"));
  // The content is not a database, as only the mode matters. The main file is already at the
  // current version, so this copy must be tightened although no migration runs.
  const QString oldCopy = dir.writeFile(
      QStringLiteral("new/data/migration_backups/pre_migration_v20_to_v23.db"), "copy");
  // One loose mode for all three shows that files and folders end differently: 0600 for files,
  // 0700 for the folder, which needs its execute bit to be entered.
  for (const QString& path : {fresh, copies, oldCopy}) testing::setPermissionBits(path, 0755);
  SqliteLocalStore reopened(fresh);
  EXPECT_EQ(permissionBits(fresh), 0600);
  EXPECT_EQ(permissionBits(copies), 0700);
  EXPECT_EQ(permissionBits(oldCopy), 0600);
}
#endif

// Each case breaks a different step of opening, and the message must name that step, the path and,
// where given, the reason.
TEST(StoreOpening, FailuresNameTheFileTheStepAndSqlitesReason) {
  testing::TempDataDir dir;
  struct Case {
    const char* name;
    // Runs inside the case, just before the store opens.
    std::function<QString()> prepare;  // gives the database path
    QString step;
    QString reason;
  };
  testing::forEachCase<Case>(
      {
          {"a folder where the file should be",
           [&] { return dir.makeDir(QStringLiteral("folder/velmorant.db")); },
           QStringLiteral("open"), QStringLiteral("unable to open database file")},
          {"not a database",
           [&] {
             // SQLite does not read the header when it opens a file, so opening succeeds and the
             // failure appears at the check step.
             return dir.writeFile(QStringLiteral("text/velmorant.db"),
                                  QByteArray(4096, 'x') + "notes");
           },
           QStringLiteral("check"), QStringLiteral("file is not a database")},
          {"its write-ahead log cannot be made",
           [&] {
             const QString path = dir.filePath(QStringLiteral("wal/velmorant.db"));
             dir.makeDir(QStringLiteral("wal"));
             testing::openRaw(path)->exec("CREATE TABLE t (x)");
             // A folder takes the name of the shared memory file that write-ahead logging needs.
             // The database itself is valid, so opening and checking pass and the write step
             // fails.
             dir.makeDir(QStringLiteral("wal/velmorant.db-shm"));
             return path;
           },
           QStringLiteral("write"), QString()},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const QString path = c.prepare();
        try {
          SqliteLocalStore store(path);
          FAIL() << "opened";
        } catch (const StateError& error) {
          // Only the start is compared, so a message may carry a hint after the reason, and a case
          // without a reason still pins the step and path.
          const QString expected = QStringLiteral("Could not ") + c.step +
                                   QStringLiteral(" the database ") + path + QStringLiteral(": ") +
                                   c.reason;
          EXPECT_TRUE(error.message().startsWith(expected)) << error.what();
        }
      });
}

TEST(StoreOpening, ReadOnlyFilesAndFoldersAreToldApart) {
  const QString path = QStringLiteral("/shop/data/velmorant.db");
  struct Case {
    DatabaseAccessStep step;
    // As the cases show, the second flag tells whether the file is writable and the third whether
    // its folder is. When both are false on a write, the file is named; on create, where there is
    // no file yet, the folder is; on check, no hint is added.
    DatabasePathAccess access;
    QString expected;
  };
  const QString reason = QStringLiteral("attempt to write a readonly database");
  const QString prefix = QStringLiteral("Could not write the database /shop/data/velmorant.db: ");
  testing::forEachCase<Case>(
      {
          {DatabaseAccessStep::write,
           {true, false, true},
           prefix + reason + "; the file is read-only"},
          {DatabaseAccessStep::write,
           {true, false, false},
           prefix + reason + "; the file is read-only"},
          {DatabaseAccessStep::write,
           {true, true, false},
           prefix + reason + "; its folder " + QDir::toNativeSeparators("/shop/data") +
               " is read-only"},
          {DatabaseAccessStep::create,
           {false, false, false},
           "Could not create the database /shop/data/velmorant.db: unable to open database file; "
           "its folder " +
               QDir::toNativeSeparators("/shop/data") + " is read-only"},
          {DatabaseAccessStep::write, {true, true, true}, prefix + reason},
          {DatabaseAccessStep::check,
           {true, false, false},
           "Could not check the database /shop/data/velmorant.db: file is not a database"},
      },
      [&](const Case& c) {
        const QString why =
            c.step == DatabaseAccessStep::create  ? QStringLiteral("unable to open database file")
            : c.step == DatabaseAccessStep::check ? QStringLiteral("file is not a database")
                                                  : reason;
        EXPECT_EQ(databaseAccessFailureMessage(path, c.step, c.access, why), c.expected);
      });
}

TEST(StoreOpening, AFreshSchemaIsCreatedWholeOrNotAtAll) {
  testing::TempDataDir dir;
  testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
  const QString path = dir.filePath(QStringLiteral("velmorant.db"));
  // A view under a table's name makes the creation fail part-way: its
  // indexes cannot be made on a view.
  testing::openRaw(path)->exec("CREATE VIEW gold_expenses AS SELECT 1 AS id");
  // Braces are needed: with parentheses, a bare statement would declare a new variable called path
  // instead of opening the store.
  EXPECT_ANY_THROW(SqliteLocalStore{path});
  {
    auto raw = testing::openRaw(path);
    // Version 0 and no tables show that the steps before the failure were rolled back too. Just
    // the view remains, and it is dropped so that the next opening can succeed.
    EXPECT_EQ(queryInt(*raw, "PRAGMA user_version"), 0);
    EXPECT_EQ(queryInt(*raw, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 0);
    raw->exec("DROP VIEW gold_expenses");
  }
  // The next start begins from nothing: no safety copy, one event from 0.
  SqliteLocalStore store(path);
  EXPECT_EQ(queryInt(store.connection(), "PRAGMA user_version"), 23);
  // A single row also proves that the failed attempt left no event of its own.
  EXPECT_EQ(queryRows(store.connection(),
                      "SELECT from_version, backup_status FROM schema_migration_events"),
            (std::vector<TextRow>{{"0", "not_required"}}));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("migration_backups"))));
}

TEST(StoreLifetime, DisposedStoreRefusesEveryOperation) {
  testing::TempDataDir dir;
  SqliteLocalStore store(dir.filePath(QStringLiteral("velmorant.db")));
  PosRepository repository(store);
  // Succeeds before disposal, so the refusal further down comes from the disposal alone.
  store.checkpoint();
  store.dispose();
  store.dispose();  // a second call does nothing
  EXPECT_TRUE(store.isDisposed());
  // The path, the disposed flag and the transaction depth can still be read after disposal.
  EXPECT_EQ(store.databasePath(), dir.filePath(QStringLiteral("velmorant.db")));
  // Work that cannot throw, so any StateError below comes from the store's refusal.
  const auto nothing = [] {};
  EXPECT_THROW(store.connection(), StateError);
  EXPECT_THROW(store.checkpoint(), StateError);
  EXPECT_THROW(store.runInImmediateTransaction(nothing), StateError);
  EXPECT_THROW(store.runInOwnImmediateTransaction(nothing), StateError);
  EXPECT_THROW(store.runInImmediateTransactionOrJoin(nothing), StateError);
  EXPECT_THROW(store.runWithGuardedDelete(nothing), StateError);
  // The repository works through the same store, so disposing the store shuts it as well.
  EXPECT_THROW(repository.runInImmediateTransaction(nothing), StateError);
  // A refused transaction must not leave the depth counted up.
  EXPECT_EQ(store.transactionDepth(), 0);
}

}  // namespace
}  // namespace velmorant
