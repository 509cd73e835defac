#include "core_domain/security/owner_only_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmorant {

namespace {

constexpr QFileDevice::Permissions kOwnerOnlyFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

}  // namespace

bool makeOwnerOnlyFolder(const QString& folderPath) {
  if (QFileInfo(folderPath).isDir()) return true;
  if (!QDir().mkpath(folderPath)) return false;
  restrictToOwner(folderPath);
  return true;
}

void restrictToOwner(const QString& path) {
#ifdef Q_OS_WIN
  Q_UNUSED(path);
#else
  const QFileInfo info(path);
  if (!info.exists() || info.isSymLink()) return;
  QFile::setPermissions(path, info.isDir() ? kOwnerOnlyFolderPermissions
                                           : QFileDevice::Permissions(kOwnerOnlyFilePermissions));
#endif
}

void restrictFilesInFolderToOwner(const QString& folderPath, const QStringList& namePatterns) {
#ifdef Q_OS_WIN
  Q_UNUSED(folderPath);
  Q_UNUSED(namePatterns);
#else
  const QDir folder(folderPath);
  if (!folder.exists()) return;
  for (const QFileInfo& file : folder.entryInfoList(
           namePatterns, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
    // Only a file with more than read and write for its owner is changed.
    constexpr QFileDevice::Permissions kBeyondOwnerOnly =
        QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
        QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
        QFileDevice::ExeOther;
    if (file.permissions() & kBeyondOwnerOnly) {
      QFile::setPermissions(file.filePath(), kOwnerOnlyFilePermissions);
    }
  }
#endif
}

}  // namespace velmorant
