/*
 * Builds the owner reports page and keeps it in step with the controller. The date range and the
 * filters live in members; a setter or the controller's changed signal stores its news and queues
 * one rebuild. That rebuild rereads stale records, computes one immutable set of figures, and
 * remakes range chips, filter selections, metric tiles and the shown tab from it, so the parts of
 * the page agree. The widget frame must exist before the first rebuild, which fills it. A refused
 * account sees a locked state with the figures dropped. Buttons, menu entries and shortcuts end in
 * the same action methods.
 */
#include "features/reports/owner_reports_page.h"

#include "services/uncaught_error_hook.h"
#include "common/money_formatters.h"
#include "common/safe_error_message.h"
#include "core_domain/clock.h"
#include "design_system/components/page_header.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/compact_filter_controls.h"
#include "features/common/compact_metric_strip.h"
#include "features/common/compact_tab_body.h"
#include "features/common/empty_state.h"
#include "features/common/guarded_action.h"
#include "features/reports/close_shift_dialog.h"
#include "features/reports/owner_report_tabs.h"
#include "features/reports/report_range_picker.h"
#include "providers/gold/velmorant_date_text.h"
#include "providers/velmorant_controller.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QCoroSignal>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>

namespace velmorant {
namespace {

// Used by the chip's size hint and by the fixed height of the area the range chips scroll in, so
// changing it moves both together.
constexpr int kReportChipHeight = 28;
constexpr int kActionChipIcon = 14;

// The mask drops the alpha byte and the number is padded to six hex digits: 0xFF00AB12 gives
// "#00ab12". Without the padding the leading zeros would be lost and the style sheet would read
// another colour or none.
QString css(QRgb colour) {
  return QStringLiteral("#%1").arg(colour & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

// Shared by sizeHint and paintEvent: the width is measured with the font the label is drawn in, so
// the two must not drift apart.
TypeStyle chipLabelStyle() {
  return AppTypography::style(TypeRole::labelMedium).withSize(12).withColor(AppColors::ink);
}

// The compact report button: at least 32 px high, 12 px bold label, and a
// focus ring whatever the button's look.
void applyCompactReportButtonStyle(QPushButton* button) {
  button->setProperty("density", QStringLiteral("compact"));
  button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px 12px; min-height: 32px;"
                                       " font-size: 12px; font-weight: 700; }"
                                       "QPushButton:focus { border: 2px solid %1; }")
                            .arg(css(AppColors::brandGreen)));
  button->setIconSize(QSize(16, 16));
}

// A filter dropdown: the style's own box, with a ring in the brand colour
// while it has the keyboard focus.
class FilterDropdown : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  // The base class paints first and the ring goes on top. A 2 px pen is centred on its path, so
  // the rectangle is drawn in by 1 px on each side; otherwise the outer half of the stroke would
  // fall outside the widget and be clipped.
  void paintEvent(QPaintEvent* event) override {
    QComboBox::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(argb(AppColors::brandGreen), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
  }
};

// The width follows a minimum of 12 characters, not the longest entry, and stops at 240 px, so one
// long customer name cannot stretch the filter bar. Focus comes by Tab or click, not by the mouse
// wheel.
QComboBox* filterDropdown(const QString& key, QWidget* parent) {
  QComboBox* combo = new FilterDropdown(parent);
  combo->setObjectName(key);
  combo->setFocusPolicy(Qt::StrongFocus);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(12);
  combo->setMaximumWidth(240);
  combo->setFont(AppTypography::style(TypeRole::bodyMedium).withSize(13).font());
  combo->setMinimumHeight(30);
  return combo;
}

// The label before a filter; Alt and its underlined letter focus the
// filter. The dropdown (object name `key`) is made inside its group.
QComboBox* labelledFilterDropdown(const QString& text, const QString& key, QWidget* parent,
                                  FlowLayout* flow) {
  // Label and dropdown share one group widget, so the flow layout wraps them to the next row
  // together and a label is not parted from its filter.
  auto* group = new QWidget(parent);
  auto* row = new QHBoxLayout(group);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  auto* label = new QLabel(text, group);
  label->setFont(AppTypography::style(TypeRole::labelMedium).withSize(12).font());
  QComboBox* combo = filterDropdown(key, group);
  label->setBuddy(combo);
  row->addWidget(label);
  row->addWidget(combo);
  flow->addWidget(group);
  return combo;
}

// The index of an entry's value in a dropdown; the entry is added (shown
// by `text`) when a stored filter is no longer among the offered ones.
int ensureEntry(QComboBox* combo, const QString& value, const QString& text) {
  // An added entry goes last and makes the dropdown one longer than the offered list. With 3
  // offered entries it then holds 5 items instead of 4, so the next fillDropdown sees a
  // difference, refills it, and adds the extra entry again if it is still selected.
  const int index = combo->findData(value);
  if (index >= 0) return index;
  combo->addItem(text, value);
  return combo->count() - 1;
}

}  // namespace

// ---- ReportActionChip -----------------------------------------------------------

ReportActionChip::ReportActionChip(const QString& label, const QString& icon, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon) {
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// The width is the label rounded up, 12 px of padding on both sides, 2 px spare and, with an icon,
// 14 px plus a 6 px gap. A 60.3 px label with an icon gives 61 + 24 + 20 + 2 = 107. paintEvent
// then starts the text at 32 and leaves it 107 - 32 - 12 = 63 px, so it is not elided at this
// size.
QSize ReportActionChip::sizeHint() const {
  const QFontMetricsF metrics(chipLabelStyle().font());
  const int icon = m_icon.isEmpty() ? 0 : kActionChipIcon + 6;
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 24 + icon + 2,
          kReportChipHeight};
}

// The Maximum size policy lets a layout shrink the chip down to this size; returning the full hint
// keeps the label whole and lets the chip row scroll instead.
QSize ReportActionChip::minimumSizeHint() const { return sizeHint(); }

void ReportActionChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  QColor fill = argb(AppColors::white);
  // Pressed is tested before hovered, because a pressed chip normally has the pointer over it too
  // and would otherwise show the weaker hover tint.
  if (isDown())
    fill = blend(fill, argb(AppColors::brandGreen), 0.12);
  else if (underMouse())
    fill = blend(fill, argb(AppColors::brandGreen), 0.05);
  const bool focused = hasFocus();
  paintRoundedBox(painter, box, box.height() / 2.0, fill,
                  argb(focused ? AppColors::brandGreen : AppColors::outline), focused ? 2.0 : 1.0);
  QColor ink = argb(AppColors::deepGreen);
  if (!isEnabled()) ink.setAlphaF(0.38f);
  // The same 12, 14 and 6 px steps as in sizeHint; a change here needs the matching change there,
  // or labels get elided or sit off centre.
  double x = 12;
  if (!m_icon.isEmpty()) {
    AppIcons::paint(painter,
                    QRectF(x, (height() - kActionChipIcon) / 2.0, kActionChipIcon, kActionChipIcon),
                    m_icon, ink);
    x += kActionChipIcon + 6;
  }
  const TypeStyle style = chipLabelStyle();
  painter.setFont(style.font());
  QColor text = argb(style.color);
  if (!isEnabled()) text.setAlphaF(0.38f);
  painter.setPen(text);
  const QFontMetricsF metrics(style.font());
  // drawText at a point takes the baseline, not the top of the text. The line box is centred first
  // and the ascent added: in a 28 px chip with a line height of 16 and an ascent of 13, the
  // baseline is at 6 + 13 = 19.
  const double baseline = (height() - metrics.height()) / 2.0 + metrics.ascent();
  painter.drawText(QPointF(x, baseline),
                   metrics.elidedText(this->text(), Qt::ElideRight, width() - x - 12));
}

