#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace velmorant {

class VelmorantController;

// Lets the user choose this terminal's receipt printer in Windows' print
// dialog (through the controller's process runner, with its script in the
// controller's receipts folder) and, when a name comes back, keeps it
// through the controller's setReceiptPrinterName; the settings record is
// not changed. Gives the picker's answer (none when nothing was chosen).
// Errors of the folder, the script and the process start reach the caller.
QCoro::Task<std::optional<QString>> selectReceiptPrinterForPos(VelmorantController& controller);

// The same from a screen's button: an error shows its safe text in the
// message bar of `host` for 4 s, and a chosen printer the controller's
// status message, each only while `host` is still there.
QCoro::Task<std::optional<QString>> selectReceiptPrinterFromScreen(QWidget* host,
                                                                   VelmorantController& controller);

}  // namespace velmorant
