#include "core_domain/crash/crash_log.h"

#include "core_domain/file_sync.h"
#include "core_domain/security/owner_only_files.h"
#include "core_domain/text_utils.h"
#include "core_domain/utc_date_time.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <vector>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmorant {

namespace {

struct Redaction {
  QRegularExpression pattern;
  // The text that stands for one match.
  std::function<QString(const QRegularExpressionMatch&)> replacement;
};

QRegularExpression ignoringCase(const QString& pattern) {
  return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::UseUnicodePropertiesOption);
}

// "<key>=", the line break and indent when the value stood on the next line,
// and "[redacted]".
QString keyedReplacement(const QString& key, const QRegularExpressionMatch& match) {
  return key + QLatin1Char('=') + match.captured(QStringLiteral("gap")) +
         QStringLiteral("[redacted]");
}

// Applied one after another, in this order, each to every match; a later
// rule also sees what an earlier one wrote. Each rule replaces exactly one
// value and keeps the text around it. A value may stand on the line after
// its key (a key at the end of a line), but never when that line starts
// with a key of its own or is a line of a stack trace.
const std::vector<Redaction>& redactions() {
  static const std::vector<Redaction> rules = [] {
    // Blanks within a line, and one line break.
    const QString blank = QStringLiteral(R"([^\S\r\n])");
    const QString lineBreak = QStringLiteral(R"((?:\r\n|\r|\n))");
    // A PIN key only as a word of its own ("pin", "pinHash", "operator_pin",
    // never "spin" or "pinned").
    const QString pinKey = QStringLiteral(
        R"((?<![a-z0-9_\-])(?:(?:new|old|current|operator|user|staff|admin|owner)[_-]?)?)"
        R"(pin(?:[_-]?(?:hash|code))?(?![a-z0-9]))");
    // The credential key words, with the prefixes they come with ("idToken",
    // "client_secret", "Set-Cookie") and the suffixes that still name the
    // secret itself ("secret_key", "secretKey", "password_hash",
    // "secret_access_key"), never another thing ("passwordHint").
    const QString credentialWord =
        QStringLiteral(R"((?:password|passwd|passphrase|pwd|secret|api[_-]?key|)"
                       R"(authorization|token|cookie|provisioning[_-]?key|private[_-]?key))");
    const QString credentialSuffix = QStringLiteral(R"((?:[_-]?(?:access[_-]?)?key|[_-]?hash))");
    const QString credentialKey = QStringLiteral(R"((?:[a-z0-9_\-]*)") + credentialWord +
                                  credentialSuffix + QStringLiteral("?|") + pinKey +
                                  QStringLiteral(")");
    // The separator may stand on the line after its key ("password", then
    // "=" on a line of its own).
    const QString separator = blank + QStringLiteral("*(?:") + lineBreak + blank +
                              QStringLiteral("*)?[:=]") + blank + QStringLiteral("*");
    // What an earlier rule already wrote is never a value.
    const QString notRedacted = QStringLiteral(R"((?!\[[a-z\-]*redacted\]))");
    // A value never starts with another credential key and its separator,
    // so that an empty value ("password:" and then "api_key: x") does not
    // take the next key as its value and leave that key's own value behind.
    const QString notAKey =
        QStringLiteral("(?!") + credentialKey + blank + QStringLiteral("*[:=])") + notRedacted;
    // The start of a line that holds something of its own: any key and its
    // separator ("user: ama", "secret=abc"; a ":" followed by a blank or the
    // end of the line, an "=" followed by a value that does not start with
    // "=", so that "YWJj==" and "ab:cd" are values), a credential key with
    // any separator ("token =" and its value on the line after), or a stack
    // line.
    const QString ownLine =
        QStringLiteral(
            R"((?![a-z_][\w.\-]*(?:[^\S\r\n]*:(?=\s|\z)|[^\S\r\n]*=(?=[^\S\r\n]*[^=\s]))))"
            R"((?!(?:at|in|from|frame|thread)[^\S\r\n]|#\d|0x[0-9a-f]))") +
        QStringLiteral("(?!") + credentialKey + blank + QStringLiteral("*[:=])");
    // The value of a key: up to the next blank on the same line, or, when
    // the key ends its line, the first word of the next one (captured with
    // the break and indent before it as "gap").
    const auto valueOf = [&](const QString& word) {
      return QStringLiteral("(?:(?<gap>") + lineBreak + blank + QStringLiteral("*)") + ownLine +
             notRedacted + QStringLiteral("|") + notAKey + QStringLiteral(")") + word;
    };
    // What may follow a quoted value: a delimiter or the end of the line.
    const QString valueEnd =
        QStringLiteral("(?=") + blank + QStringLiteral(R"(*(?:[,;}\])\r\n]|\z)))");
    // A credential key and its separator, quoted ("'client_secret':") or
    // not ("token="): never part of a quoted value, which would swallow the
    // key and leave its own value behind (a value whose closing quote is
    // missing). `keyAfterQuote` is a quoted one after its opening quote.
    const QString keyAfterQuote = QStringLiteral("(?:") + credentialKey +
                                  QStringLiteral(R"()\\?["'])") + blank + QStringLiteral("*[:=]");
    const QString quotedKeyAhead = QStringLiteral(R"(\\?["'])") + keyAfterQuote;
    const QString bareKeyAhead = QStringLiteral(R"((?<![a-z0-9_\-])(?:)") + credentialKey +
                                 QStringLiteral(")") + blank + QStringLiteral("*[:=]");
    // A character of a quoted text: never where a credential key starts.
    const QString notAKeyInside = QStringLiteral(R"((?!["'])") + keyAfterQuote +
                                  QStringLiteral(")(?!") + bareKeyAhead + QStringLiteral(")");
    const QString quotedChar =
        QStringLiteral("(?:") + notAKeyInside + QStringLiteral(R"([^\\\r\n]|\\[^\r\n]))");
    const auto quotedText = [&](const QString& quote) {
      return quote + QStringLiteral("(?:") + notAKeyInside + QStringLiteral("[^") + quote +
             QStringLiteral(R"(\\\r\n]|\\[^\r\n])*)") + quote;
    };
    // The value of an unquoted key: a quoted text, blanks and all, that a
    // blank or a delimiter follows ("password=\"correct horse\""), else up to
    // the next blank.
    const QString quotedValue = QStringLiteral("(?:") + quotedText(QStringLiteral("\"")) +
                                QStringLiteral("|") + quotedText(QStringLiteral("'")) +
                                QStringLiteral(")");
    const QString plainValue =
        valueOf(QStringLiteral("(?:") + quotedValue + QStringLiteral(R"((?=[\s,;})\]]|\z)|\S+))"));
    // A quoted text closed by a quote that `after` follows.
    const auto closedBy = [&](const QString& quote, const QString& after) {
      return quote + quotedChar + QStringLiteral("*?") + quote + after;
    };
    // An unquoted word: up to a blank or a delimiter, quotes inside it
    // allowed, never one that opens a quoted credential key.
    const QString unquotedChar = QStringLiteral(R"([^\s,;}\]"'])");
    const QString unquotedWord = notAKey + QStringLiteral(R"(["']?)") + unquotedChar +
                                 QStringLiteral(R"(+(?:(?!["'])") + keyAfterQuote +
                                 QStringLiteral(R"()["'])") + unquotedChar + QStringLiteral("+)*");
    // The value of a quoted key, on its line or alone on the next one (never
    // a line with a key of its own, quoted or not, or a stack line): an
    // escaped quoted text (inside a JSON text); a quoted text up to the
    // closing quote that a delimiter follows, so that a stray quote inside
    // does not end it early, else up to the closing quote a blank follows,
    // else up to the next quote; or an unquoted word (a number, true, null,
    // or a quoted text the line ends in). None takes in the next credential
    // key.
    const QString quotedKeyValue =
        QStringLiteral("(?:(?<gap>") + lineBreak + blank + QStringLiteral("*)") + ownLine +
        QStringLiteral(R"((?!\\?["'][\w.\-]+\\?["'])") + blank + QStringLiteral("*[:=])") +
        notRedacted + QStringLiteral(")?(?!") + quotedKeyAhead + QStringLiteral(")") +
        QStringLiteral(R"((?:\\"(?:[^"\\\r\n]|\\[^"\r\n])*\\")") + QStringLiteral("|") +
        closedBy(QStringLiteral("\""), valueEnd) + QStringLiteral("|") +
        closedBy(QStringLiteral("'"), valueEnd) + QStringLiteral("|") +
        closedBy(QStringLiteral("\""), QStringLiteral("(?=") + blank + QStringLiteral(")")) +
        QStringLiteral("|") +
        closedBy(QStringLiteral("'"), QStringLiteral("(?=") + blank + QStringLiteral(")")) +
        QStringLiteral("|(?:") + quotedText(QStringLiteral("\"")) + QStringLiteral("|") +
        quotedText(QStringLiteral("'")) + QStringLiteral(")(?!") + keyAfterQuote +
        QStringLiteral(")|") + unquotedWord + QStringLiteral(")");
    // A token as it stands in a header or after "Bearer": up to the next
    // blank, quote or delimiter, "=" included wherever it stands
    // ("Bearer refresh_token=abc"). It is never a credential key with a ":"
    // after it ("Bearer api_key: v" keeps the key for its own rule).
    const QString tokenChars = QStringLiteral(R"([^\s"'`,;}\])<>]+)");
    const QString token = QStringLiteral("(?!") + credentialKey + blank + QStringLiteral("*:)") +
                          notRedacted + tokenChars;
    // A token after what leads to it on the same line, or on the next line
    // (after what may lead to it there; blanks may end the line before).
    const auto tokenAfter = [&](const QString& sameLineLead, const QString& nextLineLead) {
      return QStringLiteral("(?:(?<gap>") + blank + QStringLiteral("*") + lineBreak + blank +
             QStringLiteral("*)") + ownLine + nextLineLead + QStringLiteral("|") + sameLineLead +
             QStringLiteral(")") + token;
    };
    const QString scheme = QStringLiteral("(?:(?:Basic|Bearer|Token|NTLM|Negotiate|ApiKey|OAuth)") +
                           blank + QStringLiteral("+)?");
    const auto fixed = [](const QString& text) {
      return [text](const QRegularExpressionMatch&) { return text; };
    };
    const auto keyed = [&](const QString& key, const QString& shownAs) {
      return Redaction{ignoringCase(key + separator + plainValue),
                       [shownAs](const QRegularExpressionMatch& match) {
                         return keyedReplacement(shownAs, match);
                       }};
    };
    const auto keyedAsWritten = [&](const QString& key) {
      return Redaction{ignoringCase(QStringLiteral("(?<key>") + key + QStringLiteral(")") +
                                    separator + plainValue),
                       [](const QRegularExpressionMatch& match) {
                         return keyedReplacement(match.captured(QStringLiteral("key")), match);
                       }};
    };
    return std::vector<Redaction>{
        // Credentials under quoted keys, as in JSON ("password": "x", also
        // escaped inside a JSON text) or in a printed dictionary
        // ('password': 'x'); the key may carry a prefix ("client_secret").
        {ignoringCase(QStringLiteral(R"((?<q>["'])(?<key>)") + credentialKey +
                      QStringLiteral(R"()\\?\k<q>)") + separator + quotedKeyValue),
         [](const QRegularExpressionMatch& match) {
           const QString q = match.captured(QStringLiteral("q"));
           const QString gap = match.captured(QStringLiteral("gap"));
           return q + match.captured(QStringLiteral("key")) + q + QLatin1Char(':') +
                  (gap.isEmpty() ? QStringLiteral(" ") : gap) + q + QStringLiteral("[redacted]") +
                  q;
         }},
        // The whole value of an authorization header or key: its scheme and
        // the credentials after it ("Basic dXNl…", every parameter of a
        // "Digest"), or a quoted text, in any letter case.
        {ignoringCase(QStringLiteral("authorization") + blank + QStringLiteral("*(?:") + lineBreak +
                      blank + QStringLiteral("*)?(?<sep>[:=])") + blank +
                      QStringLiteral(R"(*(?:Digest[^\S\r\n]+[^\r\n]*|)") + quotedValue +
                      QStringLiteral("|") + tokenAfter(scheme, scheme) + QStringLiteral(")")),
         [](const QRegularExpressionMatch& match) {
           const QString separator = match.captured(QStringLiteral("sep"));
           const QString gap = match.captured(QStringLiteral("gap"));
           return QStringLiteral("authorization") + separator +
                  (gap.isEmpty() && separator == QLatin1String(":") ? QStringLiteral(" ") : gap) +
                  QStringLiteral("[redacted]");
         }},
        {ignoringCase(QStringLiteral("Bearer") + tokenAfter(blank + QStringLiteral("+"), {})),
         [](const QRegularExpressionMatch& match) {
           const QString gap = match.captured(QStringLiteral("gap"));
           return QStringLiteral("Bearer") + (gap.isEmpty() ? QStringLiteral(" ") : gap) +
                  QStringLiteral("[redacted]");
         }},
        // The whole value of a cookie header: its name=value pairs up to the
        // first blank that no ";" comes before ("Cookie: sid=…; theme=dark").
        {ignoringCase(QStringLiteral(R"((?<key>[a-z0-9_\-]*cookie))") + blank +
                      QStringLiteral("*:") + blank + QStringLiteral("*") + notRedacted +
                      QStringLiteral(R"([^\s"'`;}\]<>]+(?:;)") + blank +
                      QStringLiteral(R"(*[^\s"'`;}\]<>]+)*;?)")),
         [](const QRegularExpressionMatch& match) {
           return match.captured(QStringLiteral("key")) + QStringLiteral(": [redacted]");
         }},
        {ignoringCase(QStringLiteral(R"(postgresql://\S+)")), fixed("[db-url-redacted]")},
        {ignoringCase(QStringLiteral(R"(mysql://\S+)")), fixed("[db-url-redacted]")},
        {ignoringCase(QStringLiteral(R"(mongodb(\+srv)?://\S+)")), fixed("[db-url-redacted]")},
        // The user and password of any other URL.
        {ignoringCase(QStringLiteral(R"((?<scheme>\b[a-z][a-z0-9+.\-]*://)[^\s/?#@:]*:[^\s@]*@)")),
         [](const QRegularExpressionMatch& match) {
           return match.captured(QStringLiteral("scheme")) + QStringLiteral("[redacted]@");
         }},
        // A token in a query string ("?token=…&", "&access_token=…").
        {ignoringCase(QStringLiteral(R"((?<key>[?&;][a-z0-9_\-]*token=))") + notRedacted +
                      QStringLiteral(R"([^&#\s"'<>]+)")),
         [](const QRegularExpressionMatch& match) {
           return match.captured(QStringLiteral("key")) + QStringLiteral("[redacted]");
         }},
        keyed(QStringLiteral("password"), QStringLiteral("password")),
        // The other spellings of a password keep their own name ("pwd=",
        // "passwd:", "passphrase").
        keyedAsWritten(QStringLiteral(R"([a-z0-9_\-]*(?:passwd|passphrase|pwd))")),
        keyed(QStringLiteral("secret"), QStringLiteral("secret")),
        keyed(QStringLiteral("api[_-]?key"), QStringLiteral("api_key")),
        keyedAsWritten(QStringLiteral(R"([a-z0-9_\-]*(?:token|provisioning[_-]?key))")),
        // Suffixed credential words and private keys keep their own name
        // ("secret_key=", "privateKey:").
        keyedAsWritten(QStringLiteral(R"([a-z0-9_\-]*(?:)") + credentialWord + credentialSuffix +
                       QStringLiteral(R"(|private[_-]?key))")),
        keyedAsWritten(pinKey),
        // A PIN or PIN digest after its key and a blank ("operator_pin 2468"):
        // four digits or more, an Argon2 text or 64 hexadecimal digits.
        {ignoringCase(
             QStringLiteral("(?<key>") + pinKey + QStringLiteral(")") + blank +
             QStringLiteral(R"(+(?:\d{4,}(?![\w$])|\$argon2\w*(?:\$[^\s$"'`;]*[^\s$"'`;,])+|)") +
             QStringLiteral(R"([0-9a-f]{64}(?![0-9a-z])))")),
         [](const QRegularExpressionMatch& match) {
           return keyedReplacement(match.captured(QStringLiteral("key")), match);
         }},
        // A bare Argon2 digest, as a PIN digest is stored
        // ("$argon2id$v=19$m=4096,t=1,p=1$<salt>$<hash>"), wherever it stands,
        // its slashes escaped ("\/") in a JSON text or not.
        {ignoringCase(
             QStringLiteral(R"(\$argon2(?:id|i|d)(?:\$(?:[\w+/=.,\-]|\\/)*(?:[\w+/=.\-]|\\/))+)")),
         fixed("[redacted]")},
        // The legacy PIN digest, an unsalted SHA-256 of 64 hexadecimal digits
        // (ten thousand tries give the PIN back), wherever it stands alone.
        {ignoringCase(QStringLiteral(R"((?<![0-9a-z])[0-9a-f]{64}(?![0-9a-z]))")),
         fixed("[redacted]")},
        // A bare JSON web token: a header and claims that are base64url
        // JSON objects, and a signature.
        {QRegularExpression(
             QStringLiteral(R"(\beyJ[A-Za-z0-9_\-]{2,}\.eyJ[A-Za-z0-9_\-]{2,}\.[A-Za-z0-9_\-]*)")),
         fixed("[redacted]")},
    };
  }();
  return rules;
}

// The text with every match of the rule replaced.
QString applyRedaction(const QString& text, const Redaction& rule) {
  QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
  if (!matches.hasNext()) return text;
  QString out;
  out.reserve(text.size());
  qsizetype done = 0;
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    out += QStringView(text).mid(done, match.capturedStart() - done);
    out += rule.replacement(match);
    done = match.capturedEnd();
  }
  out += QStringView(text).mid(done);
  return out;
}

// Opens the log for appending, made owner-only when new, and tightens a log
// an earlier version left readable by others. A link put in its place after
// the check is not followed (Linux, macOS).
bool openLogWithoutFollowingLinks(QFile& file, const QString& path) {
#ifdef Q_OS_WIN
  file.setFileName(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnlyFilePermissions)) return false;
  restrictToOwner(path);
  return true;
#else
  const int handle = ::open(QFile::encodeName(path).constData(),
                            O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (handle < 0) return false;
  ::fchmod(handle, 0600);
  if (!file.open(handle, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
    ::close(handle);
    return false;
  }
  return true;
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
  // The log may hold what the sanitiser could not recognise: its folder
  // (the program's own) and the log are owner-only. A link in the place of
  // either is left alone and never written through: it could lead the log
  // into a file someone else reads.
  if (QFileInfo(info.absolutePath()).isSymLink() || info.isSymLink()) return;
  if (!makeOwnerOnlyFolder(info.absolutePath())) return;
  restrictToOwner(info.absolutePath());

  if (info.exists() && info.size() > kCrashLogRotationBytes) {
    const QString olderPath = path + QStringLiteral(".old");
    if (QFile::exists(olderPath) && !QFile::remove(olderPath)) return;
    if (!QFile::rename(path, olderPath)) return;
  }

  QFile file;
  if (!openLogWithoutFollowingLinks(file, path)) return;
  const QByteArray bytes = entry.toUtf8();
  if (file.write(bytes) != bytes.size()) return;
  flushToDisk(file);
}

}  // namespace

QString sanitizeCrashMessage(const QString& text) {
  // The expressions match nothing in a text with broken UTF-16 (a lone
  // surrogate), so such a text is repaired first, as writing it would anyway.
  QString result = QStringView(text).isValidUtf16() ? text : QString::fromUtf8(text.toUtf8());
  for (const Redaction& rule : redactions()) result = applyRedaction(result, rule);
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
