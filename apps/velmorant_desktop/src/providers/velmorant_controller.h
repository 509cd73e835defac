#pragma once

#include "services/app_config.h"
#include "services/startup_backup_service.h"
#include "auth/pin_auth_attempt_status.h"
#include "core_domain/catalog/category.h"
#include "core_domain/catalog/product.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/catalog/unit_type.h"
#include "core_domain/errors.h"
#include "core_domain/identity/store_profile.h"
#include "core_domain/identity/terminal_profile.h"
#include "core_domain/json_map_fwd.h"
#include "core_domain/sales/customer.h"
#include "core_domain/sales/payment_method.h"
#include "core_domain/sales/sale.h"
#include "core_domain/settings/discount_rule.h"
#include "core_domain/settings/system_settings.h"
#include "core_domain/staff/cash_movement.h"
#include "core_domain/staff/session_record.h"
#include "core_domain/staff/staff_permission.h"
#include "core_domain/staff/user_account.h"
#include "core_domain/support/support_bundle_intake_record.h"
#include "core_domain/sync/resolved_sync_task_record.h"
#include "core_domain/sync/sync_context.h"
#include "core_domain/sync/sync_task.h"
#include "core_domain/sync/synced_sync_task_record.h"
#include "core_domain/utc_date_time.h"
#include "data_local/gold/gold_local_records_fwd.h"
#include "data_local/store/store_scope_filter.h"
#include "providers/gold/gold_operation_forms.h"
#include "providers/held_sync_change_list.h"
#include "reports/sales_report_service.h"
#include "sales/cart.h"
#include "sales/cashier_sell_flow_cue.h"
#include "sales/receipt_text.h"
#include "sales/sale_amounts.h"
#include "settings/velmorant_printer_settings_map_document.h"
#include "sync_engine/queue_reconciliation_report.h"
#include "sync_engine/queue_recovery_guidance.h"
#include "sync_engine/sync_overview.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmorant {

// The controller's refusal of an action the signed-in operator may not take
// (audited as "access.denied" before it is thrown). It reads as any refused
// state; a page that asks for something locked tells it by this type and
// shows its locked state.
class AccessDeniedError : public StateError {
 public:
  using StateError::StateError;
};

class BarcodeInputStream;
class ProcessRunner;
class PinSignInRule;
class PosRepository;
class SqliteLocalStore;
class StagedBackupRestore;
class ReceiptPrinter;
class SyncCoordinator;
struct AuditEvent;
struct SyncQueueStateCounts;
struct CloudShopRecoveryOption;
struct DeviceSetupPack;
struct LocalOnboardingCompletion;
struct OfflineFirstIdentityResult;
struct PlacedRestore;
struct PreparedMutableSyncMutation;
struct QueueSupportIntakePacket;
struct SupportBundleInspection;
struct VelmorantControllerState;
enum class SyncOperation;
// Gold operations, reads and views
class GoldDailyBusinessReportReadModel;
class GoldPermissionDecision;
class GoldReceiptReprintFromHistoryReadModel;
class GoldSellingTransactionDraft;
class VelmorantCapitalCashExpenseReport;
class VelmorantCapitalMovementSnapshot;
class VelmorantCashCapitalSummarySnapshot;
class VelmorantCustomerSupplierBalancesReport;
class VelmorantCustomerWorkflowSnapshot;
class VelmorantDailyBuyingSellingBusinessReport;
class VelmorantDashboardExposureSnapshot;
class VelmorantDashboardProtectionSnapshot;
class VelmorantDashboardTodayTotalsSnapshot;
class VelmorantExpenseCapitalAuditPermissionSnapshot;
class VelmorantExpenseEntryCategorySnapshot;
class VelmorantGoldStockInventoryProfitReport;
struct GoldTradeDayReports;
struct GoldExpenseCapitalReads;
struct GoldMoneyRowCounts;
class VelmorantPermissionValidationSnapshot;
class VelmorantSellingConstraintCheck;
class VelmorantSellingConstraintSnapshot;
class VelmorantSupplierWorkflowSnapshot;
enum class GoldProtectedOperation;
struct GoldLedgerScope;
struct GoldPartyAccountSummary;
struct GoldPostTransactionReceiptReadModel;
struct GoldTransactionCorrectionReversalCommand;
struct GoldTransactionCorrectionReversalReadModel;
struct GoldTransactionHistoryDetailReadModel;
struct GoldTransactionHistoryEntry;
struct GoldTransactionHistoryPage;

// The editable business fields of the store profile. Each is trimmed; a
// blank one clears the stored value (the name may not be blank).
struct StoreProfileInput {
  QString name{};
  QString phone{};
  QString email{};
  QString address{};
  QString mobileMoneyNumber{};
  QString receiptFooter{};
  QString taxDisplayName{};
  QString taxRegistrationNumber{};
};

// How a busy-guarded operation ended.
enum class BusyOperationOutcome {
  refusedWhileBusy,  // another long operation was running: nothing happened
  succeeded,
  failed,  // the failure text is the status message
};

// The application model of the terminal. It owns the configuration, the
// database, every service, the sync coordinator and the cloud clients, holds
// the state of the running terminal (profiles, settings, signed-in operator,
// cash session, cart, status line, busy flag) and carries every operation the
// pages start. Pages read its getters and call its operations; after every
// change it emits changed(), and the shell rebuilds from it as a whole.
//
// Operations come in two shapes:
// - busy-guarded (long work: checkout, sync runs, backups, onboarding,
//   catalogue writes, the store profile save, ...): a coroutine that does
//   nothing while another one runs; otherwise it sets busy, notifies, runs,
//   and on every path ends with the status message set to its success text
//   or "<label> failed: <error>", busy cleared and a last notification. Its
//   errors never reach the caller.
// - plain (settings changes, sign-in, gold writes, queries): synchronous; an
//   error reaches the calling page, and success sets the status message
//   where the operation says so and notifies.
//
// Construction builds everything synchronously on the UI thread; it starts
// no timer and sends nothing over the network. The implementation is split
// by area into velmorant_controller_<area>.cpp over one private state
// (velmorant_controller_state.h).
class VelmorantController : public QObject {
  Q_OBJECT

 public:
  // ---- Construction, lifetime and status (velmorant_controller_lifetime.cpp)

  // The process configuration (AppConfig::current()) and the platform's
  // process runner.
  explicit VelmorantController(QObject* parent = nullptr);
  // The given configuration and runner; the runner must outlive the controller.
  VelmorantController(AppConfig config, ProcessRunner& processRunner, QObject* parent = nullptr);
  ~VelmorantController() override;
  VelmorantController(const VelmorantController&) = delete;
  VelmorantController& operator=(const VelmorantController&) = delete;

  // Closes the barcode stream, then the database, then stops notifying. A
  // second call does nothing; no operation may be called afterwards.
  void dispose();
  bool isDisposed() const;

  const AppConfig& config() const;
  ProcessRunner& processRunner() const;
  BarcodeInputStream& barcodeInput() const;
  QString databasePath() const;
  QString environmentLabel() const;
  QString tenantOperatingModeLabel() const;

  // The one-line outcome of the last operation ("Ready" at start).
  const QString& statusMessage() const;
  // What the start found that the shop is told before anybody signs in: a
  // copy put in place of the database by hand that became its shop (who can
  // sign in to it now, and where the log files of the file it replaced are
  // kept), told at every start until its first sign-in, or its own file
  // opened without the file beside it that marks it (and who can sign in,
  // or make the first sign-in of a shop restored here). None for an
  // ordinary start.
  const std::optional<QString>& startNotice() const;
  // A long operation is running.
  bool busy() const;
  const std::optional<UserAccount>& currentUser() const;
  const std::optional<SessionRecord>& activeSession() const;
  const Cart& cart() const;
  const CashierSellFlowCue& sellFlowCue() const;
  const std::optional<QString>& lastBackupPath() const;
  const std::optional<UtcDateTime>& lastProtectionAt() const;
  const std::optional<QString>& lastSetupPackExportPath() const;
  const std::optional<QString>& lastSetupPackImportPath() const;
  // The copy of this computer's file made before the last join that took
  // its shop off the screens (the copy that join's message names), since
  // the program started; none when no join has replaced a shop
  // (velmorant_controller_join_backup.cpp).
  const std::optional<QString>& backupBeforeLastJoin() const;
  // The last copy of the shop this computer holds, as Backup & sync names
  // it: the copy the last backup run made; after a restore, until a backup
  // run makes a copy, the backup file the shop was restored from; none after
  // a join of another shop until its first backup. A copy made of the shop
  // a restore or a join replaced is never this shop's
  // (velmorant_controller_join_backup.cpp).
  std::optional<QString> lastCopyOfHeldShop() const;
  // The copy of this computer's former shop made before a join or a restore
  // replaced it, until a backup run makes a copy of the shop held now.
  const std::optional<QString>& copyOfShopThatLeft() const;
  bool stockAlertsEnabled() const;
  int expiryWarningDays() const;

  // ---- Shop identity and scope (velmorant_controller_profiles.cpp)

  const StoreProfile& storeProfile() const;
  const TerminalProfile& terminalProfile() const;
  // The running scope: every read and write of the controller uses it.
  const SyncContext& syncContext() const;
  // The accounts of the scope's tenant, store and device by display name,
  // each user id once however many rows hold it: the account the sign-in
  // reads (staffAccountOf).
  std::vector<UserAccount> staffUsers() const;

  // ---- Guards and permissions (velmorant_controller_guards.cpp)

  // An operator is signed in, active, and holds the permission.
  bool hasPermission(StaffPermission permission) const;
  bool canManageUsers() const;
  bool canManageSettings() const;
  bool canManageShifts() const;

  // ---- Store profile and settings (velmorant_controller_settings.cpp)
  // Each update needs the settings permission, is stored with its own sync
  // task, audited, and ends with "System settings saved".

  const SystemSettings& systemSettings() const;
  // The enabled methods sorted by name (bankTransfer, card, cash, ...).
  std::vector<PaymentMethod> enabledPaymentMethods() const;
  QString defaultPaymentMethodLabel() const;
  // "Disabled", or "Enabled: <host or local network>:<port or 0>".
  QString lanReadinessLabel() const;
  // What this computer still lacks of the shop it works for, as the
  // settings page names it; nothing when all is set.
  struct ShopSetupGaps {
    // The contact details not filled in ("phone", "address", "tax number",
    // "mobile money number"), named while the shop has no phone of its own:
    // a join keeps none of another shop's, and the starter shop's invented
    // numbers count as none.
    QStringList contactDetails;
    // A join gave this computer the default settings (the link file carries
    // none) and the shop's tax, or its payment methods, have not been saved
    // on this computer since.
    bool taxSettings = false;
    bool paymentSettings = false;

    bool any() const { return !contactDetails.isEmpty() || taxSettings || paymentSettings; }
  };
  ShopSetupGaps shopSetupGaps();
  std::int64_t autoBackupIntervalMinutes() const;

  // Host and port are kept only while LAN sync is on.
  void updateLanSettings(bool enabled, const std::optional<QString>& host,
                         std::optional<std::int64_t> port);
  void updateLanguageTheme(const QString& languageCode, const QString& themeMode);
  void updateDiscountRules(const std::vector<DiscountRule>& rules);
  void updateDiscountTaxSettings(double discountRate, double taxRate);
  void updatePaymentMethodOrder(const std::vector<PaymentMethod>& order);
  // A blank label restores "Other".
  void updateCustomPaymentMethodLabel(const QString& label);
  // Enables the method and makes it the default.
  void updateDefaultPaymentMethod(PaymentMethod method);
  // The last enabled method stays enabled; a disabled default moves to the
  // first method still enabled.
  void updatePaymentMethodEnabled(PaymentMethod method, bool enabled);
  void updateBackupSettings(bool enabled);
  // Keeps the tax and payment settings this computer has as the shop's: a
  // save of them as they stand, which a joined computer's shopSetupGaps
  // counts as their being set here (the "Keep these" of the settings page's
  // notice).
  void keepTaxAndPaymentSettings();
  // Lays a settings document over the current settings; a document that
  // cannot be read fails before anything is stored.
  void importSystemSettingsJson(const QString& jsonText);
  // The settings as a document; audited, needs no permission, leaves the
  // status message as it is.
  QString exportSystemSettingsJson();

