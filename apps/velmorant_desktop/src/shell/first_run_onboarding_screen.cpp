/*
 * Builds one scrolling page holding a choice of set-up flows and a panel of step cards, and shows
 * the part that m_flow, m_step and m_error call for. Handlers change those three and then call
 * refresh(), which redraws from them and from the controller; the controller's changed signal ends
 * there too. The primary button runs the chosen flow's coroutine, and a refusal comes back through
 * failOn(), which ties its text to a step and a field until that field is edited. Construction has
 * a fixed order: fields, then the cards that hold them, then watching and sharing, then the first
 * refresh.
 */
#include "shell/first_run_onboarding_screen.h"

#include "auth/pin_auth_service.h"
#include "common/capped_file_read.h"
#include "common/safe_error_message.h"
#include "core_domain/email_address.h"
#include "data_remote/cloud_shop_recovery.h"
#include "design_system/components/section_card.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/app_style.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/foundation/status_palette.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "features/common/ascii_pin_validator.h"
#include "features/common/file_prompts.h"
#include "features/common/guarded_action.h"
#include "features/common/outlined_drop_down.h"
#include "features/common/settings_layout.h"
#include "providers/sample_shop_data.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmorant {
namespace {

constexpr QRgb kScreenBackground = 0xFFF4F5F7;
constexpr QRgb kCloudGreen = 0xFF16824C;
constexpr int kContentWidth = 520;

// The header line under the welcome. Without a flow it explains the choice itself; importing and
// restoring share one text.
QString flowLine(const std::optional<OnboardingFlow>& flow) {
  if (!flow) {
    return QStringLiteral(
        "Choose whether this device creates a new shop or joins an existing shop.");
  }
  switch (*flow) {
    case OnboardingFlow::createNewShop:
      return QStringLiteral("Set up this shop and create the first owner/admin.");
    case OnboardingFlow::joinExistingShop:
      return QStringLiteral(
          "Use a setup code, QR code, setup file, or cloud login from the main device.");
    case OnboardingFlow::recoverExistingShop:
      return QStringLiteral("Sign in, register this PC, and create a PIN.");
    case OnboardingFlow::importSetupPack:
    case OnboardingFlow::restoreFromBackup:
      return QStringLiteral(
          "This flow is separated so it cannot overwrite active local data by mistake.");
  }
  // Reached by a value that is none of the enumerators. As the switch has no default case,
  // compilers can warn when a new flow is not handled here.
  return {};
}

}  // namespace

// ---- The screen -------------------------------------------------------------------

FirstRunOnboardingScreen::FirstRunOnboardingScreen(VelmorantController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  // As a child widget the screen paints its Window colour only with auto-fill on. The viewport and
  // the canvas below have theirs turned off so that this one colour shows through them.
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, argb(kScreenBackground));
  setPalette(look);

  buildFields();

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("onboardingContent"));
  // The 48 is the two side margins of 24 set below, so the content is at most 568 wide and the
  // cards inside it at most 520.
  content->setMaximumWidth(kContentWidth + 48);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  column->addWidget(buildHeader());
  column->addSpacing(24);
  m_choice = buildChoice();
  m_flowPanel = buildFlow();
  column->addWidget(m_choice);
  column->addWidget(m_flowPanel);
  column->addStretch(1);

  // Centred, scrolling when the window is too short.
  auto* canvas = new QWidget;
  canvas->setObjectName(QStringLiteral("onboardingCanvas"));
  auto* centre = new QHBoxLayout(canvas);
  centre->setContentsMargins(0, 0, 0, 0);
  centre->addStretch(1);
  // A stretch of 100 against 1 on each side gives the content nearly the whole width until it
  // reaches its maximum. Whatever is left over then goes to both sides equally, which centres it.
  centre->addWidget(content, 100);
  centre->addStretch(1);
  auto* scroll = new QScrollArea(this);
  m_scroll = scroll;
  scroll->setObjectName(QStringLiteral("onboardingScroll"));
  // The canvas follows the viewport's width, so text wraps instead of running off sideways. The
  // height those wrapped lines need is worked out in eventFilter().
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(canvas);
  scroll->viewport()->setAutoFillBackground(false);
  connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
          &FirstRunOnboardingScreen::keepActionsInView);
  // ensureWidgetVisible() moves the bar by setting its value, which does not emit actionTriggered.
  // So the screen's own scrolling leaves the flag alone, while a wheel turn or a drag of the bar
  // by the person clears it.
  connect(scroll->verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this] { m_keepActionsInView = false; });
  // Must come after setWidget(), which turns auto-fill on for the widget it is given.
  canvas->setAutoFillBackground(false);
  m_canvas = canvas;
  canvas->installEventFilter(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  // Runs after the panel is built: stepFields() also returns m_backupFile, which buildFields()
  // does not create, and watchField() uses each entry at once. Three is the highest step count of
  // a flow; steps a flow lacks give an empty list.
  for (int flow = 0; flow < kOnboardingFlowCount; ++flow) {
    for (int step = 0; step < 3; ++step) {
      for (QWidget* input : stepFields(static_cast<OnboardingFlow>(flow), step)) {
        watchField(input);
      }
    }
  }
  // One terminal name and one shop link text, whichever flow shows them.
  shareText({m_joinTerminal, m_recoveryTerminal, m_importTerminal});
  shareText({m_joinLink, m_importLink});
  shareText({m_joinKeeperName, m_importKeeperName});
  shareText({m_joinKeeperPin, m_importKeeperPin});
  shareText({m_joinKeeperPinConfirmation, m_importKeeperPinConfirmation});
  // The path field is read-only, but textChanged fires for setText() as well, so the note goes as
  // soon as a path is put in and returns when it is emptied.
  connect(m_setupFilePath, &QLineEdit::textChanged, this,
          [this](const QString& path) { m_setupFileNote->setVisible(path.isEmpty()); });
  connect(m_branch, &QComboBox::currentIndexChanged, this, [this](int index) {
    // While m_sharing is set, a change of index comes from the code filling widgets and is not
    // taken as the person's choice.
    if (m_sharing) return;
    // A cleared choice leaves no branch chosen.
    const QString key = index >= 0 ? m_branch->itemData(index).toString() : QString();
    // An entry with empty data counts as no choice, just like index -1, so this handler stores
    // either a key with text in it or nothing.
    if (key.isEmpty()) {
      m_branchKey.reset();
    } else {
      m_branchKey = key;
    }
  });
  // Connected last, because refresh() reads widgets from both the choice and the flow panel. The
  // screen is the receiver, so Qt drops the connection when the screen is destroyed.
  connect(&controller, &VelmorantController::changed, this, &FirstRunOnboardingScreen::refresh);
  refresh();
}

