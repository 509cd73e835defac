// Restoring the shop from a backup file: the question before it (what the
// copy holds and who can sign in to it), the restore itself, which makes the
// copy this computer's shop before it takes the database's place, the same
// adoption of a copy put in place by hand at the opening, and the first
// sign-in that a restored shop waits for.

#include "auth/pin_auth_service.h"
#include "auth/pin_sign_in_rule.h"
#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/identity/device_registration_record.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/json_map.h"
#include "core_domain/setup/device_setup_pack.h"
#include "core_domain/text_utils.h"
#include "data_local/backup/backup_restore.h"
#include "data_local/backup/restored_device_rows.h"
#include "data_local/identity/audit_event_reads.h"
#include "data_local/identity/shop_identity_tables.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/staff/staff_tables.h"
#include "data_local/staff/terminal_pin_lock_table.h"
#include "data_local/store/database_access_error.h"
#include "data_local/store/file_digest.h"
#include "data_local/store/live_file_mark.h"
#include "data_local/sync/sync_queue_state_counts.h"
#include "providers/operation_status_text.h"
#include "providers/sample_shop_data.h"
#include "providers/shop_holdings.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"
#include "sync_engine/offline_first_identity_service.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace velmorant {

namespace {

const QString kRestoreAction = QStringLiteral("Restore backup");
const QString kRestoreSource = QStringLiteral("restore");
// The restore put a copy in place and this computer took it as its shop.
const QString kRestorePlacedEvent = QString::fromLatin1(kRestorePlacedEventType);
// The first sign-in after it, by an owner, admin or manager.
const QString kBackupRestoredEvent = QStringLiteral("backup.restored");
const QString kRestoredDeviceEntity = QStringLiteral("deviceRegistration");

// "2026-03-02 09:15" on this computer's clock.
QString restoreTimeText(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

std::optional<SyncContext> heldShopScope(const PosRepository& repository);

// The audit log of a computer's own scope, where its restore is recorded.
AuditEventFilter restoreAuditScope(const SyncContext& scope) {
  return {.tenantId = scope.tenantId, .storeId = scope.storeId, .deviceId = scope.deviceId};
}

// A file whose shop has no usable identity (none recorded: a file of an
// earlier version, or one with a blank or placeholder id) is given one as
// the opening gives it to such a file: the local onboarding check's repair,
// which records the identity and moves the staff who hold a PIN into its
// scope. Done in the staged copy before anything reads its staff, the
// checks and the question read them in the scope they sign in to once the
// copy is in place, and the copy goes in place with it. A file with a
// usable identity, or without a shop the check counts as set up, is left
// as it is.
void adoptUnusableShopIdentity(SqliteLocalStore& store) {
  const PosRepository repository(store);
  const std::optional<LocalCloudIdentityMapping> mapping =
      repository.getLocalCloudIdentityMapping();
  const auto usable = [](const QString& id) {
    return OfflineFirstIdentityService::isUsableLocalId(id);
  };
  if (mapping && usable(mapping->localTenantId) && usable(mapping->localStoreId) &&
      usable(mapping->localBranchId) && usable(mapping->localDeviceId) &&
      usable(mapping->localOwnerAdminId)) {
    return;
  }
  QSet<QString> sampleIds;
  for (const SampleUser& sample : sampleUsers()) sampleIds.insert(sample.id);
  // The identity keeps the scope the file's records were kept in (a copy
  // exported without its terminal names its device only through its staff),
  // so they are the restored shop's, and move to this computer with it.
  LocalOnboardingCheck check{.demoStoreName = QString::fromUtf16(kSampleStoreName),
                             .repairIdentity = true,
                             .ignoredUserIds = sampleIds};
  if (const std::optional<SyncContext> held = heldShopScope(repository)) {
    check.fallbackTenantId = held->tenantId;
    check.fallbackStoreId = held->storeId;
    check.fallbackBranchId = held->branchId;
    check.fallbackDeviceId = held->deviceId;
  }
  OfflineFirstIdentityService(repository).isLocalOnboardingComplete(check);
}

// The shop a file holds, in the scope its staff and records were kept in:
// the identity mapping's local ids; without one the store profile's, with
// the device of its registration, or else of its first account that holds
// a PIN the sign-in checks in the store's tenant, store and branch, or
// else the one most of its records were kept under. None when the file
// holds no shop.
std::optional<SyncContext> heldShopScope(const PosRepository& repository) {
  if (const std::optional<LocalCloudIdentityMapping> mapping =
          repository.getLocalCloudIdentityMapping()) {
    return SyncContext{.tenantId = mapping->localTenantId,
                       .storeId = mapping->localStoreId,
                       .branchId = mapping->localBranchId,
                       .deviceId = mapping->localDeviceId};
  }
  const std::optional<StoreProfile> store = repository.getStoreProfile();
  if (!store) return std::nullopt;
  SyncContext scope{.tenantId = store->tenantId.value_or(QString()),
                    .storeId = store->id,
                    .branchId = store->branchId.value_or(QString()),
                    .deviceId = store->deviceId.value_or(QString())};
  if (isBlank(scope.deviceId)) {
    if (const std::optional<DeviceRegistrationRecord> registration =
            repository.getDeviceRegistration()) {
      scope.deviceId = registration->localDeviceId;
    }
  }
  if (isBlank(scope.deviceId)) {
    const PinSignInScope shop = PinSignInScope::of(scope);
    for (const UserAccount& user :
         repository.listUsers({.tenantId = scope.tenantId, .storeId = scope.storeId})) {
      if (PinSignInRule::holdsCheckablePin(user) && shop.holds(user) && !isBlank(user.deviceId)) {
        scope.deviceId = *user.deviceId;
        break;
      }
    }
  }
  // An earlier version's copy whose staff carry no device names it only
  // by its records.
  if (isBlank(scope.deviceId)) {
    if (const std::optional<QString> device =
            mostRecordsDevice(repository.store(), scope.tenantId, scope.storeId)) {
      scope.deviceId = *device;
    }
  }
  if (isBlank(scope.deviceId)) return std::nullopt;
  return scope;
}

// Somebody of the scope can sign in with a PIN.
bool someoneSignsIn(const PosRepository& repository, const SyncContext& scope) {
  return !signInRuleOf(repository, scope).accountsThatSignIn().empty();
}

// The scope of a shop file that has not run on this computer yet (every
// start stores the terminal's identity, so a file without one never ran
// here) and holds staff who can sign in; none for any other file.
std::optional<SyncContext> unadoptedShopScope(const PosRepository& repository) {
  if (repository.getTerminalProfile()) return std::nullopt;
  std::optional<SyncContext> copied = heldShopScope(repository);
  if (!copied || !someoneSignsIn(repository, *copied)) return std::nullopt;
  return copied;
}

// The registration state of a restored device, after the one the copy kept.
DeviceRegistrationState restoredRegistrationState(
    const std::optional<DeviceRegistrationRecord>& copied, bool shopLinked) {
  if (copied && (copied->registrationState == DeviceRegistrationState::joinPending ||
                 copied->registrationState == DeviceRegistrationState::joinLinked)) {
    return DeviceRegistrationState::joinPending;
  }
  return shopLinked ? DeviceRegistrationState::pendingCloudLink
                    : DeviceRegistrationState::firstDeviceOffline;
}

// How long a person's name may run in the question.
constexpr qsizetype kShownNameLimit = 60;
// How many of those who can make the first sign-in the question names.
constexpr std::size_t kNamedSignInLimit = 8;

// A person of the copy as the question names them.
QString restoreShownPerson(const UserAccount& user) {
  const QString name = oneLineShownText(user.displayName, kShownNameLimit);
  return name.isEmpty() ? oneLineShownText(user.username, kShownNameLimit) : name;
}

// What the rows of one account disagree on, as the refusal names it:
// "its PIN", "its PIN and its role", and so on.
QString splitAccountDifference(const std::vector<UserAccount>& rows) {
  const UserAccount& first = rows.front();
  const auto differ = [&](auto field) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const UserAccount& row) { return field(row) != field(first); });
  };
  QStringList parts;
  if (differ([](const UserAccount& row) { return row.pinHash; })) {
    parts << QStringLiteral("its PIN");
  }
  if (differ([](const UserAccount& row) { return row.role; })) parts << QStringLiteral("its role");
  if (differ([](const UserAccount& row) {
        return std::pair(row.tenantId, std::pair(row.storeId, row.branchId));
      })) {
    parts << QStringLiteral("its branch");
  }
  // The rule's own comparison, the row given the first's other values.
  if (std::any_of(rows.begin(), rows.end(), [&](UserAccount row) {
        row.tenantId = first.tenantId;
        row.storeId = first.storeId;
        row.branchId = first.branchId;
        row.pinHash = first.pinHash;
        row.role = first.role;
        return !PinSignInRule::rowsOfOneAccount(first, row);
      })) {
    parts << QStringLiteral("its permissions");
  }
  if (parts.size() <= 1) return parts.join(QString());
  const QString last = parts.takeLast();
  return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// `heading` and the people named under it, one a line: owners first, then
