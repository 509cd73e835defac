// The gold page over the 1,000,000 gold rows of gold_bench_ledger.h (the
// dense ledger: 400,000 buys, 200,000 sales, 250,000 payments and debits,
// 100,000 expenses and 50,000 capital writes for 1,000 customers and 200
// suppliers), copied once into a shop made by the controller's first start,
// under that shop's scope; the owner is signed in. Offscreen, in a window
// of 1366 x 768:
//
// - each tab of the page from construction to its first paint, and a
//   refresh after the controller's changed(); a tab whose body is not built
//   yet is the page's own share (header, body host, search fields,
//   shortcuts, layout and paint), aim: under 20 ms;
// - a tab fed by finds and party lists (the buys found for a blank search,
//   every customer, 25 tiles in a bounded list), aim: under 100 ms;
// - the history and reports tabs built from a history page and five
//   reports read beforehand, a typed history search character to the
//   repainted list, and a report dialog of 10,000 rows to its first paint;
// - a payment on the payments tab, from "Save payment" in "Record payment"
//   to the stored row and the tab painted again with it, aim: under 150 ms;
// - the expenses and capital tabs' own share, their reads made beforehand:
//   the body built from them, laid out and painted, aim: under 20 ms;
// - a purchase from "Save purchase" on a checked Buy Gold dialog to the
//   stored row and the Buy Gold tab painted again, aim: under 150 ms;
// - the Sell Gold dialog's own share of a check (the fields read, the
//   draft prepared, the stock and capital rules applied to figures already
//   read, the preview made), timed alone: the whole-scope stock and capital
//   summaries that the controller reads for each check and save are timed
//   with the reports; aim: under 30 ms;
// - the dashboard's share beyond its two whole-ledger reads (exposure and
//   history count, read once beforehand), aim: under 20 ms, and the
//   command center alone, every figure read beforehand; today's totals
//   through the business-date index beside the plain pass over the lists;
// - the form options (payment modes, business months, recorded-by names,
//   business years) the trade, payment, expense and capital dialogs read
//   as they open, aim: well under 100 ms each;
// - the narrowed finds of the five kinds for a blank search, a search that
//   matches one party in a thousand and one that matches nothing, each
//   beside raw SQLite stepping the same rows through the same index with a
//   plain byte search and then reading the kept rows; aim: at most 2x.
//
// The program ends with the ratio table (run it with
// --benchmark_repetitions=3 for medians). VELMORANT_BENCH_GOLD_ROWS and
#include "features/gold/gold_account_movement_dialog.h"
#include "features/gold/gold_expense_capital_tab.h"
// VELMORANT_BENCH_GOLD_DIR work as gold_bench_ledger.h says; with the
// latter the shop is kept there too ("gold-page-shop") and used again.
#include "services/app_config.h"
#include "shell/gold_figures_window.h"
#include "app/process_memory.h"
#include "bench_first_start.h"
#include "bench_shop_config.h"
#include "core_domain/security/pin_digest.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_history.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"
#include "design_system/app_theme.h"
#include "design_system/components/search_input.h"
#include "features/gold/gold_buying_dialog.h"
#include "data_local/gold/gold_customer_supplier_balances_report.h"
#include "data_local/gold/gold_stock_capital_reports.h"
#include "features/gold/gold_history_tab.h"
#include "features/gold/gold_record_list.h"
#include "features/gold/gold_reports_tab.h"
#include "features/gold/gold_selling_dialog.h"
#include "features/gold/velmorant_modern_command_center.h"
#include "features/gold/velmorant_navigation_page.h"
#include <QPushButton>
#include "providers/gold/velmorant_dashboard_snapshots.h"
#include "gold_bench_ledger.h"
#include "hardware/process_runner.h"
#include "providers/gold/velmorant_selling_constraint_snapshot.h"
#include "providers/velmorant_controller.h"
#include "ratio_report.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velmorant;

const QString kOwnerPin = QStringLiteral("4321");

// ---- The shop ---------------------------------------------------------------------

struct PageShop {
  QTemporaryDir temporary;
  QString folder;
  AppConfig config;
  QString databasePath;
  SyncContext scope;
};

// The gold tables the ledger fills, copied whole under the shop's scope.
const char* const kGoldTables[] = {"gold_customers",           "gold_suppliers",
                                   "gold_buying_transactions", "gold_selling_transactions",
                                   "gold_account_movements",   "gold_expenses",
                                   "gold_capital_state",       "gold_capital_movements"};

