/*
 * Runs one tab of the gold page: a fixed header above a body that is thrown away and built again
 * whenever the controller reports a change or a search text is edited. Requests are merged by
 * scheduleRefresh(), and refresh() then takes the page's search fields back, builds a new
 * GoldTabContext and body, swaps the bodies and restores scroll position, focus and Tab order. The
 * context reads reports on first use and shares them within that one build, so a rebuild is what
 * brings fresh figures. The search fields and their texts live in the page and are only lent to a
 * body. A build that throws ends in a failure body instead of leaving the page. Tab changes are
 * only requested here; the callback given to the constructor carries them out.
 */
#include "features/gold/velmorant_navigation_page.h"

#include "services/uncaught_error_hook.h"
#include "common/safe_error_message.h"
#include "core_domain/errors.h"
#include "data_local/gold/gold_customer_supplier_balances_report.h"
#include "data_local/gold/gold_stock_capital_report_summary_service.h"
#include "data_local/gold/gold_stock_capital_reports.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/store/database_access_error.h"
#include "design_system/components/empty_state_view.h"
#include "design_system/components/page_header.h"
#include "design_system/components/search_input.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/widgets/app_buttons.h"
#include "features/common/guarded_action.h"
#include "providers/velmorant_controller.h"

#include <SQLiteCpp/Exception.h>

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>

#include <algorithm>

