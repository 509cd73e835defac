#pragma once

#include "features/reports/trend_datum.h"

#include <QList>
#include <QWidget>

namespace velmorant {

class BreakpointBox;
class ElidedLabel;
class StatusBadge;

// The share of the card's largest value that a payment channel's bar
// fills: value ÷ largest, 0 when the largest value is 0. The bar draws it
// held within 0 to 1, so a negative value shows an empty bar.
double paymentMixBarFraction(double value, double largest);

// The key part of a payment mix row's label (see reportKeyPart).
inline QString paymentMixRowKeyPart(const QString& label) { return reportKeyPart(label); }

// A fully rounded bar 10 px high filled to a fraction in a colour, on a
// light grey track.
class PaymentMixBar : public QWidget {
  Q_OBJECT

 public:
  PaymentMixBar(double fraction, QRgb fill, QWidget* parent = nullptr);

  // The fraction as given; the bar draws it held within 0 to 1.
  double fraction() const { return m_fraction; }
  // The width of the filled part at the current width.
  double filledWidth() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double m_fraction;
  QRgb m_fill;
};

// One payment channel: its label as a badge in its tone and the amount
// ("GHS " with two decimals), side by side from 300 px of width (the amount
// at the end) and stacked below that; under them the channel's bar.
class PaymentMixRow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSplitWidth = 300;

  PaymentMixRow(QString label, double value, StatusTone tone, double largest, QString keyPrefix,
                QWidget* parent = nullptr);

  // keyPrefix + "_" + key part of the label + "_split_row" / "_compact_stack".
  QString splitRowKey() const;
  QString compactStackKey() const;

  QString label() const { return m_label; }
  double value() const { return m_value; }
  StatusBadge* badge() const { return m_badge; }
  ElidedLabel* amount() const { return m_amount; }
  PaymentMixBar* bar() const { return m_bar; }
  BreakpointBox* header() const { return m_header; }

 private:
  QString m_label;
  double m_value;
  QString m_keyPrefix;
  StatusBadge* m_badge = nullptr;
  ElidedLabel* m_amount = nullptr;
  PaymentMixBar* m_bar = nullptr;
  BreakpointBox* m_header = nullptr;
};

// "Payment mix": one row per point, in the order given, every bar scaled
// against the largest value; an empty state without points.
class PaymentMixCard : public ReportChartPanel {
  Q_OBJECT

 public:
  static constexpr const char* kRowKeyPrefix = "payment_mix_row";

  explicit PaymentMixCard(const QList<TrendDatum>& points, QWidget* parent = nullptr);

  QList<PaymentMixRow*> rows() const { return m_rows; }

 private:
  QList<PaymentMixRow*> m_rows;
};

}  // namespace velmorant
