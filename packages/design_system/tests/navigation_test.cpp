/*
 * Builds the sidebar and the sync banner, clicks the sidebar's controls with QTest and reads back
 * what the widgets show. makeNav returns a shown sidebar in its collapsed form, and expand flips
 * it through the menu button, as a user would, and finishes the width change before anything is
 * read. Handlers passed in only record their calls, which lets the tests tell a reported click
 * from a changed selection. Several tests check the collapsed form first and then the expanded one
 * on the same object, so the order of their passes matters.
 */
#include "design_system/navigation/app_sidebar_nav.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/widgets/elided_label.h"

#include "support/table_cases.h"
#include "theme_fixture.h"

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>

#include <memory>
#include <optional>

namespace velmorant {
namespace {

using testing::forEachCase;

SidebarNavDestination destination(const QString& label,
                                  std::optional<QString> section = std::nullopt) {
  // The tests here do not look at the first two values, so one string serves for both. An empty
  // section means an entry that belongs to none.
  return {QStringLiteral("scale"), QStringLiteral("scale"), label, std::move(section)};
}

// Labels count from 1: two sections give "Entry 1" and "Entry 2", whatever the sections are.
std::vector<SidebarNavDestination> destinations(
    std::initializer_list<std::optional<QString>> sections) {
  std::vector<SidebarNavDestination> list;
  int n = 0;
  for (const auto& section : sections) {
    list.push_back(destination(QStringLiteral("Entry %1").arg(++n), section));
  }
  return list;
}

// The kinds of rows of the collapsed list, in order: "gap" or "entry".
QStringList collapsedRows(const AppSidebarNav& nav) {
  QStringList rows;
  const QList<SidebarNavEntry*> entries = nav.entries();
  // The column is reached through the first entry, so a list without entries has to end here;
  // front() needs at least one.
  if (entries.isEmpty()) return rows;
  QLayout* column = entries.front()->parentWidget()->layout();
  for (int i = 0; i < column->count(); ++i) {
    const QWidget* widget = column->itemAt(i)->widget();
    // Layout items that hold no widget, such as stretches, are not rows.
    if (widget == nullptr) continue;
    // Whatever is not a gap counts as an entry, so a stray widget in the column makes the
    // comparison fail instead of going unseen.
    rows << (widget->objectName() == QLatin1String("sidebarSectionGap") ? QStringLiteral("gap")
                                                                        : QStringLiteral("entry"));
  }
  return rows;
}

std::unique_ptr<AppSidebarNav> makeNav(std::vector<SidebarNavDestination> list, int selected,
                                       std::function<void(int)> onSelect = {},
                                       std::function<void()> onLock = {}) {
  testing::ensureAppTheme();
  AppSidebarNavOptions options;
  options.title = QStringLiteral("Velmorant");
  options.subtitle = QStringLiteral("Owner workspace");
  options.destinations = std::move(list);
  options.selectedIndex = selected;
  options.onDestinationSelected = std::move(onSelect);
  options.onLock = std::move(onLock);
  auto nav = std::make_unique<AppSidebarNav>(std::move(options));
  // No layout surrounds the sidebar, so its size is set here. It is shown and settled before it is
  // returned, so callers can click and read geometry at once.
  nav->resize(AppSidebarNav::kCollapsedWidth, 900);
  nav->show();
  testing::settleLayouts();
  return nav;
}

// The flag is the state expected after the click, not a command: the button flips the form, so
// asking for true on an expanded sidebar fails. A failed ASSERT leaves only this helper, not the
// calling test.
void expand(AppSidebarNav& nav, bool expanded) {
  ASSERT_NE(nav.menuButton(), nullptr);
  QTest::mouseClick(nav.menuButton(), Qt::LeftButton);
  // Brings the width to its final value, so width checks do not depend on how much time has
  // passed.
  nav.completeWidthChange();
  testing::settleLayouts();
  ASSERT_EQ(nav.isExpanded(), expanded);
}

// One list of sections with the rows expected from it in both forms, since the same sidebar is
// checked collapsed and then expanded.
struct SectionCase {
  const char* name;
  std::vector<std::optional<QString>> sections;
  QStringList headers;        // expanded form
  QStringList collapsedRows;  // collapsed form
};

TEST(AppSidebarNav, SectionsGetOneHeaderPerRunAndEntriesWithoutSectionDoNotEndOne) {
  const std::optional<QString> none;
  const QString gap = QStringLiteral("gap");
  const QString entry = QStringLiteral("entry");
  // A header or gap opens where the section differs from the last one named. In the first case
  // that happens at entries 1, 2 and 4, giving three. In Money, none, Money the middle entry
  // leaves the run open, so there is one. A section that returns after another starts a new run
  // and is named twice.
  forEachCase<SectionCase>(
      {
          {"Start, Trade, Trade, People",
           {QStringLiteral("Start"), QStringLiteral("Trade"), QStringLiteral("Trade"),
            QStringLiteral("People")},
           {"START", "TRADE", "PEOPLE"},
           {gap, entry, gap, entry, entry, gap, entry}},
          {"an entry without section inside Money",
           {QStringLiteral("Money"), none, QStringLiteral("Money")},
           {"MONEY"},
           {gap, entry, entry, entry}},
          {"a section that comes back after another one",
           {QStringLiteral("Money"), QStringLiteral("Records"), QStringLiteral("Money")},
           {"MONEY", "RECORDS", "MONEY"},
           {gap, entry, gap, entry, gap, entry}},
          {"no sections at all", {none, none}, {}, {entry, entry}},
      },
      [](const SectionCase& c) {
        SCOPED_TRACE(c.name);
        std::vector<SidebarNavDestination> list;
        for (const auto& section : c.sections) list.push_back(destination("Entry", section));
        auto nav = makeNav(list, 0);
        ASSERT_FALSE(nav->isExpanded());
        EXPECT_EQ(collapsedRows(*nav), c.collapsedRows);
        EXPECT_TRUE(nav->sectionHeaders().isEmpty());
        expand(*nav, true);
        EXPECT_EQ(nav->sectionHeaders(), c.headers);
        // The two forms mark a run in different ways: gaps and no headers when collapsed, headers
        // and no gaps when expanded.
        EXPECT_EQ(nav->sectionGapCount(), 0);
        EXPECT_EQ(nav->entries().size(), static_cast<qsizetype>(c.sections.size()));
      });
}

TEST(AppSidebarNav, TappingAnEntryCallsTheOwnerAlsoForTheSelectedOneAndNeverMovesTheSelection) {
  // Declared before the sidebar, so it outlives the handler that holds a reference to it.
  std::vector<int> calls;
  auto nav = makeNav(destinations({"Start", "Trade", "Trade"}), 1,
                     [&calls](int index) { calls.push_back(index); });
  // Collapsed has to come first: the sidebar starts that way, and a single flip leads to the
  // expanded pass.
  for (bool expanded : {false, true}) {
    SCOPED_TRACE(expanded ? "expanded" : "collapsed");
    calls.clear();
    if (expanded) expand(*nav, true);
    // Fetched again in each pass, after the flip, so the test does not rely on the entry widgets
    // surviving it.
    const QList<SidebarNavEntry*> entries = nav->entries();
    ASSERT_EQ(entries.size(), 3);
    QTest::mouseClick(entries[1], Qt::LeftButton);
    // By now entry 1 has been selected and clicked already; the repeated click must still be
    // reported, hence 1, 1, 2.
    QTest::mouseClick(entries[1], Qt::LeftButton);
    QTest::mouseClick(entries[2], Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 2}));
    // The owner has not passed a new position: entry 1 stays the selected one.
    EXPECT_TRUE(entries[1]->isSelected());
    EXPECT_FALSE(entries[2]->isSelected());
  }
  nav->setSelectedIndex(2);
  EXPECT_FALSE(nav->entries()[1]->isSelected());
  EXPECT_TRUE(nav->entries()[2]->isSelected());

