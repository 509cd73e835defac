/*
 * Opens databases in old, newer, damaged and half-recorded states through SqliteLocalStore, and
 * checks what the opening does to the file, to the safety copy beside it and to the event row that
 * records an upgrade. The usual path is a temporary folder, a fixed clock, a file written at some
 * schema version, sometimes a fault armed in a FaultyVfs, then the store's constructor, which does
 * the upgrade. Results are read through the store's connection, or through a raw one where the
 * store refuses to open. The clock must be in place before the store opens, because its time ends
 * up in the copy's file name and in the event's id and start time.
 */
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/security/pin_digest.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/startup_migration.h"
#include "old_shop_files.h"
#include "store_test_support.h"
#include "support/faulty_vfs.h"
#include "support/file_permissions.h"
#include "support/fixed_clock.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <functional>
#include <set>

namespace velmorant {
namespace {

using testing::createOldTable;
using testing::queryInt;
using testing::queryRows;
using testing::queryText;
using testing::TextRow;
using testing::writeOldFile;
using testing::writeVersion0File;
using testing::writeVersion20File;
using testing::writeVersion22File;

// Columns are compared as sorted lists, because an upgraded file has its later columns at the end
// of the table, whatever place the expected list gives them. A test that cares about positions has
// to check them itself. Tables outside the expected list are not looked at.
void expectCurrentLayout(SQLite::Database& db) {
  for (const auto& table : testing::expectedTables()) {
    SCOPED_TRACE(table.name);
    auto found = testing::columnDescriptions(db, table.name);
    std::vector<std::string> expected(table.columns.begin(), table.columns.end());
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(testing::indexDescriptions(db, table.name), testing::expectedIndexesOf(table.name));
  }
}

// The version is used four times: to stamp the file, and as the expected number in the copy's
// name, in the event's from_version and in the copy's own user_version. The check runs on the
// store's connection after the upgrade, so it sees the data at version 23.
struct OldFileCase {
  int version;
  std::function<void(SQLite::Database&)> write;
  std::function<void(SQLite::Database&)> check;
};

TEST(StartupMigration, OldFilesReachVersion23WithTheirData) {
  const std::vector<OldFileCase> cases = {
      {0, writeVersion0File,
       [](SQLite::Database& db) {
         // Later columns stand at the end, in the order they were added, with their defaults.
         const auto columns = testing::columnDescriptions(db, "products");
         // The size is asserted because the lines below index up to 20, the last of 21 columns. A
         // failed ASSERT returns from this lambda only, so the caller still goes on to check the
         // copy and the event.
         ASSERT_EQ(columns.size(), 21u);
         EXPECT_EQ(columns[10], "updated_at TEXT");
         EXPECT_EQ(columns[11], "image_url TEXT");
         EXPECT_EQ(columns[20], "is_stock_tracked INTEGER NOT NULL DEFAULT 1");
         // The first five values must come through the upgrade unchanged. The stock flag of 1 is
         // the added column's default, and the tenant stays NULL because a file this old has no
         // scope ids to fill it from.
         EXPECT_EQ(
             queryRows(
                 db,
                 "SELECT id, name, unit_price, unit_type, is_favorite, is_stock_tracked, tenant_id "
                 "FROM products"),
             (std::vector<TextRow>{{"p1", "Ring", "12.5", "unit", "0", "1", std::nullopt}}));
         EXPECT_EQ(queryText(db, "SELECT name FROM stores WHERE id = 's1'"), "Gold Shop");
         // Legacy staff and categories now live in their scoped tables; a plain PIN arrives as
         // its digest.
         EXPECT_EQ(
             queryRows(db,
                       "SELECT scoped_key, user_id, username, role, tenant_id, pin, is_active "
                       "FROM scoped_users ORDER BY user_id"),
             (std::vector<TextRow>{
                 {"::::::::u1", "u1", "ama", "owner", std::nullopt, std::nullopt, "1"},
                 {"::::::::u2", "u2", "kofi", "cashier", std::nullopt, std::nullopt, "0"}}));
         // Sorted by user id, index 0 is the owner, who had a plain PIN, and index 1 the cashier,
         // who had none. The digest is checked through PinDigest::verify instead of being compared
         // with a fixed text.
         const auto digests = queryRows(db, "SELECT pin_hash FROM scoped_users ORDER BY user_id");
         EXPECT_TRUE(PinDigest::verify(QStringLiteral("1234"),
                                       QString::fromStdString(digests[0][0].value_or("")))
                         .matches);
         // A user without a PIN must keep a NULL digest; a digest made out of the missing value
         // would give the account a PIN it never had.
         EXPECT_EQ(digests[1][0], std::nullopt);
         // The key joins four scope ids and the row's own id with "::". With all four scope ids
         // missing, only their four separators remain, which makes the eight colons in front of
         // c1.
         EXPECT_EQ(queryRows(db, "SELECT scoped_key, category_id, name FROM scoped_categories"),
                   (std::vector<TextRow>{{"::::::::c1", "c1", "Rings"}}));
       }},
      {20, writeVersion20File,
       [](SQLite::Database& db) {
         const auto columns = testing::columnDescriptions(db, "gold_buying_transactions");
         // Index 33 is the last of the 34 columns. The positions are pinned here because
         // expectCurrentLayout sorts the columns and would not notice a different order.
         ASSERT_EQ(columns.size(), 34u);
         EXPECT_EQ(columns[27], "idempotency_key TEXT");
         EXPECT_EQ(columns[33], "business_date TEXT");
         // The two rows show both outcomes for the business date: b1 ends up with a day, while b2
         // keeps NULL and still gets through the upgrade.
         EXPECT_EQ(
             queryRows(
                 db,
                 "SELECT id, business_date, is_reversed FROM gold_buying_transactions ORDER BY id"),
             (std::vector<TextRow>{{"b1", "2026-03-12", "0"}, {"b2", std::nullopt, "0"}}));
         EXPECT_EQ(
             queryRows(
                 db,
                 "SELECT auto_sync_enabled, sync_interval_minutes, auto_backup_interval_minutes "
                 "FROM system_settings"),
             (std::vector<TextRow>{{"1", "5", "30"}}));
         // The missing branch id is NULL in its own column but keeps its empty place in the key:
         // T1, S1, nothing, D1, u1 gives "T1::S1::::D1::u1".
         EXPECT_EQ(
             queryRows(db,
                       "SELECT scoped_key, user_id, tenant_id, branch_id, device_id, pin_hash, "
                       "permissions_json FROM scoped_users"),
             (std::vector<TextRow>{
                 {"T1::S1::::D1::u1", "u1", "T1", std::nullopt, "D1", "digest", "[]"}}));
         EXPECT_EQ(queryRows(db, "SELECT scoped_key, category_id FROM scoped_categories"),
                   (std::vector<TextRow>{{"T1::S1::::D1::c1", "c1"}}));
       }},
      {22, writeVersion22File,
       [](SQLite::Database& db) {
         // This file is one version short of 23. Its dates must come out the same as for the file
         // that starts at version 20, so the result does not depend on where the upgrade began.
         EXPECT_EQ(
             queryRows(db, "SELECT id, business_date FROM gold_buying_transactions ORDER BY id"),
             (std::vector<TextRow>{{"b1", "2026-03-12"}, {"b2", std::nullopt}}));
       }},
  };
  testing::forEachCase<OldFileCase>(cases, [](const OldFileCase& c) {
    SCOPED_TRACE(c.version);
    testing::TempDataDir dir;
    testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
    const QString path = dir.filePath(QStringLiteral("velmorant.db"));
    writeOldFile(path, c.version, c.write);

    // The constructor does the whole upgrade, so everything below looks at a finished file. The
    // store stays open during the checks, and they share its connection.
    SqliteLocalStore store(path);
    SQLite::Database& db = store.connection();
    EXPECT_EQ(queryInt(db, "PRAGMA user_version"), 23);
    expectCurrentLayout(db);
    // The legacy tables still exist after the upgrade but must be empty, since their rows were
    // moved into the scoped tables. Rows left behind would mean that they were copied instead.
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM users"), 0);
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM categories"), 0);
    c.check(db);

    // The safety copy holds the file as it was, and the event points at it.
    const QString copyName =
        QStringLiteral("pre_migration_v%1_to_v23_2026-06-01T08-00-00.000Z.db").arg(c.version);
    // The time in the name is the fixed clock's, with its colons turned into hyphens (08:00:00
    // becomes 08-00-00), because Windows does not allow a colon in a file name.
    const QString copyPath = dir.filePath(QStringLiteral("migration_backups/") + copyName);
    // The whole listing is compared, so a second copy or a leftover file in the folder fails the
    // test as well.
    EXPECT_EQ(testing::filesIn(dir.filePath(QStringLiteral("migration_backups"))),
              QStringList{copyName});
    const auto events =
        queryRows(db,
                  "SELECT from_version, to_version, backup_path, backup_status, "
                  "completed_at IS NOT NULL, error_message FROM schema_migration_events");
    EXPECT_EQ(events,
              (std::vector<TextRow>{{std::to_string(c.version), "23", copyPath.toStdString(),
                                     "created", "1", std::nullopt}}));
    auto copy = testing::openRaw(copyPath);
    EXPECT_EQ(queryInt(*copy, "PRAGMA user_version"), c.version);
    // The copy still has its staff in the old users table, which shows that it was taken before
    // the rows were moved.
    EXPECT_GT(queryInt(*copy, "SELECT COUNT(*) FROM users"), 0);
  });
}

// The upgrade must leave the version number at 20 when a step fails, because that number is what
// makes the next start try again. Each failed start leaves its own copy and its own uncompleted
// event behind.
TEST(StartupMigration, FailedStepIsRecordedAndRetriedOnTheNextStart) {
  testing::TempDataDir dir;
  testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
  const QString path = dir.filePath(QStringLiteral("velmorant.db"));
  // A view where a table is expected makes the added-column step fail.
  writeOldFile(path, 20, [](SQLite::Database& db) {
    writeVersion20File(db);
    db.exec("CREATE VIEW stock_movements AS SELECT 1 AS id");
  });

  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    // The braces matter: SqliteLocalStore(path) as a statement would declare a new variable called
    // path instead of opening the file.
    EXPECT_THROW(SqliteLocalStore{path}, SQLite::Exception);
    // The second attempt needs a different time, since the copy's name is built from the clock.
    // The step also gives the two events distinct start times to sort by.
    clock.advanceSeconds(1);
    EXPECT_EQ(testing::filesIn(dir.filePath(QStringLiteral("migration_backups"))).size(),
              qsizetype(attempt));
  }
  // The store cannot be opened while the view is there, so the file is inspected through a raw
  // connection.
  auto raw = testing::openRaw(path);
  EXPECT_EQ(queryInt(*raw, "PRAGMA user_version"), 20);
  const auto events =
      queryRows(*raw,
                "SELECT from_version, backup_status, completed_at, error_message LIKE '%view%' "
                "FROM schema_migration_events ORDER BY started_at");
  // Both attempts made their copy, neither was completed, and each event kept an error text that
  // mentions the view.
  EXPECT_EQ(events, (std::vector<TextRow>{{"20", "created", std::nullopt, "1"},
                                          {"20", "created", std::nullopt, "1"}}));

