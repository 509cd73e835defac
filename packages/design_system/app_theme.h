#pragma once

#include "design_system/tokens/visual_density.h"

#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;

namespace velmorant {

// The program's one light theme. `apply` installs it once, at start: the
// Fusion-based AppStyle (which draws the text inputs), a palette from the
// colour scheme, the body font of the type scale and one style sheet for
// buttons, dialogs and tooltips; and the wheel rule of the choice fields
// (FieldWheelGuard). Every screen inherits it.
class AppTheme {
 public:
  static void apply(QApplication& app);

  static QPalette palette();
  static QFont defaultFont();
  static QString styleSheet();
  static constexpr VisualDensity density() { return VisualDensity::comfortable(); }

  // Control measures of the theme.
  static constexpr int kCardRadius = 14;
  static constexpr int kControlRadius = 11;
  static constexpr int kFilledButtonHeight = 44;
  static constexpr int kOutlinedButtonHeight = 42;
};

}  // namespace velmorant
