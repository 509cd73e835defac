#pragma once

#include <QList>
#include <QString>

class QDialog;
class QPushButton;
class QWidget;

namespace velmorant {

// Gives `dialog` the program's dialog card: the frame with `title`,
// `subtitle` and `icon` over `body` (usually an AppCompactDialogContent) and
// a row of `actions` at the bottom right. The dialog keeps the card's size
// and the page background around it.
void layOutDialogCard(QDialog* dialog, const QString& title, const QString& subtitle,
                      const QString& icon, QWidget* body, const QList<QPushButton*>& actions);

}  // namespace velmorant
