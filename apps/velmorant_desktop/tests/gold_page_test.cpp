// The gold page on the real controller: the form kit's rules as tables, the
// ten headers and their shortcuts, the search fields and focus targets,
// the bounded record lists over buys saved through the controller, a tab
// whose read fails, and the price reference leading to the reports.

#include "features/gold/gold_form_kit.h"
#include "features/gold/gold_record_list.h"
#include "features/gold/velmorant_navigation_page.h"

#include "common/money_formatters.h"
#include "core_domain/errors.h"
#include "data_local/gold/gold_transaction_history.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/components/empty_state_view.h"
#include "design_system/components/page_header.h"
#include "design_system/components/search_input.h"
#include "design_system/components/status_badge.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/outlined_drop_down.h"
#include "shell_window_fixture.h"
#include "widget_probes.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest/QTest>

#include <cmath>
#include <stdexcept>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::settle;
using testing::crashEntries;
using Access = VelmorantControllerTestAccess;

// ---- The form kit's rules ------------------------------------------------------------

TEST(GoldFormKit, AmountsReadAsDigitsWithCommasRemovedAndAnythingElseIsRefused) {
  // A nullopt value stands for a refusal, so one table covers both the texts that read as a number
  // and those that do not.
  struct Case {
    QString text;
    std::optional<double> value;
  };
  // Commas are dropped wherever they stand, without a check of grouping, so "1,5" reads as 15 and
  // never as 1.5. Blanks at the edges are ignored. A value too small for a double, 1e-999, reads
  // as 0, while one too large, 1e999, is refused like the written infinities. Digits outside
  // ASCII, hexadecimal and trailing letters are refused whole instead of being read up to the
  // first bad character.
  forEachCase<Case>({{"1,000", 1000},
                     {"1,5", 15},
                     {"1,2,3", 123},
                     {"  12.5 ", 12.5},
                     {"-3", -3},
                     {"+4", 4},
                     {"1e3", 1000},
                     {".5", 0.5},
                     {"7.", 7},
                     {"1e-999", 0},
                     {"", std::nullopt},
                     {"   ", std::nullopt},
                     {"abc", std::nullopt},
                     {"NaN", std::nullopt},
                     {"Infinity", std::nullopt},
                     {"-Infinity", std::nullopt},
                     {"1e999", std::nullopt},
                     {QStringLiteral("\u0661\u0662"), std::nullopt},
                     {"12abc", std::nullopt},
                     {"1.2.3", std::nullopt},
                     {"--1", std::nullopt},
                     {"0x10", std::nullopt}},
                    [](const Case& c) {
                      SCOPED_TRACE(c.text.toStdString());
                      EXPECT_EQ(goldNumberValue(c.text), c.value);
                    });

  const QString refusal = QStringLiteral(
      "Buy rate must be a valid number. Use digits with an optional decimal point; commas are "
      "accepted.");
  // Reaching ADD_FAILURE means the parser returned, so a bad text that is quietly accepted fails
  // the test just as a wrong message does.
  try {
    parseGoldMoney(QStringLiteral("abc"), QStringLiteral("Buy rate"));
    ADD_FAILURE() << "letters were read";
  } catch (const FormatError& error) {
    EXPECT_EQ(error.message(), refusal);
  }
  // Blank and unreadable are different outcomes: an optional amount left blank gives nullopt
  // without an exception, while the required variant below throws for the same blank.
  EXPECT_EQ(parseGoldMoney(QStringLiteral(" "), QStringLiteral("Buy rate")), std::nullopt);
  try {
    parseRequiredGoldMoney(QString(), QStringLiteral("Weight in grams"));
    ADD_FAILURE() << "a blank weight was read";
  } catch (const FormatError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Weight in grams is required."));
  }
  EXPECT_EQ(parseRequiredGoldMoney(QStringLiteral("2,500.75"), QStringLiteral("Amount paid")),
            2500.75);

  struct CheckCase {
    QString text;
    bool allowNegative;
    bool required;
    QStringList messages;
  };
  // "-0" passes although negatives are not allowed, because minus zero is not less than zero. A
  // blank text adds a message when the field is required and nothing otherwise. "Infinity" gets
  // the same refusal as letters do, with the label exchanged, so the parser and the validation
  // must keep one wording.
  forEachCase<CheckCase>(
      {{"-0", false, true, {}},
       {"-1", false, false, {"Gold grams cannot be negative for this Velmorant record."}},
       {"-1", true, false, {}},
       {"", false, true, {"Gold grams is required and must be a valid number."}},
       {"  ", true, false, {}},
       {"Infinity",
        true,
        false,
        {QString(refusal).replace(QStringLiteral("Buy rate"), "Gold grams")}}},
      [](const CheckCase& c) {
        // The validation appends to the caller's list instead of returning one, which lets a form
        // gather the messages of several fields in a single list.
        QStringList messages;
        addGoldNumberValidation(messages, c.text, QStringLiteral("Gold grams"), c.allowNegative,
                                c.required);
        EXPECT_EQ(messages, c.messages) << c.text.toStdString();
      });
}