namespace velmorant {
namespace {

// The texts are UTF-8 literals, which is why the accessors below convert them with fromUtf8(). The
// icon is a name handed on to the header, not a path.
struct TabHeader {
  const char* title;
  const char* subtitle;
  const char* icon;
};

// The dashboard's subtitle has the typographic apostrophe.
constexpr TabHeader kTabHeaders[kGoldTabCount] = {
    {"Dashboard",
     "Start today\u2019s buying and selling, then review customers, suppliers, money and "
     "reports.",
     "dashboard"},
    {"Buy Gold", "Record gold received from customers and review saved buying records.", "scale"},
    {"Sell Gold", "Record gold sold from the shop and review saved sales.", "storefront"},
    {"Customers", "Manage customer profiles and account details.", "group"},
    {"Suppliers", "Manage supplier profiles and account details.", "store_mall_directory"},
    {"Payments", "Record and review customer and supplier payments and debits.",
     "account_balance_wallet"},
    {"Expenses", "Record and review shop expenses and expense categories.", "request_quote"},
    {"Capital", "Record and review capital movements and current cash capital.", "savings"},
    {"History", "Search recorded buying, selling, payment, expense and capital activity.",
     "manage_search"},
    {"Reports", "Open daily summaries, balances, cash, expenses, stock and profit reports.",
     "description"},
};

// A tab outside 1 to 9 gets the dashboard's entry, so -1 or 12 cannot index past the table.
const TabHeader& headerOf(int tab) { return kTabHeaders[tab >= 1 && tab <= 9 ? tab : 0]; }

// The enumerator's value is the index into both m_searchFields and m_searchTexts, so the enum's
// values have to stay contiguous from 0.
int areaIndex(GoldSearchArea area) { return static_cast<int>(area); }

// The body's host and the tab's focus target. Its frame shows while it
// holds a focus given by the keyboard; the arrow and page keys then scroll
// the page.
class TabFocusTarget : public QWidget {
 public:
  // The scroll area is borrowed, not owned: this widget stands inside the scroll area's content.
  TabFocusTarget(QScrollArea* scroll, QWidget* parent) : QWidget(parent), m_scroll(scroll) {
    setObjectName(QStringLiteral("goldTabFocusTarget"));
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The pen is 2 wide and centred on its path, so the path is inset by 1: the stroke covers 0 to
    // 2 and is not clipped at the widget's edge.
    if (!hasFocus() || !m_keyboardFocus) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(argb(AppColors::brandGreen), 2.0));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
  }
  void focusInEvent(QFocusEvent* event) override {
    // Only Tab, Backtab and a shortcut count as the keyboard. Focus arriving with
    // OtherFocusReason, which refresh() and showEvent() use, clears the flag, so no frame appears
    // when the page moves the focus by itself.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason ||
                      event->reason() == Qt::BacktabFocusReason ||
                      event->reason() == Qt::ShortcutFocusReason;
    QWidget::focusInEvent(event);
    update();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QWidget::focusOutEvent(event);
    update();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Key events that a focused control of the body ignores travel up through its parents to this
    // widget, so they scroll the page from there too.
    QScrollBar* bar = m_scroll->verticalScrollBar();
    switch (event->key()) {
      case Qt::Key_Down:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
      case Qt::Key_Up:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
      case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
      case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
      case Qt::Key_Home:
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
      case Qt::Key_End:
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
      default:
        // Keys not handled here go to the base class, which leaves them unaccepted, so parent
        // widgets still get their turn. The accept() at the end is reached by the scrolling keys
        // alone.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
  }

 private:
  QScrollArea* m_scroll;
  bool m_keyboardFocus = false;
};

// The page's column inside its scroll area: as wide as the view, as high
// as its content for that width.
void fitContent(QScrollArea* scroll) {
  // The scroll area would resize its content later, through posted layout events. Doing it now
  // gives the scroll bar its new range before refresh() puts the old position back. The content
  // widget must already have a layout.
  QWidget* content = scroll->widget();
  QLayout* layout = content->layout();
  // Applies pending layout changes first; otherwise the height below could still be that of the
  // body just replaced.
  layout->activate();
  const int width = scroll->viewport()->width();
  const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                 : layout->totalSizeHint().height();
  // Never lower than the view: content of 500 in a view of 700 becomes 700, and the column's
  // stretch takes the spare 200. Content of 1200 stays 1200 and scrolls.
  content->resize(width, std::max(height, scroll->viewport()->height()));
}

// Where the keyboard focus was before a rebuild of the body.
struct FocusMark {
  // A search field survives the rebuild and is found by index; a control of the body does not, so
  // it is remembered by its names and looked up in the new body. With none, the focus was
  // elsewhere and is left there.
  enum class Kind { none, search, named, host } kind = Kind::none;
  int area = -1;
  QString name;
  QString accessibleName;
  int cursor = 0;
  // Stays -1 without a selection; refresh() selects again only from a start of 0 or more and a
  // length above 0.
  int selectionStart = -1;
  int selectionLength = 0;
};

// Failures a read may raise by its nature: the system's own and the store's.
bool isKnownFailure(std::exception_ptr error) {
  // An exception_ptr does not reveal its type, so it is thrown again and sorted by the handlers. A
  // false result makes bodyOrFailure() report the failure besides showing it.
  try {
    std::rethrow_exception(error);
  } catch (const VelmorantError&) {
    return true;
  } catch (const SQLite::Exception&) {
    return true;
  } catch (...) {
    return false;
  }
}

// A read the disk refused in the store's words, as everywhere else.
QString failureText(std::exception_ptr error, const QString& databasePath) {
  // Something thrown that is not a std::exception carries no text to read, so it gets fixed words.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return safeErrorMessage(databaseFailureText(databasePath, caught), 300, true);
  } catch (...) {
    return safeErrorMessage(QStringLiteral("Unknown error"));
  }
}

}  // namespace

// ---- Tabs and areas --------------------------------------------------------------

QString velmorantHeaderTitle(int tab) { return QString::fromUtf8(headerOf(tab).title); }
QString velmorantHeaderSubtitle(int tab) { return QString::fromUtf8(headerOf(tab).subtitle); }
QString velmorantHeaderIcon(int tab) { return QString::fromUtf8(headerOf(tab).icon); }

// The label counts from one, in step with the shortcuts: tab 0 is "Velmorant tab 1" and Alt+1, tab
// 9 is "Velmorant tab 10" and Alt+0.
QString velmorantTabFocusLabel(int tab) {
  return QStringLiteral("Velmorant tab ") + QString::number(tab + 1);
}

QString goldSearchFocusLabel(GoldSearchArea area) {
  // There is no default branch, so a compiler can warn when an area is added and not named here.
  // The history case leaves the switch and shares the final return, which gives the function a
  // result on every path.
  switch (area) {
    case GoldSearchArea::customer:
      return QStringLiteral("Velmorant customer search");
    case GoldSearchArea::supplier:
      return QStringLiteral("Velmorant supplier search");
    case GoldSearchArea::buying:
      return QStringLiteral("Velmorant buying search");
    case GoldSearchArea::selling:
      return QStringLiteral("Velmorant selling search");
    case GoldSearchArea::paymentDebit:
      return QStringLiteral("Velmorant payment/debit search");
    case GoldSearchArea::expense:
      return QStringLiteral("Velmorant expense search");
    case GoldSearchArea::capital:
      return QStringLiteral("Velmorant capital search");
    case GoldSearchArea::transactionHistory:
      break;
  }
  return QStringLiteral("Velmorant transaction history search");
}