// admins, managers and cashiers, each as the file lists them, the first
// few by name and the rest counted (`otherOne`, `others`).
QString namedSignInLines(const QString& heading, std::vector<const UserAccount*> people,
                         const QString& otherOne, const QString& others) {
  std::stable_sort(people.begin(), people.end(), [](const UserAccount* a, const UserAccount* b) {
    return static_cast<int>(a->role) < static_cast<int>(b->role);
  });
  const QString bullet = QStringLiteral("\n\u2022 ");
  QString text = heading;
  for (std::size_t i = 0; i < people.size() && i < kNamedSignInLimit; ++i) {
    text += bullet + restoreShownPerson(*people[i]) + QStringLiteral(" (") +
            userRoleName(people[i]->role) + QStringLiteral(")");
  }
  if (people.size() > kNamedSignInLimit) {
    const std::size_t more = people.size() - kNamedSignInLimit;
    text += bullet + QStringLiteral("and ") + QString::number(more) +
            (more == 1 ? otherOne : others);
  }
  return text;
}

// The refusal of a copy whose shop or branch name the store profile does
// not keep (the link file's rule); the name itself is never quoted.
std::optional<QString> restoreNameRefusal(const QString& name, const QString& what,
                                          const QString& fileName) {
  const std::optional<OneLineTextFault> fault =
      oneLineTextFault(name, DeviceSetupPack::kNameLengthLimit);
  if (!fault) return std::nullopt;
  const QString why =
      *fault == OneLineTextFault::tooLong
          ? QStringLiteral("a %1 longer than %2 characters")
                .arg(what)
                .arg(DeviceSetupPack::kNameLengthLimit)
          : QStringLiteral("a line break or an invisible control character in its %1").arg(what);
  return QStringLiteral("The backup ") + fileName + QStringLiteral(" holds ") + why +
         QStringLiteral(
             ", which Velmorant does not keep, so it cannot be restored. Nothing was "
             "changed.");
}

// The branch's name as the copy keeps it: the one its last join of a shop
// was given, unless that only named the branch by its id. None without one.
std::optional<QString> copiedBranchName(SqliteLocalStore& store, const SyncContext& scope) {
  const AuditEventFilter events{.tenantId = scope.tenantId, .storeId = scope.storeId};
  const std::optional<std::int64_t> row =
      latestAuditEventRow(store, events,
                          {QStringLiteral("device.joined_from_setup_pack"),
                           QStringLiteral("device.joined_existing_shop")});
  if (!row) return std::nullopt;
  const std::optional<QString> text = auditEventDetailsAtRow(store, *row);
  if (!text) return std::nullopt;
  QString name;
  try {
    const JsonMap details = json::decode(*text);
    if (details.is_object() && details.contains("branchName") &&
        details.at("branchName").is_string()) {
      name = QString::fromStdString(details.at("branchName").get<std::string>());
    }
  } catch (const FormatError&) {
    return std::nullopt;
  }
  if (isBlank(name)) return std::nullopt;
  if (!isBlank(scope.branchId) && trimText(name).contains(trimText(scope.branchId))) {
    return std::nullopt;
  }
  return name;
}

// A sentence as it is shown, ended by its full stop.
QString restoreWithFullStop(const QString& text) {
  QString sentence = trimText(text);
  if (!sentence.isEmpty() && !sentence.endsWith(QLatin1Char('.')) &&
      !sentence.endsWith(QLatin1Char('?')) && !sentence.endsWith(QLatin1Char('!'))) {
    sentence += QLatin1Char('.');
  }
  return sentence;
}

// A sentence of the store's that carries SQLite's reason ("Could not open
// the database ...: disk I/O error") with that reason in the program's
// words, ended by its full stop.
QString restorePlainWords(const QString& text) {
  struct Reason {
    int resultCode;
    const char* words;
  };
  static const Reason kReasons[] = {
      {SQLITE_IOERR, "the disk failed"},
      {SQLITE_FULL, "there is no room left on the disk"},
      {SQLITE_CANTOPEN, "the file could not be opened"},
      {SQLITE_CORRUPT, "the file is damaged"},
      {SQLITE_NOTADB, "the file is not a database"},
      {SQLITE_READONLY, "the file may not be written to"},
      {SQLITE_PERM, "access to the file was denied"},
  };
  QString plain = text;
  for (const Reason& reason : kReasons) {
    plain.replace(QString::fromUtf8(sqlite3_errstr(reason.resultCode)),
                  QString::fromUtf8(reason.words));
  }
  return restoreWithFullStop(plain);
}

