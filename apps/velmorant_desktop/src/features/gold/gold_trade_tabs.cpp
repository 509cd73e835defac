// The Buy Gold and Sell Gold tabs (gold_trade_tabs.h).

#include "features/gold/gold_trade_tabs.h"

#include "core_domain/staff/staff_permission.h"
#include "data_local/gold/gold_exact_amount.h"
#include "design_system/components/empty_state_view.h"
#include "design_system/components/search_input.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "features/gold/gold_buying_dialog.h"
#include "features/gold/gold_record_list.h"
#include "features/gold/gold_selling_dialog.h"
#include "features/gold/gold_trade_openers.h"
#include "features/gold/velmorant_navigation_page.h"
#include "gold_domain/calculation/gold_legacy_precision_contract.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>

#include <memory>
#include <vector>

namespace velmorant {
namespace {

// Builds the two trade tabs and the tiles of their record lists. Each tab function reads the
// records that match its search text, reduces them to figures, totals those and hands everything
// to buildTradeTab() with a TabShape of words and keys. The list makes its tiles through a
// callback that shares ownership of the records, so they outlive the function that read them. A
// tab is a picture of the moment it was built: its counts, totals and permission state change only
// when it is built again. Nothing here stores a record; the New button only opens the matching
// dialog.
constexpr int kTradeTileHeight = 152;

// Tints a badge only when it has something to report, so a tab with no records shows its counts in
// the neutral tone.
StatusTone infoWhen(bool condition) { return condition ? StatusTone::info : StatusTone::neutral; }

// The words and parts of one of the two tabs.
struct TabShape {
  QString title;
  QString subtitle;
  QString newLabel;
  QString newIcon;
  // Becomes the New button's object name, which is not shown to the person. The same goes for
  // stripKey on the row of counts.
  QString newKey;
  // Starts with a space because it follows a number directly, as in "12 customers".
  QString partiesSuffix;
  QString partiesIcon;
  QString thirdBadge;
  QString thirdIcon;
  QString bandTitle;
  QString bandText;
  QString stripKey;
  // This and the two labels after it end with a space, because the figure is appended directly:
  // "Purchases " and 3 give "Purchases 3".
  QString countLabel;
  QString valueLabel;
  QString moneyLabel;
  // Exactly one of this and lockedBadge is shown, chosen by the permission to save.
  QString readyBadge;
  QString lockedBadge;
  // Names the search text that the field edits. It has to be the same area the tab's build
  // function passes to searchText(), or typing would not filter this list.
  GoldSearchArea area;
  QString searchLabel;
  QString searchKey;
  QString listLabel;
  QString emptyTitle;
  QString emptyText;
  QString emptyIcon;
  QString summaryTitle;
  QString summaryCount;
  QString summaryMoney;
  QString summaryPath;
  // Shown in the summary when saving is allowed; otherwise the row reads "Locked", a word both
  // tabs share.
  QString summaryReady;
};

// The shape is built on the first call and lives until the program ends, so the returned reference
// stays valid for any caller.
const TabShape& buyingShape() {
  // Designated initialisers must follow the order in which TabShape declares its fields. A QString
  // left out would simply be empty and show as a blank label, with no error from the compiler.
  static const TabShape shape{
      .title = QStringLiteral("Buy Gold"),
      .subtitle = QStringLiteral("Record gold bought from customers, preview the payable amount, "
                                 "then save the protected purchase receipt."),
      .newLabel = QStringLiteral("New purchase"),
      .newIcon = QStringLiteral("add_shopping_cart"),
      .newKey = QStringLiteral("goldBuyingNewPurchase"),
      .partiesSuffix = QStringLiteral(" customers"),
      .partiesIcon = QStringLiteral("people"),
      .thirdBadge = QStringLiteral("Receipt ready"),
      .thirdIcon = QStringLiteral("receipt"),
      .bandTitle = QStringLiteral("Buying workflow"),
      .bandText = QStringLiteral("Choose or enter the customer, enter gold weight, deduction, rate "
                                 "and payment amount, preview the amount payable, then save the "
                                 "purchase."),
      .stripKey = QStringLiteral("gold_buying_quick_counts_strip"),
      .countLabel = QStringLiteral("Purchases "),
      .valueLabel = QStringLiteral("Purchase value "),
      .moneyLabel = QStringLiteral("Paid out "),
      .readyBadge = QStringLiteral("Save ready"),
      .lockedBadge = QStringLiteral("Save locked"),
      .area = GoldSearchArea::buying,
      .searchLabel = QStringLiteral("Search receipt number, customer code, customer name, "
                                    "purchase type, or payment method"),
      .searchKey = QStringLiteral("gold_buying_search_field"),
      .listLabel = QStringLiteral("Gold purchase records"),
      .emptyTitle = QStringLiteral("No gold purchases yet"),
      .emptyText = QStringLiteral("Use New purchase to record gold bought from a customer. The "
                                  "saved record will appear in History, Receipts and Reports."),
      .emptyIcon = QStringLiteral("scale"),
      .summaryTitle = QStringLiteral("Buying summary"),
      .summaryCount = QStringLiteral("Today bought"),
      .summaryMoney = QStringLiteral("Paid out"),
      .summaryPath = QStringLiteral("Receipt path"),
      .summaryReady = QStringLiteral("Ready"),
  };
  return shape;
}

// The selling counterpart of buyingShape(). The layout is shared, so what differs between the tabs
// has to be expressed here or in the arguments to buildTradeTab(). The other party is a supplier
// on this tab, not a customer.
const TabShape& sellingShape() {
  static const TabShape shape{
      .title = QStringLiteral("Sell Gold"),
      .subtitle = QStringLiteral("Record gold sold from the shop, confirm stock, preview the sale "
                                 "amount, then save the protected receipt."),
      .newLabel = QStringLiteral("New sale"),
      .newIcon = QStringLiteral("point_of_sale"),
      .newKey = QStringLiteral("goldSellingNewSale"),
      .partiesSuffix = QStringLiteral(" suppliers"),
      .partiesIcon = QStringLiteral("storefront"),
      .thirdBadge = QStringLiteral("Stock checked"),
      .thirdIcon = QStringLiteral("shield"),
      .bandTitle = QStringLiteral("Selling workflow"),
      .bandText = QStringLiteral("Choose or enter the supplier, enter gold weight, deduction, "
                                 "selling rate and money received, preview the sale, then save "
                                 "the receipt."),
      .stripKey = QStringLiteral("gold_selling_quick_counts_strip"),
      .countLabel = QStringLiteral("Sales "),
      .valueLabel = QStringLiteral("Sale value "),
      .moneyLabel = QStringLiteral("Received "),
      .readyBadge = QStringLiteral("Stock ready"),
      .lockedBadge = QStringLiteral("Stock locked"),
      .area = GoldSearchArea::selling,
      .searchLabel = QStringLiteral("Search supplier code, supplier name, sale type, payment "
                                    "method, cheque, or recipient"),
      .searchKey = QStringLiteral("gold_selling_search_field"),
      .listLabel = QStringLiteral("Gold sale records"),
      .emptyTitle = QStringLiteral("No gold sales yet"),
      .emptyText = QStringLiteral("Use New sale to record gold sold from the shop. The saved "
                                  "record will appear in History, Receipts and Reports."),
      .emptyIcon = QStringLiteral("store"),
      .summaryTitle = QStringLiteral("Selling summary"),
      .summaryCount = QStringLiteral("Today sold"),
      .summaryMoney = QStringLiteral("Received"),
      .summaryPath = QStringLiteral("Stock check"),
      .summaryReady = QStringLiteral("Passed"),
  };
  return shape;
}

// The two columns of a tab: the main card with its list, the summary.
QWidget* buildTradeTab(GoldTabContext& context, const TabShape& shape, int partyCount,
                       const GoldTradeTotals& totals, int count,
                       GoldRecordListView::TileBuilder tiles, void (*open)(VelmorantNavigationPage&)) {
  // Read once per build. It decides the New button, the ready or locked badge and the last summary
  // row together, so the three cannot contradict each other within one tab.
  const bool maySave = context.controller().hasPermission(StaffPermission::productEdit);
  // The click handler needs the page long after this function has returned, so it captures this
  // pointer and not the context, which is only known to be valid during the call.
  VelmorantNavigationPage* page = &context.page();

  QPushButton* newButton = makeButton(ButtonVariant::filled, shape.newLabel, shape.newIcon);
  newButton->setObjectName(shape.newKey);
  newButton->setEnabled(maySave);
  // The page is also the context object of the connection, so Qt drops the handler if the page is
  // destroyed before the button. The opener is a plain function pointer, captured by value.
  QObject::connect(newButton, &QPushButton::clicked, page, [page, open] { open(*page); });

  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  // These badges describe the workflow and stay neutral. Only the party count varies with the
  // data, and it counts all the masters, not the parties in the records found.
  column->addWidget(goldBadgeRow(
      {new StatusBadge(QString::number(partyCount) + shape.partiesSuffix, StatusTone::neutral,
                       shape.partiesIcon),
       new StatusBadge(QStringLiteral("Preview required"), StatusTone::neutral,
                       QStringLiteral("visibility")),
       new StatusBadge(shape.thirdBadge, StatusTone::neutral, shape.thirdIcon),
       new StatusBadge(QStringLiteral("Audit protected"), StatusTone::neutral,
                       QStringLiteral("lock"))}));
  column->addWidget(new GoldWorkflowInfoBand(shape.bandTitle, shape.bandText));
  // The figures come from the records found, so they follow the search. The value and money tests
  // use != 0, not > 0, so a negative total is tinted too.
  QWidget* strip = goldBadgeRow(
      {new StatusBadge(shape.countLabel + QString::number(totals.count),
                       infoWhen(totals.count > 0)),
       new StatusBadge(shape.valueLabel + goldNullableAmount(totals.value),
                       infoWhen(totals.value != 0)),
       new StatusBadge(shape.moneyLabel + goldNullableAmount(totals.money),
                       infoWhen(totals.money != 0)),
       maySave ? new StatusBadge(shape.readyBadge, StatusTone::success, QStringLiteral("check"))
               : new StatusBadge(shape.lockedBadge, StatusTone::warning, QStringLiteral("lock"))});
  strip->setObjectName(shape.stripKey);
  column->addWidget(strip);
  // Added before the list is looked at, so the field is also there above the empty state and a
  // search that finds nothing can still be changed.
  column->addWidget(context.searchField(shape.area, shape.searchLabel, shape.searchKey));
  if (count > 0) {
    // The tile height of 152 is handed over as an estimate, so a change to what a tile holds
    // should be matched in kTradeTileHeight. The builder is moved because it is not needed here
    // again, and scrollMemory() is passed by address, so it has to outlive the list.
    auto* list = new GoldBoundedRecordList(
        {.label = shape.listLabel, .estimatedTileHeight = kTradeTileHeight}, count,
        std::move(tiles), &context.scrollMemory());
    list->setObjectName(QStringLiteral("goldTradeRecordList"));
    column->addWidget(list);
  } else {
    auto* empty = new EmptyStateView(shape.emptyIcon, shape.emptyTitle, shape.emptyText);
    empty->setObjectName(QStringLiteral("goldTradeEmptyState"));
    column->addWidget(empty);
  }
  SectionCardOptions mainOptions;
  mainOptions.title = shape.title;
  mainOptions.subtitle = shape.subtitle;
  // The button was made without a parent; it finds its place in the card's header through these
  // options.
  mainOptions.trailing = newButton;
  auto* main = new SectionCard(inner, mainOptions);
  main->setObjectName(QStringLiteral("goldTradeMainCard"));

  auto* rows = new QWidget;
  auto* rowColumn = new QVBoxLayout(rows);
  rowColumn->setContentsMargins(0, 0, 0, 0);
  rowColumn->setSpacing(0);
  // Uses the same totals as the badges in the main card, so the two columns agree whatever is
  // searched for.
  rowColumn->addWidget(new GoldSummaryRow(shape.summaryCount, QString::number(totals.count)));
  rowColumn->addWidget(
      new GoldSummaryRow(QStringLiteral("Value"), goldNullableAmount(totals.value)));
  rowColumn->addWidget(new GoldSummaryRow(shape.summaryMoney, goldNullableAmount(totals.money)));
  rowColumn->addWidget(new Divider);
  rowColumn->addWidget(maySave ? new GoldSummaryRow(shape.summaryPath, shape.summaryReady,
                                                    QStringLiteral("check"), StatusTone::success)
                               : new GoldSummaryRow(shape.summaryPath, QStringLiteral("Locked"),
                                                    QStringLiteral("lock"), StatusTone::warning));
  SectionCardOptions summaryOptions;
  summaryOptions.title = shape.summaryTitle;
  auto* summary = new SectionCard(rows, summaryOptions);
  summary->setObjectName(QStringLiteral("goldTradeSummary"));
  // The result has no parent yet; the caller has to place it in a layout or delete it.
  return new GoldWorkflowColumns(main, summary);
}

ElidedLabel* mutedLine(const QString& text) {
  return new ElidedLabel(
      text, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText));
}

// The frame of a tile: the leading badge, then the column the tile fills.
QVBoxLayout* tradeTileColumn(QWidget* tile, const QString& icon) {
  // Both kinds of tile carry the same object name, so a lookup by it finds buying and selling
  // tiles alike.
  tile->setObjectName(QStringLiteral("goldTradeTile"));
  auto* row = new QHBoxLayout(tile);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(12);
  IconTileLook look;
  look.size = 40;
  look.iconSize = 22;
  // The badge keeps its size at the top left, while the column added below has stretch 1 and takes
  // the rest of the width.
  row->addWidget(new IconTile(icon, look, tile), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(6);
  // addLayout() makes the column a child of the row, which belongs to the tile. The returned
  // pointer is therefore only for filling and must not be deleted by the caller.
  row->addLayout(column, 1);
  return column;
}

void paintTradeTile(QWidget* tile) {
  QPainter painter(tile);
  // The half-pixel inset centres the 1-pixel line on whole pixels. A tile 300 by 152 gives a box
  // from 0.5 to 299.5 across and 0.5 to 151.5 down, so the line covers the outermost pixels fully;
  // without the inset half of it would fall outside the tile and be cut off.
  paintRoundedBox(painter, QRectF(tile->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14,
                  argb(AppColors::white), argb(AppColors::line), 1.0);
}

// Joins the parts with a spaced bullet. An empty part is not skipped, so it would leave two
// bullets side by side.
QString separated(const QStringList& parts) { return parts.join(QStringLiteral(" \u2022 ")); }

}  // namespace

// Two figures of "500" with 300 paid and "700" with 700 paid give a count of 2, a value of 1200
// and money of 1000. An empty list gives a count of 0 and passes two empty vectors to
// goldExactTotal().
GoldTradeTotals goldTradeTotals(const QList<GoldTradeFigure>& figures) {
  GoldTradeTotals totals;
  std::vector<double> values;
  std::vector<double> money;
  for (const GoldTradeFigure& figure : figures) {
    ++totals.count;
    // The value is read back from the display text and not from the calculation's number, so the
    // total adds up the amounts as the tiles print them.
    values.push_back(goldParseAmountDisplay(figure.amountDisplay));
    money.push_back(figure.money);
  }
  // The amounts are gathered first and totalled in one call, not with a running += on doubles,
  // which would gather rounding errors: 0.1 plus 0.2 already gives 0.30000000000000004.
  totals.value = goldExactTotal(values);
  totals.money = goldExactTotal(money);
  return totals;
}

QWidget* buildGoldBuyingTab(GoldTabContext& context) {
  VelmorantController& controller = context.controller();
  // Shared ownership lets the tile builder below keep the records after this function returns.
  // Capturing the vector itself would copy all the records each time the callback is copied;
  // capturing a reference would leave it dangling.
  const auto records = std::make_shared<const std::vector<GoldBuyingTransactionLocalRecord>>(
      controller.findGoldBuyingTransactions(context.searchText(GoldSearchArea::buying)));
  QList<GoldTradeFigure> figures;
  for (const GoldBuyingTransactionLocalRecord& record : *records) {
    // The first value is the amount the calculation gave, the second what was actually paid. The
    // two differ when a purchase is paid only in part, which is why the tab totals them
    // separately.
    figures.push_back({record.draft.calculation().amountDisplay(),
                       record.draft.input().transferOrPaymentAmount()});
  }
  return buildTradeTab(
      context, buyingShape(), static_cast<int>(controller.goldCustomerMasters().size()),
      goldTradeTotals(figures), static_cast<int>(records->size()),
      [records](int index, QWidget* parent) {
        // The index is a position in the records as they were read, and count was taken from the
        // same vector, so the two match. at() throws on a position outside it instead of reading
        // past the end.
        return new GoldBuyingTile(records->at(index), parent);
      },
      &openGoldBuyingDialog);
}

// Follows the same path as the buying tab, with sale records, the supplier masters and the selling
// search area. A change to how records become figures usually belongs in both functions.
QWidget* buildGoldSellingTab(GoldTabContext& context) {
  VelmorantController& controller = context.controller();
  // Constant as well as shared: the figures are computed from this vector once, so the tiles must
  // not see it change afterwards.
  const auto records = std::make_shared<const std::vector<GoldSellingTransactionLocalRecord>>(
      controller.findGoldSellingTransactions(context.searchText(GoldSearchArea::selling)));
  QList<GoldTradeFigure> figures;
  for (const GoldSellingTransactionLocalRecord& record : *records) {
    figures.push_back({record.draft.calculation().amountDisplay(),
                       record.draft.input().transferOrPaymentAmount()});
  }
  return buildTradeTab(
      context, sellingShape(), static_cast<int>(controller.goldSupplierMasters().size()),
      goldTradeTotals(figures), static_cast<int>(records->size()),
      [records](int index, QWidget* parent) {
        // The list passes the parent in, so the tile belongs to the list from the start and is
        // deleted with it.
        return new GoldSellingTile(records->at(index), parent);
      },
      &openGoldSellingDialog);
}

// ---- Tiles -------------------------------------------------------------------------

GoldBuyingTile::GoldBuyingTile(const GoldBuyingTransactionLocalRecord& record, QWidget* parent)
    : QWidget(parent) {
  // Both references point into the caller's record and serve only while the constructor runs. The
  // tile is filled once and does not follow later changes to the record.
  const GoldBuyingInput& input = record.draft.input();
  const GoldCalculationResult& figures = record.draft.calculation();
  QVBoxLayout* column = tradeTileColumn(this, QStringLiteral("scale"));
  auto* heading = new QHBoxLayout;
  heading->setSpacing(8);
  // The name alone has a stretch factor, so it takes the width the pills leave and is the part
  // that gives way when the tile is narrow.
  heading->addWidget(
      new ElidedLabel(input.partyDisplayName(), AppTypography::style(TypeRole::titleMedium)), 1);
  heading->addWidget(
      goldInlinePill(input.legacyReceiptRefNo(), QStringLiteral("receipt"), StatusTone::neutral));
  heading->addWidget(
      goldInlinePill(goldBuyingTypeLabel(input.transactionType()), {}, StatusTone::success));
  column->addLayout(heading);
  // One label holds all three parts, so in a narrow tile they are shortened together as one line.
  column->addWidget(mutedLine(separated(
      {QStringLiteral("Customer code ") + input.legacyPartyCode(),
       QStringLiteral("Date ") + input.transactionAtText(),
       QStringLiteral("Payment ") + input.paymentMode()})));
  // Pure gold and karat go through readableText(), so a cut figure such as "-529." reads "-529";
  // the rate and the amount payable are shown just as the calculation gives them. The amount
  // payable and the sum paid stand side by side because they may differ.
  column->addWidget(new GoldRecordStatStrip(QList<GoldRecordStat>{
      {QStringLiteral("Weight"),
       goldNullableAmount(input.grossWeightGrams()) + QStringLiteral(" g")},
      {QStringLiteral("Particles"), goldNullableAmount(input.particleCount())},
      {QStringLiteral("Water deduction"), goldNullableAmount(input.waterDeduction())},
      {QStringLiteral("Pure gold"),
       GoldLegacyPrecisionContract::readableText(figures.pureCaratDisplay())},
      {QStringLiteral("Karat"), GoldLegacyPrecisionContract::readableText(figures.karatDisplay())},
      {QStringLiteral("Effective rate"), figures.effectiveValueDisplay()},
      {QStringLiteral("Amount payable"), figures.amountDisplay()},
      {QStringLiteral("Paid"), goldNullableAmount(input.transferOrPaymentAmount())},
      {QStringLiteral("Customer balance"), record.draft.customerBalanceAfterText()}}));
  // Takes whatever height is left, so the contents stay together at the top when the tile is given
  // more than it needs.
  column->addStretch(1);
}

// Qt paints a parent before its children, so the white box lies behind the labels and pills.
void GoldBuyingTile::paintEvent(QPaintEvent*) { paintTradeTile(this); }

GoldSellingTile::GoldSellingTile(const GoldSellingTransactionLocalRecord& record, QWidget* parent)
    : QWidget(parent) {
  const GoldSellingInput& input = record.draft.input();
  const GoldCalculationResult& figures = record.draft.calculation();
  QVBoxLayout* column = tradeTileColumn(this, QStringLiteral("store"));
  auto* heading = new QHBoxLayout;
  heading->setSpacing(8);
  heading->addWidget(
      new ElidedLabel(input.partyDisplayName(), AppTypography::style(TypeRole::titleMedium)), 1);
  // The pill carries the supplier's code, where a buying tile has the receipt number. The code
  // appears again in the small line below.
  heading->addWidget(
      goldInlinePill(input.legacySupplierCode(), QStringLiteral("tag"), StatusTone::neutral));
  heading->addWidget(
      goldInlinePill(goldSellingTypeLabel(input.transactionType()), {}, StatusTone::success));
  auto* more = new QWidget;
  // The holder has no layout, so its size is fixed here and the icon is put in its corner by hand.
  // Without the fixed size the heading row would have no size hint to reserve room by.
  more->setFixedSize(20, 20);
  more->setObjectName(QStringLiteral("goldSellingTileMore"));
  // A fill and border of 0 are fully transparent colours, so only the icon itself is drawn,
  // without the box that the leading badge has.
  auto* moreIcon = new IconTile(QStringLiteral("more_vert"),
                                {.size = 20, .radius = 0, .fill = 0, .border = 0, .iconSize = 18,
                                 .iconColor = AppColors::mutedText},
                                more);
  moreIcon->move(0, 0);
  heading->addWidget(more);
  column->addLayout(heading);
  // The original buying cost stands at the end of the small line, so that
  // the tile keeps the list's row height.
  auto* details = new QHBoxLayout;
  details->setSpacing(12);
  // Stretch 1 here against 0 for the cost means that the party line gives way first in a narrow
  // tile, and the cost keeps its width at the right end.
  details->addWidget(mutedLine(separated(
                         {QStringLiteral("Supplier code ") + input.legacySupplierCode(),
                          QStringLiteral("Date ") + input.transactionAtText(),
                          QStringLiteral("Payment ") + input.paymentMode()})),
                     1);
  // The cost comes from the sale's own input and is shown as entered there; no profit is worked
  // out in the tile.
  ElidedLabel* cost = mutedLine(QStringLiteral("Original buying cost: ") +
                                goldNullableAmount(input.amountBoughtForProfit()));
  cost->setObjectName(QStringLiteral("goldSellingTileCost"));
  details->addWidget(cost, 0);
  column->addLayout(details);
  // Has eight figures to the buying tile's nine: a sale shows no particle count. Otherwise the
  // order is the same, so the two lists can be read alike, and the balance at the end is the
  // supplier's.
  column->addWidget(new GoldRecordStatStrip(QList<GoldRecordStat>{
      {QStringLiteral("Weight"),
       goldNullableAmount(input.grossWeightGrams()) + QStringLiteral(" g")},
      {QStringLiteral("Water deduction"), goldNullableAmount(input.waterDeduction())},
      {QStringLiteral("Pure gold"),
       GoldLegacyPrecisionContract::readableText(figures.pureCaratDisplay())},
      {QStringLiteral("Karat"), GoldLegacyPrecisionContract::readableText(figures.karatDisplay())},
      {QStringLiteral("Effective rate"), figures.effectiveValueDisplay()},
      {QStringLiteral("Sale amount"), figures.amountDisplay()},
      {QStringLiteral("Received"), goldNullableAmount(input.transferOrPaymentAmount())},
      {QStringLiteral("Supplier balance"), record.draft.supplierBalanceAfterText()}}));
  column->addStretch(1);
}

void GoldSellingTile::paintEvent(QPaintEvent*) { paintTradeTile(this); }

}  // namespace velmorant