void ReportActionChip::keyPressEvent(QKeyEvent* event) {
  // Return and Enter click the chip here and go no further, so they do not also reach a parent
  // widget. Other keys, such as Space, keep the base class's handling.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

// ---- ReportsPage --------------------------------------------------------------------

ReportsPage::ReportsPage(VelmorantController& controller, ReportsDateRange range,
                         OwnerSalesReportSource source, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_source(std::move(source)), m_range(range) {
  setObjectName(QStringLiteral("reports_page"));
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, argb(AppColors::pageBackground));
  setPalette(look);
  // Without a source of its own the page asks the controller for the sales report. The lambda
  // keeps a reference to the controller, as the page itself does, so the controller must outlive
  // the page.
  if (!m_source) {
    m_source = [&controller](const SalesReportFilter& filter) {
      return std::make_shared<const SalesReportSummary>(controller.buildSalesReport(filter));
    };
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The whole page scrolls when the window is too short for the tab view.
  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("reportsPageScroll"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->viewport()->setAutoFillBackground(false);
  // The keyboard goes from control to control; the page scrolls to each.
  m_scroll->setFocusPolicy(Qt::NoFocus);
  column->addWidget(m_scroll);
  // The body is placed first and filled where it stays, so nothing in it
  // is styled twice.
  m_body = new QWidget;
  m_scroll->setWidget(m_body);
  buildBody(m_body);
  // The signal marks the stored records as stale and queues a rebuild; nothing is read here.
  // Several changes in one go therefore lead to one reading of the records.
  connect(&m_controller, &VelmorantController::changed, this, [this] {
    m_readsStale = true;
    scheduleRebuild();
  });
  installShortcuts();
  // The first build runs directly, not through the queue, so the page has its content when the
  // constructor returns. It needs the widgets made by buildBody above.
  rebuildNow();
}

// Cuts the link while the page is still whole. The base destructor would do the same, but after
// this class's members are gone, and a change announced in between would run the lambda on them.
ReportsPage::~ReportsPage() { disconnect(&m_controller, nullptr, this, nullptr); }

// ---- State ----------------------------------------------------------------------------

void ReportsPage::selectRange(ReportsDateRange range) {
  // A custom range chosen earlier stays stored, so the picker opens with it again even after a
  // preset range was used.
  m_range = range;
  scheduleRebuild();
}

void ReportsPage::setCustomRange(const ReportsCustomRange& range) {
  m_customRange = range;
  m_range = ReportsDateRange::custom;
  scheduleRebuild();
}

// No value means no restriction by payment method, which is the dropdown's "All" entry. The
// customer and shift filters below follow the same rule.
void ReportsPage::setPaymentFilter(std::optional<PaymentMethod> method) {
  m_filters.paymentMethod = method;
  scheduleRebuild();
}

void ReportsPage::setCustomerFilter(std::optional<QString> customerId) {
  m_filters.customerId = std::move(customerId);
  scheduleRebuild();
}

void ReportsPage::setShiftFilter(std::optional<QString> sessionId) {
  m_filters.sessionId = std::move(sessionId);
  scheduleRebuild();
}

void ReportsPage::clearFilters() {
  // Resets payment, customer and shift together. The date range is held apart from the filters and
  // stays as it is.
  m_filters = {};
  scheduleRebuild();
}

// ---- Builds ---------------------------------------------------------------------------

void ReportsPage::scheduleRebuild() {
  // Requests made while one is waiting are covered by it, since rebuildNow reads the members when
  // it runs: a range and two filters set in one handler cost one rebuild that sees the three new
  // values.
  if (m_rebuildQueued) return;
  m_rebuildQueued = true;
  // After the event that asked for it (the clicked chip is replaced).
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The flag is down when rebuildNow was called directly in the meantime; the queued call
        // then has nothing left to do.
        if (!m_rebuildQueued) return;
        try {
          // An exception must not travel out into Qt's event loop, so whatever rebuildNow throws
          // is caught and reported here.
          rebuildNow();
        } catch (...) {
          reportRebuildFailure();
        }
      },
      Qt::QueuedConnection);
}

void ReportsPage::reportRebuildFailure() noexcept {
  // A read that fails leaves the last figures on screen and says why.
  try {
    // Has to be called from inside a catch block, because current_exception is empty elsewhere.
    // The hook gets the exception itself, and it is thrown again below just to choose the text by
    // its type.
    const std::exception_ptr error = std::current_exception();
    if (UncaughtErrorHook* hook = guardedActionHook()) {
      hook->report(error, QStringLiteral("in the owner reports page"));
    }
    QString reason;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& caught) {
      reason = safeErrorMessage(caught, std::nullopt, true);
    } catch (...) {
      reason = safeErrorMessage(QStringLiteral("Unknown error"));
    }
    MessageBar::of(this)->show(QStringLiteral("Report update failed: ") + reason,
                               MessageBar::kDefaultDurationMs, StatusTone::danger);
  } catch (...) {
    // Reporting never takes the page down.
  }
}

