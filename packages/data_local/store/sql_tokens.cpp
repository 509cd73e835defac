#include "data_local/store/sql_tokens.h"

#include <sqlite3.h>

#include <string>

namespace velmorant {

namespace {

bool isSqlSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isSqlDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isSqlHexDigit(unsigned char c) {
  return isSqlDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isSqlLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// SQLite's identifier characters: letters, digits, '_', '$' and every byte
// of a UTF-8 sequence beyond ASCII.
bool isSqlIdentifierChar(unsigned char c) {
  return isSqlLetter(c) || isSqlDigit(c) || c == '_' || c == '$' || c >= 0x80;
}
bool beginsSqlIdentifier(unsigned char c) { return isSqlLetter(c) || c == '_' || c >= 0x80; }
char lowerSqlChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` is `lowerWord` in any case of its ASCII letters.
bool isWordInAnyCase(std::string_view text, std::string_view lowerWord) {
  if (text.size() != lowerWord.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lowerSqlChar(text[i]) != lowerWord[i]) return false;
  }
  return true;
}

// Whether the bare word stands for something of SQLite's own: a keyword,
// or TRUE or FALSE, which are 1 and 0 where no column of their name is.
bool isSqlKeyword(std::string_view word) {
  if (sqlite3_keyword_check(word.data(), static_cast<int>(word.size())) != 0) return true;
  return isWordInAnyCase(word, "true") || isWordInAnyCase(word, "false");
}

// Reads the tokens of one text, left to right.
class SqlTokenReader {
 public:
  explicit SqlTokenReader(std::string_view sql) : m_sql(sql) {}

  std::optional<std::vector<SqlToken>> readAll() {
    std::vector<SqlToken> tokens;
    tokens.reserve(m_sql.size() / 6);
    while (true) {
      skipBlanksAndComments();
      if (m_at >= m_sql.size()) return tokens;
      std::optional<SqlToken> token = next();
      if (!token) return std::nullopt;
      tokens.push_back(std::move(*token));
    }
  }

 private:
  unsigned char at(std::size_t i) const {
    return i < m_sql.size() ? static_cast<unsigned char>(m_sql[i]) : 0;
  }

  void skipBlanksAndComments() {
    while (m_at < m_sql.size()) {
      const unsigned char c = at(m_at);
      if (isSqlSpace(c)) {
        ++m_at;
      } else if (c == '-' && at(m_at + 1) == '-') {
        while (m_at < m_sql.size() && m_sql[m_at] != '\n') ++m_at;
      } else if (c == '/' && at(m_at + 1) == '*') {
        // A comment left open runs to the end of the text, as SQLite reads it.
        const std::size_t close = m_sql.find("*/", m_at + 2);
        m_at = close == std::string_view::npos ? m_sql.size() : close + 2;
      } else {
        return;
      }
    }
  }

  SqlToken made(SqlToken::Kind kind, std::string text, std::size_t begin) const {
    return SqlToken{kind, std::move(text), begin, m_at};
  }

  SqlToken symbol(std::string text, std::size_t length) {
    const std::size_t begin = m_at;
    m_at += length;
    return made(SqlToken::Kind::symbol, std::move(text), begin);
  }

  // A quoted string or name from the quote at `m_at` to its closing
  // `closing`, a doubled closing quote inside standing for one (but in
  // brackets, which have none); none when it is not closed.
  std::optional<std::string> quoted(char closing, bool doubles) {
    std::string text;
    std::size_t i = m_at + 1;
    // SQLite reads no further than a NUL: the quote is left open.
    while (i < m_sql.size() && m_sql[i] != '\0') {
      const char c = m_sql[i];
      if (c == closing) {
        if (doubles && i + 1 < m_sql.size() && m_sql[i + 1] == closing) {
          text.push_back(c);
          i += 2;
          continue;
        }
        m_at = i + 1;
        return text;
      }
      text.push_back(c);
      ++i;
    }
    return std::nullopt;
  }

  std::optional<SqlToken> quotedToken(SqlToken::Kind kind, char closing, bool doubles) {
    const std::size_t begin = m_at;
    std::optional<std::string> text = quoted(closing, doubles);
    if (!text) return std::nullopt;
    return made(kind, std::move(*text), begin);
  }

  void skipDigits(bool hex) {
    while (m_at < m_sql.size() &&
           ((hex ? isSqlHexDigit(at(m_at)) : isSqlDigit(at(m_at))) || at(m_at) == '_')) {
      ++m_at;
    }
  }

  std::optional<SqlToken> number() {
    const std::size_t begin = m_at;
    if (at(m_at) == '0' && (at(m_at + 1) == 'x' || at(m_at + 1) == 'X') &&
        isSqlHexDigit(at(m_at + 2))) {
      m_at += 2;
      skipDigits(true);
    } else {
      skipDigits(false);
      if (at(m_at) == '.') {
        ++m_at;
        skipDigits(false);
      }
      const unsigned char sign = at(m_at + 1);
      if ((at(m_at) == 'e' || at(m_at) == 'E') &&
          (isSqlDigit(sign) || ((sign == '+' || sign == '-') && isSqlDigit(at(m_at + 2))))) {
        m_at += 2;
        skipDigits(false);
      }
    }
    // A number run into a word ("12ab") is no token SQLite reads.
    if (m_at < m_sql.size() && isSqlIdentifierChar(at(m_at))) return std::nullopt;
    return made(SqlToken::Kind::number, std::string(m_sql.substr(begin, m_at - begin)), begin);
  }

  std::optional<SqlToken> blob() {
    const std::size_t begin = m_at;
    ++m_at;  // the x
    std::optional<std::string> digits = quoted('\'', false);
    if (!digits || digits->size() % 2 != 0) return std::nullopt;
    for (char& c : *digits) {
      if (!isSqlHexDigit(static_cast<unsigned char>(c))) return std::nullopt;
      c = lowerSqlChar(c);
    }
    return made(SqlToken::Kind::blob, std::move(*digits), begin);
  }

  SqlToken word() {
    const std::size_t begin = m_at;
    while (m_at < m_sql.size() && isSqlIdentifierChar(at(m_at))) ++m_at;
    std::string text(m_sql.substr(begin, m_at - begin));
    const SqlToken::Kind kind = isSqlKeyword(text) ? SqlToken::Kind::keyword : SqlToken::Kind::name;
    return made(kind, std::move(text), begin);
  }

  std::optional<SqlToken> variable() {
    const std::size_t begin = m_at;
    const unsigned char sigil = at(m_at++);
    const std::size_t afterSigil = m_at;
    if (sigil == '?') {
      while (isSqlDigit(at(m_at))) ++m_at;
    } else {
      while (m_at < m_sql.size() && isSqlIdentifierChar(at(m_at))) ++m_at;
      if (m_at == afterSigil) return std::nullopt;
    }
    return made(SqlToken::Kind::variable, std::string(m_sql.substr(begin, m_at - begin)), begin);
  }

  std::optional<SqlToken> next() {
    const unsigned char c = at(m_at);
    const unsigned char after = at(m_at + 1);
    switch (c) {
      case '\'':
        return quotedToken(SqlToken::Kind::string, '\'', true);
      case '"':
        return quotedToken(SqlToken::Kind::name, '"', true);
      case '`':
        return quotedToken(SqlToken::Kind::name, '`', true);
      case '[':
        return quotedToken(SqlToken::Kind::name, ']', false);
      case '(':
      case ')':
      case ';':
      case ',':
      case '+':
      case '*':
      case '/':
      case '%':
      case '&':
      case '~':
        return symbol(std::string(1, static_cast<char>(c)), 1);
      case '-':
        if (after == '>') return at(m_at + 2) == '>' ? symbol("->>", 3) : symbol("->", 2);
        return symbol("-", 1);
      case '=':
        return symbol("=", after == '=' ? 2 : 1);
      case '<':
        if (after == '=') return symbol("<=", 2);
        if (after == '>') return symbol("<>", 2);
        if (after == '<') return symbol("<<", 2);
        return symbol("<", 1);
      case '>':
        if (after == '=') return symbol(">=", 2);
        if (after == '>') return symbol(">>", 2);
        return symbol(">", 1);
      case '!':
        if (after == '=') return symbol("<>", 2);
        return std::nullopt;
      case '|':
        return after == '|' ? symbol("||", 2) : symbol("|", 1);
      case '.':
        if (isSqlDigit(after)) return number();
        return symbol(".", 1);
      case '?':
      case ':':
      case '@':
      case '$':
      case '#':
        return variable();
      default:
        break;
    }
    if (isSqlDigit(c)) return number();
    if ((c == 'x' || c == 'X') && after == '\'') return blob();
    if (beginsSqlIdentifier(c)) return word();
    return std::nullopt;
  }

