/*
 * Passes the caller's action on to the store, which runs it.
 */
#include "data_local/pos_repository.h"

#include "data_local/sqlite_local_store.h"

namespace velmorant {

void PosRepository::runInImmediateTransaction(const std::function<void()>& action) const {
  m_store->runInImmediateTransaction(action);
}

}  // namespace velmorant