TEST(GoldFormKit, YearsMonthsAndDatesAreCheckedByShape) {
  struct YearCase {
    QString text;
    QStringList messages;
  };
  // The range includes both ends, 1900 and 2200. Four digits are demanded after trimming, so "
  // 2026 " passes and "2026.0" does not, although it is the same number.
  const QString badYear = QStringLiteral("Business year must be a four-digit year such as 2026.");
  forEachCase<YearCase>(
      {{"1899", {badYear}},
       {"1900", {}},
       {"2200", {}},
       {"2201", {badYear}},
       {"26", {badYear}},
       {" 2026 ", {}},
       {"2026.0", {badYear}},
       {"", {"Business year is required before this Velmorant record can be saved."}}},
      [](const YearCase& c) {
        QStringList messages;
        addGoldYearValidation(messages, c.text);
        EXPECT_EQ(messages, c.messages) << c.text.toStdString();
      });

  QStringList messages;
  addGoldMonthLikeValidation(messages, QStringLiteral("2026-13"));  // the shape only
  // February 31 passes as well: an empty list says that the text has the shape YYYY-MM-DD, not
  // that the day exists in the calendar.
  addGoldDateLikeValidation(messages, QStringLiteral("2026-02-31"), QStringLiteral("Date"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  // The missing zero in front of the 3 is enough to fail the shape. The three calls from here on
  // add one message each, in the order of the calls, and the comparison below depends on that
  // order.
  addGoldMonthLikeValidation(messages, QStringLiteral("2026-3"));
  addGoldDateLikeValidation(messages, QStringLiteral("02/03/2026"), QStringLiteral("Date"));
  addGoldRequiredValidation(messages, QStringLiteral("  "), QStringLiteral("Customer code"));
  EXPECT_EQ(messages,
            (QStringList{"Business month should use YYYY-MM format for clear shop records.",
                         "Date should use YYYY-MM-DD format for clear shop records.",
                         "Customer code is required before this Velmorant record can be saved."}));

  // Two messages show whole; a third is counted.
  EXPECT_EQ(formatGoldValidationMessage(QStringLiteral("capital"), messages.mid(0, 2)),
            QStringLiteral("Fix Velmorant capital validation before saving: Business month should "
                           "use YYYY-MM format for clear shop records. Date should use YYYY-MM-DD "
                           "format for clear shop records."));
  // The expected text is built from the two-message result, so the third message may change
  // nothing but the ending: 3 messages less the 2 shown gives "+1 more".
  EXPECT_EQ(formatGoldValidationMessage(QStringLiteral("capital"), messages),
            formatGoldValidationMessage(QStringLiteral("capital"), messages.mid(0, 2)) +
                QStringLiteral(" +1 more issue(s)."));
}

TEST(GoldFormKit, SaveFailuresShowTheBareMessage) {
  // Each row throws through a function, not a stored exception object, because the exact type has
  // to be thrown inside the try block for the handler to receive it.
  struct Case {
    std::function<void()> raise;
    QString shown;
  };
  // The shown text is the exception's own message without a type prefix: "Bad state: disk full"
  // becomes "disk full", and blanks at the edges go. An argument error is put together as name,
  // message and value. When nothing but blanks is left, a general sentence that names the form
  // takes over, so the operator is never shown an empty warning.
  forEachCase<Case>(
      {{[] { throw StateError(QStringLiteral("Velmorant buying RefNo already exists: R-1")); },
        "Velmorant buying RefNo already exists: R-1"},
       {[] {
          throw ArgumentError(QStringLiteral("grossWeightGrams"),
                              QStringLiteral("must be greater than zero"), 0);
        },
        "grossWeightGrams: must be greater than zero: 0"},
       {[] { throw PlainError(QStringLiteral("  Store busy  ")); }, "Store busy"},
       {[] { throw std::runtime_error("Bad state: disk full"); }, "disk full"},
       {[] { throw StateError(QStringLiteral("  ")); },
        "The Velmorant buying save could not complete. Review the required fields and try "
        "again."}},
      [](const Case& c) {
        try {
          // Catching by reference to the base class keeps the derived object whole, which the
          // function needs to tell the program's own errors from a plain runtime_error.
          c.raise();
        } catch (const std::exception& error) {
          EXPECT_EQ(goldValidationMessagesFromException(QStringLiteral("buying"), error),
                    QStringList{c.shown});
        }
      });
}

TEST(GoldFormKit, TextHelpersAndChoiceLists) {
  // Whole amounts lose their decimals and others keep just the digits they need. 1e21 is written
  // out in full, since an exponent would be hard to read in a form field.
  EXPECT_EQ(goldMoneyText(150.0), QStringLiteral("150"));
  EXPECT_EQ(goldMoneyText(0.1), QStringLiteral("0.1"));
  EXPECT_EQ(goldMoneyText(150.25), QStringLiteral("150.25"));
  EXPECT_EQ(goldMoneyText(1e21), QStringLiteral("1000000000000000000000"));
  EXPECT_EQ(goldMoneyText(std::nullopt), QString());
  EXPECT_EQ(goldMonthText(QDate(2026, 5, 9)), QStringLiteral("2026-05"));
  // A missing amount is an empty string for goldMoneyText but a dash here, where a present amount
  // also takes two fixed decimals.
  EXPECT_EQ(goldNullableAmount(12.5), QStringLiteral("12.50"));
  EXPECT_EQ(goldNullableAmount(std::nullopt), QStringLiteral("\u2014"));
  EXPECT_EQ(goldNullableText(QStringLiteral("  ")), QStringLiteral("\u2014"));
  EXPECT_EQ(goldNullableText(QStringLiteral(" Kumasi ")), QStringLiteral("Kumasi"));
  // Missing and blank parts are left out before joining, so no separator is left standing without
  // text on both sides.
  EXPECT_EQ(joinNonEmpty({QStringLiteral(" Kumasi "), std::nullopt, QStringLiteral(" "),
                          QStringLiteral("Adum")}),
            QStringLiteral("Kumasi / Adum"));
  EXPECT_EQ(goldParseAmountDisplay(QStringLiteral("1,234.50")), 1234.5);
  // Text that is no amount gives 0.0 rather than an exception, so a caller cannot tell it apart
  // from a real zero.
  EXPECT_EQ(goldParseAmountDisplay(QStringLiteral("n/a")), 0.0);

  // Spaces at the edges or doubled inside do not change a signature; a
  // letter's case or a comma does.
  const QString signature = goldPreviewSignature({QStringLiteral("Ama  Mensah "), "1500"});
  // The parts are joined by a double bar after their blanks are reduced: "Ama  Mensah " turns into
  // "Ama Mensah" before the join.
  EXPECT_EQ(signature, QStringLiteral("Ama Mensah||1500"));
  // A tab counts as a blank too, so it is reduced to the single space of the first signature.
  EXPECT_EQ(goldPreviewSignature({QStringLiteral("Ama\tMensah"), " 1500"}), signature);
  EXPECT_NE(goldPreviewSignature({QStringLiteral("ama Mensah"), "1500"}), signature);
  EXPECT_NE(goldPreviewSignature({QStringLiteral("Ama Mensah"), "1,500"}), signature);

  struct ModeCase {
    QStringList modes;
    QString current;
    GoldChoiceOptions expected;
  };
  // Modes are trimmed and put in capitals before they are compared, so "cash" and "Cash" make one
  // entry. An empty list still offers CASH. The number is the index of the current mode: "cheque"
  // is not in the list, is added behind CASH and is therefore chosen at index 1.
  forEachCase<ModeCase>(
      {{{}, "", {{"CASH"}, 0}},
       {{"cash", "Cash"}, "", {{"CASH"}, 0}},
       {{"CASH", " momo "}, "momo", {{"CASH", "MOMO"}, 1}},
       {{"CASH"}, "cheque", {{"CASH", "CHEQUE"}, 1}}},
      [](const ModeCase& c) { EXPECT_EQ(goldPaymentModeOptions(c.modes, c.current), c.expected); });
  struct SourceCase {
    QStringList sources;
    QString current;
    GoldChoiceOptions expected;
  };
  // These options are compared without regard to case but keep the first spelling, so "march"
  // selects "March". In the second row the trimmed duplicate and the blank fall away, leaving two
  // months, and the current "2025-12" is added third, at index 2. With no sources and a blank
  // current there is nothing to choose, which is index -1.
  forEachCase<SourceCase>(
      {{{"March"}, "march", {{"March"}, 0}},
       {{" 2026-03", "2026-03", "", "2026-02"}, "2025-12", {{"2026-03", "2026-02", "2025-12"}, 2}},
       {{"Ama", "AMA"}, "", {{"Ama"}, 0}},
       {{}, "  ", {{}, -1}}},
      [](const SourceCase& c) {
        EXPECT_EQ(goldSourceBackedOptions(c.sources, c.current), c.expected);
      });
  EXPECT_EQ(goldBalanceTypeLabel(GoldLegacyBalanceType::legacyTrue),
            QStringLiteral("Alternate balance direction"));
}

TEST(GoldFormKit, AMessageLeadsToTheFieldItNames) {
  // The positions in this list are the answers the table below expects. The star that marks a
  // required field is not part of the match, and the empty label at the end must not match any
  // message, not even the empty one.
  const QStringList labels{"Customer code *", "Customer name *", "Amount *",  "Amount paid *",
                           "Transfer amount", "Capital business month *", "Date *", ""};
  struct Case {
    QString message;
    int field;
  };
  // Case does not matter, as "date" finds "Date *". "Business month" finds "Capital business month
  // *" by its last words, while "Dates" does not find "Date *", because a label has to end where a
  // word ends. An index of -1 tells the caller that no field is named.
  forEachCase<Case>(
      {{"Customer code is required before this Velmorant record can be saved.", 0},
       // The check's label is the last word of the field's.
       {"Name is required before this Velmorant record can be saved.", 1},
       // The longest whole label wins over a shorter one and over last words.
       {"Amount paid cannot be negative for this Velmorant record.", 3},
       {"Amount must be a valid number. Use digits with an optional decimal point; commas are "
        "accepted.",
        2},
       {"Business month should use YYYY-MM format for clear shop records.", 5},
       {"date should use YYYY-MM-DD format for clear shop records.", 6},
       // A refusal of the controller, or a label only inside a word.
       {"Velmorant customer code already exists: C-1", -1},
       {"Dates must be later.", -1},
       {"", -1}},
      [&](const Case& c) {
        EXPECT_EQ(goldMessageFieldIndex(c.message, labels), c.field) << c.message.toStdString();
      });
}

TEST(GoldFormKit, DialogBodiesFollowTheWindowAndTheGridItsWidth) {
  struct Case {
    QSize window;
    int maxWidth;
    GoldDialogBody body;
    QSize bounds;
  };
  // The rows fit a width of the window less 96, held between 320 and maxWidth, and a height of the
  // window less 220, held between 320, or 340 for a form, and 680. A 600 x 700 window gives 504 x
  // 480; 300 x 400 would give 204 x 180 and is raised to the minimum; 1080 high would give 860 and
  // is cut to 680.
  forEachCase<Case>({{{600, 700}, 900, GoldDialogBody::content, {504, 480}},
                     {{300, 400}, 900, GoldDialogBody::content, {320, 320}},
                     {{300, 400}, 900, GoldDialogBody::form, {320, 340}},
                     {{1366, 768}, 620, GoldDialogBody::form, {620, 548}},
                     {{1920, 1080}, 920, GoldDialogBody::content, {920, 680}}},
                    [](const Case& c) {
                      EXPECT_EQ(goldDialogBodyBounds(c.window, c.maxWidth, c.body), c.bounds);
                    });
  // The second column appears at exactly 700, so 699 is the widest grid with one column.
  EXPECT_EQ(goldFormGridColumns(699), 1);
  EXPECT_EQ(goldFormGridColumns(700), 2);
  // Two columns share the width less a gap of 12: (700 - 12) / 2 = 344. At 500 there is one column
  // and the control takes all of it.
  EXPECT_EQ(goldFormGridControlWidth(700), 344);
  EXPECT_EQ(goldFormGridControlWidth(500), 500);
}

// A strip is as high as its cells while they fit; narrower than them it
// scrolls sideways under a bar, and wide again it drops the bar.
TEST(GoldRecordList, AStatStripScrollsSidewaysOnlyWhenItsCellsDoNotFit) {
  QWidget host;
  auto* column = new QVBoxLayout(&host);
  // Without margins the strip is as wide as the host, which the check for a width of 200 relies
  // on.
  column->setContentsMargins(0, 0, 0, 0);
  auto* strip = new GoldRecordStatStrip(QList<GoldRecordStat>{
      {QStringLiteral("Weight"), QStringLiteral("12.00 g")},
      {QStringLiteral("Amount"), QStringLiteral("150.00")},
      {QStringLiteral("Paid"), QStringLiteral("100.00")}});
  column->addWidget(strip);
  // The stretch takes up the rest of the 300 pixels, so the height measured is the one the strip
  // asks for and not the one the host has to give away.
  column->addStretch(1);
  // Within this test the lambda hides the shared settle function: it resizes the host and runs the
  // pending events once, so that the layout has its new geometry before anything is measured.
  const auto settle = [&host](int width) {
    host.resize(width, 300);
    QCoreApplication::processEvents();
  };
  // The host must be shown before the first measurement, since isVisible is false for every child
  // of a hidden window and the checks of the bar would mean nothing.
  host.show();
  settle(900);
  const int fitting = strip->height();
  EXPECT_GT(fitting, 40);
  // The strip is free to have no scroll area while its cells fit, so a null pointer counts as no
  // bar here and is not a failure.
  const auto* scroll = strip->findChild<QScrollArea*>();
  const bool barShown = scroll != nullptr && scroll->horizontalScrollBar()->isVisible();
  EXPECT_FALSE(barShown);

  settle(200);
  // Looked up again, because the first search may have found nothing. From here on the scroll area
  // has to exist.
  scroll = strip->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(strip->width(), 200);
  EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
  EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
  // The bar needs room of its own below the cells, so the strip has to grow; at its old height the
  // bar would cover them.
  EXPECT_GT(strip->height(), fitting);
  const QList<ElidedLabel*> labels = strip->findChildren<ElidedLabel*>();
  // Three cells with a caption and a value each make six labels. More would mean that cells were
  // built a second time for the narrow form instead of being moved.
  EXPECT_EQ(labels.size(), 6);
  for (const ElidedLabel* label : labels) {
    EXPECT_TRUE(scroll->widget()->isAncestorOf(label));
  }

  settle(900);
  // The pointer from the narrow state is used without a new search, so the strip has to keep its
  // scroll area when it becomes wide again and merely hide the bar.
  EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
  EXPECT_EQ(strip->height(), fitting);
}

// ---- The gold page in the program's window --------------------------------------------

// A buy the owner saves, `minutes` after the first.
GoldBuyingTransactionForm buyOf(int number, const QString& customer = QStringLiteral("Ama")) {
  // The customer code repeats every seven buys while the receipt number is different for each: buy
  // 8 is C-001 with R-0008 and weighs 18 grams. The transaction time is the same for all of them,
  // so what sets them apart in time is the clock that saveBuys moves on between saves.
  return {.customerCode = QStringLiteral("C-%1").arg(number % 7, 3, 10, QLatin1Char('0')),
          .customerName = customer + QStringLiteral(" Mensah"),
          .receiptReference = QStringLiteral("R-%1").arg(number, 4, 10, QLatin1Char('0')),
          .transactionAtText = QStringLiteral("2026-03-02T10:00:00.000Z"),
          .paymentMode = QStringLiteral("CASH"),
          .grossWeightGrams = 10.0 + number,
          .particleCount = 1,
          .waterDeduction = 0.6,
          .buyRate = 5400,
          .transferOrPaymentAmount = 100};
}

// A simple tile for the lists of the tests: the record's party and
// receipt, a pill and its figures.
QWidget* buyTile(const GoldBuyingTransactionLocalRecord& record) {
  // The tile is returned without a parent, so whoever calls this has to take it over. The
  // reference to the input is used during the call and not kept, since the record belongs to the
  // caller.
  const GoldBuyingInput& input = record.draft.input();
  auto* tile = new QWidget;
  tile->setObjectName(QStringLiteral("testBuyTile"));
  // A plain child widget does not paint its background by itself; without this flag the white set
  // in the palette would not show.
  tile->setAutoFillBackground(true);
  QPalette look = tile->palette();
  look.setColor(QPalette::Window, Qt::white);
  tile->setPalette(look);
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(8);
  auto* heading = new QHBoxLayout;
  heading->setSpacing(8);
  // The stretch of 1 gives the name all the width the pills leave over, so it is the name that is
  // shortened in a narrow tile and not the pills.
  heading->addWidget(
      new ElidedLabel(input.partyDisplayName(), AppTypography::style(TypeRole::titleMedium)), 1);
  heading->addWidget(
      goldInlinePill(input.legacyReceiptRefNo(), QStringLiteral("receipt"), StatusTone::neutral));
  heading->addWidget(
      goldInlinePill(QStringLiteral("Customer gold purchase"), {}, StatusTone::success));
  column->addLayout(heading);
  // The amount payable comes from the calculation as display text. It is read back into a number
  // and formatted again, so that it looks like the paid amount beside it.
  column->addWidget(new GoldRecordStatStrip(QList<GoldRecordStat>{
      {QStringLiteral("Weight"), goldNullableAmount(input.grossWeightGrams()) + " g"},
      {QStringLiteral("Water deduction"), goldNullableAmount(input.waterDeduction())},
      {QStringLiteral("Amount payable"),
       formatMoney(goldParseAmountDisplay(record.draft.calculation().amountDisplay()))},
      {QStringLiteral("Paid"), formatMoney(input.transferOrPaymentAmount())}}));
  return tile;
}

// The Buy Gold tab as a list tab builds it: the page's search field and the
// buys the controller finds for its text.
QWidget* buyingListBody(GoldTabContext& context) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(new GoldWorkflowInfoBand(
      QStringLiteral("Buying workflow"),
      QStringLiteral("Choose or enter the customer, enter gold weight, deduction, rate and payment "
                     "amount, preview the amount payable, then save the purchase.")));
  // The object name given here is the one the typing test reads back from the field after the page
  // has been built anew several times.
  column->addWidget(context.searchField(
      GoldSearchArea::buying,
      QStringLiteral("Search receipt number, customer code, customer name, purchase type, or "
                     "payment method"),
      QStringLiteral("gold_buying_search_field")));
  // The records are held by a shared pointer because the list asks for tiles after this function
  // has returned. The builder's copy of the pointer keeps the vector alive as long as the list may
  // call it.
  const auto records = std::make_shared<std::vector<GoldBuyingTransactionLocalRecord>>(
      context.controller().findGoldBuyingTransactions(context.searchText(GoldSearchArea::buying)));
  // The count is fixed when the list is made, from the same vector the builder reads, so an index
  // cannot run past its end. The page's scroll memory is passed in because the list is replaced at
  // each refresh and has to find its position somewhere that outlives it.
  auto* list = new GoldBoundedRecordList(
      {.label = QStringLiteral("Gold purchase records"), .estimatedTileHeight = 152},
      static_cast<int>(records->size()),
      [records](int index, QWidget*) { return buyTile(records->at(index)); }, &context.scrollMemory());
  // The tests find the list by this name after each rebuild, so the name has to stay the same from
  // one build to the next.
  list->setObjectName(QStringLiteral("testBuyingList"));
  column->addWidget(list);
  auto* summary = new QWidget;
  auto* rows = new QVBoxLayout(summary);
  rows->addWidget(
      new GoldSummaryRow(QStringLiteral("Today bought"), QString::number(records->size())));
  rows->addWidget(new GoldSummaryRow(QStringLiteral("Receipt path"), QStringLiteral("Ready"),
                                     QStringLiteral("check"), StatusTone::success));
  return new GoldWorkflowColumns(body, summary);
}

// Each test calls open() before it uses the helpers, since gold() and showTab() work on the page
// it opens. Tests that put their own body into a tab create the override first and keep it as a
// local for the rest of the test.
class GoldPageTest : public testing::ShellWindowTest {
 protected:
  // The shop set up by its owner, the window open and the owner signed in.
  void open() {
    setUpShop(freshTerminal());
    openWindow(freshTerminal());
    // Without a signed-in owner there is no gold page to test, so the controller's own status text
    // is printed as the reason when the PIN is refused.
    ASSERT_TRUE(controller().authenticateByPin(kOwnerPin))
        << controller().statusMessage().toStdString();
    settle();
    ASSERT_NE(gold(), nullptr) << page->currentScreenKey().toStdString();
  }

  VelmorantNavigationPage* gold() const {
    // The cast gives null when another screen is shown. The page object is replaced when the tab
    // changes, so tests ask again after a switch instead of keeping the old pointer.
    return qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
  }

  void showTab(int tab) {
    // The switch goes through the shell, as a click in the navigation would, and the page has
    // settled before its tab number is compared.
    page->selectVelmorantRouteFromTab(tab);
    settle();
    ASSERT_EQ(gold()->tab(), tab);
  }

  // Keys pressed where the keyboard is, as a person presses them.
  static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The key goes to the widget that has the focus, so a test must first have the keyboard in the
    // right place. With no focus at all there is nobody to press for, and the helper stops.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, modifiers);
    settle();
  }

  void saveBuys(int count) {
    // Counting starts at 1, so every eighth buy belongs to Kojo: of 30 buys these are numbers 8,
    // 16 and 24. The search test depends on this pattern.
    for (int i = 1; i <= count; ++i) {
      controller().recordGoldBuyingTransaction(
          buyOf(i, i % 8 == 0 ? QStringLiteral("Kojo") : QStringLiteral("Ama")));
      // 60,000,000 microseconds are one minute, which gives each save a time of its own and makes
      // "newest first" a definite order.
      clock.advanceMicroseconds(60'000'000);
    }
    settle();
  }

  void shotAtSizes(const QString& stem, const std::function<void()>& before = {}) {
    for (const QSize& size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
      window->resize(size);
      settle();
      if (before) before();
      shot(QStringLiteral("%1_%2x%3.png").arg(stem).arg(size.width()).arg(size.height()));
    }
    // Whatever size the last picture had, the window ends at 1024 x 700, so checks that follow the
    // pictures do not run at 800 x 600.
    window->resize(1024, 700);
    settle();
  }

  // The window with the open dialog drawn over it, as the operator sees it.
  void shotWithDialog(const QString& name, QWidget* dialog) {
    settle();
    // Grabbing the window draws it and its child widgets but not a dialog, which is a window of
    // its own. The two are therefore taken separately and put together here.
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    // An alpha of 85 out of 255 lets two thirds of the page show through, which gives the picture
    // a dimmed background behind the card.
    painter.fillRect(picture.rect(), QColor(13, 52, 31, 85));
    dialog->adjustSize();
    const QPixmap card = dialog->grab();
    // The card is centred, but its top never goes above the picture: a card of 800 in a window of
    // 700 would start at -50 and is drawn from 0, so its title stays visible.
    painter.drawPixmap((picture.width() - card.width()) / 2,
                       std::max(0, (picture.height() - card.height()) / 2), card);
    // The painter must let go of the pixmap before the picture is saved.
    painter.end();
    EXPECT_TRUE(picture.save(testing::screenshotPath(name))) << name.toStdString();
  }
};

