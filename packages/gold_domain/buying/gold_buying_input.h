#pragma once

#include "gold_domain/buying/gold_buying_transaction_type.h"
#include "gold_domain/calculation/gold_calculation_input.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace velmorant {

// What the Buy Gold form collects for one buy, checked when the value is
// built. Texts are stored trimmed; blank optional texts become none. The
// first failing check is raised as an ArgumentError naming the field.
class GoldBuyingInput {
 public:
  // The values as collected. Build with designated initialisers; the two
  // source codes may be left at their default of 3.
  struct Fields {
    GoldBuyingTransactionType transactionType = GoldBuyingTransactionType::customerGold;
    QString legacyPartyCode;   // the customer's code: required, at most 20
    QString partyDisplayName;  // required, at most 50
    double grossWeightGrams = 0;
    double particleCount = 0;
    double waterDeduction = 0;
    double buyRate = 0;  // price of one pound of 23-carat gold
    double transferOrPaymentAmount = 0;
    QString transactionAtText;                          // required date/time text, at most 40
    QString legacyReceiptRefNo;                         // required, at most 80
    double openingCustomerBalance = 0;                  // finite, may be negative
    QString paymentMode;                                // required, at most 30
    std::optional<QString> chequeNo = std::nullopt;     // at most 20
    std::optional<QString> recipient = std::nullopt;    // at most 50
    std::optional<QString> description = std::nullopt;  // at most 80
    // Carried as given into the customer ledger maps; finite.
    double goldGramsSnapshot = 0;
    double goldVolumeSnapshot = 0;
    std::int64_t legacySourceCode = 3;        // -32768..32767
    std::int64_t legacyProfitSourceCode = 3;  // -32768..32767

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  // Checks in this order: party code and name, the date/time text, receipt
  // reference and payment mode, the optional texts, the opening balance and
  // the two snapshots, the two source codes, then the calculation input
  // (whose rate is named "rateAt23Carat").
  explicit GoldBuyingInput(const Fields& fields);

  const Fields& values() const noexcept { return m_fields; }

  GoldBuyingTransactionType transactionType() const noexcept { return m_fields.transactionType; }
  const QString& legacyPartyCode() const noexcept { return m_fields.legacyPartyCode; }
  const QString& partyDisplayName() const noexcept { return m_fields.partyDisplayName; }
  double grossWeightGrams() const noexcept { return m_fields.grossWeightGrams; }
  double particleCount() const noexcept { return m_fields.particleCount; }
  double waterDeduction() const noexcept { return m_fields.waterDeduction; }
  double buyRate() const noexcept { return m_fields.buyRate; }
  double transferOrPaymentAmount() const noexcept { return m_fields.transferOrPaymentAmount; }
  const QString& transactionAtText() const noexcept { return m_fields.transactionAtText; }
  const QString& legacyReceiptRefNo() const noexcept { return m_fields.legacyReceiptRefNo; }
  double openingCustomerBalance() const noexcept { return m_fields.openingCustomerBalance; }
  const QString& paymentMode() const noexcept { return m_fields.paymentMode; }
  const std::optional<QString>& chequeNo() const noexcept { return m_fields.chequeNo; }
  const std::optional<QString>& recipient() const noexcept { return m_fields.recipient; }
  const std::optional<QString>& description() const noexcept { return m_fields.description; }
  double goldGramsSnapshot() const noexcept { return m_fields.goldGramsSnapshot; }
  double goldVolumeSnapshot() const noexcept { return m_fields.goldVolumeSnapshot; }
  std::int64_t legacySourceCode() const noexcept { return m_fields.legacySourceCode; }
  std::int64_t legacyProfitSourceCode() const noexcept { return m_fields.legacyProfitSourceCode; }

  const GoldBuyingTransactionTypeFields& typeFields() const {
    return goldBuyingTransactionTypeFields(m_fields.transactionType);
  }

  // The kernel input: the type's flow, the buy rate as the rate at 23 carat.
  GoldCalculationInput toCalculationInput() const;

  // The input contract map (23 camelCase entries), stored as the "input" of
  // the persisted draft. The result is a JsonMap (core_domain/json_map.h).
  nlohmann::ordered_json toInputContractMap() const;

  friend bool operator==(const GoldBuyingInput&, const GoldBuyingInput&) = default;

 private:
  Fields m_fields;
};

}  // namespace velmorant
