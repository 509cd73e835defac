/*
 * Builds the filter bar above the receipts: search, visible count and export in a header, then
 * date chips, a day chip, three drop-downs and a clear button. The bar filters nothing itself. A
 * user's action calls the matching callback in m_inputs, and the owner answers with new inputs
 * through refresh, which writes them back into the controls. Both halves sit in breakpoint boxes
 * that arrange the same widgets in one row or stacked, depending on the width. Filters travel as
 * keys such as "today"; the labels are only shown.
 */
#include "features/sales/sales_filter_bar.h"

#include "features/common/compact_filter_controls.h"
#include "features/common/compact_text_button_style.h"

#include "design_system/components/status_badge.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velmorant {
namespace {

constexpr double kSalesChipFontSize = 11;
constexpr int kSalesChipGap = 4;
constexpr int kSalesChipHeight = 30;
constexpr int kSalesTitleWidth = 116;
constexpr int kMarkSize = 16;
constexpr int kDropdownHeight = 32;
// The bar's inner margin: its two arrangements switch on the bar's own
// width, the boxes inside it are this much narrower on each side.
constexpr int kSalesFilterPadding = 12;

QString isoDay(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

// Both the size hint and the painting of the day chip take their font here, so the measured width
// fits what is drawn. Selected text is heavier and usually wider, so a change of selection can
// change the chip's width.
QFont chipFont(bool selected) {
  return AppTypography::style(TypeRole::labelMedium)
      .withSize(kSalesChipFontSize)
      .withWeight(selected ? 700 : 500)
      .font();
}

}  // namespace

// ---- Options --------------------------------------------------------------

const QList<SalesFilterOption>& SalesFilterOptions::dateChips() {
  // Built once on the first call and shared afterwards, so the returned reference stays valid. The
  // key "custom" is absent on purpose of matching: it belongs to the day chip, and while it is the
  // date filter none of these chips is selected.
  static const QList<SalesFilterOption> options = {
      {QStringLiteral("all"), QStringLiteral("All")},
      {QStringLiteral("today"), QStringLiteral("Today")},
      {QStringLiteral("yesterday"), QStringLiteral("Yesterday")},
      {QStringLiteral("week"), QStringLiteral("Week")},
      {QStringLiteral("month"), QStringLiteral("Month")}};
  return options;
}

const QList<SalesFilterOption>& SalesFilterOptions::statuses() {
  // The key and the label differ for "refunded", which reads "Reversed"; callbacks and comparisons
  // use the key.
  static const QList<SalesFilterOption> options = {
      {QStringLiteral("all"), QStringLiteral("All status")},
      {QStringLiteral("completed"), QStringLiteral("Completed")},
      {QStringLiteral("refunded"), QStringLiteral("Reversed")}};
  return options;
}

const QList<SalesFilterOption>& SalesFilterOptions::payments() {
  static const QList<SalesFilterOption> options = {
      {QStringLiteral("all"), QStringLiteral("All payments")},
      {QStringLiteral("cash"), QStringLiteral("Cash")},
      {QStringLiteral("mobileMoney"), QStringLiteral("MoMo")},
      {QStringLiteral("card"), QStringLiteral("Card")},
      {QStringLiteral("other"), QStringLiteral("Other")}};
  return options;
}

const QList<SalesFilterOption>& SalesFilterOptions::syncStates() {
  static const QList<SalesFilterOption> options = {
      {QStringLiteral("all"), QStringLiteral("All sync states")},
      {QStringLiteral("local"), QStringLiteral("Pending sync")},
      {QStringLiteral("synced"), QStringLiteral("Synced")},
      {QStringLiteral("failed"), QStringLiteral("Failed")}};
  return options;
}

// ---- Drop-down ------------------------------------------------------------

CompactFilterDropdown::CompactFilterDropdown(const QString& label,
                                             const QList<SalesFilterOption>& options,
                                             QWidget* parent)
    : QComboBox(parent), m_label(label) {
  setObjectName(QStringLiteral("compactFilterDropdown"));
  setFont(AppTypography::style(TypeRole::labelMedium).withSize(12).font());
  // The key is stored as the item's data, which findData, itemData and currentData read back; the
  // label can change without touching the filter logic.
  for (const SalesFilterOption& option : options) addItem(option.label, option.key);
  setFixedHeight(kDropdownHeight);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(label);
  setToolTip(label);
  // QComboBox emits activated only when the user chooses an entry, not when code sets the index,
  // so showKey cannot report a filter change. It also fires when the current entry is chosen
  // again, so keyChosen may repeat a key.
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    Q_EMIT keyChosen(itemData(index).toString());
  });
}

