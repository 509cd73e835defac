#pragma once

class QFile;
class QString;

namespace velmorant {

// Writes what `file` (open for writing) buffers and has the disk confirm
// every byte of it: fsync, on Windows _commit. False when either fails.
bool flushToDisk(QFile& file);

// Makes the folder's entries (a file renamed into it, one removed) durable.
// False when the disk refuses. On Windows a folder cannot be synced as a
// file is, and this returns true: what holds there is NTFS's journal of its
// folders, which keeps a rename whole across a power cut (the file is found
// under its old name or its new one) but writes it to the disk in its own
// time.
bool syncFolderEntries(const QString& folderPath);

}  // namespace velmorant
