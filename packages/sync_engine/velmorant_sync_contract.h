#pragma once

#include "core_domain/json_map.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmorant {

// The gold records the backend accepts, each with the code it travels under,
// the local table it lives in and its domain area.
enum class VelmorantSyncEntityType {
  customer,
  supplier,
  buyingTransaction,
  sellingTransaction,
  accountMovement,
  expenseCategory,
  expense,
  capitalState,
  capitalMovement,
  receiptReportCatalogSummary,
  receiptReportOutput,
  receiptReportAction,
  receiptReportDataCommand,
  receiptReportException,
};

// The one write event of each entity type, with its write family.
enum class VelmorantSyncWriteEventType {
  customerMasterWritten,
  supplierMasterWritten,
  buyingTransactionCommitted,
  sellingTransactionCommitted,
  accountMovementCommitted,
  expenseCategoryWritten,
  expenseCommitted,
  capitalStateWritten,
  capitalMovementCommitted,
  receiptReportCatalogSummaryWritten,
  receiptReportOutputWritten,
  receiptReportActionWritten,
  receiptReportDataCommandWritten,
  receiptReportExceptionWritten,
};

enum class VelmorantSyncConflictClass {
  referenceMaster,
  financialLedger,
  capitalSnapshot,
  receiptReportDescriptor,
};

enum class VelmorantSyncMergePolicy {
  managerReview,
  reversalRequired,
  serverAuthoritative,
  rejectBoundaryOrEnvelopeMismatch,
};

inline constexpr int kVelmorantSyncEntityTypeCount = 14;

std::string_view velmorantSyncEntityTypeCode(VelmorantSyncEntityType type);
std::string_view velmorantSyncEntityTypeLocalTable(VelmorantSyncEntityType type);
std::string_view velmorantSyncEntityTypeDomainArea(VelmorantSyncEntityType type);
std::string_view velmorantSyncWriteEventTypeCode(VelmorantSyncWriteEventType event);
VelmorantSyncEntityType velmorantSyncWriteEventEntityType(VelmorantSyncWriteEventType event);
std::string_view velmorantSyncWriteEventFamily(VelmorantSyncWriteEventType event);
std::string_view velmorantSyncConflictClassCode(VelmorantSyncConflictClass value);
std::string_view velmorantSyncMergePolicyCode(VelmorantSyncMergePolicy value);

// How the backend settles a conflict on one entity type. `mergePolicy` is the
// policy written into every envelope; the rest describes the backend's side
// and is kept here so that both ends read one table.
struct VelmorantSyncMergePolicyDefinition {
  VelmorantSyncEntityType entityType;
  VelmorantSyncConflictClass conflictClass;
  VelmorantSyncMergePolicy mergePolicy;
  VelmorantSyncMergePolicy escalationPolicy;  // when the first policy cannot settle it
  bool serverCopyWins;                        // the backend's copy replaces the local one
  bool managerMayAdopt;                       // a manager settles conflicts by hand
  bool rebuildableFromServer;                 // a lost local copy is fetched again
  bool correctedByReversalOnly;               // mistakes are undone by a compensating write
};

class VelmorantSyncConflictAndMergePolicy {
 public:
  static const std::array<VelmorantSyncMergePolicyDefinition, kVelmorantSyncEntityTypeCount>&
  definitions();
  static const VelmorantSyncMergePolicyDefinition& definitionForEntityType(
      VelmorantSyncEntityType type);
};

class VelmorantSyncIdempotencyAndVersionFields {
 public:
  // The trimmed text, or absent when it is absent or blank.
  static std::optional<QString> normalizeOptionalToken(const std::optional<QString>& value);
  // 1 when absent; the value when positive; otherwise an ArgumentError named
  // `argumentName`: "must be a positive integer version".
  static std::int64_t normalizeVersion(std::optional<std::int64_t> value,
                                       const QString& argumentName);
};

// What VelmorantSyncContract::normalizePayload writes into an envelope.
struct VelmorantSyncEnvelopeFields {
  QString entityId{};
  QString tenantId{};
  QString storeId{};
  QString branchId{};
  QString deviceId{};
  VelmorantSyncEntityType entityType = VelmorantSyncEntityType::customer;
  VelmorantSyncWriteEventType writeEventType = VelmorantSyncWriteEventType::customerMasterWritten;
  std::optional<QString> idempotencyKey{};
  std::optional<QString> baseRecordVersion{};
  std::optional<QString> remoteRevision{};
  std::optional<std::int64_t> recordVersion{};
  std::optional<std::int64_t> mutationVersion{};
};

// The catalogue of gold sync entity types and write events, and the envelope
// keys that tell the backend how to apply a gold change.
class VelmorantSyncContract {
 public:
  // Exact, case-sensitive lookups; an unknown code is an ArgumentError named
  // "entityType" ("is not an approved Velmorant sync entity type") or
  // "writeEventType" ("is not an approved Velmorant sync write event type").
  static VelmorantSyncEntityType parseEntityType(const QString& code);
  static VelmorantSyncWriteEventType parseWriteEventType(const QString& code);
  static std::optional<VelmorantSyncEntityType> findEntityType(std::string_view code);

  static VelmorantSyncWriteEventType writeEventTypeForEntity(VelmorantSyncEntityType type);
  // The event when it belongs to the entity type; otherwise a StateError.
  static VelmorantSyncWriteEventType resolveWriteEventType(VelmorantSyncEntityType type,
                                                           VelmorantSyncWriteEventType event);

  static bool isVelmorantEntityType(const QString& code);
  static QStringList entityTypeCodes();

  // A copy of `payload` completed with the envelope keys of `fields`. The
  // payload's own "id", "tenantId", "storeId", "branchId" and "deviceId" may be
  // missing or equal to the fields'; any other value is a
  // SyncBoundaryViolation ("Velmorant sync payload tenant does not match the
  // outbox contract."). Blank ids and bad versions are ArgumentErrors.
  static JsonMap normalizePayload(JsonMap payload, const VelmorantSyncEnvelopeFields& fields);
};

}  // namespace velmorant
