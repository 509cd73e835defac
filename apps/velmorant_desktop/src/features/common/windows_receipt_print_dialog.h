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
  // The archived receipt file, when the receipt was saved and not printed.
  std::optional<QString> receiptPath{};

  // Printed: the receipt's print file is gone, so no path.
  static ReceiptPrintDialogResult printed();
  static ReceiptPrintDialogResult printerUnavailable(const QString& message,
                                                     const QString& receiptPath);
  static ReceiptPrintDialogResult failed(const QString& message,
                                         std::optional<QString> receiptPath = std::nullopt);

  friend bool operator==(const ReceiptPrintDialogResult&,
                         const ReceiptPrintDialogResult&) = default;
};

// The Windows print bridge: static operations that run Windows PowerShell
// through the ProcessRunner on files in the program's receipts folder (made
// for its owner only when missing; refused when it is a link, another
// user's or writable by others). Each run writes its script afresh under a
// random name, readable by its owner only, in a private folder made for the
// run inside the receipts folder, and removes both afterwards, so no other
// user of the computer can read a receipt or put a script of their own in
// its place. Off Windows the real runner starts nothing, so printing
// reports that Windows printing could not start.
class WindowsReceiptPrintDialog {
 public:
  WindowsReceiptPrintDialog() = delete;

  // How long PowerShell may take to print one receipt before it is ended.
  static constexpr std::chrono::seconds kPrintTimeLimit{60};
  // The program started for every Windows script.
  static constexpr const char* kPowerShellProgram = "powershell.exe";

  // Prints the rendered receipt on `printerName` (none or blank: the
  // Windows default printer). The receipt is first saved in a print file of
  // its own in `receiptsFolder`; PowerShell runs the fixed print script with
  // that file and the printer name as plain arguments. A printed receipt's
  // file is removed; one that was not printed is kept as
  // "receipt_<stem of receiptId>.txt" in the folder (replacing an earlier
  // one of the same sale), and the result names it. A printer name that is
  // a virtual printer, or starts with any dash, starts nothing. Never throws
  // for file, start, time-out or print failures: they come back as the
  // result.
  static QCoro::Task<ReceiptPrintDialogResult> printDirect(ProcessRunner& runner,
                                                           QString receiptsFolder,
                                                           std::optional<QString> printerName,
                                                           QString receiptText, QString receiptId);

  // Shows Windows' print dialog through a script and gives the chosen
  // printer's name, or none when nothing was chosen.
  static QCoro::Task<std::optional<QString>> selectPrinterName(ProcessRunner& runner,
                                                               QString receiptsFolder);
};

}  // namespace velmorant