TEST_F(GoldPageTest, EachGoldRouteShowsItsHeaderAndTheBodyThatIsNotBuiltYetSaysSo) {
  open();
  const QStringList titles = {"Dashboard", "Buy Gold", "Sell Gold", "Customers", "Suppliers",
                              "Payments",  "Expenses", "Capital",   "History",   "Reports"};
  for (int tab = 0; tab < kGoldTabCount; ++tab) {
    SCOPED_TRACE(tab);
    showTab(tab);
    // Fetched after the switch, since the page of the previous tab is no longer the current one.
    VelmorantNavigationPage* shown = gold();
    EXPECT_EQ(page->currentScreenKey(), QStringLiteral("velmorant_navigation_page_%1").arg(tab));
    EXPECT_EQ(shown->header()->eyebrowLabel()->text(), QStringLiteral("GOLD TRADING"));
    EXPECT_EQ(shown->header()->titleLabel()->text(), titles.at(tab));
    EXPECT_EQ(shown->header()->subtitleLabel()->text(), velmorantHeaderSubtitle(tab));
    EXPECT_EQ(shown->tabFocusTarget()->accessibleName(),
              QStringLiteral("Velmorant tab %1").arg(tab + 1));
    // A tab whose body is not built yet says so.
    EXPECT_EQ(shown->findChild<QWidget*>(QStringLiteral("placeholderNotice")) != nullptr,
              !goldTabBodyFactory(tab));
    shotAtSizes(QStringLiteral("gold_page_header_%1").arg(tab));
  }
  // The loop compares the header with velmorantHeaderSubtitle itself, so one text is written out
  // here to pin what that function returns.
  EXPECT_EQ(velmorantHeaderSubtitle(0),
            QStringLiteral("Start today\u2019s buying and selling, then review customers, "
                           "suppliers, money and reports."));
  EXPECT_EQ(velmorantHeaderTitle(12), QStringLiteral("Dashboard"));

  // A tab the shell gives outside 0..9 shows the dashboard.
  int asked = -1;
  // This page stands outside the shell and has a callback in its place, which shows what the page
  // asks for without any screen changing.
  VelmorantNavigationPage stray(controller(), 12, {}, [&asked](int tab) { asked = tab; });
  EXPECT_EQ(stray.tab(), 0);
  EXPECT_EQ(stray.header()->titleLabel()->text(), QStringLiteral("Dashboard"));
  EXPECT_NE(stray.findChild<QPushButton*>(QStringLiteral("dashboardSyncBackupCommand")), nullptr);
  stray.selectVelmorantTab(0);
  stray.selectVelmorantTab(10);
  // One step back from tab 0 wraps round the ten tabs to 9, the number the callback has to
  // receive.
  stray.moveVelmorantTab(-1);
  settle();
  EXPECT_EQ(asked, 9);
}

