#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace velmorant {

// The compact text button of the back-office pages: a frameless text button
// at least 30 px high with 8 px on each side and compact density.
void applyCompactTextButtonStyle(QPushButton* button);
QPushButton* makeCompactTextButton(const QString& text, const QString& icon = {},
                                   QWidget* parent = nullptr);

}  // namespace velmorant
