// The store's reads of gold customers, suppliers, buys and sales. A buy or a
// sale is read back as its input (from the row's columns and the "input" map
// of its domain draft JSON) and prepared again by its domain service, so its
// pricing and balance always follow the current rules; the stored results
// are never read.

#include "data_local/gold/gold_ledger_figures.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_read_support.h"
#include "data_local/gold/gold_row_values.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"

#include "core_domain/text_utils.h"
#include "gold_domain/buying/gold_buying_domain_service.h"
#include "gold_domain/selling/gold_selling_domain_service.h"

namespace velmorant {

namespace {

using namespace gold_reads;
namespace values = gold_row_values;

// Terminated parties pass when the bound switch is 1, which every read binds.
constexpr const char* kPartySwitchSql = "(?5 = 1 OR is_terminated = 0)";
constexpr int kIncludeTerminated = 1;

// The LIMIT bound for a party list: a negative limit keeps every row.
std::int64_t partyRowLimit(std::optional<std::size_t> limit) {
  // An absent limit binds -1, which SQLite takes as no limit, so one statement text serves both
  // cases. A limit of 0 is bound as 0 and gives no rows; it does not mean "everything".
  return limit.has_value() ? static_cast<std::int64_t>(*limit) : -1;
}

// Builds the select list the customer and supplier tables share; the four parameters name the
// columns that differ between them: the party code, the credit limit, the free note and the link
// to the other record. The list holds bare pointers, and customerColumns and supplierColumns keep
// theirs for the life of the process, so the arguments have to be string literals or live as long.
std::vector<const char*> partyColumns(const char* codeColumn, const char* creditColumn,
                                      const char* noteColumn, const char* linkColumn) {
  return columnsOf(scopeColumns(), {{codeColumn,
                                     "display_name",
                                     "address_line",
                                     "town",
                                     "telephone",
                                     "contact_person",
                                     "mobile_no",
                                     "office_no",
                                     "legacy_balance_amount",
                                     creditColumn,
                                     "last_transaction_at",
                                     "legacy_balance_type",
                                     "is_terminated",
                                     noteColumn,
                                     "legacy_debit_amount",
                                     "legacy_credit_amount",
                                     linkColumn,
                                     "legacy_source_row_hash",
                                     "idempotency_key",
                                     "created_at",
                                     "updated_at"}});
}

// Turns one row selected with the customer form of partyColumns into a record. The readers look
// columns up by name, so the order of the select list does not matter, but each name read here has
// to be in that list. Display name, code and the two times are read as required; the other
// customer columns may be null, and a null amount is read as absent rather than as 0.
GoldCustomerLocalRecord readCustomer(const RecordRowReader& row) {
  RowScope scope = readScope(row);
  // Designated initializers have to follow the order in which Fields declares its members, so a
  // new field goes in at its declared place, not at the end.
  GoldCustomer customer(GoldCustomer::Fields{
      .displayName = row.requiredText("display_name"),
      .legacyCustomerCode = row.requiredText("legacy_customer_code"),
      .addressLine = row.optionalText("address_line"),
      .town = row.optionalText("town"),
      .telephone = row.optionalText("telephone"),
      .contactPerson = row.optionalText("contact_person"),
      .mobileNo = row.optionalText("mobile_no"),
      .officeNo = row.optionalText("office_no"),
      .legacyBalanceAmount = values::optionalDouble(row.value("legacy_balance_amount")),
      .creditLimitAmount = values::optionalDouble(row.value("credit_limit_amount")),
      .lastTransactionAtText = row.optionalText("last_transaction_at"),
      .legacyBalanceType = values::legacyBalanceTypeFromSql(row.value("legacy_balance_type")),
      .isTerminated = readOneFlag(row, "is_terminated"),
      .depotName = row.optionalText("depot_name"),
      .legacyDebitAmount = values::optionalDouble(row.value("legacy_debit_amount")),
      .legacyCreditAmount = values::optionalDouble(row.value("legacy_credit_amount"))});
  // The scope ids are moved out one by one, each exactly once; scope must not be read after this
  // point.
  return GoldCustomerLocalRecord{.id = std::move(scope.id),
                                 .tenantId = std::move(scope.tenantId),
                                 .storeId = std::move(scope.storeId),
                                 .branchId = std::move(scope.branchId),
                                 .deviceId = std::move(scope.deviceId),
                                 .customer = std::move(customer),
                                 .velmorantCustomerId = row.optionalText("velmorant_customer_id"),
                                 .legacySourceRowHash = row.optionalText("legacy_source_row_hash"),
                                 .idempotencyKey = row.optionalText("idempotency_key"),
                                 .createdAt = row.requiredTime("created_at"),
                                 .updatedAt = row.requiredTime("updated_at")};
}

// The supplier counterpart of readCustomer. It differs in the code, credit limit, note and link
// columns, and it also reads sync_version, which partyColumns does not list: whoever builds the
// select list for this reader has to append that column.
GoldSupplierLocalRecord readSupplier(const RecordRowReader& row) {
  RowScope scope = readScope(row);
  GoldSupplier supplier(GoldSupplier::Fields{
      .displayName = row.requiredText("display_name"),
      .legacySupplierCode = row.requiredText("legacy_supplier_code"),
      .addressLine = row.optionalText("address_line"),
      .town = row.optionalText("town"),
      .telephone = row.optionalText("telephone"),
      .contactPerson = row.optionalText("contact_person"),
      .mobileNo = row.optionalText("mobile_no"),
      .officeNo = row.optionalText("office_no"),
      .legacyBalanceAmount = values::optionalDouble(row.value("legacy_balance_amount")),
      .legacyCreditLimit = values::optionalDouble(row.value("legacy_credit_limit")),
      .lastTransactionAtText = row.optionalText("last_transaction_at"),
      .legacyBalanceType = values::legacyBalanceTypeFromSql(row.value("legacy_balance_type")),
      .isTerminated = readOneFlag(row, "is_terminated"),
      .remarks = row.optionalText("remarks"),
      .legacyDebitAmount = values::optionalDouble(row.value("legacy_debit_amount")),
      .legacyCreditAmount = values::optionalDouble(row.value("legacy_credit_amount"))});
  // A null sync_version falls back to the record's own local version constant, so the record
  // always carries a version text.
  return GoldSupplierLocalRecord{
      .id = std::move(scope.id),
      .tenantId = std::move(scope.tenantId),
      .storeId = std::move(scope.storeId),
      .branchId = std::move(scope.branchId),
      .deviceId = std::move(scope.deviceId),
      .supplier = std::move(supplier),
      .velmorantPartyBridgeId = row.optionalText("velmorant_party_bridge_id"),
      .legacySourceRowHash = row.optionalText("legacy_source_row_hash"),
      .idempotencyKey = row.optionalText("idempotency_key"),
      .syncVersion = row.optionalText("sync_version")
                         .value_or(QString::fromLatin1(GoldSupplierLocalRecord::kLocalSyncVersion)),
      .createdAt = row.requiredTime("created_at"),
      .updatedAt = row.requiredTime("updated_at")};
}

// The columns of a buy: the scope columns for readScope, the trade's own, and the metadata columns
// for readTradeMetadata. Built on the first call and kept, as buyingSelect is made from it once.
const std::vector<const char*>& buyingColumns() {
  static const std::vector<const char*> columns = columnsOf(
      scopeColumns(), {{"transaction_type", "legacy_party_code", "party_display_name",
                        "gross_weight_grams", "particle_count", "water_deduction", "buy_rate",
                        "transfer_or_payment_amount", "transaction_at", "legacy_receipt_ref_no"},
                       tradeMetadataColumns()});
  return columns;
}

// The entries of the stored input that the columns do not hold.
const std::vector<const char*>& buyingInputKeys() {
  // These names serve twice: draftPartsSql turns them into JSON paths, and DraftParts::input finds
  // a value by its position in this same list. The extracted array has two leading entries, so
  // with these 9 names it must hold 11 values; "paymentMode" stands at position 1 here and is read
  // from element 3. DraftParts keeps a pointer to the vector, which is why it is static. A name
  // that readBuying asks for but is left out here would come back null from an extracted draft,
  // and its default would be used without notice.
  static const std::vector<const char*> keys = {"openingCustomerBalance",
                                                "paymentMode",
                                                "chequeNo",
                                                "recipient",
                                                "description",
                                                "goldGramsSnapshot",
                                                "goldVolumeSnapshot",
                                                "legacySourceCode",
                                                "legacyProfitSourceCode"};
  return keys;
}

// The select list of the buying reads: the columns, then the parts of the
// stored draft.
const std::string& buyingSelect() {
  // The envelope key and the input keys given here must be the same ones readBuying hands to
  // readDraftParts. With a different number of keys the array's size check fails there, and the
  // array would be taken for a draft without any input.
  static const std::string list =
      columnListSql(buyingColumns()) + ", " +
      draftPartsSql(GoldBuyingTransactionLocalRecord::sideEffectEnvelopeKey(), buyingInputKeys());
  return list;
}

// Rebuilds a buy from its row in three steps: split the stored draft into input entries and
// envelope, fill the input from columns and entries, and let the domain service prepare it. What a
// column holds is taken from the column even if the draft's input has an entry for it too.
GoldBuyingTransactionLocalRecord readBuying(const RecordRowReader& row) {
  DraftParts stored = readDraftParts(row, GoldBuyingTransactionLocalRecord::sideEffectEnvelopeKey(),
                                     buyingInputKeys());
  // Entries missing from the draft get defaults: the opening balance and both snapshots 0, the
  // payment mode "CASH", the two source codes 3. A draft whose input is only {"chequeNo":"12"}
  // thus gives a cash buy with cheque number 12 and an opening balance of 0. Cheque number,
  // recipient and description have no default and stay absent. Of the numeric columns only
  // particle_count may be null, and it then counts as 0.
  const GoldBuyingInput buyingInput(GoldBuyingInput::Fields{
      .transactionType = values::buyingTypeFromName(row.optionalText("transaction_type")),
      .legacyPartyCode = row.requiredText("legacy_party_code"),
      .partyDisplayName = row.requiredText("party_display_name"),
      .grossWeightGrams = values::requiredDouble(row.value("gross_weight_grams")),
      .particleCount = values::optionalDouble(row.value("particle_count")).value_or(0),
      .waterDeduction = values::requiredDouble(row.value("water_deduction")),
      .buyRate = values::requiredDouble(row.value("buy_rate")),
      .transferOrPaymentAmount = values::requiredDouble(row.value("transfer_or_payment_amount")),
      .transactionAtText = row.requiredText("transaction_at"),
      .legacyReceiptRefNo = row.requiredText("legacy_receipt_ref_no"),
      .openingCustomerBalance =
          values::optionalDouble(stored.input("openingCustomerBalance")).value_or(0),
      .paymentMode =
          values::optionalString(stored.input("paymentMode")).value_or(QStringLiteral("CASH")),
      .chequeNo = values::optionalString(stored.input("chequeNo")),
      .recipient = values::optionalString(stored.input("recipient")),
      .description = values::optionalString(stored.input("description")),
      .goldGramsSnapshot = values::optionalDouble(stored.input("goldGramsSnapshot")).value_or(0),
      .goldVolumeSnapshot = values::optionalDouble(stored.input("goldVolumeSnapshot")).value_or(0),
      .legacySourceCode = values::optionalInt(stored.input("legacySourceCode")).value_or(3),
      .legacyProfitSourceCode =
          values::optionalInt(stored.input("legacyProfitSourceCode")).value_or(3)});
  RowScope scope = readScope(row);
  TradeMetadata meta = readTradeMetadata(row);
  // The envelope is moved out of stored only here, once the input has been filled from it. The
  // metadata, including the reversal flag, goes into the record beside the prepared draft and
  // takes no part in the preparing.
  return transactionRecord(std::move(scope), GoldBuyingDomainService::prepare(buyingInput),
                           std::move(meta), std::move(stored.envelope));
}

// The columns of a sale. Unlike a buy it has no particle count and no receipt number, and the
// party's code is in legacy_supplier_code, not legacy_party_code.
const std::vector<const char*>& sellingColumns() {
  static const std::vector<const char*> columns = columnsOf(
      scopeColumns(),
      {{"transaction_type", "legacy_supplier_code", "party_display_name", "gross_weight_grams",
        "water_deduction", "sell_rate", "transfer_or_payment_amount", "transaction_at"},
       tradeMetadataColumns()});
  return columns;
}

// The sale's counterpart of buyingInputKeys, under the same rules: 8 names make an extracted array
// of 10 values, and "amountBoughtForProfit", at position 5 here, is read from element 7.
const std::vector<const char*>& sellingInputKeys() {
  static const std::vector<const char*> keys = {"openingSupplierBalance",
                                                "paymentMode",
                                                "chequeNo",
                                                "recipient",
                                                "description",
                                                "amountBoughtForProfit",
                                                "legacySourceCode",
                                                "legacyProfitSourceCode"};
  return keys;
}

// Pairs with readSelling as buyingSelect does with readBuying: both sides use the selling envelope
// key and sellingInputKeys.
const std::string& sellingSelect() {
  static const std::string list =
      columnListSql(sellingColumns()) + ", " +
      draftPartsSql(GoldSellingTransactionLocalRecord::sideEffectEnvelopeKey(), sellingInputKeys());
  return list;
}

// Rebuilds a sale by the same steps as readBuying, with the selling columns, keys and domain
// service.
GoldSellingTransactionLocalRecord readSelling(const RecordRowReader& row) {
  DraftParts stored = readDraftParts(
      row, GoldSellingTransactionLocalRecord::sideEffectEnvelopeKey(), sellingInputKeys());
  // The defaults differ from a buy's in two places. Both source codes fall back to 4, not 3, and
  // amountBoughtForProfit gets no default at all: a missing amount reaches the domain service as
  // absent, which it can tell from a stored 0.
  const GoldSellingInput sellingInput(GoldSellingInput::Fields{
      .transactionType = values::sellingTypeFromName(row.optionalText("transaction_type")),
      .legacySupplierCode = row.requiredText("legacy_supplier_code"),
      .partyDisplayName = row.requiredText("party_display_name"),
      .grossWeightGrams = values::requiredDouble(row.value("gross_weight_grams")),
      .waterDeduction = values::requiredDouble(row.value("water_deduction")),
      .sellRate = values::requiredDouble(row.value("sell_rate")),
      .transferOrPaymentAmount = values::requiredDouble(row.value("transfer_or_payment_amount")),
      .transactionAtText = row.requiredText("transaction_at"),
      .openingSupplierBalance =
          values::optionalDouble(stored.input("openingSupplierBalance")).value_or(0),
      .paymentMode =
          values::optionalString(stored.input("paymentMode")).value_or(QStringLiteral("CASH")),
      .chequeNo = values::optionalString(stored.input("chequeNo")),
      .recipient = values::optionalString(stored.input("recipient")),
      .description = values::optionalString(stored.input("description")),
      .amountBoughtForProfit = values::optionalDouble(stored.input("amountBoughtForProfit")),
      .legacySourceCode = values::optionalInt(stored.input("legacySourceCode")).value_or(4),
      .legacyProfitSourceCode =
          values::optionalInt(stored.input("legacyProfitSourceCode")).value_or(4)});
  RowScope scope = readScope(row);
  TradeMetadata meta = readTradeMetadata(row);
  return transactionRecord(std::move(scope), GoldSellingDomainService::prepare(sellingInput),
                           std::move(meta), std::move(stored.envelope));
}

// Latest trade first; of trades with an equal transaction_at the one changed last comes first. The
// values are compared as stored, so rows come in date order only as far as their date texts sort
// that way.
constexpr const char* kTradeOrder = "transaction_at DESC, updated_at DESC";

}  // namespace

// Lists the scope's customers by name, terminated ones included. A branch or device given in the
// scope also lets through rows that have none of their own, as the scope filter accepts a null
// there.
std::vector<GoldCustomerLocalRecord> SqliteLocalStore::getGoldCustomers(
    const StoreScopeFilter& scope, std::optional<std::size_t> limit) {
  // The statement is built for each call, not kept, because selectSql picks its scope filter by
  // whether this scope has a tenant and a store. The same scope has to be bound to it: with the
  // stricter filter a null tenant would match no row. The LIMIT travels in the order text, which
  // selectSql puts last, so its firstOnly argument must stay off or the statement would get two
  // LIMITs.
  const std::string sql =
      selectSql(partyColumns("legacy_customer_code", "credit_limit_amount", "depot_name",
                             "velmorant_customer_id"),
                "gold_customers", scope, kPartySwitchSql,
                "display_name COLLATE NOCASE ASC, legacy_customer_code ASC LIMIT ?6");
  return readScoped(connection(), sql, "gold_customers", scope, readCustomer,
                    [limit](RecordRowBinder& b) {
                      // The switch goes to ?5 and the limit to ?6, in the order they are chained,
                      // after the four scope ids. Swapped, a limit of 10 would land in the switch,
                      // drop the terminated parties and leave a LIMIT of 1.
                      b.integer(kIncludeTerminated).integer(partyRowLimit(limit));
                    });
}

// Works as getGoldCustomers does, over the supplier table. Names that differ only in ASCII letter
// case tie under NOCASE, and the code then decides which comes first.
std::vector<GoldSupplierLocalRecord> SqliteLocalStore::getGoldSuppliers(
    const StoreScopeFilter& scope, std::optional<std::size_t> limit) {
  std::vector<const char*> columns = partyColumns("legacy_supplier_code", "legacy_credit_limit",
                                                  "remarks", "velmorant_party_bridge_id");
  // readSupplier needs this column, and partyColumns leaves it out as the customer list does not
  // select it.
  columns.push_back("sync_version");
  const std::string sql =
      selectSql(columns, "gold_suppliers", scope, kPartySwitchSql,
                "display_name COLLATE NOCASE ASC, legacy_supplier_code ASC LIMIT ?6");
  return readScoped(connection(), sql, "gold_suppliers", scope, readSupplier,
                    [limit](RecordRowBinder& b) {
                      b.integer(kIncludeTerminated).integer(partyRowLimit(limit));
                    });
}

// Reads every buy the scope lets through, without a limit. Reversed buys come too: no condition
// tests is_reversed, so a caller that wants only standing trades has to look at the record's flag.
std::vector<GoldBuyingTransactionLocalRecord> SqliteLocalStore::getGoldBuyingTransactions(
    const StoreScopeFilter& scope) {
  // A null condition leaves the scope filter alone in the WHERE clause; no parameter beyond the
  // scope ids is used, hence no binder below.
  const std::string sql =
      selectSql(buyingSelect(), "gold_buying_transactions", scope, nullptr, kTradeOrder);
  return readScoped(connection(), sql, "gold_buying_transactions", scope, readBuying);
}

// The sales in the same way, reversed ones included. Each row is prepared again while it is read,
// so the cost grows with the whole table part in scope; the by-party and by-row-key reads below
// prepare fewer rows.
std::vector<GoldSellingTransactionLocalRecord> SqliteLocalStore::getGoldSellingTransactions(
    const StoreScopeFilter& scope) {
  const std::string sql =
      selectSql(sellingSelect(), "gold_selling_transactions", scope, nullptr, kTradeOrder);
  return readScoped(connection(), sql, "gold_selling_transactions", scope, readSelling);
}

// The buys whose code equals the given one without regard to ASCII letter case, in the same order
// as the full list.
std::vector<GoldBuyingTransactionLocalRecord> SqliteLocalStore::getGoldBuyingTransactionsForParty(
    const QString& partyCode, const StoreScopeFilter& scope) {
  const std::string sql = selectSql(buyingSelect(), "gold_buying_transactions", scope,
                                    "lower(legacy_party_code) = lower(?5)", kTradeOrder);
  // Only the argument is trimmed, not the stored code: " c7 " finds rows stored as "C7" or "c7".
  // The text is bound as ?5, so quotes in a code cannot alter the statement.
  const QString code = trimText(partyCode);
  return readScoped(connection(), sql, "gold_buying_transactions", scope, readBuying,
                    [&](RecordRowBinder& b) { b.text(code); });
}

// Matches legacy_supplier_code in the sales table alone, so a customer with the same code adds
// nothing to the result.
std::vector<GoldSellingTransactionLocalRecord>
SqliteLocalStore::getGoldSellingTransactionsForSupplier(const QString& supplierCode,
                                                        const StoreScopeFilter& scope) {
  const std::string sql = selectSql(sellingSelect(), "gold_selling_transactions", scope,
                                    "lower(legacy_supplier_code) = lower(?5)", kTradeOrder);
  const QString code = trimText(supplierCode);
  return readScoped(connection(), sql, "gold_selling_transactions", scope, readSelling,
                    [&](RecordRowBinder& b) { b.text(code); });
}

// ---- Records by row key ----

std::vector<std::pair<std::int64_t, GoldBuyingTransactionLocalRecord>>
SqliteLocalStore::getGoldBuyingTransactionsByRowKeys(const std::vector<std::int64_t>& rowKeys,
                                                     const StoreScopeFilter& scope) {
  // Each record is returned beside its row key, so a caller can tell which key it belongs to
  // without relying on the order. The scope goes along with the keys, and the store's statement
  // cache is passed in, which the list reads above do not do.
  return readByRowKeys(connection(), &statementCache(), buyingSelect(), "gold_buying_transactions", scope, rowKeys,
                       readBuying);
}

std::vector<std::pair<std::int64_t, GoldSellingTransactionLocalRecord>>
SqliteLocalStore::getGoldSellingTransactionsByRowKeys(const std::vector<std::int64_t>& rowKeys,
                                                      const StoreScopeFilter& scope) {
  // Shares its select list and reader with the other sale reads, so a record fetched by key is
  // built exactly like one from the full list.
  return readByRowKeys(connection(), &statementCache(), sellingSelect(), "gold_selling_transactions", scope, rowKeys,
                       readSelling);
}

// ---- Party search and look-up by code ----

namespace {

// One pattern, ?5, is tried on each of these columns, and a hit in one is enough. coalesce turns a
// null column into an empty text, so each test gives true or false rather than NULL. The outer
// parentheses are needed: selectSql joins the condition with AND, and a bare OR would let rows of
// other scopes through.
constexpr const char* kCustomerSearchSql =
    "(lower(coalesce(display_name, '')) LIKE ?5 OR lower(coalesce(legacy_customer_code, '')) LIKE "
    "?5 OR lower(coalesce(telephone, '')) LIKE ?5 OR lower(coalesce(mobile_no, '')) LIKE ?5 OR "
    "lower(coalesce(town, '')) LIKE ?5 OR lower(coalesce(contact_person, '')) LIKE ?5 OR "
    "lower(coalesce(office_no, '')) LIKE ?5 OR lower(coalesce(depot_name, '')) LIKE ?5)";
// Searches the supplier's remarks where the customer search has the depot name, and the address
// line as well.
constexpr const char* kSupplierSearchSql =
    "(lower(coalesce(display_name, '')) LIKE ?5 OR lower(coalesce(legacy_supplier_code, '')) LIKE "
    "?5 OR lower(coalesce(telephone, '')) LIKE ?5 OR lower(coalesce(mobile_no, '')) LIKE ?5 OR "
    "lower(coalesce(town, '')) LIKE ?5 OR lower(coalesce(contact_person, '')) LIKE ?5 OR "
    "lower(coalesce(office_no, '')) LIKE ?5 OR lower(coalesce(address_line, '')) LIKE ?5 OR "
    "lower(coalesce(remarks, '')) LIKE ?5)";
// Appended after the ORDER BY that selectSql writes, so a search keeps the first 50 matches by
// name, not just some 50. The leading space keeps it apart from the order text.
constexpr const char* kSearchLimitSql = " LIMIT 50";

// Has to name the same columns as the list getGoldCustomers builds for itself, since readCustomer
// reads the rows of both.
const std::vector<const char*>& customerColumns() {
  static const std::vector<const char*> columns = partyColumns(
      "legacy_customer_code", "credit_limit_amount", "depot_name", "velmorant_customer_id");
  return columns;
}

const std::vector<const char*>& supplierColumns() {
  // Filled by a lambda so that sync_version can be appended before the list becomes const.
  // getGoldSuppliers puts together the same list on its own; a column added for readSupplier has
  // to reach both.
  static const std::vector<const char*> columns = [] {
    std::vector<const char*> list = partyColumns("legacy_supplier_code", "legacy_credit_limit",
                                                 "remarks", "velmorant_party_bridge_id");
    list.push_back("sync_version");
    return list;
  }();
  return columns;
}

// Makes a "contains" pattern: " Ring " becomes "%ring%". An empty query becomes "%%", which
// matches any text, so a search for nothing gives the first 50 parties of the scope.
QString searchPattern(const QString& query) {
  return QLatin1Char('%') + trimText(query).toLower() + QLatin1Char('%');
}

}  // namespace

// Finds customers by part of a name, code, phone number, town, contact or depot. Terminated
// customers are found too, as the condition does not test for them.
std::vector<GoldCustomerLocalRecord> SqliteLocalStore::searchGoldCustomers(
    const QString& query, const StoreScopeFilter& scope) {
  // firstOnly is left off here because kSearchLimitSql supplies the LIMIT.
  const std::string sql = selectSql(customerColumns(), "gold_customers", scope, kCustomerSearchSql,
                                    "display_name COLLATE NOCASE ASC, legacy_customer_code ASC") +
                          kSearchLimitSql;
  const QString pattern = searchPattern(query);
  return readScoped(connection(), sql, "gold_customers", scope, readCustomer,
                    [&](RecordRowBinder& b) { b.text(pattern); });
}

// The supplier search, with the same pattern, order and cap of 50 rows as the customer search.
std::vector<GoldSupplierLocalRecord> SqliteLocalStore::searchGoldSuppliers(
    const QString& query, const StoreScopeFilter& scope) {
  const std::string sql = selectSql(supplierColumns(), "gold_suppliers", scope, kSupplierSearchSql,
                                    "display_name COLLATE NOCASE ASC, legacy_supplier_code ASC") +
                          kSearchLimitSql;
  const QString pattern = searchPattern(query);
  return readScoped(connection(), sql, "gold_suppliers", scope, readSupplier,
                    [&](RecordRowBinder& b) { b.text(pattern); });
}

// Looks up one customer by code, without regard to ASCII letter case. Codes need not be unique
// under that rule: if both "C7" and "c7" match, the row with the greatest updated_at is returned.
std::optional<GoldCustomerLocalRecord> SqliteLocalStore::getGoldCustomerByLegacyCode(
    const QString& legacyCustomerCode, const StoreScopeFilter& scope) {
  // The tenant and the store always filter: without them nothing matches.
  if (!scope.tenantId || !scope.storeId) return std::nullopt;
  // The last argument adds LIMIT 1 after the order, so at most one row is read and prepared into a
  // record.
  const std::string sql =
      selectSql(customerColumns(), "gold_customers", scope,
                "lower(legacy_customer_code) = lower(?5)", "updated_at DESC", true);
  const QString code = trimText(legacyCustomerCode);
  auto found = readScoped(connection(), sql, "gold_customers", scope, readCustomer,
                          [&](RecordRowBinder& b) { b.text(code); });
  if (found.empty()) return std::nullopt;
  // The record is moved out of the local vector, which ends here, to spare a copy of its texts.
  return std::move(found.front());
}

// The supplier look-up follows the customer's rules: trimmed code, latest updated_at wins, none
// when nothing matches.
std::optional<GoldSupplierLocalRecord> SqliteLocalStore::getGoldSupplierByLegacyCode(
    const QString& legacySupplierCode, const StoreScopeFilter& scope) {
  // Needs tenant and store just as the customer look-up does. The looser scope filter, used when
  // one of them is missing, is thereby never chosen for this statement.
  if (!scope.tenantId || !scope.storeId) return std::nullopt;
  const std::string sql =
      selectSql(supplierColumns(), "gold_suppliers", scope,
                "lower(legacy_supplier_code) = lower(?5)", "updated_at DESC", true);
  const QString code = trimText(legacySupplierCode);
  auto found = readScoped(connection(), sql, "gold_suppliers", scope, readSupplier,
                          [&](RecordRowBinder& b) { b.text(code); });
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

// ---- Records with their stored texts, for the figures' rebuild ----

gold_figures::RecordsWithStoredTexts<GoldBuyingTransactionLocalRecord>
gold_figures::buyingRowsAfter(SQLite::Database& db, std::int64_t after, int limit) {
  // Each element pairs the prepared record with the row's stored texts, both taken from the same
  // row in one pass, so the two cannot come from different states of the row. No store scope is
  // taken: rows are picked by row key alone, at most limit of them after the given key.
  RecordsWithStoredTexts<GoldBuyingTransactionLocalRecord> rows;
  auto found = readAfterRowKey(
      db, buyingSelect(), "gold_buying_transactions", after, limit, [](const RecordRowReader& row) {
        return std::pair(readBuying(row),
                         storedRowOf(row, 0, "transaction_at", "legacy_party_code"));
      });
  rows.reserve(found.size());
  for (auto& [rowKey, pair] : found) {
    // The lambda sees only the selected columns, and the row key is not among them;
    // readAfterRowKey hands it back beside the pair, so it is filled in here before the pair is
    // moved on.
    pair.second.rowKey = rowKey;
    rows.push_back(std::move(pair));
  }
  return rows;
}

// The same for sales. The stored party code comes from legacy_supplier_code here, and a mix-up
// with the buying column would ask for one that sellingSelect does not select.
gold_figures::RecordsWithStoredTexts<GoldSellingTransactionLocalRecord>
gold_figures::sellingRowsAfter(SQLite::Database& db, std::int64_t after, int limit) {
  RecordsWithStoredTexts<GoldSellingTransactionLocalRecord> rows;
  auto found = readAfterRowKey(db, sellingSelect(), "gold_selling_transactions", after, limit,
                               [](const RecordRowReader& row) {
                                 return std::pair(
                                     readSelling(row),
                                     storedRowOf(row, 0, "transaction_at", "legacy_supplier_code"));
                               });
  rows.reserve(found.size());
  for (auto& [rowKey, pair] : found) {
    // As for the buys, the key has to be set before the move, because pair is left emptied by it.
    pair.second.rowKey = rowKey;
    rows.push_back(std::move(pair));
  }
  return rows;
}

}  // namespace velmorant
