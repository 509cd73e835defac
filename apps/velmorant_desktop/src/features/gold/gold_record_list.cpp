/*
 * Shows long record lists by keeping tile widgets only for the rows near the view, and supplies
 * the band, summary row, figure strip, two-column layout and price dialog used around such lists.
 * In the list view the vertical scroll bar is the centre: updateRange sets its range and puts back
 * a kept position, and each change of its value leads through scrollContentsBy to layoutTiles,
 * which drops far tiles, builds near ones and places the ring. Keys and presses change the row
 * through setCurrentIndex, which may scroll, then writes the page's scroll memory and signals. The
 * range has to be set before the tiles are laid out, since setting it can move the value. The
 * bounded list puts badges over that view and decides its height, either from the row count or
 * from the page around it.
 */
#include "features/gold/gold_record_list.h"

#include "design_system/components/status_badge.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace velmorant {
namespace {

// The frame drawn around the current row while the list has the focus.
class CurrentRowRing : public QWidget {
 public:
  explicit CurrentRowRing(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("goldRecordListCurrentRow"));
    // The ring is raised over the current tile, so without this it would take the clicks meant for
    // that tile.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(argb(AppColors::brandGreen), 2.0));
    painter.setBrush(Qt::NoBrush);
    // A pen 2 wide reaches 1 to each side of its path; the inset of 1 keeps the whole stroke
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
  }
};

// Controls inside a tile answer the mouse only: the list is the keyboard's
// one stop (see the header).
void keepOutOfTabOrder(QWidget* tile) {
  // Children are found at any depth, but only those present when the tile has just been built; a
  // control added to the tile later keeps its own focus policy.
  tile->setFocusPolicy(Qt::NoFocus);
  for (QWidget* child : tile->findChildren<QWidget*>()) {
    if (child->focusPolicy() != Qt::NoFocus) child->setFocusPolicy(Qt::NoFocus);
  }
}

ElidedLabel* textLabel(const QString& text, const TypeStyle& style, QWidget* parent) {
  return new ElidedLabel(text, style, parent);
}

QRgb toneText(StatusTone tone) {
  return tone == StatusTone::neutral ? AppColors::ink : StatusPalette::of(tone).foreground;
}

}  // namespace

// ---- Bounded record list -----------------------------------------------------------

int goldRecordListBoxHeight(int count, int tileHeight, int spacing, int maxHeight) {
  // Three rows of 152 with spacing 8 give 3 x 152 + 2 x 8 = 472; ten give 1592, cut to the default
  // maximum of 560; none, or a negative count, gives the minimum of 120.
  const int rows = std::max(count, 0);
  const int height = rows * tileHeight + std::max(rows - 1, 0) * spacing;
  // std::clamp needs its lower bound not to exceed the upper one, so a maximum below 120 is raised
  // to 120 first.
  return std::clamp(height, kGoldRecordListMinHeight,
                    std::max(maxHeight, kGoldRecordListMinHeight));
}

QString goldRecordListCountLabel(int count, const QString& label) {
  return QString::number(count) + QLatin1Char(' ') + label.toLower();
}

QString goldRecordListSizeLabel(int count) {
  // The limit changes the wording only: the view builds its tiles by nearness at any count.
  // Exactly 80 still counts as small.
  return count > kGoldRecordListSmallSetLimit ? QStringLiteral("Virtualized viewport active")
                                              : QStringLiteral("Small result set");
}

QString goldRecordListMemoryKey(const QString& label, int count) {
  // Two lists with the same label and count would share one entry of the same memory, so the
  // labels within a page have to differ.
  return QStringLiteral("velmorant-long-list-") + label + QLatin1Char('-') + QString::number(count);
}

// A tile height of at least 1 and a spacing of at least 0 keep the row step above zero, which
// layoutTiles, the page keys and the focus code divide by. The memory is held as a plain pointer
// and written on later scrolls, so it must outlive the view.
GoldRecordListView::GoldRecordListView(int count, int tileHeight, int spacing, TileBuilder builder,
                                       GoldScrollMemory* memory, QString memoryKey, QWidget* parent)
    : QAbstractScrollArea(parent),
      m_count(std::max(count, 0)),
      m_tileHeight(std::max(tileHeight, 1)),
      m_spacing(std::max(spacing, 0)),
      m_builder(std::move(builder)),
      m_memory(memory),
      m_memoryKey(std::move(memoryKey)) {
  setObjectName(QStringLiteral("goldRecordListView"));
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  // A child of the viewport like the tiles, so that a tile's geometry can be used for the ring as
  // it stands.
  m_ring = new CurrentRowRing(viewport());
  verticalScrollBar()->setSingleStep(48);
  if (m_memory != nullptr) {
    const auto kept = m_memory->find(m_memoryKey);
    // A kept row beyond the present count is ignored and the list starts with no current row. The
    // kept scroll value has to wait for updateRange, because the bar has no useful range yet.
    if (kept != m_memory->end() && kept->second.current < m_count) {
      m_current = kept->second.current;
    }
  }
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { remember(); });
}

