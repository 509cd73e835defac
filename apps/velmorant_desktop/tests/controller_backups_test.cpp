// The controller's backup runs on a real store: the start-up run, the
// scheduled run and the manual run, with the Documents folder and the
// removable drive as real temporary folders (or paths no one can create).

#include "controller_test_fixture.h"

#include "support/faulty_vfs.h"
#include "support/file_permissions.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <functional>

namespace velmorant {
namespace {

using testing::ControllerEnvironment;
using testing::ControllerTest;
using testing::forEachCase;
using testing::waitForTask;
using Status = BackupDestinationStatus;

// Names the environment variable that gives the removable drive's root. A test that sets it to a
// folder fixes the drive and bypasses the probes; an empty value stands for no drive.
const QString kDriveVariable = QString::fromLatin1(StartupBackupService::kRemovableRootVariable);

// Adds the backup folders and the check of a finished copy to the controller fixture. The
// temporary folder lasts for a whole test, so cases that start their own shop still share one
// Documents backup folder. That is why several tests move the clock between cases or compare the
// folder with an earlier listing.
class ControllerBackups : public ControllerTest {
 protected:
  // The Documents backup folder of a production terminal whose Documents
  // folder is the test's folder.
  QString documentsFolder() const {
    return dir.filePath(QStringLiteral("Velmorant/production/backups"));
  }
  // A path below a regular file: no folder can be made there, whoever runs the test.
  QString underARegularFile(const QString& rest = QStringLiteral("drive")) const {
    // Writes the same small file at each call, so repeated calls do no harm. A folder below it
    // cannot be made because a parent in the path is a file; permission bits would not do, since
    // an administrator account ignores them.
    return dir.writeFile(QStringLiteral("plain-file"), "x") + QLatin1Char('/') + rest;
  }

  // An ASSERT leaves only this helper, not the test that called it. It is there to guard the reads
  // of backupPath below, which is empty unless the copy was made.
  static void expectCopyIn(const BackupDestinationResult& result, const QString& folder) {
    ASSERT_EQ(result.status, Status::created) << result.message.value_or(QString()).toStdString();
    ASSERT_TRUE(result.backupPath.has_value());
    // Both sides are made absolute, so the comparison is between folders and not between two ways
    // of writing a path.
    EXPECT_EQ(QFileInfo(*result.backupPath).absolutePath(), QFileInfo(folder).absoluteFilePath());
    // A file in the right place is not enough: the copy must also pass the store's own integrity
    // check, which throws on failure.
    EXPECT_NO_THROW(SqliteLocalStore::verifyBackupIntegrity(*result.backupPath));
  }
};

TEST_F(ControllerBackups,
       WithoutADriveTheStartupRunCopiesToDocumentsAndSaysTheDriveNeedsAttention) {
  // No drive is named here, so the run has to look for one with the probes.
  const auto controller = start();
  EXPECT_EQ(controller->pendriveProtectionStatusLabel(), QStringLiteral("Not checked"));
  EXPECT_EQ(controller->lastProtectionTimeLabel(), QStringLiteral("Not yet"));
  EXPECT_EQ(controller->backupReadinessSummary(),
            QStringLiteral("Automatic backup has not run in this session yet."));
  // Attached after the state before the run has been read, so that signals from starting the
  // controller are not counted.
  QSignalSpy changed(controller.get(), &VelmorantController::changed);

  controller->runStartupBackups();

  ASSERT_TRUE(controller->lastBackupResult().has_value());
  const OperationalBackupResult& result = *controller->lastBackupResult();
  EXPECT_EQ(result.removable, BackupDestinationResult::noRemovableDrive());
  expectCopyIn(result.documents, documentsFolder());
  // With no copy on a drive, the last backup path is the one in Documents. When both exist the
  // drive's copy is reported, as the tests below show.
  EXPECT_EQ(controller->lastBackupPath(), result.documents.backupPath);
  EXPECT_EQ(controller->lastProtectionAt(), clock.now());
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Startup backup completed to Documents. Pendrive was not detected or "
                           "needs attention."));
  EXPECT_EQ(controller->pendriveProtectionStatusLabel(), QStringLiteral("No drive"));
  EXPECT_FALSE(controller->pendriveDetected());
  EXPECT_EQ(controller->backupReadinessSummary(),
            QStringLiteral("Documents backup is verified. Pendrive backup is not available or "
                           "still needs attention."));
  EXPECT_EQ(controller->lastProtectionTimeLabel(), QStringLiteral("just now"));
  // The run changes several values but announces them with a single signal, so a view redraws once
  // and finds them all in place.
  EXPECT_EQ(changed.size(), 1);

