/*
 * Checks the SQL token reader in two ways. The first table feeds SQL text to readSqlTokens and
 * compares the tokens, flattened to tagged strings, with a written list, or expects the whole text
 * to be refused. The second puts pairs of definitions through the reader and sqlTokensKey, and
 * expects equal keys just where the two mean the same. Its statements are also run in an in-memory
 * SQLite database, so the table cannot hold a pair that SQLite itself would reject.
 */
#include "data_local/store/sql_tokens.h"

#include "support/table_cases.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmorant {
namespace {

// Each token as "<kind>:<text>" (k keyword, n name, s string, b blob, d
// number, v parameter, p symbol).
std::optional<std::vector<std::string>> shownTokens(std::string_view sql) {
  // No value means the reader refused the text. It is passed on as such, so a refusal stays apart
  // from a text that holds no tokens, which gives an empty list.
  const std::optional<std::vector<SqlToken>> tokens = readSqlTokens(sql);
  if (!tokens) return std::nullopt;
  std::vector<std::string> shown;
  for (const SqlToken& token : *tokens) {
    // The kind's own value is the letter shown, so the cast needs no table of names. A keyword ON
    // comes out as "k:ON", and an empty string literal as "s:" with nothing after the colon.
    shown.push_back(std::string(1, static_cast<char>(token.kind)) + ":" + token.text);
  }
  return shown;
}

// Accepted texts come first in the table, refused ones last. An open end is judged by what is
// open: a block comment may run to the end of the text, while a string, a quoted name or a bracket
// may not. Operators are read at their longest, so "j->>k" holds one "->>" and not "->" followed
// by ">".
TEST(SqlTokens, AreReadAsSqliteReadsThem) {
  using Shown = std::vector<std::string>;
  struct Case {
    const char* name;
    // A std::string and not a char pointer, because some cases hold a NUL. The length given with
    // those, such as 3 for a, NUL, b, keeps the bytes after the NUL, which a plain literal would
    // lose.
    std::string sql;
    // Absent where the text must be refused as a whole; tokens read before the bad spot do not
    // count.
    std::optional<Shown> expected;
  };
  testing::forEachCase<Case>(
      {
          {"blanks, line breaks and comments between tokens",
           "CREATE\tINDEX -- the index\n i /* of t */ ON\r\n t(a)/* left open",
           Shown{"k:CREATE", "k:INDEX", "n:i", "k:ON", "n:t", "p:(", "n:a", "p:)"}},
          {"names in each quoting, a doubled quote inside",
           "\"a\"\"b\" [c d] `e``f` g_1$ \xc3\xa9t\xc3\xa9",
           Shown{"n:a\"b", "n:c d", "n:e`f", "n:g_1$", "n:\xc3\xa9t\xc3\xa9"}},
          {"keywords as written, TRUE and FALSE among them, and quoted ones as names",
           "create Table \"table\" true FALSE \"true\" null \"null\"",
           Shown{"k:create", "k:Table", "n:table", "k:true", "k:FALSE", "n:true", "k:null",
                 "n:null"}},
          {"strings as the text they stand for", "'it''s' '' 'a  -- b' '/* c */'",
           Shown{"s:it's", "s:", "s:a  -- b", "s:/* c */"}},
          {"blobs by their digits", "x'0aFF' X''", Shown{"b:0aff", "b:"}},
          {"numbers as written", "12 1.5e-3 .5 0x1F 3. 1E+2",
           Shown{"d:12", "d:1.5e-3", "d:.5", "d:0x1F", "d:3.", "d:1E+2"}},
          {"operators in SQLite's one spelling of each", "a==b!=c<>d<=e>=f<<g>>h||i->j->>k-l",
           Shown{"n:a", "p:=",  "n:b", "p:<>",  "n:c", "p:<>", "n:d", "p:<=",
                 "n:e", "p:>=", "n:f", "p:<<",  "n:g", "p:>>", "n:h", "p:||",
                 "n:i", "p:->", "n:j", "p:->>", "n:k", "p:-",  "n:l"}},
          {"punctuation", "(a.b, c); +*/%&~|",
           Shown{"p:(", "n:a", "p:.", "n:b", "p:,", "n:c", "p:)", "p:;", "p:+", "p:*", "p:/", "p:%",
                 "p:&", "p:~", "p:|"}},
          {"parameters", "?1 ? :name @v $x", Shown{"v:?1", "v:?", "v::name", "v:@v", "v:$x"}},
          {"nothing but blanks and comments", " -- all\n/* of it */ ", Shown{}},
          {"a string left open", "DEFAULT 'open", std::nullopt},
          {"a quoted name left open", "\"open", std::nullopt},
          {"a bracket left open", "[open", std::nullopt},
          {"a lone !", "a ! b", std::nullopt},
          {"a number run into a word", "12ab", std::nullopt},
          {"a blob of odd length", "x'abc'", std::nullopt},
          {"a blob of other than hex digits", "x'zz'", std::nullopt},
          {"a NUL", std::string("a\0b", 3), std::nullopt},
          {"a NUL inside a string", std::string("'a\0b'", 5), std::nullopt},
          {"a NUL inside a line comment", std::string("a --\0\nb", 7), std::nullopt},
          {"a NUL inside a block comment", std::string("a /*\0*/ b", 9), std::nullopt},
          {"a character no token begins with", "a ^ b", std::nullopt},
          {"a bare sigil", "a : b", std::nullopt},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        // Compares the optionals themselves: two absent values are equal, and an absent one
        // differs from any list, the empty one included.
        EXPECT_EQ(shownTokens(c.sql), c.expected);
      });
}

// Whether two texts read as the same tokens, by their keys.
std::optional<bool> sameTokens(std::string_view a, std::string_view b) {
  // Both texts are read in full before anything is compared, as the key is made from a whole token
  // list.
  const std::optional<std::vector<SqlToken>> left = readSqlTokens(a);
  const std::optional<std::vector<SqlToken>> right = readSqlTokens(b);
  // An unreadable side gives neither true nor false. The caller compares with a plain bool, so
  // such a pair fails whichever answer its case expects, and a refusal cannot pass for
  // "different".
  if (!left || !right) return std::nullopt;
  return sqlTokensKey(*left) == sqlTokensKey(*right);
}

// What does not count in a definition, and every change of meaning, which
// does. Each pair is one SQLite itself reads: both are made in a database,
// so a spelling SQLite would refuse cannot pass for an equal one.
TEST(SqlTokens, CompareByMeaningNotBySpelling) {
  // A case marked same needs equal keys; the others need different ones. Some pairs that differ
  // here would behave alike in SQLite, such as "a" and "a ASC": the key compares tokens and does
  // not work out defaults.
  struct Case {
    const char* name;
    std::string table;  // made first, under which both are made
    std::string a;
    std::string b;
    bool same;
  };
  // The odd columns serve single cases. "select" is a keyword usable as a name only in quotes, and
  // "true" lets a quoted "TRUE" name a column where the bare word is a value. The two accented
  // letters are one letter in two cases: SQLite folds case in ASCII alone, so both fit in one
  // table as separate columns, and the key must keep them apart.
  const std::string t =
      "CREATE TABLE t (a TEXT, b INTEGER, \"select\" TEXT, \xc3\xa9 TEXT, \xc3\x89 TEXT, "
      "\"true\" INTEGER)";
  // The definition most index cases are measured against, with each changing one thing in it.
  const std::string index = "CREATE INDEX i ON t(a, b)";
  testing::forEachCase<Case>(
      {
          {"a blank before the column list", t, index, "CREATE INDEX i ON t (a, b)", true},
          {"blanks and line breaks", t, index, "CREATE  INDEX\n\ti\r\n ON t(\n  a ,\n  b\n)", true},
          {"comments", t, index, "CREATE INDEX i /* on t */ ON t(a, -- first\n b)", true},
          {"keywords in lower case", t, index, "create index i on t(a, b)", true},
          {"names in another case", t, index, "CREATE INDEX I ON T(A, B)", true},
          {"names quoted", t, index, "CREATE INDEX \"i\" ON [t](`a`, \"b\")", true},
          {"a keyword named in quotes each time", t, "CREATE INDEX i ON t(\"select\")",
           "CREATE INDEX i ON t([SELECT])", true},
          {"== for =", t, "CREATE INDEX i ON t(a) WHERE b = 1",
           "CREATE INDEX i ON t(a) WHERE b == 1", true},
          {"!= for <>", t, "CREATE INDEX i ON t(a) WHERE b <> 1",
           "CREATE INDEX i ON t(a) WHERE b != 1", true},
          {"a blob's digits in another case", t, "CREATE INDEX i ON t(a) WHERE b = x'ab'",
           "CREATE INDEX i ON t(a) WHERE b = X'AB'", true},

          {"the columns in another order", t, index, "CREATE INDEX i ON t(b, a)", false},
          {"a column more", t, index, "CREATE INDEX i ON t(a, b, \"select\")", false},
          {"a column less", t, index, "CREATE INDEX i ON t(a)", false},
          {"another column", t, index, "CREATE INDEX i ON t(a, \"select\")", false},
          {"descending", t, index, "CREATE INDEX i ON t(a, b DESC)", false},
          {"ascending written", t, index, "CREATE INDEX i ON t(a ASC, b)", false},
          {"a collation", t, index, "CREATE INDEX i ON t(a COLLATE NOCASE, b)", false},
          {"unique", t, index, "CREATE UNIQUE INDEX i ON t(a, b)", false},
          {"a WHERE", t, index, "CREATE INDEX i ON t(a, b) WHERE b IS NULL", false},
          {"another WHERE", t, "CREATE INDEX i ON t(a) WHERE b IS NULL",
           "CREATE INDEX i ON t(a) WHERE b IS NOT NULL", false},
          {"a string in another case", t, "CREATE INDEX i ON t(a) WHERE a = 'cash'",
           "CREATE INDEX i ON t(a) WHERE a = 'Cash'", false},
          {"a string with other blanks", t, "CREATE INDEX i ON t(a) WHERE a = 'a b'",
           "CREATE INDEX i ON t(a) WHERE a = 'a  b'", false},
          {"a name for a string", t, "CREATE INDEX i ON t(a) WHERE a = 'b'",
           "CREATE INDEX i ON t(a) WHERE a = \"b\"", false},
          {"a number written otherwise", t, "CREATE INDEX i ON t(a) WHERE b = 0",
           "CREATE INDEX i ON t(a) WHERE b = 0.0", false},
          {"a sign", t, "CREATE INDEX i ON t(a) WHERE b = 1", "CREATE INDEX i ON t(a) WHERE b = -1",
           false},
          {"TRUE quoted, a column", t, "CREATE INDEX i ON t(a) WHERE b = TRUE",
           "CREATE INDEX i ON t(a) WHERE b = \"TRUE\"", false},
          {"a name beyond ASCII in another case", t, "CREATE INDEX i ON t(\xc3\xa9)",
           "CREATE INDEX i ON t(\xc3\x89)", false},

          {"a default of NULL quoted, a string", "", "CREATE TABLE d (a TEXT DEFAULT NULL)",
           "CREATE TABLE d (a TEXT DEFAULT \"NULL\")", false},
          {"a default of the time quoted, a string", "",
           "CREATE TABLE d (a TEXT DEFAULT CURRENT_TIMESTAMP)",
           "CREATE TABLE d (a TEXT DEFAULT \"CURRENT_TIMESTAMP\")", false},
          {"a default of TRUE quoted, a string", "", "CREATE TABLE d (a INTEGER DEFAULT TRUE)",
           "CREATE TABLE d (a INTEGER DEFAULT \"TRUE\")", false},
          {"a type quoted", "", "CREATE TABLE d (a INTEGER PRIMARY KEY)",
           "CREATE TABLE d (a \"INTEGER\" PRIMARY KEY)", true},
          {"without row ids", "", "CREATE TABLE d (a TEXT PRIMARY KEY)",
           "CREATE TABLE d (a TEXT PRIMARY KEY) WITHOUT ROWID", false},
          {"a check", "", "CREATE TABLE d (a INTEGER)", "CREATE TABLE d (a INTEGER CHECK (a > 0))",
           false},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        // The two statements are printed on failure, since the name of the case alone does not
        // show which spelling was misjudged.
        EXPECT_EQ(sameTokens(c.a, c.b), c.same) << c.a << "\n" << c.b;
        // Both are statements SQLite makes.
        for (const std::string& sql : {c.a, c.b}) {
          // Each statement gets a new database, as both of a pair create the same index or table
          // and the second would otherwise fail on the name being taken.
          SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
          // Cases that create table d themselves leave this empty and start from a database with
          // nothing in it.
          if (!c.table.empty()) db.exec(c.table);
          // Running the statement catches a mistake in the table of cases, not in the reader: a
          // misspelt definition could still give a different key and so seem to prove a
          // difference.
          EXPECT_NO_THROW(db.exec(sql)) << sql;
        }
      });
}

}  // namespace
}  // namespace velmorant
