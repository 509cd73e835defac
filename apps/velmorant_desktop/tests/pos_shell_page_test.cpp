// The shell page on a real controller over a temporary data folder: its
// start order, timers, scan capture, route guard, page switch and failure
// reports, driven by keys through the window as a scanner types them.

#include "shell/pos_shell_page.h"
#include "shell/gold_figures_window.h"
#include "design_system/components/barcode_input.h"
#include "design_system/components/page_header.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/navigation/app_sidebar_nav.h"
#include "design_system/widgets/message_bar.h"
#include "features/sell/barcode_entry_bar.h"
#include "features/sell/checkout_page.h"
#include "features/gold/velmorant_navigation_page.h"
#include "features/common/counter_scan_field.h"
#include "features/setup/settings_page.h"
#include "shell/stock_login_alert_dialog.h"
#include "shell_window_fixture.h"

#include "support/faulty_vfs.h"
#include "support/gold_ledger_fixture.h"
#include "support/gold_trade_inputs.h"
#include "support/local_zone.h"
#include "support/screenshot_dir.h"
#include "widget_probes.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest/QTest>

namespace velmorant {
namespace {

using testing::ControllerEnvironment;
using testing::ControllerTest;
using testing::forEachCase;
using testing::settle;
using testing::waitForTask;
using testing::crashEntries;

// Runs the shell page in a real window and checks what it leaves behind: screen, route, cart,
// audit events, crash entries and message bar. A test sets up the shop with open(), signs an
// operator in or out, and calls settle() so queued work is done before it looks. Time is moved by
// hand on the fixture's clock, and the page's ticks are called directly instead of waiting for its
// minute timers. The last tests check the making of the gold figures, partly on a controller
// without the shell window.
class PosShellPageTest : public testing::ShellWindowTest {
 protected:
  // The program's window over a shop set up by its owner (with the sample
  // products of a demonstration installation), shown and painted once.
  // The sample stock has products about to expire; the stock alert at
  // sign-in is switched off unless a test looks at it.
  void open(const ControllerEnvironment& variables = demoWithSampleData(), bool paint = true,
            std::optional<bool> stockAlerts = false) {
    // The shop has to exist before the window opens on it, and the alert setting can be changed
    // only once the window's controller is there.
    setUpShop(variables);
    openWindow(variables, paint);
    // An empty optional writes nothing and leaves the setting as the set-up made it, while true
    // and false both overwrite it, with 30 as the number of days looked ahead for expiring stock.
    if (stockAlerts) controller().updateStockAlertSettings(*stockAlerts, 30);
  }

  // An operator of the running scope at the counter, announced as a sign-in
  // would announce it.
  void signInAs(UserRole role) {
    // The signal is raised by hand after the sign-in, and settle() lets the page answer it, so a
    // test may look at the new screen straight after this call.
    signIn(controller(), role);
    Q_EMIT controller().changed();
    settle();
  }

  void signOut() {
    controller().logout();
    settle();
  }

  // The ASSERT lines end only this helper when they fail; the calling test goes on, with the
  // failure recorded.
  void openCounterWithoutFocusedInput() {
    page->openRoute(VelmorantShellRoute::hiddenCounterUtility);
    settle();
    ASSERT_EQ(page->currentScreenKey(), QStringLiteral("checkout_page"));
    // With no input holding the focus, the keys that follow have no field to land in, so a scan
    // that works must have been collected by the page itself.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
  }

  // Keys as a scanner types them: through the window, `gapMs` apart on the
  // clock. No turn of the event loop runs between them (as one would after
  // each of QTest's window keys), so the page's focus timer cannot move the
  // focus in the middle of a scan.
  void typeThroughWindow(const QString& text, std::int64_t gapMs, bool enter = true) {
    // The native handle exists only once the window has been created, so open() has to come before
    // any typing.
    QWindow* handle = window->windowHandle();
    const auto click = [handle](Qt::Key key, const QString& keyText) {
      // Press and release carry the same text and happen at the same clock time, since the clock
      // is moved only between keys.
      qt_handleKeyEvent(handle, QEvent::KeyPress, key, Qt::NoModifier, keyText);
      qt_handleKeyEvent(handle, QEvent::KeyRelease, key, Qt::NoModifier, keyText);
    };
    for (const QChar c : text) {
      // The clock moves before each key, the first one included. For 1001001 at 20 ms, seven
      // digits and the Enter move it 8 x 20 = 160 ms. The text must be plain ASCII, because each
      // character is turned into a key through its Latin-1 code.
      clock.advanceMicroseconds(gapMs * 1000);
      click(QTest::asciiToKey(c.toLatin1()), QString(c));
    }
    if (enter) {
      // Enter keeps the same gap as the digits, so a slow code also ends slowly and a fast one is
      // not broken at its last key.
      clock.advanceMicroseconds(gapMs * 1000);
      click(Qt::Key_Return, QString(QChar::fromLatin1(QTest::keyToAscii(Qt::Key_Return))));
    }
  }

  // Quantities are added up rather than lines counted: a scan handled twice gives 2 here even when
  // both land on one cart line.
  std::int64_t cartQuantity() const {
    std::int64_t quantity = 0;
    for (const CartLine& line : controller().cart().lines()) quantity += line.quantity;
    return quantity;
  }

