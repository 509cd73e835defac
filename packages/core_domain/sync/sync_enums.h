#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmorant {

// Where a queued change stands in the sync life cycle.
enum class SyncState { pending, syncing, synced, failed, conflict };

// What a queued change does to its record.
enum class SyncOperation { create, update, delete_ };

// Whether a record's change clashed with another terminal's.
enum class SyncConflictStatus { none, detected, resolved, needsReview };

inline constexpr std::array<SyncState, 5> kSyncStates{SyncState::pending, SyncState::syncing,
                                                      SyncState::synced, SyncState::failed,
                                                      SyncState::conflict};
inline constexpr std::array<SyncOperation, 3> kSyncOperations{
    SyncOperation::create, SyncOperation::update, SyncOperation::delete_};
inline constexpr std::array<SyncConflictStatus, 4> kSyncConflictStatuses{
    SyncConflictStatus::none, SyncConflictStatus::detected, SyncConflictStatus::resolved,
    SyncConflictStatus::needsReview};

// Value names, as stored and exchanged ("pending", "delete", "needsReview").
QString syncStateName(SyncState value);
QString syncOperationName(SyncOperation value);
QString syncConflictStatusName(SyncConflictStatus value);

// Lenient readers; they never fail. Absent or empty text gives the default
// (`pending`, `none`); otherwise every "-" and "_" is removed and the rest is
// lower-cased (surrounding blanks are kept, so ' synced' is unknown) and
// compared with the value names treated the same way; unknown text gives the
// default.
SyncState syncStateFromName(const std::optional<QString>& name);
SyncConflictStatus syncConflictStatusFromName(const std::optional<QString>& name);

// Operations are read back only by their exact name; anything else is absent.
std::optional<SyncOperation> syncOperationFromExactName(const QString& name);

}  // namespace velmorant
