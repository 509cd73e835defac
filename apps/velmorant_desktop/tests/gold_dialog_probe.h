#pragma once

// What a person sees of the gold page's dialogs: the message they read
// after an action, and whether a dialog stands inside the program's window.

#include "design_system/tokens/app_colors.h"
#include "design_system/widgets/message_bar.h"
#include "features/gold/gold_form_kit.h"
#include "features/gold/velmorant_navigation_page.h"

#include "support/screenshot_dir.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

namespace velmorant::testing {

// The message in the gold dialog open over the page when it shows one (a
// refused save), else the window's message bar (the status after a save).
inline QString shownGoldMessage(VelmorantNavigationPage* page) {
  if (auto* open = qobject_cast<GoldDialog*>(page->openDialog())) {
    if (!open->messageText().isEmpty()) return open->messageText();
  }
  return MessageBar::of(page)->text();
}

// Where `widget` stands on the screen.
inline QRect screenRect(const QWidget* widget) {
  return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

// The dialog and all of `parts` stand inside the window, as placed.
inline void expectInsideWindow(const QWidget* window, const QWidget* dialog,
                               const QList<const QWidget*>& parts = {}) {
  const QRect area = screenRect(window);
  EXPECT_TRUE(area.contains(screenRect(dialog)))
      << "dialog " << dialog->width() << "x" << dialog->height() << " at " << dialog->x() << ","
      << dialog->y() << " over a window " << area.width() << "x" << area.height() << " at "
      << area.x() << "," << area.y();
  for (const QWidget* part : parts) {
    EXPECT_TRUE(area.contains(screenRect(part))) << part->objectName().toStdString();
  }
}

// The window dimmed with the dialog drawn where it stands over it.
inline void saveShotWithDialogInPlace(QWidget* window, QWidget* dialog, const QString& name) {
  QPixmap picture = window->grab();
  const QPixmap card = dialog->grab();
  QPainter painter(&picture);
  painter.fillRect(picture.rect(), argb(AppColorScheme::scrim));
  painter.drawPixmap(dialog->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), card);
  painter.end();
  EXPECT_TRUE(picture.save(screenshotPath(name))) << name.toStdString();
}

}  // namespace velmorant::testing
