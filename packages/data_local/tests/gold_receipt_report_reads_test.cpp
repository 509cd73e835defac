/*
 * Checks how the receipt report catalogue is read back: whole records, list order, optional
 * filters, lenient and refused column values, and the choice of the latest summary. Each test
 * inserts typed records through the ledger fixture and reads them through the DAO with the
 * terminal's scope, apart from the role test, which asks the store itself. Values that a typed
 * record would not carry are written straight into a column after the insert, so that the reading
 * side alone has to deal with them.
 */
#include "gold_read_test_support.h"
#include "support/record_ids.h"

#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::idsOf;
using testing::readError;

class GoldReceiptReportReads : public testing::GoldStoreTest {
 protected:
  // Fetched from the repository on each call, so a read after a column change goes back to the
  // store.
  GoldReceiptReportDao dao() const { return repository.goldReceiptReportDao(); }
};

// The lists come back empty and the summary comes back as no value; neither case is an error.
TEST_F(GoldReceiptReportReads, ANewDatabaseHasNoCatalogue) {
  EXPECT_TRUE(dao().listOutputDescriptors(terminal.filter()).empty());
  EXPECT_TRUE(dao().listActionDescriptors(terminal.filter()).empty());
  EXPECT_TRUE(dao().listDataCommandDescriptors(terminal.filter()).empty());
  EXPECT_TRUE(dao().listExceptionDispositions(terminal.filter()).empty());
  EXPECT_EQ(dao().getLatestCatalogSummary(terminal.filter()), std::nullopt);
}

// Sets fields away from their plain form, such as lists, counts and flags, and then compares
// entire records. A column that is lost or mixed up on the way through the database breaks the
// equality.
TEST_F(GoldReceiptReportReads, DescriptorsReadBackWhole) {
  GoldReceiptReportOutputDescriptor::Fields output =
      testing::outputDescriptorFields("gold_customer_buying_receipt_output_contract");
  output.outputRole = GoldReceiptReportOutputRole::sharedLayout;
  output.isFormCandidate = true;
  output.dataFields = {"WGrms", "mRate"};
  output.actionPrintCount = 3;
  const auto outputRecord = testing::goldOutputRecord("out-1", terminal, output, at(0));
  ledger.insert(outputRecord);
  GoldReceiptReportActionDescriptor::Fields action = testing::actionDescriptorFields("cmdPrint");
  action.eventName = QStringLiteral("Click");
  action.requiresReprintReplay = true;
  const auto actionRecord = testing::goldActionRecord("act-1", terminal, action, at(0));
  ledger.insert(actionRecord);
  const auto commandRecord = testing::goldDataCommandRecord(
      "cmd-1", terminal, testing::dataCommandDescriptorFields("cmdBuying"), at(0));
  ledger.insert(commandRecord);
  GoldReceiptReportExceptionDisposition::Fields exception =
      testing::exceptionDispositionFields("rptDaily");
  exception.occurrenceCount = 4;
  exception.affectedContracts = {"gold_daily_output_contract"};
  const auto exceptionRecord = testing::goldExceptionRecord("exc-1", terminal, exception, at(0));
  ledger.insert(exceptionRecord);

  // One record of each kind is stored, so equality with a one-element list also shows that no kind
  // leaks into another's list.
  EXPECT_EQ(dao().listOutputDescriptors(terminal.filter()), std::vector{outputRecord});
  EXPECT_EQ(dao().listActionDescriptors(terminal.filter()), std::vector{actionRecord});
  EXPECT_EQ(dao().listDataCommandDescriptors(terminal.filter()), std::vector{commandRecord});
  EXPECT_EQ(dao().listExceptionDispositions(terminal.filter()), std::vector{exceptionRecord});
}

