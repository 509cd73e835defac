#include "data_local/backup/restore_copy_checks.h"
#include "core_domain/errors.h"
#include "core_domain/security/pin_digest.h"
#include "core_domain/staff/user_account.h"
#include "data_local/backup/backup_manifest.h"
#include "data_local/backup/backup_restore.h"
#include "data_local/backup/restored_device_rows.h"
#include "data_local/gold/gold_schema.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/local_schema.h"
#include "old_shop_files.h"
#include "store_test_support.h"
#include "support/fixed_clock.h"
#include "support/respelled_schema.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmorant {
namespace {

using testing::queryInt;
using testing::queryRows;
using testing::queryText;
using testing::stateErrorMessageOf;
using testing::TextRow;

// The stored text of a table or index of a file.
std::string storedSql(SQLite::Database& db, const std::string& name) {
  return queryText(db, "SELECT sql FROM sqlite_master WHERE name = '" + name + "'").value_or("");
}

// Makes `table` anew under the text `definition`, its rows kept, as anyone
// with an SQLite tool can.
void remakeTable(SQLite::Database& db, const std::string& table, const std::string& definition) {
  db.exec("PRAGMA foreign_keys = OFF; BEGIN; ALTER TABLE " + table + " RENAME TO remade_table; " +
          definition + "; INSERT INTO " + table +
          " SELECT * FROM remade_table; DROP TABLE remade_table; COMMIT;");
}

// The table's own text with `edit` made to it, under which it is made anew.
void remakeTableEdited(SQLite::Database& db, const std::string& table,
                       const std::function<std::string(std::string)>& edit) {
  remakeTable(db, table, edit(storedSql(db, table)));
}

std::string withLastParenthesisReplacedBy(std::string sql, const std::string& replacement) {
  return sql.replace(sql.rfind(')'), 1, replacement);
}

std::string replacedOnce(std::string sql, const std::string& from, const std::string& to) {
  const std::size_t at = sql.find(from);
  if (at == std::string::npos) return "not found: " + from;
  return sql.replace(at, from.size(), to);
}

// The names of every table of the file with an ordinary (not virtual) text.
std::vector<std::string> ordinaryTablesOf(SQLite::Database& db) {
  std::vector<std::string> names;
  for (const TextRow& row :
       queryRows(db,
                 "SELECT name FROM sqlite_master WHERE type = 'table' AND sql NOT LIKE "
                 "'CREATE VIRTUAL TABLE%' ORDER BY name")) {
    names.push_back(*row[0]);
  }
  return names;
}

void expectEveryTableTheProgramsOwn(SQLite::Database& db) {
  for (const std::string& table : ordinaryTablesOf(db)) {
    EXPECT_TRUE(isOwnTableDefinition(table, storedSql(db, table))) << storedSql(db, table);
  }
}

// A shop on another computer, exported to a pendrive, and this computer's
// own shop open as the program holds it.
class RestoreCopyChecks : public ::testing::Test {
 protected:
  RestoreCopyChecks() {
    {
      SqliteLocalStore source(dir.filePath(QStringLiteral("other/velmorant.db")));
      source.connection().exec(
          "INSERT INTO stores (id, tenant_id, device_id, name, currency_code, country_code, "
          "time_zone) VALUES ('store-r', 'tenant-r', 'dev-r', 'Restored Shop', 'GHS', 'GH', "
          "'Africa/Accra');"
          "INSERT INTO scoped_users (scoped_key, user_id, username, display_name, role, "
          "tenant_id, store_id, pin_hash, is_active) VALUES ('k-owner', 'owner-r', 'ama', 'Ama', "
          "'owner', 'tenant-r', 'store-r', 'digest', 1);"
          "INSERT INTO gold_customers (id, tenant_id, store_id, legacy_customer_code, "
          "display_name, created_at, updated_at) VALUES ('gc-r', 'tenant-r', 'store-r', 'C1', "
          "'Kofi', 'x', 'x');"
          "INSERT INTO sales (id, store_id, operator_id, total_amount, status, created_at) "
          "VALUES ('sale-r', 'store-r', 'owner-r', 12.5, 'completed', "
          "'2026-03-01T10:00:00.000Z');"
          "INSERT INTO sync_tasks (id, entity_type, entity_id, operation, payload_json, "
          "device_id, state, created_at) VALUES ('task-r', 'sale', 'sale-r', 'update', "
          "'{\"deviceId\":\"dev-r\"}', 'dev-r', 'pending', '2026-03-01T10:00:00.000Z');");
      exported = source.exportBackup(dir.filePath(QStringLiteral("usb")));
    }
    live = std::make_unique<SqliteLocalStore>(livePath());
    live->connection().exec(
        "INSERT INTO stores (id, tenant_id, name, currency_code, country_code, time_zone) VALUES "
        "('store-o', 'tenant-o', 'Old Shop', 'GHS', 'GH', 'Africa/Accra');");
  }

