#include "sales/receipt_text.h"

#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"
#include "sales/sale_amounts.h"
#include "settings/velmorant_printer_settings_map_document.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <cstdint>
#include <optional>

namespace velmorant {
namespace {

constexpr qsizetype kReceiptNumberSuffixLength = 11;

// A discount, tax or adjustment line is printed only when its amount, as
// the receipt states it, is at least 0.01 either way: the amount itself is
// compared, never its two-decimal text, so half a pesewa (0.005, or
// 0.0050000000000005596 left over by the sums) prints nothing however its
// last bits fall. The comparison is exact: no double lies between 0.01 and
// the double nearest to it, so a stated 0.01 passes and anything below the
// true 0.01 does not.
bool showsAsMoney(double amount) { return std::abs(amount) >= 0.01; }

// A sum of money figures as the receipt prints them, in whole pesewas;
// none once a figure is too large to count so.
struct PrintedSum {
  std::optional<std::int64_t> pesewas = 0;

  void add(double amount) { addPesewas(amount, 1); }
  void subtract(double amount) { addPesewas(amount, -1); }

 private:
  void addPesewas(double amount, int sign) {
    if (!pesewas) return;
    QString text = figureText(amount);
    text.remove(QLatin1Char('.'));
    bool counted = false;
    const qlonglong figure = text.toLongLong(&counted);
    constexpr qlonglong kMost = qlonglong{1} << 53;
    if (!counted || figure > kMost || figure < -kMost) {
      pesewas.reset();
      return;
    }
    *pesewas += sign * figure;
  }
};

// 15 as "15", 2.5 as "2.5".
QString rateText(double ratePercent) {
  const bool whole = std::isfinite(ratePercent) && ratePercent == std::round(ratePercent);
  return doubleToFixedText(ratePercent, whole ? 0 : 1);
}

void appendDigits(QString& out, int value, int width) {
  out += QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// "2026-03-14 09:05:07.123" on the local clock, with three more digits when
// the time has microseconds.
QString localCreationText(const UtcDateTime& time) {
  const QDateTime local =
      QDateTime::fromMSecsSinceEpoch(time.millisecondsSinceEpoch(), Qt::LocalTime);
  const QDate date = local.date();
  const QTime clock = local.time();
  QString out;
  out.reserve(26);
  appendDigits(out, date.year(), 4);
  out += QLatin1Char('-');
  appendDigits(out, date.month(), 2);
  out += QLatin1Char('-');
  appendDigits(out, date.day(), 2);
  out += QLatin1Char(' ');
  appendDigits(out, clock.hour(), 2);
  out += QLatin1Char(':');
  appendDigits(out, clock.minute(), 2);
  out += QLatin1Char(':');
  appendDigits(out, clock.second(), 2);
  out += QLatin1Char('.');
  appendDigits(out, clock.msec(), 3);
  if (time.microsecond() != 0) appendDigits(out, time.microsecond(), 3);
  return out;
}

QString cashierName(const Sale& sale, const SaleReceiptContext& context) {
  for (const UserAccount& user : context.staff) {
    if (user.id == sale.operatorId) return user.displayName;
  }
  return context.signedInDisplayName.value_or(QStringLiteral("Store Owner"));
}

QString terminalName(const SaleReceiptContext& context) {
  return isBlank(context.terminalLabel) ? context.deviceId : trimText(context.terminalLabel);
}

QString printerModeText(const VelmorantPrinterSettingsMapDocument& printer) {
  if (printer.isWindowsSystemMode()) return QStringLiteral("Windows/system printer");
  if (printer.isEscPosNetworkMode()) return QStringLiteral("ESC/POS network printer");
  return QStringLiteral("Receipt archive / PDF fallback");
}

// The sale's own tax lines, or those the current rules give it.
std::vector<SaleTaxLine> receiptTaxLines(const Sale& sale, const SaleReceiptContext& context) {
  if (!sale.taxLines.empty()) return sale.taxLines;
  return fallbackTaxLinesForSale(sale,
                                 SaleAmountRules::from(context.settings, context.storeProfile));
}

// One receipt line. Stored texts (names, notes, labels, the footer) reach
// the printer through here: no control character of theirs is kept, so a
// name holding ESC p cannot open the drawer nor GS V cut the paper.
void appendLine(QString& out, const QString& line) {
  out += withoutControlCharacters(line);
  out += QLatin1Char('\n');
}

// Every run of three or more line feeds becomes two.
QString collapseEmptyLines(const QString& text) {
  QString out;
  out.reserve(text.size());
  qsizetype run = 0;
  for (const QChar c : text) {
    run = c == QLatin1Char('\n') ? run + 1 : 0;
    if (run <= 2) out += c;
  }
  return out;
}

}  // namespace

QString receiptNumberFor(const Sale& sale) {
  const UtcDateTime& created = sale.createdAt;
  QString number = QStringLiteral("RCP-");
  appendDigits(number, created.year(), 4);
  appendDigits(number, created.month(), 2);
  appendDigits(number, created.day(), 2);
  number += QLatin1Char('-');
  number += sale.id.right(kReceiptNumberSuffixLength).toUpper();
  return number;
}

QString renderSaleReceipt(const Sale& sale, const std::optional<Sale>& originalSale,
                          const SaleReceiptContext& context) {
  if (sale.status == SaleStatus::refunded && originalSale) {
    return renderRefundReceipt(sale, *originalSale, context);
  }
  return renderReceipt(sale, context);
}

QString renderReceipt(const Sale& sale, const SaleReceiptContext& context) {
  const StoreProfile& store = context.storeProfile;
  QString out;
  out.reserve(512 + 64 * static_cast<qsizetype>(sale.lines.size()));
  appendLine(out, store.name);
  appendLine(out, isBlank(store.phone) ? QString() : QStringLiteral("Tel: ") + *store.phone);
  appendLine(out, isBlank(store.address) ? QString() : *store.address);
  appendLine(out, receiptNumberFor(sale));
  appendLine(out, QStringLiteral("Receipt ") + sale.id);
  appendLine(out, QStringLiteral("Cashier: ") + cashierName(sale, context));
  appendLine(out, QStringLiteral("Terminal: ") + terminalName(context));
  appendLine(out, QStringLiteral("Shift/session: ") + sale.sessionId.value_or(QStringLiteral("-")));
  appendLine(out,
             QStringLiteral("Customer: ") +
                 (isBlank(sale.customerName) ? QStringLiteral("Walk-in") : *sale.customerName));
  appendLine(out, QStringLiteral("---"));
  for (const SaleLine& line : sale.lines) {
    appendLine(out, line.productName + QStringLiteral("  x") + QString::number(line.quantity) +
                        QStringLiteral("  GHS ") +
                        figureText(static_cast<double>(line.quantity) * line.unitPrice));
  }
  appendLine(out, QStringLiteral("---"));

  const double subtotal = sale.effectiveSubtotalAmount();
  const double discount = std::abs(sale.discountAmount);
  appendLine(out, QStringLiteral("Subtotal: GHS ") + figureText(subtotal));
  PrintedSum printed;
  printed.add(sale.totalAmount);
  printed.subtract(subtotal);
  if (showsAsMoney(discount)) {
    appendLine(out, QStringLiteral("Discount: GHS ") + figureText(discount));
    printed.add(discount);
  }
  double taxOfLines = 0;
  for (const SaleTaxLine& line : receiptTaxLines(sale, context)) {
    taxOfLines += line.amount;
    if (!showsAsMoney(line.amount)) continue;
    appendLine(out, line.label + QStringLiteral(" (") + rateText(line.ratePercent) +
                        QStringLiteral("%): GHS ") + figureText(line.amount));
    printed.subtract(line.amount);
  }
  // What the printed figures leave between the subtotal, discount and taxes
  // and the total, so that the receipt's lines add up to its total as
  // printed (a discount and a total that each round a half pesewa up leave
  // a pesewa); the stored figures' own difference only for amounts too
  // large to count in pesewas.
  const double adjustment = printed.pesewas
                                ? static_cast<double>(*printed.pesewas) / 100
                                : sale.totalAmount - subtotal + discount - taxOfLines;
  if (showsAsMoney(adjustment)) {
    appendLine(out, adjustment < 0
                        ? QStringLiteral("Adjustment discount: GHS ") + figureText(-adjustment)
                        : QStringLiteral("Adjustment: GHS ") + figureText(adjustment));
  }
  appendLine(out, QStringLiteral("Total: GHS ") + figureText(sale.totalAmount));
  appendLine(out, QStringLiteral("Payment: ") +
                      (sale.payments.empty()
                           ? QStringLiteral("-")
                           : context.settings.labelForPaymentMethod(sale.payments.front().method)));
  const auto printer = VelmorantPrinterSettingsMapDocument::fromSystemSettings(context.settings);
  appendLine(out, QStringLiteral("Printer: ") + printerModeText(printer) + QStringLiteral(" / ") +
                      printer.displayLabel());
  appendLine(out, QStringLiteral("Created: ") + localCreationText(sale.createdAt));
  if (!isBlank(sale.notes)) appendLine(out, QStringLiteral("Notes: ") + *sale.notes);
  if (!isBlank(store.receiptFooter)) {
    appendLine(out, QStringLiteral("---"));
    // A footer written over several lines keeps them as receipt lines.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    for (const QString& footerLine : trimText(*store.receiptFooter).split(lineBreak)) {
      appendLine(out, trimText(footerLine));
    }
  }
  return collapseEmptyLines(out);
}

QString renderRefundReceipt(const Sale& refund, const Sale& original,
                            const SaleReceiptContext& context) {
  QString out;
  out.reserve(256);
  appendLine(out, context.storeProfile.name);
  appendLine(out, receiptNumberFor(refund));
  appendLine(out, QStringLiteral("REFUND ") + refund.id);
  appendLine(out, QStringLiteral("Original: ") + original.id);
  // The lines state what goes back, each as a positive figure: they add up
  // to the amount paid out as the sale's lines add up to its total.
  const double subtotal = std::abs(refund.effectiveSubtotalAmount());
  const double discount = std::abs(refund.discountAmount);
  PrintedSum printed;
  printed.add(std::abs(refund.totalAmount));
  if (subtotal != 0) {
    appendLine(out, QStringLiteral("Subtotal refunded: GHS ") + figureText(subtotal));
    printed.subtract(subtotal);
  }
  if (showsAsMoney(discount)) {
    appendLine(out, QStringLiteral("Discount reversed: GHS ") + figureText(discount));
    printed.add(discount);
  }
  const std::vector<SaleTaxLine> taxLines = receiptTaxLines(refund, context);
  double taxOfLines = 0;
  for (const SaleTaxLine& line : taxLines) {
    taxOfLines += std::abs(line.amount);
    if (!showsAsMoney(line.amount)) continue;
    appendLine(out,
               line.label + QStringLiteral(" refunded: GHS ") + figureText(std::abs(line.amount)));
    printed.subtract(std::abs(line.amount));
  }
  if (refund.taxAmount != 0 && taxLines.empty()) {
    taxOfLines = std::abs(refund.taxAmount);
    appendLine(out, QStringLiteral("Tax refunded: GHS ") + figureText(taxOfLines));
    printed.subtract(taxOfLines);
  }
  // The sale's adjustment, given back as its receipt printed it (worked out
  // from the printed figures in the same way).
  const double adjustment =
      printed.pesewas ? static_cast<double>(*printed.pesewas) / 100
                      : std::abs(refund.totalAmount) - subtotal + discount - taxOfLines;
  if (showsAsMoney(adjustment)) {
    appendLine(out, adjustment < 0
                        ? QStringLiteral("Adjustment discount reversed: GHS ") +
                              figureText(-adjustment)
                        : QStringLiteral("Adjustment refunded: GHS ") + figureText(adjustment));
  }
  appendLine(out, QStringLiteral("Amount: GHS ") + figureText(refund.totalAmount));
  return out;
}

}  // namespace velmorant
