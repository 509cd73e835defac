/*
 * Builds the payment tab of the gold page and the tile, heading and card pieces it is put together
 * from. Records and profile counts come in through the tab context, are counted and totalled once,
 * and feed the badges, the record tiles and the summary alike, so those figures agree within one
 * build. Nothing here updates a built tab: its labels keep the values they were made with. After
 * the build, what stays live is the tile builder, which shares the record list, and the buttons,
 * which open the movement dialog on the page.
 */
#include "features/gold/gold_payment_tab.h"

#include "common/money_formatters.h"
#include "data_local/gold/gold_exact_amount.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "design_system/components/empty_state_view.h"
#include "design_system/components/search_input.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "features/gold/gold_account_movement_dialog.h"
#include "features/gold/gold_record_list.h"
#include "features/gold/velmorant_navigation_page.h"
#include "gold_domain/payments/gold_account_movement_draft.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <vector>

namespace velmorant {
namespace {

// The box behind a money tile. It paints only the background and border; the content is child
// widgets in the layout that goldMoneyTileCard installs. The object name set here is a default
// that a caller may replace.
class TileCard : public QWidget {
 public:
  explicit TileCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("goldMoneyTile"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The half pixel inset puts the centre line of the 1 px border inside the widget. Drawn on the
    // bare rect, half of the stroke would fall outside and be clipped.
    paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14,
                    argb(AppColors::white), argb(AppColors::line), 1.0);
  }
};

StatusTone countTone(qsizetype count) { return count > 0 ? StatusTone::info : StatusTone::neutral; }

// Tests for non-zero, not for positive as countTone does, so a negative total is highlighted too.
StatusTone valueTone(double value) {
  return value != 0 ? StatusTone::info : StatusTone::neutral;
}

}  // namespace

// Only when both counts are zero does the sentence replace the numbers. With 0 and 3 it still
// gives both: "0 customer • 3 supplier profiles ready".
QString goldPartyDirectoryLabel(qsizetype customers, qsizetype suppliers) {
  if (customers == 0 && suppliers == 0) {
    return QStringLiteral("No customer or supplier profiles yet");
  }
  return QStringLiteral("%1 customer \u2022 %2 supplier profiles ready")
      .arg(customers)
      .arg(suppliers);
}

// The vertical box layout installed here is part of the contract: addGoldMoneyTileHeading and
// goldPaymentDebitTile get it back by casting card->layout(). Another layout type would make those
// casts null.
QWidget* goldMoneyTileCard(QWidget* parent) {
  auto* card = new TileCard(parent);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(6);
  return card;
}

// Lays out one row: icon, then the title with `under` below it, then the pills. Only the text
// column has stretch, so spare width goes to the title and the pills stay at the right edge.
// `card` must come from goldMoneyTileCard, or at least have a QVBoxLayout, and the heading goes
// below whatever that layout already holds.
void addGoldMoneyTileHeading(QWidget* card, const QString& icon, const QString& title,
                             QWidget* under, const QList<QWidget*>& pills) {
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  IconTileLook look;
  look.size = 28;
  look.radius = 8;
  look.iconSize = 16;
  row->addWidget(new IconTile(icon, look, card), 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(2);
  auto* heading = new ElidedLabel(title, AppTypography::style(TypeRole::titleSmall), card);
  heading->setObjectName(QStringLiteral("goldMoneyTileTitle"));
  text->addWidget(heading);
  text->addWidget(under);
  row->addLayout(text, 1);
  for (QWidget* pill : pills) row->addWidget(pill, 0, Qt::AlignTop);
  // The row was made without a parent; adding it to the card's column hands over its ownership and
  // that of the nested text column.
  qobject_cast<QVBoxLayout*>(card->layout())->addLayout(row);
}

QWidget* goldMoneyTileLine(const QString& text, QWidget* parent) {
  return new ElidedLabel(
      text, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), parent);
}