  // Busy-guarded ("Store profile save"): true when the profile was saved.
  // Until the terminal is linked to its cloud shop, a stored owner e-mail may
  // not be cleared and a new one must be well formed. The owner/admin e-mail
  // is the shop's web admin login: only the shop's keeper (ShopKeeping)
  // changes it, anyone else is refused (audited as access.denied).
  QCoro::Task<bool> saveStoreProfile(StoreProfileInput input);

  // ---- Sync runtime scope (velmorant_controller_runtime_scope.cpp)

  // A sync token that has not expired and a backend that is not this computer.
  bool onlineSyncConfigured() const;

  // ---- Sign-in, staff, shifts and cart
  // (PIN sign-in and logout, staff accounts, shifts and cash movements, the
  // counter's cart, scans and retail customers.)

  // PIN sign-in (velmorant_controller_signin.cpp). Plain operations: every
  // outcome is the status message, and none throws for a bad PIN.

  // Signs an operator in by PIN alone and opens (or resumes) the operator's
  // shift. Refused, with its reason as the status message: a PIN that is
  // not four digits, a PIN that two active operators share, a PIN or
  // terminal that is locked after too many failures, and a PIN nobody has.
  bool authenticateByPin(const QString& pin);
  // Whether a sign-in with this PIN may be tried now: the stricter of the
  // PIN's own lock and this terminal's lock, so the sign-in screen can show
  // the time left before a submit.
  PinAuthAttemptStatus authStatusForPin(const QString& pin);
  // More than one active operator of this terminal's scope has the PIN.
  bool hasAmbiguousActivePin(const QString& pin) const;
  // An active operator of this terminal's scope other than `exceptUserId`
  // (and, with `ignoreSeedUsers`, other than the demonstration accounts)
  // has the PIN. False for a PIN that is not four digits.
  bool isPinAlreadyAssigned(const QString& pin,
                            const std::optional<QString>& exceptUserId = std::nullopt,
                            bool ignoreSeedUsers = false) const;
  // The active ones of staffUsers().
  std::vector<UserAccount> availableUsers() const;
  // The account's stored PIN digest is never checked (it names more memory
  // or passes than one PIN check may take, or cannot be read): no PIN opens
  // it until it is given a new one, and the staff page says so.
  bool needsNewPin(const UserAccount& user) const;
  // Which accounts a PIN opens on this terminal, for the sign-in screen.
  QString tenantLoginScopeLabel() const;
  // Forgets the operator and the shift (which stays open) and empties the cart.
  void logout();

  // Staff accounts (velmorant_controller_staff.cpp).

  // One account as the staff page edits it. A blank `pin` keeps the
  // account's PIN; without `userId` (or with one nobody has) a new account
  // is made; without `permissions` the role's defaults apply.
  struct StaffMemberInput {
    std::optional<QString> userId{};
    QString username{};
    QString displayName{};
    UserRole role = UserRole::cashier;
    bool isActive = true;
    std::optional<StaffPermissionSet> permissions{};
    std::optional<QString> pin{};
  };
  // Busy-guarded ("Staff save"; needs User management): true when saved.
  // The PIN is stored only as a digest; the account is queued for sync.
  QCoro::Task<bool> saveStaffMember(StaffMemberInput input);

  // Shifts and cash (velmorant_controller_shifts.cpp).

  // Busy-guarded ("Shift open"; needs Shift management). Opens the
  // operator's shift with its float, or changes the float (and, when given,
  // the notes) of the one already open. A negative float counts as 0.
  QCoro::Task<bool> openShift(double openingCash, std::optional<QString> notes = std::nullopt);
  // Busy-guarded ("Shift close"): closes the operator's shift (opening one
  // first when none is open) with the cash counted and the cash expected.
  QCoro::Task<bool> closeSession(double closingCash, std::optional<QString> notes = std::nullopt);
  // Busy-guarded ("Cash movement"): money put into or taken out of the
  // drawer in the operator's shift; the amount must be above zero.
  QCoro::Task<bool> recordCashMovement(CashMovementType type, double amount,
                                       std::optional<QString> reason = std::nullopt,
                                       std::optional<QString> notes = std::nullopt);
  // The float, the cash payments of the shift's sales (refunds included)
  // and its signed cash movements.
  double expectedCashForSession(const SessionRecord& session) const;
  // The signed amounts of the shift's movements: pay-ins and drawer
  // corrections add, pay-outs and expenses take away.
  double cashMovementTotalForSession(const QString& sessionId) const;
  std::vector<CashMovement> cashMovementsForSession(const QString& sessionId) const;
  // The shifts of this terminal (every branch), newest opening first.
  std::vector<SessionRecord> sessions() const;
  // The movements of this terminal's scope, newest first.
  std::vector<CashMovement> cashMovements() const;
  // The shift report copied from the staff page: a header line, then one
  // line per shift in the order of sessions(). Cells are quoted only when
  // needed; an id or note a spreadsheet would run as a formula gets a
  // leading "'".
  QString buildShiftCsv() const;

  // The counter's cart and scans (velmorant_controller_cart.cpp). Each
  // publishes its cue and status message and notifies; none throws for a
  // refused item.

  // A scanned code, looked up by barcode or SKU.
  void handleBarcode(const QString& code);
  // One more of the product, when it can still be sold.
  void addToCart(const Product& product);
  void removeCartLine(const QString& productId);
  void incrementCartLine(const QString& productId);
  void decrementCartLine(const QString& productId);
  // Held within 0 (which removes the line) and what may be sold of it.
  void updateCartLineQuantity(const QString& productId, std::int64_t quantity);
  void clearCart();
  // An unlisted item sold as a service at `price`; a quantity not above 0
  // adds one. Throws a StateError for a blank name or a price not above 0.
  Product addQuickSaleItem(const QString& name, const std::optional<QString>& note,
                           std::int64_t quantity, double price);

  // Retail customers (velmorant_controller_customers.cpp).

  // The customers of this terminal's scope by name, ignoring case.
  std::vector<Customer> customers() const;
  // Name, phone or e-mail containing the query (at most 20); an empty query
  // gives the first 10 customers.
  std::vector<Customer> findCustomers(const QString& query) const;
  // Attaches a customer to the current sale, or (none) detaches it.
  void selectCustomer(const std::optional<Customer>& customer);
  // The attached customer as stored now; none when it no longer exists.
  std::optional<Customer> selectedCustomer() const;
  // Always a new customer (the same name twice makes two), queued for sync.
  // Throws a StateError for a blank name; nothing is stored then.
  Customer upsertCustomer(const QString& name, const std::optional<QString>& phone = std::nullopt,
                          const std::optional<QString>& email = std::nullopt,
                          const std::optional<QString>& address = std::nullopt,
                          const std::optional<QString>& notes = std::nullopt);
  // The customer's entries of salesHistoryLedger(): sales carrying its id,
  // and sales without a customer id whose customer name is its name.
  std::vector<Sale> purchaseHistoryForCustomer(const Customer& customer) const;

  // Sale read-outs (velmorant_controller_sales_reads.cpp).

  // Every sale of the scope, newest first.
  std::vector<Sale> sales() const;
  // The completed and refunded sales, newest first.
  std::vector<Sale> salesHistoryLedger() const;
  std::optional<Sale> latestSale() const;
  // Any branch of this terminal's tenant, store and device.
  std::optional<Sale> saleById(const QString& id) const;

  // ---- Backups, sync runs and queue views
  // (start-up, scheduled and manual backups; periodic and manual sync runs,
  // sync settings; readiness labels, queue views and support bundle intake.)

  // Backups (velmorant_controller_backups.cpp). Each run copies the database,
  // verified and with its manifest, to a removable drive when one is plugged
  // in and to the Documents backup folder.

  // The run the shell makes once the controller is built (and onboarding
  // after it ends): never fails, always notifies.
  void runStartupBackups();
  // The shell's scheduled run: nothing while automatic backup is off or a
  // long operation runs; the status message is left as it is.
  QCoro::Task<std::optional<OperationalBackupResult>> runPeriodicAutoBackup();
  // The protection page's "Back up now" (busy-guarded "Backup protection";
  // needs the Backup permission, action "Manual backup": a refusal is
  // audited and writes no copy).
  QCoro::Task<> runOperationalProtectionBackupNow();

  const std::optional<OperationalBackupResult>& lastBackupResult() const;
  // The configuration's backups folder and Documents backup folder.
  QString backupDirectory() const;
  QString documentsBackupDirectory() const;
  // "Not yet", "just now", "5m ago", "2h ago", "3d ago".
  QString lastProtectionTimeLabel() const;
  bool pendriveDetected() const;
  QString backupReadinessSummary() const;
  // "OK", "Failed", "No drive" or "Not checked".
  QString pendriveProtectionStatusLabel() const;

  // Sync runs and settings (velmorant_controller_sync.cpp).

  // The shell's background protection, every 60 s: throttled to the sync
  // interval (24 h while automatic sync is off) unless forced. Repairs the
  // queue and pushes it; never fails. A run while another is under way
  // returns at once.
  QCoro::Task<> runPeriodicSyncProtection(bool force = false);
  // The protection page's "sync now": fetches the cloud link or a fresh
  // token when needed, then retrySync.
  QCoro::Task<> retrySyncProtectionNow();
  // Busy-guarded: repairs the queue, pushes it and reports the outcome.
  QCoro::Task<> retrySync();
  // Needs the settings permission.
  void updateSyncSettings(bool autoSyncEnabled, std::int64_t syncIntervalMinutes,
                          std::int64_t autoBackupIntervalMinutes);
  std::int64_t syncIntervalMinutes() const;
  bool autoSyncEnabled() const;

  // Queue views and readiness (velmorant_controller_queue_views.cpp); each
  // call reads the store again.

  // The live tasks of the scope in queue order, and those failed or held for
  // manager review.
  std::vector<SyncTask> syncTasks() const;
  std::vector<SyncTask> failedSyncTasks() const;
  std::vector<SyncTask> reviewRequiredSyncTasks() const;
  // The archives of the scope, newest first.
  std::vector<ResolvedSyncTaskRecord> resolvedSyncTasks() const;
  std::vector<SyncedSyncTaskRecord> syncedTasks() const;
  SyncOverview syncOverview() const;
  bool onlineSyncReadyOutOfBox() const;
  QString onlineSyncReadinessSummary() const;
  // "Connection setup refreshing", "Ready" or "Saved here".
  QString onlineSyncReadinessLabel() const;
  // "Saved here", "Connection setup refreshing", "Needs review", "Waiting"
  // or "Protected".
  QString onlineSyncProtectionStatusLabel() const;
  QueueReconciliationReport queueReconciliationReport() const;
  QueueRecoveryGuidance queueRecoveryGuidance() const;
  // The support bundles taken in for this tenant, store and device, newest
  // inspected first.
  std::vector<SupportBundleIntakeRecord> supportBundleIntakeRecords() const;

  // Held changes (velmorant_controller_held_changes.cpp): the queued changes
  // held for a manager's review and not adopted yet, those a restored backup
  // brought from the computer it was made on among them. Nothing sends them
  // until an owner, admin or manager adopts them here; they are then sent
  // from this computer, under its device, with their idempotency keys, so a
  // change the cloud already has is not applied twice.

  // One thing the shop did whose queued changes are held, as the review
  // lists it (providers/held_sync_change_list.h).
  using HeldSyncChange = velmorant::HeldSyncChange;
  // The held changes of the scope, one for each thing the shop did (a gold
  // write's side tasks and a sale's receipts with it), in the order they
  // were made, every name read: for a short list.
  std::vector<HeldSyncChange> heldSyncChanges() const;
  // The same list read in steps, its names read as they are shown: what the
  // review shows. It reads the store the controller holds when it reads.
  std::unique_ptr<HeldSyncChangeList> heldSyncChangeList() const;
  // The number of held queued changes (tasks: a thing the shop did may have
  // queued several), counted without reading them.
  std::int64_t heldSyncChangeCount() const;
  // Whether the signed-in person may adopt them: an owner, admin or manager.
  bool mayAdoptHeldSyncChanges() const;
  // "Adopt held changes" (busy-guarded): every held change adopted by the
  // signed-in person and made this computer's, in one transaction with the
  // audit event "sync_queue.held_changes_adopted"; then one sync run at
  // once. A change of an account that differs from the account this shop
  // holds, or that gives more than the person's role may give, stays held
  // (HeldAccountChangeCheck); the event and the status message say which
  // and why. Anyone but an owner, admin or manager is refused, and the
  // refusal audited as access.denied. True when changes were adopted; the
  // status message tells how it went.
  QCoro::Task<bool> adoptHeldSyncChanges();

