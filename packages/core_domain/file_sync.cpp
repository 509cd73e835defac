/*
 * Pushes file contents and folder entries to the disk through the platform's own sync calls.
 */
#include "core_domain/file_sync.h"

#include <QFile>
#include <QString>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmorant {

bool flushToDisk(QFile& file) {
  // QFile's buffer goes first, because the sync covers only what was already written to the
  // handle.
  if (!file.flush()) return false;
#ifdef Q_OS_WIN
  return _commit(file.handle()) == 0;
#else
  return ::fsync(file.handle()) == 0;
#endif
}

bool syncFolderEntries(const QString& folderPath) {
#ifdef Q_OS_WIN
  Q_UNUSED(folderPath);
  return true;
#else
  const int handle =
      ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return false;
  const bool synced = ::fsync(handle) == 0;
  ::close(handle);
  return synced;
#endif
}

}  // namespace velmorant
