// A backup copied by hand over the database of a computer that holds a
// shop, found at the start of the program: it gets a restore's checks
// before the shop runs on it. One that fails them stops the start in plain
// words and is left, with everything beside it, as it was; an honest one
// opens at the PIN sign-in. The log of the file it replaced, still holding
// that file's last commits, is never replayed onto it, and is still there
// for that file when the copy is refused. Real files, the test backend over
// loopback.

#include "app/app_start.h"
#include "app/single_instance_lock.h"
#include "app/start_notice_window.h"
#include "app/velmorant_main_window.h"
#include "changed_backup_fixture.h"
#include "controller_onboarding_fixture.h"

#include "core_domain/errors.h"
#include "data_local/backup/backup_restore.h"
#include "data_local/backup/restore_staging_copy.h"
#include "data_local/store/file_digest.h"
#include "data_local/store/live_file_mark.h"
#include "data_local/store/schema_check_record.h"
#include "data_local/store/sqlite_support.h"
#include "design_system/widgets/elided_label.h"
#include "support/faulty_vfs.h"
#include "support/recording_process_runner.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QWindow>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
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

  // The data folder "computer" as a start over it leaves it when the
  // program is killed, or the power cut when `powerCut`, right after it
  // reaches `step` for the `nth` time; none when it never does.
  std::optional<std::map<QString, QByteArray>> leftByAStartStoppedAt(LiveFileMarkStep step, int nth,
                                                                     bool powerCut) {
    const QString folder = dir.filePath(QStringLiteral("computer"));
    std::optional<std::map<QString, QByteArray>> left;
    testing::FaultyVfs vfs;
    vfs.keepSyncedContent();
    int seen = 0;
    const MarkSteps steps([&](LiveFileMarkStep reached) {
      if (reached != step || ++seen != nth) return;
      if (powerCut) vfs.cutPower();
      left = folderAsItLies(folder);
    });
    start({}, QStringLiteral("computer")).reset();
    return left;
  }

  // A start over the data folder "computer": the controller it opened, or
  // the words it stopped with.
  struct StartTried {
    std::unique_ptr<VelmorantController> opened;
    QString stopped;
  };
  StartTried tryStart() {
    try {
      return {start({}, QStringLiteral("computer")), QString()};
    } catch (const StateError& error) {
      return {nullptr, error.message()};
    }
  }

  // The start's words when the disk did not let it read `file` (the
  // database or the file beside it) in the data folder `folder`.
  static QString unreadAtTheStart(const QString& folder, const QString& file) {
    const QString told = QStringLiteral("The disk refused to read the file ") + file +
                         QStringLiteral(" in ") + QDir::toNativeSeparators(folder);
    const QString tail = QStringLiteral(
        " Velmorant did not open the database and changed nothing. Have the disk checked, then "
        "start Velmorant again.");
    if (file == QStringLiteral("velmorant.db")) {
      return told +
             QStringLiteral(
                 ", so Velmorant could not tell whether it is the database this "
                 "computer last ran on.") +
             tail;
    }
    return told +
           QStringLiteral(
               ", which tells whether the database velmorant.db beside it is the one "
               "this computer last ran on.") +
           tail;
  }

  // The files of a folder as it lies but SQLite's index of a log (-shm),
  // which any connection reading the log may make again.
  static std::map<QString, QByteArray> folderButLogIndex(const QString& folder) {
    std::map<QString, QByteArray> files = folderAsItLies(folder);
    std::erase_if(files, [](const auto& file) { return file.first.endsWith("-shm"); });
    return files;
  }

  // The copy put in place by hand opened as a restored shop, checked from
  // its own bytes: "Ama Gold Traders" without the commit the log of the
  // file it replaced held, that log kept beside the database.
  void expectCopyPlaced(VelmorantController& computer, const QString& database) {
    EXPECT_EQ(computer.storeProfile().name, QStringLiteral("Ama Gold Traders"));
    EXPECT_EQ(countIn(computer, "SELECT COUNT(*) FROM audit_events WHERE id = 'kofi-last'"), 0);
    EXPECT_TRUE(computer.awaitsFirstSignInAfterRestore());
    const QDir kept(replacedLogsFolderFor(database));
    const QStringList placings = kept.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(placings.size(), 1);
    EXPECT_TRUE(
        QFileInfo::exists(kept.filePath(placings[0] + QStringLiteral("/velmorant.db-wal"))));
  }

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
  EXPECT_EQ(decideLiveFile(database).answer, LiveFileAnswer::thisComputers);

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
       {LiveFileMarkStep::renewalLogCheckpointed, LiveFileMarkStep::renewalAcceptsBoth,
        LiveFileMarkStep::renewalCommitted, LiveFileMarkStep::renewalCheckpointed,
        LiveFileMarkStep::renewalAcceptsNewOnly}) {
    for (const int renewal : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(step)
                                        << (renewal == 1 ? " of the opening" : " of the close"));
      putFolder(folder, stopped);
      const std::optional<std::map<QString, QByteArray>> killed =
          leftByAStartStoppedAt(step, renewal, /*powerCut=*/false);
      ASSERT_TRUE(killed.has_value());
      putFolder(folder, *killed);
      auto computer = start({}, QStringLiteral("computer"));
      expectOwnShopOpened(*computer, QStringLiteral("Kofi Gold"), "kofi-last");
    }
  }
}

