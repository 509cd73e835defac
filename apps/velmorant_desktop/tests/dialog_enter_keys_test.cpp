// Enter in the program's dialogs outside the gold page, one table of them,
// each opened over a window of 1366 x 768 and driven by keys: no button
// takes Enter for having the focus on the way, Enter in a field moves to
// the next field (or, where the dialog saves on Enter from any field, runs
// its main action), from the last field it runs the main action, and it
// never closes a dialog unsaved nor leaves the keyboard on "Cancel". (The
// gold page's dialogs: gold_dialog_keys_test.)

#include "design_system/widgets/app_text_field.h"
#include "features/common/dialog_enter_keys.h"
#include "features/common/date_picker_dialog.h"
#include "features/protection/protection_actions.h"
#include "features/reports/close_shift_dialog.h"
#include "features/reports/report_range_picker.h"
#include "features/sell/cart_line_quantity_dialog.h"
#include "features/sell/clear_cart_confirmation_dialog.h"
#include "features/sell/customer_editor_dialog.h"
#include "features/sell/mobile_money_reference_dialog.h"
#include "features/sell/quick_sale_dialog.h"
#include "features/setup/system_settings_restore_dialog.h"
#include "features/staff/shift_dialogs.h"
#include "features/staff/staff_member_dialog.h"
#include "features/stock/category_management_page.h"
#include "features/stock/product_editor_dialog.h"
#include "features/stock/stock_adjust_dialog.h"

#include "support/table_cases.h"
#include "widget_probes.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest/QTest>

#include <functional>
#include <memory>

namespace velmorant {
namespace {

using testing::settle;

// The test uses this to choose which checks apply. With noField it stops after looking at the
// buttons. The other two differ in what they expect before the last field: movesOn wants the focus
// on the following field and no main action yet, submits wants one more main action per field.
enum class EnterRule {
  // Enter moves to the next field; from the last it runs the main action.
  movesOn,
  // Enter in any field runs the main action.
  submits,
  // No field: only the buttons are looked at.
  noField,
};

// One row of the table. A row without ownEnter has every one-line field walked.
struct KeyedDialogCase {
  const char* name;
  // Must return a dialog made with new, since the test sets WA_DeleteOnClose on it, and should
  // give it the host as parent.
  std::function<QDialog*(QWidget* host)> make;
  EnterRule rule;
  // Fields whose Enter the dialog keeps for itself (left out of the walk).
  std::function<QList<QWidget*>(QDialog*)> ownEnter{};
};

// Counts a control once. Editable combo boxes and spin boxes hold a QLineEdit of their own, which
// sits in the focus chain beside them, so a line edit whose parent is such a box is turned down
// here and the box itself is accepted below. Read-only line edits don't count.
bool isOneLineField(QWidget* widget) {
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    QWidget* holder = line->parentWidget();
    return qobject_cast<QComboBox*>(holder) == nullptr &&
           qobject_cast<QAbstractSpinBox*>(holder) == nullptr && !line->isReadOnly();
  }
  return qobject_cast<QComboBox*>(widget) != nullptr ||
         qobject_cast<QAbstractSpinBox*>(widget) != nullptr;
}

// Kept apart from the one-line fields because in these Enter may belong to the text. The Enter
// walk skips them, but they keep their place in the tab order.
bool isManyLineField(QWidget* widget) {
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return !plain->isReadOnly();
  if (auto* rich = qobject_cast<QTextEdit*>(widget)) return !rich->isReadOnly();
  return false;
}

// The fields of the dialog in the order Tab visits them (the focus chain).
QList<QWidget*> fieldsInTabOrder(QDialog* dialog) {
  QList<QWidget*> fields;
  // The focus chain is a ring, so the walk ends on coming back to the dialog.
  for (QWidget* widget = dialog->nextInFocusChain(); widget != nullptr && widget != dialog;
       widget = widget->nextInFocusChain()) {
    // The chain can pass through widgets of another window, such as a popup, hence the window
    // check. The policy is tested as a bit, so StrongFocus, which includes TabFocus, passes too.
    if (widget->window() != dialog || !(widget->focusPolicy() & Qt::TabFocus)) continue;
    // isVisible() is false for all children of a dialog not yet shown, so call this after open(),
    // or the list comes back empty.
    if (!widget->isVisible() || !widget->isEnabled()) continue;
    if (isOneLineField(widget) || isManyLineField(widget)) fields << widget;
  }
  return fields;
}

// Gives nullptr when no button is the default; the caller then leaves out its checks on the main
// action.
QPushButton* defaultButtonOf(QDialog* dialog) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    if (button->isDefault()) return button;
  }
  return nullptr;
}

// Goes by the button's text, so a differently worded cancel button is not noticed. No focus at
// all, or focus on something other than a push button, gives false.
bool onCancel() {
  const auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
  return button != nullptr && button->text() == QStringLiteral("Cancel");
}