  // The count covers the whole audit log, set-up included, so a test either takes a count
  // beforehand or asks for a type that has not occurred yet.
  std::size_t auditCount(const QString& type) { return auditEvents(controller(), type).size(); }
};

TEST_F(PosShellPageTest, StartsTheFirstScreenFirstAndBacksUpAndSyncsRightAfterTheFirstPaint) {
  // The window is opened unpainted so the state before the first frame can be seen, and the empty
  // option leaves the alert setting untouched.
  open(demoWithSampleData(), false, std::nullopt);  // as the shop left them
  // Before the first paint: the controller, the first route, the first
  // screen and the focus timer; no backup yet and no minute timers.
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::dashboard);
  // The route is already the dashboard, but nobody is signed in, so the sign-in screen stands in
  // its place.
  EXPECT_EQ(page->currentScreenKey(), QString::fromLatin1(PosShellPage::kSignInKey));
  EXPECT_TRUE(page->focusTimer().isActive());
  EXPECT_EQ(page->focusTimer().interval(), 2000);
  EXPECT_FALSE(page->syncTimer().isActive());
  EXPECT_FALSE(page->backupTimer().isActive());
  EXPECT_FALSE(page->startFinished());
  // The shop's set-up made its own start-up backup.
  const std::size_t backupsBefore = auditCount(QStringLiteral("backup.startup.completed"));
  // This one backup is the baseline; the window's own start must bring the count to exactly 2.
  EXPECT_EQ(backupsBefore, 1u);
  EXPECT_EQ(controller().statusMessage(), QStringLiteral("Ready"));

  paintFirstFrame();
  // Painting only queues the rest of the start. The flag must still be false here and turn true
  // once settle() has run the event loop.
  EXPECT_FALSE(page->startFinished()) << "nothing runs inside the painting";
  settle();

  EXPECT_TRUE(page->startFinished());
  EXPECT_EQ(auditCount(QStringLiteral("backup.startup.completed")), backupsBefore + 1);
  EXPECT_EQ(controller().statusMessage(),
            QStringLiteral("Startup backup completed to Documents. Pendrive was not detected or "
                           "needs attention."));
  EXPECT_TRUE(page->syncTimer().isActive());
  EXPECT_EQ(page->syncTimer().interval(), 60000);
  EXPECT_TRUE(page->backupTimer().isActive());
  EXPECT_EQ(page->backupTimer().interval(), 60000);

