#pragma once

#include "core_domain/staff/staff_permission.h"
#include "core_domain/staff/user_account.h"
#include "providers/velmorant_controller.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

class QPushButton;

namespace velmorant {

class AppCompactDialogContent;
class AppTextField;
class CompactFilterChip;
class ElidedLabel;
class OutlinedDropDown;
class SettingsSwitchRow;

// The staff dialog: "Add operator" (no account) or "Edit operator". Enter
// moves from field to field (name, login, role, PIN), and from the last it
// runs "Save operator", which checks the form itself: a name and a login
// are needed, and a PIN, when one is typed, has 4 digits (the PIN field
// takes digits only, four at most, as set-up's do). A form that passes
// asks for the save (saveRequested), and the card hands input() to the
// controller, texts as typed; the dialog stays open, with what was typed,
// until the save is done, and shows a refusal (its own or the
// controller's) in its error line, marking the field it names, until that
// field is changed. Choosing a role replaces the whole work-access choice
// with the role's defaults; a chip adds or removes its permission. Modal,
// opened with open(); Escape cancels, but not while saving.
class StaffMemberDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kContentKey = "staff_management_compact_dialog";
  static constexpr const char* kNameKey = "staff_operator_name_field";
  static constexpr const char* kLoginKey = "staff_operator_login_field";
  static constexpr const char* kRoleKey = "staff_operator_role_dropdown";
  static constexpr const char* kPinKey = "staff_operator_pin_field";
  static constexpr const char* kActiveKey = "staff_operator_active_switch";
  static constexpr const char* kPermissionsKey = "staff_operator_permissions_wrap";
  static constexpr const char* kErrorKey = "staff_operator_error";

  explicit StaffMemberDialog(const std::optional<UserAccount>& user, QWidget* parent = nullptr);

  // The account as the dialog stands now.
  VelmorantController::StaffMemberInput input() const;
  const StaffPermissionSet& permissions() const { return m_permissions; }
  UserRole role() const { return m_role; }
  bool isActiveChosen() const { return m_active; }

  AppTextField* nameField() const { return m_name; }
  AppTextField* loginField() const { return m_login; }
  OutlinedDropDown* roleField() const { return m_roleField; }
  AppTextField* pinField() const { return m_pin; }
  SettingsSwitchRow* activeSwitch() const { return m_activeSwitch; }
  // In permission order.
  const std::vector<CompactFilterChip*>& chips() const { return m_chips; }
  CompactFilterChip* chipFor(StaffPermission permission) const;
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* saveButton() const { return m_save; }
  AppCompactDialogContent* content() const { return m_content; }

  // The form's own refusal ("Enter the operator's name."), or none.
  std::optional<QString> formError() const;
  // The refusal shown in the dialog, empty while there is none.
  QString errorText() const;
  // Shows a refusal in the error line, the text fields it names marked and
  // the first of them given the keyboard; an empty text clears it. The
  // refusal leaves once one of the fields it names is changed.
  void showError(const QString& text);
  // The fields a refusal is about: the PIN, the name, the login, or (the
  // shop's last keeper, or the admin who set it up) the role and the active
  // switch.
  QList<QWidget*> fieldsNamedBy(const QString& text) const;
  // While the card saves: the fields and buttons are off, "Saving...".
  void setSaving(bool saving);
  bool isSaving() const { return m_saving; }

  void reject() override;

 Q_SIGNALS:
  // "Save operator" with a form that passes its own checks.
  void saveRequested();

 private:
  void trySave();
  // `field` was changed by the person: a refusal naming it leaves.
  void changed(QWidget* field);
  void toggle(StaffPermission permission);
  void showChoice();

  std::optional<QString> m_userId;
  UserRole m_role = UserRole::cashier;
  bool m_active = true;
  StaffPermissionSet m_permissions;

  AppTextField* m_name = nullptr;
  AppTextField* m_login = nullptr;
  OutlinedDropDown* m_roleField = nullptr;
  AppTextField* m_pin = nullptr;
  SettingsSwitchRow* m_activeSwitch = nullptr;
  std::vector<CompactFilterChip*> m_chips;
  ElidedLabel* m_error = nullptr;
  // The fields the refusal on show names.
  QList<QWidget*> m_refused;
  bool m_saving = false;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_save = nullptr;
  AppCompactDialogContent* m_content = nullptr;
};

}  // namespace velmorant
