/*
 * Holds the gold sync catalogue as three constant tables and uses them to stamp an outgoing
 * payload with its envelope keys. Enum values index the entity and event tables directly, whereas
 * texts and merge policies are found by scanning rows. normalizePayload ties these together: it
 * checks the fields, resolves the event, aligns the payload's scope keys and then writes what the
 * tables say about the entity type. The tables are compile-time constants, so the functions here
 * keep no state between calls.
 */
#include "sync_engine/velmorant_sync_contract.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"
#include "sync_engine/sync_boundary_violation.h"

namespace velmorant {

namespace {

using Entity = VelmorantSyncEntityType;
using Event = VelmorantSyncWriteEventType;
using Conflict = VelmorantSyncConflictClass;
using Merge = VelmorantSyncMergePolicy;

// One row per entity type. `type` repeats the row's position as an enum value, because a scan by
// code has to return the type and not an index.
struct EntityRow {
  Entity type;
  std::string_view code;
  std::string_view localTable;
  std::string_view domainArea;
};

// The capital state's table is singular; every other table is plural.
constexpr std::array<EntityRow, kVelmorantSyncEntityTypeCount> kEntities{{
    {Entity::customer, "gold_customer", "gold_customers", "party"},
    {Entity::supplier, "gold_supplier", "gold_suppliers", "party"},
    {Entity::buyingTransaction, "gold_buying_transaction", "gold_buying_transactions",
     "transaction"},
    {Entity::sellingTransaction, "gold_selling_transaction", "gold_selling_transactions",
     "transaction"},
    {Entity::accountMovement, "gold_account_movement", "gold_account_movements", "payment_debit"},
    {Entity::expenseCategory, "gold_expense_category", "gold_expense_categories",
     "expense_capital"},
    {Entity::expense, "gold_expense", "gold_expenses", "expense_capital"},
    {Entity::capitalState, "gold_capital_state", "gold_capital_state", "expense_capital"},
    {Entity::capitalMovement, "gold_capital_movement", "gold_capital_movements", "expense_capital"},
    {Entity::receiptReportCatalogSummary, "gold_receipt_report_catalog_summary",
     "gold_receipt_report_catalog_summaries", "receipt_report"},
    {Entity::receiptReportOutput, "gold_receipt_report_output", "gold_receipt_report_outputs",
     "receipt_report"},
    {Entity::receiptReportAction, "gold_receipt_report_action", "gold_receipt_report_actions",
     "receipt_report"},
    {Entity::receiptReportDataCommand, "gold_receipt_report_data_command",
     "gold_receipt_report_data_commands", "receipt_report"},
    {Entity::receiptReportException, "gold_receipt_report_exception",
     "gold_receipt_report_exceptions", "receipt_report"},
}};

// One row per write event. `entityType` is the link between the two enums: writeEventTypeForEntity
// reads it from entity to event, and resolveWriteEventType uses it to check a given pair.
struct EventRow {
  Event event;
  std::string_view code;
  Entity entityType;
  std::string_view family;
};

// Rows must stand in the order of VelmorantSyncWriteEventType, because eventRow uses the enum
// value as index. A swapped pair would still compile and would exchange the codes, entities and
// families of two events. A new entity type needs a row here, one in kEntities and one in
// kDefinitions, together with a higher count; a row left out at the end is filled with empty texts
// and the first enum values without a compile error.
constexpr std::array<EventRow, kVelmorantSyncEntityTypeCount> kEvents{{
    {Event::customerMasterWritten, "gold_customer_master_written", Entity::customer,
     "party_master"},
    {Event::supplierMasterWritten, "gold_supplier_master_written", Entity::supplier,
     "party_master"},
    {Event::buyingTransactionCommitted, "gold_buying_transaction_committed",
     Entity::buyingTransaction, "transaction"},
    {Event::sellingTransactionCommitted, "gold_selling_transaction_committed",
     Entity::sellingTransaction, "transaction"},
    {Event::accountMovementCommitted, "gold_account_movement_committed", Entity::accountMovement,
     "payment_debit"},
    {Event::expenseCategoryWritten, "gold_expense_category_written", Entity::expenseCategory,
     "expense_capital"},
    {Event::expenseCommitted, "gold_expense_committed", Entity::expense, "expense_capital"},
    {Event::capitalStateWritten, "gold_capital_state_written", Entity::capitalState,
     "expense_capital"},
    {Event::capitalMovementCommitted, "gold_capital_movement_committed", Entity::capitalMovement,
     "expense_capital"},
    {Event::receiptReportCatalogSummaryWritten, "gold_receipt_report_catalog_summary_written",
     Entity::receiptReportCatalogSummary, "receipt_report"},
    {Event::receiptReportOutputWritten, "gold_receipt_report_output_written",
     Entity::receiptReportOutput, "receipt_report"},
    {Event::receiptReportActionWritten, "gold_receipt_report_action_written",
     Entity::receiptReportAction, "receipt_report"},
    {Event::receiptReportDataCommandWritten, "gold_receipt_report_data_command_written",
     Entity::receiptReportDataCommand, "receipt_report"},
    {Event::receiptReportExceptionWritten, "gold_receipt_report_exception_written",
     Entity::receiptReportException, "receipt_report"},
}};

// The positional values follow the struct: first policy, escalation, serverCopyWins,
// managerMayAdopt, rebuildableFromServer, correctedByReversalOnly. Here both policies are the
// manager's review, and the last two flags stay off.
constexpr VelmorantSyncMergePolicyDefinition master(Entity type) {
  return {type,
          Conflict::referenceMaster,
          Merge::managerReview,
          Merge::managerReview,
          false,
          true,
          false,
          false};
}
// Differs from master in its class, its escalation and its last flag: when the review does not
// settle the conflict, a reversal is required and the record is not edited.
constexpr VelmorantSyncMergePolicyDefinition ledger(Entity type) {
  return {type,
          Conflict::financialLedger,
          Merge::managerReview,
          Merge::reversalRequired,
          false,
          true,
          false,
          true};
}
// The reverse of the other two helpers: the server's copy wins, the local one can be rebuilt from
// it and a manager has no part in it.
constexpr VelmorantSyncMergePolicyDefinition receiptReport(Entity type) {
  return {type,
          Conflict::receiptReportDescriptor,
          Merge::serverAuthoritative,
          Merge::serverAuthoritative,
          true,
          false,
          true,
          false};
}

// The capital state is written out because it fits none of the helpers: reviewed like a master
// record, but escalated to a rejection. This table is scanned by entityType, so its order does not
// affect definitionForEntityType, though it is what callers of definitions() see.
constexpr std::array<VelmorantSyncMergePolicyDefinition, kVelmorantSyncEntityTypeCount>
    kDefinitions{{
        master(Entity::customer),
        master(Entity::supplier),
        ledger(Entity::buyingTransaction),
        ledger(Entity::sellingTransaction),
        ledger(Entity::accountMovement),
        master(Entity::expenseCategory),
        ledger(Entity::expense),
        {Entity::capitalState, Conflict::capitalSnapshot, Merge::managerReview,
         Merge::rejectBoundaryOrEnvelopeMismatch, false, true, false, false},
        ledger(Entity::capitalMovement),
        receiptReport(Entity::receiptReportCatalogSummary),
        receiptReport(Entity::receiptReportOutput),
        receiptReport(Entity::receiptReportAction),
        receiptReport(Entity::receiptReportDataCommand),
        receiptReport(Entity::receiptReportException),
    }};

// Works because the enum starts at 0, has no gaps and matches the row order. Entity::expense is 6,
// and kEntities[6] is the "gold_expense" row. The index is not range-checked, so a value cast from
// an arbitrary integer must not get here; codes from outside go through parseEntityType.
const EntityRow& entityRow(Entity type) { return kEntities[static_cast<std::size_t>(type)]; }
const EventRow& eventRow(Event event) { return kEvents[static_cast<std::size_t>(event)]; }

// Passes the length along, since a string_view need not end in a null character. Latin-1 is enough
// because the table texts are plain ASCII.
QString fromView(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toUtf8(const QString& text) { return text.toStdString(); }

// Tests without trimming: an id such as " a " passes and is later compared and written with its
// blanks. `name` ends up as the argument name of the error, so it has to match the field.
void requireNotBlank(const QString& value, const char* name) {
  if (isBlank(value)) {
    throw ArgumentError(QLatin1String(name), QStringLiteral("must not be blank"), value);
  }
}

// The payload's own value under `key` must be missing, null or the same text.
void alignScopeKey(JsonMap& payload, const char* key, const QString& expected, const char* label) {
  // Compared as UTF-8, the form in which the JSON value holds its text, so the match is exact,
  // including case and blanks.
  const std::string wanted = toUtf8(expected);
  auto it = payload.find(key);
  if (it == payload.end() || it->is_null()) {
    // A null value is replaced where it stands, while a missing key is added. Either way the
    // payload carries the expected id afterwards.
    payload[key] = wanted;
    return;
  }
  // The type test must come first: get_ref throws the JSON library's own error on a value that is
  // not a string. A number 5 therefore falls through to the violation below, even if the expected
  // text is "5".
  if (it->is_string() && it->get_ref<const std::string&>() == wanted) return;
  throw SyncBoundaryViolation(QStringLiteral("Velmorant sync payload %1 does not match the outbox "
                                             "contract.")
                                  .arg(QLatin1String(label)));
}

}  // namespace

// The views returned by this and the following lookups point at string literals, so they stay
// valid for the whole run and callers may keep them.
std::string_view velmorantSyncEntityTypeCode(VelmorantSyncEntityType type) {
  return entityRow(type).code;
}
std::string_view velmorantSyncEntityTypeLocalTable(VelmorantSyncEntityType type) {
  return entityRow(type).localTable;
}
std::string_view velmorantSyncEntityTypeDomainArea(VelmorantSyncEntityType type) {
  return entityRow(type).domainArea;
}
std::string_view velmorantSyncWriteEventTypeCode(VelmorantSyncWriteEventType event) {
  return eventRow(event).code;
}
VelmorantSyncEntityType velmorantSyncWriteEventEntityType(VelmorantSyncWriteEventType event) {
  return eventRow(event).entityType;
}
std::string_view velmorantSyncWriteEventFamily(VelmorantSyncWriteEventType event) {
  return eventRow(event).family;
}

std::string_view velmorantSyncConflictClassCode(VelmorantSyncConflictClass value) {
  // There is no default branch, which lets the compiler warn when an enumerator is added without a
  // code.
  switch (value) {
    case Conflict::referenceMaster:
      return "reference_master";
    case Conflict::financialLedger:
      return "financial_ledger";
    case Conflict::capitalSnapshot:
      return "capital_snapshot";
    case Conflict::receiptReportDescriptor:
      return "receipt_report_descriptor";
  }
  // Reached just for a value outside the enumerators; the result is then an empty view and not an
  // error.
  return {};
}

std::string_view velmorantSyncMergePolicyCode(VelmorantSyncMergePolicy value) {
  switch (value) {
    case Merge::managerReview:
      return "manager_review";
    case Merge::reversalRequired:
      return "reversal_required";
    case Merge::serverAuthoritative:
      return "server_authoritative";
    case Merge::rejectBoundaryOrEnvelopeMismatch:
      return "reject_boundary_or_envelope_mismatch";
  }
  return {};
}

const std::array<VelmorantSyncMergePolicyDefinition, kVelmorantSyncEntityTypeCount>&
VelmorantSyncConflictAndMergePolicy::definitions() {
  return kDefinitions;
}

const VelmorantSyncMergePolicyDefinition&
VelmorantSyncConflictAndMergePolicy::definitionForEntityType(VelmorantSyncEntityType type) {
  // The returned reference points into the constant table and not at a copy, so it stays valid
  // after the call.
  for (const auto& definition : kDefinitions) {
    if (definition.entityType == type) return definition;
  }
  // Guards against an entity type that was added to the enum but got no definition. That is a
  // mistake in the catalogue and not in the caller's argument, hence a StateError.
  throw StateError(QStringLiteral("No Velmorant sync merge policy for entity type %1.")
                       .arg(fromView(velmorantSyncEntityTypeCode(type))));
}

std::optional<QString> VelmorantSyncIdempotencyAndVersionFields::normalizeOptionalToken(
    const std::optional<QString>& value) {
  return trimmedOrAbsent(value);
}

std::int64_t VelmorantSyncIdempotencyAndVersionFields::normalizeVersion(
    std::optional<std::int64_t> value, const QString& argumentName) {
  // Absent and zero are kept apart: absent means the first version, 1, while 0 reaches the throw
  // below just like a negative number.
  if (!value) return 1;
  if (*value > 0) return *value;
  throw ArgumentError(argumentName, QStringLiteral("must be a positive integer version"),
                      static_cast<long long>(*value));
}

std::optional<VelmorantSyncEntityType> VelmorantSyncContract::findEntityType(
    std::string_view code) {
  // Compares whole codes, so "gold_expense" does not match the row of "gold_expense_category",
  // although it is the beginning of that code.
  for (const auto& row : kEntities) {
    if (row.code == code) return row.type;
  }
  return std::nullopt;
}

VelmorantSyncEntityType VelmorantSyncContract::parseEntityType(const QString& code) {
  // Built on findEntityType, as is isVelmorantEntityType, so the three cannot disagree about which
  // codes are known. The original text goes into the error unchanged.
  if (auto type = findEntityType(code.toStdString())) return *type;
  throw ArgumentError(QStringLiteral("entityType"),
                      QStringLiteral("is not an approved Velmorant sync entity type"), code);
}

VelmorantSyncWriteEventType VelmorantSyncContract::parseWriteEventType(const QString& code) {
  const std::string wanted = code.toStdString();
  for (const auto& row : kEvents) {
    if (row.code == wanted) return row.event;
  }
  throw ArgumentError(QStringLiteral("writeEventType"),
                      QStringLiteral("is not an approved Velmorant sync write event type"), code);
}

VelmorantSyncWriteEventType VelmorantSyncContract::writeEventTypeForEntity(
    VelmorantSyncEntityType type) {
  // Takes the first match, which is unambiguous because no entity type occurs twice in kEvents. A
  // second event for one type would be hidden behind the first here, while resolveWriteEventType
  // would accept both.
  for (const auto& row : kEvents) {
    if (row.entityType == type) return row.event;
  }
  throw StateError(QStringLiteral("No Velmorant sync write event for entity type %1.")
                       .arg(fromView(velmorantSyncEntityTypeCode(type))));
}

VelmorantSyncWriteEventType VelmorantSyncContract::resolveWriteEventType(
    VelmorantSyncEntityType type, VelmorantSyncWriteEventType event) {
  // Looks from the event to its entity type, so it does not depend on how many events a type has.
  if (velmorantSyncWriteEventEntityType(event) == type) return event;
  throw StateError(QStringLiteral("Velmorant sync write event %1 does not match entity type %2.")
                       .arg(fromView(velmorantSyncWriteEventTypeCode(event)),
                            fromView(velmorantSyncEntityTypeCode(type))));
}

bool VelmorantSyncContract::isVelmorantEntityType(const QString& code) {
  return findEntityType(code.toStdString()).has_value();
}

QStringList VelmorantSyncContract::entityTypeCodes() {
  QStringList codes;
  // The codes come out in table order, which is also the order of the enum.
  for (const auto& row : kEntities) codes.append(fromView(row.code));
  return codes;
}

JsonMap VelmorantSyncContract::normalizePayload(JsonMap payload,
                                                const VelmorantSyncEnvelopeFields& fields) {
  // All checks on the fields come before the first change to the payload. Their order decides
  // which error a caller sees when several fields are wrong: blank ids first, then the event, then
  // the versions.
  requireNotBlank(fields.entityId, "entityId");
  requireNotBlank(fields.tenantId, "tenantId");
  requireNotBlank(fields.storeId, "storeId");
  requireNotBlank(fields.branchId, "branchId");
  requireNotBlank(fields.deviceId, "deviceId");

  const Event event = resolveWriteEventType(fields.entityType, fields.writeEventType);
  const std::int64_t recordVersion = VelmorantSyncIdempotencyAndVersionFields::normalizeVersion(
      fields.recordVersion, QStringLiteral("recordVersion"));
  const std::int64_t mutationVersion = VelmorantSyncIdempotencyAndVersionFields::normalizeVersion(
      fields.mutationVersion, QStringLiteral("mutationVersion"));
  using Tokens = VelmorantSyncIdempotencyAndVersionFields;
  // A token of blanks becomes absent here, so further down it is treated as if it had not been
  // given.
  const auto idempotencyKey = Tokens::normalizeOptionalToken(fields.idempotencyKey);
  const auto baseRecordVersion = Tokens::normalizeOptionalToken(fields.baseRecordVersion);
  const auto remoteRevision = Tokens::normalizeOptionalToken(fields.remoteRevision);

  // Anything that is not an object, such as null or an array, is dropped and replaced by an empty
  // object, because the string keys below need one.
  if (!payload.is_object()) payload = JsonMap::object();
  // Runs before the contract keys are written. A mismatch throws out of the function, and since
  // `payload` is a local copy, the ids filled in so far are lost with it and the caller's object
  // is untouched.
  alignScopeKey(payload, "id", fields.entityId, "entity id");
  alignScopeKey(payload, "tenantId", fields.tenantId, "tenant");
  alignScopeKey(payload, "storeId", fields.storeId, "store");
  alignScopeKey(payload, "branchId", fields.branchId, "branch");
  alignScopeKey(payload, "deviceId", fields.deviceId, "device");

  const auto& definition =
      VelmorantSyncConflictAndMergePolicy::definitionForEntityType(fields.entityType);
  // Copies the characters into a std::string, so the JSON value owns its text.
  const auto text = [](std::string_view value) { return std::string(value); };
  // From here to the mutation version the keys are set without looking at what the payload held,
  // so a stale or foreign value cannot survive. A key that is already present keeps its place and
  // gets the new value. Passing a result through again with the same fields therefore yields an
  // equal payload.
  payload["velmorantSyncContractVersion"] = 1;
  payload["velmorantSyncNamespace"] = "velmorant";
  payload["velmorantSyncEntityType"] = text(velmorantSyncEntityTypeCode(fields.entityType));
  payload["velmorantLocalTable"] = text(velmorantSyncEntityTypeLocalTable(fields.entityType));
  payload["velmorantDomainArea"] = text(velmorantSyncEntityTypeDomainArea(fields.entityType));
  payload["velmorantWriteEventType"] = text(velmorantSyncWriteEventTypeCode(event));
  payload["velmorantWriteFamily"] = text(velmorantSyncWriteEventFamily(event));
  payload["velmorantConflictClass"] =
      text(velmorantSyncConflictClassCode(definition.conflictClass));
  // Just the first policy travels. For a buying transaction that is "manager_review"; the
  // escalation to "reversal_required" stays in the table.
  payload["velmorantMergePolicy"] = text(velmorantSyncMergePolicyCode(definition.mergePolicy));
  payload["velmorantIdempotencyKeyVersion"] = 1;
  payload["velmorantRecordVersion"] = recordVersion;
  payload["velmorantMutationVersion"] = mutationVersion;
  // Unlike the keys above, these three are written when a token is given and otherwise left alone.
  // The payload's own value then stays exactly as it came, untrimmed, and a key it lacks is not
  // added.
  if (idempotencyKey) payload["velmorantIdempotencyKey"] = toUtf8(*idempotencyKey);
  if (baseRecordVersion) payload["velmorantBaseRecordVersion"] = toUtf8(*baseRecordVersion);
  if (remoteRevision) payload["velmorantRemoteRevision"] = toUtf8(*remoteRevision);
  return payload;
}

}  // namespace velmorant
