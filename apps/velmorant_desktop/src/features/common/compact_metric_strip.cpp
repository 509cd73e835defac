/*
 * Builds a row of key-figure tiles, one for each entry and in the order given. A tile copies its
 * data and creates its icon and two labels once, in its constructor, so changed figures need new
 * tiles. Only the rounded background is painted by hand; the child widgets draw the rest.
 */
#include "features/common/compact_metric_strip.h"

#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"

#include <QBoxLayout>
#include <QPainter>

namespace velmorant {

CompactMetricTile::CompactMetricTile(const CompactMetricData& data, QWidget* parent)
    : QWidget(parent), m_data(data) {
  setObjectName(QStringLiteral("compactMetricTile"));
  setMinimumHeight(48);
  setMaximumHeight(58);
  // The tile's own content has no say in its width, so a long value cannot make one tile wider
  // than its neighbours.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The whole figure stays readable when the tile cuts it.
  setToolTip(data.label + QStringLiteral(": ") + data.value);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(11, 8, 11, 8);
  row->setSpacing(8);
  const StatusPalette& palette = StatusPalette::of(data.tone);
  IconTileLook look;
  look.size = 24;
  look.radius = 7;
  look.fill = palette.background;
  look.iconSize = 14;
  look.iconColor = palette.foreground;
  row->addWidget(new IconTile(data.icon, look, this), 0, Qt::AlignVCenter);
  auto* text = new QVBoxLayout;
  text->setSpacing(1);
  auto* label = new ElidedLabel(
      data.label,
      AppTypography::style(TypeRole::bodySmall).withSize(11).withColor(AppColors::mutedText), this);
  label->setObjectName(QStringLiteral("compactMetricLabel"));
  auto* value = new ElidedLabel(
      data.value, AppTypography::style(TypeRole::titleMedium).withSize(14).withWeight(800), this);
  value->setObjectName(QStringLiteral("compactMetricValue"));
  // Lets both labels become narrower than their text, which they then cut short.
  for (ElidedLabel* part : {label, value})
    part->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  text->addWidget(label);
  text->addWidget(value);
  row->addLayout(text, 1);
}

void CompactMetricTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRoundedBox(painter, QRectF(rect()), 10, argb(AppColors::white), argb(AppColors::line), 1.0);
}

CompactMetricStrip::CompactMetricStrip(const QList<CompactMetricData>& items, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("compactMetricStrip"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  for (const CompactMetricData& item : items) {
    auto* tile = new CompactMetricTile(item, this);
    m_tiles.append(tile);
    // Equal stretch shares out what the gaps leave: four tiles in 416 px get (416 - 24) / 4 = 98
    // px each.
    row->addWidget(tile, 1);
  }
}

}  // namespace velmorant
