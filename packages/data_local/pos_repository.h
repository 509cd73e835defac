#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmorant {

class SqliteLocalStore;
struct SupportBundleIntakeRecord;

// The facade through which the controller and the services reach the store.
// It holds no state of its own: every operation forwards to the store
// operation of the same meaning and returns its result unchanged. The store
// is shared with (and owned by) the controller.
class PosRepository {
 public:
  explicit PosRepository(SqliteLocalStore& store) : m_store(&store) {}

  SqliteLocalStore& store() const { return *m_store; }

  void runInImmediateTransaction(const std::function<void()>& action) const;

  // Support bundles
  std::vector<SupportBundleIntakeRecord> listSupportBundleIntakeRecords(
      const std::optional<QString>& tenantId = std::nullopt,
      const std::optional<QString>& storeId = std::nullopt,
      const std::optional<QString>& deviceId = std::nullopt) const;
  void purgeSupportBundleIntakeRecordsOutsideScope(const std::optional<QString>& tenantId,
                                                   const std::optional<QString>& storeId,
                                                   const std::optional<QString>& deviceId) const;

 private:
  SqliteLocalStore* m_store;
};

}  // namespace velmorant
