#include "data_local/gold/gold_read_support.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace velmorant {
namespace {

using gold_reads::decodeExtractedJsonArray;
using testing::forEachCase;

// The element-wise reading of an extracted array gives exactly what the JSON
// decoder gives (the same values of the same kinds, numbers included), or
// declines, leaving the text to the decoder.
TEST(GoldDraftParts, ExtractedArraysReadAsTheDecoderReadsThem) {
  struct Case {
    std::string text;
    bool readDirectly;
  };
  forEachCase<Case>(
      {
          {R"(["V4B-01",{"contract_id":"V4B-01","writes":4},50.0,"Cash",null,"Bangles",0.0,3,3])",
           true},
          {R"(["Zürich ✓ 𝄞",[1,[2]],{"k":[{}],"s":"]},[","n":{"m":null}},true,false])", true},
          {R"([-0,0,-12,18446744073709551615,-9223372036854775808,1e5,-1.5E-3,2.5e+2,0.1])", true},
          {"[0.75,12.5,5400.0,0.1,0.3,4.35,2.675,-0.0,1e22,1e23,1e-22,1.5e-300,1."
           "7976931348623157e308,"
           "9007199254740993.0,123456789012345678.5,0.1000000000000000055511151231257827]",
           true},
          {"[]", true},
          {"[{}]", true},
          {R"([null,null])", true},
          // Left to the decoder: escapes, a key given twice, past 64 bits,
          // past a double, malformed text or UTF-8.
          {R"(["a\"b"])", false},
          {R"(["tab\there"])", false},
          {R"([{"a":1,"a":2}])", false},
          {"[18446744073709551616]", false},
          {"[-9223372036854775809]", false},
          {"[1e400]", false},
          {"[01]", false},
          {"[1.]", false},
          {"[-]", false},
          {R"(["a",])", false},
          {"[,]", false},
          {R"(["open])", false},
          {R"(["a"b])", false},
          {R"({"a":1})", false},
          {"[1]x", false},
          {"[1] ", false},
          {"[tru]", false},
          {"[\"\xff\"]", false},
          {"[\"\xc0\xaf\"]", false},
          {"[\"\xed\xa0\x80\"]", false},
      },
      [](const Case& c) {
        JsonMap values = JsonMap::array({"untouched"});
        const bool read = decodeExtractedJsonArray(c.text, values);
        EXPECT_EQ(read, c.readDirectly);
        if (!read) {
          EXPECT_EQ(values, JsonMap::array({"untouched"}));
          return;
        }
        const JsonMap decoded = JsonMap::parse(c.text);
        EXPECT_EQ(values.dump(), decoded.dump());
        ASSERT_EQ(values.size(), decoded.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
          EXPECT_EQ(values[i].type(), decoded[i].type()) << "element " << i;
          EXPECT_EQ(values[i], decoded[i]) << "element " << i;
        }
      });
}

}  // namespace
}  // namespace velmorant