// A restore whose placing meets a read of the file beside that the disk
// fails, or is refused, killed or cut by a power failure after any of its
// steps: the next start opens either this computer's shop, with its last
// commit, or the restored one, waiting for its first sign-in and recorded
// as restored, never checked again as a copy put in place by hand. Up to
// the rename it is this computer's shop: the file beside accepts it at
// every step before, changed only from what it was read to hold whole.
TEST_F(PlacedCopyStart, ARestoreStoppedAtAnyStepOfItsPlacingOpensOneShopAsThisComputersFile) {
  const QString backup = amaBackup();
  const QString database = kofiComputer();
  const QString folder = QFileInfo(database).absolutePath();
  const std::map<QString, QByteArray> stopped = folderAsItLies(folder);
  enum class Stop { markFileUnread, refused, killed, powerCut };
  struct Case {
    Stop stop;
    LiveFileMarkStep step;
  };
  const std::vector<LiveFileMarkStep> beforeTheRename = {
      LiveFileMarkStep::placementCopyMarked, LiveFileMarkStep::placementAcceptsBoth,
      LiveFileMarkStep::placementLogsRemoved, LiveFileMarkStep::placementSafetyCopiesMoved};
  const std::vector<LiveFileMarkStep> fromTheRename = {LiveFileMarkStep::placementRenamed,
                                                       LiveFileMarkStep::placementAcceptsNewOnly};
  std::vector<Case> cases = {{Stop::markFileUnread, LiveFileMarkStep::placementAcceptsBoth}};
  for (const LiveFileMarkStep step : beforeTheRename) cases.push_back({Stop::refused, step});
  for (const Stop stop : {Stop::killed, Stop::powerCut}) {
    for (const LiveFileMarkStep step : beforeTheRename) cases.push_back({stop, step});
    for (const LiveFileMarkStep step : fromTheRename) cases.push_back({stop, step});
  }
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(::testing::Message()
                 << "stop " << static_cast<int>(c.stop) << " at step " << static_cast<int>(c.step));
    putFolder(folder, stopped);
    std::optional<std::map<QString, QByteArray>> left;
    {
      testing::FaultyVfs vfs;
      vfs.keepSyncedContent();
      auto computer = start({}, QStringLiteral("computer"));
      ASSERT_TRUE(computer->authenticateByPin(kKofiPin)) << computer->statusMessage().toStdString();
      const VelmorantController::BackupRestoreQuestion question =
          computer->backupRestoreQuestion(backup);
      ASSERT_EQ(question.refusal, std::nullopt) << question.refusal->toStdString();
      std::optional<FailingLiveFileMarkReadsForTests> markFileFails;
      if (c.stop == Stop::markFileUnread) markFileFails.emplace(1);
      const MarkSteps steps([&](LiveFileMarkStep reached) {
        if (reached != c.step || left) return;
        if (c.stop == Stop::refused) throw StateError(QStringLiteral("Refused at this step."));
        if (c.stop == Stop::powerCut) {
          if (reached == LiveFileMarkStep::placementRenamed ||
              reached == LiveFileMarkStep::placementAcceptsNewOnly) {
            vfs.noteRenamed(sqlitePath(restoreStagingPathFor(database)), sqlitePath(database));
          }
          vfs.cutPower();
        }
        if (c.stop != Stop::markFileUnread) left = folderAsItLies(folder);
      });
      const bool restored = waitForTask(computer->restoreAskedBackup());
      markFileFails.reset();
      if (c.stop == Stop::markFileUnread || c.stop == Stop::refused) {
        EXPECT_FALSE(restored);
        EXPECT_FALSE(left.has_value());
        if (c.stop == Stop::markFileUnread) {
          EXPECT_TRUE(computer->statusMessage().contains(QStringLiteral(
              "the disk refused to read the file velmorant.db.mark beside it, which tells the "
              "database this computer runs on. Have the disk checked, then restore again.")))
              << computer->statusMessage().toStdString();
        }
        // The shop opened again over its own file, whoever was at the counter.
        EXPECT_EQ(computer->storeProfile().name, QStringLiteral("Kofi Gold"));
        EXPECT_TRUE(computer->currentUser().has_value());
      } else {
        EXPECT_TRUE(restored) << computer->statusMessage().toStdString();
      }
      EXPECT_EQ(decideLiveFile(database).answer, LiveFileAnswer::thisComputers);
    }
    if (left) putFolder(folder, *left);
    auto computer = start({}, QStringLiteral("computer"));
    const bool renamed =
        std::find(fromTheRename.begin(), fromTheRename.end(), c.step) != fromTheRename.end();
    if (renamed) {
      EXPECT_EQ(computer->storeProfile().name, QStringLiteral("Ama Gold Traders"));
      EXPECT_TRUE(computer->awaitsFirstSignInAfterRestore());
      const std::vector<AuditEvent> placed =
          auditEvents(*computer, QStringLiteral("backup.restore_placed"));
      ASSERT_EQ(placed.size(), 1u);
      EXPECT_EQ(detailsOf(placed[0]).value("source", std::string()), "restore");
    } else {
      expectOwnShopOpened(*computer, QStringLiteral("Kofi Gold"), "kofi-last");
    }
  });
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
    // Whichever start placed it, this one says where the log files of the
    // file it replaced are kept.
    EXPECT_TRUE(computer->startNotice().value_or(QString()).contains(
        QDir::toNativeSeparators(replacedLogsFolderFor(database))))
        << computer->startNotice().value_or(QString()).toStdString();
  }
}

