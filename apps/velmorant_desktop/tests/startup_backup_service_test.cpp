/*
 * Tests how the startup backup service picks a removable drive, copies a store to that drive and
 * to the Documents folder, and words the outcome. Probe tests queue results in a recording runner,
 * so what the service finds and which programs it starts can both be compared. Backup runs use a
 * real SQLite store inside a temporary directory, with the drive's root supplied through an
 * injected variable look-up. Each run yields one result per destination, and the text helpers turn
 * that pair into status messages, labels and audit details. The permission and link tests are
 * compiled for systems other than Windows.
 */
#include "services/startup_backup_service.h"

#include "services/app_config.h"
#include "data_local/sqlite_local_store.h"
#include "hardware/process_runner.h"

#include "support/file_permissions.h"
#include "support/fixed_clock.h"
#include "support/recording_process_runner.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcessEnvironment>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmorant {
namespace {

using namespace std::chrono_literals;
using testing::forEachCase;
using testing::RecordingProcessRunner;
using Status = BackupDestinationStatus;

const QString kPowerShell = QStringLiteral("powershell");
const QString kWmic = QStringLiteral("wmic");
// Taken from the service's own constant, so the tests follow the variable's name if it is changed
// there.
const QString kRootVariable = QString::fromLatin1(StartupBackupService::kRemovableRootVariable);
const QString kNoDrive = QStringLiteral("No removable backup drive was detected.");

// Keeps the order of the calls, so comparing the list checks which probe ran first as well as
// which ran at all.
QStringList programsCalled(const RecordingProcessRunner& runner) {
  QStringList programs;
  for (const auto& call : runner.calls()) programs << call.program;
  return programs;
}

// --- Finding the removable drive --------------------------------------------

TEST(RemovableDriveProbe, ReadsTheFirstDriveLetterOfEachProbeInTurn) {
  struct Case {
    const char* name;
    // Queues the results that the probes will receive, in call order: the first scripted result
    // goes to PowerShell, the second to wmic.
    std::function<void(RecordingProcessRunner&)> script;
    std::optional<QString> root;
    // Expected programs in starting order. A lone PowerShell entry means that its answer was
    // enough and wmic was not started.
    QStringList programs;
  };
  const QStringList both{kPowerShell, kWmic};
  forEachCase<Case>(
      {
          {"header, blank lines and a drive",
           [](auto& r) { r.scriptExit(0, QStringLiteral("DeviceID\r\n\r\n  E:  \r\nG:\r\n")); },
           QStringLiteral("E:\\"),
           {kPowerShell}},
          {"wmic's DeviceID= form after an empty PowerShell list",
           [](auto& r) {
             // Exit code 0 with no output is still no answer, so the search moves on to wmic,
             // whose DeviceID=F: line gives F:\.
             r.scriptExit(0);
             r.scriptExit(0, QStringLiteral("\r\n\r\nDeviceID=F:\r\n\r\n\r\n"));
           },
           QStringLiteral("F:\\"), both},
          {"a lower-case letter is kept as written",
           [](auto& r) { r.scriptExit(0, QStringLiteral("DeviceID\nf:\n")); },
           QStringLiteral("f:\\"),
           {kPowerShell}},
          {"DeviceID= with a lower-case letter",
           [](auto& r) {
             // A single line break has to count as an empty list; otherwise wmic would not be
             // reached and H: would be missed.
             r.scriptExit(0, QStringLiteral("\n"));
             r.scriptExit(0, QStringLiteral("DeviceID=h:"));
           },
           QStringLiteral("h:\\"), both},
          {"lines that are not a bare drive letter are passed over",
           [](auto& r) {
             // Each line is a near miss: a prefix in the wrong case, a trailing backslash, two
             // letters before the colon, a word before the drive, and blanks around the equals
             // sign. Accepting one of them would give a root here and end the search before wmic.
             r.scriptExit(0, QStringLiteral("deviceid=E:\nE:\\\nEF:\nVolume K:\nDeviceID = J:\n"));
             r.scriptExit(0, QStringLiteral("No Instance(s) Available."));
           },
           std::nullopt, both},
          {"a drive reported on standard error counts",
           [](auto& r) { r.scriptExit(0, QStringLiteral("DeviceID\n"), QStringLiteral("D:\n")); },
           QStringLiteral("D:\\"),
           {kPowerShell}},
          {"PowerShell cannot start, wmic finds G:",
           [](auto& r) {
             // A program that cannot be started is treated like one that found nothing: the next
             // probe is tried and no error reaches the caller.
             r.scriptCannotStart();
             r.scriptExit(0, QStringLiteral("DeviceID=G:\r\n"));
           },
           QStringLiteral("G:\\"), both},
          {"a failing probe's output is not trusted",
           [](auto& r) {
             // Both outputs would name a drive if the exit code were 0, as the earlier cases show.
             // The codes 1 and 2 alone make the result empty, and the first failure does not keep
             // wmic from being tried.
             r.scriptExit(1, QStringLiteral("E:"));
             r.scriptExit(2, QStringLiteral("DeviceID=F:"));
           },
           std::nullopt, both},
          {"neither probe can start",
           [](auto& r) {
             r.scriptCannotStart();
             r.scriptCannotStart();
           },
           std::nullopt, both},
          {"a probe that never ends counts as no drive, even with output so far",
           [](auto& r) {
             // The result is built by hand so that it can carry a usable E: line together with the
             // time-out. That line must be ignored, because a program that was stopped has not
             // finished its answer.
             ProcessResult stopped = ProcessResult::stoppedAfterTimeLimit(kPowerShell, 15000ms);
             stopped.standardOutput = QStringLiteral("E:\n");
             r.scriptResult(stopped);
             r.scriptNeverEnds();
           },
           std::nullopt, both},
          {"PowerShell never ends, wmic answers",
           [](auto& r) {
             r.scriptNeverEnds();
             r.scriptExit(0, QStringLiteral("DeviceID=K:"));
           },
           QStringLiteral("K:\\"), both},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        RecordingProcessRunner runner;
        c.script(runner);
        // The look-up returns an empty value for every name, so the root variable cannot settle
        // the search and the probes have to run.
        const StartupBackupService service(runner, [](const QString&) { return QString(); });
        EXPECT_EQ(service.findRemovableBackupRoot(), c.root);
        EXPECT_EQ(programsCalled(runner), c.programs);
        // A leftover result would mean that the service asked fewer programs than the case
        // scripted, so this confirms that each queued answer was used.
        EXPECT_FALSE(runner.hasScriptLeft());
      });
}

// Neither probe answers, which forces the service through both of them, and one look-up then
// exposes the complete command line and time limit of each.
TEST(RemovableDriveProbe, StartsEachProgramWithItsArgumentListAndAFifteenSecondLimit) {
  RecordingProcessRunner runner;
  runner.scriptNeverEnds();
  runner.scriptNeverEnds();
  const StartupBackupService service(runner, [](const QString&) { return QString(); });

  EXPECT_EQ(service.findRemovableBackupRoot(), std::nullopt);

  // Must stop the test here when the count is wrong, since the lines below index into the list of
  // calls.
  ASSERT_EQ(runner.calls().size(), 2u);
  const auto& powerShell = runner.calls()[0];
  EXPECT_EQ(powerShell.kind, RecordingProcessRunner::CallKind::run);
  EXPECT_EQ(powerShell.program, kPowerShell);
  // Arguments are compared as a list, with the whole PowerShell pipeline as one element. Splitting
  // it at its blanks would be a different call, even if the joined text looked the same.
  EXPECT_EQ(
      powerShell.arguments,
      (QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-Command"),
                   QStringLiteral("Get-CimInstance Win32_LogicalDisk -Filter "
                                  "'DriveType=2' | Select-Object -ExpandProperty DeviceID")}));
  // The limit belongs to each call and is not shared between them, so two hanging probes can take
  // up to 15 + 15 = 30 seconds before the search gives up.
  EXPECT_EQ(powerShell.timeLimit, 15000ms);
  const auto& wmic = runner.calls()[1];
  EXPECT_EQ(wmic.kind, RecordingProcessRunner::CallKind::run);
  EXPECT_EQ(wmic.program, kWmic);
  EXPECT_EQ(wmic.arguments, (QStringList{QStringLiteral("logicaldisk"), QStringLiteral("where"),
                                         QStringLiteral("DriveType=2"), QStringLiteral("get"),
                                         QStringLiteral("DeviceID"), QStringLiteral("/value")}));
  EXPECT_EQ(wmic.timeLimit, 15000ms);
}

