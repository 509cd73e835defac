#pragma once

#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <QString>

#include <optional>

class QCalendarWidget;
class QPushButton;

namespace velmorant {

// The program's date picker: a month calendar between a first and a last
// date, opened on an initial date (kept inside that range). "Select" or
// Enter on a day (a double click too) gives the day; "Cancel" or Escape
// gives none. Window-modal over its parent; a click outside it does not
// close it.
class DatePickerDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "date-picker-dialog";

  DatePickerDialog(QDate initial, QDate first, QDate last, const QString& title = {},
                   QWidget* parent = nullptr);

  // Opens the picker over `parent` and gives the chosen day, or none.
  static QCoro::Task<std::optional<QDate>> ask(QWidget* parent, QDate initial, QDate first,
                                               QDate last, QString title = {});

  QCalendarWidget* calendar() const { return m_calendar; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* selectButton() const { return m_select; }
  std::optional<QDate> chosenDate() const { return m_chosen; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void choose(QDate date);

  QCalendarWidget* m_calendar = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_select = nullptr;
  std::optional<QDate> m_chosen;
};

}  // namespace velmorant
