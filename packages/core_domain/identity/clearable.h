#pragma once

#include <optional>
#include <type_traits>
#include <utility>

namespace velmorant {

// An argument of a copyWith that can keep, clear or replace an optional field:
// left out it keeps the old value, `std::nullopt` (or an empty optional)
// clears the field, and a value replaces it.
//
//   profile.copyWith({.phone = std::nullopt, .email = QString("shop@example.com")});
template <typename T>
class Clearable {
 public:
  Clearable() = default;
  Clearable(std::nullopt_t) : m_given(true) {}
  Clearable(std::optional<T> value) : m_given(true), m_value(std::move(value)) {}
  template <typename U>
  requires(std::is_constructible_v<T, U&&> &&
           !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
           !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
           !std::is_same_v<std::remove_cvref_t<U>, Clearable>) Clearable(U&& value)
      : m_given(true), m_value(T(std::forward<U>(value))) {}

  bool isGiven() const { return m_given; }

  // The field's new value: the given one (possibly absent), else `current`.
  std::optional<T> applyTo(const std::optional<T>& current) const {
    return m_given ? m_value : current;
  }

 private:
  bool m_given = false;
  std::optional<T> m_value;
};

}  // namespace velmorant