// A value that is not blank after trimming is the root, and no program is started. Only the outer
// blanks go: "  /media/shop usb  " becomes "/media/shop usb" with its inner blank kept. A blank or
// null value counts as unset and leads to both probes.
TEST(RemovableDriveProbe, TheVariableNamesTheRootBeforeAnyProbe) {
  struct Case {
    QString value;
    std::optional<QString> root;
    // Number of programs started: 0 when the variable decides, 2 when the search falls through to
    // PowerShell and wmic.
    qsizetype probes;
  };
  forEachCase<Case>(
      {
          {QStringLiteral("  /media/shop usb  "), QStringLiteral("/media/shop usb"), 0},
          // Taken as written: no placeholder is expanded.
          {QStringLiteral("%USERPROFILE%\\usb"), QStringLiteral("%USERPROFILE%\\usb"), 0},
          {QStringLiteral(" \t "), std::nullopt, 2},
          {QString(), std::nullopt, 2},
      },
      [](const Case& c) {
        // Nothing is scripted, so in the blank and null cases the two calls are recorded but find
        // no drive.
        RecordingProcessRunner runner;
        // Records the name the service asks for, which shows that the value came from the intended
        // variable and not from a look-up of something else.
        QString askedFor;
        const StartupBackupService service(runner, [&](const QString& name) {
          askedFor = name;
          return c.value;
        });
        EXPECT_EQ(service.findRemovableBackupRoot(), c.root);
        EXPECT_EQ(askedFor, kRootVariable);
        EXPECT_EQ(static_cast<qsizetype>(runner.calls().size()), c.probes);
      });
}

TEST(RemovableDriveProbe, TheDriveFolderJoinsWithTheSystemsSeparator) {
  struct Case {
    bool windows;
    // Decides the folder below Velmorant, which is not always the same word: production stays
    // production, while demo becomes demo_pilot, staging becomes testing and dev becomes
    // local_development.
    const char* environment;
    QString root;
    QString folder;
  };
  forEachCase<Case>(
      {
          {true, "production", QStringLiteral("E:\\"),
           QStringLiteral("E:\\Velmorant\\production\\backups")},
          {true, "demo", QStringLiteral("D:\\Shop USB"),
           QStringLiteral("D:\\Shop USB\\Velmorant\\demo_pilot\\backups")},
          {false, "staging", QStringLiteral("/media/usb/"),
           QStringLiteral("/media/usb/Velmorant/testing/backups")},
          {false, "dev", QStringLiteral("/media/usb"),
           QStringLiteral("/media/usb/Velmorant/local_development/backups")},
      },
      [](const Case& c) {
        QProcessEnvironment environment;
        // Goes into a local environment object, so the variables of the running process are
        // neither read nor changed.
        environment.insert(QStringLiteral("VELMORANT_ENV"), QString::fromLatin1(c.environment));
        AppPlatform platform;
        platform.windows = c.windows;
        const AppConfig configuration = AppConfig::fromEnvironment(environment, platform);
        EXPECT_EQ(StartupBackupService::removableBackupFolder(configuration, c.root), c.folder);
      });
}

