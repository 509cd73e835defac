#pragma once

#include "core_domain/sales/customer.h"
#include "core_domain/sales/sale.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velmorant {

class BreakpointBox;
class ElidedLabel;
class EmptyState;

// The keys of the detail header and of a receipt row (see
// customerRowKeyPart; a sale id without letters or digits gives "receipt").
QString customerDetailHeaderSplitKey(const QString& customerId);
QString customerDetailHeaderStackKey(const QString& customerId);
QString customerReceiptSplitKey(const QString& saleId);
QString customerReceiptStackKey(const QString& saleId);
QString customerReceiptAmountKey(const QString& saleId);

// The selected customer's name and the "Use customer in current sale" icon
// button; from 320 wide on one line, narrower the button under the name.
// The box's objectName is the key of its present form.
class CustomerDetailHeader : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSplitWidth = 320;

  CustomerDetailHeader(const Customer& customer, bool enabled, std::function<void()> onUse,
                       QWidget* parent = nullptr);

  BreakpointBox* box() const { return m_box; }
  QToolButton* useButton() const { return m_use; }

 private:
  BreakpointBox* m_box = nullptr;
  QToolButton* m_use = nullptr;
};

// One linked receipt: the sale id in bold over its local creation time, and
// the size of its total as money; from 320 wide the amount stands at the
// top end, narrower under the time at the start.
class CustomerReceiptHistoryRow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSplitWidth = 320;

  explicit CustomerReceiptHistoryRow(const Sale& sale, QWidget* parent = nullptr);

  BreakpointBox* box() const { return m_box; }
  ElidedLabel* amountLabel() const { return m_amount; }

 private:
  BreakpointBox* m_box = nullptr;
  ElidedLabel* m_amount = nullptr;
};

// What the detail panel shows.
struct CustomerDetailInputs {
  std::optional<Customer> customer{};
  // Newest first.
  std::vector<Sale> receipts{};
  bool isBusy = false;
  std::function<void(const Customer&)> onUse{};
};

// The detail panel ("customers_management_detail_panel"): "Select a
// customer" while none is shown; else the header, the contact lines, the
// heading "Linked receipt history" and the linked receipts (or "No linked
// receipts yet."), scrolling inside the panel.
class CustomerDetailPanel : public QWidget {
  Q_OBJECT

 public:
  explicit CustomerDetailPanel(QWidget* parent = nullptr);

  // Builds the panel again only when what it shows has changed.
  void refresh(CustomerDetailInputs inputs);

  bool showsEmptyState() const { return m_empty != nullptr; }
  CustomerDetailHeader* header() const { return m_header; }
  QList<CustomerReceiptHistoryRow*> receiptRows() const { return m_rows; }
  QStringList contactLines() const;
  QScrollArea* scrollArea() const { return m_scroll; }

  QSize sizeHint() const override { return {360, 360}; }
  QSize minimumSizeHint() const override { return {240, 120}; }

 private:
  void build();

  CustomerDetailInputs m_inputs;
  bool m_built = false;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_content = nullptr;
  EmptyState* m_empty = nullptr;
  CustomerDetailHeader* m_header = nullptr;
  QList<ElidedLabel*> m_contacts;
  QList<CustomerReceiptHistoryRow*> m_rows;
};

}  // namespace velmorant
