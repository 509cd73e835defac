// The store's gold writes: the row of each gold table written from its local
// record, and the commits that store a gold write whole (record, audit event
// and sync tasks) in one immediate transaction.

#include "data_local/gold/gold_ledger_figures.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_read_support.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/gold/gold_write_audit_events.h"
#include "data_local/gold/gold_write_json.h"
#include "data_local/gold/gold_write_side_effect_envelopes.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/record_rows.h"

#include "core_domain/audit/audit_event.h"
#include "core_domain/errors.h"
#include "core_domain/sync/superseded_sync_task.h"
#include "core_domain/sync/sync_task.h"
#include "core_domain/text_utils.h"
#include "gold_domain/party/gold_legacy_balance_type.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

namespace velmorant {

namespace {

// ---- SQL ----

std::string placeholders(std::size_t count) {
  // The separator goes in front of every mark but the first, so a count of 3 gives "?, ?, ?" and a
  // count of 0 gives an empty text.
  std::string list;
  for (std::size_t i = 0; i < count; ++i) list += i == 0 ? "?" : ", ?";
  return list;
}

// Writes one mark per column, in the order of `columns`, so the code that binds a row must hand
// over its values in exactly that order. There is no conflict clause: an id already stored makes
// the statement fail instead of replacing the row, which is what insertRow relies on. Names are
// joined into the SQL as they are, so they must be constants of the code and not input.
std::string plainInsertSql(const char* table, const std::vector<const char*>& columns) {
  return std::string("INSERT INTO ") + table + " (" + columnListSql(columns) + ") VALUES (" +
         placeholders(columns.size()) + ")";
}

// The upsert of a master: every column but the id and the first creation
// time takes the new value.
std::string masterUpsertSql(const char* table, const std::vector<const char*>& columns) {
  // `excluded` is SQLite's name for the row the insert tried to store, so the update part reuses
  // the values already bound and adds no marks. The columns id, town, created_at give the single
  // assignment "town = excluded.town".
  std::string updates;
  for (const char* column : columns) {
    // The view makes the comparisons below compare characters; comparing the two `const char*`
    // directly would compare addresses.
    const std::string_view name(column);
    // The id is the conflict key and the creation time has to survive later saves. The scope
    // columns are not spared: a save under a stored id with another store or branch moves the row
    // there.
    if (name == "id" || name == "created_at") continue;
    if (!updates.empty()) updates += ", ";
    updates += std::string(column) + " = excluded." + column;
  }
  // Only a clash on the id turns into an update. A clash on another unique column still fails the
  // statement.
  return plainInsertSql(table, columns) + " ON CONFLICT(id) DO UPDATE SET " + updates;
}

// The scope columns, then `middle`, then the write metadata of the
// transaction tables: the column order the reads use too.
std::vector<const char*> withScopeAndMetadata(std::vector<const char*> middle) {
  // A row built on this list is bound in the same three steps: bindScope first, then the values of
  // `middle` in the order listed, then bindTradeMetadata. A column added to one of the shared
  // lists needs its value in the matching bind function as well, or every later value lands one
  // column off.
  return gold_reads::columnsOf(gold_reads::scopeColumns(),
                               {std::move(middle), gold_reads::tradeMetadataColumns()});
}

// The persisted domain draft's JSON text (toPersistedDomainDraftJson), as
// UTF-8 for binding.
template <typename Draft>
SqlValue persistedDraft(const GoldTransactionLocalRecord<Draft>& record) {
  // Writes the draft's text anew from the record. The insertGold operations take this way, while
  // the commits pass on the text their envelope already holds.
  return SqlValue(goldWriteJsonText(record.toPersistedDomainDraftMap()));
}

// Keeps a missing number apart from a zero: 0.0 is bound as the number 0, an absent one as the
// empty SqlValue.
SqlValue numberValue(const std::optional<double>& value) {
  return value ? SqlValue(*value) : SqlValue();
}

// Has three outcomes, not two: 1, 0, or the empty SqlValue for a balance type that has no bit.
// Code reading the column must not take the third for 0.
SqlValue bitValue(GoldLegacyBalanceType type) {
  const std::optional<bool> bit = goldLegacyBalanceTypeBit(type);
  return bit ? SqlValue(std::int64_t{*bit ? 1 : 0}) : SqlValue();
}

// Fills the first five positions of a row. The binder places values in the order of the calls, so
// this must be the first call on a new binder, and every column list used with it must begin with
// id, tenant, store, branch and device. It is a template because trade, capital and master records
// share these field names.
template <typename Record>
void bindScope(RecordRowBinder& binder, const Record& record) {
  binder.text(record.id)
      .text(record.tenantId)
      .text(record.storeId)
      .text(record.branchId)
      .text(record.deviceId);
}

// Fills the last ten positions of a row whose columns come from withScopeAndMetadata, so it must
// be the last call before the insert runs. The order has to match tradeMetadataColumns. The state
// row of a capital write has only three of these columns and binds them itself.
template <typename Draft>
void bindTradeMetadata(RecordRowBinder& binder, const GoldTransactionLocalRecord<Draft>& record) {
  binder.text(record.legacySourceRowHash)
      .text(record.idempotencyKey)
      .text(record.auditIntentId)
      .text(record.correctionId)
      .text(record.originalRecordId)
      .text(record.reversalId)
      .flag(record.isReversed)
      .text(record.businessDate)
      .time(record.createdAt)
      .time(record.updatedAt);
}

// Whether `table` holds a row with this id.
bool rowStored(SqliteLocalStore& store, const char* table, const QString& id) {
  // The table name is part of the SQL text, so each table probed has a statement of its own in the
  // cache.
  SQLite::Statement& probe =
      store.cachedStatement(std::string("SELECT 1 FROM ") + table + " WHERE id = ?1");
  RecordRowBinder(probe).text(id);
  // The answer is taken before the reset, because the reset gives up the current row. Without the
  // reset the cached statement would stay in the middle of its read and keep its cursor open on
  // the table.
  const bool found = probe.executeStep();
  probe.reset();
  return found;
}

// Gives both id clashes the same wording: the one insertRow meets and the one insertCapitalRows
// looks for itself. As it does not return, callers need no branch after it.
[[noreturn]] void refuseStoredRow(const char* table, const QString& id) {
  throw StateError("Velmorant " + QString::fromLatin1(table) + " row " + id +
                   " is already stored; a saved gold row is never rewritten.");
}

// Runs a gold row's insert; an id already stored, or an idempotency key
// already used in the shop, is refused in the system's words.
void insertRow(SqliteLocalStore& store, SQLite::Statement& insert, const char* table,
               const QString& id, const std::optional<QString>& idempotencyKey) {
  // The texts bound in place belong to the caller: the bindings go with the run.
  try {
    // An insert returns no rows, so exec runs it to its end in one call or throws.
    insert.exec();
    // Without this the cached statement would keep pointers to texts that end with the caller's
    // call.
    insert.clearBindings();
  } catch (const SQLite::Exception& error) {
    // tryReset returns its result code instead of throwing. After a failed run SQLite's reset
    // reports the same error again, so a throwing reset would leave this handler before the cause
    // is looked at.
    insert.tryReset();
    insert.clearBindings();
    // The extended code tells which kind of constraint failed; the plain code is the same
    // SQLITE_CONSTRAINT for all of them. It is read from the caught exception, so the reset above
    // and the probe below cannot change it.
    const int code = error.getExtendedErrorCode();
    // Other failures, such as a missing required value or a full disk, go on unchanged, since
    // neither message below would fit them.
    if (code != SQLITE_CONSTRAINT_PRIMARYKEY && code != SQLITE_CONSTRAINT_UNIQUE) throw;
    // The id is checked first, whichever of the two codes came back. When the same write is sent
    // twice, both its id and its idempotency key are already stored, and the message should then
    // speak of the stored row and not of the key.
    if (rowStored(store, table, id)) refuseStoredRow(table, id);
    // With the id ruled out, a unique clash of a row that has a key is put down to the key. A
    // caller that passes no key, as the capital state insert does, goes on to the rethrow.
    if (code == SQLITE_CONSTRAINT_UNIQUE && idempotencyKey) {
      throw StateError("Velmorant " + QString::fromLatin1(table) + " row " + id +
                       " repeats the idempotency key " + *idempotencyKey + " of a stored row.");
    }
    // Rethrows the original SQLite exception, with its code and text, when neither message
    // applies.
    throw;
  }
}

// The stored texts of the row just inserted, for its figures: the texts
// bound to its date, update time and party code columns.
gold_figures::StoredRow insertedRow(SqliteLocalStore& store, const QString& dateText,
                                    const UtcDateTime& updatedAt,
                                    const QString& partyCode = QString()) {
  // SQLite keeps one last insert rowid per connection, so this must run straight after the row's
  // own insert and before anything else is inserted. The callers keep to that by building it as an
  // argument of recordRow: it is evaluated before recordRow starts to write. Expense and capital
  // rows have no party and leave the code empty.
  return gold_figures::StoredRow{
      .rowKey = sqlite3_last_insert_rowid(store.connection().getHandle()),
      .dateText = dateText,
      .updatedAtText = updatedAt.toIsoString(),
      .partyCode = partyCode};
}

// ---- Commits ----

template <typename Draft>
void requireWriteMetadata(const char* table, const GoldTransactionLocalRecord<Draft>& record) {
  // Names the table and the record id in the message, so a refused write can be traced. The plain
  // insertGold operations do not come through here and take a record without these two values as
  // it is.
  if (isBlank(record.idempotencyKey)) {
    throw StateError("Velmorant " + QString::fromLatin1(table) + " write " + record.id +
                     " requires an idempotency key.");
  }
  // The business date checked here is the one handed to the audit subject in
  // commitTransactionWrite.
  if (isBlank(record.businessDate)) {
    throw StateError("Velmorant " + QString::fromLatin1(table) + " write " + record.id +
                     " requires a business date.");
  }
}

// One gold transaction write in one immediate transaction: `insert` stores
// the record's row(s), then the audit event and both tasks follow.
template <typename Envelope, typename Insert>
void commitTransactionWrite(SqliteLocalStore& store, const Envelope& envelope,
                            const SyncTask& contractTask, const char* table,
                            const char* sourceMicrochunk, Insert insert) {
  // A reference into the envelope, not a copy, so the envelope has to live until the transaction
  // has ended. The row, the audit event and the first task all come from this one envelope.
  const auto& record = envelope.record;
  // An immediate transaction takes SQLite's write lock at its start, not at the first insert, so
  // no other connection can write between the steps below.
  store.runInImmediateTransaction([&] {
    // The insert comes before the metadata check, so a write that repeats a stored id is reported
    // as already stored even when its key or date is blank.
    insert(record);
    // The row is already written when this check refuses it, so the refusal depends on the
    // exception leaving the transaction block, which must undo the insert. The check covers a
    // capital initialisation too, although its state row has no column for the key or the business
    // date.
    requireWriteMetadata(table, record);
    // Turns the envelope's audit intent into the event to store, filled in with the scope, date
    // and key of the record just written. The sync task's creation time serves as the fallback
    // time, so no clock is read here and the same envelope gives the same input each time.
    const MaterializedAuditEvent audit = materializeVelmorantAuditEvent(
        envelope.auditIntent,
        VelmorantAuditEventSubject{.recordId = record.id,
                                   .tenantId = record.tenantId,
                                   .storeId = record.storeId,
                                   .branchId = record.branchId,
                                   .deviceId = record.deviceId,
                                   .businessDate = record.businessDate,
                                   .idempotencyKey = record.idempotencyKey,
                                   .table = table,
                                   .sourceMicrochunk = sourceMicrochunk,
                                   .fallbackTime = envelope.syncTask.createdAt(),
                                   .recordEntries = protectedChangeEntries(record)},
        envelope.auditIntentContractMapText(), envelope.contractMapText());
    // The event is stored together with the detail text made for it, so both must come from the
    // same materialised value.
    store.recordAuditEvent(audit.event, audit.detailJson);
    // The envelope's own task is queued before the contract task. Both are queued inside the
    // transaction, so a failure of the second must also take back the first, the audit event and
    // the row.
    store.enqueue(envelope.syncTask);
    store.enqueue(contractTask);
  });
}

// Archives the master's pending and failed tasks still queued, as superseded
// by the save of `task`; a task being sent is left to finish.
void supersedeEarlierMasterTasks(SqliteLocalStore& store, const SyncTask& task,
                                 const AuditEvent& auditEvent) {
  // The resolution needs a text for each part of the scope, so an absent part becomes an empty
  // text here. The filter below takes branch and device straight from the task instead, where they
  // may still be absent.
  const SyncContext scope{task.tenantId().value_or(QString()), task.storeId().value_or(QString()),
                          task.branchId().value_or(QString()), task.deviceId().value_or(QString())};
  // The tasks are read into a list of their own before the first one is archived, so the loop does
  // not walk over a queue that it is changing.
  const std::vector<SyncTask> queued =
      store.getLiveSyncTasksForEntity(SyncEntityFilter{.entityType = task.entityType(),
                                                       .entityId = task.entityId(),
                                                       .tenantId = scope.tenantId,
                                                       .storeId = scope.storeId,
                                                       .branchId = task.branchId(),
                                                       .deviceId = task.deviceId()});
  for (const SyncTask& earlier : queued) {
    // The new task is not queued yet at this point, but one with its id may be, for instance when
    // the same save is repeated. That one is not archived as superseded by itself; enqueue deals
    // with it.
    if (earlier.id() == task.id()) continue;
    // With one pending, one failed and one task in another state in the list, the first two are
    // archived and the third stays as it is.
    if (earlier.state() != SyncState::pending && earlier.state() != SyncState::failed) continue;
    // Works in the transaction already open, so this function may only be called from inside one;
    // commitMasterWrite provides it. The time of the resolution is the new task's creation time,
    // and the user and role are those of the save's audit event, so the archive shows whose save
    // replaced the task.
    store.finalizeResolvedSyncTaskInCurrentTransaction(buildSupersededSyncTaskRecord(
        earlier, SupersededSyncTaskResolution{.scope = scope,
                                              .resolvedAt = task.createdAt(),
                                              .resolvedByUserId = auditEvent.actorUserId,
                                              .resolvedByRole = auditEvent.actorRole}));
  }
}

// The counterpart of commitTransactionWrite for rows that may be saved again. A trade row is
// written once, so each of its tasks stays valid; a master's queued task may describe values the
// new save has replaced, so the earlier ones are archived here. The audit event arrives ready
// made, and no idempotency key or business date is demanded.
template <typename Record, typename Upsert>
void commitMasterWrite(SqliteLocalStore& store, const Record& record, const SyncTask& task,
                       const AuditEvent& auditEvent, Upsert upsert) {
  store.runInImmediateTransaction([&] {
    // The row is saved first, so a save the table refuses ends the block before an event is stored
    // or a queued task is archived.
    upsert(record);
    store.recordAuditEvent(auditEvent);
    // Must come before the enqueue: the search for earlier tasks then sees only those of former
    // saves, and the queue ends up with the new task in their place.
    supersedeEarlierMasterTasks(store, task, auditEvent);
    store.enqueue(task);
  });
}

}  // namespace

// ---- Transaction rows ----

namespace {

// Each row written with the persisted domain draft text given (the one
// its write boundary wrote already, or the record's own).

void insertBuyingRow(SqliteLocalStore& store, const GoldBuyingTransactionLocalRecord& record,
                     const SqlValue& draftJson) {
  // Built once, on the first call, and reused from then on. The names between the scope and the
  // metadata are in the order of the bind calls below: 19 names, 19 values. A column added here
  // needs its value at the same place in the chain.
  static const std::string sql = plainInsertSql(
      "gold_buying_transactions",
      withScopeAndMetadata(
          {"transaction_type", "legacy_source_table", "legacy_party_code", "party_display_name",
           "gross_weight_grams", "particle_count", "water_deduction", "weight_lbs",
           "pure_carat_value", "buy_rate", "effective_gold_value", "buying_amount",
           "transfer_or_payment_amount", "transaction_at", "customer_balance_after", "karat",
           "legacy_receipt_ref_no", "domain_draft_json", "legacy_transaction_json"}));
  // `input` holds what was entered and `calculation` what was worked out from it. The columns mix
  // the two, so the source of each value has to be checked one by one when the chain is changed.
  const GoldBuyingInput& input = record.draft.input();
  const GoldCalculationResult& calculation = record.draft.calculation();
  SQLite::Statement& insert = store.cachedStatement(sql);
  RecordRowBinder binder(insert);
  bindScope(binder, record);
  // The figures are stored as the draft worked them out; nothing is calculated again here. The
  // draft text is bound in place, without a copy, so `draftJson` must stay alive and unchanged
  // until insertRow has run the statement and cleared its bindings.
  binder.text(goldBuyingTransactionTypeName(input.transactionType()))
      .text(input.typeFields().legacyTransactionTable)
      .text(input.legacyPartyCode())
      .text(input.partyDisplayName())
      .number(input.grossWeightGrams())
      .number(input.particleCount())
      .number(input.waterDeduction())
      .number(calculation.weightPounds())
      .number(calculation.pureCaratValue())
      .number(input.buyRate())
      .number(calculation.effectiveGoldValue())
      .number(calculation.amount())
      .number(input.transferOrPaymentAmount())
      .text(input.transactionAtText())
      .number(record.draft.customerBalanceAfter())
      .number(calculation.karat())
      .text(input.legacyReceiptRefNo())
      .valueInPlace(draftJson)
      .text(record.toLegacyTransactionJson());
  bindTradeMetadata(binder, record);
  // Asked before the insert, and the figures are recorded after it: recordRow needs the rowid,
  // which exists only once the row is stored. When the answer is false the row is stored without
  // figures being recorded for it.
  const bool keepFigures = gold_figures::beginRowWrite(store, gold_figures::Kind::buying);
  // An id or key clash throws here, so figures are never recorded for a row that was refused.
  insertRow(store, insert, "gold_buying_transactions", record.id, record.idempotencyKey);
  if (keepFigures)
    gold_figures::recordRow(
        store,
        gold_figures::figuresOf(record, insertedRow(store, input.transactionAtText(),
                                                    record.updatedAt, input.legacyPartyCode())));
}

void insertSellingRow(SqliteLocalStore& store, const GoldSellingTransactionLocalRecord& record,
                      const SqlValue& draftJson) {
  // Close to the buying list but not the same: there is no particle count, the party is a supplier
  // code, and a write status stands where the receipt number is. The 18 names match the 18 values
  // bound between scope and metadata.
  static const std::string sql = plainInsertSql(
      "gold_selling_transactions",
      withScopeAndMetadata(
          {"transaction_type", "legacy_source_table", "legacy_supplier_code", "party_display_name",
           "gross_weight_grams", "water_deduction", "weight_lbs", "pure_carat_value", "sell_rate",
           "effective_gold_value", "selling_amount", "transfer_or_payment_amount", "transaction_at",
           "supplier_balance_after", "karat", "legacy_transfer_balance_write_status",
           "domain_draft_json", "legacy_transaction_json"}));
  // As with a buy, entered values come from `input` and worked out ones from `calculation`, while
  // the balance after the sale comes from the draft itself.
  const GoldSellingInput& input = record.draft.input();
  const GoldCalculationResult& calculation = record.draft.calculation();
  SQLite::Statement& insert = store.cachedStatement(sql);
  RecordRowBinder binder(insert);
  bindScope(binder, record);
  // The transfer amount and the supplier balance are bound for every sale. Whether the transaction
  // type persists them on the transaction is told only by the status text, so a reader of the row
  // has to look at that column before relying on the two amounts.
  binder.text(goldSellingTransactionTypeName(input.transactionType()))
      .text(input.typeFields().legacyTransactionTable)
      .text(input.legacySupplierCode())
      .text(input.partyDisplayName())
      .number(input.grossWeightGrams())
      .number(input.waterDeduction())
      .number(calculation.weightPounds())
      .number(calculation.pureCaratValue())
      .number(input.sellRate())
      .number(calculation.effectiveGoldValue())
      .number(calculation.amount())
      .number(input.transferOrPaymentAmount())
      .text(input.transactionAtText())
      .number(record.draft.supplierBalanceAfter())
      .number(calculation.karat())
      .text(QString::fromLatin1(input.typeFields().persistsTransferAndBalanceOnTransaction
                                    ? "PERSISTED_BY_ORDINARY_SUPPLIER_CALCBAL"
                                    : "NOT_WRITTEN_BY_FRMSUPPLIERSGOLD_COMMENTED_LINES"))
      .valueInPlace(draftJson)
      .text(record.toLegacyTransactionJson());
  bindTradeMetadata(binder, record);
  // The kind must be the one of the table written, as it is given apart from the table name and
  // nothing here compares the two.
  const bool keepFigures = gold_figures::beginRowWrite(store, gold_figures::Kind::selling);
  insertRow(store, insert, "gold_selling_transactions", record.id, record.idempotencyKey);
  if (keepFigures)
    gold_figures::recordRow(
        store,
        gold_figures::figuresOf(record, insertedRow(store, input.transactionAtText(),
                                                    record.updatedAt, input.legacySupplierCode())));
}

void insertAccountMovementRow(SqliteLocalStore& store, const GoldAccountMovementLocalRecord& record,
                              const SqlValue& draftJson) {
  // 24 names between scope and metadata, bound in the same order below. Payments, debits and edits
  // of customers and suppliers share this table, and movement_type and party_kind tell them apart.
  static const std::string sql =
      plainInsertSql("gold_account_movements", withScopeAndMetadata({"movement_type",
                                                                     "party_kind",
                                                                     "contract_table",
                                                                     "legacy_global_table",
                                                                     "legacy_party_ledger_table",
                                                                     "legacy_party_code",
                                                                     "party_display_name",
                                                                     "movement_amount",
                                                                     "transfer_amount",
                                                                     "opening_balance",
                                                                     "balance_after",
                                                                     "legacy_source_code",
                                                                     "movement_at",
                                                                     "payment_mode",
                                                                     "cheque_no",
                                                                     "recipient",
                                                                     "description",
                                                                     "legacy_reference_no",
                                                                     "gold_grams_snapshot",
                                                                     "gold_volume_snapshot",
                                                                     "writes_party_ledger",
                                                                     "domain_draft_json",
                                                                     "legacy_global_ledger_json",
                                                                     "legacy_party_ledger_json"}));
  const GoldAccountMovementInput& input = record.draft.input();
  // The type's fixed fields decide the party kind, the contract table, the party ledger table and
  // whether a party ledger is written. They depend on the movement type alone, not on what was
  // entered.
  const GoldAccountMovementTypeFields& type = input.typeFields();
  SQLite::Statement& insert = store.cachedStatement(sql);
  RecordRowBinder binder(insert);
  bindScope(binder, record);
  // The global table is "MasterFile" for every movement, while the party ledger table follows the
  // type. Both ledger texts are bound whatever `writesPartyLedger` says, so that flag has to be
  // read along with them. A missing gold snapshot stays empty, so it cannot be mistaken for a
  // snapshot of 0 grams.
  binder.text(goldAccountMovementTypeName(input.movementType()))
      .text(goldAccountMovementPartyKindName(type.partyKind))
      .text(type.contractTable)
      .text(QStringLiteral("MasterFile"))
      .text(type.legacyPartyLedgerTable)
      .text(input.legacyPartyCode())
      .text(input.partyDisplayName())
      .number(input.movementAmount())
      .number(input.transferAmount())
      .number(input.openingBalance())
      .number(record.draft.balanceAfter())
      .integer(input.effectiveLegacySourceCode())
      .text(input.movementAtText())
      .text(input.paymentMode())
      .text(input.chequeNo())
      .text(input.recipient())
      .text(input.description())
      .text(input.legacyReferenceNo())
      .value(numberValue(input.goldGramsSnapshot()))
      .value(numberValue(input.goldVolumeSnapshot()))
      .flag(type.writesPartyLedger)
      .valueInPlace(draftJson)
      .text(record.toLegacyGlobalLedgerJson())
      .text(record.toLegacyPartyLedgerJson());
  bindTradeMetadata(binder, record);
  // The movement's date text and party code, passed on below, are the same values bound to the
  // row, so the figures and the row agree on day and party.
  const bool keepFigures = gold_figures::beginRowWrite(store, gold_figures::Kind::accountMovement);
  insertRow(store, insert, "gold_account_movements", record.id, record.idempotencyKey);
  if (keepFigures)
    gold_figures::recordRow(
        store,
        gold_figures::figuresOf(record, insertedRow(store, input.movementAtText(), record.updatedAt,
                                                    input.legacyPartyCode())));
}

void insertExpenseRow(SqliteLocalStore& store, const GoldExpenseLocalRecord& record,
                      const SqlValue& draftJson) {
  // The shortest trade list: eight names between scope and metadata, with no party among them.
  static const std::string sql =
      plainInsertSql("gold_expenses",
                     withScopeAndMetadata({"amount", "category_name", "description", "expense_date",
                                           "created_by_legacy_user", "legacy_month_label",
                                           "domain_draft_json", "legacy_expenditure_json"}));
  const GoldExpenseInput& input = record.draft.input();
  SQLite::Statement& insert = store.cachedStatement(sql);
  RecordRowBinder binder(insert);
  bindScope(binder, record);
  // The amount comes from the draft and the other entered values from its input.
  binder.number(record.draft.amount())
      .text(input.categoryName())
      .text(input.description())
      .text(input.expenseDateText())
      .text(input.currentUser())
      .text(input.legacyMonthLabel())
      .valueInPlace(draftJson)
      .text(record.toLegacyExpenditureJson());
  bindTradeMetadata(binder, record);
  const bool keepFigures = gold_figures::beginRowWrite(store, gold_figures::Kind::expense);
  insertRow(store, insert, "gold_expenses", record.id, record.idempotencyKey);
  // No party code is passed, so insertedRow leaves it empty for an expense.
  if (keepFigures)
    gold_figures::recordRow(
        store, gold_figures::figuresOf(
                   record, insertedRow(store, input.expenseDateText(), record.updatedAt)));
}

// Writes one or two rows under the same id: the state row always, the movement row only when the
// record has a details text. Both carry the same draft text, type and amounts. Each row is a write
// of its own for the figures, with its own kind and its own call to beginRowWrite.
void insertCapitalRows(SqliteLocalStore& store, const GoldCapitalMovementLocalRecord& record,
                       const SqlValue& draftJson) {
  // Listed by hand because this table does not have the shared metadata columns: it has no
  // idempotency key, no correction or reversal ids, no reversed flag and no business date, only
  // the source hash and the two times.
  static const std::string stateSql =
      plainInsertSql("gold_capital_state", {"id",
                                            "tenant_id",
                                            "store_id",
                                            "branch_id",
                                            "device_id",
                                            "movement_type",
                                            "initial_capital",
                                            "opening_current_capital",
                                            "current_capital",
                                            "payment_amount",
                                            "buying_amount",
                                            "expense_amount",
                                            "selling_amount",
                                            "profit_amount",
                                            "movement_date",
                                            "legacy_month_label",
                                            "legacy_year",
                                            "source_form",
                                            "source_procedure",
                                            "domain_draft_json",
                                            "legacy_capital_json",
                                            "legacy_source_row_hash",
                                            "created_at",
                                            "updated_at"});
  // Unlike the state row this one has the shared metadata, but neither the initial capital nor the
  // source form and procedure.
  static const std::string movementSql = plainInsertSql(
      "gold_capital_movements",
      withScopeAndMetadata({"movement_type", "opening_current_capital", "current_capital_after",
                            "payment_amount", "buying_amount", "expense_amount", "selling_amount",
                            "profit_amount", "movement_date", "legacy_month_label", "legacy_year",
                            "domain_draft_json", "legacy_capital_details_json"}));
  const GoldCapitalMovementInput& input = record.draft.input();
  const GoldCapitalMovementTypeFields& type = input.typeFields();
  const QString typeName = goldCapitalMovementTypeName(input.movementType());
  // Decides only how initial_capital is bound. Whether a movement row follows depends on the
  // details text further down.
  const bool initialization = input.movementType() == GoldCapitalMovementType::initialization;

  // The two inserts use statements of their own, and the state row is finished, with its bindings
  // cleared, before the movement row is bound.
  SQLite::Statement& state = store.cachedStatement(stateSql);
  RecordRowBinder stateBinder(state);
  bindScope(stateBinder, record);
  // Only an initialisation stores an initial capital. An addition of 500 to a capital of 2000
  // leaves the column empty instead of writing 0, so the row does not read as a day that started
  // with nothing. The opening and resulting capital are stored for every type.
  stateBinder.text(typeName)
      .value(initialization ? SqlValue(input.initialCapitalAmount()) : SqlValue())
      .number(input.openingCurrentCapital())
      .number(record.draft.currentCapitalAfter())
      .number(input.paymentAmount())
      .number(input.buyingAmount())
      .number(input.expenseAmount())
      .number(input.sellingAmount())
      .number(input.profitAmount())
      .text(input.movementDateText())
      .text(input.legacyMonthLabel())
      .integer(input.legacyYear())
      .text(type.sourceForm)
      .text(type.sourceProcedure)
      .valueInPlace(draftJson)
      .text(record.toLegacyCapitalJson())
      .text(record.legacySourceRowHash)
      .time(record.createdAt)
      .time(record.updatedAt);
  const bool keepStateFigures =
      gold_figures::beginRowWrite(store, gold_figures::Kind::capitalState);
  // No key is passed because the state table has no column for it. A unique clash that is not on
  // the id therefore comes out as the SQLite exception.
  insertRow(store, state, "gold_capital_state", record.id, std::nullopt);
  if (keepStateFigures)
    gold_figures::recordRow(
        store, gold_figures::capitalStateFiguresOf(
                   record, insertedRow(store, input.movementDateText(), record.updatedAt)));

  // The record itself decides whether there are details to store; an absent text means that the
  // write consists of its state row alone.
  const std::optional<QString> detailsJson = record.toLegacyCapitalDetailsJson();
  if (!detailsJson) {
    // Only the state row is written; a movement row already under this id
    // would read as part of this write, so the id counts as used.
    if (rowStored(store, "gold_capital_movements", record.id)) {
      refuseStoredRow("gold_capital_movements", record.id);
    }
    // Leaves before the second beginRowWrite, so no capital details figures are started for a row
    // that is not written.
    return;
  }
  SQLite::Statement& movement = store.cachedStatement(movementSql);
  RecordRowBinder binder(movement);
  bindScope(binder, record);
  // Binds the same draft text a second time. That works because the state insert only pointed to
  // it and left it as it was.
  binder.text(typeName)
      .number(input.openingCurrentCapital())
      .number(record.draft.currentCapitalAfter())
      .number(input.paymentAmount())
      .number(input.buyingAmount())
      .number(input.expenseAmount())
      .number(input.sellingAmount())
      .number(input.profitAmount())
      .text(input.movementDateText())
      .text(input.legacyMonthLabel())
      .integer(input.legacyYear())
      .valueInPlace(draftJson)
      .text(*detailsJson);
  bindTradeMetadata(binder, record);
  // Reuses neither the answer nor the kind of the state row: each of the two tables is asked about
  // separately.
  const bool keepFigures = gold_figures::beginRowWrite(store, gold_figures::Kind::capitalDetails);
  // Here the key is passed, so a capital movement that repeats one is refused at its second row,
  // after the state row was stored.
  insertRow(store, movement, "gold_capital_movements", record.id, record.idempotencyKey);
  if (keepFigures)
    gold_figures::recordRow(
        store, gold_figures::capitalDetailsFiguresOf(
                   record, insertedRow(store, input.movementDateText(), record.updatedAt)));
}

}  // namespace

// Stores the row, and its figures where they are kept, but no audit event and no sync task, and
// does not ask for a key or business date. The draft text is a temporary that lives until the call
// is over, which is long enough for the binding in place.
void SqliteLocalStore::insertGoldBuyingTransaction(const GoldBuyingTransactionLocalRecord& record) {
  insertBuyingRow(*this, record, persistedDraft(record));
}

void SqliteLocalStore::insertGoldSellingTransaction(
    const GoldSellingTransactionLocalRecord& record) {
  insertSellingRow(*this, record, persistedDraft(record));
}

void SqliteLocalStore::insertGoldAccountMovement(const GoldAccountMovementLocalRecord& record) {
  insertAccountMovementRow(*this, record, persistedDraft(record));
}

void SqliteLocalStore::insertGoldExpense(const GoldExpenseLocalRecord& record) {
  insertExpenseRow(*this, record, persistedDraft(record));
}

// Opens no transaction itself. As a capital write can take two inserts, a caller that needs both
// or neither has to put one around this call.
void SqliteLocalStore::insertGoldCapitalMovement(const GoldCapitalMovementLocalRecord& record) {
  insertCapitalRows(*this, record, persistedDraft(record));
}

// ---- Master rows ----

void SqliteLocalStore::upsertGoldExpenseCategory(const GoldExpenseCategoryLocalRecord& record) {
  // The scope columns are written out here because bindScope expects them first. Eight values
  // follow them, in the order listed.
  static const std::string sql =
      masterUpsertSql("gold_expense_categories",
                      {"id", "tenant_id", "store_id", "branch_id", "device_id", "category_name",
                       "legacy_category_code", "domain_category_json", "legacy_category_json",
                       "legacy_source_row_hash", "idempotency_key", "created_at", "updated_at"});
  SQLite::Statement& upsert = cachedStatement(sql);
  RecordRowBinder binder(upsert);
  bindScope(binder, record);
  // The category is stored twice over: as single columns and as its domain and legacy texts. All
  // of them come from the same record, so a save renews them together.
  binder.text(record.category.categoryName())
      .text(record.category.legacyCategoryCode())
      .text(record.toPersistedDomainCategoryJson())
      .text(record.toLegacyCategoryJson())
      .text(record.legacySourceRowHash)
      .text(record.idempotencyKey)
      .time(record.createdAt)
      .time(record.updatedAt);
  // Run directly and not through insertRow, since a stored id is the normal case of a second save
  // here and not an error. Other constraint failures reach the caller as SQLite exceptions.
  upsert.exec();
}

void SqliteLocalStore::upsertGoldCustomer(const GoldCustomerLocalRecord& record) {
  // 27 names: five for the scope and 22 bound below. The SQL marks the id and the creation time as
  // the two that a later save leaves alone.
  static const std::string sql = masterUpsertSql("gold_customers", {"id",
                                                                    "tenant_id",
                                                                    "store_id",
                                                                    "branch_id",
                                                                    "device_id",
                                                                    "legacy_customer_code",
                                                                    "display_name",
                                                                    "address_line",
                                                                    "town",
                                                                    "telephone",
                                                                    "contact_person",
                                                                    "mobile_no",
                                                                    "office_no",
                                                                    "legacy_balance_amount",
                                                                    "credit_limit_amount",
                                                                    "last_transaction_at",
                                                                    "legacy_balance_type",
                                                                    "is_terminated",
                                                                    "depot_name",
                                                                    "legacy_debit_amount",
                                                                    "legacy_credit_amount",
                                                                    "velmorant_customer_id",
                                                                    "legacy_source_table",
                                                                    "legacy_source_row_hash",
                                                                    "idempotency_key",
                                                                    "created_at",
                                                                    "updated_at"});
  const GoldCustomer& c = record.customer;
  SQLite::Statement& upsert = cachedStatement(sql);
  RecordRowBinder binder(upsert);
  bindScope(binder, record);
  // The record has to hold the whole customer, not just the changes. A missing balance or limit is
  // bound as empty and replaces the number stored before, because the update copies every value
  // without looking at it. The source table is always "Customers".
  binder.text(c.legacyCustomerCode())
      .text(c.displayName())
      .text(c.addressLine())
      .text(c.town())
      .text(c.telephone())
      .text(c.contactPerson())
      .text(c.mobileNo())
      .text(c.officeNo())
      .value(numberValue(c.legacyBalanceAmount()))
      .value(numberValue(c.creditLimitAmount()))
      .text(c.lastTransactionAtText())
      .value(bitValue(c.legacyBalanceType()))
      .flag(c.isTerminated())
      .text(c.depotName())
      .value(numberValue(c.legacyDebitAmount()))
      .value(numberValue(c.legacyCreditAmount()))
      .text(record.velmorantCustomerId)
      .text(QStringLiteral("Customers"))
      .text(record.legacySourceRowHash)
      .text(record.idempotencyKey)
      .time(record.createdAt)
      .time(record.updatedAt);
  upsert.exec();
}

void SqliteLocalStore::upsertGoldSupplier(const GoldSupplierLocalRecord& record) {
  // Some values of a supplier have two columns, an older name beside a newer one, such as
  // legacy_balance_amount and current_balance. A name listed twice in this sense needs its value
  // bound twice below.
  static const std::string sql = masterUpsertSql("gold_suppliers", {"id",
                                                                    "tenant_id",
                                                                    "store_id",
                                                                    "branch_id",
                                                                    "device_id",
                                                                    "legacy_supplier_code",
                                                                    "display_name",
                                                                    "supplier_display_name",
                                                                    "address_line",
                                                                    "town",
                                                                    "telephone",
                                                                    "contact_person",
                                                                    "mobile_no",
                                                                    "office_no",
                                                                    "legacy_balance_amount",
                                                                    "current_balance",
                                                                    "legacy_credit_limit",
                                                                    "last_transaction_at",
                                                                    "legacy_balance_type",
                                                                    "balance_type",
                                                                    "is_terminated",
                                                                    "remarks",
                                                                    "legacy_debit_amount",
                                                                    "debit_total",
                                                                    "legacy_credit_amount",
                                                                    "credit_total",
                                                                    "velmorant_party_bridge_id",
                                                                    "legacy_source_table",
                                                                    "legacy_source_row_hash",
                                                                    "idempotency_key",
                                                                    "sync_version",
                                                                    "created_at",
                                                                    "updated_at"});
  const GoldSupplier& s = record.supplier;
  // Worked out once and bound twice, so the two columns of a pair cannot differ within a row.
  const SqlValue balance = numberValue(s.legacyBalanceAmount());
  const SqlValue balanceType = bitValue(s.legacyBalanceType());
  const SqlValue debit = numberValue(s.legacyDebitAmount());
  const SqlValue credit = numberValue(s.legacyCreditAmount());
  SQLite::Statement& upsert = cachedStatement(sql);
  RecordRowBinder binder(upsert);
  bindScope(binder, record);
  // The repeated calls are intended: display name, balance, balance type, debit and credit each
  // fill two neighbouring columns. A balance of 250 puts 250 in both legacy_balance_amount and
  // current_balance. Dropping one of a pair would shift every value after it by a column. The
  // credit limit has one column only.
  binder.text(s.legacySupplierCode())
      .text(s.displayName())
      .text(s.displayName())
      .text(s.addressLine())
      .text(s.town())
      .text(s.telephone())
      .text(s.contactPerson())
      .text(s.mobileNo())
      .text(s.officeNo())
      .value(balance)
      .value(balance)
      .value(numberValue(s.legacyCreditLimit()))
      .text(s.lastTransactionAtText())
      .value(balanceType)
      .value(balanceType)
      .flag(s.isTerminated())
      .text(s.remarks())
      .value(debit)
      .value(debit)
      .value(credit)
      .value(credit)
      .text(record.velmorantPartyBridgeId)
      .text(QStringLiteral("Suppliers"))
      .text(record.legacySourceRowHash)
      .text(record.idempotencyKey)
      .text(record.syncVersion)
      .time(record.createdAt)
      .time(record.updatedAt);
  // As with the other masters, saving a stored id updates the row, and a missing value clears what
  // was there.
  upsert.exec();
}

// ---- Commits ----

void SqliteLocalStore::commitGoldBuyingWriteWithSideEffects(
    const GoldBuyingWriteSideEffectEnvelope& envelope, const SyncTask& contractTask) {
  // The table name given here goes to the metadata messages and the audit subject, while the
  // insert names its table itself, so the two must be kept the same by hand. The label is passed
  // on to the audit subject.
  commitTransactionWrite(*this, envelope, contractTask, "gold_buying_transactions", "V4B-01",
                         [this, &envelope](const auto& record) {
                           // Uses the draft text the envelope already holds, so the row stores
                           // exactly that text instead of one written a second time. The temporary
                           // lasts until the insert has returned.
                           insertBuyingRow(*this, record,
                                           SqlValue(envelope.persistedDomainDraftText()));
                         });
}

void SqliteLocalStore::commitGoldSellingWriteWithSideEffects(
    const GoldSellingWriteSideEffectEnvelope& envelope, const SyncTask& contractTask) {
  // Same path as a buy, with the selling table and label. The contract task is made by the caller
  // and is queued after the envelope's own.
  commitTransactionWrite(*this, envelope, contractTask, "gold_selling_transactions", "V4B-02",
                         [this, &envelope](const auto& record) {
                           insertSellingRow(*this, record,
                                            SqlValue(envelope.persistedDomainDraftText()));
                         });
}

void SqliteLocalStore::commitGoldPaymentDebitWriteWithSideEffects(
    const GoldPaymentDebitWriteSideEffectEnvelope& envelope, const SyncTask& contractTask) {
  // Payments and debits take the same commit and the same table; the movement type in the row
  // tells which one it was.
  commitTransactionWrite(*this, envelope, contractTask, "gold_account_movements", "V4B-03",
                         [this, &envelope](const auto& record) {
                           insertAccountMovementRow(*this, record,
                                                    SqlValue(envelope.persistedDomainDraftText()));
                         });
}

void SqliteLocalStore::commitGoldExpenseWriteWithSideEffects(
    const GoldExpenseWriteSideEffectEnvelope& envelope, const SyncTask& contractTask) {
  // Shares its label with the capital commit, so in the audit subject it is the table name that
  // tells the two apart.
  commitTransactionWrite(*this, envelope, contractTask, "gold_expenses", "V4B-04",
                         [this, &envelope](const auto& record) {
                           insertExpenseRow(*this, record,
                                            SqlValue(envelope.persistedDomainDraftText()));
                         });
}

void SqliteLocalStore::commitGoldCapitalMovementWriteWithSideEffects(
    const GoldCapitalWriteSideEffectEnvelope& envelope, const SyncTask& contractTask) {
  // The audit event names the movements table for every capital write, an
  // initialisation (which stores only its state row) too.
  commitTransactionWrite(*this, envelope, contractTask, "gold_capital_movements", "V4B-04",
                         [this, &envelope](const auto& record) {
                           // May store two rows, both inside the transaction opened by
                           // commitTransactionWrite, so a clash on the movement row must also undo
                           // the state row.
                           insertCapitalRows(*this, record,
                                             SqlValue(envelope.persistedDomainDraftText()));
                         });
}

void SqliteLocalStore::commitGoldCustomerMasterWriteWithPendingSync(
    const GoldCustomerLocalRecord& record, const SyncTask& task, const AuditEvent& auditEvent) {
  // The task has to name this customer and its scope: the earlier tasks are looked up by the
  // task's own entity type, id and scope, and nothing here compares them with the record.
  commitMasterWrite(*this, record, task, auditEvent,
                    [this](const auto& master) { upsertGoldCustomer(master); });
}

void SqliteLocalStore::commitGoldSupplierMasterWriteWithPendingSync(
    const GoldSupplierLocalRecord& record, const SyncTask& task, const AuditEvent& auditEvent) {
  // The supplier row, the event and the queue change in one transaction, so a failed enqueue must
  // also bring back the tasks just archived.
  commitMasterWrite(*this, record, task, auditEvent,
                    [this](const auto& master) { upsertGoldSupplier(master); });
}

void SqliteLocalStore::commitGoldExpenseCategoryMasterWriteWithPendingSync(
    const GoldExpenseCategoryLocalRecord& record, const SyncTask& task,
    const AuditEvent& auditEvent) {
  // Saving a category twice before anything is sent shows the effect: the first save queues task
  // A; the second updates the row, archives A while it is still pending or failed, and queues task
  // B, so only the newest save waits to be sent.
  commitMasterWrite(*this, record, task, auditEvent,
                    [this](const auto& master) { upsertGoldExpenseCategory(master); });
}

}  // namespace velmorant
