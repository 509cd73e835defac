/*
 * Builds a form that only collects text and reports how it was closed; it neither reads nor checks
 * the backup. The constructor does all the work: it stacks caption, editor and note in a body,
 * wraps that body in size limits, and hands it with the two buttons to the shared dialog card.
 * Import and Ctrl+Enter both end in accept(), Cancel in reject(). The caller then takes the text
 * from pastedText() and has to deal with empty or unreadable input itself.
 */
#include "features/setup/system_settings_restore_dialog.h"

#include "features/common/dialog_card.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/settings_layout.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

namespace velmorant {
namespace {

constexpr int kFewestLines = 6;
constexpr int kMostLines = 10;

}  // namespace

SystemSettingsRestoreDialog::SystemSettingsRestoreDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  setWindowTitle(QStringLiteral("Restore shop settings"));
  setModal(true);
  // setModal alone would block the whole application; this narrows the block to the window the
  // dialog opens over.
  setWindowModality(Qt::WindowModal);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* caption = new ElidedLabel(
      QStringLiteral("Paste settings backup"),
      AppTypography::style(TypeRole::labelMedium).withColor(AppColors::mutedText), body);
  column->addWidget(caption);
  m_text = new QPlainTextEdit(body);
  m_text->setObjectName(QStringLiteral("settingsRestoreText"));
  m_text->setAccessibleName(QStringLiteral("Paste settings backup"));
  m_text->setPlaceholderText(QStringLiteral("Paste settings backup"));
  // Tab moves on to the buttons instead of typing a tab character, so the keyboard can leave the
  // field.
  m_text->setTabChangesFocus(true);
  m_text->setStyleSheet(multiLineFieldStyle());
  m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QFont mono = AppTypography::font(TypeRole::bodySmall);
  m_text->setFont(mono);
  const int lineStep = QFontMetrics(mono).lineSpacing();
  // Room for the border on both sides plus 20 pixels. With a line step of 16 and a frame width of
  // 1 this is 22, so the field may be 6 * 16 + 22 = 118 to 10 * 16 + 22 = 182 high.
  const int frame = 2 * m_text->frameWidth() + 20;
  m_text->setMinimumHeight(kFewestLines * lineStep + frame);
  m_text->setMaximumHeight(kMostLines * lineStep + frame);
  column->addWidget(m_text);
  // Not to be taken for the shop's backup: where that one goes instead.
  m_note = new ElidedLabel(
      QStringLiteral("This restores the app settings only, from the text \"Copy settings\" "
                     "gave. A whole shop is restored from its backup file with \"Restore from "
                     "backup\u2026\" on the Backup / Sync page (or \"Restore from backup\" in "
                     "the set-up of a new computer)."),
      AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), body);
  m_note->setObjectName(QStringLiteral("settingsRestoreNote"));
  m_note->setMaxLines(0);
  column->addWidget(m_note);

  CompactDialogLimits limits;
  limits.maxWidth = 520;
  limits.minHeight = 280;
  limits.maxHeight = 460;
  limits.verticalReserve = 220;
  // The body follows the window it opens over, and the dialog the body.
  m_content = new AppCompactDialogContent(body, limits);

  m_cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"), {}, this);
  m_cancel->setObjectName(QStringLiteral("settingsRestoreCancel"));
  m_import =
      makeButton(ButtonVariant::filled, QStringLiteral("Import"), QStringLiteral("upload"), this);
  m_import->setObjectName(QStringLiteral("settingsRestoreImport"));
  layOutDialogCard(this, QStringLiteral("Restore shop settings"), {}, QStringLiteral("settings"),
                   m_content, {m_cancel, m_import});

  m_import->setDefault(true);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_import, &QPushButton::clicked, this, &QDialog::accept);
  // Plain Enter in a multi-line field starts a new line and never reaches the default button, so
  // Ctrl+Enter is bound separately. Qt tells the main key (Return) from the keypad key (Enter),
  // hence two shortcuts.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, &QDialog::accept);
  }
  m_text->setFocus();
}

// The text as pasted, not trimmed. It can still be read after the dialog has closed, as long as
// the dialog object exists.
QString SystemSettingsRestoreDialog::pastedText() const { return m_text->toPlainText(); }

}  // namespace velmorant
