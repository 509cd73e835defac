#pragma once

// Shared helpers of the gold domain tests: standard buy and sell inputs (from
// the test kit), an ordered, key-by-key check of a contract map, the shown
// text of a raised error, the checks of fields in check order and the
// non-finite doubles.

#include "core_domain/errors.h"
#include "core_domain/json_map.h"

#include "support/gold_trade_inputs.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace velmorant::testing {

using MapEntry = std::pair<std::string, JsonMap>;

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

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

// The message of the StateError that `call` raises; fails the test when it
// raises nothing or something else.
inline QString stateErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const StateError& error) {
    return error.message();
  } catch (const std::exception& error) {
    ADD_FAILURE() << "expected a StateError, got: " << error.what();
    return {};
  }
  ADD_FAILURE() << "expected a StateError, nothing was raised";
  return {};
}

// Builds an Input from `fields`, expects the step's error, applies the step's
// repair and goes on; at the end the fields must build.
template <typename Input>
void expectChecksInOrder(
    typename Input::Fields fields,
    const std::vector<std::pair<QString, std::function<void(typename Input::Fields&)>>>& steps) {
  for (const auto& [shown, repair] : steps) {
    SCOPED_TRACE(shown.toStdString());
    EXPECT_EQ(argumentError([&] { [[maybe_unused]] const Input input{fields}; }), shown);
    repair(fields);
  }
  EXPECT_EQ(argumentError([&] { [[maybe_unused]] const Input input{fields}; }), "");
}

}  // namespace velmorant::testing
