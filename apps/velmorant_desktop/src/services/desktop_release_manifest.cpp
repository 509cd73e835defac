/*
 * Turns the text of a release manifest into a DesktopReleaseManifest, or throws at the first rule
 * it breaks. Decoded JSON passes through fromJson in stages: required texts are collected and
 * trimmed, each field's form is checked, fields are compared with one another, and the addresses
 * are held against the host and path of the manifest's own channel. A last scan looks for private
 * markers in the whole document. The order of the checks decides which message a manifest with
 * several faults produces.
 */
#include "services/desktop_release_manifest.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/utc_date_time.h"

#include <QRegularExpression>

#include <array>
#include <map>

namespace velmorant {
namespace {

using Fields = std::map<std::string, QString>;

[[noreturn]] void refuse(const QString& message) { throw FormatError(message); }

// For example, key "critical" with rule "must be boolean." gives "Desktop release manifest field
// critical must be boolean."
QString fieldMessage(const char* key, const char* rule) {
  return QStringLiteral("Desktop release manifest field ") + QString::fromLatin1(key) +
         QLatin1Char(' ') + QString::fromLatin1(rule);
}

// The pattern is anchored, so the whole text must match: "1.2.3" and "1.2.3+45" pass, while "1.2",
// "v1.2.3" and "1.2.3-beta" do not.
bool isSemantic(const QString& version) {
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral(R"([0-9]+\.[0-9]+\.[0-9]+(\+[0-9]+)?)")));
  return pattern.match(version).hasMatch();
}

// An absolute https address without a fragment or user information. A text
// the URL parser rejects outright fails with the parser's own message.
QUrl secureUrl(const QString& text, const char* key) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) refuse(url.errorString());
  if (url.scheme().isEmpty() || url.hasFragment() || url.scheme() != u"https" ||
      !url.userInfo().isEmpty()) {
    refuse(fieldMessage(key, "must be a safe HTTPS URL."));
  }
  return url;
}

// Resolves "." and ".." segments before the prefix test, so
// "/desktop-updates/stable/../testing/a.exe" is judged as "/desktop-updates/testing/a.exe" and
// cannot pass for stable.
QString normalizedPath(const QUrl& url) {
  return url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyEncoded);
}

}  // namespace

// These spellings also become a segment of the channel path, and fromJson compares the same words
// as literals, so a change here must be made there too.
QString name(DesktopReleaseChannel channel) {
  return channel == DesktopReleaseChannel::testing ? QStringLiteral("testing")
                                                   : QStringLiteral("stable");
}

QString desktopReleaseChannelPath(DesktopReleaseChannel channel) {
  return QStringLiteral("/desktop-updates/") + name(channel) + QLatin1Char('/');
}

QString name(DesktopInstallMode /*mode*/) { return QStringLiteral("inno_setup_installer_exe"); }

// QUrl gives host names in lower case, so the configured host is trimmed and lowered to let a
// plain comparison work.
QString DesktopUpdateHosts::hostFor(DesktopReleaseChannel channel) const {
  return (channel == DesktopReleaseChannel::testing ? testing : stable).trimmed().toLower();
}

DesktopReleaseManifest DesktopReleaseManifest::fromJsonString(const QString& text,
                                                              const DesktopUpdateHosts& hosts) {
  return fromJson(json::decode(text), hosts);
}

