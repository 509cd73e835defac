// Buy Gold and Sell Gold on the gold page, driven by keys and clicks on the
// real controller: a purchase checked and saved, a preview gone stale, the
// checks that fail and why, party picks, a receipt number used before, a
// sale blocked by stock or capital, a second press while the first runs, a
// cashier refused, and the two tabs with their totals. The terminal's clock
// stands fourteen hours east of UTC, so the local day and the UTC day
// differ in the evening.

#include "features/gold/gold_account_movement_dialog.h"
#include "features/gold/gold_buying_dialog.h"
#include "features/gold/gold_party_directory_tabs.h"
#include "features/gold/gold_record_list.h"
#include "features/gold/gold_selling_dialog.h"
#include "features/gold/gold_trade_openers.h"
#include "features/gold/gold_trade_tabs.h"
#include "features/gold/velmorant_navigation_page.h"

#include "data_local/gold/gold_customer_supplier_balances_report.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_history.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/components/empty_state_view.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "dialog_screenshot.h"
#include "features/common/outlined_drop_down.h"
#include "gold_dialog_probe.h"
#include "shell_window_fixture.h"

#include "support/faulty_vfs.h"
#include "support/local_zone.h"
#include "widget_probes.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest/QTest>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::settle;
using testing::badgeLabels;

// Finds the first badge below the widget whose label matches exactly, or null. Tests use the null
// both ways: asserted against before reading the tone, and expected where a badge must be absent.
const StatusBadge* badgeOf(const QWidget* widget, const QString& label) {
  for (const StatusBadge* badge : widget->findChildren<StatusBadge*>()) {
    if (badge->label() == label) return badge;
  }
  return nullptr;
}

// Gives the texts of the preview's value labels in the order the panel holds them. Tests read them
// by position: 0 is the trade's label, 3 the pure gold, 5 the amount, 6 the money paid or received
// and 8 the party's balance after. A failed check shows no such values, so size is asserted before
// indexing.
QStringList previewValues(const GoldTradeDialog* dialog) {
  QStringList values;
  for (const ElidedLabel* label :
       dialog->previewPanel()->findChildren<ElidedLabel*>(QStringLiteral("goldTradePreviewValue"))) {
    values << label->text();
  }
  return values;
}

// Reads the message as drawn, so a test can compare it with what the dialog reports through
// previewMessage. An empty text means that the panel has no message label.
QString panelMessage(const GoldTradeDialog* dialog) {
  const auto* text =
      dialog->previewPanel()->findChild<ElidedLabel*>(QStringLiteral("goldTradePreviewMessage"));
  return text != nullptr ? text->text() : QString();
}

// A text typed into a field over what it held (nothing typed: emptied).
void typeIntoGoldField(GoldTextField* field, const QString& text) {
  // An ASSERT in a helper leaves only the helper. The caller goes on, but the test is already
  // marked as failed.
  ASSERT_NE(field, nullptr);
  field->setFocus();
  // Ctrl+A selects what the field held, so the first typed key replaces it. Without this the new
  // text would be added to the old one.
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty()) {
    // Typing an empty text sends no keys and would leave the old, selected text standing, so it is
    // deleted by hand.
    QTest::keyClick(field, Qt::Key_Backspace);
  } else {
    QTest::keyClicks(field, text);
  }
}

// The drop-down moved to `index` by the arrow keys.
void pickByKeys(OutlinedDropDown* dropDown, int index) {
  // The index must exist in the list, as the loops below stop only when the drop-down reaches it.
  // Before the first pick nothing is chosen, so even index 0 takes one Down key, and that key is
  // what fills the party's fields.
  dropDown->setFocus();
  while (dropDown->currentIndex() < index) QTest::keyClick(dropDown, Qt::Key_Down);
  while (dropDown->currentIndex() > index) QTest::keyClick(dropDown, Qt::Key_Up);
  settle();
}

void clickButton(QPushButton* button) {
  // Settling after the click lets the work it set off finish, so callers can look at the message
  // bar or at a closed dialog right away. A disabled button takes the click without doing
  // anything.
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  settle();
}

// Gives each test a shop of its own behind a real window, with helpers that open a dialog through
// the tab's button and fill it by keys. The controller is used directly to seed records and to
// read back what was stored, so a test can tell the screen from the data.
class GoldTradeTest : public testing::ShellWindowTest {
 protected:
  static inline const QString kLongCode = QStringLiteral("CUST-0000000000-0001");

  // The shop set up by its owner and the window open with the owner signed
  // in; with `seed`, four customers (no balance, 2500, 12.5 and a
  // 20-character code), a supplier with a balance of 2500, opening capital
  // and, with `purchase`, one buy of 12.5 g.
  void open(bool seed = true, bool purchase = true) {
    // The order counts: the shop is set up, then the window opens on it, then the owner signs in.
    // Seeding comes last because the controller refuses a buying save to a user without the
    // Product edit permission.
    setUpShop(freshTerminal());
    openWindow(freshTerminal());
    signInWith(kOwnerPin);
    // Without the seed the shop has no parties, stock or capital, and the second argument has no
    // effect.
    if (!seed) return;
    VelmorantController& shop = controller();
    // Tests pick the customers by position, so their places matter: index 0 is C-001, then C-002
    // and C-003, and index 3 is the long code. A customer added among them would shift the picks.
    shop.upsertGoldCustomerMaster({.legacyCustomerCode = QStringLiteral("C-001"),
                                   .displayName = QStringLiteral("Abena Owusu")});
    shop.upsertGoldCustomerMaster({.legacyCustomerCode = QStringLiteral("C-002"),
                                   .displayName = QStringLiteral("Baaba Quaye"),
                                   .legacyBalanceAmount = 2500});
    shop.upsertGoldCustomerMaster({.legacyCustomerCode = QStringLiteral("C-003"),
                                   .displayName = QStringLiteral("Comfort Sarpong"),
                                   .legacyBalanceAmount = 12.5});
    shop.upsertGoldCustomerMaster(
        {.legacyCustomerCode = kLongCode, .displayName = QStringLiteral("Dede Mensah")});
    shop.upsertGoldSupplierMaster({.legacySupplierCode = QStringLiteral("S-010"),
                                   .displayName = QStringLiteral("Kumasi Refiners"),
                                   .legacyBalanceAmount = 2500});
    // Leaving this out takes away both the stock and the opening capital, the two things a sale is
    // checked for. With it the shop holds 12.5 g, the limit that the selling tests work against.
    if (purchase) {
      shop.recordGoldCapitalMovement({.movementType = GoldCapitalMovementType::initialization,
                                      .movementDateText = QStringLiteral("2026-03-01"),
                                      .legacyMonthLabel = QStringLiteral("March"),
                                      .legacyYear = 2026,
                                      .initialCapitalAmount = 5000});
      shop.recordGoldBuyingTransaction(buyOf(QStringLiteral("R-STOCK"), 12.5, 100));
    }
    settle();
  }

  void signInWith(const QString& pin) {
    // A test may change users midway, as from owner to cashier, so whoever is signed in is logged
    // out first.
    if (controller().currentUser()) controller().logout();
    settle();
    ASSERT_TRUE(controller().authenticateByPin(pin)) << controller().statusMessage().toStdString();
    settle();
    // Also proves that signing in leads to the gold page; where it does not, the output names the
    // screen that came up instead.
    ASSERT_NE(gold(), nullptr) << page->currentScreenKey().toStdString();
  }

  // Makes a form for the controller without a dialog, for stock and long lists. The customer is
  // C-001, so each purchase made with it moves that customer's balance, and the date is fixed on 2
  // March, so the order of such records depends on when they were recorded.
  static GoldBuyingTransactionForm buyOf(const QString& receipt, double grams, double paid) {
    return {.customerCode = QStringLiteral("C-001"),
            .customerName = QStringLiteral("Abena Owusu"),
            .receiptReference = receipt,
            .transactionAtText = QStringLiteral("2026-03-02"),
            .paymentMode = QStringLiteral("CASH"),
            .grossWeightGrams = grams,
            .particleCount = 1,
            .waterDeduction = 0.75,
            .buyRate = 5400,
            .transferOrPaymentAmount = paid};
  }

  // Null while the window shows another screen, so it also tells whether the gold page is up.
  VelmorantNavigationPage* gold() const {
    return qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
  }

  // The tabs go by number: 1 buying, 2 selling, 3 customers, 4 suppliers and 5 payments. The check
  // at the end catches a route that lands on another tab.
  void showTab(int tab) {
    page->selectVelmorantRouteFromTab(tab);
    settle();
    ASSERT_EQ(gold()->tab(), tab);
  }

  // Opens the dialog the way a user does, through the tab's button. The result is null if no
  // buying dialog came up. Tests keep it in a QPointer, because a save that succeeds closes the
  // dialog and a plain pointer would then dangle.
  GoldBuyingDialog* newPurchase() {
    showTab(1);
    clickButton(gold()->findChild<QPushButton*>(QStringLiteral("goldBuyingNewPurchase")));
    return qobject_cast<GoldBuyingDialog*>(gold()->openDialog());
  }

  // The selling counterpart of newPurchase, with the same null result when no dialog opens and the
  // same need for a QPointer in the caller.
  GoldSellingDialog* newSale() {
    showTab(2);
    clickButton(gold()->findChild<QPushButton*>(QStringLiteral("goldSellingNewSale")));
    return qobject_cast<GoldSellingDialog*>(gold()->openDialog());
  }