  QString dataFolder() const { return dir.filePath(QStringLiteral("data")); }
  QString livePath() const { return dir.filePath(QStringLiteral("data/velmorant.db")); }
  QStringList dataEntries() const {
    return QDir(dataFolder())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  // The free path "given/<name>" for a file the test gives the restore.
  QString givenPath(const QString& name) const {
    QDir().mkpath(dir.filePath(QStringLiteral("given")));
    const QString path = dir.filePath(QStringLiteral("given/") + name);
    QFile::remove(path);
    return path;
  }

  // The exported backup copied to "given/<name>" (without its manifest) and
  // changed there with `edit` on a connection of the test's own.
  QString changedCopy(const QString& name, const std::function<void(SQLite::Database&)>& edit) {
    const QString path = givenPath(name);
    QFile::copy(exported, path);
    edit(*testing::openRaw(path));
    return path;
  }

  // A shop file of an earlier `version` at "given/<name>", written by
  // `write`.
  QString oldFile(const QString& name, int version,
                  const std::function<void(SQLite::Database&)>& write) const {
    const QString path = givenPath(name);
    testing::writeOldFile(path, version, write);
    return path;
  }

  // Stages `path` and expects it refused with a message that begins with
  // `expected`, the live file and its folder left as they were.
  void expectRefused(const QString& path, const QString& expected) {
    const QByteArray liveBefore = dir.readFile(livePath());
    const QStringList entriesBefore = dataEntries();
    const QString message =
        stateErrorMessageOf([&] { StagedBackupRestore::stage(path, livePath()); });
    EXPECT_TRUE(message.startsWith(expected)) << message.toStdString();
    EXPECT_EQ(dir.readFile(livePath()), liveBefore);
    EXPECT_EQ(dataEntries(), entriesBefore);
  }

  testing::FixedClock clock{QStringLiteral("2026-06-01T08:00:00.000Z")};
  testing::TempDataDir dir;
  QString exported;
  std::unique_ptr<SqliteLocalStore> live;
};

QString notMadeByVelmorant(const char* kind, const char* name) {
  return QStringLiteral(
             "The backup changed.db holds %1 \"%2\" that Velmorant does not make, so "
             "it is not restored")
      .arg(QString::fromLatin1(kind), QString::fromLatin1(name));
}

// A table or index of one of the program's names, defined otherwise than
// the program defines it, outlives the restore and then refuses the
// shop's own writes: each is refused as a stranger's object is.
TEST_F(RestoreCopyChecks, TheProgramsTablesAndIndexesDefinedOtherwiseAreRefused) {
  struct Case {
    const char* name;
    std::function<void(SQLite::Database&)> edit;
    QString expected;
  };
  const std::vector<Case> cases = {
      {"the staff table with a check of its own",
       [](SQLite::Database& db) {
         remakeTableEdited(db, "scoped_users", [](std::string sql) {
           return withLastParenthesisReplacedBy(sql, ", CHECK (is_active = 1))");
         });
       },
       notMadeByVelmorant("a table", "scoped_users")},
      {"a staff column with a check of its own",
       [](SQLite::Database& db) {
         remakeTableEdited(db, "scoped_users", [](std::string sql) {
           return replacedOnce(sql, "role TEXT NOT NULL", "role TEXT NOT NULL CHECK (role <> '')");
         });
       },
       notMadeByVelmorant("a table", "scoped_users")},
      {"a column of the program's with another type",
       [](SQLite::Database& db) {
         remakeTableEdited(db, "sync_tasks", [](std::string sql) {
           return replacedOnce(sql, "requires_manager_review INTEGER NOT NULL DEFAULT 0",
                               "requires_manager_review TEXT NOT NULL DEFAULT 0");
         });
       },
       notMadeByVelmorant("a table", "sync_tasks")},
      {"a column the program does not make",
       [](SQLite::Database& db) { db.exec("ALTER TABLE sales ADD COLUMN note TEXT"); },
       notMadeByVelmorant("a table", "sales")},
      {"a column of the program's one that is always there gone",
       [](SQLite::Database& db) { db.exec("ALTER TABLE scoped_users DROP COLUMN username"); },
       notMadeByVelmorant("a table", "scoped_users")},
      {"a gold table without its uniqueness",
       [](SQLite::Database& db) {
         remakeTableEdited(db, "gold_customers", [](std::string sql) {
           return replacedOnce(sql, ",\n  UNIQUE (tenant_id, store_id, legacy_customer_code)", "");
         });
       },
       notMadeByVelmorant("a table", "gold_customers")},
      {"a gold table's uniqueness twice",
       [](SQLite::Database& db) {
         remakeTableEdited(db, "gold_customers", [](std::string sql) {
           return withLastParenthesisReplacedBy(
               sql, ", UNIQUE (tenant_id, store_id, legacy_customer_code))");
         });
       },
       notMadeByVelmorant("a table", "gold_customers")},
      {"a table without its row ids",
       [](SQLite::Database& db) {
         remakeTableEdited(db, "stores", [](std::string sql) { return sql + " WITHOUT ROWID"; });
       },
       notMadeByVelmorant("a table", "stores")},
      {"a table of strict types",
       [](SQLite::Database& db) {
         remakeTableEdited(db, "sale_lines", [](std::string sql) { return sql + " STRICT"; });
       },
       notMadeByVelmorant("a table", "sale_lines")},
      {"an index made unique",
       [](SQLite::Database& db) {
         db.exec(
             "DROP INDEX idx_sync_tasks_entity; CREATE UNIQUE INDEX idx_sync_tasks_entity ON "
             "sync_tasks(entity_id)");
       },
       notMadeByVelmorant("an index", "idx_sync_tasks_entity")},
      {"an index on other columns",
       [](SQLite::Database& db) {
         db.exec(
             "DROP INDEX idx_sales_scope_created_at; CREATE INDEX idx_sales_scope_created_at ON "
             "sales(tenant_id, created_at)");
       },
       notMadeByVelmorant("an index", "idx_sales_scope_created_at")},
      {"an index over other rows",
       [](SQLite::Database& db) {
         db.exec(
             "DROP INDEX idx_sales_unsynced; CREATE INDEX idx_sales_unsynced ON sales(tenant_id, "
             "store_id, created_at) WHERE synced_at IS NOT NULL");
       },
       notMadeByVelmorant("an index", "idx_sales_unsynced")},
      {"a unique index over other rows",
       [](SQLite::Database& db) {
         db.exec(
             "DROP INDEX ux_gold_customers_idempotency; CREATE UNIQUE INDEX "
             "ux_gold_customers_idempotency ON gold_customers(tenant_id, store_id, "
             "idempotency_key)");
       },
       notMadeByVelmorant("an index", "ux_gold_customers_idempotency")},
      {"an index of the program's name on another table",
       [](SQLite::Database& db) {
         db.exec(
             "DROP INDEX idx_payments_sale; CREATE INDEX idx_payments_sale ON sale_lines(sale_id, "
             "id)");
       },
       notMadeByVelmorant("an index", "idx_payments_sale")},
  };
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    expectRefused(changedCopy(QStringLiteral("changed.db"), c.edit), c.expected);
  });
}

