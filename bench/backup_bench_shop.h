/*
 * Fills a store's database through plain SQL on its own connection. The two inserts are prepared
 * once and reused for the whole run. After each sale's row is written, the caller's function is
 * asked which tasks go with it, and those are written before the next sale. The ids are fixed, so
 * the database must not hold these rows yet.
 */
#pragma once

// The busy shop the backup benchmarks copy: one store with a terminal and
// `count` sales, each with the queued sync tasks its caller gives it.

#include "data_local/sqlite_local_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <functional>
#include <string>
#include <vector>

namespace velmorant::bench {

struct BenchQueuedTask {
  std::string id;
  std::string entityId;
  std::string payload;
};

// The tasks queued for the `index`-th sale, `saleId`, of `amount`.
using BenchSaleTasks = std::function<std::vector<BenchQueuedTask>(
    int index, const std::string& saleId, double amount)>;

inline void insertBenchShopSales(SqliteLocalStore& store, int count,
                                 const BenchSaleTasks& tasksOf) {
  SQLite::Database& db = store.connection();
  SQLite::Statement sale(db,
                         "INSERT INTO sales (id, tenant_id, store_id, branch_id, device_id, "
                         "operator_id, subtotal_amount, tax_amount, total_amount, status, "
                         "session_id, created_at) VALUES (?, 'tenant-1', 'store-1', 'branch-1', "
                         "'dev-1', 'op-1', ?, 0, ?, 'completed', 'session-1', ?)");
  SQLite::Statement task(db,
                         "INSERT INTO sync_tasks (id, entity_type, entity_id, operation, "
                         "payload_json, device_id, state, created_at) VALUES (?, 'sale', ?, "
                         "'upsert', ?, 'dev-1', 'pending', '2026-03-01T10:00:00.000Z')");
  // One transaction around all the inserts spares SQLite a commit for every row.
  store.runInImmediateTransaction([&] {
    db.exec(
        "INSERT INTO stores (id, tenant_id, device_id, name, currency_code, country_code, "
        "time_zone) VALUES ('store-1', 'tenant-1', 'dev-1', 'Shop', 'GHS', 'GH', 'Africa/Accra');"
        "INSERT INTO terminal_profile (device_id, device_label, provisioned_at) VALUES ('dev-1', "
        "'Till', '2026-01-01T00:00:00.000Z');");
    for (int i = 0; i < count; ++i) {
      const std::string id = "sale-" + std::to_string(i);
      // Steps of 0.25 that repeat after 997 sales: sale 996 is 10 + 996 * 0.25 = 259.00, and sale
      // 997 is 10.00 again.
      const double amount = 10.0 + (i % 997) * 0.25;
      // A statement that has run must be reset before SQLite accepts new bindings for it.
      sale.reset();
      sale.bind(1, id);
      sale.bind(2, amount);
      sale.bind(3, amount);
      // Adding 100 keeps the milliseconds at three digits, from 100 to 999; sale 900 starts again
      // at .100.
      sale.bind(4, "2026-03-01T10:00:00." + std::to_string(100 + i % 900) + "Z");
      sale.exec();
      for (const BenchQueuedTask& queued : tasksOf(i, id, amount)) {
        task.reset();
        task.bind(1, queued.id);
        task.bind(2, queued.entityId);
        task.bind(3, queued.payload);
        task.exec();
      }
    }
  });
}

}  // namespace velmorant::bench
