#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>

namespace velmorant {

// A rounded square holding one glyph: the tiles of page headers, dialogs,
// empty states and key-figure tiles. A border colour of 0 draws no border.
struct IconTileLook {
  int size = 40;
  double radius = 11;
  QRgb fill = 0xFFEFF8F2;
  QRgb border = 0;
  int iconSize = 22;
  QRgb iconColor = 0xFF065F2F;
};

class IconTile : public QWidget {
  Q_OBJECT

 public:
  IconTile(QString icon, const IconTileLook& look, QWidget* parent = nullptr);

  QString icon() const { return m_icon; }
  const IconTileLook& look() const { return m_look; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_icon;
  IconTileLook m_look;
};

// A 1 px horizontal rule in the line colour.
class Divider : public QWidget {
  Q_OBJECT

 public:
  explicit Divider(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace velmorant