  // While the owner passes no handler (a busy controller), taps do nothing.
  nav->setDestinationHandler({});
  calls.clear();
  // Calling an empty std::function throws, so this click passes only if the sidebar does not call
  // the missing handler.
  QTest::mouseClick(nav->entries()[0], Qt::LeftButton);
  EXPECT_TRUE(calls.empty());
}

TEST(AppSidebarNav, ASelectedIndexOutsideTheListSelectsNoEntry) {
  // Three entries have the indexes 0 to 2: 3 is the first one past the end, 99 lies far beyond it
  // and -1 before the start.
  for (int selected : {3, 99, -1}) {
    auto nav = makeNav(destinations({"Start", "Trade", "Trade"}), selected);
    for (const SidebarNavEntry* entry : nav->entries()) EXPECT_FALSE(entry->isSelected());
  }
}

TEST(AppSidebarNav, StartsCollapsedAtEachCreationAndTheMenuButtonsFlipIt) {
  auto nav = makeNav({destination("Buy Gold", QStringLiteral("Trade")), destination("Staff")}, 0);
  EXPECT_FALSE(nav->isExpanded());
  EXPECT_EQ(nav->width(), AppSidebarNav::kCollapsedWidth);
  EXPECT_EQ(nav->menuButton()->toolTip(), QStringLiteral("Show menu"));
  QList<SidebarNavEntry*> entries = nav->entries();
  ASSERT_EQ(entries.size(), 2);
  // With no headers in the collapsed form, the section goes in front of the label: "Trade" and
  // "Buy Gold" become "Trade: Buy Gold". An entry without section shows its label alone. Once
  // expanded, the accessible name is the plain label again.
  EXPECT_EQ(entries[0]->toolTip(), QStringLiteral("Trade: Buy Gold"));
  EXPECT_EQ(entries[0]->accessibleName(), QStringLiteral("Trade: Buy Gold"));
  EXPECT_EQ(entries[1]->toolTip(), QStringLiteral("Staff"));
  EXPECT_EQ(entries[0]->isCheckable(), true) << "announced with its selected state";
  EXPECT_TRUE(entries[0]->isChecked());

  expand(*nav, true);
  EXPECT_EQ(nav->width(), AppSidebarNav::kExpandedWidth);
  EXPECT_EQ(nav->menuButton()->toolTip(), QStringLiteral("Hide menu"));
  entries = nav->entries();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_FALSE(entries[0]->isCompact());
  EXPECT_EQ(entries[0]->accessibleName(), QStringLiteral("Buy Gold"));
  const auto* title = nav->findChild<ElidedLabel*>(QStringLiteral("sidebarTitle"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("Velmorant"));

  // Updates from the owner keep the expanded state.
  nav->setSelectedIndex(1);
  nav->setSubtitle(QStringLiteral("Cashier workspace"));
  EXPECT_TRUE(nav->isExpanded());
  EXPECT_EQ(nav->findChild<ElidedLabel*>(QStringLiteral("sidebarSubtitle"))->text(),
            QStringLiteral("Cashier workspace"));

  // A navigation made anew (the next sign-in's frame) is collapsed again.
  nav = makeNav({destination("Buy Gold", QStringLiteral("Trade"))}, 0);
  // The assignment above destroyed the first sidebar, so the pointers in entries and title must
  // not be used from here on.
  EXPECT_FALSE(nav->isExpanded());
  EXPECT_EQ(nav->width(), AppSidebarNav::kCollapsedWidth);

  expand(*nav, true);
  expand(*nav, false);
  EXPECT_EQ(nav->width(), AppSidebarNav::kCollapsedWidth);
}

TEST(AppSidebarNav, TheLockControlCallsItsHandlerAndIsDisabledWithout) {
  int locks = 0;
  auto nav = makeNav(destinations({"Start"}), 0, {}, [&locks] { ++locks; });
  for (bool expanded : {false, true}) {
    SCOPED_TRACE(expanded ? "expanded" : "collapsed");
    if (expanded) expand(*nav, true);
    QAbstractButton* lock = nav->lockButton();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->accessibleName(), QStringLiteral("Lock app"));
    // The collapsed button has no text, so the tooltip has to name it; the accessible name is the
    // same in both forms.
    EXPECT_EQ(lock->text(), expanded ? QStringLiteral("Lock app") : QString());
    if (!expanded) {
      EXPECT_EQ(lock->toolTip(), QStringLiteral("Lock app"));
    }
    EXPECT_TRUE(lock->isEnabled());
    const int before = locks;
    QTest::mouseClick(lock, Qt::LeftButton);
    EXPECT_EQ(locks, before + 1);
  }
  nav->setLockHandler({});
  EXPECT_FALSE(nav->lockButton()->isEnabled());
  // A disabled button ignores the click, so the count stays at 2, one for each form tried above.
  QTest::mouseClick(nav->lockButton(), Qt::LeftButton);
  EXPECT_EQ(locks, 2);
}

