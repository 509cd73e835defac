#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace velmorant {

// What just happened at the counter.
enum class CashierSellFlowCueType {
  ready,
  scanIgnored,
  scanNotFound,
  itemAdded,
  checkoutStarted,
  checkoutCompleted,
  checkoutFailed,
  // The disk failed while the sale was being saved: it may be in the file.
  checkoutOutcomeUnknown,
  receiptPrintSucceeded,
  receiptPrintFailed,
  receiptReprintSucceeded,
  receiptReprintFailed,
};

inline constexpr std::array<CashierSellFlowCueType, 12> kCashierSellFlowCueTypes{
    CashierSellFlowCueType::ready,
    CashierSellFlowCueType::scanIgnored,
    CashierSellFlowCueType::scanNotFound,
    CashierSellFlowCueType::itemAdded,
    CashierSellFlowCueType::checkoutStarted,
    CashierSellFlowCueType::checkoutCompleted,
    CashierSellFlowCueType::checkoutFailed,
    CashierSellFlowCueType::checkoutOutcomeUnknown,
    CashierSellFlowCueType::receiptPrintSucceeded,
    CashierSellFlowCueType::receiptPrintFailed,
    CashierSellFlowCueType::receiptReprintSucceeded,
    CashierSellFlowCueType::receiptReprintFailed,
};

// The value name ("scanIgnored").
QString cashierSellFlowCueTypeName(CashierSellFlowCueType type);
// "CashierSellFlowCueType.scanIgnored".
QString cashierSellFlowCueTypeText(CashierSellFlowCueType type);
// True for the events the cashier has to look at: a scan ignored or not
// found, a failed checkout or one whose outcome is unknown, a failed print
// or reprint.
bool needsOperatorAttention(CashierSellFlowCueType type);

// The counter's last event and what it concerned. The controller holds one
// and replaces it with every event; it starts as ready().
struct CashierSellFlowCue {
  CashierSellFlowCueType type = CashierSellFlowCueType::ready;
  QString message = QStringLiteral("Ready");
  std::optional<QString> productId{};
  std::optional<QString> barcode{};
  std::optional<std::int64_t> quantity{};
  std::optional<QString> saleId{};
  std::optional<double> amount{};
  std::optional<QString> paymentMethodName{};  // a PaymentMethod's value name

  static CashierSellFlowCue ready() { return {}; }
  bool needsOperatorAttention() const { return velmorant::needsOperatorAttention(type); }

  friend bool operator==(const CashierSellFlowCue&, const CashierSellFlowCue&) = default;
};

}  // namespace velmorant
