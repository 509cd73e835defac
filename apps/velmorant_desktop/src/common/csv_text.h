#pragma once

// The program's one CSV reader and cell writer, shared by every file it
// writes for a spreadsheet (stock list, customer list, receipts, shift
// report) and by the stock list import.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace velmorant {

// ---- Reading ---------------------------------------------------------------

// The records of a CSV text, in file order, each the list of its cells as
// read (nothing trimmed). The record at index i has the record number i + 1,
// which is the line number people see: the header is 1, a blank line is a
// record of one empty cell and counts, a line break inside quotes does not.
//
// The text is read character by character:
// 1. a double quote outside quotes opens quotes and is dropped, wherever it
//    stands in the cell;
// 2. inside quotes, two double quotes give one, and a lone one closes quotes
//    and is dropped;
// 3. a comma outside quotes ends the cell;
// 4. a line feed, a carriage return, or a carriage return and line feed
//    together, outside quotes, end the cell and the record;
// 5. any other character, and a comma or line end inside quotes, is kept;
// 6. at the end, a cell or record in progress ends the last record, so a
//    final line end adds no empty record.
// Never fails; an unclosed quote runs to the end of the text.
QList<QStringList> readCsvRecords(QStringView text);

// The text of a file's bytes read strictly as UTF-8: none when any byte
// sequence is not UTF-8 (an invalid or overlong byte, an encoded surrogate,
// a sequence cut off at the end), never a text with replacement characters.
// A leading byte-order mark is dropped.
std::optional<QString> decodeUtf8Text(const QByteArray& bytes);

// What an import says about a file that `decodeUtf8Text` refused.
QString notUtf8FileMessage();

// ---- Writing ---------------------------------------------------------------

// When a cell is put between double quotes (inner double quotes doubled).
enum class CsvQuoting {
  // Only a cell holding a comma, a double quote, a line feed or a carriage
  // return (stock list, shift report).
  whenNeeded,
  // Every cell, an empty one too (customer list, receipts).
  always,
};

// What a cell holds. Text typed by people (names, ids, notes, labels) is
// guarded against running as a spreadsheet formula; values the program
// writes itself (amounts, counts, dates, times, flags) are written as they
// are, so "-25.00" stays a negative number.
enum class CsvCellKind { text, value };

// Whether a spreadsheet would run the text as a formula: its first character
// other than "'" is "=", "+", "-", "@", a tab or a carriage return.
bool csvTextLooksLikeFormula(QStringView text);

// The text as a spreadsheet shows it without running it: a text that looks
// like a formula gets one leading "'" ("=1+1" gives "'=1+1"); any other text
// is returned unchanged.
QString guardCsvFormula(const QString& text);

// The inverse of guardCsvFormula, for reading back a file the program wrote:
// a text that begins with "'" and looks like a formula loses that one "'";
// any other text is returned unchanged. unguardCsvFormula(guardCsvFormula(t))
// is t for every text.
QString unguardCsvFormula(const QString& text);

// One cell: a text cell first goes through guardCsvFormula, then the cell
// is quoted as `quoting` says.
QString csvCell(const QString& content, CsvCellKind kind, CsvQuoting quoting);

}  // namespace velmorant
