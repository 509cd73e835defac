#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace velmorant {

// A small set of values that keeps them in insertion order: inserting a value
// it already holds changes nothing. Meant for the few-element enum sets of the
// records (permissions, payment methods), whose order is part of what is
// stored and shown. Two sets are equal when they hold the same values in the
// same order.
template <typename T>
class OrderedSet {
 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;

  OrderedSet() = default;
  OrderedSet(std::initializer_list<T> values) {
    for (const T& value : values) insert(value);
  }
  template <typename Range>
  static OrderedSet fromRange(const Range& values) {
    OrderedSet set;
    for (const auto& value : values) set.insert(value);
    return set;
  }

  // Adds the value at the end; false when the set already held it.
  bool insert(const T& value) {
    if (contains(value)) return false;
    m_values.push_back(value);
    return true;
  }

  bool contains(const T& value) const {
    return std::find(m_values.begin(), m_values.end(), value) != m_values.end();
  }
  std::size_t size() const { return m_values.size(); }
  bool empty() const { return m_values.empty(); }
  const T& front() const { return m_values.front(); }
  const std::vector<T>& values() const { return m_values; }
  const_iterator begin() const { return m_values.begin(); }
  const_iterator end() const { return m_values.end(); }

  friend bool operator==(const OrderedSet&, const OrderedSet&) = default;

 private:
  std::vector<T> m_values;
};

}  // namespace velmorant
