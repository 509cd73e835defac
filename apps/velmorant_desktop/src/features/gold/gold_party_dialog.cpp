/*
 * Drives one dialog that adds or edits either a customer or a supplier. A kind table supplies the
 * wording, limits and icon for each side, and a stored record of either sort is first flattened
 * into GoldPartyValues, so the form does not need to know which it shows. On save the path runs
 * backwards: the fields are validated, read into GoldPartyValues again and copied into the
 * customer or supplier form for the controller. The text fields are addressed by position, so
 * their order in the constructor and the numbers used when reading them must agree.
 */
#include "features/gold/gold_party_dialog.h"

#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "features/gold/velmorant_navigation_page.h"
#include "providers/gold/gold_operation_forms.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QPushButton>

namespace velmorant {
namespace {

// Writes all wording that differs between the two sides from a single flag, so the dialog itself
// has no customer or supplier text. An id other than customer is treated as supplier.
GoldPartyKind makeKind(GoldPartyKindId id) {
  const bool customer = id == GoldPartyKindId::customer;
  const QString word = customer ? QStringLiteral("customer") : QStringLiteral("supplier");
  const QString capital = customer ? QStringLiteral("Customer") : QStringLiteral("Supplier");
  // "customer" gives the key "gold_customer_master_compact_dialog" and the save label "Save
  // customer". The code has two texts: codeLabel with the star for the field, and codeName without
  // it for messages. arg() replaces each place where %1 occurs, so the subtitle uses the word
  // twice with one argument. The extra field is the depot with 30 characters for a customer, and
  // remarks with 50 for a supplier.
  return GoldPartyKind{
      .id = id,
      .word = word,
      .wordCapital = capital,
      .identityKey = QStringLiteral("gold_%1_master_compact_dialog").arg(word),
      .icon = customer ? QStringLiteral("person") : QStringLiteral("store"),
      .codeLabel = capital + QStringLiteral(" code *"),
      .codeName = capital + QStringLiteral(" code"),
      .nameLabel = capital + QStringLiteral(" name *"),
      .extraLabel = customer ? QStringLiteral("Depot / branch") : QStringLiteral("Remarks"),
      .extraMaxLength = customer ? 30 : 50,
      .inactiveLabel = QStringLiteral("Mark %1 inactive").arg(word),
      .inactiveSubtitle = QStringLiteral("Inactive %1s stay in history but are not treated as "
                                         "active trading %1s.")
                              .arg(word),
      .introTitle = capital + QStringLiteral(" profile"),
      .introText = QStringLiteral("Save %1 identity, contact details and opening balance before "
                                  "using the %1 in %2 or payment workflows.")
                       .arg(word, customer ? QStringLiteral("buying") : QStringLiteral("selling")),
      .introItems = {capital + QStringLiteral(" fields checked"),
                     capital + QStringLiteral(" opening balance ready"),
                     capital + QStringLiteral(" saved locally")},
      .saveLabel = QStringLiteral("Save ") + word,
  };
}

// A trimmed text, none when blank.
template <typename Party>
GoldPartyValues commonValues(const Party& party) {
  // Copies what customers and suppliers offer under the same accessor names, which is why this can
  // be a template. The id, code, credit limit and extra text are named differently on each side
  // and are left for the two goldPartyValuesOf() overloads to fill in.
  GoldPartyValues values;
  values.displayName = party.displayName();
  values.addressLine = party.addressLine();
  values.town = party.town();
  values.telephone = party.telephone();
  values.contactPerson = party.contactPerson();
  values.mobileNo = party.mobileNo();
  values.officeNo = party.officeNo();
  // The form's opening balance is the record's legacy balance amount; save() writes it back to
  // legacyBalanceAmount.
  values.openingBalance = party.legacyBalanceAmount();
  values.lastTransactionAtText = party.lastTransactionAtText();
  values.debitAmount = party.legacyDebitAmount();
  values.creditAmount = party.legacyCreditAmount();
  values.balanceType = party.legacyBalanceType();
  values.isTerminated = party.isTerminated();
  return values;
}

// Row 16: the box before its text, the subtitle under it.
QWidget* inactiveRow(QCheckBox* box, const QString& subtitle) {
  // The box arrives without a parent and is taken over by the row when it is added to the layout.
  // The row only wraps it for the grid, and the caller keeps its own pointer to read the checked
  // state.
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("goldPartyInactiveRow"));
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(2);
  // The box answers clicks on its square and its text, not beside them.
  box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  column->addWidget(box, 0, Qt::AlignLeft);
  auto* note = new ElidedLabel(
      subtitle, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), row);
  note->setMaxLines(0);
  note->setContentsMargins(26, 0, 0, 0);
  column->addWidget(note);
  return row;
}

}  // namespace

