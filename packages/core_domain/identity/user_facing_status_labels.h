#pragma once

#include <QString>

namespace velmorant {

// Turns status keys ("cloud-linked", "cloudLinked") into the texts the shop sees.
class UserFacingStatusLabels {
 public:
  // The label of a key: the key as given, else its normalised form (trimmed,
  // lower-cased, only a-z and 0-9 kept); any key that normalises to
  // "lastsynced" gives "Last synced"; an unknown key gives "Status unavailable".
  // Never fails.
  static QString labelFor(const QString& key);
};

}  // namespace velmorant
