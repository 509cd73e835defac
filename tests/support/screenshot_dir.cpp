/*
 * Finds where screen tests save their pictures by walking up from the running program's folder
 * until a CMakeCache.txt turns up.
 */
#include "support/screenshot_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace velmorant::testing {

QString screenshotDirectory() {
  QDir dir(QCoreApplication::applicationDirPath());
  QDir top = dir;
  while (true) {
    if (QFileInfo::exists(dir.filePath(QStringLiteral("CMakeCache.txt")))) {
      top = dir;
      break;
    }
    // At the root, top is still the program's own folder.
    if (!dir.cdUp()) break;
  }
  const QString path = top.filePath(QStringLiteral("screenshots"));
  QDir().mkpath(path);
  return path;
}

QString screenshotPath(const QString& fileName) {
  return QDir(screenshotDirectory()).filePath(fileName);
}

}  // namespace velmorant::testing
