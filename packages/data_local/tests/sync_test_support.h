#pragma once

#include "core_domain/errors.h"
#include "core_domain/sync/resolved_sync_task_record.h"
#include "core_domain/sync/sync_task.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "support/temp_data_dir.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace velmorant::testing {

inline const UtcDateTime kTaskCreatedAt = UtcDateTime::fromUtcFields(2026, 3, 1, 9, 0, 0, 250);

// A queued task of tenant t1, store s1, branch b1, device d1, in state
// pending with an idempotency key; change the fields before building.
SyncTask::Fields taskFields(const QString& id);
inline SyncTask makeTask(const QString& id) { return SyncTask(taskFields(id)); }

// The archive entry of `task` resolved at `resolvedAt` for `resolutionReason`;
// every task field is copied as it stands.
ResolvedSyncTaskRecord resolvedRecordFromTask(const SyncTask& task, const QString& resolutionId,
                                              UtcDateTime resolvedAt,
                                              const QString& resolutionReason,
                                              std::optional<QString> resolvedByUserId = {},
                                              std::optional<QString> resolvedByRole = {});

// A store on a fresh temporary folder, with its repository.
class SyncStoreFixture : public ::testing::Test {
 protected:
  // Runs SQL of the test's own (fixtures, triggers, row changes).
  void exec(const std::string& sql) { store.connection().exec(sql); }
  long long count(const std::string& table);
  QStringList idsOf(const std::vector<SyncTask>& tasks) const;

  TempDataDir dir;
  SqliteLocalStore store{dir.filePath(QStringLiteral("velmorant.db"))};
  PosRepository repository{store};
};

// Runs `action` and returns the text of the StateError it raises (empty when
// it raises none; any other error fails the test).
template <typename Action>
QString stateErrorOf(Action&& action) {
  try {
    action();
  } catch (const StateError& error) {
    return error.displayText();
  }
  return {};
}

}  // namespace velmorant::testing
