// The settings route on a real controller: the app defaults card (its
// tabs, saves, refusals, copy and restore), the business profile editor and
// the Windows printer picker on a recording process runner, driven by keys
// and clicks through the program's window, with screenshots at three sizes.

#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/components/info_row.h"
#include "design_system/components/status_badge.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/compact_filter_controls.h"
#include "features/common/outlined_drop_down.h"
#include "features/common/text_clipboard.h"
#include "features/common/windows_receipt_print_dialog.h"
#include "features/common/select_receipt_printer.h"
#include "features/common/settings_layout.h"
#include "features/setup/settings_page.h"
#include "features/common/settings_switch_row.h"
#include "features/setup/store_profile_editor.h"
#include "features/setup/system_settings_card.h"
#include "features/setup/system_settings_restore_dialog.h"
#include "shell/login_screen.h"
#include "shell/shell_page_frame.h"
#include "scripted_file_prompts.h"
#include "shell_window_fixture.h"

#include "core_domain/errors.h"
#include "design_system/layout/breakpoint_box.h"
#include "hardware/process_runner.h"
#include "support/file_permissions.h"
#include "support/network_printer_peers.h"
#include "widget_probes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <memory>

namespace velmorant {
namespace {

using testing::ControllerEnvironment;
using testing::fileBytes;
using testing::forEachCase;
using testing::RecordingClipboard;
using testing::screenSizes;
using testing::settle;
using testing::sizeText;
using testing::waitForTask;
using Tab = SystemSettingsCard::Tab;

// The names of the controls of `root` that take input now (tab scroll
// arrows aside).
QStringList enabledControls(QWidget* root) {
  // Names come in the order findChildren walks the tree, and a name shared by several widgets,
  // such as the chips of one group, is listed once for each of them. Two lists taken from the same
  // card can therefore be compared whole, as the busy test does before and after its gate.
  QStringList names;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    // The three bases cover the card's own types: type() takes an AppTextField as a QLineEdit and
    // choose() takes an OutlinedDropDown as a QComboBox. A control built on none of these bases
    // would be missed here.
    const bool control = qobject_cast<QAbstractButton*>(widget) != nullptr ||
                         qobject_cast<QLineEdit*>(widget) != nullptr ||
                         qobject_cast<QComboBox*>(widget) != nullptr;
    // A QTabBar keeps its scroll arrows as tool buttons of its own and enables them by how far the
    // tabs are scrolled, so counting them would make the result depend on the window's width.
    if (!control || qobject_cast<QTabBar*>(widget->parentWidget()) != nullptr) continue;
    // isEnabled() is also false when a parent is disabled, so it makes no difference whether the
    // card switches off a control or its container. Visibility is not asked, and controls on the
    // tabs behind the current one count too.
    if (widget->isEnabled()) names << widget->objectName();
  }
  return names;
}

// Fixture for the settings route, also the base of the profile editor and printer picker tests. A
// test calls openSettings() first, because card(), find() and the tab helpers all go through
// settingsPage. After that the helpers act with keys and clicks and call settle(), so that a check
// reads the state after pending events have run.
class SettingsScreensTest : public testing::ShellWindowTest {
 protected:
  // The shop of its owner, the window over it (its temporary folder inside
  // the test's own), signed in by PIN and on the Settings route.
  void openSettings(const ControllerEnvironment& variables = freshTerminal()) {
    // The shop comes before the window, since the login that follows needs a user whose PIN it can
    // accept.
    setUpShop(variables);
    openWindow(variables, true,
               [this](AppUpdaterOptions& o) { o.temporaryDirectory = temporaryFolder(); });
    signInAtTheLogin(kOwnerPin);
    // The card leaves little but copying enabled while the controller works, so the route is
    // opened once sign-in has come to rest. Otherwise a test could meet disabled controls.
    waitUntilIdle();
    page->openRoute(VelmorantShellRoute::setup);
    settle();
    // The page's fade is ended at once instead of waited for, so clicks and screenshots meet the
    // finished page. A null frame is passed over.
    if (ShellPageFrame* frame = page->pageFrame()) frame->completeFade();
    settingsPage = qobject_cast<SettingsPage*>(page->currentScreen());
    // The cast gives null when another screen is showing, and the message then names that screen.
    // ASSERT_NE leaves this helper alone: the tab is not switched, but the calling test runs on.
    ASSERT_NE(settingsPage, nullptr) << page->currentScreenKey().toStdString();
    showPageTab(SetupDashboard::Tab::appDefaults);
  }

  // Switches the page's outer tabs through the dashboard, not by a click. These are not the tabs
  // inside the card, which openTab() clicks.
  void showPageTab(SetupDashboard::Tab tab) {
    settingsPage->dashboard()->showTab(tab);
    settle();
  }

  // The scrolling body of the "App defaults" tab.
  QScrollArea* defaultsScroll() const {
    // The enum value serves as the index of the page, so the order of SetupDashboard::Tab has to
    // match the order in which the pages were added. The result is null if that page is no scroll
    // area.
    return qobject_cast<QScrollArea*>(settingsPage->dashboard()->tabPages()->widget(
        static_cast<int>(SetupDashboard::Tab::appDefaults)));
  }

  QString temporaryFolder() const { return dir.filePath(QStringLiteral("tmp")); }

  // Asked for afresh on each call and not kept, so it follows settingsPage when a test signs in
  // again and the page is replaced.
  SystemSettingsCard* card() const { return settingsPage->settingsCard(); }

  // Looks in the card unless another root is given. A missing name is reported as a failure and
  // null is returned, so a caller that uses the result at once stops there. findChild gives the
  // first match; widgets that share a name, such as the chips, have to be fetched with
  // findChildren.
  template <typename T>
  T* find(const QString& name, QWidget* root = nullptr) const {
    T* found = (root != nullptr ? root : card())->template findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  AppTextField* field(const QString& name) const { return find<AppTextField>(name); }
  QPushButton* button(const QString& name) const { return find<QPushButton>(name); }
  OutlinedDropDown* dropDown(const QString& name) const { return find<OutlinedDropDown>(name); }

  // Clicks the middle of the tab's rectangle, so the card's own link from tab bar to pages is
  // exercised too. The closing check holds Tab to the order of the pages: its value is used both
  // as the tab index and as the page index.
  void openTab(Tab tab) {
    QTabBar* tabs = card()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(static_cast<int>(tab)).center());
    settle();
    ASSERT_EQ(card()->tabPages()->currentIndex(), static_cast<int>(tab));
  }

