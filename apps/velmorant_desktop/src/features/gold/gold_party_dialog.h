#pragma once

// The customer and supplier dialogs of the gold page: one dialog for both
// kinds of party, which differ only in the texts and the one field of the
// kind table (goldPartyKind). "Add customer" opens it empty; a tile's
// "Edit" opens it with that tile's stored record, and its save always
// updates that record (by the id it was opened with), even when the code
// was changed in the form. The save goes through the controller's upsert;
// a refusal keeps the dialog open with everything typed.

#include "data_local/gold/gold_master_local_records.h"
#include "features/gold/gold_form_kit.h"

#include <QCheckBox>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QPushButton;

namespace velmorant {

class VelmorantController;
class VelmorantNavigationPage;

enum class GoldPartyKindId { customer, supplier };

// What differs between the customer and the supplier dialogs and tabs.
struct GoldPartyKind {
  GoldPartyKindId id;
  QString word;          // "customer": area word, party word
  QString wordCapital;   // "Customer"
  QString identityKey;   // "gold_customer_master_compact_dialog"
  QString icon;          // "person" / "store"
  QString codeLabel;     // "Customer code *"
  QString codeName;      // "Customer code" (its messages)
  QString nameLabel;     // "Customer name *"
  QString extraLabel;    // "Depot / branch" / "Remarks"
  int extraMaxLength;    // 30 / 50
  QString inactiveLabel;     // "Mark customer inactive"
  QString inactiveSubtitle;  // "Inactive customers stay in history ..."
  QString introTitle;
  QString introText;
  QStringList introItems;
  QString saveLabel;  // "Save customer"
};

const GoldPartyKind& goldPartyKind(GoldPartyKindId id);

// A party's values as the dialog shows and saves them, either kind.
struct GoldPartyValues {
  std::optional<QString> id;  // none in add mode
  QString code;
  QString displayName;
  std::optional<QString> addressLine;
  std::optional<QString> town;
  std::optional<QString> telephone;
  std::optional<QString> contactPerson;
  std::optional<QString> mobileNo;
  std::optional<QString> officeNo;
  std::optional<double> openingBalance;  // legacyBalanceAmount
  std::optional<double> creditLimit;     // creditLimitAmount / legacyCreditLimit
  std::optional<QString> lastTransactionAtText;
  std::optional<QString> extra;  // depotName / remarks
  std::optional<double> debitAmount;
  std::optional<double> creditAmount;
  GoldLegacyBalanceType balanceType = GoldLegacyBalanceType::unknown;
  bool isTerminated = false;

  friend bool operator==(const GoldPartyValues&, const GoldPartyValues&) = default;
};

GoldPartyValues goldPartyValuesOf(const GoldCustomerLocalRecord& record);
GoldPartyValues goldPartyValuesOf(const GoldSupplierLocalRecord& record);

// The form's own checks, in order: the code and the name required, then
// the four number fields (opening balance, credit limit, debit amount,
// credit amount), negatives allowed and blanks passing.
QStringList validateRequiredGoldPartyFields(const QString& code, const QString& codeName,
                                            const QString& name, const QString& openingBalance,
                                            const QString& creditLimit, const QString& debitAmount,
                                            const QString& creditAmount);

class GoldPartyDialog : public GoldDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxWidth = 820;

  GoldPartyDialog(VelmorantController& controller, VelmorantNavigationPage* page,
                  GoldPartyKindId kind, std::optional<GoldPartyValues> record,
                  QWidget* parent = nullptr);

  const GoldPartyKind& kind() const { return m_kind; }
  bool isEditing() const { return m_id.has_value(); }

  // Rows 1 to 14 of the form, in order; the balance drop-down and the
  // inactive box.
  const QList<GoldTextField*>& fields() const { return m_fields; }
  GoldTextField* field(int row) const { return m_fields.at(row - 1); }
  GoldBalanceDropdown* balanceDropdown() const { return m_balance; }
  QCheckBox* inactiveBox() const { return m_inactive; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* cancelButton() const { return m_cancel; }

  // The values the form holds, the numbers read (a number that does not
  // read fails with its message).
  GoldPartyValues formValues() const;
  // What "Save customer" / "Save supplier" does.
  void save();

 private:
  VelmorantController& m_controller;
  VelmorantNavigationPage* m_page;
  const GoldPartyKind& m_kind;
  std::optional<QString> m_id;
  QList<GoldTextField*> m_fields;
  GoldBalanceDropdown* m_balance = nullptr;
  QCheckBox* m_inactive = nullptr;
  QPushButton* m_save = nullptr;
  QPushButton* m_cancel = nullptr;
};

// The page's two openers: the add dialog without a record, the edit dialog
// with one. The dialog is hosted on the page (window-modal, no loop of its
// own); the return is the open dialog.
GoldPartyDialog* openGoldCustomerDialog(VelmorantNavigationPage& page,
                                        const std::optional<GoldCustomerLocalRecord>& record = {});
GoldPartyDialog* openGoldSupplierDialog(VelmorantNavigationPage& page,
                                        const std::optional<GoldSupplierLocalRecord>& record = {});

}  // namespace velmorant
