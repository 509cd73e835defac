/*
 * Measures, paints and hit-tests the receipt rows of the sales list. geometryForRow() works out
 * the rectangles of a row, and the row height, painting, hit tests and tooltips all take theirs
 * from it, so they cannot drift apart. It depends on the row's width and the fonts but not on the
 * receipt, which keeps rows of one width equally high. What a row says comes from the model
 * through SaleRow::present(), built anew on each request.
 */
#include "features/sales/sale_row_delegate.h"

#include "features/common/painted_row_list.h"
#include "features/sales/sales_list.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace velmorant {
namespace {

constexpr int kCardPadH = 10;  // as the column header, so the columns line up
constexpr int kCardPadV = 8;
constexpr int kWideGap = 8;
constexpr int kStackGap = 8;
// The height in the wide layout; stacked rows add 2 to it.
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 4;
constexpr int kButtonLineGap = 2;
constexpr int kButtonPad = 6;
constexpr int kIcon = 14;
constexpr double kCardRadius = 10;

constexpr QRgb kSelectedFill = 0xFFEAF6EE;
constexpr QRgb kSelectedBorder = 0xFF8CC7A2;

// The fonts and line heights that measuring and painting share. Both must use these, or text would
// no longer fit the rectangles reserved for it.
struct RowType {
  QFont label;
  QFont meta;
  QFont status;
  QFont statusStrong;
  QFont total;
  QFont button;
  int labelLine = 18;
  int line = 17;

