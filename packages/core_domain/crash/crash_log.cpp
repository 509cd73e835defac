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
// rule also sees what an earlier one wrote.
const std::array<Redaction, 10>& redactions() {
  static const std::array<Redaction, 10> rules{{
      // Credentials under quoted keys, as in JSON ("password": "x", also
      // escaped inside a JSON text) or in a printed dictionary
      // ('password': 'x'); the key may carry a prefix ("client_secret") and
      // the value may be quoted or not.
      {ignoringCase(QStringLiteral(
           R"RX((["'])([a-z0-9_\-]*(?:password|secret|api[_-]?key|authorization|access[_-]?token|)RX"
           R"RX(refresh[_-]?token|device[_-]?sync[_-]?token))\\?\1\s*[:=]\s*)RX"
           R"RX((?:\\"(?:[^"\\]|\\[^"])*\\"|"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'|\S+))RX")),
       QStringLiteral(R"(\1\2\1: \1[redacted]\1)")},
      {ignoringCase(QStringLiteral(R"(postgresql://\S+)")), QStringLiteral("[db-url-redacted]")},
      {ignoringCase(QStringLiteral(R"(mysql://\S+)")), QStringLiteral("[db-url-redacted]")},
      {ignoringCase(QStringLiteral(R"(mongodb(\+srv)?://\S+)")),
       QStringLiteral("[db-url-redacted]")},
      {ignoringCase(QStringLiteral(R"(Bearer\s+[A-Za-z0-9\-._~+/]+=*)")),
       QStringLiteral("Bearer [redacted]")},
      // In any letter case: a header written in capitals carries the same
      // credential.
      {ignoringCase(QStringLiteral(R"(authorization:\s*\S+)")),
       QStringLiteral("authorization: [redacted]")},
      {ignoringCase(QStringLiteral(R"(password\s*[:=]\s*\S+)")),
       QStringLiteral("password=[redacted]")},
      {ignoringCase(QStringLiteral(R"(secret\s*[:=]\s*\S+)")), QStringLiteral("secret=[redacted]")},
      {ignoringCase(QStringLiteral(R"(api[_-]?key\s*[:=]\s*\S+)")),
       QStringLiteral("api_key=[redacted]")},
      {ignoringCase(QStringLiteral(
           R"((access[_-]?token|refresh[_-]?token|device[_-]?sync[_-]?token)\s*[:=]\s*\S+)")),
       QStringLiteral(R"(\1=[redacted])")},
  }};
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
