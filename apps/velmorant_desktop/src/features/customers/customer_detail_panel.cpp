/*
 * Shows one customer with contact lines and linked receipts, or an invitation to select one. Data
 * enters through refresh, which compares it with the inputs held, stores it and calls build only
 * on a visible difference. A build makes a whole new content widget and hands it to the scroll
 * area, so widget pointers obtained from the panel hold only until the next build. The header and
 * the receipt rows each create their widgets once and give a BreakpointBox a function that
 * arranges them for the wide or the narrow form. A press of the header's button goes back out
 * through the stored onUse callback.
 */
#include "features/customers/customer_detail_panel.h"

#include "features/common/empty_state.h"
#include "features/customers/customer_list.h"
#include "features/common/sales_display_helpers.h"

#include "common/money_formatters.h"
#include "design_system/components/section_card.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"

#include <QBoxLayout>
#include <QFrame>
#include <QScrollArea>
#include <QToolButton>

#include <cmath>

namespace velmorant {
namespace {

// The shared start of a receipt's keys: sale id "S-12" gives "customer_receipt_s_12", and an id
// without letters or digits, such as "--", gives "customer_receipt_receipt".
QString customerReceiptKeyStem(const QString& saleId) {
  return QStringLiteral("customer_receipt_") + customerRowKeyPart(saleId, QStringLiteral("receipt"));
}

// Absent, empty and whitespace-only text all count as blank.
bool customerDetailIsBlank(const std::optional<QString>& text) {
  return !text || text->trimmed().isEmpty();
}

// Compares in order, and only the id, total and creation time. A change in another field of a sale
// does not rebuild the panel, so a field newly shown in a receipt row must be added here. The size
// test comes first because std::equal with three iterators reads as many elements from b as a has.
bool sameCustomerReceipts(const std::vector<Sale>& a, const std::vector<Sale>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const Sale& x, const Sale& y) {
           return x.id == y.id && x.totalAmount == y.totalAmount && x.createdAt == y.createdAt;
         });
}

QFrame* customerReceiptDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: #E8EEE5; border: none;"));
  return line;
}

SectionCardOptions customerDetailCardOptions() {
  SectionCardOptions options;
  options.padding = 12;
  options.expandChild = true;
  return options;
}

}  // namespace

QString customerDetailHeaderSplitKey(const QString& customerId) {
  return QStringLiteral("customer_detail_header_") + customerRowKeyPart(customerId) +
         QStringLiteral("_split_row");
}

QString customerDetailHeaderStackKey(const QString& customerId) {
  return QStringLiteral("customer_detail_header_") + customerRowKeyPart(customerId) +
         QStringLiteral("_compact_stack");
}

QString customerReceiptSplitKey(const QString& saleId) {
  return customerReceiptKeyStem(saleId) + QStringLiteral("_split_row");
}

QString customerReceiptStackKey(const QString& saleId) {
  return customerReceiptKeyStem(saleId) + QStringLiteral("_compact_stack");
}

QString customerReceiptAmountKey(const QString& saleId) {
  return customerReceiptKeyStem(saleId) + QStringLiteral("_amount");
}

// ---- Header ---------------------------------------------------------------