// Puts title and subtitle beside `actions` when there is room, else above them, with a divider and
// `body` below. Both widgets may come without a parent, since placing them in the layouts gives
// them one. `actions` must already hold its buttons, because its width is measured here once.
QWidget* goldMoneySectionCard(const QString& title, const QString& subtitle, QWidget* actions,
                              QWidget* body) {
  auto* block = new QWidget;
  auto* text = new QVBoxLayout(block);
  text->setContentsMargins(0, 0, 0, 0);
  text->setSpacing(4);
  auto* heading = new ElidedLabel(title, AppTypography::style(TypeRole::titleLarge), block);
  heading->setObjectName(QStringLiteral("sectionCardTitle"));
  heading->setMaxLines(0);
  text->addWidget(heading);
  auto* under = new ElidedLabel(subtitle, AppTypography::style(TypeRole::bodySmall), block);
  under->setObjectName(QStringLiteral("sectionCardSubtitle"));
  under->setMaxLines(0);
  text->addWidget(under);
  // The breakpoint follows the buttons instead of being fixed: if they ask for 420 px it is 740,
  // and at that width the title block gets 740 - 420 - 12 = 308 px. Buttons added to `actions`
  // later would not move it.
  const int threshold = actions->sizeHint().width() + 320;
  auto* header = new BreakpointBox(
      threshold, QStringLiteral("gold_money_card_header_row"),
      QStringLiteral("gold_money_card_header_stacked"), [block, actions](bool wide) -> QLayout* {
        // Both branches place the same two widgets and create nothing but a layout, so the
        // arrangement can differ without making the title or the buttons anew.
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(12);
          row->addWidget(block, 1, Qt::AlignTop);
          row->addWidget(actions, 0, Qt::AlignTop);
          return row;
        }
        auto* stack = new QVBoxLayout;
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(10);
        stack->addWidget(block);
        // Left alignment keeps the buttons at their own width; without it the group would be
        // stretched across the card.
        stack->addWidget(actions, 0, Qt::AlignLeft);
        return stack;
      });
  auto* inside = new QWidget;
  auto* column = new QVBoxLayout(inside);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(header);
  column->addSpacing(12);
  column->addWidget(new Divider(inside));
  column->addSpacing(12);
  column->addWidget(body);
  auto* card = new SectionCard(inside);
  // As high as its content at the width it gets: the wrapping badge rows
  // make that more than the height it asks for at its preferred width.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Set before the policy is handed over, since setSizePolicy takes a copy and a later change to
  // the local would have no effect.
  policy.setHeightForWidth(true);
  card->setSizePolicy(policy);
  return card;
}

// Shows one saved movement: party, date and payment method in the heading, three pills, then the
// figures. Nearly all values come from the draft's input; the balance is the text the draft itself
// supplies, so no balance is worked out here.
QWidget* goldPaymentDebitTile(const GoldAccountMovementLocalRecord& record, QWidget* parent) {
  const GoldAccountMovementInput& input = record.draft.input();
  const GoldAccountMovementType type = input.movementType();
  QWidget* card = goldMoneyTileCard(parent);
  // Replaces the name given by TileCard, so these tiles are found by this name and not by
  // "goldMoneyTile".
  card->setObjectName(QStringLiteral("goldPaymentDebitTile"));
  auto* column = qobject_cast<QVBoxLayout*>(card->layout());
  addGoldMoneyTileHeading(
      card, QStringLiteral("wallet"), input.partyDisplayName(),
      goldMoneyTileLine(QStringLiteral("Date ") + input.movementAtText() +
                            QStringLiteral(" \u2022 Payment method ") + input.paymentMode(),
                        card),
      {goldInlinePill(input.legacyPartyCode(), QStringLiteral("tag"), StatusTone::neutral, card),
       goldInlinePill(goldAccountMovementTypeLabel(type), {}, StatusTone::success, card),
       goldInlinePill(goldAccountMovementIsCustomerSide(type) ? QStringLiteral("Customer account")
                                                              : QStringLiteral("Supplier account"),
                      {}, StatusTone::neutral, card)});
  // Amount and transfer are plain numbers and formatted directly; the cheque, recipient, receipt
  // and gold values go through the goldNullable helpers because a movement may lack them.
  column->addWidget(new GoldRecordStatStrip(
      {{QStringLiteral("Amount"), moneyAmountText(input.movementAmount())},
       {QStringLiteral("Transfer"), moneyAmountText(input.transferAmount())},
       {QStringLiteral("Balance"), record.draft.balanceAfterText()},
       {QStringLiteral("Cheque"), goldNullableText(input.chequeNo())},
       {QStringLiteral("Recipient"), goldNullableText(input.recipient())},
       {QStringLiteral("Receipt"), goldNullableText(input.legacyReferenceNo())},
       {QStringLiteral("Gold grams"), goldNullableAmount(input.goldGramsSnapshot())},
       {QStringLiteral("Gold volume"), goldNullableAmount(input.goldVolumeSnapshot())}},
      card));
  // Takes up spare height at the bottom, so a tile given more height than it needs keeps its
  // content at the top.
  column->addStretch(1);
  return card;
}

