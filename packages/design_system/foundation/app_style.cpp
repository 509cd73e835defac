/*
 * Takes over the drawing and measuring of framed line edits and passes the rest on to the base
 * style. A size request, the text rectangle and the panel drawing must agree: the first two share
 * one padding helper, and all three reserve the same label band above the frame. The error state
 * lives on the widget as a dynamic property, so the drawing code reads it back at each paint and
 * the style object holds no state per input.
 */
#include "design_system/foundation/app_style.h"

#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_text_field.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QVariant>

namespace velmorant {
namespace {

// A widget that never had this property set yields an invalid QVariant, which reads as false, so
// inputs start without an error.
constexpr const char* kInputErrorProperty = "velmorantInputError";

// QLineEdit adds this many pixels on each side of its text itself.
constexpr int kLineEditOwnMargin = 2;

// The label band counts as top padding, which keeps the text inside the frame that starts below
// it. A null widget or another kind of input gets 14 on each side.
QMargins inputPadding(const QWidget* widget) {
  if (const auto* field = qobject_cast<const AppTextField*>(widget)) {
    QMargins padding = field->contentPadding();
    padding.setTop(padding.top() + field->labelBand());
    return padding;
  }
  const int p = AppStyle::kInputPadding;
  return {p, p, p, p};
}

// False for a null option, one of another type, or a line width of 0; such inputs keep the base
// style's look and metrics.
bool framed(const QStyleOption* option) {
  const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
  return frame != nullptr && frame->lineWidth > 0;
}

}  // namespace

// The proxy takes ownership of the Fusion style.
AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

// The input must not be null here, while hasInputError accepts null. An unchanged state returns
// early and causes no repaint.
void AppStyle::setInputError(QWidget* input, bool error) {
  if (input->property(kInputErrorProperty).toBool() == error) return;
  input->setProperty(kInputErrorProperty, error);
  input->update();
}

bool AppStyle::hasInputError(const QWidget* input) {
  return input != nullptr && input->property(kInputErrorProperty).toBool();
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                             QPainter* painter, const QWidget* widget) const {
  if (element == PE_FrameLineEdit && framed(option)) return;  // the panel draws it
  if (element != PE_PanelLineEdit || !framed(option)) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  const auto* field = qobject_cast<const AppTextField*>(widget);
  const int band = field != nullptr ? field->labelBand() : 0;
  const bool enabled = option->state & State_Enabled;
  const bool focused = enabled && (option->state & State_HasFocus);
  const bool error = hasInputError(widget);
  const QRectF frame = QRectF(option->rect).adjusted(0, band, 0, 0);
  const QColor borderColor = argb(error     ? AppColors::dangerRed
                                  : focused ? AppColors::brandGreen
                                            : AppColors::line);
  // Focus alone sets the width, so a focused input in error has a red border 1.7 wide.
  const double borderWidth = focused ? kFocusedInputBorder : kInputBorder;
  const QColor fill = argb(enabled ? AppColors::white : AppColors::disabledInputFill);

  painter->save();
  // The fill goes down before the clip is set, so it also covers the part of the gap inside the
  // frame; only the border is interrupted there.
  paintRoundedBox(*painter, frame, kInputRadius, fill);
  const QRectF gap = field != nullptr ? field->labelGap() : QRectF();
  if (!gap.isEmpty()) {
    QRegion open(option->rect);
    open -= gap.toAlignedRect();
    painter->setClipRegion(open);
  }
  paintRoundedBox(*painter, frame, kInputRadius, Qt::transparent, borderColor, borderWidth);
  // The label sits in the very area the clip excludes, so clipping must end before it is drawn.
  painter->setClipping(false);
  if (!gap.isEmpty()) {
    const TypeStyle& labelStyle = AppTypography::style(TypeRole::labelMedium);
    painter->setFont(labelStyle.font());
    painter->setPen(argb(error     ? AppColors::dangerRed
                         : focused ? AppColors::brandGreen
                                   : AppColors::mutedText));
    painter->drawText(gap.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, field->label());
  }
  painter->restore();
}

QRect AppStyle::subElementRect(SubElement element, const QStyleOption* option,
                               const QWidget* widget) const {
  if (element == SE_LineEditContents && framed(option)) {
    const QMargins padding = inputPadding(widget);
    // With a padding of 14 the rectangle is inset by 12, and the line edit's own 2 bring the text
    // to 14.
    return option->rect.adjusted(padding.left() - kLineEditOwnMargin, padding.top(),
                                 -(padding.right() - kLineEditOwnMargin), -padding.bottom());
  }
  return QProxyStyle::subElementRect(element, option, widget);
}

QSize AppStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                 const QWidget* widget) const {
  if (type == CT_LineEdit && framed(option)) {
    const QMargins padding = inputPadding(widget);
    // QLineEdit's own vertical margin (1 px each side) is part of `size`.
    return size + QSize(padding.left() + padding.right() - 2 * kLineEditOwnMargin,
                        padding.top() + padding.bottom() - 2);
  }
  return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const {
  // The hint is a Unicode code point, used as the mask character.
  if (hint == SH_LineEdit_PasswordCharacter) return 0x2022;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace velmorant
