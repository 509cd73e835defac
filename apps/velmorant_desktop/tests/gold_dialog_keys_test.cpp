// The gold page's dialogs in the program's window at 1366 x 768, driven by
// keys, wheel and clicks as a shopkeeper drives them: Enter moves from
// field to field and from the last one runs the dialog's check or save, so
// a filled form is never thrown away and the keyboard never lands on
// "Cancel"; a refusal leaves the dialog once it is put right; a figure cut
// on its decimal point reads in the refusal as in the preview, without the
// point; and the wheel scrolls a form without changing the drop-down under
// the pointer.

#include "features/common/outlined_drop_down.h"
#include "features/gold/gold_account_movement_dialog.h"
#include "features/gold/gold_buying_dialog.h"
#include "features/gold/gold_form_kit.h"
#include "features/gold/gold_money_dialogs.h"
#include "features/gold/gold_party_dialog.h"
#include "features/gold/gold_selling_dialog.h"
#include "features/gold/gold_trade_dialog.h"
#include "features/gold/gold_trade_openers.h"
#include "features/gold/velmorant_navigation_page.h"

#include "data_local/gold/gold_transaction_local_record.h"
#include "design_system/widgets/elided_label.h"
#include "gold_dialog_probe.h"
#include "shell_window_fixture.h"
#include "support/table_cases.h"
#include "support/wheel_turn.h"
#include "widget_probes.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>

#include <functional>
#include <tuple>

namespace velmorant {
namespace {

using testing::settle;

// Replaces what a field holds, by keys, as a person selecting it all and
// typing.
void retypeByKeys(QLineEdit* field, const QString& text) {
  ASSERT_NE(field, nullptr);
  field->setFocus(Qt::TabFocusReason);
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Backspace);
  if (!text.isEmpty()) QTest::keyClicks(field, text);
}

void pressEnterIn(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QTest::keyClick(widget, Qt::Key_Return);
  settle();
}

void clickOn(QPushButton* button) {
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
  QTest::mouseClick(button, Qt::LeftButton);
  settle();
}

// The value a trade dialog's preview shows in the row labelled `label`.
QString previewRow(const GoldTradeDialog* dialog, const QString& label) {
  for (const ElidedLabel* value : dialog->previewPanel()->findChildren<ElidedLabel*>(
           QStringLiteral("goldTradePreviewValue"))) {
    if (value->accessibleName() == label) return value->text();
  }
  return QStringLiteral("<none>");
}

// A figure cut on its decimal point: "-529. and".
bool hasBarePoint(const QString& text) {
  static const QRegularExpression bare(QStringLiteral("\\d\\.\\s"));
  return bare.match(text).hasMatch();
}

class GoldDialogKeysTest : public testing::ShellWindowTest {
 protected:
  // The shop set up by its owner, the window open at 1366 x 768 with the
  // owner signed in; with `stock`, opening capital and 12.5 g bought.
  void openShop(bool stock) {
    clock.set(UtcDateTime::parse(QStringLiteral("2026-03-02T12:30:00.000Z")));
    setUpShop(freshTerminal());
    openWindow(freshTerminal());
    window->resize(1366, 768);
    settle();
    ASSERT_TRUE(controller().authenticateByPin(kOwnerPin))
        << controller().statusMessage().toStdString();
    settle();
    ASSERT_NE(gold(), nullptr) << page->currentScreenKey().toStdString();
    if (!stock) return;
    controller().recordGoldCapitalMovement({.movementType = GoldCapitalMovementType::initialization,
                                            .movementDateText = QStringLiteral("2026-03-01"),
                                            .legacyMonthLabel = QStringLiteral("March"),
                                            .legacyYear = 2026,
                                            .initialCapitalAmount = 50000});
    controller().recordGoldBuyingTransaction({.customerCode = QStringLiteral("C-001"),
                                              .customerName = QStringLiteral("Abena Owusu"),
                                              .receiptReference = QStringLiteral("R-STOCK"),
                                              .transactionAtText = QStringLiteral("2026-03-02"),
                                              .paymentMode = QStringLiteral("CASH"),
                                              .grossWeightGrams = 12.5,
                                              .particleCount = 1,
                                              .waterDeduction = 0.75,
                                              .buyRate = 5400,
                                              .transferOrPaymentAmount = 100});
    settle();
  }