  // ---- Gold operations, reads and views
  // (gold writes, history, reprint requests, reports, form options, the
  // dashboard and workflow snapshots, previews and the selling check.)
  //
  // Gold writes (velmorant_controller_gold_writes.cpp) are plain operations:
  // synchronous, never busy-guarded, and every refusal reaches the calling
  // screen as the error it is, with nothing stored (but the audit of a
  // refused staff permission) and the status message left as it was. Each
  // needs the Product edit staff permission; the gold permission decision
  // the write carries is the controller's own, built for the signed-in
  // operator with the codes the operation needs (a correction's missing
  // approver is the operator's id followed by ":v4c01-approval", a
  // self-approval the audit shows as such), and is checked once more by the
  // write service before anything is stored. A write stores its record, its
  // audit event and its sync tasks in one transaction, sets its status
  // message and returns the record as stored.
  //
  // Gold reads (velmorant_controller_gold_reads.cpp) read the running scope
  // anew on every call and keep nothing.

  // The figures the gold writes keep beside their rows, from which the
  // history, the party accounts and the whole-ledger reports answer
  // (data_local/gold/gold_ledger_figures.h): whether the shop's file needs
  // them made (adopted, restored or last written by an earlier build; the
  // reads take the plain way meanwhile), and making them, in one
  // transaction, `progress` called with the rows done and the rows in all.
  // The start does this once, before the first screen.
  bool goldLedgerFiguresNeedRebuild() const;
  void rebuildGoldLedgerFigures(
      const std::function<void(std::int64_t done, std::int64_t total)>& progress);

  // Buys: the customer code, the customer name and the receipt reference
  // are required, in that order, and the reference may not be one a buy of
  // the scope already holds (reversed buys included); "Buying saved: ...".
  GoldBuyingTransactionLocalRecord recordGoldBuyingTransaction(
      const GoldBuyingTransactionForm& form);
  // Sales: supplier code, supplier name and date are required; a sale the
  // stock and capital check blocks fails with its reasons.
  GoldSellingTransactionLocalRecord recordGoldSellingTransaction(
      const GoldSellingTransactionForm& form);
  // Payments and debits: party code, party name and date are required.
  GoldAccountMovementLocalRecord recordGoldAccountMovement(const GoldAccountMovementForm& form);
  // Expenses: category, note and date are required.
  GoldExpenseLocalRecord recordGoldExpense(const GoldExpenseForm& form);
  // Capital movements: the date is required.
  GoldCapitalMovementLocalRecord recordGoldCapitalMovement(const GoldCapitalMovementForm& form);
  // Customer and supplier masters: a new one, or the one of the form's id
  // edited (keeping its creation time); the code may not belong to another
  // master of the scope in any letter case.
  GoldCustomerLocalRecord upsertGoldCustomerMaster(const GoldCustomerMasterForm& form);
  GoldSupplierLocalRecord upsertGoldSupplierMaster(const GoldSupplierMasterForm& form);
  // A new expense category; its code may not be one a category of the
  // scope already has exactly (codes differing in case are different).
  GoldExpenseCategoryLocalRecord upsertGoldExpenseCategory(const QString& categoryName,
                                                           const QString& legacyCategoryCode);

  // The stock and capital that limit selling now.
  VelmorantSellingConstraintSnapshot goldSellingConstraintSnapshot() const;
  // The check of a prepared sale against them, also as the status message;
  // stores nothing and never throws for a blocked sale.
  VelmorantSellingConstraintCheck validateGoldSellingConstraintsForDraft(
      const GoldSellingTransactionDraft& draft);

  // The scope's gold records, reversed ones included: trades, payments and
  // debits, expenses and capital movements newest created first; categories
  // by name (character codes); customers and suppliers by name ignoring
  // case, then code, terminated ones included.
  std::vector<GoldBuyingTransactionLocalRecord> goldBuyingTransactions() const;
  std::vector<GoldSellingTransactionLocalRecord> goldSellingTransactions() const;
  std::vector<GoldAccountMovementLocalRecord> goldAccountMovements() const;
  std::vector<GoldExpenseLocalRecord> goldExpenses() const;
  // Capital added and withdrawn (openings are capital states only).
  std::vector<GoldCapitalMovementLocalRecord> goldCapitalMovements() const;
  std::vector<GoldExpenseCategoryLocalRecord> goldExpenseCategories() const;
  std::vector<GoldCustomerLocalRecord> goldCustomerMasters() const;
  std::vector<GoldSupplierLocalRecord> goldSupplierMasters() const;
  // The capital state after the latest capital write, or none.
  std::optional<GoldCapitalMovementLocalRecord> latestGoldCapitalState() const;

  // Finds: at most 25 records of the list, in its order, any of whose
  // searched texts contains the trimmed query without regard to case; a
  // blank query gives the first 25. The trades, payments and debits,
  // expenses and capital movements are read newest created first through
  // an index, up to the 25th match only.
  std::vector<GoldBuyingTransactionLocalRecord> findGoldBuyingTransactions(
      const QString& query) const;
  std::vector<GoldSellingTransactionLocalRecord> findGoldSellingTransactions(
      const QString& query) const;
  std::vector<GoldAccountMovementLocalRecord> findGoldAccountMovements(const QString& query) const;
  std::vector<GoldExpenseLocalRecord> findGoldExpenses(const QString& query) const;
  std::vector<GoldCapitalMovementLocalRecord> findGoldCapitalMovements(const QString& query) const;
  // How many records those finds give, without reading the records.
  std::int64_t countGoldAccountMovementFinds(const QString& query) const;
  std::int64_t countGoldExpenseFinds(const QString& query) const;
  std::int64_t countGoldCapitalMovementFinds(const QString& query) const;
  std::vector<GoldExpenseCategoryLocalRecord> findGoldExpenseCategories(const QString& query) const;
  // Parties: the store's party search (at most 50) for a query that is not
  // blank; the first 25 masters for a blank one.
  std::vector<GoldCustomerLocalRecord> findGoldCustomerMasters(const QString& query) const;
  std::vector<GoldSupplierLocalRecord> findGoldSupplierMasters(const QString& query) const;
  // The accounts of those parties, one per party in the list's order, as
  // the balances report has them: the current balance is the balance after
  // the party's latest dated buy or sale, payment or debit (without any,
  // the balance stored on the party, else 0), and the date of that event.
  // What a buy, sale or payment starts from when its party is picked, and
  // what the directory shows. One party is read through the figures the
  // gold writes keep for it; more are read in one pass over their side.
  std::vector<GoldPartyAccountSummary> goldCustomerAccounts(
      const std::vector<GoldCustomerLocalRecord>& customers) const;
  std::vector<GoldPartyAccountSummary> goldSupplierAccounts(
      const std::vector<GoldSupplierLocalRecord>& suppliers) const;

  // The state lines of the gold tabs and the dashboard.
  VelmorantCustomerWorkflowSnapshot buildGoldCustomerWorkflowSnapshot(const QString& query) const;
  VelmorantSupplierWorkflowSnapshot buildGoldSupplierWorkflowSnapshot(const QString& query) const;
  VelmorantCapitalMovementSnapshot buildGoldCapitalMovementSnapshot() const;
  VelmorantExpenseEntryCategorySnapshot buildGoldExpenseEntryCategorySnapshot(
      const QString& query) const;
  VelmorantExpenseCapitalAuditPermissionSnapshot buildGoldExpenseCapitalAuditPermissionSnapshot()
      const;
  // The expense and capital rows of the scope counted as the snapshots
  // above count them: from the figures the gold writes keep, or, when they
  // cannot answer, from every record.
  GoldMoneyRowCounts goldMoneyRowCounts() const;
  // What the expenses and capital tabs show, each read once: the expense
  // part for a given expense search, the capital part for a given capital
  // search.
  GoldExpenseCapitalReads readGoldExpenseCapital(const std::optional<QString>& expenseQuery,
                                                 const std::optional<QString>& capitalQuery) const;
  VelmorantPermissionValidationSnapshot goldPermissionValidationSnapshot() const;
  VelmorantCashCapitalSummarySnapshot goldCashCapitalSummarySnapshot() const;
  VelmorantDashboardTodayTotalsSnapshot goldDashboardTodayTotalsSnapshot() const;
  VelmorantDashboardExposureSnapshot goldDashboardExposureSnapshot() const;
  VelmorantDashboardProtectionSnapshot goldDashboardProtectionSnapshot() const;

  // The receipt and report layouts of the scope, by output contract, then
  // report group.
  std::vector<GoldReceiptReportOutputLocalRecord> goldReceiptReportOutputs() const;

  // The first 75 history entries (reversed ones left out) matching the
  // search text; a blank text matches every entry.
  GoldTransactionHistoryPage buildGoldTransactionHistoryPage(const QString& searchText) const;
  // Whether the command's correction or reversal of the entry is available,
  // and its compensating lines. Writes nothing, leaves the status as it is.
  GoldTransactionCorrectionReversalReadModel buildGoldTransactionCorrectionReversalPath(
      const GoldTransactionCorrectionReversalCommand& command,
      const GoldTransactionHistoryEntry& entry) const;
  // The detail dialog and the receipt preview of a history entry
  // (velmorant_controller_gold_reports.cpp).
  GoldTransactionHistoryDetailReadModel buildGoldTransactionHistoryDetail(
      const GoldTransactionHistoryEntry& entry) const;
  GoldPostTransactionReceiptReadModel buildGoldPostTransactionReceiptDisplay(
      const GoldTransactionHistoryEntry& entry) const;
  // A reprint of the entry's receipt asked for from the history: when the
  // operator's reprint decision allows it and a receipt layout fits the
  // entry, one audit event records the request (keyed by the scope and the
  // entry, so asking twice carries the same key); otherwise nothing is
  // stored. No transaction, stock, cash or sync task is written either way.
  // Sets the status message ("Receipt reprint request recorded for ..." or
  // "Receipt reprint is not available for ...") and notifies.
  GoldReceiptReprintFromHistoryReadModel requestGoldReceiptReprintFromHistory(
      const GoldTransactionHistoryEntry& entry);

  // The gold reports of the running scope, read anew on every call
  // (velmorant_controller_gold_reports.cpp): the three reports of the
  // scope's latest business date, the shop day from the whole scope's
  // summaries, and every customer's and supplier's balance. Each needs the
  // Reports permission ("Gold reports"; an AccessDeniedError otherwise).
  VelmorantGoldStockInventoryProfitReport buildGoldStockInventoryProfitReport();
  VelmorantCapitalCashExpenseReport buildGoldCapitalCashExpenseReport();
  VelmorantDailyBuyingSellingBusinessReport buildGoldDailyBuyingSellingBusinessReport();
  // The stock and the daily buying and selling reports together, the
  // latest trading day's rows read once for both.
  GoldTradeDayReports buildGoldTradeDayReports();
  GoldDailyBusinessReportReadModel buildGoldDailyBusinessReport();
  VelmorantCustomerSupplierBalancesReport buildGoldCustomerSupplierBalancesReport();

  // Choice lists of the gold forms, read anew on every call.
  // Next, current and previous year and the years of the capital movements,
  // newest first.
  QStringList goldBusinessYearOptions() const;
  // The last 13 months ("2026-03" first), then the month labels of the
  // expenses and the capital movements, once each ignoring case.
  QStringList goldBusinessMonthOptions() const;
  // "CASH", "MOMO" (with a mobile money number), "BANK TRANSFER", "CHEQUE",
  // the enabled payment methods and the modes of the stored trades and
  // movements, upper-cased, once each.
  QStringList goldPaymentModeOptions() const;
  // The operator, the active staff (name, then username) and the recorders
  // of the stored expenses, once each ignoring case.
  QStringList goldRecordedByOptions() const;