// Both kinds are built on the first call and live until the program ends, so a returned reference
// does not go stale. Later calls only choose between them.
const GoldPartyKind& goldPartyKind(GoldPartyKindId id) {
  static const GoldPartyKind customer = makeKind(GoldPartyKindId::customer);
  static const GoldPartyKind supplier = makeKind(GoldPartyKindId::supplier);
  return id == GoldPartyKindId::customer ? customer : supplier;
}

// For a customer the shared extra field holds the depot name. It must match extraLabel in
// makeKind() and the depotName that save() writes.
GoldPartyValues goldPartyValuesOf(const GoldCustomerLocalRecord& record) {
  GoldPartyValues values = commonValues(record.customer);
  values.id = record.id;
  values.code = record.customer.legacyCustomerCode();
  values.creditLimit = record.customer.creditLimitAmount();
  values.extra = record.customer.depotName();
  return values;
}

// For a supplier the shared extra field holds the remarks, and the credit limit is read through
// values() rather than a direct accessor.
GoldPartyValues goldPartyValuesOf(const GoldSupplierLocalRecord& record) {
  GoldPartyValues values = commonValues(record.supplier);
  values.id = record.id;
  values.code = record.supplier.legacySupplierCode();
  values.creditLimit = record.supplier.values().legacyCreditLimit;
  values.extra = record.supplier.remarks();
  return values;
}

// Only the code and the name are required. The four amounts are checked as numbers, while address,
// phone numbers, last transaction date and the extra text are not checked at all. The code's
// message uses the name for its side, such as "Customer code"; the party's name is just "Name" for
// both.
QStringList validateRequiredGoldPartyFields(const QString& code, const QString& codeName,
                                            const QString& name, const QString& openingBalance,
                                            const QString& creditLimit, const QString& debitAmount,
                                            const QString& creditAmount) {
  QStringList messages;
  addGoldRequiredValidation(messages, code, codeName);
  addGoldRequiredValidation(messages, name, QStringLiteral("Name"));
  addGoldNumberValidation(messages, openingBalance, QStringLiteral("Opening balance"));
  addGoldNumberValidation(messages, creditLimit, QStringLiteral("Credit limit"));
  addGoldNumberValidation(messages, debitAmount, QStringLiteral("Debit amount"));
  addGoldNumberValidation(messages, creditAmount, QStringLiteral("Credit amount"));
  return messages;
}

// ---- The dialog --------------------------------------------------------------------------