  VelmorantNavigationPage* gold() const {
    return qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
  }

  void showTab(int tab) {
    page->selectVelmorantRouteFromTab(tab);
    settle();
    ASSERT_EQ(gold()->tab(), tab);
  }

  GoldDialog* shownDialog() const { return qobject_cast<GoldDialog*>(gold()->openDialog()); }

  QPushButton* pageButton(const char* name) const {
    return gold()->findChild<QPushButton*>(QString::fromLatin1(name));
  }

  void shotOf(GoldDialog* dialog, const QString& stem) {
    settle();
    testing::saveShotWithDialogInPlace(window.get(), dialog,
                                       stem + QStringLiteral("_1366x768.png"));
  }
};

// The inputs of a dialog in the order Tab visits them, from the first,
// leaving out those no one types into (read-only).
QList<QWidget*> inputsInTabOrder(GoldDialog* dialog) {
  const QList<QWidget*> labelled = dialog->labelledInputs();
  QList<QWidget*> order;
  if (labelled.isEmpty()) return order;
  QWidget* first = labelled.front();
  first->setFocus(Qt::TabFocusReason);
  settle(1);
  for (int step = 0; step < 200; ++step) {
    QWidget* now = QApplication::focusWidget();
    if (now == nullptr || (step > 0 && now == first)) break;
    const auto* line = qobject_cast<QLineEdit*>(now);
    if (labelled.contains(now) && !order.contains(now) &&
        (line == nullptr || !line->isReadOnly())) {
      order << now;
    }
    QTest::keyClick(now, Qt::Key_Tab);
  }
  return order;
}

// Every form of the gold page: Enter walks its fields in the order Tab
// does and never gives the keyboard to a button; from the last field it
// runs the dialog's check or save: with the form left as it opened that is
// refused in the dialog, still open, nothing stored, or (a form that can be
// saved as it opens) saved. No button takes Enter for having the focus on
// the way.
TEST_F(GoldDialogKeysTest, EnterWalksEveryGoldFormAndFromTheLastFieldRunsItsMainAction) {
  openShop(false);
  struct Case {
    QString name;
    std::function<void(VelmorantNavigationPage&)> opener;
  };
  const auto stored = [this] {
    return controller().goldCustomerMasters().size() + controller().goldSupplierMasters().size() +
           controller().findGoldBuyingTransactions({}).size() +
           controller().findGoldSellingTransactions({}).size() +
           controller().findGoldAccountMovements({}).size() +
           controller().findGoldExpenses({}).size() +
           (controller().latestGoldCapitalState().has_value() ? 1u : 0u) +
           controller().goldExpenseCategories().size();
  };
  testing::forEachCase<Case>(
      {{"add_customer", [](auto& gold) { openGoldCustomerDialog(gold); }},
       {"add_supplier", [](auto& gold) { openGoldSupplierDialog(gold); }},
       {"record_payment", [](auto& gold) { openGoldAccountMovementDialog(gold); }},
       {"capital_movement", [](auto& gold) { openGoldCapitalMovementDialog(gold); }},
       {"add_expense", [](auto& gold) { openGoldExpenseDialog(gold); }},
       {"add_expense_category", [](auto& gold) { openGoldExpenseCategoryDialog(gold); }},
       {"buy_gold", [](auto& gold) { openGoldBuyingDialog(gold); }},
       {"sell_gold", [](auto& gold) { openGoldSellingDialog(gold); }}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name.toStdString());
        c.opener(*gold());
        settle();
        QPointer<GoldDialog> dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
          EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
        }
        const QList<QWidget*> order = inputsInTabOrder(dialog);
        ASSERT_GE(order.size(), 2);
        order.front()->setFocus(Qt::TabFocusReason);
        for (qsizetype i = 0; i + 1 < order.size(); ++i) {
          pressEnterIn(order.at(i));
          ASSERT_FALSE(dialog.isNull());
          EXPECT_EQ(QApplication::focusWidget(), order.at(i + 1))
              << "after field " << i << " of " << order.size();
          EXPECT_TRUE(dialog->messageText().isEmpty()) << "nothing ran before the last field";
          if (QApplication::focusWidget() != order.at(i + 1)) order.at(i + 1)->setFocus();
        }
        const std::size_t before = stored();
        pressEnterIn(order.back());
        if (dialog.isNull() || !dialog->isVisible()) {
          // The form as it opened can be saved (an opening capital of 0):
          // closed, it was saved.
          EXPECT_EQ(stored(), before + 1) << "Enter never closes an unsaved form: "
                                          << testing::shownGoldMessage(gold()).toStdString();
          return;
        }
        EXPECT_EQ(qobject_cast<QPushButton*>(QApplication::focusWidget()), nullptr);
        if (auto* trade = qobject_cast<GoldTradeDialog*>(dialog.data())) {
          EXPECT_TRUE(trade->previewMessage().has_value()) << "the amount was checked";
        } else {
          EXPECT_TRUE(dialog->messageText().startsWith(QStringLiteral("Fix Velmorant")))
              << dialog->messageText().toStdString();
        }
        // Once more: the form is still there and still refused.
        pressEnterIn(QApplication::focusWidget());
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(stored(), before);
        if (c.name == QStringLiteral("sell_gold")) {
          shotOf(dialog, QStringLiteral("gold_keys_sell_empty_enter"));
        }
        dialog->reject();
        settle();
      });
}

