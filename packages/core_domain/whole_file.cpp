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
  // Unbuffered, each write goes to the system at once. A write the disk
  // cuts short (part of the bytes went out) reports only what it wrote;
  // the next write of the rest is the one the system refuses, and its
  // reason ("No space left on device") is what the file's error tells. A
  // buffer's flush would report the short write without any reason.
  bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                 (!options.permissions || file.setPermissions(*options.permissions));
  for (qsizetype done = 0; written && done < bytes.size();) {
    const qint64 count = file.write(bytes.constData() + done, bytes.size() - done);
    written = count > 0;
    if (written) done += qsizetype(count);
  }
  written = written && file.flush();
  if (written && file.commit()) return std::nullopt;
  const QString reason = file.errorString();
  if (file.isOpen()) file.cancelWriting();
  return QStringLiteral("Could not write ") + QDir::toNativeSeparators(path) +
         QStringLiteral(": ") + reason;
}

}  // namespace velmorant
