#pragma once

#include "core_domain/json_map.h"
#include "core_domain/utc_date_time.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace velmorant {

class AppConfig;
class ProcessRunner;
class SqliteLocalStore;
struct ProcessResult;

enum class BackupDestinationStatus { created, failed, notAvailable };

// "created", "failed" or "not_available", as the audit details write it.
QString backupDestinationStatusName(BackupDestinationStatus status);

// What became of the backup copy for one destination.
struct BackupDestinationResult {
  QString label;  // "Documents" or "Pendrive"
  BackupDestinationStatus status = BackupDestinationStatus::notAvailable;
  // The copy's path, when it was created.
  std::optional<QString> backupPath;
  // Why it failed (cut to 160 characters) or why there was nowhere to copy to.
  std::optional<QString> message;
  // The copy failed because its folder was refused before anything was
  // written there (a link, another user's, or open to others); the message
  // is the whole refusal, which the status texts pass on to the shop.
  bool folderRefused = false;

  bool created() const { return status == BackupDestinationStatus::created; }

  static BackupDestinationResult createdAt(const QString& label, const QString& backupPath);
  static BackupDestinationResult failedWith(const QString& label, const QString& message);
  static BackupDestinationResult refusedWith(const QString& label, const QString& refusal);
  // The removable destination when no drive was found.
  static BackupDestinationResult noRemovableDrive();

  friend bool operator==(const BackupDestinationResult&, const BackupDestinationResult&) = default;
};

// The outcome of one backup run over both destinations.
struct OperationalBackupResult {
  BackupDestinationResult documents;
  BackupDestinationResult removable;

  bool documentsReady() const { return documents.created(); }
  bool removableReady() const { return removable.created(); }

  friend bool operator==(const OperationalBackupResult&, const OperationalBackupResult&) = default;
};

// Reads one variable of the process environment by its exact name; empty
// when it is unset.
using EnvironmentVariableReader = std::function<QString(const QString& name)>;
QString processEnvironmentVariable(const QString& name);

// Copies the shop database, verified and with its manifest, to a removable
// drive (when one is plugged in) and to the user's Documents backup folder.
// It keeps no state between runs; the results go to the caller.
class StartupBackupService {
 public:
  // Names the removable drive's backup root outright, before any probe.
  static constexpr char kRemovableRootVariable[] = "VELMORANT_REMOVABLE_BACKUPS_DIR";
  // How long one drive probe may run before it is stopped and counts as
  // having found no drive.
  static constexpr std::chrono::milliseconds kProbeTimeLimit{15000};

  explicit StartupBackupService(
      ProcessRunner& processRunner,
      EnvironmentVariableReader readVariable = processEnvironmentVariable);

  // The removable drive first, then Documents. Each destination's failure is
  // kept in its result and never stops the other; nothing is thrown for it.
  // A destination folder is checked as the receipts folder is
  // (makeTrustedOwnerOnlyFolder) before anything is written there: a folder
  // the program makes is owner-only. Blocks while the drive probes run (up
  // to kProbeTimeLimit each).
  OperationalBackupResult runVerifiedBackups(const AppConfig& configuration,
                                             SqliteLocalStore& store) const;

  // The removable drive's backup root: the variable's value (trimmed, taken
  // as written), else the first drive the PowerShell probe reports, else the
  // first one wmic reports, as "E:\".
  std::optional<QString> findRemovableBackupRoot() const;

  // "<root>/Velmorant/<environment folder>/backups", joined with the
  // configured system's separator.
  static QString removableBackupFolder(const AppConfig& configuration, const QString& root);

  // The run's Documents copy alone (the folder checked as above): the
  // copy a change that hides records takes first. Its failure is kept in
  // the result; nothing is thrown for it.
  BackupDestinationResult backUpToDocuments(const AppConfig& configuration,
                                            SqliteLocalStore& store) const;

 private:
  BackupDestinationResult backUpToRemovableDrive(const AppConfig& configuration,
                                                 SqliteLocalStore& store) const;
  std::optional<QString> probeForDrive(const QString& program, const QStringList& arguments) const;

  ProcessRunner& m_processRunner;
  EnvironmentVariableReader m_readVariable;
};

// The drive letter ("E:") a finished probe reports, or nothing when it could
// not start, was stopped, failed or listed no drive.
std::optional<QString> removableDriveFromProbe(const ProcessResult& probe);

// --- Texts of the backup runs and the protection pages ---------------------

// Where the last run's copy lies: the removable copy when made, else the
// Documents copy, else nothing.
std::optional<QString> lastBackupPathOf(const OperationalBackupResult& result);

// The status after the start-up run, and the one when the run itself failed;
// a refused destination folder's sentence follows the status.
QString startupBackupStatusMessage(const OperationalBackupResult& result);
QString startupBackupFailedMessage();

// The status after a manual protection run ("Backup protection complete. …",
// and a refused destination folder's sentence); without a result, the
// not-completed text. The configuration gives the Documents backup folder
// named in it.
QString protectionBackupStatusMessage(const std::optional<OperationalBackupResult>& result,
                                      const AppConfig& configuration);
// The status when the manual run itself failed.
QString protectionBackupFailedMessage();

// {"documentsBackupStatus", "pendriveBackupStatus"} and, when asked for,
// "pendriveDetected".
JsonMap backupAuditDetails(const OperationalBackupResult& result, bool withPendriveDetected);

// "Not yet", "just now", "<minutes>m ago", "<hours>h ago" or "<days>d ago",
// whole units rounded down.
QString lastProtectionTimeLabel(const std::optional<UtcDateTime>& lastProtectionAt,
                                UtcDateTime now);
// A run happened and it found a removable drive (whatever became of its copy).
bool pendriveDetected(const std::optional<OperationalBackupResult>& lastResult);
QString backupReadinessSummary(const std::optional<OperationalBackupResult>& lastResult);
// "OK", "Failed", "No drive" or "Not checked".
QString pendriveProtectionStatusLabel(const std::optional<OperationalBackupResult>& lastResult);

}  // namespace velmorant
