/*
 * Keeps a desktop installation up to date through a small state machine whose phase decides which
 * step may run next. A timed check fetches a JSON manifest from the host of the configured mode's
 * release channel and offers it if channel, rollout share and version fit. Downloading streams the
 * package to a temporary file while hashing it, and a matching SHA-256 makes it ready to install.
 * Applying backs up the local database, writes a pending status and a PowerShell script, starts
 * that script and ends the program. The network steps are coroutines on the object's own state, so
 * they check after waiting that the object still exists before touching a member. At construction,
 * a status record left by an earlier run is reconciled with the running version.
 */
#include "services/app_updater_service.h"

#include "services/desktop_update_status.h"
#include "services/desktop_updater_script.h"
#include "services/update_transfer.h"
#include "common/safe_error_message.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/whole_file.h"
#include "data_local/sqlite_local_store.h"
#include "hardware/process_runner.h"
#include "hardware/program_exit.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>

#ifndef VELMORANT_STABLE_UPDATE_HOST
// Defined only if the build has not set it, so a build can point a channel at another host without
// a source change.
#define VELMORANT_STABLE_UPDATE_HOST "api.velmorant.example"
#endif
#ifndef VELMORANT_TESTING_UPDATE_HOST
#define VELMORANT_TESTING_UPDATE_HOST "testing-updates.velmorant.example"
#endif

namespace velmorant {
namespace {

// Length limit handed to safeErrorMessage for the download and install errors shown to the user.
constexpr qsizetype kErrorTextLength = 240;

// Shown for every failed check except an oversized manifest, whatever the cause: network, TLS, bad
// UTF-8 or bad JSON.
const QString kCheckFailed = QStringLiteral(
    "Update check failed. Velmorant can continue offline; check the network or install "
    "manually.");
// A release manifest is a few hundred bytes; anything near this is no manifest.
constexpr qint64 kManifestSizeLimit = 1024 * 1024;
const QString kManifestTooLarge = QStringLiteral(
    "Update check failed: the release manifest is larger than 1 MiB. Velmorant can continue "
    "offline; install updates manually.");

// A manifest body past the size limit, declared or received.
class ManifestTooLarge : public std::exception {};

// QDir joins with "/", so the result is converted afterwards; on Windows the path comes out with
// "\" throughout.
QString nativePath(const QString& folder, const QString& name) {
  return QDir::toNativeSeparators(QDir(folder).filePath(name));
}

QString hexDigest(QCryptographicHash& hash) { return QString::fromLatin1(hash.result().toHex()); }

// Reads the file from disk in full, so it sees changes made since the download. A file that cannot
// be opened or read throws instead of yielding a digest of partial content.
QString fileSha256(const QString& path) {
  QFile file(path);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
    throw PlainError(QStringLiteral("Could not read the update package ") + path +
                     QStringLiteral(": ") + file.errorString());
  }
  return hexDigest(hash);
}

QString integrityFailure(const QString& expected, const QString& actual) {
  return QStringLiteral("Integrity check failed. Expected ") + expected + QStringLiteral(", got ") +
         actual + QLatin1Char('.');
}

// Windows PowerShell reads a script without a byte-order mark in the
// system's code page; with the mark, paths outside that code page survive.
void writeScript(const QString& path, const QString& script) {
  const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + script.toUtf8();
  if (const std::optional<QString> failure = saveWholeFile(path, bytes)) throw PlainError(*failure);
}

// Invalid bytes raise an error here instead of becoming replacement characters in the manifest
// text. checkForUpdate turns that error into a failed check.
QString strictUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder(bytes);
  if (decoder.hasError()) throw FormatError(QStringLiteral("Update manifest is not valid UTF-8."));
  return text;
}

// Drops anything from the first "+" on, then needs exactly three whole numbers: "1.4.2+17" gives
// 1, 4, 2, while "1.4" and "1.4.2-beta" give nothing.
std::optional<std::array<qint64, 3>> versionNumbers(const QString& version) {
  const QStringList parts = version.section(QLatin1Char('+'), 0, 0).split(QLatin1Char('.'));
  if (parts.size() != 3) return std::nullopt;
  std::array<qint64, 3> numbers{};
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    numbers[static_cast<std::size_t>(i)] = parts[i].toLongLong(&ok);
    if (!ok) return std::nullopt;
  }
  return numbers;
}

}  // namespace

