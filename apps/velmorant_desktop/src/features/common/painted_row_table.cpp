/*
 * Provides the list view, width rule and empty-state layout that painted row tables share. Key
 * presses reach keyPressEvent(), which either hands them to the callbacks in m_keys or lets
 * QListView act first and then reports a changed row. The callbacks are optional, so each is
 * tested before it is called.
 */
#include "features/common/painted_row_table.h"

#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QStyle>

namespace velmorant {

PaintedRowListView::PaintedRowListView(PaintedRowKeys keys, QWidget* parent)
    : QListView(parent), m_keys(std::move(keys)) {}

void PaintedRowListView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
      // Without a callback the arrows fall through to QListView at the end of the method.
      if (!m_keys.moveFocus) break;
      m_keys.moveFocus(event->key() == Qt::Key_Left ? -1 : 1);
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // The event is accepted even when no callback is set, so these keys never go on to QListView
      // or the parent widget.
      if (m_keys.activate) m_keys.activate();
      event->accept();
      return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
      // QListView moves the current index itself, so it is compared before and after: Up on the
      // first row changes nothing and reports nothing.
      const QModelIndex before = currentIndex();
      QListView::keyPressEvent(event);
      // The row reached by the keys is the one the detail shows.
      if (currentIndex() != before && m_keys.rowReached) m_keys.rowReached();
      return;
    }
    default:
      break;
  }
  QListView::keyPressEvent(event);
}

void PaintedRowListView::focusInEvent(QFocusEvent* event) {
  if (m_keys.focusIn) m_keys.focusIn();
  QListView::focusInEvent(event);
}

int paintedRowListWidth(const QListView& view) {
  const int extent = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view);
  // For a view 400 wide with a frame of 1 and a bar of 16 this gives 400 - 2 - 16 - 2 = 380. The
  // floor of 1 covers a view not yet given a size.
  return std::max(1, view.width() - 2 * view.frameWidth() - extent - 2);
}

void layOutPaintedRowEmptyState(QWidget* empty, const PaintedRowEmptyLook& look) {
  empty->setObjectName(look.objectName);
  auto* column = new QVBoxLayout(empty);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(0);
  // This stretch and the equal one at the end share the spare height, which centres the block.
  column->addStretch(1);
  IconTileLook tile;
  tile.size = look.iconTileSize;
  tile.radius = look.iconTileRadius;
  tile.fill = AppColors::softGreen;
  tile.iconSize = look.iconSize;
  tile.iconColor = AppColors::deepGreen;
  column->addWidget(new IconTile(look.icon, tile, empty), 0, Qt::AlignHCenter);
  column->addSpacing(look.iconGap);
  auto* title = new ElidedLabel(look.title, AppTypography::style(TypeRole::titleMedium), empty);
  title->setObjectName(look.titleName);
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  column->addSpacing(4);
  auto* message = new ElidedLabel(
      look.message, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText),
      empty);
  message->setObjectName(look.messageName);
  message->setMaxLines(2);
  message->setAlignment(Qt::AlignHCenter);
  message->setMaximumWidth(420);
  column->addWidget(message, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

}  // namespace velmorant
