#pragma once

#include "core_domain/sync/sync_context.h"
#include "hardware/process_runner.h"
#include "providers/velmorant_controller.h"
#include "services/app_config.h"

#include <QString>

namespace velmorant::benchmarks {

// What a benchmark's shop is once the program has started on it once: the
// database it made and the scope it gave this computer, the program closed
// again so the file can be filled directly.
struct FirstStart {
  QString databasePath;
  SyncContext scope;
};

inline FirstStart firstStart(const AppConfig& config) {
  QtProcessRunner runner(false);
  VelmorantController first(config, runner);
  FirstStart started{first.databasePath(), first.syncContext()};
  first.dispose();
  return started;
}

}  // namespace velmorant::benchmarks