int GoldRecordListView::contentHeight() const {
  // No spacing follows the last row, so for a list with rows this equals the bottom of the last
  // tile and the scroll range ends flush with it.
  return m_count * m_tileHeight + std::max(m_count - 1, 0) * m_spacing;
}

QList<int> GoldRecordListView::builtIndexes() const {
  QList<int> indexes;
  for (const auto& entry : m_tiles) indexes << entry.first;
  return indexes;
}

// Gives null for -1 as well, which placeRing and revealInPage rely on while there is no current
// row.
QWidget* GoldRecordListView::tileAt(int index) const {
  const auto found = m_tiles.find(index);
  return found == m_tiles.end() ? nullptr : found->second;
}

void GoldRecordListView::setCurrentIndex(int index) {
  // Callers may pass a row past either end: with 5 rows and row 4 current, Down asks for 5, gets 4
  // and ends at the next line without a signal. An empty list has only -1.
  const int bounded = m_count == 0 ? -1 : std::clamp(index, 0, m_count - 1);
  if (bounded == m_current) return;
  m_current = bounded;
  // During a press neither the list nor the page may scroll, or the release would land on another
  // row than the press.
  if (!m_pointerPress) {
    if (bounded >= 0) ensureVisible(bounded);
    if (hasFocus()) revealInPage();
  }
  // Comes after the scrolling, which may just have built the tile the ring is to frame.
  placeRing();
  // Needed although scrolling also remembers: a move to a row already in view changes no scroll
  // value.
  remember();
  // Sent last, so that a slot finds the row, the scroll position, the ring and the memory already
  // up to date.
  Q_EMIT currentChanged(bounded);
}

void GoldRecordListView::ensureVisible(int index) {
  if (index < 0 || index >= m_count) return;
  QScrollBar* bar = verticalScrollBar();
  // Rows and the bar's value share one scale, the content's pixels. With tiles of 152, spacing 8
  // and a view of 560 at scroll 0, row 3 spans 480 to 632, so the bar goes to 632 - 560 = 72. A
  // row already fully in view moves nothing.
  const int top = rowTop(index);
  const int bottom = top + m_tileHeight;
  const int height = viewport()->height();
  if (top < bar->value()) {
    bar->setValue(top);
  } else if (bottom > bar->value() + height) {
    bar->setValue(bottom - height);
  }
}

void GoldRecordListView::updateRange() {
  QScrollBar* bar = verticalScrollBar();
  const int height = viewport()->height();
  bar->setPageStep(std::max(height, 1));
  // When the view grows or the content fits, the bar cuts its value to the new range by itself,
  // and that change lays the tiles out again.
  bar->setRange(0, std::max(0, contentHeight() - height));
  // Done once, and not before the view has a height: only then is the range the real one.
  if (!m_restored && height > 0) {
    // Where the list stood before the page was built again.
    m_restored = true;
    if (m_memory != nullptr) {
      const auto kept = m_memory->find(m_memoryKey);
      // Has to follow setRange, as setValue cuts the value to the range in force at that moment.
      if (kept != m_memory->end()) bar->setValue(kept->second.scroll);
    }
  }
}

