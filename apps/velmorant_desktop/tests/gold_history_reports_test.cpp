// The gold page's history and reports tabs on the real controller, driven
// by keys and clicks: saved gold work found by search and opened, its
// receipt previewed, a reprint asked for, a correction or reversal planned,
// and each gold report opened; with the tab's error state and the dialogs'
// sizes.

#include "features/gold/gold_history_dialogs.h"
#include "features/gold/gold_history_tab.h"
#include "features/gold/gold_record_list.h"
#include "features/gold/gold_reports_tab.h"
#include "features/gold/gold_trade_tabs.h"
#include "features/gold/velmorant_navigation_page.h"

#include "data_local/gold/gold_customer_supplier_balances_report.h"
#include "data_local/gold/gold_stock_capital_reports.h"
#include "design_system/components/empty_state_view.h"
#include "design_system/components/page_header.h"
#include "design_system/components/search_input.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/text_clipboard.h"
#include "providers/gold/gold_operation_forms.h"
#include "dialog_screenshot.h"
#include "shell_window_fixture.h"

#include "support/gold_ledger_fixture.h"
#include "support/gold_trade_inputs.h"
#include "widget_probes.h"

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>

#include <algorithm>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::settle;
using testing::badgeLabels;
using testing::RecordingClipboard;
using Access = VelmorantControllerTestAccess;

// The detail test stores a layout under this name to turn a buy's receipt from unavailable to
// available. The reports test stores it with four others before it expects the trading report to
// be ready.
const QString kBuyingReceiptContract = QStringLiteral("gold_customer_buying_receipt_output_contract");

// Matches the whole label, count included, so "Buying 0" no longer finds its badge once a buy is
// saved. The first match below `root` wins, and `root` itself is not looked at. A missing badge
// gives null, so a caller that reads the tone straight away relies on the badge being there.
StatusBadge* badgeNamed(const QWidget* root, const QString& label) {
  for (StatusBadge* badge : root->findChildren<StatusBadge*>()) {
    if (badge->label() == label) return badge;
  }
  return nullptr;
}

// label -> value of a summary panel.
std::map<QString, QString> summaryOf(const QWidget* panel) {
  // Keyed by label, so the panel's order is lost and two rows with one label would fold into the
  // last one. Comparing the whole map, as the empty-shop check does, also fails on a row too many.
  // It is a copy of the texts and does not follow later rebuilds, so read it again after each
  // change.
  std::map<QString, QString> rows;
  for (const GoldSummaryRow* row : panel->findChildren<GoldSummaryRow*>()) {
    rows[row->label()] = row->value();
  }
  return rows;
}

// label -> value of a rows view (headings left out), and its headings.
std::map<QString, QString> rowsOf(const GoldDetailRowsView* view) {
  std::map<QString, QString> rows;
  for (const GoldDetailLine& line : view->rowsModel()->lines()) {
    // A repeated label keeps only its last value. A size taken from this map, such as the 14
    // expected of an expense detail, therefore counts distinct labels and not lines.
    if (line.kind == GoldDetailLine::Kind::row) rows[line.label] = line.value;
  }
  return rows;
}

// Unlike the row map, this keeps order and repeats, so comparing it with a list checks the
// sequence of the sections as well as their names.
QStringList headingsOf(const GoldDetailRowsView* view) {
  QStringList headings;
  for (const GoldDetailLine& line : view->rowsModel()->lines()) {
    if (line.kind == GoldDetailLine::Kind::heading) headings << line.label;
  }
  return headings;
}

// An ASSERT in a helper leaves only the helper: a null widget is recorded as a failure, but the
// calling test goes on. The click lands on the middle of the widget, and settling afterwards lets
// its results arrive before the next line reads them. Tests rely on this when they expect a closed
// dialog's QPointer to be null right after the call.
void clickAndSettle(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton);
  settle();
}

// Tests call open() first, since it makes the shop, the window and the session the accessors read
// through, then showTab() to put the wanted screen on the page. The accessors look their widget up
// afresh on every call, so no test has to hold a screen pointer across a rebuild made by a
// controller change.
class GoldHistoryReportsTest : public testing::ShellWindowTest {
 protected:
  // The session is the owner's, which the report center needs: signed in as the cashier, the same
  // tab shows a locked state instead. A failed ASSERT here ends only this helper, so the test body
  // would still run on.
  void open() {
    setUpShop(freshTerminal());
    openWindow(freshTerminal());
    ASSERT_TRUE(controller().authenticateByPin(kOwnerPin))
        << controller().statusMessage().toStdString();
    settle();
    ASSERT_NE(gold(), nullptr);
  }

  // Null while the shell shows any other screen, which is how open() finds out that signing in did
  // not lead to the gold page.
  VelmorantNavigationPage* gold() const {
    return qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
  }

  // Goes through the shell page's route and then checks that the gold page really took the index.
  // The tests use 8 for history, 9 for reports, and 1 and 2 for the buy and sell lists.
  void showTab(int tab) {
    page->selectVelmorantRouteFromTab(tab);
    settle();
    ASSERT_EQ(gold()->tab(), tab);
  }

  // Null whenever the page holds no such screen. The reports accessor below depends on the same
  // behaviour: the locked-tab test reads its null as proof that no report screen was built.
  GoldTransactionHistoryScreen* history() const {
    return gold()->findChild<GoldTransactionHistoryScreen*>();
  }
  GoldReportsScreen* reports() const { return gold()->findChild<GoldReportsScreen*>(); }

  // Taken from the live sync context, so rows written straight into the store carry the same
  // tenant, store, branch and device the page reads by. With any other scope they would not count
  // among the page's entries.
  testing::GoldRowScope rowScope() const {
    const SyncContext& scope = controller().syncContext();
    return {scope.tenantId, scope.storeId, scope.branchId, scope.deviceId};
  }

  // A day of trade saved through the controller: opening capital, a buy, a
  // sale, a payment and an expense.
  void tradeOneDay() {
    VelmorantController& reads = controller();
    // The parties come first so that the trade below refers to codes that exist. The masters
    // themselves make no history entries: after this helper the history holds five rows, not
    // seven. The town "Kumasi" given here is not searched either, as the search for "KUMASI" finds
    // just the sale.
    reads.upsertGoldCustomerMaster({.legacyCustomerCode = QStringLiteral("C-001"),
                                   .displayName = QStringLiteral("Ama Mensah"),
                                   .town = QStringLiteral("Kumasi")});
    reads.upsertGoldSupplierMaster({.legacySupplierCode = QStringLiteral("S-010"),
                                   .displayName = QStringLiteral("Kumasi Refiners"),
                                   .town = QStringLiteral("Accra")});
    reads.recordGoldCapitalMovement({.movementType = GoldCapitalMovementType::initialization,
                                    .movementDateText = QStringLiteral("2026-03-01"),
                                    .legacyMonthLabel = QStringLiteral("March"),
                                    .legacyYear = 2026,
                                    .initialCapitalAmount = 5000});
    // Each of the five records is saved one second after the one before, so no two of them share a
    // clock reading.
    clock.advanceSeconds(1);
    // Its customer code and receipt reference are what the history search cases look for: "R-1"
    // finds this record alone, while "c-001" finds it together with the payment further down.
    reads.recordGoldBuyingTransaction({.customerCode = QStringLiteral("C-001"),
                                      .customerName = QStringLiteral("Ama Mensah"),
                                      .receiptReference = QStringLiteral("R-1"),
                                      .transactionAtText = QStringLiteral("2026-03-02T10:00:00.000Z"),
                                      .paymentMode = QStringLiteral("CASH"),
                                      .grossWeightGrams = 12.5,
                                      .particleCount = 2,
                                      .waterDeduction = 0.75,
                                      .buyRate = 5400,
                                      .transferOrPaymentAmount = 100});
    clock.advanceSeconds(1);
    reads.recordGoldSellingTransaction({.supplierCode = QStringLiteral("S-010"),
                                       .supplierName = QStringLiteral("Kumasi Refiners"),
                                       .transactionAtText =
                                           QStringLiteral("2026-03-02T11:00:00.000Z"),
                                       .paymentMode = QStringLiteral("CHEQUE"),
                                       .chequeNo = QStringLiteral("CHQ-77"),
                                       .grossWeightGrams = 10,
                                       .waterDeduction = 0.6,
                                       .sellRate = 5600,
                                       .transferOrPaymentAmount = 200});
    clock.advanceSeconds(1);
    reads.recordGoldAccountMovement({.movementType = GoldAccountMovementType::customerPayment,
                                    .partyCode = QStringLiteral("C-001"),
                                    .partyName = QStringLiteral("Ama Mensah"),
                                    .movementAtText = QStringLiteral("2026-03-02T12:00:00.000Z"),
                                    .paymentMode = QStringLiteral("BANK TRANSFER"),
                                    .movementAmount = 100,
                                    .transferAmount = 50,
                                    .openingBalance = 400});
    clock.advanceSeconds(1);
    // The description, not the category, is what the history tile shows as the expense's
    // reference, and it is the text the "shop lights" search finds.
    reads.recordGoldExpense({.categoryName = QStringLiteral("Rent"),
                            .description = QStringLiteral("Shop lights"),
                            .expenseDateText = QStringLiteral("2026-03-02"),
                            .currentUser = QStringLiteral("Kofi"),
                            .legacyMonthLabel = QStringLiteral("March"),
                            .amount = 40});
    settle();
  }