void ReportsPage::readController() {
  // The list is shared, not copied, into each build's inputs. A later read puts a new list in its
  // place and leaves the old one untouched for whoever still holds it.
  m_products = std::make_shared<const std::vector<Product>>(m_controller.products());
  m_customerEntries.clear();
  for (const Customer& customer : m_controller.customers()) {
    // The dropdown offers the first kFilterEntries customers. A selected customer beyond that
    // limit is still shown, because ensureEntry adds an entry for it.
    if (m_customerEntries.size() >= kFilterEntries) break;
    m_customerEntries.append({customer.id, customer.name});
  }
  m_shiftEntries.clear();
  for (const SessionRecord& session : m_controller.sessions()) {
    if (m_shiftEntries.size() >= kFilterEntries) break;
    m_shiftEntries.append({session.id, reportsShiftFilterLabel(session.id)});
  }
  // Lowered last: if one of the reads above throws, the flag stays up and the next rebuild reads
  // everything again instead of using half-filled lists.
  m_readsStale = false;
}

// Collects one build's inputs. The time, the expiry warning days and the open session are asked
// for at each build, while the products come from the last readController, so that must have run
// first when the records are stale.
OwnerReportInputs ReportsPage::inputs() const {
  return {.range = m_range,
          .customRange = m_customRange,
          .filters = m_filters,
          .now = Clock::now(),
          .products = m_products,
          .expiryWarningDays = m_controller.expiryWarningDays(),
          .openSession = m_controller.activeSession()};
}

namespace {

int scrollValue(QAbstractScrollArea* area) {
  return area != nullptr ? area->verticalScrollBar()->value() : 0;
}

// Takes a widget out of its layout at once and frees it after the current
// event.
void discard(QWidget* widget) {
  // Accepts null, so callers need not check for a first build. Deletion waits because the widget
  // may be the one whose signal is being handled, as with a clicked range chip. The pointer is
  // soon dangling, so a caller must reset or replace its own copy.
  if (widget == nullptr) return;
  if (QWidget* parent = widget->parentWidget(); parent != nullptr && parent->layout() != nullptr) {
    parent->layout()->removeWidget(widget);
  }
  widget->hide();
  widget->deleteLater();
}

}  // namespace

void ReportsPage::rebuildNow() {
  // Lowered before any work, so a rebuild that throws or leaves early does not block later
  // requests.
  m_rebuildQueued = false;
  // Nobody signed in: the app was just locked and the page is on its way
  // out; it asks for nothing (a refusal would be recorded for nobody).
  if (!m_controller.currentUser()) return;
  // Set ahead of the locked exits below, so the button stays right for an account that may end a
  // shift but may not view reports.
  m_endShift->setEnabled(canEndShift());
  // A page the controller refused stays locked, without asking again, until
  // the operator may view reports.
  if (m_reportsLocked && !m_controller.hasPermission(StaffPermission::reports)) {
    Q_EMIT rebuilt();
    return;
  }
  // Read before refreshTabs discards the bodies, as the position goes with them.
  const int tabScroll = scrollValue(currentTabBody());
  // The stored records are read again after the controller announced a
  // change; a new range or filter alone reuses them.
  if (m_readsStale) readController();
  try {
    // The new figures replace the old ones once compute has returned. If it throws, m_data and the
    // widgets still belong together from the previous build, which is what stays on screen after a
    // failed update.
    m_data = std::make_shared<const OwnerReportData>(OwnerReportData::compute(inputs(), m_source));
  } catch (const AccessDeniedError&) {
    // A refusal is not treated as a failure: it is handled here, does not reach the message bar,
    // and sets the flag that stops later rebuilds from asking again.
    showLocked(true);
    Q_EMIT rebuilt();
    return;
  }
  // The view must be visible again before its parts are remade, because refreshControls checks the
  // visibility of the chip row to decide whether to show the new chips at once.
  showLocked(false);
  // The frame of the page stays; what shows figures is made again.
  refreshControls();
  refreshFilters();
  refreshMetrics();
  refreshTabs();
  // A new body starts at the top, so zero needs no restoring. The scroll bar limits the value to
  // its own range: a position of 900 in a body that now scrolls to 400 lands on 400.
  if (tabScroll > 0) {
    // Once the shown tab's new body is laid out.
    QMetaObject::invokeMethod(
        this,
        [page = QPointer<ReportsPage>(this), tabScroll] {
          if (!page) return;
          if (QAbstractScrollArea* tab = page->currentTabBody()) {
            tab->verticalScrollBar()->setValue(tabScroll);
          }
        },
        Qt::QueuedConnection);
  }
  Q_EMIT rebuilt();
}

void ReportsPage::showLocked(bool locked) {
  // Acts on a change of state alone, so ordinary rebuilds pass through at no cost. Unlocking just
  // swaps the two views back; rebuildNow then makes the tiles and the tab body again.
  if (locked == m_reportsLocked) return;
  m_reportsLocked = locked;
  if (locked) {
    // Nothing of the refused figures stays on screen or in memory.
    m_data.reset();
    // The loop takes references so the slots in the list become null. The list keeps its length,
    // which showTab checks the tab index against.
    for (QWidget*& body : m_tabBodies) {
      discard(body);
      body = nullptr;
    }
    discard(m_metrics);
    m_metrics = nullptr;
    m_metricTiles.clear();
  }
  m_reportsView->setVisible(!locked);
  m_lockedState->setVisible(locked);
}

