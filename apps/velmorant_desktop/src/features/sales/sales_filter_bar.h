#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace velmorant {

class BreakpointBox;
class CompactChipScroller;
class CompactFilterChip;
class CompactFilterSearchField;
class StatusBadge;

// One option of a filter: its key and the text the bar shows for it.
struct SalesFilterOption {
  QString key;
  QString label;
};

// The options the bar offers, in order.
struct SalesFilterOptions {
  static const QList<SalesFilterOption>& dateChips();  // All, Today, Yesterday, Week, Month
  static const QList<SalesFilterOption>& statuses();
  static const QList<SalesFilterOption>& payments();
  static const QList<SalesFilterOption>& syncStates();
};

// What the receipts workspace hands its filter bar on every build. The
// page keeps the state; the bar shows it and reports every change.
struct SalesFilterBarInputs {
  QString searchText{};
  int visibleCount = 0;
  QString dateFilter = QStringLiteral("all");
  std::optional<QDate> pickedDay{};
  QString statusFilter = QStringLiteral("all");
  QString paymentFilter = QStringLiteral("all");
  QString syncFilter = QStringLiteral("all");
  std::function<void(const QString&)> onQueryChanged{};
  std::function<void()> onClearSearch{};
  std::function<void(const QString&)> onDateFilterChanged{};
  std::function<void()> onPickDate{};
  std::function<void()> onClearPickedDate{};
  std::function<void(const QString&)> onStatusFilterChanged{};
  std::function<void(const QString&)> onPaymentFilterChanged{};
  std::function<void(const QString&)> onSyncFilterChanged{};
  std::function<void()> onExport{};
};

// A compact drop-down of the filter bar: closed it reads "<label>: <option>"
// ("Status: All status"), open it lists the option texts. A key that is no
// option shows the first one. Choosing an option reports its key.
class CompactFilterDropdown : public QComboBox {
  Q_OBJECT

 public:
  static constexpr int kMinimumWidth = 120;
  static constexpr int kTextLeft = 10;
  static constexpr int kArrowRoom = 28;

  CompactFilterDropdown(const QString& label, const QList<SalesFilterOption>& options,
                        QWidget* parent = nullptr);

  QString label() const { return m_label; }
  // Shows `key` as the current option without reporting it.
  void showKey(const QString& key);
  QString currentKey() const;
  // What the closed drop-down reads.
  QString closedText() const;
  // The width that shows its longest option whole.
  int naturalWidth() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void keyChosen(const QString& key);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static QFont labelFont();
  static QFont valueFont();

  QString m_label;
};

// The chip of the custom day: "Pick date" while no day is picked, else the
// day as 2026-03-04, with a calendar icon and, while a day is picked, a
// remove mark. A click on the chip (Enter or Space) asks to pick a day; a
// click on the mark (Delete or Backspace) asks to clear it.
class DatePickerChip : public QAbstractButton {
  Q_OBJECT

 public:
  DatePickerChip(std::optional<QDate> pickedDay, bool selected, QWidget* parent = nullptr);

  void setState(std::optional<QDate> pickedDay, bool selected);
  bool isSelected() const { return m_selected; }
  std::optional<QDate> pickedDay() const { return m_day; }
  // Where the remove mark is drawn (empty without a picked day).
  QRect removeMarkRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void pickRequested();
  void clearRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::optional<QDate> m_day;
  bool m_selected = false;
};

// The band over the receipts list: the title "Receipt filters", the search
// field, the count of receipts shown and "Export receipts"; under them the
// date chips with the day chip in one sideways-scrolling row, the Status,
// Payment and Sync drop-downs and "Clear". From 560 wide the header is one
// row ("sales-filter-bar-header-rail"), else stacked; from 760 the
// controls are one row ("sales-filter-bar-controls-rail"), else the chips
// stand over a wrapping row of the drop-downs and "Clear".
class SalesFilterBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeaderRailWidth = 560;
  static constexpr int kControlsRailWidth = 760;

  explicit SalesFilterBar(SalesFilterBarInputs inputs, QWidget* parent = nullptr);

  // Shows new inputs in place; the search field keeps its focus and cursor
  // while its text stays what the page holds.
  void refresh(SalesFilterBarInputs inputs);

  CompactFilterSearchField* searchField() const { return m_search; }
  StatusBadge* countBadge() const { return m_badge; }
  QPushButton* exportButton() const { return m_export; }
  QPushButton* clearButton() const { return m_clear; }
  QList<CompactFilterChip*> dateChips() const { return m_chips; }
  CompactFilterChip* dateChipFor(const QString& key) const;
  DatePickerChip* datePickerChip() const { return m_dayChip; }
  CompactChipScroller* chipScroller() const { return m_scroller; }
  CompactFilterDropdown* statusDropdown() const { return m_status; }
  CompactFilterDropdown* paymentDropdown() const { return m_payment; }
  CompactFilterDropdown* syncDropdown() const { return m_sync; }
  BreakpointBox* header() const { return m_header; }
  BreakpointBox* controls() const { return m_controls; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setCount(int count);

  SalesFilterBarInputs m_inputs;
  CompactFilterSearchField* m_search = nullptr;
  QWidget* m_badgeSlot = nullptr;
  StatusBadge* m_badge = nullptr;
  QPushButton* m_export = nullptr;
  QPushButton* m_clear = nullptr;
  QList<CompactFilterChip*> m_chips;
  DatePickerChip* m_dayChip = nullptr;
  CompactChipScroller* m_scroller = nullptr;
  CompactFilterDropdown* m_status = nullptr;
  CompactFilterDropdown* m_payment = nullptr;
  CompactFilterDropdown* m_sync = nullptr;
  BreakpointBox* m_header = nullptr;
  BreakpointBox* m_controls = nullptr;
  int m_count = -1;
};

}  // namespace velmorant