// Shows a state handed in from outside without emitting anything. A key that is not in the list
// makes findData return -1, and entry 0 is shown instead, which is "all" in the three lists used
// here.
void CompactFilterDropdown::showKey(const QString& key) {
  const int index = findData(key);
  const QSignalBlocker block(this);
  setCurrentIndex(index >= 0 ? index : 0);
  update();
}

QString CompactFilterDropdown::currentKey() const { return currentData().toString(); }

QString CompactFilterDropdown::closedText() const {
  return m_label + QStringLiteral(": ") + currentText();
}

// Measures every entry and not just the current one, so the width holds still when the choice
// changes. Rounding up keeps a fraction of a pixel from eliding the longest entry.
int CompactFilterDropdown::naturalWidth() const {
  const QFontMetricsF label(labelFont());
  const QFontMetricsF value(valueFont());
  double widest = 0;
  for (int i = 0; i < count(); ++i) widest = std::max(widest, value.horizontalAdvance(itemText(i)));
  return static_cast<int>(std::ceil(kTextLeft + label.horizontalAdvance(m_label + QStringLiteral(": ")) +
                                    widest + kArrowRoom));
}

QSize CompactFilterDropdown::sizeHint() const { return {naturalWidth(), kDropdownHeight}; }
// A layout may make the box narrower than its natural width; paintEvent then elides the value.
QSize CompactFilterDropdown::minimumSizeHint() const { return {kMinimumWidth, kDropdownHeight}; }

QFont CompactFilterDropdown::labelFont() {
  return AppTypography::style(TypeRole::labelMedium).withSize(12).withWeight(700).font();
}

QFont CompactFilterDropdown::valueFont() {
  return AppTypography::style(TypeRole::labelMedium).withSize(12).font();
}

// Replaces the combo box's own drawing: the label in bold, the value in normal weight, then cut
// short where the arrow begins.
void CompactFilterDropdown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Half a pixel inwards, so that a border one pixel wide falls on whole pixels instead of
  // blurring across two.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const bool focused = hasFocus();
  QColor fill = argb(AppColors::white);
  if (!isEnabled()) fill = argb(AppColors::pageBackground);
  paintRoundedBox(painter, box, 8, fill,
                  argb(focused ? AppColors::brandGreen : AppColors::outline), focused ? 2.0 : 1.0);
  // An 18 pixel square that starts 2 pixels into the room kept for the arrow; at the height of 32
  // its top lies at (32 - 18) / 2 = 7.
  const QRect arrow(width() - kArrowRoom + 2, (height() - 18) / 2, 18, 18);
  QColor ink = argb(AppColors::ink);
  if (!isEnabled()) ink.setAlphaF(0.38f);
  AppIcons::paint(painter, QRectF(arrow), QStringLiteral("arrow_drop_down"),
                  argb(AppColors::strongSecondaryText));
  // The class name is needed here: the local variable hides the function of the same name, even
  // inside its own initializer.
  const QFont labelFont = CompactFilterDropdown::labelFont();
  const QFont valueFont = CompactFilterDropdown::valueFont();
  const QString prefix = m_label + QStringLiteral(": ");
  const QFontMetricsF labelMetrics(labelFont);
  const QFontMetricsF valueMetrics(valueFont);
  const double left = kTextLeft;
  // Label and value share one baseline, taken from the value's font, so the two weights stand on
  // the same line.
  const double baseline = (height() - valueMetrics.height()) / 2.0 + valueMetrics.ascent();
  painter.setPen(ink);
  painter.setFont(labelFont);
  painter.drawText(QPointF(left, baseline), prefix);
  const double valueLeft = left + labelMetrics.horizontalAdvance(prefix);
  painter.setFont(valueFont);
  // Only the value is elided; the label keeps its full width, and the value gets what is left up
  // to 2 pixels before the arrow.
  painter.drawText(QPointF(valueLeft, baseline),
                   valueMetrics.elidedText(currentText(), Qt::ElideRight,
                                           arrow.left() - 2 - valueLeft));
}

