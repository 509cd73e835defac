#include "shell/pos_shell_page.h"

#include "app/app_updater_service.h"
#include "common/safe_error_message.h"
#include "core_domain/clock.h"
#include "design_system/widgets/message_bar.h"
#include "providers/barcode_input_stream.h"
#include "providers/velmorant_controller.h"
#include "shell/counter_scan_field.h"
#include "shell/placeholder_pages.h"
#include "shell/sign_in_placeholder_screen.h"
#include "shell/stock_login_alert_dialog.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTextEdit>
#include <QWindow>

namespace velmorant {
namespace {

// Failure messages stay a few lines long.
constexpr qsizetype kFailureTextLimit = 200;

QDateTime localNow() { return Clock::now().toQDateTime().toLocalTime(); }

// A focused widget that takes typed text: its keys are its own.
bool isTextInput(const QWidget* widget) {
  if (widget == nullptr) return false;
  if (qobject_cast<const QLineEdit*>(widget) != nullptr ||
      qobject_cast<const QTextEdit*>(widget) != nullptr ||
      qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
      qobject_cast<const QAbstractSpinBox*>(widget) != nullptr) {
    return true;
  }
  const auto* combo = qobject_cast<const QComboBox*>(widget);
  return combo != nullptr && combo->isEditable();
}

}  // namespace

PosShellPage::PosShellPage(AppUpdaterService& updater, QWidget* parent)
    : QWidget(parent), m_updater(updater) {
  setObjectName(QStringLiteral("posShellPage"));
  // 1: the controller. It opens the database and builds every service, and
  // starts no timer and no network call; a failure here ends the start.
  m_controller = std::make_shared<VelmorantController>(updater.config(), updater.processRunner());
  m_errors.setCrashLogPath(m_controller->config().crashLogPath());
  m_scanField = new CounterScanField(this);

  m_stack = new QStackedLayout(this);
  m_stack->setContentsMargins(0, 0, 0, 0);

  // 3: the first route is the sidebar's first entry.
  m_selectedRoute = routeForVisibleSidebarIndex(0);

  // 4: scans from the controller's barcode stream go to the counter.
  connect(&m_controller->barcodeInput(), &BarcodeInputStream::scanned, this,
          [this](const QString& code) {
            guarded(QStringLiteral("Scan"), [&] { m_controller->handleBarcode(code); });
            m_scanField->clear();
          });

  // 5: the focus timer.
  m_focusTimer.setInterval(kFocusIntervalMs);
  m_syncTimer.setInterval(kSyncIntervalMs);
  m_backupTimer.setInterval(kBackupIntervalMs);
  connect(&m_focusTimer, &QTimer::timeout, this, &PosShellPage::tickFocus);
  connect(&m_syncTimer, &QTimer::timeout, this, &PosShellPage::tickSync);
  connect(&m_backupTimer, &QTimer::timeout, this, &PosShellPage::tickBackup);
  m_focusTimer.start();

  connect(m_controller.get(), &VelmorantController::changed, this, &PosShellPage::scheduleRebuild);
  rebuild();
}

PosShellPage::~PosShellPage() {
  m_focusTimer.stop();
  m_syncTimer.stop();
  m_backupTimer.stop();
  if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
  disconnect(&m_controller->barcodeInput(), nullptr, this, nullptr);
  disconnect(m_controller.get(), nullptr, this, nullptr);
  // Screens and dialogs read the controller: they go before it.
  delete m_stockAlert;
  for (QWidget* screen : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete screen;
  m_controller->dispose();
  // A sync or backup still under way keeps its own reference until it ends.
  m_controller.reset();
}

// ---- Routes -----------------------------------------------------------------

StaffPermissionSet PosShellPage::heldPermissions() const {
  StaffPermissionSet held;
  for (StaffPermission permission : kAllStaffPermissions) {
    if (m_controller->hasPermission(permission)) held.insert(permission);
  }
  return held;
}

VelmorantShellRoute PosShellPage::visibleRoute() const {
  return visibleSelectedRoute(m_selectedRoute, heldPermissions());
}

void PosShellPage::selectRouteFromVisibleSidebarIndex(int index) {
  const VelmorantShellRoute route = routeForVisibleSidebarIndex(index);
  if (canOpenRoute(route, heldPermissions())) {
    openRoute(route);
    return;
  }
  if (const std::optional<QString> message = routePermissionMessage(route)) {
    MessageBar* bar = MessageBar::of(this);
    bar->dismiss();
    bar->show(*message, kRoutePermissionMessageMs);
  }
}

void PosShellPage::selectVelmorantRouteFromTab(int tab) {
  const std::optional<VelmorantShellRoute> route = routeForVelmorantTabIndex(tab);
  if (route && *route != m_selectedRoute) openRoute(*route);
}

void PosShellPage::openRoute(VelmorantShellRoute route) {
  m_selectedRoute = route;
  scheduleRebuild();
}

// ---- What is shown ----------------------------------------------------------

void PosShellPage::scheduleRebuild() {
  if (m_rebuildQueued) return;
  m_rebuildQueued = true;
  // After the change that asked for it has finished; dropped with the page.
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_rebuildQueued = false;
        rebuild();
      },
      Qt::QueuedConnection);
}

