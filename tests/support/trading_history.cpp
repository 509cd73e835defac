/*
 * Fills a database with a predictable sales history for tests. Each pass of one loop derives a
 * sale's ids and time from its index alone, then inserts the sale followed by the line, payment
 * and stock movement that carry its id. The same index therefore gives the same rows on every run,
 * and a second call repeats the ids of the first.
 */
#include "support/trading_history.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <string>

namespace velmorant::testing {

std::string tradingSaleTime(int i) {
  // Each varying part stays two digits wide: months 10 to 12, days 10 to 19, minutes 10 to 59.
  // Sale 7 gives 2025-11-17T10:17:00.000Z. Times don't rise with the index, and they repeat after
  // 150 sales.
  return "2025-" + std::to_string(10 + i % 3) + "-1" + std::to_string(i % 10) +
         "T10:" + std::to_string(10 + i % 50) + ":00.000Z";
}

void fillSyncedSales(SQLite::Database& db, const SyncContext& scope, int count) {
  // The time is bound once as ?6 and fills both created_at and synced_at.
  SQLite::Statement sale(db,
                         "INSERT INTO sales (id, tenant_id, store_id, branch_id, device_id, "
                         "operator_id, subtotal_amount, total_amount, status, created_at, "
                         "synced_at) VALUES (?1, ?2, ?3, ?4, ?5, 'own_001', 85, 85, 'completed', "
                         "?6, ?6)");
  SQLite::Statement line(db,
                         "INSERT INTO sale_lines (id, sale_id, product_id, product_name, "
                         "quantity, unit_price) VALUES (?1, ?2, 'prod_001', 'Imported Rice 5kg', "
                         "1, 85)");
  SQLite::Statement payment(db,
                            "INSERT INTO payments (id, sale_id, method, amount, received_at) "
                            "VALUES (?1, ?2, 'cash', 85, ?3)");
  SQLite::Statement movement(db,
                             "INSERT INTO stock_movements (id, product_id, tenant_id, store_id, "
                             "branch_id, device_id, quantity_delta, type, occurred_at, sale_id) "
                             "VALUES (?1, 'prod_001', ?2, ?3, ?4, ?5, -1, 'sale', ?6, ?7)");
  const std::string tenant = scope.tenantId.toStdString();
  const std::string store = scope.storeId.toStdString();
  const std::string branch = scope.branchId.toStdString();
  const std::string device = scope.deviceId.toStdString();
  db.exec("BEGIN");
  // A count of zero or less inserts nothing and commits an empty transaction.
  for (int i = 0; i < count; ++i) {
    const std::string id = "sale_" + std::to_string(i);
    const std::string at = tradingSaleTime(i);
    // SQLite refuses new bindings on a statement that has run until it is reset.
    sale.reset();
    sale.bind(1, id);
    sale.bind(2, tenant);
    sale.bind(3, store);
    sale.bind(4, branch);
    sale.bind(5, device);
    sale.bind(6, at);
    sale.exec();
    line.reset();
    line.bind(1, "line_" + std::to_string(i));
    line.bind(2, id);
    line.exec();
    payment.reset();
    payment.bind(1, "payment_" + std::to_string(i));
    payment.bind(2, id);
    payment.bind(3, at);
    payment.exec();
    movement.reset();
    movement.bind(1, "move_" + std::to_string(i));
    movement.bind(2, tenant);
    movement.bind(3, store);
    movement.bind(4, branch);
    movement.bind(5, device);
    movement.bind(6, at);
    movement.bind(7, id);
    movement.exec();
  }
  db.exec("COMMIT");
}

}  // namespace velmorant::testing
