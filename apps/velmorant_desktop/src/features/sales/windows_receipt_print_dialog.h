#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace velmorant {

class ProcessRunner;

// How one Windows receipt print ended.
enum class ReceiptPrintDialogStatus {
  printed,
  savedOnly,
  cancelled,
  unsupportedPlatform,
  printerUnavailable,
  failed,
};

// The outcome of one print attempt, as the receipt preview shows it.
struct ReceiptPrintDialogResult {
  ReceiptPrintDialogStatus status = ReceiptPrintDialogStatus::failed;
  QString message{};
  // The archived receipt file, when the receipt was saved.
  std::optional<QString> receiptPath{};

  static ReceiptPrintDialogResult printed(const QString& receiptPath);
  static ReceiptPrintDialogResult printerUnavailable(const QString& message,
                                                     const QString& receiptPath);
  static ReceiptPrintDialogResult failed(const QString& message,
                                         std::optional<QString> receiptPath = std::nullopt);

  friend bool operator==(const ReceiptPrintDialogResult&,
                         const ReceiptPrintDialogResult&) = default;
};

// The Windows print bridge: static operations that write a receipt and a
// Windows PowerShell script into the "velmorant_receipts" folder of the
// temporary folder and run PowerShell through the ProcessRunner. Off
// Windows the real runner starts nothing, so printing reports that
// Windows printing could not start.
class WindowsReceiptPrintDialog {
 public:
  WindowsReceiptPrintDialog() = delete;

  // How long PowerShell may take to print one receipt before it is ended.
  static constexpr std::chrono::seconds kPrintTimeLimit{60};
  // The program started for every Windows script.
  static constexpr const char* kPowerShellProgram = "powershell.exe";

  // The folder both scripts and the archived receipts live in.
  static QString archiveFolder(const QString& temporaryFolder);

  // Prints the rendered receipt on `printerName` (none or blank: the
  // Windows default printer). The receipt is first archived as
  // "receipt_<stem of receiptId>.txt" in the archive folder, then the fixed
  // print script is written beside it and PowerShell runs it with the
  // archive path and the printer name as plain arguments. Never throws for
  // file, start, time-out or print failures: they come back as the result.
  static QCoro::Task<ReceiptPrintDialogResult> printDirect(ProcessRunner& runner,
                                                           QString temporaryFolder,
                                                           std::optional<QString> printerName,
                                                           QString receiptText,
                                                           QString receiptId);

  // Shows Windows' print dialog through a script and gives the chosen
  // printer's name, or none when nothing was chosen.
  static QCoro::Task<std::optional<QString>> selectPrinterName(ProcessRunner& runner,
                                                               QString temporaryFolder);
};

}  // namespace velmorant
