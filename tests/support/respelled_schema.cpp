/*
 * Rewrites SQL text without changing its meaning, to build databases whose stored definitions
 * differ from the program's in spelling. A statement is cut into pieces, a table's omitted columns
 * are taken out, and the pieces are joined again with other quoting, case and blanks. The source
 * statements come from a database that the program's own start-up migration builds once in memory.
 * Writing a schema goes through those objects twice, tables before indexes and triggers, since the
 * latter need their table to exist.
 */
#include "support/respelled_schema.h"

#include "core_domain/clock.h"
#include "data_local/store/local_schema.h"
#include "data_local/store/migration_safety_snapshot.h"
#include "data_local/store/startup_migration.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace velmorant::testing {

namespace {

// A piece of a statement as the respelling reads it.
struct RespellPiece {
  enum class Kind { word, quotedName, literal, punctuation };
  Kind kind;
  std::string text;  // a quoted name unquoted
  // Says only that some blank or comment stood here, which is enough to tell "a b" from "a.b" when
  // joining.
  bool blankBefore = false;
};

// Bytes from 0x80 up belong to words, as in SQLite, so UTF-8 names stay whole. A digit or $ can
// follow but not start a word.
bool isRespellWordStart(unsigned char c) { return std::isalpha(c) != 0 || c == '_' || c >= 0x80; }
bool isRespellWordChar(unsigned char c) {
  return std::isalnum(c) != 0 || c == '_' || c == '$' || c >= 0x80;
}

std::string respellLowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// SQLite does not list true and false as keywords, but quoted they would be read as names, so they
// are added by hand.
bool isRespellKeyword(const std::string& word) {
  const std::string lower = respellLowered(word);
  return sqlite3_keyword_check(word.data(), static_cast<int>(word.size())) != 0 ||
         lower == "true" || lower == "false";
}

// The pieces of `sql`; its blanks and comments only mark the piece after
// them.
std::vector<RespellPiece> respellPieces(std::string_view sql) {
  std::vector<RespellPiece> pieces;
  bool blank = false;
  std::size_t at = 0;
  const auto push = [&](RespellPiece::Kind kind, std::string text) {
    pieces.push_back({kind, std::move(text), blank});
    blank = false;
  };
  // The text from the quote at `at` to its closing quote, unquoted.
  const auto quotedText = [&](char closing, bool doubles) {
    std::string text;
    for (++at; at < sql.size(); ++at) {
      if (sql[at] == closing) {
        // A doubled closing quote stands for one: 'it''s' reads as it's. Brackets have no such
        // escape, so the first ] ends the name.
        if (doubles && at + 1 < sql.size() && sql[at + 1] == closing) {
          text.push_back(closing);
          ++at;
          continue;
        }
        ++at;
        break;
      }
      text.push_back(sql[at]);
    }
    return text;
  };
  while (at < sql.size()) {
    const auto c = static_cast<unsigned char>(sql[at]);
    const auto next = at + 1 < sql.size() ? static_cast<unsigned char>(sql[at + 1]) : 0;
    if (std::isspace(c) != 0) {
      blank = true;
      ++at;
    } else if (c == '-' && next == '-') {
      blank = true;
      at = std::min(sql.find('\n', at), sql.size());
    } else if (c == '/' && next == '*') {
      blank = true;
      const std::size_t close = sql.find("*/", at + 2);
      at = close == std::string_view::npos ? sql.size() : close + 2;
    } else if (c == '\'' || ((c == 'x' || c == 'X') && next == '\'')) {
      const std::size_t begin = at;
      if (c != '\'') ++at;
      // Called only to move past the literal; the text kept is the source slice, so its quotes,
      // doubled quotes and x prefix survive.
      quotedText('\'', true);
      push(RespellPiece::Kind::literal, std::string(sql.substr(begin, at - begin)));
    } else if (c == '"' || c == '`') {
      push(RespellPiece::Kind::quotedName, quotedText(static_cast<char>(c), true));
    } else if (c == '[') {
      push(RespellPiece::Kind::quotedName, quotedText(']', false));
    } else if (std::isdigit(c) != 0 || (c == '.' && std::isdigit(next) != 0)) {
      // The first character is a digit or a dot, so sql[at - 1] is inside the number whenever a
      // sign is tested. 1.5e-3 is one literal, while in 1-2 the sign ends it.
      const std::size_t begin = at;
      while (at < sql.size() &&
             (isRespellWordChar(static_cast<unsigned char>(sql[at])) || sql[at] == '.' ||
              ((sql[at] == '+' || sql[at] == '-') && (sql[at - 1] == 'e' || sql[at - 1] == 'E')))) {
        ++at;
      }
      push(RespellPiece::Kind::literal, std::string(sql.substr(begin, at - begin)));
    } else if (isRespellWordStart(c)) {
      const std::size_t begin = at;
      while (at < sql.size() && isRespellWordChar(static_cast<unsigned char>(sql[at]))) ++at;
      push(RespellPiece::Kind::word, std::string(sql.substr(begin, at - begin)));
    } else {
      // Operators of two characters become two pieces, and as the second has no blank before it,
      // they join up again unchanged.
      push(RespellPiece::Kind::punctuation, std::string(1, static_cast<char>(c)));
      ++at;
    }
  }
  return pieces;
}

bool isRespellPunctuation(const RespellPiece& piece, char c) {
  return piece.kind == RespellPiece::Kind::punctuation && piece.text.size() == 1 &&
         piece.text[0] == c;
}

bool isRespellWord(const RespellPiece& piece, const char* word) {
  return piece.kind == RespellPiece::Kind::word && respellLowered(piece.text) == word;
}

// `pieces` without the `omitted` columns of a table's column list (and
// the comma that went with each).
std::vector<RespellPiece> withoutColumns(std::vector<RespellPiece> pieces,
                                         const std::set<std::string>& omitted) {
  if (omitted.empty()) return pieces;
  std::vector<bool> dropped(pieces.size(), false);
  // Depth 1 is the column list itself; deeper commas, as in a CHECK with a list, do not end an
  // item.
  int depth = 0;
  std::optional<std::size_t> itemBegin;
  std::optional<std::size_t> commaBefore;
  // Without b, (a, b, c) loses b and the comma before it. Without a and b, a takes the comma after
  // it, commaBefore stays empty, and b then takes its own following comma, leaving (c).
  const auto endItem = [&](std::size_t end) {
    if (!itemBegin || *itemBegin >= end) return;
    const RespellPiece& first = pieces[*itemBegin];
    const bool isName =
        first.kind == RespellPiece::Kind::word || first.kind == RespellPiece::Kind::quotedName;
    if (!isName || !omitted.contains(first.text)) return;
    for (std::size_t i = *itemBegin; i < end; ++i) dropped[i] = true;
    // The comma before it goes with it; the first item's comma is the one
    // after it.
    if (commaBefore) {
      dropped[*commaBefore] = true;
    } else if (end < pieces.size() && isRespellPunctuation(pieces[end], ',')) {
      dropped[end] = true;
    }
  };
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (isRespellPunctuation(pieces[i], '(')) {
      if (depth++ == 0) {
        itemBegin = i + 1;
        commaBefore.reset();
      }
    } else if (isRespellPunctuation(pieces[i], ')')) {
      if (--depth == 0) endItem(i);
    } else if (isRespellPunctuation(pieces[i], ',') && depth == 1) {
      endItem(i);
      // A comma already dropped with the first item does not lead the next.
      commaBefore = dropped[i] ? std::nullopt : std::optional<std::size_t>(i);
      itemBegin = i + 1;
    }
  }
  std::vector<RespellPiece> kept;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!dropped[i]) kept.push_back(std::move(pieces[i]));
  }
  return kept;
}