TEST(AppSidebarNav, AListTallerThanItsSpaceScrollsShowsWhereItStandsAndKeepsTheLockApart) {
  std::vector<SidebarNavDestination> many;
  for (int i = 0; i < 30; ++i) many.push_back(destination(QStringLiteral("Entry %1").arg(i)));
  auto nav = makeNav(many, 0);
  for (bool expanded : {false, true}) {
    SCOPED_TRACE(expanded ? "expanded" : "collapsed");
    nav->setExpanded(expanded);
    nav->completeWidthChange();
    // Keeps the width that the form has just been given and cuts only the height, so that 30
    // entries cannot fit.
    nav->resize(nav->width(), 400);
    testing::settleLayouts();
    auto* area = nav->findChild<QScrollArea*>(QStringLiteral("sidebarScrollView"));
    ASSERT_NE(area, nullptr);
    auto* indicator = area->findChild<QWidget*>(QStringLiteral("sidebarScrollIndicator"));
    ASSERT_NE(indicator, nullptr);
    // A maximum of 0 would mean that the list fits, and the checks on the mark below would prove
    // nothing.
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0);
    // Shown before anything moves, high at the top of the list and low at
    // its end.
    EXPECT_TRUE(indicator->isVisible());
    // Holds in the second pass too, although the first one left the list at its end and nothing
    // here scrolls back: after the switch the list has to stand at its top again.
    EXPECT_LE(indicator->geometry().top(), 4);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_GE(indicator->geometry().top(), area->viewport()->height() / 2)
        << "at the end of the list the mark sits low";
    // The lock control stays below the list, on screen, and further below
    // the list's foot than an entry is high: an entry cut off there never
    // lies under it.
    const QRect lock(nav->lockButton()->mapTo(nav.get(), QPoint(0, 0)), nav->lockButton()->size());
    EXPECT_TRUE(nav->rect().contains(lock));
    const int foot = area->viewport()->mapTo(nav.get(), QPoint(0, area->viewport()->height())).y();
    const int entryHeight = nav->entries().first()->height();
    // Both positions are in the sidebar's coordinates. One pixel less than an entry's height is
    // allowed: with the foot at 300 and entries 40 high, a lock control starting at 339 still
    // passes.
    EXPECT_GE(lock.top() - foot, entryHeight - 1);
  }
  // A list that fits shows no bar.
  auto few = makeNav(destinations({"Start", "Trade"}), 0);
  few->resize(AppSidebarNav::kCollapsedWidth, 600);
  testing::settleLayouts();
  auto* indicator = few->findChild<QWidget*>(QStringLiteral("sidebarScrollIndicator"));
  ASSERT_NE(indicator, nullptr);
  // isHidden asks about the mark itself. A check for not being visible would also pass if merely a
  // parent were hidden.
  EXPECT_TRUE(indicator->isHidden());
}