  // Once the obstacle is gone the next start completes the upgrade.
  raw->exec("DROP VIEW stock_movements");
  // The raw connection is closed first, so that the store is the only one holding the file when it
  // upgrades it.
  raw.reset();
  SqliteLocalStore store(path);
  EXPECT_EQ(queryInt(store.connection(), "PRAGMA user_version"), 23);
  // The third start completes its own event and leaves those of the failed attempts uncompleted,
  // so the count is 1 and not 3.
  EXPECT_EQ(queryInt(store.connection(),
                     "SELECT COUNT(*) FROM schema_migration_events WHERE completed_at IS NOT NULL"),
            1);
  // Two copies come from the failed attempts and one from the start that succeeded. Earlier copies
  // are not cleared away by a later success.
  EXPECT_EQ(testing::filesIn(dir.filePath(QStringLiteral("migration_backups"))).size(), 3);
}

// One user can be moved and the other cannot, because the scoped table demands a user name. The
// move must undo the good row too, or the staff would end up split between two tables.
TEST(StartupMigration, LegacyUserMoveIsAtomic) {
  testing::TempDataDir dir;
  testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
  const QString path = dir.filePath(QStringLiteral("velmorant.db"));
  writeOldFile(path, 0, [](SQLite::Database& db) {
    // An early staff table that let a user without a user name through.
    db.exec(
        "CREATE TABLE users (id TEXT PRIMARY KEY, username TEXT, display_name TEXT NOT NULL, role "
        "TEXT NOT NULL, "
        "pin TEXT, is_active INTEGER)");
    // The valid user comes first, so a move done row by row without a transaction could already
    // have stored ama by the time Kofi's row fails.
    db.exec(
        "INSERT INTO users (id, username, display_name, role, pin, is_active) VALUES "
        "('u1', 'ama', 'Ama', 'owner', '1234', NULL), ('u2', NULL, 'Kofi', 'cashier', NULL, 1)");
  });
  EXPECT_THROW(SqliteLocalStore{path}, SQLite::Exception);

  auto raw = testing::openRaw(path);
  EXPECT_EQ(queryInt(*raw, "SELECT COUNT(*) FROM users"), 2);
  // This query needs the scoped table to exist, so the table itself outlives the failed move; it
  // is the rows that were rolled back.
  EXPECT_EQ(queryInt(*raw, "SELECT COUNT(*) FROM scoped_users"), 0);
  EXPECT_EQ(queryInt(*raw, "PRAGMA user_version"), 0);
  // The failure is on record although the move was undone, so the event's error text must be
  // written outside the transaction that was rolled back.
  EXPECT_EQ(
      queryInt(
          *raw,
          "SELECT COUNT(*) FROM schema_migration_events WHERE error_message LIKE '%NOT NULL%'"),
      1);
}

// A NULL id still takes up its place as an empty text. Without that, a branch B with no device and
// a device B with no branch would both give "T1::S1::B::c1"; with it they give "T1::S1::B::::c1"
// and "T1::S1::::B::c1".
TEST(StartupMigration, LegacyScopedKeyJoinsTheScopeIds) {
  EXPECT_EQ(legacyScopedKey(SqlValue(std::string("T1")), SqlValue(std::string("S1")), SqlValue(),
                            SqlValue(std::string("D1")), SqlValue(std::string("c1"))),
            "T1::S1::::D1::c1");
}

// A file of a later schema version is left exactly as it is: an earlier
// build of this program wrote 24 into its files (in WAL mode, with tables
// this release also knows), a future release may write anything.
TEST(StoreOpening, NewerSchemaVersionIsRefusedAndLeftUntouched) {
  struct Case {
    int version;
    std::function<void(const QString& path)> write;
  };
  testing::forEachCase<Case>(
      {
          {24,
           [](const QString& path) {
             { SqliteLocalStore store(path); }
             // The block above has closed the store, so its file is complete before the number is
             // changed. The layout is still that of version 23, which means the refusal can only
             // come from the version number.
             testing::openRaw(path)->exec("PRAGMA user_version = 24");
           }},
          {25,
           [](const QString& path) {
             // The opposite case: the file has none of the tables of this release, only one it
             // does not know. The message must be the same, so it cannot depend on what the file
             // contains.
             writeOldFile(path, 25, [](SQLite::Database& db) {
               db.exec("CREATE TABLE future_things (id TEXT PRIMARY KEY)");
             });
           }},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.version);
        testing::TempDataDir dir;
        testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
        const QString path = dir.filePath(QStringLiteral("velmorant.db"));
        c.write(path);
        const QByteArray before = dir.readFile(QStringLiteral("velmorant.db"));
        // The listing is kept next to the bytes because SQLite puts its journal and WAL in
        // separate files. An opening that left the database alone but created one of those would
        // show up here.
        const QStringList filesBefore = testing::filesIn(dir.path());

        try {
          SqliteLocalStore store(path);
          FAIL() << "a newer file was opened";
        } catch (const StateError& error) {
          EXPECT_EQ(error.message(),
                    QStringLiteral("The database ") + path +
                        QStringLiteral(" has schema version ") + QString::number(c.version) +
                        QStringLiteral(", written by a newer release; this release supports "
                                       "schema version 23 and has left the file unchanged."));
        }
        // The bytes are compared before the raw connection below is opened, so a difference can
        // only come from the refused opening.
        EXPECT_EQ(dir.readFile(QStringLiteral("velmorant.db")), before);
        EXPECT_EQ(testing::filesIn(dir.path()), filesBefore);
        EXPECT_EQ(queryInt(*testing::openRaw(path), "PRAGMA user_version"), c.version);
      });
}

