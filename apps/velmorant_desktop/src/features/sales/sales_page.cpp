/*
 * Builds the receipts workspace and keeps it in step with the controller's ledger. User input
 * arrives through setters that change the filters or the selected id and then ask for a rebuild; a
 * controller notification also marks the ledger copy stale. rebuildNow is where those changes
 * reach the screen: it filters the ledger into m_visible, derives the summary and the shown
 * receipt from it, and hands the results to the metric tiles, filter bar, list and detail panel.
 * Dialogs run as coroutines that can outlive the page, so what they need afterwards is captured
 * before they suspend or guarded by a QPointer.
 */
#include "features/sales/sales_page.h"

#include "features/common/compact_filter_controls.h"
#include "features/common/compact_metric_strip.h"
#include "features/common/date_picker_dialog.h"
#include "features/common/file_prompts.h"
#include "features/common/filtered_page_kit.h"
#include "features/common/guarded_action.h"
#include "features/common/list_detail_workspace.h"
#include "features/common/page_scroll_area.h"
#include "features/sales/refund_dialog.h"
#include "features/sales/sale_detail_panel.h"
#include "features/sales/sales_csv_export.h"
#include "features/sales/sales_filter_bar.h"
#include "features/sales/sales_list.h"
#include "features/common/select_receipt_printer.h"

#include "common/money_formatters.h"
#include "common/safe_error_message.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "design_system/components/page_header.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "providers/gold/velmorant_date_text.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QListView>
#include <QResizeEvent>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace velmorant {
namespace {

// The share decides the panel's height up to a workspace height of 523; from 524 on (0.42 × 524 =
// 220.08) the cap of 220 takes over.
constexpr int kStackedDetailHeight = 220;
constexpr double kStackedDetailShare = 0.42;
constexpr int kSplitMinimumHeight = 430;
constexpr int kStackedMinimumHeight = 620;

// The instant is passed in, so for a given time zone the proposed name depends on nothing but
// `now`.
FilePromptRequest exportRequest(const UtcDateTime& now) {
  return {.title = QStringLiteral("Export receipt records"),
          .suggestedName = receiptsExportFileName(now),
          .extensions = {QStringLiteral("csv")}};
}

struct ExportOutcome {
  QString message;
  StatusTone tone = StatusTone::neutral;
};

// Writes the file whole (a failed write leaves none) and gives the message
// that says how it went.
ExportOutcome writeExport(const QString& path, const QString& csv, std::size_t count) {
  // writeWhole reports trouble by throwing. It is caught here so that a failed write still ends in
  // a message for the user, with the error's text passed through safeErrorMessage first.
  try {
    writeWhole(path, csv.toUtf8());
  } catch (const std::exception& error) {
    return {QStringLiteral("Export failed: ") + safeErrorMessage(error), StatusTone::danger};
  }
  return {QStringLiteral("Exported ") + QString::number(count) +
              QStringLiteral(" receipt record(s)."),
          StatusTone::success};
}

}  // namespace

// The date and time are converted to local time while the fraction is read from `now` itself, as a
// time zone shift leaves the part below a second unchanged.
QString receiptsExportFileName(const UtcDateTime& now) {
  const QDateTime local = now.toQDateTime().toLocalTime();
  // Both parts are padded to three digits so that their places stay fixed: 7 ms gives "007", and 7
  // ms with 45 µs gives "007045".
  QString fraction = QStringLiteral("%1").arg(now.millisecond(), 3, 10, QLatin1Char('0'));
  if (now.microsecond() != 0) {
    fraction += QStringLiteral("%1").arg(now.microsecond(), 3, 10, QLatin1Char('0'));
  }
  const QString stamp = local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) +
                        QLatin1Char('.') + fraction;
  // Windows does not allow a colon in a file name. The dot before the fraction is replaced too,
  // before ".csv" is added, so the extension's dot is the one that stays: 09:05:07.123 becomes
  // 09-05-07-123.
  QString name = stamp;
  name.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
  return QStringLiteral("velmorant_receipts_") + name + QStringLiteral(".csv");
}