  // Filled on the first call and kept for the life of the program, so the application's fonts must
  // be ready by then, and later font changes are not picked up.
  static const RowType& get() {
    static const RowType type = [] {
      RowType t;
      t.label = AppTypography::style(TypeRole::titleSmall).withWeight(700).font();
      t.meta = AppTypography::style(TypeRole::bodySmall).withSize(11.5).font();
      t.status = AppTypography::style(TypeRole::labelSmall).withWeight(600).font();
      t.statusStrong = AppTypography::style(TypeRole::labelSmall).withWeight(800).font();
      t.total = AppTypography::style(TypeRole::labelLarge).withWeight(800).font();
      t.button = AppTypography::style(TypeRole::labelMedium).font();
      t.labelLine = static_cast<int>(std::ceil(QFontMetricsF(t.label).lineSpacing())) + 1;
      int line = 16;
      for (const QFont* font : {&t.meta, &t.status, &t.statusStrong}) {
        line = std::max(line, static_cast<int>(std::ceil(QFontMetricsF(*font).lineSpacing())));
      }
      // The tallest of the three small fonts, but at least 16, plus one pixel. Line spacings of
      // 14.2, 15.1 and 15.6 round up to at most 16, which gives 17.
      t.line = line + 1;
      // The receipt label and the total both use this height for their first line, so it has to
      // fit the taller of the two fonts.
      t.labelLine = std::max(t.labelLine,
                             static_cast<int>(std::ceil(QFontMetricsF(t.total).lineSpacing())) + 1);
      return t;
    }();
    return type;
  }
};

int buttonWidth(const QString& label) {
  // The fixed parts add up to 6 + 14 + 4 + 6 = 30, so a label 40 wide makes a button of 70. The
  // painting code uses the same offsets for icon and text.
  return kButtonPad + kIcon + 4 + paintedRowTextWidth(RowType::get().button, label) + kButtonPad;
}

// One label line, then the items and time, then the notes. The line counts here and in the next
// two functions must match what paint() draws.
int receiptHeight() { return RowType::get().labelLine + 2 * RowType::get().line; }
int statusHeight() { return 3 * RowType::get().line; }
int amountHeight() { return RowType::get().labelLine + RowType::get().line; }

// Lays items of the given widths out in lines of `width`, aligned to the
// end of each line, `gap` apart and `lineGap` between lines.
std::vector<QRect> flowToEnd(const std::vector<int>& widths, int height, const QPoint& origin,
                             int width, int gap, int lineGap) {
  // The first pass breaks the items into lines, the second places them. Widths of 60, 70 and 80 in
  // a width of 160 with a gap of 4 put the first two on one line (134 wide, starting at 26) and
  // the third on the next, starting at 80. The rectangles come back in the order of the widths,
  // which callers rely on when they index them.
  std::vector<std::vector<int>> lines(1);
  int x = 0;
  for (int itemWidth : widths) {
    // An item wider than the line is cut to the line's width, so it never sticks out.
    const int w = std::min(itemWidth, width);
    if (x > 0 && x + w > width) {
      lines.emplace_back();
      x = 0;
    }
    lines.back().push_back(w);
    x += w + gap;
  }
  std::vector<QRect> rects;
  int y = origin.y();
  for (const std::vector<int>& line : lines) {
    // Starts at minus one gap because the loop adds a gap for every item, one more than there are
    // spaces between them.
    int lineWidth = -gap;
    for (int w : line) lineWidth += w + gap;
    int left = origin.x() + width - lineWidth;
    for (int w : line) {
      rects.emplace_back(left, y, w, height);
      left += w + gap;
    }
    y += height + lineGap;
  }
  return rects;
}

QRect boundsOf(const std::vector<QRect>& rects) {
  // Uniting with a null rectangle gives the other one, so the start value adds nothing, and an
  // empty list ends with height 0.
  QRect bounds;
  for (const QRect& rect : rects) bounds = bounds.united(rect);
  return bounds;
}

std::vector<int> actionWidths(const SaleRowView& view) {
  // The widths for the labels this row really shows, used for painting; the slots themselves come
  // from the widest labels.
  return {buttonWidth(view.open.label), buttonWidth(view.reprint.label),
          buttonWidth(view.refund.label)};
}

// The widest action labels a row can have, so every row of a list is as
// high as the others.
std::vector<int> widestActionWidths() {
  return {buttonWidth(QStringLiteral("Open")), buttonWidth(QStringLiteral("Reprint")),
          buttonWidth(QStringLiteral("Reversed"))};
}

void drawText(QPainter& painter, const QRect& box, const QString& text, const QFont& font,
              const QColor& color, Qt::Alignment align = Qt::AlignLeft) {
  const QFontMetrics metrics(font);
  painter.setFont(font);
  painter.setPen(color);
  // The text is cut with an ellipsis to the width of the box, and a negative width counts as zero.
  painter.drawText(box, align | Qt::AlignVCenter,
                   metrics.elidedText(text, Qt::ElideRight, std::max(0, box.width())));
}

// A status in its tone's colour after its icon or a dot; gives its width.
int drawStatus(QPainter& painter, const QRect& box, const SaleStatusText& status, bool strong) {
  const QColor color = argb(StatusPalette::of(status.tone).foreground);
  int x = box.left();
  if (!status.icon.isEmpty()) {
    AppIcons::paint(painter, QRectF(x, box.top() + (box.height() - kIcon) / 2.0, kIcon, kIcon),
                    status.icon, color);
    // The text starts 18 pixels in after an icon (14 + 4) and 11 after a dot (6 + 5).
    x += kIcon + 4;
  } else {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(x + 1, box.top() + (box.height() - 6) / 2.0, 6, 6));
    painter.restore();
    x += 6 + 5;
  }
  const QFont& font = strong ? RowType::get().statusStrong : RowType::get().status;
  // QRect::right() is the last pixel inside, so one is added to get the edge just past it.
  const int room = std::max(0, box.right() + 1 - x);
  drawText(painter, QRect(x, box.top(), room, box.height()), status.text, font, color);
  // The marker plus the text as far as it fits, so the caller can place the next item after it. A
  // text of 50 behind an icon gives 68, or less when the room is smaller.
  return x - box.left() + std::min(room, paintedRowTextWidth(font, status.text));
}

}  // namespace

QRect SaleRowGeometry::rectOf(SaleRowPart part) const {
  switch (part) {
    case SaleRowPart::card:
      return card;
    case SaleRowPart::receipt:
      return receipt;
    case SaleRowPart::status:
      return status;
    case SaleRowPart::amount:
      return amount;
    case SaleRowPart::metadataWrap:
      return metadataWrap;
    case SaleRowPart::actions:
      return actions;
    case SaleRowPart::open:
      return open;
    case SaleRowPart::reprint:
      return reprint;
    case SaleRowPart::refund:
      return refund;
    case SaleRowPart::none:
      break;
  }
  // An empty rectangle for no part. The metadata area is also empty in the wide layout, which
  // never sets it.
  return {};
}