  // A receipt layout for `contracts` in this terminal's scope.
  void storeOutputs(const QStringList& contracts, const QStringList& reportRoles = {}) {
    // Writes straight to the store, so the controller announces nothing. A screen that counts
    // layouts when it is built needs a changed() signal afterwards, as the reports test sends. The
    // receipt preview needs none, because the detail test sees the new layout at its next click.
    testing::GoldLedgerFixture ledger(Access::store(controller()));
    for (const QString& contract : contracts) {
      GoldReceiptReportOutputDescriptor::Fields fields = testing::outputDescriptorFields(contract);
      // Contracts named in `reportRoles` are stored with the report role, and the rest keep the
      // role the descriptor helper gives them. A contract listed only in `reportRoles` is not
      // stored at all, since the loop runs over `contracts`.
      if (reportRoles.contains(contract)) fields.outputRole = GoldReceiptReportOutputRole::report;
      // The counter goes on across calls, giving out-1, out-2 and so forth, so a second call in
      // one test cannot reuse an id.
      ledger.insert(testing::goldOutputRecord(QStringLiteral("out-%1").arg(++m_outputs),
                                              rowScope(), fields, clock.now()));
    }
  }

  // The tile of the first row of `kind`, brought into view.
  GoldPartyHistoryTile* tileOf(GoldTransactionHistoryEntryKind kind) {
    GoldBoundedRecordList* list = history()->list();
    if (list == nullptr) return nullptr;
    // The index in the page's data is used as the index in the list view, so both must hold the
    // same rows in the same order. An empty history has no list at all, which is why that is
    // tested first.
    const auto& rows = history()->historyPage().rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].kind != kind) continue;
      // Scrolling and settling come before the tile is asked for, so that the caller gets a tile
      // it can really click. With several rows of one kind, the first in list order is taken.
      list->view()->ensureVisible(static_cast<int>(i));
      settle();
      return qobject_cast<GoldPartyHistoryTile*>(list->view()->tileAt(static_cast<int>(i)));
    }
    return nullptr;
  }

  // Needed for dialogs opened over the detail: while one of them is up, the page's openDialog()
  // still answers with the detail. The result is null when no modal dialog is open or when the top
  // one is of another type, so a test also notices the wrong dialog.
  template <typename Dialog>
  Dialog* topDialog() const {
    auto* shown = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    return shown;
  }

  // Leaves the window at 1024 x 700 whatever size it had before, so a test that depends on another
  // size must set it again afterwards. Given a dialog, it is fitted anew after each resize and
  // drawn with the window. The stem "gold_history_empty" yields "gold_history_empty_1366x768.png"
  // and two more.
  void shotAtSizes(const QString& stem, QDialog* dialog = nullptr) {
    for (const QSize& size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
      window->resize(size);
      settle();
      const QString name = QStringLiteral("%1_%2x%3.png").arg(stem).arg(size.width()).arg(size.height());
      if (dialog != nullptr) {
        dialog->adjustSize();
        settle();
        testing::saveShotWithDialog(window.get(), dialog, name);
      } else {
        shot(name);
      }
    }
    window->resize(1024, 700);
    settle();
  }

  // Starts at zero for each test, because GoogleTest builds a new fixture object every time.
  int m_outputs = 0;
};

// ---- History ----------------------------------------------------------------------------

