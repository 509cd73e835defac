/*
 * Opens a path for reading only if it names a regular file, and separately answers whether
 * anything lies at a path. Outside Windows the path is first looked at with stat, then opened
 * without blocking, then the handle is compared with the first look before the caller's QFile
 * takes it over. On Windows QFileInfo does the checks and the QFile opens the path itself.
 * Refusals and system errors come back in the returned struct.
 */
#include "core_domain/regular_file.h"

#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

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
// Reached only for a mode that is not a regular file, so the last line covers the kinds not named
// above it.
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
    // errno is copied at once, since later calls may overwrite it.
    const int error = errno;
    return failed(error, qt_error_string(error));
  }
  if (!S_ISREG(looked.st_mode)) return notAFile(kindOfMode(looked.st_mode));
  // With O_NONBLOCK a named pipe put there since the stat opens at once instead of waiting for a
  // writer; O_NOCTTY keeps a terminal from becoming the controlling one.
  const int handle = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (handle < 0) {
    const int error = errno;
    return failed(error, qt_error_string(error));
  }
  struct stat opened {};
  // fstat asks the handle, not the path, and device plus inode identify the file, so a mismatch
  // means the path was given another file after the stat.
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
  // Once this succeeds the QFile owns the handle and closes it; until then each way out has to
  // close it here.
  if (!file.open(handle, mode, QFileDevice::AutoCloseHandle)) {
    ::close(handle);
    return failed(0, file.errorString());
  }
  return {.outcome = RegularFileOpening::Outcome::opened,
          .size = static_cast<qint64>(opened.st_size)};
#endif
}

PathLookup lookUpPath(const QString& path, bool followLink) {
  const std::filesystem::path native(path.toStdU16String());
  std::error_code error;
  const std::filesystem::file_status status = followLink
                                                  ? std::filesystem::status(native, error)
                                                  : std::filesystem::symlink_status(native, error);
  // The library takes "no such file" (and a file where a folder was to be
  // on the way) for not_found; any other failure leaves the type unknown.
  if (status.type() == std::filesystem::file_type::not_found) return PathLookup::missing;
  // Tested after not_found, because the library may set the error for a missing entry too.
  return error ? PathLookup::unknown : PathLookup::found;
}

}  // namespace velmorant
