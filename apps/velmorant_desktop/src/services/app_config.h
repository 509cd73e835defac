#pragma once

#include "core_domain/security/owner_only_files.h"

#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace velmorant {

// The kind of installation the environment asks for.
enum class AppEnvironmentMode { localDevelopment, staging, demoPilot, production };
enum class OnboardingMode { offlineFirstSaas, preprovisionedSaas, localDevelopment };
enum class TenantOperatingMode { singleTenant, multiTenant, saasTenant };

// The mode a VELMORANT_ENV value names (trimmed, letter case and
// separators ignored; "prod", "stage", "testing", "test", "pilot", "dev" and
// "local" are understood too); none for any other text.
std::optional<AppEnvironmentMode> parseAppEnvironmentMode(const QString& text);
// Lenient readers of the other mode variables; they never fail.
OnboardingMode parseOnboardingMode(const QString& text);            // default offlineFirstSaas
TenantOperatingMode parseTenantOperatingMode(const QString& text);  // default singleTenant

// A mode's folder name ("local_development", "testing", "demo_pilot",
// "production") and its label ("LOCAL DEV", "STAGING", "DEMO PILOT",
// "PRODUCTION").
QString environmentFolderName(AppEnvironmentMode mode);
QString environmentLabel(AppEnvironmentMode mode);
QString tenantOperatingModeLabel(TenantOperatingMode mode);

// What the configuration needs of the system it runs on. On Windows the
// folders are Windows paths under %LOCALAPPDATA%; elsewhere they lie under
// the user's data location and paths join with "/".
struct AppPlatform {
  bool windows = false;
  // Off Windows: the user's data folder (the default folders lie under
  // "<userDataLocation>/Velmorant/<mode folder>") and Documents folder.
  QString userDataLocation;
  QString documentsLocation;
  // The folder the program was started in.
  QString workingDirectory;

  // The system this program runs on.
  static AppPlatform host();
};

// The runtime configuration, read from the VELMORANT_ environment variables
// once per process and never written back.
class AppConfig {
 public:
  // The one configuration of the process, read at first use.
  static const AppConfig& current();
  // Reads the process environment now.
  static AppConfig fromRuntimeEnvironment();
  // Reads the given environment as if it were the process's own.
  static AppConfig fromEnvironment(const QProcessEnvironment& environment,
                                   const AppPlatform& platform = AppPlatform::host());

  QString environmentName;
  QString backendBaseUrl;
  QString dataDirectory;
  QString receiptsDirectory;
  QString backupsDirectory;
  QString tenantId;
  QString storeId;
  QString branchId;
  QString deviceId;
  QString deviceLabel;
  QString accessToken;
  bool useNetworkPrinter = false;
  QString printerHost;
  int printerPort = 9100;
  QString documentsBackupsDirectory;
  QString tenantModeName;
  QString onboardingModeName;
  bool enableCloudTenantProvisioning = false;
  QString cloudTenantProvisioningKey;
  bool enableSampleData = false;

  // The modes, parsed again at each call.
  AppEnvironmentMode environmentMode() const;
  OnboardingMode onboardingMode() const;
  TenantOperatingMode tenantOperatingMode() const;
  QString environmentLabel() const;
  QString tenantOperatingModeLabel() const;

  bool isProductionMode() const;
  bool allowsSampleData() const;
  bool allowsOfflineFirstOnboarding() const;
  bool cloudTenantProvisioningCanRun() const;

  // The resolved folders and files. A configured path with a bad
  // %PLACEHOLDER% fails with a StateError.
  QString resolvedDataDirectory() const;
  QString resolvedReceiptDirectory() const;
  QString resolvedBackupDirectory() const;
  QString documentsBackupDirectory() const;
  QString supportExportDirectory() const;
  QString crashLogPath() const;
  // The data folder's "support" folder (crash log, update status file).
  QString supportDirectory() const;
  // The data folder as the start checks it (ensureLocalDirectories).
  TrustedFolder trustedDataDirectory() const;
  // The Documents backups folder as the backup run checks it: a folder
  // the program chose itself (no variable names it) is of its own making
  // below the Documents folder.
  TrustedFolder trustedDocumentsBackupDirectory() const;
  // Creates the data, receipts, backups, support and support export folders
  // (with their parents) where missing, owner-only, and makes the secret
  // key, crash logs and archived receipts in them owner-only (Linux, macOS).
  // Throws PlainError, before creating anything, for a data, receipts or
  // backups folder that is a link, another user's or writable by others, or
  // that lies in a folder another user may change (trustedFolderRefusal);
  // such a folder of the program's own default place is made owner-only
  // instead.
  void ensureLocalDirectories() const;

  // The identity readiness message, or nothing when the terminal may run.
  std::optional<QString> terminalIdentityBlocker() const;

  // Joins with "\" or "/" unless the first part already ends in either; by
  // default with this system's separator.
  QString joinPath(const QString& first, const QString& second) const;
  // Replaces every %TOKEN% (LOCALAPPDATA, APPDATA, USERPROFILE, DOCUMENTS)
  // by its value from the configuration's environment.
  QString expandConfiguredPath(const QString& path) const;
  // The value of a variable: exact name first, then any name equal in upper
  // case; blank values count as unset.
  std::optional<QString> environmentValue(const QString& name) const;

  const AppPlatform& platform() const { return m_platform; }
  // The environment the configuration was read from, for variables read
  // later by their exact name.
  const QProcessEnvironment& environment() const { return m_environment; }

  static QString joinPath(const QString& first, const QString& second, bool windows);
  static QString expandConfiguredPath(const QString& path, const QProcessEnvironment& environment,
                                      const AppPlatform& platform);
  static QString resolveDataDirectory(const QString& configured, const QString& environmentName,
                                      const QProcessEnvironment& environment,
                                      const AppPlatform& platform);
  static QString resolveReceiptDirectory(const QString& configured, const QString& dataDirectory,
                                         const QProcessEnvironment& environment,
                                         const AppPlatform& platform);
  static QString resolveBackupDirectory(const QString& configured, const QString& dataDirectory,
                                        const QProcessEnvironment& environment,
                                        const AppPlatform& platform);
  static QString resolveDocumentsBackupDirectory(const QString& environmentName,
                                                 const QProcessEnvironment& environment,
                                                 const AppPlatform& platform);
  static std::optional<QString> runtimeEnvironmentValue(const QProcessEnvironment& environment,
                                                        const QString& name);

  // An id that must never serve as a shop identity: blank, containing
  // "REPLACE_ME" in any letter case, or one of the demo ids.
  static bool isPlaceholderIdentityValue(const std::optional<QString>& value);
  static std::optional<QString> validateTerminalIdentity(
      const QString& tenantId, const QString& storeId, const QString& branchId,
      const QString& deviceId, const QString& environmentName, const QString& onboardingModeName,
      const QString& tenantModeName);

 private:
  // `folder` (one of the folders named `leaf` the program uses) as the
  // start checks it: of the program's own making below the user's data
  // folder in its default place, below the data folder inside it.
  TrustedFolder trustedFolder(const QString& what, const QString& folder,
                              const QString& leaf) const;

  QProcessEnvironment m_environment;
  AppPlatform m_platform;
};

}  // namespace velmorant
