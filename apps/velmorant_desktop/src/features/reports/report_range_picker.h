#pragma once

#include "features/reports/owner_report_data.h"

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QPushButton;

namespace velmorant {

class ElidedLabel;

// The first and the last date the custom range picker offers: 1 January
// five years before `today`'s year, and 1 January of the next year.
QDate reportRangeFirstDate(const QDate& today);
QDate reportRangeLastDate(const QDate& today);

// The custom range picker: two calendars side by side, the range's first
// day and its last, the last never before the first. Enter on the first
// calendar moves to the second; Enter on the second, or "Save", confirms;
// "Cancel" (Enter on it too) and Escape change nothing. Opened window-modal with open().
class ReportRangePickerDialog : public QDialog {
  Q_OBJECT

 public:
  ReportRangePickerDialog(const ReportsCustomRange& initial, const QDate& today,
                          QWidget* parent = nullptr);

  // The picked range.
  ReportsCustomRange range() const;

  QCalendarWidget* startCalendar() const { return m_start; }
  QCalendarWidget* endCalendar() const { return m_end; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* cancelButton() const { return m_cancel; }

 private:
  void refresh();

  QCalendarWidget* m_start = nullptr;
  QCalendarWidget* m_end = nullptr;
  ElidedLabel* m_summary = nullptr;
  QPushButton* m_save = nullptr;
  QPushButton* m_cancel = nullptr;
};

}  // namespace velmorant