  // ---- Checkout, receipts and printing
  // (checkout and refunds, receipt texts, printing and the printer choice.)

  // Checkout and refunds (velmorant_controller_checkout.cpp). Both are
  // busy-guarded, print their receipt once stored (a printing fault never
  // undoes the sale) and then push at once.

  // Sells the cart, paid in full by `method` (any method, despite the name).
  // Nothing happens for an empty cart or while busy. A method switched off
  // in the settings, or a cart line holding more than can be sold (cut back
  // first, so the cashier confirms again), stops before anything is stored.
  // Any failure before the sale is stored ends with "Sale not completed.
  // Retry or ask a manager." and leaves the cart as it was.
  QCoro::Task<> completeCashSale(PaymentMethod method,
                                 std::optional<QString> paymentReference = std::nullopt);
  // Refunds a stored sale in full into the refunding operator's open shift
  // (needs the Refund permission). A sale that is missing or already
  // refunded (a refund included) ends with "Refund skipped".
  QCoro::Task<> refundSale(QString saleId);

  // The counter's totals, from the cart and the current settings at each read.
  double currentSaleSubtotal() const;
  double currentSaleDiscountAmount() const;
  double currentSaleTaxAmount() const;
  double currentSaleTotalDue() const;
  // All of them at once, with the tax lines and the sale notes.
  SaleAmounts currentSaleAmounts() const;
  // The discount and tax rates of the settings with the store profile's
  // country and tax name.
  SaleAmountRules saleAmountRules() const;

  // Receipts (velmorant_controller_receipts.cpp).

  // The receipt text of a stored sale as it would print now (shop details,
  // labels and printer of this moment); the refund receipt for a refund
  // given with its original.
  QString renderSaleReceipt(const Sale& sale,
                            const std::optional<Sale>& originalSale = std::nullopt) const;
  // Busy-guarded: prints a stored sale's receipt again (a refund with its
  // original as a refund receipt).
  QCoro::Task<> reprintSaleReceipt(QString saleId);
  // The newest sale of salesHistoryLedger(), when there is one.
  QCoro::Task<> reprintLatestSaleReceipt();
  // Busy-guarded; needs the settings permission, whose refusal the call
  // throws. A sample receipt of the current printer settings goes into the
  // local receipt archive only; no printer is used.
  QCoro::Task<> testReceiptPrinter();

  // The nine printer values of the settings page; texts are trimmed, blank
  // host and printer name are cleared.
  struct ReceiptPrinterSettingsInput {
    bool archiveFallback = true;
    bool cashDrawerKick = false;
    QString codePage = QStringLiteral("CP437");
    QString connectionType = QStringLiteral("usb");
    QString paperWidth = QStringLiteral("80mm");
    std::optional<QString> networkHost{};
    QString printerMode = QStringLiteral("archive");
    std::optional<QString> windowsPrinterName{};
    std::int64_t networkPort = 9100;
  };
  // Needs the settings permission; saved, queued and audited like every
  // settings change.
  void updateReceiptPrinterSettings(const ReceiptPrinterSettingsInput& input);
  // Chooses the Windows printer for receipts from now on and keeps it in
  // the receipts folder for the next start (a blank name forgets it and
  // goes back to the settings); the settings are not changed. Never
  // throws: a failure to keep it is the status message.
  void setReceiptPrinterName(const QString& name);

  // The printer view of the current settings and what the screens show of it.
  VelmorantPrinterSettingsMapDocument velmorantPrinterSettingsMap() const;
  // The chosen printer's name while one is chosen, else the map's label.
  QString receiptPrinterLabel() const;
  // The Windows printer to print to directly: the chosen one while one is
  // chosen, else the settings' (system mode only).
  std::optional<QString> receiptPrinterName() const;
  QString printerSummary() const;

 private:
  // The overview of the live tasks as `counts` counts them (the scope's),
  // for a caller that needs the counts too.
  SyncOverview syncOverviewOf(const SyncQueueStateCounts& counts) const;
  // The scope's queued tasks counted by state, without reading them whole.
  SyncQueueStateCounts syncTaskStateCounts() const;

  // ---- Checkout, receipts and printing (private)

  // Cuts every cart line down to what may be sold of its held product,
  // publishing the stock cue of each line cut; true when any line changed.
  bool clampCartToAvailableStock();
  // What a receipt shows besides the sale, as it stands now.
  SaleReceiptContext receiptContext() const;
  // The printer for the current settings: a network printer (with or
  // without the archive copy) when one is configured, else the start-up one.
  std::shared_ptr<ReceiptPrinter> receiptPrinterForCurrentSettings() const;
  // Prints a sale's receipt and records the attempt (status, cue, audit
  // event, receipt activity task). Never fails: a printing fault is what it
  // records, never a failure of the sale.
  QCoro::Task<> printSaleReceipt(Sale sale, QString successMessage, bool isReprint,
                                 std::optional<Sale> originalSale);
  // Queues one receipt event for the backend, on its own.
  void queueReceiptActivitySync(const QString& eventType, bool isReprint, const Sale& sale,
                                const QString& status,
                                const std::optional<QString>& failureReason = std::nullopt);
  // velmorant_receipt_printer.txt in the receipts folder.
  QString receiptPrinterPreferencePath() const;

 public:
  // ---- Catalogue, stock and reports
  // (products, stock adjustments and alerts, categories and unit types,
  // owner sales reports and their CSV files.)

  // Categories and unit types (velmorant_controller_catalog.cpp). Lists and
  // counts read the store on every call. An id is the typed name made
  // lower-case with "_" between its words (normalizeCategoryId).

  // The scope's stored categories by name, ignoring case; while none is
  // stored, one per category id of the products ("hot_drinks" named "Hot
  // Drinks"), by name.
  std::vector<Category> categories() const;
  // The scope's stored unit types by name, ignoring case; while none is
  // stored, the five built-in ones (unit, kg, liter, meter, service).
  std::vector<UnitType> unitTypes() const;
  // Products filed under exactly this category id.
  std::int64_t productCountForCategory(const QString& categoryId) const;
  // Products whose unit type name has this id.
  std::int64_t productCountForUnitType(const QString& unitTypeId) const;
  // Busy-guarded ("Category save"; needs Product edit), then a forced sync
  // run: true when saved. With an id the category keeps it (a rename);
  // without one the name gives it, and a name whose id exists updates that
  // category.
  QCoro::Task<bool> saveOrUpdateCategory(std::optional<QString> categoryId, QString name);
  // Busy-guarded ("Category delete"): refused while products use it.
  QCoro::Task<bool> deleteCategory(Category category);
  // Busy-guarded ("Unit type save"), as the category save; "service" is
  // never stock-tracked.
  QCoro::Task<bool> saveOrUpdateUnitType(bool isStockTrackedByDefault, QString name,
                                         std::optional<QString> unitTypeId = std::nullopt);
  // Busy-guarded ("Unit type delete"): refused while products use it and for
  // the built-in unit types.
  QCoro::Task<bool> deleteUnitType(UnitType unitType);

  // Products and stock (velmorant_controller_products.cpp).

  // The scope's products, favourites first, then by name.
  std::vector<Product> products() const;
  bool canManageProducts() const;
  bool canAdjustStock() const;
  // The scope's stock movements, newest first.
  std::vector<StockMovement> recentStockMovements() const;

  // A product as the product form gives it.
  struct ProductInput {
    std::optional<QString> productId{};  // none for a new product
    QString name{};
    // Blank: made from the category and the save time (GENE-HEFG8DTS00).
    QString sku{};
    QString category{};  // a category id or its name
    ProductUnitType unitType = ProductUnitType::unit;
    QString unitTypeText{};  // a unit type id or name; blank: unitType's name
    double unitPrice = 0;
    double costPrice = 0;
    std::int64_t stockOnHand = 0;
    std::int64_t restockAlertLevel = 0;
    std::optional<QString> barcode{};
    std::optional<QString> imageUrl{};
    std::optional<QString> posColor{};
    std::optional<UtcDateTime> expiryDate{};
    bool isAvailable = true;
    bool isFavorite = false;
    bool isStockTracked = true;  // a service is never stock-tracked
  };
  // Busy-guarded ("Product save"; needs Product edit), then a forced sync
  // run: true when saved. The category and unit type must exist, amounts
  // may not be negative, and a typed SKU must be free in any letter case.
  // A new product starts with the stock typed. An edit that changes the
  // stock changes it only for a user with Stock adjust, and then writes the
  // movement a "Correction" adjustment would (reference "Product save") in
  // the same batch; without it the stored stock stays and the status says so.
  QCoro::Task<bool> saveOrUpdateProduct(ProductInput input);
  // Busy-guarded ("Stock adjustment"; needs Stock adjust), then a forced sync
  // run: true when stored. Changes the stock of a stock-tracked product by
  // `quantityChange` (not 0, never below zero) with a movement whose type the
  // reason names (movementTypeForAdjustmentReason).
  QCoro::Task<bool> adjustProductStock(QString productId, std::int64_t quantityChange,
                                       QString reason, QString reference);

  // Stock alerts (velmorant_controller_catalog.cpp), each read anew over
  // products() in its order, on the local calendar day.

  // Stock-tracked products whose expiry day is before today.
  std::vector<Product> expiredProducts() const;
  // Not expired, and expiring within expiryWarningDays() days.
  std::vector<Product> expiringProducts() const;
  // Stock-tracked products with no stock left.
  std::vector<Product> outOfStockProducts() const;
  // Stock-tracked products with some stock, at or below their restock level.
  std::vector<Product> lowStockProducts() const;
  // The four alerts above counted over a product list already read (one
  // pass, where each getter reads products() again), with the same rules.
  struct StockAlertCounts {
    std::int64_t lowStock = 0;
    std::int64_t outOfStock = 0;
    std::int64_t expiring = 0;
    std::int64_t expired = 0;
  };
  StockAlertCounts stockAlertCountsOf(const std::vector<Product>& products) const;
  // The terminal's local calendar day and hour in a time value's fields:
  // "now" as the product expiry rules compare it.
  static UtcDateTime stockRulesNow();
  // Sets both alert settings (days held within 1..365), saves them to the
  // receipts folder and says so in the status message. Needs no permission.
  void updateStockAlertSettings(bool enabled, std::int64_t expiryWarningDays);
  // The stock alert clause of the sign-in text: "No stock alerts" or the
  // alerts (filled by the catalogue area, velmorant_controller_catalog.cpp).
  QString stockLoginAlertSummary() const;

  // Owner sales reports (velmorant_controller_reports.cpp).

  // The completed and refunded sales of the scope that pass the filter (both
  // bounds included), summarised with their breakdowns; every shift of the
  // terminal is listed. Only the period's sales are read. Needs the Reports
  // permission ("Owner reports"; an AccessDeniedError otherwise).
  SalesReportSummary buildSalesReport(const SalesReportFilter& filter = {});
  // The service that writes a report's seven CSV texts.
  const SalesReportService& salesReportService() const;

  // ---- Onboarding, cloud provisioning and setup packs
  // (owner onboarding, cloud tenant provisioning, device setup packs and
  // joining a shop.)

  // Owner onboarding (velmorant_controller_onboarding.cpp).

  // The first-run wizard's answers. Every text is trimmed; a blank address
  // counts as none. `taxProfileCode` "ghana_vat_2026" gives the tax name
  // "VAT/NHIL/GETFund", any other code "Tax".
  struct OwnerOnboardingInput {
    QString shopName{};
    QString phone{};
    QString ownerName{};
    QString ownerEmail{};
    QString pin{};
    std::optional<QString> address{};
    QString taxProfileCode{};
  };
  // Busy-guarded ("Store setup"): sets the shop up on its first device. The
  // profiles, the sample accounts made inactive, the offline shop identity,
  // the tenant admin and the seeded basics are written in one transaction;
  // then the admin is signed in with an open shift, the cloud tenant request
  // queued (when provisioning runs), one sync run forced and the start-up
  // backups made. True when the shop was set up; the status message says
  // why not otherwise. A refused setup, or one whose writes fail, changes
  // no record.
  QCoro::Task<bool> completeOwnerOnboarding(OwnerOnboardingInput input);
  // The wizard is due rather than the PIN sign-in: always when the terminal
  // holds a shop identity but nobody of its scope can sign in. Like the
  // getters below that look at local onboarding, it may repair an unusable
  // local identity and lay a stored cloud link over the profiles (so it is
  // not const).
  bool needsOwnerOnboarding();
  // A real active PIN user (owner or admin unless this device joined a shop)
  // with an identity mapping or a named store.
  bool hasDurableOnboardingRecord() const;
  // Why this configuration may not onboard at all, or nothing.
  std::optional<QString> onboardingIdentityBlocker() const;
  // Why a new shop may not be created on this device, or nothing.
  std::optional<QString> createNewShopBlocker();
  bool canCreateNewShopFromOnboarding();
  // Whether web and mobile see the shop already or only after cloud setup.
  QString webMobileVisibilityLabel() const;