// Looks at direct children of the holder, so a scroll area deeper inside a body is not taken for
// it. Gives null when there is no body. A discarded body stays a child until it is freed, so
// straight after refreshTabs this could still find the old one.
QAbstractScrollArea* ReportsPage::currentTabBody() const {
  if (m_tabs == nullptr || m_tabs->currentWidget() == nullptr) return nullptr;
  return m_tabs->currentWidget()->findChild<QAbstractScrollArea*>(QString(),
                                                                  Qt::FindDirectChildrenOnly);
}

void ReportsPage::buildBody(QWidget* body) {
  body->setObjectName(QStringLiteral("reportsPageBody"));
  body->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(18, 14, 18, 10);
  column->setSpacing(8);
  // The header sits outside m_reportsView, so the "End cash shift" button remains on screen while
  // the reports are locked. It is also made first because refreshControls starts the tab order of
  // the range chips at that button.
  column->addWidget(buildHeader(body));
  // What the reports show; in its place, for an account without "View
  // reports", the locked state.
  m_reportsView = new QWidget(body);
  m_reportsView->setObjectName(QStringLiteral("reportsView"));
  auto* view = new QVBoxLayout(m_reportsView);
  view->setContentsMargins(0, 0, 0, 0);
  view->setSpacing(8);
  auto* banner = new SyncBanner(
      {.title = QStringLiteral("Owner report review flow"),
       .message = QStringLiteral("Choose a date range, filter payment/customer/shift, review "
                                 "the tabs, then export the summary needed for closing."),
       .tone = StatusTone::info,
       .icon = QStringLiteral("assessment"),
       .compact = true},
      m_reportsView);
  banner->setObjectName(QStringLiteral("reportsReviewBanner"));
  view->addWidget(banner, 0, Qt::AlignLeft);
  view->addWidget(buildControls(m_reportsView));
  view->addWidget(buildFilterBar(m_reportsView));
  // The holder stays for the life of the page and keeps the strip's place in the column;
  // refreshMetrics swaps what is inside it.
  m_metricsHolder = new QWidget(m_reportsView);
  m_metricsHolder->setObjectName(QStringLiteral("owner_reports_top_metric_strip"));
  auto* metricsLayout = new QVBoxLayout(m_metricsHolder);
  metricsLayout->setContentsMargins(0, 0, 0, 0);
  view->addWidget(m_metricsHolder);
  view->addWidget(buildTabs(m_reportsView), 1);
  column->addWidget(m_reportsView, 1);
  // Shares the column with m_reportsView at the same stretch. showLocked shows one and hides the
  // other, so whichever is visible gets the whole space below the header.
  m_lockedState = makeReportsLockedState(body);
  m_lockedState->hide();
  column->addWidget(m_lockedState, 1);
}

QWidget* ReportsPage::buildHeader(QWidget* parent) {
  m_endShift =
      makeButton(ButtonVariant::tonal, QStringLiteral("End cash shift"), QStringLiteral("lock"));
  m_endShift->setObjectName(QStringLiteral("reports_end_cash_shift_button"));
  applyCompactReportButtonStyle(m_endShift);
  m_endShift->setToolTip(QStringLiteral("Close the open cash shift (Ctrl+Shift+L)"));
  connect(m_endShift, &QPushButton::clicked, this, &ReportsPage::openCloseShiftDialog);
  auto* header = new PageHeader({.eyebrow = QStringLiteral("Business reports"),
                                 .title = QStringLiteral("Owner reports workspace"),
                                 .subtitle = QStringLiteral("Review sales, cash, stock, customers "
                                                            "and shifts before closing."),
                                 .icon = {},
                                 .trailing = m_endShift},
                                parent);
  header->setObjectName(QStringLiteral("reportsPageHeader"));
  // The subtitle label can be null, hence the check. Lifting its maximum width lets the text use
  // the whole row before it is cut at one line.
  if (ElidedLabel* subtitle = header->subtitleLabel()) {
    subtitle->setMaxLines(1);
    subtitle->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  header->titleLabel()->setMaxLines(1);
  return header;
}

QWidget* ReportsPage::buildControls(QWidget* parent) {
  // The range chips: one row that scrolls sideways when it is too long.
  auto* chipsRow = new QWidget;
  chipsRow->setObjectName(QStringLiteral("reportsRangeChips"));
  m_chipsLayout = new QHBoxLayout(chipsRow);
  m_chipsLayout->setContentsMargins(0, 0, 0, 0);
  m_chipsLayout->setSpacing(8);
  m_customChip =
      new ReportActionChip(QStringLiteral("Custom"), QStringLiteral("calendar"), chipsRow);
  m_customChip->setObjectName(QStringLiteral("reports_custom_range_chip"));
  m_customChip->setToolTip(QStringLiteral("Pick a custom date range (Ctrl+D)"));
  connect(m_customChip, &QAbstractButton::clicked, this, &ReportsPage::openCustomRangePicker);
  m_chipsLayout->addWidget(m_customChip);
  // The stretch after the custom chip takes the spare width, so the chips stay together at the
  // left. refreshControls inserts the range chips before the custom chip and so before this
  // stretch.
  m_chipsLayout->addStretch(1);
  auto* chipsArea = new QScrollArea;
  chipsArea->setObjectName(QStringLiteral("reportsRangeChipsArea"));
  chipsArea->setFrameShape(QFrame::NoFrame);
  chipsArea->setWidgetResizable(true);
  chipsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  chipsArea->setWidget(chipsRow);
  chipsArea->viewport()->setAutoFillBackground(false);
  chipsRow->setAutoFillBackground(false);
  // With a chip height of 28 this gives 40 px. The 12 px beyond the chips leave room for the
  // horizontal scroll bar, and the fixed height keeps the page from shifting when the bar comes
  // and goes.
  chipsArea->setFixedHeight(kReportChipHeight + 12);
  chipsArea->setMinimumWidth(0);
  chipsArea->setFocusPolicy(Qt::NoFocus);

  // The export actions.
  auto* exports = new QWidget;
  exports->setObjectName(QStringLiteral("reportsExportActions"));
  auto* exportRow = new QHBoxLayout(exports);
  exportRow->setContentsMargins(0, 0, 0, 0);
  exportRow->setSpacing(6);
  m_exportSummary = makeButton(ButtonVariant::outlined, QStringLiteral("Export summary"),
                               QStringLiteral("download"), exports);
  m_exportSummary->setObjectName(QStringLiteral("reports_export_summary_button"));
  applyCompactReportButtonStyle(m_exportSummary);
  m_exportSummary->setToolTip(QStringLiteral("Export the business report as CSV (Ctrl+E)"));
  connect(m_exportSummary, &QPushButton::clicked, this,
          [this] { startExport(OwnerReportExportKind::summary); });
  m_exportMenuButton = new QToolButton(exports);
  m_exportMenuButton->setObjectName(QStringLiteral("reports_export_menu_button"));
  m_exportMenuButton->setIcon(AppIcons::icon(QStringLiteral("more_vert"), argb(AppColors::ink)));
  m_exportMenuButton->setIconSize(QSize(18, 18));
  m_exportMenuButton->setToolTip(QStringLiteral("More report export options"));
  m_exportMenuButton->setAccessibleName(QStringLiteral("More report export options"));
  m_exportMenuButton->setFocusPolicy(Qt::StrongFocus);
  m_exportMenuButton->setFixedSize(34, 34);
  m_exportMenuButton->setStyleSheet(
      QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 8px; background: white; }"
                     "QToolButton:hover { background: %2; }"
                     "QToolButton:focus { border: 2px solid %3; }")
          .arg(css(AppColorScheme::outline), css(AppColors::tintGreen),
               css(AppColors::brandGreen)));
  // The menu is made at each click instead of being attached to the button, so its entries are
  // enabled according to the figures shown at that moment.
  connect(m_exportMenuButton, &QToolButton::clicked, this, &ReportsPage::showExportMenu);
  exportRow->addWidget(m_exportSummary);
  exportRow->addWidget(m_exportMenuButton);

  // The callback arranges the two widgets made above and creates nothing but the layout, so the
  // wide and the stacked form hold the same chips and buttons with their state.
  m_controls = new BreakpointBox(
      kControlsSplitWidth, QStringLiteral("reports_header_controls_split_row"),
      QStringLiteral("reports_header_controls_compact_stack"),
      [chipsArea, exports](bool wide) -> QLayout* {
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(12);
          row->addWidget(chipsArea, 1, Qt::AlignVCenter);
          row->addWidget(exports, 0, Qt::AlignVCenter);
          return row;
        }
        auto* stack = new QVBoxLayout;
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        stack->addWidget(chipsArea);
        stack->addWidget(exports, 0, Qt::AlignRight);
        return stack;
      },
      parent);
  return m_controls;
}

