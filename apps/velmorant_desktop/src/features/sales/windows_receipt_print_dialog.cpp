#include "features/sales/windows_receipt_print_dialog.h"

#include "common/safe_error_message.h"
#include "core_domain/text_utils.h"
#include "hardware/process_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>

// The print script is a resource of the program's static library; its
// collection is registered once, from outside any namespace, before it is
// read.
static void registerPrintDirectScript() {
  static bool registered = false;
  if (registered) return;
  Q_INIT_RESOURCE(print_direct);
  registered = true;
}

namespace velmorant {

namespace {

const QString kArchiveFolderName = QStringLiteral("velmorant_receipts");
const QString kScriptFileName = QStringLiteral("velmorant_receipt_print_direct.ps1");
const QString kScriptResource = QStringLiteral(":/velmorant/scripts/velmorant_receipt_print_direct.ps1");

constexpr qsizetype kLongestWholeStem = 72;
constexpr qsizetype kStemPrefixLength = 48;

QString nativeJoin(const QString& folder, const QString& name) {
  return QDir::toNativeSeparators(QDir(folder).filePath(name));
}

QString redacted(const QString& message) { return safeErrorMessage(message, std::nullopt, true); }

// A file-system step that went wrong, with its reason.
struct FileFailure {
  QString message;
};

std::optional<FileFailure> makeFolder(const QString& folder) {
  if (QDir().mkpath(folder)) return std::nullopt;
  return FileFailure{QStringLiteral("Could not create the folder ") +
                     QDir::toNativeSeparators(folder) + QLatin1Char('.')};
}

// Replaces the whole file with `bytes`, flushed to disk before it returns.
std::optional<FileFailure> writePrintFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  // Over a network share or a folder that refuses renames, write in place.
  file.setDirectWriteFallback(true);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    return FileFailure{QDir::toNativeSeparators(path) + QStringLiteral(" could not be written: ") +
                       file.errorString()};
  }
  return std::nullopt;
}

// The 32-bit FNV-1a hash over the UTF-16 code units, as 8 lower-case
// hexadecimal digits.
QString stableShortHash(const QString& text) {
  quint32 hash = 0x811C9DC5u;
  for (const QChar unit : text) {
    hash ^= unit.unicode();
    hash *= 16777619u;
  }
  return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
}

// The receipt id as a file name stem: safe characters only, one
// underscore per other UTF-16 code unit, "receipt" for nothing, and a long
// id shortened to 48 characters, "_" and the hash of the whole.
QString safeReceiptFileStem(const QString& receiptId) {
  QString stem = trimText(receiptId);
  for (QChar& unit : stem) {
    const char16_t c = unit.unicode();
    const bool safe = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                      (c >= u'0' && c <= u'9') || c == u'_' || c == u'.' || c == u'-';
    if (!safe) unit = QLatin1Char('_');
  }
  if (stem.isEmpty()) return QStringLiteral("receipt");
  if (stem.size() <= kLongestWholeStem) return stem;
  return stem.left(kStemPrefixLength) + QLatin1Char('_') + stableShortHash(stem);
}

// Printers that make files instead of paper.
bool isVirtualPrinter(const QString& printerName) {
  if (printerName.isEmpty()) return false;
  static const std::array<QString, 4> kVirtual = {
      QStringLiteral("print to pdf"), QStringLiteral("xps document"), QStringLiteral("onenote"),
      QStringLiteral("fax")};
  const QString lower = printerName.toLower();
  for (const QString& marker : kVirtual) {
    if (lower.contains(marker)) return true;
  }
  return false;
}

bool looksLikePrinterUnavailable(int exitCode, const QString& message) {
  if (exitCode == 5) return true;
  static const std::array<QString, 6> kPhrases = {
      QStringLiteral("no windows printers are installed"),
      QStringLiteral("selected receipt printer is not available"),
      QStringLiteral("printer is not available"),
      QStringLiteral("printersettings is not valid"),
      QStringLiteral("invalid printer"),
      QStringLiteral("no default printer")};
  const QString lower = message.toLower();
  for (const QString& phrase : kPhrases) {
    if (lower.contains(phrase)) return true;
  }
  return false;
}

std::optional<QByteArray> printScriptBytes() {
  registerPrintDirectScript();
  QFile resource(kScriptResource);
  if (!resource.open(QIODevice::ReadOnly)) return std::nullopt;
  return resource.readAll();
}

}  // namespace

ReceiptPrintDialogResult ReceiptPrintDialogResult::printed(const QString& receiptPath) {
  return {.status = ReceiptPrintDialogStatus::printed,
          .message = QStringLiteral("Windows print request accepted for the selected printer."),
          .receiptPath = receiptPath};
}