void FirstRunOnboardingScreen::buildFields() {
  // The store's fields, filled once from the stored store profile; the demo
  // shop's name is never offered as the real one.
  // The sample shop's placeholder phone and address are not offered either:
  // passed on unread they would land on the real shop's receipts.
  const StoreProfile& store = m_controller.storeProfile();
  // Spaces around the name are ignored but case counts. This one flag decides for name, phone and
  // address together, so a renamed shop gets all three filled in.
  const bool sampleStore = store.name.trimmed() == QString::fromUtf16(kSampleStoreName).trimmed();
  const auto named = [this](const QString& label, const char* name) {
    AppTextField* input = onboarding::onboardingField(label, this);
    input->setObjectName(QString::fromLatin1(name));
    return input;
  };
  m_storeName = named(QStringLiteral("Store Name"), "storeName");
  if (!sampleStore) m_storeName->setText(store.name);
  m_phone = named(QStringLiteral("Phone Number"), "phone");
  if (!sampleStore) m_phone->setText(store.phone.value_or(QString()));
  // A hint for input methods such as on-screen keyboards. It does not stop other characters from
  // being typed or pasted, so it cannot stand in for a check of the number.
  m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  // The drop-down takes a reference to m_phone, so that field has to be made first. The same holds
  // for m_branch and m_cloudEmail further down.
  m_taxProfile = new OutlinedDropDown(QStringLiteral("Tax profile"), *m_phone, this);
  m_taxProfile->setObjectName(QStringLiteral("taxProfile"));
  // The second argument is the item's data, which taxProfileCode() reads back. The label can be
  // reworded without changing the stored code.
  m_taxProfile->addItem(QStringLiteral("General / flexible tax"), onboarding::kUniversalTax);
  m_taxProfile->addItem(QStringLiteral("Ghana tax"), onboarding::kGhanaTax);
  m_address = named(QStringLiteral("Address (optional)"), "address");
  if (!sampleStore) m_address->setText(store.address.value_or(QString()));
  m_ownerName = named(QStringLiteral("Your Name"), "ownerName");
  m_ownerEmail = named(QStringLiteral("Owner/admin email for web portal"), "ownerEmail");
  m_ownerEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  m_pin = named(QStringLiteral("Create PIN"), "pin");
  m_pinConfirmation = named(QStringLiteral("Confirm PIN"), "pinConfirmation");

  // Joining a shop.
  m_joinLink = named(QStringLiteral("Shop link code"), "joinLink");
  // The shop link file goes into the same box, as its path.
  m_joinPickFile = onboarding::setupFileFolderButton(QStringLiteral("chooseJoinLinkFile"));
  m_joinLink->setTrailingWidget(m_joinPickFile);
  connect(m_joinPickFile, &QToolButton::clicked, this, [this] {
    startGuardedAction(
        this, [this] { return pickJoinLinkFile(); }, QStringLiteral("Choose setup file"));
  });
  m_joinTerminal = named(QStringLiteral("Terminal name"), "joinTerminal");
  // shareText() starts a group with its first field's text, and this field is the first of the
  // terminal names. The recovery and import flows therefore open with the same default.
  m_joinTerminal->setText(QStringLiteral("Cashier 2"));
  // The person joining, in the join and import flows alike.
  m_joinKeeperName = named(QStringLiteral("Your Name"), "joinKeeperName");
  m_joinKeeperPin = named(QStringLiteral("Create PIN"), "joinKeeperPin");
  m_joinKeeperPinConfirmation = named(QStringLiteral("Confirm PIN"), "joinKeeperPinConfirmation");
  m_importKeeperName = named(QStringLiteral("Your Name"), "importKeeperName");
  m_importKeeperPin = named(QStringLiteral("Create PIN"), "importKeeperPin");
  m_importKeeperPinConfirmation =
      named(QStringLiteral("Confirm PIN"), "importKeeperPinConfirmation");

  // Recovering a shop from its cloud account.
  m_cloudEmail = named(QStringLiteral("Owner/admin email"), "cloudEmail");
  m_cloudEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  m_cloudPassword = named(QStringLiteral("Cloud password"), "cloudPassword");
  m_cloudPassword->setEchoMode(QLineEdit::Password);
  m_cloudPassword->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                       Qt::ImhNoAutoUppercase);
  m_recoveryTerminal = named(QStringLiteral("This PC name"), "recoveryTerminal");
  m_branch = new OutlinedDropDown(QStringLiteral("Business / branch"), *m_cloudEmail, this);
  m_branch->setObjectName(QStringLiteral("recoveryBranch"));
  m_localAdminName = named(QStringLiteral("Local admin name"), "localAdminName");
  m_localPin = named(QStringLiteral("New local PIN"), "localPin");
  m_localPinConfirmation = named(QStringLiteral("Confirm local PIN"), "localPinConfirmation");

  // Importing a setup file.
  m_setupFilePath = named(QStringLiteral("Selected setup file"), "setupFilePath");
  // Focus and Enter pass over read-only lines in fieldToFocus() and advanceFrom(), so in the
  // import step they go to the paste box below instead.
  m_setupFilePath->setReadOnly(true);
  m_pickFile = onboarding::setupFileFolderButton(QStringLiteral("chooseSetupFile"));
  m_setupFilePath->setTrailingWidget(m_pickFile);
  connect(m_pickFile, &QToolButton::clicked, this, [this] {
    startGuardedAction(
        this, [this] { return pickSetupPackFile(); }, QStringLiteral("Choose setup file"));
  });
  m_importLink = new QPlainTextEdit(this);
  m_importLink->setObjectName(QStringLiteral("importLink"));
  m_importLink->setAccessibleName(
      QStringLiteral("Shop link code, shop link file content, or QR code text"));
  m_importLink->setPlaceholderText(QStringLiteral("Paste the setup code or setup file text"));
  // Tab moves on to the next field instead of typing a tab character, so the box does not trap
  // someone working by keyboard.
  m_importLink->setTabChangesFocus(true);
  m_importLink->setStyleSheet(onboarding::pasteFieldStyle(false));
  m_importLink->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  m_importLink->setFont(AppTypography::font(TypeRole::bodySmall));
  {
    // The box is three to six lines high and scrolls beyond that. The font must be set before it
    // is measured here. With a line step of 16 and a frame width of 1, the frame is 2 + 14 = 16,
    // which gives a minimum of 64 and a maximum of 112.
    const int lineStep = QFontMetrics(m_importLink->font()).lineSpacing();
    const int frame = 2 * m_importLink->frameWidth() + 14;
    m_importLink->setMinimumHeight(3 * lineStep + frame);
    m_importLink->setMaximumHeight(6 * lineStep + frame);
  }
  m_importTerminal = named(QStringLiteral("Computer name"), "importTerminal");
  m_localDataConfirm = new OnboardingCheckRow(
      QStringLiteral("I understand this device has local data and I want to import this "
                     "setup file."),
      this);
  m_localDataConfirm->setObjectName(QStringLiteral("localDataConfirmation"));
  // Starts hidden; refresh() shows it in the import flow when the device holds data. While it is
  // hidden, focus, Enter and showControllerRefusal() all skip it.
  m_localDataConfirm->hide();
}

