/*
 * Builds gold ledger records from plain input fields and writes them straight into the store's
 * SQLite tables. The record functions wrap the input in a draft, party or descriptor and stamp one
 * time as both created and updated. An insert() overload flattens its record into a JSON object
 * keyed by column name and hands it to insertRow(), which matches the keys against the table's
 * real columns, read once per table and cached in the fixture. copyRow() and setColumn() work in
 * SQL on rows already stored, so the row they name has to be inserted first.
 */
#include "support/gold_ledger_fixture.h"

#include "data_local/sqlite_local_store.h"
#include "data_local/store/record_rows.h"

#include "gold_domain/buying/gold_buying_domain_service.h"
#include "gold_domain/expenses/gold_expense_capital_domain_service.h"
#include "gold_domain/payments/gold_payment_debit_domain_service.h"
#include "gold_domain/selling/gold_selling_domain_service.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <set>

namespace velmorant::testing {

namespace {

// Shared by the buying, selling, account movement, expense and capital records. Members not named
// in the initialiser, such as the idempotency key and the reversal ids, keep the defaults of the
// record type, and the draft is moved in because the caller has no further use for it.
template <typename Draft>
GoldTransactionLocalRecord<Draft> transactionRecord(const QString& id, const GoldRowScope& scope,
                                                    Draft draft, UtcDateTime at) {
  return GoldTransactionLocalRecord<Draft>{.id = id,
                                           .tenantId = scope.tenantId,
                                           .storeId = scope.storeId,
                                           .branchId = scope.branchId,
                                           .deviceId = scope.deviceId,
                                           .draft = std::move(draft),
                                           .createdAt = at,
                                           .updatedAt = at};
}

// The id and scope columns of a record of any kind.
template <typename Record>
JsonMap scopeRow(const Record& record) {
  JsonMap row = JsonMap::object();
  row["id"] = json::text(record.id);
  row["tenant_id"] = json::text(record.tenantId);
  row["store_id"] = json::text(record.storeId);
  row["branch_id"] = json::text(record.branchId);
  row["device_id"] = json::text(record.deviceId);
  return row;
}

// The id, scope and write metadata columns of a transaction record.
template <typename Draft>
JsonMap tradeRow(const GoldTransactionLocalRecord<Draft>& record) {
  // These keys go in first because the insert() overloads lay the draft's contract map over them
  // with update(), which replaces the value of a key that is already present.
  JsonMap row = scopeRow(record);
  row["legacy_source_row_hash"] = json::text(record.legacySourceRowHash);
  row["idempotency_key"] = json::text(record.idempotencyKey);
  row["audit_intent_id"] = json::text(record.auditIntentId);
  row["correction_id"] = json::text(record.correctionId);
  row["original_record_id"] = json::text(record.originalRecordId);
  row["reversal_id"] = json::text(record.reversalId);
  row["is_reversed"] = record.isReversed;
  row["business_date"] = json::text(record.businessDate);
  row["created_at"] = json::time(record.createdAt);
  row["updated_at"] = json::time(record.updatedAt);
  return row;
}

// For the records that do not pass through tradeRow(), which writes the same two columns itself.
template <typename Record>
void addTimes(JsonMap& row, const Record& record) {
  row["created_at"] = json::time(record.createdAt);
  row["updated_at"] = json::time(record.updatedAt);
}

// The party master columns both tables share.
template <typename Master>
void addPartyColumns(JsonMap& row, const Master& party) {
  // An optional bool, so the balance type has three outcomes: true is stored as 1, false as 0, and
  // no value as NULL.
  const std::optional<bool> bit = goldLegacyBalanceTypeBit(party.legacyBalanceType());
  row["display_name"] = json::text(party.displayName());
  row["address_line"] = json::text(party.addressLine());
  row["town"] = json::text(party.town());
  row["telephone"] = json::text(party.telephone());
  row["contact_person"] = json::text(party.contactPerson());
  row["mobile_no"] = json::text(party.mobileNo());
  row["office_no"] = json::text(party.officeNo());
  row["legacy_balance_amount"] = json::number(party.legacyBalanceAmount());
  row["last_transaction_at"] = json::text(party.lastTransactionAtText());
  // The parentheses matter: with braces, nlohmann's JSON would build a one-element array instead
  // of a plain number or null, and bindJson() would then store text such as "[1]".
  row["legacy_balance_type"] = bit ? JsonMap(*bit ? 1 : 0) : JsonMap(nullptr);
  row["is_terminated"] = party.isTerminated();
  row["legacy_debit_amount"] = json::number(party.legacyDebitAmount());
  row["legacy_credit_amount"] = json::number(party.legacyCreditAmount());
}

// The legacy catalogue token of an output role.
const char* roleToken(GoldReceiptReportOutputRole role) {
  // The switch has no default branch, so a compiler that warns about unhandled enumerators can
  // point at this spot when a role is added.
  switch (role) {
    case GoldReceiptReportOutputRole::report:
      return "REPORT";
    case GoldReceiptReportOutputRole::receipt:
      return "RECEIPT";
    case GoldReceiptReportOutputRole::reprint:
      return "REPRINT";
    case GoldReceiptReportOutputRole::sharedLayout:
      return "SHARED_LAYOUT";
    case GoldReceiptReportOutputRole::navigation:
      return "NAVIGATION";
    // Leaves the switch for the return below it, which also serves a value outside the
    // enumerators, so a token comes back on every path.
    case GoldReceiptReportOutputRole::auditOnly:
      break;
  }
  return "AUDIT_ONLY";
}

// The common start of the output, action, data command and exception rows. The catalogue summary
// builds on scopeRow() and addTimes() instead, without a source row hash.
template <typename Record>
JsonMap catalogueRow(const Record& record) {
  JsonMap row = scopeRow(record);
  row["legacy_source_row_hash"] = json::text(record.legacySourceRowHash);
  addTimes(row, record);
  return row;
}

// Picks the SQLite type from the JSON type. The integer test has to come before the general number
// test, which is also true for integers: in the other order a count of 3 would be bound as the
// double 3.0.
void bindJson(SQLite::Statement& statement, int index, const JsonMap& value) {
  if (value.is_null()) {
    // Binding an index without a value binds NULL. This differs from leaving the column out of the
    // statement, where the table's default would apply.
    statement.bind(index);
  } else if (value.is_boolean()) {
    // SQLite has no boolean type, so flags such as is_reversed are stored as 1 or 0.
    statement.bind(index, value.get<bool>() ? 1 : 0);
  } else if (value.is_number_integer()) {
    statement.bind(index, value.get<std::int64_t>());
  } else if (value.is_number()) {
    statement.bind(index, value.get<double>());
  } else if (value.is_string()) {
    // The string is a temporary, which works because this bind() overload makes SQLite take its
    // own copy; a no-copy bind would leave the statement pointing at freed memory by the time it
    // runs.
    statement.bind(index, value.get<std::string>());
  } else {
    // What remains is an object or an array, which is stored as its encoded JSON text.
    statement.bind(index, json::encode(value).toStdString());
  }
}

}  // namespace

// ---- Records ----

GoldBuyingTransactionLocalRecord goldBuyingRecord(const QString& id, const GoldRowScope& scope,
                                                  const GoldBuyingInput::Fields& input,
                                                  UtcDateTime at) {
  // The draft comes out of the domain service's prepare(), not from values set by hand, so the
  // columns later taken from it are the ones the domain code computes for this input.
  return transactionRecord(id, scope, GoldBuyingDomainService::prepare(GoldBuyingInput(input)), at);
}

GoldSellingTransactionLocalRecord goldSellingRecord(const QString& id, const GoldRowScope& scope,
                                                    const GoldSellingInput::Fields& input,
                                                    UtcDateTime at) {
  return transactionRecord(id, scope, GoldSellingDomainService::prepare(GoldSellingInput(input)),
                           at);
}

GoldAccountMovementLocalRecord goldAccountMovementRecord(
    const QString& id, const GoldRowScope& scope, const GoldAccountMovementInput::Fields& input,
    UtcDateTime at) {
  return transactionRecord(
      id, scope, GoldPaymentDebitDomainService::prepare(GoldAccountMovementInput(input)), at);
}

GoldExpenseLocalRecord goldExpenseRecord(const QString& id, const GoldRowScope& scope,
                                         const GoldExpenseInput::Fields& input, UtcDateTime at) {
  return transactionRecord(
      id, scope, GoldExpenseCapitalDomainService::prepareExpense(GoldExpenseInput(input)), at);
}

GoldCapitalMovementLocalRecord goldCapitalRecord(const QString& id, const GoldRowScope& scope,
                                                 const GoldCapitalMovementInput::Fields& input,
                                                 UtcDateTime at) {
  return transactionRecord(
      id, scope,
      GoldExpenseCapitalDomainService::prepareCapitalMovement(GoldCapitalMovementInput(input)), at);
}

GoldCustomerLocalRecord goldCustomerRecord(const QString& id, const GoldRowScope& scope,
                                           const GoldCustomer::Fields& customer, UtcDateTime at) {
  // The customer starts with neither a linked customer id nor a source row hash. A test that needs
  // one in the table can write it after insert() with setColumn().
  return GoldCustomerLocalRecord{.id = id,
                                 .tenantId = scope.tenantId,
                                 .storeId = scope.storeId,
                                 .branchId = scope.branchId,
                                 .deviceId = scope.deviceId,
                                 .customer = GoldCustomer(customer),
                                 .velmorantCustomerId = std::nullopt,
                                 .legacySourceRowHash = std::nullopt,
                                 .createdAt = at,
                                 .updatedAt = at};
}

GoldSupplierLocalRecord goldSupplierRecord(const QString& id, const GoldRowScope& scope,
                                           const GoldSupplier::Fields& supplier, UtcDateTime at) {
  return GoldSupplierLocalRecord{.id = id,
                                 .tenantId = scope.tenantId,
                                 .storeId = scope.storeId,
                                 .branchId = scope.branchId,
                                 .deviceId = scope.deviceId,
                                 .supplier = GoldSupplier(supplier),
                                 .velmorantPartyBridgeId = std::nullopt,
                                 .legacySourceRowHash = std::nullopt,
                                 .createdAt = at,
                                 .updatedAt = at};
}

GoldExpenseCategoryLocalRecord goldExpenseCategoryRecord(const QString& id,
                                                         const GoldRowScope& scope,
                                                         const QString& name, const QString& code,
                                                         UtcDateTime at) {
  // Name comes before code here, and both are QStrings, so swapping them at a call still compiles
  // and puts each into the other's column.
  return GoldExpenseCategoryLocalRecord{.id = id,
                                        .tenantId = scope.tenantId,
                                        .storeId = scope.storeId,
                                        .branchId = scope.branchId,
                                        .deviceId = scope.deviceId,
                                        .category = GoldExpenseCategory(name, code),
                                        .createdAt = at,
                                        .updatedAt = at};
}

GoldReceiptReportOutputLocalRecord goldOutputRecord(
    const QString& id, const GoldRowScope& scope,
    const GoldReceiptReportOutputDescriptor::Fields& fields, UtcDateTime at) {
  // The values are given by position, so they have to follow the order the record type expects.
  // After a change to that type, check the ids above all, since two of them swapped could still
  // compile.
  return {id,
          scope.tenantId,
          scope.storeId,
          scope.branchId,
          scope.deviceId,
          GoldReceiptReportOutputDescriptor(fields),
          std::nullopt,
          at,
          at};
}

GoldReceiptReportActionLocalRecord goldActionRecord(
    const QString& id, const GoldRowScope& scope,
    const GoldReceiptReportActionDescriptor::Fields& fields, UtcDateTime at) {
  // Positional as in goldOutputRecord(), with the same order of ids, descriptor, empty optional
  // and the two times.
  return {id,
          scope.tenantId,
          scope.storeId,
          scope.branchId,
          scope.deviceId,
          GoldReceiptReportActionDescriptor(fields),
          std::nullopt,
          at,
          at};
}

GoldReceiptReportDataCommandLocalRecord goldDataCommandRecord(
    const QString& id, const GoldRowScope& scope,
    const GoldReceiptReportDataCommandDescriptor::Fields& fields, UtcDateTime at) {
  return {id,
          scope.tenantId,
          scope.storeId,
          scope.branchId,
          scope.deviceId,
          GoldReceiptReportDataCommandDescriptor(fields),
          std::nullopt,
          at,
          at};
}

GoldReceiptReportExceptionLocalRecord goldExceptionRecord(
    const QString& id, const GoldRowScope& scope,
    const GoldReceiptReportExceptionDisposition::Fields& fields, UtcDateTime at) {
  // Positional too, but the sixth value is a disposition, which insert() reads through the
  // record's `disposition` member, not `descriptor`.
  return {id,
          scope.tenantId,
          scope.storeId,
          scope.branchId,
          scope.deviceId,
          GoldReceiptReportExceptionDisposition(fields),
          std::nullopt,
          at,
          at};
}

// ---- Rows ----

GoldLedgerFixture::GoldLedgerFixture(SqliteLocalStore& store) : m_db(store.connection()) {}

// The column names of a table in the order the table declares them. The list is read once and kept
// in m_columns, so a table altered after its first use here would still be seen with its old
// columns.
const std::vector<std::string>& GoldLedgerFixture::columnsOf(const char* table) {
  auto found = m_columns.find(table);
  if (found != m_columns.end()) return found->second;
  std::vector<std::string> columns;
  SQLite::Statement info(m_db, "SELECT name FROM pragma_table_info(?1)");
  info.bind(1, table);
  while (info.executeStep()) columns.push_back(info.getColumn(0).getString());
  return m_columns.emplace(table, std::move(columns)).first->second;
}

// Stores the part of `row` that the table has columns for. A key without a column is dropped
// without an error, so a misspelt key shows up only as a column left at its default.
void GoldLedgerFixture::insertRow(const char* table, const JsonMap& row) {
  std::vector<const JsonMap*> values;
  std::string names;
  std::string placeholders;
  for (const std::string& column : columnsOf(table)) {
    const auto it = row.find(column);
    // A column with no key stays out of the statement and gets the table's default, whereas a key
    // holding JSON null is bound as an explicit NULL.
    if (it == row.end()) continue;
    // The separator depends on `values` still being empty, so the push_back has to stay after both
    // appends. With the columns id and town, the texts grow to "id, town" and "?, ?".
    names += (values.empty() ? "" : ", ") + column;
    placeholders += values.empty() ? "?" : ", ?";
    // Points into `row` instead of copying; the pointers stay good because `row` is not changed
    // before the statement has run.
    values.push_back(&*it);
  }
  SQLite::Statement insert(
      m_db, std::string("INSERT INTO ") + table + " (" + names + ") VALUES (" + placeholders + ")");
  for (std::size_t i = 0; i < values.size(); ++i) {
    // SQLite numbers parameters from 1 while the vector starts at 0, so values[0] goes to the
    // first "?".
    bindJson(insert, static_cast<int>(i) + 1, *values[i]);
  }
  insert.exec();
}

void GoldLedgerFixture::insert(const GoldBuyingTransactionLocalRecord& record) {
  // The map is const, and a const operator[] of nlohmann's JSON does not add a missing key, so
  // both keys read from it below have to be present.
  const JsonMap input = record.draft.input().toInputContractMap();
  JsonMap row = tradeRow(record);
  // Order matters: the draft's columns replace equal keys from tradeRow(), and the assignments
  // after this line replace equal keys from the draft.
  row.update(record.draft.toTransactionContractMap());
  row["transaction_type"] = input["transactionType"];
  row["legacy_source_table"] = input["legacyTransactionTable"];
  row["domain_draft_json"] = json::text(record.toPersistedDomainDraftJson());
  row["legacy_transaction_json"] = json::text(record.toLegacyTransactionJson());
  insertRow("gold_buying_transactions", row);
}

// Same steps as for a buying record, with the selling table as the target; a column added to one
// trade table usually needs a look at the other overload too.
void GoldLedgerFixture::insert(const GoldSellingTransactionLocalRecord& record) {
  const JsonMap input = record.draft.input().toInputContractMap();
  JsonMap row = tradeRow(record);
  row.update(record.draft.toTransactionContractMap());
  row["transaction_type"] = input["transactionType"];
  row["legacy_source_table"] = input["legacyTransactionTable"];
  row["domain_draft_json"] = json::text(record.toPersistedDomainDraftJson());
  row["legacy_transaction_json"] = json::text(record.toLegacyTransactionJson());
  insertRow("gold_selling_transactions", row);
}

void GoldLedgerFixture::insert(const GoldAccountMovementLocalRecord& record) {
  const GoldAccountMovementInput& input = record.draft.input();
  const GoldAccountMovementTypeFields& type = input.typeFields();
  JsonMap row = tradeRow(record);
  // The movement map goes in before the explicit assignments, so that where both name a column the
  // value taken from the input or its type fields is the one stored.
  row.update(record.draft.toMovementContractMap());
  row["contract_table"] = json::text(type.contractTable);
  // The global ledger table is the same for all movements, while the contract table and the party
  // ledger table depend on the movement type.
  row["legacy_global_table"] = "MasterFile";
  row["legacy_party_ledger_table"] = json::text(type.legacyPartyLedgerTable);
  // The movement map names the party columns after the party's own tables.
  row["legacy_party_code"] = json::text(input.legacyPartyCode());
  row["party_display_name"] = json::text(input.partyDisplayName());
  row["opening_balance"] = input.openingBalance();
  row["writes_party_ledger"] = type.writesPartyLedger;
  row["domain_draft_json"] = json::text(record.toPersistedDomainDraftJson());
  row["legacy_global_ledger_json"] = json::text(record.toLegacyGlobalLedgerJson());
  row["legacy_party_ledger_json"] = json::text(record.toLegacyPartyLedgerJson());
  insertRow("gold_account_movements", row);
}

// Needs no values from the input beyond the contract map: the expense columns come from the draft,
// and only the two JSON texts are added.
void GoldLedgerFixture::insert(const GoldExpenseLocalRecord& record) {
  JsonMap row = tradeRow(record);
  row.update(record.draft.toExpenseContractMap());
  row["domain_draft_json"] = json::text(record.toPersistedDomainDraftJson());
  row["legacy_expenditure_json"] = json::text(record.toLegacyExpenditureJson());
  insertRow("gold_expenses", row);
}

// One record can fill two tables: a row in gold_capital_state is written each time, and one in
// gold_capital_movements only when the draft has movement details. Both rows start from the same
// tradeRow(), so they carry the same id and scope.
void GoldLedgerFixture::insert(const GoldCapitalMovementLocalRecord& record) {
  const GoldCapitalMovementInput& input = record.draft.input();
  const GoldCapitalMovementTypeFields& type = input.typeFields();
  // Computed once and stored in both rows, so their domain_draft_json texts are identical.
  const QString draftJson = record.toPersistedDomainDraftJson();

  JsonMap state = tradeRow(record);  // the state table keeps no write metadata
  state.update(record.draft.toCapitalStateContractMap());
  state["movement_type"] = json::text(goldCapitalMovementTypeName(input.movementType()));
  state["payment_amount"] = input.paymentAmount();
  state["buying_amount"] = input.buyingAmount();
  state["expense_amount"] = input.expenseAmount();
  state["selling_amount"] = input.sellingAmount();
  state["profit_amount"] = input.profitAmount();
  state["movement_date"] = json::text(input.movementDateText());
  state["legacy_year"] = input.legacyYear();
  state["source_form"] = json::text(type.sourceForm);
  state["source_procedure"] = json::text(type.sourceProcedure);
  state["domain_draft_json"] = json::text(draftJson);
  state["legacy_capital_json"] = json::text(record.toLegacyCapitalJson());
  insertRow("gold_capital_state", state);

  const std::optional<JsonMap> details = record.draft.toCapitalMovementContractMap();
  // Without details the record changes only the capital state, and gold_capital_movements gets no
  // row. A test that counts movements has to allow for this.
  if (!details) return;
  JsonMap movement = tradeRow(record);
  movement.update(*details);
  // The opening capital comes from the input and is set after update(), so it wins over an equal
  // key in the details.
  movement["opening_current_capital"] = input.openingCurrentCapital();
  movement["domain_draft_json"] = json::text(draftJson);
  movement["legacy_capital_details_json"] = json::text(record.toLegacyCapitalDetailsJson());
  insertRow("gold_capital_movements", movement);
}

void GoldLedgerFixture::insert(const GoldCustomerLocalRecord& record) {
  const GoldCustomer& customer = record.customer;
  JsonMap row = scopeRow(record);
  // Fills the columns shared with suppliers; what follows is particular to customers.
  addPartyColumns(row, customer);
  row["legacy_customer_code"] = json::text(customer.legacyCustomerCode());
  row["credit_limit_amount"] = json::number(customer.creditLimitAmount());
  row["depot_name"] = json::text(customer.depotName());
  row["velmorant_customer_id"] = json::text(record.velmorantCustomerId);
  row["legacy_source_table"] = "Customers";
  row["legacy_source_row_hash"] = json::text(record.legacySourceRowHash);
  row["idempotency_key"] = json::text(record.idempotencyKey);
  addTimes(row, record);
  insertRow("gold_customers", row);
}

void GoldLedgerFixture::insert(const GoldSupplierLocalRecord& record) {
  const GoldSupplier& supplier = record.supplier;
  JsonMap row = scopeRow(record);
  // Has to run before the copies further down, which read legacy_balance_amount,
  // legacy_balance_type and the two legacy totals back out of `row`. Reading them earlier would
  // give null, because a non-const operator[] creates a missing key with a null value.
  addPartyColumns(row, supplier);
  row["legacy_supplier_code"] = json::text(supplier.legacySupplierCode());
  row["supplier_display_name"] = json::text(supplier.displayName());
  // The supplier table holds some figures under two names. Copying from `row` keeps each pair
  // equal: a legacy balance of 250 is stored as 250 in current_balance as well.
  row["current_balance"] = row["legacy_balance_amount"];
  row["legacy_credit_limit"] = json::number(supplier.legacyCreditLimit());
  row["balance_type"] = row["legacy_balance_type"];
  row["remarks"] = json::text(supplier.remarks());
  row["debit_total"] = row["legacy_debit_amount"];
  row["credit_total"] = row["legacy_credit_amount"];
  row["velmorant_party_bridge_id"] = json::text(record.velmorantPartyBridgeId);
  row["legacy_source_table"] = "Suppliers";
  row["legacy_source_row_hash"] = json::text(record.legacySourceRowHash);
  row["idempotency_key"] = json::text(record.idempotencyKey);
  row["sync_version"] = json::text(record.syncVersion);
  addTimes(row, record);
  insertRow("gold_suppliers", row);
}

void GoldLedgerFixture::insert(const GoldExpenseCategoryLocalRecord& record) {
  JsonMap row = scopeRow(record);
  row["category_name"] = json::text(record.category.categoryName());
  row["legacy_category_code"] = json::text(record.category.legacyCategoryCode());
  // The category is stored both as separate columns and as JSON texts, all taken from the same
  // record, so they agree until setColumn() changes one of them alone.
  row["domain_category_json"] = json::text(record.toPersistedDomainCategoryJson());
  row["legacy_category_json"] = json::text(record.toLegacyCategoryJson());
  row["legacy_source_row_hash"] = json::text(record.legacySourceRowHash);
  row["idempotency_key"] = json::text(record.idempotencyKey);
  addTimes(row, record);
  insertRow("gold_expense_categories", row);
}

void GoldLedgerFixture::insert(const GoldReceiptReportOutputLocalRecord& record) {
  const GoldReceiptReportOutputDescriptor& d = record.descriptor;
  JsonMap row = catalogueRow(record);
  row["source_artifact_file"] = json::text(d.sourceArtifactFile());
  row["artifact_type"] = json::text(d.artifactType());
  row["report_group"] = json::text(d.reportGroup());
  row["report_family"] = json::text(d.reportFamily());
  row["output_contract"] = json::text(d.outputContract());
  row["output_business_area"] = json::text(d.outputBusinessArea());
  // Stored as the upper-case token from roleToken(), not as the enumerator's number, so reordering
  // the enum leaves the stored values unchanged.
  row["output_role"] = roleToken(d.outputRole());
  row["owner_microphase"] = json::text(d.ownerMicrophase());
  row["is_datareport_artifact"] = d.isDatareportArtifact();
  row["is_form_candidate"] = d.isFormCandidate();
  row["is_receipt_candidate"] = d.isReceiptCandidate();
  row["is_reprint_candidate"] = d.isReprintCandidate();
  row["is_print_capable"] = d.isPrintCapable();
  row["is_preview_capable"] = d.isPreviewCapable();
  row["action_print_count"] = d.actionPrintCount();
  row["action_preview_count"] = d.actionPreviewCount();
  row["action_show_count"] = d.actionShowCount();
  row["action_query_count"] = d.actionQueryCount();
  // Lists are encoded to JSON text here, so bindJson() sees a string and binds it as it is.
  row["referenced_tables_json"] = json::encode(json::textList(d.referencedTables())).toStdString();
  row["data_members_json"] = json::encode(json::textList(d.dataMembers())).toStdString();
  row["data_fields_json"] = json::encode(json::textList(d.dataFields())).toStdString();
  row["report_object_names_json"] =
      json::encode(json::textList(d.reportObjectNames())).toStdString();
  row["companion_artifacts_json"] =
      json::encode(json::textList(d.companionArtifacts())).toStdString();
  row["layout_parity_status"] = json::text(d.layoutParityStatus());
  row["data_binding_status"] = json::text(d.dataBindingStatus());
  row["reprint_status"] = json::text(d.reprintStatus());
  row["output_mapping_disposition"] = json::text(d.outputMappingDisposition());
  row["risk_level"] = json::text(d.riskLevel());
  // The JSON column gets an empty object, so a test has to look for the descriptor's values in the
  // separate columns of this row.
  row["descriptor_json"] = "{}";
  insertRow("gold_receipt_report_outputs", row);
}

void GoldLedgerFixture::insert(const GoldReceiptReportActionLocalRecord& record) {
  const GoldReceiptReportActionDescriptor& d = record.descriptor;
  JsonMap row = catalogueRow(record);
  row["module_file"] = json::text(d.moduleFile());
  row["line_no"] = json::integer(d.lineNo());
  row["procedure_key"] = json::text(d.procedureKey());
  row["workflow_id"] = json::text(d.workflowId());
  row["event_control"] = json::text(d.eventControl());
  row["event_name"] = json::text(d.eventName());
  row["action_kind"] = json::text(d.actionKind());
  row["output_mode"] = json::text(d.outputMode());
  row["target_object"] = json::text(d.targetObject());
  row["target_object_kind"] = json::text(d.targetObjectKind());
  row["data_environment"] = json::text(d.dataEnvironment());
  row["data_command"] = json::text(d.dataCommand());
  row["referenced_tables_json"] = json::encode(json::textList(d.referencedTables())).toStdString();
  row["caption_assignment_target"] = json::text(d.captionAssignmentTarget());
  row["is_commented_line"] = d.isCommentedLine();
  row["output_contract"] = json::text(d.outputContract());
  row["output_business_area"] = json::text(d.outputBusinessArea());
  row["owner_microphase"] = json::text(d.ownerMicrophase());
  row["requires_report_layout_rebuild"] = d.requiresReportLayoutRebuild();
  row["requires_data_command_replay"] = d.requiresDataCommandReplay();
  row["requires_reprint_replay"] = d.requiresReprintReplay();
  row["trace_disposition"] = json::text(d.traceDisposition());
  // Empty here as in the output rows: the action's details are held by the columns above.
  row["descriptor_json"] = "{}";
  insertRow("gold_receipt_report_actions", row);
}

void GoldLedgerFixture::insert(const GoldReceiptReportDataCommandLocalRecord& record) {
  const GoldReceiptReportDataCommandDescriptor& d = record.descriptor;
  JsonMap row = catalogueRow(record);
  row["data_environment_file"] = json::text(d.dataEnvironmentFile());
  row["command_name"] = json::text(d.commandName());
  row["command_text_evidence"] = json::text(d.commandTextEvidence());
  row["sql_operations"] = json::text(d.sqlOperations());
  row["output_contract"] = json::text(d.outputContract());
  row["output_business_area"] = json::text(d.outputBusinessArea());
  row["owner_microphase"] = json::text(d.ownerMicrophase());
  row["query_replay_requirement"] = json::text(d.queryReplayRequirement());
  row["referenced_tables_json"] = json::encode(json::textList(d.referencedTables())).toStdString();
  row["field_count"] = d.fieldCount();
  row["fields_json"] = json::encode(json::textList(d.fields())).toStdString();
  row["grouping_flag"] = d.groupingFlag();
  row["receipt_flag"] = d.receiptFlag();
  // The list of forms that open the command, held as one JSON text in a single column.
  row["forms_opening_command_json"] =
      json::encode(json::textList(d.formsOpeningCommand())).toStdString();
  row["report_groups_using_command_json"] =
      json::encode(json::textList(d.reportGroupsUsingCommand())).toStdString();
  row["descriptor_json"] = "{}";
  insertRow("gold_receipt_report_data_commands", row);
}

void GoldLedgerFixture::insert(const GoldReceiptReportExceptionLocalRecord& record) {
  const GoldReceiptReportExceptionDisposition& d = record.disposition;
  JsonMap row = catalogueRow(record);
  row["exception_type"] = json::text(d.exceptionType());
  row["entity_kind"] = json::text(d.entityKind());
  row["entity_name"] = json::text(d.entityName());
  row["severity"] = json::text(d.severity());
  row["occurrence_count"] = d.occurrenceCount();
  row["affected_contracts_json"] =
      json::encode(json::textList(d.affectedContracts())).toStdString();
  row["disposition"] = json::text(d.disposition());
  row["carried_to_microphase"] = json::text(d.carriedToMicrophase());
  row["do_not_implement_without_followup"] = d.doNotImplementWithoutFollowup();
  row["audit_note"] = json::text(d.auditNote());
  // The disposition's details are in the columns set above, not in this JSON object.
  row["disposition_json"] = "{}";
  insertRow("gold_receipt_report_exceptions", row);
}

void GoldLedgerFixture::insert(const GoldReceiptReportCatalogSummaryLocalRecord& record) {
  JsonMap row = scopeRow(record);
  // The four counts are asked of the record, while summary_json stores its whole summary object,
  // so a test can compare the two.
  row["artifact_output_rows"] = record.artifactOutputRows();
  row["action_trace_rows"] = record.actionTraceRows();
  row["data_command_rows"] = record.dataCommandRows();
  row["exception_disposition_rows"] = record.exceptionDispositionRows();
  row["summary_json"] = json::encode(record.summary).toStdString();
  addTimes(row, record);
  insertRow("gold_receipt_report_catalog_summaries", row);
}

// Makes `count` copies of one stored row in a single statement, giving them new ids, the given
// scope and, if dateColumn is set, times spread from the start of 2024. If no row has sourceId,
// nothing is inserted and no error is raised.
void GoldLedgerFixture::copyRow(const char* table, const QString& sourceId, int count,
                                const QString& idPrefix, const GoldRowScope& scope,
                                const char* dateColumn, std::int64_t secondsApart) {
  // These columns are not copied from the source. idempotency_key gets no new value either, so it
  // falls to the table's default instead of repeating the source's key. With no dateColumn the
  // last entry is an empty string, which matches no column.
  const std::set<std::string> replaced = {"id",
                                          "tenant_id",
                                          "store_id",
                                          "branch_id",
                                          "device_id",
                                          "idempotency_key",
                                          dateColumn ? dateColumn : ""};
  std::string targets = "id, tenant_id, store_id, branch_id, device_id";
  // The id is the prefix followed by the row number: the prefix "b-" with a count of 3 gives b-0,
  // b-1 and b-2. The entries here have to stay in step with those in `targets`.
  std::string sources = "?2 || n.i, ?3, ?4, ?5, ?6";
  if (dateColumn != nullptr) {
    targets += std::string(", ") + dateColumn;
    // Row 2 with secondsApart 90 gets '+180 seconds', that is 2024-01-01T00:03:00.000Z. The
    // brackets around the product are needed because || binds tighter than * in SQLite. A negative
    // step would give '+-90 seconds', which is no valid modifier and yields NULL.
    sources += ", strftime('%Y-%m-%dT%H:%M:%fZ', '2024-01-01', '+' || (n.i * ?8) || ' seconds')";
  }
  for (const std::string& column : columnsOf(table)) {
    if (replaced.count(column) != 0) continue;
    // Everything else is copied as it stands, so a JSON text column still describes the source row
    // and not the copy's new id or date.
    targets += ", " + column;
    sources += ", source." + column;
  }
  // The recursive part counts from 0 to count - 1 and is joined to the single source row. The
  // starting 0 is produced before the limit is tested, so a count of 0 still makes one copy.
  SQLite::Statement copy(
      m_db, std::string("INSERT INTO ") + table + " (" + targets +
                ") WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1)"
                " SELECT " +
                sources + " FROM n, " + table + " AS source WHERE source.id = ?7");
  // Binds in call order to ?1 to ?7, so the chain has to follow the numbers used in the SQL text
  // above.
  RecordRowBinder(copy)
      .integer(count)
      .text(idPrefix)
      .text(scope.tenantId)
      .text(scope.storeId)
      .text(scope.branchId)
      .text(scope.deviceId)
      .text(sourceId);
  // ?8 occurs in the statement only with a date column; binding it otherwise would be out of range
  // and throw.
  if (dateColumn != nullptr) copy.bind(8, static_cast<std::int64_t>(secondsApart));
  copy.exec();
}

// Changes one column of a stored row, for states the record functions do not produce. Only that
// column changes, so JSON texts in the row keep their earlier content, and an unknown id updates
// nothing without an error.
void GoldLedgerFixture::setColumn(const char* table, const QString& id, const char* column,
                                  const SqlValue& value) {
  // Table and column names are joined into the text because SQL parameters can stand only for
  // values, not for identifiers.
  SQLite::Statement update(
      m_db, std::string("UPDATE ") + table + " SET " + column + " = ?1 WHERE id = ?2");
  RecordRowBinder(update).value(value).text(id);
  update.exec();
}

}  // namespace velmorant::testing