// The dashboard (0) and the reports (9) have no search. For them the empty result makes Ctrl+F
// focus the body instead.
std::optional<GoldSearchArea> goldSearchAreaForTab(int tab) {
  switch (tab) {
    case 1:
      return GoldSearchArea::buying;
    case 2:
      return GoldSearchArea::selling;
    case 3:
      return GoldSearchArea::customer;
    case 4:
      return GoldSearchArea::supplier;
    case 5:
      return GoldSearchArea::paymentDebit;
    case 6:
      return GoldSearchArea::expense;
    case 7:
      return GoldSearchArea::capital;
    case 8:
      return GoldSearchArea::transactionHistory;
    default:
      return std::nullopt;
  }
}

// ---- One build -----------------------------------------------------------------------

GoldTabContext::GoldTabContext(VelmorantNavigationPage& page, VelmorantController& controller,
                               int tab)
    : m_page(page), m_controller(controller), m_tab(tab) {}

GoldTabContext::~GoldTabContext() = default;

QString GoldTabContext::searchText(GoldSearchArea area) const { return m_page.searchText(area); }

QWidget* GoldTabContext::bodyHost() const { return m_page.tabFocusTarget(); }

SearchInput* GoldTabContext::searchField(GoldSearchArea area, const QString& label,
                                         const QString& objectName) const {
  // Only names the page's field; the tab's body has to put it into its own layout. That change of
  // parent is how refresh() and the focus code tell a field in use from one lying idle in the
  // page.
  SearchInput* field = m_page.searchField(area);
  field->setLabel(label);
  field->setObjectName(objectName);
  return field;
}

GoldScrollMemory& GoldTabContext::scrollMemory() const { return m_page.scrollMemory(); }

std::shared_ptr<const std::vector<GoldAccountMovementLocalRecord>>
GoldTabContext::paymentDebitList() {
  // Read at the first call and then shared for the rest of this build, with the search text as it
  // was at that moment. If the read throws, the pointer stays empty and a later call tries again.
  // Callers may keep the returned pointer beyond the context's life.
  if (!m_paymentDebitList) {
    m_paymentDebitList = std::make_shared<const std::vector<GoldAccountMovementLocalRecord>>(
        m_controller.findGoldAccountMovements(searchText(GoldSearchArea::paymentDebit)));
  }
  return m_paymentDebitList;
}

std::shared_ptr<const GoldDailyBusinessReportReadModel> GoldTabContext::dailyBusinessReport() {
  // One read per build, as in paymentDebitList(); the next build has a new context and reads
  // again.
  if (!m_dailyBusiness) {
    m_dailyBusiness = std::make_shared<const GoldDailyBusinessReportReadModel>(
        m_controller.buildGoldDailyBusinessReport());
  }
  return m_dailyBusiness;
}

// The stock and the daily buying and selling reports share the latest
// trading day's rows: whichever is asked first reads both.
void GoldTabContext::readTradeDayReports() {
  if (m_dailyBuyingSelling && m_stockInventoryProfit) return;
  GoldTradeDayReports reports = m_controller.buildGoldTradeDayReports();
  // Each half is filled only while empty, so a pointer already handed out keeps standing for the
  // report this build shows.
  if (!m_dailyBuyingSelling) {
    m_dailyBuyingSelling =
        std::make_shared<const VelmorantDailyBuyingSellingBusinessReport>(std::move(reports.trading));
  }
  if (!m_stockInventoryProfit) {
    m_stockInventoryProfit =
        std::make_shared<const VelmorantGoldStockInventoryProfitReport>(std::move(reports.stock));
  }
}

std::shared_ptr<const VelmorantDailyBuyingSellingBusinessReport>
GoldTabContext::dailyBuyingSellingBusinessReport() {
  readTradeDayReports();
  return m_dailyBuyingSelling;
}