// Every read the start makes to decide whose file lies in place, failing
// once: the file beside's, each read of the main file as it lies (its
// header among them) and each read of the log a torn main file is read
// with. A read that fails decides nothing: the start stops in the disk's
// words and changes nothing, or, where SQLite takes a short read of a page
// for the end of the file and the decision reads it again, decides right. The next start decides
// right: this computer's own file opens with its log; a copy put in place
// by hand, in either journal mode with the log of the file it replaced
// beside it, is checked from its own bytes, and that log is kept, never
// replayed.
TEST_F(PlacedCopyStart, AReadTheDiskFailsDecidesNothingAndTheNextStartDecidesRight) {
  const QString backup = amaBackup();
  const QString database = kofiComputer();
  const QString folder = QFileInfo(database).absolutePath();
  const std::map<QString, QByteArray> stopped = folderAsItLies(folder);
  // A copy of the backup in a journal mode, over Kofi's file, its log beside.
  const auto copyInMode = [&](const char* mode) {
    putFolder(folder, stopped);
    const QString changed = dir.filePath(QStringLiteral("changed.db"));
    QFile::remove(changed);
    EXPECT_TRUE(QFile::copy(backup, changed));
    {
      SQLite::Database db(changed.toStdString(), SQLite::OPEN_READWRITE);
      db.exec(std::string("PRAGMA journal_mode = ") + mode);
    }
    EXPECT_TRUE(QFile::remove(database));
    EXPECT_TRUE(QFile::copy(changed, database));
    return folderAsItLies(folder);
  };
  // Kofi's file torn by a power cut during a checkpoint: its first page,
  // whose whole form its log holds, written over.
  const auto torn = [&] {
    putFolder(folder, stopped);
    {
      SQLite::Database db(database.toStdString(), SQLite::OPEN_READWRITE);
      sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      db.exec("CREATE TABLE torn_page_test (id INTEGER)");
    }
    QFile file(database);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_TRUE(file.seek(100));
    file.write(QByteArray(512, '\x5a'));
    file.close();
    return folderAsItLies(folder);
  };
  struct Case {
    const char* name;
    std::map<QString, QByteArray> files;
    // The files whose reads fail in turn.
    const char* reads;
    bool ownFile;
  };
  const std::vector<Case> cases = {
      {"this computer's file, its last commit in its log", stopped, "velmorant.db", true},
      {"this computer's file torn during a checkpoint, read with its log", torn(),
       "velmorant.db-wal", true},
      {"a copy by hand in write-ahead mode, the replaced file's log beside it", copyInMode("wal"),
       "velmorant.db", false},
      {"a copy by hand in rollback mode, the replaced file's log beside it", copyInMode("delete"),
       "velmorant.db", false},
  };
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    putFolder(folder, c.files);
    const std::map<QString, QByteArray> unchanged = folderButLogIndex(folder);
    // The file beside, once.
    const StartTried markUnread = [&] {
      const FailingLiveFileMarkReadsForTests markFileFails(1);
      return tryStart();
    }();
    EXPECT_EQ(markUnread.opened, nullptr);
    EXPECT_EQ(markUnread.stopped, unreadAtTheStart(folder, QStringLiteral("velmorant.db.mark")));
    EXPECT_EQ(folderButLogIndex(folder), unchanged);
    // Each read of the database the decision makes, once.
    int reads = 0;
    {
      testing::FaultyVfs vfs;
      vfs.arm({.call = testing::FaultyVfs::Call::read,
               .file = testing::FaultyVfs::fileNamed(c.reads),
               .skip = INT_MAX});
      EXPECT_NE(decideLiveFile(database).answer, LiveFileAnswer::undecided);
      reads = vfs.seen();
    }
    ASSERT_GT(reads, 0);
    EXPECT_EQ(folderButLogIndex(folder), unchanged);
    for (const int resultCode : {SQLITE_IOERR_READ, SQLITE_IOERR_SHORT_READ}) {
      for (int skip = 0; skip < reads; ++skip) {
        SCOPED_TRACE(::testing::Message() << "read " << skip << ", result " << resultCode);
        putFolder(folder, c.files);
        testing::FaultyVfs vfs;
        vfs.arm({.call = testing::FaultyVfs::Call::read,
                 .resultCode = resultCode,
                 .file = testing::FaultyVfs::fileNamed(c.reads),
                 .skip = skip});
        const StartTried tried = tryStart();
        EXPECT_EQ(vfs.failures(), 1);
        if (tried.opened) {
          // SQLite read past the short read and the decision read again.
          EXPECT_EQ(resultCode, SQLITE_IOERR_SHORT_READ);
          if (c.ownFile) {
            expectOwnShopOpened(*tried.opened, QStringLiteral("Kofi Gold"), "kofi-last");
          } else {
            expectCopyPlaced(*tried.opened, database);
          }
          continue;
        }
        EXPECT_EQ(tried.stopped, unreadAtTheStart(folder, QStringLiteral("velmorant.db")));
        EXPECT_EQ(folderButLogIndex(folder), unchanged);
      }
    }
    putFolder(folder, c.files);
    auto computer = start({}, QStringLiteral("computer"));
    if (c.ownFile) {
      expectOwnShopOpened(*computer, QStringLiteral("Kofi Gold"), "kofi-last");
    } else {
      expectCopyPlaced(*computer, database);
    }
  });
}

