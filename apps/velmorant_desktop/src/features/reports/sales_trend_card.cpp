/*
 * Draws a column chart of labelled amounts inside a card whose header adapts to the width. The
 * card builds the header in any case, and adds either the chart or an empty state below it. The
 * chart keeps its own copy of the points and their largest value, then works out all positions
 * anew at each paint. A bar's height is computed in two stages, first from the value alone and
 * then limited to the room the text lines leave. Measuring and painting use the same two text
 * styles, so that limit matches what is drawn.
 */
#include "features/reports/sales_trend_card.h"

#include "core_domain/number_text.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/empty_state.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace velmorant {
namespace {

constexpr double kBarFloor = 16;
constexpr double kBarScale = 120;
constexpr double kColumnGap = 8;
constexpr double kTextGap = 4;
constexpr double kBarEdgeOpacity = 0.18;

TypeStyle valueStyle() {
  return AppTypography::style(TypeRole::labelSmall).withSize(11).withWeight(700);
}

TypeStyle labelStyle() {
  return AppTypography::style(TypeRole::bodySmall).withSize(11).withColor(AppColors::mutedText);
}

}  // namespace

// The floor of 16 is added to the scaled part, so small values still differ: with a largest of
// 200, 0 gives 16, 50 gives 46 and 200 gives 136. Negative values and quotients that are not
// finite come out at 16.
double salesTrendBarHeight(double value, double largest) {
  if (largest == 0) return kBarFloor;
  const double height = value / largest * kBarScale + kBarFloor;
  return std::isfinite(height) ? std::max(kBarFloor, height) : kBarFloor;
}

QString salesTrendValueText(double value) { return QStringLiteral("GHS ") + figureText(value, 0); }

// ---- SalesTrendChart ----------------------------------------------------------

SalesTrendChart::SalesTrendChart(const QList<TrendDatum>& points, QWidget* parent)
    : QWidget(parent), m_points(points), m_largest(largestTrendValue(points)) {
  setObjectName(QStringLiteral("salesTrendChart"));
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The tooltip lists every point in full, since the texts in narrow columns are cut short.
  QStringList tips;
  for (const TrendDatum& point : points) {
    tips << point.label + QStringLiteral(": ") + salesTrendValueText(point.value);
  }
  setToolTip(tips.join(QLatin1Char('\n')));
}

double SalesTrendChart::barHeight(int index) const {
  return salesTrendBarHeight(m_points.at(index).value, m_largest);
}

double SalesTrendChart::barRoom() const {
  const double valueLine = QFontMetricsF(valueStyle().font()).height();
  const double labelLine = QFontMetricsF(labelStyle().font()).height();
  return kHeight - valueLine - labelLine - 2 * kTextGap;
}

double SalesTrendChart::drawnBarHeight(int index) const {
  return std::min(barHeight(index), barRoom());
}

QSize SalesTrendChart::sizeHint() const {
  return {static_cast<int>(m_points.size()) * 64, kHeight};
}

// A zero minimum width lets the chart shrink below its hint; the columns narrow and their texts
// are elided.
QSize SalesTrendChart::minimumSizeHint() const { return {0, kHeight}; }

