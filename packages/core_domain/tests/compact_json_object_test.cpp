#include "core_domain/compact_json_object.h"

#include "core_domain/json_map.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace velmorant {
namespace {

using testing::forEachCase;

// What parsing a text whole and dumping it again gives, or nothing when it
// does not parse.
std::optional<std::string> wholeRoundTrip(const std::string& text) {
  const JsonMap parsed = JsonMap::parse(text, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

// Texts exactly as the dump writes them, with what is hardest to get right:
// every escape the dump writes, multi-byte UTF-8 and DEL, integers at their
// limits, floating-point numbers in the dump's shortest form, nesting, the
// same key in sibling objects.
const std::vector<std::string> kCompactTexts = {
    "{}",
    R"({"a":1})",
    R"({"quote":"say \"hi\"","slash":"a\\b","controls":"\b\f\n\r\t\u0000\u0001\u001f","url":"a/b"})",
    "{\"utf8\":\"caf\xc3\xa9 \xe2\x82\xb5 \xf0\x9f\x98\x80 \xef\xbf\xbd\",\"del\":\"\x7f\"}",
    R"({"u":0,"big":18446744073709551615,"neg":-9223372036854775808,"small":-1})",
    R"({"f":1.5,"g":-0.0,"h":250.0,"i":1e+20,"j":1.7976931348623157e+308,"k":5e-324,"l":0.1})",
    R"({"t":true,"f":false,"n":null,"s":"","e":{},"a":[]})",
    R"({"x":{"id":"1","inner":{"id":"2"}},"y":[{"id":"1"},{"id":"1"}],"z":[1,"2",[3.5,null]]})",
    R"({"payloadJson":"{\"id\":\"p1\",\"amount\":12.5}","id":"p1"})",
    "{\"deep\":" + nested(CompactJsonObject::kMaxDepth) + "}",
};

TEST(CompactJsonObject, WritesACompactTextBackAsTheWholeReadingDoes) {
  forEachCase<std::string>(kCompactTexts, [](const std::string& text) {
    SCOPED_TRACE(text.substr(0, 120));
    // The texts are the dump's own.
    ASSERT_EQ(wholeRoundTrip(text), text);
    std::optional<CompactJsonObject> compact = CompactJsonObject::read(text);
    ASSERT_TRUE(compact.has_value());
    EXPECT_EQ(compact->write(compact->members()), text);

    // The top level reads as the whole reading's, nested values aside.
    const JsonMap whole = JsonMap::parse(text);
    ASSERT_EQ(compact->members().size(), whole.size());
    auto it = compact->members().begin();
    for (auto expected = whole.begin(); expected != whole.end(); ++expected, ++it) {
      EXPECT_EQ(it.key(), expected.key());
      if (expected->is_structured()) {
        EXPECT_TRUE(it->is_binary()) << it.key();
      } else {
        EXPECT_EQ(*it, *expected) << it.key();
        EXPECT_EQ(it->type(), expected->type()) << it.key();
      }
    }
  });
}