  // Painting again starts nothing again.
  window->repaint();
  settle();
  // Calling the last start step directly must do nothing the second time, just like the extra
  // repaint, so the count stays at 2.
  page->finishStart();
  EXPECT_EQ(auditCount(QStringLiteral("backup.startup.completed")), backupsBefore + 1);
}

// Each case prepares the focus and route, types a code, and compares the cart and the status
// message. Together they cover the two ways a scan can arrive, through the page or through the
// focused field, and the keys that must not count as a scan.
TEST_F(PosShellPageTest, AScannerOnTheCounterIsHandledOnceAndOtherKeysAreLeftAlone) {
  open();
  signInAs(UserRole::cashier);

  struct ScanCase {
    const char* name;
    std::function<void()> arrange;
    QString keys;
    std::int64_t gapMs;
    std::int64_t added;                  // items put in the cart
    std::optional<QString> statusAfter;  // none: left as it was
  };
  const QString rice = QStringLiteral("1001001");  // a sample product's barcode
  const std::vector<ScanCase> cases = {
      {"a scanner on the counter with 20 ms gaps", [this] { openCounterWithoutFocusedInput(); },
       rice, 20, 1, QStringLiteral("Added Imported Rice 5kg")},
      {"an unknown code reaches the counter once", [this] { openCounterWithoutFocusedInput(); },
       QStringLiteral("12345"), 20, 0, QStringLiteral("Barcode not found: 12345")},
      {"keys typed by hand never make a code", [this] { openCounterWithoutFocusedInput(); },
       QStringLiteral("12345"), 120, 0, std::nullopt},
      {"a scan into the focused scan field is handled by the field alone",
       [this] {
         // Here both the field and the page could take the same keys. The expected quantity of 1
         // proves that only one of them did; handled by both, the cart would hold 2.
         openCounterWithoutFocusedInput();
         auto* checkout = qobject_cast<CheckoutPage*>(page->currentScreen());
         ASSERT_NE(checkout, nullptr);
         checkout->barcodeBar()->scanInput()->setFocus();
         ASSERT_EQ(QApplication::focusWidget(), checkout->barcodeBar()->scanInput());
       },
       rice, 20, 1, QStringLiteral("Added Imported Rice 5kg")},
      {"the same keys on another route",
       [this] {
         // The keys come as fast as in the first case, so only the route can be the reason that
         // the cart stays empty.
         page->openRoute(VelmorantShellRoute::buyGold);
         settle();
       },
       rice, 20, 0, std::nullopt},
  };
  forEachCase(cases, [&](const ScanCase& c) {
    SCOPED_TRACE(c.name);
    // An emptied cart makes the expected number a plain total for the case and not a running sum
    // over the cases before it.
    controller().clearCart();
    settle();
    // Arranged last: no turn of the event loop lets the focus timer move the
    // focus before the keys come.
    c.arrange();
    // The message is read after arranging, so that anything the change of route puts there is not
    // mistaken for an effect of the keys.
    const QString statusBefore = controller().statusMessage();
    typeThroughWindow(c.keys, c.gapMs);
    settle();
    EXPECT_EQ(cartQuantity(), c.added);
    // A case without an expected message falls back to the one read before typing, which turns the
    // comparison into a check that nothing was reported.
    EXPECT_EQ(controller().statusMessage(), c.statusAfter.value_or(statusBefore));
    // The buffer must be empty in every case, also after keys typed 120 ms apart; leftovers would
    // be joined to the front of the next code.
    EXPECT_TRUE(page->scanBuffer().buffer().isEmpty());
    EXPECT_TRUE(page->scanField().text().isEmpty()) << "the field is cleared after its scan";
  });

  // Nobody signed in: the counter route stays selected, but no key counts.
  openCounterWithoutFocusedInput();
  signOut();
  // Signing out changes the screen, which can move the focus, so it is cleared again before the
  // keys are sent.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  const QString statusBefore = controller().statusMessage();
  typeThroughWindow(QStringLiteral("12345"), 20);
  EXPECT_EQ(controller().statusMessage(), statusBefore);
}

TEST_F(PosShellPageTest, TheFocusTimerGivesTheScanFieldTheFocusOnlyOnTheSignedInCounter) {
  open();
  // The counter is chosen while nobody is signed in. The page remembers the route but shows the
  // sign-in screen, and the later sign-in brings up the checkout page without choosing the route
  // again.
  page->openRoute(VelmorantShellRoute::hiddenCounterUtility);
  settle();
  EXPECT_EQ(page->currentScreenKey(), QString::fromLatin1(PosShellPage::kSignInKey));

  signInAs(UserRole::cashier);
  ASSERT_EQ(page->currentScreenKey(), QStringLiteral("checkout_page"));
  QLineEdit* field = page->scanField().input();
  ASSERT_NE(field, nullptr);
  field->clearFocus();
  // The tick is called directly, so the test need not wait the two seconds of the real timer.
  page->tickFocus();
  EXPECT_TRUE(field->hasFocus());

  page->openRoute(VelmorantShellRoute::dashboard);
  settle();
  auto* gold = qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
  ASSERT_NE(gold, nullptr);
  // A control outside the counter is given the focus, and the tick must leave it there; otherwise
  // an operator would lose the input every two seconds.
  gold->tabFocusTarget()->setFocus();
  page->tickFocus();
  EXPECT_TRUE(gold->tabFocusTarget()->hasFocus());
}

TEST_F(PosShellPageTest, ACashierPickingStaffOrSettingsKeepsTheRouteAndIsToldWhy) {
  open();
  signInAs(UserRole::cashier);
  page->openRoute(VelmorantShellRoute::buyGold);
  settle();
  // The pointer is kept to show that a refused choice leaves the very same widget in place, and
  // does not merely build an equal page again.
  QWidget* before = page->currentScreen();

  struct GuardCase {
    int sidebarIndex;
    QString message;
  };
  // Positions count from 0, so 11 and 12 are the last two entries of the sidebar; 13 is already
  // treated as outside it further down.
  forEachCase<GuardCase>({{11, QStringLiteral("Ask an owner or admin to manage staff.")},
                          {12, QStringLiteral("Ask an owner or manager to change settings.")}},
                         [&](const GuardCase& c) {
                           page->selectRouteFromVisibleSidebarIndex(c.sidebarIndex);
                           settle();
                           EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::buyGold);
                           EXPECT_EQ(page->currentScreen(), before);
                           MessageBar* bar = MessageBar::of(page);
                           EXPECT_TRUE(bar->isShowing());
                           EXPECT_EQ(bar->text(), c.message);
                           EXPECT_EQ(bar->durationMs(), 3000);
                         });

  // An owner on Settings locks the till; a cashier then sees the dashboard,
  // and the owner finds Settings again.
  signOut();
  signInAs(UserRole::owner);
  page->selectRouteFromVisibleSidebarIndex(12);
  settle();
  EXPECT_EQ(page->currentScreenKey(), QStringLiteral("settings_page"));
  signOut();
  signInAs(UserRole::cashier);
  // The selected route and the visible route are two values. The selection stays on Settings while
  // the cashier's role turns what is shown into the dashboard, and that is why the owner gets
  // Settings back without picking it.
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::setup);
  EXPECT_EQ(page->visibleRoute(), VelmorantShellRoute::dashboard);
  EXPECT_EQ(page->currentScreenKey(), QStringLiteral("velmorant_navigation_page_0"));
  signOut();
  signInAs(UserRole::owner);
  EXPECT_EQ(page->currentScreenKey(), QStringLiteral("settings_page"));

  // Positions outside the sidebar select the dashboard.
  for (int index : {-1, 13, 40}) {
    page->selectRouteFromVisibleSidebarIndex(index);
    settle();
    EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::dashboard) << index;
  }
}

