#pragma once

#include "core_domain/json_map_fwd.h"
#include "gold_domain/payments/gold_account_movement_type.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmorant {

// What the payments forms collect for one payment or debit. Checked when
// built, in the order of Fields; the first failure is raised as an
// ArgumentError naming the field. Texts are stored trimmed and blank optional
// texts become none.
class GoldAccountMovementInput {
 public:
  struct Fields {
    GoldAccountMovementType movementType = GoldAccountMovementType::customerPayment;
    QString legacyPartyCode;                   // required, at most 20
    QString partyDisplayName;                  // required, at most 50
    QString movementAtText;                    // required date/time text
    QString paymentMode;                       // required, at most 30
    std::optional<QString> chequeNo;           // at most 80
    std::optional<QString> recipient;          // at most 50
    std::optional<QString> description;        // at most 80
    std::optional<QString> legacyReferenceNo;  // at most 20
    double movementAmount = 0;                 // finite, not negative
    double transferAmount = 0;                 // finite; never enters the balance
    double openingBalance = 0;                 // finite
    // Required when the type requires it ("is required for
    // <type name>", e.g. "is required for customerCreditEditOrDebitEdit");
    // finite when given.
    std::optional<double> explicitBalanceAfter;
    std::optional<double> goldGramsSnapshot;   // finite when given
    std::optional<double> goldVolumeSnapshot;  // finite when given
    // -32768..32767 when given; the legacy SRC to write instead of the type's.
    std::optional<std::int64_t> legacySourceCodeOverride;

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit GoldAccountMovementInput(const Fields& fields);

  const Fields& values() const noexcept { return m_fields; }

  GoldAccountMovementType movementType() const noexcept { return m_fields.movementType; }
  const GoldAccountMovementTypeFields& typeFields() const {
    return goldAccountMovementTypeFields(m_fields.movementType);
  }
  const QString& legacyPartyCode() const noexcept { return m_fields.legacyPartyCode; }
  const QString& partyDisplayName() const noexcept { return m_fields.partyDisplayName; }
  const QString& movementAtText() const noexcept { return m_fields.movementAtText; }
  const QString& paymentMode() const noexcept { return m_fields.paymentMode; }
  const std::optional<QString>& chequeNo() const noexcept { return m_fields.chequeNo; }
  const std::optional<QString>& recipient() const noexcept { return m_fields.recipient; }
  const std::optional<QString>& description() const noexcept { return m_fields.description; }
  const std::optional<QString>& legacyReferenceNo() const noexcept {
    return m_fields.legacyReferenceNo;
  }
  double movementAmount() const noexcept { return m_fields.movementAmount; }
  double transferAmount() const noexcept { return m_fields.transferAmount; }
  double openingBalance() const noexcept { return m_fields.openingBalance; }
  std::optional<double> explicitBalanceAfter() const noexcept {
    return m_fields.explicitBalanceAfter;
  }
  std::optional<double> goldGramsSnapshot() const noexcept { return m_fields.goldGramsSnapshot; }
  std::optional<double> goldVolumeSnapshot() const noexcept { return m_fields.goldVolumeSnapshot; }
  std::optional<std::int64_t> legacySourceCodeOverride() const noexcept {
    return m_fields.legacySourceCodeOverride;
  }

  // The override when given, else the type's legacy source code.
  std::int64_t effectiveLegacySourceCode() const;

  // 23 entries, camelCase keys: the type's constants, then the fields, with
  // legacySourceCode the effective code; absent values are null.
  JsonMap toInputContractMap() const;

  friend bool operator==(const GoldAccountMovementInput&,
                         const GoldAccountMovementInput&) = default;

 private:
  Fields m_fields;
};

}  // namespace velmorant
