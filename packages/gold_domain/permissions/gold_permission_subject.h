#pragma once

#include <QSet>
#include <QString>

namespace velmorant {

// The user who asks to carry out a protected gold operation.
struct GoldPermissionSubject {
  QString actorUserId;
  QString roleCode;
  QSet<QString> permissionCodes;
  QString tenantId;
  QString branchId;
  bool isActive = false;

  // The trimmed role code is "support_delegate".
  bool isSupportDelegate() const;
  // False for an inactive subject; otherwise whether the trimmed code is one
  // of the held codes (held codes are compared as stored).
  bool hasPermission(const QString& code) const;

  bool operator==(const GoldPermissionSubject&) const = default;
};

}  // namespace velmorant
