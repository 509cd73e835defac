/*
 * Runs the customer page: it filters the customers, shows one customer's details and receipts, and
 * writes the shown customers to a CSV file. Controller notifications, search edits and list
 * selections only change a little state and queue a rebuild; rebuildNow then derives the shown
 * customers, the effective selection, the receipts and the figures, and hands them to the child
 * widgets. Those widgets report back through signals and callbacks, which closes the loop. The
 * customers and receipts are cached between rebuilds, so a search edit filters the copy already
 * held. Export works on a snapshot taken at the start, because the page may change or be destroyed
 * while the file prompt is open.
 */
#include "features/customers/customers_page.h"

#include "features/common/compact_filter_controls.h"
#include "features/common/compact_metric_strip.h"
#include "features/common/compact_text_button_style.h"
#include "features/common/file_prompts.h"
#include "features/common/guarded_action.h"
#include "features/common/page_scroll_area.h"
#include "features/customers/customer_csv_service.h"
#include "features/customers/customer_detail_panel.h"
#include "features/customers/customer_list.h"
#include "features/common/export_file_name.h"

#include "common/money_formatters.h"
#include "common/safe_error_message.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/whole_file.h"
#include "data_local/gold/gold_exact_amount.h"
#include "design_system/components/page_header.h"
#include "design_system/components/section_card.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/widgets/message_bar.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>

#include <algorithm>
#include <cmath>

namespace velmorant {
namespace {

constexpr int kCustomersStackedDetailHeight = 220;
constexpr double kCustomersStackedDetailShare = 0.42;
constexpr int kCustomersSplitMinimumHeight = 360;
constexpr int kCustomersStackedMinimumHeight = 480;

// `needle` must already be lower-cased, since only the field is lowered here. A field without a
// value never matches.
bool customerFieldContains(const std::optional<QString>& field, const QString& needle) {
  return field && field->toLower().contains(needle);
}

// Turns the failure text returned by saveWholeFile into an exception, which writeCustomersExport
// catches.
void writeCustomersFile(const QString& path, const QByteArray& bytes) {
  if (const std::optional<QString> failure = saveWholeFile(path, bytes)) throw PlainError(*failure);
}

FilePromptRequest customersExportRequest(const UtcDateTime& now) {
  return {.title = QStringLiteral("Export customer list"),
          .suggestedName = customersExportFileName(now),
          .extensions = {QStringLiteral("csv")}};
}

struct CustomersExportOutcome {
  QString message;
  StatusTone tone = StatusTone::neutral;
};

// Writes the file whole (a failed write leaves none) and gives the message
// that says how it went.
CustomersExportOutcome writeCustomersExport(const QString& path, const QString& csv,
                                            std::size_t count) {
  // An exception derived from std::exception becomes a danger message here instead of leaving the
  // coroutine, so exportCustomers has one message to show on either outcome.
  try {
    writeCustomersFile(path, csv.toUtf8());
  } catch (const std::exception& error) {
    return {QStringLiteral("Export failed: ") + safeErrorMessage(error), StatusTone::danger};
  }
  return {QStringLiteral("Exported ") + QString::number(count) +
              QStringLiteral(" customer record(s)."),
          StatusTone::success};
}

SectionCardOptions customersCardOptions(int padding, bool expandChild) {
  SectionCardOptions options;
  options.padding = padding;
  options.expandChild = expandChild;
  return options;
}

}  // namespace

QString customersExportFileName(const UtcDateTime& now) {
  return exportFileName(QStringLiteral("velmorant_customer_list"), now);
}

bool customerMatchesSearch(const Customer& customer, const QString& searchText) {
  // Only the ends are trimmed, so inner spaces must match: "  Ann L " becomes "ann l", which is
  // found in "Joann Lee".
  const QString needle = searchText.trimmed().toLower();
  if (needle.isEmpty()) return true;
  return customer.name.toLower().contains(needle) || customerFieldContains(customer.phone, needle) ||
         customerFieldContains(customer.email, needle);
}

// ---- Search and export ------------------------------------------------------

CustomerSearchExportRail::CustomerSearchExportRail(QWidget* parent) : QWidget(parent) {
  m_search = new CompactFilterSearchField(
      QStringLiteral("Search customer name, phone number or email"), 38, QMargins(4, 8, 4, 8));
  m_search->setObjectName(QStringLiteral("customers_management_search_field"));
  m_search->setAccessibleName(QStringLiteral("Search customers"));
  m_search->setToolTip(QStringLiteral("Search customers (Ctrl+F)"));
  m_export = makeCompactTextButton(QStringLiteral("Export customers"), QStringLiteral("download"));
  m_export->setObjectName(QStringLiteral("customersExportButton"));
  m_export->setToolTip(QStringLiteral("Export the customers shown (Ctrl+E)"));
  m_export->setFocusPolicy(Qt::StrongFocus);
  // Stays disabled until the page's rebuild calls setCanExport with customers to export and an
  // idle controller.
  m_export->setEnabled(false);
  connect(m_search, &SearchInput::edited, this, &CustomerSearchExportRail::searchEdited);
  // A clear request is reported as an edit to the empty string, so the page handles it on the same
  // path as typing.
  connect(m_search, &SearchInput::clearRequested, this, [this] {
    m_search->clear();
    Q_EMIT searchEdited(QString());
  });
  connect(m_export, &QPushButton::clicked, this, &CustomerSearchExportRail::exportRequested);

  m_box = new BreakpointBox(
      kSplitWidth, QStringLiteral("customers_search_export_split_row"),
      QStringLiteral("customers_search_export_compact_stack"),
      [search = m_search, button = m_export](bool wide) -> QLayout* {
        // Each call builds a new layout around the same two widgets. On one line the field takes
        // the spare width through its stretch of 1; stacked, the left alignment keeps the button
        // from being stretched to the full width.
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(10);
          row->addWidget(search, 1, Qt::AlignVCenter);
          row->addWidget(button, 0, Qt::AlignVCenter);
          return row;
        }
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(search);
        column->addWidget(button, 0, Qt::AlignLeft);
        return column;
      });
  auto* card = new SectionCard(m_box, customersCardOptions(10, false), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card);
  setObjectName(QStringLiteral("customers_management_search_export_bar"));
}

