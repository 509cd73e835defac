/*
 * Turns one page of saved gold records into the history tab: a main card with status badges,
 * search field and record list, beside a summary card. Each build of the tab reads a fresh page
 * from the controller for the current search text, and the screen keeps that page and counts its
 * rows by kind. A row opens its entry from its button, from a click on its body or from the list's
 * own activation signal. These routes end in the one callback that the tab builder supplies, which
 * opens the detail dialog over the navigation page.
 */
#include "features/gold/gold_history_tab.h"

#include "common/money_formatters.h"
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
#include "features/gold/gold_history_dialogs.h"
#include "features/gold/velmorant_navigation_page.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <memory>

namespace velmorant {
namespace {

// A missing text, an empty one and one of spaces alone all come out as the em dash, so a figure in
// the strip is never left blank. Other text loses its outer spaces.
QString trimmedOrDash(const std::optional<QString>& text) {
  const QString trimmed = text.value_or(QString()).trimmed();
  return trimmed.isEmpty() ? QStringLiteral("\u2014") : trimmed;
}

// The word must bring its own trailing space, since the number is appended directly: "Buying "
// with 3 reads "Buying 3". A count of zero keeps its badge but drops to the neutral tone, so the
// strip has the same five badges on every build.
StatusBadge* countBadge(const QString& word, int count, const QString& icon) {
  return new StatusBadge(word + QString::number(count),
                         count > 0 ? StatusTone::info : StatusTone::neutral, icon);
}

// Mixes two scopes. "Matching rows" is the page's total for the search, while the kind figures
// count only the rows loaded into this page. With 120 matches and 75 rows loaded, the five kinds
// add up to 75, not 120.
QWidget* summaryPanel(const GoldTransactionHistoryPage& page, const GoldHistoryKindCounts& counts) {
  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const auto add = [column](const QString& label, const QString& value, const QString& icon = {},
                            StatusTone tone = StatusTone::neutral) {
    column->addWidget(new GoldSummaryRow(label, value, icon, tone));
  };
  add(QStringLiteral("Matching rows"), QString::number(page.totalCount));
  add(QStringLiteral("Buying"), QString::number(counts.buying));
  add(QStringLiteral("Selling"), QString::number(counts.selling));
  add(QStringLiteral("Payments"), QString::number(counts.accountMovements));
  add(QStringLiteral("Expenses"), QString::number(counts.expenses));
  add(QStringLiteral("Capital"), QString::number(counts.capital));
  column->addSpacing(4);
  column->addWidget(new Divider);
  column->addSpacing(4);
  if (page.hasMore) {
    add(QStringLiteral("List state"), QStringLiteral("More available"),
        QStringLiteral("more_horiz"), StatusTone::success);
  } else {
    add(QStringLiteral("List state"), QStringLiteral("End of list"), QStringLiteral("check"),
        StatusTone::success);
  }
  // The same check picks the info band's wording and the tone of the "matching" badge in the
  // screen's constructor, so the three change together.
  if (page.performanceCheck.exceedsBudget()) {
    add(QStringLiteral("Search pressure"), QStringLiteral("Refine search"),
        QStringLiteral("filter_list"), StatusTone::warning);
  } else {
    add(QStringLiteral("Search pressure"), QStringLiteral("Normal"), QStringLiteral("check"),
        StatusTone::success);
  }
  SectionCardOptions options;
  options.title = QStringLiteral("History summary");
  options.padding = 14;
  options.denseHeader = true;
  auto* card = new SectionCard(rows, options);
  card->setObjectName(QStringLiteral("goldHistorySummaryPanel"));
  return card;
}

}  // namespace

// ---- Rules ---------------------------------------------------------------------------------

GoldHistoryKindCounts goldHistoryKindCounts(const std::vector<GoldTransactionHistoryEntry>& rows) {
  GoldHistoryKindCounts counts;
  for (const GoldTransactionHistoryEntry& entry : rows) {
    // The switch has no default, which lets a compiler warn when a new kind has no case here. A
    // kind without a case would be skipped without a sign, and the five counts would then add up
    // to less than the number of rows.
    switch (entry.kind) {
      case GoldTransactionHistoryEntryKind::buying:
        ++counts.buying;
        break;
      case GoldTransactionHistoryEntryKind::selling:
        ++counts.selling;
        break;
      case GoldTransactionHistoryEntryKind::accountMovement:
        ++counts.accountMovements;
        break;
      case GoldTransactionHistoryEntryKind::expense:
        ++counts.expenses;
        break;
      case GoldTransactionHistoryEntryKind::capitalMovement:
        ++counts.capital;
        break;
    }
  }
  return counts;
}

// The quick count strip repeats these glyph names as literals, so a changed glyph has to be
// changed there too for the rows and the strip to match.
QString goldHistoryKindIcon(GoldTransactionHistoryEntryKind kind) {
  switch (kind) {
    case GoldTransactionHistoryEntryKind::buying:
      return QStringLiteral("scale");
    case GoldTransactionHistoryEntryKind::selling:
      return QStringLiteral("storefront");
    case GoldTransactionHistoryEntryKind::accountMovement:
      return QStringLiteral("wallet");
    case GoldTransactionHistoryEntryKind::expense:
      return QStringLiteral("request_quote");
    case GoldTransactionHistoryEntryKind::capitalMovement:
      // Capital leaves the switch and takes the return below it, which also gives the function a
      // result on every path. A kind with no case of its own would get the same glyph.
      break;
  }
  return QStringLiteral("savings");
}

QString goldHistoryKindWords(GoldTransactionHistoryEntryKind kind) {
  switch (kind) {
    case GoldTransactionHistoryEntryKind::buying:
      return QStringLiteral("Gold bought");
    case GoldTransactionHistoryEntryKind::selling:
      return QStringLiteral("Gold sold");
    case GoldTransactionHistoryEntryKind::accountMovement:
      return QStringLiteral("Payment");
    case GoldTransactionHistoryEntryKind::expense:
      return QStringLiteral("Expense");
    case GoldTransactionHistoryEntryKind::capitalMovement:
      break;
  }
  // Reached by capital movements through their break. A new kind without a case would be labelled
  // as one too, so add its words above.
  return QStringLiteral("Capital movement");
}

QString goldHistoryPartyKindText(const GoldTransactionHistoryEntry& entry) {
  // Has to come first, because the comparison below reads the optional's value. Past this point
  // anything other than a customer is called a supplier.
  if (!entry.partyKind) return QStringLiteral("business");
  return *entry.partyKind == GoldAccountMovementPartyKind::customer ? QStringLiteral("customer")
                                                                     : QStringLiteral("supplier");
}

QString goldHistoryTileLine(const GoldTransactionHistoryEntry& entry) {
  QStringList parts{goldHistoryKindWords(entry.kind), entry.eventDateText};
  // A missing mode and a blank one both become empty here, so the line never ends in a dangling
  // bullet. A buy with mode " Cash " gives "Gold bought", the date and "Cash"; with no mode it
  // stops after the date.
  const QString mode = entry.paymentMode.value_or(QString()).trimmed();
  if (!mode.isEmpty()) parts << mode;
  return parts.join(QStringLiteral(" \u2022 "));
}

// ---- The row ---------------------------------------------------------------------------------

GoldPartyHistoryTile::GoldPartyHistoryTile(const GoldTransactionHistoryEntry& entry,
                                           std::function<void()> open, QWidget* parent)
    : QWidget(parent), m_openEntry(std::move(open)) {
  setObjectName(QStringLiteral("goldPartyHistoryTile"));
  setCursor(Qt::PointingHandCursor);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 8);
  column->setSpacing(8);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(12);
  IconTileLook look;
  look.size = 38;
  look.iconSize = 20;
  heading->addWidget(new IconTile(goldHistoryKindIcon(entry.kind), look), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  auto* title = new ElidedLabel(entry.displayName,
                                AppTypography::style(TypeRole::titleSmall).withWeight(700), this);
  title->setObjectName(QStringLiteral("goldHistoryTileTitle"));
  // The title alone has a stretch factor, so it takes the width the pills leave, and a long name
  // is cut with an ellipsis rather than pushing the pills out of the row.
  titleRow->addWidget(title, 1);
  // The code pill is optional and comes first, so m_pills holds three pills with a code and two
  // without. Code that reads pills() by position has to allow for that shift; the last pill is the
  // entry kind either way.
  const QString code = entry.partyCode.trimmed();
  if (!code.isEmpty()) {
    m_pills << goldInlinePill(code, QStringLiteral("tag"), StatusTone::neutral);
  }
  m_pills << goldInlinePill(goldHistoryPartyKindText(entry), {}, StatusTone::neutral)
          << goldInlinePill(goldTransactionHistoryEntryKindDisplayName(entry.kind), {},
                            StatusTone::success);
  for (StatusBadge* pill : m_pills) titleRow->addWidget(pill);
  texts->addLayout(titleRow);
  auto* line = new ElidedLabel(
      goldHistoryTileLine(entry),
      AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), this);
  line->setObjectName(QStringLiteral("goldHistoryTileLine"));
  texts->addWidget(line);
  heading->addLayout(texts, 1);
  // The column is already installed on the tile, so adding the heading here makes the icon and the
  // pills, built without a parent, children of the tile. From then on the tile owns the widgets
  // m_pills points to.
  column->addLayout(heading);

