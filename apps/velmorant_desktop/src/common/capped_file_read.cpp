#include "common/capped_file_read.h"

#include "common/csv_text.h"
#include "core_domain/errors.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <optional>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace velmorant {

namespace {

CappedFileRead unreadableFile(const QString& reason) {
  return {.outcome = CappedFileRead::Outcome::unreadable, .reason = reason};
}

// A path that names no regular file: refused by its kind, unopened.
CappedFileRead notAFile(const QString& kind) {
  return unreadableFile(QStringLiteral("it is ") + kind + QStringLiteral(", not a file"));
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

// Opens the regular file at `path` for reading, never waiting: a named
// pipe, a device, a socket or a folder is refused by its kind before it is
// opened (a pipe's open would wait for a writer, for good), and the file is
// opened without waiting and looked at again, in case something else took
// its place meanwhile. A refusal, or nothing when `file` is open.
std::optional<CappedFileRead> openRegularFile(const QString& path, QFile& file) {
#ifdef Q_OS_WIN
  const QFileInfo info(path);
  if (info.exists() && !info.isFile()) {
    return notAFile(info.isDir() ? QStringLiteral("a folder")
                                 : QStringLiteral("something other than a regular file"));
  }
  file.setFileName(path);
  if (!file.open(QIODevice::ReadOnly)) return unreadableFile(file.errorString());
#else
  const QByteArray native = QFile::encodeName(path);
  struct stat seen {};
  if (::stat(native.constData(), &seen) != 0) return unreadableFile(qt_error_string(errno));
  if (!S_ISREG(seen.st_mode)) return notAFile(kindOfMode(seen.st_mode));
  const int handle = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (handle < 0) return unreadableFile(qt_error_string(errno));
  struct stat opened {};
  if (::fstat(handle, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    const QString kind = kindOfMode(opened.st_mode);
    ::close(handle);
    return notAFile(kind);
  }
  if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(handle);
    return unreadableFile(file.errorString());
  }
#endif
  return std::nullopt;
}

}  // namespace

CappedFileRead readFileCapped(const QString& path, qint64 limit) {
  QFile file;
  if (std::optional<CappedFileRead> refused = openRegularFile(path, file)) return *refused;
  const qint64 size = file.size();
  if (size > limit) return {.outcome = CappedFileRead::Outcome::tooLarge, .size = size};
  // Read chunk by chunk up to the limit, whatever the size said: a file that
  // grows meanwhile (or a device that tells no size) is cut off at the cap.
  QByteArray bytes;
  bytes.reserve(size);
  std::array<char, 64 * 1024> piece{};
  for (;;) {
    const qint64 got = file.read(piece.data(), static_cast<qint64>(piece.size()));
    if (got < 0) {
      return {.outcome = CappedFileRead::Outcome::unreadable, .reason = file.errorString()};
    }
    if (got == 0) break;
    if (bytes.size() + got > limit) {
      return {.outcome = CappedFileRead::Outcome::tooLarge, .size = bytes.size() + got};
    }
    bytes.append(piece.data(), got);
  }
  const qint64 read = bytes.size();
  return {.outcome = CappedFileRead::Outcome::read, .bytes = std::move(bytes), .size = read};
}

QString fileSizeText(qint64 bytes) {
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" bytes");
  static const std::array<const char*, 4> units{"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  while (value >= 1024.0 && unit + 1 < units.size()) {
    value /= 1024.0;
    ++unit;
  }
  return QString::number(value, 'f', 1) + QLatin1Char(' ') + QString::fromLatin1(units[unit]);
}

QString readSetupFileText(const QString& path) {
  CappedFileRead file = readFileCapped(path, kSetupFileSizeLimit);
  switch (file.outcome) {
    case CappedFileRead::Outcome::unreadable:
      throw StateError(QStringLiteral("Could not read ") + path + QStringLiteral(": ") +
                       file.reason);
    case CappedFileRead::Outcome::tooLarge:
      throw StateError(QStringLiteral("Setup file is too large (") + fileSizeText(file.size) +
                       QStringLiteral("). A setup file is at most 1 MiB."));
    case CappedFileRead::Outcome::read:
      break;
  }
  std::optional<QString> text = decodeUtf8Text(file.bytes);
  if (!text) throw FormatError(path + QStringLiteral(" is not UTF-8 text."));
  return *std::move(text);
}

void requireSetupTextWithinLimit(const QString& text) {
  // Each character is at least one byte of UTF-8: the length alone settles
  // most texts without encoding them.
  if (text.size() <= kSetupFileSizeLimit / 3) return;
  const qint64 bytes =
      text.size() > kSetupFileSizeLimit ? text.size() : text.toUtf8().size();
  if (bytes <= kSetupFileSizeLimit) return;
  throw StateError(QStringLiteral("Setup text is too large (") + fileSizeText(bytes) +
                   QStringLiteral("). A setup file is at most 1 MiB."));
}

}  // namespace velmorant