// Sets process environment variables for one test and restores them after.
class ScopedVariables {
 public:
  ~ScopedVariables() {
    for (const auto& [name, old] : m_saved) {
      if (old) {
        qputenv(name.constData(), *old);
      } else {
        qunsetenv(name.constData());
      }
    }
  }
  void set(const QByteArray& name, const QByteArray& value) {
    save(name);
    qputenv(name.constData(), value);
  }
  void unset(const QByteArray& name) {
    save(name);
    qunsetenv(name.constData());
  }

 private:
  void save(const QByteArray& name) {
    // An empty optional means that the name was not set at all, which is kept apart from a name
    // that was set to an empty value.
    std::optional<QByteArray> old;
    if (qEnvironmentVariableIsSet(name.constData())) old = qgetenv(name.constData());
    m_saved.emplace_back(name, old);
  }
  std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// Uses the constructor without a look-up function, so the service falls back to the process
// environment. The lower-case twin holds a plausible path; if it were accepted, the first search
// would return it and start no probe.
TEST(RemovableDriveProbe, ByDefaultReadsTheLiveProcessEnvironmentByExactName) {
  ScopedVariables variables;
  variables.unset(kRootVariable.toLatin1());
  variables.set(kRootVariable.toLower().toLatin1(), "/media/lower-case-name");
  RecordingProcessRunner runner;
  const StartupBackupService service(runner);

  // Read at each look-up, not once when the service is made.
  EXPECT_EQ(service.findRemovableBackupRoot(), std::nullopt);
  EXPECT_EQ(runner.calls().size(), 2u);
  variables.set(kRootVariable.toLatin1(), " /media/usb ");
  EXPECT_EQ(service.findRemovableBackupRoot(), QStringLiteral("/media/usb"));
  // Still the two calls of the first search: once the variable is set, the same service object
  // answers from it without starting a program.
  EXPECT_EQ(runner.calls().size(), 2u);
}

// --- Backup runs on a real store ---------------------------------------------

// A staging terminal (folder name "testing") whose Documents folder and
// removable drive are temporary folders.
class BackupRun : public ::testing::Test {
 protected:
  // Builds the configuration from a local environment, so variables on the developer's machine
  // cannot leak in. The extra pairs are inserted last and therefore replace a default of the same
  // name.
  AppConfig config(std::initializer_list<std::pair<const char*, QString>> extra = {}) const {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("VELMORANT_ENV"), QStringLiteral("staging"));
    environment.insert(QStringLiteral("VELMORANT_DATA_DIR"), dir.filePath(QStringLiteral("data")));
    for (const auto& [name, value] : extra) environment.insert(QString::fromLatin1(name), value);
    // The platform is fixed to the non-Windows kind with every location inside the temporary
    // directory, which is why the expected paths in these tests use forward slashes.
    return AppConfig::fromEnvironment(environment, {.windows = false,
                                                    .userDataLocation = dir.path(),
                                                    .documentsLocation = documents,
                                                    .workingDirectory = dir.path()});
  }

  // Makes a fresh service for each run and reads the drive's root from the fixture's table. A name
  // missing from the table yields a null string, so a test that sets no root makes the service
  // start its probes.
  OperationalBackupResult run(const AppConfig& configuration) {
    const StartupBackupService service(
        runner, [this](const QString& name) { return variables.value(name); });
    return service.runVerifiedBackups(configuration, store);
  }

  // A copy that exists, lies in `folder` and matches its manifest.
  static void expectVerifiedCopyIn(const BackupDestinationResult& result, const QString& folder) {
    // A failed ASSERT leaves this helper only, not the test that called it, so the caller's later
    // checks still run. The result's message is printed to show why the copy is missing.
    ASSERT_EQ(result.status, Status::created) << result.message.value_or(QString()).toStdString();
    // Guards the dereferences below, which would be undefined on an empty optional.
    ASSERT_TRUE(result.backupPath.has_value());
    // Compares the parent folder only, so the tests do not depend on how the copy itself is named.
    EXPECT_EQ(QFileInfo(*result.backupPath).absolutePath(), QFileInfo(folder).absoluteFilePath());
    // The manifest lies beside the copy, and its name is the copy's full name with the suffix
    // appended, not put in place of the extension.
    EXPECT_TRUE(QFileInfo(*result.backupPath + QStringLiteral(".manifest.json")).isFile());
    // Goes through the store's own check, which reports a mismatch by throwing. A file that merely
    // exists is therefore not enough.
    EXPECT_NO_THROW(SqliteLocalStore::verifyBackupIntegrity(*result.backupPath));
    EXPECT_EQ(result.message, std::nullopt);
  }

  // The declaration order below matters: the documents path needs dir, the backups folder needs
  // documents, and the store opens its file under dir. Members are destroyed in reverse, so the
  // store is gone before the directory that holds its database.
  testing::FixedClock clock{QStringLiteral("2026-04-02T09:15:00.250000Z")};
  testing::TempDataDir dir;
  QString documents = dir.makeDir(QStringLiteral("home/Documents"));
  // Where the default configuration puts the Documents copy. The "testing" part comes from the
  // staging environment set in config().
  QString documentsFolder = documents + QStringLiteral("/Velmorant/testing/backups");
  SqliteLocalStore store{dir.filePath(QStringLiteral("data/velmorant.db"))};
  RecordingProcessRunner runner;
  // Stands in for the environment the service sees. Changing it between runs is enough to move or
  // remove the drive.
  QHash<QString, QString> variables;
};

