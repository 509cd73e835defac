/*
 * Paints the small building blocks of the counter: a rounded panel, a text pill, a dot and an icon
 * glyph. Each widget draws itself from the few values it holds and takes no input. The pill, dot
 * and glyph settle their own size, so layouts do not stretch them, while the panel takes the size
 * it is given.
 */
#include "features/sell/sell_panel.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velmorant {
namespace {

constexpr double kSellPanelRadius = 14;
constexpr int kPillPadding = 10;
constexpr int kPillHeight = 24;

// Used for both measuring and drawing the pill, so the width always fits the font that is painted.
TypeStyle pillStyle() {
  return AppTypography::style(TypeRole::labelMedium).withColor(AppColors::deepGreen);
}

}  // namespace

SellPanel::SellPanel(QWidget* parent) : QWidget(parent) {}

void SellPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  paintRoundedBox(painter, QRectF(rect()), kSellPanelRadius, argb(AppColors::white),
                  argb(AppColors::line), 1.0);
}

SellHintPill::SellHintPill(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Reads `m_text`, as `text` has been moved from by now.
  setAccessibleName(m_text);
}

// Rounds the text's width up so that its last pixel is not cut: a text 61.3 wide gives 62 + 2 * 10
// + 1 = 83.
QSize SellHintPill::sizeHint() const {
  const QFontMetricsF metrics(pillStyle().font());
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 2 * kPillPadding + 1,
          kPillHeight};
}

QSize SellHintPill::minimumSizeHint() const { return sizeHint(); }

void SellHintPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box(rect());
  QColor border = argb(AppColors::brandGreen);
  border.setAlphaF(0.22f);
  // Half the height as the radius makes the ends full half circles, 12 at the height of 24.
  paintRoundedBox(painter, box, box.height() / 2.0, argb(AppColors::tintGreen), border, 1.0);
  const TypeStyle style = pillStyle();
  painter.setFont(style.font());
  painter.setPen(argb(style.color));
  painter.drawText(box, Qt::AlignCenter, m_text);
}

SellDot::SellDot(QRgb color, int diameter, QWidget* parent)
    : QWidget(parent), m_color(color), m_diameter(diameter) {
  setFixedSize(diameter, diameter);
}

void SellDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  painter.setBrush(argb(m_color));
  // As a QRectF the box has an exact centre, 4.5 for a width of 9, where QRect would round to a
  // whole pixel and set the dot off centre.
  const QRectF box(rect());
  painter.drawEllipse(QRectF(box.center().x() - m_diameter / 2.0,
                             box.center().y() - m_diameter / 2.0, m_diameter, m_diameter));
}

SellGlyph::SellGlyph(QString icon, QRgb color, int size, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)), m_color(color) {
  setFixedSize(size, size);
}

void SellGlyph::setGlyph(const QString& icon, QRgb color) {
  // The same glyph again costs no repaint, so callers may pass it on every refresh.
  if (icon == m_icon && color == m_color) return;
  m_icon = icon;
  m_color = color;
  update();
}

void SellGlyph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The icon is given the whole widget, so the size fixed in the constructor is the size of the
  // glyph.
  AppIcons::paint(painter, QRectF(rect()), m_icon, argb(m_color));
}

}  // namespace velmorant
