/*
 * Builds the page for shop expenses and capital movements: a main card with badges, search fields,
 * record lists and action buttons, and a side summary. A view mode picks the expense part, the
 * capital part or both. The controller is read once into a set of inputs, and the card, its
 * buttons and the summary are then filled from that one set, so their counts and permissions
 * agree. Small builders turn one record or one snapshot into a tile or a panel. The record lists
 * are held by shared pointers, because the list widgets call back for tiles by index.
 */
#include "features/gold/gold_expense_capital_tab.h"

#include "common/money_formatters.h"
#include "data_local/gold/gold_exact_amount.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "design_system/components/empty_state_view.h"
#include "design_system/components/search_input.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "features/gold/gold_money_dialogs.h"
#include "features/gold/gold_payment_tab.h"
#include "features/gold/gold_record_list.h"
#include "features/gold/velmorant_navigation_page.h"
#include "gold_domain/expenses/gold_capital_movement_draft.h"
#include "gold_domain/expenses/gold_expense_draft.h"
#include "providers/gold/gold_expense_capital_reads.h"
#include "providers/gold/velmorant_dashboard_snapshots.h"
#include "providers/gold/velmorant_workflow_snapshots.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <optional>
#include <vector>

namespace velmorant {
namespace {

using Categories = std::vector<GoldExpenseCategoryLocalRecord>;
using Expenses = std::vector<GoldExpenseLocalRecord>;
using Movements = std::vector<GoldCapitalMovementLocalRecord>;

// The box gets its layout here, which is what lets add() work on it. With a null parent the box
// has no owner until it is put into another layout.
QWidget* column(QWidget* parent, int spacing) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return box;
}

// Appends at the end, so the order of the calls is the order on screen. The box must already have
// a layout, since the pointer is not checked. Adding to the layout also gives the child its Qt
// parent, which is how panels and bands made without one get an owner.
void add(QWidget* box, QWidget* child) { box->layout()->addWidget(child); }

// Secondary text under a row of badges. The limit of two lines keeps a long workflow message from
// stretching its panel.
ElidedLabel* stateMessage(const QString& text, QWidget* parent) {
  auto* label = new ElidedLabel(
      text, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::strongSecondaryText),
      parent);
  label->setMaxLines(2);
  return label;
}

ElidedLabel* capitalHeading(const QString& text, QWidget* parent) {
  return new ElidedLabel(text, AppTypography::style(TypeRole::titleSmall), parent);
}

IconTile* tileIcon(const QString& icon, QWidget* parent) {
  IconTileLook look;
  look.size = 28;
  look.radius = 8;
  look.iconSize = 16;
  return new IconTile(icon, look, parent);
}

// The cast gives null when the card has no layout or one of another kind, and the tile builders
// use the result unchecked. Cards passed in must therefore carry a QVBoxLayout, as those from
// goldMoneyTileCard are expected to.
QVBoxLayout* tileColumn(QWidget* card) { return qobject_cast<QVBoxLayout*>(card->layout()); }

