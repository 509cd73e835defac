#pragma once

#include <QString>

#include <vector>

namespace velmorant::testing {

// The ids of records, in their order.
template <typename Record>
std::vector<QString> idsOf(const std::vector<Record>& records) {
  std::vector<QString> ids;
  for (const Record& record : records) ids.push_back(record.id);
  return ids;
}

}  // namespace velmorant::testing
