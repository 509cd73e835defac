/*
 * Extends QLineEdit with a label, a hint, a leading icon and a trailing widget laid over its right
 * end. Apart from setError(), the setters store their value and call refresh(), which derives the
 * placeholder and text margins, places the trailing widget and asks for a repaint. Text, focus and
 * layout events lead back to refresh(), so the derived state follows the field. paintEvent() adds
 * just the icon to the base painting.
 */
#include "design_system/widgets/app_text_field.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/app_style.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace velmorant {
namespace {

constexpr int kTrailingInset = 6;
constexpr int kLabelGapPadding = 4;
constexpr int kLabelStart = 12;

}  // namespace

AppTextField::AppTextField(QWidget* parent) : QLineEdit(parent) {
  setFont(AppTypography::font(TypeRole::bodyMedium));
  // textChanged also fires for text set by code, so the label follows that as well as typing.
  connect(this, &QLineEdit::textChanged, this, [this] { refresh(); });
  refresh();
}

void AppTextField::setLabel(const QString& label) {
  m_label = label;
  refresh();
  updateGeometry();
}

void AppTextField::setHint(const QString& hint) {
  m_hint = hint;
  refresh();
}

void AppTextField::setLeadingIcon(const QString& icon, int boxWidth, int iconSize) {
  m_leadingIcon = icon;
  // Without an icon the box is zero, which frees the left text margin.
  m_leadingBox = icon.isEmpty() ? 0 : boxWidth;
  m_leadingIconSize = iconSize;
  refresh();
}

void AppTextField::setTrailingWidget(QWidget* widget) {
  // Passing the same widget again must not delete it; a replaced one goes once control returns to
  // the event loop.
  if (m_trailing != nullptr && m_trailing != widget) m_trailing->deleteLater();
  m_trailing = widget;
  if (widget != nullptr) {
    widget->setParent(this);
    widget->installEventFilter(this);
  }
  refresh();
}

void AppTextField::setContentPadding(const QMargins& padding) {
  m_padding = padding;
  refresh();
  updateGeometry();
}

void AppTextField::setError(bool error) { AppStyle::setInputError(this, error); }

bool AppTextField::hasError() const { return AppStyle::hasInputError(this); }

int AppTextField::labelBand() const {
  if (m_label.isEmpty()) return 0;
  // The labelMedium line is 12 * 1.33 = 15.96, rounded up to 16, so the band is 8 pixels.
  return static_cast<int>(std::ceil(AppTypography::style(TypeRole::labelMedium).lineStep() / 2.0));
}

bool AppTextField::isLabelFloating() const {
  return !m_label.isEmpty() && (hasFocus() || !text().isEmpty());
}

QRectF AppTextField::labelGap() const {
  if (!isLabelFloating()) return {};
  const QFontMetricsF metrics(AppTypography::font(TypeRole::labelMedium));
  const double width = metrics.horizontalAdvance(m_label);
  const int band = labelBand();
  // Starts at 12 - 4 = 8 and adds 4 pixels on both sides of the text; with a band of 8 it is 18
  // high.
  return {kLabelStart - kLabelGapPadding, 0.0, width + 2 * kLabelGapPadding, 2.0 * band + 2};
}

QSize AppTextField::sizeHint() const {
  QSize size = QLineEdit::sizeHint();
  if (m_trailing != nullptr)
    size.setHeight(std::max(size.height(), m_trailing->sizeHint().height()));
  return size;
}

QSize AppTextField::minimumSizeHint() const {
  QSize size = QLineEdit::minimumSizeHint();
  // Keeps a layout from squeezing the field below the trailing widget's height.
  size.setHeight(sizeHint().height());
  return size;
}

void AppTextField::refresh() {
  // With a label the field shows the label until it is focused or filled,
  // and the hint only while focused.
  if (m_label.isEmpty()) {
    setPlaceholderText(m_hint);
  } else {
    setPlaceholderText(hasFocus() ? m_hint : m_label);
  }
  int right = 0;
  if (m_trailing != nullptr && !m_trailing->isHidden()) {
    // Reserves what the right padding does not already cover: a widget 24 wide with padding 12
    // needs 24 + 6 + 4 - 12 = 22.
    right = std::max(0, m_trailing->sizeHint().width() + kTrailingInset + 4 - m_padding.right());
  }
  const int left = std::max(0, m_leadingBox - m_padding.left());
  // setTextMargins() requests a new layout, so equal margins are not set again.
  if (textMargins() != QMargins(left, 0, right, 0)) setTextMargins(left, 0, right, 0);
  placeTrailing();
  update();
}

void AppTextField::placeTrailing() {
  if (m_trailing == nullptr) return;
  const QSize size = m_trailing->sizeHint();
  const int band = labelBand();
  // Centres the widget below the label band: height 56, band 8 and widget 24 give 8 + (48 - 24) /
  // 2 = 20.
  const int y = band + (height() - band - size.height()) / 2;
  m_trailing->setGeometry(width() - kTrailingInset - size.width(), y, size.width(), size.height());
}

void AppTextField::paintEvent(QPaintEvent* event) {
  // The base paints first, or it would cover the icon.
  QLineEdit::paintEvent(event);
  if (m_leadingIcon.isEmpty()) return;
  QPainter painter(this);
  const int band = labelBand();
  const QRectF box(0, band, m_leadingBox, height() - band);
  const QRectF icon(box.center().x() - m_leadingIconSize / 2.0,
                    box.center().y() - m_leadingIconSize / 2.0, m_leadingIconSize,
                    m_leadingIconSize);
  QColor color = argb(AppColors::mutedText);
  if (!isEnabled()) color.setAlphaF(0.38f);
  AppIcons::paint(painter, icon, m_leadingIcon, color);
}

void AppTextField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  refresh();
}

void AppTextField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  refresh();
}

void AppTextField::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  // The margins do not depend on the field's size, so placing the widget is enough.
  placeTrailing();
}

bool AppTextField::event(QEvent* event) {
  // A child whose size hint changes posts LayoutRequest to its parent, and the reserved margin
  // must follow.
  if (event->type() == QEvent::ChildRemoved || event->type() == QEvent::LayoutRequest) {
    refresh();
  }
  return QLineEdit::event(event);
}

bool AppTextField::eventFilter(QObject* watched, QEvent* event) {
  // These events report the widget's own show or hide, which decides whether refresh() reserves
  // room for it.
  if (watched == m_trailing &&
      (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
    refresh();
  }
  return QLineEdit::eventFilter(watched, event);
}

}  // namespace velmorant
