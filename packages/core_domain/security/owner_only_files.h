#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmorant {

// Files and folders that hold the shop's records, PIN digests or secrets
// are kept from other users of the computer: on Linux and macOS a folder is
// readable, writable and searchable by its owner only (0700) and a file
// readable and writable by its owner only (0600). On Windows the folder's
// own access lists hold and these calls change nothing.

// The permissions a new owner-only file is created with (QFile::open).
inline constexpr QFileDevice::Permissions kOwnerOnlyFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Creates the folder (and the folders above it) when missing, the folder
// itself restricted to its owner; a folder that exists is left as it is
// (it may be one the user chose and shares). False when it cannot be made.
bool makeOwnerOnlyFolder(const QString& folderPath);

// What makes an existing folder unfit to hold the program's private files
// or to run its scripts from: another user, or anyone but its owner, could
// put a file of their own in it or swap it for another folder.
enum class FolderTrustProblem {
  none,
  // The path is a symbolic link (or, on Windows, a junction) to a folder.
  link,
  // The folder belongs to another user.
  otherOwner,
  // Its group or everybody may write in it.
  writableByOthers,
};

// The problem of the folder at `folderPath`; none for a missing path. On
// Windows only a link is found: there the folder's access lists are
// Windows' own.
FolderTrustProblem folderTrustProblem(const QString& folderPath);

// The sentence that refuses the folder, naming it as `what` ("The receipts
// folder") with its path; empty for none.
QString folderTrustRefusal(const QString& what, const QString& folderPath,
                           FolderTrustProblem problem);

// makeOwnerOnlyFolder for a folder the program writes private files in or
// runs scripts from, which a folder that already exists must deserve: the
// refusal (folderTrustRefusal) or a sentence that the folder could not be
// made; none once the folder is there and fit.
std::optional<QString> makeTrustedOwnerOnlyFolder(const QString& what, const QString& folderPath);

// Restricts an existing file or folder to its owner. Best effort: a path
// that is missing or cannot be changed is left as it is.
void restrictToOwner(const QString& path);

// Restricts the files directly inside the folder whose names match one of
// the patterns ("*" and "?" wildcards; every file when none are given) to
// their owner: the files an earlier version left readable by others. Best
// effort.
void restrictFilesInFolderToOwner(const QString& folderPath, const QStringList& namePatterns = {});

}  // namespace velmorant