  // Both probes ran, each limited to 15 s, and found nothing.
  ASSERT_EQ(runner.calls().size(), 2u);
  // The order matters: powershell is asked first and wmic second, when the first has found
  // nothing.
  EXPECT_EQ(runner.calls()[0].program, QStringLiteral("powershell"));
  EXPECT_EQ(runner.calls()[1].program, QStringLiteral("wmic"));
  for (const auto& call : runner.calls()) EXPECT_EQ(call.timeLimit, std::chrono::seconds(15));

  const auto events = auditEvents(*controller, QStringLiteral("backup.startup.completed"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].entityType, QStringLiteral("store"));
  EXPECT_EQ(events[0].entityId, controller->storeProfile().id);
  // Compared as encoded text, so the key names, the status words and the absence of further keys
  // are all checked at once.
  EXPECT_EQ(json::encode(detailsOf(events[0])),
            QStringLiteral(
                R"({"documentsBackupStatus":"created","pendriveBackupStatus":"not_available"})"));
}

// Each case scripts two answers, one per probe in the order they are run. Whatever goes wrong with
// them, the Documents copy must still be made.
TEST_F(ControllerBackups, ProbesThatFailOrNeverEndCountAsNoDrive) {
  struct Case {
    const char* name;
    std::function<void(testing::RecordingProcessRunner&)> script;
  };
  forEachCase<Case>(
      {
          {"neither probe can start",
           [](auto& r) {
             r.scriptCannotStart();
             r.scriptCannotStart();
           }},
          {"both probes never end",
           [](auto& r) {
             r.scriptNeverEnds();
             r.scriptNeverEnds();
           }},
          {"only headers and blank lines",
           [](auto& r) {
             // A heading, blank lines with Windows line ends and the wmic notice that nothing was
             // found are all output that must not be taken for a drive.
             r.scriptExit(0, QStringLiteral("DeviceID\r\n\r\n"));
             r.scriptExit(0, QStringLiteral("\r\n\r\nNo Instance(s) Available.\r\n"));
           }},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // The counter lives in the lambda's capture and goes up with each case, giving shop1,
        // shop2 and so on, so no case opens the store of an earlier one.
        const auto controller = start({}, QStringLiteral("shop%1").arg(++folder));
        clock.advanceSeconds(1);  // each run its own copy name
        // Scripted after the start and just before the run, so that the answers are there for the
        // run's own probes.
        c.script(runner);
        controller->runStartupBackups();
        EXPECT_EQ(controller->pendriveProtectionStatusLabel(), QStringLiteral("No drive"));
        ASSERT_TRUE(controller->lastBackupResult().has_value());
        EXPECT_TRUE(controller->lastBackupResult()->documentsReady());
        // Both answers were used up, which shows that a first probe that fails does not keep the
        // second from being tried.
        EXPECT_FALSE(runner.hasScriptLeft());
      });
}

