// The gold page's dialogs inside the program's window at the sizes a shop
// uses: a refused save is shown in the dialog with the keyboard on the
// field it names, and every dialog, its message and its buttons stand
// inside the window.

#include "features/gold/gold_account_movement_dialog.h"
#include "features/gold/gold_form_kit.h"
#include "features/gold/gold_money_dialogs.h"
#include "features/gold/gold_party_dialog.h"
#include "features/gold/gold_reports_tab.h"
#include "features/gold/gold_trade_dialog.h"
#include "features/gold/gold_trade_openers.h"
#include "features/gold/velmorant_navigation_page.h"

#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "gold_dialog_probe.h"
#include "shell_window_fixture.h"

#include "widget_probes.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest/QTest>

#include <functional>

namespace velmorant {
namespace {

using testing::settle;

// Drives the gold page's dialogs inside a real program window and checks that they fit, show
// refusals and close as expected. The fixture sets up a shop, signs the owner in and finds the
// dialog the page currently hosts. The tests then resize the window, open a dialog, type or click
// in it, and compare its texts, focus and geometry. One window and one shop serve all the rounds
// of a test, so each round has to close its dialog before the next opens. Queued events are
// settled after each resize, opening and click, because layout and focus are read straight
// afterwards.
class GoldDialogFitTest : public testing::ShellWindowTest {
 protected:
  void open() {
    setUpShop(freshTerminal());
    openWindow(freshTerminal());
    // Signing in needs the window already open, since the gold page is looked up in that window's
    // current screen afterwards.
    ASSERT_TRUE(controller().authenticateByPin(kOwnerPin))
        << controller().statusMessage().toStdString();
    settle();
    // A null here means that another screen is showing, and its key is printed. The tests
    // dereference gold() without checking again.
    ASSERT_NE(gold(), nullptr) << page->currentScreenKey().toStdString();
  }

  VelmorantNavigationPage* gold() const {
    return qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
  }

  // Gives null both when no dialog is open and when the open one is of another type, so callers
  // assert on the result before using it.
  GoldDialog* shownDialog() const { return qobject_cast<GoldDialog*>(gold()->openDialog()); }

  // Matches the label exactly, including the " *" some labels carry: "Amount" does not find
  // "Amount *". With no match it returns null, which retype() reports as a failure.
  static GoldTextField* fieldLabelled(const GoldDialog* dialog, const QString& label) {
    for (GoldTextField* field : dialog->findChildren<GoldTextField*>()) {
      if (field->label() == label) return field;
    }
    return nullptr;
  }

  // Replaces the field's text by keys, as a person selecting it all and typing.
  static void retype(GoldTextField* field, const QString& text) {
    // Ends this helper before the null pointer is used, and marks the test as failed.
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::TabFocusReason);
    // Without the selection, Delete would remove at most one character and the new text would join
    // the old.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
  }

  // The field stands whole in the view of the scroll area it lies in.
  static bool inView(QWidget* field) {
    // Climbs the parents to the nearest scroll area and compares the field's rectangle with the
    // viewport, in the viewport's own coordinates. In a viewport 300 high, a field 40 high at y
    // 280 reaches 320 and so fails. A field outside any scroll area counts as in view.
    for (QWidget* up = field->parentWidget(); up != nullptr; up = up->parentWidget()) {
      if (auto* area = qobject_cast<QScrollArea*>(up)) {
        const QRect shown(field->mapTo(area->viewport(), QPoint(0, 0)), field->size());
        return area->viewport()->rect().contains(shown);
      }
    }
    return true;
  }