TEST_F(PosShellPageTest, EachRouteShowsItsPageAndAPageIsReplacedOnlyWhenItsKeyChanges) {
  open();
  signInAs(UserRole::owner);
  for (VelmorantShellRoute route : kAllVelmorantShellRoutes) {
    SCOPED_TRACE(velmorantShellRouteName(route).toStdString());
    // A QPointer becomes null when its widget is deleted, so it can be tested safely after the
    // switch, where a plain pointer would dangle.
    QPointer<QWidget> previous = page->currentScreen();
    // This has to be worked out before the route opens, because afterwards the current key is
    // already that of the new page.
    const bool sameKey = page->currentScreenKey() == velmorantShellPageKey(route);
    page->openRoute(route);
    settle();
    EXPECT_EQ(page->currentScreenKey(), velmorantShellPageKey(route));
    ASSERT_NE(page->currentScreen(), nullptr);
    EXPECT_EQ(page->currentScreen()->objectName(), velmorantShellPageKey(route));
    EXPECT_TRUE(page->currentScreen()->isVisible());
    // Routes that share a page key may keep the page, so the old widget is expected to be gone
    // only when the key differs.
    if (!sameKey) {
      EXPECT_TRUE(previous.isNull()) << "the old page is gone";
    }
    // Only routes shown on the gold page carry a tab index; for the others the optional is empty
    // and this part is passed over.
    if (const std::optional<int> tab = velmorantShellMetadataFor(route).goldTabIndex) {
      auto* gold = qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
      ASSERT_NE(gold, nullptr);
      EXPECT_EQ(gold->tab(), *tab);
      EXPECT_EQ(gold->header()->titleLabel()->text(), velmorantHeaderTitle(*tab));
    }
  }
  // The comma operator fixes the order: open the route, let the switch finish, and only then read
  // the current screen.
  auto* settings = qobject_cast<SettingsPage*>(
      (page->openRoute(VelmorantShellRoute::setup), settle(), page->currentScreen()));
  ASSERT_NE(settings, nullptr);
  // Addresses are compared, so a second updater with equal contents would fail: the settings page
  // must work on the one the shell page owns.
  EXPECT_EQ(&settings->updater(), &page->updater());

  // A change of the controller keeps the page and what it holds.
  page->openRoute(VelmorantShellRoute::hiddenCounterUtility);
  settle();
  QPointer<QWidget> counter = page->currentScreen();
  // Half a barcode is left in the field. If the controller's change rebuilt the page, these digits
  // would be lost in the middle of an entry.
  page->scanField().input()->setText(QStringLiteral("10010"));
  controller().clearCart();
  settle();
  EXPECT_EQ(page->currentScreen(), counter.data());
  EXPECT_EQ(page->scanField().text(), QStringLiteral("10010"));
}

TEST_F(PosShellPageTest, TheGoldPageAsksTheShellForItsTabsAndTheDashboardOpensBackupSync) {
  open();
  signInAs(UserRole::cashier);
  auto* dashboard = qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
  ASSERT_NE(dashboard, nullptr);
  QPointer<QWidget> old = dashboard;

  dashboard->tabFocusTarget()->setFocus();
  // The keys count from 1 and the tabs from 0, so Alt+4 opens tab 3, the customers page.
  QTest::keyClick(dashboard->tabFocusTarget(), Qt::Key_4, Qt::AltModifier);
  settle();
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::goldCustomers);
  EXPECT_EQ(visibleSidebarIndexForRoute(page->visibleRoute()), 3);
  auto* customers = qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
  ASSERT_NE(customers, nullptr);
  EXPECT_EQ(customers->tab(), 3);
  // The backup button belongs to the dashboard tab, so it must not be found on the customers tab.
  EXPECT_EQ(customers->findChild<QPushButton*>(QStringLiteral("dashboardSyncBackupCommand")),
            nullptr);

  page->selectVelmorantRouteFromTab(0);
  settle();
  // The page must be looked up again, since the earlier dashboard widget was deleted when the tab
  // changed.
  dashboard = qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
  ASSERT_NE(dashboard, nullptr);
  auto* backup = dashboard->findChild<QPushButton*>(QStringLiteral("dashboardSyncBackupCommand"));
  ASSERT_NE(backup, nullptr);
  QTest::mouseClick(backup, Qt::LeftButton);
  settle();
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::syncBackup);
  EXPECT_EQ(page->currentScreenKey(), QStringLiteral("protection_page"));
  EXPECT_EQ(visibleSidebarIndexForRoute(page->visibleRoute()), 10);
}

