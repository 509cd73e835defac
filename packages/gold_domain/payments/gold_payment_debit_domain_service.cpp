/*
 * Works out a party's balance after a payment or debit and wraps it in a draft with the input. The
 * type's balance operation and party kind pick the balance rule, which yields the result as text.
 * The number in the draft is then parsed from that text.
 */
#include "gold_domain/payments/gold_payment_debit_domain_service.h"

#include "core_domain/errors.h"
#include "core_domain/number_text.h"
#include "gold_domain/party/gold_customer_balance_rules.h"
#include "gold_domain/party/gold_supplier_balance_rules.h"

namespace velmorant {

namespace {

using Kind = GoldAccountMovementPartyKind;

// The exact balance after as fixed text with 4 decimals.
QString balanceAfterText(const GoldAccountMovementInput& input) {
  const GoldAccountMovementTypeFields& type = input.typeFields();
  const bool customer = type.partyKind == Kind::customer;
  const double opening = input.openingBalance();
  const double amount = input.movementAmount();
  switch (type.balanceOperation) {
    // With an opening balance of 100 and an amount of 30, this gives 70.0000.
    case GoldAccountBalanceOperation::subtractAmount:
      return customer
                 ? GoldCustomerBalanceRules::applyPaymentSrc1(opening, amount).balanceAfterText
                 : GoldSupplierBalanceRules::applyPaymentSrc2(opening, amount).result.display();
    // The debit rules take the amount first, whereas the payment rules take the opening balance
    // first. Both arguments are doubles, so a swap would compile unnoticed.
    case GoldAccountBalanceOperation::addAmount:
      return customer ? GoldCustomerBalanceRules::applyDebitSrc3(amount, opening).balanceAfterText
                      : GoldSupplierBalanceRules::applyDebitSrc4(amount, opening).result.display();
    case GoldAccountBalanceOperation::explicitBalanceAfter:
      break;
  }
  const std::optional<double> stated = input.explicitBalanceAfter();
  // Tests for presence, not for zero: a stated balance of 0 is accepted.
  if (!stated) {
    throw StateError(QStringLiteral("explicitBalanceAfter is required for ") +
                     goldAccountMovementTypeName(input.movementType()));
  }
  // Only a customer type states its balance after; a supplier one would take
  // the stated value the same way.
  return GoldCustomerBalanceRules::applyEditExplicitBalanceAfter(*stated, opening).balanceAfterText;
}

}  // namespace

GoldAccountMovementDraft GoldPaymentDebitDomainService::prepare(
    const GoldAccountMovementInput& input) {
  QString text = balanceAfterText(input);
  // Parsing the text keeps the number in step with the 4 decimals shown. It must happen before the
  // text is moved into the draft.
  const double balanceAfter = parseDoubleText(text);
  return GoldAccountMovementDraft(input, balanceAfter, std::move(text));
}

}  // namespace velmorant
