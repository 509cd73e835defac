/*
 * Builds the stock page's filter bar: a title, a search field, a count badge and a scrolling row
 * of filter chips inside a rounded box. The parts are created once in the constructor, and
 * arrange() moves the same widgets between three layouts as resizeEvent() sees the width cross a
 * threshold, so text and focusable fields are not rebuilt. User input goes out through the
 * callbacks held in m_inputs; the page's state comes back through refresh(), which replaces those
 * inputs and brings the search text, chips and badge into line with them.
 */
#include "features/stock/stock_filter_bar.h"

#include "features/common/compact_filter_controls.h"

#include "design_system/components/status_badge.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace velmorant {
namespace {

constexpr double kStockChipFontSize = 10.5;
constexpr int kStockChipGap = 6;
// The title has a fixed width: 48 pixels on one line and 40 in the two narrower arrangements,
// chosen in arrange().
constexpr int kStockTitleWidth = 48;
constexpr int kCompactTitleWidth = 40;

// The count of products shown: an info badge with the filter icon, drawn
// tighter than the standard badge so a count of up to four digits reads in
// full within its 96 pixels; a longer one ends in an ellipsis (the tooltip
// holds it whole).
class VisibleCountBadge : public StatusBadge {
 public:
  static constexpr int kPadding = 8;
  static constexpr int kIcon = 13;
  static constexpr int kGap = 4;

  VisibleCountBadge(int count, QWidget* parent)
      : StatusBadge(QString::number(count) + QStringLiteral(" shown"), StatusTone::info,
                    QStringLiteral("filter_list"), parent) {
    setMaximumWidth(StockFilterBar::kCountBadgeMaxWidth);
    setAccessibleName(label());
  }

  QSize sizeHint() const override {
    const int text = static_cast<int>(std::ceil(QFontMetricsF(badgeFont()).horizontalAdvance(label())));
    // Fixed parts take 2 * (8 + 1) + 13 + 4 = 35 pixels, and one spare pixel keeps rounding from
    // eliding a text that fits. A 50-pixel text gives 86; a 70-pixel text would give 106 and is
    // held at 96, which leaves 61 for the text in paintEvent().
    return {std::min(fixedWidth() + text + 1, StockFilterBar::kCountBadgeMaxWidth),
            StatusBadge::sizeHint().height()};
  }
  // The minimum equals the hint, so a layout does not squeeze the badge and shorten a count that
  // would fit.
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const StatusPalette& palette = StatusPalette::of(tone());
    QPainter painter(this);
    const QRectF pill(rect());
    QColor border = argb(palette.border);
    // Scales the border's own alpha instead of replacing it, so a palette colour that is already
    // translucent stays in proportion.
    border.setAlphaF(static_cast<float>(border.alphaF() * kBadgeBorderOpacity));
    paintRoundedBox(painter, pill, pill.height() / 2.0, argb(palette.background), border, 1.0);
    const QColor ink = argb(palette.foreground);
    AppIcons::paint(painter, QRectF(1 + kPadding, (height() - kIcon) / 2.0, kIcon, kIcon), icon(),
                    ink);
    painter.setFont(badgeFont());
    painter.setPen(ink);
    const QFontMetricsF metrics(badgeFont());
    const double x = 1 + kPadding + kIcon + kGap;
    // drawText() at a point takes the baseline, so the ascent is added to the top of the centred
    // line. The width left for the text is the same 35 pixels short of the badge as in sizeHint();
    // the two must change together.
    painter.drawText(QPointF(x, (height() - metrics.height()) / 2.0 + metrics.ascent()),
                     metrics.elidedText(label(), Qt::ElideRight, width() - x - kPadding - 1));
  }

 private:
  // Used both for measuring and for painting; a different font in either place would make the
  // hinted width wrong for the drawn text.
  static QFont badgeFont() {
    return AppTypography::style(TypeRole::labelMedium).withSize(11).withWeight(800).font();
  }
  static int fixedWidth() { return 2 * (kPadding + 1) + kIcon + kGap; }
};

