#pragma once

#include "features/common/compact_filter_controls.h"
#include "features/common/product_search.h"
#include "features/sell/sell_panel.h"

#include <QColor>
#include <QHash>
#include <QStringList>

#include <functional>

class QScrollArea;

namespace velmorant {

class BreakpointBox;

// The colour of a category chip: dark green for "All", else one of five
// colours picked by the sum of the id's UTF-16 code units. It follows the
// id, so a renamed category keeps its colour.
QColor categoryAccent(const QString& categoryId);

// "All items" for "All", else the category's name, else its id.
QString categoryChipLabel(const QString& categoryId, const CategoryNamesById& names);

// One chip of the category bar: the selected chip filled with its accent
// and a white label; the others a faint tint of it, a dark label and a
// border of the accent at 28 %. Every click reports, also on the selected
// chip. A click leaves the keyboard focus where it was (the scan field);
// Tab reaches the chip and Space presses it.
class CategoryChip : public CompactFilterChip {
  Q_OBJECT

 public:
  CategoryChip(const QString& categoryId, const QString& label, bool selected,
               QWidget* parent = nullptr);

  QString categoryId() const { return m_categoryId; }
  QColor accent() const { return m_accent; }
  // The colours as painted now.
  QColor fillColor() const;
  QColor labelColor() const;
  QColor borderColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_categoryId;
  QColor m_accent;
};

// The counter's strip of category chips: a "Categories" pill and, beside it
// from 360 wide (else below it), a horizontally scrolling row of chips 8
// apart, one per id in the order given. A chip click hands its id to
// `onCategorySelected` (chips select and never clear); the page keeps the
// selection and hands it back through setCategories().
class CategoryFilterBar : public SellPanel {
  Q_OBJECT

 public:
  static constexpr int kBreakpoint = 360;
  static constexpr const char* kPanelKey = "category-filter-bar-panel";
  static constexpr const char* kRowKey = "category-filter-bar-row";
  static constexpr const char* kStackKey = "category-filter-bar-stack";
  static constexpr const char* kChipsScrollKey = "category-filter-bar-chips-scroll";

  CategoryFilterBar(const QStringList& categoryIds, const CategoryNamesById& categoryNames,
                    const QString& selectedCategoryId,
                    std::function<void(const QString& categoryId)> onCategorySelected,
                    QWidget* parent = nullptr);

  // The page's values after a change; the chips are made again only when
  // the ids or their labels changed.
  void setCategories(const QStringList& categoryIds, const CategoryNamesById& categoryNames,
                     const QString& selectedCategoryId);

  static QString categoryChipKey(const QString& categoryId);

  CategoryChip* chip(const QString& categoryId) const;
  QList<CategoryChip*> chips() const;
  QString selectedCategoryId() const { return m_selected; }
  BreakpointBox* arrangement() const { return m_box; }
  QScrollArea* chipsScroll() const { return m_scroll; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuildChips();
  void fitScrollHeight();

  QStringList m_ids;
  QStringList m_labels;
  QString m_selected;
  std::function<void(const QString&)> m_onSelected;
  BreakpointBox* m_box = nullptr;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_chipRow = nullptr;
};

}  // namespace velmorant
