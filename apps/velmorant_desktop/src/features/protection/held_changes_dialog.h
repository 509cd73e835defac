#pragma once

#include "providers/velmorant_controller.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class QPushButton;

namespace velmorant {

class AppCompactDialogContent;
class ElidedLabel;

// The review of the changes held for a manager's adoption: what each one
// is (its kind, the record it names and when it was made, in local time),
// in a list that scrolls inside the window, with "Cancel" and "Adopt and
// send". It opens on "Cancel", so a stray Enter changes nothing; Tab moves
// on to "Adopt and send", Enter presses the button that has the keyboard
// and Escape cancels. "Adopt and send" asks for the adoption
// (adoptRequested) and waits, its buttons off, until its page says how it
// went: a refusal or failure is shown in the dialog, which stays open;
// an adoption closes it. Window-modal; it never runs a loop of its own.
class HeldChangesDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "held_changes_dialog";

  explicit HeldChangesDialog(const std::vector<VelmorantController::HeldSyncChange>& changes,
                             QWidget* parent = nullptr);

  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* adoptButton() const { return m_adopt; }
  AppCompactDialogContent* content() const { return m_content; }
  ElidedLabel* introLabel() const { return m_intro; }
  // The refusal or failure of the last try; hidden before.
  ElidedLabel* refusalLabel() const { return m_refusal; }
  // Each listed change as "kind | record | time".
  QStringList rows() const { return m_rows; }
  // The labels of the listed changes' cells, row by row.
  const QList<ElidedLabel*>& cells() const { return m_cells; }

  // While the adoption runs: both buttons off (Escape still closes).
  void setWaiting(bool waiting);
  // Says why the adoption did not happen; the dialog stays open.
  void showRefusal(const QString& text);

 Q_SIGNALS:
  void adoptRequested();

 private:
  QPushButton* m_cancel = nullptr;
  QPushButton* m_adopt = nullptr;
  AppCompactDialogContent* m_content = nullptr;
  ElidedLabel* m_intro = nullptr;
  ElidedLabel* m_refusal = nullptr;
  QStringList m_rows;
  QList<ElidedLabel*> m_cells;
};

}  // namespace velmorant
