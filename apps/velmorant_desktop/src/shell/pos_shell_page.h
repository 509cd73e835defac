#pragma once

#include "services/uncaught_error_hook.h"
#include "shell/counter_scan_buffer.h"
#include "shell/shell_header.h"
#include "shell/shell_page_frame.h"
#include "shell/shell_schedule.h"
#include "shell/shell_sidebar.h"
#include "shell/shell_status_bar.h"
#include "shell/stock_login_alert_dialog.h"
#include "shell/update_banner.h"
#include "shell/velmorant_shell_route.h"

#include "core_domain/staff/staff_permission.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QStackedLayout;

namespace velmorant {

class AppUpdaterService;
class CounterScanField;
class VelmorantController;
struct OperationalBackupResult;

// The program's home screen. It owns the application controller for the
// whole run and shows, rebuilt after every change of the controller, the
// first-run set-up while the shop has no owner, the PIN sign-in while
// nobody is signed in, and otherwise the shell: the sidebar, the update
// banner while there is one, and the page frame with the header bar and the
// page of the visible route. The shell lives until the next sign-out; its
// page is built afresh only when the page's key changes.
//
// Start, in this order: the controller is created (a failure propagates to
// the caller), the gold ledger's figures are made when the shop's file
// needs them (makeGoldFiguresIfNeeded, its own window showing the
// progress), the first route is the dashboard, the counter's scans are
// subscribed and the 2 s focus timer starts; the first screen is built.
// Right after the first paint: the start-up backups (synchronous, so input
// typed meanwhile waits), one forced sync run, then the 60 s sync and backup
// timers. The timers' work reads local time from the process Clock.
//
// The focus timer leaves a field alone while the cashier types in it: a
// key typed into another field than the scan field in the last 2 s holds
// the refocus off (a search is never cut in two); after a pause the scan
// field takes the focus back.
//
// Keyboard-wedge scans on the counter are caught by a filter on the
// window's QWindow: each key is seen once and never consumed, and keys are
// left alone while a text input has the focus (the counter's own scan field
// handles what is typed into it).
//
// An error from a call the shell makes (a scan, a timer's run, a read while
// rebuilding) writes one crash-log entry and shows a message; the timers go
// on and the screen stays.
class PosShellPage : public QWidget {
  Q_OBJECT

 public:
  // Identity keys of the two screens shown while nobody is signed in, and
  // of the shell around the pages.
  static constexpr const char* kOnboardingKey = "first_run_onboarding";
  static constexpr const char* kSignInKey = "login_screen";
  static constexpr const char* kShellKey = "shell_frame";

  static constexpr int kFocusIntervalMs = 2000;
  static constexpr int kSyncIntervalMs = 60000;
  static constexpr int kBackupIntervalMs = 60000;

  // The controller is built on the updater's configuration and process
  // runner.
  explicit PosShellPage(AppUpdaterService& updater, QWidget* parent = nullptr);
  ~PosShellPage() override;

  VelmorantController& controller() const { return *m_controller; }
  AppUpdaterService& updater() const { return m_updater; }
  CounterScanField& scanField() const { return *m_scanField; }

  // ---- Routes
  VelmorantShellRoute selectedRoute() const { return m_selectedRoute; }
  // The selected route, or the dashboard while the signed-in user may not
  // open it (the selection is kept for the next user).
  VelmorantShellRoute visibleRoute() const;
  // The sidebar's selection: a route the user may not open keeps the
  // current one and shows why for 3 seconds.
  void selectRouteFromVisibleSidebarIndex(int index);
  // The gold page's tab change.
  void selectVelmorantRouteFromTab(int tab);
  // Opens a route without the sidebar (the dashboard's "Backup / Sync", the
  // stock alert's "Open stock").
  void openRoute(VelmorantShellRoute route);
  // Opens Backup / Sync with the review of the changes held for adoption
  // (the dashboard's review chip and sync alert); the page alone when none
  // are held.
  void openProtectionReview();