// The last write of an upgrade records it, with where its safety copy went.
// When that write fails the opening fails with its own message; the file
// stays upgraded, and the next opening records the upgrade, finding the
// copy by its name. A new file's event is part of its one transaction: the
// failure undoes it all and the next opening starts again.
TEST(StartupMigration, AnUpgradeWhoseRecordCannotBeWrittenIsRecordedAtTheNextOpening) {
  // The result code is what the faulty disk answers with. The reason is SQLite's own text for that
  // code, which the store's message has to carry word for word.
  struct Case {
    const char* name;
    int resultCode;
    QString reason;
  };
  testing::forEachCase<Case>(
      {
          {"an input/output error", SQLITE_IOERR_WRITE, QStringLiteral("disk I/O error")},
          {"a full disk", SQLITE_FULL, QStringLiteral("database or disk is full")},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        testing::TempDataDir dir;
        testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
        const QString path = dir.filePath(QStringLiteral("velmorant.db"));
        writeOldFile(path, 20, writeVersion20File);
        testing::FaultyVfs vfs;
        // The event's id starts with this prefix, so its bytes single out the write that stores
        // the event. The writes of the upgrade before it go through, which leaves an upgraded file
        // without a record.
        vfs.arm({.call = testing::FaultyVfs::Call::write,
                 .resultCode = c.resultCode,
                 .file = testing::FaultyVfs::fileNamed("velmorant.db"),
                 .bytesHolding = "migration_20_23_"});
        try {
          SqliteLocalStore store(path);
          FAIL() << "the opening hid the failed write";
        } catch (const StateError& error) {
          EXPECT_EQ(error.message(),
                    QStringLiteral("Could not record the upgrade of the database ") + path +
                        QStringLiteral(" from schema version 20 to 23: ") + c.reason +
                        QStringLiteral(". The database itself was upgraded; the next start "
                                       "records the upgrade."));
        }
        // Exactly one failure shows that the armed write was the one that failed, and that it was
        // not tried again under the fault.
        EXPECT_EQ(vfs.failures(), 1);
        const QString copyPath = dir.filePath(QStringLiteral(
            "migration_backups/pre_migration_v20_to_v23_2026-06-01T08-00-00.000Z.db"));
        {
          auto raw = testing::openRaw(path);
          EXPECT_EQ(queryInt(*raw, "PRAGMA user_version"), 23);
          expectCurrentLayout(*raw);
          // The events table is there but empty: the layout was committed, and its record was not.
          EXPECT_EQ(queryInt(*raw, "SELECT COUNT(*) FROM schema_migration_events"), 0);
        }
        ASSERT_TRUE(QFileInfo::exists(copyPath));

        clock.advanceSeconds(90);
        // The id and the start time are those of the original upgrade at 08:00:00, which the
        // copy's name still tells. The completion time is that of the opening that recorded it, 90
        // seconds later, at 08:01:30.
        const std::vector<TextRow> recorded = {
            {"migration_20_23_" +
                 std::to_string(testing::at("2026-06-01T08:00:00.000Z").microsecondsSinceEpoch()),
             "20", "23", "2026-06-01T08:00:00.000Z", "2026-06-01T08:01:30.000Z",
             copyPath.toStdString(), "created", std::nullopt}};
        const char* events = "SELECT * FROM schema_migration_events";
        {
          // The block closes this store before the next opening, so the third opening reads what
          // was really saved in the file.
          SqliteLocalStore store(path);
          EXPECT_EQ(queryRows(store.connection(), events), recorded);
        }
        // Recorded once; no new copy was taken.
        clock.advanceSeconds(90);
        SqliteLocalStore store(path);
        // The clock now stands at 08:03:00. Had the upgrade been recorded again, a second row or a
        // later completion time would break the comparison.
        EXPECT_EQ(queryRows(store.connection(), events), recorded);
        EXPECT_EQ(testing::filesIn(dir.filePath(QStringLiteral("migration_backups"))).size(), 1);
      });
}

