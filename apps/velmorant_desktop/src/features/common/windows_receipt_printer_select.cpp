// The printer choice of the Windows print bridge: Windows' own print dialog,
// shown by a PowerShell script that writes the chosen printer's name.

#include "features/common/windows_receipt_print_dialog.h"

#include "core_domain/errors.h"
#include "core_domain/security/owner_only_files.h"
#include "hardware/process_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <chrono>
#include <memory>
#include <mutex>

// The library is static: its resource collection is registered by name
// before its first use, from outside any namespace.
static void registerSelectPrinterScript() { Q_INIT_RESOURCE(select_printer); }

namespace velmorant {
namespace {

// The script's name for one run: "XXXXXX" becomes random characters.
const QString kSelectScriptPattern = QStringLiteral("velmorant_receipt_select_printer_XXXXXX.ps1");
const QString kPrinterListScriptResource =
    QStringLiteral(":/velmorant/scripts/velmorant_receipt_select_printer.ps1");

QByteArray selectPrinterScript() {
  static std::once_flag registered;
  std::call_once(registered, [] { registerSelectPrinterScript(); });
  QFile resource(kPrinterListScriptResource);
  if (!resource.open(QIODevice::ReadOnly)) {
    throw PlainError(QStringLiteral("The printer selection script is missing from this build."));
  }
  return resource.readAll();
}

// The folder of one run of the script: made afresh under a random name in
// the receipts folder, open to its owner only, removed with the script.
const QString kSelectRunFolderPattern = QStringLiteral("velmorant_run_XXXXXX");

// The script, written afresh under a name of its own in `folder` (never
// over a file already there), readable by its owner only and on disk before
// it starts; removed when the returned file goes.
std::unique_ptr<QTemporaryFile> writePrinterListScript(const QString& folder,
                                                       const QByteArray& script) {
  auto file = std::make_unique<QTemporaryFile>(QDir(folder).filePath(kSelectScriptPattern));
  if (!file->open() || file->write(script) != script.size() || !file->flush()) {
    throw PlainError(QStringLiteral("Could not write the printer selection script in ") +
                     QDir::toNativeSeparators(folder) + QStringLiteral(": ") + file->errorString());
  }
  file->close();
  return file;
}

QStringList scriptArguments(const QString& scriptPath) {
  return {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"),
          QStringLiteral("Bypass"),     QStringLiteral("-STA"),
          QStringLiteral("-File"),      QDir::toNativeSeparators(scriptPath),
          QString::number(QCoreApplication::applicationPid())};
}

}  // namespace

QCoro::Task<std::optional<QString>> WindowsReceiptPrintDialog::selectPrinterName(
    ProcessRunner& runner, QString receiptsFolder) {
  if (const std::optional<FolderFailure> failure =
          makeTrustedOwnerOnlyFolder({QStringLiteral("The receipts folder"), receiptsFolder, {}})) {
    throw PlainError(failure->sentence);
  }
  const QByteArray scriptBytes = selectPrinterScript();
  auto runFolder = std::make_unique<QTemporaryDir>(
      QDir(receiptsFolder).filePath(kSelectRunFolderPattern));
  if (!runFolder->isValid()) {
    throw PlainError(QStringLiteral("A private folder for the script could not be made in ") +
                     QDir::toNativeSeparators(receiptsFolder) + QStringLiteral(": ") +
                     runFolder->errorString());
  }
  std::unique_ptr<QTemporaryFile> script = writePrinterListScript(runFolder->path(), scriptBytes);

  // The user takes as long as they like in the dialog: no time limit.
  const QStringList arguments = scriptArguments(script->fileName());
  const ProcessResult result = co_await runner.runAsync(QStringLiteral("powershell.exe"), arguments,
                                                        std::chrono::milliseconds(-1));
  script.reset();
  runFolder.reset();
  if (!result.started) throw PlainError(result.errorMessage);
  if (result.timedOut || result.exitCode != 0) co_return std::nullopt;
  const QString last = result.standardOutput.trimmed().split(QLatin1Char('\n')).last().trimmed();
  if (last.isEmpty()) co_return std::nullopt;
  co_return last;
}

}  // namespace velmorant
