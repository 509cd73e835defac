/*
 * Reads whole files into memory under a size cap and reports the outcome in a result value instead
 * of an exception. The size is tested twice, first as the file reports it and then against the
 * bytes that really arrive. Setup files go through this reader, and the outcome then becomes
 * either an exception or text decoded as strict UTF-8. Setup text that was never read from a file
 * is held to the same limit by its encoded length.
 */
#include "common/capped_file_read.h"

#include "common/csv_text.h"
#include "core_domain/errors.h"
#include "core_domain/regular_file.h"

#include <QFile>

#include <array>
#include <optional>

namespace velmorant {

namespace {

CappedFileRead unreadableFile(const QString& reason) {
  return {.outcome = CappedFileRead::Outcome::unreadable, .reason = reason};
}

}  // namespace

CappedFileRead readFileCapped(const QString& path, qint64 limit) {
  QFile file;
  const RegularFileOpening opening = openRegularFileForReading(path, file);
  switch (opening.outcome) {
    case RegularFileOpening::Outcome::notAFile:
      return unreadableFile(QStringLiteral("it is ") + opening.kind + QStringLiteral(", not a file"));
    case RegularFileOpening::Outcome::failed:
      return unreadableFile(opening.reason);
    case RegularFileOpening::Outcome::opened:
      break;
  }
  const qint64 size = file.size();
  if (size > limit) return {.outcome = CappedFileRead::Outcome::tooLarge, .size = size};
  // Read chunk by chunk up to the limit, whatever the size said: a file that
  // grows meanwhile (or a device that tells no size) is cut off at the cap.
  QByteArray bytes;
  // Only a head start on memory, not a bound: append still grows the array when more bytes arrive
  // than the size promised.
  bytes.reserve(size);
  std::array<char, 64 * 1024> piece{};
  for (;;) {
    const qint64 got = file.read(piece.data(), static_cast<qint64>(piece.size()));
    if (got < 0) {
      return {.outcome = CappedFileRead::Outcome::unreadable, .reason = file.errorString()};
    }
    if (got == 0) break;
    // Tested before the append, so the array never holds more than the limit; a file of exactly
    // `limit` bytes still passes.
    if (bytes.size() + got > limit) {
      return {.outcome = CappedFileRead::Outcome::tooLarge, .size = bytes.size() + got};
    }
    bytes.append(piece.data(), got);
  }
  // Taken before the array is moved into the result.
  const qint64 read = bytes.size();
  return {.outcome = CappedFileRead::Outcome::read, .bytes = std::move(bytes), .size = read};
}

QString fileSizeText(qint64 bytes) {
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" bytes");
  static const std::array<const char*, 4> units{"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // 20971520 bytes start as 20480 KiB and take one more step to "20.0 MiB". The second condition
  // stops at TiB, so larger sizes stay in that unit.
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

// A UTF-16 unit takes at most three bytes of UTF-8, so a text of up to 349525 units (1048576 / 3)
// cannot pass the limit.
void requireSetupTextWithinLimit(const QString& text) {
  // Each character is at least one byte of UTF-8: the length alone settles
  // most texts without encoding them.
  if (text.size() <= kSetupFileSizeLimit / 3) return;
  // More units than the limit already means more bytes than the limit, so a huge text is not
  // encoded and the message gives its length as a lower bound.
  const qint64 bytes =
      text.size() > kSetupFileSizeLimit ? text.size() : text.toUtf8().size();
  if (bytes <= kSetupFileSizeLimit) return;
  throw StateError(QStringLiteral("Setup text is too large (") + fileSizeText(bytes) +
                   QStringLiteral("). A setup file is at most 1 MiB."));
}

}  // namespace velmorant
