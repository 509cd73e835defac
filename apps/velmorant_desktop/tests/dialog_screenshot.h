#pragma once

#include "design_system/tokens/app_colors.h"

#include "support/screenshot_dir.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace velmorant::testing {

// Saves `window` dimmed with `dialog` over its middle, as the user sees an
// open dialog, under the screenshot name `name`.
inline void saveShotWithDialog(QWidget* window, QDialog* dialog, const QString& name) {
  QPixmap picture = window->grab();
  const QPixmap card = dialog->grab();
  QPainter painter(&picture);
  painter.fillRect(picture.rect(), argb(AppColorScheme::scrim));
  painter.drawPixmap((picture.width() - card.width()) / 2, (picture.height() - card.height()) / 2,
                     card);
  painter.end();
  EXPECT_TRUE(picture.save(screenshotPath(name))) << name.toStdString();
}

}  // namespace velmorant::testing
