// GCC 12 mishandles some temporaries of a statement that contains co_await:
// it builds the object, copies it bit for bit into the coroutine frame and
// then destroys both copies. Every string, list or shared pointer inside
// such a temporary is released once more than it was taken, so a value that
// is still in use elsewhere (a product's id on the stock page, say) is freed
// under it. The faulty temporaries are those made by aggregate initialisation
// (`Input{...}`, `{.id = ...}`, also a named `Input in{.x = co_await f()}`),
// lambdas with their captures, and the result of `a ? b : c`; a value made by
// a constructor or returned by a function is handled correctly, and so is a
// class value passed by value to a coroutine.
//
// Hence the rule for the whole code base: a statement that awaits holds no
// braces and no `?:`. Such a value is built in a statement of its own, and
// the local is handed in (moved):
//
//   ProductInput input{.productId = id, .name = name};
//   co_await controller->saveOrUpdateProduct(std::move(input));
//
// This test reads every source file and names each statement that breaks the
// rule.

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QString>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;

constexpr std::size_t npos = std::string::npos;

bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The text with comments and the insides of string and character literals
// turned to spaces (line breaks kept), so that only code is left to read.
std::string codeOnly(const std::string& text) {
  std::string code = text;
  const auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < code.size(); ++i) {
      if (code[i] != '\n') code[i] = ' ';
    }
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (text.compare(i, 2, "//") == 0) {
      const std::size_t end = std::min(text.find('\n', i), text.size());
      blank(i, end);
      i = end;
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t close = text.find("*/", i + 2);
      const std::size_t end = close == npos ? text.size() : close + 2;
      blank(i, end);
      i = end;
    } else if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"' &&
               (i == 0 || !isWordChar(text[i - 1]) || text[i - 1] == '8' ||
                text[i - 1] == 'u' || text[i - 1] == 'U' || text[i - 1] == 'L')) {
      const std::size_t open = text.find('(', i + 2);
      if (open == npos) return code;
      const std::string closing = ')' + text.substr(i + 2, open - i - 2) + '"';
      const std::size_t close = text.find(closing, open);
      const std::size_t end = close == npos ? text.size() : close + closing.size();
      blank(i + 2, end - 1);
      i = end;
    } else if (c == '\'' && i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9') {
      ++i;  // a digit separator
    } else if (c == '"' || c == '\'') {
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != c && text[end] != '\n') {
        end += text[end] == '\\' ? 2 : 1;
      }
      blank(i + 1, end);
      i = end + 1;
    } else {
      ++i;
    }
  }
  return code;
}

std::size_t previousNonBlank(const std::string& code, std::size_t before) {
  while (before > 0) {
    --before;
    if (!isBlank(code[before])) return before;
  }
  return npos;
}

// The word that ends at `last` (inclusive).
std::string_view wordEndingAt(const std::string& code, std::size_t last) {
  std::size_t first = last + 1;
  while (first > 0 && isWordChar(code[first - 1])) --first;
  return std::string_view(code).substr(first, last + 1 - first);
}

// The word just before position `at` (blanks skipped), or empty.
std::string_view wordBefore(const std::string& code, std::size_t at) {
  const std::size_t last = previousNonBlank(code, at);
  if (last == npos || !isWordChar(code[last])) return {};
  return wordEndingAt(code, last);
}

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Whether the parenthesis at `open` holds the condition of a statement
// (if, while, for, switch) rather than a call's arguments.
bool opensCondition(const std::string& code, std::size_t open) {
  return isOneOf(wordBefore(code, open), {"if", "while", "for", "switch", "constexpr"});
}