TypeStyle stockFilterTitleStyle(bool compact) {
  return AppTypography::style(compact ? TypeRole::labelMedium : TypeRole::labelLarge)
      .withColor(AppColors::strongSecondaryText);
}

}  // namespace

// Built once on first use and shared by reference. The list order is the order of the chips. The
// label is only shown, while the key is what onFilterSelected receives and what selectedFilter is
// compared with, so a key must match the page's own.
const QList<StockFilterChipData>& StockFilterBar::chipData() {
  static const QList<StockFilterChipData> chips = {
      {QStringLiteral("All"), QStringLiteral("all")},
      {QStringLiteral("Low stock"), QStringLiteral("low")},
      {QStringLiteral("Out of stock"), QStringLiteral("out")},
      {QStringLiteral("Good stock"), QStringLiteral("healthy")},
      {QStringLiteral("Off sale"), QStringLiteral("unavailable")},
      {QStringLiteral("Not counted"), QStringLiteral("nonStock")},
      {QStringLiteral("Expiring"), QStringLiteral("expiring")},
      {QStringLiteral("Expired"), QStringLiteral("expired")},
      {QStringLiteral("No image"), QStringLiteral("missingImage")},
  };
  return chips;
}

// Tests the widest threshold first, and each threshold belongs to the wider arrangement: a width
// of exactly kOneLineWidth still gives one line.
StockFilterBar::Arrangement StockFilterBar::arrangementFor(int width) {
  if (width >= kOneLineWidth) return Arrangement::oneLine;
  if (width >= kSearchLineWidth) return Arrangement::searchLineOverChips;
  return Arrangement::stacked;
}

StockFilterBar::StockFilterBar(StockFilterBarInputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)) {
  setObjectName(QStringLiteral("stock-filter-panel"));
  auto* frame = new QVBoxLayout(this);
  // Keeps the layout from imposing a minimum size, so the bar can become narrow enough for the
  // other arrangements.
  frame->setSizeConstraint(QLayout::SetNoConstraint);
  frame->setContentsMargins(11, 9, 11, 9);
  frame->setSpacing(0);
  m_toolbar = new QWidget(this);
  frame->addWidget(m_toolbar);

  m_title = new ElidedLabel(QStringLiteral("Filter"), stockFilterTitleStyle(false), m_toolbar);
  m_title->setObjectName(QStringLiteral("stockFilterTitle"));

  m_search = new CompactFilterSearchField(QStringLiteral("Search item, code, scan code or category"),
                                          38, QMargins(4, 8, 4, 8), m_toolbar);
  m_search->setObjectName(QStringLiteral("stock-filter-search-field"));
  m_search->setAccessibleName(QStringLiteral("Search stock"));
  m_search->setText(m_inputs.searchText);
  // The handlers read m_inputs when they fire, so callbacks replaced by refresh() take effect
  // without connecting again. An empty callback is skipped.
  connect(m_search, &SearchInput::edited, this, [this](const QString& text) {
    if (m_inputs.onSearchChanged) m_inputs.onSearchChanged(text);
  });
  connect(m_search, &SearchInput::clearRequested, this, [this] {
    if (m_inputs.onClearSearch) m_inputs.onClearSearch();
  });

  m_badgeSlot = new QWidget(m_toolbar);
  auto* slot = new QHBoxLayout(m_badgeSlot);
  slot->setContentsMargins(0, 0, 0, 0);
  // The slot may not grow beyond its hint, which leaves spare width to the search field or the
  // chips.
  m_badgeSlot->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setCount(m_inputs.visibleCount);

  m_scroller = new CompactChipScroller(argb(AppColors::cardSurface), m_toolbar);
  m_scroller->setObjectName(QStringLiteral("stock-filter-chip-scroller"));
  auto* chipRow = new QWidget;
  auto* chipLayout = new QHBoxLayout(chipRow);
  chipLayout->setContentsMargins(0, 0, 0, 0);
  chipLayout->setSpacing(kStockChipGap);
  int chipHeight = 0;
  for (const StockFilterChipData& data : chipData()) {
    auto* chip = new CompactFilterChip(data.label, data.key == m_inputs.selectedFilter,
                                       kStockChipFontSize, VisualDensity::compact(), chipRow);
    chip->setProperty("filterKey", data.key);
    connect(chip, &QAbstractButton::clicked, this, [this, key = data.key] {
      if (m_inputs.onFilterSelected) m_inputs.onFilterSelected(key);
    });
    // Lets eventFilter() see the chip gaining focus.
    chip->installEventFilter(this);
    chipLayout->addWidget(chip);
    // The scroller gets the height of the tallest chip, so none is cut off.
    chipHeight = std::max(chipHeight, chip->sizeHint().height());
    m_chips.append(chip);
  }
  chipLayout->addStretch(1);
  m_scroller->setChipRow(chipRow, chipHeight);

  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Starts on one line so that a layout exists from the beginning; resizeEvent() changes it once
  // the real width is known.
  arrange(Arrangement::oneLine);
}

