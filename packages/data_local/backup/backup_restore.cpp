#include "data_local/backup/backup_restore.h"

#include "data_local/sqlite_local_store.h"

#include "core_domain/errors.h"

#include <QStorageInfo>

namespace velmorant {

struct StagedBackupRestore::State {
  StagedBackupFacts facts;
  std::unique_ptr<SqliteLocalStore> store;
};

namespace {

[[noreturn]] void notBuiltYet() {
  throw StateError(QStringLiteral("Restoring a backup is not built yet."));
}

}  // namespace

std::unique_ptr<StagedBackupRestore> StagedBackupRestore::stage(const QString& backupPath,
                                                                const QString& databasePath) {
  return stage(backupPath, databasePath, [](const QString& folderPath) {
    return std::optional<std::int64_t>(QStorageInfo(folderPath).bytesAvailable());
  });
}

std::unique_ptr<StagedBackupRestore> StagedBackupRestore::stage(const QString&, const QString&,
                                                                const FreeSpaceReader&) {
  notBuiltYet();
}

StagedBackupRestore::StagedBackupRestore(std::unique_ptr<State> state)
    : m_state(std::move(state)) {}

StagedBackupRestore::~StagedBackupRestore() = default;

const StagedBackupFacts& StagedBackupRestore::facts() const { return m_state->facts; }

SqliteLocalStore& StagedBackupRestore::store() {
  if (!m_state->store) notBuiltYet();
  return *m_state->store;
}

void StagedBackupRestore::placeAt(const QString&) { notBuiltYet(); }

QString restoreStagingPathFor(const QString& databasePath) {
  return databasePath + QStringLiteral(".restoring");
}

void removeInterruptedRestoreLeftovers(const QString&) noexcept {}

}  // namespace velmorant
