#pragma once

#include "core_domain/sales/sale.h"
#include "features/common/windows_receipt_print_dialog.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QPushButton;

namespace velmorant {

class AppCompactDialogContent;
class ElidedLabel;
class ProcessRunner;

// What the receipt preview shows and prints, and how it reaches back into
// the controller. The preview never creates or changes a sale.
struct ReceiptPreviewRequest {
  // The saved sale.
  Sale sale;
  // Prints the sale again through the controller's receipt printer; called
  // only when a print ends saved without printing.
  std::function<QCoro::Task<>()> onReprint;
  // Runs the Windows printer picker: the chosen printer's name, or none.
  std::function<QCoro::Task<std::optional<QString>>()> onSelectPrinter;
  // The rendered receipt that is printed.
  QString receiptText;
  // What the preview calls the configured receipt printer.
  QString printerLabel;
  // The Windows printer to print on; none for the Windows default printer.
  std::optional<QString> printerName;
};

// Sends a receipt text to a printer (the printer's name, none for the
// default; the text; the sale id naming the archived copy).
using ReceiptPrintFunction = std::function<QCoro::Task<ReceiptPrintDialogResult>(
    std::optional<QString> printerName, QString receiptText, QString receiptId)>;

// The Windows print bridge over `runner` (the controller's processRunner()),
// with its print files in `receiptsFolder` (the controller's receipts
// folder). `runner` must outlive every print started through it.
ReceiptPrintFunction windowsReceiptPrinting(ProcessRunner& runner, QString receiptsFolder);

// The one way to show a saved sale as a receipt: opens the preview modally
// over `context` (a click outside does not close it) and completes once it
// has closed, or once `context` has gone with it.
//
//   co_await showReceiptPreviewDialog(
//       this,
//       {.sale = sale,
//        .onReprint = [c] { return c->reprintSaleReceipt(id); },
//        .onSelectPrinter = ...,
//        .receiptText = c->renderSaleReceipt(sale),
//        .printerLabel = c->receiptPrinterLabel(),
//        .printerName = c->receiptPrinterName()},
//       windowsReceiptPrinting(c->processRunner()));
QCoro::Task<> showReceiptPreviewDialog(QWidget* context, ReceiptPreviewRequest request,
                                       ReceiptPrintFunction print);

// The component keys of the preview.
struct ReceiptPreviewDialogKeys {
  static inline const QString compactDialog = QStringLiteral("receipt-preview-compact-dialog");
  static inline const QString selectPrinterAction =
      QStringLiteral("receipt-preview-select-printer-action");
  static inline const QString printAction = QStringLiteral("receipt-preview-print-action");
  static inline const QString closeAction = QStringLiteral("receipt-preview-close-action");
  static inline const QString totalSplitRow = QStringLiteral("receipt-preview-total-split-row");
  static inline const QString totalCompactStack =
      QStringLiteral("receipt-preview-total-compact-stack");

  static QString lineItemSplitRow(int position);
  static QString lineItemCompactStack(int position);
  static QString lineItemAmountWrap(int position);
  static QString amountSplitRow(const QString& keyPart);
  static QString amountCompactStack(const QString& keyPart);
};

// A text as a key part: lower case, every run of other characters than a-z
// and 0-9 one underscore, no underscore at either end; "item" for nothing.
QString receiptPreviewKeyPart(const QString& text);

// The retry message of a failed print: "Print retry <n>/3: ", the message
// and the advice for that attempt.
QString receiptPrintRetryMessage(int attempt, const QString& message);

// The receipt preview. Built and opened by showReceiptPreviewDialog; the
// accessors are for the screen's own tests.
class ReceiptPreviewDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kRetryLimit = 3;

  ReceiptPreviewDialog(ReceiptPreviewRequest request, ReceiptPrintFunction print,
                       QWidget* parent = nullptr);

  bool isBusy() const { return m_busy; }
  int printAttempts() const { return m_attempts; }
  std::optional<QString> lastPrinterMessage() const { return m_lastMessage; }
  std::optional<QString> chosenPrinter() const { return m_chosenPrinter; }
  // The printer the next print goes to, and what the preview calls it.
  std::optional<QString> effectivePrinterName() const;
  QString effectivePrinterLabel() const;

  QPushButton* selectPrinterButton() const { return m_selectPrinter; }
  QPushButton* printButton() const { return m_print; }
  QPushButton* closeButton() const { return m_close; }
  AppCompactDialogContent* content() const { return m_content; }

  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QCoro::Task<> handlePrintReceipt();
  QCoro::Task<> handleSelectPrinter();
  void showMessage(const QString& text, int ms);
  // Fits the dialog's height to its body after the printer message came or went.
  void fitHeight();
  void refresh();
  void updateSpinner();

  ReceiptPreviewRequest m_request;
  ReceiptPrintFunction m_printReceipt;
  bool m_busy = false;
  bool m_closed = false;
  int m_attempts = 0;
  std::optional<QString> m_lastMessage;
  std::optional<QString> m_chosenPrinter;

  AppCompactDialogContent* m_content = nullptr;
  ElidedLabel* m_printerLine = nullptr;
  QWidget* m_messageBox = nullptr;
  ElidedLabel* m_messageText = nullptr;
  QPushButton* m_selectPrinter = nullptr;
  QPushButton* m_print = nullptr;
  QPushButton* m_close = nullptr;
  QTimer m_spinner;
  int m_spinnerStep = 0;
};

}  // namespace velmorant
