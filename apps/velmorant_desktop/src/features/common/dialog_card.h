#pragma once

#include <QList>
#include <QString>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace velmorant {

class AppDialogFrame;

// Whether a dialog keeps its card's size or follows its own.
enum class DialogCardSize { fixed, free };

// The pieces of a dialog card, for a dialog that adds to it later: the
// frame, the column inside it (the body, then the action row) and the
// action row (a stretch, then the actions).
struct DialogCardParts {
  AppDialogFrame* frame = nullptr;
  QVBoxLayout* column = nullptr;
  QHBoxLayout* actionRow = nullptr;
};

// Gives `dialog` the program's dialog card: the frame with `title`,
// `subtitle` and `icon` over `body` (usually an AppCompactDialogContent;
// none: a body added later) and a row of `actions` at the bottom right, on
// the page background. A fixed dialog keeps the card's size. Enter in the
// dialog follows DialogEnterKeys: its main action is its default button.
DialogCardParts layOutDialogCard(QDialog* dialog, const QString& title, const QString& subtitle,
                                 const QString& icon, QWidget* body,
                                 const QList<QPushButton*>& actions,
                                 DialogCardSize size = DialogCardSize::fixed);

}  // namespace velmorant
