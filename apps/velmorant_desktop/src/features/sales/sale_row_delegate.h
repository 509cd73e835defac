#pragma once

#include "features/common/painted_row_list.h"
#include "features/sales/sale_row.h"

#include <QPersistentModelIndex>
#include <QRect>
#include <QStyledItemDelegate>

namespace velmorant {

class SalesListModel;

// The parts of a receipt row that can be pointed at, clicked or focused.
enum class SaleRowPart {
  none,
  card,          // the row itself: a click selects the sale
  receipt,
  status,
  amount,
  metadataWrap,  // the stacked form's wrap of status and amount
  actions,       // the action cell, or the stacked form's action wrap
  open,
  reprint,
  refund,
};

// Where each part of one row lies, for a row of a given width. The one-line
// form puts receipt, status, amount and actions side by side in the weights
// 5, 2, 2 and 2 (the column header's); the stacked form puts the receipt
// across the width, status and amount in a wrap under it, then the actions.
struct SaleRowGeometry {
  bool wide = true;
  QRect card;
  QRect receipt;
  QRect status;
  QRect amount;
  QRect metadataWrap;  // stacked form only
  QRect actions;
  QRect open;
  QRect reprint;
  QRect refund;

  QRect rectOf(SaleRowPart part) const;
};

// Paints the receipt rows in their one-line form (rows 760 wide and more)
// or their stacked form, hit-tests their parts in editorEvent and shows the
// actions' tooltips. A released click on Open, Reprint, Reverse or the row
// is reported once through `partActivated`; disabled actions report
// nothing (a click on them still selects nothing, as a button would).
class SaleRowDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kWideBreakpoint = 760;
  static constexpr int kRowGap = 6;

  explicit SaleRowDelegate(const SalesListModel& model, QObject* parent = nullptr);

  int rowWidth() const { return m_rowWidth; }
  void setRowWidth(int width);
  int itemHeightFor(int rowWidth) const;
  static bool isWideRow(int rowWidth) { return rowWidth >= kWideBreakpoint; }
  // The width of the status and amount cells of the stacked form inside a
  // content width: all of it below 430, else half of it less 4, kept
  // within 180 to 360.
  static int stackedCellWidth(int contentWidth);

  SaleRowGeometry geometryFor(const QRect& itemRect) const;
  SaleRowPart partAt(const QRect& itemRect, const QPoint& point) const;
  SaleRowView viewFor(const QModelIndex& index) const;

  // The action of the current row that has the keyboard focus (none: the
  // row itself).
  SaleRowPart focusedPart() const { return m_focusedPart; }
  void setFocusedPart(SaleRowPart part) { m_focusedPart = part; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

  void clearPointer();

 Q_SIGNALS:
  void partActivated(const QModelIndex& index, SaleRowPart part);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  SaleRowGeometry geometryForRow(const QRect& rowRect) const;
  static bool isActive(const SaleRowView& view, SaleRowPart part);

  const SalesListModel& m_model;
  int m_rowWidth = 1000;
  SaleRowPart m_focusedPart = SaleRowPart::none;
  PaintedRowPointer<SaleRowPart> m_pointer;
};

}  // namespace velmorant
