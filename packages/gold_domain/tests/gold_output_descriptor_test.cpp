/*
 * Checks how four report descriptors validate the fields they are built from, and how a legacy
 * token becomes an output role. The ordered tests fill a Fields struct with bad values and give
 * expectChecksInOrder a list of expected errors paired with repairs, so the order of the rows
 * states the order of the constructor's checks. A repair has to clear its own field, or the next
 * expected error cannot come up. Further assertions pin trimming, the widest accepted texts, and
 * values that are kept as given.
 */
#include "gold_domain/reports/gold_receipt_report_action_descriptor.h"
#include "gold_domain/reports/gold_receipt_report_data_command_descriptor.h"
#include "gold_domain/reports/gold_receipt_report_exception_disposition.h"
#include "gold_domain/reports/gold_receipt_report_output_descriptor.h"
#include "gold_domain/reports/gold_receipt_report_output_role.h"

#include "core_domain/errors.h"

#include "gold_trade_test_support.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace velmorant {
namespace {

using testing::argumentError;
using testing::expectChecksInOrder;
using testing::forEachCase;

// Builds the expected error for a text left empty. The quoted value at the end is fixed as "", so
// this suits fields that were not filled in; a field holding spaces needs its message written out.
QString blank(const char* name) {
  return QStringLiteral("Invalid argument (%1): must not be blank: \"\"").arg(name);
}

// Baseline that passes validation, from which tests change single fields. The action counts are
// left at their defaults, which the first test relies on when it expects actionPrintCount to be 0.
GoldReceiptReportOutputDescriptor::Fields validOutputFields() {
  GoldReceiptReportOutputDescriptor::Fields f;
  // Padded on purpose: the first test expects the spaces to be gone from the stored value.
  f.sourceArtifactFile = " rptReceipt.Dsr ";
  f.artifactType = "DataReport";
  f.reportGroup = "Receipts";
  f.reportFamily = "Buying receipt";
  f.outputContract = "gold_buying_receipt";
  f.outputBusinessArea = "buying";
  f.ownerMicrophase = "5F";
  f.layoutParityStatus = "matched";
  f.dataBindingStatus = "bound";
  f.reprintStatus = "reprintable";
  f.outputMappingDisposition = "mapped";
  f.riskLevel = "low";
  f.outputRole = GoldReceiptReportOutputRole::receipt;
  f.isReceiptCandidate = true;
  f.referencedTables = {"Buying"};
  return f;
}

TEST(GoldReceiptReportOutputDescriptor, KeepsTrimmedTextsAndTheUncheckedValues) {
  const GoldReceiptReportOutputDescriptor descriptor(validOutputFields());
  EXPECT_EQ(descriptor.sourceArtifactFile(), "rptReceipt.Dsr");
  EXPECT_EQ(descriptor.outputRole(), GoldReceiptReportOutputRole::receipt);
  EXPECT_TRUE(descriptor.isReceiptCandidate());
  EXPECT_FALSE(descriptor.isReprintCandidate());
  EXPECT_EQ(descriptor.referencedTables(), QStringList{"Buying"});
  EXPECT_EQ(descriptor.actionPrintCount(), 0);
  // Feeding values() back into the constructor must give an equal descriptor, so normalising an
  // already trimmed set of fields changes nothing and values() loses nothing that equality looks
  // at.
  EXPECT_EQ(GoldReceiptReportOutputDescriptor(descriptor.values()), descriptor);

  auto f = validOutputFields();
  f.ownerMicrophase = " 12345678 ";  // 8 characters once trimmed
  // 16 is the widest artifactType accepted; the ordered test below uses 17 to get the error.
  f.artifactType = QString(16, 'a');
  EXPECT_EQ(GoldReceiptReportOutputDescriptor(f).ownerMicrophase(), "12345678");
  // Nine characters with no padding, one over the limit, so trimming cannot bring it within the
  // width.
  f.ownerMicrophase = "123456789";
  // The braces matter: written with parentheses, the statement would declare a new variable named
  // f instead of building a descriptor from the captured fields.
  EXPECT_EQ(
      argumentError([&] { GoldReceiptReportOutputDescriptor{f}; }),
      R"(Invalid argument (ownerMicrophase): must be at most 8 legacy characters: "123456789")");
}

TEST(GoldReceiptReportOutputDescriptor, ChecksTextsThenCountsInOrder) {
  using F = GoldReceiptReportOutputDescriptor::Fields;
  // Texts not set here stay empty and so fail as blank. The four counts get different negative
  // numbers, so the value quoted in an error also shows which count was read.
  F bad;
  bad.artifactType = QString(17, 'a');
  bad.actionPrintCount = -1;
  bad.actionPreviewCount = -2;
  bad.actionShowCount = -3;
  bad.actionQueryCount = -4;
  // Source of the repair values; the lambdas below capture it by reference, so it has to outlive
  // the call.
  const auto valid = validOutputFields();
  // All texts come before all counts: the negative counts are present from the start, yet their
  // errors are expected after riskLevel is repaired. Some repairs test a limit as well. A
  // riskLevel of 20 characters must pass for the actionPrintCount error to appear, and an
  // actionShowCount of 3 shows that a positive count passes like zero.
  expectChecksInOrder<GoldReceiptReportOutputDescriptor>(
      bad, {
               {blank("sourceArtifactFile"),
                [&](F& f) { f.sourceArtifactFile = valid.sourceArtifactFile; }},
               {"Invalid argument (artifactType): must be at most 16 legacy characters: \"" +
                    QString(17, 'a') + "\"",
                [&](F& f) { f.artifactType = valid.artifactType; }},
               {blank("reportGroup"), [&](F& f) { f.reportGroup = valid.reportGroup; }},
               {blank("reportFamily"), [&](F& f) { f.reportFamily = valid.reportFamily; }},
               {blank("outputContract"), [&](F& f) { f.outputContract = valid.outputContract; }},
               {blank("outputBusinessArea"),
                [&](F& f) { f.outputBusinessArea = valid.outputBusinessArea; }},
               {blank("ownerMicrophase"), [&](F& f) { f.ownerMicrophase = valid.ownerMicrophase; }},
               {blank("layoutParityStatus"),
                [&](F& f) { f.layoutParityStatus = valid.layoutParityStatus; }},
               {blank("dataBindingStatus"),
                [&](F& f) { f.dataBindingStatus = valid.dataBindingStatus; }},
               {blank("reprintStatus"), [&](F& f) { f.reprintStatus = valid.reprintStatus; }},
               {blank("outputMappingDisposition"),
                [&](F& f) { f.outputMappingDisposition = valid.outputMappingDisposition; }},
               {blank("riskLevel"), [&](F& f) { f.riskLevel = QString(20, 'r'); }},
               {"Invalid argument (actionPrintCount): must be greater than or equal to zero: -1",
                [](F& f) { f.actionPrintCount = 0; }},
               {"Invalid argument (actionPreviewCount): must be greater than or equal to zero: -2",
                [](F& f) { f.actionPreviewCount = 0; }},
               {"Invalid argument (actionShowCount): must be greater than or equal to zero: -3",
                [](F& f) { f.actionShowCount = 3; }},
               {"Invalid argument (actionQueryCount): must be greater than or equal to zero: -4",
                [](F& f) { f.actionQueryCount = 0; }},
           });
}

TEST(GoldReceiptReportDataCommandDescriptor, ChecksTextsThenFieldCountInOrder) {
  using F = GoldReceiptReportDataCommandDescriptor::Fields;
  // One text is too long and the other checked texts are empty, so the width error has to turn up
  // in its place among the blank errors, after commandName and before sqlOperations.
  F bad;
  bad.commandTextEvidence = QString(241, 'e');
  bad.fieldCount = -1;
  // Two names next to a bad fieldCount: the list has no row of its own in the table below.
  bad.fields = {"Weight", "Rate"};
  expectChecksInOrder<GoldReceiptReportDataCommandDescriptor>(
      bad,
      {
          {blank("dataEnvironmentFile"), [](F& f) { f.dataEnvironmentFile = "deMain.Dsr"; }},
          {blank("commandName"), [](F& f) { f.commandName = "cmdBuying"; }},
          {"Invalid argument (commandTextEvidence): must be at most 240 legacy characters: \"" +
               QString(241, 'e') + "\"",
           [](F& f) { f.commandTextEvidence = QString(240, 'e'); }},
          {blank("sqlOperations"), [](F& f) { f.sqlOperations = "SELECT"; }},
          {blank("outputContract"), [](F& f) { f.outputContract = "gold_buying_receipt"; }},
          {blank("outputBusinessArea"), [](F& f) { f.outputBusinessArea = "buying"; }},
          {blank("ownerMicrophase"), [](F& f) { f.ownerMicrophase = "5F"; }},
          {blank("queryReplayRequirement"), [](F& f) { f.queryReplayRequirement = "replay"; }},
          {"Invalid argument (fieldCount): must be greater than or equal to zero: -1",
           [](F& f) { f.fieldCount = 0; }},
      });
  // Copying bad carries over the two field names; the assignments below replace the values that
  // would be refused.
  F good = bad;
  good.dataEnvironmentFile = "deMain.Dsr";
  good.commandName = "cmdBuying";
  good.commandTextEvidence = "SELECT * FROM Buying";
  good.sqlOperations = "SELECT";
  good.outputContract = "c";
  good.outputBusinessArea = "a";
  good.ownerMicrophase = "5F";
  good.queryReplayRequirement = "r";
  // Zero is accepted although fields holds two names, so the constructor does not require the
  // count to match the list.
  good.fieldCount = 0;
  // The extra parentheses keep the macro from splitting the braced list at its comma.
  EXPECT_EQ(GoldReceiptReportDataCommandDescriptor(good).fields(), (QStringList{"Weight", "Rate"}));
}

TEST(GoldReceiptReportActionDescriptor, ChecksTextsThenAnOptionalPositiveLineNumber) {
  using F = GoldReceiptReportActionDescriptor::Fields;
  // An empty text fails as blank, while nine characters in ownerMicrophase exceed its limit of 8.
  // That error is expected between outputBusinessArea and traceDisposition.
  F bad;
  bad.ownerMicrophase = QString(9, 'm');
  // Zero is the boundary value: a line number is optional, but one that is given has to be at
  // least 1. The last repair therefore clears it instead of choosing a number.
  bad.lineNo = 0;
  expectChecksInOrder<GoldReceiptReportActionDescriptor>(
      bad,
      {
          {blank("moduleFile"), [](F& f) { f.moduleFile = "frmBuying.frm"; }},
          {blank("procedureKey"), [](F& f) { f.procedureKey = "cmdPrint_Click"; }},
          {blank("workflowId"), [](F& f) { f.workflowId = "buying"; }},
          {blank("actionKind"), [](F& f) { f.actionKind = "print"; }},
          {blank("outputMode"), [](F& f) { f.outputMode = "printer"; }},
          {blank("targetObject"), [](F& f) { f.targetObject = "rptReceipt"; }},
          {blank("targetObjectKind"), [](F& f) { f.targetObjectKind = "DataReport"; }},
          {blank("outputContract"), [](F& f) { f.outputContract = "gold_buying_receipt"; }},
          {blank("outputBusinessArea"), [](F& f) { f.outputBusinessArea = "buying"; }},
          {"Invalid argument (ownerMicrophase): must be at most 8 legacy characters: \"mmmmmmmmm\"",
           [](F& f) { f.ownerMicrophase = "5F"; }},
          {blank("traceDisposition"), [](F& f) { f.traceDisposition = "traced"; }},
          {"Invalid argument (lineNo): must be positive when provided: 0",
           [](F& f) { f.lineNo.reset(); }},
      });
  // One-letter texts are enough here, since the checks ask for content and a maximum width, not
  // for known words.
  F withLine = bad;
  withLine.moduleFile = "m";
  withLine.procedureKey = "p";
  withLine.workflowId = "w";
  withLine.actionKind = "a";
  withLine.outputMode = "o";
  withLine.targetObject = "t";
  withLine.targetObjectKind = "k";
  withLine.outputContract = "c";
  withLine.outputBusinessArea = "b";
  withLine.ownerMicrophase = "5F";
  withLine.traceDisposition = "d";
  // The smallest line number accepted.
  withLine.lineNo = 1;
  EXPECT_EQ(GoldReceiptReportActionDescriptor(withLine).lineNo(), 1);
  // A negative number gets the same wording as zero, with its own value quoted.
  withLine.lineNo = -3;
  EXPECT_EQ(argumentError([&] { GoldReceiptReportActionDescriptor{withLine}; }),
            "Invalid argument (lineNo): must be positive when provided: -3");
}

TEST(GoldReceiptReportExceptionDisposition, ChecksTextsThenAPositiveOccurrenceCount) {
  using F = GoldReceiptReportExceptionDisposition::Fields;
  // severity has 21 characters against a limit of 20, and the unset texts are blank. The flag is
  // set to true but has no row below, so it takes no part in the expected errors.
  F bad;
  bad.severity = QString(21, 's');
  // Zero is refused here, unlike the action counts of the output descriptor and the fieldCount of
  // the data command, which accept it.
  bad.occurrenceCount = 0;
  bad.doNotImplementWithoutFollowup = true;
  expectChecksInOrder<GoldReceiptReportExceptionDisposition>(
      bad, {
               {blank("exceptionType"), [](F& f) { f.exceptionType = QString(100, 'x'); }},
               {blank("entityKind"), [](F& f) { f.entityKind = "report"; }},
               {blank("entityName"), [](F& f) { f.entityName = "rptDaily"; }},
               {"Invalid argument (severity): must be at most 20 legacy characters: \"" +
                    QString(21, 's') + "\"",
                [](F& f) { f.severity = "high"; }},
               {blank("disposition"), [](F& f) { f.disposition = "deferred"; }},
               {blank("carriedToMicrophase"), [](F& f) { f.carriedToMicrophase = "5G"; }},
               {blank("auditNote"), [](F& f) { f.auditNote = "needs follow-up"; }},
               {"Invalid argument (occurrenceCount): must be positive: 0",
                [](F& f) { f.occurrenceCount = 1; }},
           });
  // The default has to be 1, because a default of 0 would make fields that leave the count alone
  // fail the check above.
  EXPECT_EQ(GoldReceiptReportExceptionDisposition::Fields{}.occurrenceCount, 1);
}

// The token is trimmed and its case ignored, then matched whole. "Shared_Layout" is found, while a
// space in place of the underscore, or no separator at all, gives auditOnly. Unknown and empty
// tokens end in auditOnly too and raise no error, so a caller cannot tell them apart from
// "AUDIT_ONLY" by the result.
TEST(GoldReceiptReportOutputRole, ReadsLegacyTokensTrimmedAndUpperCased) {
  struct Case {
    QString token;
    GoldReceiptReportOutputRole role;
  };
  using R = GoldReceiptReportOutputRole;
  forEachCase<Case>(
      {
          {"REPORT", R::report},
          {"  receipt ", R::receipt},
          {"Reprint", R::reprint},
          {"Shared_Layout", R::sharedLayout},
          {"navigation", R::navigation},
          {"SHARED LAYOUT", R::auditOnly},
          {"SHAREDLAYOUT", R::auditOnly},
          {"PRINT", R::auditOnly},
          {"", R::auditOnly},
          {"AUDIT_ONLY", R::auditOnly},
      },
      [](const Case& c) {
        EXPECT_EQ(goldReceiptReportOutputRoleFromLegacyToken(c.token), c.role);
      });
  // The role name is the enumerator's spelling, not the legacy token: sharedLayout here,
  // SHARED_LAYOUT when read.
  EXPECT_EQ(goldReceiptReportOutputRoleName(R::sharedLayout), "sharedLayout");
  EXPECT_EQ(goldReceiptReportOutputRoleName(R::auditOnly), "auditOnly");
}

}  // namespace
}  // namespace velmorant