TEST(SyncBanner, TheCompactFormShowsOneCutLineAndNoMessage) {
  testing::ensureAppTheme();
  SyncBanner compact({QStringLiteral("3 changes failed to sync and wait for a manager's review "
                                     "before the next push to the cloud"),
                      QStringLiteral("Open Backup / Sync to see them."), StatusTone::danger,
                      QStringLiteral("error"), true});
  // At 240 px the long title cannot fit on one line, so it has to end in an ellipsis.
  compact.resize(240, compact.sizeHint().height());
  compact.show();
  testing::settleLayouts();
  ASSERT_NE(compact.titleLabel(), nullptr);
  // A message was passed in, yet the compact form makes no label for it.
  EXPECT_EQ(compact.messageLabel(), nullptr);
  EXPECT_EQ(compact.titleLabel()->shownLines().size(), 1);
  EXPECT_TRUE(compact.titleLabel()->isElided());
  EXPECT_TRUE(compact.titleLabel()->shownLines().front().endsWith(QChar(0x2026)));

  SyncBanner full({QStringLiteral("Business profile not saved"),
                   QStringLiteral("Business name is required."), StatusTone::danger,
                   QStringLiteral("error"), false});
  // The height is taken for the same 420 px width, so that wrapped text has the room it needs.
  full.resize(420, full.heightForWidth(420));
  full.show();
  testing::settleLayouts();
  ASSERT_NE(full.messageLabel(), nullptr);
  EXPECT_EQ(full.messageLabel()->text(), QStringLiteral("Business name is required."));
  EXPECT_FALSE(full.titleLabel()->isElided());
  // The banner is drawn in its tone's colours.
  const QImage image = full.grab().toImage();
  // Samples the middle of the banner 3 px below its top edge, where the plain background is
  // expected.
  EXPECT_TRUE(testing::sameColor(testing::pixelAt(image, image.width() / 2, 3),
                                 argb(StatusPalette::of(StatusTone::danger).background)));
}

}  // namespace
}  // namespace velmorant