TEST_F(PosShellPageTest, AFailingCallGivesOneCrashEntryAndAMessageAndTheShellRunsOn) {
  open();
  signInAs(UserRole::cashier);
  openCounterWithoutFocusedInput();
  QWidget* counter = page->currentScreen();
  // A damaged database: the scan's product lookup fails.
  Access::store(controller()).connection().exec("DROP TABLE products");
  const QString log = controller().config().crashLogPath();
  ASSERT_EQ(crashEntries(log), 0);

  typeThroughWindow(QStringLiteral("1001001"), 20);
  settle();

  EXPECT_EQ(crashEntries(log), 1);
  MessageBar* bar = MessageBar::of(page);
  EXPECT_TRUE(bar->isShowing());
  EXPECT_TRUE(bar->text().startsWith(QStringLiteral("Scan failed: "))) << bar->text().toStdString();
  EXPECT_EQ(bar->tone(), StatusTone::danger);
  EXPECT_EQ(page->currentScreen(), counter);
  EXPECT_TRUE(page->focusTimer().isActive());
  EXPECT_TRUE(page->syncTimer().isActive());
  EXPECT_TRUE(page->backupTimer().isActive());
  EXPECT_TRUE(page->scanBuffer().buffer().isEmpty());

  // The next scan fails the same way, once more.
  typeThroughWindow(QStringLiteral("1001002"), 20);
  // There is no settle() before this count, so the crash entry must already be written while the
  // keys are being delivered.
  EXPECT_EQ(crashEntries(log), 2);

  // A scan into the counter's focused scan field (where the focus timer puts
  // the cashier) is told the same way and never leaves its key event.
  bar->hide();
  page->scanField().requestFocus();
  ASSERT_NE(page->scanField().input(), nullptr);
  ASSERT_TRUE(page->scanField().input()->hasFocus());
  // Key events are delivered directly from this call, so an exception leaving the handler would
  // surface here. In the running program it would escape into Qt's event loop, which does not
  // support that.
  EXPECT_NO_THROW(typeThroughWindow(QStringLiteral("1001003"), 20));
  settle();
  EXPECT_EQ(crashEntries(log), 3);
  EXPECT_TRUE(bar->isShowing());
  EXPECT_TRUE(bar->text().startsWith(QStringLiteral("Scan failed: "))) << bar->text().toStdString();
  EXPECT_EQ(bar->tone(), StatusTone::danger);
  EXPECT_EQ(page->currentScreen(), counter);
}

TEST_F(PosShellPageTest, TheNoonBackupPutOffWhileBusyRunsOnceAndAMissingPendriveIsToldOnce) {
  // In this zone format the sign is reversed: <+02>-2 is two hours ahead of UTC. Noon in this test
  // is therefore 10:00 UTC, and the schedule has to go by local time to pass.
  testing::LocalZone zone("<+02>-2");
  open();
  const auto tickAt = [this](const char* localTime) {
    clock.set(UtcDateTime::fromQDateTime(
        QDateTime::fromString(QString::fromLatin1(localTime), Qt::ISODate)));
    page->tickBackup();
    settle();
  };
  const QString kAuto = QStringLiteral("backup.auto.completed");

  // Busy from 11:59 to 12:03: a long operation waits on a gate.
  testing::TestGate gate;
  // The controller counts as busy from here until the gate opens, across all four ticks below.
  QCoro::Task<BusyOperationOutcome> busy = testing::holdBusy(controller(), gate);
  ASSERT_TRUE(controller().busy());
  for (const char* time : {"2026-03-04T11:59:00+02:00", "2026-03-04T12:00:00+02:00",
                           "2026-03-04T12:01:00+02:00", "2026-03-04T12:03:00+02:00"}) {
    tickAt(time);
  }
  EXPECT_EQ(auditCount(kAuto), 0u);
  // Noon is remembered as one pending backup however many ticks meet the busy controller, so the
  // tick at 12:04 makes one backup and not three.
  EXPECT_TRUE(page->schedule().backupPending());
  gate.open();
  ASSERT_FALSE(controller().busy());

  tickAt("2026-03-04T12:04:00+02:00");
  EXPECT_EQ(auditCount(kAuto), 1u);
  MessageBar* bar = MessageBar::of(page);
  EXPECT_TRUE(bar->isShowing());
  EXPECT_EQ(bar->text(), pendriveMissingWarning());
  EXPECT_EQ(bar->durationMs(), 8000);
  EXPECT_EQ(bar->tone(), StatusTone::warning);
  // The bar is closed by hand, so if it shows after 17:00, only a new warning can have opened it.
  bar->dismiss();

  // Both times still lie in the noon hour, which is already done; the next backup comes at 17:00.
  tickAt("2026-03-04T12:05:00+02:00");
  tickAt("2026-03-04T12:59:00+02:00");
  EXPECT_EQ(auditCount(kAuto), 1u) << "the noon backup does not run twice";

  tickAt("2026-03-04T17:00:00+02:00");
  EXPECT_EQ(auditCount(kAuto), 2u);
  EXPECT_FALSE(bar->isShowing()) << "still no pendrive: no second warning";
}

