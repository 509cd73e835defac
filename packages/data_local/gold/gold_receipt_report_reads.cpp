// The store's reads of the receipt and report catalogue: the outputs of the
// earlier system, the actions that opened them, the data commands behind
// them, the exceptions found while mapping them and the catalogue's size.
// Every descriptor is built again from its row, so a row that no longer
// passes the descriptor's checks fails the read.

#include "data_local/gold/gold_read_support.h"
#include "data_local/gold/gold_receipt_report_local_records.h"
#include "data_local/gold/gold_row_values.h"
#include "data_local/sqlite_local_store.h"

namespace velmorant {

namespace {

using namespace gold_reads;
namespace values = gold_row_values;

// The id, scope, source row hash and times of a catalogue row.
struct CatalogueRow {
  // Its members are moved one by one into the finished record, so a reader must not use the scope
  // again after building its return value.
  RowScope scope;
  std::optional<QString> legacySourceRowHash;
  UtcDateTime createdAt;
  UtcDateTime updatedAt;
};

// Shared by the four descriptor readers. It asks for legacy_source_row_hash, so it suits only
// select lists made by catalogueColumns; the summary query does not select that column and reads
// its scope and times itself.
CatalogueRow readCatalogueRow(const RecordRowReader& row) {
  return CatalogueRow{.scope = readScope(row),
                      .legacySourceRowHash = row.optionalText("legacy_source_row_hash"),
                      .createdAt = row.requiredTime("created_at"),
                      .updatedAt = row.requiredTime("updated_at")};
}

// The column holds a JSON array as text. A NULL reaches jsonStringList as an empty optional, so
// that function alone decides what an absent list becomes.
QStringList stringList(const RecordRowReader& row, const char* column) {
  return values::jsonStringList(row.optionalText(column));
}

// The raw column value goes to sqlBool, which settles how NULL and other number types count. The
// SQL conditions further down compare the same kind of columns with 0 or 1 directly and do not
// pass through here.
bool boolean(const RecordRowReader& row, const char* column) {
  return values::sqlBool(row.value(column));
}

// Only a value that optionalInt cannot give as an integer is replaced by `whenAbsent`; a stored 0
// is kept. The caller picks the default because it differs by column: 0 for most counts, 1 for
// occurrences.
std::int64_t count(const RecordRowReader& row, const char* column, std::int64_t whenAbsent) {
  return values::optionalInt(row.value(column)).value_or(whenAbsent);
}

// Puts the table's own columns between the five scope columns and the three that readCatalogueRow
// needs besides the scope. The exceptions, with ten of their own, thus select 5 + 10 + 3 = 18
// columns.
std::vector<const char*> catalogueColumns(std::vector<const char*> own) {
  return columnsOf(scopeColumns(),
                   {std::move(own), {"legacy_source_row_hash", "created_at", "updated_at"}});
}

// ---- Outputs ----

const std::vector<const char*>& outputColumns() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. readOutput fetches its values by these names: a column added or renamed there has to be
  // changed here too, while the order of the list does not matter to it.
  static const std::vector<const char*> columns = catalogueColumns({"source_artifact_file",
                                                                    "artifact_type",
                                                                    "report_group",
                                                                    "report_family",
                                                                    "output_contract",
                                                                    "output_business_area",
                                                                    "output_role",
                                                                    "owner_microphase",
                                                                    "is_datareport_artifact",
                                                                    "is_form_candidate",
                                                                    "is_receipt_candidate",
                                                                    "is_reprint_candidate",
                                                                    "is_print_capable",
                                                                    "is_preview_capable",
                                                                    "action_print_count",
                                                                    "action_preview_count",
                                                                    "action_show_count",
                                                                    "action_query_count",
                                                                    "referenced_tables_json",
                                                                    "data_members_json",
                                                                    "data_fields_json",
                                                                    "report_object_names_json",
                                                                    "companion_artifacts_json",
                                                                    "layout_parity_status",
                                                                    "data_binding_status",
                                                                    "reprint_status",
                                                                    "output_mapping_disposition",
                                                                    "risk_level"});
  return columns;
}

// Works in three steps: the part common to all catalogue rows, then a plain Fields value filled
// column by column, then the descriptor made from the complete Fields. readScoped calls it once
// for each row found.
GoldReceiptReportOutputLocalRecord readOutput(const RecordRowReader& row) {
  CatalogueRow common = readCatalogueRow(row);
  GoldReceiptReportOutputDescriptor::Fields fields;
  fields.sourceArtifactFile = row.requiredText("source_artifact_file");
  fields.artifactType = row.requiredText("artifact_type");
  fields.reportGroup = row.requiredText("report_group");
  fields.reportFamily = row.requiredText("report_family");
  fields.outputContract = row.requiredText("output_contract");
  fields.outputBusinessArea = row.requiredText("output_business_area");
  // The role is stored as a text token and converted here, whereas the neighbouring
  // classifications, such as artifact_type and risk_level, stay plain texts.
  fields.outputRole = goldReceiptReportOutputRoleFromLegacyToken(row.requiredText("output_role"));
  fields.ownerMicrophase = row.requiredText("owner_microphase");
  fields.isDatareportArtifact = boolean(row, "is_datareport_artifact");
  fields.isFormCandidate = boolean(row, "is_form_candidate");
  fields.isReceiptCandidate = boolean(row, "is_receipt_candidate");
  fields.isReprintCandidate = boolean(row, "is_reprint_candidate");
  fields.isPrintCapable = boolean(row, "is_print_capable");
  fields.isPreviewCapable = boolean(row, "is_preview_capable");
  // The four action counts read as 0 when the column has no integer, so a row without them still
  // gives a record.
  fields.actionPrintCount = count(row, "action_print_count", 0);
  fields.actionPreviewCount = count(row, "action_preview_count", 0);
  fields.actionShowCount = count(row, "action_show_count", 0);
  fields.actionQueryCount = count(row, "action_query_count", 0);
  // These five lists each come from a JSON text column of their own, and their names in the table
  // end in _json while the fields' names do not.
  fields.referencedTables = stringList(row, "referenced_tables_json");
  fields.dataMembers = stringList(row, "data_members_json");
  fields.dataFields = stringList(row, "data_fields_json");
  fields.reportObjectNames = stringList(row, "report_object_names_json");
  fields.companionArtifacts = stringList(row, "companion_artifacts_json");
  fields.layoutParityStatus = row.requiredText("layout_parity_status");
  fields.dataBindingStatus = row.requiredText("data_binding_status");
  fields.reprintStatus = row.requiredText("reprint_status");
  fields.outputMappingDisposition = row.requiredText("output_mapping_disposition");
  fields.riskLevel = row.requiredText("risk_level");
  // The descriptor is built only now, from the completed fields, so its constructor sees every
  // value at once. If it throws, no record of this row comes into being and readScoped returns no
  // list at all, not even the rows read before.
  return GoldReceiptReportOutputLocalRecord{.id = std::move(common.scope.id),
                                            .tenantId = std::move(common.scope.tenantId),
                                            .storeId = std::move(common.scope.storeId),
                                            .branchId = std::move(common.scope.branchId),
                                            .deviceId = std::move(common.scope.deviceId),
                                            .descriptor = GoldReceiptReportOutputDescriptor(fields),
                                            .legacySourceRowHash = common.legacySourceRowHash,
                                            .createdAt = common.createdAt,
                                            .updatedAt = common.updatedAt};
}

// ---- Actions ----

const std::vector<const char*>& actionColumns() {
  // One list for both settings of `executableOnly`: the filter changes the condition of the query,
  // never its columns. Every name that readAction or readCatalogueRow asks for has to appear here.
  static const std::vector<const char*> columns =
      catalogueColumns({"module_file",
                        "line_no",
                        "procedure_key",
                        "workflow_id",
                        "event_control",
                        "event_name",
                        "action_kind",
                        "output_mode",
                        "target_object",
                        "target_object_kind",
                        "data_environment",
                        "data_command",
                        "referenced_tables_json",
                        "caption_assignment_target",
                        "is_commented_line",
                        "output_contract",
                        "output_business_area",
                        "owner_microphase",
                        "requires_report_layout_rebuild",
                        "requires_data_command_replay",
                        "requires_reprint_replay",
                        "trace_disposition"});
  return columns;
}

// Follows the same steps as readOutput, but several columns may be absent here and stay empty
// optionals in the fields instead of getting a default.
GoldReceiptReportActionLocalRecord readAction(const RecordRowReader& row) {
  CatalogueRow common = readCatalogueRow(row);
  GoldReceiptReportActionDescriptor::Fields fields;
  fields.moduleFile = row.requiredText("module_file");
  fields.lineNo = values::optionalInt(row.value("line_no"));
  fields.procedureKey = row.requiredText("procedure_key");
  fields.workflowId = row.requiredText("workflow_id");
  // The control and the event name may be NULL, as may the data environment, data command and
  // caption target below; the other texts of an action are required.
  fields.eventControl = row.optionalText("event_control");
  fields.eventName = row.optionalText("event_name");
  fields.actionKind = row.requiredText("action_kind");
  fields.outputMode = row.requiredText("output_mode");
  fields.targetObject = row.requiredText("target_object");
  fields.targetObjectKind = row.requiredText("target_object_kind");
  fields.dataEnvironment = row.optionalText("data_environment");
  fields.dataCommand = row.optionalText("data_command");
  fields.referencedTables = stringList(row, "referenced_tables_json");
  fields.captionAssignmentTarget = row.optionalText("caption_assignment_target");
  // The same column that kExecutableCondition tests, so a caller who asked for all actions can
  // still tell commented lines apart by this field.
  fields.isCommentedLine = boolean(row, "is_commented_line");
  fields.outputContract = row.requiredText("output_contract");
  fields.outputBusinessArea = row.requiredText("output_business_area");
  fields.ownerMicrophase = row.requiredText("owner_microphase");
  fields.requiresReportLayoutRebuild = boolean(row, "requires_report_layout_rebuild");
  fields.requiresDataCommandReplay = boolean(row, "requires_data_command_replay");
  fields.requiresReprintReplay = boolean(row, "requires_reprint_replay");
  fields.traceDisposition = row.requiredText("trace_disposition");
  // The identity and scope are moved out of `common`, which ends here anyway; the descriptor is
  // made from the filled fields as part of building the record.
  return GoldReceiptReportActionLocalRecord{.id = std::move(common.scope.id),
                                            .tenantId = std::move(common.scope.tenantId),
                                            .storeId = std::move(common.scope.storeId),
                                            .branchId = std::move(common.scope.branchId),
                                            .deviceId = std::move(common.scope.deviceId),
                                            .descriptor = GoldReceiptReportActionDescriptor(fields),
                                            .legacySourceRowHash = common.legacySourceRowHash,
                                            .createdAt = common.createdAt,
                                            .updatedAt = common.updatedAt};
}

// ---- Data commands ----

const std::vector<const char*>& dataCommandColumns() {
  // The names must cover all that readDataCommand reads. Three of its lists, besides the
  // referenced tables, are JSON text columns: the fields, the opening forms and the report groups.
  static const std::vector<const char*> columns = catalogueColumns(
      {"data_environment_file", "command_name", "command_text_evidence", "sql_operations",
       "output_contract", "output_business_area", "owner_microphase", "query_replay_requirement",
       "referenced_tables_json", "field_count", "fields_json", "grouping_flag", "receipt_flag",
       "forms_opening_command_json", "report_groups_using_command_json"});
  return columns;
}

// Each data command row becomes one record; the texts read with requiredText have no default,
// while the field count falls back to 0.
GoldReceiptReportDataCommandLocalRecord readDataCommand(const RecordRowReader& row) {
  CatalogueRow common = readCatalogueRow(row);
  GoldReceiptReportDataCommandDescriptor::Fields fields;
  fields.dataEnvironmentFile = row.requiredText("data_environment_file");
  fields.commandName = row.requiredText("command_name");
  fields.commandTextEvidence = row.requiredText("command_text_evidence");
  fields.sqlOperations = row.requiredText("sql_operations");
  fields.outputContract = row.requiredText("output_contract");
  fields.outputBusinessArea = row.requiredText("output_business_area");
  fields.ownerMicrophase = row.requiredText("owner_microphase");
  fields.queryReplayRequirement = row.requiredText("query_replay_requirement");
  fields.referencedTables = stringList(row, "referenced_tables_json");
  // Taken from its own column, not from the length of the list read next. A row with three names
  // in fields_json and no field_count gives three fields and a count of 0, and nothing here
  // compares the two.
  fields.fieldCount = count(row, "field_count", 0);
  fields.fields = stringList(row, "fields_json");
  fields.groupingFlag = boolean(row, "grouping_flag");
  fields.receiptFlag = boolean(row, "receipt_flag");
  fields.formsOpeningCommand = stringList(row, "forms_opening_command_json");
  fields.reportGroupsUsingCommand = stringList(row, "report_groups_using_command_json");
  // As in the other readers, the checked descriptor is made from the whole of `fields`, so every
  // field has to be set before this point.
  return GoldReceiptReportDataCommandLocalRecord{
      .id = std::move(common.scope.id),
      .tenantId = std::move(common.scope.tenantId),
      .storeId = std::move(common.scope.storeId),
      .branchId = std::move(common.scope.branchId),
      .deviceId = std::move(common.scope.deviceId),
      .descriptor = GoldReceiptReportDataCommandDescriptor(fields),
      .legacySourceRowHash = common.legacySourceRowHash,
      .createdAt = common.createdAt,
      .updatedAt = common.updatedAt};
}

// ---- Exceptions ----

const std::vector<const char*>& exceptionColumns() {
  // Includes do_not_implement_without_followup, which serves twice: kBlockedCondition filters on
  // it and readException passes it on in the record.
  static const std::vector<const char*> columns = catalogueColumns(
      {"exception_type", "entity_kind", "entity_name", "severity", "occurrence_count",
       "affected_contracts_json", "disposition", "carried_to_microphase",
       "do_not_implement_without_followup", "audit_note"});
  return columns;
}

// Differs from the other readers in its result: the checked value goes into the record's
// `disposition` member, while `fields.disposition` is just one text inside it.
GoldReceiptReportExceptionLocalRecord readException(const RecordRowReader& row) {
  CatalogueRow common = readCatalogueRow(row);
  GoldReceiptReportExceptionDisposition::Fields fields;
  fields.exceptionType = row.requiredText("exception_type");
  fields.entityKind = row.requiredText("entity_kind");
  fields.entityName = row.requiredText("entity_name");
  fields.severity = row.requiredText("severity");
  // An absent count reads as 1 here, not as the 0 used for the other tables, so the row itself
  // still stands for one occurrence. A stored 0 remains 0.
  fields.occurrenceCount = count(row, "occurrence_count", 1);
  fields.affectedContracts = stringList(row, "affected_contracts_json");
  fields.disposition = row.requiredText("disposition");
  fields.carriedToMicrophase = row.requiredText("carried_to_microphase");
  fields.doNotImplementWithoutFollowup = boolean(row, "do_not_implement_without_followup");
  fields.auditNote = row.requiredText("audit_note");
  return GoldReceiptReportExceptionLocalRecord{
      .id = std::move(common.scope.id),
      .tenantId = std::move(common.scope.tenantId),
      .storeId = std::move(common.scope.storeId),
      .branchId = std::move(common.scope.branchId),
      .deviceId = std::move(common.scope.deviceId),
      .disposition = GoldReceiptReportExceptionDisposition(fields),
      .legacySourceRowHash = common.legacySourceRowHash,
      .createdAt = common.createdAt,
      .updatedAt = common.updatedAt};
}

// ---- Catalogue summary ----

GoldReceiptReportCatalogSummaryLocalRecord readSummary(const RecordRowReader& row) {
  // Read directly and not through readCatalogueRow, because the summary query selects no
  // legacy_source_row_hash and the summary record has no member for it.
  RowScope scope = readScope(row);
  // A blank text gives an empty map, and the record's accessors then answer with their defaults,
  // for example 81 artifact output rows. A malformed text throws from the decoder and fails the
  // read.
  JsonMap summary = values::jsonMap(row.optionalText("summary_json"));
  return GoldReceiptReportCatalogSummaryLocalRecord{.id = std::move(scope.id),
                                                    .tenantId = std::move(scope.tenantId),
                                                    .storeId = std::move(scope.storeId),
                                                    .branchId = std::move(scope.branchId),
                                                    .deviceId = std::move(scope.deviceId),
                                                    .summary = std::move(summary),
                                                    .createdAt = row.requiredTime("created_at"),
                                                    .updatedAt = row.requiredTime("updated_at")};
}

// The further conditions of the catalogue queries. An output contract and
// the receipt and reprint switches could narrow the outputs; the reads bind
// no contract and 0 for both, so every row of the scope passes.
constexpr const char* kOutputConditions =
    "(?5 IS NULL OR output_contract = ?5) AND (?6 = 0 OR is_receipt_candidate = 1)"
    " AND (?7 = 0 OR is_reprint_candidate = 1)";
// Shared by the actions and the data commands. With ?5 bound to NULL the first half is true for
// every row; both reads bind it so, and the contract then filters nothing.
constexpr const char* kContractCondition = "(?5 IS NULL OR output_contract = ?5)";
// Uses ?6, so it has to be joined with kContractCondition, which takes ?5. With ?6 set to 1 a row
// passes only if is_commented_line is exactly 0: a NULL there makes the comparison NULL, and SQL
// leaves the row out.
constexpr const char* kExecutableCondition = "(?6 = 0 OR is_commented_line = 0)";
// Takes ?5 because the exceptions query has no contract condition before it. With the switch on, a
// row whose flag is NULL or 0 is left out; with 0 bound, every row passes whatever its flag.
constexpr const char* kBlockedCondition = "(?5 = 0 OR do_not_implement_without_followup = 1)";

}  // namespace

