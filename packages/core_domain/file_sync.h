#pragma once

class QFile;

namespace velmorant {

// Writes what `file` (open for writing) buffers and has the disk confirm
// every byte of it: fsync, on Windows _commit. False when either fails.
bool flushToDisk(QFile& file);

}  // namespace velmorant