// What SQLite's refusal (or the store's sentence for it) means for a shop's
// file, in the program's words; none for a failure that is not SQLite's.
std::optional<QString> restoreDiskReason(const std::exception& error) {
  const std::optional<int> code = sqliteResultCodeOf(error);
  if (!code) return std::nullopt;
  const int resultCode = *code;
  switch (resultCode & 0xFF) {
    case SQLITE_FULL:
      return QStringLiteral("there is no room left on the disk. Free some space on it.");
    case SQLITE_IOERR:
      return databaseReadFailureReason(resultCode)
                 ? QStringLiteral("the disk refused to read the file. Have the disk checked.")
                 : QStringLiteral("the disk refused to save to the file. Have the disk checked.");
    case SQLITE_CANTOPEN:
      return QStringLiteral("the file could not be opened.");
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return QStringLiteral("the file or its folder may not be written to.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return QStringLiteral("the file is damaged.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return QStringLiteral("another program holds the file open. Close it first.");
    case SQLITE_NOMEM:
      return QStringLiteral("the computer ran short of memory. Close other programs.");
    default:
      return QStringLiteral("the file could not be used.");
  }
}

// What the audit event of a restored copy keeps of the file it was.
JsonMap restoredFileDetails(const VelmorantControllerState::RestoredFile& file) {
  JsonMap details = JsonMap::object();
  details["source"] = file.source.toStdString();
  details["fileName"] = file.fileName.toStdString();
  details["sha256"] = file.sha256.toStdString();
  details["fileSizeBytes"] = file.fileSizeBytes;
  details["checkedAgainstManifest"] = file.checkedAgainstManifest;
  details["exportedAt"] = json::time(file.exportedAt);
  details["schemaVersionFound"] = file.schemaVersionFound;
  details["upgraded"] = file.upgraded;
  details["previousFileBackup"] = json::text(file.previousFileBackup);
  return details;
}

// Whether the copy's shop is linked to the cloud: restored, this computer
// joins its cloud shop, whose owner account exists. Otherwise the first
// link from this computer makes that account, for the copy's owner email
// (awaitsOwnerEmailCheck).
bool copiedShopLinked(const std::optional<LocalCloudIdentityMapping>& mapping) {
  return mapping && mapping->mappingStatus == LocalCloudMappingStatus::cloudLinked;
}

// The copy's owner email as the question shows it; none when it cannot be
// shown as it would be sent.
std::optional<QString> copiedOwnerEmail(const PosRepository& copy) {
  const std::optional<StoreProfile> store = copy.getStoreProfile();
  return shownOwnerEmail(store ? store->email : std::nullopt);
}

// What the question says of the owner email a first cloud link takes.
QString restoreOwnerEmailText(const PosRepository& copy) {
  if (copiedShopLinked(copy.getLocalCloudIdentityMapping())) return {};
  const std::optional<QString> email = copiedOwnerEmail(copy);
  const std::optional<StoreProfile> store = copy.getStoreProfile();
  if (const std::optional<QString> unshown =
          unshownOwnerEmailReason(store ? store->email : std::nullopt)) {
    return QStringLiteral(
               "\n\nThis backup's shop is not linked to the cloud yet, and its owner email ") +
           *unshown +
           QStringLiteral(
               ": the restored shop is linked once its keeper types the owner email again in "
               "Settings (Shop profile, Edit shop) and saves it.");
  }
  if (!email) {
    return QStringLiteral(
        "\n\nThis backup's shop is not linked to the cloud yet, and it holds no owner email "
        "Velmorant can show: the restored shop is linked once its keeper saves one in Settings "
        "(Shop profile, Edit shop).");
  }
  return QStringLiteral(
             "\n\nThis backup's shop is not linked to the cloud yet. When this computer links "
             "it, the cloud makes the shop's owner account, which reads its reports on the web, "
             "for ") +
         *email + QStringLiteral(", the owner email this backup holds.");
}

}  // namespace

VelmorantControllerState::RestoredFile VelmorantControllerState::RestoredFile::placedByHand(
    const QString& path) {
  const QFileInfo file(path);
  return {.source = kPlacedByHand,
          .fileName = file.fileName(),
          .sha256 = sha256HexOfFile(path),
          .fileSizeBytes = file.size()};
}

// ---- The question

VelmorantController::BackupRestoreQuestion VelmorantController::backupRestoreQuestion(
    const QString& filePath) {
  discardBackupRestoreQuestion();
  BackupRestoreQuestion question;
  try {
    requireRestoreByTheShopKeeper(kRestoreAction);
    const QString path = trimText(filePath);
    if (path.isEmpty()) throw StateError(QStringLiteral("Choose the backup file to restore."));
    std::unique_ptr<StagedBackupRestore> staged =
        m_state->restoreFreeSpace
            ? StagedBackupRestore::stage(path, databasePath(), m_state->restoreFreeSpace)
            : StagedBackupRestore::stage(path, databasePath());
    question.replacesShop = hasActiveLocalDataBeforeImport();
    try {
      question.text = backupRestoreQuestionText(*staged, question.replacesShop);
    } catch (const SQLite::Exception& error) {
      // Read from the checked copy beside the database, not from this
      // computer's file.
      throw StateError(QStringLiteral("The backup ") + staged->facts().fileName +
                       QStringLiteral(" could not be read from its checked copy in ") +
                       QDir::toNativeSeparators(QFileInfo(databasePath()).absolutePath()) +
                       QStringLiteral(": ") + restoreDiskReason(error).value_or(QString()) +
                       QStringLiteral(" Nothing was changed."));
    }
    question.confirmLabel = QStringLiteral("Restore");
    question.asksKeeperPin =
        question.replacesShop && !needsOwnerOnboarding() && m_state->currentUser.has_value();
    m_state->stagedRestore = std::move(staged);
  } catch (const std::exception& error) {
    question = BackupRestoreQuestion{};
    question.refusal = restorePlainWords(operationErrorText(error));
  }
  return question;
}

void VelmorantController::discardBackupRestoreQuestion() { m_state->stagedRestore.reset(); }

void VelmorantController::requireRestoreByTheShopKeeper(const QString& action) {
  // A computer waiting for its set-up has nobody who could be asked.
  if (needsOwnerOnboarding()) return;
  requirePermission(StaffPermission::settings, action);
  const UserAccount& restorer = *m_state->currentUser;  // checked just above
  const QString shop = trimText(m_state->storeProfile.name);
  const ShopKeeping keeping = shopKeeping(signInRule(), setUpAdminId());
  if (keeping.role && keeping.isKeptBy(restorer)) return;
  throw AccessDeniedError(recordShopReplacementRefusal(
      action, QStringLiteral("shop_keeper_required"), std::nullopt,
      QStringLiteral("Only ") + keeping.keeperTitle(shop) +
          QStringLiteral(" can restore a backup on this computer. Ask them to sign in and "
                         "restore it.")));
}

