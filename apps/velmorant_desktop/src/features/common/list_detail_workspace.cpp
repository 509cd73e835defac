/*
 * Places two wrapped child widgets side by side or one above the other, and rebuilds its box
 * layout when the width calls for another arrangement. The constructor starts split, before the
 * real size is known; each resize then works out the mode and detail width and calls arrange only
 * if they matter and differ. While stacked, a resize also recomputes the detail height.
 */
#include "features/common/list_detail_workspace.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include <utility>

namespace velmorant {
namespace {

// The wrapper lets arrange fix sizes on the part and leave the content's own size limits alone.
QWidget* workspacePart(const QString& name, QWidget* content, QWidget* parent) {
  auto* part = new QWidget(parent);
  part->setObjectName(name);
  auto* layout = new QVBoxLayout(part);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  return part;
}

}  // namespace

ListDetailWorkspace::ListDetailWorkspace(ListDetailWorkspaceLayout layout, QWidget* list,
                                         QWidget* detail, QWidget* parent)
    : QWidget(parent), m_layout(std::move(layout)) {
  m_listPart = workspacePart(m_layout.listPartName, list, this);
  m_detailPart = workspacePart(m_layout.detailPartName, detail, this);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  arrange(true, m_layout.wideDetailWidth);
}

QSize ListDetailWorkspace::sizeHint() const { return {1000, m_layout.splitMinimumHeight}; }

QSize ListDetailWorkspace::minimumSizeHint() const {
  return {280, m_split ? m_layout.splitMinimumHeight : m_layout.stackedMinimumHeight};
}

void ListDetailWorkspace::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int width = event->size().width();
  const bool split = width >= m_layout.splitWidth;
  const int detailWidth =
      width >= m_layout.wideWidth ? m_layout.wideDetailWidth : m_layout.detailWidth;
  // With the default thresholds, 1000 px stacks, 1100 splits with detailWidth and 1200 splits with
  // wideDetailWidth. While stacked, a changed detail width alone needs no rebuild.
  if (split != m_split || (split && detailWidth != m_detailWidth)) arrange(split, detailWidth);
  if (!m_split) {
    m_detailPart->setFixedHeight(m_layout.stackedDetailHeight(event->size().height()));
  }
}

void ListDetailWorkspace::arrange(bool split, int detailWidth) {
  m_split = split;
  m_detailWidth = detailWidth;
  setObjectName(split ? m_layout.splitName : m_layout.stackedName);
  // Qt refuses a second layout on a widget, so the old one goes first. The parts survive, being
  // children of this widget and not of the layout.
  delete layout();
  // Lifts the fixed width or height of the former mode, which would otherwise still bind in the
  // new one.
  m_detailPart->setMinimumSize(0, 0);
  m_detailPart->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  QBoxLayout* box = nullptr;
  if (split) {
    box = new QHBoxLayout(this);
    m_detailPart->setFixedWidth(detailWidth);
  } else {
    box = new QVBoxLayout(this);
    m_detailPart->setFixedHeight(m_layout.stackedDetailHeight(height()));
  }
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(10);
  box->addWidget(m_listPart, 1);
  box->addWidget(m_detailPart, 0);
  updateGeometry();
}

}  // namespace velmorant
