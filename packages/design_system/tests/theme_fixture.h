#pragma once

#include "design_system/app_theme.h"
#include "design_system/tokens/app_colors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>

#include <cstdlib>

namespace velmorant::testing {

// Installs the theme once for the whole test program, as the application
// root does at start.
inline void ensureAppTheme() {
  static const bool applied = [] {
    AppTheme::apply(*qApp);
    return true;
  }();
  (void)applied;
}

// Lets posted layout requests run until the widgets have settled (a layout
// switch posts new requests up the parent chain).
inline void settleLayouts() {
  for (int round = 0; round < 8; ++round) QApplication::processEvents();
}

// Whether two colours agree channel by channel within `tolerance`.
inline ::testing::AssertionResult sameColor(const QColor& actual, const QColor& expected,
                                            int tolerance = 2) {
  const bool close = std::abs(actual.red() - expected.red()) <= tolerance &&
                     std::abs(actual.green() - expected.green()) <= tolerance &&
                     std::abs(actual.blue() - expected.blue()) <= tolerance;
  if (close) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

inline QColor pixelAt(const QImage& image, int x, int y) {
  return QColor::fromRgba(image.pixel(x, y));
}

}  // namespace velmorant::testing