// Each test gets a fresh host. The dialogs are its children, so one still open when a test ends is
// destroyed with it.
class DialogEnterKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<QWidget>();
    host->resize(1366, 768);
    host->show();
    // QApplication::focusWidget() reports a widget of the active window, so without an active
    // window the focus checks would have nothing to look at.
    QApplication::setActiveWindow(host.get());
    settle();
  }

  std::unique_ptr<QWidget> host;
};

TEST_F(DialogEnterKeysTest, EnterInEveryDialogMovesOnOrRunsTheMainActionAndNeverCancels) {
  Product ring;
  ring.id = QStringLiteral("ring");
  ring.sku = QStringLiteral("RING-1");
  ring.name = QStringLiteral("Gold-plated ring");
  ring.categoryId = QStringLiteral("general");
  ring.unitPrice = 40;
  ring.stockOnHand = 3;
  const std::vector<Category> categories{
      {.id = QStringLiteral("general"), .name = QStringLiteral("General")}};
  const std::vector<UnitType> units{{.id = QStringLiteral("unit"), .name = QStringLiteral("unit")}};
  testing::forEachCase<KeyedDialogCase>(
      {{"category name",
        [](QWidget* host) {
          return new CatalogNameDialog({.title = QStringLiteral("Add category"),
                                        .label = QStringLiteral("Category name"),
                                        .hint = QStringLiteral("e.g. Rings"),
                                        .initialText = QString(),
                                        .requiredMessage = QStringLiteral("Name required.")},
                                       host);
        },
        EnterRule::movesOn},
       {"add customer",
        [](QWidget* host) {
          return new CustomerEditorDialog([](const CustomerDraft&) { return Customer{}; }, host);
        },
        EnterRule::movesOn},
       {"quick sale", [](QWidget* host) { return new QuickSaleDialog(host); }, EnterRule::movesOn},
       {"cart line quantity",
        [](QWidget* host) { return new CartLineQuantityDialog(QStringLiteral("Rice"), 3, host); },
        EnterRule::submits},
       {"mobile money", [](QWidget* host) { return new MobileMoneyReferenceDialog(8.5, host); },
        EnterRule::submits},
       {"open shift", [](QWidget* host) { return new OpenShiftDialog(host); }, EnterRule::movesOn},
       {"drawer movement", [](QWidget* host) { return new CashMovementDialog(host); },
        EnterRule::movesOn},
       {"close shift (staff)",
        [](QWidget* host) {
          return new ShiftCloseDialog(30, QStringLiteral("GHS"), std::nullopt, host);
        },
        EnterRule::movesOn},
       {"close shift (reports)",
        [](QWidget* host) { return new CloseShiftDialog(30, std::nullopt, host); },
        EnterRule::movesOn},
       {"staff member", [](QWidget* host) { return new StaffMemberDialog(std::nullopt, host); },
        EnterRule::movesOn},
       {"stock adjust", [&ring](QWidget* host) { return new StockAdjustDialog(ring, host); },
        EnterRule::submits},
       {"product editor",
        [&](QWidget* host) {
          return new ProductEditorDialog(std::nullopt, categories, units, host);
        },
        EnterRule::submits,
        [](QDialog* dialog) -> QList<QWidget*> {
          // The cast holds because this function is called with the dialog that the same row's
          // make built.
          return {static_cast<ProductEditorDialog*>(dialog)->field(QStringLiteral("posColor"))};
        }},
       {"repair cloud link", [](QWidget* host) { return new RepairCloudLinkDialog(host); },
        EnterRule::noField},
       {"clear cart", [](QWidget* host) { return new ClearCartConfirmationDialog(host); },
        EnterRule::noField},
       {"date picker",
        [](QWidget* host) {
          return new DatePickerDialog(QDate(2026, 3, 2), QDate(2026, 1, 1), QDate(2026, 12, 31), {},
                                      host);
        },
        EnterRule::noField},
       {"report range",
        [](QWidget* host) {
          return new ReportRangePickerDialog({QDate(2026, 3, 1), QDate(2026, 3, 2)},
                                             QDate(2026, 3, 2), host);
        },
        EnterRule::noField},
       {"restore settings", [](QWidget* host) { return new SystemSettingsRestoreDialog(host); },
        EnterRule::noField}},
      [&](const KeyedDialogCase& c) {
        SCOPED_TRACE(c.name);
        // The dialog may delete itself once Enter has saved and closed it; the QPointer then turns
        // null, which the later checks rely on.
        QPointer<QDialog> dialog = c.make(host.get());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        int rejected = 0;
        // Counts closing without saving; accepting the dialog doesn't emit this signal.
        QObject::connect(dialog.data(), &QDialog::rejected, [&rejected] { ++rejected; });
        dialog->open();
        QApplication::setActiveWindow(dialog);
        settle();

        // Push buttons in a QDialog are auto-default unless told otherwise, and such a button
        // becomes the default on getting the focus, so Enter would press it.
        for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
          EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
        }
        if (c.rule == EnterRule::noField) {
          dialog->reject();
          settle();
          return;
        }
        // Taken once, before the first Enter. These are plain pointers, valid as long as the
        // dialog lives.
        QList<QWidget*> fields = fieldsInTabOrder(dialog);
        const QList<QWidget*> own = c.ownEnter ? c.ownEnter(dialog) : QList<QWidget*>{};
        ASSERT_FALSE(fields.isEmpty());
        int mains = 0;
        if (QPushButton* main = defaultButtonOf(dialog)) {
          QObject::connect(main, &QPushButton::clicked, [&mains] { ++mains; });
        }
        // Worked out now because the dialog may be gone by the time the result is needed.
        const bool hasMain = defaultButtonOf(dialog) != nullptr;
        // Checked again before each field: once an Enter has closed the dialog, the remaining
        // pointers must not be touched.
        for (qsizetype i = 0; i < fields.size() && !dialog.isNull() && dialog->isVisible(); ++i) {
          QWidget* field = fields.at(i);
          // Skipped fields still count in the positions. If notes are field 4 of 0 to 4, Enter in
          // field 3 must land on them, and no field is then treated as the last.
          if (own.contains(field) || isManyLineField(field)) continue;
          SCOPED_TRACE(field->objectName().toStdString() + " (field " + std::to_string(i) + ")");
          // Set afresh each time, so a field's check doesn't depend on where the previous Enter
          // left the keyboard.
          field->setFocus(Qt::TabFocusReason);
          // The count runs on over the whole walk. If three submitting fields leave the dialog
          // open, it goes 0, 1, 2, 3, and each Enter must add exactly one.
          const int mainsBefore = mains;
          QTest::keyClick(field, Qt::Key_Return);
          settle();
          EXPECT_EQ(rejected, 0) << "Enter never closes a dialog unsaved";
          if (!dialog.isNull() && dialog->isVisible()) {
            EXPECT_FALSE(onCancel()) << "the keyboard never lands on Cancel";
          }
          // With four fields this is true at i = 3, which also keeps fields.at(i + 1) below within
          // the list.
          const bool last = i + 1 == fields.size();
          if (c.rule == EnterRule::submits || last) {
            if (hasMain) {
              EXPECT_EQ(mains, mainsBefore + 1) << "the main action ran";
            }
          } else {
            EXPECT_EQ(mains, mainsBefore) << "the main action waits for the last field";
            EXPECT_EQ(QApplication::focusWidget(), fields.at(i + 1)) << "on to the next field";
          }
        }
        // Cleans up a dialog that Enter left open. This raises the rejected count, but after its
        // last check.
        if (!dialog.isNull()) {
          dialog->reject();
          settle();
        }
      });
}