// ---- Steps, fields and keys -------------------------------------------------------

std::vector<QWidget*> FirstRunOnboardingScreen::stepFields(OnboardingFlow flow, int step) const {
  switch (flow) {
    case OnboardingFlow::createNewShop:
      if (step == 0) return {m_storeName, m_phone, m_taxProfile, m_address};
      if (step == 1) return {m_ownerName, m_ownerEmail};
      if (step == 2) return {m_pin, m_pinConfirmation};
      return {};
    case OnboardingFlow::joinExistingShop:
      if (step == 0) return {m_joinLink, m_joinTerminal};
      if (step == 1) return {m_joinKeeperName, m_joinKeeperPin, m_joinKeeperPinConfirmation};
      return {};
    case OnboardingFlow::recoverExistingShop:
      if (step == 0) return {m_cloudEmail, m_cloudPassword, m_recoveryTerminal};
      if (step == 1) return {m_branch};
      if (step == 2) return {m_localAdminName, m_localPin, m_localPinConfirmation};
      return {};
    case OnboardingFlow::importSetupPack:
      if (step == 0) return {m_setupFilePath, m_importLink, m_importTerminal, m_localDataConfirm};
      if (step == 1) {
        return {m_importKeeperName, m_importKeeperPin, m_importKeeperPinConfirmation};
      }
      return {};
    case OnboardingFlow::restoreFromBackup:
      if (step == 0) return {m_backupFile};
      return {};
  }
  return {};
}

// The flows with a title table give an empty title for a step outside 0 to 2. The two-step flows
// treat any step other than 1 as their first.
QString FirstRunOnboardingScreen::stepTitle(OnboardingFlow flow, int step) {
  static const char* const newShop[3] = {"Store Information", "Owner Account", "Create PIN"};
  switch (flow) {
    case OnboardingFlow::createNewShop:
    case OnboardingFlow::restoreFromBackup:
      return step >= 0 && step < 3 ? QString::fromLatin1(newShop[step]) : QString();
    case OnboardingFlow::joinExistingShop:
      return step == 1 ? onboarding::kKeeperStepTitle : QStringLiteral("Join existing shop");
    case OnboardingFlow::recoverExistingShop: {
      static const char* const recover[3] = {"Cloud owner login", "Choose business branch",
                                             "Create local PIN"};
      return step >= 0 && step < 3 ? QString::fromLatin1(recover[step]) : QString();
    }
    case OnboardingFlow::importSetupPack:
      return step == 1 ? onboarding::kKeeperStepTitle : QStringLiteral("Import setup file");
  }
  return {};
}

// The label changes on the last step to name what is about to happen: step 1 for joining and
// importing, step 2 for a new shop and a recovery. Restoring names its action from the start.
QString FirstRunOnboardingScreen::primaryLabel(OnboardingFlow flow, int step) {
  switch (flow) {
    case OnboardingFlow::joinExistingShop:
      return step == 1 ? QStringLiteral("Join shop") : QStringLiteral("Next");
    case OnboardingFlow::importSetupPack:
      return step == 1 ? QStringLiteral("Import setup file") : QStringLiteral("Next");
    case OnboardingFlow::restoreFromBackup:
      return QStringLiteral("Restore backup");
    case OnboardingFlow::createNewShop:
    case OnboardingFlow::recoverExistingShop:
      break;
  }
  return step == 2 ? QStringLiteral("Done") : QStringLiteral("Next");
}

int FirstRunOnboardingScreen::stepCount(OnboardingFlow flow) {
  switch (flow) {
    case OnboardingFlow::joinExistingShop:
    case OnboardingFlow::importSetupPack:
      return 2;
    case OnboardingFlow::createNewShop:
    case OnboardingFlow::recoverExistingShop:
    case OnboardingFlow::restoreFromBackup:
      break;
  }
  return 3;
}

// A null field is allowed: qobject_cast gives null for null, so each test fails and the result is
// empty. The paste box is none of the three types and is named by its accessible name.
QString FirstRunOnboardingScreen::fieldLabel(const QWidget* field) {
  if (const auto* text = qobject_cast<const AppTextField*>(field)) return text->label();
  if (const auto* box = qobject_cast<const OutlinedDropDown*>(field)) return box->label();
  if (qobject_cast<const OnboardingCheckRow*>(field) != nullptr) {
    return QStringLiteral("Local data confirmation");
  }
  return field != nullptr ? field->accessibleName() : QString();
}

// Looks for the most useful field in this order: the one with an error on this step, the first
// empty text field, the first usable field, then simply the first. With a store name filled in and
// no phone number it gives the phone; with all text filled in it gives the store name.
QWidget* FirstRunOnboardingScreen::fieldToFocus() const {
  if (!m_flow) return nullptr;
  const std::vector<QWidget*> fields = stepFields(*m_flow, m_step);
  if (fields.empty()) return nullptr;
  if (m_error && !m_error->completed && m_error->step == m_step && m_error->field &&
      !m_error->field->isHidden()) {
    return m_error->field;
  }
  QWidget* first = nullptr;
  for (QWidget* field : fields) {
    const auto* line = qobject_cast<const QLineEdit*>(field);
    if (line != nullptr && line->isReadOnly()) continue;
    // isHidden() looks at the field's own flag alone, so a field on a card that is not on screen
    // yet still counts. isVisible() would reject it.
    if (field->isHidden() || !field->isEnabled()) continue;
    if (first == nullptr) first = field;
    if (line != nullptr && line->text().trimmed().isEmpty()) return field;
    // A drop-down or check box is neither kind of text field, so it is never treated as empty. It
    // can still be chosen as the first usable field.
    const auto* lines = qobject_cast<const QPlainTextEdit*>(field);
    if (lines != nullptr && lines->toPlainText().trimmed().isEmpty()) return field;
  }
  return first != nullptr ? first : fields.front();
}