// Works from the bar's absolute value, so it can be called again at any time: tiles that stay are
// only moved. It is the one place that creates or drops tiles.
void GoldRecordListView::layoutTiles() {
  const int top = verticalScrollBar()->value();
  const int height = viewport()->height();
  const int width = viewport()->width();
  const int step = m_tileHeight + m_spacing;
  int first = 0;
  // The range 0 to -1 is empty: with no rows or no height, the loops below drop every tile and
  // build none.
  int last = -1;
  if (m_count > 0 && height > 0) {
    // With a step of 160, a view of 560 and scroll 1600, the first row is (1600 - 720) / 160 = 5
    // and the last is (1600 + 560 + 720) / 160 = 18. The bounds hold the range to real rows near
    // both ends.
    first = std::max(0, (top - kGoldRecordListCacheExtent) / step);
    last = std::min(m_count - 1, (top + height + kGoldRecordListCacheExtent) / step);
  }
  for (auto it = m_tiles.begin(); it != m_tiles.end();) {
    if (it->first < first || it->first > last) {
      // This can run inside an event that began on the tile, such as a wheel turn passed up to the
      // list, so the tile is not deleted at once; hiding it keeps it off the screen until it goes.
      it->second->hide();
      it->second->deleteLater();
      it = m_tiles.erase(it);
    } else {
      ++it;
    }
  }
  for (int index = first; index <= last; ++index) {
    // A row without an entry gets a null one here, and the reference lets the code below fill it
    // in place.
    QWidget*& tile = m_tiles[index];
    if (tile == nullptr) {
      tile = m_builder ? m_builder(index, viewport()) : nullptr;
      // With no builder, or one that returns null, a blank widget holds the row's place and the
      // row is not asked for again on every scroll.
      if (tile == nullptr) tile = new QWidget(viewport());
      if (tile->parentWidget() != viewport()) tile->setParent(viewport());
      keepOutOfTabOrder(tile);
      tile->installEventFilter(this);
      // A press goes first to the innermost widget, and a button keeps it, so the tile alone would
      // not hear of presses on its controls.
      for (QWidget* child : tile->findChildren<QWidget*>()) child->installEventFilter(this);
      // The mark by which eventFilter finds the row again from any widget inside the tile.
      tile->setProperty("goldRecordListRow", index);
    }
    // The height is forced to the estimate whatever the tile would like, because rowTop and the
    // scroll range count on equal rows.
    tile->setGeometry(0, rowTop(index) - top, width, m_tileHeight);
    // Also needed after setParent, which leaves a widget hidden.
    tile->show();
  }
  placeRing();
}

void GoldRecordListView::placeRing() {
  QWidget* tile = tileAt(m_current);
  if (!hasFocus() || tile == nullptr) {
    m_ring->hide();
    return;
  }
  // One pixel larger than the tile, then cut to the viewport: a tile partly scrolled away gets a
  // closed frame around the part still in view.
  m_ring->setGeometry(tile->geometry().adjusted(-1, -1, 1, 1).intersected(viewport()->rect()));
  m_ring->show();
  // Tiles built since the last call stand above the ring, so it is raised each time.
  m_ring->raise();
}

void GoldRecordListView::remember() {
  // Nothing is written until updateRange has had its chance to restore: a row set before the list
  // has a height would otherwise store the unrestored scroll value over the kept one.
  if (m_memory == nullptr || !m_restored) return;
  (*m_memory)[m_memoryKey] = GoldListPosition{verticalScrollBar()->value(), m_current};
}

// The distances are not needed, as layoutTiles places each tile from the bar's value.
void GoldRecordListView::scrollContentsBy(int, int) { layoutTiles(); }

void GoldRecordListView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // updateRange may change the scroll value and so lay out the tiles itself; the call after it is
  // still needed for a new width or height that leaves the value alone.
  updateRange();
  layoutTiles();
}

void GoldRecordListView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  updateRange();
  layoutTiles();
}