// The tinted box of an expense's note.
class NoteBox : public QWidget {
 public:
  // The note is shown as given; expenseTile trims it and makes no box at all for a blank one.
  NoteBox(const QString& note, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("goldExpenseNoteBox"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(6);
    auto* glyph = new IconTile(QStringLiteral("description"),
                               {.size = 16, .radius = 4, .fill = 0, .iconSize = 14,
                                .iconColor = AppColors::mutedText},
                               this);
    row->addWidget(glyph);
    // The stretch of 1 hands the spare width to the text, while the glyph keeps its own size.
    row->addWidget(new ElidedLabel(note, AppTypography::style(TypeRole::bodySmall), this), 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The half pixel inset keeps a one pixel border whole. In a box 100 wide the edges move to 0.5
    // and 99.5, so a line centred on them covers 0 to 1 and 99 to 100; on the bare edges, half of
    // it would be clipped.
    paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8,
                    argb(AppColors::pageBackground), argb(AppColors::faintLine), 1.0);
  }
};

// Lays the icon beside a column of heading and badges. The row is added to the layout the card
// already has, because a Qt widget can hold only one top layout.
QWidget* categoryTile(const GoldExpenseCategoryLocalRecord& record, QWidget* parent) {
  QWidget* card = goldMoneyTileCard(parent);
  card->setObjectName(QStringLiteral("goldExpenseCategoryTile"));
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  // Top alignment keeps the icon level with the heading; without it the icon would be centred
  // against the taller text column.
  row->addWidget(tileIcon(QStringLiteral("category"), card), 0, Qt::AlignTop);
  QWidget* text = column(card, 6);
  add(text, capitalHeading(record.category.categoryName(), card));
  add(text, goldBadgeRow({new StatusBadge(QStringLiteral("Code ") +
                                              record.category.legacyCategoryCode(),
                                          StatusTone::neutral),
                          new StatusBadge(QStringLiteral("Expense category"),
                                          StatusTone::neutral)},
                         text));
  row->addWidget(text, 1);
  tileColumn(card)->addLayout(row);
  // Takes up spare height, so that the content stays at the top when the card is made taller than
  // it needs.
  tileColumn(card)->addStretch(1);
  return card;
}

// Builds one expense from its saved draft: the line under the title is prepared first, because the
// heading helper takes it as a finished widget, and the strip of figures follows below.
QWidget* expenseTile(const GoldExpenseLocalRecord& record, QWidget* parent) {
  const GoldExpenseInput& input = record.draft.input();
  QWidget* card = goldMoneyTileCard(parent);
  card->setObjectName(QStringLiteral("goldExpenseTile"));
  QVBoxLayout* layout = tileColumn(card);
  // The note shares the line under the title, so the tile keeps its height.
  auto* under = new QWidget(card);
  auto* second = new QHBoxLayout(under);
  second->setContentsMargins(0, 0, 0, 0);
  second->setSpacing(8);
  // Both this line and the note have a stretch of 1, so they share the width about evenly. With no
  // note, the date line has the whole row.
  second->addWidget(goldMoneyTileLine(QStringLiteral("Expense date ") + input.expenseDateText() +
                                          QStringLiteral(" \u2022 Recorded by ") +
                                          input.currentUser(),
                                      under),
                    1);
  // Trimmed before the test, so a note of nothing but spaces counts as none and leaves no empty
  // box.
  const QString note = input.description().trimmed();
  if (!note.isEmpty()) second->addWidget(new NoteBox(note, under), 1);
  addGoldMoneyTileHeading(
      card, QStringLiteral("request_quote"), input.categoryName(), under,
      {goldInlinePill(QStringLiteral("Amount ") + record.draft.amountText(), {},
                      StatusTone::neutral, card),
       goldInlinePill(QStringLiteral("Month ") + input.legacyMonthLabel(), {}, StatusTone::neutral,
                      card)});
  // Repeats the category, amount and month of the heading as labelled columns and adds the staff
  // name. The amount is the draft's own text, so it reads the same in the pill and in the strip.
  layout->addWidget(new GoldRecordStatStrip(
      {{QStringLiteral("Category"), input.categoryName()},
       {QStringLiteral("Amount"), record.draft.amountText()},
       {QStringLiteral("Month"), input.legacyMonthLabel()},
       {QStringLiteral("Staff"), input.currentUser()},
       {QStringLiteral("Cash impact"), QStringLiteral("Reviewed")}},
      card));
  layout->addStretch(1);
  return card;
}

// The switch has no default, so a compiler that checks enum switches can point out a type added
// later. An addition leaves the switch and takes the last return, as would a value outside the
// enum.
QString capitalTitle(GoldCapitalMovementType type) {
  switch (type) {
    case GoldCapitalMovementType::initialization:
      return QStringLiteral("Opening capital");
    case GoldCapitalMovementType::deduction:
      return QStringLiteral("Withdrawn capital");
    case GoldCapitalMovementType::addition:
      break;
  }
  return QStringLiteral("Added capital");
}

// Draws the title and the type pill from the movement type, the figures from the input, and the
// balance after the movement from the draft, where it is held as text.
QWidget* capitalTile(const GoldCapitalMovementLocalRecord& record, QWidget* parent) {
  const GoldCapitalMovementInput& input = record.draft.input();
  const GoldCapitalMovementType type = input.movementType();
  QWidget* card = goldMoneyTileCard(parent);
  card->setObjectName(QStringLiteral("goldCapitalMovementTile"));
  QVBoxLayout* layout = tileColumn(card);
  addGoldMoneyTileHeading(
      card, QStringLiteral("savings"), capitalTitle(type),
      goldMoneyTileLine(QStringLiteral("Date ") + input.movementDateText() +
                            QStringLiteral(" \u2022 Month ") + input.legacyMonthLabel() +
                            QStringLiteral(" \u2022 Year ") + QString::number(input.legacyYear()),
                        card),
      {goldInlinePill(goldCapitalMovementTypeName(type), {}, StatusTone::neutral, card),
       goldInlinePill(QStringLiteral("Current capital ") + record.draft.currentCapitalAfterText(),
                      {}, StatusTone::success, card)});
  // The amounts are numbers in the input and are formatted here. The last column comes from the
  // type and not from an amount: a type that writes capital details shows "Recorded", any other
  // "Balance updated".
  layout->addWidget(new GoldRecordStatStrip(
      {{QStringLiteral("Capital amount"), moneyAmountText(input.initialCapitalAmount())},
       {QStringLiteral("Payments received"), moneyAmountText(input.paymentAmount())},
       {QStringLiteral("Buying cost"), moneyAmountText(input.buyingAmount())},
       {QStringLiteral("Expenses paid"), moneyAmountText(input.expenseAmount())},
       {QStringLiteral("Sales received"), moneyAmountText(input.sellingAmount())},
       {QStringLiteral("Profit"), moneyAmountText(input.profitAmount())},
       {QStringLiteral("Movement state"), goldCapitalMovementTypeFields(type).writesCapitalDetails
                                              ? QStringLiteral("Recorded")
                                              : QStringLiteral("Balance updated")}},
      card));
  layout->addStretch(1);
  return card;
}

// The label is the same in both states; the tone and the icon carry the answer. When not ready,
// the caller's icon is dropped for the lock, so a label should read well either way.
StatusBadge* readyBadge(bool ready, const QString& label, const QString& readyIcon) {
  return new StatusBadge(label, ready ? StatusTone::success : StatusTone::warning,
                         ready ? readyIcon : QStringLiteral("lock"));
}

// Shown in each mode; capitalPart only decides whether the separate capital badge is added.
QWidget* auditPanel(const VelmorantExpenseCapitalAuditPermissionSnapshot& audit,
                    bool capitalPart) {
  // Needs the manager right and both permissions, whichever part is shown. With the manager right
  // and the expense permission but no capital permission, this is false, and the first badge shows
  // the lock even in the expense view.
  const bool allowed =
      audit.canManage() && audit.expensePermissionAllowed() && audit.capitalPermissionAllowed();
  QWidget* panel = column(nullptr, 8);
  panel->setObjectName(QStringLiteral("goldExpenseCapitalAuditPanel"));
  QList<QWidget*> badges;
  badges << readyBadge(allowed, QStringLiteral("Expense access checked"),
                       QStringLiteral("verified_user"));
  // Tells two refusals apart. A user who can manage but lacks one of the permissions is told that
  // rules block the save; a user who cannot manage is told that the manager permission is missing.
  badges << new StatusBadge(
      allowed ? QStringLiteral("Expense and capital saves are allowed")
      : audit.canManage()
          ? QStringLiteral("Expense and capital saves blocked by permission rules")
          : QStringLiteral("Expense and capital saves locked until manager permission is granted"),
      StatusTone::neutral);
  if (capitalPart) {
    badges << new StatusBadge(audit.capitalPermissionAllowed()
                                  ? QStringLiteral("Capital save allowed")
                                  : QStringLiteral("Capital save blocked"),
                              StatusTone::neutral);
  }
  badges << new StatusBadge(QStringLiteral("Manager protected"), StatusTone::neutral);
  add(panel, goldBadgeRow(badges, panel));
  add(panel, stateMessage(audit.workflowStateMessage(), panel));
  return panel;
}

// Only the first badge depends on the right to manage. The two coverage texts and the message come
// ready made from the snapshot.
QWidget* expenseEntryPanel(const VelmorantExpenseEntryCategorySnapshot& entry) {
  QWidget* panel = column(nullptr, 8);
  panel->setObjectName(QStringLiteral("goldExpenseEntryPanel"));
  add(panel, goldBadgeRow({readyBadge(entry.canManage(), QStringLiteral("Expense entry ready"),
                                      QStringLiteral("request_quote")),
                           new StatusBadge(entry.coverageLabel(), StatusTone::neutral),
                           new StatusBadge(entry.atomicCoverageLabel(), StatusTone::neutral)},
                          panel));
  add(panel, stateMessage(entry.workflowStateMessage(), panel));
  return panel;
}

// A view of figures with no permission behind it: the success tone means that there is activity,
// not that something may be saved.
QWidget* cashCapitalPanel(const VelmorantCashCapitalSummarySnapshot& cash) {
  QWidget* panel = column(nullptr, 8);
  panel->setObjectName(QStringLiteral("goldCashCapitalSummaryPanel"));
  add(panel,
      goldBadgeRow({new StatusBadge(QStringLiteral("Cash and capital summary"),
                                    cash.hasActivity() ? StatusTone::success : StatusTone::warning,
                                    QStringLiteral("wallet")),
                    new StatusBadge(cash.statusLabel(), StatusTone::neutral),
                    new StatusBadge(cash.currentCapitalLabel(), StatusTone::neutral),
                    new StatusBadge(cash.netCashFlowLabel(), StatusTone::neutral),
                    new StatusBadge(QStringLiteral("Saved records"), StatusTone::neutral)},
                   panel));
  add(panel, stateMessage(cash.summaryMessage(), panel));
  add(panel, new ElidedLabel(QStringLiteral("In ") + cash.cashInText() +
                                 QStringLiteral(" \u2022 Out ") + cash.cashOutText(),
                             AppTypography::style(TypeRole::bodySmall)
                                 .withColor(AppColors::mutedText),
                             panel));
  return panel;
}

// One right drives both the tone of the first badge and the wording of the second, so the two
// cannot disagree.
QWidget* capitalMovementPanel(const VelmorantCapitalMovementSnapshot& capital) {
  QWidget* panel = column(nullptr, 8);
  panel->setObjectName(QStringLiteral("goldCapitalMovementPanel"));
  add(panel,
      goldBadgeRow({readyBadge(capital.canManage(), QStringLiteral("Capital movement ready"),
                               QStringLiteral("savings")),
                    new StatusBadge(capital.canManage()
                                        ? QStringLiteral("Capital entry enabled")
                                        : QStringLiteral("Capital entry locked until manager "
                                                         "permission is granted"),
                                    StatusTone::neutral),
                    new StatusBadge(capital.currentCapitalLabel(), StatusTone::neutral),
                    new StatusBadge(capital.movementMixLabel(), StatusTone::neutral),
                    new StatusBadge(QStringLiteral("Manager protected"), StatusTone::neutral)},
                   panel));
  add(panel, stateMessage(capital.workflowStateMessage(), panel));
  return panel;
}

// The summary's counterpart of readyBadge. Here the value text changes along with the tone and the
// icon, while the label stays.
GoldSummaryRow* readyRow(const QString& label, bool ready) {
  return ready ? new GoldSummaryRow(label, QStringLiteral("Ready"), QStringLiteral("check"),
                                    StatusTone::success)
               : new GoldSummaryRow(label, QStringLiteral("Locked"), QStringLiteral("lock"),
                                    StatusTone::warning);
}

}  // namespace

