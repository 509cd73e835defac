// The signed-in shell on a real controller: the header's badges and
// layouts, the status badges, the busy layer, the sidebar and its lock, and
// the update banner through each phase of a real download from a test
// release feed.

#include "design_system/components/app_header_bar.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/scale_down_box.h"
#include "design_system/navigation/app_sidebar_nav.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "features/gold/velmorant_navigation_page.h"
#include "shell/login_screen.h"
#include "shell/pos_shell_page.h"
#include "shell/shell_header.h"
#include "shell/shell_page_frame.h"
#include "shell/shell_sidebar.h"
#include "shell/shell_status_bar.h"
#include "shell/update_banner.h"
#include "shell_window_fixture.h"

#include "support/test_release_feed.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsEffect>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QtTest/QTest>

#include <cstdlib>

namespace velmorant {
namespace {

using testing::ControllerEnvironment;
using testing::forEachCase;
using testing::settle;
using testing::TestReleaseFeed;

// Drives the signed-in shell by clicks, key presses, resizes and controller changes, then reads
// back its labels, selection and geometry. A test first calls open() or openWithFeed(), signs in
// so that the shell exists, and then reaches the header, badges, sidebar and page frame through
// the shared page. Changes reach the screen through queued events and animations, so settle() runs
// before most checks, and completeWidthChange() or completeFade() ends a movement whose half-way
// state would spoil a measurement. The banner tests add a local release feed and step the updater
// through its phases by hand. The label functions are checked first, without a window.
const QString kStable = QStringLiteral("stable");

// These functions turn plain values into badge texts and tones, so they are checked from tables
// without a fixture. A new label, overview or printer summary needs one more row here.
TEST(ShellLabels, EnvironmentBuildAndStatusBadges) {
  struct EnvironmentCase {
    QString label;
    EnvironmentBadge badge;
  };
  // "DEMO PILOT" is shortened to "Pilot" and "PRODUCTION" to "Prod". A label that is not
  // recognised, such as "SANDBOX", and an empty one both end as "LOCAL DEV" in the info tone, so a
  // mistyped environment does not show up as production.
  forEachCase<EnvironmentCase>(
      {{QStringLiteral("PRODUCTION"), {QStringLiteral("Prod"), StatusTone::danger}},
       {QStringLiteral("DEMO PILOT"), {QStringLiteral("Pilot"), StatusTone::warning}},
       {QStringLiteral("STAGING"), {QStringLiteral("Staging"), StatusTone::warning}},
       {QStringLiteral("LOCAL DEV"), {QStringLiteral("LOCAL DEV"), StatusTone::info}},
       {QStringLiteral("SANDBOX"), {QStringLiteral("LOCAL DEV"), StatusTone::info}},
       {QString(), {QStringLiteral("LOCAL DEV"), StatusTone::info}}},
      [](const EnvironmentCase& c) { EXPECT_EQ(environmentBadgeFor(c.label), c.badge); });

  // Called without arguments the label comes out the same as for version 0.0.1 with build "0". A
  // build number of "0" or of blanks is dropped, while "42" is joined with a plus sign to give
  // "v0.0.1+42".
  EXPECT_EQ(desktopBuildLabel(), QStringLiteral("v0.0.1"));
  EXPECT_EQ(desktopBuildLabel(QStringLiteral("0.0.1"), QStringLiteral("0")), "v0.0.1");
  EXPECT_EQ(desktopBuildLabel(QStringLiteral("0.0.1"), QStringLiteral(" ")), "v0.0.1");
  EXPECT_EQ(desktopBuildLabel(QStringLiteral("0.0.1"), QStringLiteral("42")), "v0.0.1+42");

  struct SyncCase {
    SyncOverview overview;
    StatusBarBadge sync;
    StatusBarBadge network;
  };
  // Alerts outrank the queue: with 5 queued and 3 alerts the sync badge asks for attention and
  // leaves the 5 out, and the network badge says "Offline". With the same 5 queued and no alerts
  // the count appears and the network badge says "Saving". With 12 synced and nothing waiting both
  // badges are green, and the 12 is not shown.
  forEachCase<SyncCase>(
      {{{.queuedCount = 5, .alertCount = 3},
        {QStringLiteral("Fix sync"), StatusTone::danger, QStringLiteral("cloud_off")},
        {QStringLiteral("Offline"), StatusTone::warning, QStringLiteral("wifi_off")}},
       {{.queuedCount = 5},
        {QStringLiteral("5 saved change(s)"), StatusTone::warning, QStringLiteral("cloud_queue")},
        {QStringLiteral("Saving"), StatusTone::info, QStringLiteral("wifi_off")}},
       {{.syncedCount = 12},
        {QStringLiteral("Synced"), StatusTone::success, QStringLiteral("cloud_done")},
        {QStringLiteral("Ready"), StatusTone::success, QStringLiteral("wifi_tethering")}}},
      [](const SyncCase& c) {
        EXPECT_EQ(shortSyncLabel(c.overview), c.sync);
        EXPECT_EQ(shortNetworkLabel(c.overview), c.network);
      });

  struct PrinterCase {
    QString summary;
    QString badge;
  };
  // Both network summaries give "Printer", even the one whose host is missing. The word "printer"
  // alone is not enough: "Windows printer: Counter" still gives "Archive". Only the text is
  // compared here, not the tone.
  forEachCase<PrinterCase>(
      {{QStringLiteral("Network printer selected but host/IP is missing"), "Printer"},
       {QStringLiteral("Network printer 192.168.1.50:9100"), "Printer"},
       {QStringLiteral("Archive only"), "Archive"},
       {QStringLiteral("Windows printer: Counter"), "Archive"}},
      [](const PrinterCase& c) { EXPECT_EQ(printerBadgeFor(c.summary).text, c.badge); });
}

// The mean colour of a widget as drawn.
QColor meanColour(QWidget* widget) {
  // grab() renders the widget with its children into a picture that may hold more pixels than the
  // widget's logical size on a scaled screen, so the loops take their bounds from the picture.
  const QImage picture = widget->grab().toImage();
  double r = 0, g = 0, b = 0;
  // An empty picture would make the divisor zero; held at 1, it gives black instead. The sums are
  // doubles and the casts cut off the fraction, so a mean of 119.8 becomes 119.
  const int n = std::max(1, picture.width() * picture.height());
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      r += c.red();
      g += c.green();
      b += c.blue();
    }
  }
  return QColor(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n));
}