// A version-20 shop: the file of writeVersion20File with its shop row
// `storeId` and the record of its own making.
void writeVersion20Shop(SQLite::Database& db, const std::string& storeId) {
  writeVersion20File(db);
  createOldTable(db, "stores", {});
  createOldTable(db, "schema_migration_events", {});
  db.exec("INSERT INTO stores (id, name, currency_code, country_code, time_zone) VALUES ('" +
          storeId +
          "', 'Gold Shop', 'GHS', 'GH', 'Africa/Accra');"
          "INSERT INTO schema_migration_events (id, from_version, to_version, started_at, "
          "completed_at, backup_status) VALUES ('made-" +
          storeId +
          "', 0, 20, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z', 'not_required');");
}

// At a start, the newest safety copy beside the file that no event names is
// recorded as the file's upgrade only when it was taken of this very file.
// A copy of another file (another shop's, left there by a restore that
// never ended), newer than this file's own making or its own upgrade, or a
// copy that cannot be read, records nothing.
TEST(StartupMigration, OnlyASafetyCopyOfThisVeryFileIsRecordedAsItsUpgrade) {
  // A file made at this version never had an upgrade to record, so any copy beside it is foreign.
  // In the other state the file was upgraded but its event was lost, and its own copy lies in the
  // folder waiting to be found.
  enum class Beside { madeAtThisVersion, upgradeUnrecorded };
  struct Case {
    const char* name;
    Beside file;
    // Writes the newer copy of another file at a path; none: the file's own
    // copy is the newest.
    std::function<void(const QString&)> writeOther;
  };
  // The shop id is captured by value because the returned function is called long after this one
  // has ended.
  const auto otherShop = [](const std::string& storeId) {
    return [storeId](const QString& path) {
      writeOldFile(path, 20, [&](SQLite::Database& db) { writeVersion20Shop(db, storeId); });
    };
  };
  // A run of one repeated letter lacks the header that every SQLite database starts with, so the
  // file has the right name but cannot be read as a database.
  const auto unreadable = [](const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'x'));
  };
  testing::forEachCase<Case>(
      {
          {"another shop's, beside a file made at this version", Beside::madeAtThisVersion,
           otherShop("S-other")},
          {"one that cannot be read, beside a file made at this version", Beside::madeAtThisVersion,
           unreadable},
          {"another file's without a shop, beside a file made at this version",
           Beside::madeAtThisVersion,
           [](const QString& path) { writeOldFile(path, 20, writeVersion20File); }},
          {"another shop's, beside a file whose upgrade went unrecorded", Beside::upgradeUnrecorded,
           otherShop("S-other")},
          {"one of the same shop made elsewhere, beside a file whose upgrade went unrecorded",
           Beside::upgradeUnrecorded,
           [](const QString& path) {
             // The shop id matches here and only the making event differs, so a check that looked
             // at the shop alone would wrongly accept this copy.
             writeOldFile(path, 20, [](SQLite::Database& db) {
               writeVersion20Shop(db, "S1");
               db.exec("UPDATE schema_migration_events SET id = 'made-elsewhere'");
             });
           }},
          {"one that cannot be read, beside a file whose upgrade went unrecorded",
           Beside::upgradeUnrecorded, unreadable},
          {"none: the file's own copy", Beside::upgradeUnrecorded, {}},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        testing::TempDataDir dir;
        testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
        const QString path = dir.filePath(QStringLiteral("velmorant.db"));
        const QString ownCopy = dir.filePath(QStringLiteral(
            "migration_backups/pre_migration_v20_to_v23_2026-06-01T08-00-00.000Z.db"));
        if (c.file == Beside::madeAtThisVersion) {
          // The store creates the file at version 23 and is closed at the end of this branch, with
          // its shop row saved.
          SqliteLocalStore made(path);
          made.connection().exec(
              "INSERT INTO stores (id, name, currency_code, country_code, time_zone) VALUES "
              "('S1', 'Gold Shop', 'GHS', 'GH', 'Africa/Accra')");
        } else {
          // The event write is made to fail as in the test above. The assertions after it make
          // sure of the starting point: the fault was hit, and the file's own copy exists.
          writeOldFile(path, 20, [](SQLite::Database& db) { writeVersion20Shop(db, "S1"); });
          testing::FaultyVfs vfs;
          vfs.arm({.call = testing::FaultyVfs::Call::write,
                   .resultCode = SQLITE_IOERR_WRITE,
                   .file = testing::FaultyVfs::fileNamed("velmorant.db"),
                   .bytesHolding = "migration_20_23_"});
          EXPECT_THROW(SqliteLocalStore{path}, StateError);
          ASSERT_EQ(vfs.failures(), 1);
          ASSERT_TRUE(QFileInfo::exists(ownCopy));
        }
        // The name carries a time one minute after the file's own copy, 08-01-00 against 08-00-00,
        // which makes the foreign copy the newest.
        const QString newer = dir.filePath(QStringLiteral(
            "migration_backups/pre_migration_v20_to_v23_2026-06-01T08-01-00.000Z.db"));
        if (c.writeOther) {
          // A file made at this version needed no safety copy, so the folder may not exist yet.
          // mkpath also succeeds when it does.
          QDir().mkpath(QFileInfo(newer).path());
          c.writeOther(newer);
        }
        // This brings the clock to 08:02:00, past the time in the newer copy's name, so that copy
        // does not seem to come from the future.
        clock.advanceSeconds(120);
        const QByteArray newerBefore = dir.readFile(newer);

        SqliteLocalStore store(path);
        // The filter leaves out the events that made the files, which start from version 0. What
        // remains can only be a recorded upgrade from version 20.
        const std::vector<TextRow> upgrades =
            queryRows(store.connection(),
                      "SELECT backup_path FROM schema_migration_events WHERE from_version = 20");
        if (c.writeOther) {
          // This holds even where the file's own copy lies in the same folder: when the newest
          // copy does not match, the opening does not fall back to an older one.
          EXPECT_EQ(upgrades, std::vector<TextRow>{});
          // A copy that is turned down may be another shop's only backup, so looking at it must
          // not change a byte.
          EXPECT_EQ(dir.readFile(newer), newerBefore);
        } else {
          EXPECT_EQ(upgrades, (std::vector<TextRow>{{ownCopy.toStdString()}}));
        }
      });
}

