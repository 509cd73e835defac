#pragma once

#include "gold_domain/calculation/gold_calculation_input.h"
#include "gold_domain/selling/gold_selling_transaction_type.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace velmorant {

// What the Sell Gold form collects for one sale, checked when the value is
// built. Texts are stored trimmed; blank optional texts become none. The
// first failing check is raised as an ArgumentError naming the field.
class GoldSellingInput {
 public:
  // The values as collected. Build with designated initialisers; the two
  // source codes may be left at their default of 4.
  struct Fields {
    GoldSellingTransactionType transactionType = GoldSellingTransactionType::supplierGold;
    QString legacySupplierCode;  // required, at most 20
    QString partyDisplayName;    // required, at most 50
    double grossWeightGrams = 0;
    double waterDeduction = 0;
    double sellRate = 0;  // price of one pound of 23-carat gold
    double transferOrPaymentAmount = 0;
    QString transactionAtText;                          // required date/time text, at most 40
    double openingSupplierBalance = 0;                  // finite, may be negative
    QString paymentMode;                                // required, at most 30
    std::optional<QString> chequeNo = std::nullopt;     // at most 80
    std::optional<QString> recipient = std::nullopt;    // at most 50
    std::optional<QString> description = std::nullopt;  // at most 80
    // What the sold gold cost when it was bought, when the caller knows it.
    std::optional<double> amountBoughtForProfit = std::nullopt;  // finite, not negative
    std::int64_t legacySourceCode = 4;                           // -32768..32767
    std::int64_t legacyProfitSourceCode = 4;                     // -32768..32767

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  // Checks in this order: supplier code and name, the date/time text, the
  // payment mode, the optional texts, the opening balance, the amount bought
  // for profit, the two source codes, then the calculation input (whose rate
  // is named "rateAt23Carat").
  explicit GoldSellingInput(const Fields& fields);

  const Fields& values() const noexcept { return m_fields; }

  GoldSellingTransactionType transactionType() const noexcept { return m_fields.transactionType; }
  const QString& legacySupplierCode() const noexcept { return m_fields.legacySupplierCode; }
  const QString& partyDisplayName() const noexcept { return m_fields.partyDisplayName; }
  double grossWeightGrams() const noexcept { return m_fields.grossWeightGrams; }
  double waterDeduction() const noexcept { return m_fields.waterDeduction; }
  double sellRate() const noexcept { return m_fields.sellRate; }
  double transferOrPaymentAmount() const noexcept { return m_fields.transferOrPaymentAmount; }
  const QString& transactionAtText() const noexcept { return m_fields.transactionAtText; }
  double openingSupplierBalance() const noexcept { return m_fields.openingSupplierBalance; }
  const QString& paymentMode() const noexcept { return m_fields.paymentMode; }
  const std::optional<QString>& chequeNo() const noexcept { return m_fields.chequeNo; }
  const std::optional<QString>& recipient() const noexcept { return m_fields.recipient; }
  const std::optional<QString>& description() const noexcept { return m_fields.description; }
  std::optional<double> amountBoughtForProfit() const noexcept {
    return m_fields.amountBoughtForProfit;
  }
  std::int64_t legacySourceCode() const noexcept { return m_fields.legacySourceCode; }
  std::int64_t legacyProfitSourceCode() const noexcept { return m_fields.legacyProfitSourceCode; }

  const GoldSellingTransactionTypeFields& typeFields() const {
    return goldSellingTransactionTypeFields(m_fields.transactionType);
  }

  // The kernel input: the type's flow, the sell rate as the rate at 23 carat,
  // no particles.
  GoldCalculationInput toCalculationInput() const;

  // The input contract map (23 camelCase entries), stored as the "input" of
  // the persisted draft. The result is a JsonMap (core_domain/json_map.h).
  nlohmann::ordered_json toInputContractMap() const;

  friend bool operator==(const GoldSellingInput&, const GoldSellingInput&) = default;

 private:
  Fields m_fields;
};

}  // namespace velmorant