// Gives a field both of its links to the screen: the event filter that sees Enter, and the change
// signal of its own kind, which leads to fieldChanged(). The signals also fire for changes made by
// code, so text copied in by shareText() counts as a change.
void FirstRunOnboardingScreen::watchField(QWidget* field) {
  field->installEventFilter(this);
  if (auto* line = qobject_cast<QLineEdit*>(field)) {
    connect(line, &QLineEdit::textChanged, this, [this, field] { fieldChanged(field); });
  } else if (auto* box = qobject_cast<QComboBox*>(field)) {
    connect(box, &QComboBox::currentIndexChanged, this, [this, field] { fieldChanged(field); });
  } else if (auto* lines = qobject_cast<QPlainTextEdit*>(field)) {
    connect(lines, &QPlainTextEdit::textChanged, this, [this, field] { fieldChanged(field); });
  } else if (auto* check = qobject_cast<QAbstractButton*>(field)) {
    connect(check, &QAbstractButton::toggled, this, [this, field] { fieldChanged(field); });
  }
}

// Ties fields of different flows together so that what is typed in one appears in the others, and
// switching flow loses nothing. A group may mix single-line and multi-line fields, as the link
// fields do, so text is read and written by type.
void FirstRunOnboardingScreen::shareText(const std::vector<QWidget*>& fields) {
  const auto textOf = [](const QWidget* field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
    if (const auto* lines = qobject_cast<const QPlainTextEdit*>(field)) {
      return lines->toPlainText();
    }
    return QString();
  };
  // Captures the list and the reader by value, since the connections made below keep using this
  // lambda long after shareText() has returned.
  const auto copy = [this, fields, textOf](QWidget* from) {
    // Setting a twin's text fires its own textChanged, which comes back here. The flag ends that
    // inner call at once; without it each copy would start further copies.
    if (m_sharing) return;
    m_sharing = true;
    const QString text = textOf(from);
    for (QWidget* to : fields) {
      // A field that already has the text is left alone, which also keeps its cursor where it was.
      if (to == from || textOf(to) == text) continue;
      if (auto* line = qobject_cast<QLineEdit*>(to)) {
        line->setText(text);
      } else if (auto* lines = qobject_cast<QPlainTextEdit*>(to)) {
        lines->setPlainText(text);
      }
    }
    m_sharing = false;
  };
  for (QWidget* field : fields) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
      connect(line, &QLineEdit::textChanged, this, [copy, field] { copy(field); });
    } else if (auto* lines = qobject_cast<QPlainTextEdit*>(field)) {
      connect(lines, &QPlainTextEdit::textChanged, this, [copy, field] { copy(field); });
    }
  }
  // They start alike: the first one's text.
  copy(fields.front());
}

// Not held back by m_sharing, so when a shared link is edited in one flow, the copy in the other
// passes through here too and can clear an error shown on that twin.
void FirstRunOnboardingScreen::fieldChanged(QWidget* field) {
  // An error about this field has been answered by changing it.
  if (m_error && !m_error->completed && m_error->field == field) clearError();
  // A link changed since its step checked it is checked again before it joins.
  if (field == m_joinLink || field == m_importLink || field == m_setupFilePath) {
    m_checkedLink.reset();
  }
}

bool FirstRunOnboardingScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_canvas &&
      (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
    // The scrolled page is as tall as its wrapped lines need at its width
    // (a refusal over two lines, a long check box sentence), so the fields
    // above them keep their height and the page scrolls instead.
    const int needed = m_canvas->layout()->totalHeightForWidth(m_canvas->width());
    // A layout whose height does not depend on its width answers -1, hence the first test. A new
    // minimum height causes another layout request, and the second test lets that one end without
    // setting anything.
    if (needed > 0 && m_canvas->minimumHeight() != needed) m_canvas->setMinimumHeight(needed);
  }
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* field = qobject_cast<QWidget*>(watched);
    // Qt reports the main Enter as Key_Return and the keypad's as Key_Enter. The keypad one also
    // carries KeypadModifier, which is masked out below; with Shift, Ctrl or Alt held the key is
    // left to the field.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && field != nullptr && onboarding::takesEnterAsNext(field) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      // A held key repeats, and each repeat would move on another field or press the button.
      // Repeats are therefore swallowed without effect, and returning true keeps the field from
      // handling the key as well.
      if (!key->isAutoRepeat()) advanceFrom(field);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Moves focus to the next usable field of the step, or presses the primary button when there is
// none. In the joining step Enter goes from the link to the terminal name, and from there acts as
// Next. A field of another step is ignored, and so is the press while the button is disabled.
void FirstRunOnboardingScreen::advanceFrom(QWidget* field) {
  if (!m_flow) return;
  const std::vector<QWidget*> fields = stepFields(*m_flow, m_step);
  const auto at = std::find(fields.begin(), fields.end(), field);
  if (at == fields.end()) return;
  for (auto next = at + 1; next != fields.end(); ++next) {
    const auto* line = qobject_cast<const QLineEdit*>(*next);
    if (!(*next)->isEnabled() || (*next)->isHidden() || (line != nullptr && line->isReadOnly())) {
      continue;
    }
    (*next)->setFocus(Qt::TabFocusReason);
    return;
  }
  // The step's last field: what the primary button does.
  if (m_primary->isEnabled()) m_primary->click();
}

// The target is worked out when the queued call runs, from the flow and step of that moment, so
// several requests in a row agree on the newest state. The call belongs to the screen and is
// dropped if the screen is destroyed first.
void FirstRunOnboardingScreen::focusForShownStep() {
  // After this frame, and only while the screen is shown.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!isVisible()) return;
        QWidget* target = nullptr;
        if (!m_flow) {
          // Disabled tiles are passed over, so the keyboard starts on a choice that can be
          // pressed.
          for (OnboardingFlowTile* tile : m_tiles) {
            if (tile->isEnabled()) {
              target = tile;
              break;
            }
          }
        } else {
          target = fieldToFocus();
          // A step without fields still gets a starting point, so Enter or Space can carry on from
          // there.
          if (target == nullptr) target = m_primary;
        }
        // Checked again because the button may be disabled while the controller is busy, and a
        // disabled widget cannot take the focus.
        if (target != nullptr && target->isVisible() && target->isEnabled()) {
          target->setFocus(Qt::TabFocusReason);
        }
      },
      Qt::QueuedConnection);
}

// ---- Building -----------------------------------------------------------------------

