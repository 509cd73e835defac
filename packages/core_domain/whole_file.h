#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace velmorant {

struct WholeFileOptions {
  // Creates the file's folder (with its parents) when it is missing.
  bool createFolder = false;
  // Set on the new file before anything is written (none: the default ones).
  std::optional<QFileDevice::Permissions> permissions{};
};

// Writes `bytes` as the whole file at `path`, replacing it through QSaveFile:
// the file is replaced only once every byte reached the disk, otherwise it
// stays as it was (or absent). QSaveFile's commit() reports success even
// when its own flush of a buffer failed (a full disk), leaving an empty
// file, and a buffer's flush that the disk cut short gives no reason; so
// the bytes go out unbuffered, each write checked (the rest of a short
// write is written again, and the system's refusal of it gives the
// reason), then the file is flushed and committed, and the writing
// cancelled when anything fails. Returns why it failed ("Could not create
// the folder <folder>.", or "Could not write <file>: <the system's
// reason>", such as "No space left on device", paths in the system's
// form); nothing once the file is written.
std::optional<QString> saveWholeFile(const QString& path, const QByteArray& bytes,
                                     const WholeFileOptions& options = {});

}  // namespace velmorant
