/*
 * Paints a whole settings row by hand: box, switch, then title and subtitle. The on state is kept
 * apart from the button's own checked state, so a click changes nothing on screen until the owner
 * calls setOn. The size hints and the painting use the same constants and fonts and must change
 * together.
 */
#include "features/common/settings_switch_row.h"

#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velmorant {
namespace {

constexpr int kSwitchTrackWidth = 44;
constexpr int kSwitchTrackHeight = 24;
constexpr int kSwitchKnob = 18;
constexpr int kSwitchRowPadding = 10;
constexpr int kSwitchRowGap = 16;

TypeStyle switchTitleStyle() { return AppTypography::style(TypeRole::titleSmall); }
TypeStyle subtitleStyle() {
  return AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText);
}

}  // namespace

SettingsSwitchRow::SettingsSwitchRow(const QString& title, QWidget* parent)
    : QAbstractButton(parent) {
  setText(title);
  setAccessibleName(title);
  // A checkable button would flip its own state on a click; here the state comes from setOn alone.
  setCheckable(false);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsSwitchRow::setOn(bool on) {
  if (on == m_on) return;
  m_on = on;
  update();
}

void SettingsSwitchRow::setSubtitle(const QString& subtitle) {
  if (subtitle == m_subtitle) return;
  m_subtitle = subtitle;
  // A repaint is enough, because sizeHint reserves the subtitle's line whatever its text is.
  update();
}

// The height fits both text lines with 2 px between them, but is at least 24 + 2 * 10 = 44. The
// subtitle's width is not counted, so a long one may be elided.
QSize SettingsSwitchRow::sizeHint() const {
  const QFontMetricsF title(switchTitleStyle().font());
  const QFontMetricsF subtitle(subtitleStyle().font());
  const int height =
      static_cast<int>(std::ceil(title.height() + 2 + subtitle.height())) + 2 * kSwitchRowPadding;
  const int width = static_cast<int>(std::ceil(title.horizontalAdvance(text()))) + kSwitchRowGap +
                    kSwitchTrackWidth + 2 * kSwitchRowPadding;
  return {width, std::max(height, kSwitchTrackHeight + 2 * kSwitchRowPadding)};
}

QSize SettingsSwitchRow::minimumSizeHint() const {
  // 44 + 20 + 80 = 144 px wide, which leaves 64 px for the text once the gap is taken off.
  return {kSwitchTrackWidth + 2 * kSwitchRowPadding + 80, sizeHint().height()};
}

void SettingsSwitchRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres a 1 px outline on whole pixels, which keeps it sharp under
  // antialiasing.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor border = argb(hasFocus() ? AppColors::brandGreen : AppColors::line);
  paintRoundedBox(painter, box, 12, argb(AppColors::white), border, hasFocus() ? 1.7 : 1.0);

  const bool enabled = isEnabled();
  // Dims the track and both texts when disabled; the box, its border and the knob keep full
  // strength.
  const double fade = enabled ? 1.0 : 0.38;
  // The switch at the right, centred.
  const QRectF track(width() - kSwitchRowPadding - kSwitchTrackWidth,
                     (height() - kSwitchTrackHeight) / 2.0, kSwitchTrackWidth, kSwitchTrackHeight);
  QColor trackFill = argb(m_on ? AppColors::brandGreen : AppColors::line);
  trackFill.setAlphaF(trackFill.alphaF() * fade);
  paintRoundedBox(painter, track, kSwitchTrackHeight / 2.0, trackFill);
  // The knob sits 3 px from the track's end, the same as its margin above and below, (24 - 18) / 2
  // = 3.
  const double knobX = m_on ? track.right() - 3 - kSwitchKnob : track.left() + 3;
  QColor knob = argb(AppColors::white);
  painter.setPen(Qt::NoPen);
  painter.setBrush(knob);
  painter.drawEllipse(QRectF(knobX, track.top() + (kSwitchTrackHeight - kSwitchKnob) / 2.0,
                             kSwitchKnob, kSwitchKnob));

  // The title over the subtitle, each on one line.
  const double textWidth = track.left() - kSwitchRowGap - kSwitchRowPadding;
  const QFont titleFont = switchTitleStyle().font();
  const QFont subtitleFont = subtitleStyle().font();
  const QFontMetricsF titleMetrics(titleFont);
  const QFontMetricsF subtitleMetrics(subtitleFont);
  const double total = titleMetrics.height() + 2 + subtitleMetrics.height();
  double y = (height() - total) / 2.0;
  QColor ink = argb(AppColors::ink);
  ink.setAlphaF(fade);
  painter.setFont(titleFont);
  painter.setPen(ink);
  // drawText takes a point on the baseline, hence the ascent added to the line's top. The text
  // starts at x = 12 and ends at least 14 px before the track.
  painter.drawText(QPointF(kSwitchRowPadding + 2, y + titleMetrics.ascent()),
                   titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));
  y += titleMetrics.height() + 2;
  QColor muted = argb(AppColors::mutedText);
  muted.setAlphaF(fade);
  painter.setFont(subtitleFont);
  painter.setPen(muted);
  painter.drawText(QPointF(kSwitchRowPadding + 2, y + subtitleMetrics.ascent()),
                   subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, textWidth));
}

}  // namespace velmorant