// Finds a chip by the key stored on it as a property; an unknown key gives null.
CompactFilterChip* StockFilterBar::chipFor(const QString& key) const {
  for (CompactFilterChip* chip : m_chips) {
    if (chip->property("filterKey").toString() == key) return chip;
  }
  return nullptr;
}

void StockFilterBar::refresh(StockFilterBarInputs inputs) {
  m_inputs = std::move(inputs);
  // Only a text the page changed is written back, so typing keeps its
  // cursor and the field its focus.
  if (m_search->text() != m_inputs.searchText) m_search->setText(m_inputs.searchText);
  for (CompactFilterChip* chip : m_chips) {
    // Selection follows the inputs alone: a selectedFilter that matches no key leaves every chip
    // unselected.
    chip->setSelected(chip->property("filterKey").toString() == m_inputs.selectedFilter);
  }
  setCount(m_inputs.visibleCount);
}

void StockFilterBar::setCount(int count) {
  // The null check makes the first call build a badge even if the count equals the initial
  // m_count. Later calls with the same count keep the existing badge.
  if (count == m_count && m_badge != nullptr) return;
  m_count = count;
  // The label is set at construction, so a new count needs a new badge. Deleting the old one also
  // takes it out of the slot's layout, and the slot keeps its place in the bar.
  delete m_badge;
  m_badge = new VisibleCountBadge(count, m_badgeSlot);
  m_badge->setObjectName(QStringLiteral("stock-filter-visible-count"));
  m_badgeSlot->layout()->addWidget(m_badge);
}