void GoldRecordListView::keyPressEvent(QKeyEvent* event) {
  if (m_count == 0) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  // A view of 560 with a step of 160 moves 3 rows a page. A view of 120 would give 0, and the
  // lower bound of 1 keeps the page keys working there.
  const int perPage = std::max(1, viewport()->height() / (m_tileHeight + m_spacing));
  const int current = std::max(m_current, 0);
  switch (event->key()) {
    case Qt::Key_Down:
      // With no current row, Down goes to row 0 instead of skipping to row 1; the other moves
      // count from row 0.
      setCurrentIndex(m_current < 0 ? 0 : current + 1);
      break;
    case Qt::Key_Up:
      setCurrentIndex(current - 1);
      break;
    case Qt::Key_PageDown:
      setCurrentIndex(current + perPage);
      break;
    case Qt::Key_PageUp:
      setCurrentIndex(current - perPage);
      break;
    case Qt::Key_Home:
      setCurrentIndex(0);
      break;
    case Qt::Key_End:
      setCurrentIndex(m_count - 1);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // Makes row 0 current first, so that activated carries a real row and not -1; currentChanged
      // is sent before it.
      if (m_current < 0) setCurrentIndex(0);
      Q_EMIT activated(m_current);
      break;
    default:
      // Returns without the accept below, leaving it to the base class whether the key goes on to
      // the parent.
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  event->accept();
}

void GoldRecordListView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  if (m_pointerPress || event->reason() == Qt::MouseFocusReason) {
    // A press gives the focus before the pressed row has it: that row
    // becomes the current one where it stands, and nothing scrolls under
    // the pointer.
    placeRing();
    return;
  }
  if (m_current < 0 && m_count > 0) {
    // The first row in view.
    const int step = m_tileHeight + m_spacing;
    // Rounds up, so a row cut off by the top edge is passed over: at scroll 200 with a step of
    // 160, (200 + 159) / 160 gives row 2, as row 1 starts at 160. At scroll 0 it gives row 0.
    setCurrentIndex(std::min(m_count - 1, (verticalScrollBar()->value() + step - 1) / step));
  }
  // Not covered by setCurrentIndex alone: a row that was current before may have been scrolled out
  // of view since, and coming back to the list brings it in again.
  ensureVisible(m_current);
  revealInPage();
  placeRing();
}

void GoldRecordListView::revealInPage() {
  // The page scrolls around the list: the list's box, where it fits, and
  // the current row come into its view as well.
  QWidget* tile = tileAt(m_current);
  // No current row, or its tile is not built; callers run ensureVisible first so that scrolling
  // can build it.
  if (tile == nullptr) return;
  for (QWidget* outer = parentWidget(); outer != nullptr; outer = outer->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(outer)) {
      // The box comes first and the row second, so the row has the last word. A list taller than
      // the page's view is not brought in whole, only its row, with 8 to spare above and below.
      if (height() <= area->viewport()->height()) area->ensureWidgetVisible(this, 0, 0);
      area->ensureWidgetVisible(tile, 0, 8);
      return;
    }
  }
}

void GoldRecordListView::takePointerPress(int index) {
  // The flag has to be up before setFocus, which can call focusInEvent at once, and stay up
  // through setCurrentIndex; both read it to leave the scroll position alone.
  m_pointerPress = true;
  setFocus(Qt::MouseFocusReason);
  setCurrentIndex(index);
  m_pointerPress = false;
}

void GoldRecordListView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  placeRing();
}

bool GoldRecordListView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    // A press anywhere on a tile makes its row the current one.
    for (auto* object = watched; object != nullptr && object != viewport();
         object = object->parent()) {
      const QVariant row = object->property("goldRecordListRow");
      if (row.isValid()) {
        takePointerPress(row.toInt());
        break;
      }
    }
  }
  // The press is not used up here, so a button in the tile still gets its click.
  return QAbstractScrollArea::eventFilter(watched, event);
}

bool GoldRecordListView::viewportEvent(QEvent* event) {
  // The tiles paint themselves; the viewport has nothing of its own.
  if (event->type() == QEvent::Paint) return true;
  return QAbstractScrollArea::viewportEvent(event);
}

