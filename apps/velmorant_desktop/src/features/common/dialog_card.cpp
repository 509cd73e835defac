/*
 * Nests the dialog's content from the inside out: body and buttons in a column, the column's
 * widget in the frame, the frame in the dialog's own layout.
 */
#include "features/common/dialog_card.h"

#include "design_system/components/app_dialog_frame.h"
#include "design_system/tokens/app_colors.h"
#include "features/common/dialog_enter_keys.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace velmorant {

DialogCardParts layOutDialogCard(QDialog* dialog, const QString& title, const QString& subtitle,
                                 const QString& icon, QWidget* body,
                                 const QList<QPushButton*>& actions, DialogCardSize size) {
  DialogEnterKeys::of(dialog);
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  // The body takes the spare height, so the actions stay at the bottom when a free dialog grows.
  if (body != nullptr) column->addWidget(body, 1);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->addStretch(1);
  for (QPushButton* button : actions) row->addWidget(button);
  column->addLayout(row);

  auto* frame = new AppDialogFrame(title, subtitle, icon, inner);
  auto* outer = new QVBoxLayout(dialog);
  outer->setContentsMargins(0, 0, 0, 0);
  if (size == DialogCardSize::fixed) outer->setSizeConstraint(QLayout::SetFixedSize);
  outer->addWidget(frame);
  // The selector uses the object name as it is now, so the dialog must be named before this call.
  // The colour keeps its low 24 bits, padded to six digits: 0xFF00A1B2 gives #00a1b2.
  dialog->setStyleSheet(QStringLiteral("QDialog#%1 { background: #%2; }")
                            .arg(dialog->objectName())
                            .arg(AppColors::pageBackground & 0xFFFFFFu, 6, 16, QLatin1Char('0')));
  return {.frame = frame, .column = column, .actionRow = row};
}

}  // namespace velmorant
