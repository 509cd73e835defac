#include "data_local/backup/backup_restore.h"
#include "core_domain/errors.h"
#include "data_local/backup/backup_manifest.h"
#include "data_local/backup/restored_device_rows.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/live_file_mark.h"
#include "data_local/store/migration_safety_snapshot.h"
#include "data_local/store/schema_check_record.h"
#include "data_local/store/sqlite_support.h"
#include "old_shop_files.h"
#include "store_test_support.h"
#include "support/faulty_vfs.h"
#include "support/file_size_limit.h"
#include "support/fixed_clock.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#endif

namespace velmorant {
namespace {

using testing::queryInt;
using testing::queryRows;
using testing::queryText;
using testing::stateErrorMessageOf;
using testing::TextRow;

// Every file and folder in a folder, hidden ones included.
QStringList entriesIn(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The shop a backup holds: "Restored Shop", its owner, a customer with a
// balance, a sale, a task queued by its terminal, and that terminal.
void seedRestoredShop(SQLite::Database& db) {
  db.exec(
      "INSERT INTO stores (id, tenant_id, branch_id, device_id, name, currency_code, country_code, "
      "time_zone) VALUES ('store-r', 'tenant-r', 'branch-r', 'dev-r', 'Restored Shop', 'GHS', "
      "'GH', 'Africa/Accra');"
      "INSERT INTO terminal_profile (device_id, device_label, provisioned_at, "
      "cloud_provisioning_status) VALUES ('dev-r', 'Till', '2026-01-01T00:00:00.000Z', 'linked');"
      "INSERT INTO scoped_users (scoped_key, user_id, username, display_name, role, tenant_id, "
      "store_id, pin_hash, is_active, permissions_json) VALUES ('k-owner', 'owner-r', 'ama', "
      "'Ama', 'owner', 'tenant-r', 'store-r', 'digest', 1, '[]');"
      "INSERT INTO gold_customers (id, tenant_id, store_id, legacy_customer_code, display_name, "
      "created_at, updated_at) VALUES ('gc-r', 'tenant-r', 'store-r', 'C1', 'Kofi', 'x', 'x');"
      "INSERT INTO sales (id, store_id, operator_id, total_amount, status, created_at) VALUES "
      "('sale-r', 'store-r', 'owner-r', 12.5, 'completed', '2026-03-01T10:00:00.000Z');"
      "INSERT INTO sync_tasks (id, entity_type, entity_id, operation, payload_json, device_id, "
      "state, created_at) VALUES ('task-r', 'sale', 'sale-r', 'upsert', "
      "'{\"deviceId\":\"dev-r\",\"total\":12.5}', 'dev-r', 'pending', "
      "'2026-03-01T10:00:00.000Z');");
}

bool startTakesAsItsOwn(const QString& databasePath) {
  return decideLiveFile(databasePath).answer == LiveFileAnswer::thisComputers;
}

// A raw edit of a copy, made on a connection of the test's own.
void editCopy(const QString& path, const std::string& sql) {
  auto db = testing::openRaw(path);
  db->exec(sql);
}

class BackupRestore : public ::testing::Test {
 protected:
  BackupRestore() {
    // The shop a backup was made of, on another computer.
    {
      SqliteLocalStore source(dir.filePath(QStringLiteral("other/velmorant.db")));
      seedRestoredShop(source.connection());
      exported = source.exportBackup(dir.filePath(QStringLiteral("usb")));
    }
    // This computer's shop, open as the program holds it.
    live = std::make_unique<SqliteLocalStore>(livePath());
    live->connection().exec(
        "INSERT INTO stores (id, tenant_id, name, currency_code, country_code, time_zone) VALUES "
        "('store-o', 'tenant-o', 'Old Shop', 'GHS', 'GH', 'Africa/Accra');"
        "INSERT INTO audit_events (id, event_type, occurred_at, detail_json) VALUES ('old-1', "
        "'test', '2026-06-01', '{}');");
  }

  QString dataFolder() const { return dir.filePath(QStringLiteral("data")); }
  QString livePath() const { return dir.filePath(QStringLiteral("data/velmorant.db")); }

  // A copy of the exported backup (with its manifest unless `withManifest`
  // is false) under `name` in a folder of copies.
  QString copyOfBackup(const QString& name, bool withManifest) const {
    const QString path = dir.filePath(QStringLiteral("given/") + name);
    QDir().mkpath(dir.filePath(QStringLiteral("given")));
    QFile::remove(path);
    QFile::copy(exported, path);
    QFile::remove(backupManifestPathFor(path));
    if (withManifest) QFile::copy(backupManifestPathFor(exported), backupManifestPathFor(path));
    return path;
  }

  // The name of the shop in the database at the live path, opened as the
  // program opens it, once SQLite finds it whole.
  QString shopAtLivePath() {
    SqliteLocalStore reopened(livePath());
    EXPECT_EQ(queryText(reopened.connection(), "PRAGMA integrity_check"), "ok");
    return QString::fromStdString(
        queryText(reopened.connection(), "SELECT name FROM stores ORDER BY id LIMIT 1")
            .value_or(""));
  }

  testing::FixedClock clock{QStringLiteral("2026-06-01T08:00:00.000Z")};
  testing::TempDataDir dir;
  QString exported;
  std::unique_ptr<SqliteLocalStore> live;
};

TEST_F(BackupRestore, AnExportedBackupIsStagedCheckedAndPutInPlaceWhole) {
  struct Case {
    bool withManifest;
  };
  testing::forEachCase<Case>({{true}, {false}}, [&](const Case& c) {
    const QString backup = copyOfBackup(QFileInfo(exported).fileName(), c.withManifest);
    const QByteArray liveBefore = dir.readFile(livePath());
    const std::unique_ptr<StagedBackupRestore> staged =
        StagedBackupRestore::stage(backup, livePath());
    const StagedBackupFacts& facts = staged->facts();
    EXPECT_EQ(facts.sourcePath, QFileInfo(backup).absoluteFilePath());
    EXPECT_EQ(facts.fileName, QFileInfo(exported).fileName());
    EXPECT_EQ(
        facts.sha256,
        QString::fromLatin1(
            QCryptographicHash::hash(dir.readFile(backup), QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(facts.fileSizeBytes, QFileInfo(backup).size());
    EXPECT_EQ(facts.checkedAgainstManifest, c.withManifest);
    EXPECT_EQ(facts.exportedAt.has_value(), c.withManifest);
    EXPECT_EQ(facts.schemaVersionFound, 23);
    EXPECT_FALSE(facts.upgraded);
    EXPECT_FALSE(facts.identityCleared);
    // The staged copy holds the backup's shop; the live file is as it was,
    // beside the staging file.
    EXPECT_EQ(queryText(staged->store().connection(), "SELECT name FROM stores"), "Restored Shop");
    EXPECT_EQ(dir.readFile(livePath()), liveBefore);
    EXPECT_TRUE(QFileInfo::exists(restoreStagingPathFor(livePath())));

    live->dispose();
    staged->placeAt(livePath());
    // Beside it, the file that makes it this computer's live file.
    EXPECT_EQ(entriesIn(dataFolder()),
              (QStringList{QStringLiteral("velmorant.db"), QStringLiteral("velmorant.db.mark")}));
    EXPECT_TRUE(startTakesAsItsOwn(livePath()));
    EXPECT_EQ(shopAtLivePath(), QStringLiteral("Restored Shop"));
    live = std::make_unique<SqliteLocalStore>(livePath());
    SQLite::Database& db = live->connection();
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM gold_customers WHERE display_name = 'Kofi'"), 1);
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM sales"), 1);
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM scoped_users WHERE role = 'owner'"), 1);
    // As the export left it: no terminal, no device, the task held.
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM terminal_profile"), 0);
    EXPECT_EQ(queryRows(db, "SELECT device_id FROM stores"),
              (std::vector<TextRow>{{std::nullopt}}));
    EXPECT_EQ(
        queryRows(db, "SELECT payload_json, device_id, requires_manager_review FROM sync_tasks"),
        (std::vector<TextRow>{
            {R"({"total":12.5,"restoredFromDeviceId":"dev-r"})", std::nullopt, "1"}}));
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM audit_events WHERE id = 'old-1'"), 0);
    EXPECT_THROW(staged->store(), StateError);
  });
}

// A file of schema version 20, made as an earlier version made it: the
// gold tables before their hardening columns, the legacy staff table.
QString writeVersion20Backup(const QString& path) {
  testing::writeOldFile(path, 20, [](SQLite::Database& db) {
    for (const char* table :
         {"stores", "users", "scoped_users", "sales", "sync_tasks", "sessions"}) {
      testing::createVersion20Table(db, table);
    }
    for (const QString& table : backupCoverageTables()) {
      testing::createVersion20Table(db, table.toStdString());
    }
    db.exec(
        "INSERT INTO stores (id, name, currency_code, country_code, time_zone) VALUES ('s20', "
        "'Version 20 Shop', 'GHS', 'GH', 'Africa/Accra');"
        "INSERT INTO users (id, username, display_name, role, pin_hash, is_active) VALUES ('u1', "
        "'ama', 'Ama', 'owner', 'digest', 1);"
        "INSERT INTO gold_customers (id, tenant_id, store_id, legacy_customer_code, display_name, "
        "created_at, updated_at) VALUES ('gc1', 'T1', 's20', 'C001', 'Ama', 'x', 'x');");
  });
  return path;
}

TEST_F(BackupRestore, AnOlderVersionIsUpgradedWithItsSafetyCopyWhichGoesIfTheRestoreDoesNot) {
  const QString backup = writeVersion20Backup(dir.filePath(QStringLiteral("usb/old.db")));
  const QString copies = dir.filePath(QStringLiteral("data/migration_backups"));
  const QString copyName = QStringLiteral("pre_migration_v20_to_v23_2026-06-01T08-00-00.000Z.db");
  const QStringList entriesBefore = entriesIn(dataFolder());
  {
    const auto staged = StagedBackupRestore::stage(backup, livePath());
    EXPECT_EQ(staged->facts().schemaVersionFound, 20);
    EXPECT_TRUE(staged->facts().upgraded);
    EXPECT_FALSE(staged->facts().checkedAgainstManifest);
    SQLite::Database& db = staged->store().connection();
    EXPECT_EQ(queryInt(db, "PRAGMA user_version"), 23);
    EXPECT_EQ(queryText(db, "SELECT display_name FROM scoped_users"), "Ama");
    // The safety copy lies with the staged file, never among the live
    // database's own.
    EXPECT_EQ(testing::filesIn(migrationBackupsFolder(restoreStagingPathFor(livePath()))),
              QStringList{copyName});
    EXPECT_FALSE(QFileInfo::exists(copies));
  }
  // Given up: neither the staging file nor its safety copy stays.
  EXPECT_EQ(entriesIn(dataFolder()), entriesBefore);

  clock.advanceSeconds(1);
  const auto staged = StagedBackupRestore::stage(backup, livePath());
  live->dispose();
  staged->placeAt(livePath());
  const QString kept = QStringLiteral("pre_migration_v20_to_v23_2026-06-01T08-00-01.000Z.db");
  EXPECT_EQ(testing::filesIn(copies), QStringList{kept});
  SqliteLocalStore reopened(livePath());
  EXPECT_EQ(
      queryRows(reopened.connection(),
                "SELECT from_version, backup_path, backup_status FROM schema_migration_events"),
      (std::vector<TextRow>{{"20", QDir(copies).filePath(kept).toStdString(), "created"}}));
  EXPECT_EQ(queryText(reopened.connection(), "SELECT name FROM stores"), "Version 20 Shop");
}

// The room a restore asks for is counted from the backup's size: the copy
// and a write-ahead log as large (and, for an older version, the safety
// copy of its upgrade), with a little for SQLite's other files. A disk with
// room for that little but not for the copy refuses it before anything is
// written.
TEST_F(BackupRestore, ABackupLargerThanTheRoomOnTheDiskIsRefusedBeforeAByteIsWritten) {
  constexpr std::int64_t kSideFilesBytes = 1 << 20;
  struct Case {
    const char* name;
    std::function<QString()> make;
    std::int64_t copies;  // of the file, that the disk must hold
  };
  testing::forEachCase<Case>(
      {
          {"a backup of this version",
           [&] { return copyOfBackup(QFileInfo(exported).fileName(), true); }, 2},
          {"an older version",
           [&] { return writeVersion20Backup(dir.filePath(QStringLiteral("usb/older.db"))); }, 3},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        const std::int64_t needed = c.copies * QFileInfo(path).size() + kSideFilesBytes;
        const QStringList entriesBefore = entriesIn(dataFolder());
        QStringList asked;
        const QString message = stateErrorMessageOf([&] {
          StagedBackupRestore::stage(path, livePath(), [&](const QString& folder) {
            asked << folder;
            return std::optional<std::int64_t>(needed - 1);
          });
        });
        EXPECT_EQ(
            message,
            QStringLiteral("There is not enough free space on the disk of ") +
                QDir::toNativeSeparators(dataFolder()) +
                QStringLiteral(" to restore this backup: it needs ") +
                QLocale::c().formattedDataSize(needed, 1, QLocale::DataSizeTraditionalFormat) +
                QStringLiteral(" and ") +
                QLocale::c().formattedDataSize(needed - 1, 1, QLocale::DataSizeTraditionalFormat) +
                QStringLiteral(" is free. Free some space on that disk, then restore "
                               "again. Nothing was changed."));
        EXPECT_EQ(asked, QStringList{dataFolder()});
        EXPECT_EQ(entriesIn(dataFolder()), entriesBefore);
        // With that much room it is staged.
        EXPECT_NO_THROW(StagedBackupRestore::stage(
            path, livePath(), [&](const QString&) { return std::optional<std::int64_t>(needed); }));
      });
}

// A file found in place of the database at the start that the disk has no
// room to check is refused in the start's words: nothing was restored.
TEST_F(BackupRestore, AFileFoundInPlaceWithoutRoomToCheckItIsRefusedInTheStartsWords) {
  live.reset();
  ASSERT_TRUE(QFile::remove(livePath()));
  ASSERT_TRUE(QFile::copy(exported, livePath()));
  const QStringList entriesBefore = entriesIn(dataFolder());
  const QString message = stateErrorMessageOf([&] {
    StagedBackupRestore::stageFoundInPlace(
        livePath(), [](const QString&) { return std::optional<std::int64_t>(1024); });
  });
  EXPECT_TRUE(message.startsWith(QStringLiteral("There is not enough free space on the disk of ") +
                                 QDir::toNativeSeparators(dataFolder()) +
                                 QStringLiteral(" to check the file velmorant.db: it needs ")))
      << message.toStdString();
  EXPECT_TRUE(message.endsWith(
      QStringLiteral(" is free. Free some space on that disk, then start Velmorant again.")))
      << message.toStdString();
  EXPECT_EQ(entriesIn(dataFolder()), entriesBefore);
}

// The data folder as it is now, put back before each run of a test.
class DataFolderCopy {
 public:
  DataFolderCopy(const QString& folder, const QString& kept) : m_folder(folder), m_kept(kept) {
    QDir().mkpath(m_kept);
    for (const QString& name : entriesIn(m_folder)) {
      QFile::copy(QDir(m_folder).filePath(name), QDir(m_kept).filePath(name));
    }
  }
  void putBack() const {
    QDir(m_folder).removeRecursively();
    QDir().mkpath(m_folder);
    for (const QString& name : entriesIn(m_kept)) {
      QFile::copy(QDir(m_kept).filePath(name), QDir(m_folder).filePath(name));
    }
  }
  // Every file's bytes, by name.
  static std::map<QString, QByteArray> bytesIn(const QString& folder) {
    std::map<QString, QByteArray> bytes;
    for (const QString& name : entriesIn(folder)) {
      QFile file(QDir(folder).filePath(name));
      bytes[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unread>");
    }
    return bytes;
  }

 private:
  QString m_folder;
  QString m_kept;
};

#ifndef Q_OS_WIN
// The program killed at any moment of a restore of an older copy, its
// safety copy taken or about to be: after the next start that copy lies
// among the live database's own only when the restored file is in place,
// where its upgrade names it, and the start finds one shop whole, as this
// computer's live file, with no upgrade recorded that its own file did not
// make.
TEST_F(BackupRestore, ARestoreOfAnOlderCopyKilledAtAnyMomentLeavesNoSafetyCopyBesideTheDatabase) {
  const QString backup = writeVersion20Backup(dir.filePath(QStringLiteral("usb/old.db")));
  const QString copies = migrationBackupsFolder(livePath());
  // This computer's file, marked as the program leaves it.
  ASSERT_TRUE(renewLiveFileMark(*live));
  live.reset();
  const DataFolderCopy pristine(dataFolder(), dir.filePath(QStringLiteral("pristine")));
  // The copy is taken a minute after the live file was made.
  clock.advanceSeconds(60);
  const auto restore = [&] {
    const auto staged = StagedBackupRestore::stage(backup, livePath());
    staged->placeAt(livePath());
  };
  // How long a restore takes here, to spread the kills over it.
  const auto started = std::chrono::steady_clock::now();
  restore();
  const auto took = std::chrono::steady_clock::now() - started;

  // The first run is killed right after the copy is staged, its safety
  // copy taken; the others at moments spread over a whole restore.
  constexpr int kKills = 12;
  for (int kill = -1; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    pristine.putBack();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        const auto staged = StagedBackupRestore::stage(backup, livePath());
        if (kill < 0) ::kill(::getpid(), SIGKILL);
        staged->placeAt(livePath());
      } catch (...) {
      }
      ::_exit(0);
    }
    if (kill >= 0) {
      std::this_thread::sleep_for(took * kill / (kKills - 3));
      ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);

    // The next start (which takes away the copy of a restore whose rename
    // never came).
    EXPECT_TRUE(startTakesAsItsOwn(livePath()));
    SqliteLocalStore reopened(livePath());
    const QStringList copiesBeside = testing::filesIn(copies);
    SQLite::Database& db = reopened.connection();
    EXPECT_EQ(queryText(db, "PRAGMA integrity_check"), "ok");
    const std::vector<TextRow> upgrades =
        queryRows(db, "SELECT backup_path FROM schema_migration_events WHERE from_version = 20");
    if (queryText(db, "SELECT name FROM stores ORDER BY id LIMIT 1") == "Version 20 Shop") {
      // Its own upgrade names its copy beside it, moved there before the
      // rename.
      ASSERT_EQ(upgrades.size(), 1u);
      ASSERT_EQ(copiesBeside.size(), 1);
      EXPECT_EQ(upgrades[0][0], QDir(copies).filePath(copiesBeside[0]).toStdString());
    } else {
      EXPECT_EQ(queryText(db, "SELECT name FROM stores ORDER BY id LIMIT 1"), "Old Shop");
      EXPECT_EQ(copiesBeside, QStringList());
      EXPECT_EQ(upgrades, std::vector<TextRow>{});
    }
    EXPECT_FALSE(QFileInfo::exists(restoreStagingFolderFor(livePath())));
  }
}
#endif

#ifndef Q_OS_WIN
// The program killed right after each step of putting a restored older
// copy in place, this computer's file marked as the program leaves it and
// its last commit still in its log, the file beside it there or deleted
// while the program ran: the next start finds as this computer's live
// file either that file, with the commit, or the restored one, with the
// safety copy its upgrade names beside it; never a safety copy of a
// restore that did not happen.
TEST_F(BackupRestore, ARestoreKilledAfterEachOfItsStepsLeavesOneShopThisComputersOwn) {
  const QString backup = writeVersion20Backup(dir.filePath(QStringLiteral("usb/old.db")));
  const QString copies = migrationBackupsFolder(livePath());
  ASSERT_TRUE(renewLiveFileMark(*live));
  live.reset();
  testing::commitOnlyToTheLog(livePath(),
                              "INSERT INTO audit_events (id, event_type, occurred_at, "
                              "detail_json) VALUES ('old-in-log', 'test', '2026-06-01', '{}')");
  const DataFolderCopy marked(dataFolder(), dir.filePath(QStringLiteral("pristine")));
  ASSERT_TRUE(QFile::remove(liveFileMarkPathFor(livePath())));
  const DataFolderCopy markFileDeleted(dataFolder(), dir.filePath(QStringLiteral("unmarked")));
  std::vector<std::pair<const DataFolderCopy*, LiveFileMarkStep>> stops;
  for (const DataFolderCopy* folder : {&marked, &markFileDeleted}) {
    for (const LiveFileMarkStep step :
         {LiveFileMarkStep::placementCopyMarked, LiveFileMarkStep::placementAcceptsBoth,
          LiveFileMarkStep::placementLogsRemoved, LiveFileMarkStep::placementSafetyCopiesMoved,
          LiveFileMarkStep::placementRenamed, LiveFileMarkStep::placementAcceptsNewOnly}) {
      stops.emplace_back(folder, step);
    }
  }
  for (const auto& stop : stops) {
    const DataFolderCopy* pristine = stop.first;
    const LiveFileMarkStep step = stop.second;
    SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(step)
                                      << (pristine == &marked ? "" : ", file beside deleted"));
    pristine->putBack();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setLiveFileMarkStepObserver([step](LiveFileMarkStep reached) {
        if (reached == step) ::kill(::getpid(), SIGKILL);
      });
      try {
        StagedBackupRestore::stage(backup, livePath())->placeAt(livePath());
      } catch (...) {
      }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const bool placed = step == LiveFileMarkStep::placementRenamed ||
                        step == LiveFileMarkStep::placementAcceptsNewOnly;
    // Before the file beside is written again, nothing vouches for the file.
    EXPECT_EQ(decideLiveFile(livePath()).answer,
              pristine == &markFileDeleted && step == LiveFileMarkStep::placementCopyMarked
                  ? LiveFileAnswer::checkFirst
                  : LiveFileAnswer::thisComputers);
    SqliteLocalStore reopened(livePath());
    SQLite::Database& db = reopened.connection();
    EXPECT_EQ(queryText(db, "PRAGMA integrity_check"), "ok");
    const QStringList copiesBeside = testing::filesIn(copies);
    if (placed) {
      EXPECT_EQ(queryText(db, "SELECT name FROM stores ORDER BY id LIMIT 1"), "Version 20 Shop");
      EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM audit_events WHERE id = 'old-in-log'"), 0);
      ASSERT_EQ(copiesBeside.size(), 1);
      EXPECT_EQ(queryText(db,
                          "SELECT backup_path FROM schema_migration_events WHERE "
                          "from_version = 20"),
                QDir(copies).filePath(copiesBeside[0]).toStdString());
    } else {
      EXPECT_EQ(queryText(db, "SELECT name FROM stores ORDER BY id LIMIT 1"), "Old Shop");
      EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM audit_events WHERE id = 'old-in-log'"), 1);
      EXPECT_EQ(copiesBeside, QStringList());
    }
    EXPECT_FALSE(QFileInfo::exists(restoreStagingFolderFor(livePath())));
  }
}
#endif

// The safety copy of a restored older copy lies beside the database, where
// its upgrade names it, before the restored file takes the database's
// place; a refusal between the two takes it back.
TEST_F(BackupRestore, TheSafetyCopyIsBesideTheDatabaseBeforeTheRenameAndGoesWithARefusal) {
  const QString backup = writeVersion20Backup(dir.filePath(QStringLiteral("usb/old.db")));
  const QString copies = migrationBackupsFolder(livePath());
  live.reset();
  struct Seen {
    QStringList copiesBeside;
    bool stagedFileThere = false;
    std::optional<std::string> namedInTheStagedFile;
  };
  const auto seenBeforeTheRename = [&](bool refuse) {
    Seen seen;
    setLiveFileMarkStepObserver([&](LiveFileMarkStep step) {
      if (step != LiveFileMarkStep::placementSafetyCopiesMoved) return;
      seen.copiesBeside = testing::filesIn(copies);
      seen.stagedFileThere = QFileInfo::exists(restoreStagingPathFor(livePath()));
      auto staged = testing::openRaw(restoreStagingPathFor(livePath()));
      seen.namedInTheStagedFile = queryText(
          *staged, "SELECT backup_path FROM schema_migration_events WHERE from_version = 20");
      if (refuse) throw StateError(QStringLiteral("refused right before the rename"));
    });
    const auto staged = StagedBackupRestore::stage(backup, livePath());
    if (refuse) {
      EXPECT_EQ(stateErrorMessageOf([&] { staged->placeAt(livePath()); }),
                QStringLiteral("refused right before the rename"));
    } else {
      staged->placeAt(livePath());
    }
    setLiveFileMarkStepObserver({});
    return seen;
  };

  const Seen refused = seenBeforeTheRename(true);
  ASSERT_EQ(refused.copiesBeside.size(), 1);
  EXPECT_TRUE(refused.stagedFileThere);
  EXPECT_EQ(testing::filesIn(copies), QStringList());
  EXPECT_TRUE(startTakesAsItsOwn(livePath()));
  EXPECT_EQ(shopAtLivePath(), QStringLiteral("Old Shop"));

  clock.advanceSeconds(1);
  const Seen placed = seenBeforeTheRename(false);
  ASSERT_EQ(placed.copiesBeside.size(), 1);
  EXPECT_TRUE(placed.stagedFileThere);
  EXPECT_EQ(placed.namedInTheStagedFile,
            QDir(copies).filePath(placed.copiesBeside[0]).toStdString());
  EXPECT_EQ(testing::filesIn(copies), placed.copiesBeside);
  EXPECT_TRUE(startTakesAsItsOwn(livePath()));
  EXPECT_EQ(shopAtLivePath(), QStringLiteral("Version 20 Shop"));
}

// A backup copied by hand over the database, beside which the log of the
// file it replaced may still hold that file's last commits, is checked as
// a backup is. One that fails the checks is refused in the same words and
// left, with that log, byte for byte: the replaced file, put back, finds
// its commits again. An honest one takes the place, and the log is never
// replayed onto it.
TEST_F(BackupRestore, ACopyFoundInPlaceOfTheDatabaseIsCheckedAndTheReplacedFilesLogNeverReplayed) {
  live.reset();
  testing::commitOnlyToTheLog(livePath(),
                              "INSERT INTO audit_events (id, event_type, occurred_at, "
                              "detail_json) VALUES ('old-in-log', 'test', '2026-06-01', '{}')");
  ASSERT_GT(QFileInfo(livePath() + QStringLiteral("-wal")).size(), 0);
  const DataFolderCopy before(dataFolder(), dir.filePath(QStringLiteral("before")));
  const auto putByHand = [&](const QString& copy) {
    before.putBack();
    QFile::remove(livePath());
    QFile::copy(copy, livePath());
  };

  const QString tampered = copyOfBackup(QStringLiteral("tampered.db"), false);
  editCopy(tampered,
           "CREATE TRIGGER promote_cashiers AFTER UPDATE ON scoped_users BEGIN UPDATE "
           "scoped_users SET role = 'owner' WHERE role = 'cashier'; END");
  putByHand(tampered);
  const std::map<QString, QByteArray> found = DataFolderCopy::bytesIn(dataFolder());
  EXPECT_EQ(stateErrorMessageOf([&] { StagedBackupRestore::stageFoundInPlace(livePath()); }),
            QStringLiteral("The backup velmorant.db holds a trigger \"promote_cashiers\" that "
                           "Velmorant does not make, so it is not restored: a backup is a file "
                           "anyone can change, and this one was changed. Choose a backup made by "
                           "Velmorant itself, such as the copy on the pendrive."));
  EXPECT_EQ(DataFolderCopy::bytesIn(dataFolder()), found);
  QFile::remove(livePath());
  QFile::copy(dir.filePath(QStringLiteral("before/velmorant.db")), livePath());
  {
    SqliteLocalStore own(livePath());
    EXPECT_EQ(queryText(own.connection(), "SELECT name FROM stores"), "Old Shop");
    EXPECT_EQ(
        queryInt(own.connection(), "SELECT COUNT(*) FROM audit_events WHERE id = 'old-in-log'"), 1);
  }

  const QString honest = copyOfBackup(QFileInfo(exported).fileName(), false);
  const QByteArray replacedLog = dir.readFile(dir.filePath(QStringLiteral("before/velmorant.db-wal")));
  // A placing refused once the log moved aside puts it back beside the
  // file, which is left as it is.
  putByHand(honest);
  {
    const auto refused = StagedBackupRestore::stageFoundInPlace(livePath());
    setLiveFileMarkStepObserver([&](LiveFileMarkStep step) {
      if (step != LiveFileMarkStep::placementSafetyCopiesMoved) return;
      EXPECT_FALSE(QFileInfo::exists(livePath() + QStringLiteral("-wal")));
      throw StateError(QStringLiteral("refused right before the rename"));
    });
    EXPECT_EQ(stateErrorMessageOf([&] { refused->placeAt(livePath()); }),
              QStringLiteral("refused right before the rename"));
    setLiveFileMarkStepObserver({});
  }
  EXPECT_EQ(dir.readFile(livePath() + QStringLiteral("-wal")), replacedLog);
  EXPECT_EQ(dir.readFile(livePath()), dir.readFile(honest));
  EXPECT_FALSE(QFileInfo::exists(replacedLogsFolderFor(livePath())));

  putByHand(honest);
  const auto staged = StagedBackupRestore::stageFoundInPlace(livePath());
  EXPECT_EQ(staged->facts().fileName, QStringLiteral("velmorant.db"));
  EXPECT_EQ(
      staged->facts().sha256,
      QString::fromLatin1(
          QCryptographicHash::hash(dir.readFile(honest), QCryptographicHash::Sha256).toHex()));
  EXPECT_FALSE(staged->facts().checkedAgainstManifest);
  staged->placeAt(livePath());
  EXPECT_EQ(entriesIn(dataFolder()),
            (QStringList{QStringLiteral("velmorant.db"), QStringLiteral("velmorant.db.mark"),
                         QStringLiteral("velmorant.db.replaced-logs")}));
  // The replaced file's log is kept, byte for byte, in a folder named by
  // the placing's UTC time.
  const QDir keptLogs(replacedLogsFolderFor(livePath()));
  EXPECT_EQ(entriesIn(keptLogs.path()), QStringList{QStringLiteral("2026-06-01T08-00-00.000Z")});
  EXPECT_EQ(entriesIn(keptLogs.filePath(QStringLiteral("2026-06-01T08-00-00.000Z"))),
            QStringList{QStringLiteral("velmorant.db-wal")});
  EXPECT_EQ(dir.readFile(keptLogs.filePath(QStringLiteral("2026-06-01T08-00-00.000Z/velmorant.db-wal"))),
            replacedLog);
  EXPECT_TRUE(startTakesAsItsOwn(livePath()));
  EXPECT_EQ(shopAtLivePath(), QStringLiteral("Restored Shop"));
  SqliteLocalStore restored(livePath());
  EXPECT_EQ(queryInt(restored.connection(), "SELECT COUNT(*) FROM audit_events"), 0);
}

// An earlier version moved a computer's rows without their keys, and a
// later save of a moved account wrote a second row beside the first: the
// file holds two rows of one account, whichever it wrote first. Moving
// them to this computer's device refuses nothing: the row the saves were
// writing takes the new key, the other keeps its own, and an ordinary row
// takes its key as before.
TEST_F(BackupRestore, TwoRowsOfOneAccountMoveToThisComputersDeviceWithoutAClash) {
  const std::string stale =
      "('t::s::b::dev-a::u1', 'u1', 'ama', 'Ama', 'owner', 't', 's', 'b', 'dev-b', 'old-digest')";
  const std::string saved =
      "('t::s::b::dev-b::u1', 'u1', 'ama', 'Ama', 'owner', 't', 's', 'b', 'dev-b', 'new-digest')";
  struct Case {
    const char* name;
    std::string rows;
  };
  testing::forEachCase<Case>(
      {{"the moved row first", stale + ", " + saved}, {"the saved row first", saved + ", " + stale}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        SQLite::Database& db = live->connection();
        db.exec(
            "DELETE FROM scoped_users; INSERT INTO scoped_users (scoped_key, user_id, username, "
            "display_name, role, tenant_id, store_id, branch_id, device_id, pin_hash) VALUES " +
            c.rows +
            ", ('t::s::b::dev-b::u2', 'u2', 'kofi', 'Kofi', 'cashier', 't', 's', 'b', 'dev-b', "
            "'kofi-digest')");
        live->runInImmediateTransaction([&] { moveDeviceRows(*live, QStringLiteral("dev-b"), QStringLiteral("dev-c")); });
        EXPECT_EQ(queryRows(db,
                            "SELECT scoped_key, device_id, pin_hash FROM scoped_users ORDER BY "
                            "scoped_key"),
                  (std::vector<TextRow>{{"t::s::b::dev-a::u1", "dev-c", "old-digest"},
                                        {"t::s::b::dev-c::u1", "dev-c", "new-digest"},
                                        {"t::s::b::dev-c::u2", "dev-c", "kofi-digest"}}));
      });
}

// A disk that refuses a write or a sync at points spread over a restore of
// an older copy (its upgrade writes the most), or that is full, is told in
// the restore's own words, never in SQLite's, each sentence ending with its
// full stop; and nothing of the restore is left in the data folder.
TEST_F(BackupRestore, EveryRefusalOfAFailingDiskIsInTheRestoresOwnWords) {
  const QString backup = writeVersion20Backup(dir.filePath(QStringLiteral("usb/old.db")));
  live.reset();
  const DataFolderCopy pristine(dataFolder(), dir.filePath(QStringLiteral("pristine")));
  QStringList sqliteWords;
  for (const int code : {SQLITE_IOERR, SQLITE_FULL, SQLITE_CORRUPT, SQLITE_NOTADB, SQLITE_CANTOPEN,
                         SQLITE_READONLY, SQLITE_NOMEM}) {
    sqliteWords << QString::fromUtf8(sqlite3_errstr(code));
  }
  struct Case {
    const char* name;
    testing::FaultyVfs::Call call;
    int resultCode;
  };
  testing::forEachCase<Case>(
      {
          {"a refused write", testing::FaultyVfs::Call::write, SQLITE_IOERR_WRITE},
          {"a full disk", testing::FaultyVfs::Call::write, SQLITE_FULL},
          {"a refused sync", testing::FaultyVfs::Call::sync, SQLITE_IOERR_FSYNC},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // The calls of one whole restore, then a fault at one in turn, at
        // most about 16 of them spread over it.
        int calls = 0;
        int step = 1;
        int refused = 0;
        for (int skip = -1; skip < calls; skip = skip < 0 ? 0 : skip + step) {
          SCOPED_TRACE(skip);
          pristine.putBack();
          testing::FaultyVfs vfs;
          vfs.arm({.call = c.call, .resultCode = c.resultCode, .skip = skip < 0 ? INT_MAX : skip});
          const QString message = stateErrorMessageOf([&] {
            const auto staged = StagedBackupRestore::stage(backup, livePath());
            staged->placeAt(livePath());
          });
          vfs.disarm();
          if (skip < 0) {
            calls = vfs.seen();
            step = std::max(1, calls / 16);
            EXPECT_EQ(message, QStringLiteral("<no state error>"));
            continue;
          }
          EXPECT_EQ(entriesIn(dataFolder()).filter(QStringLiteral("restoring")), QStringList());
          if (message == QStringLiteral("<no state error>")) continue;
          ++refused;
          for (const QString& words : sqliteWords) {
            EXPECT_FALSE(message.contains(words, Qt::CaseInsensitive)) << message.toStdString();
          }
          EXPECT_TRUE(message.endsWith(QLatin1Char('.'))) << message.toStdString();
          EXPECT_FALSE(message.contains(QStringLiteral(": ."))) << message.toStdString();
          EXPECT_EQ(testing::filesIn(migrationBackupsFolder(livePath())), QStringList());
        }
        EXPECT_GT(calls, 0);
        EXPECT_GT(refused, 0);
      });
}

// Each refusal says why in plain words, and leaves the live file byte for
// byte as it was and nothing else in its folder.
TEST_F(BackupRestore, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    std::function<QString()> make;  // the path to restore from
    QString expected;               // the start of the refusal
    FreeSpaceReader freeSpace{};
    std::optional<rlim_t> fileSizeLimit{};
  };
  const QString exportedName = QFileInfo(exported).fileName();
  const auto edited = [&](const std::string& sql) {
    return [this, sql] {
      const QString path = copyOfBackup(QStringLiteral("edited.db"), false);
      editCopy(path, sql);
      return path;
    };
  };
  const std::vector<Case> cases = {
      {"an edited copy",
       [&] {
         const QString path = copyOfBackup(exportedName, true);
         QFile file(path);
         file.open(QIODevice::ReadWrite);
         file.seek(file.size() / 2);
         const char original = file.peek(1).at(0);
         file.write(QByteArray(1, static_cast<char>(original ^ 0x5A)));
         return path;
       },
       QStringLiteral("Backup checksum does not match its manifest. The file was changed after "
                      "the backup was made")},
      {"a copy renamed away from its manifest",
       [&] {
         const QString path = copyOfBackup(QStringLiteral("renamed.db"), true);
         return path;
       },
       QStringLiteral("Backup manifest file name does not match the backup file.")},
      {"a damaged manifest",
       [&] {
         const QString path = copyOfBackup(QStringLiteral("spoiled.db"), false);
         dir.writeFile(QStringLiteral("given/spoiled.db.manifest.json"), "{\"backupFileName\": ");
         return path;
       },
       QStringLiteral("The manifest beside the backup spoiled.db is damaged")},
      {"a newer version", edited("PRAGMA user_version = 24"),
       QStringLiteral("The backup edited.db was made by a newer Velmorant (schema version 24); "
                      "this Velmorant reads schema version 23 and older.")},
      {"a file that is no database",
       [&] { return dir.writeFile(QStringLiteral("usb/note.db"), "a shopping list\n"); },
       QStringLiteral("The file note.db is not a Velmorant backup: it is not a database at all.")},
      {"another program's database",
       [&] {
         const QString path = dir.filePath(QStringLiteral("usb/other.db"));
         editCopy(path, "CREATE TABLE bookmarks (id INTEGER PRIMARY KEY, url TEXT)");
         return path;
       },
       QStringLiteral("The file other.db is not a Velmorant backup: it is a database, but not a "
                      "Velmorant shop's.")},
      {"a damaged database",
       [&] {
         QByteArray bytes = dir.readFile(exported);
         for (qsizetype i = 4096 * 2; i < bytes.size(); ++i) bytes[i] = char(0xA5);
         return dir.writeFile(QStringLiteral("usb/damaged.db"), bytes);
       },
       QStringLiteral("The backup damaged.db is damaged")},
      {"a missing file", [&] { return dir.filePath(QStringLiteral("usb/gone.db")); },
       QStringLiteral("The backup file ") + dir.filePath(QStringLiteral("usb/gone.db")) +
           QStringLiteral(" is not there any more.")},
      {"this computer's own database", [&] { return livePath(); },
       QStringLiteral("The file velmorant.db is this computer's own database, not a backup of "
                      "it.")},
      {"a folder", [&] { return dir.makeDir(QStringLiteral("usb/folder.db")); },
       QStringLiteral("The backup file ") + dir.filePath(QStringLiteral("usb/folder.db")) +
           QStringLiteral(" is a folder,")},
#ifndef Q_OS_WIN
      {"a named pipe",
       [&] {
         const QString path = dir.filePath(QStringLiteral("usb/pipe.db"));
         ::mkfifo(QFile::encodeName(path).constData(), 0600);
         return path;
       },
       QStringLiteral("The backup file ") + dir.filePath(QStringLiteral("usb/pipe.db")) +
           QStringLiteral(" is a named pipe,")},
#endif
      {"a trigger of a stranger",
       edited("CREATE TRIGGER wipe_on_sale AFTER INSERT ON sales BEGIN DELETE FROM stores; END"),
       QStringLiteral("The backup edited.db holds a trigger \"wipe_on_sale\" that Velmorant does "
                      "not make, so it is not restored")},
      {"one of the program's triggers changed",
       edited("DROP TRIGGER synced_sync_tasks_sequence_runs_after_insert; CREATE TRIGGER "
              "synced_sync_tasks_sequence_runs_after_insert AFTER INSERT ON synced_sync_tasks "
              "BEGIN DELETE FROM sales; END"),
       QStringLiteral("The backup edited.db holds a trigger "
                      "\"synced_sync_tasks_sequence_runs_after_insert\" that Velmorant does not "
                      "make")},
      {"a view", edited("CREATE VIEW shop_names AS SELECT name FROM stores"),
       QStringLiteral("The backup edited.db holds a view \"shop_names\" that Velmorant does not "
                      "make")},
      {"a table of a stranger", edited("CREATE TABLE notes (id TEXT)"),
       QStringLiteral("The backup edited.db holds a table \"notes\" that Velmorant does not "
                      "make")},
      {"an index of a stranger", edited("CREATE INDEX idx_sales_extra ON sales(total_amount)"),
       QStringLiteral("The backup edited.db holds an index \"idx_sales_extra\" that Velmorant "
                      "does not make")},
      {"too little room on the disk", [&] { return copyOfBackup(exportedName, true); },
       QStringLiteral("There is not enough free space on the disk of ") +
           QDir::toNativeSeparators(dataFolder()) +
           QStringLiteral(" to restore this backup: it needs "),
       [](const QString&) { return std::optional<std::int64_t>(1000); }},
      {"a file-size limit met while staging",
       [&] { return copyOfBackup(exportedName, true); },
       QStringLiteral("The backup could not be copied into ") +
           QDir::toNativeSeparators(dataFolder()) +
           QStringLiteral(": there is no room left on the disk."),
       {},
       8192},
  };
  const QByteArray liveBefore = dir.readFile(livePath());
  const QStringList entriesBefore = entriesIn(dataFolder());
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    const QString path = c.make();
    QString message;
    {
      std::optional<testing::FullDiskForFiles> fullDisk;
      if (c.fileSizeLimit) fullDisk.emplace(*c.fileSizeLimit);
      message = stateErrorMessageOf([&] {
        if (c.freeSpace) {
          StagedBackupRestore::stage(path, livePath(), c.freeSpace);
        } else {
          StagedBackupRestore::stage(path, livePath());
        }
      });
    }
    EXPECT_TRUE(message.startsWith(c.expected)) << message.toStdString();
    EXPECT_EQ(dir.readFile(livePath()), liveBefore);
    EXPECT_EQ(entriesIn(dataFolder()), entriesBefore);
  });
  // The room asked for is named with the room there is.
  const QString message = stateErrorMessageOf([&] {
    StagedBackupRestore::stage(copyOfBackup(exportedName, true), livePath(),
                               [](const QString&) { return std::optional<std::int64_t>(1000); });
  });
  EXPECT_TRUE(message.contains(QStringLiteral(" and 1000 bytes is free.")))
      << message.toStdString();
}

// A file found in place is checked with its log staged beside it: the room
// asked for counts the log too, and a disk that fills while the log is
// copied is told as a full disk. The file and its log are left as they are.
TEST_F(BackupRestore, AFileFoundWithItsLogNeedsRoomForItsLogToo) {
  live.reset();
  // A log far larger than the file.
  testing::commitOnlyToTheLog(livePath(),
                              "PRAGMA wal_autocheckpoint = 0; INSERT INTO audit_events (id, "
                              "event_type, occurred_at, detail_json) VALUES ('in-log', 'test', "
                              "'2026-06-01', '{\"note\": \"' || hex(zeroblob(4194304)) || "
                              "'\"}')");
  const std::int64_t fileBytes = QFileInfo(livePath()).size();
  const std::int64_t logBytes = QFileInfo(livePath() + QStringLiteral("-wal")).size();
  ASSERT_GT(logBytes, fileBytes + (2 << 20));
  const std::map<QString, QByteArray> before = DataFolderCopy::bytesIn(dataFolder());
  struct Case {
    const char* name;
    FreeSpaceReader freeSpace;
    std::optional<rlim_t> fileSizeLimit;
    QString expected;  // the start of the refusal
  };
  // What a check of the file alone asks for, and more.
  const std::int64_t roomForTheFileAlone = 2 * fileBytes + (2 << 20);
  testing::forEachCase<Case>(
      {
          {"the free space asked for",
           [&](const QString&) { return std::optional<std::int64_t>(roomForTheFileAlone); },
           std::nullopt,
           QStringLiteral("There is not enough free space on the disk of ") +
               QDir::toNativeSeparators(dataFolder()) +
               QStringLiteral(" to check the file velmorant.db: it needs ")},
          {"the disk full while the log is copied",
           {},
           static_cast<rlim_t>(fileBytes + (1 << 20)),
           QStringLiteral("The backup could not be copied into ") +
               QDir::toNativeSeparators(dataFolder()) +
               QStringLiteral(": there is no room left on the disk.")},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        QString message;
        {
          std::optional<testing::FullDiskForFiles> fullDisk;
          if (c.fileSizeLimit) fullDisk.emplace(*c.fileSizeLimit);
          message = stateErrorMessageOf([&] {
            if (c.freeSpace) {
              StagedBackupRestore::stageFoundWithItsLog(livePath(), c.freeSpace);
            } else {
              StagedBackupRestore::stageFoundWithItsLog(livePath());
            }
          });
        }
        EXPECT_TRUE(message.startsWith(c.expected)) << message.toStdString();
        EXPECT_EQ(DataFolderCopy::bytesIn(dataFolder()), before);
      });
}

// A copy may carry a remembered schema check that its schema does not
// match: the opening reads the whole schema all the same, and makes what
// is missing.
TEST_F(BackupRestore, ARememberedSchemaCheckInTheCopyIsNotTrusted) {
  const QString path = copyOfBackup(QStringLiteral("forged.db"), false);
  {
    auto db = testing::openRaw(path);
    db->exec("DROP INDEX idx_sync_tasks_entity");
    // The check as the program would remember it for the file as it is now.
    const std::string expected =
        queryText(*db, "SELECT expected_schema FROM local_schema_check").value_or("");
    ASSERT_FALSE(expected.empty());
    recordSchemaCheck(*db, readSchemaStamp(*db), expected);
    ASSERT_TRUE(schemaCheckStillHolds(*db, expected));
  }
  const auto staged = StagedBackupRestore::stage(path, livePath());
  EXPECT_EQ(queryInt(staged->store().connection(),
                     "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'idx_sync_tasks_entity'"),
            1);
}

// A copy that still carries a terminal's identity (a backup taken before an
// update, a copy of a database file) is left as an export leaves its copy.
TEST_F(BackupRestore, ACopyWithATerminalIdentityIsClearedOfIt) {
  const QString path = dir.filePath(QStringLiteral("usb/raw.db"));
  {
    SqliteLocalStore source(dir.filePath(QStringLiteral("raw/velmorant.db")));
    seedRestoredShop(source.connection());
    source.checkpoint();
    source.dispose();
    QFile::copy(dir.filePath(QStringLiteral("raw/velmorant.db")), path);
  }
  const auto staged = StagedBackupRestore::stage(path, livePath());
  EXPECT_TRUE(staged->facts().identityCleared);
  SQLite::Database& db = staged->store().connection();
  EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM terminal_profile"), 0);
  EXPECT_EQ(queryRows(db, "SELECT device_id FROM stores"), (std::vector<TextRow>{{std::nullopt}}));
  EXPECT_EQ(
      queryRows(db, "SELECT payload_json, device_id, requires_manager_review FROM sync_tasks"),
      (std::vector<TextRow>{
          {R"({"total":12.5,"restoredFromDeviceId":"dev-r"})", std::nullopt, "1"}}));
}

TEST_F(BackupRestore, LeftoversOfARestoreThatNeverEndedGoWhenTheStoreOpens) {
  const QString staging = restoreStagingPathFor(livePath());
  {
    // A restore being prepared keeps its file while the store opens.
    const auto staged =
        StagedBackupRestore::stage(copyOfBackup(QStringLiteral("a.db"), false), livePath());
    live.reset();
    live = std::make_unique<SqliteLocalStore>(livePath());
    EXPECT_TRUE(QFileInfo::exists(staging));
    EXPECT_EQ(queryText(staged->store().connection(), "SELECT name FROM stores"), "Restored Shop");
    EXPECT_EQ(stateErrorMessageOf([&] {
                StagedBackupRestore::stage(copyOfBackup(QStringLiteral("b.db"), false), livePath());
              }),
              QStringLiteral("A restore of this shop's database is being prepared already. Finish "
                             "or cancel it, then choose the backup again."));
  }
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    dir.writeFile(QStringLiteral("data/velmorant.db.restoring") + suffix, "left behind");
  }
  live.reset();
  live = std::make_unique<SqliteLocalStore>(livePath());
  EXPECT_EQ(entriesIn(dataFolder()),
            (QStringList{QStringLiteral("velmorant.db"), QStringLiteral("velmorant.db-shm"),
                         QStringLiteral("velmorant.db-wal")}));
}