std::shared_ptr<const VelmorantCustomerSupplierBalancesReport>
GoldTabContext::customerSupplierBalancesReport() {
  if (!m_balances) {
    m_balances = std::make_shared<const VelmorantCustomerSupplierBalancesReport>(
        m_controller.buildGoldCustomerSupplierBalancesReport());
  }
  return m_balances;
}

std::shared_ptr<const VelmorantCapitalCashExpenseReport>
GoldTabContext::capitalCashExpenseReport() {
  if (!m_capitalCashExpense) {
    m_capitalCashExpense = std::make_shared<const VelmorantCapitalCashExpenseReport>(
        m_controller.buildGoldCapitalCashExpenseReport());
  }
  return m_capitalCashExpense;
}

std::shared_ptr<const VelmorantGoldStockInventoryProfitReport>
GoldTabContext::goldStockInventoryProfitReport() {
  readTradeDayReports();
  return m_stockInventoryProfit;
}

// ---- The page ------------------------------------------------------------------------

VelmorantNavigationPage::VelmorantNavigationPage(VelmorantController& controller, int tab,
                                                 std::function<void()> openProtection,
                                                 std::function<void(int tab)> selectTab,
                                                 QWidget* parent)
    : QWidget(parent),
      m_controller(controller),
      m_tab(tab >= 0 && tab < kGoldTabCount ? tab : 0),
      m_openProtection(std::move(openProtection)),
      m_selectTab(std::move(selectTab)) {
  setObjectName(QStringLiteral("velmorant_navigation_page_") + QString::number(tab));
  // The page paints the background for everything in it; the scroll area's viewport and the
  // content column are kept from filling their own, so this colour shows through.
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, argb(AppColors::pageBackground));
  setPalette(look);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("goldPageScroll"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area takes no focus of its own. The body's host does, and it turns the arrow and
  // page keys into scrolling.
  m_scroll->setFocusPolicy(Qt::NoFocus);
  m_scroll->viewport()->setAutoFillBackground(false);
  // This is the distance one Up or Down key press moves the page, through the single step actions
  // in TabFocusTarget.
  m_scroll->verticalScrollBar()->setSingleStep(40);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("goldPageColumn"));
  content->setAutoFillBackground(false);
  // The column is placed before it is filled, so what it holds is styled
  // where it stays.
  m_scroll->setWidget(content);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 20, 24, 24);
  column->setSpacing(0);
  m_header = new PageHeader({.eyebrow = QString::fromLatin1(kEyebrow),
                             .title = velmorantHeaderTitle(m_tab),
                             .subtitle = velmorantHeaderSubtitle(m_tab),
                             .icon = velmorantHeaderIcon(m_tab)},
                            content);
  column->addWidget(m_header);
  column->addSpacing(8);
  m_bodyHost = new TabFocusTarget(m_scroll, content);
  m_bodyHost->setAccessibleName(velmorantTabFocusLabel(m_tab));
  m_bodyLayout = new QVBoxLayout(m_bodyHost);
  // Keeps the body clear of the focus frame, which covers the outer 2 of these 3 pixels.
  m_bodyLayout->setContentsMargins(3, 3, 3, 3);
  m_bodyLayout->setSpacing(0);
  column->addWidget(m_bodyHost);
  column->addStretch(1);
  // Set a second time on purpose: QScrollArea::setWidget() switches automatic filling on for the
  // widget it is given.
  content->setAutoFillBackground(false);
  outer->addWidget(m_scroll);

  // One field per area is made once and lives as long as the page. A field typed into therefore
  // keeps its text and its connections while bodies come and go around it.
  for (const GoldSearchArea area : kAllGoldSearchAreas) {
    auto* field = new SearchInput(QStringLiteral("Type to search"), this);
    field->setAccessibleName(goldSearchFocusLabel(area));
    field->hide();
    m_searchFields[areaIndex(area)] = field;
    connect(field, &SearchInput::edited, this,
            [this, area](const QString& text) { onSearchEdited(area, text); });
    connect(field, &SearchInput::clearRequested, this, [this, area, field] {
      field->clear();
      // Focus is set before the rebuild is queued, so refresh() finds the field focused and gives
      // the focus back to it afterwards.
      field->setFocus(Qt::OtherFocusReason);
      onSearchEdited(area, QString());
    });
  }

  buildShortcuts();
  connect(&m_controller, &VelmorantController::changed, this,
          &VelmorantNavigationPage::scheduleRefresh);
  // The first build runs inside the constructor. It has to come last, because refresh() uses the
  // scroll area, the body host and all the search fields.
  refresh();
}