void CustomerSearchExportRail::setCanExport(bool canExport) { m_export->setEnabled(canExport); }

// ---- Workspace --------------------------------------------------------------

// The list and the detail panel: side by side from 1040 wide (the panel
// 360 wide from 1160, else 320), else the list over the panel, which gets
// 0.42 of the height, at most 220.
class CustomersWorkspace : public QWidget {
 public:
  // Takes both widgets as children, so they are deleted with the workspace. The first arrangement
  // is split with a 360 wide panel, which gives a valid layout before any size is known;
  // resizeEvent corrects it.
  CustomersWorkspace(QWidget* list, QWidget* detail, QWidget* parent)
      : QWidget(parent), m_list(list), m_detail(detail) {
    list->setParent(this);
    detail->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    arrange(true, 360);
  }

  bool isSplit() const { return m_split; }

  QSize sizeHint() const override { return {1000, kCustomersSplitMinimumHeight}; }
  QSize minimumSizeHint() const override {
    return {260, m_split ? kCustomersSplitMinimumHeight : kCustomersStackedMinimumHeight};
  }

 protected:
  // Rebuilds the layout only when the form or the panel width changes. At 1100 wide the panel gets
  // 320 and the list 770; at 1200 the panel gets 360 and the list 830, the 10 between them taken
  // off.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    const bool split = width >= CustomersPage::kSplitWidth;
    const int detailWidth = width >= CustomersPage::kWideDetailWidth ? 360 : 320;
    if (split != m_split || (split && detailWidth != m_detailWidth)) arrange(split, detailWidth);
    // The stacked panel's height follows the workspace's height, so it is set on every resize,
    // even when the form stays the same.
    if (!m_split) m_detail->setFixedHeight(stackedDetailHeight(event->size().height()));
  }

 private:
  // Rounds down, then caps: a height of 480 gives 201.6, so 201; from 524 on (220.08) the cap of
  // 220 holds.
  static int stackedDetailHeight(int height) {
    return std::min(kCustomersStackedDetailHeight,
                    static_cast<int>(std::floor(kCustomersStackedDetailShare * height)));
  }

  // Switches the form in place. The object name changes with it, so a lookup by name finds only
  // the form in use.
  void arrange(bool split, int detailWidth) {
    m_split = split;
    m_detailWidth = detailWidth;
    setObjectName(split ? QStringLiteral("customers_management_split_workspace")
                        : QStringLiteral("customers_management_compact_workspace"));
    // A widget accepts a new layout only once the old one is gone. Deleting the layout leaves the
    // list and the panel alive, as they are children of the workspace.
    delete layout();
    // setFixedWidth and setFixedHeight pin both the minimum and the maximum. Without this reset a
    // panel fixed at 360 wide in the split form would keep that width when stacked, and a stacked
    // height would carry over to the split form.
    m_detail->setMinimumSize(0, 0);
    m_detail->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (split) {
      auto* row = new QHBoxLayout(this);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(10);
      m_detail->setFixedWidth(detailWidth);
      row->addWidget(m_list, 1);
      row->addWidget(m_detail, 0);
    } else {
      auto* column = new QVBoxLayout(this);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(10);
      m_detail->setFixedHeight(stackedDetailHeight(height()));
      column->addWidget(m_list, 1);
      column->addWidget(m_detail, 0);
    }
    // The minimum height depends on the form, 360 split and 480 stacked, so the parent layout has
    // to ask for the size hints again.
    updateGeometry();
  }

  QWidget* m_list;
  QWidget* m_detail;
  bool m_split = false;
  int m_detailWidth = 0;
};

