#pragma once

#include <optional>

namespace velmorant {

// Copies a change into a field when the change is present.
template <typename T, typename U>
void applyChange(T& field, const std::optional<U>& change) {
  if (change) field = *change;
}

}  // namespace velmorant