// Sell Gold → New sale, filled by keys, Enter in "Original buying cost":
// the amount is checked with the keyboard still in the field; Enter again
// saves the sale.
TEST_F(GoldDialogKeysTest, ANewSaleFilledByKeysIsCheckedThenSavedByEnterFromItsLastField) {
  openShop(true);
  showTab(2);
  clickOn(pageButton("goldSellingNewSale"));
  QPointer<GoldSellingDialog> dialog = qobject_cast<GoldSellingDialog*>(gold()->openDialog());
  ASSERT_NE(dialog, nullptr);
  for (const auto& [label, text] :
       QList<std::pair<QString, QString>>{{"Supplier code *", "S-081"},
                                          {"Supplier name *", "Kumasi Refiners"},
                                          {"Weight in grams *", "3"},
                                          {"Water deduction *", "0.17"},
                                          {"Sell rate *", "5200"},
                                          {"Amount received *", "0"},
                                          {"Original buying cost", "2000"}}) {
    retypeByKeys(dialog->field(label), text);
  }
  GoldTextField* last = dialog->field(QStringLiteral("Original buying cost"));
  ASSERT_EQ(QApplication::focusWidget(), last);
  pressEnterIn(last);
  ASSERT_FALSE(dialog.isNull());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), last) << "the keyboard stays on a visible field";
  ASSERT_TRUE(dialog->preview().has_value())
      << dialog->previewMessage().value_or(QString()).toStdString();
  EXPECT_TRUE(dialog->previewCurrent());
  EXPECT_FALSE(dialog->previewProblem().has_value());
  EXPECT_TRUE(controller().findGoldSellingTransactions({}).empty());
  shotOf(dialog, QStringLiteral("gold_keys_sell_checked_by_enter"));

  pressEnterIn(QApplication::focusWidget());
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
  const auto sales = controller().findGoldSellingTransactions({});
  ASSERT_EQ(sales.size(), 1u);
  EXPECT_EQ(sales.front().draft.input().legacySupplierCode(), QStringLiteral("S-081"));
  EXPECT_TRUE(testing::shownGoldMessage(gold()).startsWith(QStringLiteral("Selling saved: ")))
      << testing::shownGoldMessage(gold()).toStdString();
}

