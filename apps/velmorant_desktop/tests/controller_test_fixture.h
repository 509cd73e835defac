#pragma once

// The controller on a real shop database: a fresh data folder, the test
// backend on 127.0.0.2 (a loopback address the controller does not take for
// "this computer only", so online sync can be configured), a fixed clock and
// the configuration read from an explicit environment map.
//
//   class StoreProfileSave : public ControllerTest {};
//   TEST_F(StoreProfileSave, ...) {
//     auto controller = start({{"VELMORANT_ENV", "demo"}});
//     signIn(*controller, UserRole::owner);
//     EXPECT_TRUE(waitForTask(controller->saveStoreProfile({.name = "Ama Gold"})));
//   }

#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

#include "core_domain/audit/audit_event.h"
#include "core_domain/json_map.h"
#include "core_domain/sync/sync_task.h"
#include "gold_domain/permissions/gold_permission_decision.h"
#include "gold_domain/permissions/gold_protected_operation.h"
#include "hardware/receipt/receipt_transport.h"

#include "support/fixed_clock.h"
#include "support/recording_process_runner.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"
#include "support/test_backend.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoroTask>
#include <QFile>
#include <QHostAddress>
#include <QProcessEnvironment>

#include <algorithm>
#include <coroutine>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmorant {

// What the tests set up or look at inside the controller.
class VelmorantControllerTestAccess {
 public:
  static VelmorantControllerState& state(VelmorantController& controller) {
    return *controller.m_state;
  }
  static SqliteLocalStore& store(VelmorantController& controller) {
    return *controller.m_state->store;
  }
  static PosRepository& repository(VelmorantController& controller) {
    return *controller.m_state->repository;
  }
  static void requirePermission(VelmorantController& controller, StaffPermission permission,
                                const QString& action) {
    controller.requirePermission(permission, action);
  }
  static QCoro::Task<BusyOperationOutcome> runBusyOperation(
      VelmorantController& controller, const QString& label,
      VelmorantController::BusyOperationBody body) {
    return controller.runBusyOperation(label, std::move(body));
  }
  static bool hasCloudIdentityLink(VelmorantController& controller) {
    return controller.hasCloudIdentityLink();
  }
  static void rebuildRuntimeScope(VelmorantController& controller, const SyncContext& context) {
    controller.rebuildRuntimeScope(context);
  }
  static void refreshAuthService(VelmorantController& controller) {
    controller.refreshAuthService();
  }
  static SessionRecord ensureSession(VelmorantController& controller) {
    return controller.ensureSession();
  }

  // ---- Backups, sync runs and queue views
  static std::int64_t repairMissingLocalSyncTasks(VelmorantController& controller) {
    return controller.repairMissingLocalSyncTasks();
  }
  static void makeFailedSyncTasksRetryableNow(VelmorantController& controller) {
    controller.makeFailedSyncTasksRetryableNow();
  }
  static bool failedSyncTasksAllHaveAuthErrors(VelmorantController& controller) {
    return controller.failedSyncTasksAllHaveAuthErrors();
  }
  static QCoro::Task<> syncAfterWrite(VelmorantController& controller) {
    return controller.syncAfterWrite();
  }

  // ---- Gold operations, reads and views
  static GoldPermissionDecision goldServicePermissionDecision(
      VelmorantController& controller, GoldProtectedOperation operation, UtcDateTime time,
      const QString& targetRecordId, const std::optional<QString>& reason = std::nullopt,
      const std::optional<QString>& approvedByUserId = std::nullopt) {
    return controller.goldServicePermissionDecision(operation, time, targetRecordId, reason,
                                                    approvedByUserId);
  }
  static QString goldPayloadHashText(VelmorantController& controller, const QString& recordId,
                                     UtcDateTime time) {
    return controller.goldPayloadHashText(recordId, time);
  }

  // ---- Catalogue, stock and reports
  static void restoreStockAlertSettings(VelmorantController& controller) {
    controller.restoreStockAlertSettings();
  }
  static QString stockLoginAlertSummary(VelmorantController& controller) {
    return controller.stockLoginAlertSummary();
  }