  // ---- What is shown
  // The onboarding screen, the sign-in screen or the page of the visible
  // route; and its key.
  QWidget* currentScreen() const { return m_screen; }
  QString currentScreenKey() const { return m_screenKey; }
  // The parts of the shell while somebody is signed in, else null.
  QWidget* shell() const;
  ShellSidebar* shellSidebar() const { return shell() != nullptr ? m_sidebar.data() : nullptr; }
  ShellHeader* shellHeader() const { return shell() != nullptr ? m_header.data() : nullptr; }
  ShellStatusBar* shellStatusBar() const {
    return shell() != nullptr ? m_statusBar.data() : nullptr;
  }
  ShellPageFrame* pageFrame() const { return shell() != nullptr ? m_frame.data() : nullptr; }
  // The update banner while the updater shows one.
  UpdateBanner* updateBanner() const { return m_banner; }
  // The stock alert dialog while it is open.
  StockLoginAlertDialog* stockAlertDialog() const { return m_stockAlert; }

  // ---- Start after the first paint
  // Runs once; the first paint of the page asks for it.
  void finishStart();
  bool startFinished() const { return m_startFinished; }
  bool painted() const { return m_painted; }

  // ---- Timers and their work
  QTimer& focusTimer() { return m_focusTimer; }
  QTimer& syncTimer() { return m_syncTimer; }
  QTimer& backupTimer() { return m_backupTimer; }
  void tickFocus();
  void tickSync();
  void tickBackup();
  const ShellSchedule& schedule() const { return m_schedule; }
  const CounterScanBuffer& scanBuffer() const { return m_scanBuffer; }

 Q_SIGNALS:
  // The page has been painted for the first time.
  void firstPainted();
  // A screen or page was put in place (its key).
  void screenChanged(const QString& key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The timers' asynchronous runs, never awaited by the ticks. Each keeps
  // the controller alive until it ends and touches the page only while it
  // is still there.
  static QCoro::Task<> runSyncProtection(std::shared_ptr<VelmorantController> controller,
                                         bool force, QPointer<PosShellPage> page);
  static QCoro::Task<> runScheduledBackup(std::shared_ptr<VelmorantController> controller,
                                          QPointer<PosShellPage> page);

  StaffPermissionSet heldPermissions() const;
  void scheduleRebuild();
  void rebuild();
  // Puts the screen of `key` in the window, built by `build` unless it is
  // already there.
  void showTop(const QString& key, const std::function<QWidget*()>& build);
  void setShownScreen(QWidget* screen, const QString& key);
  QWidget* buildShell(VelmorantShellRoute route);
  void refreshShell(VelmorantShellRoute route);
  void refreshBanner();
  QWidget* buildPageForRoute(VelmorantShellRoute route);
  void maybeShowStockLoginAlert();
  void showStockLoginAlert();
  void startSyncProtection(bool force);
  void warnIfPendriveMissing(const std::optional<OperationalBackupResult>& result);
  void watchWindow();
  void notePainted();
  bool shouldHandleCounterBarcodeInput(const QKeyEvent& event) const;
  void onKey(const QKeyEvent& event);
  // Inside a catch block: one crash-log entry and a message naming `what`.
  void reportFailure(const QString& what) noexcept;
  // Runs `call`; an error is reported as above.
  void guarded(const QString& what, const std::function<void()>& call) noexcept;

  AppUpdaterService& m_updater;
  std::shared_ptr<VelmorantController> m_controller;
  UncaughtErrorHook m_errors;
  CounterScanField* m_scanField = nullptr;
  QStackedLayout* m_stack = nullptr;
  // The widget in the window: a screen, or the shell.
  QPointer<QWidget> m_top;
  QString m_topKey;
  QPointer<QWidget> m_screen;
  QString m_screenKey;
  QPointer<ShellSidebar> m_sidebar;
  QPointer<ShellHeader> m_header;
  QPointer<ShellStatusBar> m_statusBar;
  QPointer<ShellPageFrame> m_frame;
  QPointer<QWidget> m_bannerSlot;
  QPointer<UpdateBanner> m_banner;
  QPointer<StockLoginAlertDialog> m_stockAlert;
  QPointer<QWindow> m_watchedWindow;

  VelmorantShellRoute m_selectedRoute = VelmorantShellRoute::dashboard;
  CounterScanBuffer m_scanBuffer;
  // The last key typed into a field of the window other than the scan field.
  std::optional<UtcDateTime> m_typedElsewhereAt;
  ShellSchedule m_schedule;
  QTimer m_focusTimer;
  QTimer m_syncTimer;
  QTimer m_backupTimer;
  bool m_stockAlertShown = false;
  // The protection page opens its held changes' review once it is shown.
  bool m_reviewHeldChangesOnShow = false;
  bool m_rebuildQueued = false;
  bool m_painted = false;
  bool m_startFinished = false;
};

}  // namespace velmorant