std::vector<GoldReceiptReportOutputLocalRecord> SqliteLocalStore::getGoldReceiptReportOutputs(
    const StoreScopeFilter& scope) {
  // Made anew on each call, since the text depends on which scope ids are set. Rows that share a
  // contract and an artifact file come newest first.
  const std::string sql =
      selectSql(outputColumns(), "gold_receipt_report_outputs", scope, kOutputConditions,
                "output_contract ASC, source_artifact_file ASC, updated_at DESC");
  // The scope takes ?1 to ?4, so these three calls fill ?5, ?6 and ?7 in that order. A change to
  // the parameters of kOutputConditions needs the same change here.
  return readScoped(connection(), sql, "gold_receipt_report_outputs", scope, readOutput,
                    [](RecordRowBinder& b) { b.null().integer(0).integer(0); });
}

std::vector<GoldReceiptReportActionLocalRecord> SqliteLocalStore::getGoldReceiptReportActions(
    const StoreScopeFilter& scope, bool executableOnly) {
  // Each part carries its own brackets, so joining them with AND keeps their inner ORs together.
  // The string is a named local because selectSql is given a pointer into it.
  const std::string conditions = std::string(kContractCondition) + " AND " + kExecutableCondition;
  // Actions follow the order of lines within a procedure. Lines NULL, 12 and 3 come out as NULL,
  // 3, 12; a NULL ties with a stored 0, and the newer of the two then comes first.
  const std::string sql =
      selectSql(actionColumns(), "gold_receipt_report_actions", scope, conditions.c_str(),
                "procedure_key ASC, COALESCE(line_no, 0) ASC, updated_at DESC");
  // NULL for ?5 switches the contract filter off and the flag goes to ?6. Capturing by reference
  // is enough, as readScoped runs the lambda before it returns.
  return readScoped(connection(), sql, "gold_receipt_report_actions", scope, readAction,
                    [&](RecordRowBinder& b) { b.null().flag(executableOnly); });
}

