/*
 * Draws a combo box as an outlined field with its label set into the top border, in place of the
 * base class's painting. The size hints keep the combo box's width but take their height from the
 * twin, or from a labelled text field when there is none. Painting goes in layers: the fill, the
 * border clipped around the label, the label, the arrow and last the chosen text.
 */
#include "features/common/outlined_drop_down.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/app_style.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_text_field.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velmorant {

OutlinedDropDown::OutlinedDropDown(const QString& label, const QWidget& twin, QWidget* parent)
    : OutlinedDropDown(label, parent) {
  // Only the address is kept, so the twin must stay alive for as long as this widget may be asked
  // for its size.
  m_twin = &twin;
}

OutlinedDropDown::OutlinedDropDown(const QString& label, QWidget* parent)
    : QComboBox(parent), m_label(label) {
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  // Takes the width from a minimum of six characters instead of the entries, so adding a long
  // entry does not change the size hint.
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(6);
}

int OutlinedDropDown::fieldHeight() const {
  if (m_twin != nullptr) return m_twin->sizeHint().height();
  // Measured once on a temporary field, then shared by the drop-downs without a twin.
  static const int plain = [] {
    AppTextField field;
    field.setLabel(QStringLiteral("Label"));
    return field.sizeHint().height();
  }();
  return plain;
}

QSize OutlinedDropDown::sizeHint() const { return {QComboBox::sizeHint().width(), fieldHeight()}; }

QSize OutlinedDropDown::minimumSizeHint() const {
  return {QComboBox::minimumSizeHint().width(), fieldHeight()};
}

void OutlinedDropDown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const TypeStyle& labelStyle = AppTypography::style(TypeRole::labelMedium);
  // Half a label line, rounded up, is left above the frame so the label sits across the border.
  // With a line step of 16 the band is 8, the frame's top lies at 8.5 and the label's gap is 18
  // high, centred at 9.
  const int band = static_cast<int>(std::ceil(labelStyle.lineStep() / 2.0));
  const bool enabled = isEnabled();
  const bool focused = hasFocus() && enabled;
  const QRectF frame = QRectF(rect()).adjusted(0.5, band + 0.5, -0.5, -0.5);
  const QFontMetricsF labelMetrics(labelStyle.font());
  const QRectF gap(8, 0, labelMetrics.horizontalAdvance(m_label) + 8, 2.0 * band + 2);
  paintRoundedBox(painter, frame, AppStyle::kInputRadius,
                  argb(enabled ? AppColors::white : AppColors::disabledInputFill));
  // The border is a separate pass with the gap cut out of the clip, so no line runs through the
  // label while the fill beneath stays whole.
  QRegion open(rect());
  open -= gap.toAlignedRect();
  painter.setClipRegion(open);
  paintRoundedBox(painter, frame, AppStyle::kInputRadius, Qt::transparent,
                  argb(focused ? AppColors::brandGreen : AppColors::line),
                  focused ? AppStyle::kFocusedInputBorder : AppStyle::kInputBorder);
  painter.setClipping(false);
  painter.setFont(labelStyle.font());
  painter.setPen(argb(focused ? AppColors::brandGreen : AppColors::mutedText));
  painter.drawText(gap.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, m_label);
  const QRectF inside = frame.adjusted(AppStyle::kInputPadding, 0, -AppStyle::kInputPadding, 0);
  const QRectF arrow(inside.right() - 20, inside.center().y() - 10, 20, 20);
  QColor arrowColor = argb(AppColors::mutedText);
  QColor ink = argb(AppColors::ink);
  if (!enabled) {
    arrowColor.setAlphaF(0.38f);
    ink.setAlphaF(0.38f);
  }
  AppIcons::paint(painter, arrow, QStringLiteral("arrow_drop_down"), arrowColor);
  painter.setFont(font());
  painter.setPen(ink);
  // Leaves 20 px for the arrow and 4 px between it and the text.
  const QRectF textBox = inside.adjusted(0, 0, -24, 0);
  painter.drawText(
      textBox, Qt::AlignLeft | Qt::AlignVCenter,
      QFontMetricsF(font()).elidedText(currentText(), Qt::ElideRight, textBox.width()));
}

}  // namespace velmorant