TEST_F(PosShellPageTest, APendriveFoundAgainAndLostAgainIsToldAgain) {
  const QString drive = dir.filePath(QStringLiteral("pendrive"));
  ControllerEnvironment variables = demoWithSampleData();
  variables.emplace_back(QString::fromLatin1(StartupBackupService::kRemovableRootVariable), drive);
  // A regular file where the drive's folder should be: its copy fails.
  dir.writeFile(QStringLiteral("pendrive"), "not a drive");
  open(variables);
  MessageBar* bar = MessageBar::of(page);

  struct Run {
    const char* time;
    bool drivePlugged;
    bool warned;
  };
  // The second warning at 21:00 depends on the successful run at 17:00 between the two failures.
  // Without it the drive would count as still missing, and the shell would stay quiet.
  forEachCase<Run>({{"2026-03-04T12:00:00Z", false, true},
                    {"2026-03-04T17:00:00Z", true, false},
                    {"2026-03-04T21:00:00Z", false, true}},
                   [&](const Run& r) {
                     SCOPED_TRACE(r.time);
                     // The path may hold a file or a folder from the run before. The first call
                     // removes a file, the second a folder, and the one that does not apply
                     // changes nothing.
                     QFile::remove(drive);
                     QDir(drive).removeRecursively();
                     if (r.drivePlugged) {
                       dir.makeDir(QStringLiteral("pendrive"));
                     } else {
                       dir.writeFile(QStringLiteral("pendrive"), "not a drive");
                     }
                     // Closing the bar before each tick ties what is seen afterwards to this run
                     // alone.
                     bar->dismiss();
                     clock.set(UtcDateTime::parse(QString::fromLatin1(r.time)));
                     page->tickBackup();
                     settle();
                     EXPECT_EQ(controller().lastBackupResult()->removableReady(), r.drivePlugged);
                     EXPECT_EQ(bar->isShowing(), r.warned);
                   });
}

TEST_F(PosShellPageTest, WithAutomaticBackupOffTheHoursPassWithoutBackupOrWarning) {
  open();
  signInAs(UserRole::owner);
  // The setting is changed under an owner's sign-in, and signing out again shows that it holds
  // with nobody at the till.
  controller().updateBackupSettings(false);
  signOut();
  for (const char* time :
       {"2026-03-04T12:00:00Z", "2026-03-04T17:00:00Z", "2026-03-04T21:00:00Z"}) {
    clock.set(UtcDateTime::parse(QString::fromLatin1(time)));
    page->tickBackup();
    settle();
  }
  EXPECT_EQ(auditCount(QStringLiteral("backup.auto.completed")), 0u);
  EXPECT_FALSE(MessageBar::of(page)->isShowing());
  // The hours are marked as done although no backup ran, so they are passed over and not kept
  // pending.
  EXPECT_EQ(page->schedule().backupHoursDone(), (std::set<int>{12, 17, 21}));
}

TEST_F(PosShellPageTest, AfterEachSignInTheStockAlertsOpenOnceAndOpenStockShowsTheStockPage) {
  // The last argument leaves the alerts switched on, unlike in the other tests, which keep the
  // dialog out of the way.
  open(demoWithSampleData(), true, true);
  // Sample stock: two products expire within 30 days; the soap runs out and
  // the rice falls to its restock level.
  signInAs(UserRole::owner);
  // Each adjustment must be finished before the cashier signs in, because the dialog's lines are
  // expected to include both changes.
  ASSERT_TRUE(waitForTask(controller().adjustProductStock(
      QStringLiteral("prod_004"), -17, QStringLiteral("Damaged"), QStringLiteral("count"))));
  ASSERT_TRUE(waitForTask(controller().adjustProductStock(
      QStringLiteral("prod_001"), -22, QStringLiteral("Damaged"), QStringLiteral("count"))));
  signOut();
  // Signing out must leave no dialog behind, so the one examined next belongs to the cashier's
  // sign-in.
  ASSERT_EQ(page->stockAlertDialog(), nullptr);

  signInAs(UserRole::cashier);
  StockLoginAlertDialog* dialog = page->stockAlertDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->objectName(), QStringLiteral("stock_login_alert_compact_dialog"));
  // The order is fixed: out of stock, low stock, then expiring. Soap with nothing left appears
  // only in the first line and not among the low stock as well.
  ASSERT_EQ(dialog->lines().size(), 3);
  EXPECT_EQ(dialog->lines()[0],
            QStringLiteral("\u2022 1 out-of-stock item(s) \u2014 Laundry Soap Bar"));
  EXPECT_EQ(dialog->lines()[1],
            QStringLiteral("\u2022 1 low-stock item(s) \u2014 Imported Rice 5kg"));
  EXPECT_TRUE(
      dialog->lines()[2].startsWith(QStringLiteral("\u2022 2 item(s) expiring within 30 day(s)")));
  window->resize(1024, 700);
  EXPECT_TRUE(dialog->grab().save(
      testing::screenshotPath(QStringLiteral("shell_stock_alert_1024x700.png"))));

  // Continue closes it; further changes do not open it again.
  QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(page->stockAlertDialog(), nullptr);
  // Clearing the cart makes the controller report a change without a sign-in, and that alone must
  // not open the dialog again.
  controller().clearCart();
  settle();
  EXPECT_EQ(page->stockAlertDialog(), nullptr);
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::dashboard);

  // Signed in again, it opens again; "Open stock" shows the stock page, and
  // the sidebar highlights no entry (the stock page has none).
  signOut();
  signInAs(UserRole::cashier);
  dialog = page->stockAlertDialog();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->openStockButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::stockManagement);
  EXPECT_EQ(page->currentScreenKey(), QStringLiteral("inventory_page"));
  // The lookup answers 0 for a route without an entry, the same number as for the dashboard. The
  // sidebar itself must therefore be asked, and its -1 means that nothing is highlighted.
  EXPECT_EQ(visibleSidebarIndexForRoute(page->visibleRoute()), 0);
  ASSERT_NE(page->shellSidebar(), nullptr);
  EXPECT_EQ(page->shellSidebar()->navigation()->options().selectedIndex, -1);

  // With the alerts switched off, a sign-in opens nothing.
  controller().updateStockAlertSettings(false, 30);
  signOut();
  signInAs(UserRole::cashier);
  EXPECT_EQ(page->stockAlertDialog(), nullptr);
}