// Every text here either does not parse or reads back differently when
// parsed whole and dumped (a blank, an escape or a number the dump writes
// another way, a key given twice), except the one nested past the limit.
TEST(CompactJsonObject, RefusesEveryOtherText) {
  struct Case {
    const char* name;
    std::string text;
    bool parsesToItself = false;
  };
  forEachCase<Case>(
      {
          {"blank after the brace", R"({ "a":1})"},
          {"blank before a value", R"({"a": 1})"},
          {"trailing blank", "{\"a\":1}\n"},
          {"byte order mark", "\xef\xbb\xbf{\"a\":1}"},
          {"escaped slash", R"({"a":"a\/b"})"},
          {"letter escaped", R"({"a":"\u0041"})"},
          {"upper-case hex", R"({"a":"\u001F"})"},
          {"long form of a short escape", R"({"a":"\u000a"})"},
          {"escaped non-ASCII", R"({"a":"caf\u00e9"})"},
          {"escaped key", R"({"\u0061":1})"},
          {"raw control character", "{\"a\":\"\x01\"}"},
          {"overlong UTF-8", "{\"a\":\"\xc0\x80\"}"},
          {"UTF-8 surrogate", "{\"a\":\"\xed\xa0\x80\"}"},
          {"UTF-8 past U+10FFFF", "{\"a\":\"\xf4\x90\x80\x80\"}"},
          {"cut UTF-8 sequence", "{\"a\":\"\xe2\x82\"}"},
          {"trailing zero", R"({"a":1.50})"},
          {"no fraction", R"({"a":1e5})"},
          {"upper-case exponent", R"({"a":1E+20})"},
          {"long form of a short number", R"({"a":0.30000000000000004441})"},
          {"minus zero integer", R"({"a":-0})"},
          {"beyond unsigned", R"({"a":18446744073709551616})"},
          {"beyond signed", R"({"a":-9223372036854775809})"},
          {"beyond double", R"({"a":1e400})"},
          {"leading zero", R"({"a":01})"},
          {"plus sign", R"({"a":+1})"},
          {"key twice", R"({"a":1,"a":2})"},
          {"key twice nested", R"({"a":{"b":1,"c":2,"b":3}})"},
          {"key twice in an array's object", R"({"a":[{"b":1,"b":1}]})"},
          {"cut short", R"({"a":{"b":1})"},
          {"text after the object", R"({"a":1}{})"},
          {"trailing comma", R"({"a":1,})"},
          {"single quotes", R"({'a':1})"},
          {"bare word", R"({"a":nul})"},
          {"an array", R"([{"a":1}])", true},
          {"a text", R"("a")", true},
          {"empty", ""},
          {"nested past the limit", "{\"deep\":" + nested(CompactJsonObject::kMaxDepth + 1) + "}",
           true},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CompactJsonObject::read(c.text).has_value());
        const std::optional<std::string> again = wholeRoundTrip(c.text);
        EXPECT_EQ(again.has_value() && *again == c.text, c.parsesToItself);
      });
}

// Changes of the top level come out as the whole reading's: replaced and
// added entries, texts that need escaping or hold invalid UTF-8, a nested
// map replaced by a text.
TEST(CompactJsonObject, WritesChangedEntriesAsTheDumpDoes) {
  struct Case {
    const char* name;
    std::function<void(JsonMap&)> change;
  };
  const std::string text =
      R"({"id":"p1","tenantId":"t1","transaction":{"amount":12.5,"lines":[{"id":"l1"}]},)"
      R"("version":3,"note":"a\"b","envelope":{"task":{"payloadJson":"{\"id\":\"p1\"}"}}})";
  forEachCase<Case>(
      {
          {"nothing", [](JsonMap&) {}},
          {"scope replaced",
           [](JsonMap& m) {
             m["tenantId"] = "cloud-t";
             m["storeId"] = "cloud-s";
           }},
          {"entries added",
           [](JsonMap& m) {
             m["velmorantRecordVersion"] = 1;
             m["velmorantSyncNamespace"] = "velmorant";
             m["ratio"] = 0.1;
             m["flag"] = false;
             m["none"] = nullptr;
           }},
          {"texts to escape",
           [](JsonMap& m) {
             m["note"] = "line\none \"two\"\t\\ caf\xc3\xa9";
             m["key \"quoted\"\n"] = "x";
           }},
          {"invalid UTF-8 written replaced", [](JsonMap& m) { m["note"] = "caf\xe9"; }},
          {"nested map replaced", [](JsonMap& m) { m["transaction"] = "gone"; }},
          {"nested map replaced by a map", [](JsonMap& m) { m["envelope"] = JsonMap::object(); }},
          {"negative and large numbers",
           [](JsonMap& m) {
             m["version"] = -4;
             m["big"] = std::uint64_t{18446744073709551615u};
           }},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        JsonMap whole = JsonMap::parse(text);
        c.change(whole);
        std::optional<CompactJsonObject> compact = CompactJsonObject::read(text);
        ASSERT_TRUE(compact.has_value());
        JsonMap members = compact->members();
        c.change(members);
        EXPECT_EQ(compact->write(members),
                  whole.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      });
}

}  // namespace
}  // namespace velmorant
