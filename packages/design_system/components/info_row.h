#pragma once

#include "design_system/layout/breakpoint_box.h"

namespace velmorant {

class ElidedLabel;

// One label and its value in a detail panel or settings summary, with 12 px
// below it. From 360 px the two sit side by side in equal halves (value
// end-aligned, each up to two lines); below that the value (up to three
// lines) goes under the label.
class InfoRow : public BreakpointBox {
  Q_OBJECT

 public:
  static constexpr int kBreakpoint = 360;
  static constexpr const char* kSideBySideKey = "info-row-side-by-side";
  static constexpr const char* kStackedKey = "info-row-stacked";

  InfoRow(const QString& label, const QString& value, QWidget* parent = nullptr);

  ElidedLabel* labelText() const { return m_label; }
  ElidedLabel* valueText() const { return m_value; }

 private:
  InfoRow(ElidedLabel* label, ElidedLabel* value, QWidget* parent);

  ElidedLabel* m_label;
  ElidedLabel* m_value;
};

}  // namespace velmorant
