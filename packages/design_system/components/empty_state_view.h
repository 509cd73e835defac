#pragma once

#include <QString>
#include <QWidget>

namespace velmorant {

// The placeholder where a list or report has nothing to show: a white box,
// at most 360 wide and centred in its space, with an icon tile, a title and
// a message.
class EmptyStateView : public QWidget {
  Q_OBJECT

 public:
  EmptyStateView(QString icon, QString title, QString message, QWidget* parent = nullptr);

  QWidget* box() const { return m_box; }

 private:
  QWidget* m_box = nullptr;
};

}  // namespace velmorant
