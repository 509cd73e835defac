#pragma once

#include <functional>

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

 private:
  SqliteLocalStore* m_store;
};

}  // namespace velmorant