// A file that nothing beside it vouches for, there being no file beside it
// that lists marks: this computer's own file after a kill, that file
// deleted; a shop set up the same day, its set-up still in its log alone;
// an earlier version's file; and the same changed by a stranger (a
// trigger that makes every cashier an owner, the table of marks dropped,
// write-ahead by a pragma), on this computer or on a new one whose data
// folder holds nothing else. Each is checked as its log makes it before
// anything writes to it: an honest one opens as this computer's shop,
// never as a restored one, with every change its log held, and is marked
// again; the notice says what was missing and who can sign in. A changed
// one, or one whose checks the disk stops, is refused in the start's words
// (no restore was under way), the file and its log left byte for byte.
TEST_F(PlacedCopyStart, AFileNothingBesideVouchesForIsCheckedAsItsLogMakesItFirst) {
  const QString database = kofiComputer();
  const QString folder = QFileInfo(database).absolutePath();
  const QString markFile = liveFileMarkPathFor(database);
  const std::map<QString, QByteArray> killed = folderAsItLies(folder);
  const auto withoutMarkFile = [](std::map<QString, QByteArray> files) {
    files.erase(QStringLiteral("velmorant.db.mark"));
    return files;
  };
  // Kofi's shop as it lay right after its set-up, its set-up in its log.
  const std::map<QString, QByteArray> setUpToday = [&] {
    const QString other = dir.filePath(QStringLiteral("set-up-today"));
    VelmorantController::OwnerOnboardingInput answers = wizardAnswers();
    answers.shopName = QStringLiteral("Kofi Gold");
    answers.pin = kKofiPin;
    auto kofi = start(withProvisioning(), QStringLiteral("set-up-today"));
    Access::state(*kofi).cloudProvisioning = [](bool) -> QCoro::Task<bool> { co_return false; };
    EXPECT_TRUE(onboard(*kofi, answers)) << kofi->statusMessage().toStdString();
    std::map<QString, QByteArray> files = folderAsItLies(other);
    // The main file alone holds no shop yet.
    const QString mainAlone = dir.filePath(QStringLiteral("set-up-today-main.db"));
    QFile main(mainAlone);
    EXPECT_TRUE(main.open(QIODevice::WriteOnly));
    main.write(files[QStringLiteral("velmorant.db")]);
    main.close();
    SQLite::Database alone(mainAlone.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(alone.execAndGet("SELECT COUNT(*) FROM stores").getInt(), 0);
    return files;
  }();
  // An earlier version's file: no table of marks, nothing beside it, its
  // last commit in its log; `sql` changes it first.
  const auto earlierVersion = [&](const std::string& sql) {
    putFolder(folder, withoutMarkFile(killed));
    {
      SQLite::Database db(database.toStdString(), SQLite::OPEN_READWRITE);
      db.exec("DROP TABLE live_file_marks;" + sql);
    }
    commitOnlyToTheLog(database, "earlier-last");
    return folderAsItLies(folder);
  };
  const std::string promoteCashiers =
      "CREATE TRIGGER promote_cashiers AFTER UPDATE ON scoped_users BEGIN UPDATE scoped_users "
      "SET role = 'owner' WHERE role = 'cashier'; END;";
  // Ama's backup so changed, alone in a new computer's data folder.
  const std::map<QString, QByteArray> changedBackupAlone = [&] {
    const QString changed = changedBackupCopy(amaBackup(), dir.filePath(QStringLiteral("changed")),
                                              promoteCashiers +
                                                  "DROP TABLE live_file_marks; PRAGMA "
                                                  "journal_mode = WAL;");
    QFile file(changed);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return std::map<QString, QByteArray>{{QStringLiteral("velmorant.db"), file.readAll()}};
  }();

  const QString checkedFirst =
      QStringLiteral(
          "Velmorant found no file velmorant.db.mark beside the database velmorant.db "
          "in ") +
      QDir::toNativeSeparators(folder) +
      QStringLiteral(
          " to show that it is the one this computer last ran on, checked the "
          "database first and did not open it. ");
  const QString changedRefused =
      checkedFirst +
      QStringLiteral(
          "The file velmorant.db holds a trigger \"promote_cashiers\" that Velmorant does not "
          "make: a file put in place of the database may have been changed by whoever held it, "
          "and this one was changed. The file and its log were left as they are. Put this "
          "computer's own database back in its place, or move the file out of that folder, "
          "start Velmorant again and choose \"Restore from backup\" on its first screen, with a "
          "backup made by Velmorant itself, such as the copy on the pendrive.");
  const QString missingTold =
      QStringLiteral(
          "The file velmorant.db.mark was missing beside the database velmorant.db "
          "in ") +
      QDir::toNativeSeparators(folder) +
      QStringLiteral(
          ": it shows that the database is the one this computer last ran on. The "
          "database passed every check and opens as this computer's shop, with every "
          "change it held, marked again.\n\nIts staff who can sign in:\n\u2022 "
          "Ama Mensah (admin)");
  struct Case {
    const char* name;
    std::map<QString, QByteArray> files;
    // The disk's fault while the file is checked, if any.
    std::optional<testing::FaultyVfs::Fault> fault;
    // The start's refusal; none when it opens.
    std::optional<QString> refused;
    // A commit its log alone held, which it opens with.
    const char* inTheLog;
    // What the start's notice says; none when it says nothing.
    std::optional<QString> told;
  };
  const std::vector<Case> cases = {
      {"this computer's file after a kill, the file beside it deleted", withoutMarkFile(killed),
       std::nullopt, std::nullopt, "kofi-last", missingTold},
      {"a shop set up today, its set-up in its log alone, the file beside it deleted",
       withoutMarkFile(setUpToday), std::nullopt, std::nullopt, nullptr, missingTold},
      {"an earlier version's file", earlierVersion(""), std::nullopt, std::nullopt, "earlier-last",
       std::nullopt},
      {"an earlier version's file with a stranger's trigger", earlierVersion(promoteCashiers),
       std::nullopt, changedRefused, nullptr, std::nullopt},
      {"a changed backup alone in a new computer's data folder", changedBackupAlone, std::nullopt,
       changedRefused, nullptr, std::nullopt},
      // The start stopped on this computer's own file says what to do at
      // the start; nothing was restored.
      {"this computer's file, the file beside it deleted, checked on a full disk",
       withoutMarkFile(killed),
       testing::FaultyVfs::Fault{.call = testing::FaultyVfs::Call::write,
                                 .resultCode = SQLITE_FULL,
                                 .file = testing::FaultyVfs::fileNamed("velmorant.db.restoring")},
       checkedFirst + QStringLiteral("The file velmorant.db could not be copied into ") +
           QDir::toNativeSeparators(folder) +
           QStringLiteral(": there is no room left on the disk. Free some space on it, then "
                          "start Velmorant again. The file and its log were left as they are."),
       "kofi-last", missingTold},
  };
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    putFolder(folder, c.files);
    if (c.refused) {
      {
        testing::FaultyVfs vfs;
        if (c.fault) vfs.arm(*c.fault);
        EXPECT_EQ(refusalOfTheStart(), *c.refused);
      }
      EXPECT_EQ(folderAsItLies(folder), c.files);
      if (!c.fault) return;
    }
    {
      auto computer = start({}, QStringLiteral("computer"));
      EXPECT_EQ(computer->storeProfile().name, QStringLiteral("Kofi Gold"));
      if (c.inTheLog != nullptr) {
        expectOwnShopOpened(*computer, QStringLiteral("Kofi Gold"), c.inTheLog);
      }
      EXPECT_FALSE(computer->awaitsFirstSignInAfterRestore());
      EXPECT_EQ(auditEvents(*computer, QStringLiteral("backup.restore_placed")).size(), 0u);
      EXPECT_EQ(computer->startNotice(), c.told);
      EXPECT_TRUE(computer->authenticateByPin(kKofiPin)) << computer->statusMessage().toStdString();
    }
    EXPECT_EQ(decideLiveFile(database).answer, LiveFileAnswer::thisComputers);
    EXPECT_TRUE(QFileInfo::exists(markFile));
  });

  // The program killed, or the power cut, after the file beside accepted
  // the file checked, and after each step of its first renewal: the next
  // start opens it as this computer's own, with its log.
  for (const bool powerCut : {false, true}) {
    for (const LiveFileMarkStep step :
         {LiveFileMarkStep::checkedFileAccepted, LiveFileMarkStep::renewalLogCheckpointed,
          LiveFileMarkStep::renewalAcceptsBoth, LiveFileMarkStep::renewalCommitted,
          LiveFileMarkStep::renewalCheckpointed, LiveFileMarkStep::renewalAcceptsNewOnly}) {
      SCOPED_TRACE(::testing::Message()
                   << "step " << static_cast<int>(step) << (powerCut ? ", power cut" : ", killed"));
      putFolder(folder, withoutMarkFile(killed));
      const std::optional<std::map<QString, QByteArray>> left =
          leftByAStartStoppedAt(step, 1, powerCut);
      ASSERT_TRUE(left.has_value());
      putFolder(folder, *left);
      auto computer = start({}, QStringLiteral("computer"));
      expectOwnShopOpened(*computer, QStringLiteral("Kofi Gold"), "kofi-last");
    }
  }
}

