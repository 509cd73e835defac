/*
 * Turns CSV text into records and content into CSV cells, and decodes file bytes strictly as
 * UTF-8. Reading is a single pass with one state, inside or outside quotes. Writing first guards a
 * text cell against running as a formula and then quotes it. The reader leaves the guard's
 * apostrophe in place, so a caller that wants the typed text back has to unguard the cell itself.
 */
#include "common/csv_text.h"

#include <QStringDecoder>

#include <utility>

namespace velmorant {

namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kComma = u',';
constexpr QChar kLineFeed = u'\n';
constexpr QChar kCarriageReturn = u'\r';
constexpr QChar kApostrophe = u'\'';

bool isFormulaStart(QChar c) {
  return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == kCarriageReturn;
}

bool needsQuotes(const QString& cell) {
  for (const QChar c : cell) {
    if (c == kComma || c == kQuote || c == kLineFeed || c == kCarriageReturn) return true;
  }
  return false;
}

QString quotedCell(const QString& cell) {
  QString quoted;
  quoted.reserve(cell.size() + 2);
  quoted.append(kQuote);
  for (const QChar c : cell) {
    if (c == kQuote) quoted.append(kQuote);
    quoted.append(c);
  }
  quoted.append(kQuote);
  return quoted;
}

}  // namespace

// The text a,"b,c" gives one record of two cells, a and b,c: the second comma arrives while
// inQuotes is set and is kept.
QList<QStringList> readCsvRecords(QStringView text) {
  QList<QStringList> records;
  QStringList record;
  QString cell;
  bool inQuotes = false;
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = text[i];
    if (c == kQuote) {
      if (!inQuotes) {
        inQuotes = true;
      } else if (i + 1 < size && text[i + 1] == kQuote) {
        cell.append(kQuote);
        ++i;
      } else {
        inQuotes = false;
      }
    } else if (inQuotes) {
      cell.append(c);
    } else if (c == kComma) {
      record.append(std::exchange(cell, QString()));
    } else if (c == kLineFeed || c == kCarriageReturn) {
      // Steps over the line feed of a pair, which would otherwise end a second, blank record.
      if (c == kCarriageReturn && i + 1 < size && text[i + 1] == kLineFeed) ++i;
      record.append(std::exchange(cell, QString()));
      records.append(std::exchange(record, QStringList()));
    } else {
      cell.append(c);
    }
  }
  // After a final line end both are empty and nothing is added; a text ending in "a," still has a
  // record in progress and gains its empty last cell.
  if (!cell.isEmpty() || !record.isEmpty()) {
    record.append(cell);
    records.append(record);
  }
  return records;
}

std::optional<QString> decodeUtf8Text(const QByteArray& bytes) {
  // Stateless: a sequence cut off at the end is an error, not kept for a
  // next chunk that never comes. The byte-order mark is decoded like any
  // character and dropped here, once.
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
  // Assigning to a QString is what runs the decoding, so hasError can be asked only after this
  // line.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

QString notUtf8FileMessage() {
  return QStringLiteral("The file is not UTF-8 text. Save it as CSV UTF-8 and import it again.");
}

// Leading apostrophes are skipped so that a text already starting with "'=" counts as a formula
// and gets a further apostrophe. Without that, unguarding would take away one the person typed. An
// empty text, or one of apostrophes alone, is no formula.
bool csvTextLooksLikeFormula(QStringView text) {
  for (const QChar c : text) {
    if (c != kApostrophe) return isFormulaStart(c);
  }
  return false;
}

QString guardCsvFormula(const QString& text) {
  if (!csvTextLooksLikeFormula(text)) return text;
  return kApostrophe + text;
}

// "'=1+1" becomes "=1+1", while "'hello" stays whole because the guard never adds an apostrophe to
// such a text.
QString unguardCsvFormula(const QString& text) {
  if (!text.startsWith(kApostrophe) || !csvTextLooksLikeFormula(text)) return text;
  return text.sliced(1);
}

QString csvCell(const QString& content, CsvCellKind kind, CsvQuoting quoting) {
  // Guarding comes before the quoting test, which has to see the cell as it will be written.
  const QString cell = kind == CsvCellKind::text ? guardCsvFormula(content) : content;
  if (quoting == CsvQuoting::always || needsQuotes(cell)) return quotedCell(cell);
  return cell;
}

}  // namespace velmorant
