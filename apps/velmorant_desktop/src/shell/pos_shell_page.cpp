#include "shell/pos_shell_page.h"

#include "services/app_updater_service.h"
#include "shell/gold_figures_window.h"
#include "features/common/guarded_action.h"
#include "features/customers/customers_page.h"
#include "features/protection/protection_page.h"
#include "features/reports/owner_reports_page.h"
#include "features/sell/checkout_page.h"
#include "features/sales/sales_page.h"
#include "features/setup/settings_page.h"
#include "features/stock/category_management_page.h"
#include "features/stock/inventory_page.h"
#include "features/staff/users_page.h"
#include "features/gold/velmorant_navigation_page.h"
#include "core_domain/clock.h"
#include "design_system/components/app_header_bar.h"
#include "design_system/widgets/message_bar.h"
#include "providers/barcode_input_stream.h"
#include "providers/velmorant_controller.h"
#include "features/common/counter_scan_field.h"
#include "shell/first_run_onboarding_screen.h"
#include "shell/login_screen.h"
#include "shell/shell_header.h"
#include "shell/shell_page_frame.h"
#include "shell/shell_sidebar.h"
#include "shell/shell_status_bar.h"
#include "shell/stock_login_alert_dialog.h"
#include "shell/update_banner.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTextEdit>
#include <QWindow>

#include <utility>

namespace velmorant {
namespace {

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
  // Then a shop file whose gold figures lag its rows (adopted, restored or
  // last written by an earlier build) has them made, its progress in a
  // window of its own, before the first screen. Should that fail, that
  // window says so; the failure goes to the crash log, the gold reads take
  // the plain way and the next start tries again.
  try {
    makeGoldFiguresIfNeeded(*m_controller);
  } catch (...) {
    m_errors.report(std::current_exception(), QStringLiteral("in the shell: Gold ledger update"));
  }
  // Screen actions that run as coroutines report to the same crash log.
  setGuardedActionHook(&m_errors);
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
  // The banner follows the updater by itself, whatever the controller does.
  connect(&m_updater, &AppUpdaterService::changed, this, &PosShellPage::refreshBanner);
  rebuild();
}

PosShellPage::~PosShellPage() {
  if (guardedActionHook() == &m_errors) setGuardedActionHook(nullptr);
  m_focusTimer.stop();
  m_syncTimer.stop();
  m_backupTimer.stop();
  if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
  disconnect(&m_controller->barcodeInput(), nullptr, this, nullptr);
  disconnect(m_controller.get(), nullptr, this, nullptr);
  disconnect(&m_updater, nullptr, this, nullptr);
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

void PosShellPage::openProtectionReview() {
  m_reviewHeldChangesOnShow = true;
  openRoute(VelmorantShellRoute::syncBackup);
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
      // The alerts were for the operator who left.
      if (m_stockAlert) m_stockAlert->close();
      if (m_controller->needsOwnerOnboarding()) {
        showTop(QString::fromLatin1(kOnboardingKey),
                [this] { return new FirstRunOnboardingScreen(*m_controller); });
      } else {
        showTop(QString::fromLatin1(kSignInKey), [this] { return new LoginScreen(*m_controller); });
      }
      setShownScreen(m_top, m_topKey);
      return;
    }
    maybeShowStockLoginAlert();
    const VelmorantShellRoute route = visibleRoute();
    showTop(QString::fromLatin1(kShellKey), [this, route] { return buildShell(route); });
    refreshShell(route);
  } catch (...) {
    reportFailure(QStringLiteral("Screen update"));
  }
}

void PosShellPage::showTop(const QString& key, const std::function<QWidget*()>& build) {
  // A screen lives as long as its key: the same key keeps it (and what is
  // typed into it); another key gives a fresh one.
  if (m_top && key == m_topKey) return;
  QWidget* top = build();
  QWidget* previous = m_top;
  m_stack->addWidget(top);
  m_stack->setCurrentWidget(top);
  m_top = top;
  m_topKey = key;
  if (!m_painted) top->installEventFilter(this);
  if (previous != nullptr) {
    m_stack->removeWidget(previous);
    previous->hide();
    previous->deleteLater();
  }
}

void PosShellPage::setShownScreen(QWidget* screen, const QString& key) {
  if (screen == m_screen && key == m_screenKey) return;
  m_screen = screen;
  m_screenKey = key;
  Q_EMIT screenChanged(key);
}

