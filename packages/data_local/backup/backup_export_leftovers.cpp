#include "data_local/backup/backup_export_leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmorant {

namespace {

const QString kWorkingSuffix = QStringLiteral(".incomplete");
const QString kStagingSuffix = QStringLiteral(".publishing");
const QString kManifestSuffix = QStringLiteral(".manifest.json");
const QStringList kBackupPrefixes = {QStringLiteral("velmorant_backup_"),
                                     QStringLiteral("pre_update_")};

QString notePathFor(const QString& databasePath) {
  return databasePath + QStringLiteral(".backup-export");
}

}  // namespace

QString backupWorkingPathFor(const QString& backupPath) { return backupPath + kWorkingSuffix; }

QString backupStagingPathFor(const QString& publishedPath) {
  const QFileInfo info(publishedPath);
  return QDir(info.path()).filePath(QLatin1Char('.') + info.fileName() + kStagingSuffix);
}

void removeBackupWorkingFiles(const QString& workingPath) {
  for (const QString& base : {workingPath, workingPath + QStringLiteral(".partial")}) {
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
      QFile::remove(base + suffix);
    }
  }
}

void removeBackupLeftoversIn(const QString& folderPath) {
  const QDir folder(folderPath);
  QStringList patterns;
  for (const QString& prefix : kBackupPrefixes) {
    patterns << prefix + QStringLiteral("*.db") + kWorkingSuffix + QStringLiteral("*")
             << QLatin1Char('.') + prefix + QStringLiteral("*") + kStagingSuffix;
  }
  const QDir::Filters files = QDir::Files | QDir::Hidden | QDir::System;
  for (const QString& name : folder.entryList(patterns, files)) {
    QFile::remove(folder.filePath(name));
  }
  // Half a pair: a manifest without its copy (the manifest is published
  // first). A copy without its manifest is whole (a copy is published only
  // once written and checked) and may be the shop's only one, put here by
  // hand from a pendrive or left by an earlier version that published the
  // manifest last: a restore reads it without a manifest, so it stays.
  QStringList manifests;
  for (const QString& prefix : kBackupPrefixes) {
    manifests << prefix + QStringLiteral("*.db") + kManifestSuffix;
  }
  for (const QString& name : folder.entryList(manifests, files)) {
    const QString path = folder.filePath(name);
    if (!QFileInfo::exists(path.chopped(kManifestSuffix.size()))) QFile::remove(path);
  }
}

BackupExportNote::BackupExportNote(const QString& databasePath, const QString& workingPath)
    : m_notePath(notePathFor(databasePath)) {
  QFile note(m_notePath);
  // Best effort: without the note, the next export into the same folder
  // still removes what this one leaves.
  if (note.open(QIODevice::WriteOnly | QIODevice::Truncate,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    note.write(workingPath.toUtf8());
  }
}

BackupExportNote::~BackupExportNote() { QFile::remove(m_notePath); }

void removeInterruptedExportLeftovers(const QString& databasePath) noexcept {
  try {
    const QString notePath = notePathFor(databasePath);
    QFile note(notePath);
    if (!note.exists()) return;
    if (note.open(QIODevice::ReadOnly)) {
      const QString workingPath = QString::fromUtf8(note.readAll()).trimmed();
      note.close();
      // Only ever a working file of a backup, whatever the note says.
      if (workingPath.endsWith(kWorkingSuffix) &&
          QFileInfo(workingPath).fileName().startsWith(QStringLiteral("velmorant_backup_"))) {
        removeBackupWorkingFiles(workingPath);
      }
    }
    QFile::remove(notePath);
  } catch (...) {
    // Leftovers only take room; the next export removes them too.
  }
}

}  // namespace velmorant