void PosShellPage::rebuild() {
  try {
    if (!m_controller->currentUser()) {
      m_stockAlertShown = false;
      showScreen(QString::fromLatin1(kSignInKey),
                 [this] { return new SignInPlaceholderScreen(*m_controller); });
      return;
    }
    maybeShowStockLoginAlert();
    const VelmorantShellRoute route = visibleRoute();
    showScreen(velmorantShellPageKey(route), [this, route] { return buildPageForRoute(route); });
  } catch (...) {
    reportFailure(QStringLiteral("Screen update"));
  }
}

void PosShellPage::showScreen(const QString& key, const std::function<QWidget*()>& build) {
  // A page lives as long as its key: the same key keeps it (and what is
  // typed into it); another key gives a fresh one.
  if (m_screen && key == m_screenKey) return;
  QWidget* screen = build();
  QWidget* previous = m_screen;
  m_stack->addWidget(screen);
  m_stack->setCurrentWidget(screen);
  m_screen = screen;
  m_screenKey = key;
  if (!m_painted) screen->installEventFilter(this);
  if (previous != nullptr) {
    m_stack->removeWidget(previous);
    previous->hide();
    previous->deleteLater();
  }
  Q_EMIT screenChanged(key);
}

QWidget* PosShellPage::buildPageForRoute(VelmorantShellRoute route) {
  VelmorantController& controller = *m_controller;
  if (const std::optional<int> tab = velmorantShellMetadataFor(route).goldTabIndex) {
    return new PlaceholderGoldPage(
        controller, *tab, [this] { openRoute(VelmorantShellRoute::syncBackup); },
        [this](int next) { selectVelmorantRouteFromTab(next); });
  }
  switch (route) {
    case VelmorantShellRoute::setup:
      return new PlaceholderSettingsPage(controller, m_updater);
    case VelmorantShellRoute::hiddenCounterUtility:
      return new PlaceholderCheckoutPage(controller, *m_scanField);
    default:
      return new PlaceholderRoutePage(controller, route);
  }
}

// ---- Start after the first paint -------------------------------------------

void PosShellPage::notePainted() {
  if (m_painted) return;
  m_painted = true;
  Q_EMIT firstPainted();
  // Once the frame is on screen, not inside its painting.
  QMetaObject::invokeMethod(this, &PosShellPage::finishStart, Qt::QueuedConnection);
}

void PosShellPage::finishStart() {
  if (m_startFinished) return;
  m_startFinished = true;
  // 2: the start-up backups; they set the status message themselves.
  guarded(QStringLiteral("Start-up backup"), [this] { m_controller->runStartupBackups(); });
  // 6: one forced sync run, not awaited.
  startSyncProtection(true);
  // 7 and 8.
  m_syncTimer.start();
  m_backupTimer.start();
}

// ---- Timers -------------------------------------------------------------------

void PosShellPage::tickFocus() {
  guarded(QStringLiteral("Scan field focus"), [this] {
    if (visibleRoute() == VelmorantShellRoute::hiddenCounterUtility &&
        m_controller->currentUser() && !m_scanField->hasFocus()) {
      m_scanField->requestFocus();
    }
  });
}

void PosShellPage::tickSync() {
  guarded(QStringLiteral("Background sync"), [this] {
    startSyncProtection(false);
    // The first tick of each Friday asks once more, without the throttle.
    if (m_schedule.syncTick(localNow()).forced) startSyncProtection(true);
  });
}