// `object` of the file made anew under the text `sql`, as anyone with an
// SQLite tool can (the rows of a table are not kept: the checks refuse the
// copy before any row is read).
void remakeObject(SQLite::Database& db, const testing::SchemaObjectText& object,
                  const std::string& sql) {
  const std::string dropped = object.type == "index"     ? "DROP INDEX "
                              : object.type == "trigger" ? "DROP TRIGGER "
                                                         : "DROP TABLE ";
  db.exec("PRAGMA foreign_keys = OFF; BEGIN; " + dropped + object.name + "; " + sql + "; COMMIT;");
}

// Every change of meaning to a table, index, trigger or the search index of
// the program's is refused, however the changed definition is spelled: each
// is made with its text spelled otherwise (but the search index, whose
// words its module reads), and is restored when made so without the
// change.
TEST_F(RestoreCopyChecks, EachChangeOfMeaningIsRefusedHoweverItIsSpelled) {
  struct Case {
    const char* name;
    const char* type;
    const char* object;
    std::string from;
    std::string to;
  };
  const std::vector<Case> cases = {
      {"a column renamed", "table", "scoped_users", "display_name TEXT", "shown_name TEXT"},
      {"a column's name in another case", "table", "scoped_users", "display_name TEXT",
       "Display_Name TEXT"},
      {"a column of another type", "table", "scoped_users", "is_active INTEGER", "is_active TEXT"},
      {"a column's NOT NULL dropped", "table", "scoped_users", "role TEXT NOT NULL,", "role TEXT,"},
      {"a column made NOT NULL", "table", "scoped_users", "pin_hash TEXT,",
       "pin_hash TEXT NOT NULL,"},
      {"a column's collation", "table", "scoped_users", "username TEXT NOT NULL",
       "username TEXT NOT NULL COLLATE NOCASE"},
      {"a column made unique", "table", "scoped_users", "username TEXT NOT NULL",
       "username TEXT NOT NULL UNIQUE"},
      {"another default", "table", "sync_tasks", "retry_count INTEGER NOT NULL DEFAULT 0",
       "retry_count INTEGER NOT NULL DEFAULT 1"},
      {"a default written as a string", "table", "sync_tasks",
       "retry_count INTEGER NOT NULL DEFAULT 0", "retry_count INTEGER NOT NULL DEFAULT '0'"},
      {"a default string in another case", "table", "sync_tasks", "DEFAULT 'none'",
       "DEFAULT 'None'"},
      {"a check of the table's", "table", "gold_customers",
       "UNIQUE (tenant_id, store_id, legacy_customer_code)",
       "UNIQUE (tenant_id, store_id, legacy_customer_code), CHECK (is_terminated IN (0, 1))"},
      {"a column more", "table", "stores", "cloud_branch_id TEXT",
       "cloud_branch_id TEXT, note TEXT"},
      {"a column less", "table", "stores", "phone TEXT,", ""},
      {"without row ids", "table", "stores", "cloud_branch_id TEXT\n)",
       "cloud_branch_id TEXT\n) WITHOUT ROWID"},
      {"an index's columns in another order", "index", "idx_sync_tasks_sequence",
       "(sequence_number, created_at)", "(created_at, sequence_number)"},
      {"an index ascending where it descends", "index", "idx_gold_customers_updated_at",
       "updated_at DESC", "updated_at"},
      {"an index without its collation", "index", "idx_gold_customers_scope_name",
       " COLLATE NOCASE", ""},
      {"an index over every row", "index", "idx_sales_unsynced", " WHERE synced_at IS NULL", ""},
      {"an index over other rows", "index", "idx_sales_unsynced", "IS NULL", "IS NOT NULL"},
      {"an index made unique", "index", "idx_sync_tasks_entity", "CREATE INDEX",
       "CREATE UNIQUE INDEX"},
      {"an index on another expression", "index", "idx_stores_profile_order", "THEN 0 ELSE 1",
       "THEN 1 ELSE 0"},
      {"a trigger doing otherwise", "trigger", "synced_sync_tasks_sequence_runs_before_insert",
       "SET is_current = 0", "SET is_current = 1"},
      {"a trigger on another table", "trigger", "synced_sync_tasks_sequence_runs_before_insert",
       "BEFORE INSERT ON synced_sync_tasks", "BEFORE INSERT ON resolved_sync_tasks"},
      {"the search index told otherwise", "table", "gold_ledger_entry_search", "case_sensitive 1",
       "case_sensitive 0"},
  };
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    const testing::SchemaObjectText& object = testing::programSchemaObject(c.type, c.object);
    const std::string changed = replacedOnce(object.sql, c.from, c.to);
    ASSERT_NE(changed, object.sql);
    const bool virtualTable = changed.rfind("CREATE VIRTUAL TABLE", 0) == 0;
    const auto spelled = [&](const std::string& sql) {
      return virtualTable ? sql : testing::respelledStatement(sql);
    };
    // Made again as the program defines it, spelled so, it is restored.
    {
      const QString path = changedCopy(QStringLiteral("respelled.db"), [&](SQLite::Database& db) {
        remakeObject(db, object, spelled(object.sql));
      });
      EXPECT_NO_THROW(StagedBackupRestore::stage(path, livePath()));
    }
    const QString path = changedCopy(QStringLiteral("changed.db"), [&](SQLite::Database& db) {
      remakeObject(db, object, spelled(changed));
    });
    const std::string kind = c.type == std::string("index")     ? "an index"
                             : c.type == std::string("trigger") ? "a trigger"
                                                                : "a table";
    expectRefused(path, notMadeByVelmorant(kind.c_str(), c.object));
  });
}