TEST_F(BackupRun, WithoutADriveOnlyDocumentsIsBackedUp) {
  // Both probes end normally and name no drive. That is a different outcome from a failure: the
  // drive counts as not available and the Documents copy goes ahead.
  runner.scriptExit(0, QStringLiteral("DeviceID\r\n\r\n"));
  runner.scriptExit(0, QStringLiteral("No Instance(s) Available.\r\n"));
  const AppConfig configuration = config();

  const OperationalBackupResult result = run(configuration);

  EXPECT_EQ(result.removable, BackupDestinationResult::noRemovableDrive());
  EXPECT_EQ(result.removable.label, QStringLiteral("Pendrive"));
  EXPECT_EQ(result.removable.message, kNoDrive);
  EXPECT_EQ(result.documents.label, QStringLiteral("Documents"));
  expectVerifiedCopyIn(result.documents, documentsFolder);
  EXPECT_TRUE(result.documentsReady());
  EXPECT_FALSE(result.removableReady());

  EXPECT_EQ(startupBackupStatusMessage(result),
            QStringLiteral("Startup backup completed to Documents. Pendrive was not detected or "
                           "needs attention."));
  EXPECT_EQ(pendriveProtectionStatusLabel(result), QStringLiteral("No drive"));
  EXPECT_FALSE(pendriveDetected(result));
  // With no drive copy to point at, the last backup path falls back to the one in Documents.
  EXPECT_EQ(lastBackupPathOf(result), result.documents.backupPath);
  // The message names the configured backups folder, not the file that was just written there.
  EXPECT_EQ(protectionBackupStatusMessage(result, configuration),
            QStringLiteral("Backup protection complete. Documents backup OK at ") +
                documentsFolder + QStringLiteral(". Pendrive backup not available."));
}

TEST_F(BackupRun, ADriveNamedByTheVariableGetsItsOwnVerifiedCopy) {
  // The blank in the name shows that the root is used as one path and is not split.
  const QString usb = dir.makeDir(QStringLiteral("media/usb stick"));
  variables.insert(kRootVariable, usb);
  const AppConfig configuration = config();

  const OperationalBackupResult result = run(configuration);

  expectVerifiedCopyIn(result.removable, usb + QStringLiteral("/Velmorant/testing/backups"));
  expectVerifiedCopyIn(result.documents, documentsFolder);
  // The variable already gave the root, so not even PowerShell may be started.
  EXPECT_TRUE(runner.calls().empty());
  // When both copies exist, the one on the drive is reported as the last backup, ahead of
  // Documents.
  EXPECT_EQ(lastBackupPathOf(result), result.removable.backupPath);
  EXPECT_EQ(startupBackupStatusMessage(result),
            QStringLiteral("Startup backup completed to Documents and pendrive."));
  EXPECT_EQ(backupReadinessSummary(result),
            QStringLiteral("Documents and pendrive backups are verified for this session."));
  // Compares the encoded text, which fixes the key names, the status words and the key order. The
  // second argument adds the pendriveDetected entry.
  EXPECT_EQ(json::encode(backupAuditDetails(result, true)),
            QStringLiteral(R"({"documentsBackupStatus":"created","pendriveBackupStatus":)"
                           R"("created","pendriveDetected":true})"));
}

// A drive whose folder cannot be made is a failure of that destination alone. It still counts as
// detected, because a root was found, and the last backup path comes from Documents.
TEST_F(BackupRun, AnUnusableDriveFailsWithItsTextCutAt160AndDocumentsStillRuns) {
  // A folder cannot be made under a regular file, whoever runs the test.
  const QString plainFile = dir.writeFile(QStringLiteral("not-a-folder"), "x");
  struct Case {
    QString root;
    // Whether the full error text is longer than 160 characters and so is expected in its
    // shortened form.
    bool cut;
  };
  forEachCase<Case>(
      {
          {plainFile + QStringLiteral("/u"), false},
          {plainFile + QStringLiteral("/") + QString(101, QLatin1Char('r')), true},
      },
      [&](const Case& c) {
        const QString folder = c.root + QStringLiteral("/Velmorant/testing/backups");
        const QString fullText = QStringLiteral("Could not create the folder ") + folder;
        // Checks the case itself before it is used. The long text has 28 characters of wording, 1
        // slash, 101 letters and 26 for /Velmorant/testing/backups, which makes 156 plus the
        // temporary file's path, and the name not-a-folder alone takes that past 160. The short
        // case relies on a temporary path that is not too long, and this line would show if that
        // were untrue.
        ASSERT_EQ(fullText.size() > 160, c.cut);
        variables.insert(kRootVariable, c.root);
        clock.advanceSeconds(1);

        const OperationalBackupResult result = run(config());

        EXPECT_EQ(result.removable.label, QStringLiteral("Pendrive"));
        EXPECT_EQ(result.removable.status, Status::failed);
        EXPECT_EQ(result.removable.backupPath, std::nullopt);
        // The dots come on top of the limit: a shortened message has 160 characters of text and 3
        // dots, 163 in all. A text of 160 or fewer stays as it is.
        EXPECT_EQ(result.removable.message,
                  c.cut ? fullText.left(160) + QStringLiteral("...") : fullText);
        expectVerifiedCopyIn(result.documents, documentsFolder);
        EXPECT_EQ(pendriveProtectionStatusLabel(result), QStringLiteral("Failed"));
        EXPECT_TRUE(pendriveDetected(result));
        EXPECT_EQ(lastBackupPathOf(result), result.documents.backupPath);
      });
}