// ---- Day chip -------------------------------------------------------------

DatePickerChip::DatePickerChip(std::optional<QDate> pickedDay, bool selected, QWidget* parent)
    : QAbstractButton(parent), m_day(pickedDay), m_selected(selected) {
  setObjectName(QStringLiteral("sales-filter-date-picker-chip"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setState(pickedDay, selected);
}

// The day and the selection are independent: a picked day stays on the chip, with its remove mark,
// while another date filter is selected. The text, mark and font weight all affect the width, so
// the layout is told as well as the painting.
void DatePickerChip::setState(std::optional<QDate> pickedDay, bool selected) {
  m_day = pickedDay;
  m_selected = selected;
  setText(m_day ? isoDay(*m_day) : QStringLiteral("Pick date"));
  setAccessibleName(m_day ? QStringLiteral("Picked date ") + text() : text());
  setToolTip(m_day ? QStringLiteral("Pick another date (Ctrl+D); Delete clears it")
                   : QStringLiteral("Filter receipts by date (Ctrl+D)"));
  updateGeometry();
  update();
}

// The one source for the mark's place, used for painting, for the text's right limit and for
// hit-testing. Without a day the rectangle is empty. On a chip 123 wide and 30 high it starts at
// 123 - 8 - 16 = 99 and 7 from the top.
QRect DatePickerChip::removeMarkRect() const {
  if (!m_day) return {};
  return {width() - 8 - kMarkSize, (height() - kMarkSize) / 2, kMarkSize, kMarkSize};
}

QSize DatePickerChip::sizeHint() const {
  const QFontMetricsF metrics(chipFont(m_selected));
  const int text = static_cast<int>(std::ceil(metrics.horizontalAdvance(this->text())));
  const int mark = m_day ? kMarkSize + 4 : 0;
  // Left margin, icon, gap, text, slack, mark with its gap, right margin. A text 60 wide with a
  // day gives 10 + 14 + 5 + 60 + 4 + 20 + 10 = 123. paintEvent then has 99 - 4 - 29 = 66 for that
  // text, so it is not elided. Change these numbers together with those in paintEvent.
  return {10 + 14 + 5 + text + 4 + mark + 10, kSalesChipHeight};
}

// The minimum equals the hint, so a layout does not squeeze the day out of sight.
QSize DatePickerChip::minimumSizeHint() const { return sizeHint(); }

void DatePickerChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = argb(m_selected ? AppColors::softGreen : AppColors::white);
  if (isDown()) fill = blend(fill, argb(AppColors::brandGreen), 0.12);
  QColor border = argb(m_selected ? AppColors::brandGreen : AppColors::line);
  if (m_selected) border.setAlphaF(0.45f);
  if (hasFocus()) border = argb(AppColors::brandGreen);
  // A radius of half the height rounds the ends fully.
  paintRoundedBox(painter, box, box.height() / 2.0, fill, border, hasFocus() ? 2.0 : 1.0);
  const QColor ink = argb(m_selected ? AppColors::deepGreen : AppColors::ink);
  AppIcons::paint(painter, QRectF(10, (height() - 14) / 2.0, 14, 14), QStringLiteral("calendar"),
                  ink);
  const QFont font = chipFont(m_selected);
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  painter.setPen(ink);
  const double x = 10 + 14 + 5;
  // The text ends 4 before the mark, or at the right margin when there is no day to remove.
  const double right = m_day ? removeMarkRect().left() - 4 : width() - 10;
  painter.drawText(QPointF(x, (height() - metrics.height()) / 2.0 + metrics.ascent()),
                   metrics.elidedText(text(), Qt::ElideRight, right - x));
  if (m_day) {
    AppIcons::paint(painter, QRectF(removeMarkRect()), QStringLiteral("close"), ink);
  }
}

// Splits one button into two targets: a release on the mark clears the day, a release anywhere
// else on the chip asks for a new one. The mark's area is grown by 4 on each side, from 16 to 24,
// to be easier to hit. Only the release point decides, so a press that began on the text and ends
// on the mark also clears.
void DatePickerChip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && isDown() && m_day &&
      removeMarkRect().adjusted(-4, -4, 4, 4).contains(event->position().toPoint())) {
    // The base handler is skipped on this path, so the pressed look has to be ended here.
    setDown(false);
    event->accept();
    Q_EMIT clearRequested();
    // Leaving here keeps a click on the mark from also asking for a date.
    return;
  }
  // Read before the base handler runs, because that handler ends the pressed state.
  const bool wasDown = isDown();
  QAbstractButton::mouseReleaseEvent(event);
  if (wasDown && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Q_EMIT pickRequested();
  }
}

