// Labels a shopkeeper reads in the whole window at the sizes where they
// were cut with room to spare: the staff summary, the shift history, the
// printer check and the message after a customer is created. A label shows
// its whole text where it has the room, and goes on to another line (or,
// really short of room, ends in an ellipsis) rather than stop mid-word.

#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "features/gold/gold_party_dialog.h"
#include "features/gold/gold_party_directory_tabs.h"
#include "features/gold/velmorant_navigation_page.h"
#include "features/setup/compact_settings_panel.h"
#include "features/setup/settings_page.h"
#include "features/staff/shift_management_card.h"
#include "features/staff/staff_page_panels.h"
#include "features/staff/users_page.h"
#include "shell/login_screen.h"
#include "shell_window_fixture.h"
#include "support/network_printer_peers.h"
#include "widget_probes.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QtTest/QTest>

namespace velmorant {
namespace {

using testing::settle;
using testing::shownWhole;
using testing::sizeText;

// Every label under `root` that shows, with the text it cuts (none when all
// read whole).
QStringList cutLabels(const QWidget* root) {
  QStringList cut;
  for (const ElidedLabel* label : root->findChildren<ElidedLabel*>()) {
    if (label->isVisible() && label->isElided()) cut << label->text();
  }
  return cut;
}

// Scrolls every scroll area `widget` stands in, the innermost first, until
// it is in view.
void reveal(QWidget* widget) {
  for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(widget, 0, 0);
  }
  settle();
}

class ReadableLabelsTest : public testing::ShellWindowTest {
 protected:
  void openSignedIn() {
    setUpShop(freshTerminal());
    openWindow(freshTerminal());
    signInAtTheLogin(kOwnerPin);
  }