  // Cloud tenant provisioning (velmorant_controller_cloud_provisioning.cpp).

  // "Store ready offline", "Cloud setup pending", "Syncing this device",
  // "Cloud linked" or "Cloud setup failed — retry when internet is
  // available", by the terminal's provisioning status.
  QString cloudProvisioningCustomerLabel() const;
  // How this computer stands with the cloud shop, as the "Online link" rows
  // of Settings and Backup & sync say it.
  enum class OnlineLink {
    // The cloud address names this computer (127.0.0.1 or localhost): no
    // queued change is ever sent.
    localOnly,
    // Linked to a cloud shop with a usable sync token: its changes are sent.
    linked,
    // Linked, its sync token to be fetched again before anything is sent.
    refreshing,
    // Not linked yet; the cloud set-up waits or runs.
    pending,
    // Not linked; the last cloud set-up failed.
    failed,
    // Not linked to a cloud shop, and no cloud set-up on this computer.
    notLinked,
  };
  OnlineLink onlineLink() const;
  // Its words: "Local only: changes stay on this computer", "Device linked",
  // "Connection setup refreshing", "Cloud setup pending" (or "Syncing this
  // device" while the set-up runs, or the words of
  // awaitsOwnerEmailCheck), "Cloud setup failed — retry when internet is
  // available" or "Store ready offline".
  QString terminalRegistrationLabel() const;
  // A shop this computer restored from a copy that was not linked to the
  // cloud: its first link makes the cloud's owner account for the owner
  // email the copy holds, which whoever held the copy may have changed. It
  // is linked only once a keeper has seen that email: in the restore's
  // question (the restore records it shown), or in Settings, saving the
  // shop profile (Edit shop) with it. Until then no link is made, and this
  // is true.
  bool awaitsOwnerEmailCheck() const;

  // Device setup packs and joining a shop (velmorant_controller_setup_packs.cpp).

  // Busy-guarded ("Device setup file export"; needs Settings): writes the
  // setup file with which another device joins this shop; a shop whose
  // name or ids no join would take (DeviceSetupPack::validateNames and
  // validateIds) gets no file.
  // The path written, or nothing when refused, failed or busy.
  QCoro::Task<std::optional<QString>> exportDeviceSetupPackFile(QString targetPath);
  // The setup file's text (a cashier pack valid for 24 hours).
  QString generateDeviceSetupPackJson() const;
  // "<shop name>-device-setup-<UTC time, ':' as '-'>.tillvane-device-setup.json".
  QString deviceSetupPackDefaultFileName() const;
  // The person who joins a computer to a shop from the set-up: they become
  // the counter's keeper, an admin of the joined shop on this computer who
  // adds its cashiers. The name and PIN are trimmed; the PIN is 4 ASCII
  // digits that no other active operator uses.
  struct JoiningKeeperInput {
    QString displayName{};
    QString pin{};
  };
  // A shop link as a person gives it to a join: a setup code, a setup
  // file's text, or the path of a shop link file, typed or pasted; or a
  // chosen shop link file, which is read in place of the text.
  struct ShopLink {
    QString text{};
    std::optional<QString> filePath{};
  };
  // Why a join would refuse a shop link, found before it asks who joins.
  struct ShopLinkRefusal {
    QString text{};
    // About the link (unreadable, not a link, edited, expired, not for this
    // computer); otherwise about this computer, whatever link it is given.
    bool aboutTheLink = true;
  };
  // A shop link as a check or a question read it: the setup code or the
  // setup file's text, and the file it was read from (none for a code or
  // a file's text given as such). A join handed it takes it as it stands
  // and reads nothing again, so it joins the very link that was checked or
  // asked about, whatever has become of the file since.
  struct ReadShopLink {
    QString text{};
    std::optional<QString> filePath{};
  };
  struct ShopLinkCheck {
    // The refusal the join would give; none when the join would go ahead.
    std::optional<ShopLinkRefusal> refusal{};
    // What was read and checked, for the join (none when refused).
    std::optional<ReadShopLink> link{};
  };
  // Reads and checks `link` as every join does before it needs the joining
  // person (velmorant_controller_shop_link.cpp): the file or text read, the
  // pack read from it, whether this computer may take it, and the pack's
  // own checks (join mode, expiry, shop details and ids, private fields,
  // integrity). Needs no permission; writes nothing. A typed or pasted
  // path is read only when it names a file of this computer: a file:
  // address with another computer's name, or a network path (\\host\share),
  // is refused unopened; a chosen file is read as chosen.
  ShopLinkCheck checkShopLink(const ShopLink& link, bool allowReplacingActiveLocalData);

  // Busy-guarded ("Import setup file"): joins the shop of a setup file. A
  // device with local shop data needs `allowReplacingActiveLocalData`. A
  // blank label gives "Linked cashier device". True when joined.
  //
  // Each join (file, text or code) needs the Settings permission once the
  // terminal has a shop that people sign in to, and is the act of the
  // shop's keeper (requireJoinKeepsTheShopKeeper); while it waits for its
  // set-up there is nobody to ask. The keeper keeps their account in the
  // joined shop and stays signed in, so the terminal always keeps somebody
  // who can manage it. A terminal waiting for its set-up joins only with
  // `keeper`, whose account is made in the joined shop with the join and
  // signed in; a terminal with staff who sign in takes none. Everything
  // held for the scope the terminal leaves follows it: its open shifts are
  // closed there, the joined scope's settings are loaded, and the keeper
  // works on in a shift of the joined scope. Before another shop's file
  // hides the shop this computer holds, its file is backed up to the
  // Documents backups folder (no copy, no join) and the status names the
  // copy. The joined shop's profile keeps none of another shop's contact,
  // receipt or tax details.
  QCoro::Task<bool> importDeviceSetupPackFile(bool allowReplacingActiveLocalData,
                                              QString deviceLabel, QString filePath,
                                              std::optional<JoiningKeeperInput> keeper = {});
  // The same with the link a check or the import question read (a chosen
  // file's text, or pasted text): nothing is read again.
  QCoro::Task<bool> importDeviceSetupPackFile(bool allowReplacingActiveLocalData,
                                              QString deviceLabel, ReadShopLink link,
                                              std::optional<JoiningKeeperInput> keeper = {});
  // The same from the setup file's text pasted by the user (or a setup code,
  // or the path of a shop link file).
  QCoro::Task<bool> joinExistingShopWithSetupPackJson(bool allowReplacingActiveLocalData,
                                                      QString deviceLabel, QString jsonText,
                                                      std::optional<JoiningKeeperInput> keeper = {});
  // Busy-guarded ("Join shop"): joins from a setup code (or pasted setup
  // file text, or the path of a shop link file); a device holding another
  // shop's identity is refused.
  QCoro::Task<bool> joinExistingShopWithSetupCode(QString deviceLabel, QString setupCode,
                                                  std::optional<JoiningKeeperInput> keeper = {});
  // The same with the link the set-up's check read (checkShopLink): nothing
  // is read again.
  QCoro::Task<bool> joinExistingShopWithSetupCode(QString deviceLabel, ReadShopLink link,
                                                  std::optional<JoiningKeeperInput> keeper = {});
  // Whether an import would replace shop data of this device: the shop has
  // its owner, the device has joined or registered, a sale exists or a
  // shift is open. Such a device imports only when the person confirms.
  bool hasActiveLocalDataBeforeImport();
  // What the settings page asks before it imports the link file at
  // `filePath` on a computer with local shop data (read and checked here,
  // nothing written).
  struct SetupPackImportQuestion {
    // The file cannot be imported at all (unreadable, not a link file,
    // expired or edited, this shop's own file on the computer that holds the
    // shop, another branch of it while this computer holds its staff or
    // records): the import's own failure text, and nothing is asked.
    std::optional<QString> refusal;
    // What the import does with this file. This shop's own file on a
    // computer that joined it: the computer is linked again, nothing else
    // changes. Another shop's: what this computer's shop holds that leaves
    // every screen (its staff accounts, sales, customers and suppliers with
    // balances, gold records and capital, with their counts), what becomes of
    // the open shifts and of the signed-in person's account, and the backup
    // made first.
    QString text;
    // "Link again", "Import" (another branch of this shop, on a computer
    // that holds none of its staff or records) or "Import and replace".
    QString confirmLabel;
    // The import puts another shop in place of this computer's (and backs
    // its file up first).
    bool replacesShop = false;
    // What the question read and was about: the import is of this, not of
    // whatever the file holds when the person answers.
    std::optional<ReadShopLink> link;
  };
  SetupPackImportQuestion setupPackImportQuestion(const QString& filePath);

  // Restoring the shop from a backup file (velmorant_controller_restore.cpp).
  //
  // A restore takes a backup file (the verified copy "Back up now", the
  // start-up and scheduled runs and the copy before a join make) and puts
  // the shop it holds in place of this computer's database, whole. It runs
  // in two steps, as a join of another shop does: the question reads the
  // file once into a private copy beside the database and checks that copy
  // (its manifest when one lies beside it, SQLite's integrity check, that
  // it is this program's database at a version it opens, the full schema
  // check, nothing this program does not make, room on the disk), and says
  // what the copy holds; the restore then puts that very copy in place.

  // What the restore asks before the backup file at `filePath` replaces
  // this computer's database. Writes nothing but the private copy, which it
  // keeps for restoreAskedBackup (a new question drops the last one's).
  struct BackupRestoreQuestion {
    // The file cannot be restored (unreadable or no regular local file, no
    // backup of this program, changed since its manifest was written, from
    // a newer version, holding what this program does not make, more than
    // the disk has room for, a shop or branch name the store profile does
    // not keep, no owner, admin or manager who could make its first
    // sign-in, or a person who may not restore here): the reason in plain
    // words, and nothing is asked.
    std::optional<QString> refusal;
    // What the copy holds (shop, branch by its name when it has one, the
    // backup's time, staff accounts, sales, customers and suppliers with
    // balances, gold records, capital), the owners, admins and managers who
    // can make its first sign-in, by name and role, a plain note when it
    // could not be checked against a manifest, and on a computer that holds
    // a shop what leaves every screen, the backup made of this computer's
    // file first, and a plain warning when the signed-in keeper could not
    // sign in to the restored shop.
    QString text;
    // "Restore".
    QString confirmLabel;
    // This computer holds a shop that the restore takes off the screens.
    bool replacesShop = false;
    // The keeper signed in restores over her own shop: her PIN confirms the
    // restore, put to the copy's sign-in first (restoreQuestionPinWarning).
    bool asksKeeperPin = false;
  };
  BackupRestoreQuestion backupRestoreQuestion(const QString& filePath);
  // What the keeper's own PIN says of the copy the last question was about.
  struct RestorePinAnswer {
    // Not her PIN here (or not four digits, or no question asked): the
    // reason in plain words; nothing may be restored on it.
    std::optional<QString> refusal;
    // Her PIN will not sign her in to the restored shop: it opens no
    // account of the copy, or another account too or instead, in the scope
    // the restored shop's sign-in reads. Empty when it opens exactly hers.
    QString warning;
  };
  // Puts `pin` first to the keeper's own account here, then to the staged
  // copy's sign-in, as the sign-in matches a PIN (every digest verified, so
  // a fresh digest of her PIN on another account is found). Nothing is
  // asked where asksKeeperPin was not set. The PIN is neither kept nor shown.
  RestorePinAnswer restoreQuestionPinWarning(const QString& pin);
  // Busy-guarded ("Restore backup"): puts the copy the last question was
  // about in place of this computer's database (on a computer that holds a
  // shop: its keeper only, with "Change settings", after this computer's
  // file is backed up to the Documents backups folder). The restored shop
  // opens at the PIN sign-in with a device identity of this computer's
  // own; its first sign-in is an owner's, admin's or manager's. True when
  // restored; the status message says what was restored (and names the
  // copy of the old file) or why nothing changed.
  QCoro::Task<bool> restoreAskedBackup();
  // Drops the private copy of the last question (the person cancelled).
  void discardBackupRestoreQuestion();
  // The computer holds a restored shop whose first sign-in is still to
  // come: only an owner, admin or manager may make it. The waiting is kept
  // in the database (the device registration of a restored computer and
  // the restore's audit event), so it outlives a restart; the first such
  // sign-in records "backup.restored" and ends it.
  bool awaitsFirstSignInAfterRestore() const;