// A part the mode hides gets no value in place of its search text. An empty search text is still a
// value, so a part shown without a search differs from a hidden one.
GoldExpenseCapitalInputs readGoldExpenseCapitalInputs(GoldTabContext& context,
                                                      GoldExpenseCapitalViewMode mode) {
  // One call reads what both parts show, each read once.
  GoldExpenseCapitalReads read = context.controller().readGoldExpenseCapital(
      showsExpensePart(mode) ? std::optional(context.searchText(GoldSearchArea::expense))
                             : std::nullopt,
      showsCapitalPart(mode) ? std::optional(context.searchText(GoldSearchArea::capital))
                             : std::nullopt);
  GoldExpenseCapitalInputs reads;
  // The vector is moved, not copied, into a shared constant one. The builder can then hand the
  // same records to a list widget by copying a pointer, and no holder can change them under
  // another.
  reads.categories = std::make_shared<const Categories>(std::move(read.categories));
  reads.expenses = std::make_shared<const Expenses>(std::move(read.expenses));
  reads.movements = std::make_shared<const Movements>(std::move(read.movements));
  reads.latestCapital = std::move(read.latestCapital);
  reads.expenseEntry = std::move(read.expenseEntry);
  reads.capitalMovement = std::move(read.capitalMovement);
  reads.cashCapital = std::move(read.cashCapital);
  reads.audit = std::move(read.audit);
  return reads;
}