SaleRowDelegate::SaleRowDelegate(const SalesListModel& model, QObject* parent)
    : PaintedRowDelegate(parent), m_model(model) {}

int SaleRowDelegate::stackedCellWidth(int contentWidth) {
  // Below 430 a cell takes the full width, so the status and amount go under each other. From
  // there on it is half the width less 4, half of the gap between the two: 500 gives 246, and 2 *
  // 246 + 8 fills the 500 exactly. At 800 the upper limit holds it at 360.
  if (contentWidth < 430) return std::max(1, contentWidth);
  return std::clamp(contentWidth / 2 - 4, 180, 360);
}

int SaleRowDelegate::itemHeightFor(int rowWidth) const {
  // The height of 10000 is a placeholder, as the geometry never reads the height it is given. The
  // row gap is added below the card, so the item is taller than what is painted.
  return geometryForRow(QRect(0, 0, std::max(1, rowWidth), 10000)).card.height() + kRowGap;
}

SaleRowGeometry SaleRowDelegate::geometryFor(const QRect& itemRect) const {
  // Limits the width to rowWidth(), so an item rectangle that is wider does not stretch the card.
  return geometryForRow(QRect(itemRect.topLeft(),
                              QSize(std::min(itemRect.width(), rowWidth()), itemRect.height())));
}

// Places the parts from top to bottom and derives the card's height from the result. The wide
// layout has four columns side by side; the other stacks receipt, status with amount, and buttons.
SaleRowGeometry SaleRowDelegate::geometryForRow(const QRect& itemRect) const {
  SaleRowGeometry g;
  g.wide = isWideRow(itemRect.width());
  const QRect content = itemRect.adjusted(kCardPadH, kCardPadV, -kCardPadH, 0);
  const int width = std::max(1, content.width());
  const int top = content.top();
  std::vector<QRect> buttons;
  if (g.wide) {
    // 11 is the sum of the weights below and must change with them; three gaps lie between the
    // four cells. A width of 684 leaves 660, so a unit is 60, and the cells are 300, 120, 120 and
    // 120 wide, starting at 0, 308, 436 and 564.
    const double unit = (width - 3 * kWideGap) / 11.0;
    const std::array<int, 4> weights = {5, 2, 2, 2};
    std::array<QRect*, 4> cells = {&g.receipt, &g.status, &g.amount, &g.actions};
    int sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
      // Rounds the running sum and not each cell's width, so rounding errors do not add up and the
      // last cell ends at the content's right edge.
      const int left =
          content.left() + static_cast<int>(std::lround(sum * unit)) + static_cast<int>(i) * kWideGap;
      sum += weights[i];
      const int right =
          content.left() + static_cast<int>(std::lround(sum * unit)) + static_cast<int>(i) * kWideGap;
      *cells[i] = QRect(left, top, std::max(1, right - left), 0);
    }
    // Needs the position and width of the actions cell, so it comes after the loop. The cells have
    // no height until the buttons show how many lines they take, since they may wrap in a narrow
    // cell.
    buttons = flowToEnd(widestActionWidths(), kButtonHeight, g.actions.topLeft(),
                        g.actions.width(), kButtonGap, kButtonLineGap);
    const int actionsHeight = boundsOf(buttons).height();
    const int height = std::max({receiptHeight(), statusHeight(), amountHeight(), actionsHeight});
    for (QRect* cell : cells) cell->setHeight(height);
  } else {
    g.receipt = QRect(content.left(), top, width, receiptHeight());
    const int cell = stackedCellWidth(width);
    // bottom() is the last row of pixels inside, so one is added before the gap.
    const int wrapTop = g.receipt.bottom() + 1 + kStackGap;
    const int cellHeight = statusHeight();
    // True when two cells and the gap fit side by side. In a full-width cell, as below 430, it is
    // always false.
    if (2 * cell + kStackGap <= width) {
      g.status = QRect(content.left(), wrapTop, cell, cellHeight);
      g.amount = QRect(content.left() + cell + kStackGap, wrapTop, cell, cellHeight);
    } else {
      g.status = QRect(content.left(), wrapTop, cell, cellHeight);
      g.amount = QRect(content.left(), wrapTop + cellHeight + kStackGap, cell, amountHeight());
    }
    g.metadataWrap = g.status.united(g.amount);
    // The cells may stop short of the right edge: at a width of 800 they cover 360 + 8 + 360 =
    // 728, but the area is still 800 wide.
    g.metadataWrap.setWidth(width);
    const QPoint origin(content.left(), g.metadataWrap.bottom() + 1 + kStackGap);
    // Stacked buttons are 26 high and stand 8 apart, against 24 and 4 in the wide layout.
    buttons = flowToEnd(widestActionWidths(), kButtonHeight + 2, origin, width, kStackGap,
                        kButtonGap);
    g.actions = QRect(content.left(), origin.y(), width, boundsOf(buttons).height());
  }
  // The indexes follow the order in widestActionWidths(): open, reprint, refund.
  g.open = buttons[0];
  g.reprint = buttons[1];
  g.refund = buttons[2];
  const int bottom = std::max(g.actions.bottom(), g.receipt.bottom());
  // The card ends one vertical padding below its lowest part, whatever the height of the item
  // rectangle.
  g.card = QRect(itemRect.left(), itemRect.top(), itemRect.width(),
                 bottom + 1 + kCardPadV - itemRect.top());
  return g;
}

