#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <array>
#include <utility>

namespace velmorant::testing {

// Each permission with its bit in the octal form `ls -l` stands for.
inline constexpr std::array<std::pair<QFileDevice::Permission, int>, 9> kPermissionBits{{
    {QFileDevice::ReadOwner, 0400},
    {QFileDevice::WriteOwner, 0200},
    {QFileDevice::ExeOwner, 0100},
    {QFileDevice::ReadGroup, 040},
    {QFileDevice::WriteGroup, 020},
    {QFileDevice::ExeGroup, 010},
    {QFileDevice::ReadOther, 04},
    {QFileDevice::WriteOther, 02},
    {QFileDevice::ExeOther, 01},
}};

// The owner, group and other permission bits of a file or folder (0600,
// 0755...); -1 when it is missing.
inline int permissionBits(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return -1;
  int bits = 0;
  for (const auto& [flag, bit] : kPermissionBits) {
    if (info.permissions().testFlag(flag)) bits |= bit;
  }
  return bits;
}

// Gives a file or folder the permission bits `bits` (0644, 0755...).
inline bool setPermissionBits(const QString& path, int bits) {
  QFileDevice::Permissions permissions;
  for (const auto& [flag, bit] : kPermissionBits) {
    if ((bits & bit) != 0) permissions |= flag;
  }
  return QFile::setPermissions(path, permissions);
}

}  // namespace velmorant::testing