// Crosses the outcomes of the two destinations. They are independent, but the message is not
// symmetrical: a failed drive still gives a completed backup that needs attention, while failed
// Documents make the whole run a failure even with a verified copy on the drive.
TEST_F(ControllerBackups, TheStartupRunReportsEachDestinationsOutcome) {
  const QString drive = dir.makeDir(QStringLiteral("usb"));
  const QString driveFolder = drive + QStringLiteral("/Velmorant/production/backups");
  struct Case {
    const char* name;
    QString driveRoot;          // empty: no drive
    QString documentsOverride;  // empty: the Documents folder
    Status removable;
    Status documents;
    QString status;
    QString pendriveLabel;
    QString summary;
    // Tells which result the last backup path must come from: the drive whenever its copy was
    // made, otherwise Documents.
    bool pathIsRemovable;
  };
  const QString completedBoth =
      QStringLiteral("Startup backup completed to Documents and pendrive.");
  const QString attention = QStringLiteral(
      "Startup backup completed to Documents. Pendrive was not detected or needs attention.");
  const QString failed =
      QStringLiteral("Startup backup failed. Export a manual backup before trading.");
  forEachCase<Case>(
      {
          {"both copies",
           drive,
           {},
           Status::created,
           Status::created,
           completedBoth,
           "OK",
           "Documents and pendrive backups are verified for this session.",
           true},
          {"a drive no folder can be made on",
           underARegularFile(),
           {},
           Status::failed,
           Status::created,
           attention,
           "Failed",
           "Documents backup is verified. Pendrive backup is not available or still needs "
           "attention.",
           false},
          {"Documents cannot be written, the drive can", drive, underARegularFile("docs"),
           Status::created, Status::failed, failed, "OK",
           "Documents backup failed or is missing. Do not hand this terminal to the shop until "
           "backup succeeds.",
           true},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // Room for both up front: GCC 12 at -O2 wrongly flags the growth of a
        // one-entry list as out of bounds.
        ControllerEnvironment variables;
        variables.reserve(2);
        variables.emplace_back(kDriveVariable, c.driveRoot);
        // The override is added only if the case has one. Otherwise the variable stays unset and
        // the Documents folder is used.
        if (!c.documentsOverride.isEmpty()) {
          variables.emplace_back(QStringLiteral("VELMORANT_DOCUMENTS_BACKUPS_DIR"),
                                 c.documentsOverride);
        }
        const auto controller = start(variables, QStringLiteral("shop%1").arg(++folder));
        clock.advanceSeconds(1);  // each run its own copy name

        controller->runStartupBackups();

        // The result is read through a reference, which is enough because no second run follows in
        // the case.
        const OperationalBackupResult& result = *controller->lastBackupResult();
        EXPECT_EQ(result.removable.status, c.removable);
        EXPECT_EQ(result.documents.status, c.documents);
        // A failed destination has no path to check, so the copy is looked at only where the case
        // expects one.
        if (c.removable == Status::created) expectCopyIn(result.removable, driveFolder);
        if (c.documents == Status::created) expectCopyIn(result.documents, documentsFolder());
        EXPECT_EQ(controller->statusMessage(), c.status);
        EXPECT_EQ(controller->pendriveProtectionStatusLabel(), c.pendriveLabel);
        // Holds for the failed drive too: detected means that a drive was named or found, not that
        // a copy reached it.
        EXPECT_TRUE(controller->pendriveDetected());
        EXPECT_EQ(controller->backupReadinessSummary(), c.summary);
        EXPECT_EQ(controller->lastBackupPath(),
                  c.pathIsRemovable ? result.removable.backupPath : result.documents.backupPath);
        // The drive was named: no probe ran.
        EXPECT_TRUE(runner.calls().empty());
      });
}

TEST_F(ControllerBackups, AnUnusableDriveFailsWithTheFileSystemsTextCutAt160) {
  // The long name makes sure that the message has to be cut. The opening words take 28 characters,
  // and "/plain-file/" with the 120 letters takes 132, so naming the folder already fills 160
  // before the temporary folder's own path is counted.
  const QString root = underARegularFile(QString(120, QLatin1Char('r')));
  const auto controller = start({{kDriveVariable, root}});
  controller->runStartupBackups();
  const BackupDestinationResult& removable = controller->lastBackupResult()->removable;
  EXPECT_EQ(removable.label, QStringLiteral("Pendrive"));
  EXPECT_EQ(removable.status, Status::failed);
  ASSERT_TRUE(removable.message.has_value());
  // 160 characters of the text and the three dots.
  EXPECT_EQ(removable.message->size(), 163);
  EXPECT_TRUE(removable.message->startsWith(QStringLiteral("Could not create the folder ")));
  EXPECT_TRUE(removable.message->endsWith(QStringLiteral("...")));
}

TEST_F(ControllerBackups, AStartupRunThatCannotCompleteAsksForAManualBackup) {
  const auto controller = start();
  // Closing the store under the running controller makes the copies and the audit entry fail
  // together, which is how one message comes to carry both failures.
  Access::store(*controller).dispose();  // every copy and the audit write fail
  controller->runStartupBackups();
  // The backup's own failure, then the record's: the one does not hide the other.
  EXPECT_TRUE(controller->statusMessage().startsWith(QStringLiteral(
      "Startup backup failed. Export a manual backup before trading. The audit log could not "
      "record this: The local database ")))
      << controller->statusMessage().toStdString();
  ASSERT_TRUE(controller->lastBackupResult().has_value());
  EXPECT_EQ(controller->lastBackupResult()->documents.status, Status::failed);
  // A result exists, since the run took place, but it holds no copy and so there is no path to
  // offer.
  EXPECT_EQ(controller->lastBackupPath(), std::nullopt);
}

