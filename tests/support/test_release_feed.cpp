/*
 * Serves canned update manifests and packages over TLS on a local port. Bodies and switches sit in
 * two maps keyed by URL path; the set methods fill them and answer reads them for each request, so
 * a change counts from the next request on. A connection goes from accept to readRequest, which
 * collects the head and records the request, and then to answer. All of it is driven by Qt
 * signals, so an event loop has to run in the object's thread.
 */
#include "support/test_release_feed.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <stdexcept>

namespace velmorant::testing {
namespace {

// Throws instead of returning empty bytes, so a missing fixture shows up under its file name and
// not as a later TLS failure.
QByteArray readFixture(const char* name) {
  QFile file(QStringLiteral(VELMORANT_TEST_FIXTURES_DIR "/") + QString::fromLatin1(name));
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("release feed fixture missing: " + file.fileName().toStdString());
  }
  return file.readAll();
}

QSslKey privateKey() {
  // The fixture has to be an EC key in PEM form and belong to the certificate; a key of another
  // algorithm reads as null and throws.
  const QSslKey key(readFixture("release_feed_tls.key"), QSsl::Ec, QSsl::Pem);
  if (key.isNull()) throw std::runtime_error("release feed key is not readable");
  return key;
}

QByteArray feedReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// Matches the header name without regard to case and splits at the first colon only, so a value
// with colons stays whole. trimmed also removes the carriage return left by splitting at the
// newline. Without the header the result is empty.
QByteArray userAgentOf(const QByteArray& head) {
  for (const QByteArray& line : head.split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == "user-agent") {
      return line.mid(colon + 1).trimmed();
    }
  }
  return {};
}

}  // namespace

TestReleaseFeed::TestReleaseFeed(QObject* parent)
    : QObject(parent), m_server(new QSslServer(this)) {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(certificate());
  tls.setPrivateKey(privateKey());
  // Concerns client certificates, which the feed does not ask for; checking the server is up to
  // the client's configuration.
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);
  m_server->setSslConfiguration(tls);
  // QSslServer queues a connection once its TLS handshake is done, and this signal follows the
  // queue. newConnection would come before there is an encrypted socket to take.
  connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &TestReleaseFeed::accept);
  // Port 0 lets the system choose a free port, so several feeds can run at once; port() reports
  // the one chosen.
  if (!m_server->listen(QHostAddress::LocalHost, 0)) {
    throw std::runtime_error("release feed could not listen: " +
                             m_server->errorString().toStdString());
  }
}

TestReleaseFeed::~TestReleaseFeed() = default;

quint16 TestReleaseFeed::port() const { return m_server->serverPort(); }

QUrl TestReleaseFeed::url(const QString& path) const {
  QUrl url;
  url.setScheme(QStringLiteral("https"));
  url.setHost(host());
  url.setPort(port());
  url.setPath(path);
  return url;
}

QString TestReleaseFeed::manifestPath(const QString& channel) {
  return QStringLiteral("/desktop-updates/") + channel + QStringLiteral("/latest.json");
}

QString TestReleaseFeed::packagePath(const QString& channel, const QString& fileName) {
  return QStringLiteral("/desktop-updates/") + channel + QLatin1Char('/') + fileName;
}

QUrl TestReleaseFeed::manifestUrl(const QString& channel) const {
  return url(manifestPath(channel));
}

QUrl TestReleaseFeed::packageUrl(const QString& channel, const QString& fileName) const {
  return url(packagePath(channel, fileName));
}

QSslCertificate TestReleaseFeed::certificate() {
  const QSslCertificate certificate(readFixture("release_feed_tls.crt"), QSsl::Pem);
  if (certificate.isNull()) throw std::runtime_error("release feed certificate is not readable");
  return certificate;
}

// Adds the feed's certificate to the default authorities and keeps peer verification on, so a
// client with this configuration runs its real TLS checks against the feed.
QSslConfiguration TestReleaseFeed::trustingClientConfiguration() {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.addCaCertificate(certificate());
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  return tls;
}

void TestReleaseFeed::setManifest(const QString& channel, const JsonMap& manifest) {
  setManifestBody(channel, QByteArray::fromStdString(manifest.dump()));
}

// The body is served as given, so a test can also publish a manifest that is broken or no JSON at
// all.
void TestReleaseFeed::setManifestBody(const QString& channel, const QByteArray& body) {
  m_bodies.insert(manifestPath(channel), body);
}

void TestReleaseFeed::setPackage(const QString& channel, const QString& fileName,
                                 const QByteArray& bytes) {
  m_bodies.insert(packagePath(channel, fileName), bytes);
}

