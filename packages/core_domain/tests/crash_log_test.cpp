#include "core_domain/crash/crash_log.h"

#include "support/file_permissions.h"
#include "support/fixed_clock.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmorant {
namespace {

using testing::forEachCase;

TEST(SanitizeCrashMessage, RedactsCredentialsInTheirUsualForms) {
  struct Case {
    QString text;
    QString expected;
  };
  forEachCase<Case>(
      {
          // Connection texts, in any letter case, up to the next white space.
          {"db postgresql://u:p@h/db failed", "db [db-url-redacted] failed"},
          {"MySQL://root:pw@10.0.0.1:3306/pos\nnext", "[db-url-redacted]\nnext"},
          {"mongodb://a:b@h mongodb+srv://c:d@h/x", "[db-url-redacted] [db-url-redacted]"},
          {"MONGODB+SRV://c:d@h", "[db-url-redacted]"},
          // Bearer tokens, a trailing run of "=" included.
          {"bearer abc.DEF-123_~+/x== rest", "Bearer [redacted] rest"},
          {"BEARER\tabc", "Bearer [redacted]"},
          // The header line: its whole value, scheme and credentials.
          {"Authorization: Bearer abc123", "authorization: [redacted]"},
          {"authorization:token", "authorization: [redacted]"},
          {"AUTHORIZATION: Basic dXNlcjpwYXNz", "authorization: [redacted]"},
          {"Authorization: Digest username=\"ama\", response=\"6629fa\"\nnext",
           "authorization: [redacted]\nnext"},
          {"AUTHORIZATION: s3cr3t", "authorization: [redacted]"},
          {"curl -H 'Authorization: Basic dXNl'", "curl -H 'authorization: [redacted]'"},
          // key=value and key: value.
          {"PassWord = hunter2 ok", "password=[redacted] ok"},
          {"password hunter2", "password hunter2"},
          {"db_password:x", "db_password=[redacted]"},
          // The other spellings of a password keep their own name.
          {"pwd=hunter2secret next", "pwd=[redacted] next"},
          {"passwd: s3cretpass", "passwd=[redacted]"},
          {"Passphrase = s3cret ok", "Passphrase=[redacted] ok"},
          {"db_pwd:x user_passwd=y", "db_pwd=[redacted] user_passwd=[redacted]"},
          {R"({"passwd": "s3cret pass", "n": 1})", R"({"passwd": "[redacted]", "n": 1})"},
          {"pwdHint: blue", "pwdHint: blue"},
          {"client secret: abc", "client secret=[redacted]"},
          {"secret abc", "secret abc"},
          {"apikey=1 api_key: 2 API-KEY=3",
           "api_key=[redacted] api_key=[redacted] api_key=[redacted]"},
          {"accessToken=abc refresh_token: def", "accessToken=[redacted] refresh_token=[redacted]"},
          {"DeviceSyncToken : xyz", "DeviceSyncToken=[redacted]"},
          {"token count: 3", "token count: 3"},
          // Quoted keys, as JSON or a printed dictionary, quoted value or not.
          {R"({"password": "hunter 2", "user": "ama"})",
           R"({"password": "[redacted]", "user": "ama"})"},
          {R"({"api_key":"k1","accessToken":"a.b.c"})",
           R"({"api_key": "[redacted]","accessToken": "[redacted]"})"},
          {R"({"refreshToken": r1, "deviceSyncToken":"d\"1"})",
           R"({"refreshToken": "[redacted]", "deviceSyncToken": "[redacted]"})"},
          {R"({"client_secret": "x", "Authorization": "Bearer abc"})",
           R"({"client_secret": "[redacted]", "Authorization": "[redacted]"})"},
          {R"({'password': 'p w'})", R"({'password': '[redacted]'})"},
          {R"(payloadJson: {\"password\":\"p w\",\"n\":1})",
           R"(payloadJson: {\"password": "[redacted]",\"n\":1})"},
          {R"({"passwordHint": "blue"})", R"({"passwordHint": "blue"})"},
          {"nothing to hide", "nothing to hide"},
          // An empty value ends at the line break; the next line keeps its own key.
          {"password:\napi_key: sk_live_123", "password:\napi_key=[redacted]"},
          {"password = \r\nsecret=abc", "password = \r\nsecret=[redacted]"},
          {"password: api_key: sk_live_123", "password: api_key=[redacted]"},
          // A value on the line after its key, unless that line holds a key
          // of its own or a stack frame.
          {"Bearer\nabc", "Bearer\n[redacted]"},
          {"password:\nhunter2", "password=\n[redacted]"},
          {"Password: \r\n   hunter2 tail", "password=\r\n   [redacted] tail"},
          {"Authorization:   \n  dXNlcjpwYXNz", "authorization:\n  [redacted]"},
          {"Authorization:\nBasic dXNl", "authorization:\n[redacted]"},
          {"secret=\nYWJj==", "secret=\n[redacted]"},
          {"password:\nuser: ama", "password:\nuser: ama"},
          {"password:\n  at main()", "password:\n  at main()"},
          {"Bearer\n#0 0x4f2a in run", "Bearer\n#0 0x4f2a in run"},
          {"api_key =\n\nsk_live", "api_key =\n\nsk_live"},
          // A bearer token runs past "=" signs inside it.
          {"Authorization: Bearer refresh_token=abc123", "authorization: [redacted]"},
          {"bearer a=b=c==, next", "Bearer [redacted], next"},
          {R"(token "Bearer abc.def" sent)", R"(token "Bearer [redacted]" sent)"},
          // Unquoted values under quoted keys stop before the delimiter.
          {R"({"password": 123, "n": 1})", R"({"password": "[redacted]", "n": 1})"},
          {R"({"api_key":true})", R"({"api_key": "[redacted]"})"},
          {R"({"secret": null,"x":2})", R"({"secret": "[redacted]","x":2})"},
          {R"(["password", "x"])", R"(["password", "x"])"},
          // A stray quote inside a quoted value does not end it early.
          {R"({"password": "ab"cd", "api_key": "k"})",
           R"({"password": "[redacted]", "api_key": "[redacted]"})"},
          {R"({'secret': 'it's', 'n': 1})", R"({'secret': '[redacted]', 'n': 1})"},
          {R"({"password": "x"} and "api_key": "y")",
           R"({"password": "[redacted]"} and "api_key": "[redacted]")"},
          {"{\"password\": \"abc\nnext\": 1}", "{\"password\": \"[redacted]\"\nnext\": 1}"},
          // A token without a value never takes the next key as its own.
          {"Bearer api_key: v", "Bearer api_key=[redacted]"},
          {R"("password": api_key: v)", R"("password": api_key=[redacted])"},
          {"Bearer postgresql://u:p@h/db", "Bearer [redacted]"},
          // Sync tokens, PINs and their digests, the provisioning key.
          {"syncToken=abc terminalSyncToken: def device_sync_token = ghi",
           "syncToken=[redacted] terminalSyncToken=[redacted] device_sync_token=[redacted]"},
          {R"({"pin": "4821", "pinHash": "$argon2id$v=19$m=1$c2FsdA$aGFzaA", "n": 1})",
           R"({"pin": "[redacted]", "pinHash": "[redacted]", "n": 1})"},
          {"PIN: 4821 pin_hash=abc operatorPin=1 spin=3 pinned: yes",
           "PIN=[redacted] pin_hash=[redacted] operatorPin=[redacted] spin=3 pinned: yes"},
          {"x-velmorant-provisioning-key: pk_live_9", "x-velmorant-provisioning-key=[redacted]"},
          // A PIN after a mere blank: four digits or more, or a digest.
          {"operator_pin 2468 at till 2", "operator_pin=[redacted] at till 2"},
          {"pinHash  $argon2id$v=19$m=4096,t=1,p=1$c2FsdA$aGFzaA, n", "pinHash=[redacted], n"},
          {"PIN 1 of 3 tries", "PIN 1 of 3 tries"},
          // A PIN digest with no key at all.
          {"stored $argon2id$v=19$m=4096,t=1,p=1$c2FsdA$aGFzaA for ama",
           "stored [redacted] for ama"},
          {"[$ARGON2I$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2g, next]", "[[redacted], next]"},
          {"digest ($argon2d$v=19$m=8,t=1,p=1$c2FsdA$aGFzaA).", "digest ([redacted])."},
          {"argon2id is the digest", "argon2id is the digest"},
          // Tokens of any name, quoted or bare, as the provisioning answers
          // carry them; a word "token" with no separator stays.
          {R"({"token":"tk_1","n":1})", R"({"token": "[redacted]","n":1})"},
          {R"({"idToken": "ey.x", "email": "ama@example.com"})",
           R"({"idToken": "[redacted]", "email": "ama@example.com"})"},
          {"token=abc123secret next", "token=[redacted] next"},
          {"id_token: abc tokens: 5 token_count=2", "id_token=[redacted] tokens: 5 token_count=2"},
          // Cookies: the header's whole value, never the next key or line.
          {"Cookie: session=abc123; theme=dark\n  at main()", "Cookie: [redacted]\n  at main()"},
          {"Set-Cookie: sid=abc; Path=/; HttpOnly api_key: k",
           "Set-Cookie: [redacted] api_key=[redacted]"},
          {R"({"Cookie": "session=abc", "n": 1})", R"({"Cookie": "[redacted]", "n": 1})"},
          // Blanks may end the line before a token on the next; a separator
          // may stand on a line of its own.
          {"Bearer \n abc123", "Bearer \n [redacted]"},
          {"Bearer \n  at main()", "Bearer \n  at main()"},
          {"password\n=\nabc", "password=\n[redacted]"},
          {"password\n=\n  at main()", "password\n=\n  at main()"},
          // A quoted value never runs into the next quoted key.
          {R"('password': 'client_secret': 'v' (masked))",
           R"('password': 'client_secret': '[redacted]' (masked))"},
          {R"('password':'x 'client_secret': 'v'  y)",
           R"('password': '[redacted]' 'client_secret': '[redacted]'  y)"},
          {R"({"password": "a "api_key": "k", "n": 1})",
           R"({"password": "[redacted]" "api_key": "[redacted]", "n": 1})"},
          // Tokens in query strings, user and password in any URL, bare JWTs.
          {"GET /sync/pull?token=abc123&limit=5#top",
           "GET /sync/pull?token=[redacted]&limit=5#top"},
          {"https://ama:s3cret@api.example.com/v1 failed",
           "https://[redacted]@api.example.com/v1 failed"},
          {"ftp://backup:p%40ss@10.0.0.2/x", "ftp://[redacted]@10.0.0.2/x"},
          {"https://api.example.com/v1 ok", "https://api.example.com/v1 ok"},
          {"token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnX3gtMQ rejected",
           "token [redacted] rejected"},
          // A quoted value with blanks after an unquoted key goes whole.
          {R"(password="correct horse battery" next)", "password=[redacted] next"},
          {R"(Password: 'correct horse battery', user=ama)", "password=[redacted], user=ama"},
          {R"(token = "a \"b\" c" tail)", "token=[redacted] tail"},
          {"secret:\n  'a b c' tail", "secret=\n  [redacted] tail"},
          {R"(password="ab"cd next)", "password=[redacted] next"},
          // An authorization written as key=value.
          {"authorization=Basic dXNlcjpwYXNz== next", "authorization=[redacted] next"},
          {"Authorization = Bearer abc def", "authorization=[redacted] def"},
          // Credential words with a suffix, and private keys.
          {"secret_key=abc next", "secret_key=[redacted] next"},
          {R"({"secretKey":"k1","n":1})", R"({"secretKey": "[redacted]","n":1})"},
          {"private_key: abc privateKey=def", "private_key=[redacted] privateKey=[redacted]"},
          {"aws_secret_access_key = wJalr tail", "aws_secret_access_key=[redacted] tail"},
          {"password_hash: abc passwordHint: blue", "password_hash=[redacted] passwordHint: blue"},
          // The legacy PIN digest (unsalted SHA-256) standing alone; a shorter
          // or longer run of hex digits stays.
          {"stored 03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4 for ama",
           "stored [redacted] for ama"},
          {"[03AC674216F3E15C761EE1A5E255F067953623C8B388B4459E13F978D7C846F4]", "[[redacted]]"},
          {"commit 1a2b3c4d5e6f", "commit 1a2b3c4d5e6f"},
          {"x03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4",
           "x03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4"},
          // An Argon2 digest with its slashes escaped in a JSON text.
          {R"({\"stored\":\"$argon2id$v=19$m=4096,t=1,p=1$c2Fs\/dA$aGFz\/\/aA\"})",
           R"({\"stored\":\"[redacted]\"})"},
      },
      [](const Case& c) {
        EXPECT_EQ(sanitizeCrashMessage(c.text), c.expected) << c.text.toStdString();
      });

  // Broken UTF-16 (a lone surrogate) must not switch the redaction off.
  const QString broken = QString(QChar(0xD800)) + " password=abc";
  EXPECT_TRUE(sanitizeCrashMessage(broken).endsWith(" password=[redacted]"));
}

