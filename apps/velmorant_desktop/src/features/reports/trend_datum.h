#pragma once

#include "design_system/foundation/status_palette.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace velmorant {

// One labelled amount of the report charts, drawn in its tone.
struct TrendDatum {
  QString label;
  double value = 0;
  StatusTone tone = StatusTone::neutral;

  friend bool operator==(const TrendDatum&, const TrendDatum&) = default;
};

// The value every bar of a chart is scaled against: the largest value of
// the points, 1 when there are none.
double largestTrendValue(const QList<TrendDatum>& points);

// The part of a component key made from a label: lower-cased, letters a to
// z and digits kept, every other run of characters after the first kept
// one turned into one "_", trailing "_" removed; "row" when nothing is left.
// "Cash / MoMo" gives "cash_momo".
QString reportKeyPart(const QString& label);

// The white rounded panel, bordered in the line colour, that both report
// charts are drawn on.
class ReportChartPanel : public QWidget {
  Q_OBJECT

 public:
  explicit ReportChartPanel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace velmorant
