// Staff accounts: the one place accounts are created and changed. The PIN is
// stored only as a digest; every save is queued for sync with the account's
// staff payload, audited, and rebuilds the PIN service. Nobody changes an
// account above their own role, grants a higher role or a permission they
// do not hold; another account of one's own role only an owner changes (in a
// shop made by set-up, the admin the set-up made changes the other admins).
// The shop always keeps an owner (or, made by set-up, an admin) who can sign
// in, by the PIN sign-in's own rule, and holds "User management" and
// "Settings".

#include "auth/pin_sign_in_rule.h"
#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/json_map.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "core_domain/text_utils.h"
#include "data_local/pos_repository.h"
#include "data_local/staff/staff_tables.h"
#include "providers/staff_permission_label.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"

#include <QHash>
#include <QStringList>

namespace velmorant {

namespace {

const QString kUserSyncEntityType = QStringLiteral("user");
const QString kStaffEntityType = QStringLiteral("staff");

// The names of the account's effective permissions, sorted.
JsonMap permissionNames(const UserAccount& user) {
  return json::textList(sortedPermissionNames(user));
}

std::optional<QString> orContext(const std::optional<QString>& own, const QString& context) {
  return isBlank(own) ? std::optional<QString>(context) : own;
}

// Owner above admin above manager above cashier.
int roleRank(UserRole role) {
  switch (role) {
    case UserRole::owner:
      return 3;
    case UserRole::admin:
      return 2;
    case UserRole::manager:
      return 1;
    case UserRole::cashier:
      return 0;
  }
  return 0;
}

bool isRoleAbove(UserRole role, UserRole other) { return roleRank(role) > roleRank(other); }

// An owner or admin who can sign in and holds what keeping the shop takes.
bool canKeepTheShop(const PinSignInRule& signIn, const UserAccount& user) {
  return isOwnerOrAdmin(user) && signIn.signsIn(user) &&
         user.hasPermission(StaffPermission::userManagement) &&
         user.hasPermission(StaffPermission::settings);
}

QString quotedShopName(const QString& shopName) {
  return shopName.isEmpty() ? QString() : QStringLiteral(" \"") + shopName + QLatin1Char('"');
}

}  // namespace

PinSignInRule signInRuleOf(const PosRepository& repository, const SyncContext& scope) {
  // The store hands out an older file's plain PIN as its digest.
  return PinSignInRule(
      repository.listUsers(
          {.tenantId = scope.tenantId, .storeId = scope.storeId, .deviceId = scope.deviceId}),
      PinSignInScope::of(scope));
}

const UserAccount* staffAccountOf(const PinSignInRule& signIn, const PosRepository& repository,
                                  const QString& id) {
  std::vector<const UserAccount*> inScope;
  const UserAccount* first = nullptr;
  for (const UserAccount& user : signIn.accounts()) {
    if (!PinSignInRule::sameUserId(user.id, id)) continue;
    if (signIn.signsIn(user)) return &user;
    if (first == nullptr) first = &user;
    if (signIn.scope().holds(user)) inScope.push_back(&user);
  }
  if (inScope.empty()) return first;
  for (const UserAccount* user : inScope) {
    for (const UserAccount& keyed : repository.listUsers({.scopedKey = userScopedKey(*user)})) {
      if (PinSignInRule::rowsOfOneAccount(keyed, *user)) return user;
    }
  }
  const auto active = std::find_if(inScope.begin(), inScope.end(),
                                   [](const UserAccount* user) { return user->isActive; });
  return active != inScope.end() ? *active : inScope.front();
}

std::vector<UserAccount> staffAccountsOnce(const PinSignInRule& signIn,
                                           const PosRepository& repository) {
  QHash<QString, const UserAccount*> read;
  for (const UserAccount& user : signIn.accounts()) {
    const QString id = trimText(user.id);
    if (!read.contains(id)) read.insert(id, staffAccountOf(signIn, repository, user.id));
  }
  std::vector<UserAccount> once;
  for (const UserAccount& user : signIn.accounts()) {
    if (read.value(trimText(user.id)) == &user) once.push_back(user);
  }
  return once;
}

PinSignInRule VelmorantController::signInRule() const {
  return signInRuleOf(*m_state->repository, m_state->syncContext);
}

bool ShopKeeping::isKeptBy(const UserAccount& user) const {
  if (user.role == UserRole::owner) return true;
  if (user.role != UserRole::admin || role == UserRole::owner) return false;
  return !setUpAdmin || setUpAdmin->id == user.id;
}

QString ShopKeeping::keeperTitle(const QString& shopName) const {
  if (setUpAdmin) {
    return trimText(setUpAdmin->displayName) + QStringLiteral(", who set up the shop") +
           quotedShopName(shopName) + QLatin1Char(',');
  }
  return withArticle(role.value_or(UserRole::owner)) + QStringLiteral(" of the shop") +
         quotedShopName(shopName);
}

ShopKeeping shopKeeping(const PinSignInRule& signIn, const std::optional<QString>& setUpAdminId) {
  ShopKeeping keeping;
  for (const UserAccount& user : signIn.accounts()) {
    if (!canKeepTheShop(signIn, user)) continue;
    if (user.role == UserRole::owner) return ShopKeeping{.role = UserRole::owner};
    keeping.role = UserRole::admin;
    if (setUpAdminId && user.id == *setUpAdminId) keeping.setUpAdmin = user;
  }
  return keeping;
}

QString withArticle(UserRole role) {
  return role == UserRole::owner || role == UserRole::admin
             ? QStringLiteral("an ") + userRoleName(role)
             : QStringLiteral("a ") + userRoleName(role);
}

std::optional<QString> accountChangeRefusal(const UserAccount& operatorAccount,
                                            const UserAccount& account,
                                            const ShopKeeping& keeping) {
  if (isRoleAbove(account.role, operatorAccount.role)) {
    return QStringLiteral("account_role_above_operator");
  }
  // A manager (or admin) changes their own account and those below it; a
  // peer's account, its PIN and its active flag included, is the owner's to
  // change, or in a shop made by set-up the set-up admin's.
  const bool standsAbovePeers = operatorAccount.role == UserRole::owner ||
                                (operatorAccount.role == UserRole::admin && keeping.setUpAdmin &&
                                 keeping.setUpAdmin->id == operatorAccount.id);
  if (account.id != operatorAccount.id && account.role == operatorAccount.role &&
      !standsAbovePeers) {
    return QStringLiteral("account_role_same_as_operator");
  }
  return std::nullopt;
}

std::optional<QString> VelmorantController::setUpAdminId() const {
  const std::optional<LocalCloudIdentityMapping> mapping =
      m_state->identityService->currentMapping();
  return mapping ? trimmedOrAbsent(mapping->localOwnerAdminId) : std::nullopt;
}

void VelmorantController::requireStaffChangeWithinOwnRole(
    const std::optional<UserAccount>& existing, UserRole role,
    const std::optional<StaffPermissionSet>& permissions) {
  const UserAccount& operatorAccount = *m_state->currentUser;  // checked by requirePermission
  const ShopKeeping keeping = shopKeeping(signInRule(), setUpAdminId());
  QString reason;
  QString message;
  if (const std::optional<QString> refusal =
          existing ? accountChangeRefusal(operatorAccount, *existing, keeping) : std::nullopt) {
    reason = *refusal;
    const QString account = QStringLiteral("The account of ") + trimText(existing->displayName) +
                            QStringLiteral(" (") + userRoleName(existing->role) +
                            QStringLiteral(")");
    if (reason == QLatin1String("account_role_above_operator")) {
      message = account + QStringLiteral(" is above your role (") +
                userRoleName(operatorAccount.role) + QStringLiteral("): you cannot change it.");
    } else if (keeping.setUpAdmin && keeping.setUpAdmin->id == existing->id) {
      message = trimText(existing->displayName) +
                QStringLiteral(" set up the shop, so no other admin can change that account.");
    } else {
      QString changer = QStringLiteral("a higher role");
      if (existing->role == UserRole::admin) {
        changer = keeping.setUpAdmin ? keeping.keeperTitle() : QStringLiteral("an owner");
      }
      message = account + QStringLiteral(" has your own role: only ") + changer +
                QStringLiteral(" can change it.");
    }
  } else if (isRoleAbove(role, operatorAccount.role)) {
    reason = QStringLiteral("role_above_operator");
    message = QStringLiteral("You cannot give the role ") + userRoleName(role) +
              QStringLiteral(": it is above your own (") + userRoleName(operatorAccount.role) +
              QStringLiteral(").");
  } else {
    // Only what the account did not hold already counts as granted.
    const UserAccount changed{.role = role, .permissions = permissions};
    const StaffPermissionSet held =
        existing ? existing->effectivePermissions() : StaffPermissionSet{};
    for (const StaffPermission permission : changed.effectivePermissions()) {
      if (!held.contains(permission) && !operatorAccount.hasPermission(permission)) {
        reason = QStringLiteral("permission_not_held");
        message = QStringLiteral("You cannot give the ") + staffPermissionLabel(permission) +
                  QStringLiteral(" permission: you do not hold it yourself.");
        break;
      }
    }
  }
  if (reason.isEmpty()) return;
  JsonMap details = JsonMap::object();
  details["action"] = "Staff save";
  details["requiredPermission"] =
      staffPermissionName(StaffPermission::userManagement).toStdString();
  details["operatorRole"] = userRoleName(operatorAccount.role).toStdString();
  details["reason"] = reason.toStdString();
  details["accountRole"] = userRoleName(existing ? existing->role : role).toStdString();
  details["requestedRole"] = userRoleName(role).toStdString();
  details["accountId"] = existing ? JsonMap(existing->id.toStdString()) : JsonMap(nullptr);
  throw AccessDeniedError(recordAuditEventAlone(message, details, QStringLiteral("staff_save"),
                                                QStringLiteral("authorization"),
                                                QStringLiteral("access.denied")));
}

void VelmorantController::requireShopKeeperAfterStaffSave(const UserAccount& saved) const {
  const PinSignInRule now = signInRule();
  const std::optional<QString> setUpAdmin = setUpAdminId();
  const ShopKeeping before = shopKeeping(now, setUpAdmin);
  if (!before.role) return;
  std::vector<UserAccount> staff = now.accounts();
  bool replaced = false;
  for (UserAccount& user : staff) {
    if (PinSignInRule::sameUserId(user.id, saved.id) && user.branchId == saved.branchId) {
      user = saved;
      replaced = true;
    }
  }
  if (!replaced) staff.push_back(saved);
  // Who signs in once the account is saved, by the same rule.
  const PinSignInRule afterSave(std::move(staff), now.scope());
  const ShopKeeping after = shopKeeping(afterSave, setUpAdmin);
  const QString keepRights =
      QStringLiteral(" with the ") + staffPermissionLabel(StaffPermission::userManagement) +
      QStringLiteral(" and ") + staffPermissionLabel(StaffPermission::settings) +
      QStringLiteral(" permissions");
  // The set-up admin stands above the other admins and nobody can name
  // another: like the last owner, she keeps her place.
  if (before.setUpAdmin && !after.setUpAdmin && after.role != UserRole::owner) {
    throw StateError(trimText(before.setUpAdmin->displayName) +
                     QStringLiteral(" set up the shop and keeps it: that account stays active as "
                                    "an admin") +
                     keepRights + QLatin1Char('.'));
  }
  if (after.role && roleRank(*after.role) >= roleRank(*before.role)) return;
  // Nobody but an owner names an owner, and nobody but an owner or admin
  // changes a manager: without one the shop could never be managed again.
  const QString role = userRoleName(*before.role);
  if (saved.role == *before.role && afterSave.signsIn(saved)) {
    throw StateError(QStringLiteral("This is the shop's last active ") + role +
                     QStringLiteral(" who can sign in") + keepRights +
                     QStringLiteral(", and without them nobody could manage the staff or the "
                                    "settings again. Keep both permissions on this account, or "
                                    "give them to another ") +
                     role + QStringLiteral(" first."));
  }
  throw StateError(QStringLiteral("This is the shop's last active ") + role +
                   QStringLiteral(" who can sign in, and without one nobody could manage the "
                                  "staff again. Keep this account active as ") +
                   withArticle(*before.role) + QStringLiteral(", or make another account ") + role +
                   QStringLiteral(" first."));
}

JsonMap VelmorantController::staffSyncPayload(const UserAccount& user) const {
  const SyncContext& context = m_state->syncContext;
  JsonMap payload = JsonMap::object();
  payload["id"] = user.id.toStdString();
  payload["username"] = trimText(user.username).toLower().toStdString();
  payload["displayName"] = trimText(user.displayName).toStdString();
  payload["role"] = userRoleName(user.role).toStdString();
  payload["tenantId"] = json::text(orContext(user.tenantId, context.tenantId));
  payload["storeId"] = json::text(orContext(user.storeId, context.storeId));
  payload["branchId"] = json::text(orContext(user.branchId, context.branchId));
  payload["deviceId"] = json::text(orContext(user.deviceId, context.deviceId));
  payload["pinHash"] = json::text(user.pinHash);
  payload["isActive"] = user.isActive;
  payload["permissions"] = permissionNames(user);
  payload["updatedAt"] = json::time(Clock::now());
  return payload;
}

void VelmorantController::commitMutableRecordChange(const PreparedMutableSyncMutation& mutation,
                                                    const std::function<void()>& saveRecord) {
  SqliteLocalStore& store = *m_state->store;
  m_state->repository->runInImmediateTransaction([&] {
    saveRecord();
    for (const ResolvedSyncTaskRecord& superseded : mutation.supersededRecords) {
      store.finalizeResolvedSyncTaskInCurrentTransaction(superseded);
    }
    store.enqueue(mutation.task);
  });
}

QCoro::Task<bool> VelmorantController::saveStaffMember(StaffMemberInput input) {
  BusyOperationBody body = [this, input]() -> QCoro::Task<QString> {
    requirePermission(StaffPermission::userManagement, QStringLiteral("Staff save"));
    // The account as the sign-in reads it, whatever other rows hold it.
    std::optional<UserAccount> existing;
    if (input.userId) {
      const PinSignInRule signIn = signInRule();
      if (const UserAccount* held = staffAccountOf(signIn, *m_state->repository, *input.userId)) {
        existing = *held;
      }
    }
    requireStaffChangeWithinOwnRole(existing, input.role, input.permissions);
    // Only an account of this computer's branch is changed here: its
    // changes are this branch's to send.
    if (existing && !PinSignInScope::of(m_state->syncContext).holds(*existing)) {
      throw StateError(QStringLiteral("The account of ") + trimText(existing->displayName) +
                       QStringLiteral(" belongs to another branch of the shop, so it cannot be "
                                      "changed on this computer. Nothing was changed."));
    }
    const QString username = trimText(input.username).toLower();
    const QString displayName = trimText(input.displayName);
    if (username.isEmpty() || displayName.isEmpty()) {
      throw StateError(QStringLiteral("Staff username and display name are required"));
    }
    const std::optional<QString> pin = trimmedOrAbsent(input.pin);
    if (pin) {
      if (!PinAuthService::isFourDigitPin(*pin)) {
        throw StateError(QStringLiteral("PIN must be exactly 4 digits"));
      }
      // "Already assigned" tells that somebody signs in with this PIN: each
      // such refusal counts against the terminal like a failed sign-in, and
      // a locked terminal answers no question about PINs.
      const UtcDateTime checkedAt = Clock::now();
      const PinAuthAttemptStatus terminal = m_state->terminalPinLock.status(checkedAt);
      if (!terminal.allowed) throw StateError(terminal.retryMessage(checkedAt));
      if (isPinAlreadyAssigned(*pin, input.userId)) {
        recordPinFailure(QStringLiteral("pin_already_assigned"), std::nullopt);
        throw StateError(QStringLiteral("PIN is already assigned to another active operator"));
      }
    }
    // A kept PIN is only a salted digest, so it cannot be checked against
    // the active operators' PINs: an account coming back into use takes a
    // new PIN, or two active operators could share one and neither sign in.
    if (existing && !existing->isActive && input.isActive && !pin &&
        (!isBlank(existing->pinHash) || !isBlank(existing->pin))) {
      throw StateError(QStringLiteral("Enter a new 4-digit PIN to reactivate this operator."));
    }

    const SyncContext& context = m_state->syncContext;
    const UtcDateTime now = Clock::now();
    const UserAccount account{
        .id = existing ? existing->id
                       : ScopedIdFactory::create(QStringLiteral("user"), {username},
                                                 {.tenantId = context.tenantId,
                                                  .storeId = context.storeId,
                                                  .deviceId = context.deviceId,
                                                  .now = now}),
        .username = username,
        .displayName = displayName,
        .role = input.role,
        .tenantId = context.tenantId,
        .storeId = context.storeId,
        // An account keeps the branch it is stored under (the sample
        // accounts have none): a changed branch would store a second
        // row beside the first, which would keep its old PIN and flags.
        .branchId = existing ? existing->branchId : std::optional(context.branchId),
        .deviceId = context.deviceId,
        .pinHash = pin ? std::optional(PinAuthService::hashPin(*pin))
                       : (existing ? existing->pinHash : std::nullopt),
        .isActive = input.isActive,
        .permissions = input.permissions,
    };

    requireShopKeeperAfterStaffSave(account);

    const PreparedMutableSyncMutation mutation = prepareOperatorMutation(
        account.id, kUserSyncEntityType, existing ? SyncOperation::update : SyncOperation::create,
        staffSyncPayload(account));
    JsonMap details = JsonMap::object();
    details["username"] = username.toStdString();
    details["role"] = userRoleName(account.role).toStdString();
    details["isActive"] = account.isActive;
    details["tenantId"] = json::text(account.tenantId);
    details["storeId"] = json::text(account.storeId);
    details["branchId"] = json::text(account.branchId);
    details["permissions"] = permissionNames(account);
    details["pinChanged"] = pin.has_value();
    std::vector<AuditEvent> events{buildAuditEvent(
        details, account.id, kStaffEntityType,
        existing ? QStringLiteral("staff.updated") : QStringLiteral("staff.created"))};
    JsonMap named = JsonMap::object();
    named["username"] = username.toStdString();
    if (!account.isActive) {
      events.push_back(buildAuditEvent(named, account.id, kStaffEntityType,
                                       QStringLiteral("staff.deactivated")));
    }
    if (pin) {
      events.push_back(
          buildAuditEvent(named, account.id, kStaffEntityType, QStringLiteral("staff.pin_reset")));
    }
    events = withSupersededAudit(std::move(events), account.id, kStaffEntityType, mutation);
    commitMutableRecordChange(mutation, [&] {
      m_state->repository->saveUser(account);
      for (const AuditEvent& event : events) m_state->repository->saveAuditEvent(event);
    });
    refreshAuthService();
    // An operator who changed their own account works on with it as saved
    // (role, permissions, active flag).
    if (m_state->currentUser && m_state->currentUser->id == account.id) {
      m_state->currentUser = account;
    }
    co_return QStringLiteral("Staff saved: ") + displayName;
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Staff save"), std::move(body));
  co_return outcome == BusyOperationOutcome::succeeded;
}

}  // namespace velmorant
