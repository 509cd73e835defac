#pragma once

#include <QString>

class QAbstractButton;
class QPushButton;
class QWidget;

namespace velmorant {

// The four button looks of the theme: filled (brand green, the main action
// of a form), outlined (the default of every push button), tonal (soft
// secondary fill) and text (no frame).
enum class ButtonVariant { filled, outlined, tonal, text };

QPushButton* makeButton(ButtonVariant variant, const QString& text, const QString& icon = {},
                        QWidget* parent = nullptr);

// Gives an existing button a look, and its icon in the look's text colour.
void setButtonVariant(QPushButton* button, ButtonVariant variant, const QString& icon = {});

}  // namespace velmorant