  column->addWidget(new GoldRecordStatStrip(
      {{QStringLiteral("Amount"), moneyAmountText(entry.amount)},
       {QStringLiteral("Paid/received"), moneyAmountText(entry.transferOrPaymentAmount)},
       {QStringLiteral("Balance"), moneyAmountText(entry.balanceAfter)},
       {QStringLiteral("Reference"), trimmedOrDash(entry.reference)}},
      this));

  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  m_open = makeButton(ButtonVariant::text, QStringLiteral("Open details"),
                      QStringLiteral("arrow_forward"), this);
  m_open->setObjectName(QStringLiteral("goldHistoryOpenDetails"));
  connect(m_open, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function throws, so a tile built without a callback simply does
    // nothing when clicked. The mouse handler below makes the same test.
    if (m_openEntry) m_openEntry();
  });
  actions->addWidget(m_open);
  column->addLayout(actions);
  // Takes up spare height at the bottom, so the heading, figures and button stay together at the
  // top when the tile is given more height than they need.
  column->addStretch(1);
}

void GoldPartyHistoryTile::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // The position test drops a press that began on the tile but was released outside it, which Qt
  // still delivers here because the pressed widget holds the mouse. A left click on "Open details"
  // is accepted by the button and does not reach this handler, so it opens the entry through the
  // clicked signal alone.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      m_openEntry) {
    m_openEntry();
  }
}

void GoldPartyHistoryTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The half-pixel inset keeps the one-wide border inside the widget. On a tile 300 wide the
  // outline runs from 0.5 to 299.5, so the stroke covers the outermost pixels instead of being
  // half clipped.
  paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14,
                  argb(AppColors::white), argb(AppColors::line), 1.0);
}

// ---- The screen ------------------------------------------------------------------------------

GoldTransactionHistoryScreen::GoldTransactionHistoryScreen(GoldTransactionHistoryPage page,
                                                           SearchInput* search,
                                                           GoldScrollMemory* memory,
                                                           OpenEntry openEntry, QWidget* parent)
    : QWidget(parent), m_page(std::move(page)) {
  setObjectName(QStringLiteral("goldTransactionHistoryScreen"));
  // From here on read m_page, not the page parameter, whose contents were moved into the member by
  // the initializer.
  const bool manyRecords = m_page.performanceCheck.exceedsBudget();
  // Counted once and passed to both the quick strip and the side summary, so the two cannot
  // disagree.
  const GoldHistoryKindCounts counts = goldHistoryKindCounts(m_page.rows);
  const int shown = static_cast<int>(m_page.rows.size());

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  // Only the "visible" badge and the one after it follow the page's data; the other three are
  // fixed text shown on every build.
  column->addWidget(goldBadgeRow(
      {new StatusBadge(QStringLiteral("Receipts ready"), StatusTone::success,
                       QStringLiteral("receipt")),
       new StatusBadge(QStringLiteral("Corrections guarded"), StatusTone::warning,
                       QStringLiteral("rule_folder")),
       new StatusBadge(QString::number(shown) + QStringLiteral(" visible"), StatusTone::neutral),
       m_page.hasMore ? new StatusBadge(QStringLiteral("More available"), StatusTone::neutral,
                                        QStringLiteral("more_horiz"))
                      : new StatusBadge(QStringLiteral("All loaded"), StatusTone::neutral,
                                        QStringLiteral("check")),
       new StatusBadge(QStringLiteral("Review mode"), StatusTone::neutral,
                       QStringLiteral("visibility"))}));
  column->addWidget(new GoldWorkflowInfoBand(
      QStringLiteral("History review flow"),
      manyRecords
          ? QStringLiteral("Many records were found. Use search to narrow the history list, then "
                           "open one record to preview a receipt, request a reprint, or begin a "
                           "controlled correction or reversal.")
          : QStringLiteral("Search saved transactions, open one record for receipt preview or "
                           "reprint, and use the controlled correction path only when needed."),
      QStringLiteral("info")));
  QWidget* quick =
      goldBadgeRow({countBadge(QStringLiteral("Buying "), counts.buying, QStringLiteral("scale")),
                    countBadge(QStringLiteral("Selling "), counts.selling,
                               QStringLiteral("storefront")),
                    countBadge(QStringLiteral("Payments "), counts.accountMovements,
                               QStringLiteral("wallet")),
                    countBadge(QStringLiteral("Expenses "), counts.expenses,
                               QStringLiteral("request_quote")),
                    countBadge(QStringLiteral("Capital "), counts.capital,
                               QStringLiteral("savings"))});
  quick->setObjectName(QStringLiteral("gold_transaction_history_quick_counts_strip"));
  column->addWidget(quick);
  // A null search leaves the field out. Otherwise the layout makes it a child of this body, so it
  // is deleted with the screen unless it is given another parent first.
  if (search != nullptr) column->addWidget(search);

  if (m_page.rows.empty()) {
    auto* empty = new EmptyStateView(
        QStringLiteral("manage_search"), QStringLiteral("No transactions yet"),
        QStringLiteral("Buying, selling, payment, expense and capital records will appear here "
                       "after they are saved."));
    empty->setObjectName(QStringLiteral("goldHistoryEmptyState"));
    column->addWidget(empty);
  } else {
    // One copy of the rows, shared by the tile builder and the activation handler below. Both hold
    // it by shared pointer, so neither depends on the lifetime of this constructor's locals or on
    // m_page.
    const auto rows =
        std::make_shared<const std::vector<GoldTransactionHistoryEntry>>(m_page.rows);
    m_list = new GoldBoundedRecordList(
        {.label = QStringLiteral("Transaction rows"),
         .estimatedTileHeight = GoldPartyHistoryTile::kHeight,
         .fillPageHeight = true},
        shown,
        [rows, openEntry](int index, QWidget* parent) -> QWidget* {
          const GoldTransactionHistoryEntry& entry = rows->at(static_cast<std::size_t>(index));
          // The inner lambda captures the entry by value, even though the name is a reference, so
          // each tile carries its own copy to open. The parent passed on is the builder's
          // parameter, which hides the constructor's parent of the same name.
          return new GoldPartyHistoryTile(
              entry,
              [openEntry, entry] {
                if (openEntry) openEntry(entry);
              },
              parent);
        },
        memory);
    m_list->setObjectName(QStringLiteral("goldTransactionHistoryList"));
    connect(m_list->view(), &GoldRecordListView::activated, this, [rows, openEntry](int index) {
      // The lower bound is tested before the cast, since -1 as a size_t would be a huge index and
      // at() would throw. An index outside the rows is ignored.
      if (openEntry && index >= 0 && index < static_cast<int>(rows->size())) {
        openEntry(rows->at(static_cast<std::size_t>(index)));
      }
    });
    column->addWidget(m_list);
  }

  m_matching = new StatusBadge(QString::number(m_page.totalCount) + QStringLiteral(" matching"),
                               manyRecords ? StatusTone::warning : StatusTone::success,
                               QStringLiteral("manage_search"));
  m_matching->setObjectName(QStringLiteral("goldHistoryMatchingBadge"));
  auto* card = new SectionCard(
      body, {.title = QStringLiteral("Transaction history"),
             .subtitle = QStringLiteral("Search saved buying, selling, payment, expense and capital "
                                        "work, then open a record for receipt review or "
                                        "controlled correction."),
             .trailing = m_matching});
  card->setObjectName(QStringLiteral("goldTransactionHistoryCard"));
  // As tall as its content at the width it gets: a card of the wrap-around
  // rows is taller when narrow than its size hint says.
  card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The top alignment leaves spare height below the columns instead of stretching the two cards to
  // fill the tab.
  layout->addWidget(new GoldWorkflowColumns(card, summaryPanel(m_page, counts)), 0, Qt::AlignTop);
}

// The page is captured by reference in the open callback, so it must outlive the screen returned
// here. The entry handed to that callback comes from the rows read in this build, not from a new
// read.
QWidget* buildGoldTransactionHistoryTab(GoldTabContext& context) {
  VelmorantNavigationPage& page = context.page();
  GoldTransactionHistoryPage history = context.controller().buildGoldTransactionHistoryPage(
      context.searchText(GoldSearchArea::transactionHistory));
  SearchInput* search = context.searchField(
      GoldSearchArea::transactionHistory,
      QStringLiteral("Search by customer, supplier, code, receipt, payment method, note or amount"),
      QStringLiteral("gold_transaction_history_search_field"));
  // No name, code or note is longer; a pasted page of text is cut here
  // rather than searched for on every key.
  search->setMaxLength(kGoldHistorySearchMaxLength);
  return new GoldTransactionHistoryScreen(
      std::move(history), search, &context.scrollMemory(),
      [&page](const GoldTransactionHistoryEntry& entry) {
        // The returned dialog pointer is not needed: the opener hosts the dialog on the page, and
        // on a controller failure it shows the message itself and returns null.
        openGoldTransactionHistoryDetail(page, entry);
      });
}

}  // namespace velmorant