// Widgets are built first and filled last: the filter bar and the list start with empty inputs and
// get their data and callbacks from the rebuildNow call at the end.
SalesPage::SalesPage(VelmorantController& controller, SalesPageOptions options, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_options(std::move(options)) {
  setObjectName(QStringLiteral("sales_page"));
  // The receipts folder is read from the configuration here, once for the life of the page. A
  // print function given by the caller replaces this default entirely.
  if (!m_options.print) {
    m_options.print = windowsReceiptPrinting(controller.processRunner(),
                                             controller.config().resolvedReceiptDirectory());
  }
  QPalette look = palette();
  look.setColor(QPalette::Window, argb(AppColors::pageBackground));
  setPalette(look);

  m_scroll = addPageScrollArea(this, QStringLiteral("salesPageScroll"));

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("salesPageBody"));
  body->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(18, 14, 18, 12);
  column->setSpacing(8);

  auto* header = new PageHeader({.eyebrow = QStringLiteral("SALES RECORDS"),
                                 .title = QStringLiteral("Receipt workspace"),
                                 .subtitle = QStringLiteral(
                                     "Find receipt records, preview details, reprint safely, and "
                                     "export filtered sales history."),
                                 .icon = {},
                                 .trailing = nullptr},
                                body);
  header->setObjectName(QStringLiteral("salesPageHeader"));
  column->addWidget(header);

  auto* banner = new SyncBanner(
      {.title = QStringLiteral("Receipt review flow"),
       .message = QStringLiteral("Filter the receipt list, select one sale, preview or reprint "
                                 "the receipt, and export only the records currently shown."),
       .tone = StatusTone::info,
       .icon = QStringLiteral("receipt"),
       .compact = false},
      body);
  banner->setObjectName(QStringLiteral("salesReviewBanner"));
  column->addWidget(banner);

  // The holder keeps the metrics' place between the banner and the filter bar, while
  // rebuildMetrics replaces the widget inside it whenever the figures change.
  m_metricsHolder = new QWidget(body);
  m_metricsHolder->setObjectName(QStringLiteral("salesMetricStrips"));
  auto* metricsLayout = new QVBoxLayout(m_metricsHolder);
  metricsLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_metricsHolder);

  m_filterBar = new SalesFilterBar({}, body);
  column->addWidget(m_filterBar);

  m_list = new SalesList({});
  m_detail = new SaleDetailPanel();
  // The list and the detail panel: side by side from 1040 wide (the panel
  // 330 wide from 1160, else 300), else the list over the panel, which gets
  // 0.42 of the height, at most 220.
  m_workspace = new ListDetailWorkspace(
      {.listPartName = QStringLiteral("sales_records_list_panel"),
       .detailPartName = QStringLiteral("sales_records_detail_panel"),
       .splitName = QStringLiteral("sales_records_split_workspace"),
       .stackedName = QStringLiteral("sales_records_compact_workspace"),
       .splitWidth = kSplitWidth,
       .wideWidth = kWideDetailWidth,
       .wideDetailWidth = 330,
       .detailWidth = 300,
       .splitMinimumHeight = kSplitMinimumHeight,
       .stackedMinimumHeight = kStackedMinimumHeight,
       .stackedDetailHeight =
           [](int height) {
             // Rounded down to whole pixels: a height of 510 gives 214.2, so 214; a height of 620
             // gives 260.4, which the cap brings down to 220.
             return std::min(kStackedDetailHeight,
                             static_cast<int>(std::floor(kStackedDetailShare * height)));
           }},
      m_list, m_detail, body);
  column->addWidget(m_workspace, 1);
  m_scroll->setWidget(body);
  // QScrollArea::setWidget turns the background fill of its widget on, so it has to be turned off
  // after that call for the page colour to show through.
  body->setAutoFillBackground(false);

  // The slot just marks the ledger stale and leaves the reading to the rebuild, so several
  // notifications before the next build cost one read.
  connect(&m_controller, &VelmorantController::changed, this, [this] {
    m_ledgerStale = true;
    scheduleRebuild();
  });
  installShortcuts();
  // Called directly, not queued, so the page is complete when the constructor returns.
  // m_ledgerStale starts true, which makes this first build read the ledger. Its rebuilt signal
  // goes out before a caller can have connected to it.
  rebuildNow();
}

