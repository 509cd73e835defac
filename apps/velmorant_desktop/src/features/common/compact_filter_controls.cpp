#include "features/common/compact_filter_controls.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace velmorant {
namespace {

constexpr int kChipHeight = 32;
constexpr int kChipPadding = 12;
constexpr int kCheckSize = 14;
constexpr int kCheckGap = 4;

TypeStyle chipStyle(double fontSize, bool selected) {
  return AppTypography::style(TypeRole::labelMedium)
      .withSize(fontSize)
      .withColor(selected ? AppColors::deepGreen : AppColors::ink);
}

}  // namespace

CompactFilterSearchField::CompactFilterSearchField(const QString& hintText, int iconBoxWidth,
                                                   const QMargins& padding, QWidget* parent)
    : SearchInput(hintText, parent) {
  setObjectName(QStringLiteral("compactFilterSearchField"));
  setFont(AppTypography::style(TypeRole::bodyMedium).withSize(13).font());
  setLeadingIcon(QStringLiteral("search"), iconBoxWidth, 18);
  setContentPadding(padding);
  clearButton()->setFixedSize(26, 26);
  clearButton()->setIconSize(QSize(16, 16));
  setFixedHeight(kHeight);
}

QSize CompactFilterSearchField::sizeHint() const {
  return {SearchInput::sizeHint().width(), kHeight};
}

QSize CompactFilterSearchField::minimumSizeHint() const {
  return {SearchInput::minimumSizeHint().width(), kHeight};
}

CompactFilterChip::CompactFilterChip(const QString& label, bool selected, double fontSize,
                                     VisualDensity density, QWidget* parent)
    : QAbstractButton(parent), m_selected(selected), m_fontSize(fontSize), m_density(density) {
  setObjectName(QStringLiteral("compactFilterChip"));
  setText(label);
  setCheckable(false);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setAccessibleName(label);
}

QSize CompactFilterChip::sizeHint() const {
  const QFontMetricsF metrics(chipStyle(m_fontSize, m_selected).font());
  const int padding = std::max(6, kChipPadding + m_density.widthAdjustment() / 2);
  const int check = m_selected ? kCheckSize + kCheckGap : 0;
  const int width =
      static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2 * padding + check + 2;
  return {width, std::max(20, kChipHeight + m_density.heightAdjustment())};
}

QSize CompactFilterChip::minimumSizeHint() const { return sizeHint(); }

void CompactFilterChip::setSelected(bool selected) {
  if (selected == m_selected) return;
  m_selected = selected;
  updateGeometry();
  update();
}

void CompactFilterChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box(rect());
  const double radius = box.height() / 2.0;
  QColor fill = argb(m_selected ? AppColors::softGreen : AppColors::white);
  if (isDown()) fill = blend(fill, argb(AppColors::brandGreen), 0.12);
  QColor border = argb(m_selected ? AppColors::brandGreen : AppColors::line);
  if (m_selected) border.setAlphaF(0.45f);
  if (hasFocus()) border = argb(AppColors::brandGreen);
  paintRoundedBox(painter, box, radius, fill, border, 1.0);
  const TypeStyle style = chipStyle(m_fontSize, m_selected);
  const int padding = std::max(6, kChipPadding + m_density.widthAdjustment() / 2);
  double x = padding + 1;
  if (m_selected) {
    AppIcons::paint(painter, QRectF(x, (height() - kCheckSize) / 2.0, kCheckSize, kCheckSize),
                    QStringLiteral("check"), argb(AppColors::deepGreen));
    x += kCheckSize + kCheckGap;
  }
  QColor ink = argb(style.color);
  if (!isEnabled()) ink.setAlphaF(0.38f);
  painter.setFont(style.font());
  painter.setPen(ink);
  const QFontMetricsF metrics(style.font());
  const double baseline = (height() - metrics.height()) / 2.0 + metrics.ascent();
  painter.drawText(QPointF(x, baseline),
                   metrics.elidedText(text(), Qt::ElideRight, width() - x - padding));
}

}  // namespace velmorant
