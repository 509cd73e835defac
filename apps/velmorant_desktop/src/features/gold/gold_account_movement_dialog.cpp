/*
 * Takes one money movement on a customer's or supplier's gold account from typed fields to a form
 * recorded through the controller. The chosen movement type decides the side, and applySide
 * carries that choice to the labels, the party list and the badges. Picking a party only copies
 * its code, name and current balance into editable fields, so save works from what the fields hold
 * and not from the picked record. Errors in the fields or from the controller keep the dialog open
 * with its contents, and only a recorded movement closes it.
 */
#include "features/gold/gold_account_movement_dialog.h"

#include "core_domain/clock.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_party_account_summary.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/flow_layout.h"
#include "features/common/outlined_drop_down.h"
#include "features/gold/velmorant_navigation_page.h"
#include "gold_domain/payments/gold_account_movement_draft.h"
#include "providers/gold/gold_operation_forms.h"
#include "providers/gold/velmorant_date_text.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

namespace velmorant {
namespace {

QString partyItemText(const QString& code, const QString& name) {
  return code + QStringLiteral(" - ") + name;
}

}  // namespace

// The side is read from the type's own field table, so the dialog keeps no separate flag for it. A
// party kind other than customer counts as the supplier side in all the code below.
bool goldAccountMovementIsCustomerSide(GoldAccountMovementType type) {
  return goldAccountMovementTypeFields(type).partyKind == GoldAccountMovementPartyKind::customer;
}

// Copied from the constant table in its order, so a type added there turns up here by itself. The
// two lists below are written out by hand and need their own edit.
QList<GoldAccountMovementType> allGoldAccountMovementTypes() {
  return {kGoldAccountMovementTypes.begin(), kGoldAccountMovementTypes.end()};
}

// The order matters twice: it is the order of the drop-down, and the first entry is the fallback
// when the wanted start type is not allowed.
QList<GoldAccountMovementType> customerGoldAccountMovementTypes() {
  return {GoldAccountMovementType::customerPayment, GoldAccountMovementType::customerDebit,
          GoldAccountMovementType::customerCreditEditOrDebitEdit};
}

// With this list and the opener's default start type, customerPayment is not allowed, so the
// dialog starts on supplierPaymentReceived, the first entry.
QList<GoldAccountMovementType> supplierGoldAccountMovementTypes() {
  return {GoldAccountMovementType::supplierPaymentReceived, GoldAccountMovementType::supplierDebit,
          GoldAccountMovementType::supplierStandaloneDebit};
}

// Adds one check after the other to a single list, so the order of the calls is the order in which
// the user reads the messages. It looks only at the texts and the type, which lets it run without
// a dialog.
QStringList validateRequiredGoldAccountMovementFields(GoldAccountMovementType type,
                                                      const GoldAccountMovementTexts& texts) {
  const bool customer = goldAccountMovementIsCustomerSide(type);
  QStringList messages;
  // Trimmed before the test, so a code of three spaces counts as missing.
  if (texts.partyCode.trimmed().isEmpty()) {
    messages << (customer ? QStringLiteral("Customer code is required before this payment can be "
                                           "saved.")
                          : QStringLiteral("Supplier code is required before this payment can be "
                                           "saved."));
  }
  if (texts.partyName.trimmed().isEmpty()) {
    messages << (customer ? QStringLiteral("Customer name is required before this payment can be "
                                           "saved.")
                          : QStringLiteral("Supplier name is required before this payment can be "
                                           "saved."));
  }
  addGoldNumberValidation(messages, texts.amount, QStringLiteral("Amount"), false, true);
  addGoldNumberValidation(messages, texts.transferAmount, QStringLiteral("Amount paid"), false);
  addGoldNumberValidation(messages, texts.openingBalance, QStringLiteral("Opening balance"), true);
  addGoldDateLikeValidation(messages, texts.date, QStringLiteral("Date"));
  addGoldRequiredValidation(messages, texts.paymentMethod, QStringLiteral("Payment method"));
  // The last argument follows the type: a movement that needs an explicit balance cannot leave
  // this field blank, while for the other types it may stay empty and the form then carries no
  // such balance.
  addGoldNumberValidation(messages, texts.balanceAfterCorrection,
                          QStringLiteral("Balance after correction"), true,
                          goldAccountMovementTypeFields(type).requiresExplicitBalanceAfter);
  addGoldNumberValidation(messages, texts.goldGrams, QStringLiteral("Gold grams"), false);
  addGoldNumberValidation(messages, texts.goldVolume, QStringLiteral("Gold volume"), false);
  return messages;
}

// ---- The dialog ------------------------------------------------------------------------

GoldAccountMovementDialog::GoldAccountMovementDialog(
    VelmorantNavigationPage& page, const QList<GoldAccountMovementType>& allowedTypes,
    GoldAccountMovementType initialType, QWidget* parent)
    : GoldDialog(QString::fromLatin1(kIdentityKey), QStringLiteral("Record payment"),
                 QStringLiteral("account_balance_wallet"), parent),
      m_page(page),
      m_controller(page.controller()),
      m_allowed(allowedTypes.isEmpty() ? allGoldAccountMovementTypes() : allowedTypes),
      m_type(m_allowed.contains(initialType) ? initialType : m_allowed.first()),
      m_customers(m_controller.goldCustomerMasters()),
      m_suppliers(m_controller.goldSupplierMasters()) {
  using Kind = GoldTextField::Kind;
  // The member initialisers have settled two rules by now: m_allowed is never empty, and m_type is
  // one of its entries. The second rests on m_allowed being declared before m_type in the class,
  // since members are initialised in that order.
  m_typeDrop = new OutlinedDropDown(QStringLiteral("Movement type"));
  m_typeDrop->setObjectName(QStringLiteral("goldPaymentMovementType"));
  // Items are added in the order of m_allowed, so an item's index is also its place in that list.
  // onTypeChosen relies on this.
  for (const GoldAccountMovementType type : m_allowed) {
    m_typeDrop->addItem(goldAccountMovementTypeLabel(type), static_cast<int>(type));
  }
  // indexOf cannot give -1 here because m_type was taken from m_allowed. The signal is not
  // connected yet, so this selection does not clear any field.
  m_typeDrop->setCurrentIndex(static_cast<int>(m_allowed.indexOf(m_type)));

  // A fixed slot for the party drop-down. The grid holds this box, so fillPartyList can replace
  // the drop-down inside it without touching the grid's list of controls.
  m_partyBox = new QWidget;
  auto* partyColumn = new QVBoxLayout(m_partyBox);
  partyColumn->setContentsMargins(0, 0, 0, 0);

  // The code and name fields start without a label because theirs depends on the side; applySide
  // sets both before the constructor ends.
  m_code = new GoldTextField(QString(), 12);
  m_code->setObjectName(QStringLiteral("goldPaymentPartyCode"));
  m_name = new GoldTextField(QString(), 50);
  m_name->setObjectName(QStringLiteral("goldPaymentPartyName"));
  m_amount = new GoldTextField(QStringLiteral("Amount *"), std::nullopt, Kind::number);
  m_amount->setObjectName(QStringLiteral("goldPaymentAmount"));
  m_transfer = new GoldTextField(QStringLiteral("Transfer amount"), std::nullopt, Kind::number);
  m_transfer->setObjectName(QStringLiteral("goldPaymentTransferAmount"));
  m_transfer->setText(QStringLiteral("0"));
  m_opening = new GoldTextField(QStringLiteral("Opening balance"), std::nullopt, Kind::number);
  m_opening->setObjectName(QStringLiteral("goldPaymentOpeningBalance"));
  m_opening->setText(QStringLiteral("0"));
  m_balanceAfter =
      new GoldTextField(QStringLiteral("Balance after correction"), std::nullopt, Kind::number);
  m_balanceAfter->setObjectName(QStringLiteral("goldPaymentBalanceAfter"));
  m_date = new GoldTextField(QStringLiteral("Date *"));
  m_date->setObjectName(QStringLiteral("goldPaymentDate"));
  // The local day, as the dashboard and the daily reports count days.
  m_date->setText(velmorantLocalDateText(Clock::now()));
  m_mode = new GoldPaymentModeDropdown(m_controller.goldPaymentModeOptions(),
                                       QStringLiteral("CASH"));
  m_mode->setObjectName(QStringLiteral("goldPaymentMode"));
  m_cheque = new GoldTextField(QStringLiteral("Cheque/reference number"), 20);
  m_cheque->setObjectName(QStringLiteral("goldPaymentCheque"));
  m_recipient = new GoldTextField(QStringLiteral("Recipient"), 50);
  m_recipient->setObjectName(QStringLiteral("goldPaymentRecipient"));
  m_note = new GoldTextField(QStringLiteral("Note"), 20);
  m_note->setObjectName(QStringLiteral("goldPaymentNote"));
  m_reference = new GoldTextField(QStringLiteral("Receipt/reference number"), 20);
  m_reference->setObjectName(QStringLiteral("goldPaymentReference"));
  m_grams = new GoldTextField(QStringLiteral("Gold grams"), std::nullopt, Kind::number);
  m_grams->setObjectName(QStringLiteral("goldPaymentGoldGrams"));
  m_volume = new GoldTextField(QStringLiteral("Gold volume"), std::nullopt, Kind::number);
  m_volume->setObjectName(QStringLiteral("goldPaymentGoldVolume"));

  m_badges = new QWidget;
  m_badges->setObjectName(QStringLiteral("goldPaymentBadges"));
  // No member keeps this layout: applySide gets it back through m_badges->layout() when it swaps
  // the badges.
  new FlowLayout(8, 8, m_badges);

  auto* intro = new GoldDialogIntroBand(
      QStringLiteral("Payment flow"),
      QStringLiteral("Choose whether this money movement belongs to a customer or supplier, enter "
                     "amount and payment details, review the balance effect, then save it to "
                     "account history."),
      QStringLiteral("account_balance_wallet"),
      {neutralItem(QStringLiteral("1. Party")),
       neutralItem(QStringLiteral("2. Amount")),
       neutralItem(QStringLiteral("3. Balance check")),
       neutralItem(QStringLiteral("4. Save movement"))});
  auto* grid =
      new GoldFormGrid({m_typeDrop, m_partyBox, m_code, m_name, m_amount, m_transfer, m_opening,
                        m_balanceAfter, m_date, m_mode, m_cheque, m_recipient, m_note,
                        m_reference, m_grams, m_volume});
  setBody(new GoldDialogContent(kMaxWidth, GoldDialogBody::content,
                                goldFormColumn({intro, grid, m_badges})));
  addCancelButton();
  m_save = addSaveButton(QStringLiteral("Save payment"));

  // Runs after setBody, because setTabOrder in fillPartyList needs its widgets in the same window,
  // and after m_badges has its layout, which it empties and refills.
  applySide();
  connect(m_typeDrop, &QComboBox::currentIndexChanged, this,
          &GoldAccountMovementDialog::onTypeChosen);
  connect(m_save, &QPushButton::clicked, this, &GoldAccountMovementDialog::save);
}

GoldAccountMovementDialog::~GoldAccountMovementDialog() = default;

// A change of type drops the party and everything that came from it, even between two types of the
// same side. The amount, transfer, date, payment details and gold figures stay as typed.
void GoldAccountMovementDialog::onTypeChosen(int index) {
  // An index outside the list, such as -1 when nothing is selected, falls back to the first
  // allowed type, so m_type stays a member of m_allowed.
  m_type = index >= 0 && index < m_allowed.size() ? m_allowed.at(index) : m_allowed.first();
  // Cleared before applySide builds the new list, so an id from the customer list is never held
  // against the supplier list.
  m_partyId.clear();
  m_code->clear();
  m_name->clear();
  m_opening->setText(QStringLiteral("0"));
  m_balanceAfter->clear();
  applySide();
}

// Labels, party list and badges of the current type's side.
void GoldAccountMovementDialog::applySide() {
  const bool customer = goldAccountMovementIsCustomerSide(m_type);
  m_code->setLabel(customer ? QStringLiteral("Customer code *") : QStringLiteral("Supplier code *"));
  // Set again with each label, so assistive tools do not go on announcing the other side's name.
  m_code->setAccessibleName(m_code->label());
  m_name->setLabel(customer ? QStringLiteral("Customer name *") : QStringLiteral("Supplier name *"));
  m_name->setAccessibleName(m_name->label());
  fillPartyList();

  QLayout* flow = m_badges->layout();
  // takeAt hands over the layout item but not its widget, so both are deleted, the widget first
  // because it is reached through the item. Deleting at once also keeps old badges out of
  // badgeLabels, which searches the children of m_badges.
  while (QLayoutItem* item = flow->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const QStringList labels = {
      goldAccountMovementTypeLabel(m_type),
      customer ? QStringLiteral("Customer account") : QStringLiteral("Supplier account"),
      goldAccountMovementTypeFields(m_type).requiresExplicitBalanceAfter
          ? QStringLiteral("Manager correction")
          : QStringLiteral("Balance updates after save"),
      QStringLiteral("Movement checked")};
  for (const QString& label : labels) {
    flow->addWidget(new StatusBadge(label, StatusTone::neutral, {}, m_badges));
  }
}

// The drop-down of the side's parties, made anew since its label follows
// the side; it keeps its place in the keyboard's order.
void GoldAccountMovementDialog::fillPartyList() {
  const bool customer = goldAccountMovementIsCustomerSide(m_type);
  // Asked before the delete, since the focus goes with the old widget. On the first call there is
  // no drop-down yet, hence the null test.
  const bool hadFocus = m_partyDrop != nullptr && m_partyDrop->hasFocus();
  // On the first call this deletes a null pointer, which does nothing. Later calls come from the
  // type drop-down's signal, so the widget deleted is not the one whose signal is being handled.
  delete m_partyDrop;
  m_partyDrop = new OutlinedDropDown(customer ? QStringLiteral("Choose customer (optional)")
                                              : QStringLiteral("Choose supplier (optional)"),
                                     m_partyBox);
  m_partyDrop->setObjectName(QStringLiteral("goldPaymentParty"));
  m_partyDrop->setAccessibleName(m_partyDrop->label());
  if (customer) {
    for (const GoldCustomerLocalRecord& record : m_customers) {
      m_partyDrop->addItem(
          partyItemText(record.customer.legacyCustomerCode(), record.customer.displayName()),
          record.id);
    }
  } else {
    for (const GoldSupplierLocalRecord& record : m_suppliers) {
      m_partyDrop->addItem(
          partyItemText(record.supplier.legacySupplierCode(), record.supplier.displayName()),
          record.id);
    }
  }
  // A QComboBox selects its first item as soon as one is added to an empty list. Going back to -1
  // shows that no party is picked, and as the signal is connected further down, onPartyChosen does
  // not run for it.
  m_partyDrop->setCurrentIndex(-1);
  m_partyBox->layout()->addWidget(m_partyDrop);
  // At once, so the keyboard finds it in its place.
  m_partyDrop->setVisible(true);
  // A new widget joins the end of the focus chain. These two calls move it between the type and
  // the code field, giving type, party, code.
  QWidget::setTabOrder(m_typeDrop, m_partyDrop);
  QWidget::setTabOrder(m_partyDrop, m_code);
  if (hadFocus) m_partyDrop->setFocus(Qt::OtherFocusReason);
  connect(m_partyDrop, &QComboBox::currentIndexChanged, this,
          &GoldAccountMovementDialog::onPartyChosen);
}

// "Opening balance" is the party's balance after its latest trade, payment
// or debit, so that one movement carries on from the last.
void GoldAccountMovementDialog::onPartyChosen(int index) {
  // An index of -1 means the selection was cleared, which leaves the fields and m_partyId alone.
  if (index < 0) return;
  const QString id = m_partyDrop->itemData(index).toString();
  // Shared by both sides. The balance is asked for first and the members are written only once it
  // is there, so a failed read cannot leave one party's name beside another's balance.
  const auto fill = [this, &id](const QString& code, const QString& name,
                                const std::function<double()>& currentBalance) {
    const std::optional<QString> balance = goldPickedBalanceText(this, currentBalance);
    if (!balance) {
      // The pick is undone: nothing changes.
      const QSignalBlocker quiet(m_partyDrop);
      // m_partyId still names the earlier party. If A was picked and reading B's balance fails,
      // the list goes back to A, or to -1 when there was none. With signals on, that step would
      // enter onPartyChosen again and overwrite edits made to A's fields.
      m_partyDrop->setCurrentIndex(m_partyId.isEmpty() ? -1 : m_partyDrop->findData(m_partyId));
      return;
    }
    m_partyId = id;
    m_code->setText(code);
    m_name->setText(name);
    m_opening->setText(*balance);
  };
  if (goldAccountMovementIsCustomerSide(m_type)) {
    for (const GoldCustomerLocalRecord& record : m_customers) {
      if (record.id != id) continue;
      // The balance is passed as a function, so the lookup happens inside goldPickedBalanceText.
      // Asking for the accounts of one record makes front() that party's account.
      fill(record.customer.legacyCustomerCode(), record.customer.displayName(),
           [&] { return m_controller.goldCustomerAccounts({record}).front().currentBalance; });
      return;
    }
  } else {
    for (const GoldSupplierLocalRecord& record : m_suppliers) {
      if (record.id != id) continue;
      fill(record.supplier.legacySupplierCode(), record.supplier.displayName(),
           [&] { return m_controller.goldSupplierAccounts({record}).front().currentBalance; });
      return;
    }
  }
  // Reached only when no record has the id. The id is noted, but the fields keep their texts.
  m_partyId = id;
}

// The badges are direct children made in label order, so the type comes first, then the account
// side, the balance hint and the closing label.
QStringList GoldAccountMovementDialog::badgeLabels() const {
  QStringList labels;
  for (const StatusBadge* badge : m_badges->findChildren<StatusBadge*>()) labels << badge->label();
  return labels;
}

// Returns the texts as typed, without trimming. The cheque number, recipient, note and reference
// are absent because no check reads them; save takes them straight from their fields.
GoldAccountMovementTexts GoldAccountMovementDialog::texts() const {
  return {.partyCode = m_code->text(),
          .partyName = m_name->text(),
          .amount = m_amount->text(),
          .transferAmount = m_transfer->text(),
          .openingBalance = m_opening->text(),
          .balanceAfterCorrection = m_balanceAfter->text(),
          .date = m_date->text(),
          .paymentMethod = m_mode->text(),
          .goldGrams = m_grams->text(),
          .goldVolume = m_volume->text()};
}

void GoldAccountMovementDialog::save() {
  const QString area = goldAccountMovementIsCustomerSide(m_type)
                           ? QStringLiteral("customer payment")
                           : QStringLiteral("supplier payment");
  const GoldAccountMovementTexts typed = texts();
  // A true result means there were messages to show, so nothing is parsed or recorded.
  if (showGoldValidationErrors(this, area,
                               validateRequiredGoldAccountMovementFields(m_type, typed))) {
    return;
  }
  // Building the form is inside the try as well, so an exception from parsing a number ends in the
  // same failure message as one from the controller.
  try {
    // Fields without a number are treated in two ways. Transfer amount and opening balance become
    // 0, while the balance after correction and the gold figures stay unset, so a typed 0 remains
    // different from a blank.
    const GoldAccountMovementForm form{
        .movementType = m_type,
        .partyCode = typed.partyCode,
        .partyName = typed.partyName,
        .movementAtText = typed.date,
        .paymentMode = typed.paymentMethod,
        .chequeNo = trimmedOrNone(m_cheque->text()),
        .recipient = trimmedOrNone(m_recipient->text()),
        .description = trimmedOrNone(m_note->text()),
        .legacyReferenceNo = trimmedOrNone(m_reference->text()),
        .movementAmount = parseRequiredGoldMoney(typed.amount, QStringLiteral("Amount")),
        .transferAmount =
            parseGoldMoney(typed.transferAmount, QStringLiteral("Transfer amount")).value_or(0),
        .openingBalance =
            parseGoldMoney(typed.openingBalance, QStringLiteral("Opening balance")).value_or(0),
        .explicitBalanceAfter = parseGoldMoney(typed.balanceAfterCorrection,
                                               QStringLiteral("Balance after correction")),
        .goldGramsSnapshot = parseGoldMoney(typed.goldGrams, QStringLiteral("Gold grams")),
        .goldVolumeSnapshot = parseGoldMoney(typed.goldVolume, QStringLiteral("Gold volume")),
    };
    m_controller.recordGoldAccountMovement(form);
  } catch (const std::exception& error) {
    showGoldSaveFailure(this, QStringLiteral("payment"), error);
    return;
  }
  // The page is watched through a QPointer because accept() may set off work that destroys it, and
  // the reference m_page could not show that. The status message is copied beforehand too, so
  // nothing after accept() reads a member of the dialog.
  const QPointer<VelmorantNavigationPage> page(&m_page);
  const QString message = m_controller.statusMessage();
  accept();
  if (page) showGoldMessage(page, message);
}

GoldAccountMovementDialog* openGoldAccountMovementDialog(
    VelmorantNavigationPage& page, const QList<GoldAccountMovementType>& allowedTypes,
    GoldAccountMovementType initialType) {
  // The dialog is made without a parent and handed to the page, whose hostDialog returns the
  // pointer that callers get.
  return page.hostDialog(new GoldAccountMovementDialog(page, allowedTypes, initialType));
}

}  // namespace velmorant