// The upgrade's last write remembers the schema it left as checked, a
// cache for the next start. When the disk refuses that write or its sync,
// the upgrade stands and is recorded completed, once; the opening goes on
// without the row, the store unstopped: its next write is saved. The next
// start remembers the checked schema and records nothing more.
TEST(StartupMigration, AnUpgradeWhoseSchemaCheckTheDiskRefusesIsRecordedCompleted) {
  // What the check's row holds, taken from a file that has one: its bytes
  // single out the write of that row.
  testing::TempDataDir reference;
  // The temporary store closes at the end of this statement. A newly made file can supply the text
  // because an upgraded file must end up with the same one, as the last checks of this test
  // confirm.
  const std::string checked =
      queryText(SqliteLocalStore(reference.filePath(QStringLiteral("velmorant.db"))).connection(),
                "SELECT expected_schema FROM local_schema_check")
          .value_or(std::string());
  ASSERT_FALSE(checked.empty());
  // The syncs of an upgrade, of which the row's is the last.
  const int syncs = [&] {
    testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
    const QString path = reference.filePath(QStringLiteral("counted/velmorant.db"));
    reference.makeDir(QStringLiteral("counted"));
    writeOldFile(path, 20, writeVersion20File);
    testing::FaultyVfs vfs;
    // With this many syncs to let pass, the fault does not fire, and the object only counts the
    // calls it sees.
    vfs.arm({.call = testing::FaultyVfs::Call::sync, .skip = INT_MAX});
    SqliteLocalStore store(path);
    // The count is taken before the store is destroyed, so syncs done while closing are not in it.
    // They would move the last sync of the upgrade away from the end of the count.
    return vfs.seen();
  }();
  // The sync case below skips one sync fewer than were counted, which needs at least one.
  ASSERT_GT(syncs, 0);

  struct Case {
    const char* name;
    // For the failed sync, all but the last of the counted syncs pass: if 12 were counted, 11 go
    // through and the twelfth fails. This relies on the trial upgrading the same file at the same
    // clock time as the counted run.
    testing::FaultyVfs::Fault fault;
  };
  testing::forEachCase<Case>(
      {
          {"a failed write",
           {.call = testing::FaultyVfs::Call::write,
            .resultCode = SQLITE_IOERR_WRITE,
            .file = testing::FaultyVfs::fileNamed("velmorant.db"),
            .bytesHolding = checked}},
          {"a full disk",
           {.call = testing::FaultyVfs::Call::write,
            .resultCode = SQLITE_FULL,
            .file = testing::FaultyVfs::fileNamed("velmorant.db"),
            .bytesHolding = checked}},
          {"a failed sync",
           {.call = testing::FaultyVfs::Call::sync,
            .resultCode = SQLITE_IOERR_FSYNC,
            .skip = syncs - 1}},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        testing::TempDataDir dir;
        testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
        const QString path = dir.filePath(QStringLiteral("velmorant.db"));
        writeOldFile(path, 20, writeVersion20File);
        const QString copyPath = dir.filePath(QStringLiteral(
            "migration_backups/pre_migration_v20_to_v23_2026-06-01T08-00-00.000Z.db"));
        // The completion time is compared only as present or not; the start time is pinned to the
        // clock.
        const std::vector<TextRow> recorded = {{"20", "23", "2026-06-01T08:00:00.000Z", "1",
                                                copyPath.toStdString(), "created", std::nullopt}};
        const char* events =
            "SELECT from_version, to_version, started_at, completed_at IS NOT NULL, backup_path, "
            "backup_status, error_message FROM schema_migration_events";
        {
          // The faulty disk is declared before the store, so it is destroyed after it and is still
          // there while the store closes.
          testing::FaultyVfs vfs;
          vfs.arm(c.fault);
          SqliteLocalStore store(path);
          // The constructor has returned without throwing although the fault was hit. Without this
          // count, an opening that never met the fault would pass as well.
          EXPECT_EQ(vfs.failures(), 1);
          // From here on the disk works again, so the write further down tests the store and not
          // the fault.
          vfs.disarm();
          EXPECT_EQ(queryInt(store.connection(), "PRAGMA user_version"), 23);
          EXPECT_EQ(queryRows(store.connection(), events), recorded);
          EXPECT_EQ(queryInt(store.connection(), "SELECT COUNT(*) FROM local_schema_check"), 0);
          // A disk failure noted here would mean that the store had stopped itself over a row that
          // is only a cache.
          const std::optional<QString>& failure = store.diskFailure();
          EXPECT_EQ(failure, std::nullopt) << failure->toStdString();
          // The update sets the status to the value it already has. That proves the store can
          // still commit, and keeps the expected event row valid for the next opening.
          store.runInImmediateTransaction([&] {
            store.connection().exec("UPDATE schema_migration_events SET backup_status = 'created'");
          });
          EXPECT_EQ(store.diskFailure(), std::nullopt);
        }
        // The next start finds the upgrade recorded, takes no copy and
        // remembers the checked schema.
        clock.advanceSeconds(90);
        SqliteLocalStore store(path);
        EXPECT_EQ(queryRows(store.connection(), events), recorded);
        // The missing row has been written now, with the same text as in a file that never met a
        // fault.
        EXPECT_EQ(queryText(store.connection(), "SELECT expected_schema FROM local_schema_check"),
                  checked);
        EXPECT_EQ(store.diskFailure(), std::nullopt);
        EXPECT_EQ(testing::filesIn(dir.filePath(QStringLiteral("migration_backups"))).size(), 1);
      });
}