// Adds to the base fixture, which supplies the window, the page and the sign-in helpers, what the
// tests of the frame share: opening a shop, finding the sidebar, clicking by position and taking
// pictures at three sizes.
class ShellFrameTest : public testing::ShellWindowTest {
 protected:
  // The same variables go to the shop's set-up and to the window, so both describe one terminal.
  // Through `tune` a test can change the updater's options before the window is opened; left
  // empty, it changes nothing.
  void open(const ControllerEnvironment& variables = freshTerminal(),
            const std::function<void(AppUpdaterOptions&)>& tune = {}) {
    setUpShop(variables);
    openWindow(variables, true, tune);
  }

  // Looked up at each call instead of being kept, because locking the app removes the shell and
  // the next sign-in builds another sidebar. It needs a signed-in shell: after a lock
  // page->shell() is null.
  AppSidebarNav* nav() const { return page->shellSidebar()->navigation(); }

  // A click where a person would click: through the window at the middle
  // of `widget`, so whatever lies on top takes it.
  void clickThroughWindow(QWidget* widget) {
    // The click is sent to the native window with window coordinates, so Qt itself finds the
    // widget under that point. QTest::mouseClick on the widget would deliver straight to it and
    // pass by a layer lying above. The widget's centre must therefore be inside the window.
    const QPoint at = widget->mapTo(window.get(), widget->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    settle();
  }

  // Takes one picture per size, named for example "shell_busy_1366x768.png", and leaves the window
  // at 1024 x 700 whatever its size was before. A test that goes on to measure must count on that
  // size.
  void shotAtSizes(const QString& stem) {
    for (const QSize& size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
      window->resize(size);
      settle();
      // A fade or a width change caught half-way would make the picture depend on the machine's
      // speed, so both are brought to their end first. The frame is checked for null, but nav() is
      // not, so a shell must be present.
      if (ShellPageFrame* frame = page->pageFrame()) frame->completeFade();
      nav()->completeWidthChange();
      shot(QStringLiteral("%1_%2x%3.png").arg(stem).arg(size.width()).arg(size.height()));
    }
    window->resize(1024, 700);
    settle();
  }
};

TEST_F(ShellFrameTest, TheHeaderShowsTheShopSessionBuildAndEnvironmentByItsWidth) {
  open(demoWithSampleData());
  signInAtTheLogin(kOwnerPin);
  ShellHeader* header = page->shellHeader();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->environmentBadge()->label(), QStringLiteral("Pilot"));
  EXPECT_EQ(header->environmentBadge()->tone(), StatusTone::warning);
  EXPECT_EQ(header->storeItem()->label(), kStoreName);
  // A PIN sign-in opens the owner's shift.
  EXPECT_EQ(header->sessionText(), QStringLiteral("Active - v0.0.1"));
  // Without a shift it is closed.
  signIn(controller(), UserRole::cashier);
  // The session is taken out of the state directly, past the controller's own operations, so
  // nothing announces it. The signal on the next line has to be sent by hand, or the header would
  // keep its old text.
  Access::state(controller()).activeSession.reset();
  Q_EMIT controller().changed();
  settle();
  EXPECT_EQ(header->sessionText(), QStringLiteral("Closed - v0.0.1"));

  // The store's name and "Local" from 620 px on.
  ShellHeader alone(controller());
  // 619 and 620 stand on either side of the limit, which shows that 620 itself already counts as
  // wide. The header stands alone here so that its width is set exactly and not worked out by the
  // bar around it.
  for (const auto& [width, wide] : {std::pair{619, false}, std::pair{620, true}}) {
    alone.resize(width, 48);
    alone.show();
    settle();
    EXPECT_EQ(alone.isWide(), wide) << width;
    EXPECT_EQ(alone.storeItem()->isVisible(), wide) << width;
    EXPECT_EQ(alone.localItem()->isVisible(), wide) << width;
  }
}