// The caller's turn counts names, so four names in a row come out in double quotes, brackets,
// backticks and double quotes again. Quotes inside a name are doubled where the quoting has that
// escape.
std::string quotedInTurn(const std::string& name, int& turn) {
  std::string quoted;
  const auto doubled = [&](char quote) {
    quoted.push_back(quote);
    for (const char c : name) {
      quoted.push_back(c);
      if (c == quote) quoted.push_back(quote);
    }
    quoted.push_back(quote);
  };
  switch (turn++ % 3) {
    case 0:
      doubled('"');
      break;
    case 1:
      quoted = "[" + name + "]";
      break;
    default:
      doubled('`');
      break;
  }
  return quoted;
}

}  // namespace

const std::vector<SchemaObjectText>& programSchemaObjects() {
  // The lambda runs on the first call alone, so later calls and the references handed out share
  // one list that lives to the end of the program.
  static const std::vector<SchemaObjectText> objects = [] {
    SQLite::Database fresh(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    StartupMigration(fresh, QString())
        .run(MigrationSafetySnapshot{0, kLocalSchemaVersion, std::nullopt,
                                     MigrationSafetySnapshot::kNotRequired, Clock::now()});
    std::vector<SchemaObjectText> read;
    SQLite::Statement rows(fresh, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
    while (rows.executeStep()) {
      read.push_back({rows.getColumn(0).getString(), rows.getColumn(1).getString(),
                      rows.getColumn(2).getString(), rows.getColumn(3).getString()});
    }
    return read;
  }();
  return objects;
}

const SchemaObjectText& programSchemaObject(const std::string& type, const std::string& name) {
  // A lasting empty object, so the returned reference stays valid and the test goes on after the
  // failure.
  static const SchemaObjectText none;
  for (const SchemaObjectText& object : programSchemaObjects()) {
    if (object.type == type && object.name == name) return object;
  }
  ADD_FAILURE() << "the program makes no " << type << " " << name;
  return none;
}

std::string respelledStatement(std::string_view sql, const std::set<std::string>& omitted) {
  // CREATE TABLE t(a TEXT) gives create and table in lower case, then t in double quotes, a in
  // brackets and TEXT in backticks: TEXT is no SQLite keyword, so it takes a turn as a name does.
  const std::vector<RespellPiece> pieces = withoutColumns(respellPieces(sql), omitted);
  std::string text;
  int turn = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const RespellPiece& piece = pieces[i];
    if (i > 0) {
      const RespellPiece& before = pieces[i - 1];
      if (isRespellPunctuation(before, '(')) {
        // The comment must end in a line break, or it would swallow the piece after it.
        text += "\n\t-- one item a line\n\t";
      } else if (isRespellPunctuation(before, ',')) {
        text += " /* next */\n\t";
      } else if (isRespellPunctuation(piece, '(')) {
        text += " ";
      } else if (piece.blankBefore) {
        text += "\n\t\t";
      }
    }
    switch (piece.kind) {
      case RespellPiece::Kind::word: {
        // A table's options are words SQLite reads only unquoted.
        const bool option =
            isRespellWord(piece, "strict") ||
            (isRespellWord(piece, "rowid") && i > 0 && isRespellWord(pieces[i - 1], "without"));
        text += isRespellKeyword(piece.text) || option ? respellLowered(piece.text)
                                                       : quotedInTurn(piece.text, turn);
        break;
      }
      case RespellPiece::Kind::quotedName:
        text += quotedInTurn(piece.text, turn);
        break;
      case RespellPiece::Kind::literal:
      case RespellPiece::Kind::punctuation:
        text += piece.text;
        break;
    }
  }
  return text;
}

void writeRespelledSchema(SQLite::Database& db,
                          const std::map<std::string, std::set<std::string>>& omitted,
                          const std::set<std::string>& only) {
  const auto omittedFrom = [&](const std::string& table) {
    const auto found = omitted.find(table);
    return found == omitted.end() ? std::set<std::string>{} : found->second;
  };
  const auto exists = [&](const std::string& name) {
    SQLite::Statement query(db, "SELECT 1 FROM sqlite_schema WHERE name = ?");
    query.bind(1, name);
    return query.executeStep();
  };
  // Whether the text names one of the columns left out of its table.
  const auto namesOmitted = [&](const SchemaObjectText& object) {
    // Any matching word counts, wherever it stands, so an index or trigger that merely uses the
    // same word is left out too.
    for (const RespellPiece& piece : respellPieces(object.sql)) {
      const bool isName =
          piece.kind == RespellPiece::Kind::word || piece.kind == RespellPiece::Kind::quotedName;
      if (isName && omittedFrom(object.table).contains(piece.text)) return true;
    }
    return false;
  };
  // Tables first (in the program's order), then what stands on them.
  for (const bool tables : {true, false}) {
    for (const SchemaObjectText& object : programSchemaObjects()) {
      // Indexes that SQLite makes itself for UNIQUE or PRIMARY KEY have no text; they come with
      // their table.
      if (object.sql.empty() || (object.type == "table") != tables) continue;
      // Indexes and triggers are chosen by the table they belong to, so they come along when that
      // table is named.
      if (!only.empty() && !only.contains(object.table)) continue;
      // The search index's own tables are made with it.
      if (exists(object.name)) continue;
      // The arguments of a virtual table are read by its module, not by SQLite's parser, so this
      // text is run unchanged.
      if (object.sql.rfind("CREATE VIRTUAL TABLE", 0) == 0) {
        db.exec(object.sql);
      } else if (object.type == "table") {
        db.exec(respelledStatement(object.sql, omittedFrom(object.name)));
      } else if (!namesOmitted(object)) {
        db.exec(respelledStatement(object.sql));
      }
    }
  }
}

}  // namespace velmorant::testing