void ReportsPage::refreshControls() {
  // A chip shows the selection it was made with: the five are made again
  // in front of the custom chip, take the place of the old ones in the tab
  // order, and the one that had the focus gets it back before the old ones
  // go.
  const QList<CompactFilterChip*> previous = m_rangeChips;
  // Focus is remembered by object name because the old chip is about to go; the name comes from
  // the range, so the new chip for the same range matches it.
  QString focused;
  for (CompactFilterChip* chip : previous) {
    if (chip->hasFocus()) focused = chip->objectName();
  }
  m_rangeChips.clear();
  QWidget* row = m_customChip->parentWidget();
  QWidget* before = m_endShift;
  for (ReportsDateRange range : kReportsRangeChips) {
    auto* chip = new CompactFilterChip(reportsRangeLabel(range, std::nullopt), range == m_range, 12,
                                       VisualDensity::compact(), row);
    chip->setObjectName(QStringLiteral("reports_range_chip_") + reportsDateRangeName(range));
    connect(chip, &QAbstractButton::clicked, this, [this, range] { selectRange(range); });
    // On a later rebuild the old chips hold places 0 to 4 and the custom chip 5. The first new
    // chip takes 5 and pushes the custom chip to 6, and so on, which keeps the new ones in order;
    // once the old ones are discarded the new ones are at 0 to 4.
    m_chipsLayout->insertWidget(m_chipsLayout->indexOf(m_customChip), chip);
    QWidget::setTabOrder(before, chip);
    before = chip;
    m_rangeChips.append(chip);
    // A child added to a visible parent stays hidden until it is shown, and a hidden widget cannot
    // take the keyboard at once, so this must come before setFocus.
    if (row->isVisible()) chip->show();
    if (chip->objectName() == focused) chip->setFocus(Qt::OtherFocusReason);
  }
  for (CompactFilterChip* chip : previous) discard(chip);
  m_customChip->setText(m_range == ReportsDateRange::custom
                            ? reportsRangeLabel(m_range, m_customRange)
                            : QStringLiteral("Custom"));
  m_customChip->updateGeometry();
  // Greys out the buttons for the time of this build. The shortcuts do not go through them, so
  // showExportMenu and startExport test busy again.
  const bool busy = m_controller.busy();
  m_exportSummary->setEnabled(!busy);
  m_exportMenuButton->setEnabled(!busy);
}

