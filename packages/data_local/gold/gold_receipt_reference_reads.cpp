// Whether a receipt reference is already taken by a buy of the scope: one
// seek of the buying table's receipt index, however many buys the shop has.

#include "data_local/gold/gold_daos.h"
#include "data_local/gold/gold_read_support.h"
#include "data_local/sqlite_local_store.h"

#include <SQLiteCpp/Statement.h>

namespace velmorant {

bool SqliteLocalStore::hasGoldBuyingReceiptReference(const QString& legacyReceiptRefNo,
                                                     const StoreScopeFilter& scope) {
  if (!scope.tenantId || !scope.storeId) return false;
  static const std::string sql =
      gold_reads::selectSql(std::string("1"), "gold_buying_transactions",
                            StoreScopeFilter{.tenantId = QString(), .storeId = QString()},
                            "legacy_receipt_ref_no = ?5", "legacy_receipt_ref_no", true);
  SQLite::Statement& query = cachedStatement(sql);
  RecordRowBinder(query).scope(scope).text(legacyReceiptRefNo);
  const bool found = query.executeStep();
  query.reset();
  return found;
}

bool GoldTransactionDao::hasBuyingReceiptReference(const QString& legacyReceiptRefNo,
                                                   const StoreScopeFilter& scope) const {
  return m_store->hasGoldBuyingReceiptReference(legacyReceiptRefNo, scope);
}

}  // namespace velmorant