// A copy put in place by hand that passes its checks opens at the sign-in,
// and the start's notice, over the main window, says what became of it:
// where the log files of the file it replaced are kept, never applied, and
// who can sign in to it now, in the restore question's words, with the
// admin its set-up made in the place of the keeper restoring: a copy whose
// cashier was made an owner and whose admin was switched off says she
// cannot. Close closes the notice alone.
TEST_F(PlacedCopyStart, TheStartsNoticeOfACopyByHandNamesWhoCanSignInToItNow) {
  const QString backup = amaBackup();
  const QString database = kofiComputer();
  const QString folder = QFileInfo(database).absolutePath();
  const std::map<QString, QByteArray> stopped = folderAsItLies(folder);
  struct Case {
    const char* name;
    std::string changed;
    QString signIn;
  };
  testing::forEachCase<Case>(
      {
          {"an honest copy", "", QStringLiteral("\u2022 Ama Mensah (admin)")},
          {"a copy whose cashier is an owner and whose admin is switched off",
           "UPDATE scoped_users SET role = 'owner', permissions_json = (SELECT permissions_json "
           "FROM scoped_users WHERE role = 'admin') WHERE role = 'cashier'; UPDATE scoped_users "
           "SET is_active = 0 WHERE role = 'admin';",
           QStringLiteral("\u2022 Kwame Cashier (owner)\n\nYou, Ama Mensah, cannot sign in to "
                          "the restored shop: your account in this backup is switched off. After "
                          "the restore you can no longer sign in on this computer; only those "
                          "named above can.")},
          {"a copy whose cashier is an owner and whose admin's account was removed",
           "UPDATE scoped_users SET role = 'owner', permissions_json = (SELECT permissions_json "
           "FROM scoped_users WHERE role = 'admin') WHERE role = 'cashier'; DELETE FROM "
           "scoped_users WHERE role = 'admin';",
           QStringLiteral("\u2022 Kwame Cashier (owner)\n\nThe admin who set up the shop cannot "
                          "sign in to the restored shop: this backup holds no account of theirs. "
                          "Only those named above can.")},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        putFolder(folder, stopped);
        const QString copy =
            c.changed.empty()
                ? backup
                : changedBackupCopy(backup, dir.filePath(QStringLiteral("changed")), c.changed);
        ASSERT_TRUE(QFile::remove(database));
        ASSERT_TRUE(QFile::copy(copy, database));
        QDir(replacedLogsFolderFor(database)).removeRecursively();

        testing::RecordingProgramExit programExit;
        const quint16 port = [] {
          SingleInstanceLock probe(0);
          EXPECT_TRUE(probe.acquire());
          return probe.port();
        }();
        AppStart app({.programExit = programExit,
                      .processRunner = runner,
                      .lockPort = port,
                      .readConfig = [&] { return configFor({}, QStringLiteral("computer")); }});
        ASSERT_EQ(app.run(), AppStartOutcome::started);
        StartNoticeWindow* notice = app.noticeWindow();
        ASSERT_NE(notice, nullptr);
        const QStringList kept =
            QDir(replacedLogsFolderFor(database)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(kept.size(), 1);
        const auto* message = notice->findChild<ElidedLabel*>(QStringLiteral("startNoticeMessage"));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(
            message->text(),
            QStringLiteral("Velmorant found the file velmorant.db in ") +
                QDir::toNativeSeparators(folder) +
                QStringLiteral(
                    " in place of its database. It passed every check and opens as a restored "
                    "shop, recorded as it was found.\n\nThe log files that were beside it, left "
                    "by the file it replaced, were not applied: they are kept in ") +
                QDir::toNativeSeparators(QDir(replacedLogsFolderFor(database)).filePath(kept[0])) +
                QStringLiteral(".\n\nIts first sign-in can be made by:\n") + c.signIn);
        EXPECT_TRUE(notice->isVisible());
        // Over the main window, before anybody signs in: nothing of the shop
        // is reached until it is closed, and it stays above the window.
        EXPECT_EQ(notice->windowModality(), Qt::ApplicationModal);
        ASSERT_NE(notice->windowHandle(), nullptr);
        EXPECT_EQ(notice->windowHandle()->transientParent(), app.mainWindow()->windowHandle());
        EXPECT_TRUE(app.mainWindow()->frameGeometry().contains(notice->frameGeometry().center()));
        EXPECT_EQ(QApplication::activeModalWidget(), notice);
        notice->closeButton()->click();
        EXPECT_FALSE(notice->isVisible());
        EXPECT_TRUE(programExit.exitCodes().empty());
        EXPECT_TRUE(app.mainWindow()->isVisible());
      });
}

// A start that opens a restored shop over a file nothing beside it vouched
// for names who can make its first sign-in, and a copy put in place by hand
// is told so at every start until that sign-in: a changed backup of an
// earlier form (no table of marks, in WAL) put in a new computer's data
// folder, a backup bearing a mark of its own put there, and a shop restored
// through the question whose mark file went before its first sign-in. Its
// cashier makes no first sign-in, unless the copy made them an owner.
TEST_F(PlacedCopyStart, AStartThatOpensARestoredShopNamesWhoCanMakeItsFirstSignIn) {
  const QString backup = amaBackup();
  const QString folder = dir.filePath(QStringLiteral("newpc"));
  const QString database = QDir(folder).filePath(QStringLiteral("velmorant.db"));
  const auto putAlone = [&](const QString& copy) {
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(copy, database));
  };
  const QString placed = QStringLiteral("Velmorant found the file velmorant.db in ") +
                         QDir::toNativeSeparators(folder) +
                         QStringLiteral(
                             " in place of its database. It passed every check and opens as a "
                             "restored shop, recorded as it was found.\n\nIts first sign-in can "
                             "be made by:\n");
  struct Case {
    const char* name;
    std::function<void()> put;
    QString told;
    // Told again at the next start, before the first sign-in.
    bool toldAgain;
    bool cashierSignsIn;
  };
  testing::forEachCase<Case>(
      {
          {"a changed backup of an earlier form, its cashier made an owner",
           [&] {
             putAlone(changedBackupCopy(
                 backup, dir.filePath(QStringLiteral("changed")),
                 "UPDATE scoped_users SET role = 'owner', permissions_json = (SELECT "
                 "permissions_json FROM scoped_users WHERE role = 'admin') WHERE role = "
                 "'cashier'; DROP TABLE live_file_marks; PRAGMA journal_mode = WAL;"));
           },
           placed + QStringLiteral("\u2022 Kwame Cashier (owner)\n\u2022 Ama Mensah (admin)"), true,
           true},
          {"a backup bearing a mark of its own",
           [&] {
             putAlone(changedBackupCopy(
                 backup, dir.filePath(QStringLiteral("marked")),
                 "INSERT INTO live_file_marks (mark_id, mark, renewed_at) VALUES "
                 "('this_computer', "
                 "'0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef', "
                 "'2026-01-01T00:00:00.000Z');"));
           },
           placed + QStringLiteral("\u2022 Ama Mensah (admin)"), true, false},
          {"a shop restored through the question, its mark file gone",
           [&] {
             ASSERT_TRUE(QDir(folder).removeRecursively());
             {
               auto computer = start({}, QStringLiteral("newpc"));
               const VelmorantController::BackupRestoreQuestion question =
                   computer->backupRestoreQuestion(backup);
               ASSERT_EQ(question.refusal, std::nullopt) << question.refusal->toStdString();
               ASSERT_TRUE(waitForTask(computer->restoreAskedBackup()))
                   << computer->statusMessage().toStdString();
             }
             ASSERT_TRUE(QFile::remove(liveFileMarkPathFor(database)));
           },
           QStringLiteral("The file velmorant.db.mark was missing beside the database "
                          "velmorant.db in ") +
               QDir::toNativeSeparators(folder) +
               QStringLiteral(
                   ": it shows that the database is the one this computer last ran on. The "
                   "database passed every check and opens as the shop restored on this "
                   "computer, waiting for its first sign-in, with every change it held, marked "
                   "again.\n\nIts first sign-in can be made by:\n\u2022 Ama Mensah (admin)"),
           false, false},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        c.put();
        {
          auto computer = start({}, QStringLiteral("newpc"));
          EXPECT_TRUE(computer->awaitsFirstSignInAfterRestore());
          EXPECT_EQ(computer->startNotice(), c.told);
        }
        auto computer = start({}, QStringLiteral("newpc"));
        EXPECT_EQ(computer->startNotice(), c.toldAgain ? std::optional(c.told) : std::nullopt);
        EXPECT_EQ(computer->authenticateByPin(kCashierPin), c.cashierSignsIn);
        if (!c.cashierSignsIn) {
          EXPECT_TRUE(computer->authenticateByPin(kOwnerPin))
              << computer->statusMessage().toStdString();
        }
        computer.reset();
        computer = start({}, QStringLiteral("newpc"));
        EXPECT_FALSE(computer->awaitsFirstSignInAfterRestore());
        EXPECT_EQ(computer->startNotice(), std::nullopt);
      });
}