TEST_F(ShellFrameTest, TheHeaderTakesWhatTheBadgesLeaveAndNamesTheShopWhereThatReaches620) {
  open();
  signInAtTheLogin(kOwnerPin);
  // The shop renamed on the profile: the header follows.
  const QString shop = QStringLiteral("Golden Lane Traders");
  // The save runs as a task, so the test waits for its result before it looks at the header. On
  // failure the controller's status message is printed, which gives the reason.
  ASSERT_TRUE(testing::waitForTask(
      controller().saveStoreProfile({.name = shop,
                                     .phone = QStringLiteral("0244000111"),
                                     .email = QStringLiteral("ama@example.com")})))
      << controller().statusMessage().toStdString();
  settle();
  struct WidthCase {
    QSize window;
    bool expanded;
    bool wide;
  };
  // The header has the bar less its sides, the gap and the badges: at the
  // size they ask for, or a little smaller where that lets the header name
  // the shop whole. A window of 1280 px does, with the menu open too and
  // changes waiting to sync; a 1024-px one does not.
  forEachCase<WidthCase>({{{1920, 1080}, false, true},
                          {{1920, 1080}, true, true},
                          {{1366, 768}, false, true},
                          {{1366, 768}, true, true},
                          {{1280, 800}, false, true},
                          {{1280, 800}, true, true},
                          {{1024, 700}, false, false},
                          {{800, 600}, false, false}},
                         [&](const WidthCase& c) {
                           // The sidebar takes width from the bar, so its form is set and its
                           // movement ended before the window is resized. Otherwise the header
                           // would be measured against a bar that is still changing.
                           nav()->setExpanded(c.expanded);
                           nav()->completeWidthChange();
                           window->resize(c.window);
                           settle();
                           ShellHeader* header = page->shellHeader();
                           AppHeaderBar* bar = page->pageFrame()->headerBar();
                           ScaleDownBox* badges = bar->statusBox();
                           // The badges at the right end, legible beside a
                           // wide header.
                           const int wanted = badges->sizeHint().width();
                           // The lower limit on the scale is checked only beside a wide header. In
                           // the narrow cases the badges may have to shrink further, and there
                           // only their position and the gap are held.
                           if (c.wide) {
                             EXPECT_GE(badges->scale(), AppHeaderBar::kLeastStatusScale);
                           }
                           // QRect::right() is the last pixel inside the rectangle, one less than
                           // x plus width, hence the extra 1. In a bar 1000 px wide with a side of
                           // 24 px the badges end at pixel 975.
                           EXPECT_EQ(badges->geometry().right(), bar->width() - 24 - 1);
                           // The expected width is worked out from the badges' size hint, the room
                           // they ask for, and not from the width they were given. Using the
                           // latter would let a wrongly squeezed box confirm itself.
                           EXPECT_EQ(header->width(),
                                     AppHeaderBar::headerWidthFor(
                                         bar->width(), wanted,
                                         {ShellHeader::kWideBreakpoint, header->wideWidth()}));
                           EXPECT_LE(header->geometry().right() + AppHeaderBar::kGap,
                                     badges->geometry().left());
                           EXPECT_EQ(header->isWide(),
                                     header->width() >= ShellHeader::kWideBreakpoint);
                           EXPECT_EQ(header->isWide(), c.wide) << header->width();
                           EXPECT_EQ(header->storeItem()->isVisible(), c.wide);
                           EXPECT_EQ(header->localItem()->isVisible(), c.wide);
                           EXPECT_EQ(header->storeItem()->label(), shop);
                           if (c.wide) {
                             // The whole name, not cut.
                             auto* name = header->storeItem()->findChild<ElidedLabel*>();
                             ASSERT_NE(name, nullptr);
                             EXPECT_FALSE(name->isElided()) << name->width();
                           }
                           shot(QStringLiteral("shell_header_%1_%2x%3.png")
                                    .arg(c.expanded ? "expanded" : "collapsed")
                                    .arg(c.window.width())
                                    .arg(c.window.height()));
                           // Arranged, the bar rests.
                           int requests = 0;
                           // Counts the layout requests that reach the bar once everything has
                           // settled. A bar whose arranging changes its own size hints would ask
                           // for another round each time and never come to rest, which would show
                           // here as a count above zero.
                           testing::EventCounter counter(bar, QEvent::LayoutRequest, requests);
                           settle(10);
                           EXPECT_EQ(requests, 0);
                         });
  nav()->setExpanded(false);
  nav()->completeWidthChange();
}

TEST_F(ShellFrameTest, BadgesShortOfRoomAreScaledDownAsAWholeBesideTheWholeHeader) {
  open();
  signInAtTheLogin(kOwnerPin);
  window->resize(800, 600);
  settle();
  ScaleDownBox* box = page->pageFrame()->headerBar()->statusBox();
  // The scale must be below 1 for this test to say anything: if the badges fitted at full size,
  // the checks that follow would pass without any scaling having taken place.
  ASSERT_LT(box->scale(), 1.0) << "the badges need more than half of an 800 px bar";
  EXPECT_GT(box->scale(), 0.5);
  shot(QStringLiteral("shell_badges_scaled_800x600.png"));

  // The badges are painted at the box's scale (not a shrunk picture), so
  // their labels stay legible; the header beside them keeps its half.
  EXPECT_NEAR(page->shellHeader()->width(), box->width(), 1);
}

TEST_F(ShellFrameTest, TheStatusBarShowsTheQueueAndThePrinter) {
  open();
  signInAtTheLogin(kOwnerPin);
  ShellStatusBar* bar = page->shellStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->printerBadge()->label(), QStringLiteral("Archive"));
  // The expected texts come from the label functions and the controller's present overview, so the
  // test does not depend on how many changes the set-up and the sign-in happened to queue. What
  // those functions return is settled by the table test above.
  EXPECT_EQ(bar->syncBadge()->label(), shortSyncLabel(controller().syncOverview()).text);
  EXPECT_EQ(bar->networkBadge()->label(), shortNetworkLabel(controller().syncOverview()).text);
  // The badges sit in their order at the right end.
  EXPECT_LT(bar->syncBadge()->x(), bar->networkBadge()->x());
  EXPECT_LT(bar->networkBadge()->x(), bar->printerBadge()->x());
}

