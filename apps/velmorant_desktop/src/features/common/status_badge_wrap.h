#pragma once

#include "design_system/components/status_badge.h"

#include <QList>
#include <QString>

#include <vector>

class QWidget;

namespace velmorant {

// A status badge to show: its text, tone and icon (none when empty).
struct ShownBadge {
  QString label;
  StatusTone tone = StatusTone::neutral;
  QString icon;

  bool operator==(const ShownBadge&) const = default;
};

// Makes the badges in the layout of `wrap` the `wanted` ones, in order, the
// ones shown before deleted; `kept`, when given, is kept in the wrap and
// goes after them.
void replaceStatusBadges(QWidget* wrap, const std::vector<ShownBadge>& wanted,
                         QWidget* kept = nullptr);

// The status badges in the layout of `wrap`, in order.
QList<StatusBadge*> statusBadgesIn(const QWidget* wrap);

}  // namespace velmorant