  // A purchase that checks: customer C-900, 12.5 g at 1500, 100 paid.
  static void fillPurchase(GoldBuyingDialog* dialog, const QString& receipt) {
    // The customer is typed by hand and is not among the seeded ones, so a purchase can be checked
    // without a pick. The date is left as the dialog set it, and so are the optional fields.
    typeIntoGoldField(dialog->field(QStringLiteral("Customer code *")), QStringLiteral("C-900"));
    typeIntoGoldField(dialog->field(QStringLiteral("Customer name *")), QStringLiteral("Kwame Boateng"));
    typeIntoGoldField(dialog->field(QStringLiteral("Weight in grams *")), QStringLiteral("12.5"));
    typeIntoGoldField(dialog->field(QStringLiteral("Water deduction *")), QStringLiteral("0.75"));
    typeIntoGoldField(dialog->field(QStringLiteral("Buy rate *")), QStringLiteral("1500"));
    typeIntoGoldField(dialog->field(QStringLiteral("Amount paid *")), QStringLiteral("100"));
    typeIntoGoldField(dialog->field(QStringLiteral("Receipt number *")), receipt);
  }

  // A sale of `grams` (6 % water) at 5600 with 200 received.
  static void fillSale(GoldSellingDialog* dialog, const QString& grams, const QString& water) {
    // Supplier and date are not touched, so the caller picks the supplier first. The water figure
    // is passed in as text and has to suit the weight: 0.3 for 5 g and 0.6 for 10 g are readings
    // that check, while 1.2 for 5 g is too high.
    typeIntoGoldField(dialog->field(QStringLiteral("Weight in grams *")), grams);
    typeIntoGoldField(dialog->field(QStringLiteral("Water deduction *")), water);
    typeIntoGoldField(dialog->field(QStringLiteral("Sell rate *")), QStringLiteral("5600"));
    typeIntoGoldField(dialog->field(QStringLiteral("Amount received *")), QStringLiteral("200"));
  }

  QString barText() const { return testing::shownGoldMessage(gold()); }

  // The dialog over the window at each size; a checked one scrolled to the
  // outcome of its check, as the check leaves it.
  void shotsWithDialog(const QString& stem, GoldTradeDialog* dialog) {
    for (const QSize& size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
      window->resize(size);
      settle();
      // The dialog does not take its size from the window by itself here, so it is fitted again
      // after each resize and left to settle before the picture is taken.
      dialog->adjustSize();
      settle();
      // Only a dialog that has been checked has an outcome to bring into view; an unchecked one is
      // taken from where it stands.
      if (dialog->preview() || dialog->previewMessage()) {
        dialog->findChild<AppCompactDialogContent*>()->scrollArea()->ensureWidgetVisible(
            dialog->previewPanel(), 0, 16);
        settle();
      }
      testing::saveShotWithDialog(
          window.get(), dialog,
          QStringLiteral("%1_%2x%3.png").arg(stem).arg(size.width()).arg(size.height()));
    }
    // Goes back to the size the tests work at, so the steps after the pictures do not run in the
    // last, smallest window.
    window->resize(1024, 700);
    settle();
  }

  // With `scrolledTo`, the page scrolled down to that widget of its body.
  void shots(const QString& stem, const QString& scrolledTo = {}) {
    for (const QSize& size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
      window->resize(size);
      settle();
      // The scrolling is done again for each size, since a new width changes the layout and with
      // it the place of the widget. The target is looked up each time too, as the page may have
      // been built anew.
      if (!scrolledTo.isEmpty()) {
        QWidget* target = gold()->findChild<QWidget*>(scrolledTo);
        ASSERT_NE(target, nullptr) << scrolledTo.toStdString();
        gold()->scrollArea()->ensureWidgetVisible(target, 0, 0);
        settle();
      }
      shot(QStringLiteral("%1_%2x%3.png").arg(stem).arg(size.width()).arg(size.height()));
    }
    window->resize(1024, 700);
    settle();
  }

  // In this notation the sign counts westwards, so -14 puts the local clock fourteen hours ahead
  // of UTC. As a member of the fixture it is in force before the test body opens the shop and
  // stays for as long as the fixture lives.
  testing::LocalZone zone{"<+14>-14"};
};

// ---- Buying -------------------------------------------------------------------------

