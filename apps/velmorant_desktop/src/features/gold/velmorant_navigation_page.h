#pragma once

// The gold page: the one page behind the shell's ten gold routes
// (dashboard, buy gold, sell gold, customers, suppliers, payments,
// expenses, capital, history, reports). The shell builds it with the tab of
// the selected route and keys it "velmorant_navigation_page_<tab>", so a
// tab change brings a fresh page (and fresh search texts). The page shows
// the tab's header and body, carries the gold shortcuts, owns the search
// fields of the list tabs and hosts every gold dialog. It never changes its
// own tab: a tab change is a request to the shell.
//
// Plug-in points for the tabs and dialogs built on this page:
//
// - Bodies. goldTabBodyFactory(tab) (gold_tab_bodies.cpp, one line per
//   tab) gives the function that builds a tab's body from a GoldTabContext;
//   a tab without one shows an empty state saying it comes later. The page
//   builds the body again, coalesced, after every change() of the
//   controller and every search edit; the body reads what it shows through
//   the context and keeps no records of its own. The page keeps, across
//   those rebuilds, its scroll position, the keyboard focus (by the object
//   name of the focused widget: give focusable controls stable names) and
//   the place of every bounded list (GoldTabContext::scrollMemory). A body
//   whose build throws is replaced by an empty state with the failure's
//   text; header and shortcuts go on working.
// - Search fields. The page owns the eight search fields (GoldSearchArea);
//   a body places the field of its area with GoldTabContext::searchField
//   and adds it to its layout. Typing keeps the focus in it across the
//   rebuild it causes; Ctrl+F focuses it on its tab.
// - Shared reads. Within one build the payment/debit list and the five
//   report objects are read at most once (GoldTabContext's getters); an
//   open button captures the shared object it was built with, so it opens
//   exactly what the tab showed.
// - Dialogs. An opener is a function of the dialog's own file taking the
//   page (openGoldBuyingDialog(page), say), so adding one changes nothing
//   here: it makes its dialog (a GoldDialog of gold_form_kit.h) and hands
//   it to hostDialog, which makes it a window-modal child of the page,
//   shows it with open() (no loop of its own) and deletes it when it closes
//   or with the page. A save shows the controller's status with
//   showGoldMessage on the page. The price reference is the page's own
//   (openWorldPriceUtilityDialog).
// - Tab requests. selectVelmorantTab asks the shell, after the current
//   event, for another tab; a request from inside a dialog is safe (the
//   old page, dialog included, goes only after the dialog's own handler).

#include "features/gold/gold_record_list.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QDialog;
class QScrollArea;
class QShortcut;
class QVBoxLayout;

namespace velmorant {

class GoldDailyBusinessReportReadModel;
class PageHeader;
class SearchInput;
class VelmorantCapitalCashExpenseReport;
class VelmorantController;
class VelmorantCustomerSupplierBalancesReport;
class VelmorantDailyBuyingSellingBusinessReport;
class VelmorantGoldStockInventoryProfitReport;
class VelmorantNavigationPage;
template <typename Draft>
struct GoldTransactionLocalRecord;
class GoldAccountMovementDraft;
using GoldAccountMovementLocalRecord = GoldTransactionLocalRecord<GoldAccountMovementDraft>;

inline constexpr int kGoldTabCount = 10;

// ---- Tabs ------------------------------------------------------------------------

// The header of a tab; any value outside 1..9 gives the dashboard's.
QString velmorantHeaderTitle(int tab);
QString velmorantHeaderSubtitle(int tab);
QString velmorantHeaderIcon(int tab);
// "Velmorant tab <tab + 1>": the accessible name of a tab's focus target.
QString velmorantTabFocusLabel(int tab);

// ---- Search areas ----------------------------------------------------------------

// The eight list areas with a search field, and the tabs that read them:
// customer 0, 3; supplier 0, 4; buying 1; selling 2; payment/debit 0, 5;
// expense 0, 6, 7; capital 0, 6, 7; transaction history 0, 8.
enum class GoldSearchArea {
  customer,
  supplier,
  buying,
  selling,
  paymentDebit,
  expense,
  capital,
  transactionHistory
};
inline constexpr int kGoldSearchAreaCount = 8;
inline constexpr GoldSearchArea kAllGoldSearchAreas[] = {
    GoldSearchArea::customer, GoldSearchArea::supplier,          GoldSearchArea::buying,
    GoldSearchArea::selling,  GoldSearchArea::paymentDebit,      GoldSearchArea::expense,
    GoldSearchArea::capital,  GoldSearchArea::transactionHistory};

// "Velmorant customer search", ...: the accessible name of the area's field.
QString goldSearchFocusLabel(GoldSearchArea area);
// The field Ctrl+F focuses on a tab: 1 buying, 2 selling, 3 customer,
// 4 supplier, 5 payment/debit, 6 expense, 7 capital, 8 history; none on
// the dashboard and the reports.
std::optional<GoldSearchArea> goldSearchAreaForTab(int tab);

// ---- One build of a tab's body -----------------------------------------------------

class GoldTabContext {
 public:
  GoldTabContext(VelmorantNavigationPage& page, VelmorantController& controller, int tab);
  ~GoldTabContext();
  GoldTabContext(const GoldTabContext&) = delete;
  GoldTabContext& operator=(const GoldTabContext&) = delete;