VelmorantNavigationPage::~VelmorantNavigationPage() {
  // Cut first, so that a change signalled while the dialog is being destroyed cannot queue a
  // rebuild of a page that is going away.
  disconnect(&m_controller, nullptr, this, nullptr);
  // Dialogs read the controller and the page's state: they go first.
  delete m_dialog.data();
}

void VelmorantNavigationPage::buildShortcuts() {
  const auto add = [this](const QKeySequence& keys, const std::function<void()>& act) {
    auto* shortcut = new QShortcut(keys, this);
    // These shortcuts act only while the focus is in the page or one of its children, which is why
    // showEvent() brings the focus here. A dialog is a window of its own, so they do not fire from
    // inside it.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    shortcut->setAutoRepeat(true);
    connect(shortcut, &QShortcut::activated, this, act);
    m_shortcuts << shortcut;
  };
  for (int digit = 1; digit <= 9; ++digit) {
    // Digit 1 leads to tab 0 and digit 9 to tab 8; for example Alt+3 opens tab 2, Sell Gold. Alt+0
    // below covers tab 9.
    add(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_0 + digit)),
        [this, digit] { selectVelmorantTab(digit - 1); });
  }
  add(QKeySequence(Qt::ALT | Qt::Key_0), [this] { selectVelmorantTab(9); });
  add(QKeySequence(Qt::ALT | Qt::Key_Right), [this] { moveVelmorantTab(1); });
  add(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { moveVelmorantTab(-1); });
  add(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { focusVelmorantSearchOrCurrentTab(); });
}

// ---- Tabs and focus ----------------------------------------------------------------

void VelmorantNavigationPage::selectVelmorantTab(int tab) {
  // Asking for the current tab does nothing, so the page is not replaced by itself. The queued
  // call is bound to this page: Qt drops it if the page is destroyed before it runs.
  if (tab < 0 || tab >= kGoldTabCount || tab == m_tab) return;
  // After the current event: the caller (a dialog's button, say) finishes
  // before the shell replaces this page.
  QMetaObject::invokeMethod(
      this,
      [this, tab] {
        if (m_selectTab) m_selectTab(tab);
      },
      Qt::QueuedConnection);
}

void VelmorantNavigationPage::moveVelmorantTab(int step) {
  // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
  // count: with ten tabs, -1 from tab 0 gives -1, then 9; +1 from tab 9 gives 10, then 0.
  selectVelmorantTab(((m_tab + step) % kGoldTabCount + kGoldTabCount) % kGoldTabCount);
}

void VelmorantNavigationPage::focusVelmorantSearchOrCurrentTab() {
  if (const std::optional<GoldSearchArea> area = goldSearchAreaForTab(m_tab)) {
    SearchInput* field = searchField(*area);
    // A field whose parent is still the page was not taken by the current body, for example
    // because the read failed. isVisibleTo() also rules out a field within a hidden part of the
    // body. In both cases the body host gets the focus.
    if (field->parentWidget() != this && field->isVisibleTo(this)) {
      field->setFocus(Qt::ShortcutFocusReason);
      m_scroll->ensureWidgetVisible(field, 0, 40);
      return;
    }
  }
  m_bodyHost->setFocus(Qt::ShortcutFocusReason);
}

void VelmorantNavigationPage::openProtection() {
  if (m_openProtection) m_openProtection();
}

void VelmorantNavigationPage::openProtectionReview() {
  if (m_openProtectionReview) {
    m_openProtectionReview();
    return;
  }
  openProtection();
}

void VelmorantNavigationPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first showing moves the focus; when the page is hidden and shown again, the focus
  // stays where it is.
  if (m_focusedOnce) return;
  m_focusedOnce = true;
  // Once the page is on screen: the keyboard starts in the page, so its
  // shortcuts act at once, unless somebody is typing elsewhere.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Checked when the queued call runs, not when it is queued: in between, the page may have
        // been hidden or a dialog opened.
        if (!isVisible() || m_dialog || QApplication::activeModalWidget() != nullptr) return;
        QWidget* focused = QApplication::focusWidget();
        if (focused != nullptr && isAncestorOf(focused)) return;
        // A line edit outside the page keeps the focus, since somebody may be typing there. With
        // no focused widget at all the cast gives null and the page takes the focus.
        if (qobject_cast<QLineEdit*>(focused) != nullptr) return;
        m_bodyHost->setFocus(Qt::OtherFocusReason);
      },
      Qt::QueuedConnection);
}

// ---- Searches ------------------------------------------------------------------------

QString VelmorantNavigationPage::searchText(GoldSearchArea area) const {
  return m_searchTexts[areaIndex(area)];
}

SearchInput* VelmorantNavigationPage::searchField(GoldSearchArea area) const {
  return m_searchFields[areaIndex(area)];
}

void VelmorantNavigationPage::onSearchEdited(GoldSearchArea area, const QString& text) {
  // Stored before the rebuild is queued, because the new body reads its filter through
  // searchText() and not from the field. Several keystrokes handled before the queue runs lead to
  // one rebuild with the last text.
  m_searchTexts[areaIndex(area)] = text;
  scheduleRefresh();
}

// ---- Dialogs -----------------------------------------------------------------------------

void VelmorantNavigationPage::hostDialogWidget(QDialog* dialog) {
  // The window flags are passed on because setParent() with a parent alone would reset them and
  // turn the dialog into a plain child widget. The page owns the dialog from here on.
  dialog->setParent(this, dialog->windowFlags() | Qt::Dialog);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  // Set before the dialog opens, so the queued focus step of showEvent() already sees it. open()
  // returns at once, so results have to arrive by signal.
  m_dialog = dialog;
  dialog->open();
}

GoldPriceReferenceDialog* VelmorantNavigationPage::openWorldPriceUtilityDialog() {
  auto* dialog = new GoldPriceReferenceDialog;
  // From the reports tab itself this request has no effect, as selectVelmorantTab() ignores the
  // current tab.
  connect(dialog, &GoldPriceReferenceDialog::reportCenterRequested, this,
          [this] { selectVelmorantTab(9); });
  return hostDialog(dialog);
}

// ---- Building ----------------------------------------------------------------------------

void VelmorantNavigationPage::scheduleRefresh() {
  // Any number of changes before the event loop comes round add up to one rebuild.
  if (m_refreshQueued) return;
  m_refreshQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // A direct refresh() in the meantime has cleared the flag and done the work, so this call
        // then has nothing left to do.
        if (m_refreshQueued) refresh();
      },
      Qt::QueuedConnection);
}

