#pragma once

#include <QByteArray>
#include <QString>

namespace velmorant {

// Paper roll width of a receipt printer.
enum class ReceiptPaperWidth { mm58, mm80 };

// The value name: "mm58" or "mm80".
QString receiptPaperWidthName(ReceiptPaperWidth width);
// "ReceiptPaperWidth." followed by the value name.
QString receiptPaperWidthText(ReceiptPaperWidth width);
// Trimmed and lower-cased, "58", "58mm" and "mm58" are 58 mm; every other
// text (absent widths such as "57mm" included) is 80 mm.
ReceiptPaperWidth receiptPaperWidthFromName(const QString& text);

// How receipts are laid out for the printer. The code page is kept for the
// settings it came from; receipts are always sent as UTF-8.
struct EscPosReceiptOptions {
  ReceiptPaperWidth paperWidth = ReceiptPaperWidth::mm80;
  QString codePage = QStringLiteral("CP437");
  bool cashDrawerKick = false;

  friend bool operator==(const EscPosReceiptOptions&, const EscPosReceiptOptions&) = default;
};

// The ESC/POS job of one receipt: initialise, (58 mm only) the normal print
// mode, the text as UTF-8, three line feeds, (when asked) the drawer pulse on
// pin 2, then feed and cut.
QByteArray buildEscPosReceiptBytes(const QString& text, const EscPosReceiptOptions& options);

}  // namespace velmorant
