/*
 * Shows six stock figures as small painted cards, side by side when there is room and otherwise in
 * lines of two or three. The counts are first turned into a fixed, ordered list of label, value,
 * icon and tone, and the strip creates one card per entry. A layout factory handed to the
 * breakpoint box then arranges those same cards in either form. Later counts go through the same
 * list and reach the cards by position, so neither cards nor layouts are rebuilt on a refresh.
 */
#include "features/stock/stock_summary_strip.h"

#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace velmorant {
namespace {

// Both the height a card hints and the height of a line in the wrap, so the two forms show cards
// equally high.
constexpr int kHeight = 64;
constexpr int kIconTile = 32;
constexpr int kLineGap = 8;
constexpr int kWrapGap = 4;

TypeStyle summaryLabelStyle() {
  return AppTypography::style(TypeRole::bodySmall).withSize(11.5).withColor(AppColors::mutedText);
}
TypeStyle summaryValueStyle() {
  return AppTypography::style(TypeRole::titleLarge).withSize(19).withWeight(800);
}

// A count of zero is good news here: 0 gives success, while 3 gives the tone passed in.
StatusTone attentionTone(std::int64_t count, StatusTone whenAny) {
  return count > 0 ? whenAny : StatusTone::success;
}

// Figures of equal width, a fixed number to a line: three from 640 wide,
// two below, 4 apart both ways.
class FigureWrapLayout : public QLayout {
 public:
  // Measuring and placing below leave margins out of their sums, so the margins have to be zero.
  FigureWrapLayout() { setContentsMargins(0, 0, 0, 0); }
  // The layout owns its items but not the widgets they wrap, so the cards outlive it. The loop
  // ends when takeAt(0) gives null on the empty list.
  ~FigureWrapLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }

  void addItem(QLayoutItem* item) override { m_items.append(item); }
  int count() const override { return static_cast<int>(m_items.size()); }
  // An index out of range gives null, which is how Qt's own walk over a layout finds the end.
  QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
  QLayoutItem* takeAt(int index) override {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
  }
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  // The division rounds up, so a part-filled line counts in full: six figures at two to a line
  // need 3 lines, 3 * 64 + 2 * 4 = 200. With no items the height is 0, not the -4 the formula
  // would give.
  int heightForWidth(int width) const override {
    const int perLine = StockSummaryStrip::figuresPerLineFor(width);
    const int lines = (count() + perLine - 1) / perLine;
    return lines <= 0 ? 0 : lines * kHeight + (lines - 1) * kWrapGap;
  }
  QSize sizeHint() const override { return {kStockWideHint, heightForWidth(kStockWideHint)}; }
  // The width may shrink freely, but the height asked for is that of the narrowest arrangement.
  QSize minimumSize() const override { return {0, heightForWidth(0)}; }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    const int perLine = StockSummaryStrip::figuresPerLineFor(rect.width());
    const double width = (rect.width() - (perLine - 1) * kWrapGap) / static_cast<double>(perLine);
    for (int i = 0; i < count(); ++i) {
      const int line = i / perLine;
      const int column = i % perLine;
      // Both edges are rounded from the exact position rather than adding up a rounded width, so
      // errors don't build up. At 700 wide with three to a line a cell is 230.67: the cells span 0
      // to 231, 235 to 465 and 469 to 700, and the last one ends flush.
      const int left = rect.left() + static_cast<int>(std::lround(column * (width + kWrapGap)));
      const int right =
          rect.left() + static_cast<int>(std::lround(column * (width + kWrapGap) + width));
      m_items[i]->setGeometry(
          QRect(left, rect.top() + line * (kHeight + kWrapGap), right - left, kHeight));
    }
  }

 private:
  static constexpr int kStockWideHint = 800;
  QList<QLayoutItem*> m_items;
};

}  // namespace

// ---- Metric ---------------------------------------------------------------

CompactStockMetric::CompactStockMetric(StockSummaryMetricData data, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("compactStockMetric"));
  setMinimumHeight(kMinHeight);
  setMaximumHeight(kMaxHeight);
  // Ignoring the width hint lets equal stretch in the one-line row give equal cards, however long
  // a label is; text that doesn't fit is elided.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setData(std::move(data));
}

void CompactStockMetric::setData(StockSummaryMetricData data) {
  m_data = std::move(data);
  // The card paints its own text and may cut it, so the accessible name and the tooltip carry it
  // whole.
  setAccessibleName(m_data.label + QStringLiteral(": ") + m_data.value);
  setToolTip(m_data.label + QStringLiteral(": ") + m_data.value);
  update();
}

QSize CompactStockMetric::sizeHint() const { return {150, kHeight}; }
QSize CompactStockMetric::minimumSizeHint() const { return {60, kMinHeight}; }

