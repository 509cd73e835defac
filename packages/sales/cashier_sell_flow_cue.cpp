/*
 * Gives each cue type its text name and sorts the types into those that need the cashier's
 * attention and those that do not. The qualified text is built from the plain name, so a renamed
 * value changes both forms together.
 */
#include "sales/cashier_sell_flow_cue.h"

#include "core_domain/text_utils.h"

namespace velmorant {

QString cashierSellFlowCueTypeName(CashierSellFlowCueType type) {
  // There is no default case, so a compiler that checks enum switches can warn when a new type has
  // no name yet.
  switch (type) {
    case CashierSellFlowCueType::ready:
      return QStringLiteral("ready");
    case CashierSellFlowCueType::scanIgnored:
      return QStringLiteral("scanIgnored");
    case CashierSellFlowCueType::scanNotFound:
      return QStringLiteral("scanNotFound");
    case CashierSellFlowCueType::itemAdded:
      return QStringLiteral("itemAdded");
    case CashierSellFlowCueType::checkoutStarted:
      return QStringLiteral("checkoutStarted");
    case CashierSellFlowCueType::checkoutCompleted:
      return QStringLiteral("checkoutCompleted");
    case CashierSellFlowCueType::checkoutFailed:
      return QStringLiteral("checkoutFailed");
    case CashierSellFlowCueType::checkoutOutcomeUnknown:
      return QStringLiteral("checkoutOutcomeUnknown");
    case CashierSellFlowCueType::receiptPrintSucceeded:
      return QStringLiteral("receiptPrintSucceeded");
    case CashierSellFlowCueType::receiptPrintFailed:
      return QStringLiteral("receiptPrintFailed");
    case CashierSellFlowCueType::receiptReprintSucceeded:
      return QStringLiteral("receiptReprintSucceeded");
    case CashierSellFlowCueType::receiptReprintFailed:
      return QStringLiteral("receiptReprintFailed");
  }
  // Reached only for a value outside the listed enumerators, such as one cast from a bad integer.
  return QStringLiteral("ready");
}

QString cashierSellFlowCueTypeText(CashierSellFlowCueType type) {
  return enumValueText(u"CashierSellFlowCueType", cashierSellFlowCueTypeName(type));
}

bool needsOperatorAttention(CashierSellFlowCueType type) {
  switch (type) {
    case CashierSellFlowCueType::scanIgnored:
    case CashierSellFlowCueType::scanNotFound:
    case CashierSellFlowCueType::checkoutFailed:
    case CashierSellFlowCueType::checkoutOutcomeUnknown:
    case CashierSellFlowCueType::receiptPrintFailed:
    case CashierSellFlowCueType::receiptReprintFailed:
      return true;
    // A newly added type lands here and counts as needing no attention until it is listed above.
    default:
      return false;
  }
}

}  // namespace velmorant