GoldBoundedRecordList::GoldBoundedRecordList(const GoldRecordListShape& shape, int count,
                                             GoldRecordListView::TileBuilder builder,
                                             GoldScrollMemory* memory, QWidget* parent)
    : QWidget(parent), m_shape(shape) {
  setObjectName(QStringLiteral("goldBoundedRecordList"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  m_badges << new StatusBadge(QStringLiteral("Large list protection"), StatusTone::success,
                              QStringLiteral("speed"))
           << new StatusBadge(goldRecordListCountLabel(count, shape.label), StatusTone::neutral)
           << new StatusBadge(goldRecordListSizeLabel(count), StatusTone::neutral);
  // Copied pointer by pointer because a QList of StatusBadge pointers does not convert to one of
  // QWidget pointers.
  m_badgeRow = goldBadgeRow(QList<QWidget*>(m_badges.begin(), m_badges.end()), this);
  column->addWidget(m_badgeRow);
  m_view = new GoldRecordListView(count, shape.estimatedTileHeight, shape.spacing,
                                  std::move(builder), memory,
                                  goldRecordListMemoryKey(shape.label, count), this);
  m_view->setAccessibleName(shape.label);
  // The final height for an ordinary list; one that fills the page keeps it only until fitToPage
  // finds a page.
  m_view->setFixedHeight(
      goldRecordListBoxHeight(count, shape.estimatedTileHeight, shape.spacing, shape.maxHeight));
  column->addWidget(m_view);
}

bool GoldBoundedRecordList::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (m_shape.fillPageHeight) {
    // A new parent or a new showing may mean another page, so the page is looked up again; a
    // resize only changes the badges' wrapping, so a refit is enough. When an ancestor is moved,
    // this widget gets no ParentChange, and the next Show does the lookup.
    switch (event->type()) {
      case QEvent::ParentChange:
      case QEvent::Show:
        followPage();
        break;
      case QEvent::Resize:
        fitToPage();
        break;
      default:
        break;
    }
  }
  return handled;
}

bool GoldBoundedRecordList::eventFilter(QObject* watched, QEvent* event) {
  // m_page is a QPointer and reads as null once the page is destroyed.
  if (m_page != nullptr && watched == m_page->viewport() && event->type() == QEvent::Resize) {
    fitToPage();
  }
  return QWidget::eventFilter(watched, event);
}

void GoldBoundedRecordList::followPage() {
  QScrollArea* found = nullptr;
  for (QWidget* outer = parentWidget(); outer != nullptr; outer = outer->parentWidget()) {
    found = qobject_cast<QScrollArea*>(outer);
    if (found != nullptr) break;
  }
  // Still the same page, so the event filter in place is kept and only the height is worked out
  // again.
  if (found == m_page) {
    fitToPage();
    return;
  }
  if (m_page != nullptr) m_page->viewport()->removeEventFilter(this);
  // Null when the list stands in no scroll area; fitToPage then returns at once and the height
  // stays as it was.
  m_page = found;
  if (m_page != nullptr) m_page->viewport()->installEventFilter(this);
  fitToPage();
}

void GoldBoundedRecordList::fitToPage() {
  if (m_page == nullptr) return;
  // The badges wrap on a narrow page: their height at this width.
  const int badges = m_badgeRow->hasHeightForWidth() ? m_badgeRow->heightForWidth(width())
                                                     : m_badgeRow->sizeHint().height();
  // With a page view of 700, badges 24 high and the gap of 8, 668 is free. Ten rows of 152 need
  // 1592, so the list gets 668; three rows need 472 and get just that; if only 100 were free it
  // would get 120. The shape's maxHeight plays no part here.
  const int free = m_page->viewport()->height() - badges - layout()->spacing();
  const int rows = std::max(m_view->contentHeight(), kGoldRecordListMinHeight);
  const int height = std::clamp(free, kGoldRecordListMinHeight, rows);
  // Setting the height can resize this widget, whose Resize event leads back here; leaving an
  // unchanged height alone ends that round.
  if (m_view->minimumHeight() != height || m_view->maximumHeight() != height) {
    m_view->setFixedHeight(height);
  }
}

// ---- Bands, rows and strips --------------------------------------------------------

GoldWorkflowInfoBand::GoldWorkflowInfoBand(const QString& title, const QString& message,
                                           const QString& icon, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("goldWorkflowInfoBand"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  auto* glyph = new QLabel(this);
  glyph->setPixmap(
      AppIcons::pixmap(icon, 22, argb(StatusPalette::of(StatusTone::info).foreground)));
  glyph->setFixedSize(22, 22);
  row->addWidget(glyph, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  m_title = textLabel(title, AppTypography::style(TypeRole::titleSmall), this);
  m_title->setMaxLines(2);
  m_message = textLabel(
      message, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::strongSecondaryText),
      this);
  m_message->setMaxLines(0);
  column->addWidget(m_title);
  column->addWidget(m_message);
  row->addLayout(column, 1);
}

void GoldWorkflowInfoBand::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const StatusPalette& palette = StatusPalette::of(StatusTone::info);
  QColor border = argb(palette.border);
  border.setAlphaF(kBannerBorderOpacity);
  // The inset of half a pixel puts the 1 wide border on whole pixels, inside the widget.
  paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12,
                  argb(palette.background), border, 1.0);
}

