/*
 * Gives push buttons their look by setting a "variant" property for the style sheet to match, and
 * tints the icon in code. makeButton() creates a button and passes it through setButtonVariant(),
 * which also restyles existing ones.
 */
#include "design_system/widgets/app_buttons.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/tokens/app_colors.h"

#include <QPushButton>
#include <QStyle>

namespace velmorant {
namespace {

const char* variantName(ButtonVariant variant) {
  switch (variant) {
    case ButtonVariant::filled:
      return "filled";
    case ButtonVariant::outlined:
      return "outlined";
    case ButtonVariant::tonal:
      return "tonal";
    case ButtonVariant::text:
      return "text";
  }
  // Reached only by a value outside the enum.
  return "outlined";
}

QRgb iconColor(ButtonVariant variant) {
  switch (variant) {
    case ButtonVariant::filled:
      return AppColorScheme::onPrimary;
    case ButtonVariant::text:
      return AppColorScheme::primary;
    case ButtonVariant::outlined:
    case ButtonVariant::tonal:
      return AppColors::ink;
  }
  return AppColors::ink;
}

}  // namespace

void setButtonVariant(QPushButton* button, ButtonVariant variant, const QString& icon) {
  button->setProperty("variant", QString::fromLatin1(variantName(variant)));
  // An empty name leaves the button's present icon untouched.
  if (!icon.isEmpty()) {
    button->setIcon(AppIcons::icon(icon, argb(iconColor(variant))));
    button->setIconSize(QSize(18, 18));
  }
  // Style sheets do not re-evaluate property selectors by themselves, so the button is polished
  // again after the property is set.
  button->style()->unpolish(button);
  button->style()->polish(button);
  button->setCursor(Qt::PointingHandCursor);
}

QPushButton* makeButton(ButtonVariant variant, const QString& text, const QString& icon,
                        QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  setButtonVariant(button, variant, icon);
  return button;
}

}  // namespace velmorant