// ---- Page -------------------------------------------------------------------

CustomersPage::CustomersPage(VelmorantController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
  setObjectName(QStringLiteral("customers_page"));
  QPalette look = palette();
  look.setColor(QPalette::Window, argb(AppColors::pageBackground));
  setPalette(look);

  m_scroll = addPageScrollArea(this, QStringLiteral("customersPageScroll"));

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("customersPageBody"));
  body->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(18, 14, 18, 12);
  column->setSpacing(8);

  auto* header = new PageHeader(
      {.eyebrow = QStringLiteral("CUSTOMERS"),
       .title = QStringLiteral("Customer workspace"),
       .subtitle = QStringLiteral("Search customer records, review linked receipts, and export "
                                  "the customer directory."),
       .icon = {},
       .trailing = nullptr},
      body);
  header->setObjectName(QStringLiteral("customersPageHeader"));
  column->addWidget(header);

  auto* banner = new SyncBanner(
      {.title = QStringLiteral("Customer review flow"),
       .message = QStringLiteral("Select a customer to review contact details and receipt "
                                 "history before using the customer in the current sale."),
       .tone = StatusTone::info,
       .icon = QStringLiteral("people"),
       .compact = false},
      body);
  banner->setObjectName(QStringLiteral("customersReviewBanner"));
  column->addWidget(banner);

  m_metricsHolder = new QWidget(body);
  m_metricsHolder->setObjectName(QStringLiteral("customersMetricStrip"));
  auto* metricsLayout = new QVBoxLayout(m_metricsHolder);
  metricsLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_metricsHolder);

  m_rail = new CustomerSearchExportRail(body);
  connect(m_rail, &CustomerSearchExportRail::searchEdited, this,
          [this](const QString& text) { setSearchText(text); });
  connect(m_rail, &CustomerSearchExportRail::exportRequested, this, [this] { startExport(); });
  column->addWidget(m_rail);

  m_list = new CustomerList;
  auto* listCard = new SectionCard(m_list, customersCardOptions(8, true));
  listCard->setObjectName(QStringLiteral("customersListCard"));
  m_detail = new CustomerDetailPanel;
  m_workspace = new CustomersWorkspace(listCard, m_detail, body);
  column->addWidget(m_workspace, 1);
  m_scroll->setWidget(body);
  // QScrollArea::setWidget turns the widget's background filling on, so it must be turned off
  // again after that call for the page's background to show through.
  body->setAutoFillBackground(false);

  // A notification makes both caches out of date: the customers are marked stale and the receipts
  // lose their owner's id. The reading itself waits for the queued rebuild, so a burst of
  // notifications costs one.
  connect(&m_controller, &VelmorantController::changed, this, [this] {
    m_customersStale = true;
    m_receiptsFor.reset();
    scheduleRebuild();
  });
  // These two come last, because the shortcuts and the rebuild use the rail, list and panel
  // created above.
  installShortcuts();
  rebuildNow();
}

