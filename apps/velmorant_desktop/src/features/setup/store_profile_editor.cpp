/*
 * Fills a modal form once from the controller's store profile, checks what was typed and hands it
 * back through an asynchronous save. The button and Ctrl+S both enter startSave, which runs save
 * as a guarded task. That task validates, locks the form with setSaving, waits for the controller,
 * then accepts the dialog or unlocks it and puts the reason in the banner. These steps share
 * m_saving, which turns away a second save and keeps reject from closing the dialog meanwhile. The
 * dialog can be destroyed while the task waits, so a QPointer is checked before members are used
 * again.
 */
#include "features/setup/store_profile_editor.h"

#include "core_domain/email_address.h"
#include "core_domain/errors.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/dialog_card.h"
#include "features/common/guarded_action.h"
#include "features/common/settings_layout.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QTimer>

#include <cmath>

namespace velmorant {

// Turns a small arc in place of a button's icon while the button waits.
class ButtonSpinner : public QObject {
 public:
  // The button is the QObject parent, so the spinner is deleted with it and the plain pointer to
  // the button needs no check.
  explicit ButtonSpinner(QPushButton* button) : QObject(button), m_button(button) {
    // Steps of 30 degrees every 80 ms make 12 steps to a turn, so the arc comes round in 960 ms.
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
      m_angle = (m_angle + 30) % 360;
      paint();
    });
  }

  // Keeps the present icon for stop() to put back. A second start() without a stop() would keep a
  // spinner frame as that icon; save() prevents this by returning early while m_saving is set.
  void start() {
    m_saved = m_button->icon();
    m_angle = 0;
    paint();
    m_timer.start();
  }
  // Before the first start() the kept icon is empty and would wipe the button's own, which is why
  // setSaving asks isSpinning() first.
  void stop() {
    m_timer.stop();
    m_button->setIcon(m_saved);
  }
  bool isSpinning() const { return m_timer.isActive(); }

 private:
  void paint() {
    const int size = 18;
    // The pixmap is sized in device pixels and then told its ratio, so the drawing below stays in
    // logical units and sharp on scaled screens. At a ratio of 1.5 the 18 unit frame is 27 pixels
    // square.
    const qreal ratio = m_button->devicePixelRatioF();
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(argb(0x61111C15), 2.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // drawArc counts in sixteenths of a degree, anticlockwise when positive. The negated start
    // makes the arc run clockwise, and a span of 270 degrees leaves a quarter of the ring open.
    // The inset of 2 leaves room for the outer half of the 2.2 wide pen.
    painter.drawArc(QRectF(2, 2, size - 4, size - 4), -m_angle * 16, 270 * 16);
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    m_button->setIcon(QIcon(pixmap));
  }

  QPushButton* m_button;
  QTimer m_timer;
  QIcon m_saved;
  int m_angle = 0;
};

namespace {

// saveErrorText looks for exactly this text, so it has to stay the same as the words the
// controller's status message carries, trailing space included.
const QString kFailurePrefix = QStringLiteral("Store profile save failed: ");
const QString kBusyReason =
    QStringLiteral("Another task is still running. Try again when it finishes.");
const QString kNameRequired = QStringLiteral("Business name is required.");
const QString kInvalidEmail = QStringLiteral("Enter a valid email address.");

// The limit is set before the constructor puts the stored text in, so a stored value longer than
// the field allows is cut as well.
AppTextField* profileField(const QString& label, int limit, const QString& objectName,
                           const QString& hint = {}) {
  auto* input = new AppTextField;
  input->setLabel(label);
  input->setAccessibleName(label);
  input->setMaxLength(limit);
  input->setObjectName(objectName);
  if (!hint.isEmpty()) input->setHint(hint);
  return input;
}

// The line starts hidden, which nameError(), emailError() and validate() read as "no error". The
// ignored horizontal policy keeps a long message from widening the dialog, and height for width
// gives it a second line instead.
ElidedLabel* errorLine(const QString& objectName) {
  auto* label = new ElidedLabel(
      QString(), AppTypography::style(TypeRole::bodySmall).withColor(AppColors::dangerRed));
  label->setObjectName(objectName);
  label->setMaxLines(2);
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  label->setSizePolicy(policy);
  label->hide();
  return label;
}

// A field with its error line under it.
QWidget* withError(QWidget* input, ElidedLabel* error) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(input);
  column->addWidget(error);
  return box;
}

// An empty text clears the message, hides the line and removes the field's error mark together, so
// the three never disagree.
void showError(ElidedLabel* line, AppTextField* input, const QString& text) {
  line->setText(text);
  line->setVisible(!text.isEmpty());
  input->setError(!text.isEmpty());
}

}  // namespace

