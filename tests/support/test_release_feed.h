#pragma once

#include "core_domain/json_map.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

class QSslServer;
class QTcpSocket;

namespace velmorant::testing {

// How one route of the release feed answers, for the failures an updater
// must survive.
struct FeedRouteSwitches {
  int status = 200;
  // Content-Length sent instead of the body's own size.
  std::optional<qint64> declaredLength{};
  // No Content-Length at all: the body ends when the connection closes.
  bool omitLength = false;
  // Bytes sent after the body: past its declared length, or past a limit
  // when no length is declared.
  qint64 extraBytes = 0;
  // Sends only this many bytes of the body, then nothing more while the
  // connection stays open.
  std::optional<qint64> stallAfterBytes{};
  // Changes the first byte of the body on the way out.
  bool wrongBytes = false;
  // Answers with this status (a redirect) and a Location header holding
  // this address instead of the body.
  std::optional<QString> redirectTo{};
};

// One request the feed received.
struct FeedRequest {
  QByteArray method;
  QString path;
  QByteArray userAgent;
};

// The release feed of the desktop updates: a small HTTPS server on
// 127.0.0.1 (a free port) that runs in the test's event loop. It serves a
// manifest per channel at "/desktop-updates/<channel>/latest.json" and the
// packages beside it; every other path answers 404. Its certificate (made
// for 127.0.0.1 and localhost) is a fixture of the test kit: a client
// trusts it by adding it to its own trusted roots (see
// trustingClientConfiguration), never by turning verification off.
class TestReleaseFeed : public QObject {
  Q_OBJECT

 public:
  explicit TestReleaseFeed(QObject* parent = nullptr);
  ~TestReleaseFeed() override;
  TestReleaseFeed(const TestReleaseFeed&) = delete;
  TestReleaseFeed& operator=(const TestReleaseFeed&) = delete;

  static QString host() { return QStringLiteral("127.0.0.1"); }
  quint16 port() const;
  QUrl url(const QString& path) const;
  QUrl manifestUrl(const QString& channel) const;
  QUrl packageUrl(const QString& channel, const QString& fileName) const;
  static QString manifestPath(const QString& channel);
  static QString packagePath(const QString& channel, const QString& fileName);

  // The feed's certificate, and the system's TLS defaults with it added to
  // the trusted roots; peers are still verified.
  static QSslCertificate certificate();
  static QSslConfiguration trustingClientConfiguration();

  void setManifest(const QString& channel, const JsonMap& manifest);
  void setManifestBody(const QString& channel, const QByteArray& body);
  void setPackage(const QString& channel, const QString& fileName, const QByteArray& bytes);
  // A manifest that passes every rule for a package already set on this feed.
  JsonMap validManifest(const QString& channel, const QString& version, const QString& fileName,
                        int rolloutPercent = 100) const;

  void setSwitches(const QString& path, const FeedRouteSwitches& switches);
  void setManifestSwitches(const QString& channel, const FeedRouteSwitches& switches);
  void setPackageSwitches(const QString& channel, const QString& fileName,
                          const FeedRouteSwitches& switches);

  const std::vector<FeedRequest>& requests() const { return m_requests; }

 private:
  void accept();
  void readRequest(QTcpSocket* socket);
  void answer(QTcpSocket* socket, const QString& path);

  QSslServer* m_server = nullptr;
  QHash<QString, QByteArray> m_bodies;
  QHash<QString, FeedRouteSwitches> m_switches;
  QHash<QTcpSocket*, QByteArray> m_pending;
  std::vector<FeedRequest> m_requests;
};

}  // namespace velmorant::testing