// The mirror of the unusable drive: Documents fails in two ways while the drive keeps its verified
// copy. Overall readiness follows Documents, so the startup message reports a failure although one
// good copy exists.
TEST_F(BackupRun, AFailedDocumentsCopyIsReportedWhileTheDriveCopyStands) {
  const QString plainFile = dir.writeFile(QStringLiteral("Documents.txt"), "x");
  const QString usb = dir.makeDir(QStringLiteral("usb"));
  variables.insert(kRootVariable, usb);
  struct Case {
    // Replaces the default Documents backups folder. The first case lies beneath a regular file,
    // and the second names a variable that the configuration's environment does not contain.
    QString configuredFolder;
    QString message;
  };
  forEachCase<Case>(
      {
          {plainFile + QStringLiteral("/backups"),
           QStringLiteral("Could not create the folder ") + plainFile + QStringLiteral("/backups")},
          // The folder's expansion fails before anything is copied.
          {QStringLiteral("%ONEDRIVE%/backups"),
           QStringLiteral("Configured path contains unsupported or unavailable "
                          "Windows environment variable %ONEDRIVE%.")},
      },
      [&](const Case& c) {
        clock.advanceSeconds(1);
        const AppConfig configuration =
            config({{"VELMORANT_DOCUMENTS_BACKUPS_DIR", c.configuredFolder}});

        const OperationalBackupResult result = run(configuration);

        // Compares the whole result, so a backup path left over from a failed attempt would be
        // noticed along with a wrong label or text.
        EXPECT_EQ(result.documents,
                  BackupDestinationResult::failedWith(QStringLiteral("Documents"), c.message));
        expectVerifiedCopyIn(result.removable, usb + QStringLiteral("/Velmorant/testing/backups"));
        EXPECT_FALSE(result.documentsReady());
        EXPECT_EQ(startupBackupStatusMessage(result),
                  QStringLiteral("Startup backup failed. Export a manual backup before trading."));
        // The protection text opens with "complete" even here and tells the outcome per
        // destination afterwards, unlike the startup text, which calls the same run failed.
        EXPECT_EQ(protectionBackupStatusMessage(result, configuration),
                  QStringLiteral("Backup protection complete. Documents backup failed. Pendrive "
                                 "backup OK."));
        EXPECT_EQ(lastBackupPathOf(result), result.removable.backupPath);
      });
}

TEST_F(BackupRun, AClosedStoreFailsBothDestinationsWithoutThrowing) {
  // A drive is named on purpose. Without it the removable destination would be reported as not
  // available, and the test could not show that its copy fails too.
  variables.insert(kRootVariable, dir.makeDir(QStringLiteral("usb")));
  // Must come before the run, so that both copies meet a store that is already closed.
  store.dispose();

  OperationalBackupResult result;
  // The error has to be turned into two failed results inside the service. The test stops if
  // something is thrown, since the result would then still be the default one.
  ASSERT_NO_THROW(result = run(config()));

  EXPECT_EQ(result.removable.status, Status::failed);
  EXPECT_EQ(result.documents.status, Status::failed);
  // The store's refusal, in its own words.
  EXPECT_TRUE(result.documents.message.value_or(QString()).startsWith(u"The local database "))
      << result.documents.message.value_or(QString()).toStdString();
  // Neither destination has a copy, so there is no path to fall back on.
  EXPECT_EQ(lastBackupPathOf(result), std::nullopt);
  EXPECT_EQ(backupReadinessSummary(result),
            QStringLiteral("Documents backup failed or is missing. Do not hand this terminal to "
                           "the shop until backup succeeds."));
}