CustomerDetailHeader::CustomerDetailHeader(const Customer& customer, bool enabled,
                                           std::function<void()> onUse, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("customerDetailHeader"));
  auto* name = new ElidedLabel(customer.name, AppTypography::style(TypeRole::titleMedium));
  name->setObjectName(QStringLiteral("customerDetailName"));
  const QString tip = QStringLiteral("Use customer in current sale");
  m_use = new QToolButton;
  m_use->setObjectName(QStringLiteral("customerUseInSaleButton"));
  m_use->setToolTip(tip + QStringLiteral(" (Ctrl+U)"));
  m_use->setAccessibleName(tip);
  m_use->setIcon(AppIcons::icon(QStringLiteral("add_shopping_cart"), argb(AppColors::brandGreen)));
  m_use->setIconSize(QSize(20, 20));
  m_use->setAutoRaise(true);
  m_use->setCursor(Qt::PointingHandCursor);
  m_use->setFocusPolicy(Qt::StrongFocus);
  m_use->setFixedSize(36, 36);
  m_use->setEnabled(enabled);
  // The button owns the moved callback. The test is needed because calling an empty std::function
  // throws.
  connect(m_use, &QToolButton::clicked, this, [onUse = std::move(onUse)] {
    if (onUse) onUse();
  });

  // The function makes a new layout for the form asked for but places the same label and button in
  // it, so the pointers kept outside stay good in both forms.
  m_box = new BreakpointBox(
      kSplitWidth, customerDetailHeaderSplitKey(customer.id),
      customerDetailHeaderStackKey(customer.id),
      [name, use = m_use](bool wide) -> QLayout* {
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(8);
          // The stretch of 1 gives the name the spare width, which keeps the button at the end of
          // the line.
          row->addWidget(name, 1, Qt::AlignVCenter);
          row->addWidget(use, 0, Qt::AlignVCenter);
          return row;
        }
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(name);
        column->addWidget(use, 0, Qt::AlignLeft);
        return column;
      },
      this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_box);
}

// ---- Receipt row ----------------------------------------------------------

CustomerReceiptHistoryRow::CustomerReceiptHistoryRow(const Sale& sale, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("customerReceiptRow"));
  auto* id = new ElidedLabel(sale.id, AppTypography::style(TypeRole::labelLarge).withWeight(700));
  id->setObjectName(QStringLiteral("customerReceiptId"));
  auto* time = new ElidedLabel(
      saleLocalTimeText(sale),
      AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText));
  time->setObjectName(QStringLiteral("customerReceiptTime"));
  // The sign is dropped before formatting, so a total of -12.5 reads the same as 12.5.
  m_amount = new ElidedLabel(formatMoney(std::abs(sale.totalAmount)),
                             AppTypography::style(TypeRole::labelLarge).withWeight(700));
  m_amount->setObjectName(customerReceiptAmountKey(sale.id));
  // Maximum keeps the amount from growing beyond its own text, which leaves the spare width of the
  // wide form to the id and time.
  m_amount->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

  // The two texts are stacked in both forms; only the place of the amount differs. The amount
  // label is reused, so each branch sets its alignment again, or the one from the other form would
  // remain.
  m_box = new BreakpointBox(
      kSplitWidth, customerReceiptSplitKey(sale.id), customerReceiptStackKey(sale.id),
      [id, time, amount = m_amount](bool wide) -> QLayout* {
        auto* texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(2);
        texts->addWidget(id);
        texts->addWidget(time);
        if (wide) {
          amount->setAlignment(Qt::AlignRight);
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(10);
          row->addLayout(texts, 1);
          row->addWidget(amount, 0, Qt::AlignTop | Qt::AlignRight);
          return row;
        }
        amount->setAlignment(Qt::AlignLeft);
        texts->addWidget(amount, 0, Qt::AlignLeft);
        return texts;
      },
      this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 6, 0, 6);
  layout->addWidget(m_box);
}

// ---- Panel ----------------------------------------------------------------