QString StoreProfileEditor::saveErrorText(const QString& statusMessage) {
  QString text = statusMessage;
  // The prefix is looked for anywhere in the message and its first occurrence taken out, so words
  // in front of it stay. "Store profile save failed: Disk full" becomes "Disk full", and a message
  // without the prefix goes on unchanged.
  const qsizetype prefix = text.indexOf(kFailurePrefix);
  if (prefix >= 0) text.remove(prefix, kFailurePrefix.size());
  return withoutErrorKind(text.trimmed()).trimmed();
}

StoreProfileEditor::StoreProfileEditor(VelmorantController& controller, QWidget* parent)
    : QDialog(parent), m_controller(controller) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  setWindowTitle(QStringLiteral("Edit business profile"));
  setModal(true);
  setWindowModality(Qt::WindowModal);

  // Read once to fill the fields. The form does not listen to the controller, so a profile that
  // changes while the dialog is open does not overwrite what is being typed.
  const StoreProfile& profile = controller.storeProfile();
  m_name = profileField(QStringLiteral("Business name"), 120, QStringLiteral("profileName"));
  m_phone = profileField(QStringLiteral("Phone"), 40, QStringLiteral("profilePhone"));
  m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  m_email = profileField(QStringLiteral("Owner/admin email"), 120, QStringLiteral("profileEmail"));
  m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  m_address =
      profileField(QStringLiteral("Business address"), 180, QStringLiteral("profileAddress"));
  m_mobileMoney =
      profileField(QStringLiteral("Mobile money number"), 40, QStringLiteral("profileMobileMoney"));
  m_mobileMoney->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  m_taxLabel =
      profileField(QStringLiteral("Tax/VAT display label"), 60, QStringLiteral("profileTaxLabel"),
                   QStringLiteral("VAT, GST, NHIL, Tax"));
  m_taxNumber =
      profileField(QStringLiteral("Tax registration number"), 80,
                   QStringLiteral("profileTaxNumber"), QStringLiteral("TIN / VAT / GST number"));
  // setSaving locks and unlocks the single-line fields through this list; a new field has to be
  // added here or it stays editable during a save.
  m_lineFields = {m_name, m_phone, m_email, m_address, m_mobileMoney, m_taxLabel, m_taxNumber};
  m_name->setText(profile.name);
  m_phone->setText(profile.phone.value_or(QString()));
  m_email->setText(profile.email.value_or(QString()));
  m_address->setText(profile.address.value_or(QString()));
  m_mobileMoney->setText(profile.mobileMoneyNumber.value_or(QString()));
  m_taxLabel->setText(profile.taxDisplayName.value_or(QString()));
  m_taxNumber->setText(profile.taxRegistrationNumber.value_or(QString()));

  m_footer = new QPlainTextEdit;
  m_footer->setObjectName(QStringLiteral("profileFooter"));
  m_footer->setAccessibleName(QStringLiteral("Receipt footer"));
  m_footer->setStyleSheet(multiLineFieldStyle());
  m_footer->setTabChangesFocus(true);
  // QPlainTextEdit has no length limit of its own, so the stored footer is cut here and later
  // input by limitFooter.
  m_footer->setPlainText(profile.receiptFooter.value_or(QString()).left(kFooterLimit));
  const int lineStep = QFontMetrics(m_footer->font()).lineSpacing();
  // Two lines high: a line spacing of 16 and a frame of 1 give 32 + 2 + 20 = 54.
  m_footer->setFixedHeight(2 * lineStep + 2 * m_footer->frameWidth() + 20);
  // Taken before textChanged is connected, so limitFooter has a text within the limit to return to
  // from the first change on.
  m_footerBefore = m_footer->toPlainText();
  connect(m_footer, &QPlainTextEdit::textChanged, this, &StoreProfileEditor::limitFooter);

  m_nameError = errorLine(QStringLiteral("profileNameError"));
  m_emailError = errorLine(QStringLiteral("profileEmailError"));
  // The form checks a field once the user has changed it, and all at a save.
  connect(m_name, &QLineEdit::textEdited, this, &StoreProfileEditor::validateName);
  // textEdited reports the user's changes and not setText, so filling the form never raises an
  // error.
  connect(m_email, &QLineEdit::textEdited, this, &StoreProfileEditor::validateEmail);

  m_banner = new SyncBanner({.title = QStringLiteral("Business profile was not saved"),
                             .message = {},
                             .tone = StatusTone::danger,
                             .icon = QStringLiteral("error")});
  m_banner->setObjectName(QStringLiteral("profileSaveErrorBanner"));
  m_banner->hide();

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 4, 4, 4);
  column->setSpacing(12);
  column->addWidget(m_banner);
  column->addWidget(withError(m_name, m_nameError));
  column->addWidget(makeDialogFieldPair(m_phone, withError(m_email, m_emailError)));
  column->addWidget(m_address);
  column->addWidget(m_mobileMoney);
  column->addWidget(makeDialogFieldPair(m_taxLabel, m_taxNumber));
  auto* footerCaption =
      new ElidedLabel(QStringLiteral("Receipt footer"),
                      AppTypography::style(TypeRole::labelMedium).withColor(AppColors::mutedText));
  auto* footerBox = new QWidget;
  auto* footerColumn = new QVBoxLayout(footerBox);
  footerColumn->setContentsMargins(0, 0, 0, 0);
  footerColumn->setSpacing(4);
  footerColumn->addWidget(footerCaption);
  footerColumn->addWidget(m_footer);
  column->addWidget(footerBox);
  column->addStretch(1);

  CompactDialogLimits limits;
  // The dialog's card is at most 560 wide; 19 of it on each side frame the body.
  limits.maxWidth = 560 - 2 * 19;
  limits.minHeight = 320;
  limits.maxHeight = 560;
  limits.verticalReserve = 220;
  // The body follows the window it opens over, and the dialog the body.
  m_content = new AppCompactDialogContent(body, limits);

  m_cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"), {}, this);
  m_cancel->setObjectName(QStringLiteral("profileCancel"));
  m_save = makeButton(ButtonVariant::filled, QStringLiteral("Save profile"), QStringLiteral("save"),
                      this);
  m_save->setObjectName(QStringLiteral("profileSave"));
  m_save->setToolTip(QStringLiteral("Save profile (Ctrl+S)"));
  // Enter belongs to the fields (DialogEnterKeys): it moves on, and the
  // receipt footer, last, keeps its own for a new line.
  for (QPushButton* button : {m_cancel, m_save}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  m_spinner = new ButtonSpinner(m_save);
  layOutDialogCard(this, QStringLiteral("Edit business profile"), {}, QStringLiteral("storefront"),
                   m_content, {m_cancel, m_save});

  // The widgets are laid out in the dialog by now, as setTabOrder links only widgets of one
  // window. Each is linked to the one before it, so a new field belongs at its visual place in
  // this list.
  QWidget* order[] = {m_name,     m_phone,     m_email,  m_address, m_mobileMoney,
                      m_taxLabel, m_taxNumber, m_footer, m_cancel,  m_save};
  for (std::size_t index = 1; index < std::size(order); ++index) {
    QWidget::setTabOrder(order[index - 1], order[index]);
  }
  connect(m_cancel, &QPushButton::clicked, this, &StoreProfileEditor::reject);
  connect(m_save, &QPushButton::clicked, this, &StoreProfileEditor::startSave);
  // Disabling the save button does not disable this shortcut; during a save it is startSave's own
  // check that turns Ctrl+S away.
  auto* saveKeys = new QShortcut(QKeySequence::Save, this);
  connect(saveKeys, &QShortcut::activated, this, &StoreProfileEditor::startSave);
  m_name->setFocus();
}

