#pragma once

#include "core_domain/sales/customer.h"
#include "features/sell/sell_panel.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

class QComboBox;
class QToolButton;

namespace velmorant {

class AppTextField;
class VelmorantController;

// The counter's customer picker, in the row of the category chips. Empty,
// the sale is a walk-in sale. Typing part of a customer's name, phone or
// e-mail offers the first 4 customers the controller finds in a drop-down
// ("Pick customer"); picking one selects it for the current sale and
// empties the search. The field's hint reads "Walk-in or search customer",
// or "Selected: " and the selected customer's label. "Add customer" opens
// the customer editor and selects the new customer at once; "Clear selected
// customer" (only while one is selected) makes the sale a walk-in sale
// again. Everything is disabled while the controller is busy.
//
// From 400 wide everything stands in one row; narrower, the list and the
// buttons go under the field.
//
// Keys: Down in the search field opens the drop-down; Enter in the field
// with one match left picks it.
class CustomerQuickSelector : public SellPanel {
  Q_OBJECT

 public:
  static constexpr int kOffered = 4;
  static constexpr int kRowWidth = 400;

  explicit CustomerQuickSelector(VelmorantController& controller, QWidget* parent = nullptr);

  // Reads the selected customer and the busy flag again (the page calls it
  // on every controller notification).
  void refresh();

  // "Walk-in or search customer", or "Selected: " and the label.
  static QString hintFor(const std::optional<Customer>& selected);

  // Opens the editor; the customer it returns is selected.
  QCoro::Task<> createCustomer();

  AppTextField* searchField() const { return m_search; }
  QComboBox* matchList() const { return m_matches; }
  QToolButton* addButton() const { return m_add; }
  QToolButton* clearButton() const { return m_clear; }
  // The customers the drop-down offers, in its order.
  const std::vector<Customer>& offered() const { return m_offered; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void searchChanged();
  void pick(int index);

  VelmorantController& m_controller;
  AppTextField* m_search = nullptr;
  QComboBox* m_matches = nullptr;
  QToolButton* m_add = nullptr;
  QToolButton* m_clear = nullptr;
  std::vector<Customer> m_offered;
  bool m_filling = false;
};

}  // namespace velmorant
