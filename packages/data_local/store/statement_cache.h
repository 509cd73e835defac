#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace velmorant {

// Prepared statements kept for the life of one connection, by SQL text: a
// statement is prepared on its first use and reset and unbound on every
// later one, so that repeated work (a checkout's dozen writes, a read's
// queries) costs no preparation. SQLite prepares a kept statement again by
// itself when the schema changes.
//
// A statement handed out is the one statement of its text: code that steps
// through its rows must not ask for the same text again before it is done
// (nested reads of one table use different texts).
class StatementCache {
 public:
  explicit StatementCache(SQLite::Database& db);
  ~StatementCache();
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The statement of `sql`, reset, with every parameter NULL.
  SQLite::Statement& statement(const std::string& sql);
  // Resets every kept statement, so that none holds a read open.
  void resetAll();
  // Finalises every kept statement (before the connection closes).
  void clear();
  std::size_t size() const { return m_statements.size(); }

 private:
  SQLite::Database& m_db;
  std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> m_statements;
};

// A statement for one use: the kept statement of a cache when there is one,
// else one prepared for this use alone.
class StatementUse {
 public:
  StatementUse(SQLite::Database& db, StatementCache* cache, const std::string& sql);
  ~StatementUse();
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

  SQLite::Statement& operator*() const { return *m_statement; }
  SQLite::Statement* operator->() const { return m_statement; }

 private:
  std::unique_ptr<SQLite::Statement> m_own;
  SQLite::Statement* m_statement = nullptr;
};

}  // namespace velmorant