QWidget* FirstRunOnboardingScreen::buildHeader() {
  auto* header = new QWidget;
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  IconTileLook mark;
  mark.size = 72;
  // Half of the size, 72 / 2, which rounds the square tile into a circle.
  mark.radius = 36;
  mark.fill = AppColorScheme::primary;
  mark.iconSize = 36;
  mark.iconColor = AppColors::white;
  column->addWidget(new IconTile(QStringLiteral("storefront"), mark, header), 0, Qt::AlignHCenter);
  column->addSpacing(8);
  auto* welcome =
      new ElidedLabel(QStringLiteral("Welcome to Velmorant"),
                      AppTypography::style(TypeRole::headlineMedium).withWeight(800), header);
  welcome->setAlignment(Qt::AlignHCenter);
  welcome->setMaxLines(2);
  column->addWidget(welcome);
  // This line and the two below it are made empty; refresh() gives them their text each time the
  // state changes.
  m_flowLine = new ElidedLabel({}, AppTypography::style(TypeRole::bodyMedium), header);
  m_flowLine->setObjectName(QStringLiteral("onboardingFlowLine"));
  m_flowLine->setAlignment(Qt::AlignHCenter);
  m_flowLine->setMaxLines(0);
  column->addWidget(m_flowLine);
  m_cloudState = new ElidedLabel(
      {}, AppTypography::style(TypeRole::bodyMedium).withColor(kCloudGreen).withWeight(700),
      header);
  m_cloudState->setObjectName(QStringLiteral("onboardingCloudState"));
  m_cloudState->setAlignment(Qt::AlignHCenter);
  m_cloudState->setMaxLines(0);
  column->addWidget(m_cloudState);
  m_visibility = new ElidedLabel(
      {}, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), header);
  m_visibility->setObjectName(QStringLiteral("onboardingVisibility"));
  m_visibility->setAlignment(Qt::AlignHCenter);
  m_visibility->setMaxLines(0);
  column->addWidget(m_visibility);
  return header;
}

QWidget* FirstRunOnboardingScreen::buildChoice() {
  struct TileText {
    OnboardingFlow flow;
    const char* title;
    const char* subtitle;
    const char* icon;
    const char* name;
  };
  // The table's order is the order on screen. Each tile is stored under its flow's enum value, so
  // the rows can be rearranged without upsetting m_tiles. The array has a fixed size, so a missing
  // row would leave null texts rather than fail to compile.
  static const TileText tiles[kOnboardingFlowCount] = {
      {OnboardingFlow::createNewShop, "Create a new shop",
       "Use this only for the first/main device of a new shop.", "storefront", "createNewShopTile"},
      {OnboardingFlow::joinExistingShop, "Join an existing shop",
       "Use a setup code, QR, file, or cloud login.", "link", "joinExistingShopTile"},
      {OnboardingFlow::recoverExistingShop, "Recover existing shop",
       "Use the owner account for cloud setup.", "download", "recoverExistingShopTile"},
      {OnboardingFlow::importSetupPack, "Import setup file",
       "Use a device setup pack without overwriting local data silently.", "upload",
       "importSetupPackTile"},
      {OnboardingFlow::restoreFromBackup, "Restore from backup",
       "Recover a previous local Velmorant backup with explicit confirmation.", "history",
       "restoreFromBackupTile"},
  };
  auto* choice = new QWidget;
  auto* column = new QVBoxLayout(choice);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* list = new QWidget;
  auto* tileColumn = new QVBoxLayout(list);
  tileColumn->setContentsMargins(0, 0, 0, 0);
  tileColumn->setSpacing(10);
  for (const TileText& text : tiles) {
    auto* tile =
        new OnboardingFlowTile(QString::fromLatin1(text.title), QString::fromLatin1(text.subtitle),
                               QString::fromLatin1(text.icon), list);
    tile->setObjectName(QString::fromLatin1(text.name));
    const OnboardingFlow flow = text.flow;
    // The flow is captured by value, since the loop's row is gone by the time the tile is clicked.
    connect(tile, &QAbstractButton::clicked, this, [this, flow] { chooseFlow(flow); });
    m_tiles[static_cast<int>(flow)] = tile;
    tileColumn->addWidget(tile);
  }
  column->addWidget(
      new SectionCard(list, {.title = QStringLiteral("How do you want to set up this device?"),
                             .subtitle = {},
                             .trailing = nullptr,
                             .padding = 18}));
  // Shows a refusal while no flow is chosen, when there is no step card to carry it.
  m_choiceError = onboarding::redLine(choice);
  column->addWidget(m_choiceError);
  return choice;
}

// Puts the cards of every flow into one column up front, and refresh() then shows the one that is
// current. Because the fields live on across steps and flows, going back and forth keeps what was
// typed.
QWidget* FirstRunOnboardingScreen::buildFlow() {
  auto* panel = new QWidget;
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* indicator = new onboarding::StepIndicator(panel);
  m_indicator = indicator;
  column->addWidget(indicator, 0, Qt::AlignHCenter);
  column->addSpacing(24);
  const auto add = [&](OnboardingFlow flow, int step, QWidget* fields) {
    SectionCard* card = buildStepCard(flow, step, fields);
    // Kept by flow and step so that refresh() and stepCard() can find it. Places for steps a flow
    // does not have stay null, and refresh() skips them.
    m_stepCards[static_cast<int>(flow)][step] = card;
    column->addWidget(card);
  };
  add(OnboardingFlow::createNewShop, 0, storeStep());
  add(OnboardingFlow::createNewShop, 1, ownerStep());
  add(OnboardingFlow::createNewShop, 2, pinStep());
  add(OnboardingFlow::joinExistingShop, 0, joinStep());
  add(OnboardingFlow::joinExistingShop, 1,
      keeperStep(m_joinKeeperName, m_joinKeeperPin, m_joinKeeperPinConfirmation));
  add(OnboardingFlow::recoverExistingShop, 0, cloudLoginStep());
  add(OnboardingFlow::recoverExistingShop, 1, branchStep());
  add(OnboardingFlow::recoverExistingShop, 2, localPinStep());
  add(OnboardingFlow::importSetupPack, 0, importStep());
  add(OnboardingFlow::importSetupPack, 1,
      keeperStep(m_importKeeperName, m_importKeeperPin, m_importKeeperPinConfirmation));
  add(OnboardingFlow::restoreFromBackup, 0, restoreStep());
  column->addSpacing(24);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(16);
  // Flush with the card's box, not with the room left for its shadow.
  const QMargins shadow = SectionCard::shadowMargins();
  buttons->setContentsMargins(shadow.left(), 0, shadow.right(), 0);
  m_back = makeButton(ButtonVariant::outlined, QStringLiteral("Back"), {}, panel);
  m_back->setObjectName(QStringLiteral("onboardingBack"));
  m_primary = makeButton(ButtonVariant::filled, QStringLiteral("Next"), {}, panel);
  m_primary->setObjectName(QStringLiteral("onboardingPrimary"));
  // Enter on a focused button presses it, as Space does.
  m_back->setAutoDefault(true);
  m_primary->setAutoDefault(true);
  buttons->addWidget(m_back, 1);
  buttons->addWidget(m_primary, 1);
  column->addLayout(buttons);
  connect(m_back, &QPushButton::clicked, this, &FirstRunOnboardingScreen::back);
  // A QCoro task starts at once and is not cancelled when its Task object goes away, so the flow
  // carries on after this handler has returned.
  connect(m_primary, &QPushButton::clicked, this, [this] {
    // Runs on by itself; the screen checks it is still shown after each wait.
    QCoro::Task<> run = nextOrDone();
  });
  return panel;
}

