#pragma once

#include "services/app_config.h"
#include "services/desktop_release_manifest.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QFile;

namespace velmorant {

class ProcessRunner;
class ProgramExit;

// The version this program reports to the release feed and in the update
// status file.
inline constexpr char kDesktopRunningVersion[] = "0.0.1";

enum class UpdaterPhase { idle, checking, updateAvailable, downloading, readyToInstall, error };

// Time limits of one request to the release feed, step by step: until the
// secure connection stands, until the request is sent, until the answer's
// headers arrive, for the whole body, and for a pause inside the body. A
// zero limit does not apply.
struct UpdateRequestTimeouts {
  std::chrono::milliseconds connect{0};
  std::chrono::milliseconds open{0};
  std::chrono::milliseconds response{0};
  std::chrono::milliseconds body{0};
  std::chrono::milliseconds bodyIdle{0};

  static UpdateRequestTimeouts manifest();  // 15 s, 15 s, 15 s, 10 s for the body
  static UpdateRequestTimeouts package();   // 30 s, 30 s, 600 s; the body may pause 120 s
};

// Where and how the updater talks to the release feed.
struct AppUpdaterOptions {
  // The release channel's manifest; none means updates are installed by hand.
  std::optional<QUrl> manifestUrl;
  // The update host of each channel; a manifest's URLs must lie on its own.
  DesktopUpdateHosts updateHosts;
  UpdateRequestTimeouts manifestTimeouts = UpdateRequestTimeouts::manifest();
  UpdateRequestTimeouts packageTimeouts = UpdateRequestTimeouts::package();
  qint64 packageSizeLimit = 536870912;  // 512 MiB, declared or received
  std::chrono::milliseconds firstCheckDelay{15000};
  std::chrono::milliseconds checkPeriod{14400000};  // 4 hours
  // TLS settings of every request; peers are always verified.
  QSslConfiguration tlsConfiguration = QSslConfiguration::defaultConfiguration();
  // Where the download folder, the hand-off script and the Windows printer
  // scripts go; the system's temporary folder when empty.
  QString temporaryDirectory;
  // The program the installer restarts; this executable when empty.
  QString executablePath;

  // The channel of the configured mode on the update hosts of this build.
  static AppUpdaterOptions forConfig(const AppConfig& config);
};

// The release channel the environment mode follows: staging follows testing,
// production follows stable, the others none.
std::optional<DesktopReleaseChannel> releaseChannelFor(AppEnvironmentMode mode);

// Keeps the installed program current: checks the channel's release manifest
// 15 s after start and every 4 hours, offers a newer version inside its
// rollout, downloads the installer with a size limit and checks its SHA-256,
// and on request backs the database up, writes the update status file and
// hands over to the installer script before ending the program. Every change
// of its state is announced by changed().
class AppUpdaterService : public QObject {
  Q_OBJECT

 public:
  // Marks a finished update of this version as installed in the status file,
  // then schedules the checks (when the channel has a manifest address).
  AppUpdaterService(AppConfig config, AppUpdaterOptions options, ProcessRunner& processRunner,
                    ProgramExit& programExit, QObject* parent = nullptr);
  ~AppUpdaterService() override;

  QCoro::Task<> checkForUpdate();
  QCoro::Task<> downloadAndStage();
  QCoro::Task<> applyUpdate();
  void dismissBanner();
  void retryAfterError();

  // Whether `version` is newer than `current` by its three numbers; build
  // numbers after "+" never count, and a text that is not three numbers is
  // never newer.
  static bool isNewerVersion(const QString& version,
                             const QString& current = QString::fromLatin1(kDesktopRunningVersion));
  // The installation's rollout bucket, 0 to 255, from its device id.
  static int rolloutBucket(const QString& deviceId);
  bool isInRollout(int rolloutPercent) const;

  const AppConfig& config() const { return m_config; }
  ProcessRunner& processRunner() const { return m_processRunner; }
  // The folder for the program's temporary files (update downloads and
  // scripts, the Windows printer scripts): the options' one, else the
  // system's temporary folder.
  QString temporaryFolder() const;
  UpdaterPhase phase() const { return m_phase; }
  const std::optional<DesktopReleaseManifest>& offeredManifest() const { return m_offeredManifest; }
  double progress() const { return m_progress; }
  const std::optional<QString>& errorMessage() const { return m_errorMessage; }
  const std::optional<QString>& stagedPackagePath() const { return m_stagedPackagePath; }
  const std::optional<QString>& preUpdateBackupPath() const { return m_preUpdateBackupPath; }
  bool bannerDismissed() const { return m_bannerDismissed; }
  std::optional<DesktopReleaseChannel> channel() const { return m_channel; }
  const std::optional<QUrl>& manifestUrl() const { return m_options.manifestUrl; }
  bool checksScheduled() const;

  bool showBanner() const;
  QString updateStatusLabel() const;
  QString currentChannelLabel() const;
  // The update status file in the data folder's "support" folder.
  QString updateStatusPath() const;

 Q_SIGNALS:
  void changed();

 private:
  void setPhase(UpdaterPhase phase);
  void clearUpdateState();
  void handleManifest(const DesktopReleaseManifest& manifest);
  void scheduleChecks();
  void failDownload(const QString& message);
  void removeDownloadFile();
  QCoro::Task<> stage(const DesktopReleaseManifest& manifest);
  void handOver(const DesktopReleaseManifest& manifest, const QString& packagePath);

  AppConfig m_config;
  AppUpdaterOptions m_options;
  ProcessRunner& m_processRunner;
  ProgramExit& m_programExit;
  std::optional<DesktopReleaseChannel> m_channel;
  QNetworkAccessManager m_network;
  QTimer m_firstCheck;
  QTimer m_periodicCheck;

  UpdaterPhase m_phase = UpdaterPhase::idle;
  std::optional<DesktopReleaseManifest> m_offeredManifest;
  double m_progress = 0;
  std::optional<QString> m_errorMessage;
  std::optional<QString> m_stagedPackagePath;
  std::optional<QString> m_preUpdateBackupPath;
  bool m_bannerDismissed = false;
  bool m_checking = false;
  std::unique_ptr<QFile> m_downloadFile;
};

}  // namespace velmorant