void StockFilterBar::arrange(Arrangement arrangement) {
  m_arrangement = arrangement;
  const bool stacked = arrangement == Arrangement::stacked;
  m_toolbar->setObjectName(stacked ? QStringLiteral("stock-filter-toolbar-stack")
                                   : QStringLiteral("stock-filter-toolbar-row"));
  // Take the parts back before the old arrangement goes.
  for (QWidget* part : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_search),
                        m_badgeSlot, static_cast<QWidget*>(m_scroller)}) {
    // In the middle arrangement the title, search field and badge slot are children of m_searchRow
    // and would be deleted with it below.
    part->setParent(m_toolbar);
  }
  // A widget accepts a new layout only when it has none. Deleting the layout leaves its widgets
  // alive, and on the first call both pointers here may be null.
  delete m_toolbar->layout();
  delete m_searchRow;
  m_searchRow = nullptr;

  const bool compact = arrangement != Arrangement::oneLine;
  m_title->setTypeStyle(stockFilterTitleStyle(compact));
  m_title->setFixedWidth(compact ? kCompactTitleWidth : kStockTitleWidth);
  // Undoes the setFixedWidth() of the one-line case, which sets both minimum and maximum;
  // otherwise the field would keep that width and not stretch in the narrower arrangements.
  m_search->setMinimumWidth(0);
  m_search->setMaximumWidth(QWIDGETSIZE_MAX);

  switch (arrangement) {
    case Arrangement::oneLine: {
      auto* row = new QHBoxLayout(m_toolbar);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(10);
      m_search->setFixedWidth(kOneLineSearchWidth);
      row->addWidget(m_title, 0, Qt::AlignVCenter);
      row->addWidget(m_search, 0, Qt::AlignVCenter);
      row->addWidget(m_badgeSlot, 0, Qt::AlignVCenter);
      // The chips alone have a stretch factor here, so they take all the width the other parts
      // leave.
      row->addWidget(m_scroller, 1, Qt::AlignVCenter);
      break;
    }
    case Arrangement::searchLineOverChips: {
      auto* column = new QVBoxLayout(m_toolbar);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(8);
      m_searchRow = new QWidget(m_toolbar);
      m_searchRow->setObjectName(QStringLiteral("stock-filter-compact-search-row"));
      auto* line = new QHBoxLayout(m_searchRow);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(8);
      line->addWidget(m_title, 0, Qt::AlignVCenter);
      line->addWidget(m_search, 1, Qt::AlignVCenter);
      line->addWidget(m_badgeSlot, 0, Qt::AlignVCenter);
      column->addWidget(m_searchRow);
      column->addWidget(m_scroller);
      m_searchRow->show();
      break;
    }
    case Arrangement::stacked: {
      auto* column = new QVBoxLayout(m_toolbar);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(8);
      auto* top = new QHBoxLayout;
      top->setSpacing(8);
      top->addWidget(m_title, 0, Qt::AlignVCenter);
      // Pushes the count to the right edge, away from the title.
      top->addStretch(1);
      top->addWidget(m_badgeSlot, 0, Qt::AlignVCenter);
      column->addLayout(top);
      column->addWidget(m_search);
      column->addWidget(m_scroller);
      break;
    }
  }
  // Qt hides a widget when its parent changes, so parts moved into or out of m_searchRow must be
  // shown again.
  for (QWidget* part : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_search),
                        m_badgeSlot, static_cast<QWidget*>(m_scroller)}) {
    part->show();
  }
  // Places the parts at once instead of on a later event; updateGeometry() then tells the parent
  // layout that the height hint may have changed.
  m_toolbar->layout()->activate();
  updateGeometry();
}

QSize StockFilterBar::sizeHint() const {
  // The width asked for does not depend on the arrangement, so the
  // arrangements cannot chase each other.
  return {kOneLineWidth, layout()->totalSizeHint().height()};
}

QSize StockFilterBar::minimumSizeHint() const {
  // A zero minimum width lets the parent shrink the bar past both thresholds, while the height
  // still covers the current arrangement.
  return {0, layout()->totalSizeHint().height()};
}

void StockFilterBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const Arrangement wanted = arrangementFor(event->size().width());
  // Rebuilds the layout only when a threshold is crossed, not on every resize step.
  if (wanted != m_arrangement) arrange(wanted);
}

bool StockFilterBar::eventFilter(QObject* watched, QEvent* event) {
  // A chip reached by the keyboard comes into sight.
  if (event->type() == QEvent::FocusIn) {
    if (auto* chip = qobject_cast<CompactFilterChip*>(watched)) {
      m_scroller->bringIntoSight(chip);
    }
  }
  // The event is passed on and not consumed here, so the chip still handles its own focus change.
  return QWidget::eventFilter(watched, event);
}

void StockFilterBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRoundedBox(painter, QRectF(rect()), 14, argb(AppColors::cardSurface), argb(AppColors::line),
                  1.0);
}

}  // namespace velmorant