// Tokens are trimmed and compared without regard to case, but a space does not stand in for the
// underscore. Anything unrecognised falls back to audit only instead of failing the read.
TEST_F(GoldReceiptReportReads, OutputRolesComeFromTheirLegacyTokens) {
  struct Case {
    const char* token;
    GoldReceiptReportOutputRole role;
  };
  // One row serves all cases; each case overwrites its role column, so the role given here does
  // not matter.
  ledger.insert(testing::goldOutputRecord(
      "out-1", terminal, testing::outputDescriptorFields("gold_profit_output_contract"), at(0)));
  forEachCase<Case>({{" receipt ", GoldReceiptReportOutputRole::receipt},
                     {"Shared_Layout", GoldReceiptReportOutputRole::sharedLayout},
                     {"SHARED LAYOUT", GoldReceiptReportOutputRole::auditOnly},
                     {"PRINT", GoldReceiptReportOutputRole::auditOnly}},
                    [&](const Case& c) {
                      ledger.setColumn("gold_receipt_report_outputs", "out-1", "output_role",
                                       SqlValue(std::string(c.token)));
                      EXPECT_EQ(store.getGoldReceiptReportOutputs().front().descriptor.outputRole(),
                                c.role);
                    });
}

// The rows go in out of order so that insertion order cannot pass for the sort. Contract a comes
// first with rptM before rptZ; the two b rows share contract and artefact, so b-new, updated at
// second 2, precedes b-old at second 0.
TEST_F(GoldReceiptReportReads, OutputsByContractThenArtefactThenNewestUpdate) {
  int n = 0;
  for (const auto& [id, contract, file] :
       std::vector<std::tuple<QString, QString, QString>>{{"b-old", "b_contract", "rptA.Dsr"},
                                                          {"a-z", "a_contract", "rptZ.Dsr"},
                                                          {"b-new", "b_contract", "rptA.Dsr"},
                                                          {"a-m", "a_contract", "rptM.Dsr"}}) {
    auto fields = testing::outputDescriptorFields(contract);
    fields.sourceArtifactFile = file;
    // The counter gives each row its own second, which makes the update time usable as the last
    // tie-break.
    ledger.insert(testing::goldOutputRecord(id, terminal, fields, at(n++)));
  }
  EXPECT_EQ(idsOf(dao().listOutputDescriptors(terminal.filter())),
            (std::vector<QString>{"a-m", "a-z", "b-new", "b-old"}));
}

// Within proc_a the order is none, 1, 2, since a missing number sorts as 0. A stored 0 is another
// matter: it is a given value, and given values must be positive.
TEST_F(GoldReceiptReportReads, ActionLinesWithoutANumberSortAsLineZeroAndZeroIsRefused) {
  int n = 0;
  for (const auto& [id, procedure, line] :
       std::vector<std::tuple<QString, QString, std::optional<std::int64_t>>>{
           {"p2-1", "proc_b", 1},
           {"p1-2", "proc_a", 2},
           {"p1-none", "proc_a", std::nullopt},
           {"p1-1", "proc_a", 1}}) {
    auto fields = testing::actionDescriptorFields(procedure);
    fields.lineNo = line;
    // Only p1-2 is a commented line, so it alone disappears when the flag below asks for commented
    // lines to be left out.
    fields.isCommentedLine = id == QStringLiteral("p1-2");
    ledger.insert(testing::goldActionRecord(id, terminal, fields, at(n++)));
  }
  EXPECT_EQ(idsOf(dao().listActionDescriptors(terminal.filter())),
            (std::vector<QString>{"p1-none", "p1-1", "p1-2", "p2-1"}));
  EXPECT_EQ(idsOf(dao().listActionDescriptors(terminal.filter(), true)),
            (std::vector<QString>{"p1-none", "p1-1", "p2-1"}));
  // The zero is used for sorting only; the descriptor still reports that no number was given.
  EXPECT_EQ(dao().listActionDescriptors(terminal.filter())[0].descriptor.lineNo(), std::nullopt);

  // Written past the descriptor's own check, so that the refusal comes from the read. One bad row
  // fails the whole list.
  ledger.setColumn("gold_receipt_report_actions", "p1-none", "line_no", SqlValue(std::int64_t{0}));
  EXPECT_EQ(readError([&] { dao().listActionDescriptors(terminal.filter()); }),
            "argument: Invalid argument (lineNo): must be positive when provided: 0");
}

