#include "core_domain/regular_file.h"

#include <QFileInfo>

#include <cerrno>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmorant {

namespace {

RegularFileOpening notAFile(const QString& kind) {
  return {.outcome = RegularFileOpening::Outcome::notAFile, .kind = kind};
}

RegularFileOpening failed(int systemError, const QString& reason) {
  return {
      .outcome = RegularFileOpening::Outcome::failed, .systemError = systemError, .reason = reason};
}

#ifndef Q_OS_WIN
QString kindOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("a folder");
  if (S_ISFIFO(mode)) return QStringLiteral("a named pipe");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
  return QStringLiteral("something other than a regular file");
}
#endif

}  // namespace

RegularFileOpening openRegularFileForReading(const QString& path, QFile& file,
                                             QIODevice::OpenMode mode) {
#ifdef Q_OS_WIN
  const QFileInfo info(path);
  if (!info.exists()) return failed(ENOENT, qt_error_string(ENOENT));
  if (info.isDir()) return notAFile(QStringLiteral("a folder"));
  if (!info.isFile()) return notAFile(QStringLiteral("something other than a regular file"));
  file.setFileName(path);
  if (!file.open(mode)) {
    return failed(file.error() == QFileDevice::PermissionsError ? EACCES : 0, file.errorString());
  }
  return {.outcome = RegularFileOpening::Outcome::opened, .size = file.size()};
#else
  const QByteArray native = QFile::encodeName(path);
  struct stat looked {};
  if (::stat(native.constData(), &looked) != 0) {
    const int error = errno;
    return failed(error, qt_error_string(error));
  }
  if (!S_ISREG(looked.st_mode)) return notAFile(kindOfMode(looked.st_mode));
  const int handle = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (handle < 0) {
    const int error = errno;
    return failed(error, qt_error_string(error));
  }
  struct stat opened {};
  if (::fstat(handle, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != looked.st_dev ||
      opened.st_ino != looked.st_ino) {
    ::close(handle);
    RegularFileOpening changed = failed(0, QStringLiteral("it changed while it was being opened"));
    changed.replaced = true;
    return changed;
  }
  // Reads of a regular file never wait anyway; the flag only served the open.
  if (const int flags = ::fcntl(handle, F_GETFL); flags != -1) {
    ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK);
  }
  if (!file.open(handle, mode, QFileDevice::AutoCloseHandle)) {
    ::close(handle);
    return failed(0, file.errorString());
  }
  return {.outcome = RegularFileOpening::Outcome::opened,
          .size = static_cast<qint64>(opened.st_size)};
#endif
}

}  // namespace velmorant
