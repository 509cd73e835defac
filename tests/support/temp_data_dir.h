#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace velmorant::testing {

// A fresh data folder for one test, removed with everything in it afterwards.
class TempDataDir {
 public:
  TempDataDir();
  QString path() const { return m_dir.path(); }
  QString filePath(const QString& name) const { return m_dir.filePath(name); }
  // Creates a sub-folder (and its parents) and returns its path.
  QString makeDir(const QString& name) const;
  // Writes a file (UTF-8), creating its folder, and returns its path.
  QString writeFile(const QString& name, const QByteArray& content) const;
  QByteArray readFile(const QString& name) const;

 private:
  QTemporaryDir m_dir;
};

}  // namespace velmorant::testing