// Follows one exception row through a series of occurrence counts, after checking that the second
// argument narrows the list to blocked entries.
TEST_F(GoldReceiptReportReads, OccurrenceCountsAndTheBlockedSwitch) {
  auto blocked = testing::exceptionDispositionFields("rptDaily");
  blocked.doNotImplementWithoutFollowup = true;
  ledger.insert(testing::goldExceptionRecord("exc-blocked", terminal, blocked, at(0)));
  ledger.insert(testing::goldExceptionRecord(
      "exc-open", terminal, testing::exceptionDispositionFields("rptCapital"), at(0)));
  // By severity, kind and name: rptCapital before rptDaily.
  EXPECT_EQ(idsOf(dao().listExceptionDispositions(terminal.filter())),
            (std::vector<QString>{"exc-open", "exc-blocked"}));
  EXPECT_EQ(idsOf(dao().listExceptionDispositions(terminal.filter(), true)),
            std::vector<QString>{"exc-blocked"});

  // A count that is no number reads as one occurrence; none at all is refused.
  ledger.setColumn("gold_receipt_report_exceptions", "exc-open", "occurrence_count",
                   SqlValue(std::string("many")));
  // The front row is exc-open, because rptCapital sorts before rptDaily.
  EXPECT_EQ(
      dao().listExceptionDispositions(terminal.filter()).front().disposition.occurrenceCount(), 1);
  ledger.setColumn("gold_receipt_report_exceptions", "exc-open", "occurrence_count",
                   SqlValue(std::int64_t{0}));
  EXPECT_EQ(readError([&] { dao().listExceptionDispositions(terminal.filter()); }),
            "argument: Invalid argument (occurrenceCount): must be positive: 0");

  // A malformed JSON list fails the read, even one the descriptor does not keep.
  ledger.setColumn("gold_receipt_report_exceptions", "exc-open", "occurrence_count",
                   SqlValue(std::int64_t{2}));
  // The array lacks its closing bracket. The count was put back to 2 just before, since a count
  // still at 0 would be refused as well and hide which column caused the error.
  ledger.setColumn("gold_receipt_report_exceptions", "exc-open", "affected_contracts_json",
                   SqlValue(std::string("[\"a\"")));
  // Only the kind prefix is compared, which leaves the wording of the parse message open.
  EXPECT_TRUE(readError([&] {
                dao().listExceptionDispositions(terminal.filter());
              }).startsWith("format: "));
}

// Three rows settle both steps: s-old drops out with update 5 against 9, and of the two rows
// updated at 9 the one created at 3 beats the one created at 1.
TEST_F(GoldReceiptReportReads, TheLatestSummaryIsTheNewestUpdateThenTheNewestCreation) {
  // Branch and device are left empty, so these are shop-wide rows that the terminal's narrower
  // scope must still find.
  const auto summary = [&](const char* id, int created, int updated, const char* json) {
    return GoldReceiptReportCatalogSummaryLocalRecord{.id = id,
                                                      .tenantId = terminal.tenantId,
                                                      .storeId = terminal.storeId,
                                                      .branchId = std::nullopt,
                                                      .deviceId = std::nullopt,
                                                      .summary = JsonMap::parse(json),
                                                      .createdAt = at(created),
                                                      .updatedAt = at(updated)};
  };
  ledger.insert(summary("s-old", 0, 5, R"({"artifact_output_rows":70})"));
  ledger.insert(summary("s-created-later", 3, 9, R"({"artifact_output_rows":" 12 "})"));
  ledger.insert(summary("s-created-first", 1, 9, "{}"));
  const auto latest = dao().getLatestCatalogSummary(terminal.filter());
  ASSERT_TRUE(latest.has_value());
  EXPECT_EQ(latest->id, QStringLiteral("s-created-later"));
  // The figure is stored as the text " 12 " and is still read as a number after trimming.
  EXPECT_EQ(latest->artifactOutputRows(), 12);
  // The JSON of this row has no such entry, so the number comes from a default and not from the
  // row.
  EXPECT_EQ(latest->actionTraceRows(), 423);
  // The count columns are never consulted.
  store.connection().exec("UPDATE gold_receipt_report_catalog_summaries SET action_trace_rows = 1");
  // The update above touched every row's column, so an unchanged answer shows that the figure does
  // not come from there.
  EXPECT_EQ(dao().getLatestCatalogSummary(terminal.filter())->actionTraceRows(), 423);
}

}  // namespace
}  // namespace velmorant
