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
  for (QWidget* child : children) column->addWidget(child);
  column->addStretch(1);
  setWidget(content);
  viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
}

}  // namespace velmorant