  // Types into a field as a person does: focus, select all, type, and
  // Enter when asked.
  static void type(QLineEdit* input, const QString& text, bool enter = false) {
    input->setFocus(Qt::OtherFocusReason);
    // Selecting the whole text first makes the typing replace what stood there. Without it the new
    // characters would be added to the stored value, as in "0.007.5".
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    // Typing an empty string sends no key and would leave the selected text in place, so clearing
    // a field takes a Backspace.
    if (text.isEmpty()) {
      QTest::keyClick(input, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(input, text);
    }
    // Without Enter the text stays typed but unsaved. Several tests use this to fill two or more
    // fields and then save them together by one key, button or choice.
    if (enter) QTest::keyClick(input, Qt::Key_Return);
    settle();
  }

  // Chooses an entry of a drop-down with the arrow keys, as a person does.
  static void choose(QComboBox* box, const QString& text) {
    // findText matches the whole entry and gives -1 when there is none, so a renamed or missing
    // entry fails here with its text and not later as an unchanged setting.
    const int target = box->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    box->setFocus(Qt::OtherFocusReason);
    // One arrow key moves one entry, so going from index 0 to 2 takes two Down keys and passes
    // through entry 1. The limit of ten steps ends the loop when the box never arrives, for
    // instance because its choice is put back; the test's own checks then show it.
    for (int step = 0; step < 10 && box->currentIndex() != target; ++step) {
      QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    settle();
  }

  MessageBar* bar() const { return MessageBar::of(page); }

  // Set-up and sign-in may already have recorded events, so most tests take this count before an
  // action and compare the difference.
  std::size_t audits(const QString& type) { return auditEvents(controller(), type).size(); }

  // A test that needs the earlier state copies it into a plain SystemSettings, as `before` does. A
  // reference kept across a save could show the new values and make the comparison meaningless.
  const SystemSettings& stored() { return controller().systemSettings(); }

  // The labels come in the order of the card's children, which is what lets the tests check the
  // order of payment methods and discount rules by comparing whole lists.
  QStringList chipLabels(const QString& name) const {
    QStringList labels;
    for (CompactFilterChip* chip : card()->findChildren<CompactFilterChip*>(name)) {
      labels << chip->text();
    }
    return labels;
  }

  // `prepare` runs after the resize has settled, because a new size lays the page out again and
  // can move the scroll position it sets. The second settle() lets its effect be drawn before the
  // picture is taken. An empty function is skipped.
  void shotAtSizes(const QString& stem, const std::function<void()>& prepare = {}) {
    for (const QSize& size : screenSizes()) {
      window->resize(size);
      settle();
      if (prepare) prepare();
      settle();
      shot(stem + QLatin1Char('_') + sizeText(size) + QStringLiteral(".png"));
    }
    // Back to one common size, so that what a test does next doesn't depend on which screen size
    // was last in the list.
    window->resize(1024, 700);
    settle();
  }

  // Borrowed from the window, never deleted here. Null until openSettings() has run, and set again
  // when a test logs out and opens the route anew.
  SettingsPage* settingsPage = nullptr;
};

// ---- The card ---------------------------------------------------------------

TEST_F(SettingsScreensTest, ACashierOrAnyoneWhileBusyHasOnlyCopySettings) {
  openSettings();
  const QString copyOnly = QStringLiteral("settingsCopy");
  QStringList ownerControls = enabledControls(card());
  // Thirty is a floor, not the exact number: the controls of all the card's tabs are counted
  // whichever tab is shown. It guards the later comparisons against an almost empty list that
  // would match too easily.
  EXPECT_GT(ownerControls.size(), 30) << ownerControls.join(u',').toStdString();
  EXPECT_TRUE(ownerControls.contains(QStringLiteral("settingsTaxRate")));
  // Address and port wait for a network printer and the local network.
  for (const QString& name :
       {QStringLiteral("settingsPrinterHost"), QStringLiteral("settingsPrinterPort"),
        QStringLiteral("settingsLanHost"), QStringLiteral("settingsLanPort")}) {
    EXPECT_FALSE(ownerControls.contains(name)) << name.toStdString();
  }

  // While the controller works: only copying, and neither page button.
  testing::TestGate gate;
  // The gate keeps one controller operation running until open() is called, so the busy state can
  // be examined at leisure. It is declared before the task and so outlives it.
  QCoro::Task<BusyOperationOutcome> busy = testing::holdBusy(controller(), gate);
  settle();
  EXPECT_EQ(enabledControls(card()), QStringList{copyOnly});
  EXPECT_FALSE(settingsPage->editShopButton()->isEnabled());
  EXPECT_FALSE(settingsPage->selectPrinterButton()->isEnabled());
  // Disabled fields still show their values; being busy neither blanks nor resets them.
  EXPECT_EQ(field(QStringLiteral("settingsTaxRate"))->text(), QStringLiteral("0.00"));
  gate.open();
  settle();
  // The whole list is compared, so the printer and network addresses, disabled before the work
  // began, have to be disabled again after it. A card that simply enabled everything would fail
  // here.
  EXPECT_EQ(enabledControls(card()), ownerControls);
  EXPECT_TRUE(settingsPage->editShopButton()->isEnabled());
  EXPECT_TRUE(settingsPage->selectPrinterButton()->isEnabled());

  // A cashier sees every value and may copy them, nothing more.
  signIn(controller(), UserRole::cashier);
  // signIn() changes the operator without notifying, as the failed-save test relies on. The signal
  // is sent by hand so that the widgets on show read the new role.
  Q_EMIT controller().changed();
  settle();
  QWidget host;
  // A second card, built once the cashier is signed in, takes its state from construction and not
  // from a change notice. It belongs to `host` and goes with it at the end of the test.
  auto* cashierCard = new SystemSettingsCard(controller(), &host);
  host.resize(900, 700);
  host.show();
  settle();
  EXPECT_EQ(enabledControls(cashierCard), QStringList{copyOnly});
  EXPECT_EQ(
      cashierCard->findChild<AppTextField*>(QStringLiteral("settingsPrinterCodePage"))->text(),
      QStringLiteral("CP437"));
  // Has to exist before the click so that it catches the copied text.
  RecordingClipboard clipboard;
  QTest::mouseClick(cashierCard->findChild<QPushButton*>(copyOnly), Qt::LeftButton);
  EXPECT_EQ(clipboard.texts.size(), 1);
}

// One shop is carried through the whole test, so each step builds on the order and the enabled
// methods left by the one before. The indexes into `order`, `down` and `methods` are positions on
// the screen, not payment methods.
TEST_F(SettingsScreensTest, PaymentChipsSaveAtOnceAndTheFirstUpOrTheLastDownSavesNothing) {
  openSettings();
  openTab(Tab::payments);
  EXPECT_EQ(
      chipLabels(QStringLiteral("settingsPaymentOrderChip")),
      (QStringList{"1. Cash", "2. Mobile money", "3. Card/POS", "4. Bank transfer", "5. Other"}));
  // These pointers are used across several reorders, so the card has to relabel its chips in
  // place. If it built new ones after a save, the pointers would dangle and the keyboard focus
  // would be lost.
  const QList<CompactFilterChip*> order =
      card()->findChildren<CompactFilterChip*>(QStringLiteral("settingsPaymentOrderChip"));
  const QList<QToolButton*> down =
      card()->findChildren<QToolButton*>(QStringLiteral("settingsPaymentOrderDown"));
  ASSERT_EQ(order.size(), 5);
  ASSERT_EQ(down.size(), 5);

  // The event count and the time of the last save are both kept: a click that rewrote the same
  // order would show in one of them even if it changed no visible label.
  const std::size_t reordered = audits(QStringLiteral("settings.paymentMethods.reordered"));
  const UtcDateTime savedAt = stored().updatedAt;
  // The first chip has no place above it and the last arrow none below, so both clicks ask for a
  // move past the end.
  QTest::mouseClick(order.front(), Qt::LeftButton);
  QTest::mouseClick(down.back(), Qt::LeftButton);
  settle();
  EXPECT_EQ(audits(QStringLiteral("settings.paymentMethods.reordered")), reordered);
  EXPECT_EQ(stored().updatedAt, savedAt);

  // Space on the third chip moves it up, and the focus goes with it.
  order[2]->setFocus(Qt::TabFocusReason);
  QTest::keyClick(order[2], Qt::Key_Space);
  settle();
  EXPECT_EQ(
      chipLabels(QStringLiteral("settingsPaymentOrderChip")),
      (QStringList{"1. Cash", "2. Card/POS", "3. Mobile money", "4. Bank transfer", "5. Other"}));
  // Card/POS went from the third position to the second, and since chips are positions, following
  // it means the focus sits on another widget than the one that took the key.
  EXPECT_TRUE(order[1]->hasFocus());
  // The first arrow moves Cash down past Card/POS. From cash, card, mobile money, bank transfer,
  // other the order becomes card, cash, mobile money, bank transfer, other.
  QTest::mouseClick(down[0], Qt::LeftButton);
  settle();
  EXPECT_EQ(stored().orderedPaymentMethods(),
            (std::vector<PaymentMethod>{PaymentMethod::card, PaymentMethod::cash,
                                        PaymentMethod::mobileMoney, PaymentMethod::bankTransfer,
                                        PaymentMethod::other}));
  // Two real moves, one by the chip and one by the arrow, give two events. The two clicks at the
  // ends added none.
  EXPECT_EQ(audits(QStringLiteral("settings.paymentMethods.reordered")), reordered + 2);

  // The method chips follow the order; unticking the default moves it to
  // the first method still enabled, and the last one stays.
  const QList<CompactFilterChip*> methods =
      card()->findChildren<CompactFilterChip*>(QStringLiteral("settingsPaymentMethodChip"));
  ASSERT_EQ(methods.size(), 5);
  // After the reorder index 0 is Card/POS, 1 Cash, 2 Mobile money, 3 Bank transfer and 4 the other
  // method. Bank transfer starts unticked.
  EXPECT_EQ(methods[1]->text(), QStringLiteral("Cash"));
  EXPECT_TRUE(methods[1]->isSelected());
  EXPECT_FALSE(methods[3]->isSelected());
  QTest::mouseClick(methods[1], Qt::LeftButton);
  settle();
  EXPECT_FALSE(stored().isPaymentMethodEnabled(PaymentMethod::cash));
  // Card/POS stands first on the chips and is enabled too, yet mobile money becomes the default.
  // The replacement is therefore not looked up in the order shown on the chips, and a change there
  // should not assume that it is.
  EXPECT_EQ(stored().defaultPaymentMethod, PaymentMethod::mobileMoney);
  // The badges have fixed places: 1 is the default payment, and later tests read 2 as the printer
  // and 3 as the local network.
  EXPECT_EQ(card()->badges().at(1)->label(), QStringLiteral("Mobile money"));
  // Unticking Mobile money leaves Card/POS alone, so the click on Card/POS right after it already
  // meets the last enabled method and changes nothing. The set ends as card and not as empty.
  for (int index : {2, 0}) QTest::mouseClick(methods[index], Qt::LeftButton);
  settle();
  EXPECT_EQ(stored().enabledPaymentMethods.values(),
            std::vector<PaymentMethod>{PaymentMethod::card});
  QTest::mouseClick(methods[0], Qt::LeftButton);
  settle();
  EXPECT_TRUE(methods[0]->isSelected()) << "the only enabled method stays";

  // The default drop-down offers the enabled methods; a custom label
  // names the other method everywhere once saved.
  QTest::mouseClick(methods[4], Qt::LeftButton);
  settle();
  // "Other" can be found in the drop-down only because its chip was ticked just before; choose()
  // would fail on a method that is not enabled.
  choose(dropDown(QStringLiteral("settingsDefaultPayment")), QStringLiteral("Other"));
  EXPECT_EQ(stored().defaultPaymentMethod, PaymentMethod::other);
  // Enter saves the label with its outer spaces removed. The stored method is still
  // PaymentMethod::other; the label changes only how it is named on the chip and in the drop-down.
  type(field(QStringLiteral("settingsCustomPaymentLabel")), QStringLiteral("  Cheque "), true);
  EXPECT_EQ(stored().customPaymentMethodLabel, QStringLiteral("Cheque"));
  EXPECT_EQ(field(QStringLiteral("settingsCustomPaymentLabel"))->text(), QStringLiteral("Cheque"));
  EXPECT_EQ(methods[4]->text(), QStringLiteral("Cheque"));
  EXPECT_EQ(dropDown(QStringLiteral("settingsDefaultPayment"))->currentText(),
            QStringLiteral("Cheque"));
}

// The shop starts with two rules, and the rules added here are appended behind them, which is why
// the checks read back() and the labels from the third on.
TEST_F(SettingsScreensTest, AddDiscountFillsBlanksClampsAPercentageAndRefusesAnUnreadableValue) {
  openSettings();
  openTab(Tab::discountsTax);
  EXPECT_EQ(chipLabels(QStringLiteral("settingsDiscountRuleChip")),
            (QStringList{QStringLiteral("Staff discount \u2022 5.0%"),
                         QStringLiteral("Loyalty discount \u2022 2.0%")}));

  // Both rule fields are blank at this click, so the card supplies a name and the value 0 instead
  // of refusing.
  QTest::mouseClick(button(QStringLiteral("settingsAddDiscount")), Qt::LeftButton);
  settle();
  ASSERT_EQ(stored().discountRules.size(), 3u);
  // A copy, since adding further rules can move the vector's contents and leave a reference to an
  // old element invalid.
  const DiscountRule added = stored().discountRules.back();
  // The id is "discount_" and the clock's time in microseconds. The test's clock stands still
  // between calls, so the same reading can be taken here after the rule was made.
  EXPECT_EQ(added.id,
            QStringLiteral("discount_") + QString::number(clock.now().microsecondsSinceEpoch()));
  EXPECT_EQ(added.name, QStringLiteral("New discount"));
  EXPECT_EQ(added.type, DiscountType::percentage);
  EXPECT_EQ(added.value, 0);
  EXPECT_TRUE(added.isActive);

  // With the clock standing still, a second rule would get the first one's id. Moving it 1500
  // microseconds gives the next rule an id of its own.
  clock.advanceMicroseconds(1500);
  type(field(QStringLiteral("settingsRuleName")), QStringLiteral(" Bulk buyer "));
  // Enter in the value field adds the rule as the button does. A percentage has a ceiling of 100,
  // so 150 is stored as 100; the name loses its outer spaces, and both fields are emptied for the
  // next rule.
  type(field(QStringLiteral("settingsRuleValue")), QStringLiteral("150"), true);
  ASSERT_EQ(stored().discountRules.size(), 4u);
  EXPECT_EQ(stored().discountRules.back().name, QStringLiteral("Bulk buyer"));
  EXPECT_EQ(stored().discountRules.back().value, 100);
  EXPECT_TRUE(field(QStringLiteral("settingsRuleName"))->text().isEmpty());
  EXPECT_TRUE(field(QStringLiteral("settingsRuleValue"))->text().isEmpty());
  // mid(2) leaves out the two rules the shop began with and keeps those added here.
  EXPECT_EQ(chipLabels(QStringLiteral("settingsDiscountRuleChip")).mid(2),
            (QStringList{QStringLiteral("New discount \u2022 0.0%"),
                         QStringLiteral("Bulk buyer \u2022 100.0%")}));

  // A fixed amount keeps its type for the next rule; an unreadable value
  // is refused and nothing is added.
  choose(dropDown(QStringLiteral("settingsRuleType")), QStringLiteral("Fixed amount"));
  type(field(QStringLiteral("settingsRuleName")), QStringLiteral("Gift"));
  // A comma is not read as a decimal point: "12,5" is refused whole and not cut to 12. The name
  // stays in its field, so that just the value has to be typed again.
  type(field(QStringLiteral("settingsRuleValue")), QStringLiteral("12,5"), true);
  EXPECT_EQ(bar()->text(), QStringLiteral("Value must be a number."));
  EXPECT_EQ(stored().discountRules.size(), 4u);
  EXPECT_EQ(field(QStringLiteral("settingsRuleName"))->text(), QStringLiteral("Gift"));
  type(field(QStringLiteral("settingsRuleValue")), QStringLiteral("12.5"), true);
  ASSERT_EQ(stored().discountRules.size(), 5u);
  // The type was chosen once, before the refused attempt, and still holds. A fixed amount is
  // labelled with two decimals and no sign, "12.50", where a percentage has one decimal and "%".
  EXPECT_EQ(stored().discountRules.back().type, DiscountType::fixed);
  EXPECT_EQ(chipLabels(QStringLiteral("settingsDiscountRuleChip")).back(),
            QStringLiteral("Gift \u2022 12.50"));

  // A rule chip switches its rule alone.
  QTest::mouseClick(
      card()->findChildren<CompactFilterChip*>(QStringLiteral("settingsDiscountRuleChip")).at(0),
      Qt::LeftButton);
  settle();
  EXPECT_FALSE(stored().discountRules.at(0).isActive);
  EXPECT_TRUE(stored().discountRules.at(1).isActive);
  EXPECT_EQ(stored().discountRules.size(), 5u);
}

// Each case types an unreadable number and tries to save it, then checks that nothing changed. The
// last part depends on the state the loop leaves behind: a network printer is stored and the local
// network is on at 10.0.0.2.
TEST_F(SettingsScreensTest, ANumberThatDoesNotReadIsRefusedAndTheStoredValueKept) {
  openSettings();
  struct Case {
    Tab tab;
    QString field;
    QString text;
    QString save;  // button pressed; Enter in the field when empty
    QString message;
  };
  // "91OO" and "8o80" hold the letter o in place of zeros. Their leading digits would read as 91
  // and 8, so these cases show that a number is taken whole or refused, never cut off at the first
  // wrong character.
  forEachCase<Case>(
      {{Tab::discountsTax, "settingsTaxRate", "abc", "settingsSaveRates",
        "Default tax % must be a number."},
       {Tab::discountsTax, "settingsDiscountRate", "5%", "",
        "Default discount % must be a number."},
       {Tab::receipts, "settingsPrinterPort", "91OO", "settingsSavePrinter",
        "Printer port must be a number."},
       {Tab::network, "settingsLanPort", "8o80", "", "Network port must be a number."}},
      [&](const Case& c) {
        // The ports take input only with a network printer and the local
        // network on.
        if (c.tab == Tab::receipts) {
          controller().updateReceiptPrinterSettings(
              {.networkHost = QStringLiteral("10.0.0.9"),
               .printerMode = QStringLiteral("escpos_network")});
        }
        if (c.tab == Tab::network)
          controller().updateLanSettings(true, QStringLiteral("10.0.0.2"), 8080);
        // Lets the card hear of the new settings and enable its port field, which the case is
        // about to type into.
        settle();
        openTab(c.tab);
        // Taken after the preparation, whose own save would otherwise count as a change made by
        // the refused input.
        const SystemSettings before = stored();
        // Events of every type are counted, so the refusal may not leave a denial or a failed
        // update in the log either.
        const std::size_t saved = auditEvents(controller()).size();
        AppTextField* input = field(c.field);
        ASSERT_TRUE(input->isEnabled());
        // Exactly one way of saving is tried: Enter when the case names no button, otherwise the
        // click on the next line.
        type(input, c.text, c.save.isEmpty());
        if (!c.save.isEmpty()) QTest::mouseClick(button(c.save), Qt::LeftButton);
        settle();
        EXPECT_EQ(bar()->text(), c.message);
        EXPECT_EQ(bar()->durationMs(), 4000);
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(auditEvents(controller()).size(), saved);
        EXPECT_EQ(input->text(), c.text) << "what was typed stays to be mended";
      });

  // Blank keeps its meaning, a number is saved and shown as stored.
  openTab(Tab::discountsTax);
  // Left without Enter: the Enter in the tax field saves both rates of the tab together. The blank
  // discount is stored as 0 and shown as "0.00".
  type(field(QStringLiteral("settingsDiscountRate")), QString());
  type(field(QStringLiteral("settingsTaxRate")), QStringLiteral("7.5"), true);
  EXPECT_EQ(stored().defaultDiscountRate, 0);
  EXPECT_EQ(stored().defaultTaxRate, 7.5);
  EXPECT_EQ(field(QStringLiteral("settingsDiscountRate"))->text(), QStringLiteral("0.00"));
  EXPECT_EQ(field(QStringLiteral("settingsTaxRate"))->text(), QStringLiteral("7.50"));
  openTab(Tab::receipts);
  // The two ports treat a blank differently. The printer port falls back to the stored 9100, while
  // the network port, further down, is stored as none.
  type(field(QStringLiteral("settingsPrinterPort")), QString());
  QTest::mouseClick(button(QStringLiteral("settingsSavePrinter")), Qt::LeftButton);
  settle();
  EXPECT_EQ(stored().receiptPrinterPort, 9100) << "a blank printer port keeps the stored one";
  EXPECT_EQ(field(QStringLiteral("settingsPrinterPort"))->text(), QStringLiteral("9100"));
  openTab(Tab::network);
  type(field(QStringLiteral("settingsLanPort")), QString(), true);
  EXPECT_EQ(stored().lanPort, std::nullopt) << "a blank network port stores none";
  // A missing port is shown as 0 in the label. The host is the one set by the network case in the
  // loop.
  EXPECT_EQ(controller().lanReadinessLabel(), QStringLiteral("Enabled: 10.0.0.2:0"));
}

// The owner imports another shop's link file on the page and works on
// signed in: the settings and the shift are the joined shop's at once, so
// a tax rate typed next is stored and the shift closes and opens there.
TEST_F(SettingsScreensTest, AfterALinkFileImportTheSettingsAndTheShiftAreTheJoinedShops) {
  const QString otherFile = otherShopLinkFile();
  openSettings();
  ASSERT_TRUE(controller().activeSession().has_value());
  // The id is copied because the import replaces the session it belongs to; it is needed
  // afterwards to tell the two shifts apart.
  const QString oldShift = controller().activeSession()->id;
  showPageTab(SetupDashboard::Tab::storeDevice);
  testing::ScriptedFilePrompts prompts;
  // The answer has to be in place before the click, since the page asks for the file while
  // handling it.
  prompts.answerOpen(otherFile);
  QTest::mouseClick(settingsPage->dashboard()->importLinkButton(), Qt::LeftButton);
  settle();
  // The question is open inside the window and doesn't block, so the test can look it up and press
  // its button like any other widget.
  auto* question = window->findChild<ReplaceShopDataDialog*>();
  ASSERT_NE(question, nullptr);
  QTest::mouseClick(question->importButton(), Qt::LeftButton);
  // The import runs as work of the controller; reading the profile before it is idle could still
  // find the old shop.
  waitUntilIdle();
  settle();
  ASSERT_EQ(controller().storeProfile().name, QStringLiteral("Kofi Gold"))
      << controller().statusMessage().toStdString();
  const SyncContext joined = controller().syncContext();
  ASSERT_TRUE(controller().currentUser().has_value());
  ASSERT_TRUE(controller().activeSession().has_value());
  // A new id alone would not prove much, so the shift and the settings are also held to the joined
  // shop's storeId. If one of them kept the old id, later saves would go to a shop that is no
  // longer there.
  EXPECT_NE(controller().activeSession()->id, oldShift);
  EXPECT_EQ(controller().activeSession()->storeId, joined.storeId);
  EXPECT_EQ(stored().storeId, joined.storeId);

  showPageTab(SetupDashboard::Tab::appDefaults);
  openTab(Tab::discountsTax);
  type(field(QStringLiteral("settingsTaxRate")), QStringLiteral("20"), true);
  EXPECT_EQ(stored().defaultTaxRate, 20) << bar()->text().toStdString();
  EXPECT_NE(bar()->tone(), StatusTone::danger) << bar()->text().toStdString();
  EXPECT_EQ(field(QStringLiteral("settingsTaxRate"))->text(), QStringLiteral("20.00"));
  // Closing writes to the shift that came with the import, and opening creates a fresh one. Both
  // have to find the joined shop.
  EXPECT_TRUE(waitForTask(controller().closeSession(0))) << controller().statusMessage().toStdString();
  EXPECT_TRUE(waitForTask(controller().openShift(50))) << controller().statusMessage().toStdString();
  EXPECT_EQ(controller().activeSession()->storeId, joined.storeId);
}

TEST_F(SettingsScreensTest, AFailedSaveShowsItsErrorAndTheChoiceGoesBack) {
  openSettings();
  openTab(Tab::screen);
  // The operator changes without a notification: the controls are still
  // enabled, and the controller refuses.
  signIn(controller(), UserRole::cashier);
  // This is a single step of the drop-down, so the controller is asked once, and exactly one
  // denial is expected in the log below.
  choose(dropDown(QStringLiteral("settingsTheme")), QStringLiteral("Dark"));
  EXPECT_EQ(bar()->text(),
            QStringLiteral("Language and theme settings requires Settings permission"));
  EXPECT_EQ(bar()->tone(), StatusTone::danger);
  EXPECT_EQ(bar()->durationMs(), 4000);
  EXPECT_EQ(stored().themeMode, QStringLiteral("system"));
  // The box showed "Dark" for a moment. It has to fall back to the stored theme, or the screen
  // would claim a choice that was refused.
  EXPECT_EQ(dropDown(QStringLiteral("settingsTheme"))->currentText(), QStringLiteral("System"));
  EXPECT_EQ(audits(QStringLiteral("access.denied")), 1u);
}

TEST_F(SettingsScreensTest, TypingSurvivesANotificationFromAnotherSaveUntilItIsSaved) {
  openSettings();
  openTab(Tab::discountsTax);
  AppTextField* tax = field(QStringLiteral("settingsTaxRate"));
  AppTextField* discount = field(QStringLiteral("settingsDiscountRate"));
  // The text is typed and left unsaved. From here on the field holds 7.5 while the store holds 0,
  // and the rest of the test moves the focus and the store around that difference.
  tax->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(tax, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(tax, QStringLiteral("7.5"));
  // Another save notifies while the field has the focus, then once it has
  // lost it: the typing stays, and a chip change saves nothing of it.
  controller().updateLanguageTheme(QStringLiteral("tw"), QStringLiteral("system"));
  settle();
  EXPECT_EQ(tax->text(), QStringLiteral("7.5"));
  // Moving the focus away without pressing the button separates two rules: a field is spared
  // because it was edited, not merely because it has the focus.
  button(QStringLiteral("settingsSaveRates"))->setFocus(Qt::OtherFocusReason);
  // The first argument is the discount and the second the tax: the store takes 3 and 0. The
  // untouched discount field shows the 3, while the edited tax field ignores the 0.
  controller().updateDiscountTaxSettings(3, 0);
  settle();
  EXPECT_EQ(tax->text(), QStringLiteral("7.5"));
  EXPECT_EQ(discount->text(), QStringLiteral("3.00")) << "an untouched field follows the store";
  openTab(Tab::payments);
  QTest::mouseClick(
      card()->findChildren<CompactFilterChip*>(QStringLiteral("settingsPaymentMethodChip")).at(3),
      Qt::LeftButton);
  settle();
  // The payment chip's save must not carry the rate still waiting on another tab.
  EXPECT_EQ(stored().defaultTaxRate, 0);
  EXPECT_EQ(tax->text(), QStringLiteral("7.5"));

  // Its own save stores it and shows it as stored.
  openTab(Tab::discountsTax);
  QTest::mouseClick(button(QStringLiteral("settingsSaveRates")), Qt::LeftButton);
  settle();
  // The button saves both rates as the fields show them: 7.5 as typed, and the 3 that the discount
  // field had taken over from the store. Had that field kept its old text, this save would have
  // undone the other one.
  EXPECT_EQ(stored().defaultTaxRate, 7.5);
  EXPECT_EQ(stored().defaultDiscountRate, 3);
  EXPECT_EQ(tax->text(), QStringLiteral("7.50"));
  // Saved, it follows the store again.
  controller().updateDiscountTaxSettings(3, 12);
  settle();
  EXPECT_EQ(tax->text(), QStringLiteral("12.00"));
}

// The choices on this tab save at once and take the text fields along, so typed values are stored
// by the next drop-down or chip and need no button. The badge at index 2 is read after the changes
// to follow the stored printer.
TEST_F(SettingsScreensTest, PrinterChoicesSaveTheTypedFieldsAndTheAddressWaitsForANetworkPrinter) {
  openSettings();
  openTab(Tab::receipts);
  AppTextField* name = field(QStringLiteral("settingsPrinterName"));
  AppTextField* host = field(QStringLiteral("settingsPrinterHost"));
  AppTextField* port = field(QStringLiteral("settingsPrinterPort"));
  EXPECT_FALSE(host->isEnabled());
  EXPECT_FALSE(port->isEnabled());

  // A paper change saves the printer name typed but not yet saved.
  type(name, QStringLiteral("Counter EPSON "));
  // Counted after the typing, so the single event expected below belongs to the paper change,
  // which has to store the name in the same update and not in one of its own.
  const std::size_t updates = audits(QStringLiteral("settings.receiptPrinter.updated"));
  choose(dropDown(QStringLiteral("settingsPrinterPaper")), QStringLiteral("58mm"));
  EXPECT_EQ(stored().receiptPaperWidth, QStringLiteral("58mm"));
  EXPECT_EQ(stored().receiptPrinterName, QStringLiteral("Counter EPSON"));
  EXPECT_EQ(name->text(), QStringLiteral("Counter EPSON"));
  EXPECT_EQ(audits(QStringLiteral("settings.receiptPrinter.updated")), updates + 1);

  // Windows printer mode: the badge names the printer.
  choose(dropDown(QStringLiteral("settingsPrinterMode")), QStringLiteral("Windows printer"));
  EXPECT_EQ(card()->badges().at(2)->label(), QStringLiteral("Counter EPSON"));
  EXPECT_FALSE(host->isEnabled());

  // Once a network printer is stored, its address and port take input.
  choose(dropDown(QStringLiteral("settingsPrinterMode")),
         QStringLiteral("Network receipt printer"));
  EXPECT_EQ(stored().receiptPrinterMode, QStringLiteral("escpos_network"));
  EXPECT_TRUE(host->isEnabled());
  EXPECT_TRUE(port->isEnabled());
  // Paper and name are stored, but a network printer is known by its address, and without one the
  // badge says it is not set.
  EXPECT_EQ(card()->badges().at(2)->label(), QStringLiteral("Network printer not set"));
  type(host, QStringLiteral("  192.168.1.50 "));
  type(port, QStringLiteral("9101"));
  // Host and port were typed without Enter. The drawer chip saves them with its own change, after
  // which the badge can name the address.
  QTest::mouseClick(find<CompactFilterChip>(QStringLiteral("settingsDrawerKick")), Qt::LeftButton);
  settle();
  EXPECT_TRUE(stored().receiptCashDrawerKick);
  EXPECT_EQ(stored().receiptPrinterHost, QStringLiteral("192.168.1.50"));
  EXPECT_EQ(stored().receiptPrinterPort, 9101);
  EXPECT_EQ(card()->badges().at(2)->label(), QStringLiteral("Network printer 58mm: 192.168.1.50"));
  EXPECT_TRUE(find<CompactFilterChip>(QStringLiteral("settingsDrawerKick"))->isSelected());

  // "Print test" writes the sample into the receipt archive and says so.
  QTest::mouseClick(button(QStringLiteral("settingsPrintTest")), Qt::LeftButton);
  // Printing goes on after the click has returned, so the test processes events until the
  // controller is free before it reads the message.
  testing::processEventsUntil([&] { return !controller().busy(); });
  settle();
  EXPECT_EQ(bar()->text(),
            QStringLiteral("Receipt printer test generated in the local receipt archive."));
}

TEST(SettingsPrinterBadge, NamesThePrinterOfEachMode) {
  struct Case {
    QString mode;
    std::optional<QString> name;
    std::optional<QString> host;
    QString paper;
    QString badge;
  };
  forEachCase<Case>(
      {{"escpos_network", std::nullopt, " 10.0.0.5 ", "58mm", "Network printer 58mm: 10.0.0.5"},
       {"escpos_network", "Front", std::nullopt, "80mm", "Network printer not set"},
       {"escpos_network", std::nullopt, "   ", "80mm", "Network printer not set"},
       {"system", " Counter EPSON ", "10.0.0.5", "80mm", "Counter EPSON"},
       {"system", "  ", std::nullopt, "80mm", "Computer default printer"},
       {"system", std::nullopt, std::nullopt, "80mm", "Computer default printer"},
       {"archive", "Front", "10.0.0.5", "80mm", "Receipt backup copy"}},
      [](const Case& c) {
        SystemSettings settings;
        settings.receiptPrinterMode = c.mode;
        settings.receiptPrinterName = c.name;
        settings.receiptPrinterHost = c.host;
        settings.receiptPaperWidth = c.paper;
        EXPECT_EQ(SystemSettingsCard::printerSummary(settings), c.badge);
      });
}

TEST_F(SettingsScreensTest, LanguageThemeAndTheLocalNetworkSaveAtOnce) {
  openSettings();
  EXPECT_EQ(card()->badges().at(3)->label(), QStringLiteral("Local network off"));
  openTab(Tab::screen);
  // The entry's text and the stored value differ: the language is stored as the code "ee" and the
  // theme as "dark".
  choose(dropDown(QStringLiteral("settingsLanguage")), QStringLiteral("Ewe foundation"));
  choose(dropDown(QStringLiteral("settingsTheme")), QStringLiteral("Dark"));
  EXPECT_EQ(stored().languageCode, QStringLiteral("ee"));
  EXPECT_EQ(stored().themeMode, QStringLiteral("dark"));

  openTab(Tab::network);
  auto* lan = find<SettingsSwitchRow>(QStringLiteral("settingsLanSwitch"));
  AppTextField* host = field(QStringLiteral("settingsLanHost"));
  AppTextField* port = field(QStringLiteral("settingsLanPort"));
  EXPECT_FALSE(host->isEnabled());
  lan->setFocus(Qt::TabFocusReason);
  // Space switches the row on and saves at once, before any host or port exists. The subtitle
  // fills the gaps with "local network" and 0, giving "Enabled: local network:0".
  QTest::keyClick(lan, Qt::Key_Space);
  settle();
  EXPECT_TRUE(stored().lanSyncEnabled);
  EXPECT_TRUE(lan->isOn());
  EXPECT_EQ(lan->subtitle(), QStringLiteral("Enabled: local network:0"));
  EXPECT_EQ(card()->badges().at(3)->label(), QStringLiteral("Local network ready"));
  ASSERT_TRUE(host->isEnabled());
  // Left without Enter; the Enter in the port field below stores host and port in one save.
  type(host, QStringLiteral(" 192.168.1.20 "));
  type(port, QStringLiteral("45680"), true);
  EXPECT_EQ(stored().lanHost, QStringLiteral("192.168.1.20"));
  EXPECT_EQ(stored().lanPort, 45680);
  EXPECT_EQ(lan->subtitle(), QStringLiteral("Enabled: 192.168.1.20:45680"));

  // Off: the controller forgets host and port, and the fields empty.
  QTest::mouseClick(lan, Qt::LeftButton);
  settle();
  EXPECT_FALSE(stored().lanSyncEnabled);
  EXPECT_EQ(stored().lanHost, std::nullopt);
  // Fields follow the store here because their text had been saved. If the old address stayed
  // visible, switching the network on again would appear to bring it back.
  EXPECT_TRUE(host->text().isEmpty());
  EXPECT_TRUE(port->text().isEmpty());
  EXPECT_FALSE(host->isEnabled());
}

// The exported text is used twice: the copy is checked against the controller's own export, then
// changed by hand and restored at the end. In between come pastes that are refused and a dialog
// that is closed, each held against the same `before`.
TEST_F(SettingsScreensTest, CopyPutsTheExportOnTheClipboardAndRestoreReadsItBack) {
  openSettings();
  RecordingClipboard clipboard;
  const std::size_t exports = audits(QStringLiteral("settings.exported"));
  QTest::mouseClick(button(QStringLiteral("settingsCopy")), Qt::LeftButton);
  settle();
  ASSERT_EQ(clipboard.texts.size(), 1);
  EXPECT_EQ(clipboard.texts.front(), controller().exportSystemSettingsJson());
  // Two events, because the comparison just above calls exportSystemSettingsJson() itself and that
  // export is recorded like the one from the button.
  EXPECT_EQ(audits(QStringLiteral("settings.exported")), exports + 2);
  EXPECT_EQ(bar()->text(),
            QStringLiteral("Settings backup copied. Keep it only for manager or support use."));
  EXPECT_EQ(bar()->durationMs(), 4000);

  // Text that is no settings backup is refused in plain words, with where a
  // whole shop is restored instead; nothing changes.
  const SystemSettings before = stored();
  // A QPointer turns null when its object is deleted, which is how the test sees that the dialog
  // is gone and not merely hidden.
  QPointer<SystemSettingsRestoreDialog> dialog;
  const QString wholeShop = QStringLiteral(
      " A whole shop is restored with \"Restore from backup\u2026\" on the Backup / Sync page, or "
      "in the set-up of a new computer.");
  struct Case {
    const char* name;
    QString pasted;
    QString refusal;
  };
  // The expected message is put together from "Settings restore failed: ", the case's own refusal
  // and the shared sentence about restoring a whole shop. The two paths get one refusal and the
  // two broken texts another.
  forEachCase<Case>(
      {
          {"a backup file's path",
           QStringLiteral("/home/ama/Documents/Velmorant/production/backups/"
                          "velmorant_backup_2026-03-02T09-20-00.000Z.db"),
           QStringLiteral("This is the path of a file, not a settings backup.")},
          {"a Windows path", QStringLiteral("C:\\Users\\Ama\\Documents\\backup.db"),
           QStringLiteral("This is the path of a file, not a settings backup.")},
          {"a list", QStringLiteral("[]"),
           QStringLiteral("This text is not a settings backup from \"Copy settings\".")},
          {"half a backup", QStringLiteral("{\"defaultTaxRate\": 12.5,"),
           QStringLiteral("This text is not a settings backup from \"Copy settings\".")},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(button(QStringLiteral("settingsRestore")), Qt::LeftButton);
        settle();
        dialog = card()->restoreDialog();
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Restore shop settings"));
        EXPECT_TRUE(dialog->noteLabel()->text().contains(
            QStringLiteral("\"Restore from backup\u2026\" on the Backup / Sync page")));
        dialog->textField()->setPlainText(c.pasted);
        QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
        settle();
        EXPECT_TRUE(dialog.isNull()) << "the pasted text goes with the dialog";
        EXPECT_EQ(bar()->text(), QStringLiteral("Settings restore failed: ") + c.refusal + wholeShop);
        EXPECT_EQ(bar()->tone(), StatusTone::danger);
        // The message may not name the format or let a parser's wording through.
        EXPECT_FALSE(bar()->text().contains(QStringLiteral("json")));
        EXPECT_FALSE(bar()->findChild<ElidedLabel*>()->isElided()) << "read whole";
        // Just the first case ends in ".000Z.db", so the pictures are taken once. The message has
        // to fit without being shortened in the smaller window as well.
        if (c.pasted.endsWith(QStringLiteral(".000Z.db"))) {
          for (const QSize& size : {QSize(800, 600), QSize(1024, 700)}) {
            window->resize(size);
            settle();
            EXPECT_FALSE(bar()->findChild<ElidedLabel*>()->isElided()) << "read whole";
            shot(QStringLiteral("settings_restore_refused_path_%1.png").arg(sizeText(size)));
          }
        }
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(audits(QStringLiteral("settings.imported")), 0u);
      });

  // Escape closes it without a restore.
  QTest::mouseClick(button(QStringLiteral("settingsRestore")), Qt::LeftButton);
  settle();
  dialog = card()->restoreDialog();
  // Something is typed first, so closing the dialog also shows that text in the box is dropped and
  // not applied.
  QTest::keyClicks(dialog->textField(), QStringLiteral("{}"));
  QTest::keyClick(dialog, Qt::Key_Escape);
  settle();
  EXPECT_TRUE(dialog.isNull());
  EXPECT_EQ(stored(), before);

  // A backup with other rates is laid over the settings; the fields show it.
  QString backup = clipboard.texts.front();
  // The replacement matches the export's exact spelling, including the space and "0.0". If that
  // spelling changed, replace() would quietly do nothing, which is why the text is checked for
  // 12.5 before it is used.
  backup.replace(QStringLiteral("\"defaultTaxRate\": 0.0"),
                 QStringLiteral("\"defaultTaxRate\": 12.5"));
  backup.replace(QStringLiteral("\"receiptCodePage\": \"CP437\""),
                 QStringLiteral("\"receiptCodePage\": \"CP858\""));
  ASSERT_TRUE(backup.contains(QStringLiteral("12.5"))) << backup.toStdString();
  QTest::mouseClick(button(QStringLiteral("settingsRestore")), Qt::LeftButton);
  settle();
  dialog = card()->restoreDialog();
  dialog->textField()->setPlainText(backup);
  // Ctrl+Enter in the text box does the work of the import button; plain Enter would belong to the
  // text.
  QTest::keyClick(dialog->textField(), Qt::Key_Return, Qt::ControlModifier);
  settle();
  EXPECT_EQ(bar()->text(), QStringLiteral("Settings restored."));
  EXPECT_EQ(stored().defaultTaxRate, 12.5);
  EXPECT_EQ(stored().receiptCodePage, QStringLiteral("CP858"));
  EXPECT_EQ(field(QStringLiteral("settingsTaxRate"))->text(), QStringLiteral("12.50"));
  EXPECT_EQ(field(QStringLiteral("settingsPrinterCodePage"))->text(), QStringLiteral("CP858"));
  // One event for the one restore that went through; the refused pastes and the closed dialog left
  // none.
  EXPECT_EQ(audits(QStringLiteral("settings.imported")), 1u);
}

TEST_F(SettingsScreensTest, EachTabAndTheRestoreDialogRenderAtThreeSizes) {
  openSettings(demoWithSampleData());
  shotAtSizes(QStringLiteral("settings_page_top"),
              [&] { defaultsScroll()->verticalScrollBar()->setValue(0); });
  // The names are used by index and go into the file names, so they have to stand in the order of
  // SystemSettingsCard::Tab and number as many as the loop runs.
  const QString tabNames[] = {"business", "payments", "discounts_tax", "computers",
                              "receipts", "screen",   "network"};
  for (int tab = 0; tab < 7; ++tab) {
    shotAtSizes(QStringLiteral("settings_card_") + tabNames[tab], [&] {
      card()->showTab(static_cast<Tab>(tab));
      settle();
      // Brings the card's pages into the view of the outer scroll area. It runs inside `prepare`,
      // after the resize, because the position that suits one size is wrong for the next.
      defaultsScroll()->ensureWidgetVisible(card()->tabPages(), 0, 0);
    });
  }
  // The workspace follows the window: 378 high at 768, 310 at 700, 300 at 600.
  window->resize(1366, 768);
  settle();
  EXPECT_EQ(card()->tabPages()->height(), 378);
  window->resize(800, 600);
  settle();
  EXPECT_EQ(card()->tabPages()->height(), 300);
  // The height is also checked as a plain function, at values that need no window. One step of the
  // second argument, from 719 to 720, is covered together with a change of the first.
  EXPECT_EQ(settingsTabWorkspaceHeight(700, 719), 300);
  EXPECT_EQ(settingsTabWorkspaceHeight(900, 720), 430);
  EXPECT_EQ(settingsTabWorkspaceHeight(900, 600), 380);
  // The rows switch at 640.
  card()->showTab(Tab::receipts);
  settle();
  for (BreakpointBox* row : card()->findChildren<BreakpointBox*>()) {
    // Boxes with another threshold follow rules of their own, and a hidden row may not have been
    // laid out for this size, so both are left out.
    if (row->threshold() != kSettingsRowBreakpoint || !row->isVisible()) continue;
    // The row's own width decides, not the window's: a row of exactly 640 is wide and one of 639
    // is not.
    EXPECT_EQ(row->isWide(), row->width() >= 640) << row->objectName().toStdString();
  }

  for (const QSize& size : screenSizes()) {
    window->resize(size);
    settle();
    QTest::mouseClick(button(QStringLiteral("settingsRestore")), Qt::LeftButton);
    settle();
    SystemSettingsRestoreDialog* dialog = card()->restoreDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->textField()->setPlainText(QStringLiteral("{\n  \"defaultTaxRate\": 12.5\n}"));
    settle();
    // The content is 96 narrower than the window, kept between 320 and 520. A window 800 wide
    // leaves 704, which is cut to 520; the lower bound takes over below 416.
    EXPECT_EQ(dialog->content()->width(), std::clamp(size.width() - 96, 320, 520));
    // An upper limit, not an exact height: a window 600 high allows 380, and one 700 high leaves
    // 480, which is cut to 460.
    EXPECT_LE(dialog->content()->height(), std::clamp(size.height() - 220, 280, 460));
    EXPECT_TRUE(dialog->grab().save(testing::screenshotPath(
        QStringLiteral("settings_restore_dialog_") + sizeText(size) + QStringLiteral(".png"))));
    // Closed at every size, so the next round opens a new dialog measured for the new window.
    dialog->reject();
    settle();
  }
}

TEST_F(SettingsScreensTest, TheReceiptsButtonsShowWholeWhenTheTabIsScrolledOrTabbedInto) {
  openSettings();
  openTab(Tab::receipts);
  // The tab's page is a scroll area of its own inside the scrolling page, so a button can be cut
  // off by either of the two. shownWhole() is therefore asked after scrolling, not just the scroll
  // bar's value.
  auto* body = qobject_cast<QScrollArea*>(card()->tabPages()->currentWidget());
  ASSERT_NE(body, nullptr);
  QPushButton* save = button(QStringLiteral("settingsSavePrinter"));
  QPushButton* test = button(QStringLiteral("settingsPrintTest"));
  // Both scroll areas go back to their start, since the position reached by the wheel would
  // otherwise make the keyboard part pass without any scrolling.
  const auto fromTheTop = [&] {
    defaultsScroll()->verticalScrollBar()->setValue(0);
    body->verticalScrollBar()->setValue(0);
    settle();
  };
  for (const QSize& size : testing::wideAndSmallScreenSizes()) {
    SCOPED_TRACE(sizeText(size).toStdString());
    window->resize(size);
    settle();
    // The page at its top, the person turns the wheel over the tab's body
    // until its end.
    fromTheTop();
    QScrollBar* bar = body->verticalScrollBar();
    // Turns until the end of the tab's body, at most 40 times, so a body that doesn't react to the
    // wheel fails at the check below and doesn't hang the test.
    for (int turn = 0; turn < 40 && bar->value() < bar->maximum(); ++turn) {
      const QPointF at(body->viewport()->rect().center());
      // An angle of -120 is one ordinary notch of the wheel, towards the bottom. The event needs
      // its place both within the viewport and on the screen.
      QWheelEvent wheel(at, body->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(body->viewport(), &wheel);
      settle();
    }
    ASSERT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(testing::shownWhole(save));
    EXPECT_TRUE(testing::shownWhole(test));
    shot(QStringLiteral("settings_receipts_scrolled_") + sizeText(size) + QStringLiteral(".png"));

    // By keyboard from the code page field: each control comes into view.
    fromTheTop();
    field(QStringLiteral("settingsPrinterCodePage"))->setFocus(Qt::TabFocusReason);
    settle();
    for (QPushButton* next : {save, test}) {
      // Up to four Tab keys are allowed per button, because other controls may stand between the
      // code page field and the button being looked for. The second search goes on from the first
      // button, so the order matters too.
      for (int i = 0; i < 4 && !next->hasFocus(); ++i) {
        // The key goes to the window and not to a chosen widget, so it takes the usual way to
        // whatever has the focus, and the focus change can scroll the control into view.
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        settle();
      }
      ASSERT_TRUE(next->hasFocus()) << next->objectName().toStdString();
      EXPECT_TRUE(testing::shownWhole(next)) << next->objectName().toStdString();
    }
  }
}

TEST_F(SettingsScreensTest, TabReadsThePageFromTheTopAndReachesEveryControlOfATab) {
  openSettings();
  openTab(Tab::discountsTax);
  // A rule added later still stands with the others.
  QTest::mouseClick(button(QStringLiteral("settingsAddDiscount")), Qt::LeftButton);
  settle();
  // The walk starts on the page's own tab bar, above the card, so that the first Tab key has to
  // lead into the card's top buttons.
  settingsPage->dashboard()->tabBar()->setFocus(Qt::TabFocusReason);
  QStringList reached;
  for (int step = 0; step < 13; ++step) {
    // The focused widget is looked up again for every key, since it changed with the one before.
    // The names are collected first and compared at the end, which shows the whole path when it is
    // wrong.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    reached << QApplication::focusWidget()->objectName();
  }
  // Thirteen steps for thirteen names. The discount chip appears three times: two rules from the
  // start and the one just added, which has to be reached with them and not after the add button.
  EXPECT_EQ(reached,
            (QStringList{"settingsCopy", "settingsRestore",
                         "settingsTabBar", "settingsDiscountRate", "settingsTaxRate",
                         "settingsSaveRates", "settingsDiscountRuleChip",
                         "settingsDiscountRuleChip", "settingsDiscountRuleChip", "settingsRuleName",
                         "settingsRuleType", "settingsRuleValue", "settingsAddDiscount"}));
  // The tab bar moves between the tabs with the arrow keys.
  card()->tabBar()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(card()->tabBar(), Qt::Key_Right);
  EXPECT_EQ(card()->tabPages()->currentIndex(), static_cast<int>(Tab::computers));
}

// ---- The business profile editor ----------------------------------------------

class StoreProfileEditorTest : public SettingsScreensTest {
 protected:
  // Checks with EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns
  // a value. Null is returned when no editor was found, so each caller asserts on the result
  // before using it.
  StoreProfileEditor* openEditor() {
    showPageTab(SetupDashboard::Tab::shopProfile);
    QTest::mouseClick(settingsPage->editShopButton(), Qt::LeftButton);
    settle();
    auto* editor = window->findChild<StoreProfileEditor*>();
    EXPECT_NE(editor, nullptr);
    if (editor != nullptr) {
      EXPECT_TRUE(editor->isVisible());
    }
    return editor;
  }

  // "Save profile" clicked: the editor stays open with `reason` in its
  // banner.
  void expectSaveRefused(StoreProfileEditor* editor, const QString& reason) {
    // For refusals that come from the controller. A field the editor itself finds wrong stops the
    // save earlier and shows no banner, so this helper does not fit that case.
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->errorBanner()->isVisible());
    EXPECT_EQ(editor->saveError(), reason);
  }

  // The editor over the window at each screen size (after `check`), as a
  // PNG named `stem` and the size; the window is 1024 x 700 again after.
  void shootEditor(StoreProfileEditor* editor, const QString& stem,
                   const std::function<void(QSize)>& check = {}) {
    for (const QSize& size : screenSizes()) {
      window->resize(size);
      settle();
      // Runs at the new size but before the picture, so a wrong measure is reported for the size
      // it belongs to.
      if (check) check(size);
      EXPECT_TRUE(editor->grab().save(
          testing::screenshotPath(stem + sizeText(size) + QStringLiteral(".png"))));
    }
    window->resize(1024, 700);
    settle();
  }
};

TEST_F(StoreProfileEditorTest, EmailNameAndLimitsAreCheckedAsTheUserTypes) {
  openSettings();
  StoreProfileEditor* editor = openEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Edit business profile"));
  EXPECT_EQ(editor->nameField()->text(), kStoreName);
  EXPECT_EQ(editor->emailField()->text(), QStringLiteral("ama@example.com"));

  struct Case {
    QString email;
    QString error;
  };
  const QString invalid = QStringLiteral("Enter a valid email address.");
  // "a@.c" has nothing between the sign and the dot, "a@b." nothing after the dot and "@b.c"
  // nothing before the sign. Outer spaces are overlooked, but a space inside is not. A blank
  // address passes this check; whether the shop may do without one is decided by the controller
  // when saving.
  forEachCase<Case>({{"a@.c", invalid},
                     {"a@b.", invalid},
                     {"a b@c.d", invalid},
                     {"a@@b.c", invalid},
                     {"@b.c", invalid},
                     {"a@b.c", ""},
                     {"  a@b.c ", ""},
                     {"", ""}},
                    [&](const Case& c) {
                      type(editor->emailField(), c.email);
                      EXPECT_EQ(editor->emailError(), c.error);
                    });

  // A refused field stops the save before the controller is asked.
  const std::size_t updates = audits(QStringLiteral("store.updated"));
  type(editor->emailField(), QStringLiteral("a@b."));
  type(editor->nameField(), QStringLiteral("   "));
  EXPECT_EQ(editor->nameError(), QStringLiteral("Business name is required."));
  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(editor->isVisible());
  // The e-mail is wrong as well and was typed first, yet the name field gets the focus.
  EXPECT_TRUE(editor->nameField()->hasFocus());
  EXPECT_EQ(audits(QStringLiteral("store.updated")), updates);
  // The banner belongs to answers from the controller, which was never asked here; the fields
  // carry their own errors.
  EXPECT_FALSE(editor->errorBanner()->isVisible());

  // Typing past a limit changes nothing, in the one-line fields and the footer.
  type(editor->phoneField(), QString(40, QLatin1Char('5')));
  // The phone field is full at 40 characters, so the 41st key is dropped and the text before it
  // stays untouched.
  QTest::keyClick(editor->phoneField(), Qt::Key_7);
  EXPECT_EQ(editor->phoneField()->text(), QString(40, QLatin1Char('5')));
  editor->footerField()->setFocus();
  editor->footerField()->insertPlainText(QString(179, QLatin1Char('f')));
  // The footer takes 180 characters: with 179 in place "g" still fits and "h" is dropped.
  QTest::keyClicks(editor->footerField(), QStringLiteral("gh"));
  EXPECT_EQ(editor->footerField()->toPlainText(), QString(179, QLatin1Char('f')) + 'g');
  editor->footerField()->clear();
  editor->footerField()->insertPlainText(QString(200, QLatin1Char('p')));
  EXPECT_EQ(editor->footerField()->toPlainText().size(), 180) << "a paste is cut at the limit";

  // Enter moves on; in the footer it starts a new line.
  type(editor->nameField(), QStringLiteral("Ama Gold"), true);
  EXPECT_TRUE(editor->phoneField()->hasFocus());
  editor->footerField()->clear();
  editor->footerField()->setFocus();
  QTest::keyClicks(editor->footerField(), QStringLiteral("Thanks"));
  QTest::keyClick(editor->footerField(), Qt::Key_Return);
  QTest::keyClicks(editor->footerField(), QStringLiteral("Come again"));
  EXPECT_EQ(editor->footerField()->toPlainText(), QStringLiteral("Thanks\nCome again"));
  EXPECT_TRUE(editor->isVisible());

  // The name "Ama Gold" and the new footer are still unsaved at this point. Escape drops them, and
  // the profile keeps the name it was set up with.
  QTest::keyClick(editor, Qt::Key_Escape);
  settle();
  EXPECT_EQ(window->findChild<StoreProfileEditor*>(), nullptr);
  EXPECT_EQ(controller().storeProfile().name, kStoreName);
}

TEST_F(StoreProfileEditorTest, ASavedProfileClosesTheEditorAndTheCardShowsIt) {
  openSettings();
  StoreProfileEditor* editor = openEditor();
  ASSERT_NE(editor, nullptr);

  // While the save runs, Cancel and Escape do nothing.
  bool sawSaving = false;
  // The saving state lasts just while the controller is busy and is over once settle() returns, so
  // it is examined from inside the change signal. The editor is the connection's context, so the
  // link ends when the editor is deleted.
  QMetaObject::Connection during =
      QObject::connect(&controller(), &VelmorantController::changed, editor, [&] {
        // Later signals of the same save are passed over, so the checks run once, at the first
        // busy signal.
        if (!controller().busy() || sawSaving) return;
        sawSaving = true;
        EXPECT_TRUE(editor->isSaving());
        EXPECT_FALSE(editor->cancelButton()->isEnabled());
        EXPECT_EQ(editor->saveButton()->text(), QStringLiteral("Saving..."));
        EXPECT_FALSE(editor->phoneField()->isEnabled());
        QTest::keyClick(editor, Qt::Key_Escape);
        // Called directly as well, because Cancel and Escape are not the only callers: the dialog
        // itself has to refuse to close while its save is under way.
        editor->reject();
        EXPECT_TRUE(editor->isVisible());
      });
  type(editor->phoneField(), QStringLiteral("0200 111 222 "));
  type(editor->taxLabelField(), QStringLiteral("VAT"));
  type(editor->taxNumberField(), QStringLiteral("C000123"));
  editor->footerField()->setPlainText(QStringLiteral("Thank you"));
  editor->saveButton()->setFocus();
  QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
  settle();
  // The handler refers to local variables of this test, so it is taken off before they are used
  // for the final checks.
  QObject::disconnect(during);
  // Without this, a save that never signalled a busy state would skip every check in the handler
  // and still pass.
  EXPECT_TRUE(sawSaving);
  EXPECT_EQ(window->findChild<StoreProfileEditor*>(), nullptr);
  EXPECT_EQ(bar()->text(), QStringLiteral("Business profile saved."));
  EXPECT_EQ(bar()->durationMs(), 4000);
  const StoreProfile& profile = controller().storeProfile();
  EXPECT_EQ(profile.phone, QStringLiteral("0200 111 222"));
  EXPECT_EQ(profile.taxDisplayName, QStringLiteral("VAT"));
  EXPECT_EQ(profile.receiptFooter, QStringLiteral("Thank you"));
  // A field left blank is stored as none, not as empty text, and the card shows it as "-".
  EXPECT_EQ(profile.address, std::nullopt);
  EXPECT_EQ(controller().statusMessage(), QStringLiteral("Store profile updated"));

  openTab(Tab::business);
  const QList<InfoRow*> rows = card()->findChildren<InfoRow*>();
  QStringList values;
  for (InfoRow* row : rows) {
    // Other tabs of the card may hold info rows too, so only those under the first page, the
    // business tab, are collected.
    if (card()->tabPages()->widget(0)->isAncestorOf(row)) values << row->valueText()->text();
  }
  EXPECT_EQ(values, (QStringList{kStoreName, "0200 111 222", "ama@example.com", "-", "Thank you",
                                 "VAT", "C000123"}));
}

TEST_F(StoreProfileEditorTest, ARefusalShowsItsBareReasonAndBusyGivesItsOwnSentence) {
  openSettings();
  StoreProfileEditor* editor = openEditor();
  ASSERT_NE(editor, nullptr);

  // Clearing the owner's e-mail before the cloud link: the controller's reason.
  type(editor->emailField(), QString());
  expectSaveRefused(editor, QStringLiteral("Owner/admin email must stay valid until cloud web "
                                           "portal setup is complete."));
  // A refusal gives the fields back as they were typed: enabled, and with the e-mail still blank.
  // The editor doesn't restore the stored address by itself.
  EXPECT_TRUE(editor->emailField()->isEnabled());
  EXPECT_TRUE(editor->emailField()->text().isEmpty());

  // Another task running: its status is no reason.
  testing::TestGate gate;
  // The operation waits at the gate, so the controller stays busy until the test opens it, long
  // enough to try a save and take the pictures.
  std::function<QCoro::Task<QString>()> body = [&gate]() -> QCoro::Task<QString> {
    co_await gate.passage();
    co_return QStringLiteral("Sync protection complete");
  };
  QCoro::Task<BusyOperationOutcome> busy =
      Access::runBusyOperation(controller(), QStringLiteral("Sync"), std::move(body));
  settle();
  type(editor->emailField(), QStringLiteral("owner@example.com"));
  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(editor->saveError(),
            QStringLiteral("Another task is still running. Try again when it finishes."));
  // The save was turned away before it began, so the editor must not be left in its saving state,
  // which would disable Save and block Cancel for good.
  EXPECT_FALSE(editor->isSaving());
  EXPECT_TRUE(editor->saveButton()->isEnabled());
  shootEditor(editor, QStringLiteral("store_profile_editor_banner_"), [&](QSize size) {
    EXPECT_EQ(editor->content()->width(), std::clamp(size.width() - 96, 320, 522));
  });
  // Opened after the pictures, since they are meant to show the banner while the other task is
  // still running. The controller has to be free again before the cashier's save, or that would
  // get the busy sentence too.
  gate.open();
  settle();

  // A cashier's refusal, without its prefixes.
  signIn(controller(), UserRole::cashier);
  // A second editor, on the stack and opened without blocking. The window is its parent but
  // outlives it, so it is destroyed once, at the end of this test.
  StoreProfileEditor cashierEditor(controller(), window.get());
  cashierEditor.open();
  settle();
  QTest::mouseClick(cashierEditor.saveButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(cashierEditor.saveError(),
            QStringLiteral("Store profile update requires Settings permission"));
  EXPECT_TRUE(cashierEditor.isVisible());
  EXPECT_EQ(cashierEditor.nameField()->text(), kStoreName);

  // The prefixes come off one after another: first "Store profile save failed:", then "Bad
  // state:", then the spaces around what is left. With no inner prefix, as in the next check, just
  // the first is removed and the rest is trimmed.
  EXPECT_EQ(StoreProfileEditor::saveErrorText(QStringLiteral(
                "Store profile save failed: Bad state:   Business name is required.")),
            QStringLiteral("Business name is required."));
  EXPECT_EQ(
      StoreProfileEditor::saveErrorText(QStringLiteral("Store profile save failed: disk full ")),
      QStringLiteral("disk full"));
}

// The owner/admin e-mail is the shop's web admin login: a manager signed in
// by PIN who types another is told in the banner who may change it, keeps
// what was typed, and the profile keeps its e-mail; without the new e-mail
// the same save goes through. The admin who set the shop up changes it.
TEST_F(StoreProfileEditorTest, OnlyTheSetUpAdminChangesTheOwnerEmail) {
  openSettings();
  ASSERT_TRUE(waitForTask(controller().saveStaffMember({.username = QStringLiteral("mona"),
                                                        .displayName = QStringLiteral("Mona"),
                                                        .role = UserRole::manager,
                                                        .pin = QStringLiteral("5173")})));
  // Logging out leaves the settings route, so the page has to be opened and fetched again. The old
  // settingsPage pointer must not be used after this; card() and openEditor() go through the new
  // one.
  const auto signInAgain = [&](const QString& pin) {
    controller().logout();
    settle();
    signInAtTheLogin(pin);
    waitUntilIdle();
    page->openRoute(VelmorantShellRoute::setup);
    settle();
    settingsPage = qobject_cast<SettingsPage*>(page->currentScreen());
    ASSERT_NE(settingsPage, nullptr) << page->currentScreenKey().toStdString();
  };
  signInAgain(QStringLiteral("5173"));
  ASSERT_EQ(controller().currentUser()->username, QStringLiteral("mona"));
  StoreProfileEditor* editor = openEditor();
  ASSERT_NE(editor, nullptr);
  type(editor->emailField(), QStringLiteral("mona@elsewhere.test"));
  // Changed together with the e-mail so that the refusal can be seen to cover the whole save, and
  // the typed phone can be seen to survive it.
  type(editor->phoneField(), QStringLiteral("0200 111 222"));
  expectSaveRefused(editor, QStringLiteral("Only Ama Mensah, who set up the shop, can change the "
                                           "owner/admin email: it is the shop's web admin "
                                           "login."));
  EXPECT_EQ(editor->emailField()->text(), QStringLiteral("mona@elsewhere.test"));
  EXPECT_EQ(controller().storeProfile().email, QStringLiteral("ama@example.com"));
  EXPECT_EQ(audits(QStringLiteral("access.denied")), 1u);
  shootEditor(editor, QStringLiteral("store_profile_editor_owner_email_"));
  // Typing the stored address back removes the only change the manager may not make. The phone is
  // not typed again, so the number found below has stayed in the field since the refused attempt.
  type(editor->emailField(), QStringLiteral("ama@example.com"));
  QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
  settle();
  EXPECT_EQ(window->findChild<StoreProfileEditor*>(), nullptr);
  EXPECT_EQ(controller().storeProfile().phone, QStringLiteral("0200 111 222"));

  // The set-up owner makes the same kind of change, which shows that the refusal hung on the
  // person and not on the e-mail field.
  signInAgain(kOwnerPin);
  editor = openEditor();
  ASSERT_NE(editor, nullptr);
  type(editor->emailField(), QStringLiteral("ama.mensah@example.com"));
  QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
  settle();
  EXPECT_EQ(window->findChild<StoreProfileEditor*>(), nullptr);
  EXPECT_EQ(controller().storeProfile().email, QStringLiteral("ama.mensah@example.com"));
}

// ---- The Windows printer picker -------------------------------------------------

class PrinterPickerTest : public SettingsScreensTest {
 protected:
  // The receipt printer kept by the controller, or none.
  std::optional<QString> keptPrinter() {
    // The controller keeps the picked printer in a file in its receipts folder, apart from the
    // settings record. The content is returned as it stands, so a stray line break would show as a
    // difference; a file that cannot be opened counts as no printer.
    QFile file(QDir(controller().config().resolvedReceiptDirectory())
                   .filePath(QStringLiteral("velmorant_receipt_printer.txt")));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
  }
  // Run before each case, so that a case expecting no printer doesn't find the one chosen before
  // it.
  void forgetPrinter() {
    QFile::remove(QDir(controller().config().resolvedReceiptDirectory())
                      .filePath(QStringLiteral("velmorant_receipt_printer.txt")));
  }

  // The controller's receipts folder, where the picker's script runs from.
  QString receiptsFolder() { return controller().config().resolvedReceiptDirectory(); }
  // Hidden files are included and the names are sorted, so two listings can be compared directly
  // and a leftover with a leading dot would show.
  QStringList filesIn(const QString& folder) const {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
};

TEST_F(PrinterPickerTest, TheLastLineOfASuccessfulRunIsThePrinterAndOnlyItIsKept) {
  openSettings();
  struct Case {
    int exitCode;
    QString output;
    std::optional<QString> chosen;
  };
  // Both kinds of line end are accepted, and text before the last line is ignored, as with
  // "Loading printers". A code other than 0 cancels the choice even when a name was printed, and
  // output of nothing but blanks is no choice although the run succeeded.
  forEachCase<Case>({{0, "\r\nEPSON TM-T20III Receipt\r\n", "EPSON TM-T20III Receipt"},
                     {0, "Loading printers\nCounter Star TSP100\n", "Counter Star TSP100"},
                     {2, "Counter Star TSP100\n", std::nullopt},
                     {3, "", std::nullopt},
                     {0, "  \r\n \t\r\n", std::nullopt},
                     {0, "", std::nullopt}},
                    [&](const Case& c) {
                      forgetPrinter();
                      const SystemSettings before = stored();
                      const std::size_t events = auditEvents(controller()).size();
                      runner.scriptExit(c.exitCode, c.output);
                      const std::optional<QString> chosen =
                          waitForTask(selectReceiptPrinterForPos(controller()));
                      EXPECT_EQ(chosen, c.chosen);
                      EXPECT_EQ(keptPrinter(), c.chosen);
                      // A run without a choice is not held to any status text; what counts there
                      // is that no printer was returned or kept.
                      if (c.chosen) {
                        EXPECT_EQ(controller().statusMessage(),
                                  QStringLiteral("Receipt printer selected: ") + *c.chosen);
                      }
                      // The settings record is not touched.
                      EXPECT_EQ(stored(), before);
                      EXPECT_EQ(auditEvents(controller()).size(), events);
                    });
  // The picked printer does not appear in the card's printer name field, which belongs to the
  // stored settings.
  EXPECT_TRUE(field(QStringLiteral("settingsPrinterName"))->text().isEmpty());
}

// The script runs from a private folder made for the run inside the
// program's own receipts folder (made for the user alone when missing),
// written afresh under a name of its own, readable by the user only, and
// removed with its folder after the run.
TEST_F(PrinterPickerTest, TheScriptIsWrittenAfreshAndRunWithItsExactArguments) {
  openSettings();
  const QString fresh = dir.filePath(QStringLiteral("fresh receipts"));
  // Exit code 2 ends the run without a choice. The folder has to be made for it and left empty
  // after it just the same.
  runner.scriptExit(2);
  EXPECT_EQ(waitForTask(WindowsReceiptPrintDialog::selectPrinterName(runner, fresh)), std::nullopt);
#ifndef Q_OS_WIN
  EXPECT_EQ(testing::permissionBits(fresh), 0700) << "the folder is made when missing";
#endif
  EXPECT_EQ(filesIn(fresh), QStringList());
  EXPECT_EQ(QDir(fresh).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
  // The script built into the program is the yardstick: the file handed to the process is compared
  // with it byte for byte further down.
  QFile resource(QStringLiteral(":/velmorant/scripts/velmorant_receipt_select_printer.ps1"));
  ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
  const QByteArray script = resource.readAll();
  EXPECT_TRUE(script.contains("TillvaneSelectPrinterWin32"));
  EXPECT_TRUE(script.contains("Velmorant select receipt printer"));

  // A file at the name earlier versions used is neither run nor touched.
  ASSERT_TRUE(QDir().mkpath(receiptsFolder()));
  const QString oldName =
      QDir(receiptsFolder()).filePath(QStringLiteral("velmorant_receipt_select_printer.ps1"));
  {
    // The inner block closes the file, so its content is on disk before the folder is listed and
    // the picker runs.
    QFile old(oldName);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write("Remove-Item C:\\");
  }
  // Listed with the old file already in place, so the listing after the run may differ by the kept
  // printer alone.
  const QStringList before = filesIn(receiptsFolder());
  // Script and folder exist only during the run, so the process is held open while they are
  // examined; release() below lets it end.
  runner.scriptHeld();
  showPageTab(SetupDashboard::Tab::printerScanner);
  QTest::mouseClick(settingsPage->selectPrinterButton(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(runner.isHolding());
  const testing::RecordingProcessRunner::Call call = runner.calls().back();
  EXPECT_EQ(call.kind, testing::RecordingProcessRunner::CallKind::runAsync);
  EXPECT_EQ(call.program, QStringLiteral("powershell.exe"));
  // Asserted before the sixth argument is read, as a shorter list would be read past its end.
  ASSERT_EQ(call.arguments.size(), 7);
  // The script's name is made anew for each run and cannot be known beforehand, so it is taken
  // from the call. The other arguments are compared exactly, ending with this program's process
  // id.
  const QString scriptPath = call.arguments[5];
  EXPECT_EQ(call.arguments,
            (QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-STA", "-File", scriptPath,
                         QString::number(QCoreApplication::applicationPid())}));
  const QFileInfo runFolder(QFileInfo(scriptPath).absolutePath());
  EXPECT_EQ(runFolder.absolutePath(), QFileInfo(receiptsFolder()).absoluteFilePath());
  EXPECT_TRUE(runFolder.fileName().startsWith(QStringLiteral("velmorant_run_")))
      << runFolder.fileName().toStdString();
  EXPECT_EQ(QDir(runFolder.absoluteFilePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QFileInfo(scriptPath).fileName()});
  EXPECT_TRUE(QFileInfo(scriptPath)
                  .fileName()
                  .startsWith(QStringLiteral("velmorant_receipt_select_printer_")));
  EXPECT_NE(QFileInfo(scriptPath).absoluteFilePath(), QFileInfo(oldName).absoluteFilePath());
  QFile written(scriptPath);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), script);
#ifndef Q_OS_WIN
  EXPECT_EQ(testing::permissionBits(scriptPath), 0600);
  EXPECT_EQ(testing::permissionBits(runFolder.absoluteFilePath()), 0700);
#endif
  // A negative limit stands for no limit. A fixed one would end the picker while the person is
  // still choosing.
  EXPECT_LT(call.timeLimit.count(), 0) << "the user takes the time they need";

  runner.release(ProcessResult::exited(0, QStringLiteral("Front desk\n")));
  settle();
  EXPECT_EQ(bar()->text(), QStringLiteral("Receipt printer selected: Front desk"));
  EXPECT_FALSE(QFileInfo::exists(scriptPath));
  EXPECT_FALSE(runFolder.exists());
  EXPECT_EQ(QDir(receiptsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
  // The expected listing is the earlier one and the printer file, sorted again because filesIn()
  // sorts by name.
  QStringList after = before;
  after << QStringLiteral("velmorant_receipt_printer.txt");
  after.sort();
  EXPECT_EQ(filesIn(receiptsFolder()), after);
  EXPECT_EQ(fileBytes(oldName), QByteArray("Remove-Item C:\\"));
  EXPECT_TRUE(settingsPage->selectPrinterButton()->isEnabled());
}

TEST_F(PrinterPickerTest, AProgramThatCannotStartIsShownAndNothingIsKept) {
  openSettings();
  // Counted beforehand, so the later checks can say how many runs were added: one for the failed
  // start and none for the folders that are refused.
  const std::size_t calls = runner.calls().size();
  runner.scriptCannotStart(
      QStringLiteral("Could not start powershell.exe: The system cannot find "
                     "the file specified."));
  showPageTab(SetupDashboard::Tab::printerScanner);
  QTest::mouseClick(settingsPage->selectPrinterButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(bar()->text(), QStringLiteral("Could not start powershell.exe: The system "
                                          "cannot find the file specified."));
  EXPECT_EQ(bar()->durationMs(), 4000);
  EXPECT_EQ(keptPrinter(), std::nullopt);
  // A failed start has to end the page's waiting state as a finished run does, so the person can
  // try again.
  EXPECT_TRUE(settingsPage->selectPrinterButton()->isEnabled());

  // Off Windows the real runner starts nothing and says why.
  QtProcessRunner real;
  // On Windows the real runner would open the picker and wait for a person, so this part is left
  // to other systems.
  if (!isWindowsHost()) {
    try {
      waitForTask(WindowsReceiptPrintDialog::selectPrinterName(real, receiptsFolder()));
      // Reached only when no error was thrown. Without it a picker that returned quietly would
      // pass, since the checks stand in the catch block.
      ADD_FAILURE() << "the picker ran off Windows";
    } catch (const PlainError& error) {
      EXPECT_EQ(error.message(), QStringLiteral("Could not start powershell.exe: Windows programs "
                                                "can only be started on Windows."));
    }
  }

  // A folder that cannot be made is the picker's error too.
  QFile blocker(dir.filePath(QStringLiteral("blocked")));
  // A plain file now occupies the path, so no folder of that name can be made there.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_THROW(
      waitForTask(WindowsReceiptPrintDialog::selectPrinterName(runner, blocker.fileName())),
      PlainError);
  EXPECT_EQ(runner.calls().size(), calls + 1) << "nothing runs without its folder";

#ifndef Q_OS_WIN
  // A receipts folder others could put a script in, or a link to one, is
  // refused with its reason before anything is written or run.
  const QString shared = dir.makeDir(QStringLiteral("shared receipts"));
  // Mode 0777 lets every user write to the folder.
  ASSERT_TRUE(testing::setPermissionBits(shared, 0777));
  const QString linked = dir.filePath(QStringLiteral("linked receipts"));
  // The link leads to the program's real receipts folder, so being a link is the reason for the
  // refusal and not the state of its target.
  ASSERT_TRUE(QFile::link(receiptsFolder(), linked));
  // Listed before the attempts, because writing through the link would leave its traces in the
  // target folder.
  const QStringList targetBefore = QDir(receiptsFolder()).entryList(
      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  // Each folder goes with the reason its message has to give. The whole text is "The receipts
  // folder ", the path and the reason, so a refusal for the wrong cause fails as well.
  for (const auto& [folder, reason] :
       {std::pair{shared, QStringLiteral(" may be changed by other users of this computer.")},
        std::pair{linked, QStringLiteral(" is a link to another folder.")}}) {
    try {
      waitForTask(WindowsReceiptPrintDialog::selectPrinterName(runner, folder));
      ADD_FAILURE() << "the picker used " << folder.toStdString();
    } catch (const PlainError& error) {
      EXPECT_TRUE(error.message().startsWith(QStringLiteral("The receipts folder ") + folder +
                                             reason))
          << error.message().toStdString();
    }
  }
  // Folders are listed along with files, hidden ones too, so a run folder left behind would be
  // seen and not just a script.
  const auto entries = [](const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  };
  EXPECT_EQ(entries(shared), QStringList());
  EXPECT_EQ(entries(receiptsFolder()), targetBefore);
  // Still the one run from the failed start: the folder is examined before a process is asked for.
  EXPECT_EQ(runner.calls().size(), calls + 1) << "nothing runs from a folder others may change";
#endif
}

}  // namespace
}  // namespace velmorant