TEST_F(GoldTradeTest, AnOwnerBuysByKeyboardChecksThenSavesAndSeesThePurchaseOnTop) {
  // 02:00 on 3 March here, still 2 March in UTC.
  clock.set(UtcDateTime::parse(QStringLiteral("2026-03-02T12:00:00.000Z")));
  // Opened after the clock was set, so the records seeded here are stamped with that time as well.
  open();
  showTab(1);
  auto* newPurchaseButton = gold()->findChild<QPushButton*>(QStringLiteral("goldBuyingNewPurchase"));
  ASSERT_NE(newPurchaseButton, nullptr);
  EXPECT_EQ(newPurchaseButton->text(), QStringLiteral("New purchase"));
  newPurchaseButton->setFocus();
  // Space presses the focused button, which keeps this whole purchase on the keyboard.
  QTest::keyClick(newPurchaseButton, Qt::Key_Space);
  settle();
  // The pointer turns null when the dialog is destroyed. That is how the test sees, further down,
  // that the save closed it.
  QPointer<GoldBuyingDialog> dialog = qobject_cast<GoldBuyingDialog*>(gold()->openDialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->objectName(), QStringLiteral("gold_buying_transaction_compact_dialog"));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Buy Gold"));
  // The day offered is the local one. Taken from UTC it would read 2026-03-02.
  EXPECT_EQ(dialog->field(QStringLiteral("Date *"))->text(), QStringLiteral("2026-03-03"));
  EXPECT_EQ(dialog->paymentMode()->text(), QStringLiteral("CASH"));
  EXPECT_EQ(badgeLabels(dialog->protectionPanel()).mid(0, 2),
            (QStringList{"Preview amount before saving", "4 customers available"}));
  shotsWithDialog(QStringLiteral("gold_buying_dialog_empty"), dialog);

  // The first customer by the arrow key, then the figures with Enter
  // between the fields.
  pickByKeys(dialog->customerDropDown(), 0);
  // The first Down key chose the customer and filled in the code, which is why only the figures
  // are typed from here on.
  EXPECT_EQ(dialog->field(QStringLiteral("Customer code *"))->text(), QStringLiteral("C-001"));
  GoldTextField* weight = dialog->field(QStringLiteral("Weight in grams *"));
  weight->setFocus();
  // Types into whatever has the focus and lets Enter move on, so the calls below have to follow
  // the order of the fields: weight, particles, water, rate, amount paid. A field out of place
  // would receive another field's figure.
  const auto typeHere = [](const QString& text) {
    QWidget* field = QApplication::focusWidget();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (!text.isEmpty()) QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  };
  typeHere(QStringLiteral("12.5"));
  EXPECT_EQ(QApplication::focusWidget(), dialog->field(QStringLiteral("Dust/particles deduction")));
  typeHere(QStringLiteral("1"));
  typeHere(QStringLiteral("0.75"));
  typeHere(QStringLiteral("5400"));
  typeHere(QStringLiteral("100"));
  // Asserted, not just expected: if the focus were elsewhere, the next keys would overwrite the
  // wrong field. The date is passed with Enter alone and keeps the day it was given.
  ASSERT_EQ(QApplication::focusWidget(), dialog->field(QStringLiteral("Date *")));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  typeHere(QStringLiteral("R-100"));
  EXPECT_EQ(QApplication::focusWidget(), dialog->field(QStringLiteral("Opening customer balance")));

  dialog->checkButton()->setFocus();
  QTest::keyClick(dialog->checkButton(), Qt::Key_Space);
  settle();
  ASSERT_TRUE(dialog->preview().has_value()) << panelMessage(dialog).toStdString();
  const QStringList values = previewValues(dialog);
  // The nine positions are read by number below, so a shorter list has to end the test here.
  ASSERT_EQ(values.size(), 9);
  EXPECT_EQ(values.at(0), QStringLiteral("Customer gold purchase"));
  EXPECT_EQ(values.at(6), QStringLiteral("100.0"));
  EXPECT_TRUE(dialog->previewCurrent());
  EXPECT_TRUE(badgeLabels(dialog->protectionPanel()).contains("Amount preview is ready"));
  // A region that is not empty means that at least part of the panel is in view. The panel may lie
  // below the edge of the dialog's body before the check.
  EXPECT_FALSE(dialog->previewPanel()->visibleRegion().isEmpty())
      << "the body scrolls down to the outcome";
  shotsWithDialog(QStringLiteral("gold_buying_dialog_previewed"), dialog);

  clock.advanceSeconds(60);  // newest first
  dialog->saveButton()->setFocus();
  QTest::keyClick(dialog->saveButton(), Qt::Key_Space);
  settle();
  // Destroyed means saved: the refused saves in the other tests leave their dialog open.
  EXPECT_TRUE(dialog.isNull());
  const std::vector<GoldBuyingTransactionLocalRecord> buys =
      controller().findGoldBuyingTransactions({});
  // The purchase from the seed and the one just made. The new one is at the front because the
  // clock was moved on before saving.
  ASSERT_EQ(buys.size(), 2U);
  const GoldBuyingInput& saved = buys.front().draft.input();
  EXPECT_EQ(saved.legacyReceiptRefNo(), QStringLiteral("R-100"));
  // The local day survives the save, although the moment of saving is still 2 March in UTC.
  EXPECT_EQ(saved.transactionAtText(), QStringLiteral("2026-03-03"));
  EXPECT_EQ(saved.legacyPartyCode(), QStringLiteral("C-001"));
  EXPECT_EQ(saved.particleCount(), 1);
  // The amount shown before saving is the amount stored, as text, so the two cannot differ even in
  // rounding.
  EXPECT_EQ(values.at(5), buys.front().draft.calculation().amountDisplay());
  EXPECT_EQ(barText(), QStringLiteral("Buying saved: R-100 / ") +
                           buys.front().draft.calculation().amountDisplay() +
                           QStringLiteral(". Receipt options are ready."));
  // On top of the tab's list.
  auto* list = gold()->findChild<GoldBoundedRecordList*>(QStringLiteral("goldTradeRecordList"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->view()->count(), 2);
  // Tiles are made for what the list shows, so the first one is checked to exist before its badges
  // are read.
  ASSERT_NE(list->view()->tileAt(0), nullptr);
  EXPECT_TRUE(badgeLabels(list->view()->tileAt(0)).contains("R-100"));
  EXPECT_TRUE(badgeLabels(gold()).contains("Purchases 2"));
}

TEST_F(GoldTradeTest, OnlySpacingKeepsAPreviewCurrentAndAStalePreviewIsNotSaved) {
  open();
  QPointer<GoldBuyingDialog> dialog = newPurchase();
  ASSERT_NE(dialog, nullptr);
  fillPurchase(dialog, QStringLiteral("R-200"));
  clickButton(dialog->checkButton());
  // The cases below start from a current preview and return to it, so this has to hold before they
  // run.
  ASSERT_TRUE(dialog->previewCurrent()) << panelMessage(dialog).toStdString();

  struct Case {
    QString label;
    QString typed;
    QString was;
    bool current;
  };
  // The texts are compared after spaces at the ends and runs of spaces inside are evened out.
  // Beyond that a difference counts even when the value is equal: "1,500" is the same rate as
  // "1500" and still makes the preview stale, as does a note that has no effect on the amount.
  forEachCase<Case>(
      {{"Customer name *", " Kwame Boateng", "Kwame Boateng", true},
       {"Customer name *", "Kwame Boateng  ", "Kwame Boateng", true},
       {"Customer name *", "Kwame   Boateng", "Kwame Boateng", true},
       {"Receipt number *", " R-200 ", "R-200", true},
       {"Customer name *", "kwame Boateng", "Kwame Boateng", false},
       {"Weight in grams *", "12.6", "12.5", false},
       {"Buy rate *", "1,500", "1500", false},
       {"Note", "x", "", false}},
      [&](const Case& c) {
        SCOPED_TRACE(c.label.toStdString() + " <" + c.typed.toStdString() + ">");
        typeIntoGoldField(dialog->field(c.label), c.typed);
        EXPECT_EQ(dialog->previewCurrent(), c.current);
        // Typing the old text back makes the preview current again without a new check. The dialog
        // therefore compares with the texts that were checked and does not just remember that
        // something changed.
        typeIntoGoldField(dialog->field(c.label), c.was);
        EXPECT_TRUE(dialog->previewCurrent());
      });

  // The purchase type and the payment method are part of what was checked;
  // a type change draws the panels again.
  const int redraws = dialog->redrawCount();
  pickByKeys(dialog->typeDropDown(), 1);
  EXPECT_EQ(dialog->purchaseType(), GoldBuyingTransactionType::ordinaryCustomerGold);
  EXPECT_FALSE(dialog->previewCurrent());
  // Exactly one redraw: more would mean the panels are drawn repeatedly for one change, none that
  // they still show the former state.
  EXPECT_EQ(dialog->redrawCount(), redraws + 1);
  EXPECT_TRUE(dialog->preview().has_value()) << "the stale preview stays on screen";
  EXPECT_TRUE(badgeLabels(dialog->protectionPanel()).contains("Preview amount before saving"));
  pickByKeys(dialog->typeDropDown(), 0);
  // The type follows the same rule as the texts: going back to the one that was checked brings the
  // preview back.
  EXPECT_TRUE(dialog->previewCurrent());
  pickByKeys(dialog->paymentMode()->dropDown(), 1);
  // Makes sure that the pick really moved to another method, since otherwise the next check would
  // say nothing about payment methods.
  EXPECT_NE(dialog->paymentMode()->text(), QStringLiteral("CASH"));
  EXPECT_FALSE(dialog->previewCurrent());

  clickButton(dialog->saveButton());
  EXPECT_FALSE(dialog.isNull());
  EXPECT_EQ(barText(),
            QStringLiteral("Fix Velmorant buying validation before saving: Preview the current Buy "
                           "Gold amount before saving. Field changes after preview require a new "
                           "preview."));
  // Still the one seeded purchase, so the refused save stored nothing, and the line after it shows
  // that the typed entries were kept.
  EXPECT_EQ(controller().findGoldBuyingTransactions({}).size(), 1U);
  EXPECT_EQ(dialog->field(QStringLiteral("Receipt number *"))->text(), QStringLiteral("R-200"));
}

TEST_F(GoldTradeTest, AFailedCheckSaysWhyAndLeavesNoPreview) {
  open();
  QPointer<GoldBuyingDialog> dialog = newPurchase();
  ASSERT_NE(dialog, nullptr);
  fillPurchase(dialog, QStringLiteral("R-300"));

  struct Case {
    QString label;
    QString typed;
    QString was;
    QString message;  // the start of the panel's message
  };
  // Two openings tell the causes apart. "Needs correction" comes with the form's wording for a
  // field that is empty or out of range; "failed" comes with what the calculation or the date
  // reading refused. For the impossible 30 February only the opening is compared, not the reason
  // after it.
  forEachCase<Case>(
      {{"Weight in grams *", "0", "12.5",
        "Buy Gold preview failed: grossWeightGrams: must be finite and greater than zero: 0.0"},
       {"Buy rate *", "0", "1500",
        "Buy Gold preview failed: rateAt23Carat: must be finite and greater than zero: 0.0"},
       {"Date *", "2026-02-30", "2026-03-02", "Buy Gold preview failed: "},
       {"Weight in grams *", "7750", "12.5",
        "Buy Gold preview failed: VB6 CalcWlbs display bucket overflow for value 1000.000; review "
        "before posting this transaction."},
       {"Amount paid *", "", "100",
        "Buy Gold preview needs correction: Amount paid is required and must be a valid "
        "number."},
       {"Dust/particles deduction", "-1", "0",
        "Buy Gold preview needs correction: Dust/particles deduction cannot be negative for this "
        "Velmorant record."}},
      [&](const Case& c) {
        SCOPED_TRACE(c.label.toStdString() + " <" + c.typed.toStdString() + ">");
        // One field is made wrong at a time and put right at the end of the case, so each message
        // has a single cause.
        typeIntoGoldField(dialog->field(c.label), c.typed);
        clickButton(dialog->checkButton());
        // A check that fails also takes away the preview of an earlier one, so no old amount stays
        // on screen next to the message.
        EXPECT_FALSE(dialog->preview().has_value());
        ASSERT_TRUE(dialog->previewMessage().has_value());
        EXPECT_TRUE(dialog->previewMessage()->startsWith(c.message))
            << dialog->previewMessage()->toStdString();
        EXPECT_EQ(panelMessage(dialog), *dialog->previewMessage());
        typeIntoGoldField(dialog->field(c.label), c.was);
      });
  // Brings one of the failures back for the pictures, as the cases above left the field in order.
  // The weight is emptied again a few lines on.
  typeIntoGoldField(dialog->field(QStringLiteral("Weight in grams *")), QStringLiteral("7750"));
  clickButton(dialog->checkButton());
  shotsWithDialog(QStringLiteral("gold_buying_dialog_failed"), dialog);

  // Blank and optional fields: blank optional figures count as 0; the form's
  // messages come in its order, the save shows two and counts the rest.
  typeIntoGoldField(dialog->field(QStringLiteral("Customer code *")), {});
  typeIntoGoldField(dialog->field(QStringLiteral("Customer name *")), {});
  typeIntoGoldField(dialog->field(QStringLiteral("Weight in grams *")), {});
  typeIntoGoldField(dialog->field(QStringLiteral("Gold grams")), {});
  clickButton(dialog->checkButton());
  // Three required fields are empty and give three messages. The gold grams were emptied too but
  // are optional, so they add none.
  EXPECT_EQ(dialog->previewMessage(),
            QStringLiteral("Buy Gold preview needs correction: Customer code is required before "
                           "this Velmorant record can be saved. Customer name is required before "
                           "this Velmorant record can be saved. Weight in grams is required and "
                           "must be a valid number."));
  clickButton(dialog->saveButton());
  // The bar has room for the first two messages and counts the others: three less two gives "+1
  // more". The panel above shows them in full.
  EXPECT_EQ(barText(),
            QStringLiteral("Fix Velmorant buying validation before saving: Customer code is "
                           "required before this Velmorant record can be saved. Customer name is "
                           "required before this Velmorant record can be saved. +1 more "
                           "issue(s)."));
  EXPECT_FALSE(dialog.isNull());
  EXPECT_EQ(controller().findGoldBuyingTransactions({}).size(), 1U);
}

// A wrong water reading (too high for the weight) gives figures below zero:
// the preview shows them as the problem they are, and the save says so.
TEST_F(GoldTradeTest, FiguresBelowZeroShowAsAProblemAndTheSaveSaysWhy) {
  open();
  // Reads the problem as the panel shows it. Compared with previewProblem, it proves that the text
  // is not merely known to the dialog but also drawn.
  const auto problemOf = [](const GoldTradeDialog* dialog) {
    const auto* text =
        dialog->previewPanel()->findChild<ElidedLabel*>(QStringLiteral("goldTradePreviewProblem"));
    return text != nullptr ? text->text() : QString();
  };
  const QString tail = QStringLiteral(
      " must be above zero. The water deduction reading is too high for this weight: check it "
      "and the weight, then check the amount again.");

  QPointer<GoldBuyingDialog> buying = newPurchase();
  ASSERT_NE(buying, nullptr);
  fillPurchase(buying, QStringLiteral("R-600"));
  // A reading of 4.5 for 20 g, where 1.2 checks without a problem further down. The figures come
  // out negative but the calculation itself succeeds, so this is a preview with a problem and not
  // a failed check.
  typeIntoGoldField(buying->field(QStringLiteral("Weight in grams *")), QStringLiteral("20"));
  typeIntoGoldField(buying->field(QStringLiteral("Water deduction *")), QStringLiteral("4.5"));
  clickButton(buying->checkButton());
  ASSERT_TRUE(buying->preview().has_value());
  QStringList values = previewValues(buying);
  ASSERT_EQ(values.size(), 9);
  EXPECT_TRUE(values.at(3).startsWith(u'-')) << values.at(3).toStdString();
  EXPECT_TRUE(values.at(5).startsWith(u'-')) << values.at(5).toStdString();
  // Built from the two values on display, so the problem has to name them with the same digits and
  // sign as the preview rows.
  const QString problem = QStringLiteral("Pure gold ") + values.at(3) +
                          QStringLiteral(" and Amount payable ") + values.at(5) + tail;
  EXPECT_EQ(buying->previewProblem(), problem);
  EXPECT_EQ(problemOf(buying), problem);
  const StatusBadge* below = badgeOf(buying->previewPanel(), QStringLiteral("Figures below zero"));
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(below->tone(), StatusTone::danger);
  // The usual badge must be gone, not just joined by the other; both at once would give the
  // cashier two answers.
  EXPECT_EQ(badgeOf(buying->previewPanel(), QStringLiteral("Amount previewed")), nullptr);
  const StatusBadge* blocked = badgeOf(buying->protectionPanel(), QStringLiteral("Saving blocked"));
  ASSERT_NE(blocked, nullptr);
  EXPECT_EQ(blocked->tone(), StatusTone::danger);
  shotsWithDialog(QStringLiteral("gold_buying_dialog_below_zero"), buying);

  clickButton(buying->saveButton());
  EXPECT_FALSE(buying.isNull());
  // The preview is current here, so the refusal rests on the figures alone and repeats the panel's
  // text after the bar's usual opening.
  EXPECT_EQ(barText(), QStringLiteral("Fix Velmorant buying validation before saving: ") + problem);
  EXPECT_EQ(controller().findGoldBuyingTransactions({}).size(), 1U);
  // A right reading checks clean and saves.
  typeIntoGoldField(buying->field(QStringLiteral("Water deduction *")), QStringLiteral("1.2"));
  // Correcting the reading is not enough. The preview still belongs to the old figure, so the save
  // asks for a new check first.
  clickButton(buying->saveButton());
  EXPECT_TRUE(barText().endsWith(goldTradeStalePreviewMessage(QStringLiteral("Buy Gold"))));
  clickButton(buying->checkButton());
  // No value at all, not an empty text, stands for a preview without a problem.
  EXPECT_EQ(buying->previewProblem(), std::nullopt);
  EXPECT_EQ(problemOf(buying), QString());
  clock.advanceSeconds(60);
  clickButton(buying->saveButton());
  EXPECT_TRUE(buying.isNull()) << barText().toStdString();
  // The seeded purchase and this one; the refused attempts in between left no record.
  EXPECT_EQ(controller().findGoldBuyingTransactions({}).size(), 2U);

  // A sale the same: shown before any stock or capital check, never saved.
  QPointer<GoldSellingDialog> selling = newSale();
  ASSERT_NE(selling, nullptr);
  pickByKeys(selling->supplierDropDown(), 0);
  // 5 g is well within the stock and 1.2 is far too high a reading for it, so the figures below
  // zero are the reason for the refusal and not a shortage.
  fillSale(selling, QStringLiteral("5"), QStringLiteral("1.2"));
  clickButton(selling->checkButton());
  ASSERT_TRUE(selling->preview().has_value())
      << selling->previewMessage().value_or("").toStdString();
  values = previewValues(selling);
  ASSERT_EQ(values.size(), 9);
  // Same wording as for a purchase, but the amount goes by the name it has in a sale.
  EXPECT_EQ(selling->previewProblem(), QStringLiteral("Pure gold ") + values.at(3) +
                                           QStringLiteral(" and Sale amount ") + values.at(5) +
                                           tail);
  clickButton(selling->saveButton());
  EXPECT_FALSE(selling.isNull());
  EXPECT_EQ(barText(), QStringLiteral("Fix Velmorant selling validation before saving: ") +
                           *selling->previewProblem());
  EXPECT_TRUE(controller().findGoldSellingTransactions({}).empty());
}

TEST_F(GoldTradeTest, APickFillsTheCustomerWithItsCurrentBalanceAndALongCodeIsSavedWhole) {
  open();
  QPointer<GoldBuyingDialog> dialog = newPurchase();
  ASSERT_NE(dialog, nullptr);
  struct Case {
    int index;
    QString code;
    QString name;
    QString balance;
  };
  // C-001 sold the shop its stock: its balance is the one after that buy.
  const QString afterStockBuy = goldMoneyText(
      controller().findGoldBuyingTransactions({}).front().draft.customerBalanceAfter());
  // C-001 was created without a balance. If the balance after the purchase were 0 as well, the
  // first case below could not tell the carried balance from the stored one.
  EXPECT_NE(afterStockBuy, QStringLiteral("0"));
  // Balances are written without needless decimals: 2500 and 12.5 as they are, and 0 for a
  // customer who has none. The first row is the one whose balance comes from a trade and not from
  // the customer's own record.
  forEachCase<Case>({{0, "C-001", "Abena Owusu", afterStockBuy},
                     {1, "C-002", "Baaba Quaye", "2500"},
                     {2, "C-003", "Comfort Sarpong", "12.5"},
                     {3, kLongCode, "Dede Mensah", "0"}},
                    [&](const Case& c) {
                      SCOPED_TRACE(c.index);
                      // The drop-down walks on from the pick before, so the fields have to be
                      // replaced each time and must not keep an earlier customer's name or
                      // balance.
                      pickByKeys(dialog->customerDropDown(), c.index);
                      EXPECT_EQ(dialog->field(QStringLiteral("Customer code *"))->text(), c.code);
                      EXPECT_EQ(dialog->field(QStringLiteral("Customer name *"))->text(), c.name);
                      EXPECT_EQ(dialog->field(QStringLiteral("Opening customer balance"))->text(),
                                c.balance);
                    });
  // The 20-character code of the last pick, in a field where 12 may be typed.
  typeIntoGoldField(dialog->field(QStringLiteral("Weight in grams *")), QStringLiteral("12.5"));
  typeIntoGoldField(dialog->field(QStringLiteral("Water deduction *")), QStringLiteral("0.75"));
  // The amount paid is not typed. An emptied one is refused in another test, so that the check
  // passes here shows the field starts out with a usable figure.
  typeIntoGoldField(dialog->field(QStringLiteral("Buy rate *")), QStringLiteral("1500"));
  typeIntoGoldField(dialog->field(QStringLiteral("Receipt number *")), QStringLiteral("R-400"));
  clickButton(dialog->checkButton());
  clock.advanceSeconds(60);  // newest first
  clickButton(dialog->saveButton());
  ASSERT_TRUE(dialog.isNull()) << barText().toStdString();
  // Compares the code as stored, not as shown, so a cut to the field's typing limit would be
  // noticed. The record at the front is this one because the clock was moved on first.
  EXPECT_EQ(controller().findGoldBuyingTransactions({}).front().draft.input().legacyPartyCode(),
            kLongCode);
}

TEST_F(GoldTradeTest, AReceiptNumberUsedBeforeIsRefusedAndASecondPressWaitsForTheFirst) {
  open();
  QPointer<GoldBuyingDialog> dialog = newPurchase();
  ASSERT_NE(dialog, nullptr);
  // The number of the purchase made with the seed. The check is about the amounts and passes; the
  // number is first looked up when the purchase is saved.
  fillPurchase(dialog, QStringLiteral("R-STOCK"));
  clickButton(dialog->checkButton());
  ASSERT_TRUE(dialog->previewCurrent()) << "the check does not look at receipt numbers";
  clickButton(dialog->saveButton());
  EXPECT_FALSE(dialog.isNull());
  EXPECT_EQ(barText(), QStringLiteral("Fix Velmorant buying validation before saving: Velmorant "
                                      "buying RefNo already exists: R-STOCK"));
  // Still one record, so the refusal came before anything was written.
  EXPECT_EQ(controller().findGoldBuyingTransactions({}).size(), 1U);

  // Another letter case is another number. The save's notification leads
  // back into the dialog with a second press: it waits for the first, which
  // closed the dialog, and stores nothing more.
  typeIntoGoldField(dialog->field(QStringLiteral("Receipt number *")), QStringLiteral("r-stock"));
  // Changing the number made the preview stale, so it has to be checked again before the save can
  // be tried.
  clickButton(dialog->checkButton());
  int pressesDuringSave = 0;
  // The dialog is the context of the connection, so Qt drops it when the dialog is destroyed and
  // the function cannot run with a null pointer. The click runs at once, inside the controller's
  // signal, while the first save is still on its way.
  const QMetaObject::Connection again =
      QObject::connect(&controller(), &VelmorantController::changed, dialog, [&] {
        ++pressesDuringSave;
        dialog->saveButton()->click();
      });
  clickButton(dialog->saveButton());
  QObject::disconnect(again);
  // Without at least one such press the count of records below would prove nothing about a double
  // save.
  EXPECT_GE(pressesDuringSave, 1);
  EXPECT_TRUE(dialog.isNull());
  // The seeded purchase and one more: the second press added nothing, and r-stock was accepted
  // next to R-STOCK.
  EXPECT_EQ(controller().findGoldBuyingTransactions({}).size(), 2U);
  EXPECT_TRUE(barText().startsWith(QStringLiteral("Buying saved: r-stock / "))) << barText().toStdString();
}

// The disk fails the sync of the purchase's commit: it may be in the file
// the restart finds, so the dialog says so in place of a refusal, and after
// the restart the purchase is there once.
TEST_F(GoldTradeTest,
       APurchaseTheDiskFailedToSaveIsToldAsPossiblySavedAndIsThereOnceAfterARestart) {
  // Set up before the shop is opened, so that the shop's files are reached through it. Being the
  // first local, it is also destroyed last, after the restarted shop at the end of the test.
  testing::FaultyVfs vfs;
  open();
  QPointer<GoldBuyingDialog> dialog = newPurchase();
  ASSERT_NE(dialog, nullptr);
  fillPurchase(dialog, QStringLiteral("R-2001"));
  clickButton(dialog->checkButton());
  ASSERT_TRUE(dialog->previewCurrent());

  // Armed only now, after the seeding and the check, so that the failure meets the purchase's own
  // write.
  vfs.arm({.call = testing::FaultyVfs::Call::sync, .resultCode = SQLITE_IOERR_FSYNC});
  clickButton(dialog->saveButton());
  // Exactly one failure shows that the save reached the disk and was hit. With none, the rest
  // would describe an ordinary save.
  ASSERT_EQ(vfs.failures(), 1);
  ASSERT_FALSE(dialog.isNull());
  // The text stands in the dialog itself and claims neither success nor refusal, since a failed
  // sync leaves open whether the record is in the file.
  EXPECT_EQ(dialog->messageText(),
            QStringLiteral("The disk failed while this buying record was being saved. It may "
                           "have been saved: restart Velmorant and look for it before saving it "
                           "again."));
  EXPECT_EQ(dialog->messageTone(), StatusTone::danger);
  EXPECT_FALSE(dialog->saveButton()->isEnabled()) << "nothing invites a second save";
  shotsWithDialog(QStringLiteral("gold_buying_outcome_unknown"), dialog);

  dialog->reject();
  // The window goes before the shop is started again, so the new start reads the files and not
  // what the old one still held. The failure is switched off next, or the restart could run into
  // it.
  window.reset();
  vfs.disarm();
  const auto restarted = start(freshTerminal());
  std::size_t found = 0;
  // Counts the matches and does not stop at the first, because a purchase stored twice would be as
  // wrong as one that is lost.
  for (const auto& buy : restarted->findGoldBuyingTransactions({})) {
    if (buy.draft.input().legacyReceiptRefNo() == QStringLiteral("R-2001")) ++found;
  }
  EXPECT_EQ(found, 1u);
}

TEST_F(GoldTradeTest, ACashierSeesTheTabsLockedAndIsRefusedOnSave) {
  open();
  // The owner seeds the shop first and the cashier signs in afterwards, since the cashier may not
  // save purchases.
  signInWith(kCashierPin);
  showTab(1);
  EXPECT_FALSE(
      gold()->findChild<QPushButton*>(QStringLiteral("goldBuyingNewPurchase"))->isEnabled());
  const StatusBadge* locked = badgeOf(gold(), QStringLiteral("Save locked"));
  ASSERT_NE(locked, nullptr);
  EXPECT_EQ(locked->tone(), StatusTone::warning);
  // Finds a summary row by its label and gives null if there is none. It returns the row and not
  // its value, because both value and tone are checked.
  auto rowValue = [this](const QString& label) -> const GoldSummaryRow* {
    for (const GoldSummaryRow* row : gold()->findChildren<GoldSummaryRow*>()) {
      if (row->label() == label) return row;
    }
    return nullptr;
  };
  ASSERT_NE(rowValue(QStringLiteral("Receipt path")), nullptr);
  EXPECT_EQ(rowValue(QStringLiteral("Receipt path"))->value(), QStringLiteral("Locked"));
  EXPECT_EQ(rowValue(QStringLiteral("Receipt path"))->tone(), StatusTone::warning);
  shots(QStringLiteral("gold_buying_tab_cashier"));
  showTab(2);
  EXPECT_FALSE(gold()->findChild<QPushButton*>(QStringLiteral("goldSellingNewSale"))->isEnabled());
  ASSERT_NE(badgeOf(gold(), QStringLiteral("Stock locked")), nullptr);
  EXPECT_EQ(badgeOf(gold(), QStringLiteral("Stock locked"))->tone(), StatusTone::warning);
  ASSERT_NE(rowValue(QStringLiteral("Stock check")), nullptr);
  EXPECT_EQ(rowValue(QStringLiteral("Stock check"))->value(), QStringLiteral("Locked"));

  // The dashboard still opens the dialog; the controller refuses the save.
  openGoldBuyingDialog(*gold());
  // The tab's button is disabled, so the dialog was opened by the function itself. This proves
  // that the refusal does not depend on the button.
  settle();
  QPointer<GoldBuyingDialog> dialog = qobject_cast<GoldBuyingDialog*>(gold()->openDialog());
  ASSERT_NE(dialog, nullptr);
  fillPurchase(dialog, QStringLiteral("R-500"));
  // The check is open to a cashier. The message that follows is about the permission and not about
  // a missing preview, so the check went through.
  clickButton(dialog->checkButton());
  clickButton(dialog->saveButton());
  EXPECT_FALSE(dialog.isNull());
  EXPECT_EQ(barText(), QStringLiteral("Fix Velmorant buying validation before saving: Velmorant "
                                      "buying save requires Product edit permission"));
  // The record count is the real proof: the controller stopped the purchase, not just the screen.
  EXPECT_EQ(controller().findGoldBuyingTransactions({}).size(), 1U);
}

// ---- Selling ------------------------------------------------------------------------

TEST_F(GoldTradeTest, ASaleBeforeAnyPurchaseOrCapitalIsBlockedAndLeavesNoPreview) {
  // The suppliers are there but neither purchase nor capital, so the sale meets all three reasons
  // together.
  open(/*seed=*/true, /*purchase=*/false);
  QPointer<GoldSellingDialog> dialog = newSale();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->objectName(), QStringLiteral("gold_selling_transaction_compact_dialog"));
  shotsWithDialog(QStringLiteral("gold_selling_dialog_empty"), dialog);
  pickByKeys(dialog->supplierDropDown(), 0);
  fillSale(dialog, QStringLiteral("5"), QStringLiteral("0.3"));
  // Both counters are read just before the click, so what they gain comes from the check alone.
  const int builds = gold()->buildCount();
  const int redraws = dialog->redrawCount();
  clickButton(dialog->checkButton());
  // A blocked sale leaves no preview, although its figures could be calculated. Without one the
  // later save cannot get as far as storing it.
  EXPECT_FALSE(dialog->preview().has_value());
  EXPECT_EQ(dialog->previewMessage(),
            QStringLiteral("Cannot save selling before at least one buying inventory source row "
                           "exists. Requested WGrms 5.000 exceeds available observed stock 0.000. "
                           "Capital state is not initialized before selling."));
  // The check told the page behind, which refreshed; the dialog drew itself once.
  EXPECT_TRUE(controller().statusMessage().startsWith(
      QStringLiteral("Velmorant selling stock/capital validation blocked: ")));
  // The page may refresh more than once, so only a rise is asked for. The dialog's own redraw is
  // held to exactly one, in spite of the refresh behind it.
  EXPECT_GT(gold()->buildCount(), builds);
  EXPECT_EQ(dialog->redrawCount(), redraws + 1);
  shotsWithDialog(QStringLiteral("gold_selling_dialog_failed"), dialog);
  // The message wraps whole in its panel at the narrowest window.
  window->resize(800, 600);
  settle();
  const auto* message =
      dialog->previewPanel()->findChild<ElidedLabel*>(QStringLiteral("goldTradePreviewMessage"));
  ASSERT_NE(message, nullptr);
  // A label shorter than its wrapped text needs would cut the last lines off, so its height is
  // compared with what the text takes at this width.
  EXPECT_GE(message->height(), message->heightForWidth(message->width()));
  window->resize(1024, 700);
  settle();

  clickButton(dialog->saveButton());
  // The save asks for a preview and does not repeat the reasons of the blocked check, since a
  // missing preview is what it meets first.
  EXPECT_EQ(barText(),
            QStringLiteral("Fix Velmorant selling validation before saving: Preview the current "
                           "Sell Gold amount before saving. Field changes after preview require a "
                           "new preview."));
  EXPECT_FALSE(dialog.isNull());
  EXPECT_TRUE(controller().findGoldSellingTransactions({}).empty());
}

