#pragma once

#include "data_local/shop_identity_tables.h"
#include "data_local/staff_tables.h"

#include <functional>
#include <optional>
#include <vector>

namespace velmorant {

class SqliteLocalStore;

// The facade through which the controller and the services reach the store.
// It holds no state of its own: every operation forwards to the store
// operation of the same meaning and returns its result unchanged. The store
// is shared with (and owned by) the controller.
class PosRepository {
 public:
  explicit PosRepository(SqliteLocalStore& store) : m_store(&store) {}

  SqliteLocalStore& store() const { return *m_store; }

  void runInImmediateTransaction(const std::function<void()>& action) const;

  // Shop, terminal and identity
  std::optional<StoreProfile> getStoreProfile() const;
  void saveStoreProfile(const StoreProfile& profile) const;
  std::optional<TerminalProfile> getTerminalProfile() const;
  void saveTerminalProfile(const TerminalProfile& profile) const;
  std::optional<DeviceRegistrationRecord> getDeviceRegistration(
      const std::optional<QString>& localDeviceId = std::nullopt) const;
  void saveDeviceRegistration(const DeviceRegistrationRecord& record) const;
  std::optional<LocalCloudIdentityMapping> getLocalCloudIdentityMapping() const;
  void saveLocalCloudIdentityMapping(const LocalCloudIdentityMapping& mapping) const;
  std::optional<SystemSettings> getSystemSettings(const SettingsScopeFilter& filter = {}) const;
  void saveSystemSettings(const SystemSettings& settings) const;
  void saveAuditEvent(const AuditEvent& event) const;
  std::vector<AuditEvent> listAuditEvents(const AuditEventFilter& filter = {}) const;

  // Staff and cash sessions
  std::vector<UserAccount> listUsers(const UserFilter& filter = {}) const;
  void saveUser(const UserAccount& user) const;
  // Any branch: the branch is never passed to the store.
  std::optional<SessionRecord> getCurrentSession(const CurrentSessionFilter& filter = {}) const;
  SessionRecord getOrCreateOpenSession(const OpenSessionScope& scope) const;
  void saveSession(const SessionRecord& session) const;
  std::vector<SessionRecord> listSessions(const SessionListFilter& filter = {}) const;
  std::vector<CashMovement> listCashMovements(const CashMovementFilter& filter = {}) const;
  void saveCashMovement(const CashMovement& movement) const;

 private:
  SqliteLocalStore* m_store;
};

}  // namespace velmorant