TEST_F(ShellFrameTest, WhileBusyTheLayerTakesEveryClickAndTheSidebarAndLockDoNothing) {
  open();
  signInAtTheLogin(kOwnerPin);
  auto* dashboard = qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
  ASSERT_NE(dashboard, nullptr);
  // The page builds its body again on every change: the button is looked
  // up each time.
  const auto backup = [dashboard] {
    // Scrolling into view is part of the lookup because clickThroughWindow() aims at a position: a
    // button below the visible part of the page would send the click to something else. The result
    // may be null, which the first call checks.
    auto* button =
        dashboard->findChild<QPushButton*>(QStringLiteral("dashboardSyncBackupCommand"));
    // The command stands low on the dashboard: in view, so that a click
    // through the window reaches it.
    if (button != nullptr) dashboard->scrollArea()->ensureWidgetVisible(button);
    return button;
  };
  ASSERT_NE(backup(), nullptr);
  ShellPageFrame* frame = page->pageFrame();
  EXPECT_FALSE(frame->isBusy());

  // The gate holds the operation open, so the busy state lasts exactly until gate.open() and does
  // not hang on timing. The gate is declared before the task and therefore outlives it when the
  // test ends early.
  testing::TestGate gate;
  QCoro::Task<BusyOperationOutcome> busy = testing::holdBusy(controller(), gate);
  settle();
  ASSERT_TRUE(frame->isBusy());
  EXPECT_TRUE(frame->busyOverlay()->isVisible());
  EXPECT_EQ(frame->busyOverlay()->geometry(), frame->rect());
  shotAtSizes(QStringLiteral("shell_busy"));

  // The page's Backup / Sync button, a header badge, a sidebar entry and
  // "Lock app": nothing happens.
  clickThroughWindow(backup());
  clickThroughWindow(page->shellStatusBar()->syncBadge());
  // The route is read after the clicks on the backup button and the badge, and again after the
  // sidebar entry, so that a failure tells which click got through.
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::dashboard);
  clickThroughWindow(nav()->entries().at(1));
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::dashboard);
  clickThroughWindow(nav()->lockButton());
  EXPECT_TRUE(controller().currentUser());
  EXPECT_EQ(page->currentScreen(), dashboard);

  gate.open();
  settle();
  EXPECT_FALSE(frame->isBusy());
  // The same click as before, now with the layer gone, opens the page. This proves that the
  // earlier click was well aimed and was stopped by the layer, and did not simply miss the button.
  clickThroughWindow(backup());
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::syncBackup);
}

TEST_F(ShellFrameTest, TheSidebarFollowsTheRouteCallsAgainForTheSelectedEntryAndStartsCollapsed) {
  open();
  signInAtTheLogin(kOwnerPin);
  EXPECT_EQ(nav()->options().title, QStringLiteral("Velmorant"));
  EXPECT_FALSE(nav()->isExpanded());
  const QList<SidebarNavEntry*> entries = nav()->entries();
  // The tests address entries by position: 1 is "Buy Gold" and 12, the last of the 13, is
  // "Settings". Adding or moving an entry shifts these numbers, so the count is asserted before
  // they are used.
  ASSERT_EQ(entries.size(), 13);
  EXPECT_EQ(entries.at(1)->toolTip(), QStringLiteral("Trade: Buy Gold"));
  EXPECT_EQ(entries.at(1)->accessibleName(), QStringLiteral("Trade: Buy Gold"));
  shotAtSizes(QStringLiteral("shell_sidebar_collapsed"));
  nav()->setExpanded(true);
  shotAtSizes(QStringLiteral("shell_sidebar_expanded"));
  EXPECT_EQ(nav()->sectionHeaders().size(), 6) << nav()->sectionHeaders().join(u',').toStdString();

  // "Buy Gold" opens the gold page on its second tab.
  QTest::mouseClick(nav()->entries().at(1), Qt::LeftButton);
  settle();
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::buyGold);
  auto* gold = qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
  ASSERT_NE(gold, nullptr);
  EXPECT_EQ(gold->tab(), 1);
  EXPECT_TRUE(nav()->entries().at(1)->isSelected());

  // The selected entry calls the shell again.
  int calls = 0;
  // A second sidebar with its own callback counts the calls without changing the real page.
  // refresh(1, true) makes entry 1 the selected one beforehand, so both clicks fall on an entry
  // that is already selected and each must still be reported.
  ShellSidebar counting(controller(), [&calls](int) { ++calls; });
  counting.refresh(1, true);
  QTest::mouseClick(counting.navigation()->entries().at(1), Qt::LeftButton);
  QTest::mouseClick(counting.navigation()->entries().at(1), Qt::LeftButton);
  EXPECT_EQ(calls, 2);

  // "Lock app" signs out; the next sign-in finds the sidebar collapsed.
  EXPECT_EQ(ShellSidebar::operatorContextLabel(controller().currentUser()),
            QStringLiteral("Admin workspace"));
  QTest::mouseClick(nav()->lockButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(controller().currentUser());
  EXPECT_EQ(controller().statusMessage(), QStringLiteral("Logged out"));
  // Signing out removes the whole shell, so nav() must not be called between here and the next
  // sign-in.
  EXPECT_EQ(page->shell(), nullptr);
  signInAtTheLogin(kCashierPin);
  EXPECT_FALSE(nav()->isExpanded());
  EXPECT_EQ(nav()->options().subtitle, QStringLiteral("Trading workspace"));

  // A cashier choosing Settings keeps the page and is told why.
  QWidget* before = page->currentScreen();
  QTest::mouseClick(nav()->entries().at(12), Qt::LeftButton);
  settle();
  // Comparing the pointers shows that the very same page widget is still there. A page built anew
  // for the same route would lose what the person had typed or scrolled to.
  EXPECT_EQ(page->currentScreen(), before);
  EXPECT_EQ(MessageBar::of(page)->text(),
            QStringLiteral("Ask an owner or manager to change settings."));
}