// Reads the records first, then builds the card body, the buttons, the card around both, and the
// summary. The context is used only during this call: the callbacks left behind hold the page
// pointer or the shared records, not the context.
QWidget* buildGoldPaymentTab(GoldTabContext& context) {
  VelmorantController& controller = context.controller();
  // Guarded because a click comes long after this function has returned; the pointer turns null if
  // the page is destroyed.
  const QPointer<VelmorantNavigationPage> page(&context.page());
  // Shared ownership lets the tile builder below keep this very list, so its indexes stay valid
  // while the record list exists.
  const std::shared_ptr<const std::vector<GoldAccountMovementLocalRecord>> movements =
      context.paymentDebitList();
  // These count saved profiles, not movements: a customer without any payment is counted here but
  // not in customerMovements.
  const qsizetype customers = static_cast<qsizetype>(controller.goldCustomerMasters().size());
  const qsizetype suppliers = static_cast<qsizetype>(controller.goldSupplierMasters().size());

  qsizetype customerMovements = 0;
  std::vector<double> movementAmounts;
  std::vector<double> transferAmounts;
  for (const GoldAccountMovementLocalRecord& record : *movements) {
    const GoldAccountMovementInput& input = record.draft.input();
    if (goldAccountMovementIsCustomerSide(input.movementType())) ++customerMovements;
    movementAmounts.push_back(input.movementAmount());
    transferAmounts.push_back(input.transferAmount());
  }
  // The amounts are collected and summed by goldExactTotal instead of being added up in a double,
  // where 0.1 + 0.2 already gives 0.30000000000000004.
  const double movementValue = goldExactTotal(movementAmounts);
  const double transferValue = goldExactTotal(transferAmounts);
  const qsizetype listed = static_cast<qsizetype>(movements->size());
  // Whatever is not on the customer side counts as supplier, the same two-way split the tile's
  // account pill makes. With 5 listed and 3 on the customer side this is 2, so the two always add
  // up to the list.
  const qsizetype supplierMovements = listed - customerMovements;

  // The card.
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(goldBadgeRow({new StatusBadge(QStringLiteral("Balance checked"),
                                                  StatusTone::neutral),
                                  new StatusBadge(QStringLiteral("Receipt ready"),
                                                  StatusTone::neutral),
                                  new StatusBadge(QStringLiteral("Protected ledger"),
                                                  StatusTone::neutral)}));
  column->addWidget(new GoldWorkflowInfoBand(
      QStringLiteral("Payment control flow"),
      QStringLiteral("Choose customer or supplier, enter the amount, payment method and date, "
                     "review the balance effect, then save the movement.")));
  // "Customers" and "Suppliers" count movements by side here, so one customer with three payments
  // adds 3. The profile counts are in the directory badge further down.
  QWidget* counts = goldBadgeRow(
      {new StatusBadge(QStringLiteral("Movements %1").arg(listed), countTone(listed)),
       new StatusBadge(QStringLiteral("Customers %1").arg(customerMovements),
                       countTone(customerMovements)),
       new StatusBadge(QStringLiteral("Suppliers %1").arg(supplierMovements),
                       countTone(supplierMovements)),
       new StatusBadge(QStringLiteral("Movement ") + moneyAmountText(movementValue),
                       valueTone(movementValue)),
       new StatusBadge(QStringLiteral("Transfer ") + moneyAmountText(transferValue),
                       valueTone(transferValue))});
  counts->setObjectName(QStringLiteral("gold_payment_quick_counts_strip"));
  column->addWidget(counts);
  column->addWidget(context.searchField(
      GoldSearchArea::paymentDebit,
      QStringLiteral("Search by customer, supplier, code, payment method, cheque, recipient, note "
                     "or receipt number"),
      QStringLiteral("gold_payment_search_field")));
  QWidget* directory =
      goldBadgeRow({new StatusBadge(goldPartyDirectoryLabel(customers, suppliers),
                                    StatusTone::neutral, QStringLiteral("groups")),
                    new StatusBadge(QStringLiteral("Audit protected"), StatusTone::neutral,
                                    QStringLiteral("lock"))});
  directory->setObjectName(QStringLiteral("goldPaymentDirectoryBadges"));
  column->addWidget(directory);
  if (movements->empty()) {
    column->addWidget(new EmptyStateView(
        QStringLiteral("account_balance_wallet"), QStringLiteral("No payments yet"),
        QStringLiteral("Use Customer payment or Supplier payment to record money received, money "
                       "paid out, or an account debit. Saved movements will appear in History, "
                       "Receipts and Reports.")));
  } else {
    auto* list = new GoldBoundedRecordList(
        {.label = QStringLiteral("Payment records"), .estimatedTileHeight = 152},
        static_cast<int>(listed),
        [movements](int index, QWidget* parent) {
          // The captured shared pointer keeps the records alive for tiles built after this
          // function returns. Indexes run from 0 to listed - 1, matching the count passed above.
          return goldPaymentDebitTile(movements->at(index), parent);
        },
        &context.scrollMemory());
    list->setObjectName(QStringLiteral("goldPaymentRecordList"));
    column->addWidget(list);
  }

  // Filled with its buttons before goldMoneySectionCard is called, which measures it.
  auto* actions = new QWidget;
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(8);
  // Captures by reference, which is fine as it is called only within this function. `types` are
  // the choices the dialog is given and `initial` the one passed to start with.
  const auto action = [&](const QString& label, ButtonVariant variant, const QString& icon,
                          const QString& name, const QList<GoldAccountMovementType>& types,
                          GoldAccountMovementType initial) {
    QPushButton* button = makeButton(variant, label, icon, actions);
    button->setObjectName(name);
    // The handler outlives this call, so it copies what it needs. With the button as context, the
    // connection ends with the button; once the page is gone a click does nothing.
    QObject::connect(button, &QPushButton::clicked, button, [page, types, initial] {
      if (page) openGoldAccountMovementDialog(*page, types, initial);
    });
    actionRow->addWidget(button);
  };
  action(QStringLiteral("Customer payment"), ButtonVariant::filled, QStringLiteral("person"),
         QStringLiteral("goldPaymentCustomerButton"), customerGoldAccountMovementTypes(),
         GoldAccountMovementType::customerPayment);
  action(QStringLiteral("Supplier payment"), ButtonVariant::filled, QStringLiteral("storefront"),
         QStringLiteral("goldPaymentSupplierButton"), supplierGoldAccountMovementTypes(),
         GoldAccountMovementType::supplierPaymentReceived);
  // Hands over the types of both sides, yet starts from customerPayment like the first button.
  action(QStringLiteral("Other movement"), ButtonVariant::outlined, QStringLiteral("wallet"),
         QStringLiteral("goldPaymentOtherButton"), allGoldAccountMovementTypes(),
         GoldAccountMovementType::customerPayment);

  QWidget* card = goldMoneySectionCard(
      QStringLiteral("Payment control"),
      QStringLiteral("Record money received, money paid out and account debit movements with "
                     "protected receipt history."),
      actions, body);
  card->setObjectName(QStringLiteral("goldPaymentCard"));

  // The summary.
  auto* rows = new QWidget;
  auto* rowColumn = new QVBoxLayout(rows);
  rowColumn->setContentsMargins(0, 0, 0, 0);
  rowColumn->setSpacing(0);
  rowColumn->addWidget(
      new GoldSummaryRow(QStringLiteral("Saved movements"), QString::number(listed)));
  rowColumn->addWidget(new GoldSummaryRow(QStringLiteral("Customer movements"),
                                          QString::number(customerMovements)));
  rowColumn->addWidget(new GoldSummaryRow(QStringLiteral("Supplier movements"),
                                          QString::number(supplierMovements)));
  rowColumn->addWidget(
      new GoldSummaryRow(QStringLiteral("Movement value"), moneyAmountText(movementValue)));
  rowColumn->addWidget(
      new GoldSummaryRow(QStringLiteral("Transfer value"), moneyAmountText(transferValue)));
  rowColumn->addWidget(new Divider(rows));
  rowColumn->addWidget(new GoldSummaryRow(QStringLiteral("Receipt path"), QStringLiteral("Ready"),
                                          QStringLiteral("check"), StatusTone::success));
  auto* summary = new SectionCard(rows, {.title = QStringLiteral("Payment summary"),
                                         .subtitle = {},
                                         .trailing = nullptr,
                                         .padding = 14,
                                         .highlighted = false,
                                         .denseHeader = true});
  summary->setObjectName(QStringLiteral("goldPaymentSummary"));

  // Made without a parent, so the caller must place the returned tab in the page or otherwise own
  // it.
  auto* tab = new GoldWorkflowColumns(card, summary);
  tab->setObjectName(QStringLiteral("goldPaymentTab"));
  return tab;
}

}  // namespace velmorant
