#pragma once

// Reading a file a person chose, whole but never past a size cap: a file
// picked by mistake (a video, a disk image) is refused by its size before it
// fills the memory, and the person is told how large it is.

#include <QByteArray>
#include <QString>

namespace velmorant {

// The largest shop link (setup) file every path reads: 1 MiB. A real one is
// a few KiB.
inline constexpr qint64 kSetupFileSizeLimit = qint64{1} << 20;
// The largest spreadsheet file an import reads: 64 MiB.
inline constexpr qint64 kCsvImportSizeLimit = qint64{64} << 20;

struct CappedFileRead {
  enum class Outcome { read, unreadable, tooLarge };
  Outcome outcome = Outcome::read;
  // The whole file, when read.
  QByteArray bytes{};
  // The file's size in bytes: of what was read, or as far as it was known
  // to reach beyond the cap.
  qint64 size = 0;
  // Why the file could not be read: the file system's own text, or what
  // the path names instead of a file ("it is a named pipe, not a file").
  QString reason{};
};

// Reads the file at `path` when it holds at most `limit` bytes; a larger
// one (also one that grows past the limit while it is read) is left unread.
// Only a regular file is read: a folder, a named pipe, a socket or a device
// is refused by its kind ("it is a named pipe, not a file") before it is
// opened, and the file is opened without waiting, so nothing given here can
// hold the window (a named pipe's open waits for a writer).
CappedFileRead readFileCapped(const QString& path, qint64 limit);

// A size as people read it: "900 bytes", "12.5 KiB", "20.0 MiB", "1.2 GiB".
QString fileSizeText(qint64 bytes);

// The text of a shop link file at `path`: at most kSetupFileSizeLimit
// bytes of UTF-8 (a leading byte-order mark dropped). Fails with
// "Could not read <path>: <reason>" (also "Could not read <path>: it is a
// folder, not a file"), "Setup file is too large (<size>). A
// setup file is at most 1 MiB." or "<path> is not UTF-8 text."
QString readSetupFileText(const QString& path);

// Setup text pasted or typed (a setup file's content or a setup code) is
// held to the same limit: fails with "Setup text is too large (<size>). A
// setup file is at most 1 MiB." when its UTF-8 is longer.
void requireSetupTextWithinLimit(const QString& text);

}  // namespace velmorant
