/*
 * Checks a provisioning request and turns it into the JSON body for the backend. The checks run
 * before anything is built, so a refused request yields no partial body. Joining a shop skips them
 * and leaves the owner out.
 */
#include "data_remote/tenant_provisioning_request.h"

#include "core_domain/email_address.h"
#include "core_domain/errors.h"
#include "core_domain/text_utils.h"

namespace velmorant {

namespace {

// The local user id goes out under both "id" and "localOwnerAdminId". The e-mail is the store's
// trimmed one, passed in by the caller.
JsonMap ownerAdminMap(const UserAccount& owner, const QString& email) {
  JsonMap map = JsonMap::object();
  map["id"] = json::text(owner.id);
  map["localOwnerAdminId"] = json::text(owner.id);
  map["username"] = json::text(owner.username);
  map["displayName"] = json::text(owner.displayName);
  map["role"] = json::text(userRoleName(owner.role));
  map["email"] = json::text(email);
  map["tenantId"] = json::text(owner.tenantId);
  map["storeId"] = json::text(owner.storeId);
  map["branchId"] = json::text(owner.branchId);
  map["deviceId"] = json::text(owner.deviceId);
  return map;
}

}  // namespace

JsonMap TenantProvisioningRequest::toMap() const {
  const QString email = trimText(store.email.value_or(QString()));
  const bool joining = setupMode == DeviceSetupMode::joinExistingShop;
  if (!joining) {
    if (!isWellFormedEmailAddress(email)) {
      throw StateError(
          QStringLiteral("Owner/admin email is required before cloud web portal setup can run."));
    }
    // This check also guards the dereference of ownerAdmin further down, which happens under the
    // same condition of not joining.
    if (!ownerAdmin ||
        (ownerAdmin->role != UserRole::owner && ownerAdmin->role != UserRole::admin)) {
      throw StateError(
          QStringLiteral("Cloud tenant provisioning owner must be an owner/admin user, not a "
                         "cashier or staff-only user."));
    }
  }

  JsonMap terminalMap = terminal.toMap();
  // Has to come after toMap(), so that it overwrites a token written there; the key stays in the
  // body with a null value.
  terminalMap["deviceSyncToken"] = nullptr;

  JsonMap body = JsonMap::object();
  body["setupMode"] = json::text(name(setupMode));
  body["localTenantId"] = json::text(localTenantId);
  body["localStoreId"] = json::text(localStoreId);
  body["localBranchId"] = json::text(localBranchId);
  body["localDeviceId"] = json::text(localDeviceId);
  body["store"] = store.toMap();
  body["terminal"] = std::move(terminalMap);
  if (!joining) body["ownerAdmin"] = ownerAdminMap(*ownerAdmin, email);
  return body;
}

}  // namespace velmorant