GoldPartyDialog::GoldPartyDialog(VelmorantController& controller, VelmorantNavigationPage* page,
                                 GoldPartyKindId kind, std::optional<GoldPartyValues> record,
                                 QWidget* parent)
    : GoldDialog(goldPartyKind(kind).identityKey,
                 (record ? QStringLiteral("Edit ") : QStringLiteral("Add ")) +
                     goldPartyKind(kind).word,
                 goldPartyKind(kind).icon, parent),
      m_controller(controller),
      m_page(page),
      m_kind(goldPartyKind(kind)),
      m_id(record ? record->id : std::nullopt) {
  // Without a record this is a default set of values, so adding and editing run through the same
  // code below. The initializer list looks up goldPartyKind(kind) again for the base class because
  // m_kind is not set until the base has been built.
  const GoldPartyValues values = record.value_or(GoldPartyValues{});
  using Kind = GoldTextField::Kind;
  // Describes one text field: its label, an optional length limit, whether it takes text or a
  // number, and its starting text.
  struct Row {
    QString label;
    std::optional<int> maxLength;
    Kind kind;
    QString prefill;
  };
  // A missing value is shown as an empty field; formValues() passes such a field through
  // trimmedOrNone() on the way back.
  const auto text = [](const std::optional<QString>& value) { return value.value_or(QString()); };
  // The order here is a contract. formValues() and save() read these fields by position, counting
  // from 1: the code is field(1), the opening balance field(9), the credit amount field(14).
  // Adding or moving a row shifts the numbers after it, and they must then be changed in both
  // methods, or values end up under the wrong names.
  const QList<Row> rows = {
      {m_kind.codeLabel, 12, Kind::text, values.code},
      {m_kind.nameLabel, 50, Kind::text, values.displayName},
      {QStringLiteral("Address"), 20, Kind::text, text(values.addressLine)},
      {QStringLiteral("Town"), 20, Kind::text, text(values.town)},
      {QStringLiteral("Telephone"), 20, Kind::text, text(values.telephone)},
      {QStringLiteral("Contact person"), 50, Kind::text, text(values.contactPerson)},
      {QStringLiteral("Mobile number"), 20, Kind::text, text(values.mobileNo)},
      {QStringLiteral("Office number"), 20, Kind::text, text(values.officeNo)},
      {QStringLiteral("Opening balance"), std::nullopt, Kind::number,
       goldMoneyText(values.openingBalance)},
      {QStringLiteral("Credit limit"), std::nullopt, Kind::number,
       goldMoneyText(values.creditLimit)},
      {QStringLiteral("Last transaction date"), std::nullopt, Kind::text,
       text(values.lastTransactionAtText)},
      {m_kind.extraLabel, m_kind.extraMaxLength, Kind::text, text(values.extra)},
      {QStringLiteral("Debit amount"), std::nullopt, Kind::number,
       goldMoneyText(values.debitAmount)},
      {QStringLiteral("Credit amount"), std::nullopt, Kind::number,
       goldMoneyText(values.creditAmount)},
  };
  QList<QWidget*> controls;
  for (int i = 0; i < rows.size(); ++i) {
    const Row& row = rows.at(i);
    auto* field = new GoldTextField(row.label, row.maxLength, row.kind);
    // The object names count from 1 as well, so the first row is goldPartyField1 and the last
    // goldPartyField14.
    field->setObjectName(QStringLiteral("goldPartyField%1").arg(i + 1));
    field->setText(row.prefill);
    // m_fields holds just the 14 text fields for reading back. The controls list is for layout and
    // also takes the balance direction and the inactive row, 16 entries in all.
    m_fields << field;
    controls << field;
  }
  m_balance = new GoldBalanceDropdown(values.balanceType);
  m_balance->setObjectName(QStringLiteral("goldPartyBalanceDirection"));
  controls << m_balance;
  m_inactive = new QCheckBox(m_kind.inactiveLabel);
  m_inactive->setObjectName(QStringLiteral("goldPartyInactive"));
  m_inactive->setChecked(values.isTerminated);
  // The grid gets the wrapping row, while m_inactive still points to the check box that
  // formValues() reads.
  controls << inactiveRow(m_inactive, m_kind.inactiveSubtitle);

  QList<GoldDialogStatusItem> items;
  for (const QString& item : m_kind.introItems) items.append({item, {}, StatusTone::neutral});
  auto* intro = new GoldDialogIntroBand(m_kind.introTitle, m_kind.introText, m_kind.icon, items);
  setBody(new GoldDialogContent(kMaxWidth, GoldDialogBody::form,
                                goldFormColumn({intro, new GoldFormGrid(controls)})));
  m_cancel = addCancelButton();
  m_save = addSaveButton(m_kind.saveLabel);
  connect(m_save, &QPushButton::clicked, this, &GoldPartyDialog::save);
  // Follows m_id, so the title says "Edit" only when there is an id that save() will send along.
  setWindowTitle((m_id ? QStringLiteral("Edit ") : QStringLiteral("Add ")) + m_kind.word);
  // The cursor starts in the code field, the first one that must be filled. The rows above are
  // fixed, so first() has an element to return.
  m_fields.first()->setFocus(Qt::OtherFocusReason);
}

// The reverse of the prefill in the constructor, using the same positions. It parses amounts, so
// save() calls it inside its try block and after validation.
GoldPartyValues GoldPartyDialog::formValues() const {
  GoldPartyValues values;
  values.id = m_id;
  // Code and name are taken as typed, while the optional texts below go through trimmedOrNone().
  values.code = field(1)->text();
  values.displayName = field(2)->text();
  values.addressLine = trimmedOrNone(field(3)->text());
  values.town = trimmedOrNone(field(4)->text());
  values.telephone = trimmedOrNone(field(5)->text());
  values.contactPerson = trimmedOrNone(field(6)->text());
  values.mobileNo = trimmedOrNone(field(7)->text());
  values.officeNo = trimmedOrNone(field(8)->text());
  // The parsed optional is kept as it is, so an amount without a value stays absent. The capital
  // dialog, in contrast, turns a missing amount into 0.
  values.openingBalance = parseGoldMoney(field(9)->text(), QStringLiteral("Opening balance"));
  values.creditLimit = parseGoldMoney(field(10)->text(), QStringLiteral("Credit limit"));
  values.lastTransactionAtText = trimmedOrNone(field(11)->text());
  values.extra = trimmedOrNone(field(12)->text());
  values.debitAmount = parseGoldMoney(field(13)->text(), QStringLiteral("Debit amount"));
  values.creditAmount = parseGoldMoney(field(14)->text(), QStringLiteral("Credit amount"));
  values.balanceType = m_balance->value();
  values.isTerminated = m_inactive->isChecked();
  return values;
}