TEST_F(PosShellPageTest, RendersTheDashboardAndSetupRoutesAtThreeWindowSizes) {
  open();
  signInAs(UserRole::owner);
  struct Size {
    int width;
    int height;
  };
  // Two routes at three sizes give six pictures, each named after its page key and size, such as
  // shell_settings_page_1024x700.png. The sign-in screen is added at one size after signing out.
  for (VelmorantShellRoute route : {VelmorantShellRoute::dashboard, VelmorantShellRoute::setup}) {
    page->openRoute(route);
    settle();
    forEachCase<Size>({{1366, 768}, {1024, 700}, {800, 600}}, [&](const Size& s) {
      window->resize(s.width, s.height);
      settle();
      shot(QStringLiteral("shell_%1_%2x%3.png")
               .arg(page->currentScreenKey())
               .arg(s.width)
               .arg(s.height));
    });
  }
  signOut();
  window->resize(1024, 700);
  settle();
  EXPECT_TRUE(window->grab().save(testing::screenshotPath(QStringLiteral("shell_sign_in.png"))));
}

// Gold rows written behind the back of the figures the gold writes keep, as
// a file an earlier build left has them; the figures lag the rows.
void writeGoldRowsBehindTheFigures(VelmorantController& controller) {
  // The rows must carry the controller's own tenant, store, branch and device, or they would not
  // belong to the ledger whose figures are checked.
  const SyncContext& scope = controller.syncContext();
  testing::GoldRowScope rows{scope.tenantId, scope.storeId, scope.branchId, scope.deviceId};
  // Writing through the fixture on the store bypasses the controller's gold writes, which would
  // have kept the figures in step.
  testing::GoldLedgerFixture ledger(VelmorantControllerTestAccess::store(controller));
  const UtcDateTime at = UtcDateTime::fromUtcFields(2024, 3, 5, 10);
  for (int i = 0; i < 3; ++i) {
    // Every row gets its own id and time: old-buy-0 at 10:00:00, old-buy-1 one second later,
    // old-buy-2 two seconds later.
    ledger.insert(testing::goldBuyingRecord(
        QStringLiteral("old-buy-%1").arg(i), rows,
        testing::buyFields(GoldBuyingTransactionType::customerGold, 10 + i, 0.5, 5000, 0, 0, 0),
        at.addSeconds(i)));
  }
  ledger.insert(testing::goldExpenseRecord(QStringLiteral("old-expense"), rows,
                                           testing::expenseFields(QStringLiteral("Fuel"), 20), at));
}

TEST_F(PosShellPageTest, AShopWhoseGoldFiguresLagItsRowsHasThemMadeBeforeTheFirstScreen) {
  setUpShop(demoWithSampleData());
  {
    // A first controller leaves the lagging rows in the data folder and is disposed of before the
    // window opens its own controller on the same data.
    auto earlier = start(demoWithSampleData());
    writeGoldRowsBehindTheFigures(*earlier);
    EXPECT_TRUE(earlier->goldLedgerFiguresNeedRebuild());
    earlier->dispose();
  }
  // The window stays unpainted, so figures that are current on the next line were made while it
  // was being built.
  openWindow(demoWithSampleData(), false);
  // Made while the page was built, before its first screen was painted.
  EXPECT_FALSE(controller().goldLedgerFiguresNeedRebuild());
  EXPECT_EQ(page->currentScreenKey(), QString::fromLatin1(PosShellPage::kSignInKey));
  EXPECT_EQ(crashEntries(controller().config().crashLogPath()), 0);
  paintFirstFrame();
  settle();
  EXPECT_TRUE(page->startFinished());
}