// An index whose WHERE stands after a NUL in a comment: SQLite reads the
// definition no further than the NUL and keeps the index over every row,
// while the text beyond it reads as the program's own. It is refused.
TEST_F(RestoreCopyChecks, ADefinitionSQLiteReadsOnlyUpToANulIsRefused) {
  const testing::SchemaObjectText& own =
      testing::programSchemaObject("index", "idx_sales_unsynced");
  const std::string where = " WHERE synced_at IS NULL";
  ASSERT_NE(own.sql.find(where), std::string::npos);
  std::string hidden = replacedOnce(own.sql, where, "");
  hidden += std::string(" --\0\n", 5) + where;
  const QString path = changedCopy(QStringLiteral("changed.db"), [&](SQLite::Database& db) {
    db.exec("PRAGMA writable_schema = ON");
    SQLite::Statement update(db, "UPDATE sqlite_schema SET sql = ? WHERE name = ?");
    update.bind(1, hidden);
    update.bind(2, "idx_sales_unsynced");
    ASSERT_EQ(update.exec(), 1);
  });
  {
    // SQLite itself now keeps the index over every row.
    const auto db = testing::openRaw(path);
    SQLite::Statement list(*db, "SELECT partial FROM pragma_index_list('sales') WHERE name = ?");
    list.bind(1, "idx_sales_unsynced");
    ASSERT_TRUE(list.executeStep());
    EXPECT_EQ(list.getColumn(0).getInt(), 0);
  }
  expectRefused(path, notMadeByVelmorant("an index", "idx_sales_unsynced"));
}