// Wraps a step's fields in a titled card with an error view beneath them. For a new shop and a
// restore the step indexes the icon table directly, so it must lie between 0 and 2.
SectionCard* FirstRunOnboardingScreen::buildStepCard(OnboardingFlow flow, int step,
                                                     QWidget* fields) {
  static const char* const newShopIcons[3] = {"storefront", "person", "lock"};
  QString icon;
  switch (flow) {
    case OnboardingFlow::createNewShop:
    case OnboardingFlow::restoreFromBackup:
      icon = QString::fromLatin1(newShopIcons[step]);
      break;
    case OnboardingFlow::joinExistingShop:
      icon = QStringLiteral("point_of_sale");
      break;
    case OnboardingFlow::recoverExistingShop:
      icon = QStringLiteral("download");
      break;
    case OnboardingFlow::importSetupPack:
      icon = QStringLiteral("upload");
      break;
  }
  // The person joining, in either join flow.
  if (flow == OnboardingFlow::joinExistingShop || flow == OnboardingFlow::importSetupPack) {
    if (step == 1) icon = QString::fromLatin1(newShopIcons[1]);
  }
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(fields);
  QWidget* error = onboarding::errorView(body);
  // A refusal is read as it stands: a file or shop name in it is never
  // taken for markup.
  for (QLabel* line : error->findChildren<QLabel*>()) line->setTextFormat(Qt::PlainText);
  // Each card has an error view of its own. Their labels share the same object names, so a search
  // for one has to start from the right view and not from the screen.
  m_stepErrors[static_cast<int>(flow)][step] = error;
  column->addWidget(error);
  auto* iconLabel = new QLabel;
  iconLabel->setPixmap(AppIcons::pixmap(icon, 24, argb(AppColorScheme::primary)));
  auto* card = new SectionCard(
      body, {.title = stepTitle(flow, step), .subtitle = {}, .trailing = iconLabel, .padding = 18});
  // The new shop's cards keep their short names.
  card->setObjectName(
      flow == OnboardingFlow::createNewShop
          ? QStringLiteral("onboardingStep%1").arg(step)
          : QStringLiteral("onboardingStep%1_%2").arg(static_cast<int>(flow)).arg(step));
  return card;
}

// ---- Reading the state ----------------------------------------------------------------

SectionCard* FirstRunOnboardingScreen::stepCard() const {
  // Null while no flow is chosen, so callers must test the result. stepErrorLabel() follows the
  // same rule.
  return m_flow ? m_stepCards[static_cast<int>(*m_flow)][m_step] : nullptr;
}

QWidget* FirstRunOnboardingScreen::stepErrorLabel() const {
  return m_flow ? m_stepErrors[static_cast<int>(*m_flow)][m_step] : nullptr;
}

// With nothing selected the data is an invalid variant, which reads as an empty string. The
// general tax profile then stands in, so callers get a code either way.
QString FirstRunOnboardingScreen::taxProfileCode() const {
  const QString code = m_taxProfile->currentData().toString();
  return code.isEmpty() ? onboarding::kUniversalTax : code;
}

// m_error holds either a refusal or the message of a finished run, told apart by its completed
// flag. This reader and completedText() take one kind each, so at most one of them returns text.
std::optional<QString> FirstRunOnboardingScreen::errorText() const {
  if (!m_error || m_error->completed) return std::nullopt;
  return m_error->text;
}

std::optional<QString> FirstRunOnboardingScreen::completedText() const {
  if (!m_error || !m_error->completed) return std::nullopt;
  return m_error->text;
}

// A step number means nothing without a flow, so the choice page gives none even while an error is
// still held. The value may differ from m_step, because an error can belong to another step than
// the one on show.
std::optional<int> FirstRunOnboardingScreen::errorStep() const {
  if (!m_error || m_error->completed || !m_flow) return std::nullopt;
  return m_error->step;
}

QWidget* FirstRunOnboardingScreen::errorField() const {
  return m_error ? m_error->field.data() : nullptr;
}

// Uses the step the error belongs to, not the one on show, so the line tells the person where to
// go. An error on the phone field reads as the title "Store Information", a dash and "Phone
// Number"; without a field the title stands alone.
QString FirstRunOnboardingScreen::errorPlace() const {
  if (!m_error || m_error->completed || !m_flow) return {};
  const QString step = stepTitle(*m_flow, m_error->step);
  const QString field = fieldLabel(m_error->field);
  return field.isEmpty() ? step : step + QStringLiteral(" \u2014 ") + field;
}

// Gives null on the choice page, where there is no error view to search.
QLabel* FirstRunOnboardingScreen::stepErrorPlaceLabel() const {
  QWidget* view = stepErrorLabel();
  return view ? view->findChild<QLabel*>(QStringLiteral("onboardingErrorPlace")) : nullptr;
}

QLabel* FirstRunOnboardingScreen::stepErrorTextLabel() const {
  QWidget* view = stepErrorLabel();
  return view ? view->findChild<QLabel*>(QStringLiteral("onboardingError")) : nullptr;
}

// ---- Errors -------------------------------------------------------------------------

void FirstRunOnboardingScreen::markErrorField(bool marked) {
  // Works on the error held at the moment, so a caller must unmark before it replaces or resets
  // m_error, and mark after it has set a new one. Drop-downs have no marked look here, and an
  // error without a field changes nothing.
  if (!m_error) return;
  QWidget* field = m_error->field.data();
  if (auto* text = qobject_cast<AppTextField*>(field)) {
    text->setError(marked);
  } else if (auto* lines = qobject_cast<QPlainTextEdit*>(field)) {
    lines->setStyleSheet(onboarding::pasteFieldStyle(marked));
    AppStyle::setInputError(lines, marked);
  } else if (auto* check = qobject_cast<OnboardingCheckRow*>(field)) {
    check->setError(marked);
  }
}