TEST_F(GoldTradeTest, AnOwnerSellsToASupplierAndStockSoldMeanwhileBlocksTheSave) {
  open();
  QPointer<GoldSellingDialog> dialog = newSale();
  ASSERT_NE(dialog, nullptr);
  // One supplier from the seed; the wording does not change with the number.
  EXPECT_TRUE(badgeLabels(dialog->protectionPanel()).contains("1 suppliers available"));
  pickByKeys(dialog->supplierDropDown(), 0);
  EXPECT_EQ(dialog->field(QStringLiteral("Supplier code *"))->text(), QStringLiteral("S-010"));
  EXPECT_EQ(dialog->field(QStringLiteral("Opening supplier balance"))->text(),
            QStringLiteral("2500"));
  fillSale(dialog, QStringLiteral("10"), QStringLiteral("0.6"));

  // An emptied amount is refused as missing and is not taken as 0. It is filled in again
  // afterwards so that the next check can pass.
  typeIntoGoldField(dialog->field(QStringLiteral("Amount received *")), {});
  clickButton(dialog->checkButton());
  EXPECT_EQ(dialog->previewMessage(),
            QStringLiteral("Sell Gold preview needs correction: Amount received is required and "
                           "must be a valid number."));
  typeIntoGoldField(dialog->field(QStringLiteral("Amount received *")), QStringLiteral("200"));

  // The supplier's balance after: the opening balance plus the sale for a
  // supplier sale, the sale less the money received for an ordinary one.
  clickButton(dialog->checkButton());
  ASSERT_TRUE(dialog->previewCurrent()) << dialog->previewMessage().value_or(QString()).toStdString();
  QStringList values = previewValues(dialog);
  ASSERT_EQ(values.size(), 9);
  EXPECT_EQ(values.at(0), QStringLiteral("Supplier gold sale"));
  EXPECT_EQ(values.at(6), QStringLiteral("200.0"));
  // The opening balance of 2500 plus the sale. The 200 received are left out of it for this type,
  // which is the difference from the ordinary sale below.
  EXPECT_DOUBLE_EQ(goldParseAmountDisplay(values.at(8)),
                   2500 + goldParseAmountDisplay(values.at(5)));
  pickByKeys(dialog->typeDropDown(), 1);
  // A new type makes the preview stale, so the values have to be checked and read again.
  clickButton(dialog->checkButton());
  values = previewValues(dialog);
  ASSERT_EQ(values.size(), 9);
  EXPECT_EQ(values.at(0), QStringLiteral("Ordinary supplier gold sale"));
  // Here the opening 2500 plays no part and the 200 are taken off. The figures are read back from
  // rounded texts, so the comparison allows a cent.
  EXPECT_NEAR(goldParseAmountDisplay(values.at(8)), goldParseAmountDisplay(values.at(5)) - 200,
              0.01);
  shotsWithDialog(QStringLiteral("gold_selling_dialog_previewed"), dialog);

  // Another till sells 10 g of the 12.5 between the check and the save.
  controller().recordGoldSellingTransaction(
      {.supplierCode = QStringLiteral("S-010"),
       .supplierName = QStringLiteral("Kumasi Refiners"),
       .transactionAtText = QStringLiteral("2026-03-02"),
       .paymentMode = QStringLiteral("CASH"),
       .grossWeightGrams = 10,
       .waterDeduction = 0.6,
       .sellRate = 5600,
       .transferOrPaymentAmount = 0});
  settle();
  // The preview is still current, as no field was touched. The stock is looked at again when
  // saving: 12.5 - 10 leaves 2.5, which does not cover another 10.
  clickButton(dialog->saveButton());
  EXPECT_FALSE(dialog.isNull());
  EXPECT_EQ(barText(), QStringLiteral("Fix Velmorant selling validation before saving: Requested "
                                      "WGrms 10.000 exceeds available observed stock 2.500."));
  // The one sale is the other till's; the refused one was not stored.
  EXPECT_EQ(controller().findGoldSellingTransactions({}).size(), 1U);
  EXPECT_TRUE(dialog->preview().has_value()) << "the preview is left as it was";

  // What is left can be sold.
  fillSale(dialog, QStringLiteral("2"), QStringLiteral("0.12"));
  // 2 g fits in the 2.5 g that are left. The earlier preview was made for 10 g, so a new check is
  // needed after the change.
  clickButton(dialog->checkButton());
  clock.advanceSeconds(60);  // newest first
  clickButton(dialog->saveButton());
  ASSERT_TRUE(dialog.isNull()) << barText().toStdString();
  const std::vector<GoldSellingTransactionLocalRecord> sales =
      controller().findGoldSellingTransactions({});
  ASSERT_EQ(sales.size(), 2U);
  // The clock was moved on, so the sale from the dialog comes before the other till's. Its type is
  // still the ordinary one picked further up.
  EXPECT_EQ(sales.front().draft.input().grossWeightGrams(), 2);
  EXPECT_EQ(sales.front().draft.input().transactionType(),
            GoldSellingTransactionType::ordinarySupplierGold);
  EXPECT_EQ(barText(), QStringLiteral("Selling saved: S-010 / ") +
                           sales.front().draft.calculation().amountDisplay() +
                           QStringLiteral(". Receipt options are ready."));
  EXPECT_TRUE(badgeLabels(gold()).contains("Sales 2"));
}

