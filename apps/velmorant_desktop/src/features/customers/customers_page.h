#pragma once

#include "core_domain/sales/customer.h"
#include "core_domain/sales/sale.h"
#include "core_domain/utc_date_time.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QScrollArea;

namespace velmorant {

class BreakpointBox;
class CompactFilterSearchField;
class CompactMetricTile;
class CustomerDetailPanel;
class CustomerList;
class CustomersWorkspace;
class VelmorantController;

// The proposed name of a customer export at `now`:
// "velmorant_customer_list_", the local time as 2026-03-14T09-05-07-123
// (six fraction digits when the microseconds are not zero), ".csv".
QString customersExportFileName(const UtcDateTime& now);

// Whether a customer passes the customer search: the text trimmed and
// lower-cased is empty, or the lower-cased name, phone or e-mail contains
// it. The postal address and the notes are not searched.
bool customerMatchesSearch(const Customer& customer, const QString& searchText);

// The search and export panel ("customers_management_search_export_bar"):
// the search field and "Export customers", on one line from 420 wide,
// narrower the button under the field at the start. It only reports: every
// edit of the field and a click on the button.
class CustomerSearchExportRail : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSplitWidth = 420;

  explicit CustomerSearchExportRail(QWidget* parent = nullptr);

  void setCanExport(bool canExport);

  CompactFilterSearchField* searchField() const { return m_search; }
  QPushButton* exportButton() const { return m_export; }
  BreakpointBox* box() const { return m_box; }

 Q_SIGNALS:
  void searchEdited(const QString& text);
  void exportRequested();

 private:
  CompactFilterSearchField* m_search = nullptr;
  QPushButton* m_export = nullptr;
  BreakpointBox* m_box = nullptr;
};

// The retail customers page of the route customerRecords
// ("customers_page"): the shop's customers with a search, the selected
// customer's contact details and linked receipts, the customer put on the
// current sale, and the shown customers exported as CSV. Customers are
// added elsewhere (the counter's customer editor).
//
// The page keeps only the search text and the selected id. The customers
// are read from the controller once after each of its notifications, the
// selected customer's receipts once per selection and notification. The
// selected id survives the search: while its customer is hidden the first
// shown one stands in, and it comes back when the search lets it through.
//
// Keys: Ctrl+F the search; Ctrl+L the list (Up and Down select); Ctrl+U
// uses the selected customer in the current sale; Ctrl+E exports the shown
// customers.
class CustomersPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSplitWidth = 1040;
  static constexpr int kWideDetailWidth = 1160;

  explicit CustomersPage(VelmorantController& controller, QWidget* parent = nullptr);
  ~CustomersPage() override;

  // ---- State
  QString searchText() const { return m_searchText; }
  const std::optional<QString>& selectedCustomerId() const { return m_selectedId; }
  void setSearchText(const QString& text);
  void selectCustomer(const Customer& customer);

  // ---- Actions
  // Attaches the customer to the current sale (the controller says so in
  // its status message).
  void useCustomerInSale(const Customer& customer);
  // Asks for a file and writes `customers` there as the customer CSV.
  QCoro::Task<> exportCustomers(std::vector<Customer> customers);

  // ---- What the current build shows
  const std::vector<Customer>& shownCustomers() const { return m_shown; }
  std::optional<Customer> shownCustomer() const;
  const std::vector<Sale>& linkedReceipts() const { return m_receipts; }
  void rebuildNow();

  CustomerSearchExportRail* searchRail() const { return m_rail; }
  CustomerList* customerList() const { return m_list; }
  CustomerDetailPanel* detailPanel() const { return m_detail; }
  QList<CompactMetricTile*> metricTiles() const { return m_tiles; }
  QWidget* workspace() const;
  QScrollArea* scrollArea() const { return m_scroll; }

 Q_SIGNALS:
  void rebuilt();

 private:
  void scheduleRebuild();
  void rebuildMetrics(double linkedValue);
  void installShortcuts();
  void startExport();

  VelmorantController& m_controller;

  QString m_searchText;
  std::optional<QString> m_selectedId;

  std::vector<Customer> m_customers;
  bool m_customersStale = true;
  std::vector<Customer> m_shown;
  std::optional<QString> m_receiptsFor;
  std::vector<Sale> m_receipts;
  bool m_rebuildQueued = false;

  QScrollArea* m_scroll = nullptr;
  QWidget* m_metricsHolder = nullptr;
  QWidget* m_metrics = nullptr;
  QList<CompactMetricTile*> m_tiles;
  CustomerSearchExportRail* m_rail = nullptr;
  CustomerList* m_list = nullptr;
  CustomerDetailPanel* m_detail = nullptr;
  CustomersWorkspace* m_workspace = nullptr;
};

}  // namespace velmorant