GoldSummaryRow::GoldSummaryRow(const QString& text, const QString& value, const QString& icon,
                               StatusTone tone, QWidget* parent)
    : QWidget(parent), m_tone(tone) {
  setObjectName(QStringLiteral("goldSummaryRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 8, 0, 8);
  row->setSpacing(8);
  m_label = textLabel(text, AppTypography::style(TypeRole::bodyMedium), this);
  row->addWidget(m_label, 1);
  const QRgb color = toneText(tone);
  if (!icon.isEmpty()) {
    auto* glyph = new QLabel(this);
    glyph->setPixmap(AppIcons::pixmap(icon, 18, argb(color)));
    glyph->setFixedSize(18, 18);
    row->addWidget(glyph, 0, Qt::AlignVCenter);
  }
  m_value = textLabel(
      value, AppTypography::style(TypeRole::bodyMedium).withWeight(800).withColor(color), this);
  m_value->setAlignment(Qt::AlignRight);
  // The value never grows past its natural width, so spare room goes to the label.
  m_value->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  row->addWidget(m_value);
}

QString GoldSummaryRow::label() const { return m_label->text(); }

QString GoldSummaryRow::value() const { return m_value->text(); }

GoldRecordStatStrip::GoldRecordStatStrip(const QList<GoldRecordStat>& stats, QWidget* parent)
    : QWidget(parent), m_stats(stats) {
  setObjectName(QStringLiteral("goldRecordStatStrip"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The cells never hold the strip wider than its place: past its width
  // they scroll sideways.
  setMinimumWidth(1);
  m_outer = new QVBoxLayout(this);
  // Leaves room for the painted border; it is the 2 added to heights and taken from the width
  // further down.
  m_outer->setContentsMargins(1, 1, 1, 1);
  m_cells = new QWidget(this);
  auto* row = new QHBoxLayout(m_cells);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(8);
  for (int i = 0; i < stats.size(); ++i) {
    if (i > 0) {
      // Painted, not style-sheeted: a style sheet per divider is parsed
      // again each time the strip moves into a new parent.
      auto* divider = new Divider(m_cells);
      divider->setFixedSize(1, 42);
      row->addWidget(divider, 0, Qt::AlignVCenter);
    }
    auto* cell = new QWidget(m_cells);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    ElidedLabel* label = textLabel(
        stats.at(i).label,
        AppTypography::style(TypeRole::labelSmall).withWeight(700).withColor(AppColors::mutedText),
        cell);
    ElidedLabel* value = textLabel(
        stats.at(i).value, AppTypography::style(TypeRole::bodyMedium).withWeight(800), cell);
    column->addWidget(label);
    column->addWidget(value);
    // A cell is 132 wide where the strip has room and gives up the room
    // its label and value do not need where it has not; only then does
    // the strip scroll.
    const int need = std::max(label->sizeHint().width(), value->sizeHint().width());
    // A cell needing 90 may narrow from 132 to 90; one needing 160 stays at 132 and its text is
    // cut.
    cell->setMinimumWidth(std::min(need, kCellWidth));
    cell->setMaximumWidth(kCellWidth);
    cell->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(cell, 1);
  }
  // Takes the width left over once the cells have reached 132, so they stay together at the left.
  row->addStretch(1);
  m_outer->addWidget(m_cells);
  setFixedHeight(m_cells->sizeHint().height() + 2);
}

QScrollArea* GoldRecordStatStrip::scrollArea() {
  // Made the first time the cells do not fit: most strips never need one,
  // and its two scroll bars are the dearest part of a strip to style.
  if (m_scroll == nullptr) {
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The cells leave the strip's layout before the scroll area takes them over; the scroll area
    // then stands in their place for the rest of the strip's life.
    m_outer->removeWidget(m_cells);
    m_scroll->setWidget(m_cells);
    // The strip's own tint shows through (setWidget fills the child).
    m_cells->setAutoFillBackground(false);
    m_outer->addWidget(m_scroll);
    // A child made after its parent is already on screen stays hidden until it is shown.
    m_scroll->show();
  }
  return m_scroll;
}

void GoldRecordStatStrip::fitHeight() {
  // As high as the cells, and the sideways scroll bar when they do not fit.
  const bool scrolls = m_cells->minimumSizeHint().width() > std::max(width() - 2, 0);
  if (!scrolls && m_scroll == nullptr) {
    setFixedHeight(m_cells->sizeHint().height() + 2);
    return;
  }
  QScrollArea* scroll = scrollArea();
  // Once made, the scroll area is kept even when the cells fit again; the room for its bar is then
  // simply 0.
  const int bar = scrolls ? scroll->horizontalScrollBar()->sizeHint().height() : 0;
  scroll->setFixedHeight(m_cells->sizeHint().height() + bar);
  setFixedHeight(scroll->height() + 2);
}

void GoldRecordStatStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A changed height brings another resize, but the height depends on the width and the cells
  // alone, so the second pass finds the same value and it ends there.
  fitHeight();
}

void GoldRecordStatStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12,
                  argb(AppColors::pageBackground), argb(AppColors::faintLine), 1.0);
}

StatusBadge* goldInlinePill(const QString& text, const QString& icon, StatusTone tone,
                            QWidget* parent) {
  // The badge takes the tone before the icon, the pill the other way round.
  return new StatusBadge(text, tone, icon, parent);
}

QWidget* goldBadgeRow(const QList<QWidget*>& badges, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("goldBadgeRow"));
  auto* flow = new FlowLayout(8, 8, row);
  for (QWidget* badge : badges) flow->addWidget(badge);
  return row;
}