std::vector<GoldReceiptReportDataCommandLocalRecord>
SqliteLocalStore::getGoldReceiptReportDataCommands(const StoreScopeFilter& scope) {
  // Only the contract condition applies, so ?5 is the one parameter beyond the scope. Commands of
  // the same contract and name are all returned, the latest update first.
  const std::string sql =
      selectSql(dataCommandColumns(), "gold_receipt_report_data_commands", scope,
                kContractCondition, "output_contract ASC, command_name ASC, updated_at DESC");
  // The lambda must stay although it binds just a NULL: it keeps the bound parameters in step with
  // the ?5 in the condition.
  return readScoped(connection(), sql, "gold_receipt_report_data_commands", scope, readDataCommand,
                    [](RecordRowBinder& b) { b.null(); });
}

std::vector<GoldReceiptReportExceptionLocalRecord> SqliteLocalStore::getGoldReceiptReportExceptions(
    const StoreScopeFilter& scope, bool blockedOnly) {
  // Severity is a text column and sorts as text, not by weight: "high" would come before "low",
  // and "low" before "medium". Kind, name and then the latest update order the rows within one
  // severity.
  const std::string sql =
      selectSql(exceptionColumns(), "gold_receipt_report_exceptions", scope, kBlockedCondition,
                "severity ASC, entity_kind ASC, entity_name ASC, updated_at DESC");
  // The switch is the first parameter after the scope here, hence ?5, where the actions query has
  // its switch at ?6.
  return readScoped(connection(), sql, "gold_receipt_report_exceptions", scope, readException,
                    [&](RecordRowBinder& b) { b.flag(blockedOnly); });
}

