// The Sell Gold dialog (gold_selling_dialog.h) and its opener.

#include "features/gold/gold_selling_dialog.h"

#include "core_domain/clock.h"
#include "data_local/gold/gold_party_account_summary.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "features/common/outlined_drop_down.h"
#include "features/gold/gold_trade_openers.h"
#include "features/gold/velmorant_navigation_page.h"
#include "gold_domain/selling/gold_selling_domain_service.h"
#include "providers/gold/velmorant_date_text.h"
#include "providers/gold/velmorant_selling_constraint_snapshot.h"
#include "providers/velmorant_controller.h"

#include <algorithm>

namespace velmorant {
namespace {

using Kind = GoldTextField::Kind;

// The text fields of the form in its order; the payment method stands
// between the opening balance and the cheque number.
struct SellingFieldShape {
  // Also the key that field() looks a field up by, so the trailing " *" is part of it.
  QString label;
  // None for the number fields and the date; the other text fields carry 12, 20 or 50.
  std::optional<int> maxLength;
  // The date is a text field here; its form is checked by validateRequiredGoldSellingFields.
  Kind kind;
};
// The position of a row is a contract. The constructor pairs row i with initial text i, texts()
// reads the fields back by number, and pickSupplier writes fields 0, 1 and 7. A row added, removed
// or moved here needs the same change in all three places, or a text ends up under the wrong name.
const QList<SellingFieldShape>& sellingFieldShapes() {
  static const QList<SellingFieldShape> shapes = {
      {QStringLiteral("Supplier code *"), 12, Kind::text},
      {QStringLiteral("Supplier name *"), 50, Kind::text},
      {QStringLiteral("Weight in grams *"), std::nullopt, Kind::number},
      {QStringLiteral("Water deduction *"), std::nullopt, Kind::number},
      {QStringLiteral("Sell rate *"), std::nullopt, Kind::number},
      {QStringLiteral("Amount received *"), std::nullopt, Kind::number},
      {QStringLiteral("Date *"), std::nullopt, Kind::text},
      {QStringLiteral("Opening supplier balance"), std::nullopt, Kind::number},
      {QStringLiteral("Cheque/reference number"), 20, Kind::text},
      {QStringLiteral("Recipient"), 50, Kind::text},
      {QStringLiteral("Note"), 20, Kind::text},
      {QStringLiteral("Original buying cost"), std::nullopt, Kind::number},
  };
  return shapes;
}
// The payment method goes in just before field 8, the cheque number, and so right after field 7,
// the opening balance. It is not a text field and takes no number of its own, so the cheque number
// stays field 8.
constexpr int kSellingPaymentPlace = 8;  // among the 12 text fields

// A free function, because the base class needs these words before any member of the dialog
// exists.
GoldTradeDialogWords sellingWords() {
  return {
      .identityKey = QString::fromLatin1(GoldSellingDialog::kIdentityKey),
      .title = QStringLiteral("Sell Gold"),
      .icon = QStringLiteral("store"),
      .area = QStringLiteral("selling"),
      .introTitle = QStringLiteral("Selling flow"),
      .introText = QStringLiteral(
          "Record gold sold from the shop. Choose or enter supplier, enter gold weight, "
          "deduction, selling rate and money received, preview the sale, then save."),
      .steps = {QStringLiteral("1. Supplier"), QStringLiteral("2. Sale details"),
                QStringLiteral("3. Preview sale"), QStringLiteral("4. Save sale receipt")},
      .checkLabel = QStringLiteral("Check sale amount"),
      .saveLabel = QStringLiteral("Save sale"),
      .waitingText = QStringLiteral(
          "Press Preview amount to check the gold value, sale amount, money received, cash "
          "balance and supplier balance before saving."),
      .previewedBadge = QStringLiteral("Sale previewed"),
      .rowLabels = {QStringLiteral("Type"), QStringLiteral("Weight converted to lb"),
                    QStringLiteral("Karat"), QStringLiteral("Pure gold"),
                    QStringLiteral("Effective rate"), QStringLiteral("Sale amount"),
                    QStringLiteral("Amount received"), QStringLiteral("Cash balance"),
                    QStringLiteral("Supplier balance after")},
      .readyBadge = QStringLiteral("Sale preview is ready"),
      .pendingBadge = QStringLiteral("Preview sale before saving"),
      .partiesSuffix = QStringLiteral(" suppliers available"),
      .fixedBadges = {QStringLiteral("Stock checked"), QStringLiteral("Receipt ready"),
                      QStringLiteral("Audit protected")},
      .readyText = QStringLiteral(
          "The current sale has been previewed. Review the sale amount, money received and "
          "supplier balance before saving."),
      .blockedText = QStringLiteral(
          "Saving is blocked until the current sale details are previewed. This prevents wrong "
          "amounts or stock impact after a field is edited."),
  };
}

}  // namespace

// ---- The rules ---------------------------------------------------------------------

QString goldSellingTypeLabel(GoldSellingTransactionType type) {
  // Every type other than supplierGold gets the second label, so a type added to the enum would
  // show as an ordinary supplier sale until it has a case here.
  return type == GoldSellingTransactionType::supplierGold
             ? QStringLiteral("Supplier gold sale")
             : QStringLiteral("Ordinary supplier gold sale");
}

// The order of the calls is the order of the messages. Of the numbers, the opening balance and the
// original buying cost are the two passed with false as the last flag, and the same two are read
// as optional by buildGoldSellingPreviewDraft. The cheque number, recipient and note are not
// checked here.
QStringList validateRequiredGoldSellingFields(const GoldSellingFieldTexts& t) {
  QStringList messages;
  addGoldRequiredValidation(messages, t.supplierCode, QStringLiteral("Supplier code"));
  addGoldRequiredValidation(messages, t.supplierName, QStringLiteral("Supplier name"));
  addGoldNumberValidation(messages, t.weightGrams, QStringLiteral("Weight in grams"), false, true);
  addGoldNumberValidation(messages, t.waterDeduction, QStringLiteral("Water deduction"), false,
                          true);
  addGoldNumberValidation(messages, t.sellRate, QStringLiteral("Sell rate"), false, true);
  addGoldNumberValidation(messages, t.amountReceived, QStringLiteral("Amount received"), false,
                          true);
  addGoldDateLikeValidation(messages, t.date, QStringLiteral("Date"));
  addGoldNumberValidation(messages, t.openingBalance, QStringLiteral("Opening supplier balance"),
                          true, false);
  addGoldRequiredValidation(messages, t.paymentMethod, QStringLiteral("Payment method"));
  addGoldNumberValidation(messages, t.originalBuyingCost, QStringLiteral("Original buying cost"),
                          false, false);
  return messages;
}

// Every input of the form has to be in this list: a text left out could be edited after the check
// without changing the signature, and the old preview would still seem to match. The order matters
// only in that both sides of a comparison come from this function.
QString goldSellingInputSignature(GoldSellingTransactionType type,
                                  const GoldSellingFieldTexts& t) {
  return goldPreviewSignature({goldSellingTransactionTypeName(type), t.supplierCode,
                               t.supplierName, t.weightGrams, t.waterDeduction, t.sellRate,
                               t.amountReceived, t.date, t.openingBalance, t.paymentMethod,
                               t.chequeNo, t.recipient, t.note, t.originalBuyingCost});
}

// Shared by the check and the save, so both price the same texts in the same way. The amounts are
// parsed in the order of the form, so with two unreadable amounts the error is about the upper
// one.
GoldSellingTransactionDraft buildGoldSellingPreviewDraft(GoldSellingTransactionType type,
                                                         const GoldSellingFieldTexts& t) {
  const double weight = parseRequiredGoldMoney(t.weightGrams, QStringLiteral("Weight in grams"));
  const double water =
      parseRequiredGoldMoney(t.waterDeduction, QStringLiteral("Water deduction"));
  const double rate = parseRequiredGoldMoney(t.sellRate, QStringLiteral("Sell rate"));
  const double received =
      parseRequiredGoldMoney(t.amountReceived, QStringLiteral("Amount received"));
  // With no value the opening balance counts as 0, so the sale starts from a settled account.
  const double opening =
      parseGoldMoney(t.openingBalance, QStringLiteral("Opening supplier balance")).value_or(0);
  // Stays without a value when none is given, unlike the opening balance: an unknown cost is kept
  // apart from a cost of 0.
  const std::optional<double> cost =
      parseGoldMoney(t.originalBuyingCost, QStringLiteral("Original buying cost"));
  const GoldSellingInput input({
      .transactionType = type,
      .legacySupplierCode = t.supplierCode,
      .partyDisplayName = t.supplierName,
      .grossWeightGrams = weight,
      .waterDeduction = water,
      .sellRate = rate,
      .transferOrPaymentAmount = received,
      .transactionAtText = t.date,
      .openingSupplierBalance = opening,
      .paymentMode = t.paymentMethod,
      .chequeNo = trimmedOrNone(t.chequeNo),
      .recipient = trimmedOrNone(t.recipient),
      .description = trimmedOrNone(t.note),
      .amountBoughtForProfit = cost,
  });
  return GoldSellingDomainService::prepare(input);
}

// The numbers come from the draft's input and are not parsed again, while the code, name, date and
// payment method come from the texts. Draft and texts must therefore stem from the same reading of
// the form, as in saveThroughController; otherwise the stored figures could belong to other
// details than the stored supplier.
GoldSellingTransactionForm goldSellingSaveForm(const GoldSellingTransactionDraft& draft,
                                               const GoldSellingFieldTexts& t) {
  const GoldSellingInput& input = draft.input();
  return {.transactionType = input.transactionType(),
          .supplierCode = t.supplierCode,
          .supplierName = t.supplierName,
          .transactionAtText = t.date,
          .paymentMode = t.paymentMethod,
          .chequeNo = trimmedOrNone(t.chequeNo),
          .recipient = trimmedOrNone(t.recipient),
          .description = trimmedOrNone(t.note),
          .grossWeightGrams = input.grossWeightGrams(),
          .waterDeduction = input.waterDeduction(),
          .sellRate = input.sellRate(),
          .transferOrPaymentAmount = input.transferOrPaymentAmount(),
          .openingSupplierBalance = input.openingSupplierBalance(),
          .amountBoughtForProfit = input.amountBoughtForProfit()};
}

// ---- The dialog --------------------------------------------------------------------

GoldSellingDialog::GoldSellingDialog(VelmorantNavigationPage& page)
    : GoldTradeDialog(page, sellingWords()),
      m_suppliers(page.controller().goldSupplierMasters()) {
  // Counts the list read once in the initializer list; the same list fills the drop-down and
  // serves pickSupplier, so suppliers added later do not appear in an open dialog.
  setPartyCount(static_cast<int>(m_suppliers.size()));

  m_typeDropDown = new OutlinedDropDown(QStringLiteral("Sale type"));
  // Each item carries its enum value as data, so the handler below does not depend on the order of
  // the items.
  for (const GoldSellingTransactionType type : kGoldSellingTransactionTypes) {
    m_typeDropDown->addItem(goldSellingTypeLabel(type), static_cast<int>(type));
  }
  m_typeDropDown->setCurrentIndex(0);
  m_typeDropDown->setObjectName(QStringLiteral("goldSellingType"));
  onPick(m_typeDropDown, this, [this](int index) {
    const QVariant value = m_typeDropDown->itemData(index);
    // An index without data, such as -1, falls back to supplierGold, the value m_type starts with.
    m_type = value.isValid() ? static_cast<GoldSellingTransactionType>(value.toInt())
                             : GoldSellingTransactionType::supplierGold;
    redraw();
  });

  m_supplierDropDown = new OutlinedDropDown(QStringLiteral("Select supplier (optional)"));
  for (const GoldSupplierLocalRecord& record : m_suppliers) {
    // Shown as code and name, for example "S12 - North Market", but identified by the record's id,
    // which pickSupplier searches for.
    m_supplierDropDown->addItem(record.supplier.legacySupplierCode() + QStringLiteral(" - ") +
                                    record.supplier.displayName(),
                                record.id);
  }
  // Starts with nothing chosen, in step with the empty m_selectedSupplier; the supplier can also
  // be typed in by hand.
  m_supplierDropDown->setCurrentIndex(-1);
  m_supplierDropDown->setObjectName(QStringLiteral("goldSellingSupplier"));
  onPick(m_supplierDropDown, this, [this](int index) { pickSupplier(index); });

  QList<QWidget*> controls = {m_typeDropDown, m_supplierDropDown};
  // Only the date is set here, to today in local time. The other texts keep the defaults of the
  // struct: "0" for the amount received and the opening balance, "CASH" for the payment method,
  // the rest empty.
  const GoldSellingFieldTexts initial{
      .date = velmorantDateText(Clock::now().toQDateTime().toLocalTime())};
  // In the order of sellingFieldShapes. The payment method is missing on purpose, since its
  // drop-down takes its initial text directly.
  const QStringList initialTexts = {
      initial.supplierCode,   initial.supplierName, initial.weightGrams, initial.waterDeduction,
      initial.sellRate,       initial.amountReceived, initial.date,      initial.openingBalance,
      initial.chequeNo,       initial.recipient,    initial.note,        initial.originalBuyingCost};
  const QList<SellingFieldShape>& shapes = sellingFieldShapes();
  // Builds 15 controls: the two drop-downs, fields 0 to 7, the payment method, then fields 8 to
  // 11. When i is 8 the payment method is added first and the cheque number follows in the same
  // round.
  for (int i = 0; i < shapes.size(); ++i) {
    if (i == kSellingPaymentPlace) {
      m_payment = new GoldPaymentModeDropdown(page.controller().goldPaymentModeOptions(),
                                              initial.paymentMethod);
      controls << m_payment;
    }
    auto* field = new GoldTextField(shapes.at(i).label, shapes.at(i).maxLength, shapes.at(i).kind);
    field->setText(initialTexts.at(i));
    // Numbered like m_fields, not like the controls: the cheque number is goldSellingField8
    // although it is the twelfth control.
    field->setObjectName(QStringLiteral("goldSellingField%1").arg(i));
    m_fields << field;
    controls << goldTopAligned(field);
  }
  // Comes last, as it takes the finished list of controls.
  buildBody(controls);
}

// The label must match exactly, star included: "Supplier code" finds nothing, "Supplier code *"
// does.
GoldTextField* GoldSellingDialog::field(const QString& label) const {
  for (GoldTextField* field : m_fields) {
    if (field->label() == label) return field;
  }
  return nullptr;
}

// The numbers follow sellingFieldShapes, with the payment method read from its own drop-down.
// Needs all twelve fields and m_payment, so it must not be called before the constructor has made
// them.
GoldSellingFieldTexts GoldSellingDialog::texts() const {
  auto at = [this](int i) { return m_fields.at(i)->text(); };
  return {.supplierCode = at(0),
          .supplierName = at(1),
          .weightGrams = at(2),
          .waterDeduction = at(3),
          .sellRate = at(4),
          .amountReceived = at(5),
          .date = at(6),
          .openingBalance = at(7),
          .paymentMethod = m_payment->text(),
          .chequeNo = at(8),
          .recipient = at(9),
          .note = at(10),
          .originalBuyingCost = at(11)};
}

// The opening balance is the supplier's balance after its latest sale,
// payment or debit, so that one trade carries on from the last.
void GoldSellingDialog::pickSupplier(int index) {
  // An index without data gives an empty id, which is then looked up like any other.
  const QString id = m_supplierDropDown->itemData(index).toString();
  const auto found = std::find_if(m_suppliers.begin(), m_suppliers.end(),
                                  [&id](const GoldSupplierLocalRecord& r) { return r.id == id; });
  if (found != m_suppliers.end()) {
    // Reads the account of the picked supplier alone, at the moment of the pick, so the balance is
    // newer than the supplier list. The list passed holds one supplier, hence front().
    const std::optional<QString> balance = goldPickedBalanceText(
        this, [&] { return controller().goldSupplierAccounts({*found}).front().currentBalance; });
    // Without a balance the pick is undone: the drop-down returns to the last supplier that was
    // taken over, or to none, and the fields keep their texts.
    if (!balance) {
      m_supplierDropDown->setCurrentIndex(
          m_selectedSupplier ? m_supplierDropDown->findData(*m_selectedSupplier) : -1);
      return;
    }
    // Written only once the balance is there, so code, name and balance change together. From here
    // on they are plain texts that can be edited; the draft and the save form use them and not the
    // id of the pick.
    m_fields.at(0)->setText(found->supplier.legacySupplierCode());
    m_fields.at(1)->setText(found->supplier.displayName());
    m_fields.at(7)->setText(*balance);
  }
  // Set after the early return above, so it holds the pick to go back to when a later one fails.
  m_selectedSupplier = id;
  redraw();
}

// Built by the same function as the signature runCheck hands out, so the two are equal as long as
// the form has not changed in substance.
QString GoldSellingDialog::currentSignature() const {
  return goldSellingInputSignature(m_type, texts());
}

QStringList GoldSellingDialog::formMessages() const {
  return validateRequiredGoldSellingFields(texts());
}

// Ends in one of three ways: a preview with a problem, a message alone when stock or capital
// blocks the sale, or a preview alone. The texts are read once, so the preview and its signature
// describe the same form.
GoldTradeCheckOutcome GoldSellingDialog::runCheck() {
  const GoldSellingFieldTexts now = texts();
  const GoldSellingTransactionDraft draft = buildGoldSellingPreviewDraft(m_type, now);
  // Figures below zero are shown as they came out; no stock or capital
  // can make them a sale.
  if (std::optional<QString> problem = figureProblem(draft.calculation())) {
    // Returns before the controller is asked, so in this case its status stays as it was and it
    // does not notify.
    return {.preview = VelmorantSellingCalculationPreviewSnapshot::fromDraft(draft),
            .message = std::nullopt,
            .signature = goldSellingInputSignature(m_type, now),
            .problem = std::move(problem)};
  }
  // Sets the controller's status and notifies: the page behind refreshes.
  const VelmorantSellingConstraintCheck check =
      controller().validateGoldSellingConstraintsForDraft(draft);
  // A blocked sale gets neither preview nor signature, so no earlier state of the form is marked
  // as checked by it.
  if (check.blocked()) {
    return {.preview = std::nullopt, .message = check.operatorMessage(), .signature = std::nullopt};
  }
  return {.preview = VelmorantSellingCalculationPreviewSnapshot::fromDraft(draft),
          .message = std::nullopt,
          .signature = goldSellingInputSignature(m_type, now)};
}

// None means the sale was handed to the controller; a text is the reason it was not. The draft is
// built anew from the present texts, not kept from the check.
std::optional<QString> GoldSellingDialog::saveThroughController() {
  const GoldSellingFieldTexts now = texts();
  const GoldSellingTransactionDraft draft = buildGoldSellingPreviewDraft(m_type, now);
  // Stock and capital may have moved since the check.
  const VelmorantSellingConstraintCheck check =
      controller().validateGoldSellingConstraintsForDraft(draft);
  // Has to stand before the recording: on this path nothing is stored.
  if (check.blocked()) return check.operatorMessage();
  controller().recordGoldSellingTransaction(goldSellingSaveForm(draft, now));
  return std::nullopt;
}

// The factory holds the page by reference, so the page must be alive whenever the factory runs.
void openGoldSellingDialog(VelmorantNavigationPage& page) {
  hostGoldTradeDialog(page, [&page] { return new GoldSellingDialog(page); });
}

}  // namespace velmorant
