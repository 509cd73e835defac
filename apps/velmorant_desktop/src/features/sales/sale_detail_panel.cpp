/*
 * Builds the read-only view of one receipt as a tree of widgets that is thrown away and made again
 * when the receipt changes. The constructor and setSale() store the sale and call rebuild(), which
 * fills a new card with either the empty state or the scrolling body from buildBody(). The body is
 * filled from top to bottom by appending to one column, with helper functions making the tiles for
 * line items and payments. Each tile creates its labels once and gives a BreakpointBox a callback
 * that arranges those same labels side by side or stacked. The object names and key strings set
 * along the way identify the parts from outside.
 */
#include "features/sales/sale_detail_panel.h"

#include "features/common/empty_state.h"
#include "features/sales/sale_row.h"
#include "features/common/sale_tax_display_helpers.h"
#include "features/sales/sales_csv_export.h"
#include "features/common/sales_display_helpers.h"

#include "common/money_formatters.h"
#include "core_domain/text_utils.h"
#include "design_system/components/info_row.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStringList>

#include <cmath>

namespace velmorant {
namespace {

// Used twice: as the side margin of a tile and, doubled, as the amount taken off the split widths.
// A line item split of 360 for the whole tile becomes 360 - 2 * 10 = 340 for the box inside it.
constexpr int kTilePadding = 10;
// These widths are fixed in the side-by-side arrangement, so quantities, amounts and methods line
// up from tile to tile although each tile has its own layout.
constexpr int kQuantityColumn = 118;
constexpr int kAmountColumn = 96;
constexpr int kMethodColumn = 104;

// A bordered white tile around one row.
class DetailTile : public QWidget {
 public:
  // Adding the child to the layout also makes it a child of the tile, which then owns it. The
  // fixed vertical policy holds the tile at its hinted height, so spare room in the column goes to
  // the stretch at its end and not into the tiles.
  explicit DetailTile(QWidget* child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kTilePadding, 8, kTilePadding, 8);
    layout->addWidget(child);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The half-pixel inset centres the 1-pixel border on whole pixels. Without it half of the
    // stroke would fall outside the widget and be cut off.
    paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8,
                    argb(AppColors::white), argb(AppColors::line), 1.0);
  }
};

// The callers here pass no parent. A label gets its parent when it is added to a layout that is,
// or later becomes, installed on a widget.
ElidedLabel* detailText(const QString& value, const TypeStyle& style, QWidget* parent = nullptr) {
  auto* label = new ElidedLabel(value, style, parent);
  return label;
}

TypeStyle bodyStyle() { return AppTypography::style(TypeRole::bodySmall).withSize(12); }
TypeStyle mutedStyle() {
  return AppTypography::style(TypeRole::bodySmall).withSize(11.5).withColor(AppColors::mutedText);
}
TypeStyle amountStyle() { return AppTypography::style(TypeRole::labelLarge).withWeight(700); }

ElidedLabel* heading(const QString& title) {
  auto* label = detailText(title, AppTypography::style(TypeRole::titleSmall).withWeight(700));
  label->setObjectName(QStringLiteral("saleDetailHeading"));
  return label;
}