ReceiptPrintDialogResult ReceiptPrintDialogResult::printerUnavailable(const QString& message,
                                                                      const QString& receiptPath) {
  const QString trimmed = trimText(message);
  return {.status = ReceiptPrintDialogStatus::printerUnavailable,
          .message = trimmed.isEmpty()
                         ? QStringLiteral(
                               "Receipt saved, but the selected receipt printer is unavailable. "
                               "Check printer power, cable, Windows queue, and the selected "
                               "printer, then retry from receipt history.")
                         : trimmed,
          .receiptPath = receiptPath};
}

ReceiptPrintDialogResult ReceiptPrintDialogResult::failed(const QString& message,
                                                          std::optional<QString> receiptPath) {
  return {.status = ReceiptPrintDialogStatus::failed,
          .message = message,
          .receiptPath = std::move(receiptPath)};
}

QString WindowsReceiptPrintDialog::archiveFolder(const QString& temporaryFolder) {
  return nativeJoin(temporaryFolder, kArchiveFolderName);
}

QCoro::Task<ReceiptPrintDialogResult> WindowsReceiptPrintDialog::printDirect(
    ProcessRunner& runner, QString temporaryFolder, std::optional<QString> printerName,
    QString receiptText, QString receiptId) {
  // 1. The receipt is kept before anything is sent anywhere.
  const QString folder = archiveFolder(temporaryFolder);
  const QString receiptPath =
      nativeJoin(folder, QStringLiteral("receipt_") + safeReceiptFileStem(receiptId) +
                             QStringLiteral(".txt"));
  std::optional<FileFailure> archiveFailure = makeFolder(folder);
  if (!archiveFailure) archiveFailure = makeFolder(QFileInfo(receiptPath).absolutePath());
  if (!archiveFailure) archiveFailure = writePrintFile(receiptPath, receiptText.toUtf8());
  if (archiveFailure) {
    co_return ReceiptPrintDialogResult::failed(
        QStringLiteral("Receipt could not be saved before printing: ") +
        redacted(archiveFailure->message));
  }

  // 2. The script is the same bytes on every call; what changes travels as
  // arguments, never as script text.
  const QString scriptPath = nativeJoin(folder, kScriptFileName);
  const std::optional<QByteArray> script = printScriptBytes();
  const std::optional<FileFailure> scriptFailure =
      script ? writePrintFile(scriptPath, *script)
             : std::optional(FileFailure{QStringLiteral("The print script is missing from ") +
                                         QStringLiteral("this installation.")});
  if (scriptFailure) {
    co_return ReceiptPrintDialogResult::printerUnavailable(
        QStringLiteral("Receipt saved, but the Windows print bridge could not be prepared: ") +
            redacted(scriptFailure->message),
        receiptPath);
  }

  // 3 and 4. Printers that only make files are refused before anything starts.
  const QString printer = trimText(printerName.value_or(QString()));
  if (isVirtualPrinter(printer)) {
    co_return ReceiptPrintDialogResult::failed(
        QStringLiteral("Choose a real receipt printer. \"") + printer +
            QStringLiteral("\" is a virtual document printer and will not print a shop receipt."),
        receiptPath);
  }
  // PowerShell would read such a name as one of its own parameters.
  if (printer.startsWith(QLatin1Char('-'))) {
    co_return ReceiptPrintDialogResult::failed(
        QStringLiteral("Choose a receipt printer whose name does not start with \"-\"."),
        receiptPath);
  }

  // 5. PowerShell itself, never a command shell.
  const QStringList arguments{QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"),
                              QStringLiteral("Bypass"),     QStringLiteral("-STA"),
                              QStringLiteral("-File"),      scriptPath,
                              receiptPath,                  printer};
  const ProcessResult run = co_await runner.runAsync(QString::fromLatin1(kPowerShellProgram),
                                                     arguments, kPrintTimeLimit);
  if (!run.started) {
    co_return ReceiptPrintDialogResult::printerUnavailable(
        QStringLiteral("Receipt saved, but Windows printing could not start: ") +
            redacted(run.errorMessage),
        receiptPath);
  }
  if (run.timedOut) {
    co_return ReceiptPrintDialogResult::printerUnavailable(
        QStringLiteral("Receipt saved, but Windows printing did not finish within ") +
            QString::number(kPrintTimeLimit.count()) + QStringLiteral(" seconds."),
        receiptPath);
  }

  // 6 and 7. What the script said, or a plain failure when it said nothing.
  if (run.exitCode == 0) co_return ReceiptPrintDialogResult::printed(receiptPath);
  QString message = trimText(run.standardError);
  if (message.isEmpty()) message = trimText(run.standardOutput);
  if (message.isEmpty()) message = QStringLiteral("Receipt print failed.");
  message = redacted(message);
  if (looksLikePrinterUnavailable(run.exitCode, message)) {
    co_return ReceiptPrintDialogResult::printerUnavailable(message, receiptPath);
  }
  co_return ReceiptPrintDialogResult::failed(message, receiptPath);
}

}  // namespace velmorant