// ---- Balances that carry -----------------------------------------------------------------

// What a party's tile in the customers or suppliers tab shows: its balance
// and its last activity.
QStringList partyTileFigures(VelmorantNavigationPage* gold, const QString& name) {
  // Looks the tile up by its accessible name, which is the party's name, and returns its figures
  // without the credit limit. A missing screen or tile gives an empty list, so the comparison in
  // the test fails with a readable difference instead of a crash.
  const auto* screen = gold->findChild<GoldPartyDirectoryScreen*>();
  if (screen == nullptr || screen->list() == nullptr) return {};
  for (int i = 0; i < screen->list()->view()->count(); ++i) {
    QWidget* tile = screen->list()->view()->tileAt(i);
    if (tile == nullptr || tile->accessibleName() != name) continue;
    QStringList figures;
    for (const GoldRecordStat& stat : tile->findChild<GoldRecordStatStrip*>()->stats()) {
      if (stat.label != QStringLiteral("Credit limit")) figures << stat.value;
    }
    return figures;
  }
  return {};
}

TEST_F(GoldTradeTest, EachTradeAndPaymentStartsFromThePartysBalanceAfterItsLastOne) {
  // Fixes the start of the day; each trade and payment below then moves the clock on by a minute.
  // They share one date, so those minutes are what tells their order.
  clock.set(UtcDateTime::parse(QStringLiteral("2026-03-02T12:00:00.000Z")));
  open(/*seed=*/false);
  VelmorantController& shop = controller();
  shop.upsertGoldCustomerMaster({.legacyCustomerCode = QStringLiteral("K-100"),
                                 .displayName = QStringLiteral("Kwame Mensah"),
                                 .legacyBalanceAmount = 150});
  // A second customer, who does no trade: the directory reads both in one go.
  shop.upsertGoldCustomerMaster({.legacyCustomerCode = QStringLiteral("Y-200"),
                                 .displayName = QStringLiteral("Yaw Darko"),
                                 .legacyBalanceAmount = 40});
  shop.upsertGoldSupplierMaster({.legacySupplierCode = QStringLiteral("S-100"),
                                 .displayName = QStringLiteral("Golden Refiners"),
                                 .legacyBalanceAmount = 1000});
  // The sales further down need capital that has been set up; the stock for them comes from the
  // purchases made first.
  shop.recordGoldCapitalMovement({.movementType = GoldCapitalMovementType::initialization,
                                  .movementDateText = QStringLiteral("2026-03-01"),
                                  .legacyYear = 2026,
                                  .initialCapitalAmount = 100000});
  settle();

  // A day at the counter, every trade and payment dated the 2nd. A
  // purchase first: Kwame starts from the 150 he was created with.
  const auto buy = [&](const QString& date, const QString& receipt, const QString& paid,
                       const QString& opening) -> double {
    // ASSERT cannot be used in a function that returns a value, so a missing dialog is noted with
    // EXPECT and the function returns early. The caller then asks HasFailure whether to go on.
    QPointer<GoldBuyingDialog> dialog = newPurchase();
    EXPECT_NE(dialog, nullptr);
    if (dialog == nullptr) return 0;
    pickByKeys(dialog->customerDropDown(), 0);
    // The balance that the pick put into the field is compared with the one the caller worked out
    // from the step before. This is the link between one trade and the next.
    EXPECT_EQ(dialog->field(QStringLiteral("Opening customer balance"))->text(), opening);
    typeIntoGoldField(dialog->field(QStringLiteral("Weight in grams *")), QStringLiteral("20"));
    typeIntoGoldField(dialog->field(QStringLiteral("Water deduction *")), QStringLiteral("1.2"));
    typeIntoGoldField(dialog->field(QStringLiteral("Buy rate *")), QStringLiteral("5400"));
    typeIntoGoldField(dialog->field(QStringLiteral("Amount paid *")), paid);
    typeIntoGoldField(dialog->field(QStringLiteral("Date *")), date);
    typeIntoGoldField(dialog->field(QStringLiteral("Receipt number *")), receipt);
    clickButton(dialog->checkButton());
    // Position 8 is the customer's balance after the purchase. value() gives an empty text if the
    // preview is missing, where at() would stop the program.
    const QString after = previewValues(dialog).value(8);
    clock.advanceSeconds(60);
    clickButton(dialog->saveButton());
    EXPECT_TRUE(dialog.isNull()) << barText().toStdString();
    const GoldBuyingTransactionDraft saved =
        controller().findGoldBuyingTransactions({}).front().draft;
    // Checks the stored record as well as the field, so the balance shown when the customer was
    // picked is the one the purchase was calculated from.
    EXPECT_EQ(saved.input().openingCustomerBalance(), goldNumberValue(opening));
    EXPECT_EQ(saved.customerBalanceAfterText(), after) << "what the preview said";
    return saved.customerBalanceAfter();
  };
  // The same for a sale of 5 g, returning the supplier's balance after it. Two of them take 10 g,
  // which the purchase made before covers.
  const auto sell = [&](const QString& date, const QString& opening) -> double {
    QPointer<GoldSellingDialog> dialog = newSale();
    EXPECT_NE(dialog, nullptr);
    if (dialog == nullptr) return 0;
    pickByKeys(dialog->supplierDropDown(), 0);
    EXPECT_EQ(dialog->field(QStringLiteral("Opening supplier balance"))->text(), opening);
    fillSale(dialog, QStringLiteral("5"), QStringLiteral("0.3"));
    typeIntoGoldField(dialog->field(QStringLiteral("Date *")), date);
    clickButton(dialog->checkButton());
    clock.advanceSeconds(60);
    clickButton(dialog->saveButton());
    EXPECT_TRUE(dialog.isNull()) << barText().toStdString();
    return controller().findGoldSellingTransactions({}).front().draft.supplierBalanceAfter();
  };

  // The balance after this purchase is returned and not written out in the test, so the chain
  // holds whatever the calculation gives.
  const double firstBuy = buy(QStringLiteral("2026-03-02"), QStringLiteral("R-1"),
                              QStringLiteral("6000"), QStringLiteral("150"));
  // Later steps build on the returned balance. If the first purchase went wrong, their failures
  // would only hide the cause.
  ASSERT_FALSE(HasFailure());

  // His payment, taken after it, starts from the balance after that
  // purchase.
  showTab(5);
  clickButton(gold()->findChild<QPushButton*>(QStringLiteral("goldPaymentCustomerButton")));
  QPointer<GoldAccountMovementDialog> payment =
      qobject_cast<GoldAccountMovementDialog*>(gold()->openDialog());
  ASSERT_NE(payment, nullptr);
  pickByKeys(payment->partyDropDown(), 0);
  // The payment dialog finds the balance left by a purchase, so trades and payments share one
  // running balance for a customer.
  EXPECT_EQ(payment->openingBalanceField()->text(), goldMoneyText(firstBuy));
  typeIntoGoldField(payment->amountField(), QStringLiteral("192"));
  typeIntoGoldField(payment->dateField(), QStringLiteral("2026-03-02"));
  clock.advanceSeconds(60);
  clickButton(payment->saveButton());
  ASSERT_TRUE(payment.isNull()) << barText().toStdString();
  const double afterPayment = controller().goldAccountMovements().front().draft.balanceAfter();
  // A payment from the customer lowers the balance by its amount.
  EXPECT_DOUBLE_EQ(afterPayment, firstBuy - 192);

  // A second purchase starts from the balance after the payment, taken
  // later the same day; sales to the supplier carry the same way.
  const double secondBuy = buy(QStringLiteral("2026-03-02"), QStringLiteral("R-2"),
                               QStringLiteral("1000"), goldMoneyText(afterPayment));
  // The first sale starts from the 1000 the supplier was created with, the second from what the
  // first one left.
  const double firstSale = sell(QStringLiteral("2026-03-02"), QStringLiteral("1000"));
  const double secondSale = sell(QStringLiteral("2026-03-02"), goldMoneyText(firstSale));
  ASSERT_FALSE(HasFailure());
  // If a sale did not move the balance, starting from the old one and starting from the carried
  // one would look alike, and the check of the second sale would prove nothing.
  EXPECT_NE(secondSale, firstSale);

  // The directories show the balance after each party's latest event and
  // its day; their totals are those balances.
  showTab(3);
  // The balance is that after the second purchase, the last of three events on the same day, so
  // the date alone cannot have decided which event is the latest.
  EXPECT_EQ(partyTileFigures(gold(), QStringLiteral("Kwame Mensah")),
            (QStringList{goldNullableAmount(secondBuy), QStringLiteral("2026-03-02")}));
  const auto* customers = gold()->findChild<GoldPartyDirectoryScreen*>();
  ASSERT_NE(customers, nullptr);
  // Without a trade the balance falls back to the one stored with the customer, and the day is
  // replaced by a wording.
  EXPECT_EQ(partyTileFigures(gold(), QStringLiteral("Yaw Darko")),
            (QStringList{QStringLiteral("40.00"), QStringLiteral("No activity")}));
  // The total adds a carried balance and a stored one. Using the stored balances for both would
  // give 150 + 40.
  EXPECT_EQ(customers->quickCounts().at(4)->label(),
            QStringLiteral("Balance ") + goldNullableAmount(secondBuy + 40));
  MessageBar::of(gold())->dismiss();  // the last sale's message, over the tile
  shots(QStringLiteral("gold_customer_directory_carried_balance"), QStringLiteral("goldPartyTile"));
  showTab(4);
  // Suppliers are treated the same way: the tile shows the balance after the second sale, not the
  // first.
  EXPECT_EQ(partyTileFigures(gold(), QStringLiteral("Golden Refiners")),
            (QStringList{goldNullableAmount(secondSale), QStringLiteral("2026-03-02")}));

  // The balances report and the history tell the same balances.
  const VelmorantCustomerSupplierBalancesReport report =
      controller().buildGoldCustomerSupplierBalancesReport();
  // The report works out its totals apart from the directory, so both are compared with the same
  // expected sum.
  EXPECT_DOUBLE_EQ(report.customerBalanceTotal(), secondBuy + 40);
  EXPECT_DOUBLE_EQ(report.supplierBalanceTotal(), secondSale);
  QList<double> kwame;
  for (const GoldTransactionHistoryEntry& entry :
       controller().buildGoldTransactionHistoryPage(QStringLiteral("K-100")).rows) {
    kwame << entry.balanceAfter;
  }
  // Newest first: second purchase, payment, first purchase. Each row shows the balance after its
  // own event, so reading upwards gives the chain built above.
  EXPECT_EQ(kwame, (QList<double>{secondBuy, afterPayment, firstBuy}));
  QList<double> refiners;
  for (const GoldTransactionHistoryEntry& entry :
       controller().buildGoldTransactionHistoryPage(QStringLiteral("S-100")).rows) {
    refiners << entry.balanceAfter;
  }
  // Two sales in the same order, the later one first.
  EXPECT_EQ(refiners, (QList<double>{secondSale, firstSale}));
  // The stored masters keep the balances they were created with.
  EXPECT_EQ(controller().goldCustomerMasters().front().customer.legacyBalanceAmount(), 150);
  // Balances are worked out from the records and not written back. Changing the stored one would
  // count the trades twice, as it is where the chain begins.
  EXPECT_EQ(controller().goldSupplierMasters().front().supplier.legacyBalanceAmount(), 1000);
}

