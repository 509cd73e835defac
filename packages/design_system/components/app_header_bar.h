#pragma once

#include <QWidget>

namespace velmorant {

class ScaleDownBox;

// The bar across the top of the shell frame: white, 58 high, the header on
// the left and the status bar on the right, each taking half the width; the
// header is given the whole of its half; the status bar is scaled down as
// a whole (never up) when its half is too narrow for it, and drawn at that
// scale, sharp.
class AppHeaderBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 58;

  AppHeaderBar(QWidget* header, QWidget* statusBar, QWidget* parent = nullptr);

  QWidget* header() const { return m_header; }
  ScaleDownBox* statusBox() const { return m_statusBox; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* m_header;
  ScaleDownBox* m_statusBox;
};

}  // namespace velmorant