  // ---- Onboarding, cloud provisioning and setup packs
  static QCoro::Task<bool> provisionCloudTenantNow(VelmorantController& controller, bool force) {
    return controller.provisionCloudTenantNow(force);
  }
  static bool hasActiveLocalDataBeforeImport(VelmorantController& controller) {
    return controller.hasActiveLocalDataBeforeImport();
  }
};

namespace testing {

using ControllerEnvironment = std::vector<std::pair<QString, QString>>;

// Resumes a waiting coroutine when the test opens it; no timer, no sleep.
//   co_await gate.passage();  ...  gate.open();
class TestGate {
 public:
  // The awaiter may be copied into the coroutine frame: it only points here.
  struct Passage {
    TestGate* gate;
    bool await_ready() const { return gate->m_open; }
    void await_suspend(std::coroutine_handle<> waiting) const { gate->m_waiting = waiting; }
    void await_resume() const {}
  };
  Passage passage() { return Passage{this}; }

  void open() {
    m_open = true;
    if (auto waiting = std::exchange(m_waiting, {})) waiting.resume();
  }

 private:
  bool m_open = false;
  std::coroutine_handle<> m_waiting{};
};

// Starts a busy operation named `label` on `controller` that finishes with
// "Done" once `gate` opens; the controller stays busy until then.
inline QCoro::Task<BusyOperationOutcome> holdBusy(VelmorantController& controller, TestGate& gate,
                                                  const QString& label = QStringLiteral("Long work")) {
  return VelmorantControllerTestAccess::runBusyOperation(
      controller, label, [&gate]() -> QCoro::Task<QString> {
        co_await gate.passage();
        co_return QStringLiteral("Done");
      });
}

class ControllerTest : public ::testing::Test {
 protected:
  using Access = VelmorantControllerTestAccess;

  // A demonstration installation with sample data.
  static ControllerEnvironment demoWithSampleData() {
    return {{QStringLiteral("VELMORANT_ENV"), QStringLiteral("demo")},
            {QStringLiteral("VELMORANT_ENABLE_SAMPLE_DATA"), QStringLiteral("1")}};
  }

  // The configuration of `variables` over the data folder `folder` (inside
  // the test's temporary folder) and the test backend.
  AppConfig configFor(const ControllerEnvironment& variables,
                      const QString& folder = QStringLiteral("shop")) const {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("VELMORANT_DATA_DIR"), dir.filePath(folder));
    environment.insert(QStringLiteral("VELMORANT_BACKEND"),
                       backend.baseUrl().toString() + QStringLiteral("/api"));
    for (const auto& [name, value] : variables) environment.insert(name, value);
    return AppConfig::fromEnvironment(environment, {.windows = false,
                                                    .userDataLocation = dir.path(),
                                                    .documentsLocation = dir.path(),
                                                    .workingDirectory = dir.path()});
  }

  std::unique_ptr<VelmorantController> start(const ControllerEnvironment& variables = {},
                                             const QString& folder = QStringLiteral("shop")) {
    return std::make_unique<VelmorantController>(configFor(variables, folder), runner);
  }

  // Puts an operator of the running scope at the counter, as a PIN sign-in would.
  static UserAccount signIn(VelmorantController& controller, UserRole role, bool active = true) {
    const SyncContext& scope = controller.syncContext();
    UserAccount user{.id = QStringLiteral("user_") + userRoleName(role),
                     .username = userRoleName(role),
                     .displayName = QStringLiteral("Test ") + userRoleName(role),
                     .role = role,
                     .tenantId = scope.tenantId,
                     .storeId = scope.storeId,
                     .branchId = scope.branchId,
                     .deviceId = scope.deviceId,
                     .isActive = active};
    Access::state(controller).currentUser = user;
    return user;
  }

  // Audit events (of one type), oldest first.
  static std::vector<AuditEvent> auditEvents(VelmorantController& controller,
                                             const QString& eventType = {}) {
    std::vector<AuditEvent> events;
    for (const AuditEvent& event : Access::repository(controller).listAuditEvents()) {
      if (eventType.isEmpty() || event.eventType == eventType) events.push_back(event);
    }
    std::stable_sort(events.begin(), events.end(), [](const AuditEvent& a, const AuditEvent& b) {
      return a.occurredAt < b.occurredAt;
    });
    return events;
  }

