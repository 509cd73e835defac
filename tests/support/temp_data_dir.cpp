/*
 * Gives a test a temporary folder of its own, with helpers that take names relative to it.
 */
#include "support/temp_data_dir.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace velmorant::testing {

TempDataDir::TempDataDir() : m_dir(QDir::tempPath() + QStringLiteral("/velmorant-test-XXXXXX")) {
  if (!m_dir.isValid()) throw std::runtime_error("could not create a temporary folder");
}

QString TempDataDir::makeDir(const QString& name) const {
  const QString full = filePath(name);
  QDir().mkpath(full);
  return full;
}

QString TempDataDir::writeFile(const QString& name, const QByteArray& content) const {
  const QString full = filePath(name);
  // The name may hold sub-folders, as in a/b.txt, which makes a first.
  QDir().mkpath(QFileInfo(full).absolutePath());
  QFile file(full);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error("cannot write test file");
  file.write(content);
  return full;
}

QByteArray TempDataDir::readFile(const QString& name) const {
  QFile file(QFileInfo(name).isAbsolute() ? name : filePath(name));
  // A missing file reads the same as an empty one; a test that cares must check for existence
  // itself.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace velmorant::testing