QWidget* PosShellPage::shell() const {
  return m_top && m_topKey == QLatin1String(kShellKey) ? m_top.data() : nullptr;
}

QWidget* PosShellPage::buildShell(VelmorantShellRoute route) {
  auto* shell = new QWidget;
  shell->setObjectName(QString::fromLatin1(kShellKey));
  auto* row = new QHBoxLayout(shell);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Built with the entry of the page it opens on: no other entry is ever
  // drawn highlighted beside that page, not even for a frame.
  m_sidebar = new ShellSidebar(
      *m_controller, [this](int index) { selectRouteFromVisibleSidebarIndex(index); },
      highlightedSidebarIndexForRoute(route), shell);
  row->addWidget(m_sidebar);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_bannerSlot = new QWidget(shell);
  m_bannerSlot->setObjectName(QStringLiteral("updateBannerSlot"));
  auto* slotLayout = new QVBoxLayout(m_bannerSlot);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_bannerSlot);
  m_header = new ShellHeader(*m_controller);
  m_statusBar = new ShellStatusBar(*m_controller);
  m_frame = new ShellPageFrame(m_header, m_statusBar, shell);
  // The badges give way a little where that lets the header name the shop.
  m_frame->headerBar()->setHeaderFullForm(ShellHeader::kWideBreakpoint,
                                          [header = m_header] { return header->wideWidth(); });
  column->addWidget(m_frame, 1);
  row->addLayout(column, 1);
  m_banner = nullptr;
  refreshBanner();
  return shell;
}

void PosShellPage::refreshShell(VelmorantShellRoute route) {
  // While the controller works, the sidebar takes no choice and the frame
  // takes no click.
  const bool busy = m_controller->busy();
  // The page's position decides the fade (the stock page takes the
  // dashboard's); the highlight names only the page on screen.
  const int position = visibleSidebarIndexForRoute(route);
  m_sidebar->refresh(highlightedSidebarIndexForRoute(route), !busy);
  m_header->refresh();
  m_statusBar->refresh();
  m_frame->setBusy(busy);
  const QString key = velmorantShellPageKey(route);
  if (m_frame->page() != nullptr && key == m_screenKey) {
    m_frame->setPage(m_frame->page(), position);
  } else {
    QWidget* page = buildPageForRoute(route);
    page->setObjectName(key);
    m_frame->setPage(page, position);
    setShownScreen(page, key);
  }
  // Asked for with the route; a route the user may not open asks nothing.
  if (std::exchange(m_reviewHeldChangesOnShow, false)) {
    if (auto* protection = qobject_cast<ProtectionPage*>(m_frame->page())) {
      QMetaObject::invokeMethod(protection, &ProtectionPage::openHeldChangesReview,
                                Qt::QueuedConnection);
    }
  }
}

void PosShellPage::refreshBanner() {
  if (!m_bannerSlot) return;
  const bool show = m_updater.showBanner();
  if (show && !m_banner) {
    m_banner = new UpdateBanner(m_updater, m_bannerSlot);
    m_bannerSlot->layout()->addWidget(m_banner);
    m_banner->show();
  } else if (!show && m_banner) {
    // Its own close button may be what asked: it goes after that click.
    UpdateBanner* banner = m_banner;
    m_banner = nullptr;
    banner->hide();
    banner->deleteLater();
  }
}