CustomerDetailPanel::CustomerDetailPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("customers_management_detail_panel"));
  m_scroll = new QScrollArea;
  m_scroll->setObjectName(QStringLiteral("customerDetailScroll"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the size of the viewport. With the horizontal scroll bar off, long lines
  // have to fit the width, while height may still scroll.
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->viewport()->setAutoFillBackground(false);
  m_scroll->setFocusPolicy(Qt::NoFocus);
  auto* card = new SectionCard(m_scroll, customerDetailCardOptions(), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  // Runs last because build puts its content into m_scroll. The inputs are still at their defaults
  // here, so a new panel starts with the empty state.
  build();
}

// The comparison must come before the move, which overwrites the old inputs. onUse takes no part
// in it, since functions cannot be compared, but the new one is stored even when nothing is
// rebuilt, and the button finds it there.
void CustomerDetailPanel::refresh(CustomerDetailInputs inputs) {
  const bool same = m_built && inputs.customer == m_inputs.customer &&
                    inputs.isBusy == m_inputs.isBusy &&
                    sameCustomerReceipts(inputs.receipts, m_inputs.receipts);
  m_inputs = std::move(inputs);
  if (!same) build();
}

// Read back from the labels of the last build, so blank fields are absent and the list is empty
// while no customer is shown.
QStringList CustomerDetailPanel::contactLines() const {
  QStringList lines;
  for (const ElidedLabel* label : m_contacts) lines << label->text();
  return lines;
}

// Replaces the whole content from m_inputs. The member pointers are cleared first because they
// refer to widgets of the old content, and each branch sets only those it creates: without a
// customer, header() stays null and the contact and receipt lists stay empty.
void CustomerDetailPanel::build() {
  m_built = true;
  m_empty = nullptr;
  m_header = nullptr;
  m_contacts.clear();
  m_rows.clear();
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("customerDetailContent"));
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  if (!m_inputs.customer) {
    m_empty = new EmptyState(QStringLiteral("manage_search"), QStringLiteral("Select a customer"),
                             QStringLiteral("Contact details and linked receipt history appear "
                                            "here."),
                             content);
    m_empty->setObjectName(QStringLiteral("customerDetailEmptyState"));
    column->addWidget(m_empty, 1);
  } else {
    const Customer customer = *m_inputs.customer;
    // The callback holds its own copy of the customer but looks up m_inputs.onUse at the press, so
    // a refresh that changed only the callback takes effect without a rebuild.
    m_header = new CustomerDetailHeader(
        customer, !m_inputs.isBusy,
        [this, customer] {
          if (m_inputs.onUse) m_inputs.onUse(customer);
        },
        content);
    column->addWidget(m_header);
    // Phone, email and address in this order. The pointers refer to the local copy above, which
    // outlives the loop. Blank fields take no line; others are shown as stored, without trimming.
    for (const std::optional<QString>* field :
         {&customer.phone, &customer.email, &customer.address}) {
      if (customerDetailIsBlank(*field)) continue;
      auto* line = new ElidedLabel(
          **field, AppTypography::style(TypeRole::bodyMedium).withColor(AppColors::strongSecondaryText),
          content);
      line->setObjectName(QStringLiteral("customerDetailContactLine"));
      m_contacts << line;
      column->addWidget(line);
    }
    column->addSpacing(8);
    auto* heading = new ElidedLabel(QStringLiteral("Linked receipt history"),
                                    AppTypography::style(TypeRole::titleSmall), content);
    heading->setObjectName(QStringLiteral("customerReceiptHeading"));
    column->addWidget(heading);
    if (m_inputs.receipts.empty()) {
      auto* none = new ElidedLabel(
          QStringLiteral("No linked receipts yet."),
          AppTypography::style(TypeRole::bodyMedium).withColor(AppColors::mutedText), content);
      none->setObjectName(QStringLiteral("customerNoReceipts"));
      none->setAlignment(Qt::AlignHCenter);
      column->addSpacing(10);
      column->addWidget(none);
    } else {
      auto* rows = new QVBoxLayout;
      rows->setContentsMargins(0, 0, 0, 0);
      rows->setSpacing(0);
      for (std::size_t i = 0; i < m_inputs.receipts.size(); ++i) {
        // Dividers stand only between rows: three receipts get two, a single one gets none.
        if (i > 0) rows->addWidget(customerReceiptDivider(content));
        auto* row = new CustomerReceiptHistoryRow(m_inputs.receipts[i], content);
        m_rows << row;
        rows->addWidget(row);
      }
      column->addLayout(rows);
    }
    // Takes up the height left over, so that short content stays at the top of the panel.
    column->addStretch(1);
  }
  // The old content goes with the scroll area's widget.
  m_scroll->setWidget(content);
  // The scroll area paints what it is given; the card shows through.
  content->setAutoFillBackground(false);
  m_content = content;
}

}  // namespace velmorant