void PosShellPage::tickBackup() {
  guarded(QStringLiteral("Scheduled backup"), [this] {
    if (m_schedule.backupTick(localNow(), m_controller->busy())) {
      QCoro::Task<> run = runScheduledBackup(m_controller, this);
    }
  });
}

void PosShellPage::startSyncProtection(bool force) {
  QCoro::Task<> run = runSyncProtection(m_controller, force, this);
}

QCoro::Task<> PosShellPage::runSyncProtection(std::shared_ptr<VelmorantController> controller,
                                              bool force, QPointer<PosShellPage> page) {
  try {
    co_await controller->runPeriodicSyncProtection(force);
  } catch (...) {
    if (page) page->reportFailure(QStringLiteral("Background sync"));
  }
}

QCoro::Task<> PosShellPage::runScheduledBackup(std::shared_ptr<VelmorantController> controller,
                                               QPointer<PosShellPage> page) {
  std::optional<OperationalBackupResult> result;
  try {
    result = co_await controller->runPeriodicAutoBackup();
  } catch (...) {
    if (page) page->reportFailure(QStringLiteral("Scheduled backup"));
    co_return;
  }
  if (!page) co_return;
  page->warnIfPendriveMissing(result);
}

void PosShellPage::warnIfPendriveMissing(const std::optional<OperationalBackupResult>& result) {
  if (!m_schedule.pendriveWarningAfter(result)) return;
  // After the current frame, and only while the shell is still there.
  QMetaObject::invokeMethod(
      this,
      [this] {
        MessageBar::of(this)->show(pendriveMissingWarning(), kPendriveWarningMs,
                                   StatusTone::warning);
      },
      Qt::QueuedConnection);
}

// ---- Scans --------------------------------------------------------------------

void PosShellPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  watchWindow();
}

void PosShellPage::watchWindow() {
  QWindow* handle = window()->windowHandle();
  if (handle == m_watchedWindow) return;
  if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
  m_watchedWindow = handle;
  if (handle != nullptr) handle->installEventFilter(this);
}

bool PosShellPage::eventFilter(QObject* watched, QEvent* event) {
  // The screen covers the page whole, so its first paint is the page's.
  if (!m_painted && watched == m_screen && event->type() == QEvent::Paint) notePainted();
  if (watched == m_watchedWindow && event->type() == QEvent::KeyPress) {
    guarded(QStringLiteral("Scan"), [&] { onKey(*static_cast<QKeyEvent*>(event)); });
  }
  // Every key also reaches the focused control.
  return QWidget::eventFilter(watched, event);
}

bool PosShellPage::shouldHandleCounterBarcodeInput(const QKeyEvent& event) const {
  if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) return false;
  // Typing into a field is the field's business; the counter's scan field
  // hands its own code on.
  if (isTextInput(QApplication::focusWidget())) return false;
  return m_controller->currentUser().has_value() &&
         visibleRoute() == VelmorantShellRoute::hiddenCounterUtility;
}

void PosShellPage::onKey(const QKeyEvent& event) {
  if (!shouldHandleCounterBarcodeInput(event)) return;
  const std::optional<QString> code =
      m_scanBuffer.press(event.key() == Qt::Key_Return, event.text(), Clock::now());
  if (code) m_controller->handleBarcode(*code);
}

// ---- Stock alert ----------------------------------------------------------------

void PosShellPage::maybeShowStockLoginAlert() {}

void PosShellPage::showStockLoginAlert() {}

// ---- Failures -------------------------------------------------------------------

void PosShellPage::reportFailure(const QString& what) noexcept {
  try {
    const std::exception_ptr error = std::current_exception();
    m_errors.report(error, QStringLiteral("in the shell: ") + what);
    QString text;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& caught) {
      text = safeErrorMessage(caught, kFailureTextLimit, true);
    } catch (...) {
      text = QStringLiteral("Unknown error");
    }
    MessageBar::of(this)->show(what + QStringLiteral(" failed: ") + text,
                               MessageBar::kDefaultDurationMs, StatusTone::danger);
  } catch (...) {
    // Reporting never takes the shell down.
  }
}

void PosShellPage::guarded(const QString& what, const std::function<void()>& call) noexcept {
  try {
    call();
  } catch (...) {
    reportFailure(what);
  }
}

}  // namespace velmorant