StoreProfileEditor::~StoreProfileEditor() = default;

// isHidden() looks at the line's own state. isVisible() would be false for any line while the
// dialog is not on screen, and an error would be missed.
QString StoreProfileEditor::nameError() const {
  return m_nameError->isHidden() ? QString() : m_nameError->text();
}

QString StoreProfileEditor::emailError() const {
  return m_emailError->isHidden() ? QString() : m_emailError->text();
}

void StoreProfileEditor::limitFooter() {
  const QString text = m_footer->toPlainText();
  if (text.size() <= kFooterLimit) {
    m_footerBefore = text;
    return;
  }
  // What was typed or pasted beyond the limit is cut where it went in.
  QTextCursor cursor = m_footer->textCursor();
  // Suppose 178 characters are in and 5 are pasted at position 50. The text is 183 long, the
  // excess 3 and the cursor at 55, so 52 to 55 is removed and the first two pasted characters
  // stay.
  const int excess = static_cast<int>(text.size() - kFooterLimit);
  const int end = cursor.position();
  const int start = std::max(0, end - excess);
  // Without this the corrections below would emit textChanged and call this slot again from within
  // itself.
  const QSignalBlocker quiet(m_footer);
  if (end - start == excess) {
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_footer->setTextCursor(cursor);
  } else {
    // Reached when fewer characters stand before the cursor than must go, as after a text set from
    // code, which leaves the cursor at 0. The cut can't be placed then, so the last text within
    // the limit returns with the cursor at its end.
    m_footer->setPlainText(m_footerBefore);
    cursor = m_footer->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_footer->setTextCursor(cursor);
  }
  m_footerBefore = m_footer->toPlainText();
}

void StoreProfileEditor::validateName() {
  // Trimmed for the check, so a name made of spaces counts as missing.
  showError(m_nameError, m_name, m_name->text().trimmed().isEmpty() ? kNameRequired : QString());
}

