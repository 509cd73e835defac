/*
 * Reads the program's settings from environment variables into one configuration object and works
 * out from it the folders the program uses. Reading stores the texts unexpanded, next to a copy of
 * the environment and the platform facts; the resolving methods expand placeholders and fill in
 * folder defaults each time they are called, so they can still throw long after the reading
 * succeeded. The environment mode chosen while reading decides the default folder names, so it is
 * parsed before any folder is set. Receipts and backups left empty are resolved inside the data
 * folder, and support files follow the folder they lie in. Checking and creating these folders is
 * a separate step, ensureLocalDirectories, which stops with an exception at the first folder it
 * cannot accept or make.
 */
#include "services/app_config.h"

#include "core_domain/errors.h"
#include "core_domain/security/owner_only_files.h"
#include "core_domain/text_utils.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include <utility>
#include <vector>

#ifndef VELMORANT_DEFAULT_BACKEND_URL
// A build may define its own address instead. It has to be a string literal, since fromEnvironment
// passes it to QStringLiteral.
#define VELMORANT_DEFAULT_BACKEND_URL "https://api.velmorant.example/api"
#endif

namespace velmorant {
namespace {

const QString kIdentityNotReady = QStringLiteral(
    "Terminal identity is not ready. Use the in-app setup flow or contact support for a prepared "
    "installer before live use.");

// A variable that is set but blank counts as unset, because runtimeEnvironmentValue skips blank
// values. A found value comes back trimmed; the fallback comes back exactly as given.
QString stringValue(const QProcessEnvironment& environment, const char* name,
                    const QString& fallback) {
  return AppConfig::runtimeEnvironmentValue(environment, QString::fromLatin1(name))
      .value_or(fallback);
}

// Switches are off unless the value is one of four words, in any letter case. "enabled" or "2"
// therefore reads as false, without an error.
bool boolValue(const QProcessEnvironment& environment, const char* name) {
  const auto value = AppConfig::runtimeEnvironmentValue(environment, QString::fromLatin1(name));
  if (!value) return false;
  const QString word = value->trimmed().toLower();
  return word == u"1" || word == u"true" || word == u"yes" || word == u"on";
}

// Text that is not a whole decimal number, or does not fit an int, gives the fallback instead of
// an error: with fallback 9100, "91x" yields 9100.
int intValue(const QProcessEnvironment& environment, const char* name, int fallback) {
  const auto value = AppConfig::runtimeEnvironmentValue(environment, QString::fromLatin1(name));
  if (!value) return fallback;
  bool ok = false;
  const int parsed = value->trimmed().toInt(&ok, 10);
  return ok ? parsed : fallback;
}

// Where a folder lies when its variable is unset: under the mode's own
// folder, so staging, demo and development runs never open production data.
QString defaultFolder(const AppPlatform& platform, AppEnvironmentMode mode, const QString& leaf) {
  // The mode's folder name is part of every path built here, which is what keeps the modes apart
  // on disk.
  const QString folder = environmentFolderName(mode);
  if (platform.windows) {
    // The placeholder stays in the text and is replaced when the folder is resolved, so a missing
    // LOCALAPPDATA shows up then and not while reading. For production and the leaf "data" the
    // text is %LOCALAPPDATA%\Velmorant\production\data.
    return QStringLiteral("%LOCALAPPDATA%\\Velmorant\\") + folder + QLatin1Char('\\') + leaf;
  }
  // Elsewhere the base is already a real path, so nothing is left to expand.
  QString path = AppConfig::joinPath(platform.userDataLocation, QStringLiteral("Velmorant"), false);
  path = AppConfig::joinPath(path, folder, false);
  return AppConfig::joinPath(path, leaf, false);
}

// Asks for the name as written, without the search through other spellings that
// runtimeEnvironmentValue makes. Empty means unset or blank, and callers then go on to their next
// choice.
QString exactVariable(const QProcessEnvironment& environment, const char* name) {
  return environment.value(QString::fromLatin1(name)).trimmed();
}

// Qt reports the current directory with forward slashes even on Windows; they are turned round so
// that paths joined to it with backslashes do not mix the two.
QString workingDirectory(const AppPlatform& platform) {
  QString folder = platform.workingDirectory;
  if (platform.windows) folder.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return folder;
}

// The token must already be in upper case; expandConfiguredPath sees to that. Just these few names
// can be used in a configured path, and nullopt for another one makes the expansion fail.
std::optional<QString> placeholderValue(const QString& token,
                                        const QProcessEnvironment& environment,
                                        const AppPlatform& platform) {
  if (token == u"LOCALAPPDATA" || token == u"APPDATA" || token == u"USERPROFILE") {
    return AppConfig::runtimeEnvironmentValue(environment, token);
  }
  if (token == u"DOCUMENTS") {
    // A variable called DOCUMENTS wins when it is set; otherwise the folder is derived from the
    // user profile. With neither there is no value, and the path is refused rather than guessed.
    if (auto documents = AppConfig::runtimeEnvironmentValue(environment, token)) return documents;
    if (auto profile =
            AppConfig::runtimeEnvironmentValue(environment, QStringLiteral("USERPROFILE"))) {
      return AppConfig::joinPath(*profile, QStringLiteral("Documents"), platform.windows);
    }
  }
  return std::nullopt;
}

// The user's Documents folder, where the Documents backups lie by default.
QString documentsFolder(const QProcessEnvironment& environment, const AppPlatform& platform) {
  // USERPROFILE comes first on each platform, not just on Windows. Without it Windows falls back
  // to a Documents folder below the working directory, and other platforms use the location Qt
  // reported.
  const QString profile = exactVariable(environment, "USERPROFILE");
  if (!profile.isEmpty())
    return AppConfig::joinPath(profile, QStringLiteral("Documents"), platform.windows);
  if (platform.windows) {
    return AppConfig::joinPath(workingDirectory(platform), QStringLiteral("Documents"), true);
  }
  return platform.documentsLocation;
}

// The configured folder; `leaf` in the data folder when the value names that
// same leaf relatively or is empty. Inside, never beside: beside a data
// folder in a drive root ("C:\Shop") it would be that root, where every
// user of a Windows computer may make and change folders.
QString resolveInDataFolder(const QString& configured, const QString& dataDirectory,
                            const QString& leaf, const QProcessEnvironment& environment,
                            const AppPlatform& platform) {
  // With the data folder /srv/shop and the leaf "receipts", the values "", "receipts" and
  // "./receipts" all give /srv/shop/receipts. Any other text is taken as a path of its own: it is
  // expanded, but a relative one is not attached to the data folder.
  const QString value = configured.trimmed();
  if (value.isEmpty() || value == QStringLiteral("./") + leaf || value == leaf) {
    return AppConfig::joinPath(dataDirectory, leaf, platform.windows);
  }
  return AppConfig::expandConfiguredPath(value, environment, platform);
}

}  // namespace

// An unknown word gives nullopt rather than a default, so each caller chooses what it means:
// fromEnvironment refuses to go on, while the path and mode queries fall back to production.
std::optional<AppEnvironmentMode> parseAppEnvironmentMode(const QString& text) {
  const QString word = normalizeEnumWord(text);
  if (word == u"staging" || word == u"stage" || word == u"testing" || word == u"test") {
    return AppEnvironmentMode::staging;
  }
  if (word == u"demo" || word == u"demopilot" || word == u"pilot") {
    return AppEnvironmentMode::demoPilot;
  }
  if (word == u"prod" || word == u"production") return AppEnvironmentMode::production;
  if (word == u"development" || word == u"dev" || word == u"local" || word == u"localdevelopment") {
    return AppEnvironmentMode::localDevelopment;
  }
  return std::nullopt;
}

// Unlike the environment mode, an unknown word is no error here: it means offline-first. The
// default name "offline_first_saas" has no branch of its own and relies on that last return. The
// identity check applies to the pre-provisioned mode alone, so that mode has to be spelled in one
// of the ways listed.
OnboardingMode parseOnboardingMode(const QString& text) {
  const QString word = normalizeEnumWord(text);
  if (word == u"preprovisionedsaas" || word == u"preprovisioned" || word == u"strictsaas") {
    return OnboardingMode::preprovisionedSaas;
  }
  if (word == u"localdevelopment" || word == u"local" || word == u"development" || word == u"dev") {
    return OnboardingMode::localDevelopment;
  }
  return OnboardingMode::offlineFirstSaas;
}

// An unknown word means a single shop, which is also the mode of the default name.
TenantOperatingMode parseTenantOperatingMode(const QString& text) {
  const QString word = normalizeEnumWord(text);
  if (word == u"multi" || word == u"multitenant" || word == u"multishop") {
    return TenantOperatingMode::multiTenant;
  }
  if (word == u"saas" || word == u"saastenant" || word == u"cloudtenant" || word == u"cloud") {
    return TenantOperatingMode::saasTenant;
  }
  return TenantOperatingMode::singleTenant;
}

// These names are folders on users' disks. Changing one makes the program look in a different
// default folder and leaves the existing records behind in the old one. Staging is stored under
// "testing", so the name cannot be derived from the mode's label.
QString environmentFolderName(AppEnvironmentMode mode) {
  switch (mode) {
    case AppEnvironmentMode::localDevelopment:
      return QStringLiteral("local_development");
    case AppEnvironmentMode::staging:
      return QStringLiteral("testing");
    case AppEnvironmentMode::demoPilot:
      return QStringLiteral("demo_pilot");
    case AppEnvironmentMode::production:
      return QStringLiteral("production");
  }
  // Reached just for a value outside the enum. The switch has no default branch, so a compiler
  // with switch warnings on can point out a mode added later without a name.
  return {};
}

// Text for display; the folder names above are separate, so wording may change here without moving
// any data.
QString environmentLabel(AppEnvironmentMode mode) {
  switch (mode) {
    case AppEnvironmentMode::localDevelopment:
      return QStringLiteral("LOCAL DEV");
    case AppEnvironmentMode::staging:
      return QStringLiteral("STAGING");
    case AppEnvironmentMode::demoPilot:
      return QStringLiteral("DEMO PILOT");
    case AppEnvironmentMode::production:
      return QStringLiteral("PRODUCTION");
  }
  return {};
}

QString tenantOperatingModeLabel(TenantOperatingMode mode) {
  switch (mode) {
    case TenantOperatingMode::singleTenant:
      return QStringLiteral("Single-shop tenant");
    case TenantOperatingMode::multiTenant:
      return QStringLiteral("Multi-tenant desktop");
    case TenantOperatingMode::saasTenant:
      return QStringLiteral("SaaS tenant");
  }
  return {};
}

// Gathers what the path code needs to know about the computer in one value. The functions below
// take that value instead of asking the system, so Windows paths can be worked out on another
// platform by passing a different one.
AppPlatform AppPlatform::host() {
  AppPlatform platform;
#ifdef Q_OS_WIN
  platform.windows = true;
#endif
  // The generic location carries no application name, which is why defaultFolder adds "Velmorant"
  // itself.
  platform.userDataLocation = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  platform.documentsLocation = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Taken once, so a later change of the current directory does not move the folders of a
  // configuration already made.
  platform.workingDirectory = QDir::currentPath();
  return platform;
}

// Built on the first call and shared from then on; variables changed afterwards are not seen. If
// reading throws, the static stays uninitialised, so the next call reads the environment again and
// can throw again.
const AppConfig& AppConfig::current() {
  static const AppConfig config = fromRuntimeEnvironment();
  return config;
}

AppConfig AppConfig::fromRuntimeEnvironment() {
  return fromEnvironment(QProcessEnvironment::systemEnvironment());
}

AppConfig AppConfig::fromEnvironment(const QProcessEnvironment& environment,
                                     const AppPlatform& platform) {
  AppConfig config;
  // Kept because folders are resolved later, on demand: expansion then uses the same variables and
  // platform as the reading did.
  config.m_environment = environment;
  config.m_platform = platform;
  config.environmentName = stringValue(environment, "VELMORANT_ENV", QStringLiteral("production"));
  // A mistyped mode must not quietly become development, which drops the
  // https rule and allows sample data: the program does not start.
  const std::optional<AppEnvironmentMode> named = parseAppEnvironmentMode(config.environmentName);
  if (!named) {
    throw FormatError(
        QStringLiteral("VELMORANT_ENV must be production, staging, demo or development (got ") +
        config.environmentName.trimmed() + QStringLiteral(")"));
  }
  const AppEnvironmentMode mode = *named;
  // From here on the mode is known to be valid, and the folder defaults below can depend on it.
  config.backendBaseUrl =
      stringValue(environment, "VELMORANT_BACKEND", QStringLiteral(VELMORANT_DEFAULT_BACKEND_URL));
  config.dataDirectory = stringValue(environment, "VELMORANT_DATA_DIR",
                                     defaultFolder(platform, mode, QStringLiteral("data")));
  // Receipts and backups lie beside the data folder in the mode's own
  // folder by default, and inside a data folder the variable names (left
  // empty here, they are resolved in it). The data folder "." lies in the
  // mode's folder of the roaming profile and keeps the mode's own folders.
  const QString namedData = stringValue(environment, "VELMORANT_DATA_DIR", QString()).trimmed();
  // The variable is read a second time with an empty fallback, since dataDirectory by now holds
  // the default when nothing was set and no longer tells the two cases apart.
  const bool inNamedData = !namedData.isEmpty() && namedData != u".";
  // With VELMORANT_DATA_DIR set to D:\Shop on Windows this gives an empty text, which
  // resolveInDataFolder later turns into D:\Shop\receipts. With the variable unset it gives the
  // mode's own receipts folder.
  const auto folderFor = [&](const QString& leaf) {
    return inNamedData ? QString() : defaultFolder(platform, mode, leaf);
  };
  config.receiptsDirectory =
      stringValue(environment, "VELMORANT_RECEIPTS_DIR", folderFor(QStringLiteral("receipts")));
  config.backupsDirectory =
      stringValue(environment, "VELMORANT_BACKUPS_DIR", folderFor(QStringLiteral("backups")));
  // The four identity defaults contain REPLACE_ME so that isPlaceholderIdentityValue recognises an
  // id nobody has set. A default without that marker would pass as a real identity.
  config.tenantId =
      stringValue(environment, "VELMORANT_TENANT_ID", QStringLiteral("REPLACE_ME_TENANT_ID"));
  config.storeId =
      stringValue(environment, "VELMORANT_STORE_ID", QStringLiteral("REPLACE_ME_STORE_ID"));
  config.branchId =
      stringValue(environment, "VELMORANT_BRANCH_ID", QStringLiteral("REPLACE_ME_BRANCH_ID"));
  config.deviceId =
      stringValue(environment, "VELMORANT_DEVICE_ID", QStringLiteral("REPLACE_ME_DEVICE_ID"));
  config.deviceLabel =
      stringValue(environment, "VELMORANT_DEVICE_LABEL", QStringLiteral("Velmorant Terminal"));
  config.accessToken = stringValue(environment, "VELMORANT_ACCESS_TOKEN", {});
  config.useNetworkPrinter = boolValue(environment, "VELMORANT_USE_NETWORK_PRINTER");
  config.printerHost =
      stringValue(environment, "VELMORANT_PRINTER_HOST", QStringLiteral("127.0.0.1"));
  config.printerPort = intValue(environment, "VELMORANT_PRINTER_PORT", 9100);
  // Stays empty when unset, and that emptiness carries meaning: documentsBackupDirectory and
  // trustedDocumentsBackupDirectory both read it as "use the default place".
  config.documentsBackupsDirectory =
      stringValue(environment, "VELMORANT_DOCUMENTS_BACKUPS_DIR", {});
  config.tenantModeName =
      stringValue(environment, "VELMORANT_TENANT_MODE", QStringLiteral("single_tenant"));
  config.onboardingModeName =
      stringValue(environment, "VELMORANT_ONBOARDING_MODE", QStringLiteral("offline_first_saas"));
  config.enableCloudTenantProvisioning =
      boolValue(environment, "VELMORANT_ENABLE_CLOUD_TENANT_PROVISIONING");
  config.cloudTenantProvisioningKey =
      stringValue(environment, "VELMORANT_CLOUD_TENANT_PROVISIONING_KEY", {});
  config.enableSampleData = boolValue(environment, "VELMORANT_ENABLE_SAMPLE_DATA");
  return config;
}

AppEnvironmentMode AppConfig::environmentMode() const {
  // Only a configuration made in code can hold an unknown mode (the
  // environment's is checked on reading): it gets the strictest one.
  return parseAppEnvironmentMode(environmentName).value_or(AppEnvironmentMode::production);
}

OnboardingMode AppConfig::onboardingMode() const { return parseOnboardingMode(onboardingModeName); }

TenantOperatingMode AppConfig::tenantOperatingMode() const {
  return parseTenantOperatingMode(tenantModeName);
}

// The namespace has to be written out: inside the class the member of the same name hides the free
// function, and the call with a mode would not compile.
QString AppConfig::environmentLabel() const {
  return velmorant::environmentLabel(environmentMode());
}

QString AppConfig::tenantOperatingModeLabel() const {
  return velmorant::tenantOperatingModeLabel(tenantOperatingMode());
}

bool AppConfig::isProductionMode() const {
  return environmentMode() == AppEnvironmentMode::production;
}

// The switch alone is not enough: in production, sample data stays off whatever the variable says.
bool AppConfig::allowsSampleData() const { return enableSampleData && !isProductionMode(); }

bool AppConfig::allowsOfflineFirstOnboarding() const {
  const OnboardingMode mode = onboardingMode();
  return mode == OnboardingMode::offlineFirstSaas || mode == OnboardingMode::localDevelopment;
}

// Needs both the onboarding mode and the switch; a pre-provisioned terminal does not provision
// even with the switch on. Whether a provisioning key is present is not part of this answer.
bool AppConfig::cloudTenantProvisioningCanRun() const {
  return allowsOfflineFirstOnboarding() && enableCloudTenantProvisioning;
}

// Resolved anew on each call, and throws StateError when the text holds a placeholder that cannot
// be replaced. The receipts, backups and support paths go through here and can fail the same way.
QString AppConfig::resolvedDataDirectory() const {
  return resolveDataDirectory(dataDirectory, environmentName, m_environment, m_platform);
}

QString AppConfig::resolvedReceiptDirectory() const {
  return resolveReceiptDirectory(receiptsDirectory, resolvedDataDirectory(), m_environment,
                                 m_platform);
}

QString AppConfig::resolvedBackupDirectory() const {
  return resolveBackupDirectory(backupsDirectory, resolvedDataDirectory(), m_environment,
                                m_platform);
}

// A configured folder wins and may hold placeholders, so it is expanded. The default is put
// together from paths that are already real.
QString AppConfig::documentsBackupDirectory() const {
  const QString configured = documentsBackupsDirectory.trimmed();
  if (!configured.isEmpty()) return expandConfiguredPath(configured);
  return resolveDocumentsBackupDirectory(environmentName, m_environment, m_platform);
}

// Lies inside the backups folder, so it moves along when that folder is configured elsewhere.
QString AppConfig::supportExportDirectory() const {
  return joinPath(resolvedBackupDirectory(), QStringLiteral("support_exports"));
}

QString AppConfig::supportDirectory() const {
  return joinPath(resolvedDataDirectory(), QStringLiteral("support"));
}

QString AppConfig::crashLogPath() const {
  return joinPath(supportDirectory(), QStringLiteral("crash_log.txt"));
}

// Adds to a folder the point below which the path consists of the program's own folders. For the
// default places outside Windows that is the user's data location; for a leaf inside the data
// folder it is the data folder. With data in /srv/shop, receipts in /srv/shop/receipts get
// /srv/shop. It stays empty for a folder named elsewhere, and the comparison is on exact text, so
// another spelling of the same path counts as elsewhere.
TrustedFolder AppConfig::trustedFolder(const QString& what, const QString& folder,
                                       const QString& leaf) const {
  QString programFoldersBelow;
  const QString data = resolvedDataDirectory();
  if (!m_platform.windows && folder == defaultFolder(m_platform, environmentMode(), leaf)) {
    programFoldersBelow = m_platform.userDataLocation;
  } else if (folder != data && folder == joinPath(data, leaf)) {
    programFoldersBelow = data;
  }
  return {what, folder, programFoldersBelow};
}

TrustedFolder AppConfig::trustedDataDirectory() const {
  return trustedFolder(QStringLiteral("The data folder"), resolvedDataDirectory(),
                       QStringLiteral("data"));
}

// The default place has program folders below the user's Documents folder; a configured place is
// taken as the user's own, with that part empty. This folder is not among those
// ensureLocalDirectories handles.
TrustedFolder AppConfig::trustedDocumentsBackupDirectory() const {
  const QString folder = documentsBackupDirectory();
  const QString programFoldersBelow = documentsBackupsDirectory.trimmed().isEmpty()
                                          ? documentsFolder(m_environment, m_platform)
                                          : QString();
  return {QStringLiteral("The Documents backups folder"), folder, programFoldersBelow};
}

void AppConfig::ensureLocalDirectories() const {
  // The data folder holds the shop's records and the folders below, the
  // receipts folder takes the print scripts the program runs, and the
  // backups hold every PIN digest: a folder of these that is a link, is
  // another user's or others may write in (or lies in a folder others may
  // change) is refused, before anything is written anywhere.
  const std::vector<TrustedFolder> checked{
      trustedDataDirectory(),
      trustedFolder(QStringLiteral("The receipts folder"), resolvedReceiptDirectory(),
                    QStringLiteral("receipts")),
      trustedFolder(QStringLiteral("The backups folder"), resolvedBackupDirectory(),
                    QStringLiteral("backups"))};
  for (const TrustedFolder& folder : checked) {
    if (const std::optional<QString> refusal = trustedFolderRefusal(folder)) {
      throw PlainError(*refusal);
    }
  }
  // The shop's records, PIN digests, crash log and receipts are the user's
  // alone: their folders are made owner-only. A data folder the user named
  // that already exists keeps the permissions it has (it may be readable by
  // others the user chose).
  for (const TrustedFolder& folder : checked) {
    // The data folder stands first in the list because receipts and backups may lie inside it and
    // need it to exist with the right permissions.
    if (const std::optional<FolderFailure> failure = makeTrustedOwnerOnlyFolder(folder)) {
      throw PlainError(failure->sentence);
    }
  }
  // The support folders come after the loops because they lie inside the data and backups folders,
  // which have been checked and made by now.
  const QString data = resolvedDataDirectory();
  const QString receipts = resolvedReceiptDirectory();
  const QString support = supportDirectory();
  for (const QString& folder : {support, supportExportDirectory()}) {
    if (!makeOwnerOnlyFolder(folder)) {
      throw PlainError(QStringLiteral("Could not create the folder ") + folder + QLatin1Char('.'));
    }
  }
  // What an earlier version left readable by others: the support folder
  // (always the program's own) and the program's files (the database files
  // are seen to when the store opens).
  restrictToOwner(support);
  // The patterns name the program's own files, so other files a user keeps in the same folders are
  // left as they are. The trailing star also takes in names that continue after crash_log.txt.
  restrictFilesInFolderToOwner(data, {QStringLiteral("secret.key")});
  restrictFilesInFolderToOwner(support, {QStringLiteral("crash_log.txt*")});
  restrictFilesInFolderToOwner(receipts, {QStringLiteral("*.bin")});
}

// Holds the sentence to show when the terminal may not be used yet, and nullopt when nothing
// stands in the way.
std::optional<QString> AppConfig::terminalIdentityBlocker() const {
  return validateTerminalIdentity(tenantId, storeId, branchId, deviceId, environmentName,
                                  onboardingModeName, tenantModeName);
}

QString AppConfig::joinPath(const QString& first, const QString& second) const {
  return joinPath(first, second, m_platform.windows);
}

QString AppConfig::expandConfiguredPath(const QString& path) const {
  return expandConfiguredPath(path, m_environment, m_platform);
}

// Looks in the copy taken when the configuration was read, not in the process environment of the
// moment.
std::optional<QString> AppConfig::environmentValue(const QString& name) const {
  return runtimeEnvironmentValue(m_environment, name);
}

// Either kind of slash at the end counts on both platforms, so "C:/" and "C:\" get no second
// separator. Slashes inside the parts are left alone, and an empty first part gives a path that
// begins with the separator.
QString AppConfig::joinPath(const QString& first, const QString& second, bool windows) {
  if (first.endsWith(QLatin1Char('/')) || first.endsWith(QLatin1Char('\\'))) return first + second;
  return first + (windows ? QLatin1Char('\\') : QLatin1Char('/')) + second;
}

// Replaces %NAME% parts on any platform. Text without a percent sign comes back merely trimmed;
// anything that cannot be replaced in full throws StateError, so a half-expanded path is not
// returned.
QString AppConfig::expandConfiguredPath(const QString& path, const QProcessEnvironment& environment,
                                        const AppPlatform& platform) {
  const QString trimmed = path.trimmed();
  if (trimmed.isEmpty() || !trimmed.contains(QLatin1Char('%'))) return trimmed;
  // Matches a pair of percent signs with at least one character between them. "%%" and a single
  // sign do not match and are caught by the check after the loop.
  static const QRegularExpression placeholder(QStringLiteral("%([^%]+)%"));
  QString expanded;
  qsizetype copiedUpTo = 0;
  for (auto it = placeholder.globalMatch(trimmed); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    // Spaces inside the signs and letter case do not matter: "% appdata %" is looked up as
    // APPDATA. The error text keeps the user's own letters.
    const QString written = match.captured(1).trimmed();
    const auto value = placeholderValue(written.toUpper(), environment, platform);
    // Leaving out a missing value would turn "%APPDATA%\Shop" into "\Shop", a folder in the root
    // of the drive, so the path is refused instead.
    if (!value || value->trimmed().isEmpty()) {
      throw StateError(QStringLiteral("Configured path contains unsupported or unavailable Windows "
                                      "environment variable %") +
                       written + QStringLiteral("%."));
    }
    // Copies the text between the previous match and this one, then the value. In "%APPDATA%\Shop"
    // the match covers positions 0 to 8: nothing precedes it, copiedUpTo becomes 9, and the rest,
    // "\Shop", is added after the loop.
    expanded += trimmed.mid(copiedUpTo, match.capturedStart() - copiedUpTo) + *value;
    copiedUpTo = match.capturedEnd();
  }
  expanded += trimmed.mid(copiedUpTo);
  // Checks the result, not the input, so a percent sign that came in with a variable's value is
  // refused too. Inserted values are not expanded a second time.
  if (expanded.contains(QLatin1Char('%'))) {
    throw StateError(QStringLiteral(
        "Configured path contains an invalid Windows environment variable placeholder."));
  }
  return expanded;
}

QString AppConfig::resolveDataDirectory(const QString& configured, const QString& environmentName,
                                        const QProcessEnvironment& environment,
                                        const AppPlatform& platform) {
  // An empty text and "." both ask for the mode's folder, which here has no "data" leaf, unlike
  // the default that fromEnvironment fills in. With APPDATA set to C:\Roaming, "." in production
  // gives C:\Roaming\Velmorant\production.
  const QString value = configured.trimmed();
  if (!value.isEmpty() && value != u".") {
    return expandConfiguredPath(value, environment, platform);
  }
  const QString folder = environmentFolderName(
      parseAppEnvironmentMode(environmentName).value_or(AppEnvironmentMode::production));
  const QString appData = exactVariable(environment, "APPDATA");
  if (!appData.isEmpty()) {
    return joinPath(joinPath(appData, QStringLiteral("Velmorant"), platform.windows), folder,
                    platform.windows);
  }
  // Without APPDATA the mode's folder lies directly in the working directory, with no "Velmorant"
  // level between.
  return joinPath(workingDirectory(platform), folder, platform.windows);
}

QString AppConfig::resolveReceiptDirectory(const QString& configured, const QString& dataDirectory,
                                           const QProcessEnvironment& environment,
                                           const AppPlatform& platform) {
  return resolveInDataFolder(configured, dataDirectory, QStringLiteral("receipts"), environment,
                             platform);
}

QString AppConfig::resolveBackupDirectory(const QString& configured, const QString& dataDirectory,
                                          const QProcessEnvironment& environment,
                                          const AppPlatform& platform) {
  return resolveInDataFolder(configured, dataDirectory, QStringLiteral("backups"), environment,
                             platform);
}

// The mode is part of this path as well, so backups of a demo run do not land among production's:
// Documents, then Velmorant, the mode's folder and "backups".
QString AppConfig::resolveDocumentsBackupDirectory(const QString& environmentName,
                                                   const QProcessEnvironment& environment,
                                                   const AppPlatform& platform) {
  const QString documents = documentsFolder(environment, platform);
  const QString folder = environmentFolderName(
      parseAppEnvironmentMode(environmentName).value_or(AppEnvironmentMode::production));
  QString path = joinPath(documents, QStringLiteral("Velmorant"), platform.windows);
  path = joinPath(path, folder, platform.windows);
  return joinPath(path, QStringLiteral("backups"), platform.windows);
}

// The exact name is tried first, then any spelling that differs in letter case, which matters
// where variable names are case-sensitive. Blank values are passed over in both steps, so a
// variable cannot be used to set something to empty; the caller gets nullopt and uses its default.
std::optional<QString> AppConfig::runtimeEnvironmentValue(const QProcessEnvironment& environment,
                                                          const QString& name) {
  const QString exact = environment.value(name).trimmed();
  if (!exact.isEmpty()) return exact;
  const QString wanted = name.toUpper();
  for (const QString& key : environment.keys()) {
    if (key.toUpper() != wanted) continue;
    const QString value = environment.value(key).trimmed();
    if (!value.isEmpty()) return value;
  }
  return std::nullopt;
}

// A missing or blank id counts as a placeholder. REPLACE_ME is found anywhere in the text, whereas
// the demo names must match as a whole: "tenant_demo" is a placeholder, "tenant_demo_2" is not.
bool AppConfig::isPlaceholderIdentityValue(const std::optional<QString>& value) {
  if (!value) return true;
  const QString upper = value->trimmed().toUpper();
  return upper.isEmpty() || upper.contains(u"REPLACE_ME") || upper == u"TENANT_DEMO" ||
         upper == u"STORE_DEMO" || upper == u"BRANCH_DEMO" || upper == u"DEVICE_DEMO";
}

// Looks at the ids in the pre-provisioned mode alone, because the other modes may start before the
// terminal has real ones. The two unnamed parameters have no influence on the answer.
std::optional<QString> AppConfig::validateTerminalIdentity(
    const QString& tenantId, const QString& storeId, const QString& branchId,
    const QString& deviceId, const QString& /*environmentName*/, const QString& onboardingModeName,
    const QString& /*tenantModeName*/) {
  if (parseOnboardingMode(onboardingModeName) != OnboardingMode::preprovisionedSaas) {
    return std::nullopt;
  }
  // One placeholder among the four is enough to block, and the sentence is the same whichever id
  // it was.
  for (const QString& id : {tenantId, storeId, branchId, deviceId}) {
    if (isPlaceholderIdentityValue(id)) return kIdentityNotReady;
  }
  return std::nullopt;
}

}  // namespace velmorant