QString VelmorantController::backupRestoreQuestionText(StagedBackupRestore& staged,
                                                       bool replacesShop) {
  const StagedBackupFacts& facts = staged.facts();
  requireRestorableCopy(staged.store(), facts.fileName, true);
  const PosRepository copy(staged.store());
  const std::optional<SyncContext> scope = heldShopScope(copy);
  const std::optional<StoreProfile> copiedStore = copy.getStoreProfile();
  const std::optional<QString> branch = copiedBranchName(staged.store(), *scope);
  const QString signIn = restoreSignInLines(copy, *scope);

  const QString bullet = QStringLiteral("\n\u2022 ");
  const QString restored = trimText(copiedStore->name);
  const QDateTime madeAt = facts.exportedAt
                               ? facts.exportedAt->toQDateTime()
                               : QFileInfo(facts.sourcePath).lastModified();
  const ShopHoldings holdings = readShopHoldings(copy, *scope);
  QString text =
      QStringLiteral("The backup ") + facts.fileName + QStringLiteral(" holds the shop \"") +
      restored + QStringLiteral("\"") +
      (branch ? QStringLiteral(" (") + trimText(*branch) + QStringLiteral(")") : QString()) +
      (facts.exportedAt ? QStringLiteral(", backed up ")
                        : QStringLiteral(", in a file last changed ")) +
      restoreTimeText(madeAt) + QStringLiteral(":") + bullet + staffAccountsLine(holdings) +
      shopRecordLines(holdings, bullet);
  text += QStringLiteral("\n\n") + signIn;
  if (!facts.checkedAgainstManifest) {
    text += QStringLiteral(
        "\n\nNo manifest lies beside this file, so it could not be checked against the one "
        "written when the backup was made; SQLite's own check found the file whole.");
  }
  if (facts.upgraded) {
    text += QStringLiteral("\n\nIt was made by an earlier version of Velmorant (database "
                           "version ") +
            QString::number(facts.schemaVersionFound) +
            QStringLiteral("); it is brought up to this version as it is restored.");
  }
  // The queued changes of the computer the copy came from, which this one
  // never sends in its place.
  const std::int64_t held = copy.countSyncTaskStates({.tenantId = scope->tenantId,
                                                      .storeId = scope->storeId,
                                                      .branchId = scope->branchId})
                                .awaitingAdoption;
  if (held > 0) {
    text += QStringLiteral("\n\n") +
            (held == 1 ? QStringLiteral("1 change it had not sent to the cloud stays")
                       : QString::number(held) +
                             QStringLiteral(" changes it had not sent to the cloud stay")) +
            QStringLiteral(" held for a manager's review.");
  }
  text += restoreOwnerEmailText(copy);

  if (replacesShop) {
    const QString shop = trimText(m_state->storeProfile.name);
    const ShopHoldings current = readShopHoldings(*m_state->repository, m_state->syncContext);
    text += QStringLiteral("\n\nThis computer holds the shop \"") + shop +
            QStringLiteral("\": restoring puts the backup in place of this computer's file, "
                           "and what it holds of \"") +
            shop +
            QStringLiteral("\" leaves every screen (it stays in the copy made first):") + bullet +
            staffAccountsLine(current) + shopRecordLines(current, bullet);
    if (m_state->activeSession) {
      text += QStringLiteral("\n\nYour open shift stays open, uncounted, in that copy. To close "
                             "it with its count, choose Cancel and close the shift first.");
    }
    text += QStringLiteral("\n\nBefore anything changes, this computer's file is backed up to ") +
            m_state->config.documentsBackupDirectory() +
            QStringLiteral("; the message after the restore names the copy that keeps \"") +
            shop + QStringLiteral("\".");
  }
  text += QStringLiteral(
      "\n\nThe restored shop opens at the PIN sign-in, and its first sign-in is an owner's, "
      "admin's or manager's.");
  return text;
}

void VelmorantController::requireRestorableCopy(SqliteLocalStore& copyStore,
                                                const QString& fileName, bool requireShop) {
  adoptUnusableShopIdentity(copyStore);
  // Rows an earlier version left of an account beside the row under its
  // own key become that row before anything reads the staff: an honest
  // copy restores, and an extra row a changer added signs nobody in.
  matchStaleAccountRowsToTheirKeyedRow(copyStore);
  const PosRepository copy(copyStore);
  const std::optional<SyncContext> scope = heldShopScope(copy);
  const std::optional<StoreProfile> copiedStore = copy.getStoreProfile();
  // Who signs in to the restored shop: the rule of its sign-in.
  const std::optional<PinSignInRule> signIn =
      scope ? std::optional(signInRuleOf(copy, *scope)) : std::nullopt;
  const std::vector<UserAccount> signingIn =
      signIn ? signIn->accountsThatSignIn() : std::vector<UserAccount>{};
  if (!copiedStore || signingIn.empty()) {
    if (!requireShop) return;
    throw StateError(QStringLiteral("The backup ") + fileName +
                     QStringLiteral(" holds no shop with staff who can sign in, so there is "
                                    "nothing to restore from it. Nothing was changed."));
  }
  // A shop only demonstration accounts sign in to was never set up (the
  // set-up switches them all off): restored, it opens at the set-up.
  if (std::all_of(signingIn.begin(), signingIn.end(),
                  [](const UserAccount& user) { return isSampleUserId(user.id); })) {
    if (!requireShop) return;
    throw StateError(QStringLiteral("The backup ") + fileName +
                     QStringLiteral(" holds a shop that only its demonstration accounts sign in "
                                    "to: restored, it would open at the set-up, not at the PIN "
                                    "sign-in, so there is nothing to restore from it. Nothing "
                                    "was changed."));
  }
  // One account signs in one way: active rows of one person's account
  // that disagree on what signs in and what it may do are refused, as the
  // restored shop could not tell which of them is the account.
  if (const std::vector<std::vector<UserAccount>> split = signIn->splitAccounts(); !split.empty()) {
    throw StateError(
        QStringLiteral("The backup ") + fileName + QStringLiteral(" holds the staff account of ") +
        restoreShownPerson(split.front().front()) +
        QStringLiteral(" twice, and the two differ in ") + splitAccountDifference(split.front()) +
        QStringLiteral(": the restored shop could not tell which of them signs in "
                       "as that person, so it cannot be restored. Nothing was "
                       "changed."));
  }
  // The names the restored shop would keep follow the store profile's
  // rules, as a link file's do: one line, at most 120 characters.
  if (std::optional<QString> refusal =
          restoreNameRefusal(copiedStore->name, QStringLiteral("shop name"), fileName)) {
    throw StateError(*refusal);
  }
  if (const std::optional<QString> branch = copiedBranchName(copyStore, *scope)) {
    if (std::optional<QString> refusal =
            restoreNameRefusal(*branch, QStringLiteral("branch name"), fileName)) {
      throw StateError(*refusal);
    }
  }
  // The first sign-in after a restore is an owner's, admin's or manager's:
  // without one of them nobody could sign in to the restored shop at all.
  if (std::none_of(signingIn.begin(), signingIn.end(), [&](const UserAccount& user) {
        return mayMakeFirstSignInAfterRestore(*signIn, user);
      })) {
    throw StateError(QStringLiteral("The backup ") + fileName +
                     QStringLiteral(" holds no owner, admin or manager who can sign in. The "
                                    "first sign-in after a restore is one of theirs, so nobody "
                                    "could sign in to the restored shop, and it cannot be "
                                    "restored. Nothing was changed."));
  }
  // Nor is a shop restored without a keeper, an owner or admin who can sign
  // in and manage the staff and the settings: nobody could ever add or
  // switch on one again (a shop keeps one; only a changed copy lacks one).
  if (!shopKeeping(*signIn, std::nullopt).role) {
    throw StateError(QStringLiteral("The backup ") + fileName +
                     QStringLiteral(" holds no owner or admin who can sign in and manage the "
                                    "staff and the settings, so nobody could manage the "
                                    "restored shop, and it cannot be restored. Nothing was "
                                    "changed."));
  }
}

