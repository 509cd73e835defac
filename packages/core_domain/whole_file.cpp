#include "core_domain/whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace velmorant {

std::optional<QString> saveWholeFile(const QString& path, const QByteArray& bytes,
                                     const WholeFileOptions& options) {
  if (options.createFolder) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
      return QStringLiteral("Could not create the folder ") + QDir::toNativeSeparators(folder) +
             QLatin1Char('.');
    }
  }
  QSaveFile file(path);
  const bool written = file.open(QIODevice::WriteOnly) &&
                       (!options.permissions || file.setPermissions(*options.permissions)) &&
                       file.write(bytes) == bytes.size() && file.flush();
  if (written && file.commit()) return std::nullopt;
  const QString reason = file.errorString();
  if (file.isOpen()) file.cancelWriting();
  return QStringLiteral("Could not write ") + QDir::toNativeSeparators(path) +
         QStringLiteral(": ") + reason;
}

}  // namespace velmorant
