#pragma once

#include "core_domain/json_map_fwd.h"

#include <QString>
#include <QUrl>

namespace velmorant {

// The release channels of the desktop updates, stored by these names.
enum class DesktopReleaseChannel { testing, stable };
QString name(DesktopReleaseChannel channel);
// "/desktop-updates/testing/" or "/desktop-updates/stable/".
QString desktopReleaseChannelPath(DesktopReleaseChannel channel);

// How a release package installs; written "inno_setup_installer_exe".
enum class DesktopInstallMode { innoSetupInstallerExe };
QString name(DesktopInstallMode mode);

// The host of each channel's release feed; a manifest's URLs must lie on
// the host of its own channel.
struct DesktopUpdateHosts {
  QString testing;
  QString stable;
  QString hostFor(DesktopReleaseChannel channel) const;
};

// A release manifest of the feed, made only by parsing. The parser believes
// nothing until every rule holds and fails (FormatError) at the first broken
// rule.
class DesktopReleaseManifest {
 public:
  static DesktopReleaseManifest fromJsonString(const QString& text,
                                               const DesktopUpdateHosts& hosts);
  static DesktopReleaseManifest fromJson(const JsonMap& map, const DesktopUpdateHosts& hosts);

  DesktopReleaseChannel channel() const { return m_channel; }
  const QString& version() const { return m_version; }
  const QUrl& downloadUrl() const { return m_downloadUrl; }
  // 64 lower-case hexadecimal digits.
  const QString& sha256() const { return m_sha256; }
  int rolloutPercent() const { return m_rolloutPercent; }

  friend bool operator==(const DesktopReleaseManifest&, const DesktopReleaseManifest&) = default;

 private:
  DesktopReleaseManifest() = default;

  DesktopReleaseChannel m_channel = DesktopReleaseChannel::stable;
  QString m_version;
  QUrl m_downloadUrl;
  QString m_sha256;
  int m_rolloutPercent = 0;
};

}  // namespace velmorant