QWidget* PosShellPage::buildPageForRoute(VelmorantShellRoute route) {
  VelmorantController& controller = *m_controller;
  // Every route is named here, with no default, so a new route without a
  // page does not compile.
  switch (route) {
    case VelmorantShellRoute::dashboard:
    case VelmorantShellRoute::buyGold:
    case VelmorantShellRoute::sellGold:
    case VelmorantShellRoute::goldCustomers:
    case VelmorantShellRoute::goldSuppliers:
    case VelmorantShellRoute::paymentsDebits:
    case VelmorantShellRoute::expenses:
    case VelmorantShellRoute::capital:
    case VelmorantShellRoute::transactionHistory:
    case VelmorantShellRoute::goldReports:
      break;
    case VelmorantShellRoute::setup:
      return new SettingsPage(controller, m_updater);
    case VelmorantShellRoute::hiddenCounterUtility:
      return new CheckoutPage(controller, *m_scanField);
    case VelmorantShellRoute::syncBackup:
      return new ProtectionPage(controller);
    case VelmorantShellRoute::users:
      return new UsersPage(controller);
    case VelmorantShellRoute::reportCenter:
      return new ReportsPage(controller);
    case VelmorantShellRoute::hiddenCatalogUtility:
      return new CategoryManagementPage(controller);
    case VelmorantShellRoute::salesRecords:
      return new SalesPage(controller, {.print = {}});
    case VelmorantShellRoute::customerRecords:
      return new CustomersPage(controller);
    case VelmorantShellRoute::stockManagement:
      return new InventoryPage(controller);
  }
  // The gold routes: the gold page on the route's tab.
  auto* gold = new VelmorantNavigationPage(
      controller, velmorantShellMetadataFor(route).goldTabIndex.value_or(0),
      [this] { openRoute(VelmorantShellRoute::syncBackup); },
      [this](int next) { selectVelmorantRouteFromTab(next); });
  gold->setOpenProtectionReview([this] { openProtectionReview(); });
  return gold;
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
    const bool typingElsewhere =
        m_typedElsewhereAt && Clock::now().microsecondsSinceEpoch() -
                                      m_typedElsewhereAt->microsecondsSinceEpoch() <
                                  std::int64_t{kFocusIntervalMs} * 1000;
    if (visibleRoute() == VelmorantShellRoute::hiddenCounterUtility &&
        m_controller->currentUser() && !m_scanField->hasFocus() && !typingElsewhere) {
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
  if (!m_painted && watched == m_top && event->type() == QEvent::Paint) notePainted();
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
  // Typing in another field of the counter (its product or customer
  // search) holds the refocus off until the typing pauses.
  const QWidget* focused = QApplication::focusWidget();
  if (isTextInput(focused) && focused != m_scanField->input()) m_typedElsewhereAt = Clock::now();
  if (!shouldHandleCounterBarcodeInput(event)) return;
  const std::optional<QString> code =
      m_scanBuffer.press(event.key() == Qt::Key_Return, event.text(), Clock::now());
  if (code) m_controller->handleBarcode(*code);
}

// ---- Stock alert ----------------------------------------------------------------

namespace {

QStringList productNames(const std::vector<Product>& products) {
  QStringList names;
  for (const Product& product : products) names << product.name;
  return names;
}

// The stock risks as the counter sees them now.
StockLoginAlertLists stockLoginAlertListsOf(const VelmorantController& controller) {
  StockLoginAlertLists lists;
  lists.outOfStock = productNames(controller.outOfStockProducts());
  lists.lowStock = productNames(controller.lowStockProducts());
  lists.expired = productNames(controller.expiredProducts());
  lists.expiring = productNames(controller.expiringProducts());
  lists.expiryWarningDays = controller.expiryWarningDays();
  return lists;
}

}  // namespace

void PosShellPage::maybeShowStockLoginAlert() {
  // Once per sign-in, while the alerts are on and there is something to
  // say (the same lists make the sign-in's "No stock alerts").
  if (m_stockAlertShown || !m_controller->stockAlertsEnabled()) return;
  if (stockLoginAlertListsOf(*m_controller).isEmpty()) return;
  m_stockAlertShown = true;
  // After this frame, and only while the shell is there.
  QMetaObject::invokeMethod(
      this, [this] { guarded(QStringLiteral("Stock alert"), [this] { showStockLoginAlert(); }); },
      Qt::QueuedConnection);
}

void PosShellPage::showStockLoginAlert() {
  if (!m_controller->currentUser()) return;
  const StockLoginAlertLists lists = stockLoginAlertListsOf(*m_controller);
  if (lists.isEmpty()) return;
  auto* dialog = new StockLoginAlertDialog(lists, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &StockLoginAlertDialog::openStockRequested, this,
          [this] { openRoute(VelmorantShellRoute::stockManagement); });
  m_stockAlert = dialog;
  // Window-modal, without a loop of its own: the shell goes on meanwhile.
  dialog->open();
}

// ---- Failures -------------------------------------------------------------------

void PosShellPage::reportFailure(const QString& what) noexcept {
  reportCallFailure(this, what, std::current_exception(), QStringLiteral("in the shell: ") + what,
                    &m_errors);
}

void PosShellPage::guarded(const QString& what, const std::function<void()>& call) noexcept {
  try {
    call();
  } catch (...) {
    reportFailure(what);
  }
}

}  // namespace velmorant