// The scheduled run works in the background of a shop that is trading. It must step aside for a
// long operation, obey the setting and keep its outcome out of the message the user is reading.
TEST_F(ControllerBackups, TheScheduledRunYieldsToBusyWorkAndLeavesTheStatusAlone) {
  struct Case {
    const char* name;
    bool autoBackup;
    bool busy;
    bool runs;
  };
  forEachCase<Case>(
      {
          {"automatic backup on", true, false, true},
          {"a long operation running", true, true, false},
          {"automatic backup off", false, false, false},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const auto controller = start({}, QStringLiteral("shop%1").arg(++folder));
        // Sets the flags directly in the controller's state, so no real long operation is needed
        // to make it look busy.
        VelmorantControllerState& state = Access::state(*controller);
        state.systemSettings = state.systemSettings.copyWith({.autoBackupEnabled = c.autoBackup});
        state.busy = c.busy;
        // The runner is shared by the cases and its list of calls keeps growing, so each case
        // counts from where it began.
        const std::size_t probesBefore = runner.calls().size();

        const std::optional<OperationalBackupResult> result =
            waitForTask(controller->runPeriodicAutoBackup());

        // An empty optional means that the run did not take place. A run whose copies failed would
        // still return a result.
        EXPECT_EQ(result.has_value(), c.runs);
        // Covers both outcomes: after a run the controller keeps the very result it returned, and
        // without one both sides are empty.
        EXPECT_EQ(controller->lastBackupResult(), result);
        EXPECT_EQ(controller->statusMessage(), QStringLiteral("Ready"));
        // The run made a verified copy and still leaves the protection time unset; in these tests
        // the start-up and manual runs are the ones that set it.
        EXPECT_EQ(controller->lastProtectionAt(), std::nullopt);
        EXPECT_EQ(runner.calls().size() - probesBefore, c.runs ? 2u : 0u);
        const auto events = auditEvents(*controller, QStringLiteral("backup.auto.completed"));
        // The log belongs to the shop started for this case, so the count is not raised by entries
        // of earlier cases.
        ASSERT_EQ(events.size(), c.runs ? 1u : 0u);
        if (c.runs) {
          EXPECT_EQ(controller->lastBackupPath(), result->documents.backupPath);
          // The scheduled run's entry has one key more than the start-up run's: whether a drive
          // was detected.
          EXPECT_EQ(json::encode(detailsOf(events[0])),
                    QStringLiteral(R"({"documentsBackupStatus":"created",)"
                                   R"("pendriveBackupStatus":"not_available",)"
                                   R"("pendriveDetected":false})"));
        }
      });
}