// The name column, quantity and total are created once here, and the callback at the end moves
// them between two arrangements when the box changes mode. The callback holds pointers to these
// widgets, so they must not be deleted or replaced on their own while the box lives.
QWidget* detailLineItemRow(const SaleLine& line) {
  auto* namePart = new QWidget;
  auto* nameColumn = new QVBoxLayout(namePart);
  nameColumn->setContentsMargins(0, 0, 0, 0);
  nameColumn->setSpacing(2);
  auto* name =
      detailText(line.productName, AppTypography::style(TypeRole::labelLarge).withWeight(700));
  name->setMaxLines(2);
  nameColumn->addWidget(name);
  nameColumn->addWidget(detailText(QStringLiteral("Receipt item recorded"), mutedStyle()));
  auto* quantity = detailText(
      QString::number(line.quantity) + QStringLiteral(" x GHS ") + moneyAmountText(line.unitPrice),
      bodyStyle());
  quantity->setObjectName(QStringLiteral("saleDetailLineQuantity"));
  // Worked out here from quantity and unit price: 3 at 2.50 gives 7.50. The cast makes the product
  // a double whatever type the quantity has.
  auto* total =
      detailText(formatMoney(static_cast<double>(line.quantity) * line.unitPrice), amountStyle());
  total->setObjectName(QStringLiteral("saleDetailLineTotal"));
  total->setAlignment(Qt::AlignRight);
  auto* amounts = new QWidget;
  // Made before the callback and captured as a copy, because the callback can run long after this
  // function has returned and must not hold on to the line reference.
  const QString amountsKey = SaleDetailPanelKeys::lineItemAmountsKeyFor(line.id);
  auto* box = new BreakpointBox(
      SaleDetailPanel::kLineItemSplitWidth - 2 * kTilePadding,
      SaleDetailPanelKeys::lineItemSplitKeyFor(line.id),
      SaleDetailPanelKeys::lineItemStackKeyFor(line.id),
      [namePart, quantity, total, amounts, amountsKey](bool wide) -> QLayout* {
        // A widget can have one layout at a time, and a new one is not installed while the old one
        // is there, so the old one goes first. Deleting a layout leaves its widgets alive, so both
        // labels can be added again. On the first run there is no layout, and deleting null does
        // nothing.
        delete amounts->layout();
        auto* amountRow = new QHBoxLayout(amounts);
        amountRow->setContentsMargins(0, 0, 0, 0);
        amountRow->setSpacing(8);
        // When stacked, the quantity takes the stretch and pushes the total to the right edge.
        // When wide, both have fixed widths and no stretch is needed.
        amountRow->addWidget(quantity, wide ? 0 : 1, Qt::AlignVCenter);
        amountRow->addWidget(total, 0, Qt::AlignVCenter);
        if (wide) {
          // The amounts key names this widget in the stacked arrangement only, so it is cleared
          // here and set again below. A lookup by that key therefore also tells which arrangement
          // is in use.
          amounts->setObjectName(QString());
          quantity->setFixedWidth(kQuantityColumn);
          total->setFixedWidth(kAmountColumn);
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(8);
          row->addWidget(namePart, 1, Qt::AlignVCenter);
          row->addWidget(amounts, 0, Qt::AlignVCenter);
          return row;
        }
        amounts->setObjectName(amountsKey);
        // setFixedWidth() sets both the minimum and the maximum, so both have to be released for
        // each label. Otherwise the column widths of the wide arrangement would stay in force
        // after the change to stacked.
        quantity->setMinimumWidth(0);
        quantity->setMaximumWidth(QWIDGETSIZE_MAX);
        total->setMinimumWidth(0);
        total->setMaximumWidth(QWIDGETSIZE_MAX);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(namePart);
        column->addWidget(amounts);
        return column;
      });
  return new DetailTile(box);
}