#ifndef Q_OS_WIN
// A backup holds every record and PIN digest: a destination folder that is
// a link, another user's or open to others (or lies in a folder others may
// change) gets no copy, the other destination still does, and the status
// texts pass the refusal on.
TEST_F(BackupRun, AFolderOthersCouldChangeGetsNoCopyAndTheStatusSaysWhy) {
  // A usable drive shared by the cases in which Documents is refused; it must receive its copy in
  // each of them.
  const QString usb = dir.makeDir(QStringLiteral("usb"));
  const QString usbFolder = usb + QStringLiteral("/Velmorant/testing/backups");
  struct Setup {
    QString documentsVariable;  // empty: the Documents folder's default place
    QString driveRoot;
    QString refusedFolder;  // the destination folder given no copy
    // The complete sentence expected from the service. Some of these run past 160 characters, and
    // the status texts must still carry them whole, unlike the folder creation error that is cut.
    QString refusal;
  };
  struct Case {
    const char* name;
    bool documentsRefused;  // else the drive's folder is refused
    // Nothing when this machine cannot set the case up.
    std::function<std::optional<Setup>()> prepare;
  };
  const QString openToOthers = QStringLiteral(
      " may be changed by other users of this computer. Make it writable by you alone (chmod "
      "700) or choose another folder; nothing was written there.");
  const QString aLink = QStringLiteral(
      " is a link to another folder. Choose a real folder of your own for it; nothing was "
      "written there.");
  forEachCase<Case>(
      {
          {"a Documents folder named as a link", true,
           [&]() -> std::optional<Setup> {
             const QString named = dir.filePath(QStringLiteral("linked"));
             // QFile::link takes the target first and the new link's name second. The target is an
             // ordinary folder, so the link itself is what gets refused.
             QFile::link(dir.makeDir(QStringLiteral("elsewhere")), named);
             return Setup{named, usb, named,
                          QStringLiteral("The Documents backups folder ") + named + aLink};
           }},
          {"a Documents folder named that the group may write in", true,
           [&]() -> std::optional<Setup> {
             const QString named = dir.makeDir(QStringLiteral("shared"));
             // Write permission for the group is enough for a refusal; the folder need not be open
             // to everybody. A folder named in the configuration is refused as it stands and is
             // not tightened.
             testing::setPermissionBits(named, 0770);
             return Setup{named, usb, named,
                          QStringLiteral("The Documents backups folder ") + named + openToOthers};
           }},
          {"a Documents folder named of another user", true,
           [&]() -> std::optional<Setup> {
             // Only the superuser gives a folder away.
             const QString named = dir.makeDir(QStringLiteral("theirs"));
             // The user check comes first, so chown is not tried without superuser rights. If
             // either part fails, the case is left out instead of being counted as a failure.
             if (::geteuid() != 0 || ::chown(qPrintable(named), 65534, 65534) != 0) {
               return std::nullopt;
             }
             return Setup{named, usb, named,
                          QStringLiteral("The Documents backups folder ") + named +
                              QStringLiteral(" belongs to another user of this computer. Choose "
                                             "a folder of your own for it; nothing was written "
                                             "there.")};
           }},
          {"a Documents folder named in a folder everybody may write in", true,
           [&]() -> std::optional<Setup> {
             const QString open = dir.makeDir(QStringLiteral("open"));
             // The parent is opened to everybody while the backups folder below it does not exist
             // yet. Someone able to write in the parent could put their own folder or link in that
             // place, so the refusal names the parent.
             testing::setPermissionBits(open, 0777);
             const QString named = open + QStringLiteral("/backups");
             return Setup{named, usb, named,
                          QStringLiteral("The folder ") + open +
                              QStringLiteral(" above the Documents backups folder may be changed "
                                             "by other users of this computer. Make it writable "
                                             "by its owner alone (chmod go-w) or choose another "
                                             "folder; nothing was written there.")};
           }},
          {"a Documents folder named through another user's link in a sticky folder", true,
           [&]() -> std::optional<Setup> {
             // The folder gets mode 01777, writable by everybody but sticky, which keeps users
             // from replacing one another's entries. The expected refusal therefore concerns the
             // link and its owner, not the folder holding it. The link's ownership is changed with
             // lchown, because chown would follow it and change the target.
             const QString sticky = dir.makeDir(QStringLiteral("sticky"));
             const QString link = sticky + QStringLiteral("/linked");
             // Only the superuser gives a link away.
             if (::geteuid() != 0 || ::chmod(qPrintable(sticky), 01777) != 0 ||
                 !QFile::link(dir.makeDir(QStringLiteral("elsewhere")), link) ||
                 ::lchown(qPrintable(link), 65534, 65534) != 0) {
               return std::nullopt;
             }
             // The lookup gives null when the machine has no account with that number, and the
             // expected text then says "user 65534" instead of a name.
             const passwd* owner = ::getpwuid(65534);
             const QString named = link + QStringLiteral("/backups");
             return Setup{named, usb, named,
                          QStringLiteral("The link ") + link +
                              QStringLiteral(" above the Documents backups folder belongs to "
                                             "another user of this computer (") +
                              (owner != nullptr ? QString::fromLocal8Bit(owner->pw_name)
                                                : QStringLiteral("user 65534")) +
                              QStringLiteral("), who may point it elsewhere at any time. Choose "
                                             "a folder of your own for the Documents backups "
                                             "folder or have the link removed; nothing was "
                                             "written there.")};
           }},
          {"the drive's backups folder is a link", false,
           [&]() -> std::optional<Setup> {
             const QString drive = dir.makeDir(QStringLiteral("usb-linked"));
             const QString folder = drive + QStringLiteral("/Velmorant/testing/backups");
             // Makes the parents only, leaving the last name free for the link. Creating the whole
             // path would put a real folder there and the link could not be made.
             QDir().mkpath(QFileInfo(folder).path());
             QFile::link(dir.makeDir(QStringLiteral("elsewhere")), folder);
             // An empty first field leaves Documents at its default place, so that destination is
             // expected to succeed while the drive is refused.
             return Setup{{},
                          drive,
                          folder,
                          QStringLiteral("The pendrive backups folder ") + folder + aLink};
           }},
          {"a drive everybody may write in", false,
           [&]() -> std::optional<Setup> {
             const QString drive = dir.makeDir(QStringLiteral("usb-open"));
             // The drive's root itself is open and nothing exists below it yet, so the refusal has
             // to come from checking the folders above the destination.
             testing::setPermissionBits(drive, 0777);
             return Setup{{},
                          drive,
                          drive + QStringLiteral("/Velmorant/testing/backups"),
                          QStringLiteral("The folder ") + drive +
                              QStringLiteral(" above the pendrive backups folder may be changed "
                                             "by other users of this computer. Make it writable "
                                             "by its owner alone (chmod go-w) or choose another "
                                             "folder; nothing was written there.")};
           }},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const std::optional<Setup> setup = c.prepare();
        // Leaves this case only; the loop goes on with the next one.
        if (!setup) return;
        const QStringList before = QDir(setup->refusedFolder).entryList(QDir::NoDotAndDotDot);
        variables.insert(kRootVariable, setup->driveRoot);
        clock.advanceSeconds(1);
        const AppConfig configuration =
            setup->documentsVariable.isEmpty()
                ? config()
                : config({{"VELMORANT_DOCUMENTS_BACKUPS_DIR", setup->documentsVariable}});

        const OperationalBackupResult result = run(configuration);

        // Picks the destination under test once, so the checks that follow serve both kinds of
        // case.
        const BackupDestinationResult& refused =
            c.documentsRefused ? result.documents : result.removable;
        // Equality with refusedWith covers the label, the text and the missing copy together; the
        // status is then checked by itself, since a refusal must count as failed.
        EXPECT_EQ(refused,
                  BackupDestinationResult::refusedWith(
                      c.documentsRefused ? QStringLiteral("Documents") : QStringLiteral("Pendrive"),
                      setup->refusal));
        EXPECT_EQ(refused.status, Status::failed);
        EXPECT_EQ(QDir(setup->refusedFolder).entryList(QDir::NoDotAndDotDot), before);
        // The link cases point at this folder, so a copy written through a link would turn up here
        // as a file. In cases that do not create it, the listing is simply empty.
        EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("elsewhere")))
                        .entryList(QDir::Files | QDir::Hidden)
                        .isEmpty());
        // The refusal of one destination must not stop the other, and its sentence is added after
        // the usual status text, separated by one blank.
        if (c.documentsRefused) {
          expectVerifiedCopyIn(result.removable, usbFolder);
          EXPECT_EQ(startupBackupStatusMessage(result),
                    QStringLiteral("Startup backup failed. Export a manual backup before "
                                   "trading. ") +
                        setup->refusal);
          EXPECT_EQ(protectionBackupStatusMessage(result, configuration),
                    QStringLiteral("Backup protection complete. Documents backup failed. "
                                   "Pendrive backup OK. ") +
                        setup->refusal);
        } else {
          expectVerifiedCopyIn(result.documents, documentsFolder);
          EXPECT_EQ(startupBackupStatusMessage(result),
                    QStringLiteral("Startup backup completed to Documents. Pendrive was not "
                                   "detected or needs attention. ") +
                        setup->refusal);
          EXPECT_EQ(pendriveProtectionStatusLabel(result), QStringLiteral("Failed"));
        }
        // Without the detected flag the details hold the two statuses only. The reason for the
        // refusal is not part of them.
        EXPECT_EQ(json::encode(backupAuditDetails(result, false)),
                  c.documentsRefused ? QStringLiteral(R"({"documentsBackupStatus":"failed",)"
                                                      R"("pendriveBackupStatus":"created"})")
                                     : QStringLiteral(R"({"documentsBackupStatus":"created",)"
                                                      R"("pendriveBackupStatus":"failed"})"));
      });
}

