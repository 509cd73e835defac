#pragma once

// The small display parts the owner report tabs are built from: a group
// of key-figure tiles, two cards in one section, a report row and an
// attention tile. These are their plain forms (one arrangement at every
// width); the forms that change with the width, and their keys, come later
// without changing how the tabs call them.

#include "design_system/foundation/status_palette.h"
#include "features/common/compact_metric_strip.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace velmorant {

class ElidedLabel;
class StatusBadge;

// Key-figure tiles three to a line, 8 px apart both ways, in the given order.
class MetricWrap : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTilesPerLine = 3;

  explicit MetricWrap(const QList<CompactMetricData>& items, QWidget* parent = nullptr);

  QList<CompactMetricTile*> tiles() const { return m_tiles; }

 private:
  QList<CompactMetricTile*> m_tiles;
};

// Two section cards of one report section: the primary above the
// secondary, 4 px apart.
class TwoPaneReportSection : public QWidget {
  Q_OBJECT

 public:
  TwoPaneReportSection(QWidget* primary, QWidget* secondary, QWidget* parent = nullptr);

  QWidget* primary() const { return m_primary; }
  QWidget* secondary() const { return m_secondary; }

 private:
  QWidget* m_primary;
  QWidget* m_secondary;
};

// One report row: the title (small, bold) over the subtitle (small), each
// on one line cut with an ellipsis, and the value as a badge in the tone at
// the top end.
class PosOwnerReportProductRow : public QWidget {
  Q_OBJECT

 public:
  PosOwnerReportProductRow(const QString& title, const QString& subtitle, const QString& value,
                           StatusTone tone, QWidget* parent = nullptr);

  QString title() const;
  QString subtitle() const;
  StatusBadge* badge() const { return m_badge; }

 private:
  ElidedLabel* m_title = nullptr;
  ElidedLabel* m_subtitle = nullptr;
  StatusBadge* m_badge = nullptr;
};

// An attention tile: a white bordered tile with the icon in a small square
// (dark green on light green), the title over the subtitle and the status as
// a badge in the tone at the top end.
class PosOwnerAttentionTile : public QWidget {
  Q_OBJECT

 public:
  PosOwnerAttentionTile(const QString& title, const QString& subtitle, const QString& status,
                        StatusTone tone, const QString& icon, QWidget* parent = nullptr);

  QString title() const;
  QString subtitle() const;
  StatusBadge* badge() const { return m_badge; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ElidedLabel* m_title = nullptr;
  ElidedLabel* m_subtitle = nullptr;
  StatusBadge* m_badge = nullptr;
};

}  // namespace velmorant