// QObject would drop the connection by itself, but not until its own destructor, when the members
// of the page are already gone. Cutting it first keeps a late notification from reaching the
// lambda.
SalesPage::~SalesPage() { disconnect(&m_controller, nullptr, this, nullptr); }

QWidget* SalesPage::workspace() const { return m_workspace; }

// ---- State ----------------------------------------------------------------

void SalesPage::setQuery(const QString& text) {
  // The text is kept twice, once for the search field and once for the filter; clearSearch has to
  // empty both for the same reason.
  m_searchText = text;
  m_filters.query = text;
  scheduleRebuild();
}

void SalesPage::clearSearch() {
  m_searchText.clear();
  m_filters.query.clear();
  scheduleRebuild();
}

void SalesPage::setDateFilter(const QString& key) {
  m_filters.dateKey = key;
  if (key != QLatin1String("custom")) m_filters.pickedDay.reset();
  scheduleRebuild();
}

void SalesPage::setStatusFilter(const QString& key) {
  m_filters.statusKey = key;
  scheduleRebuild();
}

void SalesPage::setPaymentFilter(const QString& key) {
  m_filters.paymentKey = key;
  scheduleRebuild();
}

void SalesPage::setSyncFilter(const QString& key) {
  m_filters.syncKey = key;
  scheduleRebuild();
}

// The search text stays as it is. Going through setDateFilter with "all" also drops a picked day.
void SalesPage::clearFilters() {
  setDateFilter(QStringLiteral("all"));
  setStatusFilter(QStringLiteral("all"));
  setPaymentFilter(QStringLiteral("all"));
  setSyncFilter(QStringLiteral("all"));
}

void SalesPage::selectSale(const Sale& sale) {
  // The id is stored without checking that the receipt is visible; shownSale settles that at each
  // build.
  m_selectedId = sale.id;
  scheduleRebuild();
}

void SalesPage::clearPickedSalesDate() {
  m_filters.pickedDay.reset();
  if (m_filters.dateKey == QLatin1String("custom")) m_filters.dateKey = QStringLiteral("all");
  scheduleRebuild();
}

// ---- Actions --------------------------------------------------------------

QCoro::Task<> SalesPage::pickSalesDate() {
  const QPointer<SalesPage> self(this);
  const QDate today = localToday();
  // From 1 January five years back to 31 December of next year: on 2026-03-14 that is 2021-01-01
  // to 2027-12-31.
  const QDate first(today.year() - 5, 1, 1);
  const QDate last(today.year() + 1, 12, 31);
  const std::optional<QDate> day = co_await DatePickerDialog::ask(
      this, m_filters.pickedDay.value_or(today), first, last, QStringLiteral("Filter receipts by date"));
  if (!day || !self) co_return;
  m_filters.pickedDay = *day;
  m_filters.dateKey = QStringLiteral("custom");
  scheduleRebuild();
}

// The copy held by a row dates from the last build, so the controller is asked for the present
// state of the sale. If it has none under that id, the given copy serves.
Sale SalesPage::freshCopy(const Sale& sale) const {
  return m_controller.saleById(sale.id).value_or(sale);
}

// The sale is taken by value because the coroutine goes on after its caller has returned; a
// reference could dangle by then.
QCoro::Task<> SalesPage::confirmRefund(Sale sale) {
  const QPointer<SalesPage> self(this);
  VelmorantController* controller = &m_controller;
  m_selectedId = sale.id;
  scheduleRebuild();
  const Sale fresh = freshCopy(sale);
  const std::optional<bool> answer = co_await showRefundDialog(this, fresh);
  // An empty answer (no choice made) and an explicit no both differ from true, so either one stops
  // here.
  if (answer != true || !self) co_return;
  // The controller reports the outcome (done, refused or failed) in its
  // status message and notifies; the page rebuilds from that.
  co_await controller->refundSale(fresh.id);
}