// A read of the shop's file that the disk refuses while its copy is made,
// at the start-up, the scheduled and the manual run: the destination's
// status names the database and says it could not be read, in the store's
// words for every read of it, not a bare "disk I/O error". No copy reaches
// the folder, nothing is stopped, and the next run makes its copy.
TEST_F(ControllerBackups, AReadOfTheShopsFileRefusedWhileItIsCopiedIsToldAsTheDatabasesRead) {
  // One entry per kind of run. The function is called twice, first with the fault in place and
  // then without it, so it must be fit to be repeated on the same controller.
  struct Case {
    const char* name;
    std::function<void(VelmorantController&)> run;
  };
  forEachCase<Case>(
      {
          {"the start-up run", [](VelmorantController& shop) { shop.runStartupBackups(); }},
          {"the scheduled run",
           [](VelmorantController& shop) { waitForTask(shop.runPeriodicAutoBackup()); }},
          {"the manual run",
           [](VelmorantController& shop) {
             waitForTask(shop.runOperationalProtectionBackupNow());
           }},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // Made before the controller because SQLite chooses the file layer when a database is
        // opened. Being declared first it is also destroyed last, after the controller that uses
        // it.
        testing::FaultyVfs vfs;
        const auto controller = start({}, QStringLiteral("shop%1").arg(++folder));
        // The manual run needs somebody who may back up; the other two run the same with or
        // without a user.
        signIn(*controller, UserRole::owner);
        VelmorantControllerState& state = Access::state(*controller);
        // The scheduled run does nothing unless this is on, and then there would be no copy for
        // the fault to hit.
        state.systemSettings = state.systemSettings.copyWith({.autoBackupEnabled = true});
        clock.advanceSeconds(1);
        // From the second case on the folder holds the copies of the cases before, so the check
        // below compares it with this listing and does not expect it to be empty.
        const QStringList before = QDir(documentsFolder()).entryList(QDir::Files);
        // A page the copy alone reads: the first of the support bundles' table.
        vfs.arm({.call = testing::FaultyVfs::Call::read,
                 .resultCode = SQLITE_IOERR_READ,
                 .file = testing::FaultyVfs::fileNamed("velmorant.db"),
                 .offset = firstPageReadFromTheFile(*controller, "support_bundle_intake_records")});

        c.run(*controller);

        vfs.disarm();
        // Exactly one read was refused. Zero would mean that the copy did not touch the chosen
        // page and the case had tested nothing.
        EXPECT_EQ(vfs.failures(), 1);
        ASSERT_TRUE(controller->lastBackupResult().has_value());
        EXPECT_EQ(controller->lastBackupResult()->documents,
                  BackupDestinationResult::failedWith(
                      QStringLiteral("Documents"),
                      QStringLiteral("The database ") + controller->databasePath() +
                          QStringLiteral(" could not be read: disk I/O error")));
        // Neither a finished copy nor a partial file under another name was left behind.
        EXPECT_EQ(QDir(documentsFolder()).entryList(QDir::Files), before);
        // A refused read during a copy must not mark the store as failed, or the shop could not go
        // on trading after a backup that went wrong.
        EXPECT_EQ(Access::store(*controller).diskFailure(), std::nullopt);

        clock.advanceSeconds(1);
        // The same kind of run on the same controller, now without the fault, has to end with a
        // verified copy.
        c.run(*controller);
        expectCopyIn(controller->lastBackupResult()->documents, documentsFolder());
      });
}

TEST_F(ControllerBackups, TheManualRunNamesEachDestinationInItsMessage) {
  const QString drive = dir.makeDir(QStringLiteral("usb"));
  // The message names the Documents folder in full but not the drive's. It opens with "complete"
  // whatever the destinations report, so the outcome has to be read from the sentences after it.
  const QString ok = QStringLiteral("Backup protection complete. Documents backup OK at ") +
                     documentsFolder() + QStringLiteral(". ");
  struct Case {
    const char* name;
    QString driveRoot;
    QString documentsOverride;
    std::function<QString()> status;
  };
  forEachCase<Case>(
      {
          {"no drive",
           {},
           {},
           [&] { return ok + QStringLiteral("Pendrive backup not available."); }},
          {"a drive", drive, {}, [&] { return ok + QStringLiteral("Pendrive backup OK."); }},
          {"an unusable drive",
           underARegularFile(),
           {},
           [&] { return ok + QStringLiteral("Pendrive backup failed."); }},
          {"Documents cannot be written",
           {},
           underARegularFile("docs"),
           [] {
             // With both destinations without a copy the run still counts as finished: it is
             // logged and its time is recorded, as the checks at the end show.
             return QStringLiteral(
                 "Backup protection complete. Documents backup failed. Pendrive backup not "
                 "available.");
           }},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // Room for both up front: GCC 12 at -O2 wrongly flags the growth of a
        // one-entry list as out of bounds.
        ControllerEnvironment variables;
        variables.reserve(2);
        // Passed on even when empty, which is how the cases without a drive are written.
        variables.emplace_back(kDriveVariable, c.driveRoot);
        if (!c.documentsOverride.isEmpty()) {
          variables.emplace_back(QStringLiteral("VELMORANT_DOCUMENTS_BACKUPS_DIR"),
                                 c.documentsOverride);
        }
        const auto controller = start(variables, QStringLiteral("shop%1").arg(++folder));
        signIn(*controller, UserRole::cashier);  // a cashier may back up by default
        clock.advanceSeconds(1);

        waitForTask(controller->runOperationalProtectionBackupNow());

        EXPECT_EQ(controller->statusMessage(), c.status());
        // The flag is raised while the run works. If it stayed up, later manual and scheduled runs
        // would refuse to start.
        EXPECT_FALSE(controller->busy());
        // Set in all four cases, also where Documents failed: it is the time of the run, not of
        // the last good copy.
        EXPECT_EQ(controller->lastProtectionAt(), clock.now());
        EXPECT_EQ(auditEvents(*controller, QStringLiteral("backup.operational.completed")).size(),
                  1u);
      });
}

