#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace velmorant {

// Removes leading and trailing white space, the byte-order mark U+FEFF included.
QString trimText(const QString& text);
bool isBlank(const QString& text);
bool isBlank(const std::optional<QString>& text);

// The trimmed text, or absent when it is absent or blank.
std::optional<QString> trimmedOrAbsent(const std::optional<QString>& text);

// A control character: C0 (U+0000 to U+001F), DEL (U+007F) or C1 (U+0080 to
// U+009F).
inline bool isControlCharacter(QChar c) {
  const char16_t u = c.unicode();
  return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// Stored text as a device may show or print it: every control character
// dropped, except that a tab or a line break becomes one blank (they part
// words). A printer never receives a command hidden in a name or a note.
QString withoutControlCharacters(const QString& text);

// Length in UTF-16 code units, which is how the system counts text lengths.
inline qsizetype utf16Length(const QString& text) { return text.size(); }

// Why a text a file hands over (a shop or branch name, an id) cannot be
// kept as a one-line value of the shop: longer than `limit` UTF-16 code
// units, or holding a line break or another control or format character
// (Unicode Cc, Cf, Zl, Zp, or a lone surrogate). None when it can.
enum class OneLineTextFault { tooLong, invisibleCharacter };
std::optional<OneLineTextFault> oneLineTextFault(const QString& text, qsizetype limit);

// A text from a file as one line of shown text: each character a one-line
// text may not hold (above) becomes a blank, blanks run together, and a
// text longer than `limit` ends in "…" there (it is empty when `limit` is
// 0). Such a text never writes lines of its own into a message.
QString oneLineShownText(const QString& text, qsizetype limit);

// Lenient reading of enum names: trimmed, lower-cased, every character other
// than "a" to "z" and "0" to "9" removed.
QString normalizeEnumWord(const QString& text);

// Readable words from an id-like text: split at every run of underscores,
// hyphens or white space, empty pieces dropped, the first character of each
// piece upper-cased (the rest kept) and the pieces joined by one blank
// ("hot_drinks" gives "Hot Drinks", "pack_of-6" gives "Pack Of 6").
QString capitalizedWords(const QString& text);

// "Enum.value": the text form of an enum value in messages.
QString enumValueText(QStringView enumName, QStringView valueName);

}  // namespace velmorant