// ---- The rules of the two forms ---------------------------------------------------------

TEST(GoldTradeRules, BlankOptionalFiguresCountAsZeroAndFreeTextsGoTrimmedOrNot) {
  // Mixes the kinds of input that are treated differently: spaces around the code and the receipt
  // number, a comma in the weight, blank optional figures, a blank cheque number and a negative
  // opening balance.
  GoldBuyingFieldTexts buy{.customerCode = QStringLiteral(" C-1 "),
                           .customerName = QStringLiteral("Ama"),
                           .weightGrams = QStringLiteral("1,250.5"),
                           .particles = QString(),
                           .waterDeduction = QStringLiteral("0.75"),
                           .buyRate = QStringLiteral("5400"),
                           .date = QStringLiteral("2026-03-03"),
                           .receiptNumber = QStringLiteral(" R-1 "),
                           .openingBalance = QStringLiteral("-20"),
                           .chequeNo = QStringLiteral("   "),
                           .recipient = QStringLiteral(" Kofi "),
                           .goldGrams = QStringLiteral(" ")};
  // The messages are joined into the failure output, so an unexpected one can be read there.
  EXPECT_TRUE(validateRequiredGoldBuyingFields(buy).isEmpty())
      << validateRequiredGoldBuyingFields(buy).join(u'|').toStdString();
  // The form for saving passes code and receipt number on as typed. The draft for the preview,
  // checked at the end of this part, already carries the trimmed code.
  const GoldBuyingTransactionForm form =
      goldBuyingSaveForm(GoldBuyingTransactionType::customerGold, buy);
  EXPECT_EQ(form.customerCode, QStringLiteral(" C-1 ")) << "the controller trims it";
  EXPECT_EQ(form.receiptReference, QStringLiteral(" R-1 "));
  // The comma is a thousands separator: "1,250.5" is 1250.5.
  EXPECT_EQ(form.grossWeightGrams, 1250.5);
  EXPECT_EQ(form.particleCount, 0);
  EXPECT_EQ(form.goldGramsSnapshot, 0);
  // An opening balance may be below zero, unlike the particles or the original cost, which are
  // refused when negative.
  EXPECT_EQ(form.openingCustomerBalance, -20);
  // A free text of spaces becomes no value, while one with content is trimmed, as the recipient
  // shows. An empty cheque number is therefore not stored as text.
  EXPECT_EQ(form.chequeNo, std::nullopt);
  EXPECT_EQ(form.recipient, QStringLiteral("Kofi"));
  EXPECT_EQ(form.description, std::nullopt);
  EXPECT_EQ(buildGoldBuyingPreviewDraft(GoldBuyingTransactionType::customerGold, buy)
                .input()
                .legacyPartyCode(),
            QStringLiteral("C-1"));

  GoldSellingFieldTexts sale{.supplierCode = QStringLiteral("S-1"),
                             .supplierName = QStringLiteral("Refiners"),
                             .weightGrams = QStringLiteral("10"),
                             .waterDeduction = QStringLiteral("0.6"),
                             .sellRate = QStringLiteral("5,600"),
                             .date = QStringLiteral("2026-03-03")};
  // A blank original cost stays without a value, unlike the blank figures of a purchase that
  // become 0. A cost of 0 would say that the gold cost nothing.
  EXPECT_EQ(buildGoldSellingPreviewDraft(GoldSellingTransactionType::supplierGold, sale)
                .input()
                .amountBoughtForProfit(),
            std::nullopt);
  sale.originalBuyingCost = QStringLiteral("1,000");
  const GoldSellingTransactionDraft draft =
      buildGoldSellingPreviewDraft(GoldSellingTransactionType::ordinarySupplierGold, sale);
  // The sale's form is made from the checked draft together with the texts, so type and rate come
  // from what was calculated: "5,600" has already become 5600.
  const GoldSellingTransactionForm saleForm = goldSellingSaveForm(draft, sale);
  EXPECT_EQ(saleForm.transactionType, GoldSellingTransactionType::ordinarySupplierGold);
  EXPECT_EQ(saleForm.sellRate, 5600);
  EXPECT_EQ(saleForm.amountBoughtForProfit, 1000);
  // Optional does not mean unchecked: once a cost is given it must not be negative, and it gives
  // exactly one message.
  sale.originalBuyingCost = QStringLiteral("-1");
  EXPECT_EQ(validateRequiredGoldSellingFields(sale),
            QStringList{"Original buying cost cannot be negative for this Velmorant record."});
}