// Unlike an upgrade, a new file has no earlier state worth keeping, so losing the event undoes the
// making too. The message therefore speaks of a failed write and does not promise a later record.
TEST(StartupMigration, ANewFileWhoseRecordCannotBeWrittenIsMadeAgainWhole) {
  testing::TempDataDir dir;
  testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
  const QString path = dir.filePath(QStringLiteral("velmorant.db"));
  testing::FaultyVfs vfs;
  vfs.arm({.call = testing::FaultyVfs::Call::write,
           .resultCode = SQLITE_IOERR_WRITE,
           .file = testing::FaultyVfs::fileNamed("velmorant.db"),
           .bytesHolding = "migration_0_23_"});
  try {
    SqliteLocalStore store(path);
    FAIL() << "the opening hid the failed write";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Could not write the database ") + path +
                                   QStringLiteral(": disk I/O error"));
  }
  EXPECT_EQ(vfs.failures(), 1);
  // An empty sqlite_master means that no table or index was left, not even part of the layout.
  EXPECT_EQ(queryInt(*testing::openRaw(path), "SELECT COUNT(*) FROM sqlite_master"), 0);
  // The faulty disk is still in place, and this event's id starts with the same prefix. The
  // opening succeeds because the fault was used up by its one failure.
  SqliteLocalStore store(path);
  // Version 0 is also what the oldest shop files carry, and those do get a copy. The status
  // "not_required" is what marks this event as the making of a new file.
  EXPECT_EQ(
      queryRows(store.connection(),
                "SELECT from_version, to_version, backup_status FROM schema_migration_events"),
      (std::vector<TextRow>{{"0", "23", "not_required"}}));
}

TEST(StoreOpening, SafetyCopyFailingItsCheckStopsBeforeAnySchemaChange) {
  testing::TempDataDir dir;
  testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
  const QString path = dir.filePath(QStringLiteral("velmorant.db"));
  long long rootPage = 0;
  long long pageSize = 0;
  // The page number and the page size have to be asked for here, while the file is open as a
  // database; the damage below is done on the plain file.
  writeOldFile(path, 20, [&](SQLite::Database& db) {
    db.exec("CREATE TABLE ledger (id TEXT PRIMARY KEY, note TEXT)");
    db.exec("INSERT INTO ledger VALUES ('1', 'a'), ('2', 'b')");
    rootPage = queryInt(db, "SELECT rootpage FROM sqlite_master WHERE name = 'ledger'");
    pageSize = queryInt(db, "PRAGMA page_size");
  });
  {
    // Damage the table's page so that quick_check reports it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // SQLite numbers its pages from 1, so page p starts at (p - 1) * page size: with pages of 4096
    // bytes, page 4 starts at byte 12288.
    ASSERT_TRUE(file.seek((rootPage - 1) * pageSize));
    // The first byte of a table's root page tells the page type, and 0 is not a valid one. The
    // file object closes at the end of this block, which gets the byte to the file before the
    // store reads it.
    ASSERT_EQ(file.write(QByteArray(1, '\x00')), 1);
  }
  try {
    SqliteLocalStore store(path);
    FAIL() << "a damaged copy passed";
  } catch (const StateError& error) {
    // Only the start of the message is pinned, because what follows it describes the damage found.
    EXPECT_TRUE(
        error.message().startsWith(QStringLiteral("Pre-migration backup integrity failed: ")))
        << error.what();
  }
  // The copy that failed its check stays in the folder.
  EXPECT_EQ(testing::filesIn(dir.filePath(QStringLiteral("migration_backups"))).size(), 1);
  auto raw = testing::openRaw(path);
  EXPECT_EQ(queryInt(*raw, "PRAGMA user_version"), 20);
  // The ledger is still the only table, so the opening stopped before it created even the table
  // for upgrade events.
  EXPECT_EQ(testing::tableNames(*raw), std::vector<std::string>{"ledger"});
}