void copyLedger(SqliteLocalStore& shop, const QString& ledgerPath, const SyncContext& scope) {
  SQLite::Database& db = shop.connection();
  SQLite::Statement attach(db, "ATTACH DATABASE ? AS ledger");
  attach.bind(1, ledgerPath.toStdString());
  attach.exec();
  shop.runInImmediateTransaction([&] {
    for (const char* table : kGoldTables) {
      std::string columns;
      std::string values;
      SQLite::Statement info(
          db, std::string("SELECT name FROM pragma_table_info('") + table + "') ORDER BY cid");
      while (info.executeStep()) {
        const std::string column = info.getColumn(0).getString();
        columns += (columns.empty() ? "" : ", ") + column;
        const char* scoped = column == "tenant_id"   ? "?1"
                             : column == "store_id"  ? "?2"
                             : column == "branch_id" ? "?3"
                             : column == "device_id" ? "?4"
                                                     : nullptr;
        values += (values.empty() ? "" : ", ") + (scoped != nullptr ? std::string(scoped) : column);
      }
      SQLite::Statement copy(db, std::string("INSERT INTO main.") + table + " (" + columns +
                                     ") SELECT " + values + " FROM ledger." + table);
      copy.bind(1, scope.tenantId.toStdString());
      copy.bind(2, scope.storeId.toStdString());
      copy.bind(3, scope.branchId.toStdString());
      copy.bind(4, scope.deviceId.toStdString());
      copy.exec();
    }
  });
  db.exec("DETACH DATABASE ledger");
  db.exec("ANALYZE");
  shop.checkpoint();
}

// A kept shop was analysed when its ledger was copied; the indexes a later
// build added since are analysed now, as a fresh copy would have them.
void analyzeNewIndexes(const QString& databasePath) {
  SqliteLocalStore store(databasePath);
  SQLite::Database& db = store.connection();
  std::vector<std::string> missing;
  SQLite::Statement unanalysed(
      db,
      "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name LIKE 'gold_%' AND sql IS "
      "NOT NULL AND name NOT IN (SELECT idx FROM sqlite_stat1 WHERE idx IS NOT NULL)");
  while (unanalysed.executeStep()) missing.push_back(unanalysed.getColumn(0).getString());
  for (const std::string& index : missing) db.exec("ANALYZE " + index);
  if (!missing.empty()) store.checkpoint();
}

PageShop& pageShop() {
  static std::unique_ptr<PageShop> shop;
  if (shop) return *shop;
  shop = std::make_unique<PageShop>();
  const QString kept = qEnvironmentVariable("VELMORANT_BENCH_GOLD_DIR");
  shop->folder = kept.isEmpty() ? shop->temporary.path()
                                : QDir(kept).filePath(QStringLiteral("gold-page-shop"));
  QDir().mkpath(shop->folder);
  const QDir folder(shop->folder);
  shop->config = AppConfig::fromEnvironment(
      [&] {
        QProcessEnvironment variables;
        variables.insert(QStringLiteral("VELMORANT_ENV"), QStringLiteral("demo"));
        variables.insert(QStringLiteral("VELMORANT_DATA_DIR"), folder.filePath("data"));
        variables.insert(QStringLiteral("VELMORANT_BACKEND"),
                         QStringLiteral("https://api.velmorant.example/api"));
        return variables;
      }(),
      {.windows = false,
       .userDataLocation = shop->folder,
       .documentsLocation = shop->folder,
       .workingDirectory = shop->folder});
  const bool reuse = QFileInfo::exists(folder.filePath(QStringLiteral("data/velmorant.db"))) &&
                     QFileInfo::exists(folder.filePath(QStringLiteral("copied")));
  const benchmarks::FirstStart started = benchmarks::firstStart(shop->config);
  shop->databasePath = started.databasePath;
  shop->scope = started.scope;
  if (reuse) {
    analyzeNewIndexes(shop->databasePath);
    return *shop;
  }
  SqliteLocalStore& ledger = bench::goldBenchLedger();
  const QString ledgerPath = ledger.databasePath();
  SqliteLocalStore store(shop->databasePath);
  store.saveUser(benchmarks::benchStaffAccount(
      shop->scope, QStringLiteral("user-owner"), QStringLiteral("owner"),
      QStringLiteral("Shop Owner"), UserRole::owner, kOwnerPin));
  copyLedger(store, ledgerPath, shop->scope);
  QFile mark(folder.filePath(QStringLiteral("copied")));
  mark.open(QIODevice::WriteOnly);
  return *shop;
}

// The controller of the shop, started once, the owner signed in.
VelmorantController& shopController() {
  static std::unique_ptr<QtProcessRunner> runner;
  static std::unique_ptr<VelmorantController> controller;
  if (controller) return *controller;
  PageShop& shop = pageShop();
  runner = std::make_unique<QtProcessRunner>(false);
  controller = std::make_unique<VelmorantController>(shop.config, *runner);
  // The ledger was copied behind the figures' back: they are made as the
  // app's start makes them before the first screen, so the page reads what
  // a shop's page reads from the second start on.
  makeGoldFiguresIfNeeded(*controller);
  controller->authenticateByPin(kOwnerPin);
  return *controller;
}

// ---- The page -----------------------------------------------------------------------

// A window of the given size holding the page of `tab`.
struct ShownPage {
  QWidget window;
  VelmorantNavigationPage* page = nullptr;

  explicit ShownPage(int tab) {
    window.resize(1366, 768);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    page = new VelmorantNavigationPage(shopController(), tab, {}, {}, &window);
    layout->addWidget(page);
    window.show();
  }
};

