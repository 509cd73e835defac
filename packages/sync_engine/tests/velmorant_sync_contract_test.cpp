/*
 * Pins the codes, tables, pairings, error texts and key order of the gold sync contract as
 * literals, so a change to the engine's catalogue has to be repeated here. One test walks the
 * entity types through their code, write event and conflict definition. The later ones cover what
 * the lookups and version rules refuse, then normalizePayload, which applies those same rules to
 * complete an envelope. A refusal is tested by a call in a try block followed by ADD_FAILURE, so a
 * call that returns is a failure, and the catch block checks the error's name or text. The tests
 * share no mutable state.
 */
#include "sync_engine/velmorant_sync_contract.h"
#include "core_domain/errors.h"
#include "sync_engine/sync_boundary_violation.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <set>

namespace velmorant {
namespace {

using testing::forEachCase;
using Entity = VelmorantSyncEntityType;
using Event = VelmorantSyncWriteEventType;

// Builds fields that pass the blank checks of normalizePayload. The optional tokens and versions
// are not named here, so they stay absent and a test sets just the ones it is about. The event is
// not checked against the entity type at this point; a caller that pairs them wrongly gets the
// StateError from normalizePayload.
VelmorantSyncEnvelopeFields fieldsFor(Entity entity, Event event) {
  return {.entityId = QStringLiteral("rec-1"),
          .tenantId = QStringLiteral("t1"),
          .storeId = QStringLiteral("s1"),
          .branchId = QStringLiteral("b1"),
          .deviceId = QStringLiteral("d1"),
          .entityType = entity,
          .writeEventType = event};
}

// Each row starts from the enum value and follows it through the three engine tables: entity,
// event and definition. The expected texts are written out rather than read from the engine,
// because a comparison with the engine's own tables would also pass after an accidental rename.
TEST(VelmorantSyncContract, CataloguesFourteenEntityTypesWithTheirTablesAreasAndEvents) {
  struct Case {
    Entity entity;
    const char* code;
    // Spelled out per row because it cannot be derived from the code: "gold_expense_category"
    // becomes "gold_expense_categories", and "gold_capital_state" stays as it is.
    const char* table;
    const char* area;
    const char* event;
    const char* family;
    const char* conflict;
    const char* merge;
  };
  forEachCase<Case>(
      {
          {Entity::customer, "gold_customer", "gold_customers", "party",
           "gold_customer_master_written", "party_master", "reference_master", "manager_review"},
          {Entity::supplier, "gold_supplier", "gold_suppliers", "party",
           "gold_supplier_master_written", "party_master", "reference_master", "manager_review"},
          {Entity::buyingTransaction, "gold_buying_transaction", "gold_buying_transactions",
           "transaction", "gold_buying_transaction_committed", "transaction", "financial_ledger",
           "manager_review"},
          {Entity::sellingTransaction, "gold_selling_transaction", "gold_selling_transactions",
           "transaction", "gold_selling_transaction_committed", "transaction", "financial_ledger",
           "manager_review"},
          {Entity::accountMovement, "gold_account_movement", "gold_account_movements",
           "payment_debit", "gold_account_movement_committed", "payment_debit", "financial_ledger",
           "manager_review"},
          {Entity::expenseCategory, "gold_expense_category", "gold_expense_categories",
           "expense_capital", "gold_expense_category_written", "expense_capital",
           "reference_master", "manager_review"},
          {Entity::expense, "gold_expense", "gold_expenses", "expense_capital",
           "gold_expense_committed", "expense_capital", "financial_ledger", "manager_review"},
          {Entity::capitalState, "gold_capital_state", "gold_capital_state", "expense_capital",
           "gold_capital_state_written", "expense_capital", "capital_snapshot", "manager_review"},
          {Entity::capitalMovement, "gold_capital_movement", "gold_capital_movements",
           "expense_capital", "gold_capital_movement_committed", "expense_capital",
           "financial_ledger", "manager_review"},
          {Entity::receiptReportCatalogSummary, "gold_receipt_report_catalog_summary",
           "gold_receipt_report_catalog_summaries", "receipt_report",
           "gold_receipt_report_catalog_summary_written", "receipt_report",
           "receipt_report_descriptor", "server_authoritative"},
          {Entity::receiptReportOutput, "gold_receipt_report_output", "gold_receipt_report_outputs",
           "receipt_report", "gold_receipt_report_output_written", "receipt_report",
           "receipt_report_descriptor", "server_authoritative"},
          {Entity::receiptReportAction, "gold_receipt_report_action", "gold_receipt_report_actions",
           "receipt_report", "gold_receipt_report_action_written", "receipt_report",
           "receipt_report_descriptor", "server_authoritative"},
          {Entity::receiptReportDataCommand, "gold_receipt_report_data_command",
           "gold_receipt_report_data_commands", "receipt_report",
           "gold_receipt_report_data_command_written", "receipt_report",
           "receipt_report_descriptor", "server_authoritative"},
          {Entity::receiptReportException, "gold_receipt_report_exception",
           "gold_receipt_report_exceptions", "receipt_report",
           "gold_receipt_report_exception_written", "receipt_report", "receipt_report_descriptor",
           "server_authoritative"},
      },
      [](const Case& c) {
        // The left side is a std::string_view, so == compares the characters and not the pointers.
        EXPECT_EQ(velmorantSyncEntityTypeCode(c.entity), c.code);
        EXPECT_EQ(velmorantSyncEntityTypeLocalTable(c.entity), c.table);
        EXPECT_EQ(velmorantSyncEntityTypeDomainArea(c.entity), c.area);
        // The way back: the text that was just checked must parse to the same enum value, which
        // fails if two rows share a code or a row carries the wrong type.
        EXPECT_EQ(VelmorantSyncContract::parseEntityType(QString::fromLatin1(c.code)), c.entity);
        // The event is derived from the entity and not listed in the row, so the code check below
        // also proves the pairing. For Entity::expense it has to be the event whose code is
        // "gold_expense_committed".
        const Event event = VelmorantSyncContract::writeEventTypeForEntity(c.entity);
        EXPECT_EQ(velmorantSyncWriteEventTypeCode(event), c.event);
        EXPECT_EQ(VelmorantSyncContract::parseWriteEventType(QString::fromLatin1(c.event)), event);
        EXPECT_EQ(velmorantSyncWriteEventFamily(event), c.family);
        const auto& definition =
            VelmorantSyncConflictAndMergePolicy::definitionForEntityType(c.entity);
        EXPECT_EQ(velmorantSyncConflictClassCode(definition.conflictClass), c.conflict);
        EXPECT_EQ(velmorantSyncMergePolicyCode(definition.mergePolicy), c.merge);
      });

  const QStringList codes = VelmorantSyncContract::entityTypeCodes();
  EXPECT_EQ(codes.size(), 14);
  // A set drops duplicates, so 14 entries in the list and 14 in the set together mean that no code
  // occurs twice.
  EXPECT_EQ(std::set<QString>(codes.begin(), codes.end()).size(), 14u);
  EXPECT_EQ(VelmorantSyncConflictAndMergePolicy::definitions().size(), 14u);
}

// Covers the definition members that the catalogue test leaves out. They do not travel in the
// envelope, so no payload test would notice a change to them. One entity type stands for each of
// three conflict classes: ledger, capital snapshot and receipt report.
TEST(VelmorantSyncContract, KeepsTheBackendSideOfEachMergePolicy) {
  const auto& ledger =
      VelmorantSyncConflictAndMergePolicy::definitionForEntityType(Entity::buyingTransaction);
  // The first policy of a ledger record is manager_review, as the catalogue test shows; the
  // reversal is the step after it.
  EXPECT_EQ(ledger.escalationPolicy, VelmorantSyncMergePolicy::reversalRequired);
  EXPECT_TRUE(ledger.correctedByReversalOnly);
  EXPECT_FALSE(ledger.serverCopyWins);

  const auto& capital =
      VelmorantSyncConflictAndMergePolicy::definitionForEntityType(Entity::capitalState);
  // The capital state shares its first policy with the ledger records but differs in escalation
  // and is not bound to reversals, so it must not be folded into the ledger group.
  EXPECT_EQ(capital.escalationPolicy, VelmorantSyncMergePolicy::rejectBoundaryOrEnvelopeMismatch);
  EXPECT_FALSE(capital.correctedByReversalOnly);

  const auto& report =
      VelmorantSyncConflictAndMergePolicy::definitionForEntityType(Entity::receiptReportAction);
  EXPECT_TRUE(report.serverCopyWins && report.rebuildableFromServer);
  EXPECT_FALSE(report.managerMayAdopt);
  // No entity type has this as its first policy, so the catalogue test does not reach its code.
  EXPECT_EQ(
      velmorantSyncMergePolicyCode(VelmorantSyncMergePolicy::rejectBoundaryOrEnvelopeMismatch),
      "reject_boundary_or_envelope_mismatch");
}

// The lookups neither trim nor fold case. The inputs are a leading blank, capitals, the table name
// in place of the code, an empty text and an unknown name with the right prefix.
TEST(VelmorantSyncContract, AcceptsOnlyExactCodes) {
  struct Case {
    QString code;
  };
  forEachCase<Case>(
      {{" gold_customer"}, {"GOLD_CUSTOMER"}, {"gold_customers"}, {""}, {"gold_something"}},
      [](const Case& c) {
        // The yes-or-no form and the throwing form are tested on the same input, since callers may
        // use either and both must give the same verdict.
        EXPECT_FALSE(VelmorantSyncContract::isVelmorantEntityType(c.code));
        try {
          VelmorantSyncContract::parseEntityType(c.code);
          ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& error) {
          EXPECT_EQ(error.name(), "entityType");
          EXPECT_EQ(error.message(), "is not an approved Velmorant sync entity type");
        }
      });
  // The value lacks the "master" of "gold_customer_master_written", so a near miss is refused too.
  // Here the whole display text is compared, which fixes the argument name, the message and the
  // quoted value in one go.
  try {
    VelmorantSyncContract::parseWriteEventType(QStringLiteral("gold_customer_written"));
    ADD_FAILURE() << "accepted";
  } catch (const ArgumentError& error) {
    EXPECT_EQ(error.displayText(),
              "Invalid argument (writeEventType): is not an approved Velmorant sync write event "
              "type: \"gold_customer_written\"");
  }
}

// Both the expense and the capital state belong to the write family "expense_capital", so this
// pair shows that a common family is not enough: the event must belong to the very entity type.
TEST(VelmorantSyncContract, RefusesAnEventOfAnotherEntityType) {
  try {
    VelmorantSyncContract::resolveWriteEventType(Entity::expense, Event::capitalStateWritten);
    ADD_FAILURE() << "accepted";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(),
              "Velmorant sync write event gold_capital_state_written does not match entity type "
              "gold_expense.");
  }
  EXPECT_EQ(VelmorantSyncContract::resolveWriteEventType(Entity::expense, Event::expenseCommitted),
            Event::expenseCommitted);
}

// An absent version becomes 1, while a given one must be at least 1. Zero is the boundary case: it
// is refused and not read as absent.
TEST(VelmorantSyncContract, NormalisesVersionsAndOptionalTokens) {
  using Fields = VelmorantSyncIdempotencyAndVersionFields;
  EXPECT_EQ(Fields::normalizeVersion(std::nullopt, "recordVersion"), 1);
  EXPECT_EQ(Fields::normalizeVersion(4, "recordVersion"), 4);
  for (std::int64_t bad : {0, -3}) {
    try {
      Fields::normalizeVersion(bad, "mutationVersion");
      ADD_FAILURE() << "accepted " << bad;
    } catch (const ArgumentError& error) {
      // The name passed in comes back in the error, which lets one function serve both version
      // fields.
      EXPECT_EQ(error.name(), "mutationVersion");
      EXPECT_EQ(error.message(), "must be a positive integer version");
    }
  }
  EXPECT_EQ(Fields::normalizeOptionalToken(QStringLiteral("  k1 ")), "k1");
  // A text of blanks gives an absent token and not an empty one; normalizePayload relies on that
  // to leave the key out.
  EXPECT_EQ(Fields::normalizeOptionalToken(QStringLiteral("   ")), std::nullopt);
  EXPECT_EQ(Fields::normalizeOptionalToken(std::nullopt), std::nullopt);
}

// The input holds one key that the envelope overwrites and one that it leaves alone, which makes
// both effects visible in the same key list.
TEST(VelmorantSyncContract, CompletesTheEnvelopeInContractOrderAndLeavesTheInputAlone) {
  JsonMap payload = JsonMap::object();
  payload["amount"] = "12.50";
  payload["velmorantMergePolicy"] = "server_authoritative";  // overwritten in place
  payload["velmorantIdempotencyKey"] = "   ";                // kept: no key given
  const JsonMap original = payload;

  VelmorantSyncEnvelopeFields fields = fieldsFor(Entity::capitalState, Event::capitalStateWritten);
  fields.recordVersion = 3;
  // The blanks around the 2 must be gone in the result, while the value stays text, unlike the
  // numeric record version.
  fields.baseRecordVersion = QStringLiteral(" 2 ");
  const JsonMap result = VelmorantSyncContract::normalizePayload(payload, fields);

  // The parameter is taken by value, so the caller's object must equal the copy made before the
  // call.
  EXPECT_EQ(payload, original);
  std::vector<std::string> keys;
  for (const auto& item : result.items()) keys.push_back(item.key());
  // The order is part of the expectation. The payload's three keys come first and keep their
  // places, then the five scope keys, then the contract keys as they are written. The merge policy
  // therefore stands second and does not follow the conflict class.
  EXPECT_EQ(keys, (std::vector<std::string>{"amount",
                                            "velmorantMergePolicy",
                                            "velmorantIdempotencyKey",
                                            "id",
                                            "tenantId",
                                            "storeId",
                                            "branchId",
                                            "deviceId",
                                            "velmorantSyncContractVersion",
                                            "velmorantSyncNamespace",
                                            "velmorantSyncEntityType",
                                            "velmorantLocalTable",
                                            "velmorantDomainArea",
                                            "velmorantWriteEventType",
                                            "velmorantWriteFamily",
                                            "velmorantConflictClass",
                                            "velmorantIdempotencyKeyVersion",
                                            "velmorantRecordVersion",
                                            "velmorantMutationVersion",
                                            "velmorantBaseRecordVersion"}));
  EXPECT_EQ(result["velmorantMergePolicy"], "manager_review");
  EXPECT_EQ(result["velmorantIdempotencyKey"], "   ");
  EXPECT_EQ(result["velmorantConflictClass"], "capital_snapshot");
  EXPECT_EQ(result["velmorantLocalTable"], "gold_capital_state");
  EXPECT_EQ(result["velmorantSyncContractVersion"], 1);
  // The JSON comparison above would accept 1.0 as well, so the integer type is checked separately.
  EXPECT_TRUE(result["velmorantSyncContractVersion"].is_number_integer());
  EXPECT_EQ(result["velmorantRecordVersion"], 3);
  // The fields leave this version absent, so the default of 1 is written out and the key is not
  // omitted.
  EXPECT_EQ(result["velmorantMutationVersion"], 1);
  EXPECT_EQ(result["velmorantBaseRecordVersion"], "2");
  // An absent token adds no key, not even one with a null value.
  EXPECT_FALSE(result.contains("velmorantRemoteRevision"));
  EXPECT_EQ(result["id"], "rec-1");
  EXPECT_EQ(result["deviceId"], "d1");
}

// Two kinds of refusal with different error types: blank fields are an ArgumentError, while a
// payload that disagrees with valid fields is a SyncBoundaryViolation.
TEST(VelmorantSyncContract, RefusesBlankIdsAndPayloadsOfAnotherRecordOrScope) {
  struct BlankCase {
    // A pointer to member lets one body blank a different field per row.
    QString VelmorantSyncEnvelopeFields::*field;
    const char* name;
  };
  forEachCase<BlankCase>({{&VelmorantSyncEnvelopeFields::entityId, "entityId"},
                          {&VelmorantSyncEnvelopeFields::tenantId, "tenantId"},
                          {&VelmorantSyncEnvelopeFields::storeId, "storeId"},
                          {&VelmorantSyncEnvelopeFields::branchId, "branchId"},
                          {&VelmorantSyncEnvelopeFields::deviceId, "deviceId"}},
                         [](const BlankCase& c) {
                           VelmorantSyncEnvelopeFields fields =
                               fieldsFor(Entity::customer, Event::customerMasterWritten);
                           // The other four ids stay filled, so the reported name can come from
                           // this field alone.
                           fields.*c.field = QStringLiteral("  ");
                           try {
                             VelmorantSyncContract::normalizePayload(JsonMap::object(), fields);
                             ADD_FAILURE() << "accepted";
                           } catch (const ArgumentError& error) {
                             EXPECT_EQ(error.name(), c.name);
                             EXPECT_EQ(error.message(), "must not be blank");
                           }
                         });

  struct MismatchCase {
    const char* key;
    // Held as JSON and not as text, so that a row can carry a number such as 5.
    JsonMap value;
    QString message;
  };
  forEachCase<MismatchCase>(
      {{"id", "rec-2", "Velmorant sync payload entity id does not match the outbox contract."},
       {"tenantId", "t2", "Velmorant sync payload tenant does not match the outbox contract."},
       {"storeId", 5, "Velmorant sync payload store does not match the outbox contract."},
       {"branchId", "", "Velmorant sync payload branch does not match the outbox contract."},
       {"deviceId", "D1", "Velmorant sync payload device does not match the outbox contract."}},
      [](const MismatchCase& c) {
        // The row's value is set last and replaces one of the defaults where the keys coincide. In
        // the device row the null store must first pass as missing, or the message would name the
        // store. An empty branch text does not count as missing, and "D1" differs from "d1" by
        // case alone.
        JsonMap payload = JsonMap::object();
        payload["tenantId"] = "t1";    // equal values pass
        payload["storeId"] = nullptr;  // null counts as missing
        payload[c.key] = c.value;
        try {
          VelmorantSyncContract::normalizePayload(
              payload, fieldsFor(Entity::customer, Event::customerMasterWritten));
          ADD_FAILURE() << "accepted";
        } catch (const SyncBoundaryViolation& error) {
          EXPECT_EQ(error.message(), c.message);
        }
      });
}

}  // namespace
}  // namespace velmorant
