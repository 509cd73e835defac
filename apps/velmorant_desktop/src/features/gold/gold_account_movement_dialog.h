#pragma once

// "Record payment": one money movement on a gold customer's or supplier's
// account (a payment, a debit or a balance correction). The payments tab
// opens it in three configurations: the customer types, the supplier types,
// or all six. The party lists and payment modes are read once, when it
// opens. A saved movement leaves the party's stored balance as it was;
// picking a party fills "Opening balance" with the party's current balance
// (the balance after its latest trade, payment or debit, read when it is
// picked), which stays editable like the code and the name.

#include "features/gold/gold_form_kit.h"

#include "gold_domain/payments/gold_account_movement_type.h"
#include "providers/gold/gold_account_movement_label.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class QPushButton;

namespace velmorant {

class OutlinedDropDown;
class VelmorantController;
class VelmorantNavigationPage;
struct GoldCustomerLocalRecord;
struct GoldSupplierLocalRecord;

bool goldAccountMovementIsCustomerSide(GoldAccountMovementType type);

// The texts of the form rows the checks read.
struct GoldAccountMovementTexts {
  QString partyCode;
  QString partyName;
  QString amount;
  QString transferAmount;
  QString openingBalance;
  QString balanceAfterCorrection;
  QString date;
  QString paymentMethod;
  QString goldGrams;
  QString goldVolume;
};

// The form's messages in check order (empty when it passes).
QStringList validateRequiredGoldAccountMovementFields(GoldAccountMovementType type,
                                                      const GoldAccountMovementTexts& texts);

class GoldAccountMovementDialog : public GoldDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "gold_payment_debit_transaction_compact_dialog";
  static constexpr int kMaxWidth = 920;

  GoldAccountMovementDialog(VelmorantNavigationPage& page,
                            const QList<GoldAccountMovementType>& allowedTypes,
                            GoldAccountMovementType initialType, QWidget* parent = nullptr);
  ~GoldAccountMovementDialog() override;

  GoldAccountMovementType currentType() const { return m_type; }
  const QList<GoldAccountMovementType>& allowedTypes() const { return m_allowed; }
  // The picked party's record id, empty for none.
  const QString& selectedPartyId() const { return m_partyId; }

  OutlinedDropDown* typeDropDown() const { return m_typeDrop; }
  OutlinedDropDown* partyDropDown() const { return m_partyDrop; }
  GoldTextField* partyCodeField() const { return m_code; }
  GoldTextField* partyNameField() const { return m_name; }
  GoldTextField* amountField() const { return m_amount; }
  GoldTextField* transferField() const { return m_transfer; }
  GoldTextField* openingBalanceField() const { return m_opening; }
  GoldTextField* balanceAfterField() const { return m_balanceAfter; }
  GoldTextField* dateField() const { return m_date; }
  GoldPaymentModeDropdown* paymentModeDropdown() const { return m_mode; }
  GoldTextField* chequeField() const { return m_cheque; }
  GoldTextField* recipientField() const { return m_recipient; }
  GoldTextField* noteField() const { return m_note; }
  GoldTextField* referenceField() const { return m_reference; }
  GoldTextField* goldGramsField() const { return m_grams; }
  GoldTextField* goldVolumeField() const { return m_volume; }
  QPushButton* saveButton() const { return m_save; }
  // The labels of the badges under the form.
  QStringList badgeLabels() const;

  GoldAccountMovementTexts texts() const;

 private:
  void onTypeChosen(int index);
  void onPartyChosen(int index);
  void fillPartyList();
  void applySide();
  void save();

  VelmorantNavigationPage& m_page;
  VelmorantController& m_controller;
  QList<GoldAccountMovementType> m_allowed;
  GoldAccountMovementType m_type;
  QString m_partyId;
  std::vector<GoldCustomerLocalRecord> m_customers;
  std::vector<GoldSupplierLocalRecord> m_suppliers;

  OutlinedDropDown* m_typeDrop = nullptr;
  QWidget* m_partyBox = nullptr;
  OutlinedDropDown* m_partyDrop = nullptr;
  GoldTextField* m_code = nullptr;
  GoldTextField* m_name = nullptr;
  GoldTextField* m_amount = nullptr;
  GoldTextField* m_transfer = nullptr;
  GoldTextField* m_opening = nullptr;
  GoldTextField* m_balanceAfter = nullptr;
  GoldTextField* m_date = nullptr;
  GoldPaymentModeDropdown* m_mode = nullptr;
  GoldTextField* m_cheque = nullptr;
  GoldTextField* m_recipient = nullptr;
  GoldTextField* m_note = nullptr;
  GoldTextField* m_reference = nullptr;
  GoldTextField* m_grams = nullptr;
  GoldTextField* m_volume = nullptr;
  QWidget* m_badges = nullptr;
  QPushButton* m_save = nullptr;
};

// All six types in their order; the customer types; the supplier types.
QList<GoldAccountMovementType> allGoldAccountMovementTypes();
QList<GoldAccountMovementType> customerGoldAccountMovementTypes();
QList<GoldAccountMovementType> supplierGoldAccountMovementTypes();

// Opens "Record payment" over the page with the allowed types (never empty:
// an empty list means all six) and the type it starts on (the first
// allowed one when it is not among them).
GoldAccountMovementDialog* openGoldAccountMovementDialog(
    VelmorantNavigationPage& page,
    const QList<GoldAccountMovementType>& allowedTypes = allGoldAccountMovementTypes(),
    GoldAccountMovementType initialType = GoldAccountMovementType::customerPayment);

}  // namespace velmorant