TEST_F(GoldPageTest, ShortcutsAskTheShellForTabsAndStayOutOfDialogs) {
  open();
  // A QPointer turns null when its object is destroyed, which lets the checks below tell the same
  // page from a new one and see that the old one is gone.
  QPointer<VelmorantNavigationPage> dashboard = gold();
  // The keyboard starts in the page, so its shortcuts act at once.
  ASSERT_TRUE(dashboard->isAncestorOf(QApplication::focusWidget()));

  // Alt+1 on the dashboard: it is already shown.
  press(Qt::Key_1, Qt::AltModifier);
  // The same object is still there, so asking for the tab already shown does not build the page
  // again.
  EXPECT_EQ(gold(), dashboard.data());
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::dashboard);

  // Alt+Left on the dashboard wraps to the reports, Alt+Right back.
  press(Qt::Key_Left, Qt::AltModifier);
  EXPECT_TRUE(dashboard.isNull());
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::goldReports);
  EXPECT_EQ(gold()->tab(), 9);
  press(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(gold()->tab(), 0);
  struct DigitCase {
    Qt::Key key;
    int tab;
  };
  // Digit n leads to tab n - 1 and 0 stands for the tenth: Alt+3 gives tab 2 and Alt+0 gives tab
  // 9. The last row goes back to the dashboard, where the checks after the table start.
  forEachCase<DigitCase>({{Qt::Key_3, 2}, {Qt::Key_9, 8}, {Qt::Key_0, 9}, {Qt::Key_1, 0}},
                         [this](const DigitCase& c) {
                           press(c.key, Qt::AltModifier);
                           EXPECT_EQ(gold()->tab(), c.tab);
                         });
  // Ctrl+Alt+2 is not Alt+2.
  press(Qt::Key_2, Qt::AltModifier | Qt::ControlModifier);
  // Had the extra Ctrl been ignored, this would be tab 1.
  EXPECT_EQ(gold()->tab(), 0);

  // Inside a dialog the page's shortcuts do nothing.
  gold()->openWorldPriceUtilityDialog();
  settle();
  QPointer<QDialog> dialog = gold()->openDialog();
  ASSERT_NE(dialog, nullptr);
  auto* close = qobject_cast<GoldPriceReferenceDialog*>(dialog.data())->closeButton();
  close->setFocus();
  QTest::keyClick(close, Qt::Key_0, Qt::AltModifier);
  QTest::keyClick(close, Qt::Key_Right, Qt::AltModifier);
  settle();
  EXPECT_EQ(gold()->tab(), 0);
  // If both keys had acted, the tab would have gone from 0 to 9 and on to 0 again, so the tab
  // number alone does not settle it. The dialog does: it belongs to its page and would have been
  // destroyed with it at the first switch.
  EXPECT_FALSE(dialog.isNull());
  EXPECT_TRUE(dialog->isVisible());
  QTest::keyClick(close, Qt::Key_Escape);
  settle();
  EXPECT_TRUE(dialog.isNull());
}