// "Back up now" pressed twice at once: the clock has not moved between the
// runs, and still each run makes its own copies and reports them.
TEST_F(ControllerBackups, TwoManualRunsAtTheSameInstantBothSucceed) {
  const QString drive = dir.makeDir(QStringLiteral("usb"));
  const QString driveFolder = drive + QStringLiteral("/Velmorant/production/backups");
  const auto controller = start({{kDriveVariable, drive}});
  signIn(*controller, UserRole::cashier);
  const QString ok = QStringLiteral("Backup protection complete. Documents backup OK at ") +
                     documentsFolder() + QStringLiteral(". Pendrive backup OK.");

  // Holds copies of the results, because the controller keeps just the latest one and the second
  // run replaces the first.
  std::vector<OperationalBackupResult> runs;
  for (int press = 1; press <= 2; ++press) {
    SCOPED_TRACE(press);
    // The first run is waited for before the second starts, so the two share an instant on the
    // clock but do not overlap.
    waitForTask(controller->runOperationalProtectionBackupNow());
    EXPECT_EQ(controller->statusMessage(), ok);
    ASSERT_TRUE(controller->lastBackupResult().has_value());
    runs.push_back(*controller->lastBackupResult());
    expectCopyIn(runs.back().documents, documentsFolder());
    expectCopyIn(runs.back().removable, driveFolder);
  }

  // The names must differ although the time is the same; with equal names the second run would
  // fail or overwrite the first copy.
  EXPECT_NE(runs[0].documents.backupPath, runs[1].documents.backupPath);
  EXPECT_NE(runs[0].removable.backupPath, runs[1].removable.backupPath);
  EXPECT_EQ(controller->lastBackupPath(), runs[1].removable.backupPath);
  // Both pairs stay, the later run's name after the earlier's.
  for (const QString& folder : {documentsFolder(), driveFolder}) {
    const QStringList copies =
        QDir(folder).entryList({QStringLiteral("velmorant_backup_*.db")}, QDir::Files, QDir::Name);
    // Two files in each folder, counted by name pattern, show that the second run did not replace
    // or clear away the first one's copies.
    ASSERT_EQ(copies.size(), 2) << folder.toStdString();
    for (const QString& copy : copies) {
      EXPECT_NO_THROW(SqliteLocalStore::verifyBackupIntegrity(QDir(folder).filePath(copy)));
    }
  }
  // In name order the first run's copy comes first. Anyone who sorts the copies by name to find
  // the newest depends on this, even for two made at one instant.
  EXPECT_EQ(
      QFileInfo(*runs[0].documents.backupPath).fileName(),
      QDir(documentsFolder()).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name)[0]);
  const auto events = auditEvents(*controller, QStringLiteral("backup.operational.completed"));
  ASSERT_EQ(events.size(), 2u);
  for (const auto& event : events) {
    EXPECT_EQ(
        json::encode(detailsOf(event)),
        QStringLiteral(R"({"documentsBackupStatus":"created","pendriveBackupStatus":"created"})"));
  }
}

TEST_F(ControllerBackups, TheManualRunDoesNothingWhileBusyAndReportsARunThatFailed) {
  const auto controller = start();
  signIn(*controller, UserRole::owner);
  // The busy case comes first, so the untouched message, the empty list of probes and the empty
  // result can be checked on a fresh controller.
  Access::state(*controller).busy = true;
  waitForTask(controller->runOperationalProtectionBackupNow());
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Ready"));
  EXPECT_TRUE(runner.calls().empty());
  EXPECT_EQ(controller->lastBackupResult(), std::nullopt);

  // The flag was set by hand, so it has to be cleared by hand before the second half can run.
  Access::state(*controller).busy = false;
  // With the store closed the Documents copy and the audit entry both fail, and the message has to
  // report the one after the other.
  Access::store(*controller).dispose();
  waitForTask(controller->runOperationalProtectionBackupNow());
  EXPECT_TRUE(controller->statusMessage().startsWith(QStringLiteral(
      "Backup protection complete. Documents backup failed. Pendrive backup not available. The "
      "audit log could not record this: The local database ")))
      << controller->statusMessage().toStdString();
  // The flag has to come down after a failed run as well, or the user could not try again.
  EXPECT_FALSE(controller->busy());
  EXPECT_EQ(controller->lastProtectionAt(), clock.now());
}