// Return, Enter and Space ask for a date on the press itself and bypass the base class, so no
// clicked signal accompanies them.
void DatePickerChip::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      event->accept();
      Q_EMIT pickRequested();
      return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      // Accepted even without a day, so the key does not travel on to the parent widget; it then
      // has no effect.
      event->accept();
      if (m_day) Q_EMIT clearRequested();
      return;
    default:
      QAbstractButton::keyPressEvent(event);
  }
}

// ---- Bar ------------------------------------------------------------------

SalesFilterBar::SalesFilterBar(SalesFilterBarInputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)) {
  // Creates the widgets once; later changes arrive through refresh. The connections capture this
  // and look up the callback in m_inputs when the signal fires, so callbacks replaced by refresh
  // take effect without reconnecting. Each one is tested first, since an empty function would
  // throw when called.
  setObjectName(QStringLiteral("receipts_workspace_filter_bar"));
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(kSalesFilterPadding, 10, kSalesFilterPadding, 10);
  frame->setSpacing(10);

  // Header.
  auto* title = new ElidedLabel(
      QStringLiteral("Receipt filters"),
      AppTypography::style(TypeRole::labelLarge).withWeight(700).withColor(AppColors::ink));
  title->setObjectName(QStringLiteral("salesFilterTitle"));
  m_search = new CompactFilterSearchField(
      QStringLiteral("Search receipt, customer, payment or operator"), 38, QMargins(4, 8, 4, 8));
  m_search->setObjectName(QStringLiteral("sales-filter-search-field"));
  m_search->setAccessibleName(QStringLiteral("Search receipts"));
  m_search->setToolTip(QStringLiteral("Search receipts (Ctrl+F)"));
  // Set before the connections below exist, so the initial text cannot come back as an edit.
  m_search->setText(m_inputs.searchText);
  connect(m_search, &SearchInput::edited, this, [this](const QString& text) {
    if (m_inputs.onQueryChanged) m_inputs.onQueryChanged(text);
  });
  connect(m_search, &SearchInput::clearRequested, this, [this] {
    if (m_inputs.onClearSearch) m_inputs.onClearSearch();
  });
  // A lasting place for the badge: setCount deletes and recreates the badge itself, while the
  // header's layouts only ever hold this slot. The slot needs its layout before the first
  // setCount, which adds the badge to it.
  m_badgeSlot = new QWidget;
  auto* slot = new QHBoxLayout(m_badgeSlot);
  slot->setContentsMargins(0, 0, 0, 0);
  m_badgeSlot->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setCount(m_inputs.visibleCount);
  m_export = makeButton(ButtonVariant::outlined, QStringLiteral("Export receipts"),
                        QStringLiteral("download"));
  m_export->setObjectName(QStringLiteral("sales-filter-export-action"));
  m_export->setToolTip(QStringLiteral("Export the receipts shown as CSV (Ctrl+E)"));
  m_export->setFixedHeight(CompactFilterSearchField::kHeight);
  connect(m_export, &QPushButton::clicked, this, [this] {
    if (m_inputs.onExport) m_inputs.onExport();
  });
  // The function returns a layout for the wide or the stacked form, placing the same widgets in
  // either. The limit is given for the bar's outer width, so the 24 of side margins is taken off.
  m_header = new BreakpointBox(
      kHeaderRailWidth - 2 * kSalesFilterPadding, QStringLiteral("sales-filter-bar-header-rail"),
      QStringLiteral("sales-filter-bar-header-stack"),
      [title, search = m_search, badge = m_badgeSlot,
       exportButton = m_export](bool wide) -> QLayout* {
        if (wide) {
          // In one row the title has a fixed width and the search field takes all the spare room.
          title->setFixedWidth(kSalesTitleWidth);
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(10);
          row->addWidget(title, 0, Qt::AlignVCenter);
          row->addWidget(search, 1, Qt::AlignVCenter);
          row->addWidget(badge, 0, Qt::AlignVCenter);
          row->addWidget(exportButton, 0, Qt::AlignVCenter);
          return row;
        }
        // setFixedWidth sets both the minimum and the maximum, so both must be released, or the
        // title would stay 116 wide in the stacked form.
        title->setMinimumWidth(0);
        title->setMaximumWidth(QWIDGETSIZE_MAX);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(title);
        column->addWidget(search);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(badge, 0, Qt::AlignVCenter);
        // Pushes the export button to the right end, with the badge at the left.
        line->addStretch(1);
        line->addWidget(exportButton, 0, Qt::AlignVCenter);
        column->addLayout(line);
        return column;
      },
      this);
  frame->addWidget(m_header);

  // Controls: the chips in their scroller.
  m_scroller = new CompactChipScroller(argb(AppColors::white));
  m_scroller->setObjectName(QStringLiteral("sales-filter-chip-scroller"));
  auto* chipRow = new QWidget;
  auto* chipLayout = new QHBoxLayout(chipRow);
  chipLayout->setContentsMargins(0, 0, 0, 0);
  chipLayout->setSpacing(kSalesChipGap);
  // Counts along the list for the tooltips, from "All (Alt+1)" to "Month (Alt+5)"; reordering the
  // options changes the numbers shown.
  int position = 1;
  for (const SalesFilterOption& option : SalesFilterOptions::dateChips()) {
    auto* chip = new CompactFilterChip(option.label, option.key == m_inputs.dateFilter,
                                       kSalesChipFontSize, VisualDensity::compact(), chipRow);
    chip->setObjectName(QStringLiteral("sales-filter-date-chip-") + option.key);
    // The chip carries its key as a property, by which refresh and dateChipFor find it.
    chip->setProperty("filterKey", option.key);
    chip->setToolTip(option.label + QStringLiteral(" (Alt+") + QString::number(position++) +
                     QLatin1Char(')'));
    // The key is copied into the handler, so it does not depend on the loop's reference.
    connect(chip, &QAbstractButton::clicked, this, [this, key = option.key] {
      if (m_inputs.onDateFilterChanged) m_inputs.onDateFilterChanged(key);
    });
    // Lets eventFilter see when the chip gains focus.
    chip->installEventFilter(this);
    chipLayout->addWidget(chip);
    m_chips.append(chip);
  }
  // The day chip counts as selected only under the key "custom"; a picked day alone does not
  // select it.
  m_dayChip = new DatePickerChip(m_inputs.pickedDay, m_inputs.dateFilter == QLatin1String("custom"),
                                 chipRow);
  connect(m_dayChip, &DatePickerChip::pickRequested, this, [this] {
    if (m_inputs.onPickDate) m_inputs.onPickDate();
  });
  connect(m_dayChip, &DatePickerChip::clearRequested, this, [this] {
    if (m_inputs.onClearPickedDate) m_inputs.onClearPickedDate();
  });
  m_dayChip->installEventFilter(this);
  chipLayout->addWidget(m_dayChip);
  // Takes up the spare width, so the chips stay together at the left.
  chipLayout->addStretch(1);
  m_scroller->setChipRow(chipRow, kSalesChipHeight + 4);

  m_status = new CompactFilterDropdown(QStringLiteral("Status"), SalesFilterOptions::statuses());
  m_status->setObjectName(QStringLiteral("sales-filter-status-dropdown"));
  m_payment = new CompactFilterDropdown(QStringLiteral("Payment"), SalesFilterOptions::payments());
  m_payment->setObjectName(QStringLiteral("sales-filter-payment-dropdown"));
  m_sync = new CompactFilterDropdown(QStringLiteral("Sync"), SalesFilterOptions::syncStates());
  m_sync->setObjectName(QStringLiteral("sales-filter-sync-dropdown"));
  m_status->showKey(m_inputs.statusFilter);
  m_payment->showKey(m_inputs.paymentFilter);
  m_sync->showKey(m_inputs.syncFilter);
  connect(m_status, &CompactFilterDropdown::keyChosen, this, [this](const QString& key) {
    if (m_inputs.onStatusFilterChanged) m_inputs.onStatusFilterChanged(key);
  });
  connect(m_payment, &CompactFilterDropdown::keyChosen, this, [this](const QString& key) {
    if (m_inputs.onPaymentFilterChanged) m_inputs.onPaymentFilterChanged(key);
  });
  connect(m_sync, &CompactFilterDropdown::keyChosen, this, [this](const QString& key) {
    if (m_inputs.onSyncFilterChanged) m_inputs.onSyncFilterChanged(key);
  });
  m_clear = makeCompactTextButton(QStringLiteral("Clear"), QStringLiteral("clear_all"));
  m_clear->setObjectName(QStringLiteral("sales-filter-clear-action"));
  m_clear->setToolTip(QStringLiteral("Clear the date, status, payment and sync filters"));
  connect(m_clear, &QPushButton::clicked, this, [this] {
    // Each change rebuilds the page: copies, in case a callback replaces
    // the inputs.
    const SalesFilterBarInputs in = m_inputs;
    // Sets the four filters back one by one, so an owner hears up to four separate changes. The
    // search text is left as it is; the field has a clear request of its own.
    if (in.onDateFilterChanged) in.onDateFilterChanged(QStringLiteral("all"));
    if (in.onStatusFilterChanged) in.onStatusFilterChanged(QStringLiteral("all"));
    if (in.onPaymentFilterChanged) in.onPaymentFilterChanged(QStringLiteral("all"));
    if (in.onSyncFilterChanged) in.onSyncFilterChanged(QStringLiteral("all"));
  });

  auto* dropdowns = new QWidget;
  dropdowns->setObjectName(QStringLiteral("sales-filter-dropdowns"));
  auto* flow = new FlowLayout(8, 8, dropdowns);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->setRowAlignment(Qt::AlignVCenter);
  // The three drop-downs are as wide as the widest reads.
  const int dropdownWidth = std::max({m_status->naturalWidth(), m_payment->naturalWidth(),
                                      m_sync->naturalWidth()});
  for (CompactFilterDropdown* dropdown : {m_status, m_payment, m_sync}) {
    dropdown->setFixedWidth(dropdownWidth);
    flow->addWidget(dropdown);
  }
  flow->addWidget(m_clear);
  // The width at which all four controls fit in one row: three equal drop-downs, the three gaps of
  // 8 between four items, and the button. With drop-downs of 180 and a button of 70 that is 540 +
  // 24 + 70 = 634.
  const int dropdownsWidth = 3 * dropdownWidth + 3 * 8 + m_clear->sizeHint().width();
  m_controls = new BreakpointBox(
      kControlsRailWidth - 2 * kSalesFilterPadding,
      QStringLiteral("sales-filter-bar-controls-rail"),
      QStringLiteral("sales-filter-bar-controls-stack"),
      [scroller = m_scroller, dropdowns, dropdownsWidth](bool wide) -> QLayout* {
        if (wide) {
          // Holds the controls at their one-row width, so the chip scroller beside them gives way
          // when room is short.
          dropdowns->setFixedWidth(dropdownsWidth);
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(10);
          row->addWidget(scroller, 1, Qt::AlignVCenter);
          row->addWidget(dropdowns, 0, Qt::AlignVCenter);
          return row;
        }
        // Releases both limits set for the wide form, so the controls can take the column's width
        // and wrap.
        dropdowns->setMinimumWidth(0);
        dropdowns->setMaximumWidth(QWIDGETSIZE_MAX);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(scroller);
        column->addWidget(dropdowns);
        return column;
      },
      this);
  frame->addWidget(m_controls);

  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Passes a copy, as the parameter is taken by value, so moving it back into m_inputs is sound.
  // This call also gives the export button its first enabled state, and it must come last because
  // refresh touches nearly every control.
  refresh(m_inputs);
}