TEST(SanitizeCrashMessage, LeavesNoPlantedSecretInAnyMessageShape) {
  // Each secret is planted under each of its keys into each shape; none of
  // it may survive, and the text after it must.
  const QStringList secrets = {
      "hunter2", "s3cr3t-value", "sk_live_123", "abc.DEF-123_~+/x==", "refresh_token=abc123",
      "a1b2c3",  "123456",       "tok\"en"};
  const QStringList keys = {"password",
                            "db_password",
                            "pwd",
                            "passwd",
                            "user_passwd",
                            "passphrase",
                            "secret",
                            "client_secret",
                            "api_key",
                            "apiKey",
                            "API-KEY",
                            "access_token",
                            "accessToken",
                            "refresh_token",
                            "refreshToken",
                            "device_sync_token",
                            "deviceSyncToken",
                            "syncToken",
                            "terminalSyncToken",
                            "pin",
                            "pinHash",
                            "pin_hash",
                            "X-Velmorant-Provisioning-Key",
                            "token",
                            "idToken",
                            "id_token",
                            "secret_key",
                            "secretKey",
                            "private_key",
                            "privateKey",
                            "authorization"};
  const QStringList shapes = {
      "%1=%2",
      "%1: %2",
      "%1 = %2 and more",
      "failed with %1:%2\nnext line",
      "line one\n%1: %2\n",
      "\"%1\": \"%2\", \"n\": 1",
      "{\"%1\":\"%2\"}",
      "{'%1': '%2'}",
      "payload {\\\"%1\\\":\\\"%2\\\",\\\"n\\\":1}",
      "password:\n%1: %2",
      "secret=\n%1=%2 tail",
      "password: %1: %2",
      "%1:\n%2\nnext line",
      "%1 =  \r\n   %2 tail",
      "password:\n%1:\n%2",
      "%1\n=\n%2",
      "%1 :\r\n%2 tail",
      "'password': '%1': '%2' (masked)",
      "'password':'x '%1': '%2'  y",
      "{\"password\": \"a \"%1\": \"%2\", \"n\": 1}",
      "%1=\"x %2 y\" tail",
      "%1: 'x %2 y', n=1",
      "failed: %1 = \"%2 y z\"\nnext line",
  };
  const QStringList headerShapes = {
      "Authorization: Bearer %2",
      "authorization: %2",
      "bearer %2 rest",
      "{\"Authorization\": \"Bearer %2\"}",
      "curl -H 'Authorization: Bearer %2'",
      "password:\nAuthorization: Bearer %2",
      "Authorization: Basic %2",
      "Authorization:  \n  %2",
      "Authorization:\nBearer %2",
      "Bearer\n%2",
      "GET /x?token=%2&n=1",
      "https://ama:%2@host/x",
      "Bearer \n %2",
      "Bearer  \n\t%2 rest",
      "Cookie: session=%2",
      "Cookie: theme=dark; session=%2; lang=en\nnext line",
      "Set-Cookie: session=%2; Path=/; HttpOnly",
      "{\"Cookie\": \"session=%2\"}",
  };
  const QStringList urls = {"postgresql://u:%2@h/db", "MYSQL://root:%2@h:3306/pos",
                            "mongodb+srv://c:%2@h/x"};
  const auto check = [](const QString& message, const QString& secret) {
    const QString sanitized = sanitizeCrashMessage(message);
    EXPECT_FALSE(sanitized.contains(secret))
        << message.toStdString() << "\n  became: " << sanitized.toStdString();
  };
  for (const QString& secret : secrets) {
    // A token that a JSON text would carry escaped.
    const QString escaped = QString(secret).replace("\"", "\\\"");
    for (const QString& key : keys) {
      for (const QString& shape : shapes) {
        const bool quoted = shape.contains('"') || shape.contains('\'');
        if (quoted && shape.contains('\'') && secret.contains('\'')) continue;
        check(shape.arg(key, quoted ? escaped : secret), secret);
      }
    }
    for (const QString& shape : headerShapes + urls) {
      if (secret.contains('"') && (shape.contains('"') || shape.contains('\''))) continue;
      check(QString(shape).replace(QStringLiteral("%2"), secret), secret);
    }
  }
  // A PIN or its digest after its key and a blank.
  for (const QString& pin :
       {QStringLiteral("2468"), QStringLiteral("$argon2id$v=19$m=4096,t=1,p=1$c2FsdA$aGFzaA"),
        QStringLiteral("03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4")}) {
    for (const QString& key :
         QStringList{"pin", "PIN", "operator_pin", "operatorPin", "pinHash", "pin_hash"}) {
      for (const QString& shape : QStringList{"%1 %2", "%1 %2 tail", "failed for %1  %2, retry"}) {
        check(shape.arg(key, pin), pin);
      }
    }
  }
  // A PIN digest alone, in any shape: Argon2 (its slashes escaped or not)
  // and the legacy SHA-256.
  const QString legacy = "03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4";
  for (const QString& digest :
       {QStringLiteral("$argon2id$v=19$m=4096,t=1,p=1$c2FsdA$aGFzaA"),
        QStringLiteral(R"($argon2id$v=19$m=4096,t=1,p=1$c2F\/sdA$aGFz\/aA)"), legacy}) {
    for (const QString& shape : QStringList{"%1", "hash %1 refused", "\"%1\"", "[%1]", "(%1).",
                                            "x\n%1\ny", R"({\"stored\":\"%1\"})"}) {
      const QString message = shape.arg(digest);
      for (const QString& part : digest == legacy ? QStringList{legacy.left(32), legacy.right(32)}
                                                  : QStringList{"aGFz", "sdA"}) {
        check(message, part);
      }
    }
  }
  const QString jwt = "eyJhbGciOiJSUzI1NiJ9.eyJkZXZpY2UiOiJ0aWxsLTEifQ.U2lnbmF0dXJlXzEyMw";
  for (const QString& shape : QStringList{"%1", "failed: %1.", "jwt=%1", "\"%1\"", "[%1]"}) {
    check(shape.arg(jwt), jwt);
  }
}