// A backup holds every record and the staff PIN digests: the manual run is
// only for who may back up. The start-up and scheduled runs above run with
// nobody signed in.
TEST_F(ControllerBackups, TheManualRunNeedsTheBackupPermissionAndARefusalWritesNoCopy) {
  // Three ways to lack the permission: a permission set without it, an account that is not active
  // although its role is owner, and no account at all. All three must end in the same message and
  // the same audit entry.
  struct Case {
    const char* name;
    std::optional<UserRole> role;  // none: nobody signed in
    // Unset leaves the account without a permission set of its own, so in the owner's case it is
    // the inactive account that is refused.
    std::optional<StaffPermissionSet> permissions;
    bool active;
  };
  forEachCase<Case>(
      {
          {"an operator given only Sell", UserRole::manager,
           StaffPermissionSet{StaffPermission::sell}, true},
          {"an inactive owner", UserRole::owner, std::nullopt, false},
          {"nobody signed in", std::nullopt, std::nullopt, true},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const auto controller = start({}, QStringLiteral("shop%1").arg(++folder));
        if (c.role) {
          // The account comes back as a copy. Changing its permissions has no effect until it is
          // stored again as the current user two lines on.
          UserAccount user = signIn(*controller, *c.role, c.active);
          user.permissions = c.permissions;
          Access::state(*controller).currentUser = user;
        }
        const std::size_t probesBefore = runner.calls().size();

        waitForTask(controller->runOperationalProtectionBackupNow());

        EXPECT_EQ(controller->statusMessage(),
                  QStringLiteral("Backup protection failed: Manual backup requires "
                                 "Backup permission"));
        EXPECT_FALSE(controller->busy());
        // The Documents folder is shared by the three cases, so finding it empty in each also
        // shows that no earlier case wrote to it.
        EXPECT_TRUE(QDir(documentsFolder()).entryList(QDir::Files).isEmpty())
            << "no copy was written";
        EXPECT_EQ(runner.calls().size(), probesBefore) << "no drive was looked for";
        EXPECT_EQ(controller->lastBackupResult(), std::nullopt);
        // A refused run leaves no result and no time behind, unlike a run that was allowed and
        // then failed.
        EXPECT_EQ(controller->lastProtectionAt(), std::nullopt);
        EXPECT_TRUE(
            auditEvents(*controller, QStringLiteral("backup.operational.completed")).empty());
        const auto denied = auditEvents(*controller, QStringLiteral("access.denied"));
        ASSERT_EQ(denied.size(), 1u);
        // The refusal is recorded under the action that was tried, with the permission it would
        // have needed in the details.
        EXPECT_EQ(denied[0].entityId, QStringLiteral("manual_backup"));
        EXPECT_EQ(detailsOf(denied[0])["requiredPermission"], "backup");
      });
}

