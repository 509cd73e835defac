/*
 * Shows the categories as a sideways-scrolling row of coloured chips and reports the one pressed.
 * Ids, labels and the selected id are kept together, and a change in one of them rebuilds the
 * whole row, so a chip's selection is settled when it is made. A press just calls the callback;
 * the highlight moves once the owner passes the new selection to setCategories(). An event filter
 * on the scroll area keeps its height right for the scroll bar and turns the wheel sideways.
 */
#include "features/sell/category_filter_bar.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <array>

namespace velmorant {
namespace {

constexpr QRgb kAllAccent = 0xFF065F2F;
// Chosen by remainder in categoryAccent(), so changing the order or the number of colours gives
// existing categories other colours.
constexpr std::array<QRgb, 5> kCategoryPalette = {0xFF2E9F68, 0xFF1F7A8C, 0xFFB7791F, 0xFFD1495B,
                                                  0xFF3B6EA8};
constexpr double kCategoryChipFontSize = 13;
constexpr VisualDensity kChipDensity = VisualDensity::standard();
// The chip's inner spacing and check mark as CompactFilterChip sizes them.
constexpr int kCategoryChipPadding = 12;
constexpr int kCategoryCheckSize = 14;
constexpr int kCategoryCheckGap = 4;
constexpr int kCategoryBarPadding = 10;
constexpr int kCategoryChipGap = 8;

// The id, matched exactly, that stands for no filter; it has its own accent and label.
const QString kAllCategories = QStringLiteral("All");

}  // namespace

// Adds up the UTF-16 units of the id and takes the remainder by the palette size, so an id keeps
// its colour without storing it. "AB" is 65 + 66 = 131, and 131 % 5 = 1 picks the second colour.
// Ids with the same letters in another order share a colour, and an empty id gets the first.
QColor categoryAccent(const QString& categoryId) {
  if (categoryId == kAllCategories) return QColor::fromRgba(kAllAccent);
  std::size_t sum = 0;
  for (const QChar unit : categoryId) sum += unit.unicode();
  return QColor::fromRgba(kCategoryPalette[sum % kCategoryPalette.size()]);
}

// A category without a name shows its raw id. The "All" id is handled before the lookup, so an
// entry for it in the map has no effect.
QString categoryChipLabel(const QString& categoryId, const CategoryNamesById& names) {
  if (categoryId == kAllCategories) return QStringLiteral("All items");
  const auto found = names.constFind(categoryId);
  return found != names.constEnd() ? *found : categoryId;
}

CategoryChip::CategoryChip(const QString& categoryId, const QString& label, bool selected,
                           QWidget* parent)
    : CompactFilterChip(label, selected, kCategoryChipFontSize, kChipDensity, parent),
      m_categoryId(categoryId),
      m_accent(categoryAccent(categoryId)) {
  setObjectName(CategoryFilterBar::categoryChipKey(categoryId));
  // A click leaves the focus in the scan field; Tab still reaches the chip.
  setFocusPolicy(Qt::TabFocus);
}

// A selected chip is filled with its accent; the others get a 0.10 blend of it into white, so the
// category stays recognisable in both states. labelColor() follows the same split to keep the text
// readable.
QColor CategoryChip::fillColor() const {
  if (isSelected()) return m_accent;
  return blend(QColor::fromRgba(AppColors::white), m_accent, 0.10);
}

QColor CategoryChip::labelColor() const {
  return isSelected() ? QColor::fromRgba(AppColors::white) : QColor::fromRgba(AppColors::ink);
}

QColor CategoryChip::borderColor() const {
  QColor border = m_accent;
  if (!isSelected()) border.setAlphaF(0.28f);
  return border;
}

void CategoryChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box(rect());
  QColor fill = fillColor();
  if (isDown()) fill = blend(fill, QColor::fromRgba(AppColors::ink), 0.10);
  // A radius of half the height gives fully round ends. The focus ring below is inset by 1.5 and
  // its radius shrinks by the same amount to stay parallel: 16 and 14.5 for a chip 32 high.
  paintRoundedBox(painter, box, box.height() / 2.0, fill, borderColor(), 1.0);
  if (hasFocus()) {
    // The keyboard's place: a ring just inside the chip in the ink colour.
    paintRoundedBox(painter, box.adjusted(1.5, 1.5, -1.5, -1.5), box.height() / 2.0 - 1.5,
                    Qt::transparent, isSelected() ? QColor::fromRgba(AppColors::white)
                                                  : QColor::fromRgba(AppColors::ink),
                    1.6);
  }
  // The density may shrink the padding, but not below 6.
  const int padding = std::max(6, kCategoryChipPadding + kChipDensity.widthAdjustment() / 2);
  double x = padding + 1;
  const QColor ink = labelColor();
  if (isSelected()) {
    AppIcons::paint(
        painter,
        QRectF(x, (height() - kCategoryCheckSize) / 2.0, kCategoryCheckSize, kCategoryCheckSize),
        QStringLiteral("check"), ink);
    // Makes room for the check mark. If the density adjusts nothing, the label starts at 13 on a
    // plain chip and at 13 + 14 + 4 = 31 on a selected one.
    x += kCategoryCheckSize + kCategoryCheckGap;
  }
  const QFont font =
      AppTypography::style(TypeRole::labelMedium).withSize(kCategoryChipFontSize).font();
  painter.setFont(font);
  painter.setPen(ink);
  const QFontMetricsF metrics(font);
  // drawText() with a point takes the baseline, so the ascent is added to the centred top edge:
  // height 32, font height 16 and ascent 12 give 8 + 12 = 20.
  const double baseline = (height() - metrics.height()) / 2.0 + metrics.ascent();
  // The label gets what lies between x and the right padding: a 100 wide selected chip with
  // padding 12 leaves 100 - 31 - 12 = 57, and longer text is elided.
  painter.drawText(QPointF(x, baseline),
                   metrics.elidedText(text(), Qt::ElideRight, width() - x - padding));
}