// For callers without inputs of their own: reads with the search texts as they are now, then
// builds from the result.
QWidget* buildGoldExpenseCapitalTab(GoldTabContext& context, GoldExpenseCapitalViewMode mode) {
  return buildGoldExpenseCapitalTab(context, mode, readGoldExpenseCapitalInputs(context, mode));
}

// The three list pointers must be set in each mode, because their sizes are taken before the mode
// is looked at. The audit snapshot and the snapshots of the shown parts are also used unchecked
// further down. Only the latest capital may be missing in a part that is shown.
QWidget* buildGoldExpenseCapitalTab(GoldTabContext& context, GoldExpenseCapitalViewMode mode,
                                    const GoldExpenseCapitalInputs& reads) {
  // Turns null when the page is destroyed. The button handlers run long after this function has
  // returned, so they hold this and not a plain reference.
  const QPointer<VelmorantNavigationPage> page(&context.page());
  const bool expensePart = showsExpensePart(mode);
  const bool capitalPart = showsCapitalPart(mode);

  // The draft gives the amount as display text, so it is parsed back to a number before summing.
  // The total covers just the expenses in these inputs, the same ones the list below shows.
  std::vector<double> expenseAmounts;
  for (const GoldExpenseLocalRecord& expense : *reads.expenses) {
    expenseAmounts.push_back(goldParseAmountDisplay(expense.draft.amountText()));
  }
  const double expenseTotal = goldExactTotal(expenseAmounts);
  // The counts are made signed once here, for the badges and the summary; the list widgets take an
  // int and narrow them again.
  const qsizetype categoryCount = static_cast<qsizetype>(reads.categories->size());
  const qsizetype expenseCount = static_cast<qsizetype>(reads.expenses->size());
  const qsizetype movementCount = static_cast<qsizetype>(reads.movements->size());
  // A snapshot that is absent, as it may be for a hidden part, counts as no right to save. The
  // pointer test has to come first, since the call after it would otherwise go through nothing.
  const bool expenseSaves = reads.expenseEntry && reads.expenseEntry->canManage();
  const bool capitalSaves = reads.capitalMovement && reads.capitalMovement->canManage();
  // Kept optional so that "not set" stays different from a balance of zero. The count badge and
  // the summary row each have their own text for the missing case.
  const std::optional<QString> currentCapital =
      reads.latestCapital ? std::optional<QString>(reads.latestCapital->draft.currentCapitalAfterText())
                          : std::nullopt;

  // ---- The card's body
  QWidget* body = column(nullptr, 14);
  // Badges are collected in reading order: the common ones first, then those of the expense part,
  // then those of the capital part, with the audit badge last in each mode.
  QList<QWidget*> badges{
      new StatusBadge(QStringLiteral("Save rules checked"), StatusTone::neutral,
                      QStringLiteral("verified")),
      new StatusBadge(QStringLiteral("Local records"), StatusTone::neutral,
                      QStringLiteral("inventory"))};
  if (expensePart) {
    badges << new StatusBadge(QStringLiteral("Expense workflow"), StatusTone::neutral,
                              QStringLiteral("request_quote"))
           << new StatusBadge(QStringLiteral("Cash impact reviewed"), StatusTone::neutral,
                              QStringLiteral("wallet"));
  }
  if (capitalPart) {
    badges << new StatusBadge(QStringLiteral("Capital workflow"), StatusTone::neutral,
                              QStringLiteral("savings"))
           << new StatusBadge(reads.latestCapital ? QStringLiteral("Capital state ready")
                                                  : QStringLiteral("Capital state not set"),
                              StatusTone::neutral);
  }
  badges << new StatusBadge(QStringLiteral("Audit protected"), StatusTone::neutral,
                            QStringLiteral("lock"));
  add(body, goldBadgeRow(badges, body));

  // The case with both parts must be tested first, because the expense test alone would also match
  // it. The last branch is what remains for the capital view.
  if (expensePart && capitalPart) {
    add(body, new GoldWorkflowInfoBand(
                  QStringLiteral("Expense and capital workflow"),
                  QStringLiteral("Record expenses and capital movements, then review both cash "
                                 "impact and current capital before closing reports.")));
  } else if (expensePart) {
    add(body, new GoldWorkflowInfoBand(
                  QStringLiteral("Expense workflow"),
                  QStringLiteral("Create categories first, record each expense with date and "
                                 "staff detail, then review cash impact before closing reports.")));
  } else {
    add(body, new GoldWorkflowInfoBand(
                  QStringLiteral("Capital workflow"),
                  QStringLiteral("Set opening capital, add capital, or record a withdrawal, then "
                                 "review the current capital balance before closing the business "
                                 "day.")));
  }

  QList<QWidget*> counts;
  if (expensePart) {
    // No categories gives a warning, while no expenses is merely neutral: categories are the first
    // step of the workflow described in the band above.
    counts << new StatusBadge(QStringLiteral("Categories %1").arg(categoryCount),
                              categoryCount > 0 ? StatusTone::info : StatusTone::warning,
                              QStringLiteral("category"))
           << new StatusBadge(QStringLiteral("Expenses %1").arg(expenseCount),
                              expenseCount > 0 ? StatusTone::info : StatusTone::neutral,
                              QStringLiteral("request_quote"))
           << new StatusBadge(QStringLiteral("Expense total ") + moneyAmountText(expenseTotal),
                              expenseTotal != 0 ? StatusTone::info : StatusTone::neutral,
                              QStringLiteral("payments"));
  }
  if (capitalPart) {
    // As with the categories, an empty list warns here. With 0 movements and no latest capital,
    // both badges of this part carry the warning tone.
    counts << new StatusBadge(QStringLiteral("Movements %1").arg(movementCount),
                              movementCount > 0 ? StatusTone::info : StatusTone::warning,
                              QStringLiteral("savings"))
           << (currentCapital ? new StatusBadge(QStringLiteral("Current ") + *currentCapital,
                                                StatusTone::success, QStringLiteral("wallet"))
                              : new StatusBadge(QStringLiteral("Current capital not set"),
                                                StatusTone::warning, QStringLiteral("wallet")));
  }
  QWidget* strip = goldBadgeRow(counts, body);
  strip->setObjectName(QStringLiteral("gold_expense_capital_quick_counts_strip"));
  add(body, strip);
  add(body, auditPanel(*reads.audit, capitalPart));

  if (expensePart) {
    add(body, expenseEntryPanel(*reads.expenseEntry));
    // Added before the lists are tested for being empty, so the field is still there to change or
    // clear the text when a search finds nothing.
    add(body, context.searchField(
                  GoldSearchArea::expense,
                  QStringLiteral("Search expense name, category, amount, date, staff or note"),
                  QStringLiteral("gold_expense_search_field")));
    // The empty view needs both lists to be empty. With 3 categories and 0 expenses only the
    // category list appears, with neither an expense heading nor an empty message.
    if (reads.categories->empty() && reads.expenses->empty()) {
      add(body, new EmptyStateView(
                    QStringLiteral("request_quote"), QStringLiteral("No expenses yet"),
                    QStringLiteral("Add an expense category or record the first shop expense.")));
    } else {
      if (!reads.categories->empty()) {
        add(body, capitalHeading(QStringLiteral("Expense categories"), body));
        // The local copy of the pointer is what the tile callback captures. It keeps the records
        // alive for as long as the list widget keeps the callback, even after the inputs passed to
        // this function are gone.
        const auto categories = reads.categories;
        auto* list = new GoldBoundedRecordList(
            {.label = QStringLiteral("Expense category list"), .estimatedTileHeight = 84},
            static_cast<int>(categoryCount),
            [categories](int index, QWidget* parent) {
              return categoryTile(categories->at(index), parent);
            },
            &context.scrollMemory());
        list->setObjectName(QStringLiteral("goldExpenseCategoryList"));
        add(body, list);
      }
      if (!reads.expenses->empty()) {
        add(body, capitalHeading(QStringLiteral("Expenses"), body));
        const auto expenses = reads.expenses;
        // The same pattern as the category list, with a larger height estimate because an expense
        // tile also holds the strip of figures.
        auto* list = new GoldBoundedRecordList(
            {.label = QStringLiteral("Expense records list"), .estimatedTileHeight = 144},
            static_cast<int>(expenseCount),
            [expenses](int index, QWidget* parent) {
              return expenseTile(expenses->at(index), parent);
            },
            &context.scrollMemory());
        list->setObjectName(QStringLiteral("goldExpenseList"));
        add(body, list);
      }
    }
  }
  // Separates the two parts, so it is left out when only one of them is shown.
  if (expensePart && capitalPart) add(body, new Divider(body));
  if (capitalPart) {
    add(body, cashCapitalPanel(*reads.cashCapital));
    add(body, capitalMovementPanel(*reads.capitalMovement));
    add(body, context.searchField(GoldSearchArea::capital,
                                  QStringLiteral("Search movement type, date, business month, "
                                                 "business year, amount or balance"),
                                  QStringLiteral("gold_capital_search_field")));
    // There is a single list in this part, so it is either the empty view or the list, with no
    // heading between.
    if (reads.movements->empty()) {
      add(body, new EmptyStateView(
                    QStringLiteral("savings"), QStringLiteral("No capital movements yet"),
                    QStringLiteral("Use Add capital to set opening capital, add more capital, or "
                                   "record a withdrawal. Saved movements appear in History and "
                                   "Reports.")));
    } else {
      const auto movements = reads.movements;
      // The tiles take their records by index from the shared vector, so the count passed here
      // must come from that same vector.
      auto* list = new GoldBoundedRecordList(
          {.label = QStringLiteral("Capital movements list"), .estimatedTileHeight = 132},
          static_cast<int>(movementCount),
          [movements](int index, QWidget* parent) {
            return capitalTile(movements->at(index), parent);
          },
          &context.scrollMemory());
      list->setObjectName(QStringLiteral("goldCapitalMovementList"));
      add(body, list);
    }
  }

  // ---- The card's actions
  auto* actions = new QWidget;
  // The row exists in each mode, and the buttons are added in the order of the calls below.
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(8);
  // The outer lambda may capture by reference, because it is used only inside this function. The
  // action to open is a plain function pointer, so the lambdas passed for it must not capture
  // anything.
  const auto action = [&](const QString& label, ButtonVariant variant, const QString& icon,
                          const QString& name, bool enabled,
                          void (*open)(VelmorantNavigationPage&)) {
    QPushButton* button = makeButton(variant, label, icon, actions);
    button->setObjectName(name);
    // Set once from the snapshot read for this build; a later change of rights shows only when the
    // tab is built again.
    button->setEnabled(enabled);
    // Page and action are captured by value, since the click comes after the locals are gone. With
    // the button as context, the connection ends when the button is destroyed, and a page that has
    // gone makes the click do nothing.
    QObject::connect(button, &QPushButton::clicked, button, [page, open] {
      if (page) open(*page);
    });
    actionRow->addWidget(button);
  };
  if (expensePart) {
    // Categories and expenses share one right, so these two buttons are enabled or disabled
    // together.
    action(QStringLiteral("Add category"), ButtonVariant::outlined, QStringLiteral("category"),
           QStringLiteral("goldAddExpenseCategoryButton"), expenseSaves,
           [](VelmorantNavigationPage& host) { openGoldExpenseCategoryDialog(host); });
    action(QStringLiteral("Add expense"), ButtonVariant::filled, QStringLiteral("request_quote"),
           QStringLiteral("goldAddExpenseButton"), expenseSaves,
           [](VelmorantNavigationPage& host) { openGoldExpenseDialog(host); });
  }
  if (capitalPart) {
    action(QStringLiteral("Add capital"), ButtonVariant::filled, QStringLiteral("savings"),
           QStringLiteral("goldAddCapitalButton"), capitalSaves,
           [](VelmorantNavigationPage& host) { openGoldCapitalMovementDialog(host); });
  }

  struct CardText {
    const char* title;
    const char* subtitle;
  };
  // The texts are string literals, which live as long as the program, so plain pointers are enough
  // until they become QStrings below. The last choice serves the view with both parts.
  const CardText text =
      mode == GoldExpenseCapitalViewMode::expenses
          ? CardText{"Expense register",
                     "Record shop expenses, organize categories, and keep expense history ready "
                     "for closing reports."}
      : mode == GoldExpenseCapitalViewMode::capital
          ? CardText{"Capital control",
                     "Track opening capital, additions, withdrawals, cash movement and the current "
                     "capital balance."}
          : CardText{"Expenses & capital",
                     "Review expense and capital work in one protected money-control view."};
  // The actions and the body have had no parent until now and are handed to the card here.
  QWidget* card = goldMoneySectionCard(QString::fromUtf8(text.title),
                                       QString::fromUtf8(text.subtitle), actions, body);
  card->setObjectName(QStringLiteral("goldExpenseCapitalCard"));

  // ---- The side summary
  QWidget* rows = column(nullptr, 0);
  if (expensePart) {
    // Uses the counts, the total and the rights worked out at the top and not a second read, so
    // the summary matches the card beside it.
    add(rows, new GoldSummaryRow(QStringLiteral("Categories"), QString::number(categoryCount)));
    add(rows, new GoldSummaryRow(QStringLiteral("Expenses"), QString::number(expenseCount)));
    add(rows, new GoldSummaryRow(QStringLiteral("Expense total"), moneyAmountText(expenseTotal)));
    add(rows, readyRow(QStringLiteral("Expense save"), expenseSaves));
    add(rows, readyRow(QStringLiteral("Category save"), expenseSaves));
  }
  if (capitalPart) {
    // The line is drawn only when expense rows stand above it; in the capital view it would
    // otherwise open the summary.
    if (expensePart) add(rows, new Divider(rows));
    add(rows,
        new GoldSummaryRow(QStringLiteral("Capital movements"), QString::number(movementCount)));
    add(rows, new GoldSummaryRow(QStringLiteral("Current capital"),
                                 currentCapital.value_or(QStringLiteral("Not set"))));
    add(rows, readyRow(QStringLiteral("Capital save"), capitalSaves));
  }
  // The title follows the expense part, so the view with both parts has the expense title as well.
  auto* summary = new SectionCard(
      rows, {.title = expensePart ? QStringLiteral("Expense summary")
                                  : QStringLiteral("Capital summary"),
             .subtitle = {},
             .trailing = nullptr,
             .padding = 14,
             .highlighted = false,
             .denseHeader = true});
  summary->setObjectName(QStringLiteral("goldExpenseCapitalSummary"));

  // The card and the summary are finished before they are joined, and the joined widget is what
  // the caller receives, still without a parent.
  auto* tab = new GoldWorkflowColumns(card, summary);
  tab->setObjectName(QStringLiteral("goldExpenseCapitalTab"));
  return tab;
}

}  // namespace velmorant