// The customer editor's notes, its last field, keep a scanner's Enter from
// saving: Enter moves the keyboard on to "Save customer" (never to
// "Cancel"), where a further Enter still saves nothing; Space saves.
TEST_F(DialogEnterKeysTest, TheCustomerEditorsNotesHandEnterOnToSaveNeverToCancel) {
  int saves = 0;
  // Without WA_DeleteOnClose set here, the host owns the dialog.
  QPointer<CustomerEditorDialog> dialog = new CustomerEditorDialog(
      [&saves](const CustomerDraft& draft) {
        // Stands in for the real saving and hands back a customer with the typed name.
        ++saves;
        Customer customer;
        customer.name = draft.name;
        return customer;
      },
      host.get());
  dialog->open();
  QApplication::setActiveWindow(dialog);
  settle();
  QList<QWidget*> fields = fieldsInTabOrder(dialog);
  ASSERT_GE(fields.size(), 5);
  // The name is the one field filled in, and the final save has to succeed with just that.
  QTest::keyClicks(fields.front(), QStringLiteral("Esi Owusu"));
  QWidget* notes = fields.back();
  // Guards the premise of the test: the last field in tab order must be the many-line notes.
  ASSERT_TRUE(isManyLineField(notes));
  notes->setFocus(Qt::TabFocusReason);
  QTest::keyClick(notes, Qt::Key_Return);
  settle();
  auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->text(), QStringLiteral("Save customer"));
  QTest::keyClick(focused, Qt::Key_Return);
  settle();
  EXPECT_EQ(saves, 0);
  // The focused button belongs to the dialog, so the dialog must still exist before the next key
  // is sent to it.
  ASSERT_FALSE(dialog.isNull());
  // A push button clicks when Space is released; keyClick sends both press and release.
  QTest::keyClick(focused, Qt::Key_Space);
  settle();
  EXPECT_EQ(saves, 1);
}

}  // namespace
}  // namespace velmorant
