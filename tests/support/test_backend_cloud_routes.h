#pragma once

#include "support/test_backend.h"

#include "core_domain/json_map.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace velmorant::testing {

// The cloud side of the test backend, registered onto a TestBackend through
// its route table: tenant provisioning, recovery sign-in, store and branch
// lists, device registration and the baseline pull, over one state of
// tenants, stores, branches, accounts, devices, issued tokens and baseline
// items with revisions. Faults are the backend's own, per path:
//
//   TestBackend backend;
//   TestCloudRoutes cloud(backend);
//   cloud.addAccount({.email = "owner@shop.test", .password = "pass", .tenantId = "t1"});
//   backend.setFault(TestCloudRoutes::kBaselinePullPath, BackendFault::timeOut());
//
// A provisioning of a new shop makes the cloud tenant, store, branch and
// owner account (without a password: setPassword stands in for the owner
// setting one) of its local tenant, store and branch ids, or finds them when
// they exist; a join needs its local tenant provisioned already (409
// otherwise). Either way the terminal gets a device (one per local device
// id) and a device sync token.
//
// Tokens issued by a sign-in or a provisioning are accepted by the backend
// as bearer tokens; the lists and the device registration need a token of
// the tenant asked about, the baseline pull a token of the device asked
// about. A device signs in under its cloud id or under the local id it was
// registered with. Baseline pages hold the branch's items above the asked
// revision in revision order, at most the asked limit (and the page cap);
// their cursor is "baseline-<last revision>". Refusals answer
// {"message": ...} with 400, 401, 403, 404 or 409.
class TestCloudRoutes {
 public:
  static inline const QString kProvisionPath = QStringLiteral("/api/offline-onboarding/provision");
  static inline const QString kLoginPath = QStringLiteral("/api/auth/login");
  static inline const QString kStoreListPath = QStringLiteral("/api/domain/stores/list");
  static inline const QString kBranchListPath = QStringLiteral("/api/domain/branches/list");
  static inline const QString kDeviceRegisterPath = QStringLiteral("/api/domain/devices/register");
  static inline const QString kBaselinePullPath = QStringLiteral("/api/sync/velmorant/pull");

  struct Tenant {
    QString id{};
    std::optional<QString> organizationId{};
    QString localTenantId{};  // the shop's local tenant id when it was provisioned
  };
  struct Store {
    QString id{};
    QString tenantId{};
    QString name{};
    std::optional<QString> organizationId{};
    QString localStoreId{};
  };
  struct Branch {
    QString id{};
    QString tenantId{};
    QString storeId{};
    QString name{};
    std::optional<QString> organizationId{};
    QString localBranchId{};
  };
  // A cloud account; an empty password never signs in. A store or branch
  // given binds the account to it (its sign-in names them).
  struct Account {
    QString email{};
    QString password{};
    QString tenantId{};
    std::optional<QString> organizationId{};
    std::optional<QString> storeId{};
    std::optional<QString> branchId{};
    QString id{};
    QString role = QStringLiteral("owner");
  };
  struct Device {
    QString id{};
    QString tenantId{};
    QString storeId{};
    QString branchId{};
    QString localDeviceId{};
    QString label{};
    UtcDateTime registeredAt{};
  };
  struct IssuedToken {
    QString token{};
    QString tenantId{};
    std::optional<QString> deviceId{};  // a device's token (device sign-in, provisioning)
  };

  explicit TestCloudRoutes(TestBackend& backend);
  TestCloudRoutes(const TestCloudRoutes&) = delete;
  TestCloudRoutes& operator=(const TestCloudRoutes&) = delete;

  // State built by the test.
  Tenant addTenant(const QString& id, std::optional<QString> organizationId = std::nullopt);
  Store addStore(const QString& tenantId, const QString& storeId, const QString& name,
                 std::optional<QString> organizationId = std::nullopt);
  Branch addBranch(const QString& tenantId, const QString& storeId, const QString& branchId,
                   const QString& name, std::optional<QString> organizationId = std::nullopt);
  Account addAccount(Account account);
  // Sets the password of the account of that e-mail (as a shop owner does
  // after provisioning created the account).
  void setPassword(const QString& email, const QString& password);
  // Adds an item to the branch's baseline with the next revision ("1", "2"...);
  // an item with its own "revision" text keeps it. Returns it as stored.
  JsonMap addBaselineItem(const QString& tenantId, const QString& storeId, const QString& branchId,
                          JsonMap item);
  // `count` product items ("product-<n>") of the branch.
  void addBaselineProducts(const QString& tenantId, const QString& storeId, const QString& branchId,
                           int count);

  // A provisioning request must carry this key in
  // "x-velmorant-provisioning-key" (none needed while it is empty).
  void requireProvisioningKey(const QString& key) { m_provisioningKey = key; }
  // The largest page the baseline pull answers, whatever limit is asked.
  void setBaselinePageCap(int cap) { m_pageCap = cap; }

  const std::vector<Tenant>& tenants() const { return m_tenants; }
  const std::vector<Store>& stores() const { return m_stores; }
  const std::vector<Branch>& branches() const { return m_branches; }
  const std::vector<Account>& accounts() const { return m_accounts; }
  const std::vector<Device>& devices() const { return m_devices; }
  const std::vector<IssuedToken>& tokens() const { return m_tokens; }
  std::uint64_t revision() const { return m_revision; }

 private:
  using BranchKey = std::tuple<QString, QString, QString>;
  struct BaselineItem {
    std::uint64_t revision;
    std::string encoded;
  };

  BackendAnswer provision(const BackendRequest& request);
  BackendAnswer login(const BackendRequest& request);
  BackendAnswer listStores(const BackendRequest& request);
  BackendAnswer listBranches(const BackendRequest& request);
  BackendAnswer registerDevice(const BackendRequest& request);
  BackendAnswer pullBaseline(const BackendRequest& request);

  QString nextId(const char* prefix);
  QString issueToken(const QString& tenantId, std::optional<QString> deviceId);
  const IssuedToken* bearerOf(const BackendRequest& request) const;
  Tenant* tenantById(const QString& id);
  Device& deviceFor(const Tenant& tenant, const Store& store, const Branch& branch,
                    const QString& localDeviceId, const QString& label);

  TestBackend& m_backend;
  std::vector<Tenant> m_tenants;
  std::vector<Store> m_stores;
  std::vector<Branch> m_branches;
  std::vector<Account> m_accounts;
  std::vector<Device> m_devices;
  std::vector<IssuedToken> m_tokens;
  std::map<BranchKey, std::vector<BaselineItem>> m_baseline;
  std::uint64_t m_revision = 0;
  std::uint64_t m_nextId = 0;
  QString m_provisioningKey;
  int m_pageCap = 1000;
};

}  // namespace velmorant::testing