TEST_F(GoldPageTest, CtrlFFocusesTheSearchOfTheTabOrElseTheBody) {
  // The expenses and capital tabs show one component with both fields.
  const GoldTabBodyFactory expensesAndCapital = [](GoldTabContext& context) {
    // Both fields are in the same body, so the page has to choose by its tab number and cannot
    // simply take the first search field it finds.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->addWidget(context.searchField(GoldSearchArea::expense,
                                          QStringLiteral("Search expenses"),
                                          QStringLiteral("gold_expense_search_field")));
    column->addWidget(context.searchField(GoldSearchArea::capital, QStringLiteral("Search capital"),
                                          QStringLiteral("gold_capital_search_field")));
    return body;
  };
  GoldTabBodyOverride expenses(6, expensesAndCapital);
  GoldTabBodyOverride capital(7, expensesAndCapital);
  // An empty factory makes tab 1 a tab without a body of its own, whatever the program has
  // registered for it.
  GoldTabBodyOverride notBuilt(1, {});
  open();

  showTab(6);
  press(Qt::Key_F, Qt::ControlModifier);
  // The focus is compared with the field the page hands out for the area, so the right one of the
  // two has to be found and not just some search field.
  EXPECT_EQ(QApplication::focusWidget(), gold()->searchField(GoldSearchArea::expense));
  EXPECT_EQ(QApplication::focusWidget()->accessibleName(),
            QStringLiteral("Velmorant expense search"));
  showTab(7);
  press(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), gold()->searchField(GoldSearchArea::capital));

  // The dashboard and the reports have no search: the body takes the focus.
  for (const int tab : {0, 9}) {
    showTab(tab);
    // The focus is first moved to the header; otherwise the body might hold it already and the
    // check would pass without the shortcut doing anything.
    gold()->header()->setFocus();
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), gold()->tabFocusTarget()) << tab;
  }
  // A tab whose body is not built yet has no field to show.
  showTab(1);
  press(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), gold()->tabFocusTarget());
}

