/*
 * Adds up one figure over a list of party summaries and puts such lists in name or balance order.
 * The totals share one template that gathers the chosen figure of each party and hands the whole
 * list over at once, so no rounding builds up from party to party. The balance order falls back on
 * the name order, and both sorts turn their comparer into a less-than test.
 */
#include "data_local/gold/gold_party_account_summary.h"

#include "data_local/gold/gold_exact_amount.h"

#include <algorithm>
#include <cmath>

namespace velmorant::gold_party_summary {

namespace {

// The exact sum of the parties' figures (goldExactTotal), rounded once.
template <typename ValueOf>
double sum(const std::vector<GoldPartyAccountSummary>& summaries, ValueOf valueOf) {
  std::vector<double> amounts;
  amounts.reserve(summaries.size());
  for (const GoldPartyAccountSummary& summary : summaries) amounts.push_back(valueOf(summary));
  return goldExactTotal(amounts);
}

// Qt promises only the sign of a comparison, not its size, so a -7 becomes -1 here.
int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

}  // namespace

double sumLegacyCredit(const std::vector<GoldPartyAccountSummary>& summaries) {
  return sum(summaries, [](const auto& s) { return s.legacyCreditAmount; });
}

double sumLegacyDebit(const std::vector<GoldPartyAccountSummary>& summaries) {
  return sum(summaries, [](const auto& s) { return s.legacyDebitAmount; });
}

double sumPayment(const std::vector<GoldPartyAccountSummary>& summaries) {
  return sum(summaries, [](const auto& s) { return s.paymentTotal; });
}

double sumDebit(const std::vector<GoldPartyAccountSummary>& summaries) {
  return sum(summaries, [](const auto& s) { return s.debitTotal; });
}

double sumCurrentBalance(const std::vector<GoldPartyAccountSummary>& summaries) {
  return sum(summaries, [](const auto& s) { return s.currentBalance; });
}

int compareByName(const GoldPartyAccountSummary& a, const GoldPartyAccountSummary& b) {
  const int byName =
      QString::compare(a.displayName.toLower(), b.displayName.toLower(), Qt::CaseSensitive);
  if (byName != 0) return sign(byName);
  return sign(QString::compare(a.legacyPartyCode.toLower(), b.legacyPartyCode.toLower(),
                               Qt::CaseSensitive));
}

int compareByBalanceThenName(const GoldPartyAccountSummary& a, const GoldPartyAccountSummary& b) {
  // -500 and 500 tie here and go on to the names.
  const double first = std::fabs(a.currentBalance);
  const double second = std::fabs(b.currentBalance);
  if (first != second) return first > second ? -1 : 1;
  return compareByName(a, b);
}

void sortByName(std::vector<GoldPartyAccountSummary>& summaries) {
  // Parties equal in lower-cased name and code keep the order they came in; testing for < 0 makes
  // equal ones false both ways, which the sort requires.
  std::stable_sort(summaries.begin(), summaries.end(),
                   [](const auto& a, const auto& b) { return compareByName(a, b) < 0; });
}

void sortByBalanceThenName(std::vector<GoldPartyAccountSummary>& summaries) {
  std::stable_sort(summaries.begin(), summaries.end(),
                   [](const auto& a, const auto& b) { return compareByBalanceThenName(a, b) < 0; });
}

}  // namespace velmorant::gold_party_summary
