#pragma once

// Shared helpers of the gold domain tests: standard buy and sell inputs (from
// the test kit), an ordered, key-by-key check of a contract map and the shown
// text of a raised error.

#include "core_domain/errors.h"
#include "core_domain/json_map.h"

#include "support/gold_trade_inputs.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velmorant::testing {

using MapEntry = std::pair<std::string, JsonMap>;

// The map holds exactly these entries, in this order, each of the same JSON
// type (an integer is not a double) and value.
inline void expectEntries(const JsonMap& map, const std::vector<MapEntry>& expected) {
  ASSERT_TRUE(map.is_object()) << map.dump();
  EXPECT_EQ(map.size(), expected.size());
  auto it = map.begin();
  for (std::size_t i = 0; i < expected.size() && it != map.end(); ++i, ++it) {
    SCOPED_TRACE(::testing::Message() << "entry #" << i << " " << expected[i].first);
    EXPECT_EQ(it.key(), expected[i].first);
    EXPECT_EQ(it->type_name(), std::string(expected[i].second.type_name()));
    EXPECT_EQ(it->is_number_integer(), expected[i].second.is_number_integer());
    EXPECT_EQ(*it, expected[i].second) << it->dump() << " vs " << expected[i].second.dump();
  }
}

// The shown text of the error of kind E that `action` raises.
template <typename E>
QString shownError(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& error) {
    return error.displayText();
  } catch (const std::exception& other) {
    ADD_FAILURE() << "unexpected error kind: " << other.what();
    return {};
  }
  ADD_FAILURE() << "no error";
  return {};
}

// The shown text of the ArgumentError that `action` raises ("" when none).
inline QString argumentError(const std::function<void()>& action) {
  try {
    action();
  } catch (const ArgumentError& error) {
    return error.displayText();
  }
  return {};
}

}  // namespace velmorant::testing
