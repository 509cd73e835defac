/*
 * Builds a dialog for picking a first and a last day on two calendars, with a line of text that
 * sums up the choice. The calendars themselves hold the state: the range is read from them on
 * demand, and no separate copy is kept. Each change on the first calendar moves the earliest day
 * the second one allows, which keeps the range in order. The constructor sets the initial dates
 * before it connects the signals, then fills the summary by hand.
 */
#include "features/reports/report_range_picker.h"

#include "design_system/components/app_dialog_frame.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/dialog_enter_keys.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>

namespace velmorant {
namespace {

// Drops the alpha byte and pads to six hex digits, so 0xFF0A0B0C gives "#0a0b0c". Without the
// padding the leading zero would be lost and the style sheet would get a five-digit colour.
QString colourText(QRgb colour) {
  return QStringLiteral("#%1").arg(colour & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

QCalendarWidget* calendar(const QString& name, const QDate& first, const QDate& last,
                          QWidget* parent) {
  auto* widget = new QCalendarWidget(parent);
  widget->setObjectName(name);
  widget->setGridVisible(false);
  widget->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  widget->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  widget->setFirstDayOfWeek(Qt::Monday);
  widget->setDateRange(first, last);
  // StrongFocus lets the calendar take the keyboard by Tab as well as by click.
  widget->setFocusPolicy(Qt::StrongFocus);
  return widget;
}

QWidget* captioned(const QString& caption, QCalendarWidget* widget, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* label = new QLabel(caption, box);
  label->setFont(AppTypography::style(TypeRole::labelLarge).font());
  // The buddy makes the caption's "&" shortcut move the focus to the calendar.
  label->setBuddy(widget);
  column->addWidget(label);
  column->addWidget(widget);
  return box;
}

}  // namespace

// Any day in 2025 gives 1 January 2020 here and 1 January 2026 as the last date.
QDate reportRangeFirstDate(const QDate& today) { return QDate(today.year() - 5, 1, 1); }
QDate reportRangeLastDate(const QDate& today) { return QDate(today.year() + 1, 1, 1); }

ReportRangePickerDialog::ReportRangePickerDialog(const ReportsCustomRange& initial,
                                                 const QDate& today, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("reportsRangePickerDialog"));
  setWindowTitle(QStringLiteral("Select range"));
  setModal(true);
  // setModal alone would block the whole application; this narrows the block to the parent window.
  setWindowModality(Qt::WindowModal);
  const QDate first = reportRangeFirstDate(today);
  const QDate last = reportRangeLastDate(today);

  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto* calendars = new QHBoxLayout;
  calendars->setSpacing(16);
  m_start = calendar(QStringLiteral("reportsRangeStartCalendar"), first, last, inner);
  m_end = calendar(QStringLiteral("reportsRangeEndCalendar"), first, last, inner);
  calendars->addWidget(captioned(QStringLiteral("&First day"), m_start, inner), 1);
  calendars->addWidget(captioned(QStringLiteral("&Last day"), m_end, inner), 1);
  column->addLayout(calendars);
  m_summary = new ElidedLabel({}, AppTypography::style(TypeRole::bodyMedium), inner);
  m_summary->setObjectName(QStringLiteral("reportsRangeSummary"));
  column->addWidget(m_summary);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  actions->addStretch(1);
  m_cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"), {}, inner);
  m_save =
      makeButton(ButtonVariant::filled, QStringLiteral("Save"), QStringLiteral("check"), inner);
  m_save->setStyleSheet(QStringLiteral("QPushButton:focus { border: 2px solid %1; }")
                            .arg(colourText(AppColors::deepGreen)));
  actions->addWidget(m_cancel);
  actions->addWidget(m_save);
  column->addLayout(actions);

  auto* frame = new AppDialogFrame(QStringLiteral("Select range"),
                                   QStringLiteral("Pick the first and the last day of the report."),
                                   QStringLiteral("calendar"), inner);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  // The first selector works through the object name set above, so the two must change together.
  // %2 stands in two rules and both get the brand green.
  setStyleSheet(
      QStringLiteral("QDialog#reportsRangePickerDialog { background: %1; }"
                     "QCalendarWidget QAbstractItemView { selection-background-color: %2;"
                     " selection-color: white; }"
                     "QCalendarWidget QAbstractItemView:focus { border: 2px solid %2; }"
                     "QCalendarWidget QWidget#qt_calendar_navigationbar { background: %3; }")
          .arg(colourText(AppColors::pageBackground), colourText(AppColors::brandGreen),
               colourText(AppColors::tintGreen)));

  m_start->setSelectedDate(initial.start);
  // An initial end before its start opens as a single day: 10 May to 3 May becomes 10 May for
  // both.
  m_end->setSelectedDate(initial.end < initial.start ? initial.start : initial.end);
  m_end->setMinimumDate(m_start->selectedDate());
  // No signal is connected yet, so the dates set above have not filled the summary.
  refresh();

  // Raising the minimum makes the second calendar move its selection when that lies earlier: with
  // 8 May as the last day, picking 12 May as the first moves the last to 12 May. Both calendars
  // share the same maximum, so the minimum cannot pass it.
  connect(m_start, &QCalendarWidget::selectionChanged, this, [this] {
    // The last day follows when the first passes it.
    m_end->setMinimumDate(m_start->selectedDate());
    // Needed when the last day did not have to move, since the second calendar then sends no
    // selectionChanged.
    refresh();
  });
  connect(m_end, &QCalendarWidget::selectionChanged, this, &ReportRangePickerDialog::refresh);
  connect(m_start, &QCalendarWidget::activated, this, [this] { m_end->setFocus(); });
  // The activated signal also comes from a double click on a day, which therefore confirms the
  // range too.
  connect(m_end, &QCalendarWidget::activated, this, &QDialog::accept);
  m_save->setDefault(true);
  // A push button in a dialog is auto-default and would take the default role from Save when
  // focused.
  m_cancel->setAutoDefault(false);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_save, &QPushButton::clicked, this, &QDialog::accept);
  // A day of a calendar keeps its own Enter; a focused button takes Enter.
  DialogEnterKeys::of(this);
  m_start->setFocus();
}

ReportsCustomRange ReportRangePickerDialog::range() const {
  return {m_start->selectedDate(), m_end->selectedDate()};
}

void ReportRangePickerDialog::refresh() {
  const ReportsCustomRange picked = range();
  // Both ends count: 1 May to 7 May is 6 days apart and gives 7, and a single day gives 1, which
  // picks the singular text.
  const qint64 days = picked.start.daysTo(picked.end) + 1;
  m_summary->setText(QStringLiteral("Selected: ") +
                     reportsRangeLabel(ReportsDateRange::custom, picked) + QStringLiteral(" (") +
                     QString::number(days) +
                     (days == 1 ? QStringLiteral(" day)") : QStringLiteral(" days)")));
}

}  // namespace velmorant
