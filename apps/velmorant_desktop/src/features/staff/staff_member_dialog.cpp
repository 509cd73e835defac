/*
 * Builds the modal form for adding or editing an operator, checks what was typed and hands the
 * values out, while saving is left to its owner. trySave() shows the first problem formError()
 * finds or emits saveRequested. The owner then reads input(), locks the form with setSaving()
 * during the save, and either closes the dialog or calls showError(). Role, active state and
 * permissions live in members that the controls are updated from. m_refused remembers which fields
 * the shown refusal concerns, so that changing one of them clears it.
 */
#include "features/staff/staff_member_dialog.h"

#include "auth/pin_auth_service.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "features/common/ascii_pin_validator.h"
#include "features/common/compact_filter_controls.h"
#include "features/common/dialog_card.h"
#include "features/common/outlined_drop_down.h"
#include "features/common/settings_switch_row.h"
#include "features/staff/staff_permission_labels.h"

#include <QBoxLayout>
#include <QPushButton>

namespace velmorant {
namespace {

// The field is returned without a parent; adding it to the form's layout gives it one.
AppTextField* textField(const char* key, const QString& label, const QString& text) {
  auto* field = new AppTextField;
  field->setObjectName(QString::fromLatin1(key));
  field->setLabel(label);
  field->setAccessibleName(label);
  field->setText(text);
  return field;
}

}  // namespace

StaffMemberDialog::StaffMemberDialog(const std::optional<UserAccount>& user, QWidget* parent)
    : QDialog(parent) {
  const QString title = user ? QStringLiteral("Edit operator") : QStringLiteral("Add operator");
  setObjectName(QStringLiteral("staffMemberDialog"));
  setWindowTitle(title);
  setModal(true);
  // setModal() alone would block every window of the application; this narrows it to the parent's
  // window.
  setWindowModality(Qt::WindowModal);
  if (user) {
    m_userId = user->id;
    m_role = user->role;
    m_active = user->isActive;
    // An edited account starts from the permissions in effect for it, a new one from the cashier
    // defaults.
    m_permissions = user->effectivePermissions();
  } else {
    m_permissions = defaultPermissions(UserRole::cashier);
  }

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 8, 0, 4);
  column->setSpacing(12);
  m_name = textField(kNameKey, QStringLiteral("Operator name"),
                     user ? user->displayName : QString());
  m_login = textField(kLoginKey, QStringLiteral("Login name"), user ? user->username : QString());
  // The drop-down takes a reference to m_name, so that field has to be created first.
  m_roleField = new OutlinedDropDown(QStringLiteral("Work role"), *m_name);
  m_roleField->setObjectName(QString::fromLatin1(kRoleKey));
  m_roleField->setAccessibleName(QStringLiteral("Work role"));
  for (const UserRole role : kAllUserRoles) {
    m_roleField->addItem(staffRoleLabel(role), static_cast<int>(role));
  }
  // The role handler is connected further down, after the list is filled and the index set.
  // Connected earlier, it would run during this setup and replace an edited account's own
  // permissions with the defaults of a role.
  m_roleField->setCurrentIndex(m_roleField->findData(static_cast<int>(m_role)));
  m_pin = textField(kPinKey,
                    user ? QStringLiteral("New PIN (leave blank to keep)")
                         : QStringLiteral("Staff PIN (4 digits)"),
                    QString());
  m_pin->setEchoMode(QLineEdit::Password);
  // The filter keeps four digits at most; a length limit would cut a paste
  // ("PIN is 2468") before its digits are picked out.
  m_pin->setValidator(new AsciiPinValidator(4, m_pin));
  // Asks on-screen keyboards for digits, and not to show, store or predict what is typed.
  m_pin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText | Qt::ImhSensitiveData |
                             Qt::ImhNoPredictiveText);
  m_activeSwitch = new SettingsSwitchRow(QStringLiteral("Operator account active"));
  m_activeSwitch->setObjectName(QString::fromLatin1(kActiveKey));
  m_activeSwitch->setOn(m_active);
  // The order in the braces is the order on the form. The casts give the elements one common type,
  // without which the loop would not compile.
  for (QWidget* field : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_login),
                         static_cast<QWidget*>(m_roleField), static_cast<QWidget*>(m_pin),
                         static_cast<QWidget*>(m_activeSwitch)}) {
    column->addWidget(field);
  }
  column->addWidget(new Divider(body));
  column->addWidget(new ElidedLabel(QStringLiteral("Work access"),
                                    AppTypography::style(TypeRole::titleSmall)));
  auto* chips = new QWidget(body);
  chips->setObjectName(QString::fromLatin1(kPermissionsKey));
  auto* flow = new FlowLayout(8, 8, chips);
  flow->setContentsMargins(0, 0, 0, 0);
  // Chips are added in the order of kAllStaffPermissions. showChoice() and chipFor() pair the two
  // by index, so a chip that is skipped or moved here would stand for the wrong permission.
  for (const StaffPermission permission : kAllStaffPermissions) {
    auto* chip = new CompactFilterChip(staffPermissionLabel(permission),
                                       m_permissions.contains(permission), 12,
                                       VisualDensity::compact(), chips);
    chip->setObjectName(QStringLiteral("staff_operator_permission_") +
                        staffPermissionName(permission));
    chip->setAccessibleName(staffPermissionLabel(permission));
    connect(chip, &QAbstractButton::clicked, this, [this, permission] { toggle(permission); });
    flow->addWidget(chip);
    m_chips.push_back(chip);
  }
  column->addWidget(chips);
  column->addStretch(1);

  CompactDialogLimits limits;
  limits.maxWidth = 520;
  limits.minHeight = 320;
  limits.maxHeight = 500;
  limits.verticalReserve = 220;
  m_content = new AppCompactDialogContent(body, limits);
  m_content->setObjectName(QString::fromLatin1(kContentKey));
  // The refusal stands under the scrolling form, above the buttons, so it
  // is in sight whatever part of the form is.
  auto* framed = new QWidget;
  auto* stack = new QVBoxLayout(framed);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(8);
  stack->addWidget(m_content, 1);
  m_error = new ElidedLabel(
      QString(),
      AppTypography::style(TypeRole::bodySmall).withWeight(700).withColor(AppColors::dangerRed),
      framed);
  m_error->setObjectName(QString::fromLatin1(kErrorKey));
  m_error->setMaxLines(0);
  m_error->hide();
  stack->addWidget(m_error);

  m_cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"), {}, this);
  m_save = makeButton(ButtonVariant::filled, QStringLiteral("Save operator"),
                      QStringLiteral("save"), this);
  m_save->setObjectName(QStringLiteral("staff_operator_save_button"));
  // The mask drops the alpha byte and the padding keeps six hex digits: 0xFF0A5C3D would become
  // "0a5c3d". Without the padding its leading zero would be lost, and five digits are not a valid
  // colour.
  m_save->setStyleSheet(QStringLiteral("QPushButton:focus { border: 2px solid #%1; }")
                            .arg(AppColors::deepGreen & 0xFFFFFFu, 6, 16, QLatin1Char('0')));
  // Enter presses Save. Cancel gives up auto-default because it would otherwise become the default
  // button while focused, and Enter there would close the form.
  m_save->setDefault(true);
  m_cancel->setAutoDefault(false);
  layOutDialogCard(this, title,
                   user ? QStringLiteral("Change the operator's name, role, PIN or work access.")
                        : QStringLiteral("Give the new operator a login, a PIN and work access."),
                   QStringLiteral("person"), framed, {m_cancel, m_save}, DialogCardSize::free);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_save, &QPushButton::clicked, this, &StaffMemberDialog::trySave);
  // A field changed takes its mark away, and the refusal with it when the
  // refusal names that field.
  for (AppTextField* field : {m_name, m_login, m_pin}) {
    // textEdited fires for the user's typing and not for setText(), so filling a field from code
    // leaves its mark alone.
    connect(field, &QLineEdit::textEdited, this, [this, field] {
      field->setError(false);
      changed(field);
    });
  }
  connect(m_roleField, &QComboBox::currentIndexChanged, this, [this](int index) {
    // A combo box reports index -1 when nothing is selected, and there is no role to read then.
    if (index < 0) return;
    m_role = static_cast<UserRole>(m_roleField->itemData(index).toInt());
    // A new role replaces the chosen permissions with its defaults, and choosing the old role
    // again does not bring them back. Picking the role already selected emits no signal and keeps
    // the chips as they are.
    m_permissions = defaultPermissions(m_role);
    showChoice();
    changed(m_roleField);
  });
  connect(m_activeSwitch, &QAbstractButton::clicked, this, [this] {
    // m_active holds the state and the switch is set from it, so input() does not have to ask the
    // switch.
    m_active = !m_active;
    m_activeSwitch->setOn(m_active);
    changed(m_activeSwitch);
  });
  m_name->setFocus();
}

