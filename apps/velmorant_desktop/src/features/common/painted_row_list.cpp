#include "features/common/painted_row_list.h"

#include "design_system/tokens/app_colors.h"

#include <QListView>
#include <QScrollBar>

namespace velmorant {

void setUpPaintedRowList(QListView& view, const QString& accessibleName) {
  view.setUniformItemSizes(true);
  view.setFrameShape(QFrame::NoFrame);
  view.setSelectionMode(QAbstractItemView::NoSelection);
  view.setEditTriggers(QAbstractItemView::NoEditTriggers);
  view.setMouseTracking(true);
  view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view.verticalScrollBar()->setSingleStep(32);
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setFocusPolicy(Qt::StrongFocus);
  view.setAccessibleName(accessibleName);
  QPalette palette = view.palette();
  palette.setColor(QPalette::Base, argb(AppColors::cardSurface));
  view.setPalette(palette);
}

}  // namespace velmorant
