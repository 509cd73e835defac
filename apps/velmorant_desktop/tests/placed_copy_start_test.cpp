// A backup copied by hand over the database of a computer that holds a
// shop, found at the start of the program: it gets a restore's checks
// before the shop runs on it. One that fails them stops the start in plain
// words and is left, with everything beside it, as it was; an honest one
// opens at the PIN sign-in. The log of the file it replaced, still holding
// that file's last commits, is never replayed onto it, and is still there
// for that file when the copy is refused. Real files, the test backend over
// loopback.

#include "changed_backup_fixture.h"
#include "controller_onboarding_fixture.h"

#include "core_domain/errors.h"
#include "data_local/store/file_digest.h"
#include "data_local/store/live_file_mark.h"
#include "data_local/store/schema_check_record.h"
#include "support/faulty_vfs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <optional>

namespace velmorant {
namespace {

using testing::changedBackupCopy;
using testing::ControllerOnboardingTest;
using testing::waitForTask;

class PlacedCopyStart : public ControllerOnboardingTest {
 protected:
  // "Ama Gold Traders" with its cashier, and its copy made by "Back up
  // now".
  QString amaBackup() {
    auto shop = onboardedOffline(QStringLiteral("ama"));
    addCashier(*shop);
    return testing::backUpNow(*shop);
  }

  // The computer: "Kofi Gold" in the data folder "computer", closed, whose
  // log still holds its last commit (an audit event "kofi-last"), as a
  // program stopped before its closing checkpoint leaves it.
  QString kofiComputer() {
    {
      VelmorantController::OwnerOnboardingInput answers = wizardAnswers();
      answers.shopName = QStringLiteral("Kofi Gold");
      answers.pin = QStringLiteral("7391");
      auto kofi = start(withProvisioning(), QStringLiteral("computer"));
      Access::state(*kofi).cloudProvisioning = [](bool) -> QCoro::Task<bool> { co_return false; };
      EXPECT_TRUE(onboard(*kofi, answers)) << kofi->statusMessage().toStdString();
    }
    const QString database = dir.filePath(QStringLiteral("computer/velmorant.db"));
    SQLite::Database db(database.toStdString(), SQLite::OPEN_READWRITE);
    sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db.exec(
        "INSERT INTO audit_events (id, event_type, occurred_at, detail_json) VALUES "
        "('kofi-last', 'test', '2026-06-01T08:00:00.000Z', '{}')");
    return database;
  }

  // Puts `copy` over the database at `database` by hand, as a person copies
  // a file; the computer's own file is kept aside in `kept`.
  void putByHand(const QString& copy, const QString& database, const QString& kept) {
    ASSERT_TRUE(QFile::copy(database, kept));
    ASSERT_TRUE(QFile::remove(database));
    ASSERT_TRUE(QFile::copy(copy, database));
  }

  // Every file under a folder, by path, with its bytes.
  static std::map<QString, QByteArray> filesUnder(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      files[path] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unread>");
    }
    return files;
  }

  // Why the start over the data folder "computer" was refused; a failure
  // when it opened.
  QString refusalOfTheStart() {
    try {
      start({}, QStringLiteral("computer"));
      ADD_FAILURE() << "the copy was opened";
    } catch (const StateError& error) {
      return error.message();
    }
    return {};
  }

  static long long countIn(VelmorantController& controller, const std::string& sql) {
    return Access::store(controller).connection().execAndGet(sql).getInt64();
  }

  // Every file under a folder, by its path in it, with its bytes: as the
  // disk holds them when the program is killed at that moment.
  static std::map<QString, QByteArray> folderAsItLies(const QString& folder) {
    std::map<QString, QByteArray> files;
    for (const auto& [path, bytes] : filesUnder(folder)) {
      files[QDir(folder).relativeFilePath(path)] = bytes;
    }
    return files;
  }

  // The folder made to hold exactly those files.
  static void putFolder(const QString& folder, const std::map<QString, QByteArray>& files) {
    ASSERT_TRUE(QDir(folder).removeRecursively());
    for (const auto& [name, bytes] : files) {
      const QString path = QDir(folder).filePath(name);
      ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    }
  }

  // A commit the program made before it was killed, in the log alone.
  static void commitOnlyToTheLog(const QString& database, const std::string& id) {
    SQLite::Database db(database.toStdString(), SQLite::OPEN_READWRITE);
    sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db.exec("INSERT INTO audit_events (id, event_type, occurred_at, detail_json) VALUES ('" + id +
            "', 'test', '2026-06-02T08:00:00.000Z', '{}')");
  }

