#pragma once

#include "services/app_config.h"
#include "core_domain/security/pin_digest.h"
#include "core_domain/staff/user_account.h"
#include "core_domain/sync/sync_context.h"

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <initializer_list>
#include <utility>

namespace velmorant::benchmarks {

// The configuration of a benchmark's shop: a demonstration installation
// whose data folder is "data" inside `dir` (which also stands for the
// user's data and Documents folders), with a cloud address nothing answers
// on; `variables` add to or replace these.
inline AppConfig benchShopConfig(
    const QTemporaryDir& dir,
    std::initializer_list<std::pair<const char*, QString>> variables = {}) {
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("VELMORANT_ENV"), QStringLiteral("demo"));
  environment.insert(QStringLiteral("VELMORANT_DATA_DIR"), dir.filePath(QStringLiteral("data")));
  environment.insert(QStringLiteral("VELMORANT_BACKEND"),
                     QStringLiteral("https://api.velmorant.example/api"));
  for (const auto& [name, value] : variables) environment.insert(QString::fromLatin1(name), value);
  return AppConfig::fromEnvironment(environment, {.windows = false,
                                                  .userDataLocation = dir.path(),
                                                  .documentsLocation = dir.path(),
                                                  .workingDirectory = dir.path()});
}

// A staff account of the benchmark's shop, active, in `scope`, signing in
// with `pin`.
inline UserAccount benchStaffAccount(const SyncContext& scope, QString id, QString username,
                                     QString displayName, UserRole role, const QString& pin) {
  return UserAccount{.id = std::move(id),
                     .username = std::move(username),
                     .displayName = std::move(displayName),
                     .role = role,
                     .tenantId = scope.tenantId,
                     .storeId = scope.storeId,
                     .branchId = scope.branchId,
                     .deviceId = scope.deviceId,
                     .pinHash = PinDigest::hash(pin),
                     .isActive = true};
}

}  // namespace velmorant::benchmarks
