#pragma once

// The private state of VelmorantController, shared by its area files. Only
// the controller's own sources (and its test fixture) include this header.

#include "services/app_config.h"
#include "services/startup_backup_service.h"
#include "auth/pin_auth_service.h"
#include "auth/terminal_pin_lock.h"
#include "core_domain/identity/store_profile.h"
#include "core_domain/identity/terminal_profile.h"
#include "core_domain/settings/system_settings.h"
#include "core_domain/staff/session_record.h"
#include "core_domain/staff/user_account.h"
#include "core_domain/support/support_bundle_intake_record.h"
#include "core_domain/sync/sync_context.h"
#include "core_domain/utc_date_time.h"
#include "data_local/backup/backup_restore.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/support/support_bundle_check.h"
#include "data_remote/http_cloud_shop_recovery_port.h"
#include "data_remote/http_tenant_provisioning_backend.h"
#include "hardware/process_runner.h"
#include "hardware/receipt/network_receipt_transport.h"
#include "hardware/receipt/receipt_printer.h"
#include "inventory/inventory_service.h"
#include "providers/barcode_input_stream.h"
#include "reports/sales_report_service.h"
#include "sales/cart.h"
#include "sales/cashier_sell_flow_cue.h"
#include "sales/checkout_service.h"
#include "settings/system_settings_json_service.h"
#include "sync_engine/offline_first_identity_service.h"
#include "sync_engine/queue_reconciliation_report.h"
#include "sync_engine/queue_recovery_checklist.h"
#include "sync_engine/queue_recovery_guidance.h"
#include "sync_engine/queue_support_handoff.h"
#include "sync_engine/queue_support_intake.h"
#include "sync_engine/sync_coordinator.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace velmorant {

struct VelmorantControllerState {
  // ---- Construction, lifetime and status

  AppConfig config;
  ProcessRunner* processRunner = nullptr;
  // The platform's runner when the controller made its own.
  std::unique_ptr<ProcessRunner> ownedProcessRunner;
  // The one connection to velmorant.db; shared with the sync coordinators
  // (a running push keeps it alive), closed by dispose().
  std::shared_ptr<SqliteLocalStore> store;
  std::unique_ptr<BarcodeInputStream> barcodeInput;
  std::unique_ptr<BackendTenantProvisioningPort> tenantProvisioningPort;
  std::unique_ptr<HttpCloudShopRecoveryPort> cloudShopRecoveryPort;
  std::unique_ptr<PosRepository> repository;
  std::unique_ptr<OfflineFirstIdentityService> identityService;
  std::unique_ptr<InventoryService> inventory;
  // Rebuilt whenever the staff list changes (refreshAuthService).
  std::unique_ptr<PinAuthService> authService;
  bool disposed = false;

  // Stateless services, one shared instance each.
  SalesReportService salesReports;
  SystemSettingsJsonService settingsJson;
  QueueReconciliationService queueReconciliation;
  QueueRecoveryGuidanceService queueRecoveryGuidance;
  QueueRecoveryChecklistService queueRecoveryChecklist;
  QueueSupportHandoffService queueSupportHandoff;
  QueueSupportIntakeService queueSupportIntake;

  // Terminal state (the start values are the ones a fresh controller shows).
  std::optional<UserAccount> currentUser;
  std::optional<SessionRecord> activeSession;
  Cart cart;
  std::optional<QString> selectedCustomerId;
  QString statusMessage = QStringLiteral("Ready");
  CashierSellFlowCue sellFlowCue = CashierSellFlowCue::ready();
  // The cue of a sale the disk failed while it was being saved: until the
  // restart, the counter says so again instead of selling.
  std::optional<CashierSellFlowCue> saleOutcomeUnknown;
  bool busy = false;
  std::optional<QString> lastBackupPath;
  std::optional<UtcDateTime> lastProtectionAt;
  std::optional<QString> lastSetupPackExportPath;
  std::optional<QString> lastSetupPackImportPath;
  // The backup made before the last join that replaced the shop.
  std::optional<QString> backupBeforeLastJoin;
  bool stockAlertsEnabled = true;
  int expiryWarningDays = 30;

  // ---- Local identity, guards and audit

  // Generated at first use when the configured ids are placeholders.
  std::optional<QString> offlineFirstTenantId;
  std::optional<QString> offlineFirstStoreId;
  std::optional<QString> offlineFirstBranchId;
  std::optional<QString> offlineFirstDeviceId;
  // Keeps audit times strictly increasing.
  std::optional<UtcDateTime> lastAuditAt;

  // ---- Profiles and settings

  StoreProfile storeProfile;
  TerminalProfile terminalProfile;
  SystemSettings systemSettings;
  // Whether the tax and the payment settings of `scope` are still the
  // defaults a join loaded there, as the audit log answered last
  // (joinDefaultSettingsLeft): asked again for another scope and after a
  // settings save.
  struct JoinDefaultSettingsLeft {
    SyncContext scope;
    bool tax = false;
    bool payments = false;
  };
  std::optional<JoinDefaultSettingsLeft> joinDefaultSettingsLeft;
  // The Windows printer chosen for receipts (from the settings).
  std::optional<QString> receiptPrinterName;
  // The Windows printer the cashier chose (setReceiptPrinterName, or the
  // preference file at start); while set it is the printer receipts go to
  // and the one the screens name, whatever the settings hold.
  std::optional<QString> chosenReceiptPrinterName;

  // ---- Sync runtime scope (rebuilt as one unit)