// The callbacks capture the controller and the id, not the page, and nothing after the wait uses
// the page. The receipt text is rendered once, before the dialog opens, while a reprint goes back
// to the controller by id.
QCoro::Task<> SalesPage::showReceiptForSale(Sale sale) {
  m_selectedId = sale.id;
  scheduleRebuild();
  VelmorantController* controller = &m_controller;
  const Sale fresh = freshCopy(sale);
  const QString saleId = fresh.id;
  ReceiptPreviewRequest request{
      .sale = fresh,
      .onReprint = [controller, saleId]() { return controller->reprintSaleReceipt(saleId); },
      .onSelectPrinter = [controller]() { return selectReceiptPrinterForPos(*controller); },
      .receiptText = controller->renderSaleReceipt(fresh),
      .printerLabel = controller->receiptPrinterLabel(),
      .printerName = controller->receiptPrinterName()};
  co_await showReceiptPreviewDialog(this, std::move(request), m_options.print);
}

QCoro::Task<> SalesPage::exportVisibleSales(std::vector<Sale> sales) {
  // Ends without a message when there is nothing to write or the controller is busy. The export
  // shortcut relies on this test, having none of its own.
  if (sales.empty() || m_controller.busy()) co_return;
  const QPointer<SalesPage> self(this);
  // The CSV is made before the file dialog opens, so a ledger change while the user picks a path
  // does not alter what is written.
  const QString csv = SalesCsvExport::fromSales(sales);
  const std::optional<QString> path =
      co_await FilePrompts::current().savePath(this, exportRequest(Clock::now()));
  if (!path) co_return;
  const ExportOutcome outcome = writeExport(*path, csv, sales.size());
  // The file is written even if the page has gone in the meantime; just the message needs a living
  // page.
  if (self) MessageBar::of(self)->show(outcome.message, MessageBar::kDefaultDurationMs, outcome.tone);
}

void SalesPage::startAction(std::function<QCoro::Task<>()> action, const QString& context) {
  startGuardedAction(this, std::move(action), context);
}

// ---- Builds ---------------------------------------------------------------

std::optional<Sale> SalesPage::shownSale() const {
  if (m_visible.empty()) return std::nullopt;
  if (m_selectedId) {
    for (const Sale& sale : m_visible) {
      if (sale.id == *m_selectedId) return sale;
    }
  }
  return m_visible.front();
}

// rebuildNow clears the flag as its first step, so a change made during a build can queue the next
// one.
void SalesPage::scheduleRebuild() {
  runOnceQueued(this, m_rebuildQueued, [this] { rebuildNow(); });
}