TEST_F(GoldHistoryReportsTest, HistoryListsSavedWorkFindsItByTypedSearchAndOpensARow) {
  open();
  showTab(8);
  ASSERT_NE(history(), nullptr);

  // An empty shop.
  EXPECT_EQ(history()->matchingBadge()->label(), QStringLiteral("0 matching"));
  // The tone speaks of search pressure and not of an empty result: it is success with no rows here
  // and with 79 in the long-history test, and turns to warning at 1001 scanned entries.
  EXPECT_EQ(history()->matchingBadge()->tone(), StatusTone::success);
  // With nothing to list there is no list widget, not an empty one. Code that reaches for
  // list()->view() has to make sure of a row first.
  EXPECT_EQ(history()->list(), nullptr);
  auto* empty = gold()->findChild<EmptyStateView*>(QStringLiteral("goldHistoryEmptyState"));
  ASSERT_NE(empty, nullptr);
  QStringList emptyTexts;
  for (const ElidedLabel* label : empty->findChildren<ElidedLabel*>()) emptyTexts << label->text();
  EXPECT_TRUE(emptyTexts.contains(QStringLiteral("No transactions yet")));
  const QStringList labels = badgeLabels(history());
  for (const char* expected : {"0 visible", "All loaded", "Buying 0", "Selling 0", "Payments 0",
                               "Expenses 0", "Capital 0", "Receipts ready", "Corrections guarded",
                               "Review mode"}) {
    EXPECT_TRUE(labels.contains(QString::fromLatin1(expected))) << expected;
  }
  // A kind with no entries is shown neutral. The same badges turn to the info tone below, once
  // each kind has one entry.
  EXPECT_EQ(badgeNamed(history(), QStringLiteral("Buying 0"))->tone(), StatusTone::neutral);
  auto* summary = gold()->findChild<QWidget*>(QStringLiteral("goldHistorySummaryPanel"));
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summaryOf(summary),
            (std::map<QString, QString>{{"Matching rows", "0"},
                                        {"Buying", "0"},
                                        {"Selling", "0"},
                                        {"Payments", "0"},
                                        {"Expenses", "0"},
                                        {"Capital", "0"},
                                        {"List state", "End of list"},
                                        {"Search pressure", "Normal"}}));
  shotAtSizes(QStringLiteral("gold_history_empty"));

  // A day of trade saved elsewhere shows on the next build.
  tradeOneDay();
  ASSERT_NE(history()->list(), nullptr);
  EXPECT_EQ(history()->matchingBadge()->label(), QStringLiteral("5 matching"));
  for (const char* kind : {"Buying 1", "Selling 1", "Payments 1", "Expenses 1", "Capital 1"}) {
    StatusBadge* badge = badgeNamed(history(), QString::fromLatin1(kind));
    ASSERT_NE(badge, nullptr) << kind;
    EXPECT_EQ(badge->tone(), StatusTone::info) << kind;
  }
  EXPECT_EQ(history()->list()->view()->count(), 5);

  // The expense row: "business", no code pill, its note as reference.
  GoldPartyHistoryTile* expense = tileOf(GoldTransactionHistoryEntryKind::expense);
  ASSERT_NE(expense, nullptr);
  QStringList pills;
  for (const StatusBadge* pill : expense->pills()) pills << pill->label();
  EXPECT_EQ(pills, (QStringList{"business", "Expense"}));
  const auto* strip = expense->findChild<GoldRecordStatStrip*>();
  ASSERT_NE(strip, nullptr);
  QStringList figures;
  // Label and value are joined so that a single list comparison covers the names, the figures and
  // the order of the strip.
  for (const GoldRecordStat& stat : strip->stats()) figures << stat.label + u'=' + stat.value;
  EXPECT_EQ(figures, (QStringList{"Amount=40.00", "Paid/received=0.00", "Balance=0.00",
                                  "Reference=Shop lights"}));
  // The payment's party kind and its code.
  GoldPartyHistoryTile* payment = nullptr;
  // This loop would check nothing if no payment were listed. The "Payments 1" badge above has
  // already shown that there is one.
  for (const auto& entry : history()->historyPage().rows) {
    if (entry.kind == GoldTransactionHistoryEntryKind::accountMovement) {
      EXPECT_EQ(goldHistoryPartyKindText(entry), QStringLiteral("customer"));
      EXPECT_EQ(goldHistoryTileLine(entry),
                QStringLiteral("Payment \u2022 2026-03-02T12:00:00.000Z \u2022 BANK TRANSFER"));
    }
  }
  (void)payment;
  shotAtSizes(QStringLiteral("gold_history_full"));

  // Typed: plain text matched as contained. "%", "_" and quotes only filter.
  SearchInput* field = gold()->searchField(GoldSearchArea::transactionHistory);
  EXPECT_EQ(field->objectName(), QStringLiteral("gold_transaction_history_search_field"));
  // Focus is put somewhere else first, since otherwise the shortcut could seem to work with the
  // field focused all along.
  gold()->tabFocusTarget()->setFocus();
  QTest::keyClick(gold()->tabFocusTarget(), Qt::Key_F, Qt::ControlModifier);
  settle();
  ASSERT_EQ(QApplication::focusWidget(), field) << "Ctrl+F reaches the search";
  // "r%1" would find the receipt "R-1" if the percent sign stood for any text, so its zero shows
  // that the sign is taken literally. "KUMASI" finds the sale to Kumasi Refiners, and "c-001" the
  // buy and the payment, which shows that case is ignored in both directions.
  struct SearchCase {
    QString typed;
    QString matching;
  };
  // Every id holds an underscore: "_" is a character like any other.
  forEachCase<SearchCase>({{"%", "0 matching"},
                           {"_", "5 matching"},
                           {"r%1", "0 matching"},
                           {"R-1", "1 matching"},
                           {"'", "0 matching"},
                           {"\"", "0 matching"},
                           {"shop lights", "1 matching"},
                           {"KUMASI", "1 matching"},
                           {"c-001", "2 matching"}},
                          [&](const SearchCase& c) {
                            // Each case starts from an empty field, as typing would otherwise add
                            // to the last case's text. The field must then still be the focused
                            // widget: if filtering replaced it, the shopkeeper would lose the
                            // cursor in the middle of a word.
                            field->clear();
                            QTest::keyClicks(field, c.typed);
                            settle();
                            EXPECT_EQ(QApplication::focusWidget(), field) << c.typed.toStdString();
                            EXPECT_EQ(field->text(), c.typed);
                            EXPECT_EQ(history()->matchingBadge()->label(), c.matching)
                                << c.typed.toStdString();
                          });
  // A 20,000-character paste is cut to the field's 200 and only filters.
  field->clear();
  // Setting the clipboard and pressing Ctrl+V takes the same way a real paste does, so the field's
  // own length limit is what cuts the text. Calling setText() on the field would not try that way
  // in.
  QApplication::clipboard()->setText(QString(20'000, u'x'));
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  settle();
  EXPECT_EQ(kGoldHistorySearchMaxLength, 200);
  EXPECT_EQ(field->text(), QString(200, u'x'));
  EXPECT_EQ(gold()->searchText(GoldSearchArea::transactionHistory).size(), 200);
  EXPECT_EQ(history()->matchingBadge()->label(), QStringLiteral("0 matching"));
  EXPECT_NE(gold()->findChild<QWidget*>(QStringLiteral("goldHistoryEmptyState")), nullptr);
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  settle();
  EXPECT_EQ(history()->matchingBadge()->label(), QStringLiteral("5 matching"));

  // A tap on a row, its "Open details", and Enter on the list each open it.
  const auto openedTitle = [this] {
    // Gives an empty string when no history detail is open, so the caller fails on a readable
    // mismatch and not on a null pointer. The title is copied before the click because the dialog
    // may be gone once the click has settled.
    auto* detail = qobject_cast<GoldTransactionHistoryDetailDialog*>(gold()->openDialog());
    if (detail == nullptr) return QString();
    const QString title = detail->windowTitle();
    clickAndSettle(detail->closeButton());
    return title;
  };
  clickAndSettle(tileOf(GoldTransactionHistoryEntryKind::expense));
  EXPECT_EQ(openedTitle(), QStringLiteral("Expense detail"));
  clickAndSettle(tileOf(GoldTransactionHistoryEntryKind::selling)->openButton());
  EXPECT_EQ(openedTitle(), QStringLiteral("Selling detail"));
  GoldRecordListView* view = history()->list()->view();
  view->setFocus(Qt::TabFocusReason);
  // Home moves to the first row, so Enter has a known target whatever row was current after the
  // clicks. The expected title is then built from the kind of the first row in the page's data,
  // without fixing which record sorts first.
  QTest::keyClick(view, Qt::Key_Home);
  QTest::keyClick(view, Qt::Key_Return);
  settle();
  EXPECT_EQ(openedTitle(), goldTransactionHistoryEntryKindDisplayName(
                               history()->historyPage().rows.front().kind) +
                               QStringLiteral(" detail"));
}

// A debit that brings the balance to exactly 190360.895 with a transfer of
// 87.785, both doubles a hair below their decimals: the history page reads
// each decimal rounded half away from zero.
TEST_F(GoldHistoryReportsTest, HistoryFiguresOnAHalfCentReadTheirDecimal) {
  open();
  showTab(8);
  controller().upsertGoldCustomerMaster(
      {.legacyCustomerCode = QStringLiteral("C-001"), .displayName = QStringLiteral("Ama Mensah")});
  // A debit adds to the opening balance: 20392.895 + 169968.00 = 190360.895. Printing the stored
  // doubles to two places would give 190360.89 and 87.78, while the page has to read 190360.90 and
  // 87.79.
  controller().recordGoldAccountMovement(
      {.movementType = GoldAccountMovementType::customerDebit,
       .partyCode = QStringLiteral("C-001"),
       .partyName = QStringLiteral("Ama Mensah"),
       .movementAtText = QStringLiteral("2026-03-02T12:00:00.000Z"),
       .paymentMode = QStringLiteral("CASH"),
       .movementAmount = 169968.00,
       .transferAmount = 87.785,
       .openingBalance = 20392.895});
  settle();
  GoldPartyHistoryTile* debit = tileOf(GoldTransactionHistoryEntryKind::accountMovement);
  ASSERT_NE(debit, nullptr);
  const auto* strip = debit->findChild<GoldRecordStatStrip*>();
  ASSERT_NE(strip, nullptr);
  QStringList figures;
  for (const GoldRecordStat& stat : strip->stats()) figures << stat.label + u'=' + stat.value;
  // Only the three figures are compared, and the strip's reference text after them is left out.
  EXPECT_EQ(figures.mid(0, 3),
            (QStringList{"Amount=169968.00", "Paid/received=87.79", "Balance=190360.90"}));
}

TEST_F(GoldHistoryReportsTest, TheRecordListTakesThePagesFreeHeightAndOneClickOpensARecord) {
  open();
  testing::GoldLedgerFixture ledger(Access::store(controller()));
  ledger.insert(testing::goldBuyingRecord(
      QStringLiteral("template"), rowScope(),
      testing::buyFields(GoldBuyingTransactionType::customerGold, 10, 0.5, 5400, 1, 0, 0),
      clock.now()));
  // The copies are numbered from zero, buy-0 to buy-11. The template is deleted next, so the shop
  // holds exactly twelve buys and no odd row out. All of this happens before the history tab is
  // opened, so no change signal is needed.
  ledger.copyRow("gold_buying_transactions", QStringLiteral("template"), 12,
                 QStringLiteral("buy-"), rowScope(), "transaction_at");
  Access::store(controller())
      .connection()
      .exec("DELETE FROM gold_buying_transactions WHERE id = 'template'");
  showTab(8);
  ASSERT_NE(history()->list(), nullptr);
  auto* pageScroll = gold()->findChild<QScrollArea*>(QStringLiteral("goldPageScroll"));
  ASSERT_NE(pageScroll, nullptr);
  // Looked up at each use and not stored, because deleting rows later makes the page build its
  // list again.
  const auto listView = [this] { return history()->list()->view(); };
  const auto badgeRow = [this] {
    return history()->list()->findChild<QWidget*>(QStringLiteral("goldBadgeRow"));
  };

  // At every size the rows take the height of the page's view, less the
  // list's own badges, so that the page scrolled to the list shows nothing
  // but rows; at 1366 x 768 three records whole at once.
  for (const QSize& size : testing::screenSizes()) {
    const std::string at = testing::sizeText(size).toStdString();
    window->resize(size);
    settle();
    // The 8 is the gap between the badge row and the rows. The check is for equality, so it
    // catches a list that leaves a blank strip as well as one that runs past the page's view. It
    // needs more records than fit, which the twelve provide.
    const int free = pageScroll->viewport()->height() - badgeRow()->height() - 8;
    EXPECT_EQ(listView()->height(), free) << at;
    if (size == QSize(1366, 768)) {
      // Three cards have two gaps of 8 between them, hence 3 heights plus 16.
      EXPECT_GE(listView()->height(), 3 * GoldPartyHistoryTile::kHeight + 2 * 8) << at;
    }
    // Tabbed into, the page brings the whole list into its view.
    pageScroll->verticalScrollBar()->setValue(0);
    // The page starts from the top so that there is something to scroll, and the focus reason
    // matters: reaching the list by Tab moves the page, whereas the mouse click later in this test
    // must leave both scroll positions as they were.
    listView()->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_TRUE(testing::shownWhole(listView())) << at;
    shot(QStringLiteral("gold_history_list_focused_%1.png").arg(testing::sizeText(size)));
    // Takes the focus off the list again, so that at the next size the list really gains it and
    // the page has a reason to scroll.
    gold()->tabFocusTarget()->setFocus();
    settle();
  }

  // Deletes behind the controller's back and so has to send changed() itself. Ids sort as text, so
  // keeping three of buy-0 to buy-11 leaves buy-0, buy-1 and buy-10. The test depends on how many
  // rows remain, not on which.
  const auto fewRows = [&](int left) {
    Access::store(controller())
        .connection()
        .exec("DELETE FROM gold_buying_transactions WHERE id NOT IN (SELECT id FROM "
              "gold_buying_transactions ORDER BY id LIMIT " +
              std::to_string(left) + ")");
    Q_EMIT controller().changed();
    settle();
  };

  // A card at the page view's lower edge, its "Open details" in view but
  // the card's foot not: one click, made where the shopkeeper sees the
  // button, opens it, and nothing moves under the pointer.
  window->resize(1366, 768);
  settle();
  pageScroll->verticalScrollBar()->setValue(0);
  settle();
  GoldRecordListView* view = listView();
  view->verticalScrollBar()->setValue(0);
  settle();
  auto* second = qobject_cast<GoldPartyHistoryTile*>(view->tileAt(1));
  ASSERT_NE(second, nullptr);
  QPushButton* button = second->openButton();
  const QWidget* pageView = pageScroll->viewport();
  // Measured in the page viewport's own coordinates, so it can be compared directly with the
  // viewport's height in the next step.
  const int buttonBottom = button->mapTo(pageView, QPoint(0, button->height())).y();
  // Scrolls until the button's bottom edge lies 2 pixels above the view's lower edge. With the
  // bottom at 700 in a view 600 high, the page moves by 700 - 600 + 2 = 102 and the bottom comes
  // to 598. The two ASSERTs after it confirm that the button is in view and the card's foot is
  // not, in case the scroll bar stopped short.
  pageScroll->verticalScrollBar()->setValue(pageScroll->verticalScrollBar()->value() +
                                            buttonBottom - pageView->height() + 2);
  settle();
  ASSERT_TRUE(testing::shownWhole(button));
  ASSERT_FALSE(testing::shownWhole(second));
  const int pageAt = pageScroll->verticalScrollBar()->value();
  const int listAt = view->verticalScrollBar()->value();
  shot(QStringLiteral("gold_history_open_at_the_edge_1366x768.png"));
  // Low on the button, where a move of the page by a few points takes the
  // release off it.
  const QPoint where =
      button->mapTo(window.get(), QPoint(button->width() / 2, button->height() - 4));
  // Sent to the window and not to the button, so Qt has to find the widget under the point as it
  // does for a real pointer. A click given to the button itself would reach it even if the page
  // had moved between press and release.
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, where);
  settle();
  auto* detail = qobject_cast<GoldTransactionHistoryDetailDialog*>(gold()->openDialog());
  ASSERT_NE(detail, nullptr) << "one click opens the record";
  // Both bars are compared, as either the page or the list inside it could have scrolled to bring
  // the whole card into view.
  EXPECT_EQ(pageScroll->verticalScrollBar()->value(), pageAt);
  EXPECT_EQ(view->verticalScrollBar()->value(), listAt);
  clickAndSettle(detail->closeButton());

  // Three records fill no more than their rows.
  fewRows(3);
  ASSERT_EQ(listView()->count(), 3);
  // The same sum as above, now as an exact height: with few records the list shrinks to its rows
  // and does not keep the page's free height.
  EXPECT_EQ(listView()->height(), 3 * GoldPartyHistoryTile::kHeight + 2 * 8);
}

