/*
 * Lays out one payment or debit as the row maps that record it: the newer contract rows, the
 * legacy ledger rows and the party master update. The maps are rebuilt from the stored input and
 * balance on every call, so they agree with one another without any call order. The movement
 * type's constants choose the table names, the party column names and whether a party ledger row
 * exists at all. toApplicationPlan feeds the legacy maps and the master update to the application
 * rules, and toAuditMap counts the entries of the maps and the targets of that plan.
 */
#include "gold_domain/payments/gold_account_movement_draft.h"

#include "core_domain/json_entry_count.h"
#include "core_domain/json_map.h"
#include "gold_domain/payments/gold_payment_debit_application_plan.h"
#include "gold_domain/payments/gold_payment_debit_application_rules.h"

#include <cstdint>
#include <utility>

namespace velmorant {

namespace {

// Contract column names are held as QString, while the map is indexed here by std::string.
std::string key(const QString& name) { return name.toStdString(); }

}  // namespace

// The two forms of the balance are stored as given, with no comparison. They must describe the
// same amount, because the maps carry the double while toApplicationPlan passes on both.
GoldAccountMovementDraft::GoldAccountMovementDraft(GoldAccountMovementInput input,
                                                   double balanceAfter, QString balanceAfterText)
    : m_input(std::move(input)),
      m_balanceAfter(balanceAfter),
      m_balanceAfterText(std::move(balanceAfterText)) {}

// Adds 14 entries to a map the caller has already started, so its position among the caller's own
// assignments decides where these entries are inserted.
void GoldAccountMovementDraft::appendMovementEntries(JsonMap& map) const {
  const GoldAccountMovementTypeFields& type = m_input.typeFields();
  // The party columns depend on the party kind: legacy_customer_code for a customer,
  // legacy_supplier_code for a supplier.
  map[key(type.partyCodeContractField())] = json::text(m_input.legacyPartyCode());
  map[key(type.partyDisplayNameContractField())] = json::text(m_input.partyDisplayName());
  map["movement_amount"] = m_input.movementAmount();
  map["transfer_amount"] = m_input.transferAmount();
  map["movement_at"] = json::text(m_input.movementAtText());
  map["balance_after"] = m_balanceAfter;
  // An override replaces only this code. The tables, source form and balance operation still come
  // from the movement type.
  map["legacy_source_code"] = m_input.effectiveLegacySourceCode();
  map["payment_mode"] = json::text(m_input.paymentMode());
  map["cheque_no"] = json::text(m_input.chequeNo());
  map["recipient"] = json::text(m_input.recipient());
  map["description"] = json::text(m_input.description());
  map["legacy_reference_no"] = json::text(m_input.legacyReferenceNo());
  map["gold_grams_snapshot"] = json::number(m_input.goldGramsSnapshot());
  map["gold_volume_snapshot"] = json::number(m_input.goldVolumeSnapshot());
}

JsonMap GoldAccountMovementDraft::toMovementContractMap() const {
  const GoldAccountMovementTypeFields& type = m_input.typeFields();
  JsonMap map = JsonMap::object();
  map["contractTable"] = json::text(type.contractTable);
  map["globalContractTable"] = "gold_global_account_movements";
  map["legacyGlobalTable"] = "MasterFile";
  // This can name a ledger table even when no ledger row is written: customerCreditEditOrDebitEdit
  // gives "MasterFileCustomer" with writes_party_ledger false. Readers must decide by the flag,
  // not by the name.
  map["legacyPartyLedgerTable"] = json::text(type.legacyPartyLedgerTable);
  map["phase3Mapping"] = json::text(type.phase3Mapping);
  map["movement_type"] = json::text(goldAccountMovementTypeName(m_input.movementType()));
  map["party_kind"] = json::text(goldAccountMovementPartyKindName(type.partyKind));
  appendMovementEntries(map);
  map["source_form"] = json::text(type.sourceForm);
  map["source_procedure"] = json::text(type.sourceProcedure);
  map["writes_party_ledger"] = type.writesPartyLedger;
  return map;
}

std::optional<JsonMap> GoldAccountMovementDraft::toPartyLedgerContractMap() const {
  const GoldAccountMovementTypeFields& type = m_input.typeFields();
  // The flag decides, not the presence of a table name. Both party ledger methods test it, so the
  // contract row and the legacy row are present or absent together.
  if (!type.writesPartyLedger) return std::nullopt;
  JsonMap map = JsonMap::object();
  map["contractTable"] = json::text(type.contractTable);
  map["legacyTable"] = json::text(type.legacyPartyLedgerTable);
  map["phase3Mapping"] = json::text(type.phase3Mapping);
  appendMovementEntries(map);
  return map;
}

// Unlike the ledger rows, this map carries the opening balance and the operation, so the change
// can be followed: an opening of 100 with a movement of 150 under subtractAmount goes with a
// balance after of -50.
JsonMap GoldAccountMovementDraft::toMasterBalanceContractMap() const {
  const GoldAccountMovementTypeFields& type = m_input.typeFields();
  JsonMap map = JsonMap::object();
  map["legacyMasterTable"] = json::text(type.legacyPartyMasterTable());
  map["phase3Mapping"] = json::text(type.phase3Mapping);
  map[key(type.partyCodeContractField())] = json::text(m_input.legacyPartyCode());
  map[key(type.partyDisplayNameContractField())] = json::text(m_input.partyDisplayName());
  map["opening_balance"] = m_input.openingBalance();
  map["movement_amount"] = m_input.movementAmount();
  map["balance_after"] = m_balanceAfter;
  map["legacy_source_code"] = m_input.effectiveLegacySourceCode();
  map["balance_operation"] = json::text(goldAccountBalanceOperationName(type.balanceOperation));
  map["last_transaction_at"] = json::text(m_input.movementAtText());
  return map;
}

// The column names are fixed and do not depend on the party kind. This map is also the base of the
// legacy party ledger row, so a column added here appears there too.
JsonMap GoldAccountMovementDraft::toLegacyGlobalLedgerMap() const {
  JsonMap map = JsonMap::object();
  map["CustomerCode"] = json::text(m_input.legacyPartyCode());
  map["CustomerName"] = json::text(m_input.partyDisplayName());
  map["mAmount"] = m_input.movementAmount();
  map["mTransfer"] = m_input.transferAmount();
  map["mDate"] = json::text(m_input.movementAtText());
  map["mBalance"] = m_balanceAfter;
  map["SRC"] = m_input.effectiveLegacySourceCode();
  map["ModeOfPayment"] = json::text(m_input.paymentMode());
  map["ChequeNo"] = json::text(m_input.chequeNo());
  map["Recipient"] = json::text(m_input.recipient());
  map["Descript"] = json::text(m_input.description());
  map["RefNo"] = json::text(m_input.legacyReferenceNo());
  return map;
}

std::optional<JsonMap> GoldAccountMovementDraft::toLegacyPartyLedgerMap() const {
  const GoldAccountMovementTypeFields& type = m_input.typeFields();
  if (!type.writesPartyLedger) return std::nullopt;
  // Starting from the global row keeps the shared columns equal in both ledgers. Only the
  // differences between customers and suppliers are applied afterwards.
  JsonMap map = toLegacyGlobalLedgerMap();
  if (type.partyKind == GoldAccountMovementPartyKind::customer) {
    map["GGrams"] = json::number(m_input.goldGramsSnapshot());
    map["GVolume"] = json::number(m_input.goldVolumeSnapshot());
  } else {
    // Supplier rows drop the reference and get no gold snapshots, so those values reach a
    // supplier's movement contract but not its legacy party ledger.
    map.erase("RefNo");
  }
  return map;
}

// The absent party ledger map is passed on as an empty optional, so the rules can tell a type
// without a ledger row from one with it.
GoldPaymentDebitApplicationPlan GoldAccountMovementDraft::toApplicationPlan() const {
  return GoldPaymentDebitApplicationRules::apply(m_balanceAfterText, toLegacyGlobalLedgerMap(),
                                                 m_input, toLegacyPartyLedgerMap(),
                                                 toMasterBalanceContractMap(), m_balanceAfter);
}

JsonMap GoldAccountMovementDraft::toAuditMap() const {
  const bool customer = m_input.typeFields().partyKind == GoldAccountMovementPartyKind::customer;
  // Built before any entry is filled in, so a draft whose plan is refused yields no audit map at
  // all.
  const GoldPaymentDebitApplicationPlan plan = toApplicationPlan();
  JsonMap map = JsonMap::object();
  map["sourceEvidence"] =
      customer ? "Phase 3F customer payment/debit balance rule matrix; VB6 "
                 "frmDebitCustAcc.MyPmt/MyDebit and frmCreditCustomer/frmEditDebit SaveMe traces"
               : "Phase 3G supplier payment/debit balance rule matrix; VB6 "
                 "frmSupplierPmt.MyPmt/MyDebit and frmDebitSupplier SaveMe traces";
  // These are numbers of entries within one map, not numbers of table rows: a customer payment
  // gives 24 here and 14 for legacyPartyLedgerRows.
  map["movementContractRows"] = json::entryCount(toMovementContractMap());
  map["legacyGlobalLedgerRows"] = json::entryCount(toLegacyGlobalLedgerMap());
  map["partyLedgerContractRows"] = json::entryCount(toPartyLedgerContractMap());
  map["legacyPartyLedgerRows"] = json::entryCount(toLegacyPartyLedgerMap());
  map["masterBalanceContractRows"] = json::entryCount(toMasterBalanceContractMap());
  // The container's size is unsigned; the cast gives the map a signed 64-bit integer.
  map["applicationPlanTargets"] = static_cast<std::int64_t>(plan.targets.size());
  map["applicationPlanContractId"] = GoldPaymentDebitApplicationPlan::kContractId;
  return map;
}

}  // namespace velmorant
