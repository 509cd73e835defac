#include "core_domain/crash/crash_log.h"

#include "core_domain/text_utils.h"
#include "core_domain/utc_date_time.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <array>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace velmorant {

namespace {

struct Redaction {
  QRegularExpression pattern;
  QString replacement;
};

QRegularExpression ignoringCase(const QString& pattern) {
  return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::UseUnicodePropertiesOption);
}

// Applied one after another, in this order, each to every match; a later
// rule also sees what an earlier one wrote. Each rule replaces exactly one
// value, keeps the text around it and never reaches across a line break.
const std::array<Redaction, 10>& redactions() {
  static const std::array<Redaction, 10> rules = [] {
    // Blanks within a line.
    const QString blank = QStringLiteral(R"([^\S\r\n])");
    // The credential key words, with the prefixes they come with.
    const QString credentialKey = QStringLiteral(
        R"([a-z0-9_\-]*(?:password|secret|api[_-]?key|authorization|access[_-]?token|)"
        R"(refresh[_-]?token|device[_-]?sync[_-]?token))");
    const QString separator = blank + QStringLiteral("*[:=]") + blank + QStringLiteral("*");
    // A value up to the next blank. It never starts with another credential
    // key and its separator, so that an empty value ("password:" and then
    // "api_key: x") does not take the next key as its value and leave that
    // key's own value behind.
    const QString plainValue =
        QStringLiteral("(?!") + credentialKey + blank + QStringLiteral(R"(*[:=])\S+)");
    // What may follow a quoted value: a delimiter or the end of the line.
    const QString valueEnd =
        QStringLiteral("(?=") + blank + QStringLiteral(R"(*(?:[,;}\])\r\n]|\z)))");
    // The value of a quoted key: an escaped quoted text (inside a JSON
    // text); a quoted text up to the closing quote that a delimiter follows,
    // so that a stray quote inside does not end it early (or, without such
    // a quote, up to the next quote); or an unquoted value (a number, true,
    // null, or a quoted text the line ends in) that stops before the
    // delimiter after it.
    const QString quotedKeyValue =
        QStringLiteral(R"((?:\\"(?:[^"\\\r\n]|\\[^"\r\n])*\\")") +
        QStringLiteral(R"(|"(?:[^\\\r\n]|\\[^\r\n])*?")") + valueEnd +
        QStringLiteral(R"(|'(?:[^\\\r\n]|\\[^\r\n])*?')") + valueEnd +
        QStringLiteral(R"(|"(?:[^"\\\r\n]|\\[^\r\n])*"|'(?:[^'\\\r\n]|\\[^\r\n])*')") +
        QStringLiteral(R"(|["']?[^\s,;}\]"']+))");
    const auto keyed = [&](const QString& key) {
      return ignoringCase(key + separator + plainValue);
    };
    return std::array<Redaction, 10>{{
        // Credentials under quoted keys, as in JSON ("password": "x", also
        // escaped inside a JSON text) or in a printed dictionary
        // ('password': 'x'); the key may carry a prefix ("client_secret").
        {ignoringCase(QStringLiteral(R"((["'])()") + credentialKey + QStringLiteral(R"()\\?\1)") +
                      separator + quotedKeyValue),
         QStringLiteral(R"(\1\2\1: \1[redacted]\1)")},
        {ignoringCase(QStringLiteral(R"(postgresql://\S+)")), QStringLiteral("[db-url-redacted]")},
        {ignoringCase(QStringLiteral(R"(mysql://\S+)")), QStringLiteral("[db-url-redacted]")},
        {ignoringCase(QStringLiteral(R"(mongodb(\+srv)?://\S+)")),
         QStringLiteral("[db-url-redacted]")},
        // The token runs to the next blank, quote or delimiter, "=" included
        // wherever it stands ("Bearer refresh_token=abc").
        {ignoringCase(QStringLiteral("Bearer") + blank + QStringLiteral(R"(+[^\s"'`,;}\])<>]+)")),
         QStringLiteral("Bearer [redacted]")},
        // In any letter case: a header written in capitals carries the same
        // credential.
        {ignoringCase(QStringLiteral("authorization:") + blank + QStringLiteral("*") + plainValue),
         QStringLiteral("authorization: [redacted]")},
        {keyed(QStringLiteral("password")), QStringLiteral("password=[redacted]")},
        {keyed(QStringLiteral("secret")), QStringLiteral("secret=[redacted]")},
        {keyed(QStringLiteral("api[_-]?key")), QStringLiteral("api_key=[redacted]")},
        {keyed(QStringLiteral("(access[_-]?token|refresh[_-]?token|device[_-]?sync[_-]?token)")),
         QStringLiteral(R"(\1=[redacted])")},
    }};
  }();
  return rules;
}

bool syncToDisk(QFile& file) {
  if (!file.flush()) return false;
#ifdef Q_OS_WIN
  return _commit(file.handle()) == 0;
#else
  return ::fsync(file.handle()) == 0;
#endif
}

void writeEntry(const QString& path, const QString& message,
                const std::optional<QString>& stackTrace) {
  const QString time = UtcDateTime::now().toIsoString();
  QString entry = QStringLiteral("--- crash ") + time + QStringLiteral(" ---\n");
  entry += sanitizeCrashMessage(trimText(message)) + QLatin1Char('\n');
  if (stackTrace) {
    const QString stack = trimText(*stackTrace);
    if (!stack.isEmpty()) entry += sanitizeCrashMessage(stack) + QLatin1Char('\n');
  }
  entry += QLatin1Char('\n');

  const QFileInfo info(path);
  if (!QDir().mkpath(info.absolutePath())) return;

  if (info.exists() && info.size() > kCrashLogRotationBytes) {
    const QString olderPath = path + QStringLiteral(".old");
    if (QFile::exists(olderPath) && !QFile::remove(olderPath)) return;
    if (!QFile::rename(path, olderPath)) return;
  }

  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  const QByteArray bytes = entry.toUtf8();
  if (file.write(bytes) != bytes.size()) return;
  syncToDisk(file);
}

}  // namespace

QString sanitizeCrashMessage(const QString& text) {
  // The expressions match nothing in a text with broken UTF-16 (a lone
  // surrogate), so such a text is repaired first, as writing it would anyway.
  QString result = QStringView(text).isValidUtf16() ? text : QString::fromUtf8(text.toUtf8());
  for (const Redaction& rule : redactions()) result.replace(rule.pattern, rule.replacement);
  return result;
}

void writeSanitizedCrashEntry(const QString& path, const QString& message,
                              const std::optional<QString>& stackTrace) noexcept {
  try {
    if (isBlank(path)) return;
    writeEntry(path, message, stackTrace);
  } catch (...) {
    // The crash log must never disturb the program: the entry is lost.
  }
}

}  // namespace velmorant