// The order matters: m_visible must be filled before the summary and shownSale read it, and
// m_summary must be set before rebuildMetrics. Callable directly when the screen has to be current
// at once.
void SalesPage::rebuildNow() {
  m_rebuildQueued = false;
  if (m_ledgerStale) {
    m_ledger = m_controller.salesHistoryLedger();
    m_ledgerStale = false;
  }
  // Read once per build, so all receipts are measured against the same day even if midnight passes
  // during the loop.
  const QDate today = localToday();
  m_visible.clear();
  for (const Sale& sale : m_ledger) {
    if (matchesSalesHistoryFilters(sale, m_filters, today)) m_visible.push_back(sale);
  }
  m_summary = SalesHistorySummary::fromSales(m_visible);
  const std::optional<Sale> shown = shownSale();
  const bool busy = m_controller.busy();
  rebuildMetrics();

  m_filterBar->refresh(
      {.searchText = m_searchText,
       .visibleCount = static_cast<int>(m_visible.size()),
       .dateFilter = m_filters.dateKey,
       .pickedDay = m_filters.pickedDay,
       .statusFilter = m_filters.statusKey,
       .paymentFilter = m_filters.paymentKey,
       .syncFilter = m_filters.syncKey,
       .onQueryChanged = [this](const QString& text) { setQuery(text); },
       .onClearSearch = [this] { clearSearch(); },
       .onDateFilterChanged = [this](const QString& key) { setDateFilter(key); },
       .onPickDate = [this] {
         startAction([this] { return pickSalesDate(); }, QStringLiteral("Receipt date filter"));
       },
       .onClearPickedDate = [this] { clearPickedSalesDate(); },
       .onStatusFilterChanged = [this](const QString& key) { setStatusFilter(key); },
       .onPaymentFilterChanged = [this](const QString& key) { setPaymentFilter(key); },
       .onSyncFilterChanged = [this](const QString& key) { setSyncFilter(key); },
       // The receipts of the build on screen: the bar is refreshed with
       // every build, so they are the ones it counts.
       .onExport = [this] {
         // The receipts are copied when the export is started, so a later rebuild that refills
         // m_visible does not change the running export.
         startAction([this, visible = m_visible] { return exportVisibleSales(visible); },
                     QStringLiteral("Receipt export"));
       }});

  m_list->refresh(
      {.sales = m_visible,
       .selectedId = shown ? std::optional<QString>(shown->id) : std::nullopt,
       .isBusy = busy,
       .onSelect = [this](const Sale& sale) { selectSale(sale); },
       .onOpen = [this](const Sale& sale) {
         startAction([this, sale] { return showReceiptForSale(sale); },
                     QStringLiteral("Receipt preview"));
       },
       .onReprint = [this](const Sale& sale) {
         // Reprint opens the same preview as Open; the reprint itself is started from there,
         // through the request's onReprint.
         startAction([this, sale] { return showReceiptForSale(sale); },
                     QStringLiteral("Receipt preview"));
       },
       .onRefund = [this](const Sale& sale) {
         startAction([this, sale] { return confirmRefund(sale); }, QStringLiteral("Receipt reversal"));
       }});
  m_detail->setSale(shown);
  // Comes last, so a listener finds the tiles, bar, list and panel all from the same build.
  Q_EMIT rebuilt();
}