TEST_F(GoldHistoryReportsTest, ReportLabelsAndTradeFiguresShowWholeWhereThereIsRoom) {
  open();
  tradeOneDay();
  window->resize(1366, 768);
  settle();

  // The report dialogs: every label reads whole beside its value.
  showTab(9);
  for (const GoldReportKind kind : kAllGoldReportKinds) {
    clickAndSettle(reports()->openButton(kind));
    auto* dialog = qobject_cast<GoldReportDialog*>(gold()->openDialog());
    ASSERT_NE(dialog, nullptr);
    dialog->adjustSize();
    settle();
    const GoldDetailRowsView* rows = dialog->rowsView();
    const GoldDetailLines& lines = rows->rowsModel()->lines();
    // A label reads whole unless it is longer than two fifths of the view
    // (a saved row's id), which is cut with an ellipsis.
    const QFontMetrics labelMetrics(AppTypography::style(TypeRole::bodySmall).font());
    // Two fifths of the view, whatever the name says. In a view 880 wide this is 352, and with the
    // allowance of 16 a label narrower than 336 must read whole, while one of 336 or more must end
    // in an ellipsis.
    const int half = rows->viewport()->width() * 2 / 5;
    for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
      const GoldDetailLine& line = lines[static_cast<std::size_t>(row)];
      if (line.kind != GoldDetailLine::Kind::row) continue;
      const std::string trace = std::string(goldReportTexts(kind).dialogKey) + ": " +
                                line.label.toStdString();
      if (labelMetrics.horizontalAdvance(line.label) < half - 16) {
        EXPECT_EQ(rows->shownText(row, 0), line.label) << trace;
      } else {
        EXPECT_TRUE(rows->shownText(row, 0).endsWith(QChar(0x2026))) << trace;
      }
    }
    testing::saveShotWithDialog(
        window.get(), dialog,
        QStringLiteral("gold_report_labels_%1_1366x768.png").arg(static_cast<int>(kind)));
    clickAndSettle(dialog->closeButton());
  }
  // Only a view really short of room cuts a label, with an ellipsis.
  GoldDetailRowsView narrow(
      {{GoldDetailLine::Kind::row, QStringLiteral("Net cash/capital/expense total"),
        QStringLiteral("4,960.00")},
       {GoldDetailLine::Kind::row, QStringLiteral("Amount"), QStringLiteral("1.00")}});
  // Shown on its own, without page or dialog, so its width is set exactly. At 240 the label column
  // stands at its base width, and the long label is cut while "Amount" is not. After the resize to
  // 600 the same view shows the long label whole, so the column follows the width without new
  // content.
  narrow.resize(240, 200);
  narrow.show();
  settle();
  EXPECT_EQ(narrow.labelColumnWidth(), GoldDetailRowsView::kLabelWidth);
  EXPECT_TRUE(narrow.shownText(0, 0).endsWith(QChar(0x2026))) << narrow.shownText(0, 0).toStdString();
  EXPECT_EQ(narrow.shownText(1, 0), QStringLiteral("Amount"));
  narrow.resize(600, 200);
  settle();
  EXPECT_EQ(narrow.shownText(0, 0), QStringLiteral("Net cash/capital/expense total"));

  // The buy and sell lists: every figure of a row reads whole without a
  // sideways scroll.
  for (const int tab : {1, 2}) {
    showTab(tab);
    auto* list = gold()->findChild<GoldBoundedRecordList*>();
    ASSERT_NE(list, nullptr) << tab;
    QWidget* tile = list->view()->tileAt(0);
    ASSERT_NE(tile, nullptr) << tab;
    auto* strip = tile->findChild<GoldRecordStatStrip*>();
    ASSERT_NE(strip, nullptr) << tab;
    auto* sideways = strip->findChild<QScrollArea*>();
    // Either no inner scroll area or one with a hidden bar will do. What matters is that nobody
    // has to scroll sideways at this size.
    EXPECT_TRUE(sideways == nullptr || !sideways->horizontalScrollBar()->isVisible()) << tab;
    QStringList labels;
    for (const ElidedLabel* label : strip->findChildren<ElidedLabel*>()) {
      labels << label->text();
      // Two different ways to lose text are checked: an ellipsis inside the label, and a whole
      // label that is clipped by something around it.
      EXPECT_FALSE(label->isElided()) << tab << ": " << label->text().toStdString();
      EXPECT_TRUE(testing::shownWhole(label)) << tab << ": " << label->text().toStdString();
    }
    // Also keeps the loop honest: a strip without any labels would have passed every check inside
    // it.
    EXPECT_TRUE(labels.contains(QStringLiteral("Effective rate"))) << tab;
    shot(QStringLiteral("gold_trade_list_%1_1366x768.png").arg(tab));
  }
  // Narrower than its cells need, a strip scrolls sideways rather than
  // squeezing its figures.
  window->resize(800, 600);
  settle();
  // The loop above ended on tab 2, so this is the sell list. List, tile and strip are fetched
  // again since the earlier pointers belonged to the wider layout.
  auto* list = gold()->findChild<GoldBoundedRecordList*>();
  ASSERT_NE(list, nullptr);
  auto* strip = list->view()->tileAt(0)->findChild<GoldRecordStatStrip*>();
  ASSERT_NE(strip, nullptr);
  auto* sideways = strip->findChild<QScrollArea*>();
  ASSERT_NE(sideways, nullptr);
  EXPECT_TRUE(sideways->horizontalScrollBar()->isVisible());
  gold()->findChild<QScrollArea*>(QStringLiteral("goldPageScroll"))->ensureWidgetVisible(strip);
  shot(QStringLiteral("gold_trade_list_2_800x600.png"));
}

