#pragma once

#include "services/app_config.h"
#include "services/app_updater_service.h"
#include "app/single_instance_lock.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace velmorant {

class ProcessRunner;
class ProgramExit;
class StartNoticeWindow;
class VelmorantMainWindow;

// What the start sequence needs of the system. Every part but the two ports
// has the program's own default; tests replace them.
struct AppStartPorts {
  ProgramExit& programExit;
  ProcessRunner& processRunner;
  quint16 lockPort = kInstanceLockPort;
  // The configuration: the process's own, read once from the environment.
  std::function<AppConfig()> readConfig = {};
  // Starts logging uncaught UI errors to the given crash log: the hook of
  // the VelmorantApplication running the program.
  std::function<void(const QString& crashLogPath)> installCrashHook = {};
  // The self-updater's release channel and limits for the configuration.
  std::function<AppUpdaterOptions(const AppConfig&)> updaterOptions = {};
  // Where a failed start writes its console line: standard error.
  std::function<void(const QString& line)> console = {};
};

enum class AppStartOutcome { notRun, started, alreadyRunning, failed };

// The program's start: takes the single-instance lock, and then either shows
// the already-running notice and touches nothing else, or reads the
// configuration, creates the local folders, installs the crash-log hook,
// applies the theme, creates the self-updater and shows the main window. A
// failure after the lock shows the could-not-start notice with the
// failure's safe text (Close ends the program with exit code 1), writes it
// to the crash log when its path is known, and to the console. A start
// that went on but found what the shop must be told first (the
// controller's start notice) shows it over the main window; its Close
// closes the notice alone.
//
// The lock lives as long as this object, which main keeps until the event
// loop ends.
class AppStart {
 public:
  explicit AppStart(AppStartPorts ports);
  ~AppStart();

  AppStartOutcome run();

  AppStartOutcome outcome() const { return m_outcome; }
  const SingleInstanceLock& lock() const { return m_lock; }
  // The window shown by run(): the main window or a notice.
  QWidget* window() const;
  VelmorantMainWindow* mainWindow() const { return m_mainWindow.get(); }
  // The notice shown by run(): of a start that failed, of another copy
  // running, or of what a start that went on found; null when none.
  StartNoticeWindow* noticeWindow() const { return m_notice.get(); }

 private:
  void startMainWindow();
  void showStartFailure(const QString& safeMessage, const std::optional<AppConfig>& config);

  AppStartPorts m_ports;
  SingleInstanceLock m_lock;
  AppStartOutcome m_outcome = AppStartOutcome::notRun;
  std::unique_ptr<StartNoticeWindow> m_notice;
  std::unique_ptr<VelmorantMainWindow> m_mainWindow;
};

}  // namespace velmorant