 private:
  // Restoring (velmorant_controller_restore.cpp, and the opening of the
  // shop in velmorant_controller_lifetime.cpp).

  // Who may restore here: on a computer with people who sign in, the
  // shop's keeper with "Change settings" (the rule of a join that replaces
  // the shop); a refusal is audited as access.denied under `action` and
  // thrown. A computer waiting for its set-up has nobody to ask.
  void requireRestoreByTheShopKeeper(const QString& action);
  // The question's text for the staged copy (what it holds, the checks it
  // passed or could not make) and, when `replacesShop`, what this
  // computer's shop loses from the screens and the backup made first.
  QString backupRestoreQuestionText(StagedBackupRestore& staged, bool replacesShop);
  // The restore's body: the checks, this computer's backup, the copy made
  // this computer's shop while still staged, put in place and the shop
  // opened again over it; the status text.
  QString restoreStagedBackup();
  // Refuses, naming `fileName`, a copy (open in `copyStore`) that no shop
  // could run on: without a shop whose staff can sign in, or one that only
  // demonstration accounts sign in to (both only when `requireShop`;
  // otherwise such a file is left to the set-up), with a shop or branch
  // name the store profile does not keep, or without an owner, admin or
  // manager who can make its first sign-in or an owner or admin who keeps
  // the shop. Who signs in is the PIN sign-in's own rule, read in the scope
  // the restored shop's sign-in has: a copy whose shop identity is not
  // usable (an earlier version's file) is first given one, as the opening
  // gives it, in `copyStore`.
  static void requireRestorableCopy(SqliteLocalStore& copyStore, const QString& fileName,
                                    bool requireShop);
  // What the question says of who may sign in to the staged copy `copy`
  // of a shop in `scope` (one requireRestorableCopy accepted): its
  // owners, admins and managers who can sign in, and, on a computer with a
  // shop, whether its signed-in keeper is among them (and why not), and
  // whether her account in the copy holds the PIN digest stored for her
  // here.
  QString restoreSignInLines(const PosRepository& copy, const SyncContext& scope);
  // Why the shop could not be opened again over `databaseFile` after a
  // restore put its copy in place (or failed to), in the program's words
  // and ending with its full stop: the store's own sentence when its
  // store met the failure, SQLite's refusal by what it means.
  QString reopeningFailureText(const std::exception& error, const QString& databaseFile);
  // Backs this computer's file up to the Documents backups folder before a
  // restore replaces it; the copy's path. Fails, in the disk's words, when
  // no copy was made: the restore does not go ahead.
  QString backUpBeforeRestore();
  // A shop file that has not run on this computer (no terminal identity,
  // staff who can sign in) at the opening: a file of an earlier version in
  // the live form put in place by hand (a restore, and the start's checks
  // of a copy found in place, make the copy this computer's shop before it
  // takes the database's place, and the opening finds it so). It becomes
  // this computer's shop (makeShopFileThisComputers). Anything else is left
  // as it is.
  void adoptRestoredCopy();
  // The same for the staged copy of a file found in place of the database
  // at the start, recorded as the checks found it; the device id it took,
  // none when it holds no shop to adopt.
  std::optional<QString> adoptCopyFoundInPlace(StagedBackupRestore& staged);
  // The start's notice of what the opening found (startFinding), once the
  // shop is open over it, and of a copy put in place by hand that still
  // waits for its first sign-in: who can sign in to it, as the restore
  // question names them, with the set-up's keeper in the place of the
  // keeper restoring for a copy put in place (or that the copy holds no
  // account of hers).
  void composeStartNotice();
  // The body of that adoption, on the shop file open in `store` whose shop
  // is `copied`: in one transaction its device's rows move to a device
  // identity of this computer's own, its queued changes stay held for a
  // manager's review, the registration says it was restored, the terminal
  // profile is this computer's, and the audit event
  // "backup.restore_placed" keeps `fileDetails` (what the file was), by
  // `restoredBy`. The device id it took.
  QString makeShopFileThisComputers(SqliteLocalStore& store, const SyncContext& copied,
                                    const JsonMap& fileDetails,
                                    const std::optional<UserAccount>& restoredBy);
  // The first sign-in after a restore may be made by this account: an
  // owner, admin or manager who signs in by `signIn`, the rule of the
  // restored shop's sign-in.
  static bool mayMakeFirstSignInAfterRestore(const PinSignInRule& signIn, const UserAccount& user);
  // Inside the first sign-in's transaction: "backup.restored" with what
  // the restore recorded; ends the waiting.
  void recordFirstSignInAfterRestore();
  // The audit log's row of the restore still waiting for its first
  // sign-in, or none.
  std::optional<std::int64_t> restoreAwaitingFirstSignIn() const;
  // The restore that set this computer up (its registration says so, for
  // its own device), as the audit log of its scope records it; none on a
  // computer no restore set up.
  std::optional<PlacedRestore> placedRestore() const;
  // Whether the audit log of this computer's scope holds an event of
  // `eventType` written after the row `after` (any, without one).
  bool auditedInScopeAfter(const QString& eventType, std::optional<std::int64_t> after) const;
  // Drops everything built over the open database (store, repository,
  // services, runtime scope, profiles, settings, signed-in operator,
  // shift, cart) and opens the database file at its path again, as at
  // construction (openStore, openShop).
  void reopenShop();

 private:
  // Onboarding
  QCoro::Task<QString> runOwnerOnboarding(OwnerOnboardingInput input);
  // The writes of a completed wizard, all in one transaction with its audit
  // event and the admin's shift (the admin is then at the counter); on
  // failure the held profiles and operator are restored and the error passed on.
  UserAccount commitOwnerOnboarding(const OwnerOnboardingInput& input, UtcDateTime now);
  void recordOwnerOnboardingAudit(const UserAccount& admin);
  // Whether local onboarding is complete; lays what it found over the
  // profiles (see velmorant_controller_onboarding.cpp).
  LocalOnboardingCompletion localOnboardingCompletion();
  bool hasCompletedLocalDeviceOnboarding();
  // The staff of the scope are all sample accounts (and there are some).
  bool usesSeedUsersOnly() const;
  // An active account of the terminal's scope, not a sample one, has a PIN.
  bool anyoneSignsInHere() const;
  void queueCloudTenantProvisioning(const UserAccount& admin, UtcDateTime requestedAt,
                                    const StoreProfile& store, const TerminalProfile& terminal);
  // Closes the queued tenant onboarding tasks as synced: the cloud link is
  // their receipt.
  void finalizeCloudTenantOnboardingTasks(UtcDateTime linkedAt,
                                          const std::optional<QString>& responseBody);
  // Holds and stores the terminal profile; when its device id changed, the
  // rows of the old id go.
  void keepTerminalProfile(const TerminalProfile& profile);

  // Cloud provisioning
  UserAccount primaryOwnerAdminForCloudProvisioning() const;
  bool isStaleCloudProvisioningAttempt(UtcDateTime now) const;
  // The failure end of provisionCloudTenantNow: false, with the failure
  // recorded on the terminal, in the status message and in the audit.
  bool recordCloudProvisioningFailure(const QString& userText, bool wasLinked, UtcDateTime now);

  // Setup packs
  // The Settings permission for `action`, unless the terminal still waits
  // for its set-up.
  void requireJoinPermission(const QString& action);
  // Refuses (`action` names it in the audit) a join that would lock the
  // shop's keeper out: the shop's own link file on a terminal that is not a
  // joined one (it would take a new device id and hide every record); a
  // join of a terminal with staff by anyone but the shop's keeper
  // (ShopKeeping: its owner, or in a shop made by set-up its set-up admin);
  // and another shop's link file that would switch off an account the
  // importer could not switch off on the staff page.
  void requireJoinKeepsTheShopKeeper(const DeviceSetupPack& pack, const QString& action);
  // The refusals of requireJoinKeepsTheShopKeeper that no importer can
  // answer, as they are about the link and this computer: another branch
  // of the shop this computer works in, while it holds staff or records
  // (audited by the join under `auditReason`); the shop's own link file on
  // a computer that holds its shop but did not join it
  // (otherBranchLinkFileRefusal, then ownShopLinkFileRefusal). Reads only.
  struct OwnShopLinkRefusal {
    QString text{};
    std::optional<QString> auditReason{};
  };
  std::optional<OwnShopLinkRefusal> ownShopLinkRefusal(const DeviceSetupPack& pack);
  // What `link` gives: the chosen file's text, else the text given (or the
  // file it names when it is a path of this computer rather than a code or
  // a file's text). Throws what the join shows.
  ReadShopLink readShopLink(const ShopLink& link);
  // The pack of a link read, as a setup code or a setup file, its names
  // held to the store profile's rules before anything quotes them, and its
  // ids to one line of at most 128 characters. Throws what the join shows.
  DeviceSetupPack packOfShopLink(const ReadShopLink& link);
  // The keeper a join takes, checked before anything is read or written: a
  // terminal waiting for its set-up needs one (a name, and a PIN of 4 digits
  // no active operator uses), a terminal with staff who sign in takes none.
  // The trimmed keeper, or none.
  std::optional<JoiningKeeperInput> requireJoiningKeeper(
      const std::optional<JoiningKeeperInput>& keeper);
  // Reads the pack of `link`, joins its shop and lays the new identity
  // over the profiles and the runtime scope; the status text of the join.
  QString joinExistingShopWithSetupPackJsonInternal(
      bool allowReplacingActiveLocalData, const QString& deviceLabel, const ReadShopLink& link,
      const std::optional<JoiningKeeperInput>& keeper);
  // The join by setup code (never replacing a shop this computer holds);
  // the status text of the join.
  QString joinWithSetupCodeInternal(const QString& deviceLabel, const ReadShopLink& link,
                                    const std::optional<JoiningKeeperInput>& keeper);
  // The identity service's join, the profiles that follow it, the signed-in
  // keeper's account moved (or `keeper`'s made) into the joined shop, the
  // open shifts of the scope it leaves closed and the join's audit event
  // (`auditEventType`, details made by `auditDetails`), in one transaction;
  // the runtime scope, the settings and the keeper's shift then follow the
  // joined shop.
  OfflineFirstIdentityResult joinAndApplyToProfiles(
      const QString& deviceLabel, const DeviceSetupPack& pack, bool allowReplacingActiveLocalData,
      const std::optional<JoiningKeeperInput>& keeper, const QString& auditEventType,
      const std::function<JsonMap(const OfflineFirstIdentityResult&)>& auditDetails);
  // Closes, inside the caller's transaction, every open shift of the running
  // scope, which the terminal leaves for the shop `joinedShopName`: the
  // drawer is not counted, so each closes at its expected cash with a note
  // saying so, queued and audited like any close.
  void closeShiftsLeftByJoin(const QString& joinedShopName);
  // Whether the running scope holds staff (an account other than the sample
  // ones) or records of its own (a sale, a shift, a queued or synced task).
  bool holdsStaffOrRecords();
  // The refusals a link file meets before anybody is asked, unaudited:
  // this shop's own file on the computer that holds the shop, and another
  // branch of it while this computer holds its staff or records.
  std::optional<QString> ownShopLinkFileRefusal(const DeviceSetupPack& pack);
  std::optional<QString> otherBranchLinkFileRefusal(const DeviceSetupPack& pack);
  // The pack names this computer's own shop (tenant and store).
  bool isOwnShopPack(const DeviceSetupPack& pack) const;
  // The pack names the very scope this joined computer runs in: importing
  // it only links the computer again.
  bool relinksThisComputer(const DeviceSetupPack& pack) const;
  // The question's text for another shop's link file (setupPackImportQuestion).
  QString setupPackReplacementText(const DeviceSetupPack& pack);
  // The audit event of a refused replacement of the shop (a join or a
  // restore) under `action`, written by itself; `message`, with the event's
  // failure after it when it could not be written.
  QString recordShopReplacementRefusal(const QString& action, const QString& reason,
                                       const std::optional<QString>& accountId,
                                       const QString& message);
  // A computer linked to its cloud shop joins no shop (the identity
  // service's refusal, told before anything is asked or backed up).
  void requireNotLinkedToCloud() const;
  // Backs this computer's file up to the Documents backups folder before a
  // join of another shop hides the shop it holds; the copy's path. Fails,
  // in the disk's words, when no copy was made: the join does not go ahead.
  QString backUpBeforeJoin(const QString& joinedShopName);
  // The computer's shop was replaced by a restore or a join of another
  // shop: the last backup run (its result and copy) was of the shop that
  // left, so the local backup, pendrive and dashboard readings start again
  // from "not run" for the shop held now. `restoredFrom` is the backup file
  // a restore took the shop from, its last copy until a backup makes one;
  // `copyOfShopThatLeft` the copy made first of the shop replaced
  // (velmorant_controller_join_backup.cpp).
  void keepBackupsApartFromShopThatLeft(const std::optional<QString>& restoredFrom,
                                        const std::optional<QString>& copyOfShopThatLeft);
  // The copy made before a join replaced the shop: the one its message
  // names, and the copy of the shop that left until the next backup.
  void keepCopyMadeBeforeJoin(const QString& path);
  // One verified copy of this computer's file in the Documents backups
  // folder, as at start-up.
  BackupDestinationResult backUpThisFileToDocuments();
  // Whether the settings of the running scope are still the defaults a join
  // loaded: the tax (first) and the payment methods (second).
  std::pair<bool, bool> joinDefaultSettingsLeft();