// Unmarks first, because once m_error is reset the field to restore is no longer known.
void FirstRunOnboardingScreen::clearError() {
  if (!m_error) return;
  markErrorField(false);
  m_error.reset();
  refresh();
}

// The one way a refusal reaches the screen. The step may be another than the current one: the
// person then stays where they are, and the error's place line names the step to return to.
void FirstRunOnboardingScreen::failOn(int step, QWidget* field, const QString& text) {
  markErrorField(false);
  m_error = StepError{text, step, field};
  markErrorField(true);
  refresh();
  // On its own step the person can answer it at once.
  if (field != nullptr && step == m_step && field->isVisible()) {
    // Comes after refresh(), which has by then made the card and its error line visible. A field
    // on another step fails the test above and does not take the focus.
    field->setFocus(Qt::OtherFocusReason);
  }
}

void FirstRunOnboardingScreen::fail(const QString& text, QWidget* field) {
  failOn(m_step, field, text);
}

// Keeps the message in m_error, like a refusal, so that it appears in the same place. The
// completed flag gives it the neutral colour and keeps it out of errorText().
void FirstRunOnboardingScreen::showCompleted() {
  markErrorField(false);
  m_error = StepError{.text = safeErrorMessage(m_controller.statusMessage(), kErrorTextLimit, true),
                      .step = m_step,
                      .field = nullptr,
                      .completed = true};
  refresh();
}

void FirstRunOnboardingScreen::handOverEnded(bool completed) {
  // The shell replaces this screen once the shop needs no more set-up.
  if (!m_controller.needsOwnerOnboarding()) return;
  // Here the shop still needs set-up. A run that finished all the same shows the controller's
  // message in a neutral tone, while one that did not is shown as a refusal at the field
  // concerned.
  if (completed) {
    showCompleted();
  } else {
    showControllerRefusal();
  }
}

// Finds the field a refusal is about from the words of the controller's status message. Rewording
// such a message can therefore send it to another field, or to the current step without one. The
// first match wins, so the order of the tests matters.
void FirstRunOnboardingScreen::showControllerRefusal() {
  const QString text = safeErrorMessage(m_controller.statusMessage(), kErrorTextLimit, true);
  const QString lower = text.toLower();
  // The text has been lower-cased, so the words passed in must be lower case too or they never
  // match.
  const auto mentions = [&lower](const char* words) {
    return lower.contains(QString::fromLatin1(words));
  };
  // With no flow chosen the restore case is taken, and its own test of m_flow then shows the text
  // without a field.
  switch (m_flow.value_or(OnboardingFlow::restoreFromBackup)) {
    case OnboardingFlow::createNewShop: {
      // The controller's refusals of a new shop name what they are about.
      const auto firstEmpty = [](std::initializer_list<AppTextField*> fields) -> AppTextField* {
        for (AppTextField* field : fields) {
          if (field->text().trimmed().isEmpty()) return field;
        }
        return nullptr;
      };
      // These are plain substring tests, so the short word "pin" is tried after the longer phrases
      // and after "email".
      if (mentions("shop name")) {
        failOn(0, m_storeName, text);
      } else if (mentions("are required")) {
        // The message does not say which entry is missing, so the fields are looked at. With a
        // name but no phone number the error goes to the phone on step 0; with both filled in, it
        // goes to the owner's name on step 1.
        if (AppTextField* empty = firstEmpty({m_storeName, m_phone})) {
          failOn(0, empty, text);
        } else {
          failOn(1, m_ownerName, text);
        }
      } else if (mentions("email")) {
        failOn(1, m_ownerEmail, text);
      } else if (mentions("pin")) {
        failOn(2, m_pin, text);
      } else {
        fail(text);
      }
      return;
    }
    case OnboardingFlow::joinExistingShop:
      if (mentions("pin must") || mentions("this pin")) {
        failOn(1, m_joinKeeperPin, text);
      } else if (mentions("person joining")) {
        failOn(1, m_joinKeeperName, text);
      } else if (mentions("setup code") || mentions("setup file") || mentions("link file") ||
                 mentions("setup text") || mentions("could not read") || mentions("utf-8")) {
        failOn(0, m_joinLink, onboarding::joinLinkRefusalText(text));
      } else {
        fail(text);
      }
      return;
    case OnboardingFlow::recoverExistingShop:
      // Tested before "email", so a sign-in refusal that names both goes to the password field.
      if (mentions("password")) {
        failOn(0, m_cloudPassword, text);
      } else if (mentions("email") || mentions("sign in with")) {
        failOn(0, m_cloudEmail, text);
      } else if (mentions("branch") && m_step > 0) {
        // On the sign-in step a refusal about branches (an account without
        // any) stays where the person is.
        failOn(1, m_branch, text);
      } else if (mentions("pin") && m_step == 2) {
        // The local PIN is asked for on the last step. A message about a PIN on an earlier step
        // stays on that step, without a field.
        failOn(2, m_localPin, text);
      } else {
        fail(text);
      }
      return;
    case OnboardingFlow::importSetupPack:
      if (mentions("pin must") || mentions("this pin")) {
        failOn(1, m_importKeeperPin, text);
      } else if (mentions("person joining")) {
        failOn(1, m_importKeeperName, text);
      } else if (mentions("local shop data") && !m_localDataConfirm->isHidden()) {
        // Only used while the check box is shown. When it is hidden the person could not answer
        // there, so the text goes on to the file or the paste box.
        failOn(0, m_localDataConfirm, text);
      } else if (!m_setupFilePath->text().trimmed().isEmpty()) {
        // A chosen file takes precedence over pasted text as the source to blame. The paste box is
        // the last resort, so in this flow each refusal ends up at some field.
        failOn(0, m_setupFilePath, text);
      } else {
        failOn(0, m_importLink, text);
      }
      return;
    case OnboardingFlow::restoreFromBackup:
      // The restore's refusals are about the file it was given.
      if (m_flow) {
        failOn(0, m_backupFile, text);
      } else {
        fail(text);
      }
      return;
  }
}

// ---- Moving between steps -----------------------------------------------------------

void FirstRunOnboardingScreen::chooseFlow(OnboardingFlow flow) {
  // A flow starts at its first step each time it is chosen, but its fields keep their earlier
  // text.
  m_flow = flow;
  m_step = 0;
  refresh();
}

