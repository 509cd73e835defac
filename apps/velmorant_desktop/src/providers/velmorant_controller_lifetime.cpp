// Construction, ownership, the terminal state's getters and disposal.

#include "core_domain/crash/crash_log.h"
#include "core_domain/errors.h"
#include "data_local/backup/backup_restore.h"
#include "data_local/store/live_file_mark.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <chrono>
#include <functional>
#include <utility>

namespace velmorant {

namespace {

using namespace std::chrono_literals;

// Every step of a cloud provisioning or recovery request is limited to 12 s.
constexpr std::chrono::milliseconds kCloudStepTimeout = 12s;

// Why a restore's checks refused a file, as the start tells it: of a file
// a person put in place of the database rather than of a backup they chose,
// and without what they tell a person restoring to do next ("Choose another
// backup…", "Nothing was changed.", "then restore again"): at the start
// there is nothing to choose from, and the start says what to do instead.
QString whyRefusedAtTheStart(QString refusal, const QString& fileName) {
  const QString file = QStringLiteral("The file ") + fileName;
  const std::pair<QString, QString> startWords[] = {
      {QStringLiteral("The backup ") + fileName + QLatin1Char(' '), file + QLatin1Char(' ')},
      {QStringLiteral("The backup file "), QStringLiteral("The file ")},
      {QStringLiteral("The copy of the backup in "),
       QStringLiteral("The copy of ") + fileName + QStringLiteral(" in ")},
      {QStringLiteral("The backup could not be put in place of the shop's database: "),
       QStringLiteral("Its checked copy could not be put in its place: ")},
      {QStringLiteral(" The shop's database was left as it was."), QString()},
      {QStringLiteral("The backup could not be "), file + QStringLiteral(" could not be ")},
      {QStringLiteral("Restart Velmorant and restore again."),
       QStringLiteral("Start Velmorant again.")},
      {QStringLiteral("then restore again"), QStringLiteral("then start Velmorant again")},
      {QStringLiteral("then restore the backup"), QStringLiteral("then start it again")},
      {QStringLiteral(", so it is not restored: a backup is a file anyone can change, and this one "
                      "was changed."),
       QStringLiteral(": a file put in place of the database may have been changed by whoever "
                      "held it, and this one was changed.")},
      {QStringLiteral("so it cannot be restored."),
       QStringLiteral("so Velmorant does not open it.")},
      {QStringLiteral("and it cannot be restored."),
       QStringLiteral("and Velmorant does not open it.")},
      {QStringLiteral("the restored shop"), QStringLiteral("the shop it holds")},
      {QStringLiteral("Copy the backup to a folder of your own, such as Documents, and choose it "
                      "there."),
       QStringLiteral("Let this user read it, then start Velmorant again.")},
  };
  for (const auto& [restoring, starting] : startWords) refusal.replace(restoring, starting);
  const qsizetype choose = refusal.indexOf(QStringLiteral(". Choose "));
  if (choose >= 0) {
    // A disk that could not read it is still the disk to have checked.
    const bool disk = refusal.indexOf(QStringLiteral("have the disk checked"), choose) >= 0;
    refusal.truncate(choose + 1);
    if (disk) refusal += QStringLiteral(" Have the disk checked, then start Velmorant again.");
  }
  const QString unchanged = QStringLiteral(" Nothing was changed.");
  if (refusal.endsWith(unchanged)) refusal.chop(unchanged.size());
  return refusal;
}

// The start's refusal of the database file at `path`: what Velmorant
// found there (`found`, ending with its full stop and a blank), why the
// checks refused it, in the start's words, what was left as it was
// (`left`), and what to do. A refusal that already asks for the disk or
// for this program (checked, freed, updated), then a new start, says that
// alone: the file may well be whole. Any other (a file changed, damaged,
// another program's, or one nobody could sign in to) asks for this
// computer's own database or a backup in its place.
StateError refusedAtTheStart(const QString& path, const QString& found, const QString& refusal,
                             const QString& left) {
  const QString why = whyRefusedAtTheStart(refusal, QFileInfo(path).fileName());
  const bool startAgain =
      why.contains(QStringLiteral("start Velmorant again"), Qt::CaseInsensitive) ||
      why.contains(QStringLiteral("start it again")) ||
      why.contains(QStringLiteral("Have the disk checked"));
  QString told = found + why + QLatin1Char(' ') + left;
  if (!startAgain) {
    told += QStringLiteral(
        " Put this computer's own database back in its place, or move the file out of that "
        "folder, start Velmorant again and choose \"Restore from backup\" on its first screen, "
        "with a backup made by Velmorant itself, such as the copy on the pendrive.");
  }
  return StateError(told);
}

// A file found in place of the database that this computer did not leave
// there (a backup copied over it by hand) gets a restore's checks before
// the shop runs on it, and the checked copy takes its place. One that fails
// them, or `alsoRequire` (the shop's own rules, which may also make the
// staged copy this computer's shop), is refused, left as it is, with
// whatever lies beside it. Where the log files found beside it were kept,
// if any lay there.
std::optional<QString> putCheckedCopyInPlace(
    const QString& path, const std::function<void(StagedBackupRestore&)>& alsoRequire) {
  try {
    const std::unique_ptr<StagedBackupRestore> staged =
        StagedBackupRestore::stageFoundInPlace(path);
    alsoRequire(*staged);
    staged->placeAt(path);
    return staged->replacedLogsKeptIn();
  } catch (const StateError& refusal) {
    const QFileInfo file(path);
    throw refusedAtTheStart(path,
                            QStringLiteral("Velmorant found the file ") + file.fileName() +
                                QStringLiteral(" in ") +
                                QDir::toNativeSeparators(file.absolutePath()) +
                                QStringLiteral(" in place of its database and did not open it. "),
                            refusal.message(), QStringLiteral("The file was left as it is."));
  }
}

// A file that nothing beside it vouches for (an earlier version's file, or
// one that carries a mark while the file beside that lists marks is
// missing) gets a restore's checks, read as its log makes it, before
// anything writes to it; one that passes is this computer's file from then
// on, and opens with its log. One that fails is refused in the start's
// words, left as it is with its log.
void checkFileNothingVouchesFor(const QString& path, const LiveFileDecision& decision) {
  const QFileInfo file(path);
  const QString folder = QDir::toNativeSeparators(file.absolutePath());
  const QString markFile = QFileInfo(liveFileMarkPathFor(path)).fileName();
  std::optional<QString> markWithItsLog;
  try {
    markWithItsLog = StagedBackupRestore::stageFoundWithItsLog(path)->facts().liveFileMark;
  } catch (const StateError& refusal) {
    throw refusedAtTheStart(
        path,
        QStringLiteral("Velmorant found no file ") + markFile +
            QStringLiteral(" beside the database ") + file.fileName() + QStringLiteral(" in ") +
            folder +
            QStringLiteral(" to show that it is the one this computer last ran on, checked the "
                           "database first and did not open it. "),
        refusal.message(), QStringLiteral("The file and its log were left as they are."));
  }
  if (!acceptCheckedFileFound(path, decision, markWithItsLog)) {
    throw StateError(QStringLiteral("The disk refused to save the file ") + markFile +
                     QStringLiteral(" beside the database ") + file.fileName() +
                     QStringLiteral(" in ") + folder +
                     QStringLiteral(", which marks it as the one this computer runs on. The "
                                    "database passed its checks; Velmorant did not open it and "
                                    "changed nothing. Have the disk checked, then start "
                                    "Velmorant again."));
  }
}

}  // namespace

VelmorantController::VelmorantController(QObject* parent)
    : VelmorantController(AppConfig::current(), nullptr, std::make_unique<QtProcessRunner>(),
                          parent) {}

VelmorantController::VelmorantController(AppConfig config, ProcessRunner& processRunner,
                                         QObject* parent)
    : VelmorantController(std::move(config), &processRunner, nullptr, parent) {}

VelmorantController::VelmorantController(AppConfig config, ProcessRunner* processRunner,
                                         std::unique_ptr<ProcessRunner> ownedProcessRunner,
                                         QObject* parent)
    : QObject(parent), m_state(std::make_unique<VelmorantControllerState>()) {
  // Step 1: the start values are the state's member initialisers, the
  // stateless services its members.
  // Step 2: the configuration.
  m_state->config = std::move(config);
  m_state->ownedProcessRunner = std::move(ownedProcessRunner);
  m_state->processRunner =
      processRunner != nullptr ? processRunner : m_state->ownedProcessRunner.get();
  construct();
}

VelmorantController::~VelmorantController() { dispose(); }

// The remaining steps, in this order. Nothing here starts a timer or sends a
// request; the shell does that once the controller exists.
void VelmorantController::construct() {
  // 3: the database, 4: the receipt printer, 5: the barcode stream, 6 and 7:
  // the cloud clients (8: nobody listens yet), then the shop over the database.
  openStore();
  try {
    constructOnTheStore();
    composeStartNotice();
  } catch (...) {
    // A start the disk stopped (a first write that failed, or every write
    // the stopped store refused after it) says so in the store's words,
    // which send the shop to a restart and the disk, not to a file's
    // permissions.
    if (const std::optional<QString> stopped = m_state->store->diskFailure()) {
      throw StateError(*stopped);
    }
    throw;
  }
}

void VelmorantController::constructOnTheStore() {
  buildReceiptPrinter();
  m_state->barcodeInput = std::make_unique<BarcodeInputStream>();
  buildCloudPorts();
  openShop();
}

void VelmorantController::openShop() {
  // 9: repository and services; a copy of a shop's file that has not run
  // here yet becomes this computer's shop before anything reads it.
  buildServices();
  adoptRestoredCopy();
  restoreTerminalPinLock();
  // 10 and 11: profiles with usable ids; 12 and 13: the runtime scope.
  seedTerminalProfileIfEmpty();
  refreshTerminalProfile();
  loadStartupStoreProfile();
  buildStartupSyncContext();
  rebuildRuntimeScope(m_state->syncContext);
  // 14 to 16: what an empty shop starts with, and the PIN service.
  seedUsersIfEmpty();
  seedCategoriesIfMissing();
  seedUnitTypesIfMissing();
  refreshAuthService();
  seedIfEmpty();
  // 17 to 19: the profiles as stored now, what local onboarding left behind,
  // and the PIN service again (the staff may have moved scope).
  refreshTerminalProfile();
  refreshStoreProfile();
  applyLocalOnboardingToProfiles();
  refreshAuthService();
  // 20 and 21: settings and saved preferences.
  loadSystemSettings();
  restoreReceiptPrinterPreference();
  restoreStockAlertSettings();
  restoreLastSupportBundleIntake();
}

void VelmorantController::openStore() {
  const AppConfig& config = m_state->config;
  const QString path =
      config.joinPath(config.resolvedDataDirectory(), QStringLiteral("velmorant.db"));
  // A file the program has not run on yet is seen as it was put there
  // before its checks and the opening change it (its journal, an upgrade),
  // and before any connection replays a log beside it. The checks read it
  // once; it becomes this computer's shop while it is still staged,
  // recorded as they found it, so whatever stops the start once it is in
  // place, the next start finds it so. A read the disk failed decides
  // nothing: the start stops before anything changes.
  m_state->startFinding.reset();
  const LiveFileDecision decision = decideLiveFile(path);
  switch (decision.answer) {
    case LiveFileAnswer::thisComputers:
      break;
    case LiveFileAnswer::undecided:
      throw StateError(decision.diskFailure);
    case LiveFileAnswer::checkFirst:
      checkFileNothingVouchesFor(path, decision);
      // An earlier version's file at the first start of this one is no news.
      if (decision.markFound) m_state->startFinding = VelmorantControllerState::StartFinding{};
      break;
    case LiveFileAnswer::another: {
      std::optional<QString> device;
      const std::optional<QString> keptLogs =
          putCheckedCopyInPlace(path, [&](StagedBackupRestore& copy) {
            requireRestorableCopy(copy.store(), copy.facts().fileName, false);
            device = adoptCopyFoundInPlace(copy);
          });
      if (device && requiresGeneratedOfflineFirstIdentity(config.deviceId)) {
        m_state->offlineFirstDeviceId = device;
      }
      m_state->startFinding = {.placedCopy = true, .replacedLogsKeptIn = keptLogs};
      break;
    }
  }
  m_state->store = std::make_shared<SqliteLocalStore>(path);
  // A disk that refused a commit or a checkpoint is recorded in the crash
  // log and named on the status line (notifyListeners keeps it there) once
  // the operation that met it has ended.
  m_state->store->setDiskFailureHandler(
      [this, crashLogPath = config.crashLogPath()](const QString& message) {
        writeSanitizedCrashEntry(crashLogPath, message);
        QMetaObject::invokeMethod(
            this, [this] { notifyListeners(); }, Qt::QueuedConnection);
      });
  // A copy of the file taken until now no longer passes for it.
  renewLiveFileMark(*m_state->store);
}

void VelmorantController::reopenShop() {
  VelmorantControllerState& state = *m_state;
  // What was built over the database goes first, the database last.
  state.checkoutService.reset();
  state.syncCoordinator.reset();
  state.authService.reset();
  state.inventory.reset();
  state.identityService.reset();
  state.repository.reset();
  if (state.store) state.store->dispose();
  state.store.reset();
  // The terminal as a fresh start has it; the backups made, the
  // configuration, the printer and the barcode stream stay.
  state.currentUser.reset();
  state.activeSession.reset();
  state.cart.clear();
  state.selectedCustomerId.reset();
  state.sellFlowCue = CashierSellFlowCue::ready();
  state.saleOutcomeUnknown.reset();
  state.lastSetupPackExportPath.reset();
  state.lastSetupPackImportPath.reset();
  state.storeProfile = StoreProfile{};
  state.terminalProfile = TerminalProfile{};
  state.systemSettings = SystemSettings{};
  state.joinDefaultSettingsLeft.reset();
  state.receiptPrinterName.reset();
  state.chosenReceiptPrinterName.reset();
  state.syncContext = SyncContext{};
  state.terminalPinLock = TerminalPinLock{};
  state.reportedUncheckablePins.clear();
  state.lastPeriodicSyncAttemptAt.reset();
  state.lastSupportBundleInspection.reset();
  state.lastSupportBundleIntakeRecord.reset();
  state.cloudRecoverySession.reset();
  state.cloudRecoveryPassword.reset();
  state.cloudRecoveryOptions.clear();
  state.restoreAwaitingFirstSignIn.reset();
  openStore();
  openShop();
}

void VelmorantController::buildCloudPorts() {
  const AppConfig& config = m_state->config;
  const QUrl backend(config.backendBaseUrl);
  // A production terminal never sends its provisioning key, an owner's
  // password or a device token over plain HTTP to another computer.
  const JsonHttpExchangeOptions options{.stepTimeout = kCloudStepTimeout,
                                        .httpsOnly = config.isProductionMode()};
  m_state->tenantProvisioningPort = std::make_unique<BackendTenantProvisioningPort>(
      std::make_unique<HttpTenantProvisioningBackend>(backend, config.cloudTenantProvisioningKey,
                                                      options));
  m_state->cloudShopRecoveryPort = std::make_unique<HttpCloudShopRecoveryPort>(backend, options);
}

void VelmorantController::buildServices() {
  m_state->repository = std::make_unique<PosRepository>(*m_state->store);
  m_state->identityService = std::make_unique<OfflineFirstIdentityService>(
      *m_state->repository, QRandomGenerator::system());
  m_state->inventory = std::make_unique<InventoryService>(*m_state->repository);
}

void VelmorantController::dispose() {
  if (m_state->disposed) return;
  m_state->disposed = true;
  if (m_state->barcodeInput) m_state->barcodeInput->dispose();
  if (m_state->store) {
    // A copy of the file taken while the shop ran no longer passes for it.
    if (!m_state->store->isDisposed()) renewLiveFileMark(*m_state->store);
    m_state->store->dispose();
  }
}

bool VelmorantController::isDisposed() const { return m_state->disposed; }

const AppConfig& VelmorantController::config() const { return m_state->config; }

ProcessRunner& VelmorantController::processRunner() const { return *m_state->processRunner; }

BarcodeInputStream& VelmorantController::barcodeInput() const { return *m_state->barcodeInput; }

QString VelmorantController::databasePath() const { return m_state->store->databasePath(); }

QString VelmorantController::environmentLabel() const { return m_state->config.environmentLabel(); }

QString VelmorantController::tenantOperatingModeLabel() const {
  return m_state->config.tenantOperatingModeLabel();
}

const QString& VelmorantController::statusMessage() const { return m_state->statusMessage; }

const std::optional<QString>& VelmorantController::startNotice() const {
  return m_state->startNotice;
}

bool VelmorantController::busy() const { return m_state->busy; }

const std::optional<UserAccount>& VelmorantController::currentUser() const {
  return m_state->currentUser;
}

const std::optional<SessionRecord>& VelmorantController::activeSession() const {
  return m_state->activeSession;
}

const Cart& VelmorantController::cart() const { return m_state->cart; }

const CashierSellFlowCue& VelmorantController::sellFlowCue() const { return m_state->sellFlowCue; }

const std::optional<QString>& VelmorantController::lastBackupPath() const {
  return m_state->lastBackupPath;
}

const std::optional<UtcDateTime>& VelmorantController::lastProtectionAt() const {
  return m_state->lastProtectionAt;
}

const std::optional<QString>& VelmorantController::lastSetupPackExportPath() const {
  return m_state->lastSetupPackExportPath;
}

const std::optional<QString>& VelmorantController::lastSetupPackImportPath() const {
  return m_state->lastSetupPackImportPath;
}

bool VelmorantController::stockAlertsEnabled() const { return m_state->stockAlertsEnabled; }

int VelmorantController::expiryWarningDays() const { return m_state->expiryWarningDays; }

}  // namespace velmorant