TEST_F(ShellFrameTest, TheHighlightedEntryIsAlwaysThePageShownFromTheFirstPaint) {
  open();
  signInAtTheLogin(kOwnerPin);
  const int buyGold = visibleSidebarIndexForRoute(VelmorantShellRoute::buyGold);
  QTest::mouseClick(nav()->entries().at(buyGold), Qt::LeftButton);
  settle();

  // Locked and unlocked again: the new sidebar draws "Buy Gold" selected
  // from its first frame, never the dashboard.
  QTest::mouseClick(nav()->lockButton(), Qt::LeftButton);
  settle();
  signInAtTheLogin(kOwnerPin);
  // The route outlives the lock and the new sign-in. Without that, the highlight checks below
  // would be made against the wrong page.
  ASSERT_EQ(page->visibleRoute(), VelmorantShellRoute::buyGold);
  // Painting the window now gives isDrawnSelected() a frame to report on: it tells what was drawn,
  // whereas isSelected() tells the state. The two could differ if the highlight were to move in by
  // an animation.
  window->grab();
  const QList<SidebarNavEntry*> entries = nav()->entries();
  for (SidebarNavEntry* entry : entries) {
    EXPECT_EQ(entry->isDrawnSelected(), entry->index() == buyGold) << entry->index();
  }

  // A page without an entry (the stock page) highlights none.
  page->openRoute(VelmorantShellRoute::stockManagement);
  settle();
  ASSERT_EQ(page->currentScreenKey(), QStringLiteral("inventory_page"));
  for (SidebarNavEntry* entry : nav()->entries()) {
    EXPECT_FALSE(entry->isSelected()) << entry->index();
  }
  // The value -1 stands for no highlight, so that a page outside the menu does not borrow a
  // neighbour's entry. The setup route is the contrast: it has an entry, at 12.
  EXPECT_EQ(highlightedSidebarIndexForRoute(VelmorantShellRoute::stockManagement), -1);
  EXPECT_EQ(highlightedSidebarIndexForRoute(VelmorantShellRoute::setup), 12);
}