  // The window at `size`, its sidebar pinned open or closed.
  void resizeTo(const QSize& size, bool sidebarOpen = false) {
    page->shellSidebar()->navigation()->setExpanded(sidebarOpen);
    page->shellSidebar()->navigation()->completeWidthChange();
    window->resize(size);
    // A width that changes an arrangement asks its way up the layouts one
    // event round at a time.
    for (int round = 0; round < 4; ++round) settle();
  }
};

TEST_F(ReadableLabelsTest, TheStaffSummaryAndTheShiftHistoryReadWholeOnASmallScreen) {
  openSignedIn();
  ASSERT_TRUE(testing::waitForTask(controller().closeSession(0.0)))
      << controller().statusMessage().toStdString();
  settle();
  auto* staff = openPage<UsersPage>(VelmorantShellRoute::users);
  ASSERT_NE(staff, nullptr);
  auto* scroll = staff->findChild<QScrollArea*>(QStringLiteral("staffPageScroll"));
  ASSERT_NE(scroll, nullptr);
  for (const QSize& size : testing::screenSizes()) {
    for (const bool sidebarOpen : {false, true}) {
      const QString at = sizeText(size) + (sidebarOpen ? QStringLiteral("_sidebar") : QString());
      SCOPED_TRACE(at.toStdString());
      resizeTo(size, sidebarOpen);
      StaffAccessSummaryPanel* summary = staff->summary();
      reveal(summary);
      EXPECT_EQ(cutLabels(summary), QStringList());
      EXPECT_GE(summary->height(), summary->heightForWidth(summary->width()));
      shot(QStringLiteral("readable_staff_summary_%1.png").arg(at));
    }
  }

  // The shifts tab: the closed shift's line, operator and date, whole.
  staff->tabPages()->setCurrentIndex(3);
  settle();
  auto* shifts = staff->findChild<ShiftManagementCard*>();
  ASSERT_NE(shifts, nullptr);
  for (const QSize& size : testing::screenSizes()) {
    for (const bool sidebarOpen : {false, true}) {
      const QString at = sizeText(size) + (sidebarOpen ? QStringLiteral("_sidebar") : QString());
      SCOPED_TRACE(at.toStdString());
      resizeTo(size, sidebarOpen);
      const std::vector<ShiftHistoryLine*> lines = shifts->historyLines();
      ASSERT_FALSE(lines.empty());
      for (const ShiftHistoryLine* line : lines) {
        EXPECT_TRUE(line->text().startsWith(QStringLiteral("Closed - ")))
            << line->text().toStdString();
        EXPECT_FALSE(line->textLabel()->isElided())
            << line->textLabel()->shownLines().join(u'|').toStdString();
        EXPECT_GE(line->textLabel()->height(),
                  line->textLabel()->heightForWidth(line->textLabel()->width()));
      }
      reveal(lines.front());
      EXPECT_TRUE(shownWhole(lines.front()->textLabel()));
      shot(QStringLiteral("readable_shift_history_%1.png").arg(at));
    }
  }
}

TEST_F(ReadableLabelsTest, ThePrinterCheckReadsWholeOnASmallScreen) {
  openSignedIn();
  auto* settings = openPage<SettingsPage>(VelmorantShellRoute::setup);
  ASSERT_NE(settings, nullptr);
  settings->dashboard()->showTab(SetupDashboard::Tab::printerScanner);
  settle();
  CompactSettingsPanel* check = settings->dashboard()->panel(QStringLiteral("Printer and scanner check"));
  ASSERT_NE(check, nullptr);
  for (const QSize& size : testing::screenSizes()) {
    for (const bool sidebarOpen : {false, true}) {
      const QString at = sizeText(size) + (sidebarOpen ? QStringLiteral("_sidebar") : QString());
      SCOPED_TRACE(at.toStdString());
      resizeTo(size, sidebarOpen);
      CompactSettingRow* mode = check->row(QStringLiteral("Current safe mode"));
      ASSERT_NE(mode, nullptr);
      EXPECT_EQ(mode->valueText()->text(),
                QStringLiteral("Preview, manual barcode, and cash drawer cues only"));
      EXPECT_EQ(cutLabels(check), QStringList());
      EXPECT_GE(mode->valueText()->height(),
                mode->valueText()->heightForWidth(mode->valueText()->width()));
      reveal(mode);
      EXPECT_TRUE(shownWhole(mode->valueText()));
      shot(QStringLiteral("readable_printer_check_%1.png").arg(at));
    }
  }
}

TEST_F(ReadableLabelsTest, TheCustomerCreatedMessageShowsALongNameWhole) {
  openSignedIn();
  page->selectVelmorantRouteFromTab(3);
  settle();
  auto* gold = qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
  ASSERT_NE(gold, nullptr);
  // As long as a name may be (50 characters with its number), in long words.
  const QString name = QStringLiteral("Oluwaseunfunmilayo Adebayo-Ogunlesi Abimbolaoyel");
  ASSERT_EQ(name.size(), 48);
  int made = 0;
  for (const QSize& size : testing::screenSizes()) {
    SCOPED_TRACE(sizeText(size).toStdString());
    resizeTo(size, true);
    auto* directory = gold->findChild<GoldPartyDirectoryScreen*>();
    ASSERT_NE(directory, nullptr);
    QTest::mouseClick(directory->addButton(), Qt::LeftButton);
    settle();
    auto* dialog = qobject_cast<GoldPartyDialog*>(gold->openDialog());
    ASSERT_NE(dialog, nullptr);
    const QString named = name + QLatin1Char(' ') + QString::number(++made);
    dialog->field(1)->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(dialog->field(1), QStringLiteral("C-00") + QString::number(made));
    dialog->field(2)->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(dialog->field(2), named);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    settle();
    MessageBar* bar = MessageBar::of(gold);
    ASSERT_TRUE(bar->isShowing());
    EXPECT_EQ(bar->text(), QStringLiteral("Velmorant customer created: ") + named);
    auto* text = bar->findChild<ElidedLabel*>();
    ASSERT_NE(text, nullptr);
    // Whole, broken only between words, and every line inside the bar.
    EXPECT_FALSE(text->isElided());
    EXPECT_EQ(text->shownLines().join(u' ').simplified(), bar->text());
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_TRUE(bar->rect().contains(text->geometry()));
    shot(QStringLiteral("readable_customer_created_%1.png").arg(sizeText(size)));
    bar->dismiss();
  }
}

}  // namespace
}  // namespace velmorant
