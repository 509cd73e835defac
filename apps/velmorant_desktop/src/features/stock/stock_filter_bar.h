#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>


namespace velmorant {

class CompactChipScroller;
class CompactFilterChip;
class CompactFilterSearchField;
class ElidedLabel;
class StatusBadge;

// What the stock workspace hands its filter bar on every refresh. The page
// owns the search text and the active filter; the bar only shows them and
// reports what the user does.
struct StockFilterBarInputs {
  QString searchText{};
  int visibleCount = 0;
  QString selectedFilter = QStringLiteral("all");
  // Every edit of the search field, with the new text.
  std::function<void(const QString&)> onSearchChanged{};
  // The search field's "Clear search" button.
  std::function<void()> onClearSearch{};
  // A chip was chosen (also the one already selected), with its key.
  std::function<void(const QString&)> onFilterSelected{};
};

// One stock filter chip: its label and the key it reports.
struct StockFilterChipData {
  QString label;
  QString key;
};

// The band above the stock table: the title "Filter", the product search,
// the count of products shown and the nine stock filter chips. By its own
// width it stands in one line (940 and more), in a search line over the
// chips (420 up to 940) or in three lines (below 420); the chips scroll
// sideways when they do not fit.
class StockFilterBar : public QWidget {
  Q_OBJECT

 public:
  enum class Arrangement { oneLine, searchLineOverChips, stacked };
  static constexpr int kOneLineWidth = 940;
  static constexpr int kSearchLineWidth = 420;
  static constexpr int kOneLineSearchWidth = 320;
  static constexpr int kCountBadgeMaxWidth = 96;

  static const QList<StockFilterChipData>& chipData();
  static Arrangement arrangementFor(int width);

  explicit StockFilterBar(StockFilterBarInputs inputs, QWidget* parent = nullptr);

  // Shows new inputs in place; the search field keeps its focus and cursor
  // while its text stays what the page holds.
  void refresh(StockFilterBarInputs inputs);

  Arrangement arrangement() const { return m_arrangement; }
  // The box keyed by the present arrangement ("stock-filter-toolbar-row" or
  // "stock-filter-toolbar-stack").
  QWidget* toolbar() const { return m_toolbar; }
  CompactFilterSearchField* searchField() const { return m_search; }
  StatusBadge* countBadge() const { return m_badge; }
  ElidedLabel* title() const { return m_title; }
  CompactChipScroller* chipScroller() const { return m_scroller; }
  QList<CompactFilterChip*> chips() const { return m_chips; }
  CompactFilterChip* chipFor(const QString& key) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void arrange(Arrangement arrangement);
  void setCount(int count);

  StockFilterBarInputs m_inputs;
  Arrangement m_arrangement = Arrangement::oneLine;
  QWidget* m_toolbar = nullptr;
  QWidget* m_searchRow = nullptr;  // the middle arrangement's search line
  ElidedLabel* m_title = nullptr;
  CompactFilterSearchField* m_search = nullptr;
  QWidget* m_badgeSlot = nullptr;
  StatusBadge* m_badge = nullptr;
  CompactChipScroller* m_scroller = nullptr;
  QList<CompactFilterChip*> m_chips;
  int m_count = -1;
};

}  // namespace velmorant
