/*
 * Validates the descriptor's fields before they are stored. The constructor passes the caller's
 * fields through checked(), which returns an adjusted copy or throws, so a failed check leaves no
 * descriptor behind.
 */
#include "gold_domain/reports/gold_receipt_report_action_descriptor.h"

#include "gold_domain/reports/gold_receipt_report_checks.h"

namespace velmorant {

namespace {

GoldReceiptReportActionDescriptor::Fields checked(
    const GoldReceiptReportActionDescriptor::Fields& in) {
  using namespace receipt_report_checks;
  // The full copy carries over fields that have no check, such as eventControl, referencedTables
  // and the flags.
  GoldReceiptReportActionDescriptor::Fields out = in;
  out.moduleFile = text("moduleFile", in.moduleFile, 80);
  out.procedureKey = text("procedureKey", in.procedureKey, 120);
  out.workflowId = text("workflowId", in.workflowId, 80);
  out.actionKind = text("actionKind", in.actionKind, 80);
  out.outputMode = text("outputMode", in.outputMode, 80);
  out.targetObject = text("targetObject", in.targetObject, 120);
  out.targetObjectKind = text("targetObjectKind", in.targetObjectKind, 80);
  out.outputContract = text("outputContract", in.outputContract, 80);
  out.outputBusinessArea = text("outputBusinessArea", in.outputBusinessArea, 80);
  out.ownerMicrophase = text("ownerMicrophase", in.ownerMicrophase, 8);
  out.traceDisposition = text("traceDisposition", in.traceDisposition, 120);
  // Called only for its error: out already holds the number. An absent lineNo passes, 1 passes and
  // 0 throws.
  optionalPositive("lineNo", in.lineNo);
  return out;
}

}  // namespace

GoldReceiptReportActionDescriptor::GoldReceiptReportActionDescriptor(const Fields& fields)
    : m_fields(checked(fields)) {}

}  // namespace velmorant
