/*
 * Shows a calendar in a window-modal dialog and hands back the chosen day. Activating a day and
 * pressing Select both end in choose, which stores the date before it accepts the dialog. The
 * coroutine ask opens the dialog, waits for it to finish and reads the date only if it was
 * accepted; otherwise the caller gets no value.
 */
#include "features/common/date_picker_dialog.h"

#include "design_system/components/app_dialog_frame.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/widgets/app_buttons.h"
#include "features/common/dialog_enter_keys.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QCoroSignal>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace velmorant {

DatePickerDialog::DatePickerDialog(QDate initial, QDate first, QDate last, const QString& title,
                                   QWidget* parent)
    : QDialog(parent) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  const QString heading = title.isEmpty() ? QStringLiteral("Select date") : title;
  setWindowTitle(heading);
  setModal(true);
  setWindowModality(Qt::WindowModal);

  // std::clamp below needs its lower bound first, so a reversed range is put in order.
  if (last < first) std::swap(first, last);
  m_calendar = new QCalendarWidget;
  m_calendar->setObjectName(QStringLiteral("date-picker-calendar"));
  m_calendar->setGridVisible(false);
  m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  m_calendar->setDateRange(first, last);
  // A typed date outside the range opens the picker at the nearest end.
  QDate start = initial.isValid() ? initial : QDate::currentDate();
  start = std::clamp(start, first, last);
  m_calendar->setSelectedDate(start);
  m_calendar->setMinimumSize(320, 240);
  // The month arrows in the program's own glyphs, white on the green bar.
  const std::pair<const char*, const char*> arrows[] = {{"qt_calendar_prevmonth", "chevron_left"},
                                                        {"qt_calendar_nextmonth", "chevron_right"}};
  for (const auto& [name, icon] : arrows) {
    // These are the names of Qt's own inner buttons; if one is not found, the calendar keeps its
    // standard arrow.
    if (auto* button = m_calendar->findChild<QToolButton*>(QString::fromLatin1(name))) {
      button->setIcon(AppIcons::icon(QString::fromLatin1(icon), Qt::white));
    }
  }

  m_cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"));
  m_cancel->setObjectName(QStringLiteral("date-picker-cancel-button"));
  m_select = makeButton(ButtonVariant::filled, QStringLiteral("Select"), QStringLiteral("check"));
  m_select->setObjectName(QStringLiteral("date-picker-select-button"));
  // Otherwise QDialog could press one of these buttons when Enter is hit elsewhere in the dialog.
  m_cancel->setAutoDefault(false);
  m_select->setAutoDefault(false);

  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(m_calendar, 1);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->addStretch(1);
  row->addWidget(m_cancel);
  row->addWidget(m_select);
  column->addLayout(row);

  auto* frame = new AppDialogFrame(heading, QString(), QStringLiteral("calendar"), inner);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Holds the dialog at the size its content asks for, so the user cannot resize it.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  outer->addWidget(frame);
  // The selector relies on the object name set at the top. The mask drops the alpha byte, and
  // padding to six digits keeps leading zeros: 0xFF00A1B2 becomes #00a1b2.
  setStyleSheet(QStringLiteral("QDialog#%1 { background: #%2; }")
                    .arg(objectName())
                    .arg(AppColors::pageBackground & 0xFFFFFFu, 6, 16, QLatin1Char('0')));

  // Enter on a day, or a double click, is QCalendarWidget's "activated".
  connect(m_calendar, &QCalendarWidget::activated, this, &DatePickerDialog::choose);
  connect(m_select, &QPushButton::clicked, this, [this] { choose(m_calendar->selectedDate()); });
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  QWidget::setTabOrder(m_calendar, m_cancel);
  QWidget::setTabOrder(m_cancel, m_select);
  DialogEnterKeys::of(this);
}

void DatePickerDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The arrow keys move through the days as soon as the dialog shows.
  m_calendar->setFocus(Qt::OtherFocusReason);
}

void DatePickerDialog::choose(QDate date) {
  // An invalid date leaves the dialog open.
  if (!date.isValid()) return;
  m_chosen = date;
  accept();
}

QCoro::Task<std::optional<QDate>> DatePickerDialog::ask(QWidget* parent, QDate initial, QDate first,
                                                        QDate last, QString title) {
  // The parent owns the dialog and may delete it during the wait; the pointer is then null and the
  // answer is no date.
  QPointer<DatePickerDialog> dialog = new DatePickerDialog(initial, first, last, title, parent);
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  if (!dialog) co_return std::nullopt;
  const std::optional<QDate> chosen =
      result == QDialog::Accepted ? dialog->chosenDate() : std::nullopt;
  // The date is copied out first. Deletion is put off because the dialog may still be in the
  // middle of emitting finished.
  dialog->deleteLater();
  co_return chosen;
}

}  // namespace velmorant
