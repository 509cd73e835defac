#pragma once

#include "features/common/painted_row_delegate.h"
#include "features/sales/sale_row.h"

#include <QRect>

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
class SaleRowDelegate : public PaintedRowDelegate<SaleRowPart> {
  Q_OBJECT

 public:
  static constexpr int kWideBreakpoint = 760;
  static constexpr int kRowGap = 6;

  explicit SaleRowDelegate(const SalesListModel& model, QObject* parent = nullptr);

  int itemHeightFor(int rowWidth) const override;
  static bool isWideRow(int rowWidth) { return rowWidth >= kWideBreakpoint; }
  // The width of the status and amount cells of the stacked form inside a
  // content width: all of it below 430, else half of it less 4, kept
  // within 180 to 360.
  static int stackedCellWidth(int contentWidth);

  SaleRowGeometry geometryFor(const QRect& itemRect) const;
  SaleRowPart partAt(const QRect& itemRect, const QPoint& point) const;
  SaleRowView viewFor(const QModelIndex& index) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 Q_SIGNALS:
  void partActivated(const QModelIndex& index, SaleRowPart part);

 protected:
  SaleRowPart pointedPart(const QRect& itemRect, const QPoint& point) const override;
  bool isPartActive(const QModelIndex& index, SaleRowPart part) const override;
  std::pair<QString, QRect> tipFor(const QStyleOptionViewItem& option, const QModelIndex& index,
                                   SaleRowPart part) const override;
  void reportActivated(const QModelIndex& index, SaleRowPart part) override;

 private:
  SaleRowGeometry geometryForRow(const QRect& rowRect) const;

  const SalesListModel& m_model;
};

}  // namespace velmorant
