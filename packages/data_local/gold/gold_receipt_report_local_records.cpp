/*
 * Gives the catalogue sizes held in a summary map: each accessor hands its key and its own fixed
 * default to one shared look-up.
 */
#include "data_local/gold/gold_receipt_report_local_records.h"

#include "data_local/gold/gold_row_values.h"

namespace velmorant {

namespace {

// A summary that is no object takes the fallback just as a missing key does. A stored 0 is a value
// of its own and does not turn into the default.
std::int64_t count(const JsonMap& summary, const char* key, std::int64_t fallback) {
  if (!summary.is_object()) return fallback;
  const auto it = summary.find(key);
  if (it == summary.end()) return fallback;
  return gold_row_values::optionalInt(*it).value_or(fallback);
}

}  // namespace

std::int64_t GoldReceiptReportCatalogSummaryLocalRecord::artifactOutputRows() const {
  return count(summary, "artifact_output_rows", 81);
}

std::int64_t GoldReceiptReportCatalogSummaryLocalRecord::actionTraceRows() const {
  return count(summary, "action_trace_rows", 423);
}

std::int64_t GoldReceiptReportCatalogSummaryLocalRecord::dataCommandRows() const {
  return count(summary, "data_command_rows", 14);
}

std::int64_t GoldReceiptReportCatalogSummaryLocalRecord::exceptionDispositionRows() const {
  return count(summary, "exception_disposition_rows", 6);
}

}  // namespace velmorant
