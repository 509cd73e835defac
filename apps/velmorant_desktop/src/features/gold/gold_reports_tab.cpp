/*
 * Builds the gold reports tab: it fetches five saved reports, counts their rows, shows a launch
 * card for each and opens a dialog on the report behind a clicked card. Control starts in
 * buildGoldReportsTab, which wraps the reports in opener callbacks and hands both to the screen. A
 * click runs a callback, which reduces its report to a common content struct, flattens that into
 * heading and row lines, and gives them to a dialog sized for the window beneath it. The numeric
 * value of GoldReportKind is the shared key: it indexes the text table, the badge words, the
 * openers and the button slots, so their orders must agree.
 */
#include "features/gold/gold_reports_tab.h"

#include "data_local/gold/gold_customer_supplier_balances_report.h"
#include "data_local/gold/gold_stock_capital_reports.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "features/common/empty_state.h"
#include "features/gold/gold_record_list.h"
#include "features/gold/velmorant_navigation_page.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace velmorant {
namespace {

// Entries are filled by position and looked up by the numeric value of GoldReportKind, so an
// entry's place decides which report gets its texts. The first null, after the width, means the
// dialog takes its title from the report; a null purpose leaves out the "Review notes" block.
// Inside an entry, the order of the section texts must match the order of the row lists that
// goldReportContent gives for the same report, because the two are paired by index.
const std::array<GoldReportTexts, kGoldReportCount>& textTable() {
  static const std::array<GoldReportTexts, kGoldReportCount> table = {{
      {"gold_report_card_daily_summary",
       "Daily summary",
       "Shop-level totals and closing snapshot.",
       "dashboard",
       "gold_daily_business_report_compact_dialog",
       860,
       nullptr,
       "Daily business report",
       "Daily report ready",
       {"Saved totals only", "Records unchanged"},
       "Daily/business totals",
       {},
       nullptr,
       nullptr,
       "Review saved shop records without changing transactions, balances or stock."},
      {"gold_report_card_trading",
       "Buying and selling",
       "Gold trading totals by saved purchases and sales.",
       "swap_horiz",
       "gold_daily_buying_selling_report_compact_dialog",
       920,
       nullptr,
       "Buying and selling report",
       "Trading report ready",
       {"Saved totals only", "Records unchanged"},
       "Daily buying/selling totals",
       {{"Buying rows", "No buying rows", "none for this business date"},
        {"Selling rows", "No selling rows", "none for this business date"}},
       "Review saved buying and selling records for this business date.",
       "Opening this report does not change transactions, stock, cash or balances.",
       "This report reviews saved buying and selling records only. It does not change "
       "transactions, stock, cash or balances."},
      {"gold_report_card_balances",
       "Customer and supplier balances",
       "Account balances for people and suppliers.",
       "account_balance",
       "gold_customer_supplier_balances_report_compact_dialog",
       920,
       "Customer/supplier balances report",
       "Customer and supplier balances",
       "Balances ready",
       {"Saved balances only", "Balances unchanged"},
       "Customer/supplier balance totals",
       {{"Customer balances", "No customer balances",
         "no saved customer balance rows for this report"},
        {"Supplier balances", "No supplier balances",
         "no saved supplier balance rows for this report"}},
       "Review saved customer and supplier balances.",
       "Opening this report does not change account records.",
       "This report reviews saved customer and supplier balances only. It does not change "
       "account records."},
      {"gold_report_card_cash_expenses",
       "Cash and expenses",
       "Capital, cash movement and expense rows.",
       "payments",
       "gold_capital_cash_expense_report_compact_dialog",
       920,
       nullptr,
       "Capital, cash and expenses",
       "Cash report ready",
       {"Saved amounts only", "Amounts unchanged"},
       "Capital/cash/expense totals",
       {{"Capital rows", "No capital rows", "none for this business date"},
        {"Cash movement rows", "No cash movement rows", "none for this business date"},
        {"Expense rows", "No expense rows", "none for this business date"}},
       "Review saved capital, cash and expense records.",
       "Opening this report does not change shop balances.",
       "This report reviews saved capital, cash and expense records only. It does not change "
       "shop balances."},
      {"gold_report_card_stock_profit",
       "Stock and profit",
       "Inventory and profit review rows.",
       "inventory",
       "gold_stock_inventory_profit_report_compact_dialog",
       920,
       nullptr,
       "Stock and profit",
       "Stock report ready",
       {"Saved stock totals only", "Stock unchanged"},
       "Gold stock/inventory/profit totals",
       {{"Inventory rows", "No inventory rows", "none for this business date"},
        {"Profit rows", "No profit rows", "none for this business date"}},
       "Review saved stock and profit records.",
       "Opening this report does not change transactions or stock.",
       "This report reviews saved stock and profit records only. It does not change "
       "transactions or stock."},
  }};
  return table;
}

int reportRowCount(const GoldReportRows& rows) { return static_cast<int>(rows.size()); }

QString reportText(const char* value) { return QString::fromUtf8(value); }

// The body of a report dialog: the intro band, the rows and the closing
// sentence, sized by goldReportDialogBounds for the window the dialog opens
// over and kept within the room its dialog leaves beside the title and the
// "Close" button, so the whole dialog stands inside the window. The rows
// scroll inside their view.
class ReportDialogBody : public GoldBoundedBody {
 public:
  ReportDialogBody(int preferredWidth, QWidget* intro, GoldDetailRowsView* rows, QWidget* closing)
      : m_preferred(preferredWidth), m_intro(intro), m_rows(rows), m_closing(closing) {
    setObjectName(QStringLiteral("goldReportDialogContent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    layout->addWidget(intro);
    // The stretch factor is on the rows alone, so spare height goes to them while the intro and
    // the closing sentence keep the height their text needs.
    layout->addWidget(rows, 1);
    layout->addWidget(closing);
    rows->setMinimumHeight(kMinRows);
  }

  // Takes the height the dialog can spare for the body. An unchanged limit returns early, so
  // repeated calls do not set the same sizes again.
  void setHeightLimit(int limit) override {
    if (limit == m_limit) return;
    m_limit = limit;
    fit();
  }

 protected:
  void showEvent(QShowEvent* event) override {
    // The reference window has to be found before fit(), which reads its size. It is looked up on
    // show rather than in the constructor because the body has no parent there yet, so window()
    // could not lead to the window beneath the dialog.
    watchReference();
    fit();
    QWidget::showEvent(event);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Qt delivers the resize event after the widget has taken its new size, so fit() already reads
    // the new dimensions here. The event is passed on, not consumed, and the watched window still
    // handles it itself.
    if (watched == m_reference && event->type() == QEvent::Resize) fit();
    return QWidget::eventFilter(watched, event);
  }

 private:
  static constexpr int kSpacing = 14;
  static constexpr int kMinRows = 96;
  // The height the rows keep even when the limit is smaller still. It must stay below kMinRows, or
  // the limit could not shrink the rows at all.
  static constexpr int kLeastRows = 48;

  // Finds the window that parents the dialog's own window and moves the event filter to it.
  // Showing the dialog again over the same window changes nothing; over another one, the old
  // filter is removed first so that resizes of the former window no longer refit this body.
  void watchReference() {
    QWidget* own = window();
    QWidget* reference =
        own != nullptr && own->parentWidget() != nullptr ? own->parentWidget()->window() : nullptr;
    if (reference == m_reference) return;
    if (m_reference != nullptr) m_reference->removeEventFilter(this);
    m_reference = reference;
    if (reference != nullptr) reference->installEventFilter(this);
  }

  // Sets the body's fixed size from the window size, the text heights and the limit. Example with
  // 200 px of fixed parts and 600 px of rows over a 1366 x 768 window: the natural height is 800,
  // the bounds allow 588, so the body is 588 high and the rows scroll. A limit of 270 then brings
  // it to 270, leaving 70 for the rows; a limit of 230 stops at 248, which leaves them 48.
  void fit() {
    // Without a parent window, or once it has been destroyed, a 1366 x 768 window is assumed so
    // that the body still gets a usable size.
    const QSize window = m_reference != nullptr ? m_reference->size() : QSize(1366, 768);
    const QSize bounds = goldReportDialogBounds(window, m_preferred);
    const int width = bounds.width();
    // Wrapped text grows taller as the width shrinks, so the width must be settled before these
    // heights are asked for. The two spacings are the gaps above and below the rows.
    const int fixedParts = m_intro->heightForWidth(width) + m_closing->heightForWidth(width) +
                           2 * kSpacing;
    const int natural = fixedParts + std::max(m_rows->contentHeightAt(width), kMinRows);
    setFixedWidth(width);
    // The floor wins over the window bounds: tall intro or closing texts may push the body past
    // bounds.height() so that the rows keep kMinRows. Only the limit below can cut into that.
    int height = std::max(std::min(natural, bounds.height()), fixedParts + kMinRows);
    // Within the room the dialog leaves; in a very short window the rows
    // give up height first.
    if (m_limit > 0) height = std::min(height, std::max(m_limit, fixedParts + kLeastRows));
    // The minimum set in the constructor has to give way when less than kMinRows is left,
    // otherwise the layout would take the missing height from the intro and the closing sentence.
    m_rows->setMinimumHeight(std::min(kMinRows, height - fixedParts));
    setFixedHeight(height);
  }

  int m_preferred;
  QWidget* m_intro;
  GoldDetailRowsView* m_rows;
  QWidget* m_closing;
  // Guarded because the parent window is not owned here; the pointer turns null when that window
  // is destroyed, and fit() falls back to its default size.
  QPointer<QWidget> m_reference;
  // Zero means that no limit has been set, and fit() then goes by the window bounds alone.
  int m_limit = 0;
};

// A launch card: icon tile, title, description, count badge, "Open report".
class LaunchCard : public QWidget {
 public:
  // Hands the created button back through `open` so that the caller can connect it. The card keeps
  // no reference to that variable and connects nothing itself; the button is a child of the card
  // and is deleted with it.
  LaunchCard(const GoldReportTexts& texts, int rows, QPushButton*& open) {
    setObjectName(reportText(texts.cardKey));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(12);
    heading->addWidget(new IconTile(reportText(texts.cardIcon), IconTileLook{}), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    auto* title = new ElidedLabel(reportText(texts.cardTitle),
                                  AppTypography::style(TypeRole::titleSmall).withWeight(800), this);
    title->setObjectName(QStringLiteral("goldReportCardTitle"));
    auto* description = new ElidedLabel(
        reportText(texts.cardDescription),
        AppTypography::style(TypeRole::bodySmall).withColor(AppColors::strongSecondaryText), this);
    description->setObjectName(QStringLiteral("goldReportCardDescription"));
    description->setMaxLines(2);
    words->addWidget(title);
    words->addWidget(description);
    heading->addLayout(words, 1);
    column->addLayout(heading);
    auto* foot = new QHBoxLayout;
    foot->setSpacing(8);
    auto* badge = new StatusBadge(goldReportCountLabel(rows), StatusTone::success);
    badge->setObjectName(QStringLiteral("goldReportCardCount"));
    foot->addWidget(badge);
    foot->addStretch(1);
    open = makeButton(ButtonVariant::outlined, QStringLiteral("Open report"),
                      QStringLiteral("description"), this);
    open->setObjectName(QStringLiteral("goldReportOpen_") + reportText(texts.cardKey));
    foot->addWidget(open);
    column->addLayout(foot);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The half-pixel inset centres the 1 px outline on the pixel grid, so it is drawn sharp and is
    // not cut off at the widget's edge.
    paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14,
                    argb(AppColors::white), argb(AppColors::line), 1.0);
  }
};

// Returns the side panel without a parent; the caller has to place it in a layout or parent it.
// The figures are fixed at the time of building and do not follow later changes of the counts.
QWidget* reportSummaryPanel(const GoldReportCounts& counts) {
  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const auto add = [column](const QString& label, int value) {
    column->addWidget(new GoldSummaryRow(label, QString::number(value)));
  };
  add(QStringLiteral("Total rows"), counts.total());
  add(QStringLiteral("Daily"), counts.daily);
  add(QStringLiteral("Trades"), counts.trading);
  add(QStringLiteral("Balances"), counts.balances);
  add(QStringLiteral("Cash/expenses"), counts.cash);
  add(QStringLiteral("Stock/profit"), counts.stock);
  column->addSpacing(4);
  column->addWidget(new Divider);
  column->addSpacing(4);
  column->addWidget(new GoldSummaryRow(QStringLiteral("Report mode"), QStringLiteral("Read only"),
                                       QStringLiteral("visibility"), StatusTone::success));
  SectionCardOptions options;
  options.title = QStringLiteral("Report summary");
  options.padding = 14;
  options.denseHeader = true;
  auto* card = new SectionCard(rows, options);
  card->setObjectName(QStringLiteral("goldReportSummaryPanel"));
  return card;
}

// Shared path of the five open functions. The content holds pointers into the report, so the
// report must live until the dialog is constructed; the shared_ptr parameter guarantees that. Kind
// and report type are passed independently and the compiler does not check that they belong
// together: a wrong kind would put another report's headings over these rows.
template <typename Report>
GoldReportDialog* openReport(VelmorantNavigationPage& page, GoldReportKind kind,
                             std::shared_ptr<const Report> report) {
  auto* dialog = new GoldReportDialog(kind, goldReportContent(*report));
  return page.hostDialog(dialog);
}

}  // namespace

// The reference points into a static table and stays valid for the rest of the program. A value
// outside the table makes at() throw std::out_of_range.
const GoldReportTexts& goldReportTexts(GoldReportKind kind) {
  return textTable().at(static_cast<std::size_t>(kind));
}

// ---- Contents ---------------------------------------------------------------------------

GoldReportContent goldReportContent(const GoldDailyBusinessReportReadModel& report) {
  // These overloads bring the different report types to one shape. The row lists are not copied:
  // the result points into the report and must not outlive it. This report has no detail sections,
  // which matches the empty section list in its text entry.
  return {report.title(), report.subtitle(), report.statusMessage(), report.reportReady(),
          &report.summaryRows(), {}};
}

GoldReportContent goldReportContent(const VelmorantDailyBuyingSellingBusinessReport& report) {
  // Buying comes before selling, as in the text table. Swapping the two would show the rows under
  // each other's heading without any error.
  return {report.title(),         report.subtitle(),
          report.statusMessage(), report.reportReady(),
          &report.summaryRows(),  {&report.buyingRows(), &report.sellingRows()}};
}

GoldReportContent goldReportContent(const VelmorantCustomerSupplierBalancesReport& report) {
  return {report.title(),         report.subtitle(),
          report.statusMessage(), report.reportReady(),
          &report.summaryRows(),  {&report.customerRows(), &report.supplierRows()}};
}

GoldReportContent goldReportContent(const VelmorantCapitalCashExpenseReport& report) {
  // Three sections here, in the order of the headings: capital, cash movement, expenses.
  return {report.title(),
          report.subtitle(),
          report.statusMessage(),
          report.reportReady(),
          &report.summaryRows(),
          {&report.capitalRows(), &report.cashMovementRows(), &report.expenseRows()}};
}

GoldReportContent goldReportContent(const VelmorantGoldStockInventoryProfitReport& report) {
  return {report.title(),         report.subtitle(),
          report.statusMessage(), report.reportReady(),
          &report.summaryRows(),  {&report.inventoryRows(), &report.profitRows()}};
}

// Flattens a report into one list in display order: totals, then the sections, then the review
// notes. The texts decide which sections appear; a section with no rows, or with no list in the
// content, still gets its heading and a placeholder row.
GoldDetailLines goldReportDialogLines(const GoldReportTexts& texts,
                                      const GoldReportContent& content) {
  using Kind = GoldDetailLine::Kind;
  GoldDetailLines lines;
  // An upper bound, so that the list is not reallocated while filling. It counts a heading and a
  // placeholder for every section and the three review lines. Example: two totals, three buying
  // rows and no selling rows reserve 1 + 2 + 3 + 4 + 3 = 13 lines, of which 12 are used because
  // the buying section needs no placeholder.
  std::size_t size = 1 + (content.totals != nullptr ? content.totals->size() : 0) + 3 +
                     2 * texts.sections.size();
  for (const GoldReportRows* rows : content.sections) size += rows != nullptr ? rows->size() : 0;
  lines.reserve(size);
  const auto addRows = [&lines](const GoldReportRows& rows) {
    for (const GoldReportRow& row : rows) lines.push_back({Kind::row, row.label, row.value});
  };
  lines.push_back({Kind::heading, reportText(texts.totalsHeading), {}});
  // Unlike the sections, the totals have no placeholder: missing or empty totals leave just the
  // heading.
  if (content.totals != nullptr) addRows(*content.totals);
  for (std::size_t i = 0; i < texts.sections.size(); ++i) {
    const GoldReportSectionTexts& section = texts.sections[i];
    lines.push_back({Kind::heading, reportText(section.heading), {}});
    // Guards against a content with fewer lists than the texts have sections; the missing one is
    // treated like an empty one.
    const GoldReportRows* rows = i < content.sections.size() ? content.sections[i] : nullptr;
    if (rows != nullptr && !rows->empty()) {
      addRows(*rows);
    } else {
      lines.push_back(
          {Kind::row, reportText(section.placeholderLabel), reportText(section.placeholderValue)});
    }
  }
  // `purpose` decides for the whole block, so an entry that sets it must also set savedRecords.
  if (texts.purpose != nullptr) {
    lines.push_back({Kind::heading, QStringLiteral("Review notes"), {}});
    lines.push_back({Kind::row, QStringLiteral("Report purpose"), reportText(texts.purpose)});
    lines.push_back({Kind::row, QStringLiteral("Saved records"), reportText(texts.savedRecords)});
  }
  return lines;
}

// Largest body size for a window. The width leaves 96 px beside the body and the height 180 px,
// within 320 to the preferred width and 320 to 700. Example for a preferred width of 920: a window
// of 800 x 600 gives 704 x 420, and one of 1920 x 1080 gives 920 x 700. In a window narrower than
// 416 px the floor of 320 wins over the margin.
QSize goldReportDialogBounds(const QSize& window, int preferredWidth) {
  // std::clamp needs its lower bound to be no greater than its upper one, so a preferred width
  // below 320 is raised first.
  const int preferred = std::max(preferredWidth, 320);
  return {std::clamp(std::min(preferred, window.width() - 96), 320, preferred),
          std::clamp(window.height() - 180, 320, 700)};
}

// ---- Counts ----------------------------------------------------------------------------------

int GoldReportCounts::of(GoldReportKind kind) const {
  switch (kind) {
    case GoldReportKind::dailySummary:
      return daily;
    case GoldReportKind::trading:
      return trading;
    case GoldReportKind::balances:
      return balances;
    case GoldReportKind::cashExpenses:
      return cash;
    // Leaves the switch for the return below it, so that the function also returns a value on the
    // path after the switch. With no default label, compilers that check enum switches can point
    // out a newly added kind.
    case GoldReportKind::stockProfit:
      break;
  }
  return stock;
}

// Counts the detail rows and leaves out the totals, except for the daily report, which has no
// sections and is counted by its summary rows. Four buying and two selling rows give a trading
// count of 6, however many totals there are. Placeholder rows are added later for display and are
// not counted. The five pointers are dereferenced directly and must not be null.
GoldReportCounts goldReportCounts(const GoldReportSet& reports) {
  return {.daily = reportRowCount(reports.daily->summaryRows()),
          .trading = reportRowCount(reports.trading->buyingRows()) +
                     reportRowCount(reports.trading->sellingRows()),
          .balances = reportRowCount(reports.balances->customerRows()) +
                      reportRowCount(reports.balances->supplierRows()),
          .cash = reportRowCount(reports.cash->capitalRows()) +
                  reportRowCount(reports.cash->cashMovementRows()) +
                  reportRowCount(reports.cash->expenseRows()),
          .stock = reportRowCount(reports.stock->inventoryRows()) +
                   reportRowCount(reports.stock->profitRows())};
}

// Zero rows read "Ready" instead of a number, since an empty report can still be opened; three
// rows read "3 row(s)".
QString goldReportCountLabel(int rows) {
  return rows == 0 ? QStringLiteral("Ready") : QString::number(rows) + QStringLiteral(" row(s)");
}

// ---- The dialog --------------------------------------------------------------------------------

GoldReportDialog::GoldReportDialog(GoldReportKind kind, const GoldReportContent& content,
                                   QWidget* parent)
    : GoldDialog(reportText(goldReportTexts(kind).dialogKey),
                 goldReportTexts(kind).fixedTitle != nullptr
                     ? reportText(goldReportTexts(kind).fixedTitle)
                     : content.title,
                 QStringLiteral("description"), parent),
      m_kind(kind) {
  const GoldReportTexts& texts = goldReportTexts(kind);
  QString message = content.description;
  // Joins description and readiness message with one space, and without a leading space when the
  // description is empty.
  if (!content.readinessMessage.isEmpty()) {
    message += (message.isEmpty() ? QString() : QStringLiteral(" ")) + content.readinessMessage;
  }
  // The first item takes its icon and tone from the report's ready flag. The two lock items come
  // from the text table and are the same whatever the report holds.
  auto* intro = new GoldDialogIntroBand(
      reportText(texts.introHeading), message, QStringLiteral("description"),
      {{reportText(texts.readinessItem),
        content.ready ? QStringLiteral("check_circle") : QStringLiteral("warning"),
        content.ready ? StatusTone::success : StatusTone::warning},
       {reportText(texts.lockItems[0]), QStringLiteral("lock"), StatusTone::neutral},
       {reportText(texts.lockItems[1]), QStringLiteral("lock"), StatusTone::neutral}});
  intro->setObjectName(QStringLiteral("goldReportIntro"));
  // The lines are built here from the borrowed row lists. The dialog stores neither the content
  // nor the report.
  m_rows = new GoldDetailRowsView(goldReportDialogLines(texts, content));
  m_rows->setObjectName(QStringLiteral("goldReportRows"));
  auto* closing =
      new ElidedLabel(reportText(texts.closing),
                      AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText));
  closing->setObjectName(QStringLiteral("goldReportClosing"));
  closing->setMaxLines(0);
  m_content = new ReportDialogBody(texts.preferredWidth, intro, m_rows, closing);
  setBody(m_content);
  m_close = addCloseButton();
}

// This and the four functions below tie a report type to its kind. Callers should go through them
// instead of choosing a kind themselves, because the kind selects the texts and the section order.
GoldReportDialog* openGoldDailyBusinessReport(
    VelmorantNavigationPage& page, std::shared_ptr<const GoldDailyBusinessReportReadModel> report) {
  return openReport(page, GoldReportKind::dailySummary, std::move(report));
}

GoldReportDialog* openGoldDailyBuyingSellingBusinessReport(
    VelmorantNavigationPage& page,
    std::shared_ptr<const VelmorantDailyBuyingSellingBusinessReport> report) {
  return openReport(page, GoldReportKind::trading, std::move(report));
}

GoldReportDialog* openGoldCustomerSupplierBalancesReport(
    VelmorantNavigationPage& page,
    std::shared_ptr<const VelmorantCustomerSupplierBalancesReport> report) {
  return openReport(page, GoldReportKind::balances, std::move(report));
}

GoldReportDialog* openGoldCapitalCashExpenseReport(
    VelmorantNavigationPage& page, std::shared_ptr<const VelmorantCapitalCashExpenseReport> report) {
  return openReport(page, GoldReportKind::cashExpenses, std::move(report));
}

GoldReportDialog* openGoldStockInventoryProfitReport(
    VelmorantNavigationPage& page,
    std::shared_ptr<const VelmorantGoldStockInventoryProfitReport> report) {
  return openReport(page, GoldReportKind::stockProfit, std::move(report));
}

// ---- The grid ------------------------------------------------------------------------------------

GoldReportLaunchGrid::GoldReportLaunchGrid(const QList<QWidget*>& cards, QWidget* parent)
    : QWidget(parent), m_cards(cards) {
  setObjectName(QStringLiteral("goldReportLaunchGrid"));
  // The grid has no layout, so it must adopt the cards itself; arrange() then places them in the
  // grid's own coordinates.
  for (QWidget* card : cards) card->setParent(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Tells the surrounding layout to ask heightForWidth(), since the height depends on how many
  // columns fit.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int GoldReportLaunchGrid::columnsFor(int width) { return width >= kBreakpoint ? 2 : 1; }

// Walks the cards line by line and returns the total height for the width. With `apply` false it
// just measures; with true it also moves the cards. Both uses share one calculation, so the height
// promised to the layout matches the one that is laid out.
int GoldReportLaunchGrid::arrange(int width, bool apply) {
  const int columns = columnsFor(width);
  // The gap is taken off before dividing. For two columns and a gap of 12, a width of 900 gives
  // cards of 444. The lower limit keeps a very small width from producing a negative one.
  const int cardWidth = std::max(0, (width - (columns - 1) * kGap) / columns);
  if (apply) m_columns = columns;
  int y = 0;
  for (int first = 0; first < m_cards.size(); first += columns) {
    const int last = std::min<int>(first + columns, static_cast<int>(m_cards.size()));
    int lineHeight = 0;
    for (int i = first; i < last; ++i) {
      QWidget* card = m_cards.at(i);
      // The tallest card sets the height of its line, so neighbours end level. A card with
      // wrapping text is measured at its real width, because its size hint would not show the
      // extra lines.
      lineHeight = std::max(lineHeight, card->hasHeightForWidth() ? card->heightForWidth(cardWidth)
                                                                  : card->sizeHint().height());
    }
    if (apply) {
      for (int i = first; i < last; ++i) {
        // The position within the line gives the column. With five cards in two columns the last
        // one stands alone on the left, at the normal card width.
        m_cards.at(i)->setGeometry((i - first) * (cardWidth + kGap), y, cardWidth, lineHeight);
      }
    }
    y += lineHeight + kGap;
  }
  // Each line adds a gap after itself, so the last one is taken off again. An empty grid has no
  // such gap and would otherwise give a negative height.
  return m_cards.isEmpty() ? 0 : y - kGap;
}

// The cast is harmless because arrange() changes neither members nor cards when `apply` is false.
int GoldReportLaunchGrid::heightForWidth(int width) const {
  return const_cast<GoldReportLaunchGrid*>(this)->arrange(width, false);
}

// The hint is taken at the narrowest width that still fits two columns.
QSize GoldReportLaunchGrid::sizeHint() const { return {kBreakpoint, heightForWidth(kBreakpoint)}; }

// Lets the grid be made narrower than its hint, down to one column, instead of forcing a minimum
// width on its parents.
QSize GoldReportLaunchGrid::minimumSizeHint() const { return {0, 0}; }

void GoldReportLaunchGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int columns = columnsFor(width());
  arrange(width(), true);
  if (columns != m_columns) updateGeometry();
}

// ---- The screen ------------------------------------------------------------------------------------

GoldReportsScreen::GoldReportsScreen(const GoldReportSet& reports, Openers open, QWidget* parent)
    : QWidget(parent), m_counts(goldReportCounts(reports)) {
  setObjectName(QStringLiteral("goldReportsScreen"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(goldBadgeRow(
      {new StatusBadge(QStringLiteral("Reports ready"), StatusTone::success),
       new StatusBadge(QStringLiteral("Read only"), StatusTone::neutral),
       new StatusBadge(QStringLiteral("Protected totals"), StatusTone::neutral),
       new StatusBadge(QStringLiteral("Closing ready"), StatusTone::neutral)}));
  column->addWidget(new GoldWorkflowInfoBand(
      QStringLiteral("Report review flow"),
      QStringLiteral("Choose the report needed for closing review, compare saved totals, then "
                     "open the report dialog without changing any transaction, stock or balance "
                     "record."),
      QStringLiteral("info")));
  // Indexed by the numeric kind in the loop below, so the order must be that of the enum. The
  // trailing space separates the word from the number.
  const QStringList words = {QStringLiteral("Daily "), QStringLiteral("Trading "),
                             QStringLiteral("Balances "), QStringLiteral("Cash "),
                             QStringLiteral("Stock ")};
  QList<QWidget*> quick;
  QList<QWidget*> cards;
  for (const GoldReportKind kind : kAllGoldReportKinds) {
    const int index = static_cast<int>(kind);
    const int rows = m_counts.of(kind);
    quick << new StatusBadge(words.at(index) + QString::number(rows),
                             rows > 0 ? StatusTone::success : StatusTone::neutral);
    // The card writes its button into this slot, so the card must be created before the connect
    // below reads it.
    cards << new LaunchCard(goldReportTexts(kind), rows, m_open[static_cast<std::size_t>(index)]);
    // The callback is copied into the connection, so what it captured, including its report, lives
    // as long as the connection. An empty callback leaves the button without effect.
    connect(m_open[static_cast<std::size_t>(index)], &QPushButton::clicked, this,
            [callback = open[static_cast<std::size_t>(index)]] {
              if (callback) callback();
            });
  }
  QWidget* strip = goldBadgeRow(quick);
  strip->setObjectName(QStringLiteral("gold_reports_quick_counts_strip"));
  column->addWidget(strip);
  m_grid = new GoldReportLaunchGrid(cards);
  column->addWidget(m_grid);

  m_openDaily = makeButton(ButtonVariant::filled, QStringLiteral("Open daily summary"),
                           QStringLiteral("dashboard"));
  m_openDaily->setObjectName(QStringLiteral("goldReportsOpenDailySummary"));
  // Index 0 is the daily summary, so this button runs the same opener as the first card.
  connect(m_openDaily, &QPushButton::clicked, this, [callback = open[0]] {
    if (callback) callback();
  });
  auto* card = new SectionCard(
      body, {.title = QStringLiteral("Report center"),
             .subtitle = QStringLiteral("Open audited closing reports for trading, balances, cash, "
                                        "expenses, stock and profit."),
             .trailing = m_openDaily});
  card->setObjectName(QStringLiteral("goldReportCenterCard"));
  // As tall as its content at the width it gets: a card of the wrap-around
  // rows is taller when narrow than its size hint says.
  card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Made in the screen, the columns are not moved (and styled) again.
  layout->addWidget(new GoldWorkflowColumns(card, reportSummaryPanel(m_counts), this), 0,
                    Qt::AlignTop);
}

QPushButton* GoldReportsScreen::openButton(GoldReportKind kind) const {
  return m_open.at(static_cast<std::size_t>(kind));
}

// Gathers the reports and returns either the screen or the locked state, parented to the body
// host. The remembered refusal applies only while the permission is missing: once it is granted,
// the next build asks again, and a full success clears the flag.
QWidget* buildGoldReportsTab(GoldTabContext& context) {
  VelmorantNavigationPage& page = context.page();
  // The reports are the controller's to give: a refusal shows the locked
  // state, which stays without asking again until the operator may view
  // reports.
  // Nobody signed in (the app was just locked, the page is on its way out)
  // asks for nothing either.
  if (!context.controller().currentUser() ||
      (page.reportsRefused() && !context.controller().hasPermission(StaffPermission::reports))) {
    return makeReportsLockedState(context.bodyHost());
  }
  GoldReportSet reports;
  // It is all or nothing: if one of the five reports is refused, the locked state replaces the
  // whole tab and those already fetched are dropped. Only AccessDeniedError is handled here; other
  // exceptions go on to the caller.
  try {
    reports = GoldReportSet{.daily = context.dailyBusinessReport(),
                            .trading = context.dailyBuyingSellingBusinessReport(),
                            .balances = context.customerSupplierBalancesReport(),
                            .cash = context.capitalCashExpenseReport(),
                            .stock = context.goldStockInventoryProfitReport()};
  } catch (const AccessDeniedError&) {
    page.setReportsRefused(true);
    return makeReportsLockedState(context.bodyHost());
  }
  // Reached after all five reports were granted, so an earlier refusal no longer holds. The
  // callbacks below share ownership of the reports but refer to the page by reference, so the page
  // must outlive the screen.
  page.setReportsRefused(false);
  // Each card opens exactly the report object it counted.
  return new GoldReportsScreen(
      reports, {[&page, report = reports.daily] { openGoldDailyBusinessReport(page, report); },
                [&page, report = reports.trading] {
                  openGoldDailyBuyingSellingBusinessReport(page, report);
                },
                [&page, report = reports.balances] {
                  openGoldCustomerSupplierBalancesReport(page, report);
                },
                [&page, report = reports.cash] { openGoldCapitalCashExpenseReport(page, report); },
                [&page, report = reports.stock] {
                  openGoldStockInventoryProfitReport(page, report);
                }},
      context.bodyHost());
}

}  // namespace velmorant