QWidget* ReportsPage::buildFilterBar(QWidget* parent) {
  m_filterBar = new QWidget(parent);
  m_filterBar->setObjectName(QStringLiteral("owner_reports_filter_bar"));
  auto* flow = new FlowLayout(14, 6, m_filterBar);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->setRowAlignment(Qt::AlignVCenter);

  // The ampersands set the access keys: Alt+P for payment, Alt+U for customer and Alt+S for shift.
  // A new filter needs a letter not yet in use here.
  m_paymentFilter = labelledFilterDropdown(QStringLiteral("&Payment"),
                                           QStringLiteral("owner_reports_payment_filter_dropdown"),
                                           m_filterBar, flow);
  // This entry carries no data, so the handler below reads an invalid value and turns it into "no
  // filter". The methods carry their number as an int, and refreshFilters must search with an int
  // to find them.
  m_paymentFilter->addItem(QStringLiteral("All"));
  for (PaymentMethod method : kAllPaymentMethods) {
    m_paymentFilter->addItem(paymentMethodName(method), static_cast<int>(method));
  }
  // activated comes from a choice by the user, not from setCurrentIndex, so refreshFilters can set
  // the selection without starting another rebuild. The other two dropdowns rely on this as well.
  connect(m_paymentFilter, &QComboBox::activated, this, [this](int index) {
    const QVariant value = m_paymentFilter->itemData(index);
    setPaymentFilter(value.isValid() ? std::optional(static_cast<PaymentMethod>(value.toInt()))
                                     : std::nullopt);
  });
  // Left empty here, as is the shift dropdown; the first rebuild fills both through fillDropdown.
  m_customerFilter = labelledFilterDropdown(
      QStringLiteral("C&ustomer"), QStringLiteral("owner_reports_customer_filter_dropdown"),
      m_filterBar, flow);
  connect(m_customerFilter, &QComboBox::activated, this, [this](int index) {
    const QVariant value = m_customerFilter->itemData(index);
    setCustomerFilter(value.isValid() ? std::optional(value.toString()) : std::nullopt);
  });
  m_shiftFilter = labelledFilterDropdown(QStringLiteral("&Shift"),
                                         QStringLiteral("owner_reports_shift_filter_dropdown"),
                                         m_filterBar, flow);
  connect(m_shiftFilter, &QComboBox::activated, this, [this](int index) {
    const QVariant value = m_shiftFilter->itemData(index);
    setShiftFilter(value.isValid() ? std::optional(value.toString()) : std::nullopt);
  });

  m_clearFilters =
      new ReportActionChip(QStringLiteral("Clear filters"), QStringLiteral("close"), m_filterBar);
  m_clearFilters->setObjectName(QStringLiteral("reports_clear_filters_chip"));
  m_clearFilters->setToolTip(
      QStringLiteral("Clear the payment, customer and shift filters "
                     "(Ctrl+Shift+C)"));
  connect(m_clearFilters, &QAbstractButton::clicked, this, &ReportsPage::clearFilters);
  flow->addWidget(m_clearFilters);
  return m_filterBar;
}

namespace {

// Puts the entries (value, text) in a dropdown after its "All" entry when
// they differ from those it holds, and selects `selected` (the "All" entry
// for none), without announcing a choice.
void fillDropdown(QComboBox* combo, const QString& allText,
                  const QList<std::pair<QString, QString>>& entries,
                  const std::optional<QString>& selected, const QString& selectedText) {
  const QSignalBlocker quiet(combo);
  // The extra one is the "All" entry. A dropdown that was just made holds 0 items, so even an
  // empty list differs (0 against 1) and gets its "All" entry. When nothing differs the items are
  // left alone and just the selection is set.
  bool same = combo->count() == entries.size() + 1;
  for (int i = 0; same && i < entries.size(); ++i) {
    same = combo->itemData(i + 1).toString() == entries.at(i).first &&
           combo->itemText(i + 1) == entries.at(i).second;
  }
  if (!same) {
    combo->clear();
    combo->addItem(allText);
    for (const auto& [value, text] : entries) {
      combo->addItem(text, value);
      // The tooltip shows the stored value, which tells apart two entries with the same text, such
      // as customers of the same name.
      combo->setItemData(combo->count() - 1, value, Qt::ToolTipRole);
    }
  }
  combo->setCurrentIndex(selected ? ensureEntry(combo, *selected, selectedText) : 0);
}

}  // namespace

void ReportsPage::refreshFilters() {
  {
    // The payment entries are fixed when the bar is built, so just the selection follows the
    // filter here.
    const QSignalBlocker quiet(m_paymentFilter);
    m_paymentFilter->setCurrentIndex(
        m_filters.paymentMethod
            ? m_paymentFilter->findData(static_cast<int>(*m_filters.paymentMethod))
            : 0);
  }
  // The last argument is the text for a selected entry that is no longer offered: a customer then
  // appears by id, a shift by its usual label. It goes unused while no filter is set, so the empty
  // default is never shown.
  fillDropdown(m_customerFilter, QStringLiteral("All customers"), m_customerEntries,
               m_filters.customerId, m_filters.customerId.value_or(QString()));
  fillDropdown(m_shiftFilter, QStringLiteral("All shifts"), m_shiftEntries, m_filters.sessionId,
               reportsShiftFilterLabel(m_filters.sessionId.value_or(QString())));
}

void ReportsPage::refreshMetrics() {
  // Needs figures from a successful build; rebuildNow calls this after m_data has been set.
  const OwnerReportData& data = *m_data;
  const SalesReportSummary& report = *data.report;
  // With no receipts the average is shown as zero instead of dividing by zero. A net total of 250
  // over 4 receipts gives 62.50.
  const double average =
      data.receipts.receiptCount == 0
          ? 0.0
          : data.receipts.netTotal / static_cast<double>(data.receipts.receiptCount);
  const std::int64_t review = data.stock.reviewCount();
  const QList<CompactMetricData> metrics = {
      {QStringLiteral("Today net"), formatMoney(data.today.netTotal), QStringLiteral("calendar"),
       StatusTone::success},
      {QStringLiteral("Received total"), formatMoney(report.netSales), QStringLiteral("payments"),
       StatusTone::success},
      {QStringLiteral("Receipt records"), QString::number(data.receipts.receiptCount),
       QStringLiteral("receipt"), StatusTone::info},
      {QStringLiteral("Average sale"), formatMoney(average), QStringLiteral("calculate"),
       StatusTone::neutral},
      {QStringLiteral("Profit"), formatMoney(report.profit), QStringLiteral("trending_up"),
       report.profit >= 0 ? StatusTone::success : StatusTone::warning},
      {QStringLiteral("Stock review"), QString::number(review), QStringLiteral("inventory"),
       review > 0 ? StatusTone::warning : StatusTone::success}};
  discard(m_metrics);
  m_metricTiles.clear();
  for (const CompactMetricData& metric : metrics)
    m_metricTiles.append(new CompactMetricTile(metric));
  // One row of six while each tile keeps room for a money figure; below
  // that two rows of three, so no figure is cut.
  m_metrics = new BreakpointBox(
      kMetricRowWidth, QStringLiteral("owner_reports_top_metric_strip_row"),
      QStringLiteral("owner_reports_top_metric_strip_two_rows"),
      [tiles = m_metricTiles](bool wide) -> QLayout* {
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(8);
        // The tile number divided by perRow gives the row, the remainder the column. With six
        // tiles, the fifth (i = 4) is at row 0, column 4 when wide and at row 1, column 1 when
        // narrow. Equal stretch then gives the columns the same share of spare width.
        const int perRow = wide ? static_cast<int>(tiles.size()) : 3;
        for (int i = 0; i < tiles.size(); ++i) grid->addWidget(tiles.at(i), i / perRow, i % perRow);
        for (int column = 0; column < perRow; ++column) grid->setColumnStretch(column, 1);
        return grid;
      },
      m_metricsHolder);
  m_metricsHolder->layout()->addWidget(m_metrics);
}

