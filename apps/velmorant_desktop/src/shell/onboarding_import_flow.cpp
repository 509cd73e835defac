// The set-up's import of a shop link file (or its pasted text).

#include "shell/first_run_onboarding_screen.h"

#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/file_prompts.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>

namespace velmorant {

namespace {

// The link the import's fields give: a chosen file wins over pasted text.
VelmorantController::ShopLink linkInImportFields(const QString& path, const QString& pasted) {
  if (!path.isEmpty()) return {.text = {}, .filePath = path};
  return {.text = pasted, .filePath = std::nullopt};
}

}  // namespace

QWidget* FirstRunOnboardingScreen::importStep() {
  auto* box = new QWidget;
  QVBoxLayout* column = onboarding::stepColumn(box);
  column->addWidget(
      onboarding::lead(QStringLiteral("Choose a setup file or paste the QR code text.")));
  auto* setupNote = onboarding::note(QStringLiteral("No file selected yet"), nullptr);
  m_setupFileNote = setupNote;
  column->addWidget(onboarding::withNote(m_setupFilePath, setupNote));
  // The paste field: its label above it, its note under it.
  auto* paste = new QWidget;
  QVBoxLayout* pasteColumn = onboarding::stepColumn(paste, 4);
  auto* caption = new ElidedLabel(
      m_importLink->accessibleName(),
      AppTypography::style(TypeRole::labelMedium).withColor(AppColors::mutedText), paste);
  caption->setMaxLines(0);
  pasteColumn->addWidget(caption);
  pasteColumn->addWidget(m_importLink);
  pasteColumn->addWidget(
      onboarding::note(QStringLiteral("Optional if a setup file path is selected."), paste));
  column->addWidget(paste);
  // The confirmation stands 8 below the computer name, as a dense row.
  auto* device = new QWidget;
  QVBoxLayout* deviceColumn = onboarding::stepColumn(device, 8);
  deviceColumn->addWidget(onboarding::withNote(
      m_importTerminal,
      onboarding::note(QStringLiteral("Example: Counter 2 or branch backup computer"), nullptr)));
  deviceColumn->addWidget(m_localDataConfirm);
  column->addWidget(device);
  // Ctrl+O chooses the file from anywhere in the step.
  auto* pick = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), box);
  pick->setContext(Qt::WidgetWithChildrenShortcut);
  connect(pick, &QShortcut::activated, this, [this] {
    if (m_pickFile->isEnabled()) m_pickFile->click();
  });
  return box;
}

QCoro::Task<> FirstRunOnboardingScreen::importSetupFile() {
  const QString terminal = m_importTerminal->text().trimmed();
  const QString deviceLabel =
      terminal.isEmpty() ? QStringLiteral("Linked cashier device") : terminal;
  const QString path = m_setupFilePath->text().trimmed();
  const QString pasted = m_importLink->toPlainText().trimmed();
  if (path.isEmpty() && pasted.isEmpty()) {
    failOn(0, m_importLink,
           QStringLiteral("Choose a setup file or paste a setup code, setup file content, or QR "
                          "payload."));
    co_return;
  }
  if (m_controller.hasActiveLocalDataBeforeImport() && !m_localDataConfirm->isChecked()) {
    m_localDataConfirm->show();
    failOn(0, m_localDataConfirm, m_localDataConfirm->text());
    co_return;
  }
  QWidget* linkField = path.isEmpty() ? static_cast<QWidget*>(m_importLink) : m_setupFilePath;
  if (m_step == 0) {
    if (!checkedShopLink(linkInImportFields(path, m_importLink->toPlainText()),
                         m_localDataConfirm->isChecked(), linkField)) {
      co_return;
    }
    m_step = 1;
    refresh();
    co_return;
  }
  std::optional<VelmorantController::JoiningKeeperInput> keeper =
      checkedKeeper(m_importKeeperName, m_importKeeperPin, m_importKeeperPinConfirmation);
  if (!keeper) co_return;
  // A link changed since the first step is checked again, as given now.
  if (!m_checkedLink && !checkedShopLink(linkInImportFields(path, m_importLink->toPlainText()),
                                         m_localDataConfirm->isChecked(), linkField)) {
    co_return;
  }
  const bool confirmed = m_localDataConfirm->isChecked();
  QPointer<FirstRunOnboardingScreen> self(this);
  // What the first step read and checked (the chosen file's text, or the
  // pasted text): the import reads nothing again.
  const VelmorantController::ReadShopLink link = *m_checkedLink;
  const bool joined = co_await m_controller.importDeviceSetupPackFile(confirmed, deviceLabel, link,
                                                                      std::move(keeper));
  if (self) self->handOverEnded(joined);
}

QCoro::Task<std::optional<QString>> FirstRunOnboardingScreen::askForSetupFile() {
  FilePromptRequest request;
  request.title = QStringLiteral("Choose setup file");
  request.extensions = QStringList{QStringLiteral("json")};
  co_return co_await FilePrompts::current().openPath(this, std::move(request));
}

QCoro::Task<> FirstRunOnboardingScreen::pickSetupPackFile() {
  QPointer<FirstRunOnboardingScreen> self(this);
  const std::optional<QString> chosen = co_await askForSetupFile();
  if (!self || !chosen || chosen->trimmed().isEmpty()) co_return;
  m_setupFilePath->setText(*chosen);
  // Pasted text is never replaced; a file too large to show, or not UTF-8
  // throughout, leaves the field empty (the import reads the file itself).
  if (m_importLink->toPlainText().trimmed().isEmpty()) {
    // The same reader as the import's: a file it refuses shows nothing.
    std::optional<QString> text;
    try {
      text = readSetupFileText(*chosen);
    } catch (const std::exception&) {
    }
    if (text) {
      m_importLink->setPlainText(*text);
    } else {
      m_importLink->clear();
    }
  }
  clearError();
}

}  // namespace velmorant