// Whether the brace at `open` starts a block or a body; otherwise it opens a
// braced initialiser.
bool opensBlock(const std::string& code, std::size_t open) {
  const std::size_t last = previousNonBlank(code, open);
  if (last == npos) return true;
  const char c = code[last];
  if (c == '=' || c == '(' || c == ',') return false;
  if (isWordChar(c)) {
    const std::string_view word = wordEndingAt(code, last);
    if (isOneOf(word, {"else", "do", "try", "const", "noexcept", "mutable", "override", "final"})) {
      return true;
    }
    if (isOneOf(word, {"return", "co_return", "co_yield"})) return false;
  }
  if (isWordChar(c) || c == '>' || c == '*' || c == '&') {
    // A type just before the brace: a lambda's or function's trailing return
    // type (`-> QCoro::Task<> {`) starts a body, any other (`Input{`,
    // `Input input{`) an initialiser.
    std::size_t at = last;
    while (at > 0 && (isWordChar(code[at]) || isBlank(code[at]) || code[at] == ':' ||
                      code[at] == '<' || code[at] == '>' || code[at] == ',' ||
                      code[at] == '*' || code[at] == '&')) {
      --at;
    }
    return code[at] == '-' && code[at + 1] == '>';
  }
  return true;
}

// The position of the bracket that `close` closes, or npos.
std::size_t matchingOpen(const std::string& code, std::size_t close) {
  int depth = 0;
  for (std::size_t at = close + 1; at > 0; --at) {
    const char c = code[at - 1];
    if (c == ')' || c == ']' || c == '}') ++depth;
    if (c == '(' || c == '[' || c == '{') {
      if (--depth == 0) return at - 1;
    }
  }
  return npos;
}

struct AwaitingStatement {
  int line = 0;
  std::string text;
};

// The statements (full expressions) that await and break the rule above.
std::vector<AwaitingStatement> awaitingStatementsBreakingTheRule(const std::string& text) {
  const std::string code = codeOnly(text);
  std::vector<AwaitingStatement> found;
  std::vector<std::pair<std::size_t, std::size_t>> seen;
  constexpr std::string_view keyword = "co_await";
  for (std::size_t at = code.find(keyword); at != npos; at = code.find(keyword, at + 1)) {
    if ((at > 0 && isWordChar(code[at - 1])) ||
        (at + keyword.size() < code.size() && isWordChar(code[at + keyword.size()]))) {
      continue;
    }
    // Back to the statement's start.
    bool inInitialiser = false;
    bool inCondition = false;
    std::size_t start = 0;
    int depth = 0;
    for (std::size_t i = at; i > 0; --i) {
      const std::size_t p = i - 1;
      const char c = code[p];
      if (c == ';' && depth == 0) {
        start = i;
        break;
      }
      if (c == '}' && depth == 0) {
        // A block that ends just before a word ends the statement before.
        const std::size_t next = code.find_first_not_of(" \t\r\n\f", i);
        if (next != npos && isWordChar(code[next])) {
          start = i;
          break;
        }
      }
      if (c == ')' || c == ']' || c == '}') {
        ++depth;
      } else if (c == '(' || c == '[' || c == '{') {
        if (depth > 0) {
          --depth;
        } else if (c == '(' && opensCondition(code, p)) {
          inCondition = true;
          start = i;
          break;
        } else if (c == '{') {
          if (opensBlock(code, p)) {
            start = i;
            break;
          }
          inInitialiser = true;
        }
      }
    }
    // On to its end.
    std::size_t end = code.size();
    depth = 0;
    for (std::size_t i = at; i < code.size(); ++i) {
      const char c = code[i];
      if (c == ';' && depth == 0) {
        end = i;
        break;
      }
      if (c == '(' || c == '[' || c == '{') {
        ++depth;
      } else if (c == ')' || c == ']' || c == '}') {
        if (depth > 0) {
          --depth;
          continue;
        }
        if (c == '}' || inCondition) {
          end = i;
          break;
        }
        if (c == ')') {
          const std::size_t open = matchingOpen(code, i);
          if (open != npos && opensCondition(code, open)) {
            end = i;
            break;
          }
        }
      }
    }
    const std::pair<std::size_t, std::size_t> range{start, end};
    if (std::find(seen.begin(), seen.end(), range) != seen.end()) continue;
    seen.push_back(range);
    const std::string_view statement = std::string_view(code).substr(start, end - start);
    if (!inInitialiser && statement.find_first_of("{?") == npos) continue;
    std::string shown;
    for (const char c : std::string_view(text).substr(start, end - start)) {
      if (isBlank(c)) {
        if (!shown.empty() && shown.back() != ' ') shown += ' ';
      } else {
        shown += c;
      }
    }
    const auto line = std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    found.push_back({static_cast<int>(line) + 1, shown});
  }
  return found;
}

