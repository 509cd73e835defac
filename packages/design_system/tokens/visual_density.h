#pragma once

namespace velmorant {

// How tight controls sit: each step is 4 px of height (or width) taken from
// or added to a control's standard size. The theme is comfortable; compact
// controls (filter chips, small text buttons) are one step tighter.
struct VisualDensity {
  int horizontal = 0;
  int vertical = 0;

  static constexpr VisualDensity standard() { return {0, 0}; }
  static constexpr VisualDensity comfortable() { return {-1, -1}; }
  static constexpr VisualDensity compact() { return {-2, -2}; }

  constexpr int heightAdjustment() const { return vertical * 4; }
  constexpr int widthAdjustment() const { return horizontal * 4; }

  friend constexpr bool operator==(const VisualDensity&, const VisualDensity&) = default;
};

}  // namespace velmorant
