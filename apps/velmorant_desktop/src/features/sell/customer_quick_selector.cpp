/*
 * Lets the cashier find, pick, create or clear the customer of the current sale, with the
 * controller holding the selection. Typing runs searchChanged(), which rebuilds m_offered and the
 * drop-down together, so a list index is also an index into m_offered. Choosing an entry leads to
 * pick(), and the add button leads through createCustomer() to the editor dialog; both end in the
 * controller's selectCustomer(). The widget keeps no copy of the selection: refresh() reads it
 * again from the controller and must run after a change for the hint and the clear button to
 * follow.
 */
#include "features/sell/customer_quick_selector.h"

#include "core_domain/text_utils.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/widgets/app_text_field.h"
#include "features/common/guarded_action.h"
#include "features/common/outlined_drop_down.h"
#include "features/sell/customer_editor_dialog.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QToolButton>

namespace velmorant {
namespace {

// The button shows only an icon, so the tip also serves as its accessible name; without that a
// screen reader would have no words for it.
QToolButton* selectorIconButton(const QString& icon, const QString& tip,
                                const QString& objectName) {
  auto* button = new QToolButton;
  button->setObjectName(objectName);
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setIcon(AppIcons::icon(icon, argb(AppColors::brandGreen)));
  button->setIconSize(QSize(20, 20));
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(34, 34);
  return button;
}

}  // namespace

CustomerQuickSelector::CustomerQuickSelector(VelmorantController& controller, QWidget* parent)
    : SellPanel(parent), m_controller(controller) {
  setObjectName(QStringLiteral("customer-quick-selector"));

  auto* glyph = new SellGlyph(QStringLiteral("person"), AppColors::brandGreen, 20, this);
  glyph->setFixedSize(22, 22);
  // No floating label: the hint is what tells the walk-in sale from the
  // selected customer, so it stays in sight.
  m_search = new AppTextField(this);
  m_search->setObjectName(QStringLiteral("customer-quick-selector-search"));
  m_search->setAccessibleName(QStringLiteral("Customer"));
  m_search->installEventFilter(this);

  // The list is tied to the search field and starts hidden; searchChanged() shows it once there is
  // something to look for.
  auto* matches = new OutlinedDropDown(QStringLiteral("Pick customer"), *m_search, this);
  m_matches = matches;
  m_matches->setObjectName(QStringLiteral("customer-quick-selector-matches"));
  m_matches->setAccessibleName(QStringLiteral("Pick customer"));
  m_matches->setPlaceholderText(QStringLiteral("Pick customer"));
  // Sizes the list by a fixed minimum of six characters and not by its longest entry, so a long
  // customer label cannot widen the row.
  m_matches->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_matches->setMinimumContentsLength(6);
  m_matches->hide();

  m_add = selectorIconButton(QStringLiteral("add_circle"), QStringLiteral("Add customer"),
                             QStringLiteral("customer-quick-selector-add"));
  m_clear = selectorIconButton(QStringLiteral("close"), QStringLiteral("Clear selected customer"),
                               QStringLiteral("customer-quick-selector-clear"));

  // One row from kRowWidth; narrower, the field on top and the list and
  // the two buttons under it.
  auto* box = new BreakpointBox(
      kRowWidth, QStringLiteral("customer-quick-selector-row"),
      QStringLiteral("customer-quick-selector-stack"),
      [this, glyph](bool wide) -> QLayout* {
        // Only layouts are made here; the same widgets are placed in either arrangement. Typed
        // text, offered entries and signal connections therefore do not depend on the width.
        auto* field = new QHBoxLayout;
        field->setContentsMargins(0, 0, 0, 0);
        field->setSpacing(6);
        field->addWidget(glyph, 0, Qt::AlignVCenter);
        field->addWidget(m_search, 1);
        if (wide) {
          // The list, while shown, shares the row with the field.
          field->addWidget(m_matches, 1);
          field->addWidget(m_add, 0, Qt::AlignVCenter);
          field->addWidget(m_clear, 0, Qt::AlignVCenter);
          return field;
        }
        auto* tools = new QHBoxLayout;
        tools->setContentsMargins(0, 0, 0, 0);
        tools->setSpacing(4);
        tools->addWidget(m_matches, 1);
        tools->addStretch(0);
        tools->addWidget(m_add, 0, Qt::AlignVCenter);
        tools->addWidget(m_clear, 0, Qt::AlignVCenter);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addLayout(field);
        column->addLayout(tools);
        return column;
      },
      this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(10, 6, 8, 6);
  outer->addWidget(box, 0, Qt::AlignVCenter);

  // textChanged also fires when code changes the text, unlike textEdited. pick() relies on this:
  // clearing the field there empties and hides the list.
  connect(m_search, &QLineEdit::textChanged, this, &CustomerQuickSelector::searchChanged);
  // activated reports a choice made by the user, even of the entry that is already current, and
  // stays silent when code sets the index.
  connect(m_matches, &QComboBox::activated, this, &CustomerQuickSelector::pick);
  connect(m_add, &QToolButton::clicked, this, [this] {
    startGuardedAction(this, [this]() -> QCoro::Task<> { co_await createCustomer(); },
                       QStringLiteral("Add customer"));
  });
  connect(m_clear, &QToolButton::clicked, this, [this] {
    // The button is disabled while busy, but only as of the last refresh(); the flag is asked
    // again at the click.
    if (m_controller.busy()) return;
    m_controller.selectCustomer(std::nullopt);
  });
  // Last, because it touches the widgets made above; it gives the first hint and hides the clear
  // button when no customer is selected.
  refresh();
}

QString CustomerQuickSelector::hintFor(const std::optional<Customer>& selected) {
  return selected ? QStringLiteral("Selected: ") + selected->displayLabel()
                  : QStringLiteral("Walk-in or search customer");
}

// Leaves the search text and the offered list alone, so a controller notification does not disturb
// a search in progress. The tooltip repeats the hint only while a customer is selected.
void CustomerQuickSelector::refresh() {
  const bool busy = m_controller.busy();
  const std::optional<Customer> selected = m_controller.selectedCustomer();
  m_search->setHint(hintFor(selected));
  m_search->setToolTip(selected ? hintFor(selected) : QString());
  m_search->setEnabled(!busy);
  m_matches->setEnabled(!busy);
  m_add->setEnabled(!busy);
  m_clear->setVisible(selected.has_value());
  m_clear->setEnabled(!busy);
}

// Whether there is a query is judged on the trimmed text, so a field of blanks looks nothing up
// and hides the list. A query without a hit still shows the list, empty. Example: seven customers
// found are cut to the first four, and those four fill m_offered and the drop-down in the same
// order.
void CustomerQuickSelector::searchChanged() {
  const QString query = trimText(m_search->text());
  m_offered.clear();
  if (!query.isEmpty()) {
    std::vector<Customer> found = m_controller.findCustomers(m_search->text());
    if (found.size() > static_cast<std::size_t>(kOffered)) found.resize(kOffered);
    m_offered = std::move(found);
  }
  // While this is set pick() ignores calls, as the entries and m_offered are being brought into
  // step.
  m_filling = true;
  m_matches->clear();
  for (const Customer& customer : m_offered) m_matches->addItem(customer.displayLabel());
  // A combo box makes its first added item current by itself; -1 undoes that, so the placeholder
  // shows and nobody appears chosen.
  m_matches->setCurrentIndex(-1);
  m_filling = false;
  m_matches->setVisible(!query.isEmpty());
}

// Index -1 means no entry, and an index past the end belongs to no offered customer; both are
// ignored.
void CustomerQuickSelector::pick(int index) {
  if (m_filling || index < 0 || index >= static_cast<int>(m_offered.size())) return;
  if (m_controller.busy()) return;
  // Must be a copy: clearing the search field runs searchChanged() at once, which empties
  // m_offered, and a reference into it would dangle before selectCustomer() is reached.
  const Customer chosen = m_offered[static_cast<std::size_t>(index)];
  m_search->clear();
  m_controller.selectCustomer(chosen);
}

QCoro::Task<> CustomerQuickSelector::createCustomer() {
  if (m_controller.busy()) co_return;
  // The selector may be destroyed while the editor is open. This is checked before m_controller is
  // used again after the wait, since that member goes with the selector.
  QPointer<CustomerQuickSelector> self(this);
  // The editor is a child of the selector, which goes before the controller.
  VelmorantController* shop = &m_controller;
  // Named first: no closure is made inside the awaited expression.
  CustomerEditorDialog::SaveCustomer save = [shop](const CustomerDraft& draft) -> Customer {
    // An exception from here is caught by the editor's save(), which shows it and stays open, so
    // no failure of this call reaches the code after the wait.
    return shop->upsertCustomer(draft.name, draft.phone, draft.email, draft.address, draft.notes);
  };
  const std::optional<Customer> created = co_await CustomerEditorDialog::ask(this, std::move(save));
  if (!self || !created) co_return;
  m_controller.selectCustomer(*created);
}

bool CustomerQuickSelector::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_search && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // With the list hidden or empty Down is left to the field. Otherwise the list gets the focus
    // before its popup opens, so further arrow keys move through the entries.
    if (key->key() == Qt::Key_Down && m_matches->isVisible() && m_matches->count() > 0) {
      m_matches->setFocus(Qt::TabFocusReason);
      m_matches->showPopup();
      return true;
    }
    // With no match or several, Enter goes on to the base class and picks nobody, so an ambiguous
    // search never selects a customer by accident.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_offered.size() == 1) {
      pick(0);
      return true;
    }
  }
  return SellPanel::eventFilter(watched, event);
}

}  // namespace velmorant
