/*
 * Draws the app sidebar beside a scrolling page of sync banners, saves each frame as a PNG and
 * checks its geometry. The test applies the theme once, then has saveFrame build a fresh window
 * for each mix of size and sidebar state. Both banner forms come from one shared sample list. The
 * images are not compared with a reference, so a layout fault fails the test only through the
 * sidebar width and the lock button's position.
 */
#include "shell/velmorant_shell_route.h"

#include "design_system/app_theme.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/navigation/app_sidebar_nav.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"

#include "support/screenshot_dir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QScrollArea>

#include <memory>

namespace velmorant {
namespace {

struct BannerSample {
  StatusTone tone;
  QString icon;
  QString title;
  QString message;
};

const QList<BannerSample>& samples() {
  static const QList<BannerSample> list = {
      {StatusTone::success, "cloud_done", "All changes synced",
       "Last push 2 minutes ago. Nothing waits in the queue."},
      {StatusTone::info, "sync", "Syncing this device",
       "5 changes queued; they go out one at a time with their receipts."},
      {StatusTone::warning, "cloud_queue", "5 changes waiting to sync",
       "The cloud could not be reached. Velmorant keeps working offline and tries again."},
      {StatusTone::danger, "error", "3 changes failed to sync",
       "A manager should review them on the Backup / Sync page."},
      {StatusTone::neutral, "cloud_off", "Store ready offline",
       "This terminal is not linked to a cloud shop yet."},
  };
  return list;
}

// The page is returned without a parent, so the caller must hand it to an owner; saveFrame does so
// through QScrollArea::setWidget. Widgets added to the column become children of the page and are
// deleted with it.
QWidget* bannerColumn() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(10);
  const auto caption = [column](const QString& text) {
    auto* label = new ElidedLabel(
        text, AppTypography::style(TypeRole::labelSmall).withColor(AppColors::mutedText));
    column->addWidget(label);
  };
  caption(QStringLiteral("SyncBanner, full form, each tone"));
  for (const BannerSample& sample : samples()) {
    // SyncBanner takes title, message, tone, icon and the compact flag by position, while
    // BannerSample starts with the tone.
    column->addWidget(
        new SyncBanner({sample.title, sample.message, sample.tone, sample.icon, false}));
  }
  caption(QStringLiteral("SyncBanner, compact form, each tone; a long title is cut"));
  auto* compactRow = new QWidget;
  auto* flow = new FlowLayout(8, 8, compactRow);
  for (const BannerSample& sample : samples()) {
    flow->addWidget(new SyncBanner({sample.title, sample.message, sample.tone, sample.icon, true}));
  }
  column->addWidget(compactRow);
  auto* longCompact = new SyncBanner(
      {QStringLiteral("3 changes failed to sync and wait for a manager's review before the next "
                      "push to the cloud, which keeps the shop's records safe meanwhile"),
       {},
       StatusTone::danger,
       QStringLiteral("error"),
       true});
  // Without the cap the banner could grow with the page, and a wide window might show the title
  // whole.
  longCompact->setMaximumWidth(320);
  column->addWidget(longCompact);
  // The scroll area stretches the page to its viewport, so this takes up the spare height and
  // keeps the banners together at the top.
  column->addStretch(1);
  return page;
}

// A failed ASSERT returns from this function only, so the test still goes on to the next frame.
void saveFrame(const QString& state, const QSize& size, bool expanded) {
  auto window = std::make_unique<QWidget>();
  window->setAutoFillBackground(true);
  window->resize(size);
  auto* row = new QHBoxLayout(window.get());
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  AppSidebarNavOptions options;
  options.title = QStringLiteral("Velmorant");
  options.subtitle = QStringLiteral("Owner workspace");
  options.destinations = velmorantSidebarDestinations();
  options.selectedIndex = visibleSidebarIndexForRoute(VelmorantShellRoute::buyGold);
  options.onDestinationSelected = [](int) {};
  options.onLock = [] {};
  auto* nav = new AppSidebarNav(options);
  row->addWidget(nav);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(bannerColumn());
  row->addWidget(scroll, 1);
  window->show();
  if (expanded) nav->setExpanded(true);
  // Settles the width in both states, so the grab and the width check below see the final value.
  nav->completeWidthChange();
  // Handling layout events can post more of them, so the queue is run several times before the
  // grab.
  for (int round = 0; round < 8; ++round) QApplication::processEvents();
  const QString file = testing::screenshotPath(
      QStringLiteral("shell_sidebar_%1_%2x%3.png").arg(state).arg(size.width()).arg(size.height()));
  ASSERT_TRUE(window->grab().save(file)) << file.toStdString();
  EXPECT_EQ(nav->width(),
            expanded ? AppSidebarNav::kExpandedWidth : AppSidebarNav::kCollapsedWidth);
  // The lock control stays on screen however short the window.
  QAbstractButton* lock = nav->lockButton();
  ASSERT_NE(lock, nullptr);
  // The button's box is mapped to window coordinates, and contains() wants all of it inside, so a
  // button cut off at the lower edge fails too.
  const QRect lockBox(lock->mapTo(window.get(), QPoint(0, 0)), lock->size());
  EXPECT_TRUE(window->rect().contains(lockBox));
}

TEST(ShellNavigationScreenshots, SidebarCollapsedAndExpandedBesideTheBannersAtBothSizes) {
  // The cast is unchecked and needs a QApplication to exist already.
  AppTheme::apply(*static_cast<QApplication*>(QCoreApplication::instance()));
  for (const QSize& size : {QSize(1366, 768), QSize(800, 600)}) {
    saveFrame(QStringLiteral("collapsed"), size, false);
    saveFrame(QStringLiteral("expanded"), size, true);
  }
}

}  // namespace
}  // namespace velmorant