// From the first step this returns to the choice of flows. An error is not cleared by going back,
// so its text stays readable on the way to the field it is about.
void FirstRunOnboardingScreen::back() {
  if (!m_flow) return;
  if (m_step == 0) {
    m_flow.reset();
  } else {
    --m_step;
  }
  refresh();
}

QCoro::Task<> FirstRunOnboardingScreen::nextOrDone() {
  // The old message goes before anything starts, so what is shown afterwards belongs to this run.
  clearError();
  if (!m_flow) co_return;
  // Nothing after these waits touches the screen, which may have been replaced by the time the
  // flow has finished.
  switch (*m_flow) {
    case OnboardingFlow::createNewShop:
      co_await createNewShop();
      break;
    case OnboardingFlow::joinExistingShop:
      co_await joinShop();
      break;
    case OnboardingFlow::recoverExistingShop:
      co_await recoverShop();
      break;
    case OnboardingFlow::importSetupPack:
      co_await importSetupFile();
      break;
    case OnboardingFlow::restoreFromBackup:
      co_await restoreBackup();
      break;
  }
}

// ---- Showing the state --------------------------------------------------------------

void FirstRunOnboardingScreen::refresh() {
  // Safe to call at any time and as often as needed, since it sets each widget from the current
  // state and not from what was shown before. Anything it shows has to be kept in a member or the
  // controller, or the next call overwrites it.
  const bool busy = m_controller.busy();
  m_flowLine->setText(flowLine(m_flow));
  m_cloudState->setText(m_controller.cloudProvisioningCustomerLabel());
  m_visibility->setText(m_controller.webMobileVisibilityLabel());
  createNewShopTile()->setReason(m_controller.createNewShopBlocker());

  m_choice->setVisible(!m_flow);
  m_flowPanel->setVisible(m_flow.has_value());
  const std::optional<QString> error = errorText();
  // errorText() leaves out finished runs, so this line carries refusals alone.
  m_choiceError->setVisible(!m_flow && error);
  m_choiceError->setText(error.value_or(QString()));
  // m_indicator is held as a more general type, but buildFlow() puts a StepIndicator there and
  // nothing else, which makes the cast valid. Without a flow the count of 3 is a filler, as the
  // panel is hidden.
  static_cast<onboarding::StepIndicator*>(m_indicator)
      ->setSteps(m_flow ? stepCount(*m_flow) : 3, m_step);
  const QString place = errorPlace();
  const bool completed = m_error && m_error->completed;
  // Starts from the screen's own palette and replaces the text colour, so a finished run reads as
  // neutral and a refusal as red in the same labels.
  QPalette tone = palette();
  tone.setColor(
      QPalette::WindowText,
      argb(completed ? StatusPalette::of(StatusTone::neutral).foreground : AppColors::dangerRed));
  for (int flow = 0; flow < kOnboardingFlowCount; ++flow) {
    for (int step = 0; step < 3; ++step) {
      SectionCard* card = m_stepCards[flow][step];
      if (card == nullptr) continue;
      const bool current = m_flow && static_cast<int>(*m_flow) == flow && step == m_step;
      card->setVisible(current);
      QWidget* view = m_stepErrors[flow][step];
      // Follows the card on show and not the error's own step. After a refusal about step 0 while
      // step 2 is open, the text appears under step 2 and the place line above it points back to
      // step 0.
      view->setVisible(current && m_error);
      auto* placeLabel = view->findChild<QLabel*>(QStringLiteral("onboardingErrorPlace"));
      placeLabel->setText(current ? place : QString());
      placeLabel->setVisible(current && !place.isEmpty());
      auto* textLabel = view->findChild<QLabel*>(QStringLiteral("onboardingError"));
      textLabel->setText(current && m_error ? m_error->text : QString());
      textLabel->setPalette(tone);
    }
  }
  if (m_flow) m_primary->setText(primaryLabel(*m_flow, m_step));
  // Holding the buttons back while the controller works keeps a second run from starting. This
  // covers the keyboard too, as advanceFrom() tests the primary button before it clicks.
  m_back->setEnabled(!busy);
  m_primary->setEnabled(!busy);
  m_pickFile->setEnabled(!busy);
  m_joinPickFile->setEnabled(!busy);
  m_backupPickFile->setEnabled(!busy);
  m_setupFileNote->setVisible(m_setupFilePath->text().isEmpty());
  // An empty optional is unequal to any value, so this test and the next are false on the choice
  // page.
  if (m_flow == OnboardingFlow::recoverExistingShop) fillBranchBox();
  // The confirmation is asked only of a device that holds shop data.
  if (m_flow == OnboardingFlow::importSetupPack) {
    m_localDataConfirm->setVisible(m_controller.hasActiveLocalDataBeforeImport());
  }

  // A new step or a new error on a short window: scroll so the step's
  // buttons and its red line are in view, not below the fold.
  const Shown shown{m_flow, m_step, m_error ? std::optional<QString>(m_error->text) : std::nullopt};
  // Focus moves when the flow or step changes, and not for a new error or a change in the
  // controller, which would pull the person out of the field they are typing in. failOn() moves it
  // for errors itself.
  if (shown.flow != m_shown.flow || shown.step != m_shown.step) focusForShownStep();
  // A refresh that leaves flow, step and message as they were ends here, so a page the person has
  // scrolled stays put. The scrolling is queued because the layouts have not yet taken in the
  // cards shown and hidden above.
  if (shown != m_shown) {
    m_shown = shown;
    m_keepActionsInView = true;
    QMetaObject::invokeMethod(this, &FirstRunOnboardingScreen::keepActionsInView,
                              Qt::QueuedConnection);
  }
}

// A focus request made while the screen was hidden has done nothing, so showing the screen asks
// again.
void FirstRunOnboardingScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  focusForShownStep();
}

void FirstRunOnboardingScreen::keepActionsInView() {
  // Asked again while the layouts settle and the scroll range grows, until
  // the person scrolls.
  if (!m_keepActionsInView) return;
  // The choice page has no step buttons, so it is scrolled just for the sake of its error line.
  if (!m_flow) {
    if (m_error) m_scroll->ensureWidgetVisible(m_choiceError, 0, 24);
    return;
  }
  // The 24 leaves some room above or below. The error comes second, so when the window is too
  // short for both, the error is the one left in view.
  m_scroll->ensureWidgetVisible(m_primary, 0, 24);
  if (m_error) m_scroll->ensureWidgetVisible(stepErrorLabel(), 0, 24);
}

}  // namespace velmorant
