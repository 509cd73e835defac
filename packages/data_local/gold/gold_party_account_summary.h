#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmorant {

// The account of one gold customer or supplier: its master's legacy figures,
// its current balance and the totals of its trade and its payments and
// debits. Made by GoldPartyAccountSummaryService; the customer and supplier
// balances report totals, sorts and prints them with the helpers below.
struct GoldPartyAccountSummary {
  // The master's legacy customer or supplier code and display name.
  QString legacyPartyCode{};
  QString displayName{};
  // The master's legacy balance amount (0 when it has none).
  double openingBalance = 0;
  // The balance after the party's latest dated event (its buy or sale, or
  // its payment or debit; of a trade and a payment or debit of the same
  // date, the one recorded later); without any event the master's legacy
  // balance amount, else 0.
  double currentBalance = 0;
  double legacyDebitAmount = 0;
  double legacyCreditAmount = 0;
  // Buys of a customer, sales of a supplier.
  std::int64_t transactionCount = 0;
  // Movement amounts of the payments (the balance goes down by the amount)
  // and of the debits (it goes up); a credit or debit edit that states its
  // balance is in neither. Exact sums rounded to a double once: shown with
  // figureText.
  double paymentTotal = 0;
  double debitTotal = 0;
  // The date text of the latest event, as stored; none without an event.
  std::optional<QString> latestEventAt{};

  friend bool operator==(const GoldPartyAccountSummary&, const GoldPartyAccountSummary&) = default;
};

namespace gold_party_summary {

// Exact sums of the parties' figures, each as its shortest decimal text,
// rounded to a double once (goldExactTotal); show them with figureText.
double sumLegacyCredit(const std::vector<GoldPartyAccountSummary>& summaries);
double sumLegacyDebit(const std::vector<GoldPartyAccountSummary>& summaries);
double sumPayment(const std::vector<GoldPartyAccountSummary>& summaries);
double sumDebit(const std::vector<GoldPartyAccountSummary>& summaries);
double sumCurrentBalance(const std::vector<GoldPartyAccountSummary>& summaries);

// The list order: display names lower-cased, then legacy codes lower-cased,
// by UTF-16 code units. Negative when `a` comes first.
int compareByName(const GoldPartyAccountSummary& a, const GoldPartyAccountSummary& b);
// The balances report's order: the larger absolute current balance first
// (-500 before 20), equal ones by compareByName.
int compareByBalanceThenName(const GoldPartyAccountSummary& a, const GoldPartyAccountSummary& b);
// Stable sorts by those orders.
void sortByName(std::vector<GoldPartyAccountSummary>& summaries);
void sortByBalanceThenName(std::vector<GoldPartyAccountSummary>& summaries);

}  // namespace gold_party_summary

}  // namespace velmorant