QString VelmorantController::restoreSignInLines(const PosRepository& copy,
                                                const SyncContext& scope) {
  const PinSignInRule signIn = signInRuleOf(copy, scope);
  std::vector<const UserAccount*> first;
  for (const UserAccount& user : signIn.accounts()) {
    if (mayMakeFirstSignInAfterRestore(signIn, user)) first.push_back(&user);
  }
  QString text = namedSignInLines(QStringLiteral("Its first sign-in can be made by:"), first,
                                  QStringLiteral(" other owner, admin or manager"),
                                  QStringLiteral(" other owners, admins and managers"));

  // The keeper restoring on a computer with a shop, by their account in
  // the copy as its sign-in reads it.
  if (needsOwnerOnboarding() || !m_state->currentUser) return text;
  const UserAccount& keeper = *m_state->currentUser;
  const QString you = QStringLiteral("You, ") + restoreShownPerson(keeper) + QStringLiteral(",");
  const UserAccount* inCopy = staffAccountOf(signIn, copy, keeper.id);
  if (inCopy == nullptr || !signIn.signsIn(*inCopy)) {
    QString why = QStringLiteral("your account is not in this backup");
    if (inCopy != nullptr) {
      switch (*signIn.barTo(*inCopy)) {
        case PinSignInBar::switchedOff:
          why = QStringLiteral("your account in this backup is switched off");
          break;
        case PinSignInBar::noCheckablePin:
          why = QStringLiteral("your account in this backup has no PIN Velmorant can check");
          break;
        case PinSignInBar::outOfScope:
          why = QStringLiteral("your account in this backup belongs to another branch of the shop");
          break;
        case PinSignInBar::sharedPin:
          why = QStringLiteral(
              "your account in this backup has the same PIN as another active account in it, "
              "and a PIN two accounts share signs neither of them in");
          break;
      }
    }
    return text + QStringLiteral("\n\n") + you +
           QStringLiteral(" cannot sign in to the restored shop: ") + why +
           QStringLiteral(
               ". After the restore you can no longer sign in on this computer; "
               "only those named above can.");
  }
  if (!mayMakeFirstSignInAfterRestore(signIn, *inCopy)) {
    text += QStringLiteral("\n\n") + you + QStringLiteral(" are ") + withArticle(inCopy->role) +
            QStringLiteral(
                " in this backup: after the restore you sign in only once one of "
                "those named above has signed in first.");
  }
  // No PIN is kept, only its digest: the same digest text in the copy as
  // here is the same PIN; any other may be another PIN, set by whoever
  // changed the copy.
  for (const UserAccount& user : signInRule().accountsThatSignIn()) {
    if (user.id != keeper.id || user.pinHash == inCopy->pinHash) continue;
    text += QStringLiteral("\n\nYou, ") + restoreShownPerson(keeper) +
            QStringLiteral(
                ": your account in this backup does not hold the PIN saved for you here, so "
                "your PIN here may not sign you in to the restored shop, and another PIN may "
                "sign in as you.");
    break;
  }
  return text;
}

VelmorantController::RestorePinAnswer VelmorantController::restoreQuestionPinWarning(
    const QString& pin) {
  RestorePinAnswer answer;
  if (needsOwnerOnboarding() || !m_state->currentUser) return answer;
  if (!m_state->stagedRestore) {
    answer.refusal =
        QStringLiteral("Choose the backup file to restore again. Nothing was restored.");
    return answer;
  }
  const UserAccount& keeper = *m_state->currentUser;
  const QString typed = trimText(pin);
  if (!PinAuthService::isFourDigitPin(typed)) {
    answer.refusal =
        QStringLiteral("Type your 4-digit PIN to confirm the restore. Nothing was restored.");
    return answer;
  }
  const auto isHers = [&](const PinMatch& match) {
    return PinSignInRule::sameUserId(match.user.id, keeper.id);
  };
  // Her PIN here first: the sign-in of this computer as it stands.
  const std::vector<PinMatch> here = PinAuthService(signInRule()).matchPin(typed).inScopeMatches();
  if (std::none_of(here.begin(), here.end(), isHers)) {
    answer.refusal = QStringLiteral("That is not your PIN, ") + restoreShownPerson(keeper) +
                     QStringLiteral(", so nothing was restored. Type the PIN you sign in with "
                                    "on this computer.");
    return answer;
  }
  // Then the copy's own sign-in, in the scope it reads once restored.
  std::vector<PinMatch> there;
  try {
    const PosRepository copy(m_state->stagedRestore->store());
    if (const std::optional<SyncContext> scope = heldShopScope(copy)) {
      there = PinAuthService(signInRuleOf(copy, *scope)).matchPin(typed).inScopeMatches();
    }
  } catch (const SQLite::Exception& error) {
    answer.refusal = QStringLiteral("The backup could not be read from its checked copy: ") +
                     restoreDiskReason(error).value_or(QString()) +
                     QStringLiteral(" Nothing was restored.");
    return answer;
  }
  const bool opensHers = std::any_of(there.begin(), there.end(), isHers);
  QStringList others;
  for (const PinMatch& match : there) {
    if (!isHers(match)) others << restoreShownPerson(match.user);
  }
  if (opensHers && others.isEmpty()) return answer;
  QString named;
  if (!others.isEmpty()) {
    const QString last = others.takeLast();
    named = (others.isEmpty() ? QStringLiteral("the account of ")
                              : QStringLiteral("the accounts of ") +
                                    others.join(QStringLiteral(", ")) + QStringLiteral(" and ")) +
            last;
  }
  QString why;
  if (named.isEmpty()) {
    why = QStringLiteral("it opens no account there");
  } else if (opensHers) {
    why = QStringLiteral("it also opens ") + named +
          QStringLiteral(", so it would be refused as shared");
  } else {
    why = QStringLiteral("it opens ") + named + QStringLiteral(" there, not yours");
    if (there.size() > 1) why += QStringLiteral(", and would be refused as shared");
  }
  answer.warning = QStringLiteral("You, ") + restoreShownPerson(keeper) +
                   QStringLiteral(": your PIN will not sign you in to the restored shop: ") + why +
                   QStringLiteral(". Restore anyway only if one of those named above can make "
                                  "its first sign-in; otherwise choose Cancel.");
  return answer;
}

// ---- The restore

