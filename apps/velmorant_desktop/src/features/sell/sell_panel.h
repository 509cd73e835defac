#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>

namespace velmorant {

// The white rounded box the counter's parts stand in (the scan bar, the
// chip bar and the grid panel): a 1 px line border and a 14 px radius.
class SellPanel : public QWidget {
  Q_OBJECT

 public:
  explicit SellPanel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A small rounded pill of one text in a tint of green: the scan bar's key
// hints ("F2 Scan") and the chip bar's "Categories" label.
class SellHintPill : public QWidget {
  Q_OBJECT

 public:
  explicit SellHintPill(QString text, QWidget* parent = nullptr);

  QString text() const { return m_text; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_text;
};

// A round dot of one colour, `diameter` across, centred in its box.
class SellDot : public QWidget {
  Q_OBJECT

 public:
  SellDot(QRgb color, int diameter, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRgb m_color;
  int m_diameter;
};

// One glyph of the icon set at a fixed size, in one colour.
class SellGlyph : public QWidget {
  Q_OBJECT

 public:
  SellGlyph(QString icon, QRgb color, int size, QWidget* parent = nullptr);

  QString icon() const { return m_icon; }
  void setGlyph(const QString& icon, QRgb color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_icon;
  QRgb m_color;
};

}  // namespace velmorant
