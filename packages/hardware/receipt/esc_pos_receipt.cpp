#include "hardware/receipt/esc_pos_receipt.h"

#include "core_domain/text_utils.h"

namespace velmorant {

namespace {

// ESC @: reset the printer to its power-on state.
constexpr char kInitialise[] = {0x1B, 0x40};
// ESC ! 0: font A, normal size, no emphasis; narrow rolls start from it.
constexpr char kNormalPrintMode[] = {0x1B, 0x21, 0x00};
constexpr char kTrailingFeeds[] = {0x0A, 0x0A, 0x0A};
// ESC p 0 25 250: pulse drawer pin 2 for 50 ms on, 500 ms off.
constexpr char kDrawerKick[] = {0x1B, 0x70, 0x00, 0x19, static_cast<char>(0xFA)};
// GS V 65 16: feed 16 units past the cutter, then cut.
constexpr char kFeedAndCut[] = {0x1D, 0x56, 0x41, 0x10};

template <std::size_t N>
void append(QByteArray& bytes, const char (&command)[N]) {
  bytes.append(command, static_cast<qsizetype>(N));
}

// The receipt's text as the printer gets it: its line feeds, and no other
// control character (C0, DEL, C1), so no text can carry a command.
QByteArray printableBody(const QString& text) {
  QString kept;
  kept.reserve(text.size());
  for (const QChar c : text) {
    if (c == u'\n' || !isControlCharacter(c)) kept += c;
  }
  return kept.toUtf8();
}

}  // namespace

QString receiptPaperWidthName(ReceiptPaperWidth width) {
  return width == ReceiptPaperWidth::mm58 ? QStringLiteral("mm58") : QStringLiteral("mm80");
}

QString receiptPaperWidthText(ReceiptPaperWidth width) {
  return enumValueText(u"ReceiptPaperWidth", receiptPaperWidthName(width));
}

ReceiptPaperWidth receiptPaperWidthFromName(const QString& text) {
  const QString word = trimText(text).toLower();
  if (word == u"58" || word == u"58mm" || word == u"mm58") return ReceiptPaperWidth::mm58;
  return ReceiptPaperWidth::mm80;
}

QByteArray buildEscPosReceiptBytes(const QString& text, const EscPosReceiptOptions& options) {
  const QByteArray body = printableBody(text);
  QByteArray bytes;
  bytes.reserve(body.size() + 32);
  append(bytes, kInitialise);
  if (options.paperWidth == ReceiptPaperWidth::mm58) append(bytes, kNormalPrintMode);
  bytes.append(body);
  append(bytes, kTrailingFeeds);
  if (options.cashDrawerKick) append(bytes, kDrawerKick);
  append(bytes, kFeedAndCut);
  return bytes;
}

}  // namespace velmorant