// Add expense category: "Transport", Tab, "TRN", Enter saves it.
TEST_F(GoldDialogKeysTest, AnExpenseCategoryTypedWithTabAndEnterIsSaved) {
  openShop(false);
  showTab(6);
  clickOn(pageButton("goldAddExpenseCategoryButton"));
  QPointer<GoldExpenseCategoryDialog> dialog =
      qobject_cast<GoldExpenseCategoryDialog*>(gold()->openDialog());
  ASSERT_NE(dialog, nullptr);
  dialog->nameField()->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Transport"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), dialog->codeField());
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("TRN"));
  shotOf(dialog, QStringLiteral("gold_keys_expense_category_filled"));
  pressEnterIn(QApplication::focusWidget());
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
  const auto categories = controller().goldExpenseCategories();
  ASSERT_EQ(categories.size(), 1u);
  EXPECT_EQ(categories.front().category.categoryName(), QStringLiteral("Transport"));
  EXPECT_EQ(categories.front().category.legacyCategoryCode(), QStringLiteral("TRN"));
  EXPECT_EQ(testing::shownGoldMessage(gold()),
            QStringLiteral("Expense category created: Transport"));
}

// Buy Gold: the refusal of figures below zero reads its figures as the
// preview does, and leaves once a check gives good figures; a refusal for a
// stale preview leaves after a fresh check; a refusal about fields leaves
// as the person edits the fields it names, one message at a time.
TEST_F(GoldDialogKeysTest, ABuyGoldRefusalLeavesOnceItIsPutRight) {
  openShop(true);
  showTab(1);
  clickOn(pageButton("goldBuyingNewPurchase"));
  QPointer<GoldBuyingDialog> dialog = qobject_cast<GoldBuyingDialog*>(gold()->openDialog());
  ASSERT_NE(dialog, nullptr);
  const auto field = [&dialog](const char* label) {
    return dialog->field(QString::fromLatin1(label));
  };
  for (const auto& [label, text] :
       QList<std::pair<const char*, QString>>{{"Customer code *", "C-081"},
                                              {"Customer name *", "Yaw Darko"},
                                              {"Weight in grams *", "10.5"},
                                              {"Water deduction *", "11"},
                                              {"Buy rate *", "5000"},
                                              {"Amount paid *", "0"},
                                              {"Receipt number *", "R-081"}}) {
    retypeByKeys(field(label), text);
  }
  clickOn(dialog->checkButton());
  ASSERT_TRUE(dialog->previewProblem().has_value());
  clickOn(dialog->saveButton());
  const QString refusal = dialog->messageText();
  const QString pure = previewRow(dialog, QStringLiteral("Pure gold"));
  const QString payable = previewRow(dialog, QStringLiteral("Amount payable"));
  EXPECT_TRUE(refusal.contains(QStringLiteral("Pure gold ") + pure +
                               QStringLiteral(" and Amount payable ") + payable +
                               QStringLiteral(" must be above zero.")))
      << refusal.toStdString() << " / " << pure.toStdString() << " / " << payable.toStdString();
  EXPECT_FALSE(hasBarePoint(refusal)) << refusal.toStdString();
  EXPECT_FALSE(pure.endsWith(u'.')) << pure.toStdString();
  EXPECT_TRUE(dialog->messageBand()->isVisible());
  shotOf(dialog, QStringLiteral("gold_keys_buy_refused_below_zero"));

  // The water put right and the amount checked: the refusal has gone.
  retypeByKeys(field("Water deduction *"), QStringLiteral("0.6"));
  clickOn(dialog->checkButton());
  ASSERT_TRUE(dialog->preview().has_value());
  EXPECT_FALSE(dialog->previewProblem().has_value());
  EXPECT_EQ(previewRow(dialog, QStringLiteral("Amount payable")), QStringLiteral("6192"));
  EXPECT_TRUE(
      testing::badgeLabels(dialog->previewPanel()).contains(QStringLiteral("Amount previewed")));
  EXPECT_TRUE(dialog->messageText().isEmpty()) << dialog->messageText().toStdString();
  EXPECT_FALSE(dialog->messageBand()->isVisible());
  shotOf(dialog, QStringLiteral("gold_keys_buy_refusal_cleared_by_check"));

  // A field changed after the check: saving asks for a fresh preview, which
  // clears it.
  retypeByKeys(field("Buy rate *"), QStringLiteral("5100"));
  clickOn(dialog->saveButton());
  EXPECT_TRUE(
      dialog->messageText().contains(goldTradeStalePreviewMessage(QStringLiteral("Buy Gold"))))
      << dialog->messageText().toStdString();
  clickOn(dialog->checkButton());
  EXPECT_TRUE(dialog->messageText().isEmpty()) << dialog->messageText().toStdString();

  // Two fields refused: editing one leaves the other's message, editing
  // the other clears the band, with no check in between.
  retypeByKeys(field("Weight in grams *"), QStringLiteral("abc"));
  retypeByKeys(field("Buy rate *"), QStringLiteral("xyz"));
  clickOn(dialog->saveButton());
  ASSERT_TRUE(dialog->messageText().contains(QStringLiteral("Weight in grams must be")))
      << dialog->messageText().toStdString();
  ASSERT_TRUE(dialog->messageText().contains(QStringLiteral("Buy rate must be")));
  QTest::keyClick(field("Water deduction *"), Qt::Key_0);  // a field it does not name
  EXPECT_TRUE(dialog->messageText().contains(QStringLiteral("Weight in grams must be")));
  retypeByKeys(field("Weight in grams *"), QStringLiteral("10.5"));
  EXPECT_FALSE(dialog->messageText().contains(QStringLiteral("Weight in grams")))
      << dialog->messageText().toStdString();
  EXPECT_TRUE(dialog->messageText().startsWith(
      QStringLiteral("Fix Velmorant buying validation before saving: Buy rate must be")))
      << dialog->messageText().toStdString();
  shotOf(dialog, QStringLiteral("gold_keys_buy_refusal_one_left"));
  retypeByKeys(field("Buy rate *"), QStringLiteral("5000"));
  EXPECT_TRUE(dialog->messageText().isEmpty()) << dialog->messageText().toStdString();
  EXPECT_FALSE(dialog->messageBand()->isVisible());

  // Put right, the purchase is checked and saved by Enter from its last
  // field.
  retypeByKeys(field("Water deduction *"), QStringLiteral("0.6"));
  QList<QWidget*> order = inputsInTabOrder(dialog);
  ASSERT_FALSE(order.isEmpty());
  order.back()->setFocus(Qt::TabFocusReason);
  pressEnterIn(order.back());
  ASSERT_FALSE(dialog.isNull());
  EXPECT_TRUE(dialog->previewCurrent());
  EXPECT_EQ(controller().findGoldBuyingTransactions(QStringLiteral("R-081")).size(), 0u);
  pressEnterIn(QApplication::focusWidget());
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
  EXPECT_EQ(controller().findGoldBuyingTransactions(QStringLiteral("R-081")).size(), 1u);
}