TEST_F(GoldPageTest, TypingASearchRefreshesTheListKeepsTheFieldAndStartsAShorterListAtTheTop) {
  GoldTabBodyOverride buying(1, buyingListBody);
  open();
  saveBuys(30);
  showTab(1);
  VelmorantNavigationPage* shown = gold();
  auto list = [shown] {
    // Searched by name on every call, because each refresh builds the body anew and a pointer to
    // the earlier list would be left dangling. The page itself stays, so capturing it is enough.
    return shown->findChild<GoldBoundedRecordList*>(QStringLiteral("testBuyingList"));
  };
  ASSERT_NE(list(), nullptr);
  // Thirty buys are saved and 25 rows appear. The list shows the count it is given, so the limit
  // lies in the controller's search and not in the list.
  EXPECT_EQ(list()->view()->count(), 25);
  EXPECT_EQ(list()->view()->height(), 560);
  // The newest first.
  EXPECT_EQ(list()->badges().at(1)->label(), QStringLiteral("25 gold purchase records"));
  EXPECT_EQ(list()->badges().at(2)->label(), QStringLiteral("Small result set"));

  // Scrolled down, then rebuilt by a change of the controller: the list
  // stays where it was.
  list()->view()->verticalScrollBar()->setValue(900);
  // The signal is sent by hand to set off the same rebuild that a change in the controller causes,
  // without altering any record.
  Q_EMIT controller().changed();
  settle();
  // Twenty-five rows of 152 with 24 gaps of 8 are 3992 high, so the bar reaches 3992 - 560 = 3432.
  // 900 lies well inside, and a smaller value would mean a lost position, not a limit of the bar.
  EXPECT_EQ(list()->view()->verticalScrollBar()->value(), 900);

  // Typed a letter at a time: every letter refreshes the list and the
  // field keeps the keyboard and all that was typed.
  SearchInput* field = shown->searchField(GoldSearchArea::buying);
  field->setFocus();
  const int builds = shown->buildCount();
  for (const QChar letter : QStringLiteral("kojo")) {
    // The page settles after each letter, so a rebuild comes between two keys. A field that was
    // made anew with the body would lose the focus here and the rest of the word.
    QTest::keyClick(field, letter.toLatin1());
    settle();
    EXPECT_EQ(QApplication::focusWidget(), field);
  }
  EXPECT_EQ(field->text(), QStringLiteral("kojo"));
  EXPECT_EQ(field->cursorPosition(), 4);
  EXPECT_EQ(field->objectName(), QStringLiteral("gold_buying_search_field"));
  // Compared with the number taken before typing, this shows that the body really was rebuilt
  // while the field kept its text and caret.
  EXPECT_GT(shown->buildCount(), builds);
  ASSERT_NE(list(), nullptr);
  EXPECT_EQ(list()->view()->count(), 3);  // buys 8, 16 and 24
  // Three tiles of 152 and two gaps of 8 make 472, under the limit of 560, so the box shrinks to
  // its rows and nothing is left to scroll.
  EXPECT_EQ(list()->view()->height(), 472);
  EXPECT_EQ(list()->view()->verticalScrollBar()->value(), 0);

  // The list's rows by the keyboard: Tab from the field reaches the list.
  QTest::keyClick(field, Qt::Key_Tab);
  settle();
  // Taken once and kept, which works because nothing below refreshes the page until the search is
  // cleared.
  GoldRecordListView* view = list()->view();
  ASSERT_EQ(QApplication::focusWidget(), view);
  EXPECT_EQ(view->currentIndex(), 0);
  int activated = -1;
  QObject::connect(view, &GoldRecordListView::activated,
                   [&activated](int row) { activated = row; });
  // End goes to the last of rows 0 to 2 and Return reports the current row, so 2 has to arrive.
  QTest::keyClick(view, Qt::Key_End);
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(activated, 2);
  shotAtSizes(QStringLiteral("gold_page_search_three"));

  // Emptied with the clear button: all 25 again, from the top.
  QTest::mouseClick(field->clearButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(list()->view()->count(), 25);
  EXPECT_EQ(field->text(), QString());
  // The click on the clear button must not take the keyboard away from the field, so that the
  // operator can type the next search at once.
  EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST_F(GoldPageTest, ALongListBuildsOnlyTheTilesInViewAndAround) {
  open();
  saveBuys(3);
  const std::vector<GoldBuyingTransactionLocalRecord> buys =
      controller().findGoldBuyingTransactions({});
  ASSERT_EQ(buys.size(), 3U);
  int built = 0;
  GoldBoundedRecordList list(
      {.label = QStringLiteral("Transaction rows"), .estimatedTileHeight = 152}, 75,
      [&](int index, QWidget*) {
        // The counter rises at each call of the builder, which is what shows how many tiles were
        // made. The records and the counter are declared before the list because the builder holds
        // them by reference and they must outlive it.
        ++built;
        // Three records serve 75 rows by repeating: row 74 shows record 74 % 3 = 2.
        return buyTile(buys.at(static_cast<std::size_t>(index) % buys.size()));
      });
  list.resize(700, 800);
  list.show();
  settle();
  GoldRecordListView* view = list.view();
  EXPECT_EQ(view->height(), 560);
  EXPECT_EQ(list.badges().at(1)->label(), QStringLiteral("75 transaction rows"));
  // In view: rows 0 to 3; with 720 beyond the edge, to row 8.
  EXPECT_EQ(view->builtIndexes(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  // Nine calls for nine rows: no tile is made twice while the list settles.
  EXPECT_EQ(built, 9);
  EXPECT_EQ(view->tileAt(1)->geometry(), QRect(0, 160, view->viewport()->width(), 152));

  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
  settle();
  const QList<int> atTheEnd = view->builtIndexes();
  // The content is 75 x 152 + 74 x 8 = 11992 high, so the view starts at 11432 and the margin
  // reaches up to 10712. Row 66 ends exactly there and is the first one built.
  EXPECT_EQ(atTheEnd.front(), 66);
  EXPECT_EQ(atTheEnd.back(), 74);
  // QRect counts the bottom as the last pixel inside, hence the -1: the last tile ends flush with
  // the view and no gap follows it.
  EXPECT_EQ(view->tileAt(74)->geometry().bottom(), view->viewport()->height() - 1);
  // Nine tiles at the top and nine at the end make 18. The rows jumped over in between are not
  // built on the way.
  EXPECT_LT(built, 25);
  EXPECT_EQ(view->rowTop(74) + 152, view->contentHeight());

  struct HeightCase {
    int count;
    int tile;
    int height;
  };
  // Three tiles of 188 with two gaps are 580 and are cut to 560; two with one gap are 384. A
  // single row has no gap, and an empty list keeps 120 instead of shrinking to nothing.
  forEachCase<HeightCase>(
      {{3, 188, 560}, {2, 188, 384}, {1, 152, 152}, {0, 152, 120}},
      [](const HeightCase& c) { EXPECT_EQ(goldRecordListBoxHeight(c.count, c.tile), c.height); });
  // 80 rows are the last count that is called small; the label changes at 81.
  EXPECT_EQ(goldRecordListSizeLabel(80), QStringLiteral("Small result set"));
  EXPECT_EQ(goldRecordListSizeLabel(81), QStringLiteral("Virtualized viewport active"));
  EXPECT_EQ(goldRecordListMemoryKey(QStringLiteral("Customer list"), 12),
            QStringLiteral("velmorant-long-list-Customer list-12"));
}

TEST_F(GoldPageTest, ALongListOnThePageLooksRight) {
  GoldTabBodyOverride buying(1, buyingListBody);
  open();
  saveBuys(12);
  showTab(1);
  shotAtSizes(QStringLiteral("gold_page_long_list"));
  auto* list = gold()->findChild<GoldBoundedRecordList*>(QStringLiteral("testBuyingList"));
  ASSERT_NE(list, nullptr);
  // Twelve buys stay below the 25 that the search returns at most here, so each has its row.
  EXPECT_EQ(list->view()->count(), 12);
  // The page scrolls around the list, the list inside its box.
  EXPECT_LE(list->view()->height(), 560);
}

TEST_F(GoldPageTest, AFailingReadShowsItsMessageAndTheHeaderAndShortcutsGoOn) {
  // The history tab reads the history page; the reports tab fails in a way
  // nobody foresaw.
  GoldTabBodyOverride history(8, [](GoldTabContext& context) -> QWidget* {
    (void)context.controller().buildGoldTransactionHistoryPage(
        context.searchText(GoldSearchArea::transactionHistory));
    // This line is reached when the read succeeds, and the page would then show an empty body and
    // no failure view. What the test needs from the call above is its exception, so the result is
    // dropped.
    return new QWidget;
  });
  GoldTabBodyOverride reports(9, [](GoldTabContext& context) -> QWidget* {
    (void)context.dailyBusinessReport();
    throw std::runtime_error("the report engine lost its place");
  });
  open();
  const QString log = controller().config().crashLogPath();
  // Starting from an empty log lets the later checks use plain counts.
  ASSERT_EQ(crashEntries(log), 0);

  // A blank tenant: the history's scope check refuses the read.
  const QString tenant = controller().syncContext().tenantId;
  // The blank is written straight into the state, which sends no signal by itself; the switch to
  // tab 8 is what makes the page read with it. The true tenant is kept above and put back before
  // the next tab is opened.
  Access::state(controller()).syncContext.tenantId = QString();
  showTab(8);
  auto* failure = gold()->findChild<EmptyStateView*>(QStringLiteral("goldTabReadFailure"));
  ASSERT_NE(failure, nullptr);
  const auto* message = failure->findChild<ElidedLabel*>(QStringLiteral("emptyStateMessage"));
  ASSERT_NE(message, nullptr);
  // The wording belongs to the history's own check, so the test asks only that some message
  // reaches the operator.
  EXPECT_FALSE(message->text().isEmpty());
  EXPECT_EQ(gold()->header()->titleLabel()->text(), QStringLiteral("History"));
  EXPECT_EQ(crashEntries(log), 0) << "a refusal of the system's own is no crash";
  shotAtSizes(QStringLiteral("gold_page_read_failure"));

  Access::state(controller()).syncContext.tenantId = tenant;
  // The keyboard is put into the page because press() sends its key to whatever has the focus, and
  // the shortcut has to work from a tab that has failed.
  gold()->tabFocusTarget()->setFocus();
  press(Qt::Key_Right, Qt::AltModifier);
  ASSERT_EQ(gold()->tab(), 9);
  failure = gold()->findChild<EmptyStateView*>(QStringLiteral("goldTabReadFailure"));
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->findChild<ElidedLabel*>(QStringLiteral("emptyStateMessage"))->text(),
            QStringLiteral("the report engine lost its place"));
  // Built again on every change, written to the crash log once.
  Q_EMIT controller().changed();
  settle();
  Q_EMIT controller().changed();
  settle();
  // The body has thrown on opening and again after each of the two signals, yet a single entry is
  // written. Without that rule every change in the controller would add a line for the same
  // failure.
  EXPECT_EQ(crashEntries(log), 1);
  press(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(gold()->tab(), 0);
}

TEST_F(GoldPageTest, ThePriceReferenceLeadsToTheReportsOrClosesLeavingTheDashboard) {
  open();
  QPointer<VelmorantNavigationPage> dashboard = gold();
  auto* prices =
      dashboard->findChild<QPushButton*>(QStringLiteral("dashboardPriceReferenceCommand"));
  ASSERT_NE(prices, nullptr);

  // "Close" leaves the dashboard as it was.
  QTest::mouseClick(prices, Qt::LeftButton);
  settle();
  QPointer<GoldPriceReferenceDialog> dialog =
      qobject_cast<GoldPriceReferenceDialog*>(dashboard->openDialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->objectName(), QStringLiteral("gold_price_reference_compact_dialog"));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Price reference"));
  // As a child of the page the dialog cannot outlive it, which is what the last part of this test
  // relies on.
  EXPECT_EQ(dialog->parentWidget(), dashboard.data());
  EXPECT_TRUE(dialog->isModal());
  ASSERT_NE(dialog->guidancePanel(), nullptr);
  EXPECT_EQ(dialog->guidancePanel()->objectName(),
            QStringLiteral("gold_price_reference_guidance_panel"));
  QStringList badges;
  for (const StatusBadge* badge : dialog->findChildren<StatusBadge*>()) badges << badge->label();
  // The badges are compared in the order they are found, so their sequence is checked along with
  // their texts.
  EXPECT_EQ(badges, (QStringList{"Reference only", "No saved change", "Confirm before posting"}));
  // The window leaves 1024 - 96 = 928, more than the body wants, so the body gets its full 620.
  // This has to be measured before the loop below changes the window.
  const int width = dialog->findChild<AppCompactDialogContent*>()->width();
  EXPECT_EQ(width, 620) << "a 1024-wide window leaves room for the whole body";
  for (const QSize& size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
    window->resize(size);
    settle();
    shotWithDialog(
        QStringLiteral("gold_price_reference_%1x%2.png").arg(size.width()).arg(size.height()),
        dialog);
  }
  window->resize(1024, 700);
  settle();
  // Kept for comparison after closing: the reference saves nothing, so the status line must read
  // as before.
  const QString status = controller().statusMessage();
  QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(dialog.isNull());
  // The same page object is still shown, so closing the dialog does not make the shell build the
  // dashboard again.
  EXPECT_EQ(gold(), dashboard.data());
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::dashboard);
  EXPECT_EQ(controller().statusMessage(), status);

  // "Open report center" closes it and the shell shows the reports; the
  // old page goes with the dialog, after the click.
  dashboard->openWorldPriceUtilityDialog();
  settle();
  dialog = qobject_cast<GoldPriceReferenceDialog*>(dashboard->openDialog());
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->reportCenterButton(), Qt::LeftButton);
  // The click ends in the removal of the page that owns the dialog and the very button being
  // clicked. Both may go only after the click has been handled, so the pending work has to run
  // before the pointers are checked.
  settle();
  EXPECT_TRUE(dialog.isNull());
  EXPECT_TRUE(dashboard.isNull());
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::goldReports);
  EXPECT_EQ(gold()->tab(), 9);
}

TEST_F(GoldPageTest, FormFieldsLimitTypingNotWhatTheProgramFillsIn) {
  open();
  // Created without a parent; hostDialog hands it to the page further down, after the body and the
  // buttons are in place.
  auto* dialog = new GoldDialog(QStringLiteral("gold_test_compact_dialog"),
                                QStringLiteral("Customer"), QStringLiteral("group"));
  auto* code = new GoldTextField(QStringLiteral("Customer code *"), 12);
  auto* name = new GoldTextField(QStringLiteral("Customer name *"), 50);
  auto* months = new GoldSourceBackedDropdown(QStringLiteral("Business month *"),
                                              QStringLiteral("Saved months"),
                                              {QStringLiteral("March")}, QStringLiteral("march"));
  // The two spellings fold into one mode, so the list is expected to offer a single CASH entry.
  auto* modes = new GoldPaymentModeDropdown({QStringLiteral("cash"), QStringLiteral("Cash")}, {});
  auto* years = new GoldSourceBackedDropdown(QStringLiteral("Business year *"), {}, {}, {});
  dialog->setBody(new GoldDialogContent(
      820, GoldDialogBody::form,
      goldFormColumn(
          {new GoldDialogIntroBand(
               QStringLiteral("Customer flow"), QStringLiteral("Fill the code and the name."),
               QStringLiteral("group"), {{QStringLiteral("1. Code"), {}, StatusTone::neutral}}),
           new GoldFormGrid({code, name, months, modes, years})})));
  dialog->addCancelButton();
  QPushButton* save = dialog->addSaveButton(QStringLiteral("Save customer"));
  // The guard shows later whether the dialog is still there, once to prove that a failed save
  // keeps it and once that closing removes it.
  QPointer<GoldDialog> guard = gold()->hostDialog(dialog);
  settle();

  // A stored 20-character code stays whole; a 13th typed character is refused.
  const QString stored = QStringLiteral("CUST-0000000000-0001");
  // The limit of 12 applies to typing alone. Cutting a stored code of 20 characters on loading
  // would change the record at the next save.
  code->setText(stored);
  EXPECT_EQ(code->text(), stored);
  code->setFocus();
  // The caret goes to the end with nothing selected, since a typed letter would replace a
  // selection and the length would not be put to the test.
  code->end(false);
  QTest::keyClick(code, Qt::Key_X);
  EXPECT_EQ(code->text(), stored);
  code->clear();
  // The refused X has already brought up a hint. It is hidden and waited for, because a tooltip
  // goes away after a delay and would spoil the next check.
  QToolTip::hideText();
  ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
  // These are exactly 12 letters, so the limit is reached but not passed and no hint may appear.
  QTest::keyClicks(code, QStringLiteral("ABCDEFGHIJKL"));
  EXPECT_FALSE(QToolTip::isVisible()) << "nothing said while the text fits";
  QTest::keyClick(code, Qt::Key_M);
  EXPECT_EQ(code->text(), QStringLiteral("ABCDEFGHIJKL"));
  // The refused character is told beside the field, never in silence.
  EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Customer code takes at most 12 characters."));
  QToolTip::hideText();
  ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
  // A paste keeps what fits; the program's own insert is whole.
  code->setText(QStringLiteral("AB"));
  // "AB" leaves room for 12 - 2 = 10 characters. Pasted behind the A, the first ten of the
  // thirteen go in and the B stays at the end, which gives A0123456789B.
  code->setCursorPosition(1);
  QApplication::clipboard()->setText(QStringLiteral("0123456789XYZ"));
  QTest::keyClick(code, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(code->text(), QStringLiteral("A0123456789B"));
  EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000)) << "a cut paste";
  QToolTip::hideText();
  // Called by the program on a full field, the insert adds all three letters: 12 + 3 = 15.
  code->insert(QStringLiteral("XYZ"));
  EXPECT_EQ(code->text().size(), 15);
  // Enter moves on instead of pressing a button.
  int saves = 0;
  // Return in a dialog may press its default button, which here would save a half-filled form. The
  // counter proves that no click came from the key.
  QObject::connect(save, &QPushButton::clicked, [&saves] { ++saves; });
  QTest::keyClick(code, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), name);
  EXPECT_EQ(saves, 0);

  EXPECT_EQ(months->text(), QStringLiteral("March"));
  EXPECT_NE(months->dropDown(), nullptr);
  EXPECT_EQ(modes->text(), QStringLiteral("CASH"));
  EXPECT_EQ(modes->dropDown()->count(), 1);
  EXPECT_EQ(years->dropDown(), nullptr) << "no options: a plain field";
  auto* grid = dialog->findChild<GoldFormGrid*>();
  // The window leaves 928, so the body can have its 820, and the grid inside still has the 700
  // that two columns need. The checks below follow from it: both fields have one width and stand
  // in the same row.
  EXPECT_EQ(grid->columns(), 2) << grid->width();
  EXPECT_EQ(code->width(), name->width());
  EXPECT_EQ(code->y(), name->y());

  // Validation and failures show in the dialog, which stays, with the
  // keyboard on the field named first; the window's bar behind it keeps
  // nothing of them.
  EXPECT_FALSE(showGoldValidationErrors(dialog, QStringLiteral("customer"), {}));
  // An empty list gives false, so a caller can go on to save, and neither text nor band may
  // appear.
  EXPECT_TRUE(dialog->messageText().isEmpty());
  EXPECT_FALSE(dialog->messageBand()->isVisible());
  EXPECT_TRUE(showGoldValidationErrors(dialog, QStringLiteral("customer"),
                                       {QStringLiteral("Customer name is required before this "
                                                       "Velmorant record can be saved.")}));
  EXPECT_EQ(dialog->messageText(),
            QStringLiteral("Fix Velmorant customer validation before saving: Customer name is "
                           "required before this Velmorant record can be saved."));
  EXPECT_EQ(dialog->messageTone(), StatusTone::warning);
  EXPECT_TRUE(dialog->messageBand()->isVisible());
  // The message begins with the label "Customer name", which leads to that field even though its
  // own label carries a star.
  EXPECT_EQ(QApplication::focusWidget(), name);
  EXPECT_FALSE(MessageBar::of(gold())->text().startsWith(QStringLiteral("Fix Velmorant")));
  // A refusal of the controller names no field: the keyboard stays.
  showGoldSaveFailure(dialog, QStringLiteral("customer"),
                      StateError(QStringLiteral("Velmorant customer code already exists: C-1")));
  // The words "customer code" do stand inside this message, but it does not open with them, so the
  // focus is not moved to the code field.
  EXPECT_EQ(dialog->messageText(), QStringLiteral("Fix Velmorant customer validation before "
                                                  "saving: Velmorant customer code already "
                                                  "exists: C-1"));
  EXPECT_EQ(QApplication::focusWidget(), name);
  shotWithDialog(QStringLiteral("gold_form_kit_1024x700.png"), dialog);
  EXPECT_FALSE(guard.isNull());
  // Until here the dialog has survived both a validation and a failed save, so what the operator
  // typed is not lost. Rejecting it is what closes it, and it is destroyed once the pending events
  // have run.
  dialog->reject();
  settle();
  EXPECT_TRUE(guard.isNull());
}

}  // namespace
}  // namespace velmorant