 public:
  // ---- Recovery
  // (recovering a shop from the cloud, cloud link repair, baseline apply.)

  // Recovering a shop from the cloud (velmorant_controller_recovery.cpp).
  // Both operations are busy-guarded and report only through the status
  // message; neither throws towards the caller.

  // "Recover shop login": signs in with the shop's owner or admin cloud
  // account (the e-mail trimmed and lower-cased, a password of at least 8
  // characters, both checked before any request) and keeps the account's
  // recoverable branches for cloudRecoveryOptions(). True when signed in; a
  // failure forgets any earlier sign-in.
  QCoro::Task<bool> loadRecoverExistingShopOptions(QString email, QString password);
  // The branches of the last successful sign-in (kept after a recovery).
  std::vector<CloudShopRecoveryOption> cloudRecoveryOptions() const;
  // "Recover shop": registers this terminal as a new device of the signed-in
  // account's branch `optionKey`, downloads the branch's baseline and
  // rebuilds the local shop from it in one transaction: the cloud's ids
  // become the scope, every earlier account is made inactive and a new admin
  // (`displayName`, else the e-mail) with `pin` is signed in with an open
  // shift. A blank label gives "Recovered Velmorant terminal". The sign-in,
  // the branch and the PIN are checked before any request; a download that
  // is incomplete, or a write that fails, changes nothing here (the cloud
  // keeps the device registration). True when recovered.
  QCoro::Task<bool> recoverExistingShopFromCloud(QString deviceLabel, QString optionKey,
                                                 QString displayName, QString pin);

  // Cloud link repair (velmorant_controller_link_repair.cpp).

  // Busy-guarded ("Cloud link repair"; needs Backup and Settings and a
  // manager, admin or owner): a verified Documents backup first (without it
  // nothing is sent), then a fresh terminal token, the queue repairs and a
  // push (again with a new token when the backend refused the old one).
  // Every ending is audited: "cloud_link.repaired", "cloud_link.repair_blocked"
  // (no usable token after the backup) or "cloud_link.repair_failed".
  QCoro::Task<> repairCloudLinkFromBackupSync();

  // How a baseline walk went: every item adds one to exactly one count.
  struct CloudRecoveryBaselineApplyReport {
    std::int64_t appliedItems = 0;
    std::int64_t skippedItems = 0;  // deletions and items of another scope
    std::int64_t malformedItems = 0;
    std::int64_t unsupportedItems = 0;  // entity types this terminal does not keep
  };

 private:
  // The recovery's checks, download and commit; returns the status text.
  QCoro::Task<QString> runShopRecovery(QString deviceLabel, QString optionKey, QString displayName,
                                       QString pin);
  // Rebuilds the local shop from the downloaded items of `option`'s branch
  // (velmorant_controller_recovery_baseline.cpp). Only inside the recovery's
  // transaction: any failure other than a malformed item propagates and
  // undoes the whole recovery.
  CloudRecoveryBaselineApplyReport applyCloudRecoveryBaseline(
      const std::vector<JsonMap>& items, const QString& sessionEmail,
      const QString& newLocalDeviceId, const QString& newAdminId,
      const CloudShopRecoveryOption& option);
  // The repair's steps; returns the status text.
  QCoro::Task<QString> runCloudLinkRepair();

 public:
 Q_SIGNALS:
  // Something a page may show has changed.
  void changed();

 private:
  friend class VelmorantControllerTestAccess;

  VelmorantController(AppConfig config, ProcessRunner* processRunner,
                      std::unique_ptr<ProcessRunner> ownedProcessRunner, QObject* parent);

  // ---- Construction steps (velmorant_controller_lifetime.cpp)
  void construct();
  // The steps after the store opened; a failure of the start that the
  // disk's failure stopped is told in the store's stop sentence.
  void constructOnTheStore();
  // The database at the data folder's velmorant.db; a file there that is
  // not yet this program's live database (a copy put in place by hand) is
  // read first for its name, size and SHA-256 as found.
  void openStore();
  // Everything built over the open database, construction steps 9 to 21,
  // with a restored copy adopted first (adoptRestoredCopy).
  void openShop();
  void buildCloudPorts();
  void buildServices();
  void buildStartupSyncContext();

  // ---- Operation shapes (velmorant_controller_operation_shape.cpp)

  // Runs `body` as a busy-guarded operation labelled `label` (the failure
  // text is "<label> failed: <error>"). The body returns its success status
  // text; whatever it throws becomes the failure text. Refused at once,
  // changing and announcing nothing, while busy. The body may be a lambda
  // coroutine: it is kept alive until it ends. Name the body and move it in:
  // GCC 12 destroys a lambda temporary inside a co_await expression twice.
  //
  //   BusyOperationBody body = [=, this]() -> QCoro::Task<QString> {
  //     ...;
  //     co_return u"Staff saved: "_s + name;
  //   };
  //   co_return co_await runBusyOperation(u"Staff save"_s, std::move(body)) ==
  //             BusyOperationOutcome::succeeded;
  using BusyOperationBody = std::function<QCoro::Task<QString>()>;
  QCoro::Task<BusyOperationOutcome> runBusyOperation(QString label, BusyOperationBody body);
  // Ends a plain operation: the status message, then a notification.
  void finishPlainOperation(const QString& statusMessage);
  // From inside a catch handler of an operation: rethrows the error being
  // handled, told as the store tells it (met outside the store's
  // transactions, which tell it themselves): a read of the shop's database
  // the disk refused as the StateError "The database <path> could not be
  // read: <reason>", a write the store refused once the disk's failure
  // stopped it as the StateError of its stop sentence ("Velmorant could not
  // save to the disk: ... restart ...").
  [[noreturn]] void rethrowStoreFailureTold() const;
  // What a person is told of an operation's failure: its plain text, a
  // refused read or a write refused by the stopped store in the words above.
  QString operationErrorText(const std::exception& error) const;
  // Emits changed() unless disposed.
  void notifyListeners();

  // ---- Local identity, scope guard, permissions and audit
  // (velmorant_controller_guards.cpp)

  // "local_<kind>_offline_first_<microseconds>".
  QString createLocalIdentity(const QString& kind) const;
  // Absent, blank or containing "REPLACE_ME" in any letter case.
  static bool requiresGeneratedOfflineFirstIdentity(const std::optional<QString>& value);
  // Offline-first onboarding is allowed and a configured id needs a
  // generated one.
  bool usesOfflineFirstLocalIdentity() const;
  // The configured id, or (offline-first, placeholder) the generated one,
  // made at first use and kept for the controller's life.
  QString effectiveTenantId();
  QString effectiveStoreId();
  QString effectiveBranchId();
  QString effectiveDeviceId();
  QString effectiveIdentity(const QString& configured, std::optional<QString>& generated,
                            const QString& kind);
  // Refuses with a StateError when the profiles and the running scope disagree.
  void assertOperationalContext() const;
  // The scope guard, then the permission: a refusal is audited
  // ("access.denied") and throws "<action> requires <Label> permission".
  void requirePermission(StaffPermission permission, const QString& action);
  // An audit event of the running scope and operator, its time strictly
  // after the previous one's; buildAuditEvent leaves it to the caller to
  // store (inside the transaction of the change it records).
  AuditEvent buildAuditEvent(const JsonMap& details, const std::optional<QString>& entityId,
                             const QString& entityType, const QString& eventType);
  // The same for a change that moves the terminal into `scope` with `actor`
  // signed in, written before the running scope follows it.
  AuditEvent buildAuditEventFor(const SyncContext& scope, const std::optional<UserAccount>& actor,
                                const JsonMap& details, const std::optional<QString>& entityId,
                                const QString& entityType, const QString& eventType);
  // Writes the event; inside a transaction, as part of it.
  void recordAuditEvent(const JsonMap& details, const std::optional<QString>& entityId,
                        const QString& entityType, const QString& eventType);
  // The event of something that stands whether or not it is recorded (a
  // refusal, a file written, a backup made, a repair run), written by
  // itself: a failed write does not take the place of what happened.
  // Returns `message` as it is once the event is stored, else with a
  // sentence after it saying the audit log could not record it.
  QString recordAuditEventAlone(const QString& message, const JsonMap& details,
                                const std::optional<QString>& entityId, const QString& entityType,
                                const QString& eventType);
  // A mutable record's queued change with the operator as actor of the tasks
  // it supersedes; the caller stores it with the record.
  PreparedMutableSyncMutation prepareOperatorMutation(const QString& entityId,
                                                      const QString& entityType,
                                                      SyncOperation operation,
                                                      const JsonMap& payload);
  // `events` followed, when the change replaced queued tasks, by the
  // record's "sync_queue.superseded": what the change's batch writes.
  std::vector<AuditEvent> withSupersededAudit(std::vector<AuditEvent> events,
                                              const QString& entityId, const QString& entityType,
                                              const PreparedMutableSyncMutation& mutation);

  // ---- Terminal and store profiles, seeding (velmorant_controller_profiles.cpp,
  // velmorant_controller_seeding.cpp)

  TerminalProfile defaultTerminalProfile();
  void seedTerminalProfileIfEmpty();
  TerminalProfile normalizeTerminalProfileIdentity(TerminalProfile profile);
  void refreshTerminalProfile();
  StoreProfile sampleStoreProfileInScope();
  void seedStoreIfEmpty();
  StoreProfile normalizeStoreProfileIdentity(StoreProfile profile);
  void loadStartupStoreProfile();
  void refreshStoreProfile();
  void seedUsersIfEmpty();
  void seedCategoriesIfMissing();
  void seedUnitTypesIfMissing();
  void seedIfEmpty();
  // Rebuilds the PIN service over the staff of the scope (forgets locks).
  void refreshAuthService();
  // Who can sign in to this shop, by the PIN sign-in's own rule over the
  // staff as stored now and the terminal's scope: what the keeper rules
  // ask.
  PinSignInRule signInRule() const;

  // ---- Sign-in, staff, shifts and cart (velmorant_controller_signin.cpp and
  // the files beside it)

