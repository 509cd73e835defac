/*
 * Gives a push button the compact text look, either one the caller already has or a new one, by
 * setting its "density" property and then applying the text variant.
 */
#include "features/common/compact_text_button_style.h"

#include "design_system/widgets/app_buttons.h"

#include <QPushButton>
#include <QStyle>

namespace velmorant {

void applyCompactTextButtonStyle(QPushButton* button) {
  button->setProperty("density", QStringLiteral("compact"));
  setButtonVariant(button, ButtonVariant::text);
}

QPushButton* makeCompactTextButton(const QString& text, const QString& icon, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setProperty("density", QStringLiteral("compact"));
  setButtonVariant(button, ButtonVariant::text, icon);
  return button;
}

}  // namespace velmorant