void VelmorantNavigationPage::refresh() {
  // Cleared before building, so a change signalled during the build queues another one instead of
  // being lost.
  m_refreshQueued = false;
  // Where the keyboard was, so the new body gets it back.
  FocusMark mark;
  QWidget* focused = QApplication::focusWidget();
  if (focused != nullptr && isAncestorOf(focused)) {
    // The search fields are tested before the body, because a field in use is also a descendant of
    // the body and would otherwise be taken for an ordinary control.
    const auto field = std::find(m_searchFields.begin(), m_searchFields.end(), focused);
    if (field != m_searchFields.end()) {
      mark.kind = FocusMark::Kind::search;
      mark.area = static_cast<int>(field - m_searchFields.begin());
      mark.cursor = (*field)->cursorPosition();
      mark.selectionStart = (*field)->selectionStart();
      mark.selectionLength = static_cast<int>((*field)->selectedText().size());
    } else if (focused == m_bodyHost) {
      mark.kind = FocusMark::Kind::host;
    } else if (m_body != nullptr && m_body->isAncestorOf(focused)) {
      mark.kind = FocusMark::Kind::named;
      mark.name = focused->objectName();
      mark.accessibleName = focused->accessibleName();
    }
  }
  // Read before the bodies change places, since a shorter column would pull the value down.
  const int scroll = m_scroll->verticalScrollBar()->value();

  // The search fields belong to the page, not to the body they stand in.
  for (SearchInput* field : m_searchFields) {
    // A field left in the old body would be destroyed together with it. Moving it back also hides
    // it until a body is known to have taken it.
    if (field->parentWidget() != this) {
      field->hide();
      field->setParent(this);
    }
  }
  QWidget* old = m_body;
  // Moved out because buildBody() puts a new context into m_build, while the widgets of the old
  // body may still refer to this one.
  std::shared_ptr<GoldTabContext> previous = std::move(m_build);
  m_body = bodyOrFailure();
  ++m_buildCount;
  m_bodyLayout->addWidget(m_body);
  if (old != nullptr) {
    m_bodyLayout->removeWidget(old);
    old->hide();
    // The old build's reads live as long as the old body's buttons.
    if (previous) connect(old, &QObject::destroyed, [previous] {});
    // Deleted later and not at once, because this rebuild may have been started from a handler of
    // a button in the old body that is still running.
    old->deleteLater();
  }
  m_body->show();
  // Taking the fields back hid them explicitly, and a new parent does not undo that. Those the new
  // body has placed are shown again here.
  for (SearchInput* field : m_searchFields) field->setVisible(field->parentWidget() != this);

  fitContent(m_scroll);
  // The bar limits the value to its new range: a position of 800 becomes 500 if the new column can
  // only scroll that far.
  m_scroll->verticalScrollBar()->setValue(scroll);
  placeSearchFieldsInTabOrder();

  switch (mark.kind) {
    case FocusMark::Kind::search: {
      SearchInput* field = m_searchFields[mark.area];
      // The new body has not taken this field, as happens with a failure body, so the focus goes
      // to the host instead of to a hidden widget.
      if (field->parentWidget() == this) {
        m_bodyHost->setFocus(Qt::OtherFocusReason);
        break;
      }
      field->setFocus(Qt::OtherFocusReason);
      field->setCursorPosition(mark.cursor);
      // The selection comes after the cursor, since moving the cursor would drop it.
      if (mark.selectionStart >= 0 && mark.selectionLength > 0) {
        field->setSelection(mark.selectionStart, mark.selectionLength);
      }
      break;
    }
    case FocusMark::Kind::named: {
      QWidget* again = nullptr;
      // A control without an object name cannot be recognised in the new body; the focus then
      // falls to the host.
      if (!mark.name.isEmpty()) {
        for (QWidget* candidate : m_body->findChildren<QWidget*>(mark.name)) {
          // Repeated controls may share an object name, so the accessible name has to match as
          // well. If several still match, the first one found wins.
          if (candidate->accessibleName() == mark.accessibleName &&
              candidate->focusPolicy() != Qt::NoFocus && candidate->isVisibleTo(this)) {
            again = candidate;
            break;
          }
        }
      }
      (again != nullptr ? again : m_bodyHost)->setFocus(Qt::OtherFocusReason);
      break;
    }
    case FocusMark::Kind::host:
      m_bodyHost->setFocus(Qt::OtherFocusReason);
      break;
    case FocusMark::Kind::none:
      break;
  }
}

