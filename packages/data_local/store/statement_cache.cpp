#include "data_local/store/statement_cache.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace velmorant {

StatementCache::StatementCache(SQLite::Database& db) : m_db(db) {}

StatementCache::~StatementCache() = default;

SQLite::Statement& StatementCache::statement(const std::string& sql) {
  auto found = m_statements.find(sql);
  if (found == m_statements.end()) {
    found = m_statements.emplace(sql, std::make_unique<SQLite::Statement>(m_db, sql)).first;
    return *found->second;
  }
  SQLite::Statement& statement = *found->second;
  // A statement whose last step failed reports that failure again on its
  // reset; the failure was already raised where it happened.
  statement.tryReset();
  statement.clearBindings();
  return statement;
}

void StatementCache::resetAll() {
  for (auto& [sql, statement] : m_statements) statement->tryReset();
}

void StatementCache::clear() { m_statements.clear(); }

StatementUse::StatementUse(SQLite::Database& db, StatementCache* cache, const std::string& sql) {
  if (cache != nullptr) {
    m_statement = &cache->statement(sql);
  } else {
    m_own = std::make_unique<SQLite::Statement>(db, sql);
    m_statement = m_own.get();
  }
}

StatementUse::~StatementUse() {
  // A kept statement holds no read open once its use ends.
  if (!m_own && m_statement != nullptr) m_statement->tryReset();
}

}  // namespace velmorant
