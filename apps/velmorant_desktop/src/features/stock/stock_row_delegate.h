#pragma once

#include "features/common/painted_row_delegate.h"
#include "features/stock/stock_row.h"

#include <QCache>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QRect>
#include <QSet>
#include <QStyledItemDelegate>

#include <algorithm>
#include <optional>

namespace velmorant {

class StockTableModel;

// The parts of a stock row that can be pointed at, clicked or focused.
enum class StockRowPart {
  none,
  card,        // the row itself: a click selects the product
  identity,
  quantity,
  pricing,     // clickable cell: selects the product
  health,      // clickable cell: selects the product
  statusWrap,  // the stacked form's wrap of the three status cells
  actions,     // the action column, or the stacked form's action wrap
  view,
  restock,
  edit,
  managerBadge,
};

// Where each part of one row lies, for a row card of a given width. The
// one-line form puts identity, quantity, pricing and health side by side in
// the weights 4, 4, 3 and 7 beside an action column 88 wide; the stacked
// form puts the identity across the width, the three status cells in a wrap
// of equal cells under it and the actions in a wrap under those.
struct StockRowGeometry {
  bool wide = true;
  QRect card;
  QRect thumbnail;
  QRect identity;
  QRect quantity;
  QRect pricing;
  QRect health;
  QRect statusWrap;  // stacked form only
  QRect actions;
  QRect view;
  QRect restock;
  QRect edit;
  QRect managerBadge;

  QRect rectOf(StockRowPart part) const;
};

// The row's pictures: each path is tested on the file system when a row
// that names it is drawn (never for rows out of sight), and a picture is
// decoded once per path and modification time.
class StockImageCache {
 public:
  struct Lookup {
    std::optional<QString> file;  // the local file, when it exists now
    QPixmap thumbnail;            // null when the file is missing or unreadable
  };

  // Tests `imageUrl` through localImageFile and gives the picture cropped to
  // a square of `size` logical pixels at `pixelRatio`.
  Lookup lookup(const std::optional<QString>& imageUrl, int size, qreal pixelRatio);

  // The trimmed image paths tested so far (the check is made only for rows
  // being drawn).
  const QSet<QString>& testedPaths() const { return m_tested; }
  int decodedCount() const { return m_decoded; }

 private:
  QCache<QString, QPixmap> m_pixmaps{256};
  QSet<QString> m_tested;
  int m_decoded = 0;
};

// Paints the rows of the stock table in their one-line form (rows 760 wide
// and more) or their stacked form, hit-tests the row's parts in
// editorEvent and shows their tooltips in helpEvent. A released click on
// View, Change, Edit, a clickable cell or the row is reported once through
// `partActivated`; disabled actions report nothing.
class StockRowDelegate : public PaintedRowDelegate<StockRowPart> {
  Q_OBJECT

 public:
  static constexpr int kWideBreakpoint = 760;
  static constexpr int kRowGap = 6;
  static constexpr int kActionColumnWidth = 88;
  static constexpr int kThumbnailSize = 40;

  explicit StockRowDelegate(const StockTableModel& model, QObject* parent = nullptr);

  // The width the column header keeps for its "Actions" title, which the
  // other columns give up when their weight alone would cut it.
  void setActionsTitleWidth(int width) { m_actionsTitleWidth = std::max(0, width); }
  int itemHeightFor(int rowWidth) const override;
  static bool isWideRow(int rowWidth) { return rowWidth >= kWideBreakpoint; }
  // The width of each status cell of the stacked form inside a content
  // width: the width itself below 430, else half of it less 4, kept within
  // 180 to 360.
  static int stackedCellWidth(int contentWidth);

  // Where the parts of a row lie inside its item rectangle (a row is at
  // most rowWidth() wide, whatever the list gives its item).
  StockRowGeometry geometryFor(const QRect& itemRect, bool showsActions) const;
  // The part under a point of the item rectangle.
  StockRowPart partAt(const QRect& itemRect, bool showsActions, const QPoint& point) const;
  // The row as it is drawn now (its image file tested now).
  StockRowView viewFor(const QModelIndex& index) const;

  StockImageCache& images() const { return m_images; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 Q_SIGNALS:
  void partActivated(const QModelIndex& index, StockRowPart part);

 protected:
  StockRowPart pointedPart(const QRect& itemRect, const QPoint& point) const override;
  bool isPartActive(const QModelIndex& index, StockRowPart part) const override;
  std::pair<QString, QRect> tipFor(const QStyleOptionViewItem& option, const QModelIndex& index,
                                   StockRowPart part) const override;
  void reportActivated(const QModelIndex& index, StockRowPart part) override;

 private:
  StockRowGeometry geometryForRow(const QRect& rowRect, bool showsActions) const;
  void paintIdentity(QPainter& painter, const StockRowGeometry& geometry,
                     const StockRowView& view) const;
  void paintActions(QPainter& painter, const StockRowGeometry& geometry, const StockRowView& view,
                    const QModelIndex& index, bool focused) const;

  const StockTableModel& m_model;
  int m_actionsTitleWidth = 0;
  mutable StockImageCache m_images;
};

}  // namespace velmorant