  VelmorantNavigationPage& page() const { return m_page; }
  VelmorantController& controller() const { return m_controller; }
  int tab() const { return m_tab; }

  // The area's search text as typed (the finds trim it themselves).
  QString searchText(GoldSearchArea area) const;
  // The page's search field of the area, labelled and named for this body
  // ("Search receipt number, ...", "gold_buying_search_field"), for the
  // body to add to its layout.
  SearchInput* searchField(GoldSearchArea area, const QString& label,
                           const QString& objectName) const;
  // Where the page's bounded lists stood.
  GoldScrollMemory& scrollMemory() const;
  // The widget the body will stand in. A body made as its child from the
  // start (and filled from the top down) is styled once: under the
  // application's style sheet every widget moved to another parent is
  // styled again, with all it holds.
  QWidget* bodyHost() const;

  // Reads of this build, each made at most once.
  std::shared_ptr<const std::vector<GoldAccountMovementLocalRecord>> paymentDebitList();
  std::shared_ptr<const GoldDailyBusinessReportReadModel> dailyBusinessReport();
  std::shared_ptr<const VelmorantDailyBuyingSellingBusinessReport>
  dailyBuyingSellingBusinessReport();
  std::shared_ptr<const VelmorantCustomerSupplierBalancesReport> customerSupplierBalancesReport();
  std::shared_ptr<const VelmorantCapitalCashExpenseReport> capitalCashExpenseReport();
  std::shared_ptr<const VelmorantGoldStockInventoryProfitReport> goldStockInventoryProfitReport();

 private:
  void readTradeDayReports();

  VelmorantNavigationPage& m_page;
  VelmorantController& m_controller;
  int m_tab;
  std::shared_ptr<const std::vector<GoldAccountMovementLocalRecord>> m_paymentDebitList;
  std::shared_ptr<const GoldDailyBusinessReportReadModel> m_dailyBusiness;
  std::shared_ptr<const VelmorantDailyBuyingSellingBusinessReport> m_dailyBuyingSelling;
  std::shared_ptr<const VelmorantCustomerSupplierBalancesReport> m_balances;
  std::shared_ptr<const VelmorantCapitalCashExpenseReport> m_capitalCashExpense;
  std::shared_ptr<const VelmorantGoldStockInventoryProfitReport> m_stockInventoryProfit;
};

// Builds a tab's body; the page takes the widget over.
using GoldTabBodyFactory = std::function<QWidget*(GoldTabContext& context)>;

// The body of each tab (gold_tab_bodies.cpp); empty for a tab not built
// yet. Any other index gives an empty function.
GoldTabBodyFactory goldTabBodyFactory(int tab);

// Puts `factory` in the place of a tab's body for its own lifetime (tests).
class GoldTabBodyOverride {
 public:
  GoldTabBodyOverride(int tab, GoldTabBodyFactory factory);
  ~GoldTabBodyOverride();
  GoldTabBodyOverride(const GoldTabBodyOverride&) = delete;
  GoldTabBodyOverride& operator=(const GoldTabBodyOverride&) = delete;

 private:
  int m_tab;
  GoldTabBodyFactory m_previous;
  bool m_hadPrevious;
};

// ---- The page ----------------------------------------------------------------------

class VelmorantNavigationPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kEyebrow = "Gold Trading";