void StoreProfileEditor::validateEmail() {
  // The e-mail is optional: blank or only spaces passes, and the form of the address is checked on
  // the trimmed text.
  const QString email = m_email->text().trimmed();
  showError(m_emailError, m_email,
            !email.isEmpty() && !isWellFormedEmailAddress(email) ? kInvalidEmail : QString());
}

bool StoreProfileEditor::validate() {
  // Both checks run before either result is used, so both messages can show at once. The focus
  // then goes to the first field that failed.
  validateName();
  validateEmail();
  if (!m_nameError->isHidden()) {
    m_name->setFocus();
    return false;
  }
  if (!m_emailError->isHidden()) {
    m_email->setFocus();
    return false;
  }
  return true;
}

// Called in pairs by save(): true before the wait, false after it. The flag also guards startSave
// and reject, so it changes along with the controls.
void StoreProfileEditor::setSaving(bool saving) {
  m_saving = saving;
  for (AppTextField* input : std::as_const(m_lineFields)) input->setEnabled(!saving);
  m_footer->setEnabled(!saving);
  m_cancel->setEnabled(!saving);
  m_save->setEnabled(!saving);
  m_save->setText(saving ? QStringLiteral("Saving...") : QStringLiteral("Save profile"));
  if (saving) {
    m_spinner->start();
  } else if (m_spinner->isSpinning()) {
    m_spinner->stop();
  }
}

void StoreProfileEditor::setSaveError(std::optional<QString> error) {
  m_saveError = std::move(error);
  if (m_saveError) {
    // Only the message is replaced; title, tone and icon come from the banner's present options.
    // Clearing the error just hides the banner.
    SyncBannerOptions options = m_banner->options();
    options.message = *m_saveError;
    m_banner->setOptions(options);
  }
  m_banner->setVisible(m_saveError.has_value());
}

void StoreProfileEditor::reject() {
  // QDialog also sends Escape and the window's close button through reject(), so this one check
  // holds the dialog open for all of them.
  if (m_saving) return;
  QDialog::reject();
}

void StoreProfileEditor::startSave() {
  if (m_saving) return;
  // The task may begin after the dialog is gone, so it holds a guarded pointer instead of this.
  QPointer<StoreProfileEditor> self(this);
  std::function<QCoro::Task<>()> action = [self]() -> QCoro::Task<> {
    if (self) co_await self->save();
  };
  startGuardedAction(this, std::move(action), QStringLiteral("Store profile save"));
}

QCoro::Task<> StoreProfileEditor::save() {
  if (m_saving || !validate()) co_return;
  setSaving(true);
  setSaveError(std::nullopt);
  // Taken before the wait, so the save works on its own copy. The texts go as typed; validate()
  // trims only for its checks.
  StoreProfileInput input{.name = m_name->text(),
                          .phone = m_phone->text(),
                          .email = m_email->text(),
                          .address = m_address->text(),
                          .mobileMoneyNumber = m_mobileMoney->text(),
                          .receiptFooter = m_footer->toPlainText(),
                          .taxDisplayName = m_taxLabel->text(),
                          .taxRegistrationNumber = m_taxNumber->text()};
  // Refused at once while another task runs: the status is that task's.
  const bool refusedWhileBusy = m_controller.busy();
  // The dialog can be deleted during the wait below, and then no member may be read or written
  // afterwards.
  QPointer<StoreProfileEditor> self(this);
  VelmorantController& controller = m_controller;
  const bool saved = co_await controller.saveStoreProfile(std::move(input));
  if (!self) co_return;
  // Unlocked before the outcome is looked at, so after a refusal the fields can be edited and
  // saved again.
  setSaving(false);
  if (saved) {
    accept();
    co_return;
  }
  setSaveError(refusedWhileBusy ? kBusyReason : saveErrorText(controller.statusMessage()));
}

StoreProfileEditor* editStoreProfile(QWidget* page, VelmorantController& controller) {
  auto* editor = new StoreProfileEditor(controller, page != nullptr ? page->window() : nullptr);
  // The dialog deletes itself once closed, so the returned pointer is good only while it is open;
  // a caller that keeps it needs a QPointer.
  editor->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<QWidget> shownPage(page);
  QObject::connect(editor, &QDialog::finished, page, [shownPage](int result) {
    // The message needs both an accepted save and a page that still exists and is showing; after a
    // change of page it is left out.
    if (result != QDialog::Accepted || !shownPage || !shownPage->isVisible()) return;
    MessageBar* bar = MessageBar::of(shownPage);
    bar->dismiss();
    bar->show(QStringLiteral("Business profile saved."), MessageBar::kDefaultDurationMs,
              StatusTone::success);
  });
  editor->open();
  return editor;
}

}  // namespace velmorant
