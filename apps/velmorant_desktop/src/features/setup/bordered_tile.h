#pragma once

#include <QWidget>

namespace velmorant {

// A white tile with rounded corners and the line-coloured border: the rows
// and tiles of the staff screens are drawn on it.
class BorderedTile : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace velmorant