QString CategoryFilterBar::categoryChipKey(const QString& categoryId) {
  return QStringLiteral("category-filter-chip-") + categoryId;
}

CategoryFilterBar::CategoryFilterBar(const QStringList& categoryIds,
                                     const CategoryNamesById& categoryNames,
                                     const QString& selectedCategoryId,
                                     std::function<void(const QString&)> onCategorySelected,
                                     QWidget* parent)
    : SellPanel(parent), m_onSelected(std::move(onCategorySelected)) {
  setObjectName(QString::fromLatin1(kPanelKey));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

  auto* label = new SellHintPill(QStringLiteral("Categories"), this);
  label->setObjectName(QStringLiteral("category-filter-bar-label"));

  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QString::fromLatin1(kChipsScrollKey));
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Tab goes to the chips themselves; a click on the row takes no focus.
  m_scroll->setFocusPolicy(Qt::NoFocus);
  m_scroll->viewport()->setAutoFillBackground(false);
  // eventFilter() watches both: the viewport for resizes and wheel turns, the bar for wheel turns
  // over it.
  m_scroll->viewport()->installEventFilter(this);
  m_scroll->horizontalScrollBar()->installEventFilter(this);
  m_chipRow = new QWidget;
  m_chipRow->setObjectName(QStringLiteral("category-filter-bar-chips"));
  m_chipRow->setAutoFillBackground(false);
  auto* chipLayout = new QHBoxLayout(m_chipRow);
  chipLayout->setContentsMargins(0, 0, 0, 0);
  chipLayout->setSpacing(kCategoryChipGap);
  // Trailing stretch that keeps the chips packed to the left; rebuildChips() inserts in front of
  // it.
  chipLayout->addStretch(1);
  m_scroll->setWidget(m_chipRow);
  // The scroll area paints the row it holds; the panel shows through.
  m_chipRow->setAutoFillBackground(false);

  // The box sits inside the panel's side margins, so twice the padding comes off the breakpoint to
  // make it apply to the panel's full width.
  m_box = new BreakpointBox(
      kBreakpoint - 2 * kCategoryBarPadding, QString::fromLatin1(kRowKey),
      QString::fromLatin1(kStackKey),
      [label, scroll = m_scroll](bool wide) -> QLayout* {
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(10);
          row->addWidget(label, 0, Qt::AlignVCenter);
          row->addWidget(scroll, 1, Qt::AlignVCenter);
          return row;
        }
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(label, 0, Qt::AlignLeft);
        column->addWidget(scroll);
        return column;
      },
      this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kCategoryBarPadding, 8, kCategoryBarPadding, 8);
  outer->addWidget(m_box);

  m_ids = categoryIds;
  m_selected = selectedCategoryId;
  // m_labels runs parallel to m_ids; rebuildChips() reads both by the same index.
  for (const QString& id : categoryIds) m_labels << categoryChipLabel(id, categoryNames);
  rebuildChips();
}

