// The printer choice of the Windows print bridge: Windows' own print dialog,
// shown by a PowerShell script that writes the chosen printer's name.

#include "features/sales/windows_receipt_print_dialog.h"

#include "core_domain/errors.h"
#include "hardware/process_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <chrono>
#include <mutex>

// The library is static: its resource collection is registered by name
// before its first use, from outside any namespace.
static void registerSelectPrinterScript() { Q_INIT_RESOURCE(select_printer); }

namespace velmorant {
namespace {

const QString kScriptName = QStringLiteral("velmorant_receipt_select_printer.ps1");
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

// Replaces whatever the file held, and is on disk before the script starts.
void writePrinterListScript(const QString& path, const QByteArray& script) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size() || !file.commit()) {
    throw PlainError(QStringLiteral("Could not write the printer selection script ") +
                     QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString());
  }
}

QStringList scriptArguments(const QString& scriptPath) {
  return {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"),
          QStringLiteral("Bypass"),     QStringLiteral("-STA"),
          QStringLiteral("-File"),      QDir::toNativeSeparators(scriptPath),
          QString::number(QCoreApplication::applicationPid())};
}

}  // namespace

QCoro::Task<std::optional<QString>> WindowsReceiptPrintDialog::selectPrinterName(
    ProcessRunner& runner, QString temporaryFolder) {
  const QString folder = archiveFolder(temporaryFolder);
  if (!QDir().mkpath(folder)) {
    throw PlainError(QStringLiteral("Could not create the folder ") +
                     QDir::toNativeSeparators(folder) + QLatin1Char('.'));
  }
  const QString scriptPath = QDir(folder).filePath(kScriptName);
  writePrinterListScript(scriptPath, selectPrinterScript());

  // The user takes as long as they like in the dialog: no time limit.
  const QStringList arguments = scriptArguments(scriptPath);
  const ProcessResult result = co_await runner.runAsync(QStringLiteral("powershell.exe"), arguments,
                                                        std::chrono::milliseconds(-1));
  if (!result.started) throw PlainError(result.errorMessage);
  if (result.timedOut || result.exitCode != 0) co_return std::nullopt;
  const QString last = result.standardOutput.trimmed().split(QLatin1Char('\n')).last().trimmed();
  if (last.isEmpty()) co_return std::nullopt;
  co_return last;
}

}  // namespace velmorant