void SalesTrendChart::paintEvent(QPaintEvent*) {
  // Also keeps the column width below from dividing by a count of 0.
  if (m_points.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto count = static_cast<double>(m_points.size());
  // There is one gap fewer than there are columns: 7 points in 328 px leave 328 - 48 = 280, or 40
  // px each. The lower bound of 1 keeps the width positive when the gaps alone use up the chart.
  const double columnWidth = std::max(1.0, (width() - (count - 1) * kColumnGap) / count);
  const QFont valueFont = valueStyle().font();
  const QFont labelFont = labelStyle().font();
  const QFontMetricsF valueMetrics(valueFont);
  const QFontMetricsF labelMetrics(labelFont);
  const double labelTop = kHeight - labelMetrics.height();
  for (int i = 0; i < m_points.size(); ++i) {
    const TrendDatum& point = m_points.at(i);
    const StatusPalette& palette = StatusPalette::of(point.tone);
    const double left = i * (columnWidth + kColumnGap);
    const double bar = drawnBarHeight(i);
    // Positions are stacked upwards from the label line. With 14 px lines the label starts at 150,
    // a bar of 128 starts at 18, and its value text starts at 0, the top edge.
    const double barTop = labelTop - kTextGap - bar;
    QColor edge = argb(palette.border);
    edge.setAlphaF(kBarEdgeOpacity);
    // Wide columns do not widen the bar past 56 px; it is centred instead, so a column of 100
    // leaves 22 on each side. The texts may still use the full column width.
    const double barWidth = std::min(columnWidth, 56.0);
    paintRoundedBox(painter, QRectF(left + (columnWidth - barWidth) / 2, barTop, barWidth, bar), 6,
                    argb(palette.background), edge, 1.0);
    painter.setFont(valueFont);
    painter.setPen(argb(valueStyle().color));
    const QString value =
        valueMetrics.elidedText(salesTrendValueText(point.value), Qt::ElideRight, columnWidth);
    painter.drawText(
        QRectF(left, barTop - kTextGap - valueMetrics.height(), columnWidth, valueMetrics.height()),
        Qt::AlignHCenter | Qt::AlignBottom, value);
    painter.setFont(labelFont);
    painter.setPen(argb(labelStyle().color));
    const QString label = labelMetrics.elidedText(point.label, Qt::ElideRight, columnWidth);
    painter.drawText(QRectF(left, labelTop, columnWidth, labelMetrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, label);
  }
}

// ---- SalesTrendCard -----------------------------------------------------------

SalesTrendCard::SalesTrendCard(const QString& title, const QString& subtitle,
                               const QList<TrendDatum>& points, QWidget* parent)
    : ReportChartPanel(parent) {
  setObjectName(QStringLiteral("salesTrendCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(12);

  auto* texts = new QWidget(this);
  auto* textColumn = new QVBoxLayout(texts);
  textColumn->setContentsMargins(0, 0, 0, 0);
  textColumn->setSpacing(2);
  auto* titleLabel = new ElidedLabel(title, AppTypography::style(TypeRole::titleMedium), texts);
  titleLabel->setObjectName(QStringLiteral("salesTrendTitle"));
  auto* subtitleLabel = new ElidedLabel(
      subtitle, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), texts);
  subtitleLabel->setObjectName(QStringLiteral("salesTrendSubtitle"));
  for (ElidedLabel* text : {titleLabel, subtitleLabel}) {
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    textColumn->addWidget(text);
  }
  m_badge = new StatusBadge(QString::number(points.size()) + QStringLiteral(" points"),
                            StatusTone::info, QStringLiteral("bar_chart"), this);
  // The builder captures the two widgets, not the card, and arranges the same pair in either
  // shape. Both are therefore created before it.
  m_header = new BreakpointBox(
      kSplitWidth, QString::fromLatin1(kSplitKey), QString::fromLatin1(kCompactKey),
      [texts, badge = m_badge](bool wide) -> QLayout* {
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(10);
          row->addWidget(texts, 1, Qt::AlignTop);
          row->addWidget(badge, 0, Qt::AlignTop);
          return row;
        }
        auto* stack = new QVBoxLayout;
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(6);
        stack->addWidget(texts);
        stack->addWidget(badge, 0, Qt::AlignLeft);
        return stack;
      },
      this);
  column->addWidget(m_header);
  // The header stays, with a badge of "0 points", and m_chart remains null, so callers of chart()
  // must check it.
  if (points.isEmpty()) {
    column->addWidget(new EmptyState(QStringLiteral("bar_chart"),
                                     QStringLiteral("No sales trend yet"),
                                     QStringLiteral("Complete sales to build the recent run rate "
                                                    "for this manager report."),
                                     this));
    return;
  }
  m_chart = new SalesTrendChart(points, this);
  column->addWidget(m_chart);
}

}  // namespace velmorant