// Returns null for a key without a chip, such as "custom", so callers must check.
CompactFilterChip* SalesFilterBar::dateChipFor(const QString& key) const {
  for (CompactFilterChip* chip : m_chips) {
    if (chip->property("filterKey").toString() == key) return chip;
  }
  return nullptr;
}

// Makes the controls match the given inputs, which replace the old ones whole, callbacks included.
// An owner must therefore pass the callbacks again each time, not just the changed values.
void SalesFilterBar::refresh(SalesFilterBarInputs inputs) {
  m_inputs = std::move(inputs);
  // Left alone when equal, so a refresh that merely returns what was just typed does not set the
  // field's text again.
  if (m_search->text() != m_inputs.searchText) m_search->setText(m_inputs.searchText);
  for (CompactFilterChip* chip : m_chips) {
    // At most one date chip matches; under "custom" all five are deselected and the day chip takes
    // over.
    chip->setSelected(chip->property("filterKey").toString() == m_inputs.dateFilter);
  }
  m_dayChip->setState(m_inputs.pickedDay, m_inputs.dateFilter == QLatin1String("custom"));
  m_status->showKey(m_inputs.statusFilter);
  m_payment->showKey(m_inputs.paymentFilter);
  m_sync->showKey(m_inputs.syncFilter);
  // With no receipts visible there is nothing to export.
  m_export->setEnabled(m_inputs.visibleCount > 0);
  setCount(m_inputs.visibleCount);
}

// Swaps the badge for a new one when the number changes. The test for a null badge makes the first
// call build one even if the count equals the member's starting value.
void SalesFilterBar::setCount(int count) {
  if (count == m_count && m_badge != nullptr) return;
  m_count = count;
  // Deleting a null pointer does nothing on the first call; later, deleting the widget also
  // removes it from the slot's layout.
  delete m_badge;
  m_badge = new StatusBadge(QString::number(count) + QStringLiteral(" visible"), StatusTone::info,
                            QStringLiteral("filter_list"), m_badgeSlot);
  m_badge->setObjectName(QStringLiteral("sales-filter-visible-count"));
  m_badgeSlot->layout()->addWidget(m_badge);
}

// Installed on the date chips and the day chip. It only watches: the event is passed on to the
// base class, so the chip still handles its focus as usual.
bool SalesFilterBar::eventFilter(QObject* watched, QEvent* event) {
  // A chip reached by the keyboard comes into sight.
  if (event->type() == QEvent::FocusIn) {
    if (auto* widget = qobject_cast<QWidget*>(watched)) {
      m_scroller->bringIntoSight(widget);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SalesFilterBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14,
                  argb(AppColors::white), argb(AppColors::line), 1.0);
}

}  // namespace velmorant