// The balances and the cash reports in the window at every size: each row
// reads whole, its figures carried onto further lines where the dialog is
// too narrow for them, never cut with an ellipsis; a 50-character
// customer's name is cut in its own column and leaves the figures three
// fifths of the view.
TEST_F(GoldHistoryReportsTest, ReportRowsReadWholeAndALongPartyNameKeepsToItsColumn) {
  open();
  tradeOneDay();
  const QString longName = QStringLiteral("Nana Akosua Serwaa Boatemaa Owusu-Ansah Trading Co");
  // Guards the test's own data: the checks below need a name this long to overflow its column, and
  // a shortened one would quietly weaken them.
  ASSERT_EQ(longName.size(), 50);
  controller().upsertGoldCustomerMaster(
      {.legacyCustomerCode = QStringLiteral("C-050"), .displayName = longName});
  // The single payment of 192 is what puts "payments 192.00" in this customer's balance row, the
  // text by which the balances case finds the row.
  controller().recordGoldAccountMovement({.movementType = GoldAccountMovementType::customerPayment,
                                          .partyCode = QStringLiteral("C-050"),
                                          .partyName = longName,
                                          .movementAtText = QStringLiteral("2026-03-02T13:00:00.000Z"),
                                          .paymentMode = QStringLiteral("CASH"),
                                          .movementAmount = 192});
  // Adds 25 to the opening capital of 5000 from the day of trade, so the cash report has an
  // addition to show besides the initial entry.
  controller().recordGoldCapitalMovement({.movementType = GoldCapitalMovementType::addition,
                                          .movementDateText = QStringLiteral("2026-03-02"),
                                          .legacyMonthLabel = QStringLiteral("March"),
                                          .legacyYear = 2026,
                                          .openingCurrentCapital = 5000,
                                          .paymentAmount = 25});
  settle();
  showTab(9);
  struct Case {
    GoldReportKind kind;
    // A row that must read whole, by a part of its value.
    QString figures;
  };
  for (const QSize& size : testing::screenSizes()) {
    const QString sizeName = testing::sizeText(size);
    window->resize(size);
    settle();
    forEachCase<Case>(
        {{GoldReportKind::balances, QStringLiteral("payments 192.00")},
         {GoldReportKind::cashExpenses, QStringLiteral("profit 0.00 | current ")}},
        [&](const Case& c) {
          SCOPED_TRACE(sizeName.toStdString() + " " + goldReportTexts(c.kind).dialogKey);
          clickAndSettle(reports()->openButton(c.kind));
          // A QPointer and not a plain pointer, since the last check of the case is that closing
          // destroyed the dialog.
          QPointer<GoldReportDialog> dialog = qobject_cast<GoldReportDialog*>(gold()->openDialog());
          ASSERT_NE(dialog, nullptr);
          settle();
          GoldDetailRowsView* rows = dialog->rowsView();
          const GoldDetailLines& lines = rows->rowsModel()->lines();
          const int view = rows->viewport()->width();
          // The label column may take its base width or two fifths of the view, whichever is
          // greater. In a view 1000 wide the labels get at most 400 and the figures keep at least
          // 600.
          EXPECT_LE(rows->labelColumnWidth(), std::max(GoldDetailRowsView::kLabelWidth, view * 2 / 5));
          int named = -1;
          for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
            const GoldDetailLine& line = lines[static_cast<std::size_t>(row)];
            if (line.kind != GoldDetailLine::Kind::row) continue;
            // Column 1 is the value. If the text shown equals the stored text for every row, no
            // figure was cut anywhere, not just in the row picked out below.
            EXPECT_EQ(rows->shownText(row, 1), line.value) << line.label.toStdString();
            // Keeps the first row that matches, though others may hold the same words. A value
            // still at -1 after the loop means no row matched, and the ASSERT stops the case
            // before it is used as an index.
            if (line.value.contains(c.figures) && named < 0) named = row;
          }
          ASSERT_GE(named, 0) << "a row with " << c.figures.toStdString();
          const GoldDetailLine& line = lines[static_cast<std::size_t>(named)];
          // Taller than a single row, which shows the value was wrapped. Together with the
          // equality check above, this separates wrapping from a value that simply happened to
          // fit.
          EXPECT_GT(rows->rowHeight(named), GoldDetailRowsView::kRowHeight)
              << "the figures go on over another line";
          if (c.kind == GoldReportKind::balances) {
            EXPECT_TRUE(line.label.startsWith(longName)) << line.label.toStdString();
            EXPECT_TRUE(rows->shownText(named, 0).endsWith(QChar(0x2026)))
                << rows->shownText(named, 0).toStdString();
            EXPECT_TRUE(line.value.contains(QStringLiteral(" | debits "))) << line.value.toStdString();
            EXPECT_TRUE(line.value.contains(QStringLiteral(" | latest "))) << line.value.toStdString();
          }
          // Brings the wrapped row to the middle for the picture; the checks around it do not
          // depend on the scroll position.
          rows->scrollTo(rows->rowsModel()->index(named, 1), QAbstractItemView::PositionAtCenter);
          settle();
          testing::saveShotWithDialog(
              window.get(), dialog,
              QStringLiteral("gold_report_rows_%1_%2.png")
                  .arg(static_cast<int>(c.kind))
                  .arg(sizeName));
          clickAndSettle(dialog->closeButton());
          EXPECT_TRUE(dialog.isNull());
        });
  }
}

TEST_F(GoldHistoryReportsTest, LongHistoriesShowSeventyFiveAndAskForANarrowerSearchPastAThousand) {
  open();
  testing::GoldLedgerFixture ledger(Access::store(controller()));
  ledger.insert(testing::goldBuyingRecord(
      QStringLiteral("template"),
      rowScope(),
      testing::buyFields(GoldBuyingTransactionType::customerGold, 10, 0.5, 5400, 1, 0, 0),
      clock.now()));
  // Eighty buys numbered buy-0 to buy-79 exceed one page of 75 by five. Both numbers have to
  // appear: 75 as what is listed and 80 as what matches.
  ledger.copyRow("gold_buying_transactions", QStringLiteral("template"), 80,
                 QStringLiteral("buy-"), rowScope(), "transaction_at");
  Access::store(controller())
      .connection()
      .exec("DELETE FROM gold_buying_transactions WHERE id = 'template'");
  showTab(8);
  ASSERT_NE(history()->list(), nullptr);
  EXPECT_EQ(history()->list()->view()->count(), 75);
  EXPECT_EQ(history()->matchingBadge()->label(), QStringLiteral("80 matching"));
  EXPECT_NE(badgeNamed(history(), QStringLiteral("More available")), nullptr);
  EXPECT_NE(badgeNamed(history(), QStringLiteral("75 visible")), nullptr);
  auto* summary = gold()->findChild<QWidget*>(QStringLiteral("goldHistorySummaryPanel"));
  EXPECT_EQ(summaryOf(summary)[QStringLiteral("List state")], QStringLiteral("More available"));
  // The count per kind covers the listed rows, so it reads 75 although 80 buys match.
  EXPECT_EQ(summaryOf(summary)[QStringLiteral("Buying")], QStringLiteral("75"));

  // A reversed record is never listed.
  ledger.setColumn("gold_buying_transactions", QStringLiteral("buy-79"), "is_reversed",
                   SqlValue(std::int64_t{1}));
  Q_EMIT controller().changed();
  settle();
  EXPECT_EQ(history()->matchingBadge()->label(), QStringLiteral("79 matching"));
  for (const auto& entry : history()->historyPage().rows) {
    EXPECT_NE(entry.id, QStringLiteral("buy-79"));
  }
  EXPECT_EQ(history()->matchingBadge()->tone(), StatusTone::success);

  // 1001 entries in the scope: warned whatever the query.
  ledger.copyRow("gold_buying_transactions", QStringLiteral("buy-0"), 921,
                 QStringLiteral("more-"), rowScope(), "transaction_at");
  Q_EMIT controller().changed();
  settle();
  SearchInput* field = gold()->searchField(GoldSearchArea::transactionHistory);
  // Once with no search and once with one that narrows the result. The scanned count must be 1001
  // both times, because the warning depends on the size of the scope and not on how many rows
  // match.
  for (const QString& typed : {QString(), QStringLiteral("more-9")}) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
    settle();
    EXPECT_EQ(history()->historyPage().performanceCheck.scannedRows, 1001);
    EXPECT_EQ(history()->matchingBadge()->tone(), StatusTone::warning) << typed.toStdString();
    // Fetched again on each pass, since the panel found before the search changed may have been
    // replaced by a rebuild.
    summary = gold()->findChild<QWidget*>(QStringLiteral("goldHistorySummaryPanel"));
    EXPECT_EQ(summaryOf(summary)[QStringLiteral("Search pressure")],
              QStringLiteral("Refine search"));
  }
  shotAtSizes(QStringLiteral("gold_history_many"));
}

TEST_F(GoldHistoryReportsTest, ABlankScopeShowsTheTabsErrorStateWithTheHeaderIntact) {
  open();
  // Changes the state directly and announces nothing. Opening each tab afterwards is what makes it
  // read with the blank tenant and fail.
  Access::state(controller()).syncContext.tenantId = QString();
  for (const int tab : {8, 9}) {
    showTab(tab);
    auto* failure = gold()->findChild<EmptyStateView*>(QStringLiteral("goldTabReadFailure"));
    ASSERT_NE(failure, nullptr) << tab;
    // Asks only that some message is there, so the wording of the failure can change without
    // touching this test.
    EXPECT_FALSE(
        failure->findChild<ElidedLabel*>(QStringLiteral("emptyStateMessage"))->text().isEmpty());
    EXPECT_EQ(gold()->header()->titleLabel()->text(), velmorantHeaderTitle(tab));
  }
}

// ---- Detail dialogs ------------------------------------------------------------------------

