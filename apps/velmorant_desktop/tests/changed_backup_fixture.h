#pragma once

// A backup as whoever holds it may change it: any SQLite tool opens the
// copy, and the digest its manifest keeps is one anybody can compute again.

#include "core_domain/json_map.h"
#include "data_local/backup/backup_manifest.h"
#include "data_local/store/file_digest.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <string>

namespace velmorant::testing {

// SQL that gives each staff account `where` picks (a condition on
// scoped_users) a second row, keyed "again::" and its own key: as an earlier
// version's move left one beside the row a later save wrote.
inline std::string accountsHeldTwice(const std::string& where) {
  return "INSERT INTO scoped_users (scoped_key, user_id, username, display_name, role, "
         "tenant_id, store_id, branch_id, device_id, pin, pin_hash, is_active, "
         "permissions_json) SELECT 'again::' || scoped_key, user_id, username, display_name, "
         "role, tenant_id, store_id, branch_id, device_id, pin, pin_hash, is_active, "
         "permissions_json FROM scoped_users WHERE " +
         where + ";";
}

// `sql` run on a copy of `backup` (under its own file name, in `folder`,
// which is made), and the manifest beside the copy written again with the
// changed file's size and SHA-256, so the copy passes the manifest check.
inline QString changedBackupCopy(const QString& backup, const QString& folder,
                                 const std::string& sql) {
  EXPECT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
  const QString path = QDir(folder).filePath(QFileInfo(backup).fileName());
  QFile::remove(path);
  EXPECT_TRUE(QFile::copy(backup, path)) << path.toStdString();
  {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(sql);
  }
  QFile given(backupManifestPathFor(backup));
  EXPECT_TRUE(given.open(QIODevice::ReadOnly)) << given.fileName().toStdString();
  JsonMap manifest = JsonMap::parse(given.readAll().toStdString());
  manifest["sha256"] = sha256HexOfFile(path).toStdString();
  manifest["fileSizeBytes"] = QFileInfo(path).size();
  QFile written(backupManifestPathFor(path));
  EXPECT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
  written.write(QByteArray::fromStdString(manifest.dump(2)));
  return path;
}

}  // namespace velmorant::testing
