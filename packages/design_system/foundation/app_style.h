#pragma once

#include <QProxyStyle>

namespace velmorant {

// The theme's widget style: Fusion, with the text input frames drawn in
// code (a style sheet would round the 1.7 px focus border to whole pixels)
// and the input padding of the theme.
class AppStyle : public QProxyStyle {
  Q_OBJECT

 public:
  AppStyle();

  static constexpr double kInputRadius = 11.0;
  static constexpr double kInputBorder = 1.0;
  static constexpr double kFocusedInputBorder = 1.7;
  static constexpr int kInputPadding = 14;

  // An input marked in error draws a red border (any QLineEdit).
  static void setInputError(QWidget* input, bool error);
  static bool hasInputError(const QWidget* input);

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  QRect subElementRect(SubElement element, const QStyleOption* option,
                       const QWidget* widget = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget = nullptr) const override;
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
};

}  // namespace velmorant
