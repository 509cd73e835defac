/*
 * Checks that two shortcuts for writing gold JSON, quoting a lone text and placing already written
 * entries into a map, give the same text as the ordinary writer, whose output serves as the
 * expected value in both tests.
 */
#include "data_local/gold/gold_write_json.h"

#include "core_domain/json_map.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;

TEST(GoldWriteJson, QuotedTextsAreWhatTheWriterWritesForThem) {
  // The zero character is appended separately because a literal turned into a std::string ends at
  // its first zero.
  forEachCase<std::string>(
      {"", "plain", R"({"id":"b-1","note":"a \"quoted\" word"})", "back\\slash\\",
       std::string("tab\tline\nfeed\fcarriage\rbell\x07nul") + std::string(1, '\0') + "end",
       "Kwame Ɔdoom", "\x7f"},
      [](const std::string& text) {
        EXPECT_EQ(goldWriteJsonQuoted(text), goldWriteJsonText(JsonMap(text)));
      });
}

TEST(GoldWriteJson, EntriesWrittenBeforeTakeTheirPlacesInTheMap) {
  struct Case {
    const char* map;
    std::vector<std::pair<const char*, std::string>> entries;
  };
  forEachCase<Case>(
      {{R"({"a":1,"inner":null,"z":"after"})", {{"inner", R"({"deep":[1,2,{"x":"y"}]})"}}},
       // Texts that spell an entry are left alone: only the map's own key is replaced.
       {R"({"note":"\"inner\":\"\u0001gold-write-entry-0\u0001\"","inner":null})",
        {{"inner", R"("value")"}}},
       // A key the map lacks goes to its end; several keys in any order.
       {R"({"first":true,"second":null})", {{"third", "3"}, {"second", "[]"}}},
       {R"({"k":"Ɔdoom","x":null})", {{"x", R"({"name":"Ɔbaa"})"}}}},
      [](const Case& c) {
        JsonMap expected = JsonMap::parse(c.map);
        std::vector<GoldWriteJsonEntry> entries;
        for (const auto& [key, text] : c.entries) {
          // Assigning the parsed entry keeps an existing key in its place and appends a new one,
          // which is the order the shortcut must reproduce.
          expected[key] = JsonMap::parse(text);
          // The entry points to the text in the case, which outlives the call below.
          entries.push_back({key, &text});
        }
        EXPECT_EQ(goldWriteJsonTextWithEntries(JsonMap::parse(c.map), entries),
                  goldWriteJsonText(expected));
      });
}

}  // namespace
}  // namespace velmorant