TEST_F(GoldHistoryReportsTest, DetailPreviewReprintAndReversalOpenOverTheDetailEndToEnd) {
  open();
  tradeOneDay();
  showTab(8);
  RecordingClipboard clipboard;
  // Taken after the day of trade, so whatever those saves logged is part of the base and the later
  // comparison sees nothing but the refused reprint.
  const std::size_t auditsBefore = auditEvents(controller()).size();

  // An expense: "—" for its code; no receipt, no reprint.
  clickAndSettle(tileOf(GoldTransactionHistoryEntryKind::expense));
  auto* detail = qobject_cast<GoldTransactionHistoryDetailDialog*>(gold()->openDialog());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->objectName(), QStringLiteral("gold_transaction_history_detail_compact_dialog"));
  EXPECT_EQ(detail->windowTitle(), QStringLiteral("Expense detail"));
  const auto rows = rowsOf(detail->rowsView());
  // An expense has no party code or receipt of its own, yet it keeps the full set of 14 labels,
  // with a dash where there is no value.
  EXPECT_EQ(rows.size(), 14U);
  EXPECT_EQ(rows.at(QStringLiteral("Party code")), QStringLiteral("\u2014"));
  EXPECT_EQ(rows.at(QStringLiteral("Party kind")), QStringLiteral("business"));
  QStringList actions;
  for (const QPushButton* button : detail->actions()) actions << button->text();
  EXPECT_EQ(actions, (QStringList{"Preview receipt", "Print again", "Correct record",
                                  "Reverse record", "Close"}));
  // A value is copied by the keyboard.
  GoldDetailRowsView* view = detail->rowsView();
  view->setFocus();
  // Row 0, column 1 is the value of the first line. Ctrl+C must copy that value, here the
  // transaction id, and not its label.
  view->setCurrentIndex(view->model()->index(0, 1));
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  ASSERT_EQ(clipboard.texts.size(), 1);
  EXPECT_EQ(clipboard.texts.front(), rows.at(QStringLiteral("Transaction id")));
  shotAtSizes(QStringLiteral("gold_history_detail_expense"), detail);

  clickAndSettle(detail->previewReceiptButton());
  auto* receipt = topDialog<GoldPostTransactionReceiptDialog>();
  ASSERT_NE(receipt, nullptr);
  // The receipt belongs to the detail and not to the page, so it stands above the detail and
  // closes without taking it along.
  EXPECT_EQ(receipt->parentWidget(), detail);
  EXPECT_NE(badgeNamed(receipt, QStringLiteral("Receipt unavailable")), nullptr);
  auto* text = qobject_cast<QPlainTextEdit*>(receipt->receiptText());
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isReadOnly());
  // Its columns line up: a narrow letter, a wide one and a digit take the same width,
  // in a face the font database lists as fixed-pitch.
  EXPECT_TRUE(QFontDatabase::isFixedPitch(QFontInfo(text->font()).family()));
  const QFontMetricsF receiptMetrics(text->font());
  for (const QString& glyph : {QStringLiteral("i"), QStringLiteral("0")}) {
    EXPECT_DOUBLE_EQ(receiptMetrics.horizontalAdvance(glyph),
                     receiptMetrics.horizontalAdvance(QStringLiteral("M")))
        << glyph.toStdString() << " in " << QFontInfo(text->font()).family().toStdString();
  }
  EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Output contract: not loaded")));
  // Turns null only when the dialog is destroyed, so the check after the click tells deleting from
  // mere hiding, which would let dialogs pile up under the detail.
  QPointer<QDialog> receiptGuard(receipt);
  clickAndSettle(receipt->closeButton());
  EXPECT_TRUE(receiptGuard.isNull());
  EXPECT_TRUE(detail->isVisible()) << "the detail stays under its inner dialogs";
  // By the keyboard: Escape closes the inner dialog only.
  clickAndSettle(detail->previewReceiptButton());
  receiptGuard = topDialog<GoldPostTransactionReceiptDialog>();
  ASSERT_FALSE(receiptGuard.isNull());
  QTest::keyClick(receiptGuard.data(), Qt::Key_Escape);
  settle();
  EXPECT_TRUE(receiptGuard.isNull());
  EXPECT_EQ(gold()->openDialog(), detail);

  clickAndSettle(detail->printAgainButton());
  auto* reprint = topDialog<GoldReceiptReprintFromHistoryDialog>();
  ASSERT_NE(reprint, nullptr);
  // For a record without a receipt the button still opens the dialog, which says why nothing can
  // be printed. The status message gives the same answer, and the audit log stays as long as it
  // was.
  EXPECT_NE(badgeNamed(reprint, QStringLiteral("Reprint not available")), nullptr);
  EXPECT_TRUE(controller().statusMessage().startsWith(
      QStringLiteral("Receipt reprint is not available for ")));
  EXPECT_EQ(auditEvents(controller()).size(), auditsBefore);
  clickAndSettle(reprint->closeButton());
  EXPECT_EQ(gold()->openDialog(), detail);
  clickAndSettle(detail->closeButton());
  EXPECT_EQ(gold()->openDialog(), nullptr);

  // A buy on a new store: no layout, so no receipt; with its layout row,
  // a receipt and a recorded reprint.
  clickAndSettle(tileOf(GoldTransactionHistoryEntryKind::buying));
  // The variable is set anew because the expense's detail was closed above. From here to the end
  // of the test it is the buy's detail, over which every further dialog opens.
  detail = qobject_cast<GoldTransactionHistoryDetailDialog*>(gold()->openDialog());
  ASSERT_NE(detail, nullptr);
  ASSERT_EQ(detail->windowTitle(), QStringLiteral("Buying detail"));
  clickAndSettle(detail->previewReceiptButton());
  receipt = topDialog<GoldPostTransactionReceiptDialog>();
  ASSERT_NE(receipt, nullptr);
  EXPECT_NE(badgeNamed(receipt, QStringLiteral("Receipt unavailable")), nullptr);
  clickAndSettle(receipt->closeButton());

  // Stored while the detail is open and without a signal. The very next click on the preview finds
  // it, so the layout is looked up at the click and not when the detail was opened.
  storeOutputs({kBuyingReceiptContract});
  clickAndSettle(detail->previewReceiptButton());
  receipt = topDialog<GoldPostTransactionReceiptDialog>();
  ASSERT_NE(receipt, nullptr);
  EXPECT_NE(badgeNamed(receipt, QStringLiteral("Receipt available")), nullptr);
  shotAtSizes(QStringLiteral("gold_history_receipt"), receipt);
  clickAndSettle(receipt->closeButton());

  clickAndSettle(detail->printAgainButton());
  reprint = topDialog<GoldReceiptReprintFromHistoryDialog>();
  ASSERT_NE(reprint, nullptr);
  EXPECT_NE(badgeNamed(reprint, QStringLiteral("Reprint request recorded")), nullptr);
  EXPECT_TRUE(
      controller().statusMessage().startsWith(QStringLiteral("Receipt reprint request recorded")));
  // The first record of this type: the expense's refused request above left none. This count is
  // compared again after the failing request below.
  EXPECT_EQ(auditEvents(controller(), QStringLiteral("velmorant.receiptReprintRequested")).size(),
            1U);
  shotAtSizes(QStringLiteral("gold_history_reprint"), reprint);
  clickAndSettle(reprint->closeButton());
  EXPECT_EQ(gold()->openDialog(), detail) << "the rebuild after the reprint kept the detail";

  clickAndSettle(detail->reverseButton());
  auto* plan = topDialog<GoldTransactionCorrectionReversalDialog>();
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->windowTitle(), QStringLiteral("Correction or reversal available"));
  // A plan view exists only when the action is allowed; the reversed entry in the next test gets
  // none. Opening the dialog and closing it again merely shows the plan.
  ASSERT_NE(plan->planView(), nullptr);
  EXPECT_FALSE(plan->planView()->rowsModel()->lines().empty());
  EXPECT_NE(badgeNamed(plan, QStringLiteral("Action available")), nullptr);
  shotAtSizes(QStringLiteral("gold_history_reversal"), plan);
  clickAndSettle(plan->closeButton());
  clickAndSettle(detail->correctButton());
  plan = topDialog<GoldTransactionCorrectionReversalDialog>();
  ASSERT_NE(plan, nullptr);
  clickAndSettle(plan->closeButton());
  EXPECT_EQ(gold()->openDialog(), detail);

  // A reprint request the controller fails: the detail stays, nothing else
  // opens, the failure is in the message bar; nothing was recorded.
  SQLite::Database& db = Access::store(controller()).connection();
  // A TEMP trigger belongs to this connection and makes every insert into audit_events fail with
  // the given text. The reprint then fails inside the controller at its audit write, and since the
  // words are passed on, they can be looked for in the message bar.
  db.exec("CREATE TEMP TRIGGER refuse_audit BEFORE INSERT ON audit_events "
          "BEGIN SELECT RAISE(ABORT, 'the audit log refused the write'); END");
  clickAndSettle(detail->printAgainButton());
  // The top modal dialog is still the detail itself, so no reprint dialog was opened over it to
  // report a success that did not happen.
  EXPECT_EQ(QApplication::activeModalWidget(), detail);
  EXPECT_TRUE(detail->isVisible());
  MessageBar* bar = MessageBar::of(detail);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isShowing());
  EXPECT_TRUE(bar->text().contains(QStringLiteral("the audit log refused the write")))
      << bar->text().toStdString();
  // Dropped before the count is read and the detail is closed, so that later audit writes can
  // succeed. The count is still the one from the reprint that worked.
  db.exec("DROP TRIGGER refuse_audit");
  EXPECT_EQ(auditEvents(controller(), QStringLiteral("velmorant.receiptReprintRequested")).size(),
            1U);
  shotAtSizes(QStringLiteral("gold_history_detail_buy"), detail);
  clickAndSettle(detail->closeButton());
  EXPECT_EQ(gold()->openDialog(), nullptr);
  EXPECT_EQ(gold()->tab(), 8);
}

