#include "features/common/windows_receipt_print_dialog.h"

#include "common/safe_error_message.h"
#include "core_domain/security/owner_only_files.h"
#include "core_domain/text_utils.h"
#include "hardware/process_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <array>
#include <filesystem>
#include <memory>
#include <system_error>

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

const QString kScriptResource = QStringLiteral(":/velmorant/scripts/velmorant_receipt_print_direct.ps1");
// The names of one run's files: "XXXXXX" becomes random characters.
const QString kReceiptPrintFilePattern = QStringLiteral("velmorant_print_XXXXXX.txt");
const QString kScriptFilePattern = QStringLiteral("velmorant_receipt_print_XXXXXX.ps1");
const QString kScriptRunFolderPattern = QStringLiteral("velmorant_run_XXXXXX");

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
  if (const std::optional<FolderFailure> failure =
          makeTrustedOwnerOnlyFolder({QStringLiteral("The receipts folder"), folder, {}})) {
    return FileFailure{failure->sentence};
  }
  return std::nullopt;
}

// One file of a print run: made afresh under a random name in the receipts
// folder (never over a file already there), readable by its owner only,
// flushed and closed before PowerShell reads it, and removed when it goes
// unless it is kept.
using PrintFile = QTemporaryFile;

struct WrittenPrintFile {
  std::unique_ptr<PrintFile> file;
  std::optional<FileFailure> failure;
};

WrittenPrintFile writeFreshPrintFile(const QString& folder, const QString& pattern,
                                     const QByteArray& bytes) {
  auto file = std::make_unique<PrintFile>(QDir(folder).filePath(pattern));
  if (!file->open() || file->write(bytes) != bytes.size() || !file->flush()) {
    return {nullptr,
            FileFailure{QStringLiteral("A print file in ") + QDir::toNativeSeparators(folder) +
                        QStringLiteral(" could not be written: ") + file->errorString()}};
  }
  file->close();
  return {std::move(file), std::nullopt};
}

// The folder one script run works in: made afresh under a random name in
// `folder` (never one already there), open to its owner only, and removed
// with what is in it when it goes.
std::unique_ptr<QTemporaryDir> makeScriptRunFolder(const QString& folder) {
  return std::make_unique<QTemporaryDir>(QDir(folder).filePath(kScriptRunFolderPattern));
}

QString scriptRunFolderFailure(const QString& folder, const QTemporaryDir& runFolder) {
  return QStringLiteral("A private folder for the script could not be made in ") +
         QDir::toNativeSeparators(folder) + QStringLiteral(": ") + runFolder.errorString();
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

// Keeps a receipt that was not printed as the archived receipt of its sale
// (replacing an earlier one), or where it is when it cannot be moved; its
// path either way.
QString archiveUnprinted(PrintFile& receipt, const QString& archivePath) {
  receipt.setAutoRemove(false);
  std::error_code moveError;
  std::filesystem::rename(std::filesystem::path(receipt.fileName().toStdU16String()),
                          std::filesystem::path(archivePath.toStdU16String()), moveError);
  return moveError ? QDir::toNativeSeparators(receipt.fileName()) : archivePath;
}

}  // namespace