// QObject would drop this connection only after the page's own members are destroyed. Cutting it
// first keeps a late notification from running the lambda on a page that is partly gone.
CustomersPage::~CustomersPage() { disconnect(&m_controller, nullptr, this, nullptr); }

// Defined here because the conversion to QWidget needs the full CustomersWorkspace type, which the
// header only declares.
QWidget* CustomersPage::workspace() const { return m_workspace; }

void CustomersPage::setSearchText(const QString& text) {
  if (text == m_searchText) return;
  m_searchText = text;
  scheduleRebuild();
}

// Keeps only the id; the list and the panel follow at the queued rebuild. If the search hides that
// customer, shownCustomer picks the first shown one instead.
void CustomersPage::selectCustomer(const Customer& customer) {
  m_selectedId = customer.id;
  scheduleRebuild();
}

void CustomersPage::useCustomerInSale(const Customer& customer) {
  m_controller.selectCustomer(customer);
}

// `customers` is taken by value so that it lives in the coroutine's frame across the wait. The CSV
// text is also made before the prompt, so the file holds the data as it was when the export began.
QCoro::Task<> CustomersPage::exportCustomers(std::vector<Customer> customers) {
  // Ctrl+E reaches this even while the button is disabled, so the conditions are tested again; the
  // export then ends without a message.
  if (customers.empty() || m_controller.busy()) co_return;
  const QPointer<CustomersPage> self(this);
  const QString csv = CustomerCsvService::exportCustomers(customers);
  const std::optional<QString> path =
      co_await FilePrompts::current().savePath(this, customersExportRequest(Clock::now()));
  // No path ends the export quietly. The page may have been destroyed during the wait, so `self`
  // is tested before it is used, and no page member is read after this point.
  if (!path || !self) co_return;
  const CustomersExportOutcome outcome = writeCustomersExport(*path, csv, customers.size());
  MessageBar::of(self)->show(outcome.message, MessageBar::kDefaultDurationMs, outcome.tone);
}

// Copies the shown customers when the export starts, so a rebuild cannot change the list under it.
// exportCustomers takes its own copy, so its task does not depend on the lambda's captures.
void CustomersPage::startExport() {
  startGuardedAction(
      this, [this, shown = m_shown] { return exportCustomers(shown); },
      QStringLiteral("Customer export"));
}

std::optional<Customer> CustomersPage::shownCustomer() const {
  if (m_shown.empty()) return std::nullopt;
  if (m_selectedId) {
    for (const Customer& customer : m_shown) {
      if (customer.id == *m_selectedId) return customer;
    }
  }
  return m_shown.front();
}

// Joins requests: three edits before the event loop runs again give one rebuild, which sees the
// last text.
void CustomersPage::scheduleRebuild() {
  if (m_rebuildQueued) return;
  m_rebuildQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // A direct call of rebuildNow clears the flag, so a request still in the queue finds
        // nothing left to do.
        if (m_rebuildQueued) rebuildNow();
      },
      Qt::QueuedConnection);
}

