#pragma once

// The "Sell Gold" dialog: one sale of gold from the shop to a supplier.
// "Check sale amount" prices the form through the selling rules and checks
// the draft against the shop's observed stock and capital (the controller's
// check, which also sets its status and notifies, so the page behind
// refreshes while the dialog keeps its own state); "Save sale" stores it
// through the controller, only while the fields still hold what was
// checked and after checking stock and capital once more.
//
// The rules of the form are pure functions of its texts: the form checks,
// the signature a preview is compared by, the draft the check prices and
// the form the save hands the controller.

#include "features/gold/gold_trade_dialog.h"

#include "data_local/gold/gold_master_local_records.h"
#include "gold_domain/selling/gold_selling_transaction_draft.h"
#include "gold_domain/selling/gold_selling_transaction_type.h"
#include "providers/gold/gold_operation_forms.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velmorant {

class GoldPaymentModeDropdown;
class GoldTextField;
class OutlinedDropDown;

// The thirteen texts of the form, as typed.
struct GoldSellingFieldTexts {
  QString supplierCode{};
  QString supplierName{};
  QString weightGrams{};
  QString waterDeduction{};
  QString sellRate{};
  QString amountReceived = QStringLiteral("0");
  QString date{};
  QString openingBalance = QStringLiteral("0");
  QString paymentMethod = QStringLiteral("CASH");
  QString chequeNo{};
  QString recipient{};
  QString note{};
  QString originalBuyingCost{};

  friend bool operator==(const GoldSellingFieldTexts&, const GoldSellingFieldTexts&) = default;
};

// "Supplier gold sale", "Ordinary supplier gold sale".
QString goldSellingTypeLabel(GoldSellingTransactionType type);

// The form's messages in the order of the form (empty: it passes).
QStringList validateRequiredGoldSellingFields(const GoldSellingFieldTexts& texts);
// The type's name and the thirteen texts, each trimmed with inner runs of
// white space made one space, joined with "||".
QString goldSellingInputSignature(GoldSellingTransactionType type,
                                  const GoldSellingFieldTexts& texts);
// The draft the check prices; fails with the first failing step's error.
GoldSellingTransactionDraft buildGoldSellingPreviewDraft(GoldSellingTransactionType type,
                                                         const GoldSellingFieldTexts& texts);
// What the save hands the controller: the codes, name, date and payment
// method as typed, the figures of the draft's input, the three free texts
// trimmed or none.
GoldSellingTransactionForm goldSellingSaveForm(const GoldSellingTransactionDraft& draft,
                                               const GoldSellingFieldTexts& texts);

class GoldSellingDialog : public GoldTradeDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "gold_selling_transaction_compact_dialog";

  // Reads the suppliers and the payment methods of the controller once.
  explicit GoldSellingDialog(VelmorantNavigationPage& page);

  GoldSellingTransactionType saleType() const { return m_type; }
  GoldSellingFieldTexts texts() const;

  OutlinedDropDown* typeDropDown() const { return m_typeDropDown; }
  OutlinedDropDown* supplierDropDown() const { return m_supplierDropDown; }
  GoldPaymentModeDropdown* paymentMode() const { return m_payment; }
  // The field labelled `label` ("Supplier code *"), or null.
  GoldTextField* field(const QString& label) const;

 protected:
  QString currentSignature() const override;
  QStringList formMessages() const override;
  GoldTradeCheckOutcome runCheck() override;
  std::optional<QString> saveThroughController() override;

 private:
  void pickSupplier(int index);

  std::vector<GoldSupplierLocalRecord> m_suppliers;
  GoldSellingTransactionType m_type = GoldSellingTransactionType::supplierGold;
  std::optional<QString> m_selectedSupplier;
  OutlinedDropDown* m_typeDropDown = nullptr;
  OutlinedDropDown* m_supplierDropDown = nullptr;
  GoldPaymentModeDropdown* m_payment = nullptr;
  QList<GoldTextField*> m_fields;
};

}  // namespace velmorant