// ---- The tabs ---------------------------------------------------------------------------

TEST(GoldTradeTotals, CountTheListedRecordsAndReadAmountDisplaysWithoutCommas) {
  EXPECT_EQ(goldTradeTotals({}), (GoldTradeTotals{0, 0, 0}));
  // A display that cannot be read adds 0 to the value, but its record is still counted and its
  // second figure still summed: three records, 1234.50 + 100 and 10 + 5 + 0.25.
  EXPECT_EQ(goldTradeTotals({{"1,234.50", 10}, {"unreadable", 5}, {"100", 0.25}}),
            (GoldTradeTotals{3, 1334.5, 15.25}));
}

TEST_F(GoldTradeTest, TheTabsShowTheNewestTwentyFiveWithTheirTotalsOrAnEmptyState) {
  open(/*seed=*/false);
  showTab(1);
  EXPECT_NE(gold()->findChild<EmptyStateView*>(QStringLiteral("goldTradeEmptyState")), nullptr);
  struct BadgeCase {
    QString label;
    StatusTone tone;
  };
  // Checks label and tone together. The ASSERT leaves only the case at hand, so the other badges
  // are still tried, and the output lists the badges that were found.
  const auto expectBadges = [this](const std::vector<BadgeCase>& cases) {
    forEachCase<BadgeCase>(cases, [this](const BadgeCase& c) {
      const StatusBadge* badge = badgeOf(gold(), c.label);
      ASSERT_NE(badge, nullptr) << c.label.toStdString() << " among "
                                << badgeLabels(gold()).join(u'|').toStdString();
      EXPECT_EQ(badge->tone(), c.tone) << c.label.toStdString();
    });
  };
  // Ctrl+F reaches the tab's search.
  gold()->tabFocusTarget()->setFocus();
  // The shortcut is sent to whatever has the focus, so the focus is first put into the tab. From
  // another part of the window the keys might not reach this tab's search.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
  settle();
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("gold_buying_search_field"));
  expectBadges({{"Purchases 0", StatusTone::neutral},
                {"Purchase value 0.00", StatusTone::neutral},
                {"Paid out 0.00", StatusTone::neutral},
                {"Save ready", StatusTone::success},
                {"0 customers", StatusTone::neutral}});
  QStringList rows;
  for (const GoldSummaryRow* row : gold()->findChildren<GoldSummaryRow*>()) rows << row->value();
  // The summary rows in their order on an empty tab: count, value, money paid and whether saving
  // is possible.
  EXPECT_EQ(rows, (QStringList{"0", "0.00", "0.00", "Ready"}));
  shots(QStringLiteral("gold_buying_tab_empty"));
  showTab(2);
  EXPECT_NE(gold()->findChild<EmptyStateView*>(QStringLiteral("goldTradeEmptyState")), nullptr);
  expectBadges({{"Sales 0", StatusTone::neutral}, {"Stock ready", StatusTone::success}});
  shots(QStringLiteral("gold_selling_tab_empty"));

  // Forty purchases, paying 1 to 40: the tab lists and totals the newest 25.
  controller().recordGoldCapitalMovement({.movementType = GoldCapitalMovementType::initialization,
                                          .movementDateText = QStringLiteral("2026-03-01"),
                                          .legacyYear = 2026,
                                          .initialCapitalAmount = 50000});
  // The receipt numbers are padded to three digits, R-001 to R-040. The amount paid equals the
  // running number, so the total shows exactly which purchases were added up.
  for (int i = 1; i <= 40; ++i) {
    controller().recordGoldBuyingTransaction(
        buyOf(QStringLiteral("R-%1").arg(i, 3, 10, QLatin1Char('0')), 10 + i, i));
    // The purchases share one date, so a minute between them is what makes R-040 the newest.
    clock.advanceSeconds(60);
  }
  // The three sales take 5, 10 and 15 g and receive 100, 200 and 300. The second has no original
  // cost, for the tile that is looked at near the end.
  for (int i = 1; i <= 3; ++i) {
    controller().recordGoldSellingTransaction(
        {.supplierCode = QStringLiteral("S-01%1").arg(i),
         .supplierName = QStringLiteral("Kumasi Refiners"),
         .transactionAtText = QStringLiteral("2026-03-02"),
         .paymentMode = QStringLiteral("CHEQUE"),
         .chequeNo = QStringLiteral("CHQ-7%1").arg(i),
         .grossWeightGrams = 5.0 * i,
         .waterDeduction = 0.3 * i,
         .sellRate = 5600,
         .transferOrPaymentAmount = 100.0 * i,
         .amountBoughtForProfit = i == 2 ? std::optional<double>() : 900.0 * i});
    clock.advanceSeconds(60);
  }
  showTab(1);
  auto* list = gold()->findChild<GoldBoundedRecordList*>(QStringLiteral("goldTradeRecordList"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->view()->count(), 25);
  double value = 0;
  // The value is summed from a search without conditions and has to equal the tab's total, so that
  // search covers the same 25 purchases as the list.
  for (const GoldBuyingTransactionLocalRecord& record :
       controller().findGoldBuyingTransactions({})) {
    value += goldParseAmountDisplay(record.draft.calculation().amountDisplay());
  }
  // The newest 25 paid 16 to 40, which adds up to 700. All forty would give 820, so the badge
  // follows the list and not the whole store.
  expectBadges({{"Purchases 25", StatusTone::info},
                {"Purchase value " + goldNullableAmount(value), StatusTone::info},
                {"Paid out 700.00", StatusTone::info}});
  ASSERT_NE(list->view()->tileAt(0), nullptr);
  // The first tile is the last purchase recorded, which shows that the limit cuts off the oldest
  // and not the newest.
  EXPECT_TRUE(badgeLabels(list->view()->tileAt(0)).contains("R-040"));
  shots(QStringLiteral("gold_buying_tab_full"));
  shots(QStringLiteral("gold_buying_tab_list"), QStringLiteral("goldTradeRecordList"));

  // The summary stands beside the list from 1080 wide, under it below.
  auto* columns = gold()->findChild<GoldWorkflowColumns*>();
  ASSERT_NE(columns, nullptr);
  // The two widths on either side of the switch: 1080 still counts as wide, 1079 no longer does.
  for (const int wanted : {1080, 1079}) {
    window->resize(1400, 800);
    settle();
    // The box is narrower than the window by an amount that the layout decides, so the window is
    // changed by the difference until the box fits. Four rounds are the limit, because a resize
    // can shift the layout again; the ASSERT after them catches a width that was not reached.
    for (int round = 0; round < 4 && columns->box()->width() != wanted; ++round) {
      window->resize(window->width() + wanted - columns->box()->width(), 800);
      settle();
    }
    ASSERT_EQ(columns->box()->width(), wanted);
    EXPECT_EQ(columns->box()->isWide(), wanted == 1080);
    const auto* main = gold()->findChild<QWidget*>(QStringLiteral("goldTradeMainCard"));
    const auto* summary = gold()->findChild<QWidget*>(QStringLiteral("goldTradeSummary"));
    // Both tops are measured from the same widget, so they can be compared. The summary lies lower
    // than the list only when the columns are stacked; side by side it does not.
    EXPECT_EQ(summary->mapTo(columns, QPoint()).y() > main->mapTo(columns, QPoint()).y(),
              wanted == 1079);
  }
  window->resize(1024, 700);
  settle();

  showTab(2);
  // 100 + 200 + 300 received. The three sales are below the limit of 25, so they are all counted.
  expectBadges({{"Sales 3", StatusTone::info},
                {"Received 600.00", StatusTone::info}});
  // Looked up again because the list found earlier belongs to the buying tab.
  list = gold()->findChild<GoldBoundedRecordList*>(QStringLiteral("goldTradeRecordList"));
  ASSERT_NE(list, nullptr);
  // With the newest first, position 1 is the second of the three sales, the one recorded without
  // an original cost.
  QWidget* middle = list->view()->tileAt(1);
  ASSERT_NE(middle, nullptr);
  bool noCost = false;
  for (const ElidedLabel* label : middle->findChildren<ElidedLabel*>()) {
    // A missing cost is shown as a dash. An amount of 0.00 would read like a real cost and make
    // the profit look wrong.
    noCost = noCost || label->text() == QStringLiteral("Original buying cost: \u2014");
  }
  EXPECT_TRUE(noCost);
  shots(QStringLiteral("gold_selling_tab_full"));
  shots(QStringLiteral("gold_selling_tab_list"), QStringLiteral("goldTradeRecordList"));
}

}  // namespace
}  // namespace velmorant