// The folders a backup run makes, on the way to its folder too, are the
// user's alone; folders of the program's own default place that an earlier
// release left open to others are made so, and get their copy.
TEST_F(BackupRun, TheFoldersARunMakesOrOwnsAreTheUsersAlone) {
  const QString usb = dir.makeDir(QStringLiteral("usb"));
  variables.insert(kRootVariable, usb);
  // Three levels are missing here, so the run has to create the two folders on the way as well as
  // the last one, and each is checked.
  const QString named = dir.filePath(QStringLiteral("named/deeper/backups"));
  struct Case {
    const char* name;
    std::function<void()> prepare;
    QString documentsVariable;
    QString copyFolder;
    // Folders that must end up with mode 0700 exactly: full access for the owner and none for the
    // group or others.
    QStringList ownerOnly;
  };
  const QString documentsOwn = documents + QStringLiteral("/Velmorant");
  // Sets a known starting mode that others can read, so the check after the loop can tell whether
  // a run changed the Documents folder. If the mode cannot be set, that check would prove nothing,
  // hence the ASSERT.
  ASSERT_TRUE(testing::setPermissionBits(documents, 0755));
  forEachCase<Case>(
      {
          {"the default place, made afresh",
           [] {},
           {},
           documentsFolder,
           {documentsOwn, documentsOwn + QStringLiteral("/testing"), documentsFolder,
            usb + QStringLiteral("/Velmorant"), usb + QStringLiteral("/Velmorant/testing"),
            usb + QStringLiteral("/Velmorant/testing/backups")}},
          {"the default place left open by an earlier release",
           [&] {
             // Depends on the case before it, which created these folders; the order of the table
             // must be kept. Both modes let others write, and in a folder named by the
             // configuration that leads to a refusal. In the program's default place the run
             // tightens them to 0700 and makes its copy.
             testing::setPermissionBits(documentsOwn, 0775);
             testing::setPermissionBits(documentsFolder, 0777);
           },
           {},
           documentsFolder,
           {documentsOwn, documentsFolder}},
          {"a named folder, made afresh",
           [] {},
           named,
           named,
           {dir.filePath(QStringLiteral("named")), dir.filePath(QStringLiteral("named/deeper")),
            named}},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        c.prepare();
        clock.advanceSeconds(1);
        const OperationalBackupResult result =
            run(c.documentsVariable.isEmpty()
                    ? config()
                    : config({{"VELMORANT_DOCUMENTS_BACKUPS_DIR", c.documentsVariable}}));
        expectVerifiedCopyIn(result.documents, c.copyFolder);
        expectVerifiedCopyIn(result.removable, usb + QStringLiteral("/Velmorant/testing/backups"));
        for (const QString& folder : c.ownerOnly) {
          EXPECT_EQ(testing::permissionBits(folder), 0700) << folder.toStdString();
        }
      });
  // The user's own Documents folder is not the program's to change.
  EXPECT_EQ(testing::permissionBits(documents), 0755);
}
#endif

// --- Texts of the protection pages -------------------------------------------

TEST(BackupReadinessTexts, FollowTheLastRunsTwoStatuses) {
  // Builds a destination result for a status. The notAvailable case leaves the switch and returns
  // the "no removable drive" result, which ignores the label passed in, so it is meant for the
  // drive's side only.
  const auto destination = [](const char* label, Status status) {
    switch (status) {
      case Status::created:
        return BackupDestinationResult::createdAt(QString::fromLatin1(label),
                                                  QStringLiteral("/b/") + label);
      case Status::failed:
        return BackupDestinationResult::failedWith(QString::fromLatin1(label),
                                                   QStringLiteral("Disk full"));
      case Status::notAvailable:
        break;
    }
    return BackupDestinationResult::noRemovableDrive();
  };
  struct Case {
    std::optional<std::pair<Status, Status>> run;  // Documents, then the drive
    QString summary;
    QString pendriveLabel;
    bool detected;
    // The two audit statuses joined as Documents|drive. Empty when there was no run, because the
    // details are not read in that case.
    QString details;
  };
  const QString bothOk =
      QStringLiteral("Documents and pendrive backups are verified for this session.");
  const QString documentsOnly = QStringLiteral(
      "Documents backup is verified. Pendrive backup is not available or still needs attention.");
  const QString notReady = QStringLiteral(
      "Documents backup failed or is missing. Do not hand this terminal to the shop until backup "
      "succeeds.");
  // The summary is decided by Documents first: when that copy failed, the text is the same whether
  // the drive succeeded or was absent. The drive's label and the detected flag depend on the
  // drive's status alone.
  forEachCase<Case>(
      {
          {std::nullopt,
           QStringLiteral("Automatic backup has not run in this session yet."),
           QStringLiteral("Not checked"),
           false,
           {}},
          {std::pair{Status::created, Status::created}, bothOk, QStringLiteral("OK"), true,
           QStringLiteral("created|created")},
          {std::pair{Status::created, Status::failed}, documentsOnly, QStringLiteral("Failed"),
           true, QStringLiteral("created|failed")},
          {std::pair{Status::created, Status::notAvailable}, documentsOnly,
           QStringLiteral("No drive"), false, QStringLiteral("created|not_available")},
          {std::pair{Status::failed, Status::created}, notReady, QStringLiteral("OK"), true,
           QStringLiteral("failed|created")},
          {std::pair{Status::failed, Status::notAvailable}, notReady, QStringLiteral("No drive"),
           false, QStringLiteral("failed|not_available")},
      },
      [&](const Case& c) {
        std::optional<OperationalBackupResult> result;
        if (c.run) {
          // Filled by position, Documents first and the drive second, in the same order as the
          // pair in the table.
          result = OperationalBackupResult{destination("Documents", c.run->first),
                                           destination("Pendrive", c.run->second)};
        }
        EXPECT_EQ(backupReadinessSummary(result), c.summary);
        EXPECT_EQ(pendriveProtectionStatusLabel(result), c.pendriveLabel);
        EXPECT_EQ(pendriveDetected(result), c.detected);
        // The audit details need a finished run, so the case without one ends after the three
        // helpers that accept an empty optional.
        if (!result) return;
        const JsonMap details = backupAuditDetails(*result, false);
        // Exactly two entries when the flag is false, which shows that pendriveDetected is left
        // out and not merely set to false.
        EXPECT_EQ(details.size(), 2u);
        EXPECT_EQ(json::requireText(details, "documentsBackupStatus") + QLatin1Char('|') +
                      json::requireText(details, "pendriveBackupStatus"),
                  c.details);
        EXPECT_EQ(json::requireBool(backupAuditDetails(*result, true), "pendriveDetected"),
                  c.detected);
      });
}