// A file of this version whose every table, index and trigger is made with
// its text spelled otherwise (other blanks, comments, keywords in lower
// case, every name quoted, a blank before each bracket) holds only the
// program's own: it is restored, and so is each table as an earlier
// version made it, spelled otherwise.
TEST_F(RestoreCopyChecks, EveryDefinitionSpelledOtherwiseIsTheProgramsOwnAndIsRestored) {
  const QString path =
      oldFile(QStringLiteral("respelled.db"), kLocalSchemaVersion, [](SQLite::Database& db) {
        testing::writeRespelledSchema(db);
        db.exec(
            "INSERT INTO stores (id, tenant_id, name, currency_code, "
            "country_code, time_zone) VALUES ('store-s', 'tenant-s', "
            "'Spelled Shop', 'GHS', 'GH', 'Africa/Accra')");
      });
  {
    const auto db = testing::openRaw(path);
    // Every table, index and trigger of the program's is there spelled
    // otherwise, but the search index and the tables its module makes.
    std::size_t respelled = 0;
    for (const testing::SchemaObjectText& own : testing::programSchemaObjects()) {
      SCOPED_TRACE(own.name);
      const std::optional<std::string> stored =
          queryText(*db, "SELECT sql FROM sqlite_schema WHERE type = '" + own.type +
                             "' AND name = '" + own.name + "'");
      if (own.sql.empty()) continue;
      ASSERT_TRUE(stored.has_value());
      if (own.name.rfind("gold_ledger_entry_search", 0) == 0) {
        EXPECT_EQ(*stored, own.sql);
      } else {
        EXPECT_NE(*stored, own.sql);
        ++respelled;
      }
    }
    EXPECT_GT(respelled, 150u);
    expectEveryTableTheProgramsOwn(*db);
    EXPECT_NO_THROW(requireOnlyOwnSchemaObjects(*db, QStringLiteral("respelled.db")));
  }
  const auto staged = StagedBackupRestore::stage(path, livePath());
  EXPECT_EQ(staged->facts().schemaVersionFound, kLocalSchemaVersion);
  EXPECT_FALSE(staged->facts().upgraded);
  EXPECT_EQ(queryText(staged->store().connection(), "SELECT name FROM stores"), "Spelled Shop");
}

