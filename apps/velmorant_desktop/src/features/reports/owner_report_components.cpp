#include "features/reports/owner_report_components.h"

#include "design_system/components/status_badge.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPainter>

namespace velmorant {
namespace {

// The title over the subtitle, one line each.
QVBoxLayout* textColumn(ElidedLabel*& title, ElidedLabel*& subtitle, const QString& titleText,
                        const QString& subtitleText, QWidget* parent) {
  title = new ElidedLabel(
      titleText, AppTypography::style(TypeRole::titleSmall).withSize(13).withWeight(800), parent);
  title->setObjectName(QStringLiteral("reportRowTitle"));
  subtitle = new ElidedLabel(
      subtitleText,
      AppTypography::style(TypeRole::bodySmall).withSize(12).withColor(AppColors::mutedText),
      parent);
  subtitle->setObjectName(QStringLiteral("reportRowSubtitle"));
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(1);
  for (ElidedLabel* text : {title, subtitle}) {
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(text);
  }
  return column;
}

}  // namespace

MetricWrap::MetricWrap(const QList<CompactMetricData>& items, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("metricWrap"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  for (int column = 0; column < kTilesPerLine; ++column) grid->setColumnStretch(column, 1);
  for (int i = 0; i < items.size(); ++i) {
    auto* tile = new CompactMetricTile(items.at(i), this);
    m_tiles.append(tile);
    grid->addWidget(tile, i / kTilesPerLine, i % kTilesPerLine);
  }
}

TwoPaneReportSection::TwoPaneReportSection(QWidget* primary, QWidget* secondary, QWidget* parent)
    : QWidget(parent), m_primary(primary), m_secondary(secondary) {
  setObjectName(QStringLiteral("twoPaneReportSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(primary);
  column->addWidget(secondary);
}

PosOwnerReportProductRow::PosOwnerReportProductRow(const QString& title, const QString& subtitle,
                                                   const QString& value, StatusTone tone,
                                                   QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("posOwnerReportProductRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(12);
  row->addLayout(textColumn(m_title, m_subtitle, title, subtitle, this), 1);
  m_badge = new StatusBadge(value, tone, {}, this);
  row->addWidget(m_badge, 0, Qt::AlignTop);
  setToolTip(title + QLatin1Char('\n') + subtitle);
}

QString PosOwnerReportProductRow::title() const { return m_title->text(); }
QString PosOwnerReportProductRow::subtitle() const { return m_subtitle->text(); }

PosOwnerAttentionTile::PosOwnerAttentionTile(const QString& title, const QString& subtitle,
                                             const QString& status, StatusTone tone,
                                             const QString& icon, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("posOwnerAttentionTile"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  IconTileLook look;
  look.size = 34;
  look.radius = 10;
  look.fill = AppColors::softGreen;
  look.iconSize = 18;
  look.iconColor = AppColors::deepGreen;
  row->addWidget(new IconTile(icon, look, this), 0, Qt::AlignTop);
  row->addLayout(textColumn(m_title, m_subtitle, title, subtitle, this), 1);
  m_badge = new StatusBadge(status, tone, {}, this);
  row->addWidget(m_badge, 0, Qt::AlignTop);
  setToolTip(title + QLatin1Char('\n') + subtitle);
}

QString PosOwnerAttentionTile::title() const { return m_title->text(); }
QString PosOwnerAttentionTile::subtitle() const { return m_subtitle->text(); }

void PosOwnerAttentionTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRoundedBox(painter, QRectF(rect()), 12, argb(AppColors::white), argb(AppColors::line), 1.0);
}

}  // namespace velmorant
