#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace velmorant {

struct SystemSettings;

// Why a receipt did not print, in words fit for the counter's status line,
// the audit log and the backend: the common causes (missing folder, printer
// out of reach, archive not writable) as a sentence of advice; anything else
// as the error's own text with tokens, secrets, passwords, fingerprints,
// stack traces, line breaks and markup brackets taken out, at most 160
// characters ("Receipt printer unavailable" when nothing is left).
QString sanitizeReceiptFailureReason(const QString& errorText);
// The same for an error, from its plain text (errorPlainText).
QString sanitizeReceiptFailureReason(const std::exception& error);

// What the counter is told when the store refuses the record a sale's or
// refund's receipt is given before it prints (so nothing printed; the sale
// stands): "Sale saved. Its receipt could not be recorded: the disk is
// full. Free space, then reprint from Sales." for a full disk; for a record
// the disk may have kept (its commit unconfirmed), "Sale saved. Its receipt
// may not have been recorded: " and the store's words, which say so; any
// other refusal as "Sale saved. Its receipt could not be recorded: " and the
// error's plain text. Each ends by sending the cashier to reprint from Sales.
QString receiptRecordFailureMessage(const std::exception& error);

// What the counter is told when a receipt did not print: with the printer
// to blame, "Receipt did not print. Check printer and retry." for a reprint
// and "Sale saved. Check printer, then reprint from Sales." for a first
// print; when what failed was the store (`notThePrinters`, the text of a
// read of the sale or of the receipt's details that the store refused, in
// its own words), "Receipt did not print: " and that text for a reprint, and
// "Sale saved. Its receipt did not print: " and that text, then ". Then
// reprint from Sales.", for a first print.
QString receiptPrintFailureMessage(bool isReprint, const std::optional<QString>& notThePrinters);

// The sample receipt of the printer test: the shop's name, a title, and the
// mode, paper and code page between two rules as wide as the paper (32
// characters for "58mm", 42 otherwise), ending with a line feed.
QString sampleReceiptPrinterTestText(const QString& storeName, const SystemSettings& settings);

}  // namespace velmorant
