#pragma once

#include "design_system/foundation/status_palette.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace velmorant {

// One key figure: its label, its value text, an icon and a tone.
struct CompactMetricData {
  QString label;
  QString value;
  QString icon;
  StatusTone tone = StatusTone::neutral;
};

// A white bordered tile 48 to 58 px high: the icon in a small square of the
// tone's colours, and the label above the value, each on one line.
class CompactMetricTile : public QWidget {
  Q_OBJECT

 public:
  explicit CompactMetricTile(const CompactMetricData& data, QWidget* parent = nullptr);

  const CompactMetricData& data() const { return m_data; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CompactMetricData m_data;
};

// A row of key-figure tiles in equal widths, 8 px apart.
class CompactMetricStrip : public QWidget {
  Q_OBJECT

 public:
  explicit CompactMetricStrip(const QList<CompactMetricData>& items, QWidget* parent = nullptr);

  QList<CompactMetricTile*> tiles() const { return m_tiles; }

 private:
  QList<CompactMetricTile*> m_tiles;
};

}  // namespace velmorant