  // `tab` outside 0..9 shows the dashboard. `openProtection` selects the
  // shell's Backup / Sync route; `selectTab` asks the shell for the gold
  // route of a tab.
  VelmorantNavigationPage(VelmorantController& controller, int tab,
                          std::function<void()> openProtection,
                          std::function<void(int tab)> selectTab, QWidget* parent = nullptr);
  ~VelmorantNavigationPage() override;

  VelmorantController& controller() const { return m_controller; }
  int tab() const { return m_tab; }

  // ---- Tabs and focus
  // Asks the shell for tab `tab` after the current event; ignored outside
  // 0..9 and for the tab shown.
  void selectVelmorantTab(int tab);
  // Tab (current + step) modulo 10.
  void moveVelmorantTab(int step);
  // The current tab's search field when its body shows it, else the tab's
  // own focus target (the body).
  void focusVelmorantSearchOrCurrentTab();
  void openProtection();
  // The Backup / Sync route with the review of the changes held for a
  // manager's adoption open, when the shell gives a way there
  // (setOpenProtectionReview); else openProtection.
  void openProtectionReview();
  void setOpenProtectionReview(std::function<void()> open) {
    m_openProtectionReview = std::move(open);
  }

  // ---- Searches
  QString searchText(GoldSearchArea area) const;
  SearchInput* searchField(GoldSearchArea area) const;

  // ---- Dialogs
  // Makes `dialog` a window-modal child of the page and opens it without a
  // loop of its own; it is deleted when it closes (or with the page).
  template <typename Dialog>
  Dialog* hostDialog(Dialog* dialog) {
    hostDialogWidget(dialog);
    return dialog;
  }
  // The dialog the page shows, or null.
  QDialog* openDialog() const { return m_dialog; }
  // The price reference; "Open report center" leads to the reports tab.
  GoldPriceReferenceDialog* openWorldPriceUtilityDialog();

  // ---- Building
  // Builds the body again after the current event (coalesced); the page
  // does so on every change of the controller and every search edit.
  void scheduleRefresh();
  // Builds it now.
  void refresh();
  bool refreshQueued() const { return m_refreshQueued; }
  // How many times the body was built (for benchmarks and tests).
  int buildCount() const { return m_buildCount; }

  PageHeader* header() const { return m_header; }
  // The body's host: the tab's focus target, which carries the body.
  QWidget* tabFocusTarget() const { return m_bodyHost; }
  QWidget* body() const { return m_body; }
  QScrollArea* scrollArea() const { return m_scroll; }
  GoldScrollMemory& scrollMemory() { return m_scrollMemory; }
  const QList<QShortcut*>& shortcuts() const { return m_shortcuts; }
  // The controller refused this page's reports: the report center shows its
  // locked state, and asks again only once the operator may view reports.
  bool reportsRefused() const { return m_reportsRefused; }
  void setReportsRefused(bool refused) { m_reportsRefused = refused; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void hostDialogWidget(QDialog* dialog);
  void buildShortcuts();
  QWidget* buildBody();
  QWidget* bodyOrFailure();
  QWidget* notBuiltBody();
  QWidget* failureBody(const QString& text);
  void onSearchEdited(GoldSearchArea area, const QString& text);
  void placeSearchFieldsInTabOrder();
  void reportUnknownFailure(std::exception_ptr error, const QString& text);

  VelmorantController& m_controller;
  int m_tab;
  std::function<void()> m_openProtection;
  std::function<void()> m_openProtectionReview;
  std::function<void(int)> m_selectTab;
  std::array<SearchInput*, kGoldSearchAreaCount> m_searchFields{};
  std::array<QString, kGoldSearchAreaCount> m_searchTexts;
  GoldScrollMemory m_scrollMemory;
  std::shared_ptr<GoldTabContext> m_build;
  QScrollArea* m_scroll = nullptr;
  QVBoxLayout* m_bodyLayout = nullptr;
  PageHeader* m_header = nullptr;
  QWidget* m_bodyHost = nullptr;
  QWidget* m_body = nullptr;
  QPointer<QDialog> m_dialog;
  QList<QShortcut*> m_shortcuts;
  QStringList m_reportedFailures;
  bool m_refreshQueued = false;
  bool m_reportsRefused = false;
  bool m_focusedOnce = false;
  int m_buildCount = 0;
};

}  // namespace velmorant
