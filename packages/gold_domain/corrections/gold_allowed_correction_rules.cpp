/*
 * Decides a correction request through gates run in a fixed order: approval fields, business date,
 * forbidden actions, then the rule of the target kind. The first gate that fails returns at once,
 * so a request with several faults reports a single reason code. Refusals and approvals alike
 * carry a copy of the request, which the audit step later reads back for ids, action and date. The
 * change flags matter only for party master and cash targets.
 */
#include "gold_domain/corrections/gold_allowed_correction_rules.h"

#include "core_domain/text_utils.h"
#include "gold_domain/corrections/gold_business_date_text.h"

namespace velmorant {

namespace {

const char* const allowedMessage =
    "Allowed only as an audit-preserving correction under "
    "APPROVAL_REQUIRED_ORIGINAL_RECORD_PRESERVED_NO_PHYSICAL_DELETE.";

bool isAnyOf(GoldCorrectionActionKind action, GoldCorrectionActionKind first,
             GoldCorrectionActionKind second) {
  return action == first || action == second;
}

}  // namespace

GoldCorrectionDecision GoldAllowedCorrectionRules::evaluate(const GoldCorrectionRequest& request) {
  const auto allow = [&](const char* reasonCode) {
    return GoldCorrectionDecision(request, true, QString::fromUtf8(reasonCode),
                                  QString::fromUtf8(allowedMessage));
  };
  const auto deny = [&](const char* reasonCode, const char* message) {
    return GoldCorrectionDecision(request, false, QString::fromUtf8(reasonCode),
                                  QString::fromUtf8(message));
  };
  using Action = GoldCorrectionActionKind;
  using Target = GoldCorrectionTargetKind;
  const Action action = request.actionKind;

  if (!request.isApprovalComplete()) {
    return deny(
        "missing_or_invalid_approval_fields",
        "Correction requires non-empty ids, reason, date/timestamp and a distinct approver.");
  }
  // The date is trimmed for the check only; the decision keeps the request's text as given, so
  // later readers must trim it again.
  if (!isGoldBusinessDateText(trimText(request.businessDateText))) {
    return deny("invalid_business_date", "Correction business date must be YYYY-MM-DD.");
  }
  // Stands before the switch so that no target kind can let an overwrite or delete through,
  // whatever its own rule accepts.
  if (isUnsafeCorrectionAction(action)) {
    return deny(
        "unsafe_overwrite_or_delete_forbidden",
        "Physical delete and direct overwrite of original correction targets are forbidden.");
  }

  // There is no default label, so a compiler can warn when a new target kind is left out. A value
  // without a case would fall to the financial rule below.
  switch (request.targetKind) {
    case Target::partyMasterNonFinancial:
      // The flags are tested before the action: a nonFinancialMetadataEdit with changesCash set is
      // refused as financial, not accepted for its action.
      if (request.changesBalances || request.changesStock || request.changesCash ||
          request.changesCapital) {
        return deny("party_metadata_correction_must_be_non_financial",
                    "Party master metadata corrections must not change balances, stock, cash or "
                    "capital facts.");
      }
      if (action == Action::nonFinancialMetadataEdit)
        return allow("allowed_party_metadata_correction");
      return deny("party_metadata_requires_metadata_edit_action",
                  "Party master metadata correction requires nonFinancialMetadataEdit.");

    case Target::inventoryAdjustment:
      // An explicit audit adjustment is accepted for this target alone, while a superseding record
      // is not.
      if (isAnyOf(action, Action::explicitAuditAdjustment, Action::compensatingReversal)) {
        return allow("allowed_inventory_correction");
      }
      return deny(
          "inventory_requires_adjustment_or_reversal",
          "Inventory corrections require an explicit audit adjustment or compensating reversal.");

    case Target::cashDailyBalanceExposure:
      // The reverse of the party master rule: here a missing changesCash flag is the reason to
      // refuse.
      if (!request.changesCash) {
        return deny("cash_correction_must_touch_cash",
                    "Cash correction requests must explicitly identify cash exposure impact.");
      }
      if (isAnyOf(action, Action::supersedingRecord, Action::compensatingReversal)) {
        return allow("allowed_cash_exposure_correction");
      }
      return deny("cash_requires_supersede_or_reversal",
                  "Cash corrections require a superseding or compensating path.");

    // These six share the rule after the switch; returning from a case here instead would bypass
    // it.
    case Target::buyingTransaction:
    case Target::sellingTransaction:
    case Target::customerPaymentDebit:
    case Target::supplierPaymentDebit:
    case Target::expenseTransaction:
    case Target::capitalMovement:
      break;
  }
  if (isAnyOf(action, Action::supersedingRecord, Action::compensatingReversal)) {
    return allow("allowed_financial_correction");
  }
  return deny("financial_requires_supersede_or_reversal",
              "Financial corrections require a superseding record or compensating reversal.");
}

}  // namespace velmorant