void GoldPartyDialog::save() {
  // Positions 1 and 2 are code and name, 9 and 10 opening balance and credit limit, 13 and 14
  // debit and credit amounts. The arguments after the first two are all plain strings, so a
  // swapped pair would compile and only show up as a message under the wrong label.
  const QStringList messages = validateRequiredGoldPartyFields(
      field(1)->text(), m_kind.codeName, field(2)->text(), field(9)->text(), field(10)->text(),
      field(13)->text(), field(14)->text());
  if (showGoldValidationErrors(this, m_kind.word, messages)) return;
  try {
    const GoldPartyValues values = formValues();
    // The two forms differ in more than their id and code fields: extra goes to depotName or
    // remarks, and creditLimit to creditLimitAmount or legacyCreditLimit. A field added to
    // GoldPartyValues has to be copied in both branches.
    if (m_kind.id == GoldPartyKindId::customer) {
      // The id is the one the dialog was opened with, and it is absent when a new customer is
      // being added.
      m_controller.upsertGoldCustomerMaster(
          GoldCustomerMasterForm{.customerId = values.id,
                                 .legacyCustomerCode = values.code,
                                 .displayName = values.displayName,
                                 .addressLine = values.addressLine,
                                 .town = values.town,
                                 .telephone = values.telephone,
                                 .mobileNo = values.mobileNo,
                                 .officeNo = values.officeNo,
                                 .contactPerson = values.contactPerson,
                                 .depotName = values.extra,
                                 .lastTransactionAtText = values.lastTransactionAtText,
                                 .creditLimitAmount = values.creditLimit,
                                 .legacyBalanceAmount = values.openingBalance,
                                 .legacyBalanceType = values.balanceType,
                                 .legacyDebitAmount = values.debitAmount,
                                 .legacyCreditAmount = values.creditAmount,
                                 .isTerminated = values.isTerminated});
    } else {
      m_controller.upsertGoldSupplierMaster(
          GoldSupplierMasterForm{.supplierId = values.id,
                                 .legacySupplierCode = values.code,
                                 .displayName = values.displayName,
                                 .addressLine = values.addressLine,
                                 .town = values.town,
                                 .telephone = values.telephone,
                                 .mobileNo = values.mobileNo,
                                 .officeNo = values.officeNo,
                                 .contactPerson = values.contactPerson,
                                 .remarks = values.extra,
                                 .lastTransactionAtText = values.lastTransactionAtText,
                                 .legacyCreditLimit = values.creditLimit,
                                 .legacyBalanceAmount = values.openingBalance,
                                 .legacyBalanceType = values.balanceType,
                                 .legacyDebitAmount = values.debitAmount,
                                 .legacyCreditAmount = values.creditAmount,
                                 .isTerminated = values.isTerminated});
    }
  } catch (const std::exception& error) {
    // The dialog stays open with its input, and the kind's word tells the failure display which
    // sort of record was being saved.
    showGoldSaveFailure(this, m_kind.word, error);
    return;
  }
  // Status and page are copied into locals first, so nothing after accept() reads a member of this
  // dialog, whatever closing it sets off.
  const QString status = m_controller.statusMessage();
  VelmorantNavigationPage* page = m_page;
  accept();
  // The page may be null, as the constructor takes a pointer; the record is then saved and the
  // dialog closed without a message.
  if (page != nullptr) showGoldMessage(page, status);
}

// ---- The page's openers ------------------------------------------------------------------

GoldPartyDialog* openGoldCustomerDialog(VelmorantNavigationPage& page,
                                        const std::optional<GoldCustomerLocalRecord>& record) {
  // Stays empty when no record is given, which opens the dialog for adding. Otherwise the record
  // is flattened, and its id makes this an edit.
  std::optional<GoldPartyValues> values;
  if (record) values = goldPartyValuesOf(*record);
  // The page serves twice: it supplies the controller and is kept as the place to show the status
  // after saving.
  return page.hostDialog(
      new GoldPartyDialog(page.controller(), &page, GoldPartyKindId::customer, values));
}

GoldPartyDialog* openGoldSupplierDialog(VelmorantNavigationPage& page,
                                        const std::optional<GoldSupplierLocalRecord>& record) {
  std::optional<GoldPartyValues> values;
  // The supplier overload is chosen by the record's type, and it has to go with
  // GoldPartyKindId::supplier below so that labels, values and the form written by save() agree.
  if (record) values = goldPartyValuesOf(*record);
  return page.hostDialog(
      new GoldPartyDialog(page.controller(), &page, GoldPartyKindId::supplier, values));
}

}  // namespace velmorant
