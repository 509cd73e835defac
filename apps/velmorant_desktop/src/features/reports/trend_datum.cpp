/*
 * Holds what the report charts share: the value they scale against, the key text made from a
 * label, and the painted panel behind them.
 */
#include "features/reports/trend_datum.h"

#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"

#include <QPainter>

#include <algorithm>

namespace velmorant {

double largestTrendValue(const QList<TrendDatum>& points) {
  if (points.isEmpty()) return 1;
  // Starting from the first value rather than 0 lets the result be negative: -5 and -2 give -2.
  double largest = points.front().value;
  for (const TrendDatum& point : points) largest = std::max(largest, point.value);
  return largest;
}

QString reportKeyPart(const QString& label) {
  QString part;
  for (const QChar c : label.toLower()) {
    const char16_t u = c.unicode();
    // Accented letters count as separators, so "Café 2" gives "caf_2".
    if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
      part += c;
    } else if (!part.isEmpty() && !part.endsWith(u'_')) {
      part += u'_';
    }
  }
  while (part.endsWith(u'_')) part.chop(1);
  return part.isEmpty() ? QStringLiteral("row") : part;
}

ReportChartPanel::ReportChartPanel(QWidget* parent) : QWidget(parent) {}

void ReportChartPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRoundedBox(painter, QRectF(rect()), 12, argb(AppColors::white), argb(AppColors::line), 1.0);
}

}  // namespace velmorant