TEST_F(PosShellPageTest, TheGoldLedgerUpdateWindowShowsItsProgressAndRendersAtThreeSizes) {
  setUpShop(demoWithSampleData());
  auto controller = start(demoWithSampleData());
  writeGoldRowsBehindTheFigures(*controller);
  std::vector<QString> counts;
  std::vector<int> bars;
  // The callback receives the progress window while the figures are being made; the label and bar
  // are copied each time, because only their sequence shows the progress.
  makeGoldFiguresIfNeeded(*controller, [&](GoldFiguresWindow& shown) {
    EXPECT_TRUE(shown.isVisible());
    counts.push_back(shown.countLabel()->text());
    bars.push_back(shown.progressBar()->value());
  });
  ASSERT_GE(counts.size(), 2u);
  EXPECT_TRUE(counts.front().startsWith(QStringLiteral("0 of ")));
  EXPECT_TRUE(counts.back().endsWith(QStringLiteral(" gold records")));
  // Split at the spaces, a text such as "4 of 4 gold records" has the records done at index 0 and
  // the total at index 2; at the end the two must be equal.
  const QStringList last = counts.back().split(QLatin1Char(' '));
  EXPECT_EQ(last.at(0), last.at(2));
  EXPECT_EQ(bars.back(), 1000);
  // The bar may stand still between two steps but must not move backwards.
  EXPECT_TRUE(std::is_sorted(bars.begin(), bars.end()));
  EXPECT_FALSE(controller->goldLedgerFiguresNeedRebuild());
  // Current figures: nothing is shown.
  bool shownAgain = false;
  makeGoldFiguresIfNeeded(*controller, [&](GoldFiguresWindow&) { shownAgain = true; });
  EXPECT_FALSE(shownAgain);

  // Part-way through a large ledger, at the three window sizes.
  GoldFiguresWindow window;
  window.setProgress(250'000, 1'000'000);
  EXPECT_EQ(window.countLabel()->text(), QStringLiteral("250,000 of 1,000,000 gold records"));
  // The bar runs to 1000 whatever the size of the ledger: 250,000 of 1,000,000 is a quarter, so it
  // stands at 250.
  EXPECT_EQ(window.progressBar()->value(), 250);
  window.show();
  for (const auto& [width, height] :
       std::vector<std::pair<int, int>>{{1366, 768}, {1024, 700}, {800, 600}}) {
    window.resize(width, height);
    settle();
    EXPECT_TRUE(window.grab().save(testing::screenshotPath(
        QStringLiteral("gold_figures_update_%1x%2.png").arg(width).arg(height))));
  }
}

// An update that fails says so in its window, with what it means, and waits
// for Continue; the error passes on, nothing was changed, and the next
// start makes the figures.
TEST_F(PosShellPageTest, AFailedGoldLedgerUpdateSaysSoAndTheNextStartMakesIt) {
  setUpShop(demoWithSampleData());
  // Declared ahead of both controllers, the file system object is destroyed after them, so it
  // outlives every connection opened in this test.
  testing::FaultyVfs vfs;
  {
    auto controller = start(demoWithSampleData());
    writeGoldRowsBehindTheFigures(*controller);
    bool armed = false;
    int failuresShown = 0;
    // The error must still reach the caller after the window has reported it, so the whole call is
    // expected to throw.
    EXPECT_ANY_THROW(makeGoldFiguresIfNeeded(*controller, [&](GoldFiguresWindow& shown) {
      // The first call only arms the fault and returns. Armed before the call, the fault could
      // strike before the update had begun.
      if (!armed) {
        // The disk fills up once the update has begun.
        armed = true;
        vfs.arm({.call = testing::FaultyVfs::Call::write,
                 .resultCode = SQLITE_FULL,
                 .file = testing::FaultyVfs::fileNamed("velmorant.db-wal")});
        return;
      }
      // Calls that come while the update is still running are passed over; the visible Continue
      // button marks the failure report.
      if (!shown.continueButton()->isVisible()) return;
      ++failuresShown;
      // The fault is lifted as soon as the report is up, so later writes work again and the count
      // of failed writes stays at 1.
      vfs.disarm();
      EXPECT_EQ(shown.shownHeading(), QStringLiteral("The gold ledger could not be updated"));
      EXPECT_EQ(shown.shownMessage(),
                QStringLiteral("The update stopped: database or disk is full. No record was "
                               "changed. Until the next start, which tries again, the gold "
                               "history, balances and report totals are worked out from the "
                               "records themselves."));
      EXPECT_FALSE(shown.progressBar()->isVisible());
      EXPECT_FALSE(shown.countLabel()->isVisible());
      EXPECT_TRUE(shown.continueButton()->hasFocus());
      for (const auto& [width, height] :
           std::vector<std::pair<int, int>>{{1366, 768}, {1024, 700}, {800, 600}}) {
        shown.resize(width, height);
        settle();
        EXPECT_TRUE(shown.grab().save(testing::screenshotPath(
            QStringLiteral("gold_figures_failed_%1x%2.png").arg(width).arg(height))));
        // The whole button lies inside the window.
        const QRect button(shown.continueButton()->mapTo(&shown, QPoint(0, 0)),
                           shown.continueButton()->size());
        EXPECT_TRUE(shown.rect().contains(button));
      }
      // The window waits for Continue, so without this key the call would not come back and the
      // test would hang.
      QTest::keyClick(shown.continueButton(), Qt::Key_Return);
    }));
    EXPECT_EQ(failuresShown, 1);
    EXPECT_EQ(vfs.failures(), 1);
    // The figures still count as lagging, which shows that the failed update was not recorded as
    // done.
    EXPECT_TRUE(controller->goldLedgerFiguresNeedRebuild());
    controller->dispose();
  }
  auto next = start(demoWithSampleData());
  ASSERT_TRUE(next->goldLedgerFiguresNeedRebuild());
  // The second start has a working disk and passes no callback; the figures must be made without
  // anyone watching the window.
  makeGoldFiguresIfNeeded(*next);
  EXPECT_FALSE(next->goldLedgerFiguresNeedRebuild());
}

}  // namespace
}  // namespace velmorant