QWidget* ReportsPage::buildTabs(QWidget* parent) {
  m_tabs = new QTabWidget(parent);
  m_tabs->setObjectName(QStringLiteral("owner_reports_workspace_tabs"));
  m_tabs->setMinimumHeight(kTabViewMinimumHeight);
  m_tabs->setDocumentMode(true);
  m_tabs->setUsesScrollButtons(true);
  m_tabs->setElideMode(Qt::ElideNone);
  m_tabs->tabBar()->setObjectName(QStringLiteral("reports_tab_bar"));
  m_tabs->tabBar()->setExpanding(false);
  m_tabs->tabBar()->setFocusPolicy(Qt::StrongFocus);
  if (auto* views = m_tabs->findChild<QStackedWidget*>()) {
    views->setObjectName(QStringLiteral("owner_reports_tab_views"));
  }
  // Styled on the bar alone: a sheet on the tab widget would restyle (and
  // slow down) every widget of the tab bodies.
  m_tabs->tabBar()->setStyleSheet(
      QStringLiteral(
          "QTabBar::tab { background: transparent; color: %1; padding: 7px 12px;"
          " font-size: 13px; font-weight: 600; border: none;"
          " border-bottom: 2px solid transparent; }"
          "QTabBar::tab:hover { color: %2; }"
          "QTabBar::tab:selected { color: %2; font-weight: 800; border-bottom: 2px solid %2; }"
          "QTabBar::tab:selected:focus { background: %3; border-radius: 6px; }")
          .arg(css(AppColors::strongSecondaryText), css(AppColors::brandGreen),
               css(AppColors::softGreen)));
  // One slot per tab, null until its body is made. The length must match the number of tabs, since
  // showTab uses the tab index in both.
  m_tabBodies = QList<QWidget*>(ownerReportTabTitles().size(), nullptr);
  for (const QString& title : ownerReportTabTitles()) {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("reportsTabHolder"));
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_tabs->addTab(holder, title);
  }
  for (int i = 0; i < m_tabs->count(); ++i) {
    // Tab 0 shows "Alt+1"; the text has to agree with the keys bound in installShortcuts.
    m_tabs->setTabToolTip(i, QStringLiteral("Alt+") + QString::number(i + 1));
  }
  // Connected after the tabs are in, because adding the first one already changes the current tab.
  // Without figures, before the first build or while locked, a change of tab makes nothing; the
  // next successful rebuild makes the body of the tab then shown.
  connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
    if (m_data) showTab(index);
  });
  return m_tabs;
}

void ReportsPage::refreshTabs() {
  // The bodies of this build: the shown one now, the others when shown.
  for (QWidget*& body : m_tabBodies) {
    discard(body);
    body = nullptr;
  }
  showTab(m_tabs->currentIndex());
}

void ReportsPage::showTab(int index) {
  // The index is -1 when no tab is current. A filled slot already holds this build's body, so
  // going back to a tab reuses it along with its scroll position. Callers must make sure that
  // m_data is set.
  if (index < 0 || index >= m_tabBodies.size() || m_tabBodies[index] != nullptr) return;
  // Made in its holder: a body moved into the page after it was made would
  // be restyled widget by widget under the application's style sheet.
  QWidget* holder = m_tabs->widget(index);
  QWidget* body = buildOwnerReportTab(index, *m_data, holder);
  // Nothing in a body takes the keyboard: Page Up and Page Down scroll it.
  body->setFocusPolicy(Qt::NoFocus);
  m_tabBodies[index] = body;
  holder->layout()->addWidget(body);
}

// ---- Actions --------------------------------------------------------------------------

bool ReportsPage::canEndShift() const {
  // Decides both whether the header button is enabled and whether openCloseShiftDialog goes ahead,
  // since the shortcut can arrive when the button's state is out of date.
  return !m_controller.busy() && m_controller.hasPermission(StaffPermission::shiftManagement) &&
         m_controller.activeSession().has_value();
}

void ReportsPage::openCustomRangePicker() {
  if (m_rangePicker) return;
  const QDate today = localToday();
  // The first proposal is seven days, both ends included: on the 10th it runs from the 4th to the
  // 10th. After that the last chosen range is offered.
  const ReportsCustomRange initial =
      m_customRange.value_or(ReportsCustomRange{today.addDays(-6), today});
  auto* dialog = new ReportRangePickerDialog(initial, today, this);
  m_rangePicker = dialog;
  // open() returns at once, so the answer arrives here. The range is read while the dialog still
  // exists; a cancelled dialog leaves the page's range as it was.
  connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
    if (result == QDialog::Accepted) setCustomRange(dialog->range());
    dialog->deleteLater();
  });
  dialog->open();
}

