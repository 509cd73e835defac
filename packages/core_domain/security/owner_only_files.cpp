#include "core_domain/security/owner_only_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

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

FolderTrustProblem folderTrustProblem(const QString& folderPath) {
  // A closing separator would make the link's target the one looked at.
  const QFileInfo info(QDir::cleanPath(folderPath));
  if (info.isSymbolicLink() || info.isJunction()) return FolderTrustProblem::link;
  if (!info.exists()) return FolderTrustProblem::none;
#ifndef Q_OS_WIN
  if (info.ownerId() != ::geteuid()) return FolderTrustProblem::otherOwner;
  if (info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther)) {
    return FolderTrustProblem::writableByOthers;
  }
#endif
  return FolderTrustProblem::none;
}

QString folderTrustRefusal(const QString& what, const QString& folderPath,
                           FolderTrustProblem problem) {
  const QString folder = what + QStringLiteral(" ") + QDir::toNativeSeparators(folderPath);
  switch (problem) {
    case FolderTrustProblem::none:
      return {};
    case FolderTrustProblem::link:
      return folder + QStringLiteral(
                          " is a link to another folder. Choose a real folder of your own for "
                          "it; nothing was written there.");
    case FolderTrustProblem::otherOwner:
      return folder + QStringLiteral(
                          " belongs to another user of this computer. Choose a folder of your "
                          "own for it; nothing was written there.");
    case FolderTrustProblem::writableByOthers:
      return folder + QStringLiteral(
                          " may be changed by other users of this computer. Make it writable "
                          "by you alone (chmod 700) or choose another folder; nothing was "
                          "written there.");
  }
  return {};
}

std::optional<QString> makeTrustedOwnerOnlyFolder(const QString& what, const QString& folderPath) {
  const FolderTrustProblem problem = folderTrustProblem(folderPath);
  if (problem != FolderTrustProblem::none) return folderTrustRefusal(what, folderPath, problem);
  if (!makeOwnerOnlyFolder(folderPath)) {
    return QStringLiteral("Could not create the folder ") + QDir::toNativeSeparators(folderPath) +
           QLatin1Char('.');
  }
  return std::nullopt;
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
