#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace velmorant {

// How a list and its detail panel share a workspace: side by side from
// `splitWidth` (the panel `wideDetailWidth` wide from `wideWidth`, else
// `detailWidth`), else the list over the panel, whose height follows the
// workspace's height.
struct ListDetailWorkspaceLayout {
  QString listPartName;
  QString detailPartName;
  QString splitName;    // the workspace's object name side by side
  QString stackedName;  // and stacked
  int splitWidth = 1040;
  int wideWidth = 1160;
  int wideDetailWidth = 0;
  int detailWidth = 0;
  int splitMinimumHeight = 0;
  int stackedMinimumHeight = 0;
  std::function<int(int workspaceHeight)> stackedDetailHeight;
};

class ListDetailWorkspace : public QWidget {
 public:
  ListDetailWorkspace(ListDetailWorkspaceLayout layout, QWidget* list, QWidget* detail,
                      QWidget* parent);

  bool isSplit() const { return m_split; }
  QWidget* detailPart() const { return m_detailPart; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(bool split, int detailWidth);

  ListDetailWorkspaceLayout m_layout;
  QWidget* m_listPart = nullptr;
  QWidget* m_detailPart = nullptr;
  bool m_split = false;
  int m_detailWidth = 0;
};

}  // namespace velmorant