UpdateRequestTimeouts UpdateRequestTimeouts::manifest() {
  using namespace std::chrono_literals;
  return {.connect = 15s, .open = 15s, .response = 15s, .body = 10s, .bodyIdle = 0s};
}

UpdateRequestTimeouts UpdateRequestTimeouts::package() {
  using namespace std::chrono_literals;
  return {.connect = 30s, .open = 30s, .response = 600s, .body = 0s, .bodyIdle = 120s};
}

// Local development and demo installations have no channel, which turns automatic updates off for
// them. The return after the switch covers a value outside the enumeration.
std::optional<DesktopReleaseChannel> releaseChannelFor(AppEnvironmentMode mode) {
  switch (mode) {
    case AppEnvironmentMode::staging:
      return DesktopReleaseChannel::testing;
    case AppEnvironmentMode::production:
      return DesktopReleaseChannel::stable;
    case AppEnvironmentMode::localDevelopment:
    case AppEnvironmentMode::demoPilot:
      return std::nullopt;
  }
  return std::nullopt;
}

AppUpdaterOptions AppUpdaterOptions::forConfig(const AppConfig& config) {
  AppUpdaterOptions options;
  // Both hosts are kept, not just the one for this channel, because the manifest parser receives
  // the whole set as well.
  options.updateHosts = {QStringLiteral(VELMORANT_TESTING_UPDATE_HOST),
                         QStringLiteral(VELMORANT_STABLE_UPDATE_HOST)};
  // Without a channel manifestUrl stays empty, and that emptiness is what later stops the timers
  // and the checks.
  if (const auto channel = releaseChannelFor(config.environmentMode())) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(options.updateHosts.hostFor(*channel));
    url.setPath(desktopReleaseChannelPath(*channel) + QStringLiteral("latest.json"));
    options.manifestUrl = url;
  }
  return options;
}

