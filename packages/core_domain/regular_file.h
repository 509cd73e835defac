#pragma once

// Opening a file somebody named (typed, pasted, chosen) for reading,
// without ever waiting: only a regular file is opened. A folder, a named
// pipe, a socket or a device is refused by its kind before it is opened (a
// named pipe's open waits for a writer, for good), the file is opened
// without waiting, and looked at again in case something else took its
// place meanwhile.

#include <QFile>
#include <QString>

namespace velmorant {

struct RegularFileOpening {
  enum class Outcome { opened, notAFile, failed };
  Outcome outcome = Outcome::failed;
  // notAFile: what the path names instead ("a folder", "a named pipe",
  // "a socket", "a device", "something other than a regular file").
  QString kind{};
  // failed: the system's error number (ENOENT, EACCES, ...; 0 when it gave
  // none) and its text.
  int systemError = 0;
  QString reason{};
  // failed: another file took the path's place while it was being opened.
  bool replaced = false;
  // opened: the file's size when it was opened.
  qint64 size = 0;
};

// Opens the regular file at `path` in `file` with `mode` (read-only, with
// any flags such as Unbuffered), or says why not; `file` is open only when
// the outcome is `opened`.
RegularFileOpening openRegularFileForReading(const QString& path, QFile& file,
                                             QIODevice::OpenMode mode = QIODevice::ReadOnly);

// Whether anything lies at `path` (what a symbolic link names when
// `followLink`, else the link itself): `missing` only when the system
// answers that no such entry is there; `unknown` when it could not look
// (an I/O error, a permission refused on the way, a name too long), which
// says nothing either way.
enum class PathLookup { missing, found, unknown };
PathLookup lookUpPath(const QString& path, bool followLink);

}  // namespace velmorant
