#pragma once

#include "design_system/widgets/app_text_field.h"

class QToolButton;

namespace velmorant {

// The search field: a leading search icon, the hint, and while the field
// holds text a clear button ("Clear search") at its end. The field only
// reports: every edit emits `edited` with the new text and the clear button
// emits `clearRequested`; emptying the field and filtering are the
// owner's work. The clear button follows the text, also when the owner
// clears it.
class SearchInput : public AppTextField {
  Q_OBJECT

 public:
  explicit SearchInput(const QString& hintText, QWidget* parent = nullptr);

  QToolButton* clearButton() const { return m_clear; }

 Q_SIGNALS:
  void edited(const QString& text);
  void clearRequested();

 private:
  QToolButton* m_clear;
};

}  // namespace velmorant