// A value whose closing quote is missing, or holds a stray one, runs on
// into what follows; it must stop before the next credential key, quoted or
// not, so that key's own value is redacted too.
TEST(SanitizeCrashMessage, AValueThatLosesItsClosingQuoteNeverTakesInTheNextKey) {
  const QString secret = QStringLiteral("s3cr3t-value");
  int checked = 0;
  for (const QString& first : QStringList{"'x", "\"x", "'a\"b", "x", "'x y", ""}) {
    for (const QString& joiner : QStringList{" ", ", ", " | ", "; "}) {
      for (const QString& keyShape : QStringList{"'%1'", "\"%1\"", "%1"}) {
        for (const QString& key : QStringList{"client_secret", "token", "pin", "api_key"}) {
          for (const QString& separator : QStringList{": ", ":", "=", " = "}) {
            for (const QString& value :
                 QStringList{"'%1'", "\"%1\"", "%1", "'%1", "\"%1 y", "a'%1", "\n%1"}) {
              const QString text = QStringLiteral("'password': ") + first + joiner +
                                   keyShape.arg(key) + separator + value.arg(secret) +
                                   QStringLiteral("  tail");
              const QString sanitized = sanitizeCrashMessage(text);
              EXPECT_FALSE(sanitized.contains(secret))
                  << text.toStdString() << "\n  became: " << sanitized.toStdString();
              ++checked;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(checked, 6 * 4 * 3 * 4 * 4 * 7);
}

class CrashLogWriter : public ::testing::Test {
 protected:
  QString logPath() const { return m_dir.filePath("support/crash_log.txt"); }
  QByteArray readLog(const QString& suffix = {}) const {
    QFile file(logPath() + suffix);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
  }

  testing::TempDataDir m_dir;
  testing::FixedClock m_clock{"2026-12-13T19:32:37.123456Z"};
};

TEST_F(CrashLogWriter, WritesOneTrimmedSanitisedEntryAndAppendsTheNext) {
  writeSanitizedCrashEntry(logPath(), "  Sync failed: password=abc  \n",
                           QString("  at main()\n  at run() \n"));
  m_clock.advanceSeconds(1);
  writeSanitizedCrashEntry(logPath(), "   ", QString(" \n "));
  writeSanitizedCrashEntry(logPath(), "No stack");
  EXPECT_EQ(readLog(),
            "--- crash 2026-12-13T19:32:37.123456Z ---\n"
            "Sync failed: password=[redacted]\n"
            "at main()\n  at run()\n"
            "\n"
            "--- crash 2026-12-13T19:32:38.123456Z ---\n"
            "\n"
            "\n"
            "--- crash 2026-12-13T19:32:38.123456Z ---\n"
            "No stack\n"
            "\n");
  EXPECT_FALSE(QFile::exists(logPath() + ".old"));
}

#ifndef Q_OS_WIN
// The log may hold what no rule recognised: its folder and file are the
// user's alone, also when an earlier version left them open to others.
TEST_F(CrashLogWriter, TheLogAndItsFolderAreTheUsersAlone) {
  using testing::permissionBits;
  writeSanitizedCrashEntry(logPath(), "boom");
  EXPECT_EQ(permissionBits(m_dir.filePath("support")), 0700);
  EXPECT_EQ(permissionBits(logPath()), 0600);

  testing::setPermissionBits(logPath(), 0644);
  writeSanitizedCrashEntry(logPath(), "again");
  EXPECT_EQ(permissionBits(logPath()), 0600);
}
#endif

#ifndef Q_OS_WIN
// A link in the place of the log or of its folder could lead the entries
// into a file someone else reads: it is left alone, and nothing is written
// through it.
TEST_F(CrashLogWriter, ALinkInThePlaceOfTheLogOrItsFolderIsNeverWrittenThrough) {
  struct Case {
    const char* name;
    const char* link;    // below the test's folder
    const char* target;  // below the test's folder
    bool targetIsFolder;
    bool targetExists;
  };
  forEachCase<Case>(
      {
          {"the log links to another file", "support/crash_log.txt", "elsewhere/notes.txt", false,
           true},
          {"the log links to a missing file", "support/crash_log.txt", "elsewhere/new.txt", false,
           false},
          {"the log's folder links to another folder", "support", "elsewhere", true, true},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        QDir(m_dir.filePath("support")).removeRecursively();
        QFile::remove(m_dir.filePath("support"));
        QDir(m_dir.filePath("elsewhere")).removeRecursively();
        m_dir.makeDir("support");
        m_dir.makeDir("elsewhere");
        const QString target = m_dir.filePath(c.target);
        if (c.targetExists && !c.targetIsFolder) m_dir.writeFile(c.target, "someone's notes");
        const QString link = m_dir.filePath(c.link);
        QDir(link).removeRecursively();
        ASSERT_TRUE(QFile::link(target, link));

        writeSanitizedCrashEntry(logPath(), "boom");

        EXPECT_TRUE(QFileInfo(link).isSymLink());
        if (c.targetIsFolder) {
          EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        } else {
          EXPECT_EQ(m_dir.readFile(target),
                    c.targetExists ? QByteArray("someone's notes") : QByteArray());
          EXPECT_EQ(QFileInfo::exists(target), c.targetExists);
        }
      });
}
#endif

TEST_F(CrashLogWriter, MovesALogAboveTheLimitAsideBeforeTheEntry) {
  struct Case {
    qint64 existingSize;
    bool olderFileExists;
    bool movedAside;
  };
  const QByteArray entry = "--- crash 2026-12-13T19:32:37.123456Z ---\nboom\n\n";
  forEachCase<Case>(
      {
          {kCrashLogRotationBytes, false, false},
          {kCrashLogRotationBytes, true, false},
          {kCrashLogRotationBytes + 1, false, true},
          {kCrashLogRotationBytes + 1, true, true},
      },
      [&](const Case& c) {
        QDir(m_dir.filePath("support")).removeRecursively();
        const QByteArray existing(c.existingSize, 'x');
        m_dir.writeFile("support/crash_log.txt", existing);
        if (c.olderFileExists) m_dir.writeFile("support/crash_log.txt.old", "older part");
        writeSanitizedCrashEntry(logPath(), "boom");
        if (c.movedAside) {
          EXPECT_EQ(readLog(), entry);
          EXPECT_EQ(readLog(".old"), existing);
        } else {
          EXPECT_EQ(readLog(), existing + entry);
          EXPECT_EQ(readLog(".old"),
                    c.olderFileExists ? QByteArray("older part") : QByteArray("<missing>"));
        }
      });
}

TEST_F(CrashLogWriter, NeverFailsAndWritesNothingForABlankPath) {
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
  EXPECT_NO_THROW(writeSanitizedCrashEntry("   ", "boom"));
  EXPECT_NO_THROW(writeSanitizedCrashEntry("", "boom", QString("stack")));
  EXPECT_TRUE(QDir(m_dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  QDir::setCurrent(previous);

  // A folder that cannot be created: its parent is a file.
  const QString blocked = m_dir.writeFile("blocker", "file");
  EXPECT_NO_THROW(writeSanitizedCrashEntry(blocked + "/support/crash_log.txt", "boom"));
  EXPECT_FALSE(QFile::exists(blocked + "/support/crash_log.txt"));
  // A log path that is a folder cannot be written.
  const QString folder = m_dir.makeDir("support/crash_log.txt");
  EXPECT_NO_THROW(writeSanitizedCrashEntry(folder, "boom"));
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

}  // namespace
}  // namespace velmorant
