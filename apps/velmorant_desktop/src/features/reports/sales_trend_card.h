#pragma once

#include "features/reports/trend_datum.h"

#include <QList>
#include <QWidget>

namespace velmorant {

class BreakpointBox;
class ElidedLabel;
class StatusBadge;

// The height of a trend bar: value ÷ largest × 120 + 16, or 16 when the
// largest value is 0; never less than 16. The chart draws at most the room
// its column leaves.
double salesTrendBarHeight(double value, double largest);

// The trend's value text: "GHS " and the value rounded to a whole number.
QString salesTrendValueText(double value);

// The bars of the trend card: a row 164 px high of one column per point,
// equal widths, aligned at the bottom; each column shows the value text, the
// bar (the tone's background colour, edged in its border colour at 18 %)
// and the label, one line each.
class SalesTrendChart : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 164;

  explicit SalesTrendChart(const QList<TrendDatum>& points, QWidget* parent = nullptr);

  const QList<TrendDatum>& points() const { return m_points; }
  // The bar height the algorithm gives each point, and the one drawn.
  double barHeight(int index) const;
  double drawnBarHeight(int index) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double barRoom() const;

  QList<TrendDatum> m_points;
  double m_largest;
};

// "Recent income pattern": a header with the title, the subtitle and a badge
// with the number of points (side by side from 360 px, stacked below), then
// the chart; without points an empty state.
class SalesTrendCard : public ReportChartPanel {
  Q_OBJECT

 public:
  static constexpr int kSplitWidth = 360;
  static constexpr const char* kSplitKey = "sales_trend_header_split_row";
  static constexpr const char* kCompactKey = "sales_trend_header_compact_stack";

  SalesTrendCard(const QString& title, const QString& subtitle, const QList<TrendDatum>& points,
                 QWidget* parent = nullptr);

  BreakpointBox* header() const { return m_header; }
  StatusBadge* badge() const { return m_badge; }
  // Null without points.
  SalesTrendChart* chart() const { return m_chart; }

 private:
  BreakpointBox* m_header = nullptr;
  StatusBadge* m_badge = nullptr;
  SalesTrendChart* m_chart = nullptr;
};

}  // namespace velmorant