AppUpdaterService::AppUpdaterService(AppConfig config, AppUpdaterOptions options,
                                     ProcessRunner& processRunner, ProgramExit& programExit,
                                     QObject* parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_options(std::move(options)),
      m_processRunner(processRunner),
      m_programExit(programExit),
      m_channel(releaseChannelFor(m_config.environmentMode())) {
  // The mode outranks the options: a URL passed in for a mode without a channel is dropped.
  // m_channel was computed from the stored m_config, since the config parameter has already been
  // moved from.
  if (!m_channel) m_options.manifestUrl.reset();
  // Refuses a plain HTTP address at construction, before a timer can be started for it.
  if (m_options.manifestUrl && m_options.manifestUrl->scheme() != u"https") {
    throw ArgumentError(QStringLiteral("manifestUrl"),
                        QStringLiteral("The release manifest must be fetched over HTTPS"),
                        m_options.manifestUrl->toString());
  }
  try {
    // Runs before checks are scheduled, so the outcome of an earlier hand-over is settled before a
    // new update can be offered.
    reconcileUpdateStatusOnStartup(updateStatusPath(), QString::fromLatin1(kDesktopRunningVersion),
                                   Clock::now());
  } catch (...) {
    // A data folder that cannot be resolved stops the controller, not the
    // updater.
  }
  scheduleChecks();
}

// If the object goes away during a download, the partial file goes with it. A finished package
// stays, because stage() has by then let go of m_downloadFile.
AppUpdaterService::~AppUpdaterService() { removeDownloadFile(); }

// Both timers start together: the single-shot one gives an early check, the other repeats at its
// full period. A tick that arrives at a bad moment is harmless, as checkForUpdate returns at once
// while busy.
void AppUpdaterService::scheduleChecks() {
  if (!m_options.manifestUrl) return;
  m_firstCheck.setSingleShot(true);
  m_firstCheck.setInterval(m_options.firstCheckDelay);
  m_periodicCheck.setInterval(m_options.checkPeriod);
  connect(&m_firstCheck, &QTimer::timeout, this, [this] { checkForUpdate(); });
  connect(&m_periodicCheck, &QTimer::timeout, this, [this] { checkForUpdate(); });
  m_firstCheck.start();
  m_periodicCheck.start();
}

bool AppUpdaterService::checksScheduled() const {
  return m_firstCheck.isActive() || m_periodicCheck.isActive();
}

QString AppUpdaterService::updateStatusPath() const {
  return m_config.joinPath(m_config.supportDirectory(),
                           QString::fromLatin1(kDesktopUpdateStatusFileName));
}

// Emits changed() even when the phase stays the same, so callers set the other fields first and
// listeners see a consistent state.
void AppUpdaterService::setPhase(UpdaterPhase phase) {
  m_phase = phase;
  Q_EMIT changed();
}

void AppUpdaterService::clearUpdateState() {
  m_offeredManifest.reset();
  m_stagedPackagePath.reset();
  m_progress = 0;
  m_errorMessage.reset();
  m_bannerDismissed = false;
  setPhase(UpdaterPhase::idle);
}

// Any answer other than 200 counts as "no release" and returns to idle; only an exception leads to
// the error phase. An offer from an earlier check is kept while this one runs, so handleManifest
// can compare the two.
QCoro::Task<> AppUpdaterService::checkForUpdate() {
  // A download or a staged package must not be disturbed by a timer tick. m_checking covers the
  // time this coroutine is suspended, when a second tick could otherwise start an overlapping
  // check.
  if (!m_options.manifestUrl || m_checking || m_phase == UpdaterPhase::downloading ||
      m_phase == UpdaterPhase::readyToInstall) {
    co_return;
  }
  m_checking = true;
  setPhase(UpdaterPhase::checking);
  // Becomes null when the object is destroyed. The coroutine can resume after that, so it is
  // tested after waiting and before the next use of a member.
  const QPointer<AppUpdaterService> self(this);
  std::optional<DesktopReleaseManifest> manifest;
  bool answered = false;
  bool failed = false;
  bool tooLarge = false;
  try {
    const auto transfer = UpdateTransfer::start(
        m_network, *m_options.manifestUrl, m_options.tlsConfiguration, m_options.manifestTimeouts);
    const int status = co_await transfer->waitForHeaders();
    if (!self) co_return;
    if (status != 200) {
      co_await transfer->discardRest();
      if (!self) co_return;
    } else {
      const std::optional<qint64> declared = transfer->declaredLength();
      // Rejects a declared oversize before reading any body. The loop below still counts, since a
      // length may be absent or wrong.
      if (declared && *declared > kManifestSizeLimit) throw ManifestTooLarge();
      QByteArray body;
      for (QByteArray chunk = co_await transfer->nextChunk(); !chunk.isEmpty();
           chunk = co_await transfer->nextChunk()) {
        if (!self) co_return;
        // Tested before appending, so the buffer stays within 1 MiB even when the last chunk is
        // large.
        if (body.size() + chunk.size() > kManifestSizeLimit) throw ManifestTooLarge();
        body += chunk;
      }
      if (!self) co_return;
      manifest = DesktopReleaseManifest::fromJsonString(strictUtf8(body), m_options.updateHosts);
    }
    answered = true;
  } catch (const ManifestTooLarge&) {
    failed = true;
    tooLarge = true;
  } catch (...) {
    failed = true;
  }
  if (!self) co_return;
  // Reached after success and failure alike; if it stayed set, every later check would return at
  // once.
  m_checking = false;
  if (failed || !answered) {
    m_errorMessage = tooLarge ? kManifestTooLarge : kCheckFailed;
    setPhase(UpdaterPhase::error);
  } else if (!manifest) {
    clearUpdateState();
  } else {
    handleManifest(*manifest);
  }
}

// An offer needs all three: this installation's channel, a rollout share that includes this
// device, and a higher version. Failing one also withdraws an earlier offer.
void AppUpdaterService::handleManifest(const DesktopReleaseManifest& manifest) {
  if (manifest.channel() != m_channel || !isInRollout(manifest.rolloutPercent()) ||
      !isNewerVersion(manifest.version())) {
    clearUpdateState();
    return;
  }
  // A dismissed banner stays hidden while the same version is offered again, and returns when a
  // different version appears.
  if (!m_offeredManifest || m_offeredManifest->version() != manifest.version()) {
    m_bannerDismissed = false;
  }
  m_offeredManifest = manifest;
  m_errorMessage.reset();
  setPhase(UpdaterPhase::updateAvailable);
}

QCoro::Task<> AppUpdaterService::downloadAndStage() {
  if (!m_offeredManifest || m_phase != UpdaterPhase::updateAvailable) co_return;
  // stage() takes the manifest by reference and is suspended many times. This copy lives in the
  // coroutine's own frame, so it outlasts changes to the member and even the destruction of the
  // object.
  const DesktopReleaseManifest manifest = *m_offeredManifest;
  m_progress = 0;
  setPhase(UpdaterPhase::downloading);
  const QPointer<AppUpdaterService> self(this);
  std::optional<QString> failure;
  try {
    co_await stage(manifest);
  } catch (const std::exception& error) {
    failure = safeErrorMessage(error, kErrorTextLength);
  } catch (...) {
    failure = QStringLiteral("Update download failed.");
  }
  // stage() may also have ended early because the object is gone; then there is no state left to
  // update.
  if (self && failure) failDownload(*failure);
}

QString AppUpdaterService::temporaryFolder() const {
  return m_options.temporaryDirectory.isEmpty() ? QDir::tempPath() : m_options.temporaryDirectory;
}

// Reports failure by throwing, which downloadAndStage turns into the error phase. On success it
// sets the staged path and then the phase, the two things applyUpdate tests.
QCoro::Task<> AppUpdaterService::stage(const DesktopReleaseManifest& manifest) {
  const QPointer<AppUpdaterService> self(this);
  const QString temporaryRoot = temporaryFolder();
  QTemporaryDir folder(QDir(temporaryRoot).filePath(QStringLiteral("velmorant_upd_XXXXXX")));
  // The folder must outlive this coroutine, because the package in it is needed later by the
  // install step.
  folder.setAutoRemove(false);
  if (!folder.isValid()) {
    throw PlainError(QStringLiteral("Could not create a folder for the update download: ") +
                     folder.errorString());
  }
  const QString target = nativePath(folder.path(), QStringLiteral("Velmorant_Setup_") +
                                                       manifest.version() + QStringLiteral(".exe"));

  const auto transfer = UpdateTransfer::start(
      m_network, manifest.downloadUrl(), m_options.tlsConfiguration, m_options.packageTimeouts);
  const int status = co_await transfer->waitForHeaders();
  if (!self) co_return;
  if (status != 200) {
    co_await transfer->discardRest();
    throw PlainError(QStringLiteral("Download failed: HTTP ") + QString::number(status));
  }
  const std::optional<qint64> declared = transfer->declaredLength();
  if (declared && *declared > m_options.packageSizeLimit) {
    throw PlainError(QStringLiteral("Update package is larger than the supported limit."));
  }

  // Held in a member, not a local, so that failDownload and the destructor can close and delete a
  // partial file while this coroutine is suspended.
  m_downloadFile = std::make_unique<QFile>(target);
  if (!m_downloadFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw PlainError(QStringLiteral("Could not write the update package: ") +
                     m_downloadFile->errorString());
  }
  QCryptographicHash hash(QCryptographicHash::Sha256);
  qint64 received = 0;
  for (;;) {
    const QByteArray chunk = co_await transfer->nextChunk();
    if (!self) co_return;
    // An empty chunk marks the end of the body.
    if (chunk.isEmpty()) break;
    received += chunk.size();
    // Counts the bytes received, so the limit also holds when no length was declared or more
    // arrives than declared.
    if (received > m_options.packageSizeLimit) {
      throw PlainError(QStringLiteral("Update package exceeded the supported limit."));
    }
    if (m_downloadFile->write(chunk) != chunk.size()) {
      throw PlainError(QStringLiteral("Could not write the update package: ") +
                       m_downloadFile->errorString());
    }
    // Hashing while writing spares a second read of a large file. handOver hashes the file on disk
    // again later.
    hash.addData(chunk);
    // Without a positive declared length there is nothing to divide by, so progress stays at 0.
    if (declared && *declared > 0) {
      m_progress = static_cast<double>(received) / static_cast<double>(*declared);
      Q_EMIT changed();
    }
  }
  // QFile buffers writes and close() returns no result, so flushing first is what brings a late
  // write error, such as a full disk, to light.
  if (!m_downloadFile->flush()) {
    throw PlainError(QStringLiteral("Could not write the update package: ") +
                     m_downloadFile->errorString());
  }
  m_downloadFile->close();
  const QString actual = hexDigest(hash);
  // The digest is lower-case hex and the comparison is exact, so the manifest's value has to be in
  // lower case as well.
  if (actual != manifest.sha256()) {
    removeDownloadFile();
    throw PlainError(integrityFailure(manifest.sha256(), actual));
  }
  // Releases the file object without deleting the file. From here removeDownloadFile has nothing
  // to act on and the staged package stays on disk.
  m_downloadFile.reset();
  m_stagedPackagePath = target;
  setPhase(UpdaterPhase::readyToInstall);
}

// May be called repeatedly: after a digest mismatch stage() calls it, then failDownload calls it
// again and it returns at once. The file is closed first because Windows refuses to delete an open
// one.
void AppUpdaterService::removeDownloadFile() {
  if (!m_downloadFile) return;
  m_downloadFile->close();
  m_downloadFile->remove();
  m_downloadFile.reset();
}

void AppUpdaterService::failDownload(const QString& message) {
  removeDownloadFile();
  m_stagedPackagePath.reset();
  m_errorMessage = message;
  setPhase(UpdaterPhase::error);
}

// Contains no wait, so the hand-over runs to its end within the call. A failure ends in the error
// phase with the program still running.
QCoro::Task<> AppUpdaterService::applyUpdate() {
  if (!m_stagedPackagePath || !m_offeredManifest || m_phase != UpdaterPhase::readyToInstall) {
    co_return;
  }
  try {
    handOver(*m_offeredManifest, *m_stagedPackagePath);
  } catch (const std::exception& error) {
    m_errorMessage = safeErrorMessage(error, kErrorTextLength);
    setPhase(UpdaterPhase::error);
  }
}

// The order matters: the verified backup comes first, then the status record and the script that
// refer to it, then a fresh check of the package, and last the start of the script. Each step
// throws on failure, so a later one is not reached.
void AppUpdaterService::handOver(const DesktopReleaseManifest& manifest,
                                 const QString& packagePath) {
  const QString executable = QDir::toNativeSeparators(m_options.executablePath.isEmpty()
                                                          ? QCoreApplication::applicationFilePath()
                                                          : m_options.executablePath);

  const QString databasePath =
      m_config.joinPath(m_config.resolvedDataDirectory(), QStringLiteral("velmorant.db"));
  // Without a database file there is nothing to back up, and the update is refused instead of
  // going ahead without a backup.
  if (!QFileInfo::exists(databasePath)) {
    throw StateError(
        QStringLiteral("Cannot apply update before creating a verified local database backup."));
  }
  const QString backupPath = SqliteLocalStore::createPreUpdateBackup(
      databasePath,
      m_config.joinPath(m_config.resolvedBackupDirectory(),
                        QStringLiteral("pre_update_app_updates")),
      name(manifest.channel()));
  SqliteLocalStore::verifyBackupIntegrity(backupPath);
  // Recorded only once the integrity check has passed without throwing.
  m_preUpdateBackupPath = backupPath;

  const QString runningVersion = QString::fromLatin1(kDesktopRunningVersion);
  const QString statusPath =
      writePendingUpdateStatus(updateStatusPath(), {.fromVersion = runningVersion,
                                                    .toVersion = manifest.version(),
                                                    .channel = name(manifest.channel()),
                                                    .backupPath = backupPath,
                                                    .packageSha256 = manifest.sha256(),
                                                    .startedAt = Clock::now()});

  const QString temporaryRoot = temporaryFolder();
  const QString scriptPath =
      nativePath(temporaryRoot, QStringLiteral("velmorant_apply_update_") + manifest.version() +
                                    QStringLiteral(".ps1"));
  writeScript(scriptPath, buildUpdaterScript({.exePath = executable,
                                              .packagePath = packagePath,
                                              .fromVersion = runningVersion,
                                              .version = manifest.version(),
                                              .backupPath = QDir::toNativeSeparators(backupPath),
                                              .statusPath = QDir::toNativeSeparators(statusPath),
                                              .packageSha256 = manifest.sha256()}));

  // Nothing is handed over that differs from what was checked at download.
  const auto abandon = [&] {
    // Removes both files, so an update that was not started leaves no pending record for the next
    // program start to reconcile.
    QFile::remove(scriptPath);
    QFile::remove(statusPath);
  };
  // The package may have lain on disk for a long time since its download, so it is hashed again. A
  // missing file gives an empty text, which cannot match and is reported as "no file".
  const QString actual = QFileInfo::exists(packagePath) ? fileSha256(packagePath) : QString();
  if (actual != manifest.sha256()) {
    abandon();
    QFile::remove(packagePath);
    // packagePath refers to the text inside this optional, so the reset has to come after the last
    // use of packagePath.
    m_stagedPackagePath.reset();
    throw PlainError(
        integrityFailure(manifest.sha256(), actual.isEmpty() ? QStringLiteral("no file") : actual));
  }

  // Bypass lets the unsigned script file run under a restrictive execution policy, for this
  // process only; NoProfile keeps the user's profile scripts from running first.
  const DetachedProcessStart started = m_processRunner.startDetached(
      QStringLiteral("powershell"),
      {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
       QStringLiteral("-File"), scriptPath});
  if (!started.started) {
    abandon();
    throw PlainError(started.errorMessage);
  }
  // The program leaves only after the script is known to have started. Exiting earlier would close
  // the application with nothing to carry on the update.
  m_programExit.exit(0);
}

// Hides the banner but leaves the phase alone, so the offer can still be downloaded and installed.
void AppUpdaterService::dismissBanner() {
  m_bannerDismissed = true;
  Q_EMIT changed();
}

void AppUpdaterService::retryAfterError() {
  // A retry while a download runs would start a second download into the
  // same file.
  if (m_phase == UpdaterPhase::downloading) return;
  m_errorMessage.reset();
  // Puts the phase back to the one downloadAndStage requires. The offered manifest survives a
  // failed download, so the same release can be fetched again.
  setPhase(UpdaterPhase::updateAvailable);
}

bool AppUpdaterService::isNewerVersion(const QString& version, const QString& current) {
  const auto candidate = versionNumbers(version);
  const auto running = versionNumbers(current);
  if (!candidate || !running) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if ((*candidate)[i] > (*running)[i]) return true;
    if ((*candidate)[i] < (*running)[i]) return false;
  }
  return false;
}

