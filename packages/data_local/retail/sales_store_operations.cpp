// The sales operations of the store and of its facade, forwarding to
// SalesTables on the store's connection.

#include "core_domain/sales/sale.h"
#include "data_local/pos_repository.h"
#include "data_local/retail/sales_tables.h"
#include "data_local/sqlite_local_store.h"

namespace velmorant {

// The SalesTables lives only for this call and takes the store's statement cache along, so
// building one per call doesn't mean preparing its statements anew each time.
std::vector<Sale> SqliteLocalStore::getAllSales(const StoreScopeFilter& scope) {
  return SalesTables(connection(), &statementCache()).getAllSales(scope);
}

std::optional<Sale> SqliteLocalStore::getSaleById(const QString& id,
                                                  const StoreScopeFilter& scope) {
  return SalesTables(connection(), &statementCache()).getSaleById(id, scope);
}

// Sales are taken from a half-open range: with bounds 10:00 and 11:00, one created at exactly
// 11:00 is left to the range that starts there, so adjoining ranges count no sale twice.
std::vector<Sale> SqliteLocalStore::getSalesCreatedBetween(
    const StoreScopeFilter& scope, const std::optional<UtcDateTime>& createdFrom,
    const std::optional<UtcDateTime>& createdTo) {
  return SalesTables(connection(), &statementCache())
      .getSalesCreatedBetween(scope, createdFrom, createdTo);
}

std::vector<Sale> SqliteLocalStore::getSalesOfSession(const StoreScopeFilter& scope,
                                                      const QString& sessionId) {
  return SalesTables(connection(), &statementCache()).getSalesOfSession(scope, sessionId);
}

// saveSaleRows runs several statements and opens no transaction, so it is supplied here. Without
// it, a failing line insert would leave the sale rewritten with its old lines and payments already
// deleted.
void SqliteLocalStore::saveSale(const Sale& sale) {
  runInImmediateTransactionOrJoin(
      [&] { SalesTables(connection(), &statementCache()).saveSaleRows(sale); });
}

std::vector<Sale> PosRepository::listSales(const StoreScopeFilter& scope) const {
  return m_store->getAllSales(scope);
}

// The branch in the scope has no effect on this lookup; only tenant, store and device narrow it.
std::optional<Sale> PosRepository::getSaleById(const QString& id,
                                               const StoreScopeFilter& scope) const {
  return m_store->getSaleById(id, scope);
}

std::vector<Sale> PosRepository::listSalesCreatedBetween(
    const StoreScopeFilter& scope, const std::optional<UtcDateTime>& createdFrom,
    const std::optional<UtcDateTime>& createdTo) const {
  return m_store->getSalesCreatedBetween(scope, createdFrom, createdTo);
}

std::vector<Sale> PosRepository::listSalesOfSession(const StoreScopeFilter& scope,
                                                    const QString& sessionId) const {
  return m_store->getSalesOfSession(scope, sessionId);
}

// It can be const although it writes, because the change happens in the store behind m_store.
void PosRepository::saveSale(const Sale& sale) const { m_store->saveSale(sale); }

}  // namespace velmorant