// Compares the finished labels and not the name map, so renaming a category that is not in the bar
// rebuilds nothing. Leaving early also keeps the existing chips, with their focus and pressed
// state.
void CategoryFilterBar::setCategories(const QStringList& categoryIds,
                                      const CategoryNamesById& categoryNames,
                                      const QString& selectedCategoryId) {
  QStringList labels;
  for (const QString& id : categoryIds) labels << categoryChipLabel(id, categoryNames);
  if (categoryIds == m_ids && labels == m_labels && selectedCategoryId == m_selected) return;
  m_ids = categoryIds;
  m_labels = labels;
  m_selected = selectedCategoryId;
  rebuildChips();
}

void CategoryFilterBar::rebuildChips() {
  // The chip that has the keyboard keeps it when the chips are made again.
  QString focusedId;
  if (auto* focused = qobject_cast<CategoryChip*>(QApplication::focusWidget());
      focused != nullptr && focused->parentWidget() == m_chipRow) {
    focusedId = focused->categoryId();
  }
  auto* layout = static_cast<QHBoxLayout*>(m_chipRow->layout());
  // The old chips leave the layout at once, so the new ones can be inserted from index 0. Deletion
  // is deferred because a rebuild can be set off by a chip's own click, and that chip must outlive
  // its signal. Hiding them takes them out of chips() in the meantime.
  for (CategoryChip* old : chips()) {
    layout->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  QWidget* previous = this;
  for (int i = 0; i < m_ids.size(); ++i) {
    const QString id = m_ids[i];
    auto* chip = new CategoryChip(id, m_labels[i], id == m_selected, m_chipRow);
    layout->insertWidget(i, chip);
    // A new child widget counts as hidden until shown, and chips() skips hidden ones.
    chip->show();
    connect(chip, &QAbstractButton::clicked, this, [this, id] {
      if (m_onSelected) m_onSelected(id);
    });
    // Chains the chips from left to right for Tab; the first has no chip before it to follow.
    if (previous != this) setTabOrder(previous, chip);
    previous = chip;
    // Matched by id because the old chip object is gone from the row; if its category was dropped,
    // no new chip takes the focus.
    if (id == focusedId) chip->setFocus(Qt::OtherFocusReason);
  }
  fitScrollHeight();
}

CategoryChip* CategoryFilterBar::chip(const QString& categoryId) const {
  for (CategoryChip* each : chips()) {
    if (each->categoryId() == categoryId) return each;
  }
  return nullptr;
}

// Reads the row's children directly. isHidden() is about an explicit hide, so chips on a page that
// is not on screen still count, while replaced chips awaiting deletion do not.
QList<CategoryChip*> CategoryFilterBar::chips() const {
  QList<CategoryChip*> list;
  for (QObject* child : m_chipRow->children()) {
    auto* each = qobject_cast<CategoryChip*>(child);
    if (each != nullptr && !each->isHidden()) list << each;
  }
  return list;
}

// Adds room for the scroll bar when the chips are wider than the viewport: chips 32 high and a bar
// of 14 give 32 + 14 + 2 = 48, otherwise 32. Setting the height can resize the viewport, which
// leads back here through eventFilter(); the comparison ends that round once the height fits.
void CategoryFilterBar::fitScrollHeight() {
  const int chipHeight = m_chipRow->sizeHint().height();
  const QScrollBar* bar = m_scroll->horizontalScrollBar();
  const bool scrolls = m_chipRow->sizeHint().width() > m_scroll->viewport()->width() &&
                       m_scroll->width() > 0;
  const int height = chipHeight + (scrolls ? bar->sizeHint().height() + 2 : 0);
  if (m_scroll->height() != height || m_scroll->minimumHeight() != height) {
    m_scroll->setFixedHeight(height);
  }
}

bool CategoryFilterBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) fitScrollHeight();
  // A plain mouse wheel moves the row sideways.
  if ((watched == m_scroll->viewport() || watched == m_scroll->horizontalScrollBar()) &&
      event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    // Vertical movement goes first, sideways movement is the fallback. One usual notch towards the
    // user is -120, which moves the row 60 pixels on to later chips; setValue() clamps at both
    // ends.
    const int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y()
                                                   : wheel->angleDelta().x();
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    bar->setValue(bar->value() - delta / 2);
    // Consumes the wheel so the scroll area does not handle it as well. A resize falls through to
    // the base class.
    return true;
  }
  return SellPanel::eventFilter(watched, event);
}

}  // namespace velmorant
