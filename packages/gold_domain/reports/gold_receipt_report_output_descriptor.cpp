/*
 * Runs an output's texts and counts through the shared checks while the object is being built.
 * checked() works on a copy, so the caller's fields stay as they were, and the constructor stores
 * that copy.
 */
#include "gold_domain/reports/gold_receipt_report_output_descriptor.h"

#include "gold_domain/reports/gold_receipt_report_checks.h"

namespace velmorant {

namespace {

GoldReceiptReportOutputDescriptor::Fields checked(
    const GoldReceiptReportOutputDescriptor::Fields& in) {
  using namespace receipt_report_checks;
  // The role, the flags and the lists have no check and are taken over as given. A new field that
  // needs a rule must get its own line below.
  GoldReceiptReportOutputDescriptor::Fields out = in;
  out.sourceArtifactFile = text("sourceArtifactFile", in.sourceArtifactFile, 80);
  out.artifactType = text("artifactType", in.artifactType, 16);
  out.reportGroup = text("reportGroup", in.reportGroup, 80);
  out.reportFamily = text("reportFamily", in.reportFamily, 80);
  out.outputContract = text("outputContract", in.outputContract, 80);
  out.outputBusinessArea = text("outputBusinessArea", in.outputBusinessArea, 80);
  out.ownerMicrophase = text("ownerMicrophase", in.ownerMicrophase, 8);
  out.layoutParityStatus = text("layoutParityStatus", in.layoutParityStatus, 120);
  out.dataBindingStatus = text("dataBindingStatus", in.dataBindingStatus, 120);
  out.reprintStatus = text("reprintStatus", in.reprintStatus, 120);
  out.outputMappingDisposition = text("outputMappingDisposition", in.outputMappingDisposition, 120);
  out.riskLevel = text("riskLevel", in.riskLevel, 20);
  // The four counts keep their copied values; these calls only raise the error for a negative one.
  nonNegative("actionPrintCount", in.actionPrintCount);
  nonNegative("actionPreviewCount", in.actionPreviewCount);
  nonNegative("actionShowCount", in.actionShowCount);
  nonNegative("actionQueryCount", in.actionQueryCount);
  return out;
}

}  // namespace

GoldReceiptReportOutputDescriptor::GoldReceiptReportOutputDescriptor(const Fields& fields)
    : m_fields(checked(fields)) {}

}  // namespace velmorant