TEST(BackupReadinessTexts, ProtectionMessagesNameEachDestinationsOutcome) {
  const AppConfig configuration = AppConfig::fromEnvironment(
      [] {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("VELMORANT_DOCUMENTS_BACKUPS_DIR"),
                           QStringLiteral("/home/shop/Documents/Velmorant"));
        return environment;
      }(),
      AppPlatform{});
  // The copy's path is deliberately unlike the configured folder. The expected messages show the
  // folder, so a message that printed the copy's path would fail.
  const auto created = [](const char* label) {
    return BackupDestinationResult::createdAt(QString::fromLatin1(label), QStringLiteral("/x.db"));
  };
  const auto failed = [](const char* label) {
    return BackupDestinationResult::failedWith(QString::fromLatin1(label), QStringLiteral("No"));
  };
  // An empty result means that no outcome is known, and the message then says that protection
  // failed instead of naming the destinations one by one.
  struct Case {
    std::optional<OperationalBackupResult> result;
    QString message;
  };
  forEachCase<Case>(
      {
          {OperationalBackupResult{created("Documents"), created("Pendrive")},
           QStringLiteral("Backup protection complete. Documents backup OK at "
                          "/home/shop/Documents/Velmorant. Pendrive backup OK.")},
          {OperationalBackupResult{created("Documents"), failed("Pendrive")},
           QStringLiteral("Backup protection complete. Documents backup OK at "
                          "/home/shop/Documents/Velmorant. Pendrive backup failed.")},
          {OperationalBackupResult{failed("Documents"),
                                   BackupDestinationResult::noRemovableDrive()},
           QStringLiteral("Backup protection complete. Documents backup failed. Pendrive backup "
                          "not available.")},
          {std::nullopt,
           QStringLiteral("Backup protection failed. Documents backup did not complete.")},
      },
      [&](const Case& c) {
        EXPECT_EQ(protectionBackupStatusMessage(c.result, configuration), c.message);
      });
  // These two texts take no result, so they are available when there is no outcome to describe.
  EXPECT_EQ(protectionBackupFailedMessage(),
            QStringLiteral("Backup protection failed. Documents backup needs manager review "
                           "before shop handoff."));
  EXPECT_EQ(startupBackupFailedMessage(),
            QStringLiteral("Startup backup failed. Export a manual backup before trading."));
}

// Units are rounded down and the largest full one is shown. 59 minutes 59 seconds is still 59m, 61
// minutes is 1h, and one microsecond short of 48 hours is 1d. Days are the largest unit, so 30
// days and 5 seconds gives 30d.
TEST(BackupReadinessTexts, LastProtectionTimeCountsWholeUnitsSinceTheRun) {
  const UtcDateTime at = UtcDateTime::fromUtcFields(2026, 4, 2, 9, 15, 0);
  // Microseconds in a second. The 64-bit type matters: a single day is 86,400,000,000
  // microseconds, which does not fit in 32 bits.
  constexpr std::int64_t second = 1000000;
  struct Case {
    // Distance from the backup to the current time; empty stands for no backup so far, and a
    // negative value puts the current time before the backup.
    std::optional<std::int64_t> microsecondsLater;
    QString label;
  };
  forEachCase<Case>(
      {
          {std::nullopt, QStringLiteral("Not yet")},
          {0, QStringLiteral("just now")},
          {-30 * second, QStringLiteral("just now")},  // the clock was set back
          {59 * second, QStringLiteral("just now")},
          {60 * second - 1, QStringLiteral("just now")},
          {60 * second, QStringLiteral("1m ago")},
          {(59 * 60 + 59) * second, QStringLiteral("59m ago")},
          {61 * 60 * second, QStringLiteral("1h ago")},
          {(23 * 3600 + 3599) * second, QStringLiteral("23h ago")},
          {24 * 3600 * second, QStringLiteral("1d ago")},
          {(48 * 3600 - 1) * second, QStringLiteral("1d ago")},
          {(30 * 24 * 3600 + 5) * second, QStringLiteral("30d ago")},
      },
      [&](const Case& c) {
        // The backup time stays fixed and the current time moves. For the empty case both would be
        // equal, so "Not yet" can come only from the missing backup time passed below, not from
        // the distance.
        const UtcDateTime now = at.addMicroseconds(c.microsecondsLater.value_or(0));
        const std::optional<UtcDateTime> protectedAt =
            c.microsecondsLater ? std::optional(at) : std::nullopt;
        EXPECT_EQ(lastProtectionTimeLabel(protectedAt, now), c.label);
      });
}

}  // namespace
}  // namespace velmorant
