#pragma once

// The small components the gold tabs share: the bounded record list for
// long result lists, the workflow information band, the summary row, the
// record statistics strip and the inline pill, the main-and-summary layout
// of the list tabs, and the price reference dialog.
//
// A list tab shows its records like this (the page keeps the scroll
// memory, so a rebuild of the tab keeps the list where it was):
//
//   auto* list = new GoldBoundedRecordList(
//       {.label = QStringLiteral("Gold purchase records"), .estimatedTileHeight = 152},
//       static_cast<int>(records.size()),
//       [records](int index, QWidget* parent) {
//         return new GoldBuyingTile(records.at(index), parent);
//       },
//       &context.scrollMemory());
//   QObject::connect(list->view(), &GoldRecordListView::activated, ...);
//
// Tiles are built only for the rows in view and 720 px around them and are
// laid out at exactly the estimated tile height. A list whose shape asks to
// fill the page is as high as the view of the page it scrolls in, less its
// badge row (and never higher than its rows), so that with the page
// scrolled to it the rows take all the height there is. The list is one stop of
// the keyboard's Tab order: the arrow keys, Page Up/Down, Home and End move
// its current row (framed while the list has the focus) and Enter or Space
// activate it; controls inside a tile answer the mouse only, so a tile's
// own action must also be the row's activation.

#include "features/gold/gold_form_kit.h"

#include "design_system/foundation/status_palette.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velmorant {

class BreakpointBox;
class ElidedLabel;
class StatusBadge;

// ---- Bounded record list -----------------------------------------------------------

inline constexpr int kGoldRecordListMaxHeight = 560;
inline constexpr int kGoldRecordListSpacing = 8;
inline constexpr int kGoldRecordListMinHeight = 120;
// Rows built beyond each edge of the view.
inline constexpr int kGoldRecordListCacheExtent = 720;
// Above this many records the list says its viewport is virtualised.
inline constexpr int kGoldRecordListSmallSetLimit = 80;

struct GoldRecordListShape {
  QString label;  // "Transaction rows"
  int estimatedTileHeight = 152;
  int maxHeight = kGoldRecordListMaxHeight;
  int spacing = kGoldRecordListSpacing;
  // The box follows the height of the page's view instead of `maxHeight`.
  bool fillPageHeight = false;
};

// count x height + (count - 1) x spacing, kept between 120 and the maximum.
int goldRecordListBoxHeight(int count, int tileHeight, int spacing = kGoldRecordListSpacing,
                            int maxHeight = kGoldRecordListMaxHeight);
// "12 transaction rows".
QString goldRecordListCountLabel(int count, const QString& label);
// "Virtualized viewport active" above 80 records, else "Small result set".
QString goldRecordListSizeLabel(int count);
// "velmorant-long-list-<label>-<count>": a list whose label or count
// changed starts again from the top.
QString goldRecordListMemoryKey(const QString& label, int count);

// Where each list of a page stood, by its memory key: kept by the page
// across its rebuilds, dropped with it.
struct GoldListPosition {
  int scroll = 0;
  int current = -1;
};
using GoldScrollMemory = std::map<QString, GoldListPosition>;

// The scrolling box of a bounded list (see the file comment).
class GoldRecordListView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Makes row `index`'s tile as a hidden child of `parent`, the list's
  // viewport: a tile made there is styled once, where a tile made apart is
  // styled again, whole, when it moves in (a tile made without a parent is
  // still moved there).
  using TileBuilder = std::function<QWidget*(int index, QWidget* parent)>;

  GoldRecordListView(int count, int tileHeight, int spacing, TileBuilder builder,
                     GoldScrollMemory* memory = nullptr, QString memoryKey = {},
                     QWidget* parent = nullptr);

  int count() const { return m_count; }
  int tileHeight() const { return m_tileHeight; }
  int spacing() const { return m_spacing; }
  // The rows whose tiles exist now, in order, and a row's tile (null when
  // not built).
  QList<int> builtIndexes() const;
  QWidget* tileAt(int index) const;
  // The row the keyboard acts on (-1: none yet).
  int currentIndex() const { return m_current; }
  void setCurrentIndex(int index);
  // Scrolls so that the row is fully in view.
  void ensureVisible(int index);
  // The top of row `index` in the list's own coordinates.
  int rowTop(int index) const { return index * (m_tileHeight + m_spacing); }
  int contentHeight() const;

 Q_SIGNALS:
  void activated(int index);
  void currentChanged(int index);

 protected:
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void updateRange();
  void layoutTiles();
  void placeRing();
  void revealInPage();
  void remember();
  // Makes a pressed row the current one without moving anything: the row
  // stays under the pointer, so its release (a click) lands where it was
  // pressed.
  void takePointerPress(int index);

  int m_count;
  int m_tileHeight;
  int m_spacing;
  TileBuilder m_builder;
  GoldScrollMemory* m_memory;
  QString m_memoryKey;
  std::map<int, QWidget*> m_tiles;
  QWidget* m_ring = nullptr;
  int m_current = -1;
  bool m_restored = false;
  bool m_pointerPress = false;
};

