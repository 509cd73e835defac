#pragma once

#include "data_local/gold/gold_local_records_fwd.h"

#include "core_domain/json_map.h"
#include "core_domain/utc_date_time.h"
#include "gold_domain/reports/gold_receipt_report_action_descriptor.h"
#include "gold_domain/reports/gold_receipt_report_data_command_descriptor.h"
#include "gold_domain/reports/gold_receipt_report_exception_disposition.h"
#include "gold_domain/reports/gold_receipt_report_output_descriptor.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmorant {

// The receipt and report catalogue of the earlier system as stored for one
// scope: each record wraps one catalogue descriptor (checked again whenever
// its row is read) with the row's identity, scope and times (UTC). The
// system only reads these rows. Plain values built with designated
// initialisers.

// A row of gold_receipt_report_outputs.
struct GoldReceiptReportOutputLocalRecord {
  QString id;
  QString tenantId;
  QString storeId;
  std::optional<QString> branchId;
  std::optional<QString> deviceId;
  GoldReceiptReportOutputDescriptor descriptor;
  std::optional<QString> legacySourceRowHash;
  UtcDateTime createdAt;
  UtcDateTime updatedAt;

  friend bool operator==(const GoldReceiptReportOutputLocalRecord&,
                         const GoldReceiptReportOutputLocalRecord&) = default;
};

// A row of gold_receipt_report_actions.
struct GoldReceiptReportActionLocalRecord {
  QString id;
  QString tenantId;
  QString storeId;
  std::optional<QString> branchId;
  std::optional<QString> deviceId;
  GoldReceiptReportActionDescriptor descriptor;
  std::optional<QString> legacySourceRowHash;
  UtcDateTime createdAt;
  UtcDateTime updatedAt;

  friend bool operator==(const GoldReceiptReportActionLocalRecord&,
                         const GoldReceiptReportActionLocalRecord&) = default;
};

// A row of gold_receipt_report_data_commands.
struct GoldReceiptReportDataCommandLocalRecord {
  QString id;
  QString tenantId;
  QString storeId;
  std::optional<QString> branchId;
  std::optional<QString> deviceId;
  GoldReceiptReportDataCommandDescriptor descriptor;
  std::optional<QString> legacySourceRowHash;
  UtcDateTime createdAt;
  UtcDateTime updatedAt;

  friend bool operator==(const GoldReceiptReportDataCommandLocalRecord&,
                         const GoldReceiptReportDataCommandLocalRecord&) = default;
};

// A row of gold_receipt_report_exceptions.
struct GoldReceiptReportExceptionLocalRecord {
  QString id;
  QString tenantId;
  QString storeId;
  std::optional<QString> branchId;
  std::optional<QString> deviceId;
  GoldReceiptReportExceptionDisposition disposition;
  std::optional<QString> legacySourceRowHash;
  UtcDateTime createdAt;
  UtcDateTime updatedAt;

  friend bool operator==(const GoldReceiptReportExceptionLocalRecord&,
                         const GoldReceiptReportExceptionLocalRecord&) = default;
};

// A row of gold_receipt_report_catalog_summaries: the catalogue's size as
// its parsed summary JSON. The counts are read from the map only (the
// table's count columns are not consulted); a count that is missing or not
// readable as an integer gives the size of the catalogue the system was
// built against.
struct GoldReceiptReportCatalogSummaryLocalRecord {
  QString id;
  QString tenantId;
  QString storeId;
  std::optional<QString> branchId;
  std::optional<QString> deviceId;
  JsonMap summary = JsonMap::object();
  UtcDateTime createdAt;
  UtcDateTime updatedAt;

  // "artifact_output_rows", default 81.
  std::int64_t artifactOutputRows() const;
  // "action_trace_rows", default 423.
  std::int64_t actionTraceRows() const;
  // "data_command_rows", default 14.
  std::int64_t dataCommandRows() const;
  // "exception_disposition_rows", default 6.
  std::int64_t exceptionDispositionRows() const;

  friend bool operator==(const GoldReceiptReportCatalogSummaryLocalRecord&,
                         const GoldReceiptReportCatalogSummaryLocalRecord&) = default;
};

}  // namespace velmorant