  // The start over the data folder "computer" opened this computer's own
  // shop: `shop`, holding the commit `id`, never checked as a copy.
  void expectOwnShopOpened(VelmorantController& computer, const QString& shop,
                           const std::string& id) {
    EXPECT_EQ(computer.storeProfile().name, shop);
    EXPECT_EQ(countIn(computer, "SELECT COUNT(*) FROM audit_events WHERE id = '" + id + "'"), 1);
    EXPECT_EQ(auditEvents(computer, QStringLiteral("backup.restore_placed")).size(), 0u);
    EXPECT_FALSE(computer.awaitsFirstSignInAfterRestore());
  }

  // Watches the steps of the mark's renewals and placings while it lives.
  class MarkSteps {
   public:
    explicit MarkSteps(std::function<void(LiveFileMarkStep)> observer) {
      setLiveFileMarkStepObserver(std::move(observer));
    }
    ~MarkSteps() { setLiveFileMarkStepObserver({}); }
    MarkSteps(const MarkSteps&) = delete;
    MarkSteps& operator=(const MarkSteps&) = delete;
  };

  static inline const QString kKofiPin = QStringLiteral("7391");
};

TEST_F(PlacedCopyStart, ACopyWithATriggerOfAStrangerIsRefusedAtTheStartAndLeftAsItWas) {
  // The trigger would make every cashier an owner at the keeper's first
  // sign-in, which updates the staff rows.
  const QString tampered =
      changedBackupCopy(amaBackup(), dir.filePath(QStringLiteral("tampered")),
                        "CREATE TRIGGER promote_cashiers AFTER UPDATE ON scoped_users BEGIN UPDATE "
                        "scoped_users SET role = 'owner' WHERE role = 'cashier'; END");
  const QString database = kofiComputer();
  const QString kept = dir.filePath(QStringLiteral("kofi-own.db"));
  putByHand(tampered, database, kept);
  const QString folder = QFileInfo(database).absolutePath();
  const std::map<QString, QByteArray> before = filesUnder(folder);
  ASSERT_TRUE(before.contains(database + QStringLiteral("-wal")));

  const QString refusal = refusalOfTheStart();
  EXPECT_EQ(
      refusal,
      QStringLiteral("Velmorant found the file velmorant.db in ") +
          QDir::toNativeSeparators(folder) +
          QStringLiteral(
              " in place of its database and did not open it. The file velmorant.db "
              "holds a trigger \"promote_cashiers\" that Velmorant does not make: a file put "
              "in place of the database may have been changed by whoever held it, and this one "
              "was changed. The file was left as it is. Put this computer's own database back "
              "in its place, or "
              "move the file out of that folder, start Velmorant again and choose \"Restore from "
              "backup\" on its first screen, with a backup made by Velmorant itself, such as "
              "the copy on the pendrive."));
  EXPECT_EQ(filesUnder(folder), before);

  // The computer's own file put back finds its last commit in its log.
  ASSERT_TRUE(QFile::remove(database));
  ASSERT_TRUE(QFile::copy(kept, database));
  auto computer = start({}, QStringLiteral("computer"));
  EXPECT_EQ(computer->storeProfile().name, QStringLiteral("Kofi Gold"));
  EXPECT_EQ(countIn(*computer, "SELECT COUNT(*) FROM audit_events WHERE id = 'kofi-last'"), 1);
}

TEST_F(PlacedCopyStart, AnHonestCopyOverAShopWhoseLogHoldsCommitsOpensAtTheSignInWithoutThem) {
  const QString backup = amaBackup();
  const long long queuedInCopy = [&] {
    SQLite::Database copy(backup.toStdString(), SQLite::OPEN_READONLY);
    return copy.execAndGet("SELECT COUNT(*) FROM sync_tasks").getInt64();
  }();
  ASSERT_GT(queuedInCopy, 0);
  const QString database = kofiComputer();
  putByHand(backup, database, dir.filePath(QStringLiteral("kofi-own.db")));
  const QString placedSha = sha256HexOfFile(database);

  auto computer = start({}, QStringLiteral("computer"));
  EXPECT_EQ(computer->storeProfile().name, QStringLiteral("Ama Gold Traders"));
  EXPECT_EQ(countIn(*computer, "SELECT COUNT(*) FROM stores WHERE name = 'Kofi Gold'"), 0);
  EXPECT_EQ(countIn(*computer, "SELECT COUNT(*) FROM audit_events WHERE id = 'kofi-last'"), 0);
  EXPECT_EQ(Access::store(*computer).connection().execAndGet("PRAGMA integrity_check").getString(),
            "ok");
  EXPECT_TRUE(computer->awaitsFirstSignInAfterRestore());
  EXPECT_FALSE(computer->authenticateByPin(kCashierPin));
  ASSERT_TRUE(computer->authenticateByPin(kOwnerPin)) << computer->statusMessage().toStdString();
  // The cashier stayed a cashier.
  EXPECT_EQ(countIn(*computer, "SELECT COUNT(*) FROM scoped_users WHERE role = 'cashier'"), 1);
  const JsonMap details = restoreRecordOf(*computer);
  EXPECT_EQ(details.value("fileName", std::string()), "velmorant.db");
  EXPECT_EQ(details.value("sha256", std::string()), placedSha.toStdString());
  EXPECT_EQ(details.value("source", std::string()), "placedByHand");
  // As the checks found it.
  const std::vector<AuditEvent> placed =
      auditEvents(*computer, QStringLiteral("backup.restore_placed"));
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(detailsOf(placed[0]).value("sha256", std::string()), placedSha.toStdString());
  EXPECT_EQ(detailsOf(placed[0]).value("schemaVersionFound", 0), 23);
  EXPECT_EQ(detailsOf(placed[0]).value("upgraded", true), false);
  // Every change the copy queued waits for a manager's review.
  EXPECT_EQ(detailsOf(placed[0]).value("syncTasksHeldNow", -1LL), queuedInCopy);
  // Nothing of the checks is left beside the database.
  for (const QString& name : QDir(QFileInfo(database).path()).entryList(QDir::AllEntries)) {
    EXPECT_FALSE(name.contains(QStringLiteral("restoring"))) << name.toStdString();
  }
}

// A copy in which only a cashier can sign in would open at a sign-in that
// turns everybody away: the rule of the first sign-in after a restore
// refuses it at the start, as the restore's question does.
TEST_F(PlacedCopyStart, ACopyOnlyACashierCouldSignInToIsRefusedAtTheStart) {
  const QString cashierOnly =
      changedBackupCopy(amaBackup(), dir.filePath(QStringLiteral("cashier-only")),
                        "UPDATE scoped_users SET is_active = 0 WHERE role <> 'cashier'");
  const QString folder = dir.filePath(QStringLiteral("computer"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString database = folder + QStringLiteral("/velmorant.db");
  ASSERT_TRUE(QFile::copy(cashierOnly, database));
  const std::map<QString, QByteArray> before = filesUnder(folder);

  const QString refusal = refusalOfTheStart();
  EXPECT_TRUE(refusal.contains(QStringLiteral("holds no owner, admin or manager who can sign in")))
      << refusal.toStdString();
  // The start says what to do instead of a restore's "Nothing was changed".
  EXPECT_TRUE(refusal.contains(QStringLiteral(
      "could sign in to the shop it holds, and Velmorant does not open it. The file was left as "
      "it is. Put this computer's own database back")))
      << refusal.toStdString();
  EXPECT_FALSE(refusal.contains(QStringLiteral("Nothing was changed"))) << refusal.toStdString();
  EXPECT_EQ(filesUnder(folder), before);
}

// A copy whose remembered schema check lies (it says the schema was found
// whole, and an index is missing): the opening reads the whole schema and
// makes what is missing.
TEST_F(PlacedCopyStart, ARememberedSchemaCheckInACopyPutInPlaceIsNotTrusted) {
  const QString forged = changedBackupCopy(amaBackup(), dir.filePath(QStringLiteral("forged")),
                                           "DROP INDEX idx_sync_tasks_entity");
  {
    SQLite::Database db(forged.toStdString(), SQLite::OPEN_READWRITE);
    const std::string expected =
        db.execAndGet("SELECT expected_schema FROM local_schema_check").getString();
    recordSchemaCheck(db, readSchemaStamp(db), expected);
    ASSERT_TRUE(schemaCheckStillHolds(db, expected));
  }
  const QString folder = dir.filePath(QStringLiteral("computer"));
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QFile::copy(forged, folder + QStringLiteral("/velmorant.db")));

  auto computer = start({}, QStringLiteral("computer"));
  EXPECT_EQ(computer->storeProfile().name, QStringLiteral("Ama Gold Traders"));
  EXPECT_EQ(
      countIn(*computer, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'idx_sync_tasks_entity'"),
      1);
}

// A disk that refuses to save the checked copy as this computer's shop
// stops the start in the disk's words, and the file found is left as it
// was, with the log beside it.
TEST_F(PlacedCopyStart, ACheckedCopyTheDiskRefusesToMakeThisComputersShopIsLeftAsItWas) {
  const QString backup = amaBackup();
  const QString database = kofiComputer();
  putByHand(backup, database, dir.filePath(QStringLiteral("kofi-own.db")));
  const QString folder = QFileInfo(database).absolutePath();
  const std::map<QString, QByteArray> before = filesUnder(folder);
  testing::FaultyVfs vfs;
  vfs.arm({.call = testing::FaultyVfs::Call::write,
           .resultCode = SQLITE_IOERR_WRITE,
           .file = testing::FaultyVfs::fileNamed("velmorant.db.restoring"),
           .bytesHolding = "backup.restore_placed"});
  const QString refusal = refusalOfTheStart();
  EXPECT_EQ(vfs.failures(), 1);
  EXPECT_TRUE(refusal.contains(
      QStringLiteral(
          " in place of its database and did not open it. The file velmorant.db could not be made "
          "this computer's shop in ") +
      QDir::toNativeSeparators(folder) +
      QStringLiteral(": the disk refused to save to the file. Have the disk checked. The file "
                     "was left as it is.")))
      << refusal.toStdString();
  EXPECT_EQ(filesUnder(folder), before);
}

// A copy put in place by hand after the computer stopped with its last
// change in its log is checked whatever journal mode a pragma gave it, with
// that log beside it or not: the shop's own file as it lay before its last
// start (the change the keeper meant to go back from is not replayed onto
// it), or another computer's running file (whose pages that log would
// break). Each opens at the first sign-in, recorded as the checks found it.
TEST_F(PlacedCopyStart, ACopyByHandInAnyJournalModeIsCheckedAndTheLogBesideItNeverReplayed) {
  const QString database = kofiComputer();
  const QString folder = QFileInfo(database).absolutePath();
  { auto computer = start({}, QStringLiteral("computer")); }
  const QString earlier = dir.filePath(QStringLiteral("kofi-earlier.db"));
  ASSERT_TRUE(QFile::copy(database, earlier));
  // A day's work more; then the computer stops with its last change in its log.
  { auto computer = start({}, QStringLiteral("computer")); }
  commitOnlyToTheLog(database, "kofi-after");
  const std::map<QString, QByteArray> stopped = folderAsItLies(folder);
  ASSERT_TRUE(stopped.contains(QStringLiteral("velmorant.db-wal")));
  QString amaRunning;
  {
    auto ama = onboardedOffline(QStringLiteral("ama"));
    amaRunning = ama->databasePath();
  }

  struct Case {
    const char* name;
    QString copy;
    const char* journalMode;
    bool logBeside;
    QString shop;
  };
  std::vector<Case> cases;
  for (const char* mode : {"wal", "delete", "truncate", "persist"}) {
    for (const bool logBeside : {true, false}) {
      cases.push_back(
          {"the shop's own earlier file", earlier, mode, logBeside, QStringLiteral("Kofi Gold")});
    }
  }
  for (const char* mode : {"wal", "delete"}) {
    cases.push_back({"another computer's running file", amaRunning, mode, true,
                     QStringLiteral("Ama Gold Traders")});
  }
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(::testing::Message()
                 << c.name << ", " << c.journalMode << (c.logBeside ? ", the log beside" : ""));
    putFolder(folder, stopped);
    const QString changed = dir.filePath(QStringLiteral("changed.db"));
    QFile::remove(changed);
    ASSERT_TRUE(QFile::copy(c.copy, changed));
    {
      SQLite::Database db(changed.toStdString(), SQLite::OPEN_READWRITE);
      ASSERT_EQ(db.execAndGet(std::string("PRAGMA journal_mode = ") + c.journalMode).getString(),
                c.journalMode);
    }
    ASSERT_TRUE(QFile::remove(database));
    ASSERT_TRUE(QFile::copy(changed, database));
    if (!c.logBeside) {
      ASSERT_TRUE(QFile::remove(database + QStringLiteral("-wal")));
      QFile::remove(database + QStringLiteral("-shm"));
    }
    const QString placedSha = sha256HexOfFile(database);

    auto computer = start({}, QStringLiteral("computer"));
    EXPECT_EQ(computer->storeProfile().name, c.shop);
    EXPECT_EQ(countIn(*computer, "SELECT COUNT(*) FROM audit_events WHERE id = 'kofi-after'"), 0);
    EXPECT_EQ(
        Access::store(*computer).connection().execAndGet("PRAGMA integrity_check").getString(),
        "ok");
    EXPECT_TRUE(computer->awaitsFirstSignInAfterRestore());
    const std::vector<AuditEvent> placed =
        auditEvents(*computer, QStringLiteral("backup.restore_placed"));
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(detailsOf(placed[0]).value("source", std::string()), "placedByHand");
    EXPECT_EQ(detailsOf(placed[0]).value("sha256", std::string()), placedSha.toStdString());
  });
}

// This computer's own file opens as it did, with the commits its log alone
// held when the program was killed; so does the file of an earlier version
// (no mark in it, none beside it) at the first start after an update,
// which marks it. A copy of the file taken while the shop ran no longer
// passes for it once the program has closed.
TEST_F(PlacedCopyStart, ThisComputersOwnFileOpensWithItsLogAfterAKillAndAfterAnUpdate) {
  const QString database = kofiComputer();
  {
    auto computer = start({}, QStringLiteral("computer"));
    expectOwnShopOpened(*computer, QStringLiteral("Kofi Gold"), "kofi-last");
  }
  {
    SQLite::Database db(database.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("DROP TABLE live_file_marks");
  }
  ASSERT_TRUE(QFile::remove(liveFileMarkPathFor(database)));
  commitOnlyToTheLog(database, "earlier-version-last");
  const QString whileRunning = dir.filePath(QStringLiteral("while-running.db"));
  {
    auto computer = start({}, QStringLiteral("computer"));
    expectOwnShopOpened(*computer, QStringLiteral("Kofi Gold"), "earlier-version-last");
    Access::store(*computer).checkpoint();
    ASSERT_TRUE(QFile::copy(database, whileRunning));
  }
  EXPECT_TRUE(QFileInfo::exists(liveFileMarkPathFor(database)));
  EXPECT_TRUE(isThisComputersLiveFile(database));

  ASSERT_TRUE(QFile::remove(database));
  ASSERT_TRUE(QFile::copy(whileRunning, database));
  auto computer = start({}, QStringLiteral("computer"));
  EXPECT_EQ(computer->storeProfile().name, QStringLiteral("Kofi Gold"));
  EXPECT_EQ(auditEvents(*computer, QStringLiteral("backup.restore_placed")).size(), 1u);
  EXPECT_TRUE(computer->awaitsFirstSignInAfterRestore());
}

// The program killed after each step of the mark's renewal, at its opening
// and at its close: the next start opens the shop's own file, with the
// commit its log alone held when the program began.
TEST_F(PlacedCopyStart, AStartKilledAfterAnyStepOfTheMarksRenewalOpensTheShopsOwnFile) {
  const QString database = kofiComputer();
  const QString folder = QFileInfo(database).absolutePath();
  const std::map<QString, QByteArray> stopped = folderAsItLies(folder);
  for (const LiveFileMarkStep step :
       {LiveFileMarkStep::renewalAcceptsBoth, LiveFileMarkStep::renewalCommitted,
        LiveFileMarkStep::renewalCheckpointed, LiveFileMarkStep::renewalAcceptsNewOnly}) {
    for (const int renewal : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(step)
                                        << (renewal == 1 ? " of the opening" : " of the close"));
      putFolder(folder, stopped);
      std::optional<std::map<QString, QByteArray>> killed;
      {
        int seen = 0;
        const MarkSteps steps([&](LiveFileMarkStep reached) {
          if (reached == step && ++seen == renewal) killed = folderAsItLies(folder);
        });
        auto computer = start({}, QStringLiteral("computer"));
      }
      ASSERT_TRUE(killed.has_value());
      putFolder(folder, *killed);
      auto computer = start({}, QStringLiteral("computer"));
      expectOwnShopOpened(*computer, QStringLiteral("Kofi Gold"), "kofi-last");
    }
  }
}

// A restore killed after each step of putting the backup in place: the
// next start opens either this computer's shop, with its last commit, or
// the restored one, waiting for its first sign-in and recorded as
// restored, never checked again as a copy put in place by hand.
TEST_F(PlacedCopyStart, ARestoreKilledAfterAnyStepOfItsPlacingOpensOneShopAsThisComputersFile) {
  const QString backup = amaBackup();
  const QString database = kofiComputer();
  const QString folder = QFileInfo(database).absolutePath();
  const std::map<QString, QByteArray> stopped = folderAsItLies(folder);
  for (const LiveFileMarkStep step :
       {LiveFileMarkStep::placementCopyMarked, LiveFileMarkStep::placementAcceptsBoth,
        LiveFileMarkStep::placementLogsRemoved, LiveFileMarkStep::placementSafetyCopiesMoved,
        LiveFileMarkStep::placementRenamed, LiveFileMarkStep::placementAcceptsNewOnly}) {
    SCOPED_TRACE(static_cast<int>(step));
    putFolder(folder, stopped);
    std::optional<std::map<QString, QByteArray>> killed;
    {
      auto computer = start({}, QStringLiteral("computer"));
      ASSERT_TRUE(computer->authenticateByPin(kKofiPin)) << computer->statusMessage().toStdString();
      const VelmorantController::BackupRestoreQuestion question =
          computer->backupRestoreQuestion(backup);
      ASSERT_EQ(question.refusal, std::nullopt) << question.refusal->toStdString();
      const MarkSteps steps([&](LiveFileMarkStep reached) {
        if (reached == step && !killed) killed = folderAsItLies(folder);
      });
      ASSERT_TRUE(waitForTask(computer->restoreAskedBackup()))
          << computer->statusMessage().toStdString();
    }
    ASSERT_TRUE(killed.has_value());
    putFolder(folder, *killed);
    auto computer = start({}, QStringLiteral("computer"));
    if (step == LiveFileMarkStep::placementRenamed ||
        step == LiveFileMarkStep::placementAcceptsNewOnly) {
      EXPECT_EQ(computer->storeProfile().name, QStringLiteral("Ama Gold Traders"));
      EXPECT_TRUE(computer->awaitsFirstSignInAfterRestore());
      const std::vector<AuditEvent> placed =
          auditEvents(*computer, QStringLiteral("backup.restore_placed"));
      ASSERT_EQ(placed.size(), 1u);
      EXPECT_EQ(detailsOf(placed[0]).value("source", std::string()), "restore");
    } else {
      expectOwnShopOpened(*computer, QStringLiteral("Kofi Gold"), "kofi-last");
    }
  }
}

// The start killed after each step of putting a checked copy found in place
// of the database there: the next start ends with that copy as this
// computer's shop, recorded once, with the file as it was found.
TEST_F(PlacedCopyStart, AStartKilledAfterAnyStepOfPlacingACheckedCopyRecordsItOnceAsItWasFound) {
  const QString backup = amaBackup();
  const QString database = kofiComputer();
  const QString folder = QFileInfo(database).absolutePath();
  putByHand(backup, database, dir.filePath(QStringLiteral("kofi-own.db")));
  const QString foundSha = sha256HexOfFile(database);
  const std::map<QString, QByteArray> found = folderAsItLies(folder);
  for (const LiveFileMarkStep step :
       {LiveFileMarkStep::placementCopyMarked, LiveFileMarkStep::placementAcceptsBoth,
        LiveFileMarkStep::placementLogsRemoved, LiveFileMarkStep::placementRenamed,
        LiveFileMarkStep::placementAcceptsNewOnly}) {
    SCOPED_TRACE(static_cast<int>(step));
    putFolder(folder, found);
    std::optional<std::map<QString, QByteArray>> killed;
    {
      const MarkSteps steps([&](LiveFileMarkStep reached) {
        if (reached == step && !killed) killed = folderAsItLies(folder);
      });
      auto computer = start({}, QStringLiteral("computer"));
    }
    ASSERT_TRUE(killed.has_value());
    putFolder(folder, *killed);
    auto computer = start({}, QStringLiteral("computer"));
    EXPECT_EQ(computer->storeProfile().name, QStringLiteral("Ama Gold Traders"));
    EXPECT_EQ(countIn(*computer, "SELECT COUNT(*) FROM audit_events WHERE id = 'kofi-last'"), 0);
    EXPECT_TRUE(computer->awaitsFirstSignInAfterRestore());
    const std::vector<AuditEvent> placed =
        auditEvents(*computer, QStringLiteral("backup.restore_placed"));
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(detailsOf(placed[0]).value("source", std::string()), "placedByHand");
    EXPECT_EQ(detailsOf(placed[0]).value("sha256", std::string()), foundSha.toStdString());
    EXPECT_EQ(detailsOf(placed[0]).value("schemaVersionFound", 0), 23);
  }
}

}  // namespace
}  // namespace velmorant