ReceiptPrintDialogResult ReceiptPrintDialogResult::printed() {
  return {.status = ReceiptPrintDialogStatus::printed,
          .message = QStringLiteral("Windows print request accepted for the selected printer."),
          .receiptPath = std::nullopt};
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

QCoro::Task<ReceiptPrintDialogResult> WindowsReceiptPrintDialog::printDirect(
    ProcessRunner& runner, QString receiptsFolder, std::optional<QString> printerName,
    QString receiptText, QString receiptId) {
  // 1. The receipt is kept before anything is sent anywhere: in a print file
  // of its own, which goes once printed and otherwise stays as the archived
  // receipt of its sale.
  const QString folder = QDir::toNativeSeparators(receiptsFolder);
  const QString archivePath = nativeJoin(
      folder, QStringLiteral("receipt_") + safeReceiptFileStem(receiptId) + QStringLiteral(".txt"));
  WrittenPrintFile receipt;
  if (const std::optional<FileFailure> folderFailure = makeFolder(folder)) {
    receipt.failure = folderFailure;
  } else {
    receipt = writeFreshPrintFile(folder, kReceiptPrintFilePattern, receiptText.toUtf8());
  }
  if (receipt.failure) {
    co_return ReceiptPrintDialogResult::failed(
        QStringLiteral("Receipt could not be saved before printing: ") +
        redacted(receipt.failure->message));
  }

  // 2. Printers that only make files are refused before anything starts.
  const QString printer = trimText(printerName.value_or(QString()));
  if (isVirtualPrinter(printer)) {
    co_return ReceiptPrintDialogResult::failed(
        QStringLiteral("Choose a real receipt printer. \"") + printer +
            QStringLiteral("\" is a virtual document printer and will not print a shop receipt."),
        archiveUnprinted(*receipt.file, archivePath));
  }
  // PowerShell reads a name that starts with any dash ("-", an en or em
  // dash, ...) as one of its own parameters.
  if (!printer.isEmpty() && printer.front().category() == QChar::Punctuation_Dash) {
    co_return ReceiptPrintDialogResult::failed(
        QStringLiteral("Choose a receipt printer whose name does not start with \"") +
            printer.front() + QStringLiteral("\"."),
        archiveUnprinted(*receipt.file, archivePath));
  }

  // 3. The script is the same bytes on every call, written afresh under a
  // name of its own in a private folder made for this run, and removed with
  // it after the run; what changes travels as arguments, never as script
  // text.
  const std::optional<QByteArray> scriptBytes = printScriptBytes();
  std::unique_ptr<QTemporaryDir> runFolder;
  WrittenPrintFile script;
  if (!scriptBytes) {
    script.failure = FileFailure{QStringLiteral("The print script is missing from ") +
                                 QStringLiteral("this installation.")};
  } else {
    runFolder = makeScriptRunFolder(folder);
    if (!runFolder->isValid()) {
      script.failure = FileFailure{scriptRunFolderFailure(folder, *runFolder)};
    } else {
      script = writeFreshPrintFile(runFolder->path(), kScriptFilePattern, *scriptBytes);
    }
  }
  if (script.failure) {
    co_return ReceiptPrintDialogResult::printerUnavailable(
        QStringLiteral("Receipt saved, but the Windows print bridge could not be prepared: ") +
            redacted(script.failure->message),
        archiveUnprinted(*receipt.file, archivePath));
  }

  // 4. PowerShell itself, never a command shell.
  const QStringList arguments{QStringLiteral("-NoProfile"),
                              QStringLiteral("-ExecutionPolicy"),
                              QStringLiteral("Bypass"),
                              QStringLiteral("-STA"),
                              QStringLiteral("-File"),
                              QDir::toNativeSeparators(script.file->fileName()),
                              QDir::toNativeSeparators(receipt.file->fileName()),
                              printer};
  const ProcessResult run = co_await runner.runAsync(QString::fromLatin1(kPowerShellProgram),
                                                     arguments, kPrintTimeLimit);
  script.file.reset();
  runFolder.reset();
  if (!run.started) {
    co_return ReceiptPrintDialogResult::printerUnavailable(
        QStringLiteral("Receipt saved, but Windows printing could not start: ") +
            redacted(run.errorMessage),
        archiveUnprinted(*receipt.file, archivePath));
  }
  if (run.timedOut) {
    co_return ReceiptPrintDialogResult::printerUnavailable(
        QStringLiteral("Receipt saved, but Windows printing did not finish within ") +
            QString::number(kPrintTimeLimit.count()) + QStringLiteral(" seconds."),
        archiveUnprinted(*receipt.file, archivePath));
  }

  // 5. Printed: the print file has done its work and goes with it. Otherwise
  // what the script said, or a plain failure when it said nothing.
  if (run.exitCode == 0) {
    receipt.file.reset();
    co_return ReceiptPrintDialogResult::printed();
  }
  QString message = trimText(run.standardError);
  if (message.isEmpty()) message = trimText(run.standardOutput);
  if (message.isEmpty()) message = QStringLiteral("Receipt print failed.");
  message = redacted(message);
  const QString kept = archiveUnprinted(*receipt.file, archivePath);
  if (looksLikePrinterUnavailable(run.exitCode, message)) {
    co_return ReceiptPrintDialogResult::printerUnavailable(message, kept);
  }
  co_return ReceiptPrintDialogResult::failed(message, kept);
}

}  // namespace velmorant