// The same tables and indexes made anew with the program's own texts, laid
// out otherwise, are the program's: such a copy is restored.
TEST_F(RestoreCopyChecks, TheProgramsTablesAndIndexesMadeAnewInTheirOwnFormAreRestored) {
  const auto onOneLine = [](std::string sql) {
    std::string line;
    for (const char c : sql) {
      if (c == '\n') {
        if (!line.empty() && line.back() != ' ') line.push_back(' ');
      } else if (c != ' ' || (!line.empty() && line.back() != ' ')) {
        line.push_back(c);
      }
    }
    return line;
  };
  const QString path = changedCopy(QStringLiteral("remade.db"), [&](SQLite::Database& db) {
    for (const char* table : {"scoped_users", "gold_customers", "stores"}) {
      remakeTableEdited(db, table, onOneLine);
    }
    db.exec(
        "DROP INDEX idx_sales_unsynced; CREATE INDEX idx_sales_unsynced\n  ON sales(tenant_id, "
        "store_id, created_at)\n  WHERE synced_at IS NULL");
  });
  const auto staged = StagedBackupRestore::stage(path, livePath());
  SQLite::Database& db = staged->store().connection();
  EXPECT_EQ(queryText(db, "SELECT display_name FROM scoped_users"), "Ama");
  EXPECT_EQ(queryText(db, "SELECT display_name FROM gold_customers"), "Kofi");
  // The indexes that went with the old tables are made again by the opening.
  EXPECT_EQ(queryInt(db,
                     "SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                     "('idx_stores_profile_order', 'ux_gold_customers_idempotency')"),
            2);
}

// Every table of a file of this version, and of each earlier version's
// file, is one the program makes; so is each once the opening upgraded it,
// and each is restored.
TEST_F(RestoreCopyChecks, EveryVersionsFileIsTheProgramsOwnBeforeAndAfterItsUpgrade) {
  {
    SqliteLocalStore fresh(dir.filePath(QStringLiteral("fresh/velmorant.db")));
    SQLite::Database& db = fresh.connection();
    EXPECT_GT(ordinaryTablesOf(db).size(), 50u);
    expectEveryTableTheProgramsOwn(db);
    EXPECT_NO_THROW(requireOnlyOwnSchemaObjects(db, QStringLiteral("fresh.db")));
  }
  // Every table of today as an earlier version made it: without any column
  // the upgrade adds.
  const auto addedColumns = [] {
    std::map<std::string, std::set<std::string>> added;
    for (const AddedColumn& column : localSchemaAddedColumns())
      added[std::string(column.table)].emplace(column.column);
    for (const GoldTradeHardeningTable& trade : goldTradeHardeningTables()) {
      for (const GoldHardeningColumn& column : goldTradeHardeningColumns())
        added[std::string(trade.table)].emplace(column.column);
    }
    for (std::string_view table : goldMasterHardeningTables())
      added[std::string(table)].emplace(kGoldMasterIdempotencyColumn.column);
    return added;
  };
  const auto writeEarliestTables = [&](SQLite::Database& db) {
    std::map<std::string, std::set<std::string>> added = addedColumns();
    for (const auto& table : testing::expectedTables()) {
      const std::string name = table.name;
      // The search index is made whole with its own tables, never altered.
      if (name.rfind("gold_ledger_entry_search", 0) == 0) continue;
      testing::createOldTable(db, name, added[name]);
    }
  };
  struct Case {
    const char* name;
    int version;
    std::function<void(SQLite::Database&)> write;
  };
  const std::vector<Case> cases = {
      {"a file of version 0", 0, testing::writeVersion0File},
      {"a file of version 20", 20, testing::writeVersion20File},
      {"a file of version 22", 22, testing::writeVersion22File},
      {"a version 20 file of the earliest tables", 20, writeEarliestTables},
      {"a version 20 file of the earliest tables and their indexes, spelled otherwise", 20,
       [&](SQLite::Database& db) {
         testing::writeRespelledSchema(db, addedColumns());
         // A column the upgrade adds, as an earlier upgrade added it.
         db.exec("alter table [gold_customers] add \"idempotency_key\"  text");
       }},
  };
  int n = 0;
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    // Each in a folder of its own, with its own upgrade's safety copy.
    const QString folder = dir.makeDir(QStringLiteral("old/%1").arg(++n));
    const QString name = QStringLiteral("v%1.db").arg(c.version);
    const QString path = QDir(folder).filePath(name);
    testing::writeOldFile(path, c.version, c.write);
    expectEveryTableTheProgramsOwn(*testing::openRaw(path));
    {
      const auto staged = StagedBackupRestore::stage(path, livePath());
      EXPECT_EQ(staged->facts().schemaVersionFound, c.version);
      EXPECT_TRUE(staged->facts().upgraded);
      EXPECT_EQ(queryInt(staged->store().connection(), "PRAGMA user_version"), 23);
    }
    // The file upgraded in place by the store's opening, as the shop's own
    // database is at its first start after an update.
    {
      SqliteLocalStore upgraded(path);
      expectEveryTableTheProgramsOwn(upgraded.connection());
      EXPECT_NO_THROW(requireOnlyOwnSchemaObjects(upgraded.connection(), name));
    }
    const auto staged = StagedBackupRestore::stage(path, livePath());
    EXPECT_EQ(staged->facts().schemaVersionFound, 23);
    EXPECT_FALSE(staged->facts().upgraded);
  });
}

// A shop file of an earlier version holds only the tables of its time: it is
// known by its version and its staff table, upgraded in the staged copy,
// checked again whole, and put in place; its owner is the shop's.
TEST_F(RestoreCopyChecks, AnEarlierVersionsShopFileIsUpgradedAndRestored) {
  struct Case {
    const char* name;
    int version;
    std::function<void(SQLite::Database&)> write;
    const char* shop;  // the shop's name once restored, none for a file without one
  };
  const std::vector<Case> cases = {
      {"a file of version 0, with its shop", 0, testing::writeVersion0File, "Gold Shop"},
      {"a file of version 20, without a shop", 20, testing::writeVersion20File, nullptr},
  };
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    const QString path = oldFile(QStringLiteral("shop_v%1.db").arg(c.version), c.version, c.write);
    const auto staged = StagedBackupRestore::stage(path, livePath());
    EXPECT_EQ(staged->facts().schemaVersionFound, c.version);
    EXPECT_TRUE(staged->facts().upgraded);
    EXPECT_EQ(queryInt(staged->store().connection(), "SELECT COUNT(*) FROM users"), 0);
    live->dispose();
    staged->placeAt(livePath());
    live = std::make_unique<SqliteLocalStore>(livePath());
    EXPECT_EQ(queryInt(live->connection(), "PRAGMA user_version"), 23);
    EXPECT_EQ(queryText(live->connection(), "SELECT name FROM stores"),
              c.shop ? std::optional<std::string>(c.shop) : std::nullopt);
    std::optional<UserAccount> owner;
    for (const UserAccount& user : live->getAllUsers()) {
      if (user.role == UserRole::owner) owner = user;
    }
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(owner->displayName, QStringLiteral("Ama"));
    if (c.version == 0) {
      EXPECT_TRUE(
          PinDigest::verify(QStringLiteral("1234"), owner->pinHash.value_or(QString())).matches);
    }
  });
}

