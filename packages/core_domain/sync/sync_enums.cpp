/*
 * Converts the sync enums to their stored names and back. The readers hold no spelling of their
 * own: they walk the value arrays of the header and compare with what the name functions return,
 * so a new value needs both a case here and an array entry to be read back. States and conflict
 * statuses are matched loosely with a default, operations exactly and without one.
 */
#include "core_domain/sync/sync_enums.h"

namespace velmorant {

namespace {

// Works on a copy; "needs_review" and "NEEDS-REVIEW" both become "needsreview".
QString foldedWord(const QString& text) {
  QString result = text;
  result.remove(QLatin1Char('-'));
  result.remove(QLatin1Char('_'));
  return result.toLower();
}

// The value names are folded as well, since "needsReview" holds a capital that the folded input
// has lost. Text such as "-" is not empty but folds to nothing, matches no name and so ends at the
// fallback.
template <typename Enum, std::size_t N, typename NameOf>
Enum readFolded(const std::optional<QString>& name, const std::array<Enum, N>& values,
                NameOf nameOf, Enum fallback) {
  if (!name || name->isEmpty()) return fallback;
  const QString wanted = foldedWord(*name);
  for (Enum value : values) {
    if (foldedWord(nameOf(value)) == wanted) return value;
  }
  return fallback;
}

}  // namespace

QString syncStateName(SyncState value) {
  switch (value) {
    case SyncState::pending:
      return QStringLiteral("pending");
    case SyncState::syncing:
      return QStringLiteral("syncing");
    case SyncState::synced:
      return QStringLiteral("synced");
    case SyncState::failed:
      return QStringLiteral("failed");
    case SyncState::conflict:
      return QStringLiteral("conflict");
  }
  // Reached only by a number cast to the enum that matches no enumerator.
  return QStringLiteral("pending");
}

QString syncOperationName(SyncOperation value) {
  switch (value) {
    case SyncOperation::create:
      return QStringLiteral("create");
    case SyncOperation::update:
      return QStringLiteral("update");
    case SyncOperation::delete_:
      return QStringLiteral("delete");
  }
  return QStringLiteral("create");
}

QString syncConflictStatusName(SyncConflictStatus value) {
  switch (value) {
    case SyncConflictStatus::none:
      return QStringLiteral("none");
    case SyncConflictStatus::detected:
      return QStringLiteral("detected");
    case SyncConflictStatus::resolved:
      return QStringLiteral("resolved");
    case SyncConflictStatus::needsReview:
      return QStringLiteral("needsReview");
  }
  return QStringLiteral("none");
}

SyncState syncStateFromName(const std::optional<QString>& name) {
  return readFolded(name, kSyncStates, syncStateName, SyncState::pending);
}

SyncConflictStatus syncConflictStatusFromName(const std::optional<QString>& name) {
  return readFolded(name, kSyncConflictStatuses, syncConflictStatusName, SyncConflictStatus::none);
}

// "Delete" or "DELETE" gives nothing. SyncTask::fromMap turns that into an error, where a default
// would change what the task does to its record.
std::optional<SyncOperation> syncOperationFromExactName(const QString& name) {
  for (SyncOperation value : kSyncOperations) {
    if (syncOperationName(value) == name) return value;
  }
  return std::nullopt;
}

}  // namespace velmorant
