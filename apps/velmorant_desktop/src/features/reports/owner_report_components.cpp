/*
 * Builds the report widgets and lets their arrangement follow the width. MetricWrap passes its
 * tiles-per-line rule to an EqualWrapLayout; the other widgets give a BreakpointBox a split width,
 * two keys and a builder that returns a new layout for the wide or the narrow form. Child widgets
 * are made once and captured by the builder, so a new arrangement places the same labels and
 * badges again. Each box then fills its outer widget through reportPartFillWith().
 */
#include "features/reports/owner_report_components.h"

#include "design_system/components/status_badge.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "features/common/equal_wrap_layout.h"

#include <QBoxLayout>
#include <QPainter>

namespace velmorant {
namespace {

// The title over the subtitle, one line each.
void makeReportRowTexts(ElidedLabel*& title, ElidedLabel*& subtitle, const QString& titleText,
                        const QString& subtitleText) {
  // Both labels are handed back through the reference parameters and have no parent yet; the
  // calling constructor sees that they end up in its box.
  title = new ElidedLabel(titleText,
                          AppTypography::style(TypeRole::titleSmall).withSize(13).withWeight(800));
  title->setObjectName(QStringLiteral("reportRowTitle"));
  subtitle = new ElidedLabel(
      subtitleText,
      AppTypography::style(TypeRole::bodySmall).withSize(12).withColor(AppColors::mutedText));
  subtitle->setObjectName(QStringLiteral("reportRowSubtitle"));
  for (ElidedLabel* text : {title, subtitle}) {
    // Ignored makes the layout disregard the text's own width, so a long title cannot push the row
    // wider; the label takes the width left to it.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }
}

// A fresh column over the two texts, for each arrangement.
QVBoxLayout* reportRowTextColumn(ElidedLabel* title, ElidedLabel* subtitle) {
  // Has no parent until the caller's addLayout() takes it over. A layout does not own the widgets
  // it places, so deleting an old column leaves both labels alive for the next one.
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(1);
  column->addWidget(title);
  column->addWidget(subtitle);
  return column;
}

QWidget* reportPartFillWith(QWidget* owner, QWidget* content) {
  // Installing the layout on the owner also makes the content its child when added. The owner must
  // not have a layout yet, as a widget holds only one.
  auto* column = new QVBoxLayout(owner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(content);
  return content;
}

// The attention tile's box: its arrangement, drawn as the white bordered
// tile.
class AttentionTileBox : public BreakpointBox {
 public:
  using BreakpointBox::BreakpointBox;

 protected:
  // The box paints the frame itself, beneath its children. The 12 and 10 px margins set by the
  // tile's builder keep the content off the border.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintRoundedBox(painter, QRectF(rect()), 12, argb(AppColors::white), argb(AppColors::line),
                    1.0);
  }
};

}  // namespace

// ---- MetricWrap -----------------------------------------------------------------

int MetricWrap::tilesPerLineFor(int width) {
  // The larger limit is tested first, since 1200 passes both tests. The limits are inclusive: 1199
  // gives three and 759 gives two, and however narrow the width, the count never falls to one.
  if (width >= kFourPerLineWidth) return 4;
  if (width >= kThreePerLineWidth) return 3;
  return 2;
}

int MetricWrap::tileWidthFor(int width) {
  const int perLine = tilesPerLineFor(width);
  // Whole pixels, rounded down: 800 wide gives three per line and (800 - 16) / 3 = 261, leaving 1
  // px over. The constructor gives the wrap layout only tilesPerLineFor and the gap, so a change
  // to this formula alone does not reach the layout.
  return (width - (perLine - 1) * kGap) / perLine;
}

MetricWrap::MetricWrap(const QList<CompactMetricData>& items, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("metricWrap"));
  // Using the same static function here keeps the layout's line count in step with
  // tilesPerLineFor().
  auto* wrap = new EqualWrapLayout(&MetricWrap::tilesPerLineFor, kGap, this);
  for (const CompactMetricData& item : items) {
    // The tiles are children of this widget, which deletes them; m_tiles only lists them, in the
    // order of the items.
    auto* tile = new CompactMetricTile(item, this);
    m_tiles.append(tile);
    wrap->addWidget(tile);
  }
}

// ---- TwoPaneReportSection -------------------------------------------------------

TwoPaneReportSection::TwoPaneReportSection(QWidget* primary, QWidget* secondary, QWidget* parent)
    : QWidget(parent), m_primary(primary), m_secondary(secondary) {
  setObjectName(QStringLiteral("twoPaneReportSection"));
  m_box = new BreakpointBox(
      kSplitWidth, QString::fromLatin1(kSplitRowKey), QString::fromLatin1(kCompactStackKey),
      [primary, secondary](bool wide) -> QLayout* {
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(8);
          // The stretch factors share out what the gap leaves: at 920 px, 912 are split into about
          // 547 and 365, unless a card's minimum width interferes. AlignTop keeps the shorter card
          // at its own height instead of stretching it to the taller one.
          row->addWidget(primary, 3, Qt::AlignTop);
          row->addWidget(secondary, 2, Qt::AlignTop);
          return row;
        }
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(primary);
        column->addWidget(secondary);
        return column;
      });
  reportPartFillWith(this, m_box);
}

// ---- PosOwnerReportProductRow ---------------------------------------------------

