#pragma once

#include <QList>
#include <QScrollArea>

namespace velmorant {

// The body of a tab: its widgets in a scrolling column, 4 px apart, with
// 4 px above the first.
class CompactTabBody : public QScrollArea {
  Q_OBJECT

 public:
  explicit CompactTabBody(const QList<QWidget*>& children, QWidget* parent = nullptr);
};

}  // namespace velmorant