  static JsonMap detailsOf(const AuditEvent& event) {
    return json::decode(event.detailJson.value_or(QStringLiteral("{}")));
  }

  // The details of the one restore the shop records, or an empty map (and a
  // failure) when it records none or more than one.
  static JsonMap restoreRecordOf(VelmorantController& controller) {
    const std::vector<AuditEvent> restored =
        auditEvents(controller, QStringLiteral("backup.restored"));
    EXPECT_EQ(restored.size(), 1u);
    return restored.size() == 1 ? detailsOf(restored[0]) : JsonMap::object();
  }

  // Queued sync tasks of one entity type, in queue order.
  static std::vector<SyncTask> liveTasks(VelmorantController& controller,
                                         const QString& entityType) {
    std::vector<SyncTask> tasks;
    for (const SyncTask& task : Access::store(controller).getAllSyncTasks()) {
      if (task.entityType() == entityType) tasks.push_back(task);
    }
    return tasks;
  }

  // Rows of every table of the database.
  static std::map<std::string, std::int64_t> rowCounts(VelmorantController& controller) {
    SQLite::Database& db = Access::store(controller).connection();
    std::vector<std::string> tables;
    SQLite::Statement names(db,
                            "SELECT name FROM sqlite_master WHERE type = 'table' "
                            "AND name NOT LIKE 'sqlite_%' ORDER BY name");
    while (names.executeStep()) tables.push_back(names.getColumn(0).getString());
    std::map<std::string, std::int64_t> counts;
    for (const std::string& table : tables) {
      SQLite::Statement count(db, "SELECT COUNT(*) FROM \"" + table + "\"");
      count.executeStep();
      counts[table] = count.getColumn(0).getInt64();
    }
    return counts;
  }

  // Checkpoints the shop's store and empties its page cache: the next read
  // of `table`'s first page comes from the database file itself, at the
  // offset returned (for a fault of the disk on that one read).
  static std::int64_t firstPageReadFromTheFile(VelmorantController& controller,
                                               const std::string& table) {
    SqliteLocalStore& store = Access::store(controller);
    store.checkpoint();
    SQLite::Database& db = store.connection();
    SQLite::Statement root(db, "SELECT rootpage FROM sqlite_master WHERE name = ?");
    root.bind(1, table);
    EXPECT_TRUE(root.executeStep()) << table;
    const std::int64_t page = root.getColumn(0).getInt64();
    const std::int64_t pageSize = db.execAndGet("PRAGMA page_size").getInt64();
    sqlite3_db_release_memory(db.getHandle());
    return (page - 1) * pageSize;
  }

  // ---- Checkout, receipts and printing

  // The terminal linked to its cloud shop on the test backend with the
  // backend's token, so a forced sync after a write pushes there.
  static void linkToCloud(VelmorantController& controller) {
    VelmorantControllerState& state = Access::state(controller);
    state.terminalProfile =
        state.terminalProfile.copyWith({.cloudProvisioningStatus = CloudProvisioningStatus::linked,
                                        .deviceSyncToken = TestBackend::kDefaultToken});
    Access::repository(controller).saveTerminalProfile(state.terminalProfile);
    Access::rebuildRuntimeScope(controller, controller.syncContext());
  }

  // The bytes the receipt archive holds for a job ("receipt_<sale id>" and
  // the like); empty when there is none.
  static QByteArray receiptArchive(VelmorantController& controller, const QString& jobName) {
    QFile file(controller.config().resolvedReceiptDirectory() + QStringLiteral("/") +
               receiptArchiveFileName(jobName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  TempDataDir dir;
  TestBackend backend{QHostAddress(QStringLiteral("127.0.0.2"))};
  FixedClock clock{QStringLiteral("2026-03-02T09:15:00.000Z")};
  RecordingProcessRunner runner;
};

}  // namespace testing
}  // namespace velmorant
