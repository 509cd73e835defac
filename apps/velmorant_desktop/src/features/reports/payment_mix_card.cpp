/*
 * Draws a card that compares labelled amounts as horizontal bars, one row per data point. The card
 * finds the largest value first and hands it to every row, which turns its own value into a
 * fraction and passes that to its bar. The raw fraction is stored unchanged, and limits are
 * applied when the filled width is worked out, so resizing needs no new data. Rows are built once
 * in the card's constructor and sit in the order of the points.
 */
#include "features/reports/payment_mix_card.h"

#include "common/money_formatters.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/empty_state.h"

#include <QBoxLayout>
#include <QPainter>

#include <algorithm>

namespace velmorant {

// The result is not clamped: 50 against a largest of 200 gives 0.25, and -50 gives -0.25. The zero
// check keeps a set of all-zero values from dividing by zero.
double paymentMixBarFraction(double value, double largest) {
  if (largest == 0) return 0;
  return value / largest;
}

// ---- PaymentMixBar ------------------------------------------------------------

PaymentMixBar::PaymentMixBar(double fraction, QRgb fill, QWidget* parent)
    : QWidget(parent), m_fraction(fraction), m_fill(fill) {
  setObjectName(QStringLiteral("paymentMixBar"));
  setFixedHeight(10);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double PaymentMixBar::filledWidth() const {
  // Infinity and NaN are sorted out before the clamp, because clamping NaN would hand NaN on as a
  // width. A fraction of 0.25 on a bar 200 px wide gives 50 px.
  const double shown = std::isfinite(m_fraction) ? std::clamp(m_fraction, 0.0, 1.0) : 0.0;
  return shown * width();
}

QSize PaymentMixBar::sizeHint() const { return {120, 10}; }

void PaymentMixBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF track(rect());
  const double radius = track.height() / 2.0;
  paintRoundedBox(painter, track, radius, argb(StatusPalette::of(StatusTone::neutral).background));
  const double filled = filledWidth();
  // Leaving here shows the bare track for an empty channel; going on would widen 0 to the bar's
  // height and paint a dot.
  if (filled <= 0) return;
  // A sliver narrower than the bar's height keeps its rounded ends.
  paintRoundedBox(painter, QRectF(0, 0, std::max(filled, track.height()), track.height()), radius,
                  argb(m_fill));
}

// ---- PaymentMixRow ------------------------------------------------------------

PaymentMixRow::PaymentMixRow(QString label, double value, StatusTone tone, double largest,
                             QString keyPrefix, QWidget* parent)
    : QWidget(parent),
      m_label(std::move(label)),
      m_value(value),
      m_keyPrefix(std::move(keyPrefix)) {
  setObjectName(QStringLiteral("paymentMixRow"));
  // The badge takes m_label because the label parameter was already moved from in the initialiser
  // list.
  m_badge = new StatusBadge(m_label, tone, {}, this);
  m_amount = new ElidedLabel(formatMoney(value),
                             AppTypography::style(TypeRole::titleSmall).withWeight(800), this);
  m_amount->setObjectName(QStringLiteral("paymentMixAmount"));
  // Ignored drops the text's width hint, so a long amount does not force the row wider.
  m_amount->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // The builder arranges the same badge and amount in either shape, so both must exist before it
  // can run. The two keys need m_label and m_keyPrefix, which are set by then.
  m_header = new BreakpointBox(
      kSplitWidth, splitRowKey(), compactStackKey(),
      [this](bool wide) -> QLayout* {
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(10);
          row->addWidget(m_badge, 0, Qt::AlignVCenter);
          row->addWidget(m_amount, 1, Qt::AlignVCenter);
          // The amount outlives a change of layout, so each branch sets its alignment again rather
          // than keeping the other's.
          m_amount->setAlignment(Qt::AlignRight);
          return row;
        }
        auto* stack = new QVBoxLayout;
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        stack->addWidget(m_badge, 0, Qt::AlignLeft);
        stack->addWidget(m_amount);
        m_amount->setAlignment(Qt::AlignLeft);
        return stack;
      },
      this);
  m_bar = new PaymentMixBar(paymentMixBarFraction(value, largest), StatusPalette::of(tone).border,
                            this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(m_header);
  column->addWidget(m_bar);
}

// With the card's prefix, "Cash / MoMo" gives "payment_mix_row_cash_momo_split_row". Labels that
// reduce to the same key part share a key.
QString PaymentMixRow::splitRowKey() const {
  return m_keyPrefix + QLatin1Char('_') + paymentMixRowKeyPart(m_label) +
         QStringLiteral("_split_row");
}

QString PaymentMixRow::compactStackKey() const {
  return m_keyPrefix + QLatin1Char('_') + paymentMixRowKeyPart(m_label) +
         QStringLiteral("_compact_stack");
}

// ---- PaymentMixCard -----------------------------------------------------------

PaymentMixCard::PaymentMixCard(const QList<TrendDatum>& points, QWidget* parent)
    : ReportChartPanel(parent) {
  setObjectName(QStringLiteral("paymentMixCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(0);
  // Without points the card has no title, and rows() stays empty.
  if (points.isEmpty()) {
    column->addWidget(new EmptyState(QStringLiteral("payments"),
                                     QStringLiteral("No payment mix yet"),
                                     QStringLiteral("Complete a cash or mobile money sale to "
                                                    "compare payment channels."),
                                     this));
    return;
  }
  auto* title =
      new ElidedLabel(QStringLiteral("Payment mix"), AppTypography::style(TypeRole::titleMedium));
  auto* subtitle =
      new ElidedLabel(QStringLiteral("Compare payment channels by total value."),
                      AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText));
  for (ElidedLabel* text : {title, subtitle})
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  column->addWidget(title);
  column->addSpacing(2);
  column->addWidget(subtitle);
  column->addSpacing(12);
  const double largest = largestTrendValue(points);
  for (const TrendDatum& point : points) {
    // The column's own spacing is 0, so the gap is added before each row but the first. The test
    // relies on the row being appended after it.
    if (!m_rows.isEmpty()) column->addSpacing(12);
    auto* row = new PaymentMixRow(point.label, point.value, point.tone, largest,
                                  QString::fromLatin1(kRowKeyPrefix), this);
    m_rows.append(row);
    column->addWidget(row);
  }
}

}  // namespace velmorant