// The order matters: the filter needs the customers, the selection needs the filtered list, the
// receipts need the selection, and the figures need all of them.
void CustomersPage::rebuildNow() {
  m_rebuildQueued = false;
  if (m_customersStale) {
    m_customers = m_controller.customers();
    m_customersStale = false;
  }
  m_shown.clear();
  for (const Customer& customer : m_customers) {
    if (customerMatchesSearch(customer, m_searchText)) m_shown.push_back(customer);
  }
  const std::optional<Customer> shown = shownCustomer();
  // With nobody shown, the old receipts must go too, or the figures would still count them. An
  // empty m_receiptsFor differs from every id, so the next customer shown, or a reset by a
  // notification, leads to a fresh read.
  if (!shown) {
    m_receipts.clear();
    m_receiptsFor.reset();
  } else if (m_receiptsFor != shown->id) {
    m_receipts = m_controller.purchaseHistoryForCustomer(*shown);
    m_receiptsFor = shown->id;
  }
  // Sums sizes without their sign: totals of 120 and -20 give 140, not 100.
  FigureSum linkedValue;
  for (const Sale& sale : m_receipts) linkedValue.add(std::abs(sale.totalAmount));
  rebuildMetrics(linkedValue.value());

  const bool busy = m_controller.busy();
  // Brings a text set through setSearchText into the field. After typing the two already agree,
  // and the field is left untouched.
  if (m_rail->searchField()->text() != m_searchText) m_rail->searchField()->setText(m_searchText);
  m_rail->setCanExport(!m_shown.empty() && !busy);
  m_list->refresh({.customers = m_shown,
                   .selectedId = shown ? std::optional<QString>(shown->id) : std::nullopt,
                   .onSelect = [this](const Customer& customer) { selectCustomer(customer); }});
  m_detail->refresh({.customer = shown,
                     .receipts = m_receipts,
                     .isBusy = busy,
                     .onUse = [this](const Customer& customer) { useCustomerInSale(customer); }});
  // Sent last, so a receiver finds the list, panel and figures already up to date.
  Q_EMIT rebuilt();
}

// The first figure counts all customers and the second only those passing the search; the receipt
// figures belong to the one customer in effect.
void CustomersPage::rebuildMetrics(double linkedValue) {
  const QList<CompactMetricData> items = {
      {QStringLiteral("Customer records"), QString::number(m_customers.size()),
       QStringLiteral("people"), StatusTone::info},
      {QStringLiteral("Shown"), QString::number(m_shown.size()), QStringLiteral("filter_list"),
       StatusTone::neutral},
      {QStringLiteral("Linked receipts"), QString::number(m_receipts.size()),
       QStringLiteral("receipt"), StatusTone::success},
      {QStringLiteral("Linked value"), formatMoney(linkedValue), QStringLiteral("payments"),
       StatusTone::info}};
  // The same figures keep the tiles on screen.
  if (m_metrics != nullptr && m_tiles.size() == items.size()) {
    // Comparing the values is enough, since the labels, icons and tones are the same on every
    // call.
    bool same = true;
    for (qsizetype i = 0; i < items.size(); ++i) {
      if (m_tiles[i]->data().value != items[i].value) same = false;
    }
    if (same) return;
  }
  // Does nothing on the first call, when the pointer is null. Later the old strip leaves the
  // holder's layout as it is deleted, and m_tiles must be replaced along with it.
  delete m_metrics;
  auto* strip = new CompactMetricStrip(items, m_metricsHolder);
  strip->setObjectName(QStringLiteral("customersMetrics"));
  m_metrics = strip;
  m_tiles = strip->tiles();
  m_metricsHolder->layout()->addWidget(m_metrics);
}

void CustomersPage::installShortcuts() {
  const auto bind = [this](const QKeySequence& keys, std::function<void()> action) {
    auto* shortcut = new QShortcut(keys, this);
    // The keys work only while the focus is on the page or one of its children, so they do not act
    // from elsewhere in the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, std::move(action));
  };
  bind(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
    m_rail->searchField()->setFocus(Qt::ShortcutFocusReason);
    m_rail->searchField()->selectAll();
  });
  bind(QKeySequence(Qt::CTRL | Qt::Key_L),
       [this] { m_list->listView()->setFocus(Qt::ShortcutFocusReason); });
  // Does not go through the detail panel, so it tests for a customer and an idle controller
  // itself.
  bind(QKeySequence(Qt::CTRL | Qt::Key_U), [this] {
    const std::optional<Customer> customer = shownCustomer();
    if (customer && !m_controller.busy()) useCustomerInSale(*customer);
  });
  bind(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { startExport(); });
}

}  // namespace velmorant