  std::string_view m_sql;
  std::size_t m_at = 0;
};

}  // namespace

std::optional<std::vector<SqlToken>> readSqlTokens(std::string_view sql) {
  // SQLite reads a definition no further than its first NUL, wherever it
  // stands (in a comment too): what follows one is not what SQLite runs.
  if (sql.find('\0') != std::string_view::npos) return std::nullopt;
  return SqlTokenReader(sql).readAll();
}

std::string sqlTokensKey(std::span<const SqlToken> tokens) {
  // No token's text holds a NUL (SQLite reads no further than one), so a
  // NUL after each text keeps every token's text apart.
  std::size_t size = 0;
  for (const SqlToken& token : tokens) size += token.text.size() + 2;
  std::string key;
  key.reserve(size);
  for (const SqlToken& token : tokens) {
    key.push_back(static_cast<char>(token.kind));
    if (token.kind == SqlToken::Kind::keyword || token.kind == SqlToken::Kind::name) {
      for (const char c : token.text) key.push_back(lowerSqlChar(c));
    } else {
      key += token.text;
    }
    key.push_back('\0');
  }
  return key;
}

bool isSqlKeywordToken(const SqlToken& token, std::string_view word) {
  return token.kind == SqlToken::Kind::keyword && isWordInAnyCase(token.text, word);
}

}  // namespace velmorant