TEST(AwaitingStatementsTest, TheCheckTellsStatementsThatBuildFaultyTemporariesFromSafeOnes) {
  struct Case {
    std::string code;
    bool breaksTheRule;
  };
  forEachCase<Case>(
      {
          // Aggregates, lambdas and choices in a statement that awaits.
          {"co_await save({.id = product.id, .name = name});", true},
          {"co_await save(Input{id, name});", true},
          {"const bool saved = co_await save(Input{id});", true},
          {"co_return Outcome{co_await inner, {}};", true},
          {"Input input{.id = id, .count = co_await count()};", true},
          {"auto input = Input{.count = co_await count()};", true},
          {"co_await run(label, [=]() -> QCoro::Task<QString> { co_return name; });", true},
          {"co_await ask(this, filtered ? QStringLiteral(\"a\") : QStringLiteral(\"b\"));", true},
          {"if (co_await count() > (shown ? 1 : 2)) {\n  done();\n}", true},
          {"for (auto row : rows) {\n  co_await save(Input{row});\n}", true},
          {"x = f(a, co_await g(Input{y}));", true},
          // Safe: built apart, made by a constructor or a function, or the
          // braces belong to a block, a body or a later statement.
          {"Input input{.id = id};\nco_await save(std::move(input));", false},
          {"co_await save(makeInput(id));", false},
          {"co_await save(std::optional<Product>(product));", false},
          {"co_await waitFor(std::chrono::milliseconds(10));", false},
          {"if (co_await confirm()) {\n  Input input{.id = id};\n}", false},
          {"if (!path) co_return;\nco_await save(path);\nif (a) { b(); } else { c(); }", false},
          {"if (a) {\n  b();\n}\nco_await save(path);", false},
          {"if (a) {\n  b();\n} else co_await save(path);", false},
          {"for (QByteArray chunk = co_await next(); !chunk.isEmpty(); chunk = co_await next()) {"
           "\n  out += chunk ? 1 : 2;\n}",
           false},
          {"action = [this]() -> QCoro::Task<> { co_await save(path); };", false},
          {"start([self, id]() -> QCoro::Task<> {\n  co_await self->save(id);\n});", false},
          {"auto f = [x] mutable { return x; };\nco_await save(x);", false},
          {"switch (flow) {\n  case Flow::create: co_await create(); break;\n}", false},
          {"void f() {\n  {\n    co_await save(path);\n  }\n}", false},
          // Comments and literals are not code.
          {"co_await save(\"{ not a brace ? \"); // { ? }", false},
          {"co_await save(u'{', R\"x({ ? })x\");", false},
          {"/* co_await save({}); */ save({});", false},
      },
      [](const Case& c) {
        EXPECT_EQ(!awaitingStatementsBreakingTheRule(c.code).empty(), c.breaksTheRule) << c.code;
      });
}

TEST(AwaitingStatementsTest, NoStatementThatAwaitsBuildsAnAggregateALambdaOrAChoice) {
  std::vector<std::string> faults;
  int filesRead = 0;
  for (const char* folder : {"apps", "packages", "tests", "bench"}) {
    QDirIterator files(QStringLiteral(VELMORANT_SOURCE_DIR "/") + QLatin1String(folder),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
      ++filesRead;
      const std::string text = file.readAll().toStdString();
      for (const AwaitingStatement& statement : awaitingStatementsBreakingTheRule(text)) {
        faults.push_back(path.mid(static_cast<int>(std::string_view(VELMORANT_SOURCE_DIR).size()) + 1)
                             .toStdString() +
                         ':' + std::to_string(statement.line) + ": " + statement.text);
      }
    }
  }
  EXPECT_GT(filesRead, 100);
  std::string list;
  for (const std::string& fault : faults) list += "\n  " + fault;
  EXPECT_TRUE(faults.empty())
      << "Build these values in a statement of their own and hand the local in:" << list;
}

}  // namespace
}  // namespace velmorant