// Removes a held permission by copying the others into a new set, or inserts a missing one; with A
// and B held, toggling A leaves B. A shown refusal stays, because fieldsNamedBy() does not name
// chips.
void StaffMemberDialog::toggle(StaffPermission permission) {
  if (m_permissions.contains(permission)) {
    StaffPermissionSet kept;
    for (const StaffPermission held : m_permissions) {
      if (held != permission) kept.insert(held);
    }
    m_permissions = kept;
  } else {
    m_permissions.insert(permission);
  }
  showChoice();
}

void StaffMemberDialog::showChoice() {
  for (std::size_t i = 0; i < m_chips.size(); ++i) {
    m_chips[i]->setSelected(m_permissions.contains(kAllStaffPermissions[i]));
  }
}

// Gives null for a permission that has no chip.
CompactFilterChip* StaffMemberDialog::chipFor(StaffPermission permission) const {
  for (std::size_t i = 0; i < m_chips.size(); ++i) {
    if (kAllStaffPermissions[i] == permission) return m_chips[i];
  }
  return nullptr;
}

// Reports one problem at a time, in the order name, login, PIN. Spaces alone count as empty. A
// blank PIN passes, whether adding or editing, so an objection to it can only come back through
// showError().
std::optional<QString> StaffMemberDialog::formError() const {
  if (m_name->text().trimmed().isEmpty()) return QStringLiteral("Enter the operator's name.");
  if (m_login->text().trimmed().isEmpty()) return QStringLiteral("Enter a login name.");
  const QString pin = m_pin->text().trimmed();
  if (!pin.isEmpty() && !PinAuthService::isFourDigitPin(pin)) {
    return QStringLiteral("PIN must be exactly 4 digits.");
  }
  return std::nullopt;
}

