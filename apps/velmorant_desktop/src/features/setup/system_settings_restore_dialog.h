#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace velmorant {

class AppCompactDialogContent;
class ElidedLabel;

// "Restore shop settings": one multi-line field where a manager pastes a
// settings backup (6 to 10 lines high, scrolling beyond), under it a note
// that a whole shop is restored from Backup & sync instead, "Cancel" (closes
// rejected, as Escape does) and "Import" (closes accepted; Ctrl+Enter in
// the field too). Window-modal; it never runs a loop of its own. Its body is
// as wide as the window less 96, kept between 320 and 520, and at most as
// tall as the window less 220, kept between 280 and 460.
class SystemSettingsRestoreDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "settings_restore_dialog";

  explicit SystemSettingsRestoreDialog(QWidget* parent = nullptr);

  QString pastedText() const;
  QPlainTextEdit* textField() const { return m_text; }
  ElidedLabel* noteLabel() const { return m_note; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* importButton() const { return m_import; }
  AppCompactDialogContent* content() const { return m_content; }

 private:
  QPlainTextEdit* m_text = nullptr;
  ElidedLabel* m_note = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_import = nullptr;
  AppCompactDialogContent* m_content = nullptr;
};

}  // namespace velmorant