DesktopReleaseManifest DesktopReleaseManifest::fromJson(const JsonMap& map,
                                                        const DesktopUpdateHosts& hosts) {
  if (!map.is_object()) refuse(QStringLiteral("Desktop release manifest must be an object."));

  static constexpr std::array kRequiredTexts = {
      "channel",     "version",         "minimumVersion", "notes",    "publishedAt", "packageUrl",
      "downloadUrl", "releaseNotesUrl", "sha256",         "checksum", "installMode"};
  Fields text;
  for (const char* key : kRequiredTexts) {
    // A missing key, a value that is not a string and a blank text all end as an empty string, so
    // they share the "is required." message.
    const auto entry = map.find(key);
    const QString value = entry != map.end() && entry->is_string()
                              ? QString::fromStdString(entry->get<std::string>()).trimmed()
                              : QString();
    if (value.isEmpty()) refuse(fieldMessage(key, "is required."));
    text[key] = value;
  }

  DesktopReleaseManifest manifest;
  if (text["channel"] == u"testing") {
    manifest.m_channel = DesktopReleaseChannel::testing;
  } else if (text["channel"] == u"stable") {
    manifest.m_channel = DesktopReleaseChannel::stable;
  } else {
    refuse(QStringLiteral("Desktop release channel is invalid."));
  }
  for (const char* key : {"version", "minimumVersion"}) {
    if (!isSemantic(text[key])) refuse(fieldMessage(key, "must be semantic."));
  }
  // The parsed time is not kept; the call matters only for the exception that stops an unreadable
  // date.
  UtcDateTime::parse(text["publishedAt"]);
  const QUrl packageUrl = secureUrl(text["packageUrl"], "packageUrl");
  const QUrl downloadUrl = secureUrl(text["downloadUrl"], "downloadUrl");
  const QUrl releaseNotesUrl = secureUrl(text["releaseNotesUrl"], "releaseNotesUrl");
  // Lowered before the digest pattern, which accepts only a to f, and before the two are compared,
  // so upper-case digits are accepted and stored in lower case.
  const QString sha256 = text["sha256"].toLower();
  const QString checksum = text["checksum"].toLower();

  const auto rollout = map.find("rolloutPercent");
  // A number written with a fraction, such as 25.0, is not an integer to the decoder and is
  // refused, as is the text "25".
  if (rollout == map.end() || !rollout->is_number_integer()) {
    refuse(fieldMessage("rolloutPercent", "must be an integer."));
  }
  const auto critical = map.find("critical");
  if (critical == map.end() || !critical->is_boolean()) {
    refuse(fieldMessage("critical", "must be boolean."));
  }
  if (text["installMode"] != name(DesktopInstallMode::innoSetupInstallerExe)) {
    refuse(QStringLiteral("Desktop release installMode is not supported."));
  }
  static const QRegularExpression digest(
      QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
  if (!digest.match(sha256).hasMatch()) {
    refuse(QStringLiteral("Desktop release manifest sha256 is invalid."));
  }
  if (checksum != sha256)
    refuse(QStringLiteral("Desktop release manifest checksum must match sha256."));
  // Once both addresses are known to be equal, the host and path checks below need to look at
  // downloadUrl only.
  if (packageUrl != downloadUrl) {
    refuse(QStringLiteral("Desktop release packageUrl and downloadUrl must match."));
  }
  // A negative integer that does not fit a signed 64-bit value is stored
  // unsigned by the decoder; either way it lies outside 0 through 100.
  const bool rolloutInRange =
      rollout->is_number_unsigned()
          ? rollout->get<std::uint64_t>() <= 100
          : rollout->get<std::int64_t>() >= 0 && rollout->get<std::int64_t>() <= 100;
  if (!rolloutInRange)
    refuse(QStringLiteral("Desktop release rolloutPercent must be 0 through 100."));
  if (downloadUrl.host() != releaseNotesUrl.host()) {
    refuse(QStringLiteral("Desktop release URLs must use one host."));
  }
  const QString channelHost = hosts.hostFor(manifest.m_channel);
  if (downloadUrl.host() != channelHost || releaseNotesUrl.host() != channelHost) {
    refuse(QStringLiteral("Desktop release channel does not match its expected update host."));
  }
  // The prefix ends in a slash, so for testing "/desktop-updates/testing/a.exe" passes but
  // "/desktop-updates/testing-old/a.exe" does not.
  const QString channelPath = desktopReleaseChannelPath(manifest.m_channel);
  if (!normalizedPath(downloadUrl).startsWith(channelPath) ||
      !normalizedPath(releaseNotesUrl).startsWith(channelPath)) {
    refuse(QStringLiteral("Desktop release channel does not match its expected update path."));
  }
  // Encoding the whole map again brings keys, values and fields not read above into one search.
  // Lowering makes "apiKey" match "apikey", and even release notes that mention a "token" cause a
  // refusal.
  const QString whole = json::encode(map).toLower();
  for (const char* marker : {"password", "secret", "token", "authorization", "apikey", "api_key",
                             "backendurl", "backend_url"}) {
    if (whole.contains(QLatin1String(marker))) {
      refuse(QStringLiteral("Desktop release manifest must not contain private config marker ") +
             QString::fromLatin1(marker) + QLatin1Char('.'));
    }
  }

  // Apart from the channel set earlier, only these values are kept; fields such as minimumVersion,
  // notes and critical are checked and then dropped. The range check above ensures that the
  // rollout fits an int.
  manifest.m_version = text["version"];
  manifest.m_downloadUrl = downloadUrl;
  manifest.m_sha256 = sha256;
  manifest.m_rolloutPercent = static_cast<int>(rollout->get<std::int64_t>());
  return manifest;
}

}  // namespace velmorant
