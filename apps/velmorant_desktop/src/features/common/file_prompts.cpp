/*
 * Asks for file paths and writes files. Callers reach the prompts through `current`, which gives
 * the standing override or one shared Qt set. Saving and opening share one coroutine that sets up
 * a dialog, suspends until it finishes and then reads the path.
 */
#include "features/common/file_prompts.h"

#include "core_domain/errors.h"
#include "core_domain/whole_file.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace velmorant {

// Returned by reference, so that `Override` can write the pointer as well as read it.
FilePrompts*& FilePrompts::overrideSlot() {
  static FilePrompts* slot = nullptr;
  return slot;
}

FilePrompts& FilePrompts::current() {
  if (FilePrompts* prompts = overrideSlot()) return *prompts;
  static QtFilePrompts qtPrompts;
  return qtPrompts;
}

// Keeps the earlier override, so they can nest; they must end in reverse order, and `prompts` must
// outlive this object.
FilePrompts::Override::Override(FilePrompts& prompts) : m_previous(overrideSlot()) {
  overrideSlot() = &prompts;
}

FilePrompts::Override::~Override() { overrideSlot() = m_previous; }

// Only a single extension is named in the label: {"png", "jpg"} gives "Files (*.png *.jpg)".
QString QtFilePrompts::nameFilter(const QStringList& extensions) {
  if (extensions.isEmpty()) return QStringLiteral("All files (*)");
  QStringList patterns;
  for (const QString& extension : extensions) patterns << QStringLiteral("*.") + extension;
  const QString label = extensions.size() == 1 ? extensions.front().toUpper() + QStringLiteral(" files")
                                               : QStringLiteral("Files");
  return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

namespace {

// The request is taken by value, because a reference could dangle while the coroutine is
// suspended.
QCoro::Task<std::optional<QString>> runDialog(QWidget* parent, FilePromptRequest request,
                                              QFileDialog::AcceptMode mode) {
  QPointer<QFileDialog> dialog = new QFileDialog(parent, request.title);
  // The dialog has to outlive its closing, since the selected files are read from it afterwards.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->setAcceptMode(mode);
  dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                      : QFileDialog::ExistingFile);
  dialog->setNameFilter(QtFilePrompts::nameFilter(request.extensions));
  if (mode == QFileDialog::AcceptSave && !request.extensions.isEmpty()) {
    // Added when the user types a name without an extension.
    dialog->setDefaultSuffix(request.extensions.front());
  }
  if (!request.startFolder.isEmpty() && QFileInfo(request.startFolder).isDir()) {
    dialog->setDirectory(request.startFolder);
  }
  if (!request.suggestedName.isEmpty()) dialog->selectFile(request.suggestedName);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  // The dialog may be destroyed along with its parent during the wait; the QPointer is then null
  // and must not be used.
  if (!dialog) co_return std::nullopt;
  std::optional<QString> path;
  const QStringList chosen = dialog->selectedFiles();
  // A cancelled dialog can still hold a selection, such as the suggested name, so the result
  // counts too.
  if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.front().trimmed().isEmpty()) {
    path = chosen.front();
  }
  // Deleted later from the event loop, as the dialog may still be busy with its own signal.
  dialog->deleteLater();
  co_return path;
}

}  // namespace

QCoro::Task<std::optional<QString>> QtFilePrompts::savePath(QWidget* parent,
                                                            FilePromptRequest request) {
  co_return co_await runDialog(parent, std::move(request), QFileDialog::AcceptSave);
}

QCoro::Task<std::optional<QString>> QtFilePrompts::openPath(QWidget* parent,
                                                            FilePromptRequest request) {
  co_return co_await runDialog(parent, std::move(request), QFileDialog::AcceptOpen);
}

void writeWhole(const QString& path, const QByteArray& bytes) {
  if (const std::optional<QString> failure = saveWholeFile(path, bytes)) throw PlainError(*failure);
}

}  // namespace velmorant