#ifndef Q_OS_WIN
// A Documents folder others may change gets no copy at any run; the start-up
// and manual runs tell the shop which folder was refused and why, the
// scheduled run keeps it in its result, and the drive still gets its copy.
TEST_F(ControllerBackups, ARefusedDocumentsFolderIsToldAtEveryRunThatTellsTheShop) {
  const QString drive = dir.makeDir(QStringLiteral("usb"));
  const QString shared = dir.makeDir(QStringLiteral("shared backups"));
  // Mode 0777 lets all users of the computer write to the folder, which is the condition for the
  // refusal. The test is left out on Windows, where these permission bits do not govern access.
  ASSERT_TRUE(testing::setPermissionBits(shared, 0777));
  const QString refusal =
      QStringLiteral("The Documents backups folder ") + shared +
      QStringLiteral(
          " may be changed by other users of this computer. Make it writable by you "
          "alone (chmod 700) or choose another folder; nothing was written there.");
  const auto controller =
      start({{kDriveVariable, drive}, {QStringLiteral("VELMORANT_DOCUMENTS_BACKUPS_DIR"), shared}});
  // Shared by the three runs below, since a refused folder must give the same result whichever run
  // meets it. It reads the controller's latest result, so call it right after a run.
  const auto expectRefused = [&] {
    ASSERT_TRUE(controller->lastBackupResult().has_value());
    const OperationalBackupResult& result = *controller->lastBackupResult();
    EXPECT_EQ(result.documents,
              BackupDestinationResult::refusedWith(QStringLiteral("Documents"), refusal));
    expectCopyIn(result.removable, drive + QStringLiteral("/Velmorant/production/backups"));
    // Hidden files are included, so a temporary file with a leading dot would be noticed too.
    EXPECT_TRUE(QDir(shared).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_EQ(controller->lastBackupPath(), result.removable.backupPath);
  };

  controller->runStartupBackups();
  expectRefused();
  EXPECT_EQ(
      controller->statusMessage(),
      QStringLiteral("Startup backup failed. Export a manual backup before trading. ") + refusal);

  clock.advanceSeconds(1);
  // The start-up run has just left its failure in the message. Putting it back to "Ready" lets the
  // check below tell whether the scheduled run wrote to it.
  Access::state(*controller).statusMessage = QStringLiteral("Ready");
  const std::optional<OperationalBackupResult> scheduled =
      waitForTask(controller->runPeriodicAutoBackup());
  // The scheduled run counts as having taken place although Documents was refused; the refusal is
  // in its result.
  ASSERT_TRUE(scheduled.has_value());
  expectRefused();
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Ready"));

  clock.advanceSeconds(1);
  // Signed in just before the manual run, the one of the three that asks for a permission.
  signIn(*controller, UserRole::cashier);
  waitForTask(controller->runOperationalProtectionBackupNow());
  expectRefused();
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Backup protection complete. Documents backup failed. Pendrive backup "
                           "OK. ") +
                refusal);
  for (const char* action :
       {"backup.startup.completed", "backup.auto.completed", "backup.operational.completed"}) {
    const auto events = auditEvents(*controller, QString::fromLatin1(action));
    ASSERT_EQ(events.size(), 1u) << action;
    // A refused folder is logged with the same word as a failed one; the reason is in the result
    // and the message, not in this entry.
    EXPECT_EQ(detailsOf(events[0])["documentsBackupStatus"], "failed") << action;
  }
}
#endif

TEST_F(ControllerBackups, TheProtectionTimeReadsInWholeUnitsSinceTheRun) {
  const auto controller = start();
  controller->runStartupBackups();
  // The test clock stands still during the run, so this is also the protection time the labels
  // count from.
  const UtcDateTime ranAt = clock.now();
  struct Case {
    std::int64_t secondsLater;
    const char* label;
  };
  // The pairs sit on both sides of each change of unit, and parts of a unit are dropped: 3599 s is
  // 59m, 86399 s is 23h, and 49 hours are 2d because two full days have passed.
  forEachCase<Case>(
      {
          {0, "just now"},
          {59, "just now"},
          {60, "1m ago"},
          {59 * 60 + 59, "59m ago"},
          {61 * 60, "1h ago"},
          {23 * 3600 + 3599, "23h ago"},
          {24 * 3600, "1d ago"},
          {49 * 3600, "2d ago"},
      },
      [&](const Case& c) {
        // Set from the time of the run and not moved on from the case before, so the cases do not
        // add up and their order does not matter.
        clock.set(ranAt.addSeconds(c.secondsLater));
        EXPECT_EQ(controller->lastProtectionTimeLabel(), QString::fromLatin1(c.label));
      });
}

TEST_F(ControllerBackups, TheFoldersAreTheConfigurationsAndJoinWithSlashes) {
  const QString drive = dir.makeDir(QStringLiteral("usb"));
  const auto controller = start({{kDriveVariable, drive}});
  EXPECT_EQ(controller->documentsBackupDirectory(), documentsFolder());
  EXPECT_EQ(controller->backupDirectory(), controller->config().resolvedBackupDirectory());
  controller->runStartupBackups();
  // The empty fallback turns an absent path into a plain failure of the check below, not an access
  // to an empty optional.
  const QString copy = controller->lastBackupPath().value_or(QString());
  EXPECT_TRUE(
      copy.startsWith(drive + QStringLiteral("/Velmorant/production/backups/velmorant_backup_")))
      << copy.toStdString();
  // Holds on Windows as well: the parts of the path are joined with forward slashes, which Qt
  // accepts on all platforms.
  EXPECT_FALSE(copy.contains(QLatin1Char('\\')));
}

}  // namespace
}  // namespace velmorant