TEST_F(GoldHistoryReportsTest, AReversedEntryPlansNothingAndTheCommandNamesTheOperator) {
  open();
  tradeOneDay();
  showTab(8);
  // A copy is marked as reversed and opened directly, since the history does not list reversed
  // records and there would be no row to click. The stored record stays as it was.
  GoldTransactionHistoryEntry entry = history()->historyPage().rows.front();
  entry.isReversed = true;
  GoldTransactionHistoryDetailDialog* detail = openGoldTransactionHistoryDetail(*gold(), entry);
  ASSERT_NE(detail, nullptr);
  settle();
  EXPECT_EQ(rowsOf(detail->rowsView()).at(QStringLiteral("Reversal state")),
            QStringLiteral("Reversed"));
  for (QPushButton* action : {detail->reverseButton(), detail->correctButton()}) {
    clickAndSettle(action);
    auto* plan = topDialog<GoldTransactionCorrectionReversalDialog>();
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->windowTitle(), QStringLiteral("Correction or reversal blocked"));
    // Blocked means no plan view at all, not an empty one, so code that shows the plan must be
    // ready for null. The heading check below makes sure no title is left standing over nothing.
    EXPECT_EQ(plan->planView(), nullptr);
    EXPECT_NE(badgeNamed(plan, QStringLiteral("Action blocked")), nullptr);
    QStringList headings;
    for (const ElidedLabel* label : plan->findChildren<ElidedLabel*>()) headings << label->text();
    EXPECT_FALSE(headings.contains(QStringLiteral("Reversal plan")));
    if (action == detail->reverseButton()) shotAtSizes(QStringLiteral("gold_history_blocked"), plan);
    clickAndSettle(plan->closeButton());
  }
  clickAndSettle(detail->closeButton());

  // The command, built from the path, the signed-in user and one instant.
  const UtcDateTime at = UtcDateTime::parse(QStringLiteral("2026-03-02T23:30:00.000Z"));
  struct Case {
    GoldTransactionCorrectionReversalPath path;
    std::optional<QString> user;
    QString reason;
    QString operatorId;
  };
  forEachCase<Case>(
      {{GoldTransactionCorrectionReversalPath::compensatingReversal, std::nullopt,
        "Audited compensatingReversal from transaction history detail",
        "local-velmorant-operator"},
       {GoldTransactionCorrectionReversalPath::supersedingCorrection, QStringLiteral("user_owner"),
        "Audited supersedingCorrection from transaction history detail", "user_owner"}},
      [&](const Case& c) {
        const GoldTransactionCorrectionReversalCommand command =
            goldCorrectionReversalCommand(c.path, c.user, at);
        EXPECT_EQ(command.path, c.path);
        EXPECT_EQ(command.reason, c.reason);
        EXPECT_EQ(command.operatorUserId, c.operatorId);
        // The approver is the operator's id with a fixed ending, for example
        // "user_owner:history-approval". Without a signed-in user the fallback operator id gets
        // the same ending.
        EXPECT_EQ(command.approvingUserId, c.operatorId + QStringLiteral(":history-approval"));
        EXPECT_EQ(command.businessDate, QStringLiteral("2026-03-02"));
        EXPECT_EQ(command.occurredAtText, QStringLiteral("2026-03-02T23:30:00.000Z"));
      });
}

// ---- Reports -------------------------------------------------------------------------------

TEST_F(GoldHistoryReportsTest, WithoutViewReportsTheReportCenterIsLockedAndAsksOnce) {
  open();
  tradeOneDay();
  // The trade was saved under the owner, so the tab is locked over a shop that does have figures,
  // and the missing screen cannot be put down to an empty store.
  controller().logout();
  settle();
  // The cashier's account holds Sell and Run backup, not View reports.
  ASSERT_TRUE(controller().authenticateByPin(kCashierPin))
      << controller().statusMessage().toStdString();
  settle();
  showTab(9);
  EXPECT_EQ(reports(), nullptr) << "no report object reaches the tab";
  auto* locked = gold()->findChild<QWidget*>(QStringLiteral("reportsLockedState"));
  ASSERT_NE(locked, nullptr);
  EXPECT_TRUE(locked->isVisible());
  EXPECT_TRUE(gold()->header()->isVisible());
  // Reads the log afresh at every call and keeps just the refusals, so signing in and the trade do
  // not disturb the count.
  const auto denials = [this] {
    std::vector<AuditEvent> found;
    for (const AuditEvent& event : Access::repository(controller()).listAuditEvents()) {
      if (event.eventType == QStringLiteral("access.denied")) found.push_back(event);
    }
    return found;
  };
  ASSERT_EQ(denials().size(), 1u);
  EXPECT_EQ(denials()[0].entityId, QStringLiteral("gold_reports"));
  EXPECT_EQ(json::decode(*denials()[0].detailJson)["requiredPermission"], "reports");
  shotAtSizes(QStringLiteral("gold_reports_tab_locked"));

  // Rebuilds on the controller's changes ask nothing more.
  controller().updateStockAlertSettings(true, 30);
  settle();
  EXPECT_EQ(denials().size(), 1u);
  EXPECT_EQ(reports(), nullptr);

  // Given "View reports", the tab shows the reports at its next build.
  Access::state(controller()).currentUser->permissions =
      StaffPermissionSet{StaffPermission::sell, StaffPermission::reports};
  // The permission was written into the state without a signal, so this second change of the
  // setting is what makes the tab build again and find it.
  controller().updateStockAlertSettings(false, 30);
  settle();
  ASSERT_NE(reports(), nullptr);
  EXPECT_EQ(denials().size(), 1u);
}

TEST_F(GoldHistoryReportsTest, ReportsCountTheirRowsAndEachCardOpensItsReport) {
  open();
  showTab(9);
  ASSERT_NE(reports(), nullptr);
  const GoldReportCounts empty = reports()->counts();
  // Asked of the controller and not written as a number, since the daily summary has rows even on
  // an empty shop and the test should not fix how many. The other four reports start at zero,
  // which the comparison below states through the fields it leaves out.
  const int dailyRows = static_cast<int>(controller().buildGoldDailyBusinessReport().summaryRows().size());
  EXPECT_EQ(empty, (GoldReportCounts{.daily = dailyRows}));
  EXPECT_GT(dailyRows, 0);
  StatusBadge* daily = badgeNamed(reports(), QStringLiteral("Daily ") + QString::number(dailyRows));
  ASSERT_NE(daily, nullptr);
  EXPECT_EQ(daily->tone(), StatusTone::success);
  for (const char* quick : {"Trading 0", "Balances 0", "Cash 0", "Stock 0"}) {
    StatusBadge* badge = badgeNamed(reports(), QString::fromLatin1(quick));
    ASSERT_NE(badge, nullptr) << quick;
    EXPECT_EQ(badge->tone(), StatusTone::neutral);
  }
  for (const GoldReportKind kind : kAllGoldReportKinds) {
    auto* card = reports()->findChild<QWidget*>(
        QString::fromLatin1(goldReportTexts(kind).cardKey));
    ASSERT_NE(card, nullptr);
    // Cards whose report has no rows read "Ready" and not "0 row(s)". On a new shop that applies
    // to all but the daily one.
    EXPECT_EQ(card->findChild<StatusBadge*>(QStringLiteral("goldReportCardCount"))->label(),
              kind == GoldReportKind::dailySummary
                  ? QString::number(dailyRows) + QStringLiteral(" row(s)")
                  : QStringLiteral("Ready"));
  }
  auto* summary = gold()->findChild<QWidget*>(QStringLiteral("goldReportSummaryPanel"));
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summaryOf(summary)[QStringLiteral("Total rows")], QString::number(dailyRows));
  EXPECT_EQ(summaryOf(summary)[QStringLiteral("Report mode")], QStringLiteral("Read only"));
  shotAtSizes(QStringLiteral("gold_reports_tab"));

  // Each card opens its dialog, not ready on a new store, with one
  // placeholder row per empty section; "Close" returns to the tab.
  struct Case {
    GoldReportKind kind;
    QString title;
    QStringList headings;
    QString placeholder;
  };
  forEachCase<Case>(
      {{GoldReportKind::dailySummary, "", {"Daily/business totals"}, ""},
       {GoldReportKind::trading,
        "Daily buying/selling report - ",
        {"Daily buying/selling totals", "Buying rows", "Selling rows", "Review notes"},
        "No buying rows"},
       {GoldReportKind::balances,
        "Customer/supplier balances report",
        {"Customer/supplier balance totals", "Customer balances", "Supplier balances",
         "Review notes"},
        "No supplier balances"},
       {GoldReportKind::cashExpenses,
        "Capital/cash/expense report - ",
        {"Capital/cash/expense totals", "Capital rows", "Cash movement rows", "Expense rows",
         "Review notes"},
        "No cash movement rows"},
       {GoldReportKind::stockProfit,
        "Gold stock/inventory/profit report - ",
        {"Gold stock/inventory/profit totals", "Inventory rows", "Profit rows", "Review notes"},
        "No profit rows"}},
      [&](const Case& c) {
        clickAndSettle(reports()->openButton(c.kind));
        auto* dialog = qobject_cast<GoldReportDialog*>(gold()->openDialog());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->kind(), c.kind);
        EXPECT_EQ(dialog->objectName(), QString::fromLatin1(goldReportTexts(c.kind).dialogKey));
        // The daily case carries an empty title, which any text would start with, so its prefix is
        // checked here by itself. The other titles end in a dash or a plain name, as only their
        // fixed beginning can be known.
        if (c.kind == GoldReportKind::dailySummary) {
          EXPECT_TRUE(dialog->windowTitle().startsWith(QStringLiteral("Daily/business report")));
        } else {
          EXPECT_TRUE(dialog->windowTitle().startsWith(c.title)) << dialog->windowTitle().toStdString();
        }
        EXPECT_EQ(headingsOf(dialog->rowsView()), c.headings);
        if (!c.placeholder.isEmpty()) {
          // An empty section is filled with a row whose label is the placeholder, so it is found
          // among the row labels and not among the headings.
          EXPECT_TRUE(rowsOf(dialog->rowsView()).contains(c.placeholder));
        }
        StatusBadge* readiness =
            badgeNamed(dialog, QString::fromLatin1(goldReportTexts(c.kind).readinessItem));
        ASSERT_NE(readiness, nullptr);
        // No layouts are stored yet, so the report opens but is marked as not ready. Once they are
        // stored, the trading report's badge is checked for the success tone.
        EXPECT_EQ(readiness->tone(), StatusTone::warning);
        shotAtSizes(QStringLiteral("gold_report_dialog_%1").arg(static_cast<int>(c.kind)), dialog);
        QPointer<QDialog> guard(dialog);
        clickAndSettle(dialog->closeButton());
        EXPECT_TRUE(guard.isNull());
        EXPECT_EQ(gold()->tab(), 9);
      });

  // A card opens the report object it counted: an expense stored without
  // a notification shows in neither until the next build.
  testing::GoldLedgerFixture(Access::store(controller()))
      .insert(testing::goldExpenseRecord(QStringLiteral("quiet-expense"), rowScope(),
                                         testing::expenseFields(QStringLiteral("Rent"), 9),
                                         clock.now()));
  clickAndSettle(reports()->openButton(GoldReportKind::cashExpenses));
  auto* counted = qobject_cast<GoldReportDialog*>(gold()->openDialog());
  ASSERT_NE(counted, nullptr);
  EXPECT_EQ(rowsOf(counted->rowsView()).at(QStringLiteral("No expense rows")),
            QStringLiteral("none for this business date"));
  clickAndSettle(counted->closeButton());
  // Removed before the next build reads the store, so this expense does not enter the counts
  // checked after the day of trade.
  Access::store(controller())
      .connection()
      .exec("DELETE FROM gold_expenses WHERE id = 'quiet-expense'");

  // "Open daily summary" opens the same dialog as the daily card.
  clickAndSettle(reports()->openDailySummaryButton());
  auto* dialog = qobject_cast<GoldReportDialog*>(gold()->openDialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->kind(), GoldReportKind::dailySummary);
  clickAndSettle(dialog->closeButton());

  // A day of trade and the layouts set up: counts follow, "1 row(s)" has no
  // singular form, the ready dialog shows the success item.
  tradeOneDay();
  storeOutputs({kBuyingReceiptContract, "gold_supplier_selling_output_contract",
                "gold_profit_output_contract", "gold_capital_output_contract",
                "gold_expense_output_contract"},
               {"gold_capital_output_contract"});
  // The layouts went into the store without a signal, and the tab counts from report objects made
  // at its last build. Without this line the trading dialog would open on what was read before
  // them.
  Q_EMIT controller().changed();
  settle();
  // One buy and one sale make two trading rows; one customer and one supplier make two balances.
  EXPECT_EQ(reports()->counts().trading, 2);
  EXPECT_EQ(reports()->counts().balances, 2);
  auto* cash = reports()->findChild<QWidget*>(QStringLiteral("gold_report_card_cash_expenses"));
  EXPECT_EQ(cash->findChild<StatusBadge*>(QStringLiteral("goldReportCardCount"))->label(),
            QString::number(reports()->counts().cash) + QStringLiteral(" row(s)"));
  EXPECT_EQ(goldReportCountLabel(1), QStringLiteral("1 row(s)"));
  clickAndSettle(reports()->openButton(GoldReportKind::trading));
  dialog = qobject_cast<GoldReportDialog*>(gold()->openDialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(badgeNamed(dialog, QStringLiteral("Trading report ready"))->tone(),
            StatusTone::success);
  shotAtSizes(QStringLiteral("gold_report_dialog_ready"), dialog);
  clickAndSettle(dialog->closeButton());
  shotAtSizes(QStringLiteral("gold_reports_tab_trading"));
}