// XORs the low bytes of the id's characters into 0 to 255, so a device keeps its bucket from check
// to check. "T1" gives 84 xor 49 = 101; an empty id gives 0.
int AppUpdaterService::rolloutBucket(const QString& deviceId) {
  int bucket = 0;
  for (const QChar unit : deviceId) bucket = (bucket ^ unit.unicode()) & 255;
  return bucket;
}

bool AppUpdaterService::isInRollout(int rolloutPercent) const {
  if (rolloutPercent >= 100) return true;
  if (rolloutPercent <= 0) return false;
  // A device joins once the percentage exceeds its bucket modulo 100, and stays in as the
  // percentage grows. Bucket 101 becomes 1: out at 1 percent, in from 2 percent on.
  return rolloutBucket(m_config.deviceId) % 100 < rolloutPercent;
}

// The idle and checking phases show no banner, so routine background checks stay unobtrusive.
bool AppUpdaterService::showBanner() const {
  if (m_bannerDismissed) return false;
  return m_phase == UpdaterPhase::updateAvailable || m_phase == UpdaterPhase::downloading ||
         m_phase == UpdaterPhase::readyToInstall || m_phase == UpdaterPhase::error;
}

QString AppUpdaterService::updateStatusLabel() const {
  switch (m_phase) {
    case UpdaterPhase::idle:
      // A missing URL means this mode has no channel, so the label says that updates are manual.
      return m_options.manifestUrl
                 ? QStringLiteral("No update pending")
                 : QStringLiteral("Manual updates for ") + m_config.environmentLabel();
    case UpdaterPhase::checking:
      return QStringLiteral("Checking for updates");
    case UpdaterPhase::updateAvailable:
      return (QStringLiteral("Update ") +
              (m_offeredManifest ? m_offeredManifest->version() : QString()) +
              QStringLiteral(" available"))
          .trimmed();
    case UpdaterPhase::downloading: {
      // Clamped because more bytes can arrive than were declared, which takes the ratio above 1. A
      // progress of 0.426 reads "43%".
      const double percent = std::clamp(m_progress * 100.0, 0.0, 100.0);
      return QStringLiteral("Downloading update ") +
             QString::number(static_cast<int>(std::round(percent))) + QLatin1Char('%');
    }
    case UpdaterPhase::readyToInstall:
      return QStringLiteral("Ready to install after local backup");
    case UpdaterPhase::error:
      return m_errorMessage.value_or(QStringLiteral("Update check failed"));
  }
  return {};
}

QString AppUpdaterService::currentChannelLabel() const { return m_config.environmentLabel(); }

}  // namespace velmorant
