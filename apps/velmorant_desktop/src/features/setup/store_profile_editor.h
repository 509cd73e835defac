#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velmorant {

class AppCompactDialogContent;
class AppTextField;
class ButtonSpinner;
class ElidedLabel;
class SyncBanner;
class VelmorantController;

// "Edit business profile": the shop's receipt identity (business name,
// phone, owner/admin e-mail, address, mobile money number, tax label and
// number, receipt footer), filled from the controller's store profile and
// saved through its `saveStoreProfile`. Window-modal, opened with open();
// it closes accepted once the profile is saved, rejected by "Cancel" or
// Escape (both do nothing while a save runs). A refused or failed save
// keeps everything typed and shows the reason in a danger banner
// "Business profile was not saved".
//
// Each field stops typing and pasting at its limit; the business name is
// required and an e-mail, when given, must have the e-mail form. Enter
// moves to the next field (the receipt footer takes it as a new line).
class StoreProfileEditor : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "store_profile_editor_dialog";
  static constexpr int kFooterLimit = 180;

  StoreProfileEditor(VelmorantController& controller, QWidget* parent = nullptr);
  ~StoreProfileEditor() override;

  // The banner's text for the controller's status message after a refused
  // save: the reason without "Store profile save failed: " (nor a kind a
  // failure may begin with).
  static QString saveErrorText(const QString& statusMessage);

  AppTextField* nameField() const { return m_name; }
  AppTextField* phoneField() const { return m_phone; }
  AppTextField* emailField() const { return m_email; }
  AppTextField* addressField() const { return m_address; }
  AppTextField* mobileMoneyField() const { return m_mobileMoney; }
  AppTextField* taxLabelField() const { return m_taxLabel; }
  AppTextField* taxNumberField() const { return m_taxNumber; }
  QPlainTextEdit* footerField() const { return m_footer; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* saveButton() const { return m_save; }
  // The banner, shown while a save error is set.
  SyncBanner* errorBanner() const { return m_banner; }
  std::optional<QString> saveError() const { return m_saveError; }
  // The message under the name or e-mail field; empty when it passes.
  QString nameError() const;
  QString emailError() const;
  bool isSaving() const { return m_saving; }
  AppCompactDialogContent* content() const { return m_content; }

  // Runs "Save profile" (the button and Ctrl+S do the same).
  void startSave();

 public Q_SLOTS:
  void reject() override;

 private:
  QCoro::Task<> save();
  bool validate();
  void validateName();
  void validateEmail();
  void setSaving(bool saving);
  void setSaveError(std::optional<QString> error);
  void limitFooter();

  VelmorantController& m_controller;
  AppTextField* m_name = nullptr;
  AppTextField* m_phone = nullptr;
  AppTextField* m_email = nullptr;
  AppTextField* m_address = nullptr;
  AppTextField* m_mobileMoney = nullptr;
  AppTextField* m_taxLabel = nullptr;
  AppTextField* m_taxNumber = nullptr;
  QPlainTextEdit* m_footer = nullptr;
  ElidedLabel* m_nameError = nullptr;
  ElidedLabel* m_emailError = nullptr;
  QList<AppTextField*> m_lineFields;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_save = nullptr;
  ButtonSpinner* m_spinner = nullptr;
  SyncBanner* m_banner = nullptr;
  AppCompactDialogContent* m_content = nullptr;
  bool m_saving = false;
  std::optional<QString> m_saveError;
  QString m_footerBefore;
};

// The settings page's "Edit shop": opens the editor over `page` and, when it
// closes with the profile saved while `page` is still shown, replaces any
// message with "Business profile saved." for 4 s. The fields go with the
// dialog once it has closed.
StoreProfileEditor* editStoreProfile(QWidget* page, VelmorantController& controller);

}  // namespace velmorant
