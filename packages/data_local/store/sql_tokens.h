#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmorant {

// SQL text read as SQLite reads it, for comparing the stored definitions of
// a file's tables, indexes and triggers by what they mean rather than by
// how they are spelled. Blanks and comments ("-- ..." to the line's end,
// "/* ... */") between tokens are no tokens.
struct SqlToken {
  enum class Kind : char {
    // A word SQLite reserves, or TRUE or FALSE (which stand for 1 and 0
    // only unquoted): as written.
    keyword = 'k',
    // An identifier, bare or quoted ("name", `name`, [name]): its name
    // unquoted, with its case as written.
    name = 'n',
    // A string literal ('...'): the text it stands for.
    string = 's',
    // A blob literal (x'...'): its hex digits, lower-cased.
    blob = 'b',
    // A number: as written.
    number = 'd',
    // A parameter (?, ?1, :name, @name, $name): as written.
    variable = 'v',
    // An operator or punctuation: one spelling for each of SQLite's
    // tokens ("=" for "==", "<>" for "!=").
    symbol = 'p',
  };
  Kind kind = Kind::symbol;
  std::string text;
  // Where the token stands in the text read (from `begin` up to `end`).
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The tokens of `sql`; none for a text SQLite would refuse to read (a quote
// or bracket left open, a NUL or another character that begins no token, a
// number run into a word, a malformed blob).
std::optional<std::vector<SqlToken>> readSqlTokens(std::string_view sql);

// A text that is equal for two runs of tokens exactly when they are as long
// and each token means what its counterpart means: of the same kind, with
// the same text, keywords and names compared without regard to ASCII case.
// A quoted name is never a keyword: "null" names something, null is none.
std::string sqlTokensKey(std::span<const SqlToken> tokens);

// Whether `token` is the keyword `word` (given in lower case), in any case.
bool isSqlKeywordToken(const SqlToken& token, std::string_view word);

}  // namespace velmorant