SaleRowPart SaleRowDelegate::partAt(const QRect& itemRect, const QPoint& point) const {
  const SaleRowGeometry g = geometryFor(itemRect);
  // The gap under a card belongs to the item but not to the card, so a point there hits nothing.
  if (!g.card.contains(point)) return SaleRowPart::none;
  // The buttons lie inside the card and have to be tested first. The whole slot counts, which can
  // reach further left than the painted button when its label is shorter than the widest one.
  for (SaleRowPart part : {SaleRowPart::open, SaleRowPart::reprint, SaleRowPart::refund}) {
    if (g.rectOf(part).contains(point)) return part;
  }
  return SaleRowPart::card;
}

SaleRowView SaleRowDelegate::viewFor(const QModelIndex& index) const {
  return SaleRow::present(m_model.rowInput(index.row()));
}

// A button is active when its action is enabled, so a busy list turns off all three while the card
// itself stays active.
bool SaleRowDelegate::isPartActive(const QModelIndex& index, SaleRowPart part) const {
  const SaleRowView view = viewFor(index);
  switch (part) {
    case SaleRowPart::open:
      return view.open.enabled;
    case SaleRowPart::reprint:
      return view.reprint.enabled;
    case SaleRowPart::refund:
      return view.refund.enabled;
    case SaleRowPart::none:
      return false;
    default:
      return true;
  }
}

void SaleRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  // Guards viewFor(), which would otherwise ask the model for a row it does not have.
  if (!index.isValid() || index.row() >= m_model.rowCount()) return;
  const SaleRowView view = viewFor(index);
  const SaleRowGeometry g = geometryFor(option.rect);
  const RowType& t = RowType::get();
  const bool hovered = pointer().isOverRow(index);
  const bool focused = (option.state & QStyle::State_HasFocus) != 0;

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  const QColor fill = argb(view.selected ? kSelectedFill : AppColors::white);
  const QColor border = argb(view.selected ? kSelectedBorder
                             : hovered     ? AppColors::outline
                                           : AppColors::line);
  paintRoundedBox(*painter, QRectF(g.card), kCardRadius, fill, border, 1.0);
  // The ring goes around the card while no button has the focus; otherwise the loop below draws it
  // around that button.
  if (focused && focusedPart() == SaleRowPart::none)
    drawPaintedRowFocusRing(*painter, g.card, kCardRadius);

  // Receipt.
  const QRect r = g.receipt;
  drawText(*painter, QRect(r.left(), r.top(), r.width(), t.labelLine), view.receiptLabel, t.label,
           argb(AppColors::ink));
  drawText(*painter, QRect(r.left(), r.top() + t.labelLine, r.width(), t.line), view.itemsAndTime,
           t.meta, argb(AppColors::strongSecondaryText));
  int x = r.left();
  const int notesTop = r.top() + t.labelLine + t.line;
  for (const SaleStatusText& note : view.notes) {
    // Each note may use all the room left on the line, and the next starts 10 pixels after it.
    // With less than 40 left, the remaining notes are dropped.
    const int room = r.right() + 1 - x;
    if (room < 40) break;
    x += drawStatus(*painter, QRect(x, notesTop, room, t.line), note, false) + 10;
  }

  // Status.
  const QRect s = g.status;
  // The receipt's own status comes first and in the heavier font, then payment and sync, one line
  // each.
  drawStatus(*painter, QRect(s.left(), s.top(), s.width(), t.line), view.status, true);
  drawStatus(*painter, QRect(s.left(), s.top() + t.line, s.width(), t.line), view.payment, false);
  drawStatus(*painter, QRect(s.left(), s.top() + 2 * t.line, s.width(), t.line), view.sync, false);

  // Amount.
  const QRect a = g.amount;
  drawText(*painter, QRect(a.left(), a.top(), a.width(), t.labelLine), view.totalText, t.total,
           argb(AppColors::ink));
  drawText(*painter, QRect(a.left(), a.top() + t.labelLine, a.width(), t.line), view.amountNote,
           t.meta, argb(AppColors::mutedText));

  // Actions.
  const std::array<std::pair<SaleRowPart, const SaleRowAction*>, 3> buttons = {
      std::pair{SaleRowPart::open, &view.open}, std::pair{SaleRowPart::reprint, &view.reprint},
      std::pair{SaleRowPart::refund, &view.refund}};
  const std::vector<int> widths = actionWidths(view);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const auto& [part, action] = buttons[i];
    // The button keeps the right end of its slot, as wide as its own label.
    QRect box = g.rectOf(part);
    // setLeft() moves the left edge and keeps the right one. A slot from 100 to 179 with a label
    // width of 70 becomes 110 to 179.
    box.setLeft(box.right() + 1 - std::min(box.width(), widths[i]));
    const bool enabled = action->enabled;
    // A disabled button ignores the pointer and so never shows the hover or pressed fill.
    const bool over = enabled && pointer().isOver(index, part);
    const bool down = enabled && pointer().isDown(index, part);
    QColor buttonFill = over ? argb(AppColors::tintGreen) : QColor(Qt::transparent);
    // Comes after the hover fill, so a press wins when both apply.
    if (down) buttonFill = argb(AppColors::softGreen);
    paintRoundedBox(*painter, QRectF(box), 7, buttonFill, QColor(Qt::transparent), 0.0);
    QColor ink = argb(AppColors::deepGreen);
    if (!enabled) ink = argb(AppColors::mutedText);
    if (!enabled) ink.setAlphaF(0.6f);
    AppIcons::paint(*painter,
                    QRectF(box.left() + kButtonPad, box.top() + (box.height() - kIcon) / 2.0,
                           kIcon, kIcon),
                    action->icon, ink);
    drawText(*painter, box.adjusted(kButtonPad + kIcon + 4, 0, 0, 0), action->label, t.button, ink);
    // The ring is 2 pixels larger on each side, so its radius is the button's 7 plus 2.
    if (focused && focusedPart() == part)
      drawPaintedRowFocusRing(*painter, box.adjusted(-2, -2, 2, 2), 9);
  }
  painter->restore();
}

SaleRowPart SaleRowDelegate::pointedPart(const QRect& itemRect, const QPoint& point) const {
  return partAt(itemRect, point);
}

void SaleRowDelegate::reportActivated(const QModelIndex& index, SaleRowPart part) {
  Q_EMIT partActivated(index, part);
}

std::pair<QString, QRect> SaleRowDelegate::tipFor(const QStyleOptionViewItem& option,
                                                  const QModelIndex& index,
                                                  SaleRowPart part) const {
  const SaleRowView row = viewFor(index);
  // Stays empty for parts other than the three buttons. A disabled button still has its tooltip,
  // which is how a reversed receipt explains why the button does nothing.
  QString tip;
  if (part == SaleRowPart::open) tip = row.open.tooltip;
  if (part == SaleRowPart::reprint) tip = row.reprint.tooltip;
  if (part == SaleRowPart::refund) tip = row.refund.tooltip;
  return {tip, geometryFor(option.rect).rectOf(part)};
}

}  // namespace velmorant