void ReportsPage::openCloseShiftDialog() {
  // Nothing opens when the shift was closed meanwhile.
  if (m_closeShift || !canEndShift()) return;
  const std::optional<SessionRecord> session = m_controller.activeSession();
  if (!session) return;
  QPointer<CloseShiftDialog> dialog =
      new CloseShiftDialog(m_controller.expectedCashForSession(*session), session->notes, this);
  m_closeShift = dialog;
  // The action below is suspended while the dialog is open and again while the shift closes, and
  // the page may go in between. Page and dialog are therefore guarded pointers, tested after each
  // wait; the controller is held apart so that it can be reached without the page.
  QPointer<ReportsPage> page = this;
  VelmorantController* controller = &m_controller;
  startGuardedAction(
      this,
      [page, dialog, controller]() -> QCoro::Task<> {
        dialog->open();
        const int result = co_await qCoro(dialog.data(), &QDialog::finished);
        // The dialog is a child of the page and goes with it, so a null pointer here means there
        // is no answer to act on.
        if (!dialog) co_return;
        // Cash and notes are copied out before the dialog is given up for deletion, because
        // closing the session waits and the dialog may be freed by then.
        const double counted = dialog->countedCash();
        const std::optional<QString> notes = dialog->notes();
        dialog->deleteLater();
        if (result != QDialog::Accepted || !page) co_return;
        const bool closed = co_await controller->closeSession(counted, notes);
        if (!page) co_return;
        MessageBar::of(page)->show(controller->statusMessage(), MessageBar::kDefaultDurationMs,
                                   closed ? StatusTone::success : StatusTone::danger);
      },
      QStringLiteral("Close shift"));
}

void ReportsPage::showExportMenu() {
  // One menu at a time, and none while the controller is busy or the reports are locked, when
  // m_data is null. Ctrl+Shift+E comes here without passing the button, so its disabled state is
  // not enough.
  if (m_controller.busy() || m_exportMenu || !m_data) return;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("reportsExportMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const std::shared_ptr<const OwnerReportData> data = m_data;
  for (const OwnerReportExport& entry : ownerReportExports()) {
    // An export without a menu value is not offered in this menu.
    if (entry.menuValue.isEmpty()) continue;
    QAction* action = menu->addAction(entry.menuText);
    action->setObjectName(QStringLiteral("reports_export_") + entry.menuValue);
    action->setData(entry.menuValue);
    action->setEnabled(ownerReportExportHasData(entry.kind, *data));
    const OwnerReportExportKind kind = entry.kind;
    connect(action, &QAction::triggered, this, [this, kind] { startExport(kind); });
  }
  m_exportMenu = menu;
  QWidget* anchor = m_exportMenuButton;
  const QPoint at = anchor != nullptr ? anchor->mapToGlobal(QPoint(0, anchor->height()))
                                      : mapToGlobal(QPoint(width() / 2, height() / 2));
  menu->popup(at);
  // Puts the highlight on the first entry that can be chosen, so the arrow keys and Enter work
  // from there when the menu was opened by keyboard. With no enabled entry nothing is highlighted.
  if (!menu->actions().isEmpty()) {
    for (QAction* action : menu->actions()) {
      if (action->isEnabled()) {
        menu->setActiveAction(action);
        break;
      }
    }
  }
}

void ReportsPage::startExport(OwnerReportExportKind kind) {
  // Repeats the checks that the buttons and menu entries show, because a shortcut skips them and
  // the figures may have changed since the menu was opened.
  if (m_controller.busy() || !m_data || !ownerReportExportHasData(kind, *m_data)) return;
  const OwnerReportExport& entry = ownerReportExport(kind);
  // The text is that of the page at the moment of the choice.
  QString csv = ownerReportExportCsv(kind, *m_data, m_controller.salesReportService());
  // The range comes from the figures, not from m_range: after a new choice m_range may be ahead of
  // the figures until the queued rebuild runs, and the file's name must fit its content.
  QString prefix = ownerReportExportPrefix(kind, m_data->range);
  startGuardedAction(
      this,
      [host = QPointer<ReportsPage>(this), csv = std::move(csv), label = entry.label,
       prefix = std::move(prefix)]() -> QCoro::Task<> {
        return exportCsv(host, csv, label, prefix);
      },
      QStringLiteral("Report export"));
}

void ReportsPage::installShortcuts() {
  const auto bind = [this](const QKeySequence& keys, std::function<void()> action) {
    auto* shortcut = new QShortcut(keys, this);
    // The keys work while the focus is in the page or one of its children, so other parts of the
    // window can use the same combinations.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, std::move(action));
  };
  for (std::size_t i = 0; i < kReportsRangeChips.size(); ++i) {
    const ReportsDateRange range = kReportsRangeChips[i];
    // Number keys follow the order of the chips: the first (i = 0) is Ctrl+1, the second Ctrl+2.
    // Reordering kReportsRangeChips moves the keys with the chips.
    bind(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(i))),
         [this, range] { selectRange(range); });
  }
  bind(QKeySequence(Qt::CTRL | Qt::Key_D), [this] { openCustomRangePicker(); });
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { clearFilters(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { startExport(OwnerReportExportKind::summary); });
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [this] { showExportMenu(); });
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), [this] { openCloseShiftDialog(); });
  // Moves the shown tab's own scroll bar, not the outer one of the page. Does nothing while the
  // tab has no body.
  const auto scrollTab = [this](QAbstractSlider::SliderAction action) {
    if (QAbstractScrollArea* body = currentTabBody())
      body->verticalScrollBar()->triggerAction(action);
  };
  bind(QKeySequence(Qt::Key_PageDown),
       [scrollTab] { scrollTab(QAbstractSlider::SliderPageStepAdd); });
  bind(QKeySequence(Qt::Key_PageUp),
       [scrollTab] { scrollTab(QAbstractSlider::SliderPageStepSub); });
  for (int i = 0; i < ownerReportTabTitles().size(); ++i) {
    // Alt+1 to Alt+7 for the seven tabs. The change of tab makes the body through showTab if this
    // build has none yet, and the focus goes to the tab bar so the arrow keys can move on from
    // there.
    bind(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + i)), [this, i] {
      if (m_tabs == nullptr) return;
      m_tabs->setCurrentIndex(i);
      m_tabs->tabBar()->setFocus(Qt::ShortcutFocusReason);
    });
  }
}

}  // namespace velmorant
