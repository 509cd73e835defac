#pragma once

#include "core_domain/staff/user_account.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmorant {

class AppSidebarNav;
class VelmorantController;

// The shell's side navigation: the sidebar routes in sidebar order under
// "Velmorant" and the signed-in role's workspace caption, and "Lock app",
// which signs the operator out. While the controller is busy neither the
// entries nor "Lock app" react. The navigation starts collapsed and keeps
// its expanded state as long as this sidebar lives (until the next
// sign-out).
class ShellSidebar : public QWidget {
  Q_OBJECT

 public:
  // `onSelect` gets the sidebar position of a chosen entry; the entry at
  // `selectedIndex` is highlighted from the first paint on (none when it is
  // outside the sidebar).
  ShellSidebar(VelmorantController& controller, std::function<void(int)> onSelect,
               int selectedIndex = 0, QWidget* parent = nullptr);

  // The selected position and whether choices are taken now (not while busy).
  void refresh(int selectedIndex, bool interactive);

  AppSidebarNav* navigation() const { return m_nav; }

  // "Admin workspace" for an owner or admin, "Manager workspace" for a
  // manager, "Trading workspace" for anyone else (a cashier).
  static QString operatorContextLabel(const std::optional<UserAccount>& user);

 private:
  VelmorantController& m_controller;
  std::function<void(int)> m_onSelect;
  AppSidebarNav* m_nav = nullptr;
};

}  // namespace velmorant
