#include "core_domain/crash/crash_log.h"

#include "support/fixed_clock.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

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
          // The header line: the bearer rule runs first, then the header rule.
          {"Authorization: Bearer abc123", "authorization: [redacted] [redacted]"},
          {"authorization:token", "authorization: [redacted]"},
          {"AUTHORIZATION: Basic dXNlcjpwYXNz", "authorization: [redacted] dXNlcjpwYXNz"},
          {"AUTHORIZATION: s3cr3t", "authorization: [redacted]"},
          // key=value and key: value.
          {"PassWord = hunter2 ok", "password=[redacted] ok"},
          {"password hunter2", "password hunter2"},
          {"db_password:x", "db_password=[redacted]"},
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
          {"Bearer\nabc", "Bearer\nabc"},
          // A bearer token runs past "=" signs inside it.
          {"Authorization: Bearer refresh_token=abc123", "authorization: [redacted] [redacted]"},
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
  const QStringList keys = {"password",       "db_password",   "secret",       "client_secret",
                            "api_key",        "apiKey",        "API-KEY",      "access_token",
                            "accessToken",    "refresh_token", "refreshToken", "device_sync_token",
                            "deviceSyncToken"};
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
  };
  const QStringList headerShapes = {
      "Authorization: Bearer %2",
      "authorization: %2",
      "bearer %2 rest",
      "{\"Authorization\": \"Bearer %2\"}",
      "curl -H 'Authorization: Bearer %2'",
      "password:\nAuthorization: Bearer %2",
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
      check(shape.arg(QString(), secret), secret);
    }
  }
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
