/*
 * Trims, checks and reshapes texts for storing, comparing and showing on one line. The blank
 * checks and enum words build on trimText(), while the one-line check and the one-line shortener
 * share a walk over code points and one test for characters that break a line. Limits and
 * positions count UTF-16 code units, not visible characters.
 */
#include "core_domain/text_utils.h"

namespace velmorant {

namespace {
// U+FEFF is a format character that isSpace() does not count, so it is named separately.
bool isTrimmable(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }
}  // namespace

QString trimText(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isTrimmable(text.at(begin))) ++begin;
  while (end > begin && isTrimmable(text.at(end - 1))) --end;
  // Nothing to cut: the shared string is returned without copying its characters.
  if (begin == 0 && end == text.size()) return text;
  return text.mid(begin, end - begin);
}

bool isBlank(const QString& text) { return trimText(text).isEmpty(); }

namespace {

// A code point a one-line text may not hold: Cc, Cf, Zl, Zp or a lone
// surrogate.
bool breaksOneLine(char32_t code) {
  switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return true;
    default:
      return false;
  }
}

// Calls `visit` with each code point of `text`, its start and its width in
// UTF-16 code units (2 for a surrogate pair, 1 for anything else).
template <typename Visit>
void forEachCodePoint(const QString& text, Visit visit) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t code = text.at(i).unicode();
    qsizetype width = 1;
    // The bound is tested before the next unit is read. A surrogate without its partner goes out
    // alone with width 1, and breaksOneLine() then catches it by its category.
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
      width = 2;
    }
    visit(code, i, width);
    i += width - 1;
  }
}

}  // namespace

std::optional<OneLineTextFault> oneLineTextFault(const QString& text, qsizetype limit) {
  // Length comes first, so a text that is both too long and broken reports tooLong.
  if (text.size() > limit) return OneLineTextFault::tooLong;
  bool broken = false;
  forEachCodePoint(text, [&](char32_t code, qsizetype, qsizetype) {
    broken = broken || breaksOneLine(code);
  });
  if (broken) return OneLineTextFault::invisibleCharacter;
  return std::nullopt;
}

QString oneLineShownText(const QString& text, qsizetype limit) {
  QString line;
  line.reserve(text.size());
  forEachCodePoint(text, [&](char32_t code, qsizetype at, qsizetype width) {
    if (breaksOneLine(code)) {
      line += QLatin1Char(' ');
    } else {
      line += text.mid(at, width);
    }
  });
  // Runs after the replacement, so the new blanks merge with their neighbours before the length is
  // measured.
  line = line.simplified();
  if (line.size() > limit) {
    // No room even for the "…": nothing of the text is shown.
    if (limit < 1) return QString();
    // One unit is kept for the "…": with limit 5, "abcdefg" becomes "abcd…", and "abc defg"
    // becomes "abc…" because the blank before the mark is trimmed.
    qsizetype cut = limit - 1;
    // Steps back when the cut would split a surrogate pair and leave half a character.
    if (cut > 0 && line.at(cut - 1).isHighSurrogate()) --cut;
    line = line.left(cut).trimmed() + QChar(0x2026);
  }
  return line;
}

QString withoutControlCharacters(const QString& text) {
  qsizetype first = 0;
  while (first < text.size() && !isControlCharacter(text.at(first))) ++first;
  if (first == text.size()) return text;
  QString out = text.left(first);
  out.reserve(text.size());
  for (qsizetype i = first; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (!isControlCharacter(c)) {
      // These become a blank so that the words around them stay apart; other control characters
      // are dropped without one.
      out += c;
    } else if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f') {
      // "\r\n" is one break: one blank.
      if (c != u'\n' || i == 0 || text.at(i - 1) != u'\r') out += QLatin1Char(' ');
    }
  }
  return out;
}

// The dereferenced value is a plain QString, so this calls the overload above and not itself.
bool isBlank(const std::optional<QString>& text) { return !text || isBlank(*text); }

std::optional<QString> trimmedOrAbsent(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString trimmed = trimText(*text);
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Makes spellings comparable by keeping just a-z and 0-9 after lowering: " Mobile-Money " and
// "mobile_money" both give "mobilemoney".
QString normalizeEnumWord(const QString& text) {
  const QString lowered = trimText(text).toLower();
  QString result;
  result.reserve(lowered.size());
  for (QChar c : lowered) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) result.append(c);
  }
  return result;
}

QString capitalizedWords(const QString& text) {
  QString words;
  // -1 means that no word is open, so repeated separators add nothing: "bank__transfer POS" gives
  // "Bank Transfer POS", with the letters after the first left as they were.
  qsizetype pieceStart = -1;
  const auto endPiece = [&](qsizetype end) {
    if (pieceStart < 0) return;
    if (!words.isEmpty()) words.append(QLatin1Char(' '));
    words.append(text.sliced(pieceStart, 1).toUpper());
    words.append(QStringView(text).sliced(pieceStart + 1, end - pieceStart - 1));
    pieceStart = -1;
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('_') || c == QLatin1Char('-') || c.isSpace()) {
      endPiece(i);
    } else if (pieceStart < 0) {
      pieceStart = i;
    }
  }
  // The last word has no separator after it and would be lost without this call.
  endPiece(text.size());
  return words;
}

QString enumValueText(QStringView enumName, QStringView valueName) {
  return enumName.toString() + QLatin1Char('.') + valueName.toString();
}

}  // namespace velmorant
