#include "core_domain/security/owner_only_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <vector>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmorant {

namespace {

constexpr QFileDevice::Permissions kOwnerOnlyFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QString absoluteCleanPath(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The path and the folders above it, up to the top of the file system.
QStringList pathAndFoldersAbove(const QString& path) {
  QStringList chain;
  for (QString at = absoluteCleanPath(path);;) {
    chain << at;
    const QString up = QFileInfo(at).path();
    if (up == at) break;
    at = up;
  }
  return chain;
}

// A problem of the trusted folder's place: the folder at fault (the trusted
// folder itself or one above it) and what is wrong with it.
struct FolderPlaceProblem {
  QString folder;
  bool itself = false;
  FolderTrustProblem problem = FolderTrustProblem::none;
  // The one at fault is a link on the way, of the user `linkOwner`.
  bool link = false;
  QString linkOwner{};
};

#ifndef Q_OS_WIN
bool isStrictlyBelow(const QString& path, const QString& folder) {
  return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// The user's login name, or "user <number>" for one the system does not name.
QString userName(uid_t user) {
  std::array<char, 4096> buffer{};
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && found->pw_name[0] != '\0') {
    return QString::fromLocal8Bit(found->pw_name);
  }
  return QStringLiteral("user ") + QString::number(user);
}

// The way the system takes to the path, following each link where it is
// met: every folder passed and every link met, each at its real place, up to
// the first part that is missing; `reached` is the real path of the path
// itself, empty when a part of it is missing.
struct FollowedWay {
  QStringList passed;
  QString reached;
};

FollowedWay followWay(const QString& path) {
  // As many links as the system itself follows on one way.
  constexpr int kMostLinks = 40;
  FollowedWay way;
  QStringList rest = absoluteCleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString at = QStringLiteral("/");
  way.passed << at;
  int links = 0;
  while (!rest.isEmpty()) {
    const QString part = rest.takeFirst();
    if (part == QLatin1String(".")) continue;
    // What is passed so far holds no link: its folder above is the real one.
    if (part == QLatin1String("..")) {
      at = QFileInfo(at).path();
      continue;
    }
    const QString next = at.endsWith(QLatin1Char('/')) ? at + part : at + QLatin1Char('/') + part;
    struct stat found {};
    if (::lstat(QFile::encodeName(next).constData(), &found) != 0) return way;
    way.passed << next;
    if (!S_ISLNK(found.st_mode)) {
      at = next;
      continue;
    }
    std::array<char, 4096> target{};
    const ssize_t length =
        ::readlink(QFile::encodeName(next).constData(), target.data(), target.size());
    if (++links > kMostLinks || length <= 0 || static_cast<size_t>(length) >= target.size()) {
      return way;
    }
    const QString leadsTo = QFile::decodeName(QByteArray(target.data(), length));
    rest = leadsTo.split(QLatin1Char('/'), Qt::SkipEmptyParts) + rest;
    if (leadsTo.startsWith(QLatin1Char('/'))) at = QStringLiteral("/");
  }
  way.reached = at;
  return way;
}

// The first problem on the folder's way, the folder itself first. With
// `ownToTighten`, a folder of the program's own making that this user owns
// and others may write in is listed there instead of being a problem.
std::optional<FolderPlaceProblem> folderPlaceProblem(const TrustedFolder& trusted,
                                                     QStringList* ownToTighten) {
  const QString itself = absoluteCleanPath(trusted.path);
  // The program's own folders lie below its base, as written or where a
  // link leads.
  QStringList programBases;
  if (!trusted.programFoldersBelow.isEmpty()) {
    programBases << absoluteCleanPath(trusted.programFoldersBelow);
    const QString real = QFileInfo(trusted.programFoldersBelow).canonicalFilePath();
    if (!real.isEmpty()) programBases << real;
  }
  struct Step {
    QString path;
    bool itself;
  };
  std::vector<Step> steps;
  const QStringList named = pathAndFoldersAbove(itself);
  for (const QString& path : named) steps.push_back({path, path == itself});
  // Where a link on the way leads, the real folders passed and the links
  // met there (a link that leads through another) are looked at too.
  const FollowedWay way = followWay(itself);
  for (const QString& path : way.passed) {
    steps.push_back({path, !way.reached.isEmpty() && path == way.reached});
  }
  const uid_t me = ::geteuid();
  for (const Step& step : steps) {
    struct stat found {};
    if (::lstat(QFile::encodeName(step.path).constData(), &found) != 0) continue;
    if (S_ISLNK(found.st_mode)) {
      if (step.itself) return FolderPlaceProblem{step.path, true, FolderTrustProblem::link};
      // A link above is only a way there: the folder holding it is looked
      // at, and where it leads. Its owner, though, may point it elsewhere at
      // any time, even in a sticky folder.
      if (found.st_uid != me && found.st_uid != 0) {
        return FolderPlaceProblem{step.path, false, FolderTrustProblem::otherOwner, true,
                                  userName(found.st_uid)};
      }
      continue;
    }
    // A file on the way: no folder can be made there, and nothing runs in it.
    if (!S_ISDIR(found.st_mode)) continue;
    const bool trustedOwner = found.st_uid == me || (!step.itself && found.st_uid == 0);
    if (!trustedOwner)
      return FolderPlaceProblem{step.path, step.itself, FolderTrustProblem::otherOwner};
    if ((found.st_mode & (S_IWGRP | S_IWOTH)) == 0) continue;
    if (!step.itself && (found.st_mode & S_ISVTX) != 0) continue;
    const bool programOwn =
        ownToTighten != nullptr && found.st_uid == me &&
        std::any_of(programBases.cbegin(), programBases.cend(),
                    [&](const QString& base) { return isStrictlyBelow(step.path, base); });
    if (programOwn) {
      *ownToTighten << step.path;
      continue;
    }
    return FolderPlaceProblem{step.path, step.itself, FolderTrustProblem::writableByOthers};
  }
  return std::nullopt;
}
#else
std::optional<FolderPlaceProblem> folderPlaceProblem(const TrustedFolder& trusted, QStringList*) {
  const FolderTrustProblem problem = folderTrustProblem(trusted.path);
  if (problem == FolderTrustProblem::none) return std::nullopt;
  return FolderPlaceProblem{trusted.path, true, problem};
}
#endif

QString folderPlaceRefusal(const TrustedFolder& trusted, const FolderPlaceProblem& found) {
  if (found.itself) return folderTrustRefusal(trusted.what, trusted.path, found.problem);
  const QString named = trusted.what.left(1).toLower() + trusted.what.mid(1);
  if (found.link) {
    return QStringLiteral("The link ") + QDir::toNativeSeparators(found.folder) +
           QStringLiteral(" above ") + named +
           QStringLiteral(" belongs to another user of this computer (") + found.linkOwner +
           QStringLiteral(
               "), who may point it elsewhere at any time. Choose a folder of your "
               "own for ") +
           named + QStringLiteral(" or have the link removed; nothing was written there.");
  }
  const QString folder = QStringLiteral("The folder ") + QDir::toNativeSeparators(found.folder) +
                         QStringLiteral(" above ") + named;
  if (found.problem == FolderTrustProblem::otherOwner) {
    return folder +
           QStringLiteral(
               " belongs to another user of this computer. Choose a folder of your "
               "own for ") +
           named + QStringLiteral("; nothing was written there.");
  }
  return folder + QStringLiteral(
                      " may be changed by other users of this computer. Make it writable by its "
                      "owner alone (chmod go-w) or choose another folder; nothing was written "
                      "there.");
}

}  // namespace

bool makeOwnerOnlyFolder(const QString& folderPath) {
  if (QFileInfo(folderPath).isDir()) return true;
  QStringList missing;
  for (const QString& path : pathAndFoldersAbove(folderPath)) {
    if (QFileInfo::exists(path)) break;
    missing << path;
  }
  if (!QDir().mkpath(folderPath)) return false;
  for (const QString& made : missing) restrictToOwner(made);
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

std::optional<QString> trustedFolderRefusal(const TrustedFolder& folder) {
  QStringList ownToTighten;
  const std::optional<FolderPlaceProblem> found = folderPlaceProblem(folder, &ownToTighten);
  if (!found) return std::nullopt;
  return folderPlaceRefusal(folder, *found);
}

std::optional<FolderFailure> makeTrustedOwnerOnlyFolder(const TrustedFolder& folder) {
  QStringList ownToTighten;
  if (const auto found = folderPlaceProblem(folder, &ownToTighten)) {
    return FolderFailure{true, folderPlaceRefusal(folder, *found)};
  }
  for (const QString& own : ownToTighten) restrictToOwner(own);
  if (!makeOwnerOnlyFolder(folder.path)) {
    return FolderFailure{false, QStringLiteral("Could not create the folder ") +
                                    QDir::toNativeSeparators(folder.path) + QLatin1Char('.')};
  }
  // What could not be made owner-only (a drive without permissions) is
  // refused still.
  if (const auto found = folderPlaceProblem(folder, nullptr)) {
    return FolderFailure{true, folderPlaceRefusal(folder, *found)};
  }
  return std::nullopt;
}

bool belongsToAnotherUser(const QString& path) {
#ifdef Q_OS_WIN
  Q_UNUSED(path);
  return false;
#else
  const QFileInfo info(path);
  return info.exists() && info.ownerId() != ::geteuid();
#endif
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
