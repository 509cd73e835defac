#include "app/app_start.h"

#include "app/start_notice_window.h"
#include "app/velmorant_application.h"
#include "app/velmorant_main_window.h"
#include "common/safe_error_message.h"
#include "core_domain/crash/crash_log.h"
#include "core_domain/security/owner_only_files.h"
#include "design_system/app_theme.h"
#include "providers/velmorant_controller.h"
#include "shell/pos_shell_page.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace velmorant {
namespace {

// Failure texts on the notice are kept to a few lines: enough for a
// refusal that names a file and its folder, says why and what to do.
constexpr qsizetype kStartFailureTextLimit = 1000;

void writeToStandardError(const QString& line) {
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

void applyTheme() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    AppTheme::apply(*app);
  }
}

AppStartPorts withDefaults(AppStartPorts ports) {
  if (!ports.readConfig) ports.readConfig = [] { return AppConfig::current(); };
  if (!ports.installCrashHook) {
    ports.installCrashHook = [](const QString& path) {
      if (auto* app = qobject_cast<VelmorantApplication*>(QCoreApplication::instance())) {
        app->installCrashHook(path);
      }
    };
  }
  if (!ports.updaterOptions) ports.updaterOptions = &AppUpdaterOptions::forConfig;
  if (!ports.console) ports.console = &writeToStandardError;
  return ports;
}

// The notice of what a start found, shown over the main window: kept above
// it, centred on it within the screen, and nothing of the shop reached
// until it is closed, so nobody signs in before it was read. It is no child
// of the window (each has its owner), only its transient.
void showOverMainWindow(QWidget& notice, QWidget& window) {
  notice.setWindowModality(Qt::ApplicationModal);
  notice.winId();
  window.winId();
  if (QWindow* handle = notice.windowHandle()) handle->setTransientParent(window.windowHandle());
  QRect placed(QPoint(0, 0), notice.size());
  placed.moveCenter(window.frameGeometry().center());
  if (const QScreen* screen = window.screen()) {
    const QRect room = screen->availableGeometry();
    placed.moveLeft(std::clamp(placed.left(), room.left(),
                               std::max(room.left(), room.right() + 1 - placed.width())));
    placed.moveTop(std::clamp(placed.top(), room.top(),
                              std::max(room.top(), room.bottom() + 1 - placed.height())));
  }
  notice.move(placed.topLeft());
  notice.show();
  notice.raise();
  notice.activateWindow();
}

}  // namespace

AppStart::AppStart(AppStartPorts ports)
    : m_ports(withDefaults(std::move(ports))), m_lock(m_ports.lockPort) {}

AppStart::~AppStart() = default;

QWidget* AppStart::window() const {
  if (m_mainWindow) return m_mainWindow.get();
  return m_notice.get();
}

AppStartOutcome AppStart::run() {
  if (m_outcome != AppStartOutcome::notRun) return m_outcome;
  if (!m_lock.acquire()) {
    // Another copy runs: nothing of this one may touch the shop's folders.
    applyTheme();
    m_notice = makeAlreadyRunningWindow(m_ports.programExit);
    m_notice->show();
    m_outcome = AppStartOutcome::alreadyRunning;
    return m_outcome;
  }
  startMainWindow();
  return m_outcome;
}

void AppStart::startMainWindow() {
  std::optional<AppConfig> config;
  try {
    config = m_ports.readConfig();
    config->ensureLocalDirectories();
    m_ports.installCrashHook(config->crashLogPath());
    applyTheme();
    auto updater = std::make_unique<AppUpdaterService>(*config, m_ports.updaterOptions(*config),
                                                       m_ports.processRunner, m_ports.programExit);
    m_mainWindow = std::make_unique<VelmorantMainWindow>(std::move(updater));
    m_mainWindow->showOnScreen();
    m_outcome = AppStartOutcome::started;
    // What the start found that the shop is told first, over the window.
    const auto* home = qobject_cast<const PosShellPage*>(m_mainWindow->centralWidget());
    if (home != nullptr) {
      if (const std::optional<QString>& found = home->controller().startNotice()) {
        m_notice = makeStartFindingsWindow(*found, m_ports.programExit);
        showOverMainWindow(*m_notice, *m_mainWindow);
      }
    }
  } catch (const std::exception& error) {
    m_mainWindow.reset();
    showStartFailure(safeErrorMessage(error, kStartFailureTextLimit, true), config);
  } catch (...) {
    m_mainWindow.reset();
    showStartFailure(QStringLiteral("Unknown error"), config);
  }
}

void AppStart::showStartFailure(const QString& safeMessage,
                                const std::optional<AppConfig>& config) {
  if (config) {
    try {
      // A data folder refused as open to others gets no crash log either.
      if (!trustedFolderRefusal(config->trustedDataDirectory())) {
        writeSanitizedCrashEntry(config->crashLogPath(),
                                 QStringLiteral("Velmorant could not start: ") + safeMessage);
      }
    } catch (...) {
      // The crash log's own folder is what failed: the console line remains.
    }
  }
  m_ports.console(QStringLiteral("Velmorant could not start: ") + safeMessage);
  applyTheme();
  m_notice = makeStartFailureWindow(safeMessage, m_ports.programExit);
  m_notice->show();
  m_outcome = AppStartOutcome::failed;
}

}  // namespace velmorant
