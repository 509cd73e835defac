/*
 * Trims three identity tables down to the row with the given key. PosRepository forwards each call
 * to SqliteLocalStore, which runs a single DELETE on its connection with the key bound as a
 * parameter, and hands back the number of rows removed.
 */
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/record_rows.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace velmorant {

// The row to keep is not checked for: if no row has this id, the table ends up empty. With ids a,
// b and c stored and b given, the result is 2.
std::int64_t SqliteLocalStore::removeStoreProfilesOtherThan(const QString& storeId) {
  SQLite::Statement remove(connection(), "DELETE FROM stores WHERE id <> ?1");
  RecordRowBinder(remove).text(storeId);
  return remove.exec();
}

std::int64_t SqliteLocalStore::removeDeviceRegistrationsOtherThan(const QString& localDeviceId) {
  SQLite::Statement remove(connection(),
                           "DELETE FROM device_registrations WHERE local_device_id <> ?1");
  RecordRowBinder(remove).text(localDeviceId);
  return remove.exec();
}

std::int64_t SqliteLocalStore::removeTerminalProfilesOtherThan(const QString& deviceId) {
  SQLite::Statement remove(connection(), "DELETE FROM terminal_profile WHERE device_id <> ?1");
  RecordRowBinder(remove).text(deviceId);
  return remove.exec();
}

std::int64_t PosRepository::removeStoreProfilesOtherThan(const QString& storeId) const {
  return m_store->removeStoreProfilesOtherThan(storeId);
}

std::int64_t PosRepository::removeDeviceRegistrationsOtherThan(const QString& localDeviceId) const {
  return m_store->removeDeviceRegistrationsOtherThan(localDeviceId);
}

std::int64_t PosRepository::removeTerminalProfilesOtherThan(const QString& deviceId) const {
  return m_store->removeTerminalProfilesOtherThan(deviceId);
}

}  // namespace velmorant
