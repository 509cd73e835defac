/*
 * Copies the shop database to a removable drive and to the Documents backup folder, and turns the
 * outcome into status texts and audit details. Each copy runs through copyTo, which turns
 * exceptions into a BackupDestinationResult, and exportInto, which checks the folder before the
 * store writes there. The removable root comes from an environment variable or from probe
 * processes whose output removableDriveFromProbe parses. The text functions work only from the
 * finished results, and Documents weighs most in them: without that copy the start-up run is
 * reported as failed.
 */
#include "services/startup_backup_service.h"

#include "services/app_config.h"
#include "common/safe_error_message.h"

#include "core_domain/security/owner_only_files.h"
#include "data_local/sqlite_local_store.h"
#include "hardware/process_runner.h"

#include <QRegularExpression>

#include <exception>

namespace velmorant {
namespace {

const QString kDocumentsLabel = QStringLiteral("Documents");
const QString kPendriveLabel = QStringLiteral("Pendrive");
// Failure texts in a result are kept short enough for the protection page.
constexpr qsizetype kFailureTextLimit = 160;

// Thrown by a copy whose folder was refused.
struct RefusedBackupFolder {
  // The whole sentence, carried uncut into the result's message.
  QString refusal;
};

// Runs one destination's copy; whatever fails is kept in the result.
template <typename Copy>
BackupDestinationResult copyTo(const QString& label, Copy copy) {
  // The order of the handlers matters little, but a refusal needs its own: RefusedBackupFolder
  // does not derive from std::exception and would otherwise end in the catch-all with its sentence
  // lost.
  try {
    return BackupDestinationResult::createdAt(label, copy());
  } catch (const RefusedBackupFolder& refused) {
    return BackupDestinationResult::refusedWith(label, refused.refusal);
  } catch (const std::exception& error) {
    return BackupDestinationResult::failedWith(label, safeErrorMessage(error, kFailureTextLimit));
  } catch (...) {
    return BackupDestinationResult::failedWith(
        label, QStringLiteral("The backup copy failed for an unknown reason."));
  }
}

// The store's verified copy in the folder, once the folder is fit for it. A
// folder that could not be made is left to the copy, which says so in the
// file system's words.
QString exportInto(SqliteLocalStore& store, const TrustedFolder& folder) {
  const std::optional<FolderFailure> failure = makeTrustedOwnerOnlyFolder(folder);
  // Thrown rather than returned, so that copyTo can set folderRefused and the export below is not
  // reached.
  if (failure && failure->refused) throw RefusedBackupFolder{failure->sentence};
  return store.exportBackup(folder.path);
}

// The refusals of the run's destination folders, each after a blank.
QString folderRefusals(const OperationalBackupResult& result) {
  // Documents comes before the removable drive. The leading blank lets callers append the result
  // straight to a status that ends in a full stop; with no refusal the text stays empty.
  QString refusals;
  for (const BackupDestinationResult* destination : {&result.documents, &result.removable}) {
    if (destination->folderRefused && destination->message) {
      refusals += QLatin1Char(' ') + *destination->message;
    }
  }
  return refusals;
}

}  // namespace

QString backupDestinationStatusName(BackupDestinationStatus status) {
  switch (status) {
    case BackupDestinationStatus::created:
      return QStringLiteral("created");
    case BackupDestinationStatus::failed:
      return QStringLiteral("failed");
    case BackupDestinationStatus::notAvailable:
      return QStringLiteral("not_available");
  }
  // Reached only by a value outside the enumerators. Leaving out a default case lets the compiler
  // point out a new status that has no name here.
  return {};
}

BackupDestinationResult BackupDestinationResult::createdAt(const QString& label,
                                                           const QString& backupPath) {
  return {label, BackupDestinationStatus::created, backupPath, std::nullopt};
}

BackupDestinationResult BackupDestinationResult::failedWith(const QString& label,
                                                            const QString& message) {
  return {label, BackupDestinationStatus::failed, std::nullopt, message};
}

// Keeps the status "failed", so code that looks only at the status treats a refusal like any other
// failure. The flag is what makes folderRefusals repeat the message.
BackupDestinationResult BackupDestinationResult::refusedWith(const QString& label,
                                                             const QString& refusal) {
  return {label, BackupDestinationStatus::failed, std::nullopt, refusal, true};
}

// A missing drive is "notAvailable" and not "failed"; pendriveDetected and the status texts depend
// on that difference.
BackupDestinationResult BackupDestinationResult::noRemovableDrive() {
  return {kPendriveLabel, BackupDestinationStatus::notAvailable, std::nullopt,
          QStringLiteral("No removable backup drive was detected.")};
}

QString processEnvironmentVariable(const QString& name) {
  // Qt takes the variable's name as a byte string, hence the conversion to the local encoding.
  return qEnvironmentVariable(name.toLocal8Bit().constData());
}

// An empty reader is replaced by the process environment, because calling an empty std::function
// would throw. The process runner is held by reference and must outlive the service.
StartupBackupService::StartupBackupService(ProcessRunner& processRunner,
                                           EnvironmentVariableReader readVariable)
    : m_processRunner(processRunner),
      m_readVariable(readVariable ? std::move(readVariable) : processEnvironmentVariable) {}

// The destinations run one after the other, so the Documents copy starts only after the drive
// probes and the removable copy have ended.
OperationalBackupResult StartupBackupService::runVerifiedBackups(const AppConfig& configuration,
                                                                 SqliteLocalStore& store) const {
  OperationalBackupResult result;
  result.removable = backUpToRemovableDrive(configuration, store);
  result.documents = backUpToDocuments(configuration, store);
  return result;
}

BackupDestinationResult StartupBackupService::backUpToRemovableDrive(
    const AppConfig& configuration, SqliteLocalStore& store) const {
  const std::optional<QString> root = findRemovableBackupRoot();
  // Without a root no folder is made and the store is not asked for a copy.
  if (!root) return BackupDestinationResult::noRemovableDrive();
  // The folders below the drive's root are the program's own.
  return copyTo(kPendriveLabel, [&] {
    return exportInto(store, {QStringLiteral("The pendrive backups folder"),
                              removableBackupFolder(configuration, *root), *root});
  });
}

BackupDestinationResult StartupBackupService::backUpToDocuments(const AppConfig& configuration,
                                                                SqliteLocalStore& store) const {
  // Expanding the configured folder may fail too; it counts as this
  // destination's failure.
  return copyTo(kDocumentsLabel,
                [&] { return exportInto(store, configuration.trustedDocumentsBackupDirectory()); });
}

// Tries the cheapest source first and stops at the first answer. With neither a variable nor a
// drive, both probes run, which can block for up to 2 x 15 = 30 seconds.
std::optional<QString> StartupBackupService::findRemovableBackupRoot() const {
  // A value of blanks alone counts as unset. Any other value is returned without a probe and
  // without an added separator, and whether the folder exists is not checked here.
  const QString configured = m_readVariable(QString::fromLatin1(kRemovableRootVariable)).trimmed();
  if (!configured.isEmpty()) return configured;
  // DriveType 2 is Windows' code for a removable disk. The command prints bare letters such as
  // "E:", one per line.
  std::optional<QString> drive = probeForDrive(
      QStringLiteral("powershell"),
      {QStringLiteral("-NoProfile"), QStringLiteral("-Command"),
       QStringLiteral("Get-CimInstance Win32_LogicalDisk -Filter 'DriveType=2' | Select-Object "
                      "-ExpandProperty DeviceID")});
  // The second probe runs both when PowerShell could not be used and when it ran but listed no
  // drive. Its /value format prints "DeviceID=E:", which the parser accepts as well.
  if (!drive) {
    drive = probeForDrive(
        QStringLiteral("wmic"),
        {QStringLiteral("logicaldisk"), QStringLiteral("where"), QStringLiteral("DriveType=2"),
         QStringLiteral("get"), QStringLiteral("DeviceID"), QStringLiteral("/value")});
  }
  if (!drive) return std::nullopt;
  // On Windows "E:" alone means the current folder of that drive; the backslash makes it the
  // drive's root.
  return *drive + QLatin1Char('\\');
}

std::optional<QString> StartupBackupService::probeForDrive(const QString& program,
                                                           const QStringList& arguments) const {
  return removableDriveFromProbe(m_processRunner.run(program, arguments, kProbeTimeLimit));
}

// The environment's folder name is part of the path, so the place of the copies follows the
// configured environment mode.
QString StartupBackupService::removableBackupFolder(const AppConfig& configuration,
                                                    const QString& root) {
  QString folder = configuration.joinPath(root, QStringLiteral("Velmorant"));
  folder = configuration.joinPath(folder, environmentFolderName(configuration.environmentMode()));
  return configuration.joinPath(folder, QStringLiteral("backups"));
}

// Returns the first line that is a drive letter once the label is taken off. For
// "DeviceID=E:\r\r\n" the split leaves "DeviceID=E:\r", trimming drops the stray carriage return,
// and removing the prefix gives "E:". Lines of any other form, such as warnings, are passed over.
std::optional<QString> removableDriveFromProbe(const ProcessResult& probe) {
  if (!probe.succeeded()) return std::nullopt;
  static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
  // Anchored at both ends, so a letter inside a longer line, as in "E:\folder", is not taken for a
  // drive. Lower case is accepted and returned as it was written.
  static const QRegularExpression driveLetter(QStringLiteral("^[A-Z]:$"),
                                              QRegularExpression::CaseInsensitiveOption);
  // Both streams are searched. The line break between them keeps an unfinished last line of output
  // from joining the first line of the error text.
  const QString output = probe.standardOutput + QLatin1Char('\n') + probe.standardError;
  for (const QString& rawLine : output.split(lineBreak)) {
    QString line = rawLine.trimmed();
    // "DeviceID" alone is the column heading of a table listing.
    if (line.isEmpty() || line == u"DeviceID") continue;
    const QString prefix = QStringLiteral("DeviceID=");
    const qsizetype at = line.indexOf(prefix);
    if (at >= 0) line = line.remove(at, prefix.size()).trimmed();
    if (driveLetter.match(line).hasMatch()) return line;
  }
  return std::nullopt;
}

// The path is tested along with the status, so a result marked as created but without a path falls
// through to the next destination.
std::optional<QString> lastBackupPathOf(const OperationalBackupResult& result) {
  if (result.removable.created() && result.removable.backupPath) return result.removable.backupPath;
  if (result.documents.created() && result.documents.backupPath) return result.documents.backupPath;
  return std::nullopt;
}

QString startupBackupStatusMessage(const OperationalBackupResult& result) {
  QString status;
  // Documents decides alone: a run that reached only the pendrive reads as failed here, although
  // lastBackupPathOf still returns the pendrive copy's path.
  if (!result.documentsReady()) {
    status = startupBackupFailedMessage();
  } else if (result.removableReady()) {
    status = QStringLiteral("Startup backup completed to Documents and pendrive.");
  } else {
    status = QStringLiteral(
        "Startup backup completed to Documents. Pendrive was not detected or needs attention.");
  }
  return status + folderRefusals(result);
}

QString startupBackupFailedMessage() {
  return QStringLiteral("Startup backup failed. Export a manual backup before trading.");
}

// Each destination adds its own phrase. With Documents copied and no drive found, the text is
// "Backup protection complete. Documents backup OK at <folder>. Pendrive backup not available."
QString protectionBackupStatusMessage(const std::optional<OperationalBackupResult>& result,
                                      const AppConfig& configuration) {
  if (!result)
    return QStringLiteral("Backup protection failed. Documents backup did not complete.");
  // Names the configured backup folder, not the path of the copy just made.
  const QString documentsPart =
      result->documentsReady()
          ? QStringLiteral("Documents backup OK at ") + configuration.documentsBackupDirectory()
          : QStringLiteral("Documents backup failed");
  QString pendrivePart;
  switch (result->removable.status) {
    case BackupDestinationStatus::created:
      pendrivePart = QStringLiteral("Pendrive backup OK");
      break;
    case BackupDestinationStatus::failed:
      pendrivePart = QStringLiteral("Pendrive backup failed");
      break;
    case BackupDestinationStatus::notAvailable:
      pendrivePart = QStringLiteral("Pendrive backup not available");
      break;
  }
  return QStringLiteral("Backup protection complete. ") + documentsPart + QStringLiteral(". ") +
         pendrivePart + QLatin1Char('.') + folderRefusals(*result);
}

QString protectionBackupFailedMessage() {
  return QStringLiteral(
      "Backup protection failed. Documents backup needs manager review before shop handoff.");
}

// Only the statuses are recorded, without paths or messages, so a refused folder appears as
// "failed".
JsonMap backupAuditDetails(const OperationalBackupResult& result, bool withPendriveDetected) {
  JsonMap details = JsonMap::object();
  details["documentsBackupStatus"] =
      json::text(backupDestinationStatusName(result.documents.status));
  details["pendriveBackupStatus"] =
      json::text(backupDestinationStatusName(result.removable.status));
  if (withPendriveDetected) details["pendriveDetected"] = pendriveDetected(result);
  return details;
}

// Picks the largest unit that fits. For 90 minutes, elapsed is 5,400,000,000 microseconds: 5400
// seconds and 90 minutes are both too many for their units, and 90 minutes divided down to hours
// gives "1h ago".
QString lastProtectionTimeLabel(const std::optional<UtcDateTime>& lastProtectionAt,
                                UtcDateTime now) {
  if (!lastProtectionAt) return QStringLiteral("Not yet");
  // Whole units, rounded toward zero; a time ahead of the clock reads as now.
  const std::int64_t elapsed =
      now.microsecondsSinceEpoch() - lastProtectionAt->microsecondsSinceEpoch();
  constexpr std::int64_t second = 1000000;
  constexpr std::int64_t minute = 60 * second;
  constexpr std::int64_t hour = 60 * minute;
  constexpr std::int64_t day = 24 * hour;
  // Integer division drops the fraction, so 59.9 seconds still reads "just now"; a negative
  // elapsed time also passes this test.
  if (elapsed / second < 60) return QStringLiteral("just now");
  if (elapsed / minute < 60) return QString::number(elapsed / minute) + QStringLiteral("m ago");
  // Days are tested before hours: 23 hours stay "23h ago", while 24 to 47 hours read "1d ago".
  if (elapsed / hour > 23) return QString::number(elapsed / day) + QStringLiteral("d ago");
  return QString::number(elapsed / hour) + QStringLiteral("h ago");
}

// Without a run the answer is false. A root named by the environment variable counts as detected
// too, since only a missing root gives notAvailable.
bool pendriveDetected(const std::optional<OperationalBackupResult>& lastResult) {
  return lastResult && lastResult->removable.status != BackupDestinationStatus::notAvailable;
}

QString backupReadinessSummary(const std::optional<OperationalBackupResult>& lastResult) {
  if (!lastResult) return QStringLiteral("Automatic backup has not run in this session yet.");
  if (lastResult->documentsReady() && lastResult->removableReady()) {
    return QStringLiteral("Documents and pendrive backups are verified for this session.");
  }
  // Reached only when the pendrive copy is missing or failed, because the case with both copies
  // has returned above.
  if (lastResult->documentsReady()) {
    return QStringLiteral(
        "Documents backup is verified. Pendrive backup is not available or still needs "
        "attention.");
  }
  return QStringLiteral(
      "Documents backup failed or is missing. Do not hand this terminal to the shop until backup "
      "succeeds.");
}

QString pendriveProtectionStatusLabel(const std::optional<OperationalBackupResult>& lastResult) {
  // No run in this session is kept apart from "No drive", which means a run looked for a drive and
  // found none.
  if (!lastResult) return QStringLiteral("Not checked");
  switch (lastResult->removable.status) {
    case BackupDestinationStatus::created:
      return QStringLiteral("OK");
    case BackupDestinationStatus::failed:
      return QStringLiteral("Failed");
    case BackupDestinationStatus::notAvailable:
      return QStringLiteral("No drive");
  }
  return QStringLiteral("Not checked");
}

}  // namespace velmorant