void CompactStockMetric::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  paintRoundedBox(painter, QRectF(rect()), 12, argb(AppColors::white), argb(AppColors::line), 1.0);
  const StatusPalette& palette = StatusPalette::of(m_data.tone);
  const int padding = 12;
  const QRectF tile(padding, (height() - kIconTile) / 2.0, kIconTile, kIconTile);
  paintIconTile(painter, tile, 9, argb(palette.background), Qt::transparent, m_data.icon, 18,
                argb(palette.foreground));
  const int textLeft = padding + kIconTile + 10;
  // Text starts at 12 + 32 + 10 = 54, so a card 150 wide leaves 84 for it. A very narrow card gets
  // 0 instead of a negative width.
  const int textWidth = std::max(0, width() - textLeft - padding);
  const QFont label = summaryLabelStyle().font();
  const QFont value = summaryValueStyle().font();
  const QFontMetrics labelMetrics(label);
  const QFontMetrics valueMetrics(value);
  const int labelHeight = labelMetrics.height();
  const int valueHeight = valueMetrics.height();
  // Label and value are centred together as one block, with the value directly under the label.
  const int top = (height() - labelHeight - valueHeight) / 2;
  painter.setFont(label);
  painter.setPen(argb(summaryLabelStyle().color));
  painter.drawText(QRect(textLeft, top, textWidth, labelHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   labelMetrics.elidedText(m_data.label, Qt::ElideRight, textWidth));
  painter.setFont(value);
  painter.setPen(argb(AppColors::ink));
  painter.drawText(QRect(textLeft, top + labelHeight, textWidth, valueHeight),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   valueMetrics.elidedText(m_data.value, Qt::ElideRight, textWidth));
}

// ---- Strip ----------------------------------------------------------------

QList<StockSummaryMetricData> StockSummaryStrip::metricsFor(const StockSummaryCounts& counts) {
  // The order and number of entries must not depend on the counts, because refresh matches them to
  // existing cards by index.
  const auto number = [](std::int64_t value) { return QString::number(value); };
  return {
      {QStringLiteral("Products"), number(counts.productCount), QStringLiteral("inventory"),
       StatusTone::info},
      {QStringLiteral("Low stock"), number(counts.lowStockCount), QStringLiteral("warning"),
       attentionTone(counts.lowStockCount, StatusTone::warning)},
      {QStringLiteral("Out of stock"), number(counts.outOfStockCount),
       QStringLiteral("remove_shopping_cart"),
       attentionTone(counts.outOfStockCount, StatusTone::danger)},
      {QStringLiteral("Expiring"), number(counts.expiringCount), QStringLiteral("calendar"),
       attentionTone(counts.expiringCount, StatusTone::warning)},
      {QStringLiteral("Expired"), number(counts.expiredCount), QStringLiteral("calendar"),
       attentionTone(counts.expiredCount, StatusTone::danger)},
      {QStringLiteral("Movements"), number(counts.movementCount), QStringLiteral("history"),
       counts.movementCount > 0 ? StatusTone::info : StatusTone::neutral},
  };
}

// The result is never zero, which the wrap relies on when it divides by it.
int StockSummaryStrip::figuresPerLineFor(int width) {
  return width >= kThreePerLineWidth ? 3 : 2;
}

StockSummaryStrip::StockSummaryStrip(const StockSummaryCounts& counts, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("stock-summary-strip"));
  for (const StockSummaryMetricData& data : metricsFor(counts)) {
    m_metrics.append(new CompactStockMetric(data, this));
  }
  // The factory captures this list by value, so it can still run after the constructor returns.
  // Each call wraps the same cards in a new layout.
  const QList<CompactStockMetric*> metrics = m_metrics;
  m_box = new BreakpointBox(
      kOneLineWidth, QStringLiteral("stock_summary_split_row"),
      QStringLiteral("stock_summary_compact_wrap"),
      [metrics](bool wide) -> QLayout* {
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(kLineGap);
          for (CompactStockMetric* metric : metrics) row->addWidget(metric, 1);
          return row;
        }
        auto* wrap = new FigureWrapLayout;
        for (CompactStockMetric* metric : metrics) wrap->addWidget(metric);
        return wrap;
      },
      this);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->addWidget(m_box);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // In the wrap the height follows from the width, since fewer figures to a line means more lines.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void StockSummaryStrip::refresh(const StockSummaryCounts& counts) {
  const QList<StockSummaryMetricData> data = metricsFor(counts);
  for (int i = 0; i < m_metrics.size() && i < data.size(); ++i) m_metrics[i]->setData(data[i]);
}

}  // namespace velmorant
