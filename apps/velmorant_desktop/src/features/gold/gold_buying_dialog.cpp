// The Buy Gold dialog (gold_buying_dialog.h) and its opener.

#include "features/gold/gold_buying_dialog.h"

#include "core_domain/clock.h"
#include "data_local/gold/gold_party_account_summary.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "features/common/outlined_drop_down.h"
#include "features/gold/gold_trade_openers.h"
#include "features/gold/velmorant_navigation_page.h"
#include "gold_domain/buying/gold_buying_domain_service.h"
#include "providers/gold/velmorant_date_text.h"
#include "providers/velmorant_controller.h"

namespace velmorant {
namespace {

using Kind = GoldTextField::Kind;

// For fields that may stay blank: no number counts as 0. The fields read this way are the ones the
// validation below does not require. The label is passed along to the parser for its message.
double optionalMoney(const QString& text, const QString& label) {
  return parseGoldMoney(text, label).value_or(0);
}

// The text fields of the form in its order; the payment method stands
// between the opening balance and the cheque number.
struct BuyingFieldShape {
  // Also the key by which field() finds the widget, so the trailing " *" is part of it.
  QString label;
  // No value means the field is made without a length limit.
  std::optional<int> maxLength;
  Kind kind;
};
// The place in this list is the field's index everywhere else in the dialog: texts() reads 0 to 14
// by number, pickCustomer writes 0, 1 and 9, and the constructor pairs the list with its initial
// texts. Moving or inserting a row means changing all of them. The list is built on the first call
// and then reused.
const QList<BuyingFieldShape>& buyingFieldShapes() {
  static const QList<BuyingFieldShape> shapes = {
      {QStringLiteral("Customer code *"), 12, Kind::text},
      {QStringLiteral("Customer name *"), 50, Kind::text},
      {QStringLiteral("Weight in grams *"), std::nullopt, Kind::number},
      {QStringLiteral("Dust/particles deduction"), std::nullopt, Kind::number},
      {QStringLiteral("Water deduction *"), std::nullopt, Kind::number},
      {QStringLiteral("Buy rate *"), std::nullopt, Kind::number},
      {QStringLiteral("Amount paid *"), std::nullopt, Kind::number},
      {QStringLiteral("Date *"), std::nullopt, Kind::text},
      {QStringLiteral("Receipt number *"), 20, Kind::text},
      {QStringLiteral("Opening customer balance"), std::nullopt, Kind::number},
      {QStringLiteral("Cheque/reference number"), 20, Kind::text},
      {QStringLiteral("Recipient"), 50, Kind::text},
      {QStringLiteral("Note"), 20, Kind::text},
      {QStringLiteral("Gold grams"), std::nullopt, Kind::number},
      {QStringLiteral("Gold volume"), std::nullopt, Kind::number},
  };
  return shapes;
}
// Fields 0 to 9 come first, then the payment drop-down, then fields 10 to 14. With the two
// drop-downs at the top, the payment method is the 13th of 18 controls.
constexpr int kBuyingPaymentPlace = 10;  // among the 15 text fields

// Holds wording only; the behaviour particular to buying is in the class's own methods. The suffix
// for the customers starts with a space because it is written to follow a number.
GoldTradeDialogWords buyingWords() {
  return {
      .identityKey = QString::fromLatin1(GoldBuyingDialog::kIdentityKey),
      .title = QStringLiteral("Buy Gold"),
      .icon = QStringLiteral("scale"),
      .area = QStringLiteral("buying"),
      .introTitle = QStringLiteral("Buying flow"),
      .introText = QStringLiteral(
          "Record gold bought from a customer. Fill customer, gold, price and payment details, "
          "preview the amount, then save. Receipts and reprints stay in Receipts or History "
          "after save."),
      .steps = {QStringLiteral("1. Customer"), QStringLiteral("2. Purchase details"),
                QStringLiteral("3. Preview amount"), QStringLiteral("4. Save purchase receipt")},
      .checkLabel = QStringLiteral("Check amount"),
      .saveLabel = QStringLiteral("Save purchase"),
      .waitingText = QStringLiteral(
          "Press Preview amount to check the gold value, purchase amount, amount paid, cash "
          "balance and customer balance before saving."),
      .previewedBadge = QStringLiteral("Amount previewed"),
      .rowLabels = {QStringLiteral("Type"), QStringLiteral("Weight converted to lb"),
                    QStringLiteral("Karat"), QStringLiteral("Pure gold"),
                    QStringLiteral("Effective rate"), QStringLiteral("Amount payable"),
                    QStringLiteral("Amount paid"), QStringLiteral("Cash balance"),
                    QStringLiteral("Customer balance after")},
      .readyBadge = QStringLiteral("Amount preview is ready"),
      .pendingBadge = QStringLiteral("Preview amount before saving"),
      .partiesSuffix = QStringLiteral(" customers available"),
      .fixedBadges = {QStringLiteral("Local records"), QStringLiteral("Receipt ready"),
                      QStringLiteral("Audit protected")},
      .readyText = QStringLiteral(
          "The current fields have been previewed. Review the amount, payment and customer "
          "balance before saving."),
      .blockedText = QStringLiteral(
          "Saving is blocked until the current purchase details are previewed. This prevents "
          "wrong amounts after a field is edited."),
  };
}

}  // namespace

// ---- The rules ---------------------------------------------------------------------

QString goldBuyingTypeLabel(GoldBuyingTransactionType type) {
  // A two-way choice: a type other than customerGold gets the ordinary label, so a new type would
  // need its own case here.
  return type == GoldBuyingTransactionType::customerGold
             ? QStringLiteral("Customer gold purchase")
             : QStringLiteral("Ordinary customer gold purchase");
}

// Checks run in the order of the form, and so do the messages. The dust deduction, opening
// balance, gold grams and gold volume may be blank; the cheque number, recipient and note are not
// checked at all.
QStringList validateRequiredGoldBuyingFields(const GoldBuyingFieldTexts& t) {
  QStringList messages;
  addGoldRequiredValidation(messages, t.customerCode, QStringLiteral("Customer code"));
  addGoldRequiredValidation(messages, t.customerName, QStringLiteral("Customer name"));
  addGoldNumberValidation(messages, t.weightGrams, QStringLiteral("Weight in grams"), false, true);
  addGoldNumberValidation(messages, t.particles, QStringLiteral("Dust/particles deduction"), false,
                          false);
  addGoldNumberValidation(messages, t.waterDeduction, QStringLiteral("Water deduction"), false,
                          true);
  addGoldNumberValidation(messages, t.buyRate, QStringLiteral("Buy rate"), false, true);
  addGoldNumberValidation(messages, t.amountPaid, QStringLiteral("Amount paid"), false, true);
  addGoldDateLikeValidation(messages, t.date, QStringLiteral("Date"));
  addGoldRequiredValidation(messages, t.receiptNumber, QStringLiteral("Receipt number"));
  addGoldNumberValidation(messages, t.openingBalance, QStringLiteral("Opening customer balance"),
                          true, false);
  addGoldRequiredValidation(messages, t.paymentMethod, QStringLiteral("Payment method"));
  addGoldNumberValidation(messages, t.goldGrams, QStringLiteral("Gold grams"), false, false);
  addGoldNumberValidation(messages, t.goldVolume, QStringLiteral("Gold volume"), false, false);
  return messages;
}

// Takes in the type and every text, including those that no check or calculation needs, such as
// the note. A preview therefore belongs to exactly one state of the form. A field added to
// GoldBuyingFieldTexts has to be added here too, or editing it would not change the signature.
QString goldBuyingInputSignature(GoldBuyingTransactionType type, const GoldBuyingFieldTexts& t) {
  return goldPreviewSignature({goldBuyingTransactionTypeName(type), t.customerCode, t.customerName,
                               t.weightGrams, t.particles, t.waterDeduction, t.buyRate,
                               t.amountPaid, t.date, t.receiptNumber, t.openingBalance,
                               t.paymentMethod, t.chequeNo, t.recipient, t.note, t.goldGrams,
                               t.goldVolume});
}

// The one place where buying texts become numbers. Both the preview and the save go through it, so
// a blank dust deduction is 0 in both. It expects texts that have passed
// validateRequiredGoldBuyingFields. Blank cheque number, recipient and note become no value,
// whereas blank gold figures become 0.
GoldBuyingTransactionForm goldBuyingSaveForm(GoldBuyingTransactionType type,
                                             const GoldBuyingFieldTexts& t) {
  return {
      .transactionType = type,
      .customerCode = t.customerCode,
      .customerName = t.customerName,
      .receiptReference = t.receiptNumber,
      .transactionAtText = t.date,
      .paymentMode = t.paymentMethod,
      .chequeNo = trimmedOrNone(t.chequeNo),
      .recipient = trimmedOrNone(t.recipient),
      .description = trimmedOrNone(t.note),
      .grossWeightGrams = parseRequiredGoldMoney(t.weightGrams, QStringLiteral("Weight in grams")),
      .particleCount = optionalMoney(t.particles, QStringLiteral("Dust/particles deduction")),
      .waterDeduction =
          parseRequiredGoldMoney(t.waterDeduction, QStringLiteral("Water deduction")),
      .buyRate = parseRequiredGoldMoney(t.buyRate, QStringLiteral("Buy rate")),
      .transferOrPaymentAmount =
          parseRequiredGoldMoney(t.amountPaid, QStringLiteral("Amount paid")),
      .openingCustomerBalance =
          optionalMoney(t.openingBalance, QStringLiteral("Opening customer balance")),
      .goldGramsSnapshot = optionalMoney(t.goldGrams, QStringLiteral("Gold grams")),
      .goldVolumeSnapshot = optionalMoney(t.goldVolume, QStringLiteral("Gold volume")),
  };
}

GoldBuyingTransactionDraft buildGoldBuyingPreviewDraft(GoldBuyingTransactionType type,
                                                       const GoldBuyingFieldTexts& t) {
  // Starting from the save form, and not from the texts, keeps the previewed figures the same as
  // those that will be recorded. Any change in parsing then reaches both.
  const GoldBuyingTransactionForm form = goldBuyingSaveForm(type, t);
  const GoldBuyingInput input({
      .transactionType = type,
      .legacyPartyCode = form.customerCode,
      .partyDisplayName = form.customerName,
      .grossWeightGrams = form.grossWeightGrams,
      .particleCount = form.particleCount,
      .waterDeduction = form.waterDeduction,
      .buyRate = form.buyRate,
      .transferOrPaymentAmount = form.transferOrPaymentAmount,
      .transactionAtText = form.transactionAtText,
      .legacyReceiptRefNo = form.receiptReference,
      .openingCustomerBalance = form.openingCustomerBalance,
      .paymentMode = form.paymentMode,
      .chequeNo = form.chequeNo,
      .recipient = form.recipient,
      .description = form.description,
      .goldGramsSnapshot = form.goldGramsSnapshot,
      .goldVolumeSnapshot = form.goldVolumeSnapshot,
  });
  // Only works out the draft. Recording is left to saveThroughController, so a preview can be
  // repeated freely.
  return GoldBuyingDomainService::prepare(input);
}

// ---- The dialog --------------------------------------------------------------------

GoldBuyingDialog::GoldBuyingDialog(VelmorantNavigationPage& page)
    : GoldTradeDialog(page, buyingWords()),
      m_customers(page.controller().goldCustomerMasters()) {
  // Given after construction because the base class is built before m_customers exists, so the
  // count could not be passed to its constructor.
  setPartyCount(static_cast<int>(m_customers.size()));

  m_typeDropDown = new OutlinedDropDown(QStringLiteral("Purchase type"));
  for (const GoldBuyingTransactionType type : kGoldBuyingTransactionTypes) {
    // The type travels as item data, which the handler reads back, so the order of the items
    // carries no meaning.
    m_typeDropDown->addItem(goldBuyingTypeLabel(type), static_cast<int>(type));
  }
  // Chosen before onPick is called, so the handler, which redraws, is not yet attached while the
  // fields are still missing.
  m_typeDropDown->setCurrentIndex(0);
  m_typeDropDown->setObjectName(QStringLiteral("goldBuyingType"));
  onPick(m_typeDropDown, this, [this](int index) {
    const QVariant value = m_typeDropDown->itemData(index);
    // itemData gives an invalid value for an index without an item, such as -1. That case falls
    // back to customerGold, since converting it directly would turn it into 0 whatever type that
    // is.
    m_type = value.isValid() ? static_cast<GoldBuyingTransactionType>(value.toInt())
                             : GoldBuyingTransactionType::customerGold;
    redraw();
  });

  m_customerDropDown = new OutlinedDropDown(QStringLiteral("Select customer (optional)"));
  for (const GoldCustomerLocalRecord& record : m_customers) {
    m_customerDropDown->addItem(
        record.customer.legacyCustomerCode() + QStringLiteral(" - ") +
            record.customer.displayName(),
        record.id);
  }
  // Undoes the automatic selection of the first item, so no customer appears picked while the code
  // and name are still unfilled.
  m_customerDropDown->setCurrentIndex(-1);
  m_customerDropDown->setObjectName(QStringLiteral("goldBuyingCustomer"));
  onPick(m_customerDropDown, this, [this](int index) { pickCustomer(index); });

  QList<QWidget*> controls = {m_typeDropDown, m_customerDropDown};
  // Only the date is set here, as the local day. The other texts keep the defaults of
  // GoldBuyingFieldTexts, and those defaults are what the fields first show.
  const GoldBuyingFieldTexts initial{
      .date = velmorantDateText(Clock::now().toQDateTime().toLocalTime())};
  // Must run in step with buyingFieldShapes: entry 7 is the date in both. The payment method is
  // left out because it goes straight to its drop-down.
  const QStringList initialTexts = {
      initial.customerCode, initial.customerName,  initial.weightGrams,    initial.particles,
      initial.waterDeduction, initial.buyRate,     initial.amountPaid,     initial.date,
      initial.receiptNumber, initial.openingBalance, initial.chequeNo,     initial.recipient,
      initial.note,          initial.goldGrams,    initial.goldVolume};
  const QList<BuyingFieldShape>& shapes = buyingFieldShapes();
  for (int i = 0; i < shapes.size(); ++i) {
    // At i = 10 the drop-down is added first and the cheque number field follows in the same pass.
    // The drop-down goes into controls but not into m_fields, so m_fields.at(10) is still the
    // cheque number.
    if (i == kBuyingPaymentPlace) {
      m_payment = new GoldPaymentModeDropdown(page.controller().goldPaymentModeOptions(),
                                              initial.paymentMethod);
      controls << m_payment;
    }
    auto* field = new GoldTextField(shapes.at(i).label, shapes.at(i).maxLength, shapes.at(i).kind);
    field->setText(initialTexts.at(i));
    // Numbered by the place in m_fields, from goldBuyingField0 for the customer code to
    // goldBuyingField14 for the gold volume.
    field->setObjectName(QStringLiteral("goldBuyingField%1").arg(i));
    m_fields << field;
    controls << goldTopAligned(field);
  }
  // Comes last because it lays out the finished list in the order it was filled.
  buildBody(controls);
}

// Compares the whole label: "Date *" finds the date field, while "Date" finds nothing and gives
// null, which callers have to expect.
GoldTextField* GoldBuyingDialog::field(const QString& label) const {
  for (GoldTextField* field : m_fields) {
    if (field->label() == label) return field;
  }
  return nullptr;
}

GoldBuyingFieldTexts GoldBuyingDialog::texts() const {
  // The numbers below are places in buyingFieldShapes. The payment method has none and is read
  // from its own drop-down, which is why the cheque number after it is 10 and not 11.
  auto at = [this](int i) { return m_fields.at(i)->text(); };
  return {.customerCode = at(0),
          .customerName = at(1),
          .weightGrams = at(2),
          .particles = at(3),
          .waterDeduction = at(4),
          .buyRate = at(5),
          .amountPaid = at(6),
          .date = at(7),
          .receiptNumber = at(8),
          .openingBalance = at(9),
          .paymentMethod = m_payment->text(),
          .chequeNo = at(10),
          .recipient = at(11),
          .note = at(12),
          .goldGrams = at(13),
          .goldVolume = at(14)};
}

// The opening balance is the customer's balance after its latest buy,
// payment or debit, so that one trade carries on from the last.
void GoldBuyingDialog::pickCustomer(int index) {
  const QString id = m_customerDropDown->itemData(index).toString();
  const auto found = std::find_if(m_customers.begin(), m_customers.end(),
                                  [&id](const GoldCustomerLocalRecord& r) { return r.id == id; });
  // An id that matches no customer, such as the empty one for index -1, skips the filling. It is
  // still stored as the selection below, and the fields keep their texts.
  if (found != m_customers.end()) {
    // The balance is read before any field is written, so the code, name and opening balance
    // change together or not at all.
    const std::optional<QString> balance = goldPickedBalanceText(
        this, [&] { return controller().goldCustomerAccounts({*found}).front().currentBalance; });
    // m_selectedCustomer has not changed yet, so it still names the earlier choice, and the list
    // returns to it, or to -1 if there was none.
    if (!balance) {
      m_customerDropDown->setCurrentIndex(
          m_selectedCustomer ? m_customerDropDown->findData(*m_selectedCustomer) : -1);
      return;
    }
    // Places 0, 1 and 9 are the customer code, the customer name and the opening balance. They
    // remain ordinary editable texts, and the saved form is made from them and not from the
    // selected id.
    m_fields.at(0)->setText(found->customer.legacyCustomerCode());
    m_fields.at(1)->setText(found->customer.displayName());
    m_fields.at(9)->setText(*balance);
  }
  m_selectedCustomer = id;
  redraw();
}

// Computed from the live fields on each call, by the same function runCheck uses, so it equals a
// preview's signature only while the inputs are the same.
QString GoldBuyingDialog::currentSignature() const {
  return goldBuyingInputSignature(m_type, texts());
}

QStringList GoldBuyingDialog::formMessages() const {
  return validateRequiredGoldBuyingFields(texts());
}

GoldTradeCheckOutcome GoldBuyingDialog::runCheck() {
  // Read once, so the draft and the signature describe the same texts. Two separate reads could
  // tie the figures to a signature they were not worked out from.
  const GoldBuyingFieldTexts now = texts();
  const GoldBuyingTransactionDraft draft = buildGoldBuyingPreviewDraft(m_type, now);
  return {.preview = VelmorantBuyingCalculationPreviewSnapshot::fromDraft(draft),
          .message = std::nullopt,
          .signature = goldBuyingInputSignature(m_type, now),
          .problem = figureProblem(draft.calculation())};
}

std::optional<QString> GoldBuyingDialog::saveThroughController() {
  // The texts are read and parsed again here; the draft from the check is not reused. Exceptions
  // from parsing or from the controller are not caught in this method and reach its caller.
  controller().recordGoldBuyingTransaction(goldBuyingSaveForm(m_type, texts()));
  return std::nullopt;
}

void openGoldBuyingDialog(VelmorantNavigationPage& page) {
  // Passes a function that makes the dialog, not a finished one, so hostGoldTradeDialog decides
  // when it is built. The customer list and payment modes are read at that moment, in the
  // constructor.
  hostGoldTradeDialog(page, [&page] { return new GoldBuyingDialog(page); });
}

}  // namespace velmorant
