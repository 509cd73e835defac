/*
 * Runs one wheel scenario over a table of five field kinds. Each row supplies a factory and a
 * reader that turns the field's value into text, so the scenario itself needs no knowledge of the
 * type. It turns the wheel twice over the same field, first with the keyboard elsewhere and then
 * with the field focused, and compares the text and the scroll bar around each turn. The second
 * turn starts from the form the first one scrolled, so their order matters.
 */
#include "design_system/foundation/field_wheel_guard.h"

#include "support/table_cases.h"
#include "support/wheel_turn.h"
#include "theme_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>

#include <functional>

namespace velmorant {
namespace {

using testing::forEachCase;

void turnWheelDownOver(QWidget* widget) {
  testing::turnWheelOver(widget, -1);
  testing::settleLayouts();
}

struct FieldCase {
  const char* name;
  // The widget comes back without a parent; the form's layout takes it over.
  std::function<QWidget*()> make;
  // Casts without a check, so it must name the type that make in the same row builds.
  std::function<QString(QWidget*)> value;
};

// A choice field of each kind in a form that scrolls: the wheel over it
// without the keyboard scrolls the form and leaves the value and the
// keyboard where they were; with the keyboard the field takes the wheel.
TEST(FieldWheelGuard, AFieldWithoutTheKeyboardPassesTheWheelToTheFormThatScrolls) {
  testing::ensureAppTheme();
  forEachCase<FieldCase>(
      {{"drop-down",
        [] {
          auto* box = new QComboBox;
          box->addItems({QStringLiteral("C001"), QStringLiteral("C002"), QStringLiteral("C003")});
          // The middle row has a neighbour on both sides, so a turn has somewhere to go: C002 can
          // become C001 or C003.
          box->setCurrentIndex(1);
          return box;
        },
        [](QWidget* w) { return static_cast<QComboBox*>(w)->currentText(); }},
       {"editable drop-down",
        [] {
          auto* box = new QComboBox;
          box->setEditable(true);
          box->addItems({QStringLiteral("Cash"), QStringLiteral("Bank"), QStringLiteral("MoMo")});
          box->setCurrentIndex(1);
          return box;
        },
        [](QWidget* w) { return static_cast<QComboBox*>(w)->currentText(); }},
       {"spin box",
        [] {
          auto* spin = new QSpinBox;
          spin->setRange(0, 100);
          spin->setValue(50);
          return spin;
        },
        [](QWidget* w) { return static_cast<QSpinBox*>(w)->text(); }},
       {"date field",
        [] { return new QDateEdit(QDate(2026, 3, 2)); },
        [](QWidget* w) { return static_cast<QDateEdit*>(w)->date().toString(Qt::ISODate); }},
       {"calendar",
        [] {
          auto* calendar = new QCalendarWidget;
          calendar->setSelectedDate(QDate(2026, 3, 18));
          return calendar;
        },
        [](QWidget* w) {
          // The day chosen and the month on show.
          const auto* calendar = static_cast<QCalendarWidget*>(w);
          // The page can turn while the chosen day stays, so the text joins both, as in
          // "2026-03-18 in 3".
          return calendar->selectedDate().toString(Qt::ISODate) + QStringLiteral(" in ") +
                 QString::number(calendar->monthShown());
        }}},
      [](const FieldCase& c) {
        SCOPED_TRACE(c.name);
        QScrollArea area;
        area.resize(360, 300);
        auto* form = new QWidget;
        auto* column = new QVBoxLayout(form);
        auto* other = new QLineEdit;
        column->addWidget(other);
        column->addSpacing(40);
        QWidget* field = c.make();
        column->addWidget(field);
        // Makes the form taller than the 300 pixel area; without it the bar would have no range
        // and could not move.
        column->addSpacing(1200);
        area.setWidget(form);
        area.setWidgetResizable(true);
        area.show();
        // Qt reports a focus widget only for the active window, so this comes before the focus is
        // set.
        QApplication::setActiveWindow(&area);
        other->setFocus();
        testing::settleLayouts();
        const QString before = c.value(field);
        QScrollBar* bar = area.verticalScrollBar();
        ASSERT_EQ(bar->value(), 0);

        turnWheelDownOver(field);
        EXPECT_EQ(c.value(field), before);
        EXPECT_GT(bar->value(), 0) << "the form scrolled";
        EXPECT_EQ(QApplication::focusWidget(), other) << "the wheel gives no field the keyboard";

        // Given the keyboard, the field takes the wheel.
        area.ensureWidgetVisible(field, 0, 0);
        testing::settleLayouts();
        field->setFocus(Qt::TabFocusReason);
        testing::settleLayouts();
        // Read afresh, because bringing the field into view may have moved the bar.
        const int scrolled = bar->value();
        turnWheelDownOver(field);
        EXPECT_NE(c.value(field), before);
        EXPECT_EQ(bar->value(), scrolled);
      });
}

}  // namespace
}  // namespace velmorant