std::optional<GoldReceiptReportCatalogSummaryLocalRecord>
SqliteLocalStore::getLatestGoldReceiptReportCatalogSummary(const StoreScopeFilter& scope) {
  // No further condition, and the final `true` adds LIMIT 1, so SQLite hands over just the first
  // row of this order. Where two rows have the same updated_at, the later created_at wins. The
  // columns are the five of the scope and the three that readSummary needs.
  const std::string sql =
      selectSql(columnsOf(scopeColumns(), {{"summary_json", "created_at", "updated_at"}}),
                "gold_receipt_report_catalog_summaries", scope, nullptr,
                "updated_at DESC, created_at DESC", true);
  // The overload without a binder is used because the query has no parameter beyond ?4. The list
  // holds one record at most.
  std::vector<GoldReceiptReportCatalogSummaryLocalRecord> summaries =
      readScoped(connection(), sql, "gold_receipt_report_catalog_summaries", scope, readSummary);
  // A scope without a summary row gives nullopt, not a record of defaults; the defaults apply only
  // to counts missing from a summary that exists. This test must also come before front(), which
  // needs a list that is not empty.
  if (summaries.empty()) return std::nullopt;
  // front() gives a reference to an element, which a plain return would copy into the optional;
  // the move hands over the summary map and the texts instead.
  return std::move(summaries.front());
}

}  // namespace velmorant