// A read the disk refuses while the safety copy is checked says the copy
// could not be read, not that it is damaged, wherever it falls in the
// check. The shop's file is left as it was.
TEST(StoreOpening, ASafetyCopyTheDiskCannotReadIsReportedAsUnreadNotDamaged) {
  testing::TempDataDir dir;
  testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
  const QString path = dir.filePath(QStringLiteral("velmorant.db"));
  writeOldFile(path, 20, writeVersion20File);
  const std::vector<TextRow> before = testing::schemaDump(*testing::openRaw(path));
  testing::FaultyVfs vfs;
  int unread = 0;
  // Each round lets one more read of the copy pass before the fault: the first read fails in round
  // 0, the second in round 1, and so on until the check has no reads left.
  for (int skip = 0;; ++skip) {
    SCOPED_TRACE(skip);
    // Every round takes a new safety copy, and the moved clock gives it a name of its own. The
    // expected path below is built from the same clock, so the step has to come first.
    clock.advanceSeconds(1);
    const QString copyPath =
        dir.filePath(QStringLiteral("migration_backups/pre_migration_v20_to_v23_") +
                     Clock::now().toIsoString().replace(QLatin1Char(':'), QLatin1Char('-')) +
                     QStringLiteral(".db"));
    // Reads of the finished copy only (not of the copy being written).
    vfs.arm({.call = testing::FaultyVfs::Call::read,
             .resultCode = SQLITE_IOERR_READ,
             .file =
                 [](const std::string& name) {
                   // The ending also leaves out side files such as a journal, whose names go on
                   // after ".db".
                   return name.find("pre_migration_v20_to_v23_") != std::string::npos &&
                          name.ends_with(".db");
                 },
             .skip = skip});
    const QString message = testing::stateErrorMessageOf([&] { SqliteLocalStore store(path); });
    vfs.disarm();
    {
      auto raw = testing::openRaw(path);
      // This is checked after every round: wherever the read failed, the shop's file must still be
      // at version 20 with its old schema, ready for another try.
      EXPECT_EQ(queryInt(*raw, "PRAGMA user_version"), 20);
      EXPECT_EQ(testing::schemaDump(*raw), before);
    }
    // An opening that met no fault would have upgraded the file and already failed the version
    // check above. This exit only keeps the loop from running on.
    if (vfs.failures() == 0) break;
    // Past the check: the copy's plain PINs were being cleared.
    if (message.startsWith(QStringLiteral("Could not clear the plain PINs"))) break;
    EXPECT_EQ(message, QStringLiteral("The pre-migration backup ") + copyPath +
                           QStringLiteral(" could not be read: disk I/O error"));
    ++unread;
  }
  // Guards against a loop that ends too early: the fault must have fallen on several different
  // reads of the check.
  EXPECT_GT(unread, 3);
}

// A read the disk refuses while the shop's file is opened, wherever it
// falls (the version, the pragmas, the schema check, an upgrade's steps, the
// search index's own settings that a changed schema's check reads), is told
// as a read, in the store's words: never as a failed write, nor in the
// words of the table that met it.
TEST(StoreOpening, AReadTheDiskRefusesAtAnOpeningIsToldAsARead) {
  testing::TempDataDir dir;
  testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
  // The shop's files as they stand before each opening.
  const QString current = dir.filePath(QStringLiteral("current/velmorant.db"));
  dir.makeDir(QStringLiteral("current"));
  long long settingsPage = 0;
  long long pageSize = 0;
  {
    SqliteLocalStore store(current);
    // The page number is looked up in this file but used on the changed one, which starts as a
    // byte copy of it.
    settingsPage = queryInt(store.connection(),
                            "SELECT rootpage FROM sqlite_master WHERE name = "
                            "'gold_ledger_entry_search_config'");
    pageSize = queryInt(store.connection(), "PRAGMA page_size");
  }
  const QString changed = dir.filePath(QStringLiteral("changed/velmorant.db"));
  dir.makeDir(QStringLiteral("changed"));
  // The store was closed by the block above, so the copied database file is complete without its
  // WAL.
  ASSERT_TRUE(QFile::copy(current, changed));
  // Another program's index: the schema is no longer the one last checked.
  testing::openRaw(changed)->exec("CREATE INDEX other_program ON products (name)");
  const QString old = dir.filePath(QStringLiteral("old/velmorant.db"));
  dir.makeDir(QStringLiteral("old"));
  writeOldFile(old, 20, writeVersion20File);

  // In WAL mode a page may be read from either file, so both are covered. The safety copy's name
  // ends differently, which keeps its reads out of an upgrade's rounds.
  const auto liveFile = [](const std::string& name) {
    return name.ends_with("velmorant.db") || name.ends_with("velmorant.db-wal");
  };
  struct Case {
    const char* name;
    QString file;
    std::optional<long long> page;  // only reads of this page; else each read in turn
  };
  int trial = 0;
  testing::forEachCase<Case>(
      {
          {"a current file", current, std::nullopt},
          {"an upgrade from version 20", old, std::nullopt},
          {"the search index's settings", changed, settingsPage},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        int told = 0;
        for (int skip = 0;; ++skip) {
          SCOPED_TRACE(skip);
          // An opening can change its file, so every round works on a new copy in a new folder.
          // The counter runs on across the cases, so no folder name comes back.
          const QString folder = QStringLiteral("trial%1").arg(++trial);
          dir.makeDir(folder);
          const QString path = dir.filePath(folder + QStringLiteral("/velmorant.db"));
          ASSERT_TRUE(QFile::copy(c.file, path));
          testing::FaultyVfs vfs;
          testing::FaultyVfs::Fault fault{.call = testing::FaultyVfs::Call::read,
                                          .resultCode = SQLITE_IOERR_READ,
                                          .file = liveFile,
                                          .skip = skip};
          if (c.page) {
            // The fault is narrowed to where the page starts, by the same sum as for the damaged
            // ledger above. Reads of other pages go through.
            fault.offset = (*c.page - 1) * pageSize;
            fault.count = 1000;
          }
          vfs.arm(fault);
          // The store is kept outside the lambda so that it does not close there. The failures are
          // counted and the fault is disarmed before the reset, so reads done while closing cannot
          // be hit or counted.
          std::optional<SqliteLocalStore> store;
          const QString message = testing::stateErrorMessageOf([&] { store.emplace(path); });
          const int failures = vfs.failures();
          vfs.disarm();
          store.reset();
          // The skip has passed the last read of the opening, so nothing failed and the store must
          // have opened. The expected text is what the helper returns when no StateError was
          // thrown.
          if (failures == 0) {
            EXPECT_EQ(message, QStringLiteral("<no state error>"));
            break;
          }
          EXPECT_EQ(message, QStringLiteral("The database ") + path +
                                 QStringLiteral(" could not be read: disk I/O error"));
          ++told;
          // With the fault tied to one page, a single round answers the question; the other cases
          // go through the reads one by one.
          if (c.page) break;
        }
        // Without this, a case whose fault was never hit would end in its first round and pass.
        EXPECT_GT(told, 0);
      });
}