  // Adds up customer and supplier masters, so 0 means that neither list has gained a record since
  // the shop was set up.
  std::size_t savedRecords() const {
    return controller().goldCustomerMasters().size() + controller().goldSupplierMasters().size();
  }
};

TEST_F(GoldDialogFitTest, ARefusedSaveShowsInTheDialogWithTheKeyboardOnTheFieldItNames) {
  open();
  struct Case {
    QString name;
    std::function<void(VelmorantNavigationPage&)> opener;
    // Typed before Save: label and text.
    QList<std::pair<QString, QString>> typed;
    // The label as the dialog shows it, star included. The expected message names the same field
    // without the star, so the two are kept apart.
    QString wrongField;
    QString message;
  };
  const QString numberRule = QStringLiteral(
      " must be a valid number. Use digits with an optional decimal point; commas are accepted.");
  // Each case has one figure that is no number, "abc12x". The expected message is compared whole,
  // so a second complaint about another field would fail the case.
  const QList<Case> cases = {
      {"add_customer",
       [](VelmorantNavigationPage& gold) { openGoldCustomerDialog(gold, std::nullopt); },
       {{"Customer code *", "C-700"},
        {"Customer name *", "Ama Mensah"},
        {"Opening balance", "abc12x"}},
       "Opening balance",
       "Fix Velmorant customer validation before saving: Opening balance" + numberRule},
      {"record_payment",
       [](VelmorantNavigationPage& gold) { openGoldAccountMovementDialog(gold); },
       {{"Customer code *", "C-700"}, {"Customer name *", "Ama Mensah"}, {"Amount *", "abc12x"}},
       "Amount *",
       "Fix Velmorant customer payment validation before saving: Amount" + numberRule},
      {"capital_movement",
       [](VelmorantNavigationPage& gold) { openGoldCapitalMovementDialog(gold); },
       {{"Capital amount", "abc12x"}},
       "Capital amount",
       "Fix Velmorant capital validation before saving: Capital amount" + numberRule},
      {"buy_gold",
       [](VelmorantNavigationPage& gold) { openGoldBuyingDialog(gold); },
       {{"Customer code *", "C-700"},
        {"Customer name *", "Ama Mensah"},
        {"Weight in grams *", "abc12x"},
        {"Water deduction *", "0.75"},
        {"Buy rate *", "1500"},
        {"Amount paid *", "100"},
        {"Receipt number *", "R-1"}},
       "Weight in grams *",
       "Fix Velmorant buying validation before saving: Weight in grams" + numberRule},
      {"sell_gold",
       [](VelmorantNavigationPage& gold) { openGoldSellingDialog(gold); },
       {{"Supplier code *", "S-700"},
        {"Supplier name *", "Kumasi Refinery"},
        {"Weight in grams *", "12"},
        {"Water deduction *", "0.75"},
        {"Sell rate *", "abc12x"},
        {"Amount received *", "200"}},
       "Sell rate *",
       "Fix Velmorant selling validation before saving: Sell rate" + numberRule},
  };
  for (const QSize& size : testing::wideAndSmallScreenSizes()) {
    window->resize(size);
    settle();
    for (const Case& c : cases) {
      SCOPED_TRACE((c.name + QLatin1Char(' ') + testing::sizeText(size)).toStdString());
      // Opens a new dialog for each case, and its message must start empty, so that the text read
      // after Save can only come from this Save.
      c.opener(*gold());
      settle();
      GoldDialog* dialog = shownDialog();
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(dialog->messageText().isEmpty());
      for (const auto& [label, text] : c.typed) retype(fieldLabelled(dialog, label), text);
      QPushButton* save = dialog->findChild<QPushButton*>(QStringLiteral("goldDialogSave"));
      ASSERT_NE(save, nullptr);
      QTest::mouseClick(save, Qt::LeftButton);
      settle();

      // The dialog stays with what was typed and says why, in view.
      ASSERT_EQ(shownDialog(), dialog);
      EXPECT_EQ(dialog->messageText(), c.message);
      EXPECT_TRUE(dialog->messageBand()->isVisible());
      EXPECT_EQ(testing::shownGoldMessage(gold()), c.message);
      // The page's own message bar lies behind the dialog, so the refusal must not be put there.
      EXPECT_FALSE(MessageBar::of(gold())->text().startsWith(QStringLiteral("Fix Velmorant")))
          << "nothing hides behind the dialog";
      GoldTextField* wrong = fieldLabelled(dialog, c.wrongField);
      ASSERT_NE(wrong, nullptr);
      EXPECT_EQ(QApplication::focusWidget(), wrong);
      // The whole wrong text is selected, so the next key typed replaces "abc12x" instead of
      // adding to it.
      EXPECT_EQ(wrong->selectedText(), wrong->text());
      EXPECT_TRUE(inView(wrong));
      testing::expectInsideWindow(window.get(), dialog, {dialog->messageBand(), save});
      EXPECT_EQ(savedRecords(), 0u);
      testing::saveShotWithDialogInPlace(
          window.get(), dialog,
          QStringLiteral("gold_dialog_refused_%1_%2.png").arg(c.name, testing::sizeText(size)));
      // Fitted, the dialog rests: no layout keeps asking for another.
      settle();
      int requests = 0;
      // Counting starts only after the settle above, so the requests from fitting the dialog are
      // left out. A layout that answered its own resizing with another request would show up here
      // as a count above 0.
      testing::EventCounter counter(dialog, QEvent::LayoutRequest, requests);
      settle(20);
      EXPECT_EQ(requests, 0);
      // Closes the dialog without saving, so the next case starts with none open.
      dialog->reject();
      settle();
    }
  }
}

TEST_F(GoldDialogFitTest, ThePreviewShowsAFigureCutOnItsPointWithoutThePoint) {
  open();
  for (const QSize& size : testing::wideAndSmallScreenSizes()) {
    SCOPED_TRACE(testing::sizeText(size).toStdString());
    window->resize(size);
    settle();
    openGoldBuyingDialog(*gold());
    settle();
    auto* dialog = qobject_cast<GoldTradeDialog*>(shownDialog());
    ASSERT_NE(dialog, nullptr);
    // 1234.5 g with a water reading of 1: the karat 1234.500000 is cut to
    // five characters, "1234.".
    for (const auto& [label, text] :
         QList<std::pair<QString, QString>>{{"Customer code *", "C-710"},
                                            {"Customer name *", "Kwame Boateng"},
                                            {"Weight in grams *", "1234.5"},
                                            {"Water deduction *", "1"},
                                            {"Buy rate *", "100"},
                                            {"Amount paid *", "0"},
                                            {"Receipt number *", "R-710"}}) {
      retype(fieldLabelled(dialog, label), text);
    }
    // Only the check is run, never Save, so the same customer code and receipt number can be typed
    // again at the next size.
    QTest::mouseClick(dialog->checkButton(), Qt::LeftButton);
    settle();
    // Stops before the empty optional is dereferenced, and prints the dialog's message to tell why
    // the check gave no preview.
    ASSERT_TRUE(dialog->preview().has_value()) << dialog->messageText().toStdString();
    EXPECT_EQ(dialog->preview()->karatText(), QStringLiteral("1234"));
    QStringList shown;
    for (auto* value :
         dialog->findChildren<ElidedLabel*>(QStringLiteral("goldTradePreviewValue"))) {
      shown << value->text();
      EXPECT_FALSE(value->text().endsWith(QLatin1Char('.'))) << value->text().toStdString();
    }
    // Also guards the loop above, which would pass without checking anything if no preview labels
    // were found.
    EXPECT_TRUE(shown.contains(QStringLiteral("1234"))) << shown.join(u'|').toStdString();
    if (auto* area = dialog->findChild<QScrollArea*>()) {
      // Brings the preview into view for the screenshot; the checks above read the labels' texts
      // and do not depend on scrolling.
      area->ensureWidgetVisible(dialog->previewPanel(), 0, 0);
    }
    settle();
    testing::saveShotWithDialogInPlace(
        window.get(), dialog,
        QStringLiteral("gold_buy_preview_cut_%1.png").arg(testing::sizeText(size)));
    dialog->reject();
    settle();
  }
}

TEST_F(GoldDialogFitTest, AReportDialogWithManyRowsStandsInsideTheWindowWithItsCloseButton) {
  open();
  // The content below holds pointers to these rows, not copies, so both lists must outlive its
  // use. The 400 rows are far more than any of the window sizes can show at once, and the empty
  // list covers a section with no rows.
  GoldReportRows many;
  for (int i = 0; i < 400; ++i) {
    many.push_back({QStringLiteral("Row %1").arg(i), QStringLiteral("%1.00").arg(i)});
  }
  const GoldReportRows none;
  const GoldReportContent content{
      .title = QStringLiteral("Daily buying/selling report - 2026-03-02"),
      .description = QStringLiteral("Gold trading totals by saved purchases and sales."),
      .readinessMessage = QStringLiteral("Report unavailable until report setup is complete."),
      .ready = false,
      .totals = &many,
      .sections = {&many, &none}};
  const QList<QSize> sizes{QSize(1366, 768), QSize(1024, 700), QSize(800, 600)};
  // Opened at each size, and then followed while the window changes size.
  for (const QSize& opened : sizes) {
    // The window takes its size before the dialog is created, so the first fit is made for that
    // size. Three opening sizes followed by three later ones give nine combinations.
    window->resize(opened);
    settle();
    // The QPointer turns null when the dialog is destroyed, which lets the test tell a deleted
    // dialog from one still alive.
    QPointer<GoldReportDialog> dialog =
        gold()->hostDialog(new GoldReportDialog(GoldReportKind::trading, content));
    settle();
    for (const QSize& size : sizes) {
      SCOPED_TRACE(("opened at " + testing::sizeText(opened) + ", now " + testing::sizeText(size))
                       .toStdString());
      window->resize(size);
      settle();
      ASSERT_FALSE(dialog.isNull());
      testing::expectInsideWindow(window.get(), dialog, {dialog->closeButton()});
      // The rows scroll in what is left; the window's space is used.
      EXPECT_GE(dialog->height(), size.height() - 4 * kGoldDialogWindowMargin - 60);
      // Takes one picture for each opening size, three in all, not one for each of the nine
      // combinations.
      if (opened == size) {
        testing::saveShotWithDialogInPlace(
            window.get(), dialog,
            QStringLiteral("gold_report_dialog_in_window_%1.png").arg(testing::sizeText(size)));
      }
    }
    // "Close" is reached and closes it.
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    settle();
    // Hiding the dialog would not be enough: it must have been destroyed by the time the events
    // have settled.
    EXPECT_TRUE(dialog.isNull());
  }
}

}  // namespace
}  // namespace velmorant
