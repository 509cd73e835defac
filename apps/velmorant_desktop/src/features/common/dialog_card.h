#pragma once

#include <QList>
#include <QString>

class QDialog;
class QPushButton;
class QWidget;

namespace velmorant {

// Whether a dialog keeps its card's size or follows its own.
enum class DialogCardSize { fixed, free };

// Gives `dialog` the program's dialog card: the frame with `title`,
// `subtitle` and `icon` over `body` (usually an AppCompactDialogContent) and
// a row of `actions` at the bottom right, on the page background. A fixed
// dialog keeps the card's size.
void layOutDialogCard(QDialog* dialog, const QString& title, const QString& subtitle,
                      const QString& icon, QWidget* body, const QList<QPushButton*>& actions,
                      DialogCardSize size = DialogCardSize::fixed);

}  // namespace velmorant
