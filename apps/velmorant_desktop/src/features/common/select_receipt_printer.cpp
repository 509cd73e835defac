/*
 * Waits on the printer picker in a coroutine and stores a usable answer in the controller. The
 * screen variant wraps the plain one and turns its outcome into a message bar text.
 */
#include "features/common/select_receipt_printer.h"

#include "common/safe_error_message.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/windows_receipt_print_dialog.h"
#include "providers/velmorant_controller.h"

#include <QPointer>
#include <QWidget>

namespace velmorant {

QCoro::Task<std::optional<QString>> selectReceiptPrinterForPos(VelmorantController& controller) {
  // The picker may stay open for minutes; the controller may be gone by then.
  QPointer<VelmorantController> alive(&controller);
  // Both arguments are read from the controller before the coroutine suspends, so only the code
  // after the wait needs the guard.
  const std::optional<QString> name = co_await WindowsReceiptPrintDialog::selectPrinterName(
      controller.processRunner(), controller.config().resolvedReceiptDirectory());
  // A name of blanks alone is not stored, yet it is still returned as it came.
  if (name && !name->trimmed().isEmpty() && alive && !alive->isDisposed()) {
    alive->setReceiptPrinterName(*name);
  }
  co_return name;
}

QCoro::Task<std::optional<QString>> selectReceiptPrinterFromScreen(
    QWidget* host, VelmorantController& controller) {
  QPointer<QWidget> shown(host);
  QPointer<VelmorantController> alive(&controller);
  std::optional<QString> name;
  try {
    name = co_await selectReceiptPrinterForPos(controller);
  } catch (const std::exception& error) {
    if (shown) {
      MessageBar::of(shown)->show(safeErrorMessage(error), MessageBar::kDefaultDurationMs,
                                  StatusTone::danger);
    }
    // To the caller an error looks the same as a cancelled choice: both give nullopt.
    co_return std::nullopt;
  }
  if (shown && alive && name && !name->trimmed().isEmpty()) {
    MessageBar::of(shown)->show(alive->statusMessage(), MessageBar::kDefaultDurationMs,
                                StatusTone::neutral);
  }
  co_return name;
}

}  // namespace velmorant