// Works like the line item row: the labels are made once and the callback arranges them. The text
// of the payment reference is not shown, just the fact that there is one.
QWidget* paymentRow(const Payment& payment) {
  auto* method = detailText(paymentMethodLabel(payment.method),
                            AppTypography::style(TypeRole::labelLarge).withWeight(700));
  const bool hasReference = !isBlank(payment.reference);
  auto* reference =
      detailText(hasReference ? QStringLiteral("Reference saved") : QString(), mutedStyle());
  reference->setObjectName(QStringLiteral("saleDetailPaymentReference"));
  reference->setVisible(hasReference);
  auto* amount = detailText(formatMoney(payment.amount), amountStyle());
  amount->setObjectName(SaleDetailPanelKeys::paymentAmountKeyFor(payment.id));
  amount->setAlignment(Qt::AlignRight);
  // The split width is given for the whole tile, so the box compares with 320 - 2 * 10 = 300.
  auto* box = new BreakpointBox(
      SaleDetailPanel::kPaymentSplitWidth - 2 * kTilePadding,
      SaleDetailPanelKeys::paymentSplitKeyFor(payment.id),
      SaleDetailPanelKeys::paymentStackKeyFor(payment.id),
      [method, reference, amount, hasReference](bool wide) -> QLayout* {
        if (wide) {
          method->setFixedWidth(kMethodColumn);
          amount->setFixedWidth(kAmountColumn);
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(8);
          row->addWidget(method, 0, Qt::AlignVCenter);
          row->addWidget(reference, 1, Qt::AlignVCenter);
          // A hidden label takes no room in a layout, not even its stretch, so this spacer stands
          // in for it and keeps the amount at the right end.
          if (!hasReference) row->addStretch(1);
          row->addWidget(amount, 0, Qt::AlignVCenter);
          return row;
        }
        // Releases the fixed column widths of the wide arrangement, minimum and maximum alike.
        method->setMinimumWidth(0);
        method->setMaximumWidth(QWIDGETSIZE_MAX);
        amount->setMinimumWidth(0);
        amount->setMaximumWidth(QWIDGETSIZE_MAX);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(method);
        if (hasReference) column->addWidget(reference);
        column->addWidget(amount);
        return column;
      });
  return new DetailTile(box);
}

}  // namespace

// The split and stack keys of one row have different prefixes and the same id, and both are handed
// to the row's box. For the id "7" this one gives "sale-detail-line-item-split-7".
QString SaleDetailPanelKeys::lineItemSplitKeyFor(const QString& lineId) {
  return QStringLiteral("sale-detail-line-item-split-") + lineId;
}
QString SaleDetailPanelKeys::lineItemStackKeyFor(const QString& lineId) {
  return QStringLiteral("sale-detail-line-item-stack-") + lineId;
}
QString SaleDetailPanelKeys::lineItemAmountsKeyFor(const QString& lineId) {
  return QStringLiteral("sale-detail-line-item-amounts-") + lineId;
}
QString SaleDetailPanelKeys::paymentSplitKeyFor(const QString& paymentId) {
  return QStringLiteral("sale-detail-payment-split-") + paymentId;
}
QString SaleDetailPanelKeys::paymentStackKeyFor(const QString& paymentId) {
  return QStringLiteral("sale-detail-payment-stack-") + paymentId;
}
// Unlike the split and stack keys, this one goes on the amount label itself and stays the same in
// both arrangements.
QString SaleDetailPanelKeys::paymentAmountKeyFor(const QString& paymentId) {
  return QStringLiteral("sale-detail-payment-amount-") + paymentId;
}

QString saleDetailTaxLabel(const SaleTaxLine& line) {
  // A rate of zero or less leaves the bare label, so no row ends in "(0%)".
  if (line.ratePercent <= 0) return line.label;
  return line.label + QStringLiteral(" (") + formatReportRate(line.ratePercent) +
         QStringLiteral("%)");
}