// The digest is taken from the bytes stored now, so setPackage has to come first; without a
// package it is the digest of empty content. Replacing the package afterwards leaves the manifest
// with the old digest.
JsonMap TestReleaseFeed::validManifest(const QString& channel, const QString& version,
                                       const QString& fileName, int rolloutPercent) const {
  const QByteArray bytes = m_bodies.value(packagePath(channel, fileName));
  const std::string digest =
      QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
  const std::string download = packageUrl(channel, fileName).toString().toStdString();
  JsonMap manifest = JsonMap::object();
  manifest["channel"] = channel.toStdString();
  manifest["version"] = version.toStdString();
  manifest["minimumVersion"] = "0.0.1";
  manifest["notes"] = "Faster receipts and steadier sync.";
  manifest["publishedAt"] = "2026-03-02T08:30:00.000Z";
  manifest["packageUrl"] = download;
  manifest["downloadUrl"] = download;
  manifest["releaseNotesUrl"] =
      url(QStringLiteral("/desktop-updates/") + channel + QStringLiteral("/notes.html"))
          .toString()
          .toStdString();
  manifest["sha256"] = digest;
  manifest["checksum"] = digest;
  manifest["rolloutPercent"] = rolloutPercent;
  manifest["critical"] = false;
  manifest["installMode"] = "inno_setup_installer_exe";
  return manifest;
}

// Replaces all earlier switches of the path. They also work for a path without a body, where the
// switches' own status is sent in place of the 404.
void TestReleaseFeed::setSwitches(const QString& path, const FeedRouteSwitches& switches) {
  m_switches.insert(path, switches);
}

void TestReleaseFeed::setManifestSwitches(const QString& channel,
                                          const FeedRouteSwitches& switches) {
  setSwitches(manifestPath(channel), switches);
}

void TestReleaseFeed::setPackageSwitches(const QString& channel, const QString& fileName,
                                         const FeedRouteSwitches& switches) {
  setSwitches(packagePath(channel, fileName), switches);
}

void TestReleaseFeed::accept() {
  while (QTcpSocket* socket = m_server->nextPendingConnection()) {
    socket->setParent(this);
    m_pending.insert(socket, {});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      m_pending.remove(socket);
      // Deleted later, not at once, because this runs inside a signal of the socket itself.
      socket->deleteLater();
    });
    // The request may have arrived before readyRead was connected; without this call it could lie
    // unread with no further signal to announce it.
    if (socket->bytesAvailable() > 0) readRequest(socket);
  }
}

void TestReleaseFeed::readRequest(QTcpSocket* socket) {
  auto pending = m_pending.find(socket);
  // The entry is gone once a head has been read, so later bytes on the connection are ignored and
  // no second answer is sent.
  if (pending == m_pending.end()) return;
  pending->append(socket->readAll());
  const qsizetype end = pending->indexOf("\r\n\r\n");
  // A head may come in several pieces; they gather in m_pending until the blank line arrives.
  if (end < 0) return;
  const QByteArray head = pending->left(end);
  m_pending.erase(pending);  // one request per connection
  const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
  FeedRequest request;
  request.method = requestLine.value(0);
  // path() drops the query, so "/desktop-updates/stable/latest.json?v=2" finds the body stored for
  // the plain path. value() gives an empty text for a part missing from a malformed request line.
  request.path = QUrl(QString::fromLatin1(requestLine.value(1))).path();
  request.userAgent = userAgentOf(head);
  m_requests.push_back(request);
  answer(socket, request.path);
}

void TestReleaseFeed::answer(QTcpSocket* socket, const QString& path) {
  const auto body = m_bodies.constFind(path);
  FeedRouteSwitches switches = m_switches.value(path);
  QByteArray content = body == m_bodies.cend() ? QByteArray("Not found") : *body;
  if (body == m_bodies.cend() && !m_switches.contains(path)) switches.status = 404;
  // Changes the first byte and keeps the length, so a size check passes while the digest fails:
  // 0x4d becomes 0x17. content is a copy, so the stored body is untouched.
  if (switches.wrongBytes && !content.isEmpty()) content[0] = static_cast<char>(content[0] ^ 0x5a);

  QByteArray head = "HTTP/1.1 " + QByteArray::number(switches.status) + ' ' +
                    feedReasonPhrase(switches.status) + "\r\n";
  head += path.endsWith(QStringLiteral(".json")) ? "Content-Type: application/json\r\n"
                                                 : "Content-Type: application/octet-stream\r\n";
  // Sets the Location header only; the 3xx status has to come from the switches. The content is
  // cleared before the length is written, so that is 0 unless declaredLength says otherwise.
  if (switches.redirectTo) {
    head += "Location: " + switches.redirectTo->toUtf8() + "\r\n";
    content.clear();
  }
  // Without a length the client can tell the end of the body only by the close. A declaredLength
  // that differs from the content makes the body look cut short or too long.
  if (!switches.omitLength) {
    head +=
        "Content-Length: " + QByteArray::number(switches.declaredLength.value_or(content.size())) +
        "\r\n";
  }
  head += "Connection: close\r\n\r\n";
  socket->write(head);

  if (switches.stallAfterBytes) {
    socket->write(content.left(*switches.stallAfterBytes));
    return;  // the connection stays open and silent
  }
  socket->write(content);
  // These bytes are not counted in the default Content-Length, so they run past the declared end.
  if (switches.extraBytes > 0) socket->write(QByteArray(switches.extraBytes, 'x'));
  // Closes after the written data has gone out; the disconnected handler from accept then frees
  // the socket.
  socket->disconnectFromHost();
}

}  // namespace velmorant::testing
