#pragma once

// The "Buy Gold" dialog: one purchase of gold from a customer. "Check
// amount" prices the form through the buying rules and shows the figures;
// "Save purchase" stores it through the controller, only while the fields
// still hold what was checked. A purchase is not checked against stock or
// capital.
//
// The rules of the form are pure functions of its texts: the form checks,
// the signature a preview is compared by, the draft the check prices and
// the form the save hands the controller.

#include "features/gold/gold_trade_dialog.h"

#include "data_local/gold/gold_master_local_records.h"
#include "gold_domain/buying/gold_buying_transaction_draft.h"
#include "gold_domain/buying/gold_buying_transaction_type.h"
#include "providers/gold/gold_operation_forms.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velmorant {

class GoldPaymentModeDropdown;
class GoldTextField;
class OutlinedDropDown;

// The sixteen texts of the form, as typed.
struct GoldBuyingFieldTexts {
  QString customerCode{};
  QString customerName{};
  QString weightGrams{};
  QString particles = QStringLiteral("0");
  QString waterDeduction{};
  QString buyRate{};
  QString amountPaid = QStringLiteral("0");
  QString date{};
  QString receiptNumber{};
  QString openingBalance = QStringLiteral("0");
  QString paymentMethod = QStringLiteral("CASH");
  QString chequeNo{};
  QString recipient{};
  QString note{};
  QString goldGrams = QStringLiteral("0");
  QString goldVolume = QStringLiteral("0");

  friend bool operator==(const GoldBuyingFieldTexts&, const GoldBuyingFieldTexts&) = default;
};

// "Customer gold purchase", "Ordinary customer gold purchase".
QString goldBuyingTypeLabel(GoldBuyingTransactionType type);

// The form's messages in the order of the form (empty: it passes).
QStringList validateRequiredGoldBuyingFields(const GoldBuyingFieldTexts& texts);
// The type's name and the sixteen texts, each trimmed with inner runs of
// white space made one space, joined with "||".
QString goldBuyingInputSignature(GoldBuyingTransactionType type, const GoldBuyingFieldTexts& texts);
// The draft the check prices; fails with the first failing step's error
// (a number that cannot be read, the input's rules, the kernel's).
GoldBuyingTransactionDraft buildGoldBuyingPreviewDraft(GoldBuyingTransactionType type,
                                                       const GoldBuyingFieldTexts& texts);
// What the save hands the controller: the texts as typed, the numbers read
// again (a blank optional one as 0), the three free texts trimmed or none.
GoldBuyingTransactionForm goldBuyingSaveForm(GoldBuyingTransactionType type,
                                             const GoldBuyingFieldTexts& texts);

class GoldBuyingDialog : public GoldTradeDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "gold_buying_transaction_compact_dialog";

  // Reads the customers and the payment methods of the controller once.
  explicit GoldBuyingDialog(VelmorantNavigationPage& page);

  GoldBuyingTransactionType purchaseType() const { return m_type; }
  GoldBuyingFieldTexts texts() const;

  OutlinedDropDown* typeDropDown() const { return m_typeDropDown; }
  OutlinedDropDown* customerDropDown() const { return m_customerDropDown; }
  GoldPaymentModeDropdown* paymentMode() const { return m_payment; }
  // The field labelled `label` ("Customer code *"), or null.
  GoldTextField* field(const QString& label) const;

 protected:
  QString currentSignature() const override;
  QStringList formMessages() const override;
  GoldTradeCheckOutcome runCheck() override;
  std::optional<QString> saveThroughController() override;

 private:
  void pickCustomer(int index);

  std::vector<GoldCustomerLocalRecord> m_customers;
  GoldBuyingTransactionType m_type = GoldBuyingTransactionType::customerGold;
  std::optional<QString> m_selectedCustomer;
  OutlinedDropDown* m_typeDropDown = nullptr;
  OutlinedDropDown* m_customerDropDown = nullptr;
  GoldPaymentModeDropdown* m_payment = nullptr;
  QList<GoldTextField*> m_fields;
};

}  // namespace velmorant
