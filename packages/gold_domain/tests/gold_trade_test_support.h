#pragma once

// Shared helpers of the gold domain tests: standard buy and sell inputs, an
// ordered, key-by-key check of a contract map and the shown text of a raised
// error.

#include "gold_domain/buying/gold_buying_input.h"
#include "gold_domain/selling/gold_selling_input.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velmorant::testing {

// A buy of the given figures with plain texts and no optional texts.
inline GoldBuyingInput::Fields buyFields(GoldBuyingTransactionType type, double gross, double water,
                                         double rate, double particles, double transfer,
                                         double opening) {
  return GoldBuyingInput::Fields{.transactionType = type,
                                 .legacyPartyCode = QStringLiteral("C-001"),
                                 .partyDisplayName = QStringLiteral("Ama Mensah"),
                                 .grossWeightGrams = gross,
                                 .particleCount = particles,
                                 .waterDeduction = water,
                                 .buyRate = rate,
                                 .transferOrPaymentAmount = transfer,
                                 .transactionAtText = QStringLiteral("2024-03-05T10:15:00.000Z"),
                                 .legacyReceiptRefNo = QStringLiteral("R-1001"),
                                 .openingCustomerBalance = opening,
                                 .paymentMode = QStringLiteral("Cash")};
}

// A sale of the given figures with plain texts and no optional values.
inline GoldSellingInput::Fields sellFields(GoldSellingTransactionType type, double gross,
                                           double water, double rate, double transfer,
                                           double opening) {
  return GoldSellingInput::Fields{.transactionType = type,
                                  .legacySupplierCode = QStringLiteral("S-010"),
                                  .partyDisplayName = QStringLiteral("Kofi Boateng"),
                                  .grossWeightGrams = gross,
                                  .waterDeduction = water,
                                  .sellRate = rate,
                                  .transferOrPaymentAmount = transfer,
                                  .transactionAtText = QStringLiteral("2024-03-06 09:00:00"),
                                  .openingSupplierBalance = opening,
                                  .paymentMode = QStringLiteral("Cheque")};
}

using MapEntry = std::pair<std::string, JsonMap>;

// The map holds exactly these entries, in this order, each of the same JSON
// type (an integer is not a double) and value.
inline void expectEntries(const JsonMap& map, const std::vector<MapEntry>& expected) {
  ASSERT_TRUE(map.is_object()) << map.dump();
  EXPECT_EQ(map.size(), expected.size());
  auto it = map.begin();
  for (std::size_t i = 0; i < expected.size() && it != map.end(); ++i, ++it) {
    SCOPED_TRACE(::testing::Message() << "entry #" << i << " " << expected[i].first);
    EXPECT_EQ(it.key(), expected[i].first);
    EXPECT_EQ(it->type_name(), std::string(expected[i].second.type_name()));
    EXPECT_EQ(it->is_number_integer(), expected[i].second.is_number_integer());
    EXPECT_EQ(*it, expected[i].second) << it->dump() << " vs " << expected[i].second.dump();
  }
}

// The shown text of the error of kind E that `action` raises.
template <typename E>
QString shownError(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& error) {
    return error.displayText();
  } catch (const std::exception& other) {
    ADD_FAILURE() << "unexpected error kind: " << other.what();
    return {};
  }
  ADD_FAILURE() << "no error";
  return {};
}

// The shown text of the ArgumentError that `action` raises ("" when none).
inline QString argumentError(const std::function<void()>& action) {
  try {
    action();
  } catch (const ArgumentError& error) {
    return error.displayText();
  }
  return {};
}

}  // namespace velmorant::testing
