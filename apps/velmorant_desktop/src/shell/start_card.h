#pragma once

#include <QMargins>
#include <QRgb>
#include <QWidget>

namespace velmorant {

// The white card of the windows shown before the sign-in (a start notice,
// the gold ledger update), with room around it for its shadow.
class StartCard : public QWidget {
 public:
  // The grey page around the card and the width of its content.
  static constexpr QRgb pageGrey = 0xFFEEF1EC;
  static constexpr int contentWidth = 440;

  explicit StartCard(QWidget* parent) : QWidget(parent) {}

  // The room kept around the card for its shadow.
  static QMargins room();

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace velmorant