  SyncContext syncContext;
  std::shared_ptr<SyncCoordinator> syncCoordinator;

  // ---- Sign-in, staff, shifts and cart

  // Failed sign-ins in a row on this terminal, whatever the PIN. Unlike the
  // PIN service's counts it outlives every rebuild of that service.
  TerminalPinLock terminalPinLock;
  // The accounts (id and digest) whose uncheckable PIN digest the crash log
  // has named since the start, so a sign-in names each only once.
  std::set<std::pair<QString, QString>> reportedUncheckablePins;

  // ---- Backups, sync runs and queue views

  // The last backup run's outcome (lastBackupPath and lastProtectionAt above
  // go with it).
  std::optional<OperationalBackupResult> lastBackupResult;
  // After a restore, the backup file the shop held now was restored from:
  // its last copy until a backup run makes one.
  std::optional<QString> restoredFromCopy;
  // The copy made before a restore or a join replaced the computer's shop,
  // named as the shop that left's until a backup run makes a copy.
  std::optional<QString> copyOfShopThatLeft;
  // A background sync run is under way; independent of busy.
  bool periodicSyncRunning = false;
  // When a background run last passed its throttle.
  std::optional<UtcDateTime> lastPeriodicSyncAttemptAt;
  // The newest support bundle re-inspected at start, and its intake record.
  std::optional<SupportBundleInspection> lastSupportBundleInspection;
  std::optional<SupportBundleIntakeRecord> lastSupportBundleIntakeRecord;
  // When set, the sync runs call this instead of provisionCloudTenantNow:
  // tests stand in their own cloud link here.
  std::function<QCoro::Task<bool>(bool force)> cloudProvisioning;

  // ---- Gold operations, reads and views

  // ---- Checkout, receipts and printing

  // Rebuilt with every runtime scope, over the coordinator of that scope.
  std::unique_ptr<CheckoutService> checkoutService;
  // The printer built from the configuration at start, kept for the
  // controller's life; prints go to it unless the settings name a network
  // printer.
  std::shared_ptr<ReceiptPrinter> receiptPrinter;
  // How long a network printer may take to accept a connection (and each
  // later write); tests shorten it.
  std::chrono::milliseconds networkPrinterTimeout = NetworkReceiptTransport::kDefaultConnectTimeout;

  // ---- Catalogue, stock and reports

  // ---- Onboarding, cloud provisioning and setup packs

  // ---- Restoring a backup file

  // The checked private copy of the last restore question, until it is
  // restored or dropped.
  std::unique_ptr<StagedBackupRestore> stagedRestore;
  // How the restore questions learn the disk's free space (tests stand in
  // a disk without room here); the store layer's own reader when empty.
  FreeSpaceReader restoreFreeSpace;
  // What a shop file that has not run here yet was, for its adoption: given
  // by a restore, read by the start's checks of a file put in place by
  // hand, or read at the opening from a file of an earlier version in the
  // live form.
  struct RestoredFile {
    QString source{};  // "restore" or "placedByHand"
    QString fileName{};
    QString sha256{};
    std::int64_t fileSizeBytes = 0;
    bool checkedAgainstManifest = false;
    std::optional<UtcDateTime> exportedAt{};
    std::int64_t schemaVersionFound = 0;
    bool upgraded = false;
    // Who restored it, and the copy made first of the file it replaced.
    std::optional<UserAccount> restoredBy{};
    std::optional<QString> previousFileBackup{};

    // The source of a shop's file found in place of the database.
    static inline const QString kPlacedByHand = QStringLiteral("placedByHand");
    // A shop's file found in place of the database, as it is now (its
    // digest read from the disk; throws StateError when it cannot be read).
    static RestoredFile placedByHand(const QString& path);
  };
  // A restore put its copy in place and the shop could not be opened over
  // it: the status line that says so (naming the backup and the copy made
  // first of the shop it replaced) and asks for the restart, kept in place
  // of the disk's refusal until then.
  std::optional<QString> restoreReopeningFailure;
  // Whether a restore still waits for its first sign-in (the audit log's
  // answer, kept until it can change).
  mutable std::optional<std::optional<std::int64_t>> restoreAwaitingFirstSignIn;
  // What the start's opening found that the shop is told before it goes
  // on: a copy put in place by hand that became its shop (and where the
  // log files beside it were kept), or its own file opened without the
  // file beside that marks it. The words follow once the shop is open.
  struct StartFinding {
    bool placedCopy = false;
    std::optional<QString> replacedLogsKeptIn{};
  };
  std::optional<StartFinding> startFinding;
  std::optional<QString> startNotice;

  // ---- Recovery

  // The owner's or admin's cloud sign-in of a recovery in progress: the
  // session, the password (in memory only, for the device's own sign-in
  // after its registration) and the account's recoverable branches. A failed
  // sign-in forgets all three; a recovery forgets the session and password.
  std::optional<CloudShopRecoverySession> cloudRecoverySession;
  std::optional<QString> cloudRecoveryPassword;
  std::vector<CloudShopRecoveryOption> cloudRecoveryOptions;
  // When set, a recovery registers the device and downloads the baseline
  // through this instead of the recovery port: tests stand in their own
  // cloud answer here.
  std::function<QCoro::Task<CloudShopRecoveryApplyResult>(
      QString deviceLabel, QString newLocalDeviceId, CloudShopRecoveryOption option,
      QString password, CloudShopRecoverySession session)>
      cloudRecoveryDownload;
};

}  // namespace velmorant
