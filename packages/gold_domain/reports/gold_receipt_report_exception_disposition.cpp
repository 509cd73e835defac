/*
 * Lets a disposition exist only with fields that passed checked(). The constructor's single step
 * is to store the copy returned there, and an error leaves no object.
 */
#include "gold_domain/reports/gold_receipt_report_exception_disposition.h"

#include "gold_domain/reports/gold_receipt_report_checks.h"

namespace velmorant {

namespace {

GoldReceiptReportExceptionDisposition::Fields checked(
    const GoldReceiptReportExceptionDisposition::Fields& in) {
  using namespace receipt_report_checks;
  // affectedContracts and doNotImplementWithoutFollowup get their values from this copy alone.
  GoldReceiptReportExceptionDisposition::Fields out = in;
  out.exceptionType = text("exceptionType", in.exceptionType, 100);
  out.entityKind = text("entityKind", in.entityKind, 80);
  out.entityName = text("entityName", in.entityName, 120);
  out.severity = text("severity", in.severity, 20);
  out.disposition = text("disposition", in.disposition, 120);
  out.carriedToMicrophase = text("carriedToMicrophase", in.carriedToMicrophase, 40);
  out.auditNote = text("auditNote", in.auditNote, 240);
  // Zero is refused here, unlike the counts checked with nonNegative; the default of 1 passes.
  positive("occurrenceCount", in.occurrenceCount);
  return out;
}

}  // namespace

GoldReceiptReportExceptionDisposition::GoldReceiptReportExceptionDisposition(const Fields& fields)
    : m_fields(checked(fields)) {}

}  // namespace velmorant