// The disk fails a write or a sync at each point of a restore in turn, with
// or without the power failing right then: the live path always holds one
// whole database, the old one (with the commits its log still held) or the
// restored one (onto which that log was never replayed).
TEST_F(BackupRestore, AFaultAtAnyPointLeavesOneWholeDatabase) {
  // Marked as the program leaves its live file.
  ASSERT_TRUE(renewLiveFileMark(*live));
  live->dispose();
  // The old shop's last commit is still in its log when the restore begins.
  testing::commitOnlyToTheLog(livePath(),
                              "INSERT INTO audit_events (id, event_type, occurred_at, "
                              "detail_json) VALUES ('old-in-log', 'test', '2026-06-01', '{}')");
  ASSERT_TRUE(QFileInfo(livePath() + QStringLiteral("-wal")).size() > 0);
  const QString backup = copyOfBackup(QFileInfo(exported).fileName(), true);
  const QString pristine = dir.makeDir(QStringLiteral("pristine"));
  for (const QString& name : entriesIn(dataFolder())) {
    QFile::copy(QDir(dataFolder()).filePath(name), QDir(pristine).filePath(name));
  }
  const auto resetDataFolder = [&] {
    QDir(dataFolder()).removeRecursively();
    QDir().mkpath(dataFolder());
    for (const QString& name : entriesIn(pristine)) {
      QFile::copy(QDir(pristine).filePath(name), QDir(dataFolder()).filePath(name));
    }
  };
  // One restore with the fault armed; whether it was refused.
  struct Run {
    bool refused = false;
    int seen = 0;
    int failures = 0;
    // The restored file keeps the remembered schema check of its opening.
    bool schemaCheckRemembered = false;
  };
  const auto restore = [&](testing::FaultyVfs::Call call, int skip, bool cutPower) {
    resetDataFolder();
    testing::FaultyVfs vfs;
    vfs.keepSyncedContent();
    vfs.arm({.call = call,
             .resultCode =
                 call == testing::FaultyVfs::Call::sync ? SQLITE_IOERR_FSYNC : SQLITE_IOERR_WRITE,
             .skip = skip});
    Run run;
    std::unique_ptr<StagedBackupRestore> staged;
    try {
      staged = StagedBackupRestore::stage(backup, livePath());
      staged->placeAt(livePath());
      vfs.noteRenamed(sqlitePath(restoreStagingPathFor(livePath())), sqlitePath(livePath()));
    } catch (const StateError&) {
      run.refused = true;
    }
    run.seen = vfs.seen();
    run.failures = vfs.failures();
    vfs.disarm();
    if (cutPower) vfs.cutPower();
    staged.reset();
    // Whichever file is in place, the next start takes it as this
    // computer's own.
    EXPECT_TRUE(startTakesAsItsOwn(livePath()));
    if (!run.refused) {
      auto placed = testing::openRaw(livePath());
      run.schemaCheckRemembered =
          queryInt(*placed, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'local_schema_check'") >
              0 &&
          queryInt(*placed, "SELECT COUNT(*) FROM local_schema_check") > 0;
    }
    // What the shop finds at its next start: one whole database.
    {
      SqliteLocalStore reopened(livePath());
      SQLite::Database& db = reopened.connection();
      EXPECT_EQ(queryText(db, "PRAGMA integrity_check"), "ok");
      const auto shop = queryText(db, "SELECT name FROM stores ORDER BY id LIMIT 1");
      const long long oldCommits =
          queryInt(db, "SELECT COUNT(*) FROM audit_events WHERE id = 'old-in-log'");
      if (shop == "Old Shop") {
        EXPECT_TRUE(run.refused || cutPower);
        EXPECT_EQ(oldCommits, 1);
      } else {
        EXPECT_EQ(shop, "Restored Shop");
        EXPECT_FALSE(run.refused);
        EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM audit_events"), 0);
      }
    }
    // The next opening took away whatever the restore left.
    EXPECT_EQ(entriesIn(dataFolder()).filter(QStringLiteral("restoring")), QStringList());
    return run;
  };

  for (const auto call : {testing::FaultyVfs::Call::write, testing::FaultyVfs::Call::sync}) {
    SCOPED_TRACE(call == testing::FaultyVfs::Call::write ? "write" : "sync");
    const Run clean = restore(call, INT_MAX, /*cutPower=*/true);
    EXPECT_FALSE(clean.refused);
    EXPECT_TRUE(clean.schemaCheckRemembered);
    ASSERT_GT(clean.seen, 3);
    int refused = 0;
    for (int skip = 0; skip < clean.seen; ++skip) {
      for (const bool cutPower : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "skip " << skip << (cutPower ? ", power cut" : ""));
        const Run run = restore(call, skip, cutPower);
        EXPECT_EQ(run.failures, 1);
        if (run.refused) {
          ++refused;
        } else if (!cutPower) {
          // The one write a restore goes on without: the remembered schema
          // check of the copy's opening, a cache the next opening makes again.
          EXPECT_FALSE(run.schemaCheckRemembered);
        }
      }
    }
    // Every other fault before the rename refuses the restore.
    EXPECT_GT(refused, 2 * clean.seen - 8);
  }
}

}  // namespace
}  // namespace velmorant