// The safety copy is kept for as long as the shop keeps its folder: it
// holds the accounts' PIN digests and never a plain PIN. A plain PIN without
// a digest leaves its digest in the copy; a digest already there is kept.
TEST(StoreOpening, TheSafetyCopyKeepsPinDigestsAndNoPlainPin) {
  // The copy keeps the old layout, so the accounts must be looked up in the table that version
  // used, not in the one they move to.
  struct Case {
    int version;
    const char* table;  // where the accounts are
    std::function<void(SQLite::Database&)> write;
  };
  testing::forEachCase<Case>(
      {
          {0, "users",
           [](SQLite::Database& db) {
             // The first release's staff table: no digest column at all.
             createOldTable(db, "users",
                            {"pin_hash", "tenant_id", "store_id", "branch_id", "device_id",
                             "permissions_json"});
             // One account has a plain PIN and no digest, the other has neither, so the copy must
             // gain one digest and leave the second account without one.
             db.exec(
                 "INSERT INTO users (id, username, display_name, role, pin, is_active) VALUES "
                 "('u1', 'ama', 'Ama', 'owner', '7391', 1), ('u2', 'kofi', 'Kofi', 'cashier', "
                 "NULL, 1)");
           }},
          {20, "scoped_users",
           [](SQLite::Database& db) {
             writeVersion20File(db);
             // The users that the helper wrote are removed, so the accounts under test are only in
             // the scoped table.
             db.exec("DELETE FROM users");
             createOldTable(db, "scoped_users", {});
             db.exec(
                 "INSERT INTO scoped_users (scoped_key, user_id, username, display_name, role, "
                 "pin, pin_hash, is_active) VALUES ('::::::::u1', 'u1', 'ama', 'Ama', 'owner', "
                 "7391, NULL, 1), ('::::::::u2', 'u2', 'kofi', 'Kofi', 'cashier', '2468', "
                 "'kept-digest', 1)");
           }},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.version);
        testing::TempDataDir dir;
        testing::FixedClock clock(QStringLiteral("2026-06-01T08:00:00.000Z"));
        const QString path = dir.filePath(QStringLiteral("velmorant.db"));
        writeOldFile(path, c.version, c.write);
        { SqliteLocalStore store(path); }

        const QStringList copies =
            testing::filesIn(dir.filePath(QStringLiteral("migration_backups")));
        ASSERT_EQ(copies.size(), 1);
        const QString copyName = QStringLiteral("migration_backups/") + copies[0];
        // The raw bytes are searched because a query cannot show everything: SQLite may leave the
        // old text of a changed row in unused parts of a page.
        const QByteArray bytes = dir.readFile(copyName);
        EXPECT_FALSE(bytes.contains("7391"));
        EXPECT_FALSE(bytes.contains("2468"));
#ifndef Q_OS_WIN
        // Only the owner may read and write the copy. Windows has no such mode bits, so the check
        // is left out there.
        EXPECT_EQ(testing::permissionBits(dir.filePath(copyName)), 0600);
#endif
        auto copy = testing::openRaw(dir.filePath(copyName));
        // Clearing the PINs writes to the copy after it was made, so it must still be a sound
        // database, at its old version.
        EXPECT_EQ(queryText(*copy, "PRAGMA quick_check"), "ok");
        EXPECT_EQ(queryInt(*copy, "PRAGMA user_version"), c.version);
        const std::string table = c.table;
        EXPECT_EQ(queryInt(*copy, "SELECT COUNT(*) FROM " + table + " WHERE pin IS NOT NULL"), 0);
        // Sorted by user name, ama comes first and kofi second in both cases.
        const auto digests =
            queryRows(*copy, "SELECT pin_hash FROM " + table + " ORDER BY username");
        ASSERT_EQ(digests.size(), 2u);
        EXPECT_TRUE(PinDigest::verify(QStringLiteral("7391"),
                                      QString::fromStdString(digests[0][0].value_or("")))
                        .matches);
        // At version 0 this account had no PIN, so there is nothing to digest. At version 20 it
        // had a plain PIN and a digest, and the unchanged text shows that the digest was kept and
        // not made anew from the PIN.
        EXPECT_EQ(digests[1][0],
                  c.version == 0 ? std::nullopt : std::optional<std::string>("kept-digest"));
      });
}

}  // namespace
}  // namespace velmorant