// Counts the paint events the widgets of one window receive.
class WindowPaints : public QObject {
 public:
  explicit WindowPaints(QWidget& window) : m_window(window) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~WindowPaints() override { QCoreApplication::instance()->removeEventFilter(this); }
  WindowPaints(const WindowPaints&) = delete;
  WindowPaints& operator=(const WindowPaints&) = delete;

  int count() const { return m_count; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == &m_window) {
      ++m_count;
    }
    return false;
  }

 private:
  QWidget& m_window;
  int m_count = 0;
};

// Everything the event loop has waiting, which lays the shown window out
// and paints it once into its backing store, as a screen gets it; a window
// the loop left unpainted is rendered once here instead. (Grabbing it as
// well would paint every widget a second time.)
//
// The bodies a rebuild handed to deleteLater() are deleted here too, as the
// app's event loop deletes them in the pass that paints: processEvents()
// outside a running loop leaves them alive, and the old bodies of every
// earlier iteration would pile up in the window.
void paintNow(QWidget& window) {
  const WindowPaints paints(window);
  QCoreApplication::processEvents();
  if (paints.count() == 0) benchmark::DoNotOptimize(window.grab());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_TabFirstPaint(benchmark::State& state) {
  const int tab = static_cast<int>(state.range(0));
  shopController();
  for (auto _ : state) {
    ShownPage shown(tab);
    paintNow(shown.window);
    state.PauseTiming();
    shown.window.hide();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TabFirstPaint)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_TabRefreshAfterChanged(benchmark::State& state) {
  const int tab = static_cast<int>(state.range(0));
  ShownPage shown(tab);
  paintNow(shown.window);
  for (auto _ : state) {
    const int builds = shown.page->buildCount();
    Q_EMIT shopController().changed();
    QCoreApplication::processEvents();
    if (shown.page->buildCount() == builds) {
      state.SkipWithError("no refresh");
      break;
    }
    paintNow(shown.window);
  }
}
BENCHMARK(BM_TabRefreshAfterChanged)
    ->DenseRange(0, 9)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);

// What the Buy Gold tab reads and shows: its finds and the party list, and
// a bounded list of tiles.
QWidget* findsAndPartiesBody(GoldTabContext& context) {
  auto records = std::make_shared<std::vector<GoldBuyingTransactionLocalRecord>>(
      context.controller().findGoldBuyingTransactions(context.searchText(GoldSearchArea::buying)));
  const std::vector<GoldCustomerLocalRecord> customers = context.controller().goldCustomerMasters();
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->addWidget(new QLabel(QString::number(customers.size()) + QStringLiteral(" customers")));
  column->addWidget(context.searchField(GoldSearchArea::buying, QStringLiteral("Search"),
                                        QStringLiteral("gold_buying_search_field")));
  column->addWidget(new GoldBoundedRecordList(
      {.label = QStringLiteral("Gold purchase records"), .estimatedTileHeight = 152},
      static_cast<int>(records->size()),
      [records](int index, QWidget* parent) {
        const GoldBuyingTransactionLocalRecord& record = records->at(index);
        auto* tile = new QWidget(parent);
        auto* rows = new QVBoxLayout(tile);
        rows->addWidget(new QLabel(record.draft.input().partyDisplayName()));
        rows->addWidget(new GoldRecordStatStrip(QList<GoldRecordStat>{
            {QStringLiteral("Amount payable"), record.draft.calculation().amountDisplay()},
            {QStringLiteral("Receipt"), record.draft.input().legacyReceiptRefNo()}}));
        return tile;
      },
      &context.scrollMemory()));
  return body;
}

void BM_FindsAndPartiesTab(benchmark::State& state) {
  GoldTabBodyOverride buying(1, findsAndPartiesBody);
  shopController();
  for (auto _ : state) {
    ShownPage shown(1);
    paintNow(shown.window);
    state.PauseTiming();
    shown.window.hide();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FindsAndPartiesTab)->Unit(benchmark::kMillisecond)->Repetitions(3);

// ---- The trade dialogs ------------------------------------------------------------------

// A checked purchase saved from the dialog, until the tab behind shows it.
void BM_PurchaseSaveToRepaintedTab(benchmark::State& state) {
  ShownPage shown(1);
  paintNow(shown.window);
  // The framework calls a benchmark again for each run and repetition: the
  // receipt numbers go on across the calls, since the store refuses a
  // receipt number it already holds.
  static int number = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* dialog = new GoldBuyingDialog(*shown.page);
    shown.page->hostDialog(dialog);
    const QPointer<GoldBuyingDialog> open(dialog);
    const QStringList texts = {
        QStringLiteral("C-BENCH"), QStringLiteral("Bench Customer"), QStringLiteral("12.5"),
        QStringLiteral("1"),       QStringLiteral("0.75"),           QStringLiteral("5400"),
        QStringLiteral("100")};
    const QStringList labels = {
        QStringLiteral("Customer code *"), QStringLiteral("Customer name *"),
        QStringLiteral("Weight in grams *"), QStringLiteral("Dust/particles deduction"),
        QStringLiteral("Water deduction *"), QStringLiteral("Buy rate *"),
        QStringLiteral("Amount paid *")};
    for (int i = 0; i < labels.size(); ++i) dialog->field(labels.at(i))->setText(texts.at(i));
    dialog->field(QStringLiteral("Receipt number *"))
        ->setText(QStringLiteral("BENCH-%1-%2").arg(QCoreApplication::applicationPid()).arg(++number));
    dialog->check();
    QCoreApplication::processEvents();
    if (!dialog->previewCurrent()) {
      // A skipped run leaves the loop at once: the timer may not be
      // resumed after an error.
      state.SkipWithError("the check failed");
      break;
    }
    const int builds = shown.page->buildCount();
    state.ResumeTiming();
    dialog->saveButton()->click();
    QCoreApplication::processEvents();
    paintNow(shown.window);
    state.PauseTiming();
    if (!open.isNull() || shown.page->buildCount() == builds) {
      state.SkipWithError("not saved");
      break;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PurchaseSaveToRepaintedTab)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Shows the page on the dashboard and paints it, once an iteration; hiding
// the window is not timed.
void paintDashboardEachIteration(benchmark::State& state) {
  for (auto _ : state) {
    ShownPage shown(0);
    paintNow(shown.window);
    state.PauseTiming();
    shown.window.hide();
    state.ResumeTiming();
  }
}

// The sale's own share of a check, beside the summaries read once before.
void BM_SaleCheckShare(benchmark::State& state) {
  const VelmorantSellingConstraintSnapshot limits =
      shopController().goldSellingConstraintSnapshot();
  const GoldSellingFieldTexts texts{.supplierCode = QStringLiteral("S-BENCH"),
                                    .supplierName = QStringLiteral("Bench Supplier"),
                                    .weightGrams = QStringLiteral("10"),
                                    .waterDeduction = QStringLiteral("0.6"),
                                    .sellRate = QStringLiteral("5600"),
                                    .amountReceived = QStringLiteral("200"),
                                    .date = QStringLiteral("2026-03-02")};
  for (auto _ : state) {
    if (!validateRequiredGoldSellingFields(texts).isEmpty()) {
      state.SkipWithError("form");
      break;
    }
    const GoldSellingTransactionDraft draft =
        buildGoldSellingPreviewDraft(GoldSellingTransactionType::supplierGold, texts);
    benchmark::DoNotOptimize(limits.evaluateDraft(draft));
    benchmark::DoNotOptimize(VelmorantSellingCalculationPreviewSnapshot::fromDraft(draft));
    benchmark::DoNotOptimize(
        goldSellingInputSignature(GoldSellingTransactionType::supplierGold, texts));
  }
}
BENCHMARK(BM_SaleCheckShare)->Unit(benchmark::kMillisecond)->Repetitions(3);
// The dashboard's share beyond its two whole-ledger reads (the exposure's
// summaries and movements, the history's matching count): the five counted
// finds, the protection and today's totals (today's rows only), and the
// command center laid out and painted. The two reads are made once, before
// the timing, and handed in as the page would hand them. Aim: under 20 ms.
void BM_DashboardShareBeyondLedgerReads(benchmark::State& state) {
  VelmorantController& controller = shopController();
  const VelmorantDashboardExposureSnapshot exposure = controller.goldDashboardExposureSnapshot();
  const std::int64_t transactions = controller.buildGoldTransactionHistoryPage({}).totalCount;
  GoldTabBodyOverride dashboard(0, [&](GoldTabContext& context) -> QWidget* {
    VelmorantController& reads = context.controller();
    const auto count = [](const auto& list) { return static_cast<std::int64_t>(list.size()); };
    GoldDashboardFigures figures{
        .customerCount = count(reads.findGoldCustomerMasters({})),
        .supplierCount = count(reads.findGoldSupplierMasters({})),
        .moneyMovementCount = reads.countGoldAccountMovementFinds({}),
        .expenseCount = reads.countGoldExpenseFinds({}),
        .capitalMovementCount = reads.countGoldCapitalMovementFinds({}),
        .transactionCount = transactions,
        .exposure = exposure,
        .protection = reads.goldDashboardProtectionSnapshot(),
        .todayTotals = reads.goldDashboardTodayTotalsSnapshot()};
    return new VelmorantModernCommandCenter(figures, {}, context.bodyHost());
  });
  paintDashboardEachIteration(state);
}
BENCHMARK(BM_DashboardShareBeyondLedgerReads)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The command center alone: every figure read once, before the timing (the
// counts, protection and today's totals too), the dashboard built from
// them, laid out and painted; its widgets' own share of the figure above.
void BM_DashboardCommandCenterAlone(benchmark::State& state) {
  VelmorantController& controller = shopController();
  const auto count = [](const auto& list) { return static_cast<std::int64_t>(list.size()); };
  const GoldDashboardFigures figures{
      .customerCount = count(controller.findGoldCustomerMasters({})),
      .supplierCount = count(controller.findGoldSupplierMasters({})),
      .moneyMovementCount = count(controller.findGoldAccountMovements({})),
      .expenseCount = count(controller.findGoldExpenses({})),
      .capitalMovementCount = count(controller.findGoldCapitalMovements({})),
      .transactionCount = controller.buildGoldTransactionHistoryPage({}).totalCount,
      .exposure = controller.goldDashboardExposureSnapshot(),
      .protection = controller.goldDashboardProtectionSnapshot(),
      .todayTotals = controller.goldDashboardTodayTotalsSnapshot()};
  GoldTabBodyOverride dashboard(0, [&figures](GoldTabContext& context) -> QWidget* {
    return new VelmorantModernCommandCenter(figures, {}, context.bodyHost());
  });
  paintDashboardEachIteration(state);
}
BENCHMARK(BM_DashboardCommandCenterAlone)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Each read the dashboard's share makes, alone: the two party lists, the
// three counted finds and the protection figures (today's totals:
// BM_TodayTotals below).
void BM_DashboardShareRead(benchmark::State& state) {
  using Read = std::function<void(VelmorantController&)>;
  static const std::vector<Read> reads = {
      [](VelmorantController& c) { benchmark::DoNotOptimize(c.findGoldCustomerMasters({})); },
      [](VelmorantController& c) { benchmark::DoNotOptimize(c.findGoldSupplierMasters({})); },
      [](VelmorantController& c) { benchmark::DoNotOptimize(c.countGoldAccountMovementFinds({})); },
      [](VelmorantController& c) { benchmark::DoNotOptimize(c.countGoldExpenseFinds({})); },
      [](VelmorantController& c) { benchmark::DoNotOptimize(c.countGoldCapitalMovementFinds({})); },
      [](VelmorantController& c) {
        benchmark::DoNotOptimize(c.goldDashboardProtectionSnapshot());
      }};
  VelmorantController& controller = shopController();
  const Read& read = reads.at(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) read(controller);
}
BENCHMARK(BM_DashboardShareRead)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The page with a blank body: the window, header and tab strip alone, laid
// out and painted; what every tab's first paint holds beside its body.
void BM_PageWithBlankBody(benchmark::State& state) {
  GoldTabBodyOverride blank(0, [](GoldTabContext& context) -> QWidget* {
    return new QWidget(context.bodyHost());
  });
  paintDashboardEachIteration(state);
}
BENCHMARK(BM_PageWithBlankBody)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Today's totals alone: today's rows through the business-date index, and
// the plain pass over the three whole lists they replace.
void BM_TodayTotals(benchmark::State& state) {
  VelmorantController& controller = shopController();
  for (auto _ : state) {
    benchmark::DoNotOptimize(controller.goldDashboardTodayTotalsSnapshot());
  }
}
BENCHMARK(BM_TodayTotals)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_TodayTotalsPlainPass(benchmark::State& state) {
  VelmorantController& controller = shopController();
  for (auto _ : state) {
    benchmark::DoNotOptimize(VelmorantDashboardTodayTotalsSnapshot::fromLocalReadModels(
        controller.goldAccountMovements(), controller.goldBuyingTransactions(),
        controller.goldSellingTransactions()));
  }
}
BENCHMARK(BM_TodayTotalsPlainPass)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The form options ------------------------------------------------------------------
// The choice lists the Buy, Sell, payment, expense and capital dialogs
// read as they open: the payment modes, the business months, the
// recorded-by names and the business years, each made from the distinct
// values the scope's rows hold. Aim: well under 100 ms each.
void BM_FormOptions(benchmark::State& state) {
  VelmorantController& controller = shopController();
  const int read = static_cast<int>(state.range(0));
  for (auto _ : state) {
    switch (read) {
      case 0:
        benchmark::DoNotOptimize(controller.goldPaymentModeOptions());
        break;
      case 1:
        benchmark::DoNotOptimize(controller.goldBusinessMonthOptions());
        break;
      case 2:
        benchmark::DoNotOptimize(controller.goldRecordedByOptions());
        break;
      default:
        benchmark::DoNotOptimize(controller.goldBusinessYearOptions());
    }
  }
}
BENCHMARK(BM_FormOptions)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The plain pass the reads replace: the same texts taken from the whole
// lists of the kinds, each record read and prepared.
void BM_FormOptionsPlainPass(benchmark::State& state) {
  VelmorantController& controller = shopController();
  const int read = static_cast<int>(state.range(0));
  for (auto _ : state) {
    QStringList texts;
    const auto take = [&texts](const auto& records, auto textOf) {
      for (const auto& record : records) {
        const QString text = textOf(record.draft.input());
        if (!texts.contains(text)) texts.append(text);
      }
    };
    const auto modeOf = [](const auto& input) { return input.paymentMode().trimmed().toUpper(); };
    const auto monthOf = [](const auto& input) { return input.legacyMonthLabel(); };
    switch (read) {
      case 0:
        take(controller.goldBuyingTransactions(), modeOf);
        take(controller.goldSellingTransactions(), modeOf);
        take(controller.goldAccountMovements(), modeOf);
        break;
      case 1:
        take(controller.goldExpenses(), monthOf);
        take(controller.goldCapitalMovements(), monthOf);
        break;
      case 2:
        take(controller.goldExpenses(), [](const auto& input) { return input.currentUser(); });
        break;
      default:
        take(controller.goldCapitalMovements(),
             [](const auto& input) { return QString::number(input.legacyYear()); });
    }
    benchmark::DoNotOptimize(texts);
  }
}
BENCHMARK(BM_FormOptionsPlainPass)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// ---- Money work --------------------------------------------------------------------------

void BM_PaymentSaveToRepaint(benchmark::State& state) {
  ShownPage shown(5);
  paintNow(shown.window);
  int number = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GoldAccountMovementDialog* dialog = openGoldAccountMovementDialog(*shown.page);
    dialog->partyCodeField()->setText(QStringLiteral("BENCH-%1").arg(++number));
    dialog->partyNameField()->setText(QStringLiteral("Bench party"));
    dialog->amountField()->setText(QStringLiteral("12.5"));
    QCoreApplication::processEvents();
    const int builds = shown.page->buildCount();
    state.ResumeTiming();
    dialog->saveButton()->click();
    paintNow(shown.window);
    if (shown.page->buildCount() == builds || shown.page->openDialog() != nullptr) {
      state.SkipWithError("the payment was not saved and shown");
      break;
    }
  }
}
BENCHMARK(BM_PaymentSaveToRepaint)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_ExpenseCapitalTabShare(benchmark::State& state) {
  const int tab = static_cast<int>(state.range(0));
  const GoldExpenseCapitalViewMode mode =
      tab == 6 ? GoldExpenseCapitalViewMode::expenses : GoldExpenseCapitalViewMode::capital;
  ShownPage shown(tab);
  paintNow(shown.window);
  GoldTabContext reading(*shown.page, shopController(), tab);
  const GoldExpenseCapitalInputs inputs = readGoldExpenseCapitalInputs(reading, mode);
  GoldTabBodyOverride prepared(tab, [&inputs, mode](GoldTabContext& context) {
    return buildGoldExpenseCapitalTab(context, mode, inputs);
  });
  for (auto _ : state) {
    shown.page->refresh();
    paintNow(shown.window);
  }
}
BENCHMARK(BM_ExpenseCapitalTabShare)->Arg(6)->Arg(7)->Unit(benchmark::kMillisecond)->Repetitions(3);

// ---- The history and reports tabs beyond their reads ----------------------------------------
// The history page and the five reports read once, before the timing; the
// tabs are then built from what was read: the tabs' own share, aim: under
// 20 ms each; a report dialog of 10,000 rows to its first paint, aim: under
// 200 ms.

const GoldTransactionHistoryPage& readHistoryPage() {
  static const GoldTransactionHistoryPage page =
      shopController().buildGoldTransactionHistoryPage(QString());
  return page;
}

QWidget* historyFromReadPage(GoldTabContext& context) {
  return new GoldTransactionHistoryScreen(
      readHistoryPage(),
      context.searchField(GoldSearchArea::transactionHistory, QStringLiteral("Search"),
                          QStringLiteral("gold_transaction_history_search_field")),
      &context.scrollMemory(), {});
}

void BM_HistoryTabAlone(benchmark::State& state) {
  GoldTabBodyOverride history(8, historyFromReadPage);
  readHistoryPage();
  for (auto _ : state) {
    ShownPage shown(8);
    paintNow(shown.window);
    state.PauseTiming();
    shown.window.hide();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HistoryTabAlone)->Unit(benchmark::kMillisecond)->Repetitions(3);

// A typed character to the repainted list; the characters of one burst
// are coalesced into one rebuild.
void BM_HistoryTypedCharacter(benchmark::State& state) {
  GoldTabBodyOverride history(8, historyFromReadPage);
  readHistoryPage();
  ShownPage shown(8);
  paintNow(shown.window);
  SearchInput* field = shown.page->searchField(GoldSearchArea::transactionHistory);
  field->setFocus();
  int typed = 0;
  for (auto _ : state) {
    const Qt::Key key = (typed++ % 2 == 0) ? Qt::Key_A : Qt::Key_Backspace;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_A ? QStringLiteral("a") : QString());
    QApplication::sendEvent(field, &press);
    QCoreApplication::processEvents();
    paintNow(shown.window);
  }
}
BENCHMARK(BM_HistoryTypedCharacter)->Unit(benchmark::kMillisecond)->Repetitions(3);

const GoldReportSet& readReports() {
  static const GoldReportSet reports = [] {
    VelmorantController& controller = shopController();
    return GoldReportSet{
        .daily = std::make_shared<const GoldDailyBusinessReportReadModel>(
            controller.buildGoldDailyBusinessReport()),
        .trading = std::make_shared<const VelmorantDailyBuyingSellingBusinessReport>(
            controller.buildGoldDailyBuyingSellingBusinessReport()),
        .balances = std::make_shared<const VelmorantCustomerSupplierBalancesReport>(
            controller.buildGoldCustomerSupplierBalancesReport()),
        .cash = std::make_shared<const VelmorantCapitalCashExpenseReport>(
            controller.buildGoldCapitalCashExpenseReport()),
        .stock = std::make_shared<const VelmorantGoldStockInventoryProfitReport>(
            controller.buildGoldStockInventoryProfitReport())};
  }();
  return reports;
}

void BM_ReportsTabAlone(benchmark::State& state) {
  GoldTabBodyOverride reports(
      9, [](GoldTabContext& context) -> QWidget* {
        return new GoldReportsScreen(readReports(), {}, context.bodyHost());
      });
  readReports();
  for (auto _ : state) {
    ShownPage shown(9);
    paintNow(shown.window);
    state.PauseTiming();
    shown.window.hide();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReportsTabAlone)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_ReportDialogOfTenThousandRows(benchmark::State& state) {
  GoldReportRows many;
  for (int i = 0; i < 10'000; ++i) {
    many.push_back({QStringLiteral("Receipt R-%1").arg(i), QStringLiteral("%1.00").arg(i)});
  }
  const GoldReportRows none;
  const GoldReportContent content{.title = QStringLiteral("Daily buying/selling report"),
                                  .description = QStringLiteral("Ten thousand buys."),
                                  .readinessMessage = QStringLiteral("Ready."),
                                  .ready = true,
                                  .totals = &none,
                                  .sections = {&many, &none}};
  GoldTabBodyOverride reports(9, [](GoldTabContext&) -> QWidget* { return new QWidget; });
  ShownPage shown(9);
  paintNow(shown.window);
  for (auto _ : state) {
    GoldReportDialog* dialog =
        shown.page->hostDialog(new GoldReportDialog(GoldReportKind::trading, content));
    paintNow(*dialog);
    state.PauseTiming();
    delete dialog;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReportDialogOfTenThousandRows)->Unit(benchmark::kMillisecond)->Repetitions(3);

// ---- The narrowed finds beside raw SQLite ------------------------------------------------

struct FindKind {
  const char* name;
  const char* table;
  const char* index;
  const char* dateColumn;
  // The searched texts, as the find's walk selects them.
  const char* searched;
  std::function<std::size_t(VelmorantController&, const QString&)> find;
};

const std::vector<FindKind>& findKinds() {
  static const std::vector<FindKind> kinds = {
      {"buying", "gold_buying_transactions", "idx_gold_buying_transactions_newest_created",
       "transaction_at",
       "legacy_party_code, party_display_name, legacy_receipt_ref_no, transaction_type, CASE WHEN "
       "json_valid(domain_draft_json) THEN json_extract(domain_draft_json, "
       "'$.input.paymentMode') END",
       [](VelmorantController& c, const QString& q) {
         return c.findGoldBuyingTransactions(q).size();
       }},
      {"selling", "gold_selling_transactions", "idx_gold_selling_transactions_newest_created",
       "transaction_at",
       "legacy_supplier_code, party_display_name, transaction_type, CASE WHEN "
       "json_valid(domain_draft_json) THEN json_extract(domain_draft_json, "
       "'$.input.paymentMode', '$.input.chequeNo', '$.input.recipient') END",
       [](VelmorantController& c, const QString& q) {
         return c.findGoldSellingTransactions(q).size();
       }},
      {"movements", "gold_account_movements", "idx_gold_account_movements_newest_created",
       "movement_at",
       "legacy_party_code, party_display_name, payment_mode, cheque_no, recipient, description, "
       "legacy_reference_no, movement_type",
       [](VelmorantController& c, const QString& q) {
         return c.findGoldAccountMovements(q).size();
       }},
      {"expenses", "gold_expenses", "idx_gold_expenses_newest_created", "expense_date",
       "category_name, description, expense_date, created_by_legacy_user, legacy_month_label",
       [](VelmorantController& c, const QString& q) { return c.findGoldExpenses(q).size(); }},
      {"capital", "gold_capital_movements", "idx_gold_capital_movements_newest_created",
       "movement_date", "movement_date, legacy_month_label, legacy_year, movement_type",
       [](VelmorantController& c, const QString& q) {
         return c.findGoldCapitalMovements(q).size();
       }},
  };
  return kinds;
}

// The searches: blank; a rare one (one party in a thousand, one in two
// hundred for the suppliers, a minute of the day for the kinds without
// parties, thousands of rows into the walk); one that matches nothing.
QString queryOf(std::size_t query, const FindKind& kind) {
  if (query == 0) return {};
  if (query == 2) return QStringLiteral("no such text");
  if (std::strcmp(kind.name, "selling") == 0) return QStringLiteral("supplier 007");
  if (std::strcmp(kind.name, "movements") == 0) return QStringLiteral("c-0006");
  if (std::strcmp(kind.name, "expenses") == 0) return QStringLiteral("2024-01-01t23:59");
  if (std::strcmp(kind.name, "capital") == 0) return QStringLiteral("2024-01-01t12:00");
  return QStringLiteral("customer 0007");
}

bool containsIgnoringCase(const unsigned char* text, int bytes, const std::string& needle) {
  if (text == nullptr || needle.empty()) return needle.empty();
  for (int at = 0; at + static_cast<int>(needle.size()) <= bytes; ++at) {
    std::size_t i = 0;
    while (i < needle.size() && std::tolower(text[at + i]) == needle[i]) ++i;
    if (i == needle.size()) return true;
  }
  return false;
}

void BM_StoreFind(benchmark::State& state, std::size_t kindIndex, std::size_t query) {
  VelmorantController& controller = shopController();
  const FindKind& kind = findKinds().at(kindIndex);
  const QString text = queryOf(query, kind);
  // One walk before the timing, as for the raw walk: whichever ran first
  // would otherwise pay alone for reading the table into the file cache.
  benchmark::DoNotOptimize(kind.find(controller, text));
  for (auto _ : state) benchmark::DoNotOptimize(kind.find(controller, text));
}

// The floor: the same walk by a raw statement (the searched columns in the
// same order, through the same index), a byte search on each text, stopped
// at the 25th match; then the kept rows read whole with their drafts.
void BM_RawFind(benchmark::State& state, std::size_t kindIndex, std::size_t query) {
  shopController();
  const FindKind& kind = findKinds().at(kindIndex);
  const std::string needle = queryOf(query, kind).toLower().toStdString();
  SqliteLocalStore store(pageShop().databasePath);
  sqlite3* db = store.connection().getHandle();
  const SyncContext& scope = pageShop().scope;
  const std::string walk = std::string("SELECT rowid, ") + kind.searched + " FROM " + kind.table +
                           " INDEXED BY " + kind.index +
                           " WHERE tenant_id = ?1 AND store_id = ?2 AND (?3 IS NULL OR branch_id "
                           "= ?3 OR branch_id IS NULL) AND (?4 IS NULL OR device_id = ?4 OR "
                           "device_id IS NULL) ORDER BY created_at DESC, " +
                           kind.dateColumn + " DESC, updated_at DESC, rowid ASC";
  const std::string whole = std::string(
                                "SELECT *, CASE WHEN json_valid(domain_draft_json) THEN "
                                "json_extract(domain_draft_json, '$.microphase', "
                                "'$.input') END FROM ") +
                            kind.table + " WHERE rowid IN (SELECT value FROM json_each(?1))";
  const std::string ids[] = {scope.tenantId.toStdString(), scope.storeId.toStdString(),
                             scope.branchId.toStdString(), scope.deviceId.toStdString()};
  const auto findOnce = [&] {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, walk.c_str(), -1, &statement, nullptr);
    for (int i = 0; i < 4; ++i) {
      sqlite3_bind_text(statement, i + 1, ids[i].c_str(), -1, SQLITE_STATIC);
    }
    const int columns = sqlite3_column_count(statement);
    std::string keys = "[";
    int kept = 0;
    while (kept < 25 && sqlite3_step(statement) == SQLITE_ROW) {
      bool match = needle.empty();
      for (int c = 1; c < columns && !match; ++c) {
        const unsigned char* text = sqlite3_column_text(statement, c);
        match = containsIgnoringCase(text, sqlite3_column_bytes(statement, c), needle);
      }
      if (!match) continue;
      keys += (kept++ == 0 ? "" : ",") + std::to_string(sqlite3_column_int64(statement, 0));
    }
    sqlite3_finalize(statement);
    keys += "]";
    sqlite3_prepare_v2(db, whole.c_str(), -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, keys.c_str(), -1, SQLITE_STATIC);
    std::size_t bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
      }
    }
    sqlite3_finalize(statement);
    benchmark::DoNotOptimize(bytes);
  };
  findOnce();  // untimed, with the file cache as the store's walk had it
  for (auto _ : state) findOnce();
}

const char* const kQueryNames[] = {"blank", "rare", "no-match"};

std::vector<bench::RatioTarget> registerFinds() {
  std::vector<bench::RatioTarget> targets;
  for (std::size_t kind = 0; kind < findKinds().size(); ++kind) {
    for (std::size_t query = 0; query < 3; ++query) {
      const std::string name =
          std::string("find-") + findKinds()[kind].name + "/" + kQueryNames[query];
      // Repetitions come from --benchmark_repetitions, which keeps the
      // names the ratio table pairs.
      benchmark::RegisterBenchmark(("store:" + name).c_str(), BM_StoreFind, kind, query)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("raw:" + name).c_str(), BM_RawFind, kind, query)
          ->Unit(benchmark::kMillisecond);
      targets.push_back({name, 2.0});
    }
  }
  return targets;
}

}  // namespace

int main(int argc, char** argv) {
  // The page is timed in a process set up as the app's own.
  keepFreedMemoryForReuse();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  AppTheme::apply(application);
  const std::vector<bench::RatioTarget> targets = registerFinds();
  return bench::runWithRatios(argc, argv, targets);
}
