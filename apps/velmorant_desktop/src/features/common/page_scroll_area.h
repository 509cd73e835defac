#pragma once

#include <QFrame>
#include <QScrollArea>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace velmorant {

// A workspace page's scroll area filling the page: no frame, no sideways
// scrolling, the page's own background showing through, and no focus of its
// own (the keyboard goes to the controls inside it).
inline QScrollArea* addPageScrollArea(QWidget* page, const QString& objectName) {
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName(objectName);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setFocusPolicy(Qt::NoFocus);
  outer->addWidget(scroll);
  return scroll;
}

}  // namespace velmorant
