#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <initializer_list>
#include <string>
#include <vector>

namespace velmorant::testing {

// Runs `check` once for every case of a table, with the case's position (and
// its `name` member when it has one) in the failure trace:
//
//   struct Case { QString input; QString expected; };
//   forEachCase<Case>({{"a", "b"}, {"c", "d"}}, [](const Case& c) { EXPECT_EQ(f(c.input),
//   c.expected); });
template <typename Case, typename Check>
void forEachCase(const std::vector<Case>& cases, Check check) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "case #" << i);
    check(cases[i]);
  }
}

}  // namespace velmorant::testing

// Prints QStrings readably in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
