#pragma once

#include "common/capped_file_read.h"
#include "providers/velmorant_controller.h"
#include "shell/onboarding_parts.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace velmorant {

class AppTextField;
class ElidedLabel;
class SectionCard;

// The ways a device can be set up on its first run.
enum class OnboardingFlow {
  createNewShop,
  joinExistingShop,
  recoverExistingShop,
  importSetupPack,
  restoreFromBackup,
};

inline constexpr int kOnboardingFlowCount = 5;

// The first-run set-up shown while the shop has no owner. The person picks
// how to set the device up (a new shop, joining a shop with a setup code,
// recovering a shop from its cloud account, importing a setup file, or
// restoring the shop from a backup file), then fills the flow's
// steps; "Next" checks a step before the next one opens and the last step's
// button hands everything to the controller. Nothing is stored by the
// screen itself: what the controller refuses comes back as its status
// message (a failure's plain text), shown in red on the step; a join or
// import that completed while the shop still waits for its staff shows the
// controller's status in the neutral tone. A join (by code or by setup
// file) reads and checks the code or file on its first step, as the join
// itself will (VelmorantController::checkShopLink), so a link it would
// refuse is refused there; it then asks on its second step, as the new
// shop does, for the name and PIN of the person joining, who becomes the
// computer's admin and is signed in by the join, which takes the link as
// the first step read it (nothing is read again, so a file changed between
// the steps is not what joins). The join's code box takes the shop link
// file too: its folder button puts the chosen file's path in the box, and
// a path typed there is read as the file when it is one of this computer. The fields
// keep their text while the person moves between steps and flows; the
// terminal name is one text shown in the join, recovery and import flows,
// the shop link text one text in the join and import flows, and so are the
// joining person's name and PIN.
//
// Every step is an ordered list of fields (stepFields). The keyboard does
// it all: the choice focuses its first open tile; a step that opens focuses
// its first empty field (or the field its error belongs to); Enter in a
// single-line field goes to the next field, and on the step's last field
// does what the primary button does; Enter on a focused button presses it.
//
// An error belongs to a step and, mostly, a field: it names both above its
// text ("Store Information — Store Name"), marks the field red, and goes as
// soon as that field is changed. A refusal of the controller is placed on
// the field it is about, wherever the person stands when it comes back.
class FirstRunOnboardingScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "first_run_onboarding";
  // Controller refusals shown on a step stay a few lines long.
  static constexpr qsizetype kErrorTextLimit = 240;

  // What went wrong, where.
  struct StepError {
    QString text;
    // The step it belongs to (the flow is the chosen one; none on the choice).
    int step = 0;
    // The field it is about, or none (a blocker of the whole flow).
    QPointer<QWidget> field;
    // Not an error: the status of an operation that completed, shown in
    // the neutral tone.
    bool completed = false;
  };

  // The largest setup file the pick reads into the paste field (1 MiB,
  // the limit of every setup file read).
  static constexpr qint64 kSetupFileReadLimit = kSetupFileSizeLimit;

  explicit FirstRunOnboardingScreen(VelmorantController& controller, QWidget* parent = nullptr);

  std::optional<OnboardingFlow> chosenFlow() const { return m_flow; }
  int step() const { return m_step; }
  // The red line under the choice or the step, or nothing.
  std::optional<QString> errorText() const;
  // The neutral line of an operation that completed, or nothing.
  std::optional<QString> completedText() const;
  // The step and field the error belongs to (null: none).
  std::optional<int> errorStep() const;
  QWidget* errorField() const;
  // The line above the error that names its step and field.
  QString errorPlace() const;

  // The fields of a flow's step, in the order Enter walks them.
  std::vector<QWidget*> stepFields(OnboardingFlow flow, int step) const;
  // The field a step focuses when it opens: its error's field, else its
  // first empty one, else its first one.
  QWidget* fieldToFocus() const;
  // The label a field is named by in an error ("Store Name").
  static QString fieldLabel(const QWidget* field);
  // The title of a step's card ("Owner Account").
  static QString stepTitle(OnboardingFlow flow, int step);

  // A click on a flow's tile.
  void chooseFlow(OnboardingFlow flow);
  // "Back": one step back, or from the first step back to the choice.
  void back();
  // The primary button: checks the step, then moves on or hands over.
  QCoro::Task<> nextOrDone();
  // The file prompt of both setup-file buttons; none when cancelled.
  QCoro::Task<std::optional<QString>> askForSetupFile();
  // The import flow's folder button: the setup file to import; an empty
  // paste field is filled with the file's text when it is readable UTF-8
  // of at most kSetupFileReadLimit bytes.
  QCoro::Task<> pickSetupPackFile();
  // The join flow's folder button, the same prompt: the chosen file's path
  // goes into the code box (the join reads it as the file) and the error
  // goes.
  QCoro::Task<> pickJoinLinkFile();
  // The restore's folder button: the backup file prompt, opening in the
  // Documents backups folder; the chosen file's path goes into the backup
  // file box (checked with "Restore backup", as a typed path is) and the
  // error goes.
  QCoro::Task<> pickBackupFile();
  // The primary button's label for a flow's step.
  static QString primaryLabel(OnboardingFlow flow, int step);
  // How many steps a flow has (the circles of its step line).
  static int stepCount(OnboardingFlow flow);

  OnboardingFlowTile* flowTile(OnboardingFlow flow) const {
    return m_tiles[static_cast<int>(flow)];
  }
  OnboardingFlowTile* createNewShopTile() const { return flowTile(OnboardingFlow::createNewShop); }
  AppTextField* storeNameField() const { return m_storeName; }
  AppTextField* phoneField() const { return m_phone; }
  QComboBox* taxProfileBox() const { return m_taxProfile; }
  AppTextField* addressField() const { return m_address; }
  AppTextField* ownerNameField() const { return m_ownerName; }
  AppTextField* ownerEmailField() const { return m_ownerEmail; }
  AppTextField* pinField() const { return m_pin; }
  AppTextField* pinConfirmationField() const { return m_pinConfirmation; }
  // Joining a shop.
  AppTextField* joinLinkField() const { return m_joinLink; }
  QToolButton* joinLinkFileButton() const { return m_joinPickFile; }
  AppTextField* joinTerminalField() const { return m_joinTerminal; }
  // The person joining the computer (the join's second step): their name
  // and PIN, one text each in the join and import flows.
  AppTextField* joinKeeperNameField() const { return m_joinKeeperName; }
  AppTextField* joinKeeperPinField() const { return m_joinKeeperPin; }
  AppTextField* joinKeeperPinConfirmationField() const { return m_joinKeeperPinConfirmation; }
  AppTextField* importKeeperNameField() const { return m_importKeeperName; }
  AppTextField* importKeeperPinField() const { return m_importKeeperPin; }
  AppTextField* importKeeperPinConfirmationField() const { return m_importKeeperPinConfirmation; }
  // Recovering a shop.
  AppTextField* cloudEmailField() const { return m_cloudEmail; }
  AppTextField* cloudPasswordField() const { return m_cloudPassword; }
  AppTextField* recoveryTerminalField() const { return m_recoveryTerminal; }
  QComboBox* branchBox() const { return m_branch; }
  std::optional<QString> chosenBranchKey() const { return m_branchKey; }
  AppTextField* localAdminNameField() const { return m_localAdminName; }
  AppTextField* localPinField() const { return m_localPin; }
  AppTextField* localPinConfirmationField() const { return m_localPinConfirmation; }
  // Importing a setup file.
  AppTextField* setupFilePathField() const { return m_setupFilePath; }
  QToolButton* setupFileButton() const { return m_pickFile; }
  QPlainTextEdit* importLinkField() const { return m_importLink; }
  AppTextField* importTerminalField() const { return m_importTerminal; }
  // Shown only on a device that holds local shop data.
  OnboardingCheckRow* localDataConfirmation() const { return m_localDataConfirm; }
  // Restoring a backup: the backup file's path, typed, pasted or chosen.
  AppTextField* backupFileField() const { return m_backupFile; }
  QToolButton* backupFileButton() const { return m_backupPickFile; }
  QPushButton* backButton() const { return m_back; }
  QPushButton* primaryButton() const { return m_primary; }
  QScrollArea* scrollArea() const { return m_scroll; }
  // The error of the step shown (its place and text), or null on the choice.
  QWidget* stepErrorLabel() const;
  // Its two lines.
  QLabel* stepErrorPlaceLabel() const;
  QLabel* stepErrorTextLabel() const;
  // The card of the step shown, or null on the choice.
  SectionCard* stepCard() const;
  QString taxProfileCode() const;

  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildChoice();
  QWidget* buildFlow();
  SectionCard* buildStepCard(OnboardingFlow flow, int step, QWidget* fields);
  void buildFields();
  QWidget* storeStep();
  QWidget* ownerStep();
  QWidget* pinStep();
  QWidget* joinStep();
  QWidget* cloudLoginStep();
  QWidget* branchStep();
  QWidget* localPinStep();
  QWidget* importStep();
  QWidget* restoreStep();
  // The join's account step over its three fields.
  QWidget* keeperStep(AppTextField* name, AppTextField* pin, AppTextField* confirmation);
  // The first step of the join flows (and their second, when the link was
  // changed since): the link given read and checked as the join will; true
  // when it may go on, what was read kept for the join (m_checkedLink),
  // else the refusal is shown on `field` of the first step (or on that
  // step, when it is about this computer).
  bool checkedShopLink(const VelmorantController::ShopLink& link,
                       bool allowReplacingActiveLocalData, QWidget* field);
  // The person joining, checked on the account step of the join flows with
  // its fields; none (and the error shown) when a field is wrong.
  std::optional<VelmorantController::JoiningKeeperInput> checkedKeeper(AppTextField* name,
                                                                       AppTextField* pin,
                                                                       AppTextField* confirmation);
  // Keeps the fields of one shared text showing the same text.
  void shareText(const std::vector<QWidget*>& fields);
  void fillBranchBox();
  QCoro::Task<> joinShop();
  QCoro::Task<> recoverShop();
  QCoro::Task<> importSetupFile();
  QCoro::Task<> createNewShop();
  QCoro::Task<> restoreBackup();
  // After a hand-over: nothing when the screen or the onboarding has gone,
  // the controller's status in the neutral tone when the operation
  // completed, else its refusal.
  void handOverEnded(bool completed);
  // A field of some step: its changes clear its error, Enter moves on.
  void watchField(QWidget* field);
  void fieldChanged(QWidget* field);
  // Enter in `field`: the next field of the step, or the primary button's
  // work on the last one.
  void advanceFrom(QWidget* field);
  // An error of the current step about `field` (or none).
  void fail(const QString& text, QWidget* field = nullptr);
  // An error of another step; `field` is one of its fields.
  void failOn(int step, QWidget* field, const QString& text);
  void clearError();
  // The controller's status message after a refused hand-over, placed on
  // the field it is about.
  void showControllerRefusal();
  void showCompleted();
  void markErrorField(bool marked);
  void focusForShownStep();
  void refresh();
  void keepActionsInView();

  // What refresh() last showed.
  struct Shown {
    std::optional<OnboardingFlow> flow;
    int step = 0;
    std::optional<QString> error;
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  VelmorantController& m_controller;
  std::optional<OnboardingFlow> m_flow;
  int m_step = 0;
  std::optional<StepError> m_error;
  Shown m_shown;
  bool m_keepActionsInView = false;

  QScrollArea* m_scroll = nullptr;
  QWidget* m_canvas = nullptr;
  ElidedLabel* m_flowLine = nullptr;
  ElidedLabel* m_cloudState = nullptr;
  ElidedLabel* m_visibility = nullptr;
  QWidget* m_choice = nullptr;
  OnboardingFlowTile* m_tiles[kOnboardingFlowCount] = {};
  QLabel* m_choiceError = nullptr;
  QWidget* m_flowPanel = nullptr;
  QWidget* m_indicator = nullptr;
  // Each flow's step cards and the error view of each (null: no such step).
  SectionCard* m_stepCards[kOnboardingFlowCount][3] = {};
  QWidget* m_stepErrors[kOnboardingFlowCount][3] = {};
  QPushButton* m_back = nullptr;
  QPushButton* m_primary = nullptr;

  AppTextField* m_storeName = nullptr;
  AppTextField* m_phone = nullptr;
  QComboBox* m_taxProfile = nullptr;
  AppTextField* m_address = nullptr;
  AppTextField* m_ownerName = nullptr;
  AppTextField* m_ownerEmail = nullptr;
  AppTextField* m_pin = nullptr;
  AppTextField* m_pinConfirmation = nullptr;

  AppTextField* m_joinLink = nullptr;
  QToolButton* m_joinPickFile = nullptr;
  AppTextField* m_joinTerminal = nullptr;
  AppTextField* m_joinKeeperName = nullptr;
  AppTextField* m_joinKeeperPin = nullptr;
  AppTextField* m_joinKeeperPinConfirmation = nullptr;
  AppTextField* m_importKeeperName = nullptr;
  AppTextField* m_importKeeperPin = nullptr;
  AppTextField* m_importKeeperPinConfirmation = nullptr;
  AppTextField* m_cloudEmail = nullptr;
  AppTextField* m_cloudPassword = nullptr;
  AppTextField* m_recoveryTerminal = nullptr;
  QComboBox* m_branch = nullptr;
  std::optional<QString> m_branchKey;
  // The options the branch box was last filled with.
  QStringList m_branchBoxKeys;
  AppTextField* m_localAdminName = nullptr;
  AppTextField* m_localPin = nullptr;
  AppTextField* m_localPinConfirmation = nullptr;
  AppTextField* m_setupFilePath = nullptr;
  QWidget* m_setupFileNote = nullptr;
  QToolButton* m_pickFile = nullptr;
  QPlainTextEdit* m_importLink = nullptr;
  AppTextField* m_importTerminal = nullptr;
  OnboardingCheckRow* m_localDataConfirm = nullptr;
  AppTextField* m_backupFile = nullptr;
  QToolButton* m_backupPickFile = nullptr;
  // The backup file last chosen with the folder button: read as chosen
  // while the box holds its path.
  std::optional<QString> m_backupChosenFile;
  // A shared text is being copied into its other fields.
  bool m_sharing = false;
  // What the join flows' first step read and checked, which their second
  // step joins as it stands (none until a check passes).
  std::optional<VelmorantController::ReadShopLink> m_checkedLink;
  // The file the join's folder button put in the code box: read as
  // chosen while the box holds its path.
  std::optional<QString> m_joinChosenFile;
};

}  // namespace velmorant