// An earlier version's file is the program's only when everything in it is:
// a file without the staff table of its time (no tables, or only a
// stranger's) is no shop's, and one with anything the program does not make
// is refused for it.
TEST_F(RestoreCopyChecks, AnEarlierVersionsFileThatIsNoShopsOrHoldsAStrangersObjectIsRefused) {
  const QString noShop = QStringLiteral(
      "The file changed.db is not a Velmorant backup: it is a database, but not a Velmorant "
      "shop's.");
  struct Case {
    const char* name;
    int version;
    std::function<void(SQLite::Database&)> write;
    QString expected;
  };
  const std::vector<Case> cases = {
      {"no tables at all", 0, [](SQLite::Database&) {}, noShop},
      {"a stranger's tables only", 7,
       [](SQLite::Database& db) {
         db.exec("CREATE TABLE bookmarks (id INTEGER PRIMARY KEY, url TEXT)");
       },
       noShop},
      {"a stranger's staff table", 20,
       [](SQLite::Database& db) {
         db.exec("CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT, password TEXT)");
       },
       noShop},
      {"the program's tables but the staff table", 20,
       [](SQLite::Database& db) {
         testing::createOldTable(db, "stores", {});
         testing::createOldTable(db, "sales", {});
       },
       noShop},
      {"a version no Velmorant wrote", -1, testing::writeVersion0File, noShop},
      {"the staff table with a check of its own", 20,
       [](SQLite::Database& db) {
         testing::writeVersion20File(db);
         remakeTableEdited(db, "users", [](std::string sql) {
           return withLastParenthesisReplacedBy(sql, ", CHECK (is_active IN (0, 1)))");
         });
       },
       noShop},
      {"a stranger's table beside the shop's", 20,
       [](SQLite::Database& db) {
         testing::writeVersion20File(db);
         db.exec("CREATE TABLE notes (id TEXT)");
       },
       notMadeByVelmorant("a table", "notes")},
      {"a table of the program's defined otherwise", 20,
       [](SQLite::Database& db) {
         testing::writeVersion20File(db);
         db.exec("ALTER TABLE system_settings ADD COLUMN mood TEXT");
       },
       notMadeByVelmorant("a table", "system_settings")},
      {"an index of the program's made unique", 0,
       [](SQLite::Database& db) {
         testing::writeVersion0File(db);
         db.exec("CREATE UNIQUE INDEX idx_products_sku_key ON products(category_id)");
       },
       notMadeByVelmorant("an index", "idx_products_sku_key")},
      {"a trigger", 20,
       [](SQLite::Database& db) {
         testing::writeVersion20File(db);
         db.exec(
             "CREATE TRIGGER wipe AFTER INSERT ON users BEGIN DELETE FROM system_settings; END");
       },
       notMadeByVelmorant("a trigger", "wipe")},
      {"a view", 20,
       [](SQLite::Database& db) {
         testing::writeVersion20File(db);
         db.exec("CREATE VIEW staff AS SELECT * FROM users");
       },
       notMadeByVelmorant("a view", "staff")},
  };
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    const QString path = oldFile(QStringLiteral("changed.db"), c.version, c.write);
    expectRefused(path, c.expected);
  });
}