QString StaffMemberDialog::errorText() const {
  // isHidden() reflects the label's own hide and show calls. isVisible() would also be false while
  // the dialog itself is not on screen, and trySave() relies on this answer.
  return m_error->isHidden() ? QString() : m_error->text();
}

// Finds the fields by words in the message, so rewording one, here or in the controller, may need
// a change below. "Enter a login name." gives the login field. A text with "PIN" gives that field
// alone, even if it mentions a login too.
QList<QWidget*> StaffMemberDialog::fieldsNamedBy(const QString& text) const {
  if (text.contains(QStringLiteral("PIN"))) return {m_pin};
  QList<QWidget*> named;
  if (text.contains(QStringLiteral("operator's name")) ||
      text.contains(QStringLiteral("display name"), Qt::CaseInsensitive)) {
    named << m_name;
  }
  if (text.contains(QStringLiteral("login"), Qt::CaseInsensitive) ||
      text.contains(QStringLiteral("username"), Qt::CaseInsensitive)) {
    named << m_login;
  }
  // The shop's last keeper, or the admin who set it up, switched off or
  // moved down a role.
  if (text.contains(QStringLiteral("last active")) ||
      text.contains(QStringLiteral("set up the shop and keeps it"))) {
    named << m_roleField << m_activeSwitch;
  }
  // The list is empty for a message that matches nothing. Such a refusal marks no field and stays
  // until the next showError(), for instance on the next attempt to save.
  return named;
}

// Shows a refusal, or clears it and the field marks when the text is empty.
void StaffMemberDialog::showError(const QString& text) {
  m_error->setText(text);
  // The card keeps the size its layout hints, which counts the refusal as
  // one line: it takes the lines it needs at the form's width, so a long
  // refusal never runs over the work access chips.
  m_error->setMinimumHeight(text.isEmpty() ? 0 : m_error->heightForWidth(m_content->width()));
  m_error->setVisible(!text.isEmpty());
  m_refused = fieldsNamedBy(text);
  AppTextField* first = nullptr;
  // Only text fields carry an error mark. Role and switch can still be in m_refused, where they
  // let a change to either one clear the message. Focus goes to the first marked field in this
  // order.
  for (AppTextField* field : {m_name, m_login, m_pin}) {
    const bool named = !text.isEmpty() && m_refused.contains(field);
    field->setError(named);
    if (named && first == nullptr) first = field;
  }
  if (first != nullptr) first->setFocus();
}

// After "PIN must be exactly 4 digits." typing in the name keeps the message, while typing in the
// PIN field clears it.
void StaffMemberDialog::changed(QWidget* field) {
  if (!m_error->isHidden() && m_refused.contains(field)) showError(QString());
}

void StaffMemberDialog::trySave() {
  if (m_saving) return;
  // A form without errors passes an empty text, which also clears the refusal left from an earlier
  // attempt. The check below then finds nothing shown and lets the request out.
  showError(formError().value_or(QString()));
  if (errorText().isEmpty()) Q_EMIT saveRequested();
}

// The owner calls this with true before the save and false after it. The flag also makes trySave()
// and reject() do nothing, which covers ways in that do not go through the disabled buttons.
void StaffMemberDialog::setSaving(bool saving) {
  m_saving = saving;
  for (QWidget* control : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_login),
                           static_cast<QWidget*>(m_roleField), static_cast<QWidget*>(m_pin),
                           static_cast<QWidget*>(m_activeSwitch), static_cast<QWidget*>(m_cancel),
                           static_cast<QWidget*>(m_save)}) {
    control->setEnabled(!saving);
  }
  for (CompactFilterChip* chip : m_chips) chip->setEnabled(!saving);
  m_save->setText(saving ? QStringLiteral("Saving...") : QStringLiteral("Save operator"));
}

void StaffMemberDialog::reject() {
  // Escape and the window's close button arrive here as well as Cancel, so this keeps the dialog
  // open until the save has ended.
  if (m_saving) return;
  QDialog::reject();
}

// The texts go out as typed, without the trimming formError() uses for its checks. m_userId is
// filled in the constructor just for an existing account, which is how an edit differs from a new
// operator.
VelmorantController::StaffMemberInput StaffMemberDialog::input() const {
  return {.userId = m_userId,
          .username = m_login->text(),
          .displayName = m_name->text(),
          .role = m_role,
          .isActive = m_active,
          .permissions = m_permissions,
          .pin = m_pin->text()};
}

}  // namespace velmorant