TEST_F(ShellFrameTest, HoverTakesAToneClearlyApartFromTheSelectedEntry) {
  open();
  signInAtTheLogin(kOwnerPin);
  nav()->setExpanded(true);
  nav()->completeWidthChange();
  window->resize(1366, 768);
  settle();
  SidebarNavEntry* selected = nav()->entries().at(0);
  SidebarNavEntry* hovered = nav()->entries().at(1);
  ASSERT_TRUE(selected->isDrawnSelected());
  // The enter event is built and sent by hand, so the result does not depend on where the
  // machine's real pointer happens to be. The matching leave event at the end takes the hover away
  // again.
  QEnterEvent enter(QPointF(5, 5), hovered->mapToGlobal(QPointF(5, 5)),
                    hovered->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(hovered, &enter);
  ASSERT_TRUE(hovered->isDrawnHovered());
  EXPECT_FALSE(selected->isDrawnHovered());
  shot(QStringLiteral("shell_sidebar_hover_1366x768.png"));

  const QColor picked = meanColour(selected);
  const QColor pointed = meanColour(hovered);
  // The selected entry is green; the hovered one is not a shade of it.
  EXPECT_GT(picked.green(), picked.red() + 40);
  // The limits compare channels, not exact colours. A mean of (30, 120, 80) counts as green, as
  // 120 is above 30 + 40; a mean of (230, 240, 235) does not, as 240 is below 230 + 20.
  EXPECT_LT(pointed.green(), pointed.red() + 20)
      << pointed.name().toStdString() << " beside " << picked.name().toStdString();
  // Adds the differences of the three channels. For the means (30, 120, 80) and (230, 240, 235)
  // that is 200 + 120 + 155 = 475, well above 60. Two tones that differ only slightly in one
  // channel would stay below it.
  const int distance = std::abs(picked.red() - pointed.red()) +
                       std::abs(picked.green() - pointed.green()) +
                       std::abs(picked.blue() - pointed.blue());
  EXPECT_GT(distance, 60);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(hovered, &leave);
  EXPECT_FALSE(hovered->isDrawnHovered());
}

TEST_F(ShellFrameTest, TheSidebarScrollsWhenItsEntriesDoNotFitAndShowsThatMoreLieBeyond) {
  open();
  signInAtTheLogin(kOwnerPin);
  const auto cue = [this](const char* name) {
    return nav()->findChild<QWidget*>(QString::fromLatin1(name));
  };
  const auto list = [this] { return nav()->findChild<QScrollArea*>(); };

  struct SizeCase {
    QSize window;
    bool expanded;
    bool fits;
  };
  forEachCase<SizeCase>(
      {{{1366, 1000}, false, true},
       {{1366, 768}, false, false},
       {{1024, 700}, false, false},
       {{800, 600}, false, false},
       {{1366, 768}, true, false},
       {{800, 600}, true, false}},
      [&](const SizeCase& c) {
        nav()->setExpanded(c.expanded);
        nav()->completeWidthChange();
        window->resize(c.window);
        settle();
        QScrollBar* bar = list()->verticalScrollBar();
        bar->setValue(0);
        settle();
        // A scroll bar's maximum is the part of the content that lies outside the view, so 0 means
        // that the whole list fits. The table's `fits` is compared with this first, and the cue is
        // then expected to agree.
        EXPECT_EQ(bar->maximum() == 0, c.fits);
        ASSERT_NE(cue("sidebarScrollCueBelow"), nullptr);
        EXPECT_EQ(cue("sidebarScrollCueBelow")->isVisible(), !c.fits);
        EXPECT_FALSE(cue("sidebarScrollCueAbove")->isVisible());
        // "Lock app" stays on screen whatever the height.
        QWidget* lock = nav()->lockButton();
        // The button's rectangle is moved into window coordinates and must lie inside completely;
        // one cut off at the window's foot fails even though isVisible() would still be true.
        EXPECT_TRUE(window->rect().contains(
            QRect(lock->mapTo(window.get(), QPoint(0, 0)), lock->size())));
        shot(QStringLiteral("shell_sidebar_scroll_%1_%2x%3.png")
                 .arg(c.expanded ? "expanded" : "collapsed")
                 .arg(c.window.width())
                 .arg(c.window.height()));
        // Leaves only this case. Where nothing scrolls there is no cue to click and no end to
        // reach, and the remaining sizes still run.
        if (c.fits) return;
        // A click on the cue scrolls on; at the end the cue is above.
        QTest::mouseClick(cue("sidebarScrollCueBelow"), Qt::LeftButton);
        EXPECT_GT(bar->value(), 0);
        bar->setValue(bar->maximum());
        settle();
        EXPECT_FALSE(cue("sidebarScrollCueBelow")->isVisible());
        EXPECT_TRUE(cue("sidebarScrollCueAbove")->isVisible());
      });

  // By keyboard: Tab from the first entry reaches "Settings", scrolled into
  // view.
  nav()->setExpanded(false);
  nav()->completeWidthChange();
  window->resize(800, 600);
  settle();
  list()->verticalScrollBar()->setValue(0);
  nav()->entries().at(0)->setFocus(Qt::TabFocusReason);
  SidebarNavEntry* settings = nav()->entries().at(12);
  // Twelve steps lead from entry 0 to entry 12 when Tab stops once on each entry. The limit ends
  // the loop if the focus goes elsewhere, and the assertion after it then reports that. The keys
  // go to the window, so Qt passes them to whatever has the focus.
  for (int i = 0; i < 12 && !settings->hasFocus(); ++i) {
    QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
  }
  ASSERT_TRUE(settings->hasFocus());
  settle();
  QWidget* viewport = list()->viewport();
  EXPECT_TRUE(viewport->rect().contains(
      QRect(settings->mapTo(viewport, QPoint(0, 0)), settings->size())));
  shot(QStringLiteral("shell_sidebar_settings_focus_800x600.png"));
}

TEST_F(ShellFrameTest, LockAppNeverLiesWhereAnEntryWasAndTheListShowsThatItScrolls) {
  open();
  signInAtTheLogin(kOwnerPin);
  const auto list = [this] { return nav()->findChild<QScrollArea*>(); };
  // Brings a widget's rectangle into window coordinates. Entries live inside the scrolled list and
  // the lock button outside it, so their own coordinates cannot be compared directly.
  const auto inWindow = [this](const QWidget* widget) {
    return QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
  };
  for (const QSize& size : {QSize(800, 600), QSize(1366, 768)}) {
    SCOPED_TRACE(testing::sizeText(size).toStdString());
    window->resize(size);
    settle();
    // Every place an entry takes, whole or cut off at the list's foot, in
    // either form at any scroll position.
    QList<QRect> places;
    for (const bool expanded : {false, true}) {
      nav()->setExpanded(expanded);
      nav()->completeWidthChange();
      settle();
      QScrollBar* bar = list()->verticalScrollBar();
      // The slim bar shows where the list stands before anything moves.
      auto* indicator = list()->findChild<QWidget*>(QStringLiteral("sidebarScrollIndicator"));
      ASSERT_NE(indicator, nullptr);
      EXPECT_EQ(indicator->isVisible(), bar->maximum() > 0);
      // Samples the scroll range in about twelve steps: a maximum of 250 gives a step of 20 and
      // the values 0, 20, up to 240. With a maximum below 12 the division gives 0, and the lower
      // bound of 1 keeps the loop moving. When nothing scrolls it runs once, at 0.
      for (int value = 0; value <= bar->maximum(); value += std::max(1, bar->maximum() / 12)) {
        bar->setValue(value);
        settle();
        const QRect view = inWindow(list()->viewport());
        for (SidebarNavEntry* entry : nav()->entries()) {
          // An entry counts as soon as some of it shows, but its whole rectangle is stored,
          // including the part hidden past the edge of the list. This is stricter than storing
          // just the visible part, as a person aims at the entire entry.
          if (view.intersects(inWindow(entry))) places << inWindow(entry);
        }
      }
      bar->setValue(0);
      settle();
      // A rule stands between the list and the lock control.
      QWidget* rule = nav()->findChild<QWidget*>(QStringLiteral("sidebarLockRule"));
      ASSERT_NE(rule, nullptr);
      EXPECT_GE(inWindow(rule).top(), inWindow(list()->viewport()).bottom());
      EXPECT_LT(inWindow(rule).bottom(), inWindow(nav()->lockButton()).top());
      shot(QStringLiteral("shell_sidebar_lock_apart_%1_%2.png")
               .arg(expanded ? "expanded" : "collapsed", testing::sizeText(size)));
    }
    ASSERT_FALSE(places.isEmpty());
    // The lock is compared in both forms with the places gathered from both forms, not just its
    // own. The menu may change its width between aiming and clicking, so an entry's place in one
    // form must not become the lock's in the other.
    for (const bool expanded : {false, true}) {
      nav()->setExpanded(expanded);
      nav()->completeWidthChange();
      settle();
      const QRect lock = inWindow(nav()->lockButton());
      for (const QRect& place : places) EXPECT_FALSE(lock.intersects(place));
    }

    // Collapsed, the person aims at the lowest entry shown and the menu
    // widens first: the click lands on no lock.
    nav()->setExpanded(false);
    nav()->completeWidthChange();
    settle();
    const QRect view = inWindow(list()->viewport());
    QRect lowest;
    for (SidebarNavEntry* entry : nav()->entries()) {
      const QRect shown = inWindow(entry) & view;
      // A default QRect has its bottom at -1, so the first visible entry is taken. The test for
      // being visible uses the shown part, but the whole rectangle is kept, so the centre clicked
      // later may lie below the foot of the list, which is the hardest case for the lock.
      if (!shown.isEmpty() && shown.bottom() > lowest.bottom()) lowest = inWindow(entry);
    }
    nav()->setExpanded(true);
    nav()->completeWidthChange();
    settle();
    // Sent to the window at the old position, so that whatever lies there after the widening
    // receives it. The person must still be signed in and the shell still present.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, lowest.center());
    settle();
    EXPECT_TRUE(controller().currentUser().has_value());
    ASSERT_NE(page->shell(), nullptr);
    nav()->setExpanded(false);
    nav()->completeWidthChange();
    settle();
  }
}

TEST_F(ShellFrameTest, APageOfAnotherPositionFadesInOverAPictureOfTheOldOne) {
  open();
  signInAtTheLogin(kOwnerPin);
  ShellPageFrame* frame = page->pageFrame();
  QPointer<QWidget> dashboard = page->currentScreen();
  // The queued rebuild alone, before the fade's clock can move on.
  page->openRoute(VelmorantShellRoute::goldSuppliers);
  // Delivers only the queued calls addressed to the page, which swap the screens. A full settle()
  // would also run timers and carry out deletions, and by then the old page and the fade could
  // both be gone.
  QCoreApplication::sendPostedEvents(page, QEvent::MetaCall);
  ASSERT_FALSE(dashboard.isNull());
  EXPECT_TRUE(dashboard->isHidden()) << "the old page goes at once";
  EXPECT_TRUE(frame->isFading());
  ASSERT_NE(frame->fadeSnapshot(), nullptr);
  EXPECT_EQ(frame->fadeSnapshot()->geometry(), frame->pageSlot()->rect());
  settle();
  // The QPointer turns null once the old page is really deleted. Before settle() the page was
  // hidden but still alive, so both halves of the replacement are seen.
  EXPECT_TRUE(dashboard.isNull());
  frame->completeFade();
  EXPECT_FALSE(frame->isFading());

  // A resize during the fade ends it: the old page's picture belongs to
  // the old size, and the new page stands alone, whole.
  page->openRoute(VelmorantShellRoute::setup);
  QCoreApplication::sendPostedEvents(page, QEvent::MetaCall);
  ASSERT_TRUE(frame->isFading());
  window->resize(1366, 768);
  // Hands out the events already posted without waiting for time to pass, so the fade must have
  // been ended by the resize and not by running its full length.
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(frame->isFading());
  EXPECT_EQ(frame->fadeSnapshot(), nullptr);
  // An effect left behind would go on changing how the finished page is drawn, so its absence is
  // checked along with that of the picture.
  EXPECT_EQ(page->currentScreen()->graphicsEffect(), nullptr);
  shot(QStringLiteral("shell_settings_after_resize_1366x768.png"));
  window->resize(1024, 700);
  settle();

  // The stock page takes the dashboard's position: replaced at once.
  page->openRoute(VelmorantShellRoute::dashboard);
  settle();
  frame->completeFade();
  page->openRoute(VelmorantShellRoute::stockManagement);
  QCoreApplication::sendPostedEvents(page, QEvent::MetaCall);
  // Read straight after the queued calls and before settle(), so a fade that had started would
  // still be running and would be caught.
  EXPECT_FALSE(frame->isFading());
  settle();
  EXPECT_EQ(page->currentScreenKey(), QStringLiteral("inventory_page"));
}

// Opens the same shell with its updater pointed at a feed run by the test, and adds the steps to
// publish a version and to check for it. No update is known until a test has called both.
class UpdateBannerTest : public ShellFrameTest {
 protected:
  // A production terminal: its mode follows the stable channel.
  void openWithFeed() {
    open({{QStringLiteral("VELMORANT_ENV"), QStringLiteral("production")}},
         [this](AppUpdaterOptions& o) {
           // The manifest address, the accepted hosts and the TLS settings all belong to the test
           // feed and have to match one another, or the check would fail before reaching a
           // manifest. Downloads and the program's path are placed in the test's own directory.
           o.manifestUrl = feed.manifestUrl(kStable);
           o.updateHosts = {TestReleaseFeed::host(), TestReleaseFeed::host()};
           o.tlsConfiguration = TestReleaseFeed::trustingClientConfiguration();
           o.temporaryDirectory = dir.makeDir(QStringLiteral("tmp"));
           o.executablePath = dir.filePath(QStringLiteral("velmorant.exe"));
           // The test starts each check itself; the automatic first one would
           // come at a moment that depends on the machine's speed.
           o.firstCheckDelay = std::chrono::hours(1);
         });
  }

  // Version "0.0.2" gives the file "Velmorant_Setup_0.0.2.exe" with 65536 bytes of filler unless
  // others are passed. The package is set before the manifest, so the feed does not announce a
  // file that it does not hold. Publishing again replaces what the check will find.
  void publish(const QString& version, const QByteArray& bytes = QByteArray(64 * 1024, 'v')) {
    const QString file = QStringLiteral("Velmorant_Setup_") + version + QStringLiteral(".exe");
    feed.setPackage(kStable, file, bytes);
    feed.setManifest(kStable, feed.validManifest(kStable, version, file));
  }

  AppUpdaterService& updater() const { return page->updater(); }
  // waitFor() keeps the event loop running until the check has finished; settle() then lets the
  // shell build, change or remove its banner. The banner must be fetched after this call, not
  // before.
  void check() {
    QCoro::waitFor(updater().checkForUpdate());
    settle();
  }

  TestReleaseFeed feed;
};

TEST_F(UpdateBannerTest, EachPhaseHasItsTextAndStepAndDismissHidesItUntilAnotherVersion) {
  openWithFeed();
  signInAtTheLogin(kOwnerPin);
  EXPECT_EQ(page->updateBanner(), nullptr);

  publish(QStringLiteral("0.0.2"));
  check();
  UpdateBanner* banner = page->updateBanner();
  ASSERT_NE(banner, nullptr) << updater().updateStatusLabel().toStdString() << " phase "
                             << static_cast<int>(updater().phase()) << " shown "
                             << updater().showBanner();
  EXPECT_EQ(banner->text(), QStringLiteral("Update available: v0.0.1 to v0.0.2"));
  EXPECT_EQ(banner->icon(), QStringLiteral("system_update"));
  ASSERT_NE(banner->actionButton(), nullptr);
  EXPECT_EQ(banner->actionButton()->text(), QStringLiteral("Download"));
  EXPECT_EQ(banner->dismissButton()->toolTip(), QStringLiteral("Dismiss"));
  shotAtSizes(QStringLiteral("shell_banner_available"));

  // Downloading: a running bar at 0 %, shown as it is on screen.
  bool seenStart = false;
  // The downloading phase begins and ends inside the waitFor() below, so it can be seen only from
  // a handler connected beforehand. The flag limits the checks to the first change in that phase,
  // when the text still says 0 %, and proves afterwards that the phase was seen at all.
  QObject::connect(&updater(), &AppUpdaterService::changed, banner, [&] {
    if (seenStart || updater().phase() != UpdaterPhase::downloading) return;
    seenStart = true;
    EXPECT_EQ(banner->text(), QStringLiteral("Downloading update... 0%"));
    ASSERT_NE(banner->progressBar(), nullptr);
    // QProgressBar shows a moving bar without a percentage when its minimum and maximum are both
    // 0, so the share done is given by the text alone.
    EXPECT_EQ(banner->progressBar()->maximum(), 0) << "a running bar";
    EXPECT_EQ(banner->actionButton(), nullptr);
    EXPECT_TRUE(window->grab().save(
        testing::screenshotPath(QStringLiteral("shell_banner_downloading_1024x700.png"))));
  });
  QCoro::waitFor(updater().downloadAndStage());
  settle();
  EXPECT_TRUE(seenStart);
  ASSERT_EQ(updater().phase(), UpdaterPhase::readyToInstall);
  // The banner is the same object through the phases and changes its content in place, which is
  // why the pointer taken at the start and the handler bound to it remain good.
  EXPECT_EQ(page->updateBanner(), banner);
  EXPECT_EQ(banner->text(), QStringLiteral("v0.0.2 ready - app will restart to apply"));
  EXPECT_EQ(banner->icon(), QStringLiteral("system_update_alt"));
  EXPECT_EQ(banner->actionButton()->text(), QStringLiteral("Install && Restart"));  // drawn "&"
  shotAtSizes(QStringLiteral("shell_banner_ready"));

  // Dismissed, it stays away through later checks of the same version.
  QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(page->updateBanner(), nullptr);
  // The feed still offers 0.0.2, so the check finds the same version again. The dismissal belongs
  // to the version, not to the phase or to the one check.
  check();
  EXPECT_EQ(page->updateBanner(), nullptr);
}

TEST_F(UpdateBannerTest, AFailedDownloadShowsItsErrorAndRetryOffersTheUpdateAgain) {
  openWithFeed();
  signInAtTheLogin(kOwnerPin);
  publish(QStringLiteral("0.0.2"));
  // Set after publish(), which stores the package that the switch refers to by the same name. Only
  // the package answers with 503; the manifest is still served, so the check finds the update and
  // the failure comes in the download.
  feed.setPackageSwitches(kStable, QStringLiteral("Velmorant_Setup_0.0.2.exe"), {.status = 503});
  check();
  // A failed download still completes the task, so the wait ends normally. The failure is read
  // from the updater's phase and the banner.
  QCoro::waitFor(updater().downloadAndStage());
  settle();
  UpdateBanner* banner = page->updateBanner();
  ASSERT_NE(banner, nullptr);
  ASSERT_EQ(updater().phase(), UpdaterPhase::error);
  EXPECT_EQ(banner->text(), QStringLiteral("Download failed: HTTP 503"));
  EXPECT_EQ(banner->icon(), QStringLiteral("error"));
  EXPECT_EQ(banner->actionButton()->text(), QStringLiteral("Retry"));
  shotAtSizes(QStringLiteral("shell_banner_error"));

  QTest::mouseClick(banner->actionButton(), Qt::LeftButton);
  settle();
  // Retry goes back to the offer and does not start downloading by itself; the person has to press
  // "Download" again.
  EXPECT_EQ(updater().phase(), UpdaterPhase::updateAvailable);
  ASSERT_NE(page->updateBanner(), nullptr);
  EXPECT_EQ(page->updateBanner()->actionButton()->text(), QStringLiteral("Download"));

  // Dismissed, it comes back only for another version.
  QTest::mouseClick(page->updateBanner()->dismissButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(page->updateBanner(), nullptr);
  check();
  EXPECT_EQ(page->updateBanner(), nullptr);
  // The new version differs from the dismissed one, so the banner returns. Its text still starts
  // from v0.0.1, because 0.0.2 was never installed.
  publish(QStringLiteral("0.0.3"));
  check();
  ASSERT_NE(page->updateBanner(), nullptr);
  EXPECT_EQ(page->updateBanner()->text(), QStringLiteral("Update available: v0.0.1 to v0.0.3"));
}

}  // namespace
}  // namespace velmorant
