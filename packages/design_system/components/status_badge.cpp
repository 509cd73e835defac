/*
 * Measures and draws a one-line pill. The size hints, the shortening of the label and the painting
 * share one font, from badgeStyle(), and one figure for everything beside the text, from
 * fixedPart(). Keep them shared: if one of them changed alone, a badge at its own wished width
 * could cut its label.
 */
#include "design_system/components/status_badge.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velmorant {
namespace {

constexpr int kPaddingH = 12;
constexpr int kPaddingV = 7;
constexpr int kBorder = 1;
constexpr int kIconSize = 15;
constexpr int kIconGap = 8;

TypeStyle badgeStyle() { return AppTypography::style(TypeRole::labelMedium).withWeight(800); }

}  // namespace

StatusBadge::StatusBadge(QString label, StatusTone tone, QString icon, QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_tone(tone), m_icon(std::move(icon)) {
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setToolTip(m_label);
}

int StatusBadge::fixedPart() const {
  // Without an icon this is 2 * (12 + 1) = 26; an icon adds 15 + 8, which makes 49.
  return 2 * (kPaddingH + kBorder) + (m_icon.isEmpty() ? 0 : kIconSize + kIconGap);
}

QSize StatusBadge::sizeHint() const {
  const TypeStyle style = badgeStyle();
  const QFontMetricsF metrics(style.font());
  const int text = static_cast<int>(std::ceil(metrics.horizontalAdvance(m_label)));
  const int content = std::max(style.lineStep(), m_icon.isEmpty() ? 0 : kIconSize);
  // The spare pixel guards against rounding. A text 40.3 wide beside an icon counts as 41, so the
  // badge asks for 49 + 41 + 1 = 91.
  return {fixedPart() + text + 1, content + 2 * (kPaddingV + kBorder)};
}

QSize StatusBadge::minimumSizeHint() const {
  const QFontMetricsF metrics(badgeStyle().font());
  const int ellipsis = static_cast<int>(std::ceil(metrics.horizontalAdvance(QChar(0x2026))));
  // The smaller of the two, so that a label narrower than an ellipsis does not get a minimum above
  // its full width.
  return {std::min(sizeHint().width(), fixedPart() + ellipsis + 1), sizeHint().height()};
}

QString StatusBadge::shownLabel() const {
  const QFontMetricsF metrics(badgeStyle().font());
  // At a width of 91 with an icon the text may take 43. Below the fixed part the room is held at
  // 0.
  return metrics.elidedText(m_label, Qt::ElideRight, std::max(0, width() - fixedPart() + 1));
}

QRectF StatusBadge::iconRect() const {
  if (m_icon.isEmpty()) return {};
  return {static_cast<qreal>(kBorder + kPaddingH), (height() - kIconSize) / 2.0,
          static_cast<qreal>(kIconSize), static_cast<qreal>(kIconSize)};
}

void StatusBadge::paintEvent(QPaintEvent*) {
  const StatusPalette& palette = StatusPalette::of(m_tone);
  QPainter painter(this);
  const QRectF pill(rect());
  const double radius = pill.height() / 2.0;
  QColor border = argb(palette.border);
  // Multiplying keeps any transparency the palette colour already has.
  border.setAlphaF(static_cast<float>(border.alphaF() * kBadgeBorderOpacity));
  paintRoundedBox(painter, pill, radius, argb(palette.background), border, kBorder);
  const QColor foreground = argb(palette.foreground);
  double x = kBorder + kPaddingH;
  if (!m_icon.isEmpty()) {
    AppIcons::paint(painter, iconRect(), m_icon, foreground);
    x += kIconSize + kIconGap;
  }
  const TypeStyle style = badgeStyle();
  painter.setFont(style.font());
  painter.setPen(foreground);
  const QFontMetricsF metrics(style.font());
  // drawText takes the baseline, so the line is centred by its full height and then lowered by the
  // ascent.
  const double baseline = (height() - metrics.height()) / 2.0 + metrics.ascent();
  painter.drawText(QPointF(x, baseline), shownLabel());
}

}  // namespace velmorant
