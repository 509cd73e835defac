#pragma once

#include <QString>

#include <optional>

namespace velmorant {

// One entry of the side navigation: its glyphs (AppIcons names) when not
// selected and when selected, its name, and the section it belongs to.
// Consecutive entries of one section are grouped under one heading; an
// entry without a section gets no heading and does not end the section
// around it.
struct SidebarNavDestination {
  QString icon;
  QString selectedIcon;
  QString label;
  std::optional<QString> section;

  // What a tooltip and a screen reader say of the entry when only its icon
  // shows: "Trade: Buy Gold", or the bare label without a section.
  QString announcedLabel() const {
    return section ? *section + QStringLiteral(": ") + label : label;
  }

  friend bool operator==(const SidebarNavDestination&, const SidebarNavDestination&) = default;
};

}  // namespace velmorant