// The layout has to exist before rebuild() runs, because rebuild() adds the card to it.
SaleDetailPanel::SaleDetailPanel(std::optional<Sale> sale, QWidget* parent)
    : QWidget(parent), m_sale(std::move(sale)) {
  setObjectName(QStringLiteral("sale-detail-panel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  rebuild();
}

void SaleDetailPanel::setSale(std::optional<Sale> sale) {
  // Compares the two optionals as a whole, so going from no receipt to no receipt also returns
  // early. A copy of the same receipt that differs in a compared field is shown anew, and the
  // scroll position starts over.
  if (sale == m_sale && m_card != nullptr) return;
  m_sale = std::move(sale);
  rebuild();
}

// Replaces the whole card and does not update it in place. Pointers taken from card() or content()
// before this call must be fetched again afterwards.
void SaleDetailPanel::rebuild() {
  // Deleting the card also takes it out of the layout, so the new one can simply be added below.
  // On the first call the pointer is null and nothing happens.
  delete m_card;
  // Cleared at once because the old scroll area belonged to the deleted card. It stays null in the
  // empty state, which is how content() tells the two states apart.
  m_content = nullptr;
  QWidget* body = nullptr;
  if (!m_sale) {
    auto* empty = new EmptyState(QStringLiteral("receipt"), QStringLiteral("No receipt selected"),
                                 QStringLiteral("Choose a receipt from the list to review items, "
                                                "payments and receipt status."));
    empty->setObjectName(QStringLiteral("sale-detail-empty-state"));
    // A short panel (the stacked workspace) scrolls the empty state rather
    // than squeeze it.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sale-detail-empty-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(empty);
    // Has to come after setWidget(), which turns background filling on for the widget it receives.
    empty->setAutoFillBackground(false);
    // A resizable scroll area shrinks its widget down to the minimum height before it starts to
    // scroll, so the hinted height is made the minimum.
    empty->setMinimumHeight(empty->sizeHint().height());
    body = scroll;
  } else {
    m_content = new QScrollArea;
    m_content->setObjectName(SaleDetailPanelKeys::content);
    m_content->setFrameShape(QFrame::NoFrame);
    m_content->setWidgetResizable(true);
    m_content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->viewport()->setAutoFillBackground(false);
    // Safe to build here because this branch runs with a sale present, which buildBody() needs.
    m_content->setWidget(buildBody());
    m_content->widget()->setAutoFillBackground(false);  // the card shows through
    body = m_content;
  }
  m_card = new SectionCard(
      body, {.title = QStringLiteral("Receipt detail"),
             .subtitle = m_sale ? QStringLiteral("Selected receipt, payment, print and sync status.")
                                : QStringLiteral("Select a receipt to review items, payments, "
                                                 "print status and sync status."),
             .padding = 12,
             .denseHeader = true,
             .expandChild = true},
      this);
  m_card->setObjectName(QStringLiteral("sale-detail-card"));
  layout()->addWidget(m_card);
}

// Needs m_sale to hold a value, since it is dereferenced without a check. The order of the calls
// below is the order on screen.
QWidget* SaleDetailPanel::buildBody() {
  const Sale& sale = *m_sale;
  auto* body = new QWidget;
  body->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 6, 4);
  column->setSpacing(6);

  // Badges.
  auto* badges = new QWidget;
  badges->setObjectName(QStringLiteral("sale-detail-badges"));
  auto* flow = new FlowLayout(6, 6, badges);
  flow->setContentsMargins(0, 0, 0, 0);
  const SaleStatusText sync = saleSyncDisplay(sale);
  QStringList methods;
  // One label per payment, in stored order, so two payments by the same method name it twice. The
  // receipt row in the list shows the first payment's method alone.
  for (const Payment& payment : sale.payments) methods << paymentMethodLabel(payment.method);
  const QString paymentText =
      methods.isEmpty() ? QStringLiteral("Unspecified") : methods.join(QStringLiteral(", "));
  auto* labelBadge =
      new StatusBadge(receiptLabelFor(sale), StatusTone::info, QStringLiteral("receipt"), badges);
  labelBadge->setObjectName(QStringLiteral("sale-detail-receipt-badge"));
  // The icon is chosen by the same test on syncedAt that saleSyncDisplay() uses for text and tone,
  // so the three agree.
  auto* syncBadge = new StatusBadge(
      sync.text, sync.tone,
      sale.syncedAt ? QStringLiteral("cloud_done") : QStringLiteral("cloud_upload"), badges);
  syncBadge->setObjectName(QStringLiteral("sale-detail-sync-badge"));
  auto* paymentBadge =
      new StatusBadge(paymentText, StatusTone::info, QStringLiteral("payments"), badges);
  paymentBadge->setObjectName(QStringLiteral("sale-detail-payment-badge"));
  flow->addWidget(labelBadge);
  flow->addWidget(syncBadge);
  flow->addWidget(paymentBadge);
  column->addWidget(badges);
  column->addSpacing(4);

  // Amounts.
  const auto info = [&](const QString& label, const QString& value, const QString& key) {
    auto* row = new InfoRow(label, value);
    row->setProperty("detailKey", key);
    row->labelText()->setObjectName(QStringLiteral("saleDetailInfoLabel"));
    row->valueText()->setObjectName(QStringLiteral("saleDetailInfoValue"));
    column->addWidget(row);
  };
  info(QStringLiteral("Created"), saleLocalTimeText(sale), QStringLiteral("created"));
  info(QStringLiteral("Saved by"), QStringLiteral("Operator"), QStringLiteral("savedBy"));
  info(QStringLiteral("Items"), QString::number(sale.totalItems()), QStringLiteral("items"));
  const double subtotal = sale.effectiveSubtotalAmount();
  info(QStringLiteral("Subtotal"), formatMoney(subtotal), QStringLiteral("subtotal"));
  // Amounts below one hundredth are treated as zero, so 0.004 gives no row while 0.01 does. Taking
  // the absolute value keeps a negative discount visible.
  if (std::abs(sale.discountAmount) >= 0.01) {
    info(QStringLiteral("Discount"), formatMoney(sale.discountAmount), QStringLiteral("discount"));
  }
  info(QStringLiteral("Tax"), formatMoney(sale.effectiveTaxAmount()), QStringLiteral("tax"));
  // The base named in each tax row: a subtotal of 100 with a discount of 10 gives 90. The stored
  // discount is used even when it was too small to get a row of its own.
  const double taxable = subtotal - sale.discountAmount;
  for (const SaleTaxLine& line : saleTaxLinesForDisplay(sale)) {
    // Same threshold as for the discount. The combined tax row above has no such test and appears
    // even at zero.
    if (std::abs(line.amount) < 0.01) continue;
    info(saleDetailTaxLabel(line),
         formatMoney(line.amount) + QStringLiteral(" on GHS ") + moneyAmountText(taxable),
         QStringLiteral("taxLine"));
  }
  info(QStringLiteral("Total"), formatMoney(sale.totalAmount), QStringLiteral("total"));
  if (!isBlank(sale.customerName)) {
    // The name is optional, and the blank test before it is what guards this dereference.
    info(QStringLiteral("Customer"), trimText(*sale.customerName), QStringLiteral("customer"));
  }
  // For the session and the original receipt the row says "Linked" and does not show the id.
  if (!isBlank(sale.sessionId)) {
    info(QStringLiteral("Register session"), QStringLiteral("Linked"), QStringLiteral("session"));
  }
  if (!isBlank(sale.originalSaleId)) {
    info(QStringLiteral("Original receipt"), QStringLiteral("Linked"), QStringLiteral("original"));
  }

  // Line items.
  column->addSpacing(4);
  // This heading appears even for a sale without lines, whereas the payments heading is left out
  // when there are no payments.
  column->addWidget(heading(QStringLiteral("Line items")));
  for (const SaleLine& line : sale.lines) column->addWidget(detailLineItemRow(line));

  // Payments.
  if (!sale.payments.empty()) {
    column->addSpacing(4);
    column->addWidget(heading(QStringLiteral("Payments")));
    for (const Payment& payment : sale.payments) column->addWidget(paymentRow(payment));
  }

  // Notes: only that there are some.
  if (!isBlank(sale.notes)) {
    column->addSpacing(4);
    column->addWidget(heading(QStringLiteral("Notes")));
    auto* notes = detailText(QStringLiteral("Notes recorded"), mutedStyle());
    notes->setObjectName(QStringLiteral("sale-detail-notes"));
    column->addWidget(notes);
  }
  // Takes up the height left over in a tall panel, so the rows stay together at the top.
  column->addStretch(1);
  return body;
}

// Both hints are constants and do not depend on the receipt, as a long one scrolls inside the
// panel.
QSize SaleDetailPanel::sizeHint() const { return {330, 420}; }

QSize SaleDetailPanel::minimumSizeHint() const { return {260, 160}; }

}  // namespace velmorant