TEST_F(GoldHistoryReportsTest, ReportDialogsAndTheTabFollowTheirBreakpoints) {
  struct BoundsCase {
    QSize window;
    int preferred;
    QSize bounds;
  };
  // The expected sizes leave 96 of the window's width and 180 of its height free, within limits. A
  // window of 1000 x 768 gives 904 x 588. At 400 wide the 304 left is raised to 320, and at 1366
  // the preferred width caps it. Heights stay between 320 and 700: 400 high leaves 220, raised to
  // 320, and 900 leaves 720, cut to 700.
  forEachCase<BoundsCase>({{{400, 900}, 920, {320, 700}},
                           {{1366, 600}, 920, {920, 420}},
                           {{1366, 3000}, 860, {860, 700}},
                           {{1000, 768}, 920, {904, 588}},
                           {{1366, 400}, 920, {920, 320}}},
                          [](const BoundsCase& c) {
                            EXPECT_EQ(goldReportDialogBounds(c.window, c.preferred), c.bounds);
                          });
  EXPECT_EQ(GoldReportLaunchGrid::columnsFor(759), 1);
  EXPECT_EQ(GoldReportLaunchGrid::columnsFor(760), 2);

  open();
  showTab(9);
  // The tab at 1079 stacks the summary; at 1080 beside the report center.
  VelmorantController& reads = controller();
  // Built without the page around it, so its width can be set to the exact pixel on either side of
  // the breakpoint. Inside the window, the page's margins would stand between the two.
  GoldReportsScreen alone(
      {.daily = std::make_shared<const GoldDailyBusinessReportReadModel>(
           reads.buildGoldDailyBusinessReport()),
       .trading = std::make_shared<const VelmorantDailyBuyingSellingBusinessReport>(
           reads.buildGoldDailyBuyingSellingBusinessReport()),
       .balances = std::make_shared<const VelmorantCustomerSupplierBalancesReport>(
           reads.buildGoldCustomerSupplierBalancesReport()),
       .cash = std::make_shared<const VelmorantCapitalCashExpenseReport>(
           reads.buildGoldCapitalCashExpenseReport()),
       .stock = std::make_shared<const VelmorantGoldStockInventoryProfitReport>(
           reads.buildGoldStockInventoryProfitReport())},
      {});
  alone.show();
  auto* columns = alone.findChild<GoldWorkflowColumns*>();
  ASSERT_NE(columns, nullptr);
  for (const int width : {1079, 1080}) {
    alone.resize(width, 1200);
    settle();
    // The layout in use is told by the object name of the box, so the check does not depend on
    // where the columns happen to be drawn.
    EXPECT_EQ(columns->box()->objectName(),
              QString::fromLatin1(width >= 1080 ? GoldWorkflowColumns::kSideBySideKey
                                                : GoldWorkflowColumns::kStackedKey));
  }
  alone.hide();
  QList<QWidget*> cards;
  for (int i = 0; i < 5; ++i) cards << new QLabel(QStringLiteral("Card %1").arg(i));
  GoldReportLaunchGrid grid(cards);
  grid.show();
  for (const int width : {759, 760}) {
    grid.resize(width, grid.heightForWidth(width));
    settle();
    EXPECT_EQ(grid.columns(), width >= 760 ? 2 : 1);
    // Two columns share 760 less a gap of 12, giving 374 each, so the second card starts at 374 +
    // 12 = 386. At 759 there is one column: the second card moves under the first, at the left
    // edge and with the full 759.
    EXPECT_EQ(cards.at(1)->geometry().left(), width >= 760 ? (760 - 12) / 2 + 12 : 0);
    EXPECT_EQ(cards.at(1)->width(), width >= 760 ? (760 - 12) / 2 : 759);
  }

  // A dialog of 10,000 rows opens and scrolls its one view.
  GoldReportRows many;
  for (int i = 0; i < 10'000; ++i) {
    many.push_back({QStringLiteral("Row %1").arg(i), QStringLiteral("%1.00").arg(i)});
  }
  // The content below holds pointers to this and to `many`, not copies. Both are declared outside
  // it and live until the test ends, so they are still there for the second dialog built from the
  // same content.
  const GoldReportRows none;
  GoldReportContent content{.title = QStringLiteral("Large"),
                            .description = QStringLiteral("Many rows."),
                            .readinessMessage = QStringLiteral("Ready."),
                            .ready = true,
                            .totals = &none,
                            .sections = {&many, &none}};
  auto* large = gold()->hostDialog(new GoldReportDialog(GoldReportKind::trading, content));
  settle();
  EXPECT_EQ(large->rowsView()->model()->rowCount(), 10'000 + 3 + 1 + 3);
  // The height stops at the limit for ten thousand rows, so the rows scroll inside the dialog and
  // do not stretch it.
  EXPECT_LE(large->content()->height(), 700);
  EXPECT_EQ(large->content()->width(), 920) << "a 1024-wide window leaves room for 928";
  shotAtSizes(QStringLiteral("gold_report_dialog_large"), large);
  clickAndSettle(large->closeButton());

  // Opened over a window of 800 x 600, the whole dialog stands inside it.
  window->resize(800, 600);
  settle();
  large = gold()->hostDialog(new GoldReportDialog(GoldReportKind::trading, content));
  settle();
  // 800 less the 96 kept free is 704, under the preferred 920. A new dialog is opened here, after
  // the resize, because the question is how it is placed when it opens over a small window.
  EXPECT_EQ(large->content()->width(), 704);
  EXPECT_LE(large->height(), 600);
  window->resize(1024, 700);
  settle();
  clickAndSettle(large->closeButton());
}

}  // namespace
}  // namespace velmorant
