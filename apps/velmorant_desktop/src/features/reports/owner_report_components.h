#pragma once

// The small display parts the owner report tabs are built from: a wrap of
// key-figure tiles, two cards in one section, a report row and an
// attention tile. Each chooses its arrangement by the width it is given
// and keys the arrangement it shows.

#include "design_system/foundation/status_palette.h"
#include "features/common/compact_metric_strip.h"
#include "features/reports/trend_datum.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace velmorant {

class BreakpointBox;
class ElidedLabel;
class EqualWrapLayout;
class StatusBadge;

// The key part of a report row's title (see reportKeyPart).
inline QString reportRowKeyPart(const QString& title) { return reportKeyPart(title); }

// Key-figure tiles in equal widths, 8 px apart both ways, in the given
// order: four to a line from 1200 px, three from 760, else two.
class MetricWrap : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFourPerLineWidth = 1200;
  static constexpr int kThreePerLineWidth = 760;
  static constexpr int kGap = 8;

  static int tilesPerLineFor(int width);
  // (width − (tiles per line − 1) × 8) ÷ tiles per line.
  static int tileWidthFor(int width);

  explicit MetricWrap(const QList<CompactMetricData>& items, QWidget* parent = nullptr);

  QList<CompactMetricTile*> tiles() const { return m_tiles; }

 private:
  QList<CompactMetricTile*> m_tiles;
};

// Two section cards of one report section: from 920 px side by side,
// sharing the width 3 to 2, 8 px apart, aligned at the top
// ("two_pane_report_section_split_row"); narrower the primary above the
// secondary, 4 px apart ("two_pane_report_section_compact_stack").
class TwoPaneReportSection : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSplitWidth = 920;
  static constexpr const char* kSplitRowKey = "two_pane_report_section_split_row";
  static constexpr const char* kCompactStackKey = "two_pane_report_section_compact_stack";

  TwoPaneReportSection(QWidget* primary, QWidget* secondary, QWidget* parent = nullptr);

  QWidget* primary() const { return m_primary; }
  QWidget* secondary() const { return m_secondary; }
  BreakpointBox* box() const { return m_box; }

 private:
  QWidget* m_primary;
  QWidget* m_secondary;
  BreakpointBox* m_box = nullptr;
};

// One report row: the title (small, bold) over the subtitle (small), each
// on one line cut with an ellipsis, and the value as a badge in the tone.
// From 420 px the texts fill the line and the badge stands at its top end;
// narrower the badge stands below the texts at the start.
class PosOwnerReportProductRow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSplitWidth = 420;

  // "report_product_row_" + key part of the title + "_split_row" /
  // "_compact_stack".
  static QString splitRowKeyFor(const QString& title);
  static QString compactStackKeyFor(const QString& title);

  PosOwnerReportProductRow(const QString& title, const QString& subtitle, const QString& value,
                           StatusTone tone, QWidget* parent = nullptr);

  QString title() const;
  QString subtitle() const;
  StatusBadge* badge() const { return m_badge; }
  BreakpointBox* box() const { return m_box; }

 private:
  ElidedLabel* m_title = nullptr;
  ElidedLabel* m_subtitle = nullptr;
  StatusBadge* m_badge = nullptr;
  BreakpointBox* m_box = nullptr;
};

// An attention tile: a white bordered tile with the icon in a small square
// (dark green on light green), the title over the subtitle and the status
// as a badge in the tone. From 430 px the badge stands at the top end of
// the line; narrower the icon and texts share a line and the badge stands
// below them at the start.
class PosOwnerAttentionTile : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSplitWidth = 430;

  // "manager_action_tile_" + key part of the title + "_split_row" /
  // "_compact_stack".
  static QString splitRowKeyFor(const QString& title);
  static QString compactStackKeyFor(const QString& title);

  PosOwnerAttentionTile(const QString& title, const QString& subtitle, const QString& status,
                        StatusTone tone, const QString& icon, QWidget* parent = nullptr);

  QString title() const;
  QString subtitle() const;
  StatusBadge* badge() const { return m_badge; }
  BreakpointBox* box() const { return m_box; }

 private:
  ElidedLabel* m_title = nullptr;
  ElidedLabel* m_subtitle = nullptr;
  StatusBadge* m_badge = nullptr;
  BreakpointBox* m_box = nullptr;
};

}  // namespace velmorant