void SalesPage::rebuildMetrics() {
  const SalesHistorySummary& s = m_summary;
  // Without receipts the average is set to 0, as 0.0 / 0 would give NaN. A net total of 300 over 4
  // receipts gives 75.
  const double average =
      s.receiptCount == 0 ? 0.0 : s.netTotal / static_cast<double>(s.receiptCount);
  const QList<CompactMetricData> first = {
      {QStringLiteral("Receipt count"), QString::number(s.receiptCount), QStringLiteral("receipt"),
       StatusTone::info},
      {QStringLiteral("Gross total"), formatMoney(s.grossTotal), QStringLiteral("payments"),
       StatusTone::info},
      {QStringLiteral("Net receipts"), formatMoney(s.netTotal), QStringLiteral("account_balance_wallet"),
       StatusTone::success},
      {QStringLiteral("Average receipt"), formatMoney(average), QStringLiteral("calculate"),
       StatusTone::neutral}};
  // The queued tile turns to a warning from the first waiting receipt and shows success at 0.
  const QList<CompactMetricData> second = {
      {QStringLiteral("Cash received"), formatMoney(s.cashTotal), QStringLiteral("savings"),
       StatusTone::success},
      {QStringLiteral("MoMo received"), formatMoney(s.mobileMoneyTotal),
       QStringLiteral("phone_android"), StatusTone::info},
      {QStringLiteral("Queued sync"), QString::number(s.queuedCount), QStringLiteral("cloud_queue"),
       s.queuedCount > 0 ? StatusTone::warning : StatusTone::success},
      {QStringLiteral("Synced"), QString::number(s.syncedCount), QStringLiteral("cloud_done"),
       StatusTone::success}};
  // The same figures keep the tiles on screen.
  if (m_metrics != nullptr && m_tiles.size() == 8) {
    // Tiles 0 to 3 belong to the first strip and 4 to 7 to the second. Labels and icons are fixed
    // above, so value and tone are enough to compare. Values are compared as formatted text, so a
    // difference that the format does not show keeps the tiles.
    bool same = true;
    for (int i = 0; i < 4; ++i) {
      const CompactMetricData& a = m_tiles[i]->data();
      const CompactMetricData& b = m_tiles[i + 4]->data();
      if (a.value != first[i].value || a.tone != first[i].tone || b.value != second[i].value ||
          b.tone != second[i].tone) {
        same = false;
      }
    }
    if (same) return;
  }
  // The old strips go with their parent, so the tile pointers are dropped at once, and pointers a
  // caller took from metricTiles() earlier must not be used after this. On the first build
  // m_metrics is null and the delete does nothing.
  delete m_metrics;
  m_tiles.clear();
  m_metrics = new QWidget(m_metricsHolder);
  m_metrics->setObjectName(QStringLiteral("salesMetrics"));
  auto* grid = new QVBoxLayout(m_metrics);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(8);
  auto* top = new CompactMetricStrip(first, m_metrics);
  top->setObjectName(QStringLiteral("salesMetricStripReceipts"));
  auto* bottom = new CompactMetricStrip(second, m_metrics);
  bottom->setObjectName(QStringLiteral("salesMetricStripPayments"));
  grid->addWidget(top);
  grid->addWidget(bottom);
  // First strip, then second: the comparison above finds the second strip's tiles at i + 4 and
  // depends on this order.
  m_tiles = top->tiles() + bottom->tiles();
  m_metricsHolder->layout()->addWidget(m_metrics);
}

// Runs once, from the constructor, after the filter bar and the list exist, since the bindings use
// both.
void SalesPage::installShortcuts() {
  const auto bind = [this](const QKeySequence& keys, std::function<void()> action) {
    bindPageShortcut(this, keys, std::move(action));
  };
  QStringList chipKeys;
  // The keys are collected in chip order, so the digit shortcuts follow the order in which the
  // date chips are defined.
  for (const SalesFilterOption& chip : SalesFilterOptions::dateChips()) chipKeys << chip.key;
  bindFilterBarShortcuts(this, m_filterBar->searchField(), chipKeys,
                         [this](const QString& key) { setDateFilter(key); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_D), [this] {
    startAction([this] { return pickSalesDate(); }, QStringLiteral("Receipt date filter"));
  });
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), [this] { clearPickedSalesDate(); });
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { clearFilters(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_L),
       [this] { m_list->listView()->setFocus(Qt::ShortcutFocusReason); });
  // The receipt is looked up when the keys are pressed, not when they are bound. Shortcuts bypass
  // the list, whose row actions rest while the controller is busy, so the busy test is repeated
  // here.
  const auto openShown = [this] {
    const std::optional<Sale> sale = shownSale();
    if (!sale || m_controller.busy()) return;
    startAction([this, s = *sale] { return showReceiptForSale(s); },
                QStringLiteral("Receipt preview"));
  };
  bind(QKeySequence(Qt::CTRL | Qt::Key_O), openShown);
  bind(QKeySequence(Qt::CTRL | Qt::Key_P), openShown);
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), [this] {
    const std::optional<Sale> sale = shownSale();
    // The list offers a reversal on completed receipts alone; the shortcut has to apply the same
    // condition itself before it starts confirmRefund.
    if (!sale || sale->status != SaleStatus::completed || m_controller.busy()) return;
    startAction([this, s = *sale] { return confirmRefund(s); }, QStringLiteral("Receipt reversal"));
  });
  bind(QKeySequence(Qt::CTRL | Qt::Key_E), [this] {
    startAction([this, visible = m_visible] { return exportVisibleSales(visible); },
                QStringLiteral("Receipt export"));
  });
}

}  // namespace velmorant