GoldWorkflowColumns::GoldWorkflowColumns(QWidget* main, QWidget* summary, QWidget* parent)
    : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The box's first arrangement moves the two columns into it: moved
  // once, they are styled once.
  summary->setFixedWidth(kSummaryWidth);
  m_box = new BreakpointBox(
      kBreakpoint, QString::fromLatin1(kSideBySideKey), QString::fromLatin1(kStackedKey),
      [main, summary](bool wide) -> QLayout* {
        if (wide) {
          // Sets the fixed width again, since the stacked arrangement lifts it. At 1080 wide the
          // main card is left with 1080 - 292 - 16 = 772.
          summary->setMinimumWidth(kSummaryWidth);
          summary->setMaximumWidth(kSummaryWidth);
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(16);
          // Aligned to the top, so the shorter column is not stretched to the height of the taller
          // one.
          row->addWidget(main, 1, Qt::AlignTop);
          row->addWidget(summary, 0, Qt::AlignTop);
          return row;
        }
        // Lifts the fixed width so the summary can fill the column; kept at 292 it would not
        // follow the main card's width.
        summary->setMinimumWidth(0);
        summary->setMaximumWidth(QWIDGETSIZE_MAX);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(main);
        column->addWidget(summary);
        return column;
      },
      this);
  outer->addWidget(m_box);
}

// ---- Price reference ---------------------------------------------------------------

GoldPriceReferenceDialog::GoldPriceReferenceDialog(QWidget* parent)
    : GoldDialog(QString::fromLatin1(kIdentityKey), QStringLiteral("Price reference"),
                 QStringLiteral("trending_up"), parent) {
  // Holds all the guidance, so guidancePanel() gives the badges, the band and the text together;
  // the buttons are added to the dialog separately.
  m_guidance = new QWidget;
  m_guidance->setObjectName(QString::fromLatin1(kGuidanceKey));
  auto* column = new QVBoxLayout(m_guidance);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(
      goldBadgeRow({new StatusBadge(QStringLiteral("Reference only"), StatusTone::warning),
                    new StatusBadge(QStringLiteral("No saved change"), StatusTone::neutral,
                                    QStringLiteral("lock")),
                    new StatusBadge(QStringLiteral("Confirm before posting"), StatusTone::neutral)},
                   m_guidance));
  column->addWidget(new GoldWorkflowInfoBand(
      QStringLiteral("Price reference flow"),
      QStringLiteral("Use this as a shop reference only. Buying and selling screens keep their "
                     "own saved calculations, and this panel does not change transactions, "
                     "stock, balances or reports."),
      QStringLiteral("info"), m_guidance));
  auto* text = new ElidedLabel(
      QStringLiteral("Confirm the rate, exchange value and base price using the shop process "
                     "before posting a buying or selling transaction."),
      AppTypography::style(TypeRole::bodyMedium), m_guidance);
  text->setMaxLines(0);
  column->addWidget(text);
  setBody(new GoldDialogContent(kMaxWidth, GoldDialogBody::form, goldFormColumn({m_guidance})));

  m_close = addCloseButton();
  m_reportCenter = addActionButton(QStringLiteral("Open report center"), ButtonVariant::filled,
                                   QStringLiteral("description"));
  m_reportCenter->setObjectName(QStringLiteral("goldPriceReferenceOpenReports"));
  connect(m_reportCenter, &QPushButton::clicked, this, [this] {
    // accept() is called before the signal, so a slot that switches the page's tab runs after the
    // dialog has been told to close.
    accept();
    Q_EMIT reportCenterRequested();
  });
}

}  // namespace velmorant
