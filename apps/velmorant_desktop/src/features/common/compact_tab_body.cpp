#include "features/common/compact_tab_body.h"

#include <QBoxLayout>

namespace velmorant {

CompactTabBody::CompactTabBody(const QList<QWidget*>& children, QWidget* parent)
    : QScrollArea(parent) {
  setObjectName(QStringLiteral("compactTabBody"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("compactTabBodyContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(4);
  // The column is placed before it is filled: under the application's style
  // sheet every widget moved is styled again, so the children move once.
  setWidget(content);
  for (QWidget* child : children) column->addWidget(child);
  column->addStretch(1);
  viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
}

}  // namespace velmorant
