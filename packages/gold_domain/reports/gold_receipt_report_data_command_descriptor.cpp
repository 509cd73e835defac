/*
 * Checks a data command's fields on their way into the object. The constructor stores whatever
 * checked() returns, so later reads through the accessors need no checks of their own.
 */
#include "gold_domain/reports/gold_receipt_report_data_command_descriptor.h"

#include "gold_domain/reports/gold_receipt_report_checks.h"

namespace velmorant {

namespace {

GoldReceiptReportDataCommandDescriptor::Fields checked(
    const GoldReceiptReportDataCommandDescriptor::Fields& in) {
  using namespace receipt_report_checks;
  // The string lists and both flags are not checked and reach the object through this copy.
  GoldReceiptReportDataCommandDescriptor::Fields out = in;
  out.dataEnvironmentFile = text("dataEnvironmentFile", in.dataEnvironmentFile, 80);
  out.commandName = text("commandName", in.commandName, 80);
  out.commandTextEvidence = text("commandTextEvidence", in.commandTextEvidence, 240);
  out.sqlOperations = text("sqlOperations", in.sqlOperations, 40);
  out.outputContract = text("outputContract", in.outputContract, 80);
  out.outputBusinessArea = text("outputBusinessArea", in.outputBusinessArea, 80);
  out.ownerMicrophase = text("ownerMicrophase", in.ownerMicrophase, 8);
  out.queryReplayRequirement = text("queryReplayRequirement", in.queryReplayRequirement, 120);
  // Zero is accepted. The number is not compared with the length of the fields list, so the two
  // may differ.
  nonNegative("fieldCount", in.fieldCount);
  return out;
}

}  // namespace

GoldReceiptReportDataCommandDescriptor::GoldReceiptReportDataCommandDescriptor(const Fields& fields)
    : m_values(checked(fields)) {}

}  // namespace velmorant