// Whatever its review flag says (0, 2, -1, 'x', or 1 with a manager's
// adoption from the computer it came from), every queued change of a copy
// arrives held for a manager's review here, and none is sent.
TEST_F(RestoreCopyChecks, EveryQueuedChangeOfACopyArrivesHeld) {
  struct Flag {
    const char* value;     // the review flag as SQL
    bool adopted = false;  // with a manager's adoption
  };
  const std::vector<Flag> flags = {{"0"}, {"2"}, {"-1"}, {"'x'"}, {"1.5"}, {"1", true}};
  const std::string heldRows =
      "SELECT typeof(requires_manager_review), requires_manager_review, review_adopted_at, "
      "review_adopted_by_user_id, review_adopted_by_role FROM sync_tasks";
  const auto expectAllHeld = [&](SqliteLocalStore& store) {
    for (const TextRow& row : queryRows(store.connection(), heldRows)) {
      EXPECT_EQ(row, (TextRow{"integer", "1", std::nullopt, std::nullopt, std::nullopt}));
    }
    EXPECT_TRUE(store.getRetryableTasks().empty());
  };
  const auto flagged = [](const Flag& flag) {
    return std::string("UPDATE sync_tasks SET requires_manager_review = ") + flag.value +
           (flag.adopted ? ", review_adopted_at = '2026-05-01T00:00:00.000Z', "
                           "review_adopted_by_user_id = 'owner-r', review_adopted_by_role = "
                           "'owner'"
                         : "");
  };
  testing::forEachCase<Flag>(flags, [&](const Flag& flag) {
    SCOPED_TRACE(flag.value);
    // A restore of an exported copy whose flag was changed by hand.
    {
      const QString path = changedCopy(QStringLiteral("flagged.db"),
                                       [&](SQLite::Database& db) { db.exec(flagged(flag)); });
      const auto staged = StagedBackupRestore::stage(path, livePath());
      EXPECT_TRUE(staged->facts().identityCleared);
      expectAllHeld(staged->store());
    }
    // A copy put in place of the database by hand, held at its adoption.
    {
      SqliteLocalStore copy(dir.filePath(QStringLiteral("byhand/velmorant.db")));
      copy.connection().exec(
          "DELETE FROM sync_tasks; INSERT INTO sync_tasks (id, entity_type, entity_id, "
          "operation, payload_json, state, created_at, requires_manager_review) VALUES "
          "('t-held', 'sale', 's1', 'update', '{}', 'pending', '2026-03-01T10:00:00.000Z', 1), "
          "('t-flagged', 'sale', 's2', 'update', '{}', 'pending', '2026-03-01T10:00:00.000Z', "
          "0)");
      copy.connection().exec(flagged(flag) + " WHERE id = 't-flagged'");
      std::int64_t held = 0;
      copy.runInImmediateTransaction([&] { held = holdQueuedSyncTasksForReview(copy); });
      EXPECT_EQ(held, 1);
      expectAllHeld(copy);
    }
    // An export of a shop whose queue holds such a task.
    {
      live->connection().exec(
          "DELETE FROM sync_tasks; INSERT INTO sync_tasks (id, entity_type, entity_id, "
          "operation, payload_json, state, created_at) VALUES ('t-live', 'sale', 's1', "
          "'update', '{}', 'pending', '2026-03-01T10:00:00.000Z')");
      live->connection().exec(flagged(flag));
      const QString backup = live->exportBackup(dir.filePath(QStringLiteral("exports")));
      SqliteLocalStore copy(backup);
      expectAllHeld(copy);
      copy.dispose();
      QFile::remove(backup);
      QFile::remove(backupManifestPathFor(backup));
    }
  });
}

// The texts of a run of tokens, one blank between each two.
std::string shownRun(const std::vector<SqlToken>& run) {
  std::string shown;
  for (const SqlToken& token : run) shown += (shown.empty() ? "" : " ") + token.text;
  return shown;
}

// A table's text is taken apart at its top-level commas only: commas and
// brackets inside quotes, nested brackets or comments belong to their item.
TEST(TableDefinitionTokens, AreSplitAtTheTopLevelCommasOnly) {
  struct Parts {
    std::string head;
    std::vector<std::string> items;
    std::string tail;
  };
  struct Case {
    const char* sql;
    std::optional<Parts> expected;
  };
  const std::vector<Case> cases = {
      {"CREATE TABLE t (\n  a TEXT NOT NULL,\n  b TEXT   DEFAULT 'x, (y'\n)",
       Parts{"CREATE TABLE t", {"a TEXT NOT NULL", "b TEXT DEFAULT x, (y"}, ""}},
      {"CREATE TABLE \"a, b\"(k INTEGER CHECK (k IN (0, 1)), [c,d] TEXT, UNIQUE (k, \"c,d\")) "
       "WITHOUT   ROWID",
       Parts{"CREATE TABLE a, b",
             {"k INTEGER CHECK ( k IN ( 0 , 1 ) )", "c,d TEXT", "UNIQUE ( k , c,d )"},
             "WITHOUT ROWID"}},
      {"CREATE TABLE t (a TEXT DEFAULT 'it''s  so, ok')",
       Parts{"CREATE TABLE t", {"a TEXT DEFAULT it's  so, ok"}, ""}},
      {"CREATE TABLE t (a TEXT /* b, c) */, -- d, e)\n f INTEGER)",
       Parts{"CREATE TABLE t", {"a TEXT", "f INTEGER"}, ""}},
      {"CREATE TABLE t (a TEXT", std::nullopt},
      {"CREATE TABLE t (a TEXT))", std::nullopt},
      {"CREATE TABLE t (a TEXT DEFAULT ')')", Parts{"CREATE TABLE t", {"a TEXT DEFAULT )"}, ""}},
      {"CREATE TABLE t (a TEXT DEFAULT 'open)", std::nullopt},
      {"CREATE TABLE t AS SELECT 1", std::nullopt},
  };
  testing::forEachCase<Case>(cases, [](const Case& c) {
    SCOPED_TRACE(c.sql);
    const std::optional<TableDefinitionTokens> parts = splitTableDefinition(c.sql);
    ASSERT_EQ(parts.has_value(), c.expected.has_value());
    if (!parts) return;
    EXPECT_EQ(shownRun(parts->head), c.expected->head);
    std::vector<std::string> items;
    for (const std::vector<SqlToken>& item : parts->items) items.push_back(shownRun(item));
    EXPECT_EQ(items, c.expected->items);
    EXPECT_EQ(shownRun(parts->tail), c.expected->tail);
  });
}

}  // namespace
}  // namespace velmorant
