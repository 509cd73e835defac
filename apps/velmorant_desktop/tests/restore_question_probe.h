#pragma once

// The restore question as a person sees it, at every screen size the
// program is looked at in.

#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/widgets/elided_label.h"
#include "dialog_screenshot.h"
#include "features/common/backup_restore_prompt.h"
#include "widget_probes.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace velmorant::testing {

// `question` whole inside `window` at 1366 x 768, 1024 x 700 and 800 x 600:
// the card within the window, its text uncut in a body that scrolls when
// it is taller than the room the card has (`mustScroll`: it does at
// 800 x 600), its last line reachable by scrolling, and "Cancel" and
// "Restore" inside the card and shown. Saved over the window as
// "<name>_<size>.png"; the window then goes back to 1024 x 700.
inline void expectRestoreQuestionInReach(QWidget* window, BackupRestoreDialog* question,
                                         const QString& name, bool mustScroll) {
  auto* body = question->findChild<AppCompactDialogContent*>(QStringLiteral("backupRestoreBody"));
  ASSERT_NE(body, nullptr);
  for (const QSize& size : screenSizes()) {
    SCOPED_TRACE(sizeText(size).toStdString());
    window->resize(size);
    for (int round = 0; round < 4; ++round) settle();
    question->adjustSize();
    settle();
    EXPECT_LE(question->width(), size.width());
    EXPECT_LE(question->height(), size.height());
    EXPECT_FALSE(question->textLabel()->isElided());
    for (QPushButton* button : {question->cancelButton(), question->restoreButton()}) {
      EXPECT_TRUE(button->isVisible());
      EXPECT_TRUE(
          question->rect().contains(QRect(button->mapTo(question, QPoint(0, 0)), button->size())));
    }
    QScrollBar* scroll = body->scrollArea()->verticalScrollBar();
    if (mustScroll && size.height() <= 600) {
      EXPECT_GT(scroll->maximum(), 0) << "the long question scrolls inside its card";
    }
    scroll->setValue(scroll->maximum());
    settle();
    const QWidget* viewport = body->scrollArea()->viewport();
    const QPoint end =
        question->textLabel()->mapTo(viewport, QPoint(0, question->textLabel()->height()));
    EXPECT_LE(end.y(), viewport->height()) << "its last line comes into view";
    saveShotWithDialog(window, question, QStringLiteral("%1_%2.png").arg(name, sizeText(size)));
    scroll->setValue(0);
    settle();
  }
  window->resize(1024, 700);
  settle();
}

}  // namespace velmorant::testing