// The scroll area `widget` lies in, nearest first.
QScrollArea* scrollAreaAround(QWidget* widget) {
  for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(up)) return area;
  }
  return nullptr;
}

// Buy Gold, customer C002 chosen, the keyboard in "Weight in grams": the
// wheel turned over "Select customer", then over "Payment method", scrolls
// the form and changes neither choice nor the customer's code, name and
// opening balance. Given the keyboard, the drop-down takes the wheel.
TEST_F(GoldDialogKeysTest, TheWheelOverADropDownWithoutTheKeyboardScrollsTheFormAndChangesNothing) {
  openShop(false);
  for (const auto& [code, name, balance] :
       QList<std::tuple<QString, QString, double>>{{"C001", "Abena Owusu", 120},
                                                   {"C002", "Kwame Asante", 250},
                                                   {"C003", "Yaw Darko", 0}}) {
    controller().upsertGoldCustomerMaster(
        {.legacyCustomerCode = code, .displayName = name, .legacyBalanceAmount = balance});
  }
  showTab(1);
  clickOn(pageButton("goldBuyingNewPurchase"));
  QPointer<GoldBuyingDialog> dialog = qobject_cast<GoldBuyingDialog*>(gold()->openDialog());
  ASSERT_NE(dialog, nullptr);
  OutlinedDropDown* customer = dialog->customerDropDown();
  OutlinedDropDown* payment = dialog->paymentMode()->dropDown();
  customer->setFocus(Qt::TabFocusReason);
  QTest::keyClick(customer, Qt::Key_Down);
  QTest::keyClick(customer, Qt::Key_Down);
  settle();
  ASSERT_TRUE(customer->currentText().startsWith(QStringLiteral("C002")))
      << customer->currentText().toStdString();
  GoldTextField* weight = dialog->field(QStringLiteral("Weight in grams *"));
  QTest::mouseClick(weight, Qt::LeftButton);
  settle();
  ASSERT_EQ(QApplication::focusWidget(), weight);
  const auto customerFields = [&dialog] {
    QStringList texts;
    for (const char* label : {"Customer code *", "Customer name *", "Opening customer balance"}) {
      GoldTextField* field = dialog->field(QString::fromLatin1(label));
      texts << (field != nullptr ? field->text() : QStringLiteral("<none>"));
    }
    return texts;
  };
  const QStringList chosen = customerFields();
  ASSERT_EQ(chosen.at(0), QStringLiteral("C002"));
  ASSERT_EQ(chosen.at(1), QStringLiteral("Kwame Asante"));
  const QString paymentBefore = payment->currentText();
  QScrollArea* area = scrollAreaAround(customer);
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(scrollAreaAround(payment), area);
  QScrollBar* bar = area->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the form needs scrolling at 1366 x 768";

  struct Case {
    const char* name;
    OutlinedDropDown* dropDown;
  };
  testing::forEachCase<Case>(
      {{"select customer", customer}, {"payment method", payment}}, [&](const Case& c) {
        SCOPED_TRACE(c.name);
        bar->setValue(0);
        area->ensureWidgetVisible(c.dropDown, 0, 0);
        settle();
        ASSERT_TRUE(testing::shownWhole(c.dropDown));
        ASSERT_LT(bar->value(), bar->maximum());
        const int before = bar->value();
        testing::turnWheelOver(c.dropDown, -1);
        settle();
        EXPECT_GT(bar->value(), before) << "the form scrolled";
        EXPECT_TRUE(customer->currentText().startsWith(QStringLiteral("C002")))
            << customer->currentText().toStdString();
        EXPECT_EQ(customerFields(), chosen);
        EXPECT_EQ(payment->currentText(), paymentBefore);
        EXPECT_EQ(QApplication::focusWidget(), weight) << "the wheel took no keyboard";
      });
  for (const QSize& size : testing::screenSizes()) {
    window->resize(size);
    settle();
    testing::saveShotWithDialogInPlace(
        window.get(), dialog,
        QStringLiteral("gold_wheel_buy_scrolled_%1.png").arg(testing::sizeText(size)));
  }
  window->resize(1366, 768);
  settle();

  // With the keyboard on "Select customer" the wheel moves its choice on.
  bar->setValue(0);
  area->ensureWidgetVisible(customer, 0, 0);
  customer->setFocus(Qt::TabFocusReason);
  settle();
  const int before = bar->value();
  testing::turnWheelOver(customer, -1);
  settle();
  EXPECT_TRUE(customer->currentText().startsWith(QStringLiteral("C003")))
      << customer->currentText().toStdString();
  EXPECT_EQ(customerFields().at(0), QStringLiteral("C003"));
  EXPECT_EQ(bar->value(), before);
  dialog->reject();
  settle();
}

}  // namespace
}  // namespace velmorant