// A file the start's checks cannot read stops the start in the start's own
// words, none of the system's, saying what to do before starting again,
// and nothing in the data folder is changed.
TEST_F(PlacedCopyStart, AFileTheChecksCannotReadStopsTheStartInItsOwnWords) {
  const QString database = kofiComputer();
  const QString folder = QFileInfo(database).absolutePath();
  ASSERT_TRUE(QFile::remove(liveFileMarkPathFor(database)));
  const std::map<QString, QByteArray> files = folderAsItLies(folder);
  const QString found =
      QStringLiteral(
          "Velmorant found no file velmorant.db.mark beside the database velmorant.db in ") +
      QDir::toNativeSeparators(folder) +
      QStringLiteral(
          " to show that it is the one this computer last ran on, checked the database first "
          "and did not open it. The file ") +
      QDir::toNativeSeparators(database);
  const QString left = QStringLiteral(" The file and its log were left as they are.");
  struct Case {
    const char* name;
    int systemError;
    QString refused;
  };
  testing::forEachCase<Case>(
      {
          {"a read the disk fails", EIO,
           found +
               QStringLiteral(
                   " could not be read. Have the disk checked, then start Velmorant again.") +
               left},
          {"a read this user may not make", EACCES,
           found +
               QStringLiteral(" may not be read by this user of the computer. Let this user read "
                              "it, then start Velmorant again.") +
               left},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        failRestoreFileOpeningForTests(c.systemError);
        const QString refused = refusalOfTheStart();
        failRestoreFileOpeningForTests(0);
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(folderAsItLies(folder), files);
      });
}

}  // namespace
}  // namespace velmorant