// The bounded list: three badges ("Large list protection", the count and
// label, the size label), then 8 below the box of the list.
class GoldBoundedRecordList : public QWidget {
  Q_OBJECT

 public:
  GoldBoundedRecordList(const GoldRecordListShape& shape, int count,
                        GoldRecordListView::TileBuilder builder, GoldScrollMemory* memory = nullptr,
                        QWidget* parent = nullptr);

  GoldRecordListView* view() const { return m_view; }
  QList<StatusBadge*> badges() const { return m_badges; }
  const GoldRecordListShape& shape() const { return m_shape; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The page's scroll area the list stands in, watched for its height.
  void followPage();
  void fitToPage();

  GoldRecordListShape m_shape;
  GoldRecordListView* m_view;
  QWidget* m_badgeRow;
  QList<StatusBadge*> m_badges;
  QPointer<QScrollArea> m_page;
};

// ---- Bands, rows and strips --------------------------------------------------------

// A full-width tinted, rounded band: the icon, then the title over the
// message. In every gold tab and in the price reference.
class GoldWorkflowInfoBand : public QWidget {
  Q_OBJECT

 public:
  GoldWorkflowInfoBand(const QString& title, const QString& message,
                       const QString& icon = QStringLiteral("info"), QWidget* parent = nullptr);

  ElidedLabel* titleLabel() const { return m_title; }
  ElidedLabel* messageLabel() const { return m_message; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ElidedLabel* m_title;
  ElidedLabel* m_message;
};

// A summary panel's row, 8 above and below: the label taking the free
// width, then the icon (18) when given and the value in bold, both in the
// tone's text colour (ink for neutral).
class GoldSummaryRow : public QWidget {
  Q_OBJECT

 public:
  GoldSummaryRow(const QString& label, const QString& value, const QString& icon = {},
                 StatusTone tone = StatusTone::neutral, QWidget* parent = nullptr);

  QString label() const;
  QString value() const;
  StatusTone tone() const { return m_tone; }

 private:
  ElidedLabel* m_label;
  ElidedLabel* m_value;
  StatusTone m_tone;
};

struct GoldRecordStat {
  QString label;
  QString value;
};

// A record tile's strip of figures: a rounded, tinted strip, cells 132 wide
// (the label small, grey and bold over the value in bold, each on one cut
// line) with a thin divider 42 high between two. Short of room, a cell
// narrows down to what its label and value need; only when the cells do
// not fit even so does the strip scroll sideways.
class GoldRecordStatStrip : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCellWidth = 132;

  explicit GoldRecordStatStrip(const QList<GoldRecordStat>& stats, QWidget* parent = nullptr);

  const QList<GoldRecordStat>& stats() const { return m_stats; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitHeight();
  QScrollArea* scrollArea();

  QList<GoldRecordStat> m_stats;
  QVBoxLayout* m_outer = nullptr;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_cells = nullptr;
};

// A record tile's pill: exactly a status badge.
StatusBadge* goldInlinePill(const QString& label, const QString& icon, StatusTone tone,
                            QWidget* parent = nullptr);

// A wrapping row of badges, 8 apart.
QWidget* goldBadgeRow(const QList<QWidget*>& badges, QWidget* parent = nullptr);

// The list tabs' two columns: from 1080 wide the main card takes the free
// width and the summary stands at its right, 292 wide, 16 apart, both at
// the top; narrower, the summary stands 16 under the main card.
class GoldWorkflowColumns : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBreakpoint = 1080;
  static constexpr int kSummaryWidth = 292;
  static constexpr const char* kSideBySideKey = "gold_workflow_side_by_side";
  static constexpr const char* kStackedKey = "gold_workflow_stacked";

  GoldWorkflowColumns(QWidget* main, QWidget* summary, QWidget* parent = nullptr);

  BreakpointBox* box() const { return m_box; }

 private:
  BreakpointBox* m_box;
};

// ---- Price reference ---------------------------------------------------------------

// The price reference: guidance that changes nothing and reads nothing.
// "Close" closes it; "Open report center" closes it and asks for the
// reports tab (the page hears reportCenterRequested after the dialog has
// gone from the screen).
class GoldPriceReferenceDialog : public GoldDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "gold_price_reference_compact_dialog";
  static constexpr const char* kGuidanceKey = "gold_price_reference_guidance_panel";
  static constexpr int kMaxWidth = 620;

  explicit GoldPriceReferenceDialog(QWidget* parent = nullptr);

  QPushButton* closeButton() const { return m_close; }
  QPushButton* reportCenterButton() const { return m_reportCenter; }
  QWidget* guidancePanel() const { return m_guidance; }

 Q_SIGNALS:
  void reportCenterRequested();

 private:
  QPushButton* m_close = nullptr;
  QPushButton* m_reportCenter = nullptr;
  QWidget* m_guidance = nullptr;
};

}  // namespace velmorant
