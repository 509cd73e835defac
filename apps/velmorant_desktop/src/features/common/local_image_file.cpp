#include "features/common/local_image_file.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace velmorant {

bool isLocalAbsoluteImagePath(const QString& raw) {
  const QString path = raw.trimmed();
  if (path.isEmpty()) return false;
  // Network paths, in either slash.
  if (path.startsWith(QStringLiteral("\\\\")) || path.startsWith(QStringLiteral("//")) ||
      path.startsWith(QStringLiteral("\\/")) || path.startsWith(QStringLiteral("/\\"))) {
    return false;
  }
  // A drive letter: "C:\..." or "C:/...".
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
#ifdef Q_OS_WIN
  if (drive.match(path).hasMatch()) return true;
#else
  // Only Windows has drive letters; elsewhere such a text is no path here.
  if (drive.match(path).hasMatch()) return false;
#endif
  // Any other scheme ("file:", "http:", "smb:") is a URL, not a path.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
  if (scheme.match(path).hasMatch()) return false;
  return path.startsWith(QLatin1Char('/'));
}

std::optional<QString> localImageFile(const QString& path) {
  if (!isLocalAbsoluteImagePath(path)) return std::nullopt;
  const QFileInfo info(path.trimmed());
  if (!info.exists() || !info.isFile()) return std::nullopt;
  return info.absoluteFilePath();
}

}  // namespace velmorant