void VelmorantNavigationPage::placeSearchFieldsInTabOrder() {
  // The fields were made before any body: in the Tab order each goes after
  // the control of the body that comes before it in reading order.
  const auto place = [this](const QWidget* widget) {
    // The pair holds y before x, so comparing two pairs gives reading order: from top to bottom,
    // then from left to right. The positions count only once the body is laid out, which is why
    // refresh() calls fitContent() first.
    const QPoint at = widget->mapTo(this, QPoint(0, 0));
    return std::pair(at.y(), at.x());
  };
  QList<QWidget*> controls;
  for (QWidget* widget : m_body->findChildren<QWidget*>()) {
    const bool field =
        std::find(m_searchFields.begin(), m_searchFields.end(), widget) != m_searchFields.end();
    // The search fields are left out because they are the ones being placed; hidden controls and
    // those Tab does not reach cannot serve as a predecessor.
    if (!field && (widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isVisibleTo(this)) {
      controls << widget;
    }
  }
  for (SearchInput* field : m_searchFields) {
    if (field->parentWidget() == this) continue;
    const auto fieldPlace = place(field);
    QWidget* before = m_bodyHost;
    std::pair<int, int> beforePlace{-1, -1};
    for (QWidget* control : controls) {
      const auto controlPlace = place(control);
      // Keeps the latest control that still comes before the field. With the field at (120, 24) as
      // (y, x) and controls at (80, 300), (120, 10) and (160, 24), the first is taken, the second
      // replaces it and the third lies behind the field. If none qualifies, the host stays the
      // predecessor.
      if (controlPlace < fieldPlace && controlPlace > beforePlace) {
        before = control;
        beforePlace = controlPlace;
      }
    }
    QWidget::setTabOrder(before, field);
  }
}

QWidget* VelmorantNavigationPage::bodyOrFailure() {
  try {
    return buildBody();
  } catch (...) {
    // Kept as a pointer so that the helpers can throw it again, each to sort it in its own way.
    const std::exception_ptr error = std::current_exception();
    const QString text = failureText(error, m_controller.databasePath());
    // Store errors and the program's own errors are expected and only shown; anything else is also
    // passed to the error hook.
    if (!isKnownFailure(error)) reportUnknownFailure(error, text);
    // A half-built body may hold the page's search fields.
    for (SearchInput* field : m_searchFields) {
      if (field->parentWidget() != this) {
        field->hide();
        field->setParent(this);
      }
    }
    return failureBody(text);
  }
}

QWidget* VelmorantNavigationPage::buildBody() {
  // The context must exist before the factory runs and stay alive after it, because the factory
  // gets it only by reference. m_build holds it until the next refresh().
  m_build = std::make_shared<GoldTabContext>(*this, m_controller, m_tab);
  const GoldTabBodyFactory factory = goldTabBodyFactory(m_tab);
  // A tab without a factory and a factory that returns null both end in the placeholder.
  if (!factory) return notBuiltBody();
  std::unique_ptr<QWidget> body(factory(*m_build));
  if (!body) return notBuiltBody();
  // Ownership passes to the caller; refresh() adds the widget to the body layout, which gives it
  // the host as parent.
  return body.release();
}

QWidget* VelmorantNavigationPage::notBuiltBody() {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("goldTabNotBuilt"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const QString title = velmorantHeaderTitle(m_tab);
  auto* empty =
      new EmptyStateView(velmorantHeaderIcon(m_tab), QStringLiteral("This work area is on its way"),
                         QStringLiteral("The ") + title +
                             QStringLiteral(" tab comes with a later update of "
                                            "Velmorant. Nothing stored here is lost."),
                         body);
  empty->setObjectName(QStringLiteral("placeholderNotice"));
  column->addWidget(empty);
  if (m_tab == 0) {
    // Until the dashboard's command center is in place, its two page-level
    // commands stand here.
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    QPushButton* prices = makeButton(ButtonVariant::outlined, QStringLiteral("Price reference"),
                                     QStringLiteral("trending_up"), body);
    prices->setObjectName(QStringLiteral("dashboardPriceReferenceCommand"));
    connect(prices, &QPushButton::clicked, this, [this] { openWorldPriceUtilityDialog(); });
    QPushButton* backup = makeButton(ButtonVariant::tonal, QStringLiteral("Backup / Sync"),
                                     QStringLiteral("cloud_upload"), body);
    backup->setObjectName(QStringLiteral("dashboardSyncBackupCommand"));
    connect(backup, &QPushButton::clicked, this, [this] { openProtection(); });
    row->addWidget(prices);
    row->addWidget(backup);
    row->addStretch(1);
    column->addLayout(row);
  }
  return body;
}

QWidget* VelmorantNavigationPage::failureBody(const QString& text) {
  auto* empty = new EmptyStateView(QStringLiteral("error"),
                                   QStringLiteral("This work area could not be read"), text);
  empty->setObjectName(QStringLiteral("goldTabReadFailure"));
  return empty;
}

void VelmorantNavigationPage::reportUnknownFailure(std::exception_ptr error, const QString& text) {
  // Once per failure and page: the page is built again on every change.
  if (m_reportedFailures.contains(text)) return;
  m_reportedFailures << text;
  const QString where = QStringLiteral("in the gold page: building ") + velmorantHeaderTitle(m_tab);
  // Without an installed hook a temporary one makes the report, so the failure is passed on either
  // way.
  if (UncaughtErrorHook* hook = guardedActionHook()) {
    hook->report(error, where);
  } else {
    UncaughtErrorHook().report(error, where);
  }
}

}  // namespace velmorant