QCoro::Task<bool> VelmorantController::restoreAskedBackup() {
  BusyOperationBody body = [this]() -> QCoro::Task<QString> {
    // Whatever stops a restore is told in the program's words.
    try {
      co_return restoreStagedBackup();
    } catch (const std::exception& error) {
      throw StateError(restorePlainWords(operationErrorText(error)));
    }
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(kRestoreAction, std::move(body));
  co_return outcome == BusyOperationOutcome::succeeded;
}

QString VelmorantController::restoreStagedBackup() {
  // The question's copy serves one restore, whatever becomes of it.
  std::unique_ptr<StagedBackupRestore> staged = std::move(m_state->stagedRestore);
  if (!staged) throw StateError(QStringLiteral("Choose the backup file to restore first."));
  requireRestoreByTheShopKeeper(kRestoreAction);
  if (m_state->periodicSyncRunning) {
    throw StateError(QStringLiteral(
        "A sync run is under way. Restore the backup again in a moment; nothing was changed."));
  }
  const QString restoredShop = [&] {
    const std::optional<StoreProfile> copied = PosRepository(staged->store()).getStoreProfile();
    return copied ? trimText(copied->name) : QString();
  }();
  const bool replacesShop = hasActiveLocalDataBeforeImport();
  const QString leftShop = trimText(m_state->storeProfile.name);
  std::optional<QString> previousCopy;
  if (replacesShop) previousCopy = backUpBeforeRestore();

  // A copy: the staged restore, and its facts with it, goes once placed.
  const StagedBackupFacts facts = staged->facts();
  const VelmorantControllerState::RestoredFile restoredFile{
      .source = kRestoreSource,
      .fileName = facts.fileName,
      .sha256 = facts.sha256,
      .fileSizeBytes = facts.fileSizeBytes,
      .checkedAgainstManifest = facts.checkedAgainstManifest,
      .exportedAt = facts.exportedAt,
      .schemaVersionFound = facts.schemaVersionFound,
      .upgraded = facts.upgraded,
      .restoredBy = m_state->currentUser,
      .previousFileBackup = previousCopy,
  };
  // Where this computer's shop went, for every message from here on.
  const QString keptCopy = previousCopy ? QStringLiteral(" This computer's shop \"") + leftShop +
                                              QStringLiteral("\" was backed up first to ") +
                                              *previousCopy + QStringLiteral(".")
                                        : QString();

  // The copy becomes this computer's shop while it is still staged, and
  // what the restore records (the file, the copy made first) is in it on
  // the disk before it takes the database's place: whatever stops the
  // restore after the rename, the next opening finds that shop, waiting
  // for its first sign-in, and the restore recorded.
  SqliteLocalStore& copyStore = staged->store();
  const std::optional<SyncContext> copied = unadoptedShopScope(PosRepository(copyStore));
  if (!copied) {
    throw StateError(QStringLiteral("The backup ") + facts.fileName +
                     QStringLiteral(" holds no shop with staff who can sign in, so there is "
                                    "nothing to restore from it. Nothing was changed."));
  }
  JsonMap fileDetails = restoredFileDetails(restoredFile);
  // The question named the owner email the first cloud link takes.
  if (const PosRepository copy(copyStore);
      !copiedShopLinked(copy.getLocalCloudIdentityMapping()) && copiedOwnerEmail(copy)) {
    fileDetails[kOwnerEmailShownKey] = true;
  }
  // The same shop restored again over this computer's: the changes this
  // computer sent lie under its devices, which the copy never knew.
  const SyncContext& current = m_state->syncContext;
  if (replacesShop && current.tenantId == copied->tenantId && current.storeId == copied->storeId) {
    JsonMap replaced = JsonMap::array();
    for (const QString& id :
         devicesOfShopFile(*m_state->store, current.tenantId, current.storeId, current.deviceId)) {
      replaced.push_back(id.toStdString());
    }
    fileDetails[kReplacedShopDevicesKey] = std::move(replaced);
  }
  QString device;
  try {
    device = makeShopFileThisComputers(copyStore, *copied, fileDetails, restoredFile.restoredBy);
  } catch (const std::exception& error) {
    // The staged copy goes with the refusal; this computer's file was not
    // touched.
    const QString reason = restoreDiskReason(error).value_or(
        copyStore.diskFailure()
            ? QStringLiteral("the disk refused to save to the file. Have the disk checked.")
            : restorePlainWords(errorPlainText(error)));
    throw StateError(QStringLiteral("The backup ") + facts.fileName +
                     QStringLiteral(" could not be made ready in ") +
                     QDir::toNativeSeparators(QFileInfo(databasePath()).absolutePath()) +
                     QStringLiteral(": ") + reason +
                     QStringLiteral(" This computer's file is as it was.") + keptCopy);
  }

  const std::optional<UserAccount> signedIn = m_state->currentUser;
  const std::optional<SessionRecord> shift = m_state->activeSession;
  const Cart cart = m_state->cart;
  const std::optional<QString> customer = m_state->selectedCustomerId;
  const QString databaseFile = databasePath();

  // The shop opens again over the file in place. The disk may refuse once:
  // a second opening is what a restart would do.
  const auto openAgain = [&](const QString& placed, const QString& after) {
    try {
      reopenShop();
      return;
    } catch (const std::exception&) {
    }
    try {
      reopenShop();
    } catch (const std::exception& error) {
      const QString told = placed + QStringLiteral(", but Velmorant could not open it: ") +
                           reopeningFailureText(error, databaseFile) + after +
                           QStringLiteral(" Close Velmorant and start it again.");
      // It asks for the restart the disk's refusal would ask for, and
      // says what became of the shop: it keeps the status line until then.
      m_state->restoreReopeningFailure = operationFailureText(kRestoreAction, told);
      throw StateError(told);
    }
  };

  // The copy goes in place of a file no connection holds.
  m_state->store->dispose();
  try {
    staged->placeAt(databaseFile);
  } catch (...) {
    // The file is the one it was: the shop opens again over it, and whoever
    // was at the counter works on.
    staged.reset();
    openAgain(QStringLiteral("The backup was not restored and this computer's file is as it "
                             "was"),
              QString());
    m_state->currentUser = signedIn;
    m_state->activeSession = shift;
    m_state->cart = cart;
    m_state->selectedCustomerId = customer;
    throw;
  }
  staged.reset();
  if (requiresGeneratedOfflineFirstIdentity(m_state->config.deviceId)) {
    m_state->offlineFirstDeviceId = device;
  }

  openAgain(QStringLiteral("The backup ") + facts.fileName +
                QStringLiteral(" was put in place of this computer's file"),
            keptCopy);
  keepBackupsApartFromShopThatLeft(facts.sourcePath, previousCopy);

  return QStringLiteral("The shop \"") + restoredShop + QStringLiteral("\" was restored from ") +
         facts.fileName +
         QStringLiteral(". Sign in with the PIN of an owner, admin or manager first.") + keptCopy;
}

QString VelmorantController::reopeningFailureText(const std::exception& error,
                                                  const QString& databaseFile) {
  // SQLite's refusal by what it means; the restart the message asks for is
  // what the store's own stop sentence would ask.
  if (const std::optional<QString> reason = restoreDiskReason(error)) return *reason;
  SqliteLocalStore* store =
      m_state->store && !m_state->store->isDisposed() ? m_state->store.get() : nullptr;
  if (store != nullptr && store->diskFailure() && errorPlainText(error) == *store->diskFailure()) {
    return QStringLiteral("the disk refused to save to the file. Have the disk checked.");
  }
  return restorePlainWords(store != nullptr ? store->failureText(error)
                                            : databaseFailureText(databaseFile, error));
}

QString VelmorantController::backUpBeforeRestore() {
  const BackupDestinationResult copy = backUpThisFileToDocuments();
  if (copy.created() && copy.backupPath) return *copy.backupPath;
  throw StateError(
      QStringLiteral("The backup of this computer's shop \"") +
      trimText(m_state->storeProfile.name) +
      QStringLiteral("\" could not be made, so nothing was restored: ") +
      restoreWithFullStop(copy.message.value_or(QStringLiteral("no copy was written"))));
}

// ---- A restored copy becomes this computer's shop

void VelmorantController::adoptRestoredCopy() {
  const std::optional<SyncContext> copied = unadoptedShopScope(*m_state->repository);
  if (!copied) return;
  // A file of an earlier version in the live form, never run here.
  const VelmorantControllerState::RestoredFile file =
      VelmorantControllerState::RestoredFile::placedByHand(databasePath());
  const QString device = makeShopFileThisComputers(*m_state->store, *copied,
                                                   restoredFileDetails(file), file.restoredBy);
  if (requiresGeneratedOfflineFirstIdentity(m_state->config.deviceId)) {
    m_state->offlineFirstDeviceId = device;
  }
  m_state->restoreAwaitingFirstSignIn.reset();
}

std::optional<QString> VelmorantController::adoptCopyFoundInPlace(StagedBackupRestore& staged) {
  SqliteLocalStore& store = staged.store();
  const std::optional<SyncContext> copied = unadoptedShopScope(PosRepository(store));
  if (!copied) return std::nullopt;
  const StagedBackupFacts& facts = staged.facts();
  const VelmorantControllerState::RestoredFile file{
      .source = VelmorantControllerState::RestoredFile::kPlacedByHand,
      .fileName = facts.fileName,
      .sha256 = facts.sha256,
      .fileSizeBytes = facts.fileSizeBytes,
      .schemaVersionFound = facts.schemaVersionFound,
      .upgraded = facts.upgraded,
  };
  try {
    return makeShopFileThisComputers(store, *copied, restoredFileDetails(file), std::nullopt);
  } catch (const std::exception& error) {
    // The staged copy goes with the refusal; the file found was not touched.
    const QString reason = restoreDiskReason(error).value_or(
        store.diskFailure()
            ? QStringLiteral("the disk refused to save to the file. Have the disk checked.")
            : restorePlainWords(errorPlainText(error)));
    throw StateError(QStringLiteral("The file ") + facts.fileName +
                     QStringLiteral(" could not be made this computer's shop in ") +
                     QDir::toNativeSeparators(QFileInfo(staged.facts().sourcePath).absolutePath()) +
                     QStringLiteral(": ") + reason);
  }
}

void VelmorantController::composeStartNotice() {
  m_state->startNotice.reset();
  const std::optional<VelmorantControllerState::StartFinding> found =
      std::exchange(m_state->startFinding, std::nullopt);
  const QFileInfo file(databasePath());
  const QString folder = QDir::toNativeSeparators(file.absolutePath());
  const bool awaitsFirstSignIn = awaitsFirstSignInAfterRestore();
  // A copy put in place by hand is told at every start until its first
  // sign-in, whichever start took it: one that was killed or that the disk
  // stopped after it was placed, or one that adopted a file nothing beside
  // it vouched for.
  const std::optional<PlacedRestore> restore =
      awaitsFirstSignIn ? placedRestore() : std::optional<PlacedRestore>();
  const bool placedByHand =
      restore && restore->details.value("source", std::string()) ==
                     VelmorantControllerState::RestoredFile::kPlacedByHand.toStdString();
  QString text;
  if (!placedByHand && !(found && found->placedCopy)) {
    if (!found) return;
    text = QStringLiteral("The file ") +
           QFileInfo(liveFileMarkPathFor(file.filePath())).fileName() +
           QStringLiteral(" was missing beside the database ") + file.fileName() +
           QStringLiteral(" in ") + folder +
           QStringLiteral(
               ": it shows that the database is the one this computer last ran on. "
               "The database passed every check and opens as ") +
           (awaitsFirstSignIn ? QStringLiteral("the shop restored on this computer, waiting for "
                                               "its first sign-in")
                              : QStringLiteral("this computer's shop")) +
           QStringLiteral(", with every change it held, marked again.");
    if (awaitsFirstSignIn) {
      // Restored here: its first sign-in is an owner's, admin's or manager's.
      text +=
          QStringLiteral("\n\n") + restoreSignInLines(*m_state->repository, m_state->syncContext);
    } else if (!needsOwnerOnboarding()) {
      // Not a restored shop: whoever signed in before signs in again.
      const std::vector<UserAccount> signingIn = signInRule().accountsThatSignIn();
      std::vector<const UserAccount*> people;
      for (const UserAccount& user : signingIn) people.push_back(&user);
      text += QStringLiteral("\n\n") +
              namedSignInLines(QStringLiteral("Its staff who can sign in:"), people,
                               QStringLiteral(" other member of staff"),
                               QStringLiteral(" other members of staff"));
    }
    m_state->startNotice = text;
    return;
  }
  text = QStringLiteral("Velmorant found the file ") + file.fileName() + QStringLiteral(" in ") +
         folder +
         QStringLiteral(
             " in place of its database. It passed every check and opens as a "
             "restored shop, recorded as it was found.");
  const QString keptLogs = replacedLogsFolderFor(file.filePath());
  if (found && found->replacedLogsKeptIn) {
    text += QStringLiteral(
                "\n\nThe log files that were beside it, left by the file it "
                "replaced, were not applied: they are kept in ") +
            QDir::toNativeSeparators(*found->replacedLogsKeptIn) + QStringLiteral(".");
  } else if (placedByHand && QDirIterator(keptLogs, QDir::Files | QDir::Hidden | QDir::System,
                                          QDirIterator::Subdirectories)
                                 .hasNext()) {
    // Set aside at the start that placed it, which said where.
    text += QStringLiteral(
                "\n\nLog files that were beside a file put in place of the database, left by "
                "the file it replaced, were not applied: they are kept in ") +
            QDir::toNativeSeparators(keptLogs) + QStringLiteral(".");
  }
  if (awaitsFirstSignIn) {
    // The question names the keeper restoring by her account in the copy;
    // at the start nobody has signed in, and the keeper the shop's set-up
    // made stands in her place.
    const PinSignInRule signIn = signInRule();
    std::optional<UserAccount> keeper;
    if (const std::optional<QString> id = setUpAdminId()) {
      for (const UserAccount& user : signIn.accounts()) {
        if (user.id == *id && (!keeper || signIn.signsIn(user))) keeper = user;
      }
    }
    const std::optional<UserAccount> signedIn = std::exchange(m_state->currentUser, keeper);
    try {
      text +=
          QStringLiteral("\n\n") + restoreSignInLines(*m_state->repository, m_state->syncContext);
    } catch (...) {
      m_state->currentUser = signedIn;
      throw;
    }
    m_state->currentUser = signedIn;
    if (!keeper) {
      text += QStringLiteral(
          "\n\nThe admin who set up the shop cannot sign in to the restored shop: this backup "
          "holds no account of theirs. Only those named above can.");
    }
  }
  m_state->startNotice = text;
}

QString VelmorantController::makeShopFileThisComputers(
    SqliteLocalStore& store, const SyncContext& copied, const JsonMap& fileDetails,
    const std::optional<UserAccount>& restoredBy) {
  const PosRepository repository(store);
  // This computer's own device identity: the configured one, else a new one.
  const QString device = requiresGeneratedOfflineFirstIdentity(m_state->config.deviceId)
                             ? createLocalIdentity(QStringLiteral("device"))
                             : trimText(m_state->config.deviceId);
  const SyncContext restored{.tenantId = copied.tenantId,
                             .storeId = copied.storeId,
                             .branchId = copied.branchId,
                             .deviceId = device};
  const UtcDateTime now = Clock::now();
  store.runInImmediateTransaction([&] {
    // The gold figures of the moved rows are made again at the next start;
    // until then the gold reads take the plain pass.
    const std::int64_t moved =
        device == copied.deviceId ? 0 : moveDeviceRows(store, copied.deviceId, device);
    // Every queued change of the copy waits for a manager's review here. A
    // staged copy holds them all already; a file in the live form that
    // never ran here was opened without staging and has them held now.
    holdQueuedSyncTasksForReview(store);

    // The shop's link to the cloud stays; the cloud device was the other
    // computer's, so this one is linked afresh by the next sync run.
    const std::optional<LocalCloudIdentityMapping> mapping =
        repository.getLocalCloudIdentityMapping();
    const bool shopLinked = copiedShopLinked(mapping);
    if (mapping) {
      LocalCloudIdentityMapping own = mapping->copyWith(now, {.cloudDeviceId = std::nullopt});
      own.localDeviceId = device;
      repository.saveLocalCloudIdentityMapping(own);
    }
    const std::optional<DeviceRegistrationRecord> copiedRegistration =
        repository.getDeviceRegistration();
    repository.saveDeviceRegistration(DeviceRegistrationRecord{
        .localDeviceId = device,
        .cloudDeviceId = std::nullopt,
        .deviceName = m_state->config.deviceLabel,
        .deviceRole = copiedRegistration ? copiedRegistration->deviceRole
                                         : QStringLiteral("admin"),
        .setupMode = DeviceSetupMode::restoreBackup,
        .registrationState = restoredRegistrationState(copiedRegistration, shopLinked),
        .registeredAt = now,
        .lastSeenAt = now,
    });
    repository.removeDeviceRegistrationsOtherThan(device);
    if (const std::optional<StoreProfile> profile = repository.getStoreProfile()) {
      repository.saveStoreProfile(profile->copyWith({.id = restored.storeId,
                                                     .tenantId = restored.tenantId,
                                                     .branchId = restored.branchId,
                                                     .deviceId = device}));
    }
    repository.saveTerminalProfile(TerminalProfile{
        .deviceId = device,
        .deviceLabel = m_state->config.deviceLabel,
        .provisionedAt = now,
        .tenantId = restored.tenantId,
        .storeId = restored.storeId,
        .branchId = restored.branchId,
        .registrationStatus = TerminalRegistrationStatus::localOnly,
        .lastSeenAt = now,
        .cloudProvisioningStatus = shopLinked || m_state->config.allowsOfflineFirstOnboarding()
                                       ? CloudProvisioningStatus::pending
                                       : CloudProvisioningStatus::localOnly,
    });
    repository.removeTerminalProfilesOtherThan(device);
    // The other computer's failed PIN attempts are not this one's.
    store.saveTerminalPinLock({});
    // The copy's unsent sales its queue has no change for (a copy whose
    // queue was emptied) are held with the rest, queued as this computer's
    // (hence after its identity is written), never sent unadopted.
    holdMissingSyncTasksOfCopy(store, restored, copied.deviceId);
    const std::int64_t held = store.countSyncTaskStates().awaitingAdoption;

    JsonMap details = fileDetails;
    details[kRestoredFromDeviceKey] = copied.deviceId.toStdString();
    // The cloud device the copy's computer sent its changes under, cleared
    // above: a held change it had sent already is found by its receipt
    // there (devicesRestoredFrom).
    std::optional<QString> copiedCloudDevice = mapping ? mapping->cloudDeviceId : std::nullopt;
    if (isBlank(copiedCloudDevice) && copiedRegistration) {
      copiedCloudDevice = copiedRegistration->cloudDeviceId;
    }
    if (!isBlank(copiedCloudDevice)) {
      details[kRestoredFromCloudDeviceKey] = trimText(*copiedCloudDevice).toStdString();
    }
    details["movedRows"] = moved;
    details["syncTasksHeldNow"] = held;
    details["counts"] = readShopHoldings(repository, restored).toJson();
    AuditEvent event = buildAuditEventFor(restored, restoredBy, details, device,
                                          kRestoredDeviceEntity, kRestorePlacedEvent);
    // The restored shop's, whatever shop this computer held before.
    event.tenantId = restored.tenantId;
    repository.saveAuditEvent(event);
  });
  return device;
}

// ---- The first sign-in after a restore

bool VelmorantController::mayMakeFirstSignInAfterRestore(const PinSignInRule& signIn,
                                                         const UserAccount& user) {
  return isManagerOrAbove(user) && signIn.signsIn(user);
}

std::optional<PlacedRestore> VelmorantController::placedRestore() const {
  const std::optional<DeviceRegistrationRecord> registration =
      m_state->identityService->currentDeviceRegistration();
  if (!registration || registration->setupMode != DeviceSetupMode::restoreBackup ||
      registration->localDeviceId != m_state->syncContext.deviceId) {
    return std::nullopt;
  }
  PlacedRestore restore;
  restore.row = latestAuditEventRow(*m_state->store, restoreAuditScope(m_state->syncContext),
                                    {kRestorePlacedEvent});
  if (!restore.row) return restore;
  if (const std::optional<QString> text = auditEventDetailsAtRow(*m_state->store, *restore.row)) {
    try {
      JsonMap details = json::decode(*text);
      if (details.is_object()) restore.details = std::move(details);
    } catch (const FormatError&) {
      // Nothing it recorded can be read: an empty record.
    }
  }
  return restore;
}

bool VelmorantController::auditedInScopeAfter(const QString& eventType,
                                              std::optional<std::int64_t> after) const {
  return latestAuditEventRow(*m_state->store, restoreAuditScope(m_state->syncContext), {eventType},
                             after)
      .has_value();
}

std::optional<std::int64_t> VelmorantController::restoreAwaitingFirstSignIn() const {
  if (m_state->restoreAwaitingFirstSignIn) return *m_state->restoreAwaitingFirstSignIn;
  if (m_state->disposed || !m_state->store || m_state->store->isDisposed()) return std::nullopt;
  std::optional<std::int64_t> waiting;
  // Only a computer set up by a restore looks into its audit log.
  if (const std::optional<PlacedRestore> restore = placedRestore();
      restore && restore->row && !auditedInScopeAfter(kBackupRestoredEvent, restore->row)) {
    waiting = restore->row;
  }
  m_state->restoreAwaitingFirstSignIn = waiting;
  return waiting;
}

bool VelmorantController::awaitsFirstSignInAfterRestore() const {
  return restoreAwaitingFirstSignIn().has_value();
}

void VelmorantController::recordFirstSignInAfterRestore() {
  if (!restoreAwaitingFirstSignIn()) return;
  // The sign-in still ends the waiting when the restore's record cannot be
  // read; the event says what it found.
  const JsonMap restore = placedRestore().value_or(PlacedRestore{}).details;
  JsonMap details = JsonMap::object();
  for (const char* key : {"fileName", "sha256", "source", "previousFileBackup", "counts"}) {
    details[key] = restore.contains(key) ? restore.at(key) : JsonMap(nullptr);
  }
  recordAuditEvent(details, m_state->syncContext.deviceId, kRestoredDeviceEntity,
                   kBackupRestoredEvent);
}

}  // namespace velmorant
