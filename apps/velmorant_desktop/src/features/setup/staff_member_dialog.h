#pragma once

#include "core_domain/staff/staff_permission.h"
#include "core_domain/staff/user_account.h"
#include "providers/velmorant_controller.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class QPushButton;

namespace velmorant {

class AppCompactDialogContent;
class AppTextField;
class CompactFilterChip;
class OutlinedDropDown;
class SettingsSwitchRow;

// The staff dialog: "Add operator" (no account) or "Edit operator". It
// checks nothing itself; once closed with "Save operator" its input() is
// what the card hands to the controller, texts as typed. Choosing a role
// replaces the whole work-access choice with the role's defaults; a chip
// adds or removes its permission. Modal, opened with open(); Enter saves
// and Escape cancels.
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

 private:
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
  QPushButton* m_cancel = nullptr;
  QPushButton* m_save = nullptr;
  AppCompactDialogContent* m_content = nullptr;
};

}  // namespace velmorant
