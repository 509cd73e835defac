#pragma once

#include "app/app_config.h"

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

}  // namespace velmorant::benchmarks