  // The signed-in operator's open shift: the one already held, else the
  // newest open one of the operator on this terminal, else a new one.
  // StateError "No authenticated operator" without an operator.
  SessionRecord ensureSession();
  // A new shift of the signed-in operator on this terminal, stored with its
  // task, held as activeSession and audited ("shift.opened" with `details`
  // and the operator's id).
  SessionRecord openSession(double openingFloat, const std::optional<QString>& notes,
                            JsonMap details);
  // A signed-in operator becomes current, its shift is ensured, and the
  // sign-in is announced and audited. With `rehashPin`, the account's digest
  // is first replaced by a new one of `pin` (with its sync task).
  void completeSignIn(const UserAccount& user, const QString& pin, bool rehashPin);
  // The terminal's PIN lock as the store kept it (construction step 9).
  void restoreTerminalPinLock();
  // One failed PIN attempt on this terminal (a wrong PIN at sign-in, or a
  // PIN refused as already assigned while saving staff): counted by the
  // terminal's lock, which is stored, and audited ("auth.pin_failed", and
  // "auth.pin_locked" when this failure locked the terminal or, with
  // `pinLockedUntil`, the PIN) in one immediate transaction. No PIN, nor
  // anything derived from it, is written. True when the terminal is now
  // locked by this failure.
  bool recordPinFailure(const QString& reason, const std::optional<UtcDateTime>& pinLockedUntil);
  // The terminal's lock after a success, stored and cleared.
  void storeTerminalPinLock();
  // Names in the crash log each account whose digest a sign-in could not
  // check, once per account and digest while the program runs.
  void reportUncheckablePins(const std::vector<UserAccount>& accounts);
  // Refuses a staff change the signed-in operator may not make: an account
  // whose role is above their own (only an owner changes an owner), another
  // account of their own role unless they are an owner (or, in a shop made
  // by set-up, its set-up admin), a role above their own, or permissions
  // they do not hold themselves. The refusal is audited and names its
  // reason.
  void requireStaffChangeWithinOwnRole(const std::optional<UserAccount>& existing, UserRole role,
                                       const std::optional<StaffPermissionSet>& permissions);
  // Refuses a staff save after which the shop would have no active account
  // of its keeper's role (shopKeeping: an owner, or in a shop made by set-up
  // an admin) who can sign in and holds "User management" and "Settings",
  // or after which the set-up admin would no longer keep the shop.
  void requireShopKeeperAfterStaffSave(const UserAccount& saved) const;
  // The id of the admin the shop's set-up made (or a recovery), as the
  // identity mapping records it; none without a mapping.
  std::optional<QString> setUpAdminId() const;
  // The staff sync payload of an account ("user" tasks).
  JsonMap staffSyncPayload(const UserAccount& user) const;
  // One immediate transaction: `saveRecord`, the older tasks the change
  // supersedes archived, the new task queued. All or nothing.
  void commitMutableRecordChange(const PreparedMutableSyncMutation& mutation,
                                 const std::function<void()>& saveRecord);
  // A shift's new or changed record with its queued task and its audit
  // events (type and details, on the shift; "sync_queue.superseded" added
  // when the change replaced queued tasks), in one batch: a step of the
  // caller's transaction when one is open (a join, a set-up), so the shift
  // stands or falls with the rest of it.
  void commitSessionChange(const SessionRecord& session, SyncOperation operation,
                           const std::vector<std::pair<QString, JsonMap>>& auditEvents);
  // The cue and its message as the status message; does not notify.
  void publishSellFlowCue(const CashierSellFlowCue& cue);
  // ---- Settings (velmorant_controller_settings.cpp)
  void loadSystemSettings();
  void saveSystemSettings(const SystemSettings& settings, const JsonMap& details,
                          const QString& eventType);
  // The permission check for `action`, then the shared save of the current
  // settings with the change applied by `change`.
  void updateSystemSettings(const QString& action,
                            const std::function<SystemSettings(const SystemSettings&)>& change,
                            const JsonMap& details, const QString& eventType);

  // ---- Sync runtime scope (velmorant_controller_runtime_scope.cpp)

  // Replaces the sync context, the HTTP sync client, the coordinator and the
  // checkout service as one unit.
  void rebuildRuntimeScope(const SyncContext& context);
  // The terminal's sync token, else the configured access token, else empty.
  QString runtimeSyncAccessToken() const;
  QList<std::pair<QString, QString>> remoteSyncHeaders() const;
  // The token's expiry is set and not more than 60 s away.
  bool terminalSyncTokenExpired() const;
  bool hasRemoteSyncCredentials() const;
  // The backend address names 127.0.0.1 or localhost.
  bool backendIsLocalOnly() const;
  // Linked by mapping, by provisioning status, or by all four cloud ids.
  bool hasCloudIdentityLink() const;
  bool linkedCloudTerminalMissingSyncToken() const;
  SyncCoordinator& syncCoordinator() const;

  // ---- Steps filled by their areas
  // The receipt printer built from the configuration (checkout, receipts and
  // printing; velmorant_controller_checkout.cpp), its checkout service (part
  // of the runtime scope) and the saved printer preference.
  void buildReceiptPrinter();
  void rebuildCheckoutService();
  void restoreReceiptPrinterPreference();
  // What local onboarding left behind, laid over the profiles
  // (velmorant_controller_onboarding.cpp).
  void applyLocalOnboardingToProfiles();
  // The saved stock alert settings (velmorant_controller_catalog.cpp).
  void restoreStockAlertSettings();
  // The last support bundle intake (velmorant_controller_queue_views.cpp).
  void restoreLastSupportBundleIntake();
  // Links the terminal to its cloud shop or fetches a fresh sync token,
  // rebuilding the runtime scope when it stores one; true when the terminal
  // ends linked with a usable token. Without force it leaves a local-only
  // terminal alone (velmorant_controller_cloud_provisioning.cpp).
  QCoro::Task<bool> provisionCloudTenantNow(bool force);

  // ---- Backups, sync runs and queue views
  // What the other areas call: checkout, refunds, catalogue writes and the
  // end of onboarding push at once after their write (and wait for it);
  // onboarding backs up through runStartupBackups; link repair and recovery
  // use the backup run, the queue repairs and the token steps.

  // One forced background sync run, after a completed write.
  QCoro::Task<> syncAfterWrite();
  // Both destinations, without touching the controller's state.
  OperationalBackupResult runVerifiedBackups();
  // Keeps a run's result and the path of its copy (the removable one first).
  void keepBackupResult(const OperationalBackupResult& result);
  // The scope filter of the running sync context.
  StoreScopeFilter syncScopeFilter() const;
  // The provisioning step, as the sync runs call it.
  QCoro::Task<bool> provisionCloudTenant(bool force);
  // Clears the terminal's sync token and rebuilds the runtime scope without it.
  void invalidateStaleSyncToken();
  // Every failed task of the scope failed on an authorisation error, and the
  // linked terminal holds a token to blame.
  bool failedSyncTasksAllHaveAuthErrors() const;
  // The three repairs before every push, in this order: the linked cloud ids
  // onto queued tasks, the sales (and their stock movements) that never got
  // a task, and failed tasks made due now.
  std::int64_t backfillLinkedCloudSyncMetadata();
  std::int64_t repairMissingLocalSyncTasks();
  void makeFailedSyncTasksRetryableNow();
  // When a copy of a shop becomes this computer's shop, inside that
  // transaction: the tasks the repair would queue for the copy's rows in
  // `store`, whose shop is `scope` on this computer's device, queued held
  // for a manager's adoption like the copy's own queued changes, so that
  // no row of the copy is sent unadopted and the repair finds them queued.
  // Each is keyed by its record, a digest of the record's content and the
  // device the copy came from, `copiedDeviceId`: the same in every restore
  // of the same copy, another for a record changed since. A key already
  // queued is left as it is. How many it queued.
  static std::int64_t holdMissingSyncTasksOfCopy(SqliteLocalStore& store, const SyncContext& scope,
                                                 const QString& copiedDeviceId);
  // The status of retrySync once the flags are set; throws what went wrong.
  QCoro::Task<QString> retrySyncOutcome();
  std::int64_t reviewRequiredTaskCount() const;
  // Held changes (velmorant_controller_held_changes.cpp): the adopter's
  // check (audited refusal) and the adoption with its audit event; the
  // adopted tasks' ids.
  void requireHeldChangesAdopter(const QString& action);
  struct HeldChangesAdoption {
    // The adopted tasks, in the order they were queued.
    std::vector<QString> taskIds;
    // The things the shop did they make up.
    std::size_t changes = 0;
    // What stays held and why, as the status message says it; empty when
    // nothing does.
    QString heldBack;
    // When they were adopted.
    UtcDateTime adoptedAt{};
  };
  HeldChangesAdoption adoptHeldSyncTasksNow(const QString& action);
  SupportBundleIntakeRecord buildSupportBundleIntakeRecord(
      const SupportBundleInspection& inspection, const QString& bundlePath,
      const QueueSupportIntakePacket& intakePacket, const QString& recordId) const;

  // ---- Gold operations, reads and views

  // The running scope as the gold summaries and history take it.
  GoldLedgerScope goldLedgerScope() const;
  // The signed-in operator's id, or "local-velmorant-operator".
  QString goldActorUserId() const;
  // The gold permission decision of the signed-in operator (granted the
  // codes of the operation) at `time` for the record: the reason kept only
  // for reversals, edits, reprints and exports, the approver only for
  // reversals and edits (and there, when none is given, the operator's id
  // followed by ":v4c01-approval").
  GoldPermissionDecision goldServicePermissionDecision(
      GoldProtectedOperation operation, UtcDateTime time, const QString& targetRecordId,
      const std::optional<QString>& reason = std::nullopt,
      const std::optional<QString>& approvedByUserId = std::nullopt) const;
  // The expense and capital audit and permission snapshot over `counts`,
  // its two decisions taken now.
  VelmorantExpenseCapitalAuditPermissionSnapshot expenseCapitalAuditSnapshot(
      const GoldMoneyRowCounts& counts,
      const std::vector<GoldExpenseCategoryLocalRecord>& categories, bool canManage) const;
  // The codes the gold permission rules require for the operation.
  static QStringList goldServicePermissionCodes(GoldProtectedOperation operation);
  // "v4c01:" then tenant, store, branch, device, record id and the time,
  // joined by ":".
  QString goldPayloadHashText(const QString& recordId, UtcDateTime time) const;
  // The master of that id, or none for an absent or blank id.
  std::optional<GoldCustomerLocalRecord> goldCustomerMasterById(
      const std::optional<QString>& id) const;
  std::optional<GoldSupplierLocalRecord> goldSupplierMasterById(
      const std::optional<QString>& id) const;

  // ---- Catalogue, stock and reports (velmorant_controller_catalog.cpp,
  // velmorant_controller_products.cpp)

  // The running scope as a store filter (a product without a branch belongs
  // to every branch).
  StoreScopeFilter catalogScope() const;
  // The product of the scope, or none.
  std::optional<Product> scopedProduct(const QString& productId) const;
  // Another product (not `exceptProductId`) whose SKU, trimmed and
  // upper-cased, is the given one trimmed and upper-cased; none for a blank
  // SKU.
  std::optional<Product> productWithSku(const QString& sku,
                                        const std::optional<QString>& exceptProductId) const;
  // The product as it is stored: the running scope's ids, trimmed texts,
  // "general" for a blank category, no negative amounts, updated now.
  Product sanitizeScopedProduct(const Product& product) const;
  // A movement of the running scope by the signed-in user at `occurredAt`,
  // the time its product's record is written with.
  StockMovement buildStockMovement(const QString& productId, std::int64_t quantityDelta,
                                   StockMovementType type, const QString& reference,
                                   UtcDateTime occurredAt) const;
  // "<receipts folder>/velmorant_stock_alert_settings.json".
  QString stockAlertSettingsPath() const;
  // Writes the alert settings' file with these values (saveWholeFile); why
  // it could not be written, nothing once it is.
  std::optional<QString> persistStockAlertSettings(bool enabled, int expiryWarningDays) const;

  std::unique_ptr<VelmorantControllerState> m_state;
};

}  // namespace velmorant