QString PosOwnerReportProductRow::splitRowKeyFor(const QString& title) {
  // The key depends on the title alone, so two rows with equal titles have equal keys.
  return QStringLiteral("report_product_row_") + reportRowKeyPart(title) +
         QStringLiteral("_split_row");
}

QString PosOwnerReportProductRow::compactStackKeyFor(const QString& title) {
  return QStringLiteral("report_product_row_") + reportRowKeyPart(title) +
         QStringLiteral("_compact_stack");
}

PosOwnerReportProductRow::PosOwnerReportProductRow(const QString& title, const QString& subtitle,
                                                   const QString& value, StatusTone tone,
                                                   QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("posOwnerReportProductRow"));
  makeReportRowTexts(m_title, m_subtitle, title, subtitle);
  m_badge = new StatusBadge(value, tone, {});
  // Local copies let the builder capture the pointers by value; naming the members would capture
  // `this` instead.
  ElidedLabel* titleText = m_title;
  ElidedLabel* subtitleText = m_subtitle;
  StatusBadge* badge = m_badge;
  m_box = new BreakpointBox(
      kSplitWidth, splitRowKeyFor(title), compactStackKeyFor(title),
      [titleText, subtitleText, badge](bool wide) -> QLayout* {
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 6, 0, 6);
          row->setSpacing(12);
          // Stretch 1 against the badge's 0 gives the texts all spare width, while the badge keeps
          // its own.
          row->addLayout(reportRowTextColumn(titleText, subtitleText), 1);
          row->addWidget(badge, 0, Qt::AlignTop);
          return row;
        }
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 6, 0, 6);
        column->setSpacing(6);
        column->addLayout(reportRowTextColumn(titleText, subtitleText));
        // Without the alignment the column would stretch the badge across the full width.
        column->addWidget(badge, 0, Qt::AlignLeft);
        return column;
      });
  for (QWidget* part : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_subtitle),
                        static_cast<QWidget*>(m_badge)}) {
    // Parts the box's layout has already adopted are skipped. The rest must get a parent here, as
    // a widget without one is a separate window that nobody deletes.
    if (part->parent() != m_box) part->setParent(m_box);
  }
  reportPartFillWith(this, m_box);
  // Gives the texts uncut, since the labels may shorten them on screen.
  setToolTip(title + QLatin1Char('\n') + subtitle);
}

// No copy is kept beside the labels: title and subtitle are read back from them.
QString PosOwnerReportProductRow::title() const { return m_title->text(); }
QString PosOwnerReportProductRow::subtitle() const { return m_subtitle->text(); }

// ---- PosOwnerAttentionTile ------------------------------------------------------

QString PosOwnerAttentionTile::splitRowKeyFor(const QString& title) {
  return QStringLiteral("manager_action_tile_") + reportRowKeyPart(title) +
         QStringLiteral("_split_row");
}

QString PosOwnerAttentionTile::compactStackKeyFor(const QString& title) {
  return QStringLiteral("manager_action_tile_") + reportRowKeyPart(title) +
         QStringLiteral("_compact_stack");
}

PosOwnerAttentionTile::PosOwnerAttentionTile(const QString& title, const QString& subtitle,
                                             const QString& status, StatusTone tone,
                                             const QString& icon, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("posOwnerAttentionTile"));
  IconTileLook look;
  look.size = 34;
  look.radius = 10;
  look.fill = AppColors::softGreen;
  look.iconSize = 18;
  look.iconColor = AppColors::deepGreen;
  // Not kept in a member: after construction only the builder and the box refer to it.
  auto* iconTile = new IconTile(icon, look);
  makeReportRowTexts(m_title, m_subtitle, title, subtitle);
  m_badge = new StatusBadge(status, tone, {});
  ElidedLabel* titleText = m_title;
  ElidedLabel* subtitleText = m_subtitle;
  StatusBadge* badge = m_badge;
  // m_box has the base type, but the virtual paintEvent still draws the tile's frame.
  m_box = new AttentionTileBox(
      kSplitWidth, splitRowKeyFor(title), compactStackKeyFor(title),
      [iconTile, titleText, subtitleText, badge](bool wide) -> QLayout* {
        // Both forms begin with this line of icon and texts; they differ in where the badge goes.
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addWidget(iconTile, 0, Qt::AlignTop);
        line->addLayout(reportRowTextColumn(titleText, subtitleText), 1);
        if (wide) {
          // In the wide form this line is the whole arrangement, so it carries the tile's padding.
          // In the narrow form the column does, and margins on the nested line would add to it.
          line->setContentsMargins(12, 10, 12, 10);
          line->addWidget(badge, 0, Qt::AlignTop);
          return line;
        }
        auto* column = new QVBoxLayout;
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(8);
        column->addLayout(line);
        column->addWidget(badge, 0, Qt::AlignLeft);
        return column;
      });
  for (QWidget* part : {static_cast<QWidget*>(iconTile), static_cast<QWidget*>(m_title),
                        static_cast<QWidget*>(m_subtitle), static_cast<QWidget*>(m_badge)}) {
    if (part->parent() != m_box) part->setParent(m_box);
  }
  reportPartFillWith(this, m_box);
  setToolTip(title + QLatin1Char('\n') + subtitle);
}

QString PosOwnerAttentionTile::title() const { return m_title->text(); }
QString PosOwnerAttentionTile::subtitle() const { return m_subtitle->text(); }

}  // namespace velmorant
