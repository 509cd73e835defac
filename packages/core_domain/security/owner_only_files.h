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

// Creates the folder (and the folders above it) when missing, each folder
// it makes restricted to its owner; a folder that exists is left as it is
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

// A folder the program writes private files in or runs scripts from.
struct TrustedFolder {
  // How a refusal names it ("The receipts folder").
  QString what;
  QString path;
  // Where the program chose the place itself (no setting names it): the
  // folder below which it made every folder on the way ("<Documents>" for
  // "<Documents>/Velmorant/production/backups"). Empty for a place the user
  // named.
  QString programFoldersBelow;
};

// The sentence that refuses the folder, none when it is fit. Besides the
// folder itself (folderTrustProblem), every folder above it up to the top of
// the file system is looked at, where the link was followed too: one that
// belongs to a user other than this one or the superuser, or that its group
// or everybody may write in (unless it is sticky, as the system's temporary
// folder is: there nobody removes or renames another's folder), lets others
// swap the folder for their own; so does a link on the way (where a link
// leads too) that belongs to such a user, who may point it elsewhere at any
// time. A folder of the program's own making that this user owns and others
// may write in is not refused: makeTrustedOwnerOnlyFolder makes it
// owner-only. On Windows only a link (or junction) in the folder's own place
// is refused.
std::optional<QString> trustedFolderRefusal(const TrustedFolder& folder);

// Why a folder cannot take the program's files.
struct FolderFailure {
  // True when it was refused (trustedFolderRefusal), false when it could
  // not be made.
  bool refused = false;
  QString sentence;
};

// makeOwnerOnlyFolder for a trusted folder: the refusal before anything is
// written, or, once the program's own folders others could write in are
// made owner-only and the missing ones are made, a refusal for what could
// not be tightened, or the sentence that the folder could not be made
// ("Could not create the folder <path>."). None once the folder is there
// and fit.
std::optional<FolderFailure> makeTrustedOwnerOnlyFolder(const TrustedFolder& folder);

// The path's file belongs to a user other than the one this program runs
// as. False for a missing path, and always on Windows.
bool belongsToAnotherUser(const QString& path);

// Restricts an existing file or folder to its owner. Best effort: a path
// that is missing or cannot be changed is left as it is.
void restrictToOwner(const QString& path);

// Restricts the files directly inside the folder whose names match one of
// the patterns ("*" and "?" wildcards; every file when none are given) to
// their owner: the files an earlier version left readable by others. Best
// effort.
void restrictFilesInFolderToOwner(const QString& folderPath, const QStringList& namePatterns = {});

}  // namespace velmorant
