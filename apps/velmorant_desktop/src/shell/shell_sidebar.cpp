/*
 * Wraps the navigation widget and keeps it in step with the signed-in user. The constructor leaves
 * the handlers empty, so no choice is acted on until refresh() is called with `interactive` true.
 * Each refresh() sets caption, selection and handlers anew, replacing those of the call before.
 */
#include "shell/shell_sidebar.h"

#include "design_system/navigation/app_sidebar_nav.h"
#include "providers/velmorant_controller.h"
#include "shell/velmorant_shell_route.h"

#include <QBoxLayout>

namespace velmorant {

// With nobody signed in the optional is empty; the test before each access then leads to the
// trading caption.
QString ShellSidebar::operatorContextLabel(const std::optional<UserAccount>& user) {
  if (user && (user->role == UserRole::owner || user->role == UserRole::admin)) {
    return QStringLiteral("Admin workspace");
  }
  if (user && user->role == UserRole::manager) return QStringLiteral("Manager workspace");
  return QStringLiteral("Trading workspace");
}

ShellSidebar::ShellSidebar(VelmorantController& controller, std::function<void(int)> onSelect,
                           int selectedIndex, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_onSelect(std::move(onSelect)) {
  setObjectName(QStringLiteral("shellSidebar"));
  m_nav = new AppSidebarNav({.title = QStringLiteral("Velmorant"),
                             .subtitle = operatorContextLabel(controller.currentUser()),
                             .destinations = velmorantSidebarDestinations(),
                             .selectedIndex = selectedIndex,
                             .onDestinationSelected = {},
                             .lockIcon = QStringLiteral("lock"),
                             .lockLabel = QStringLiteral("Lock app"),
                             .onLock = {}},
                            this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_nav);
  // The width stays at the size hint, while the height takes what the surrounding layout offers.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void ShellSidebar::refresh(int selectedIndex, bool interactive) {
  m_nav->setSubtitle(operatorContextLabel(m_controller.currentUser()));
  m_nav->setSelectedIndex(selectedIndex);
  if (interactive) {
    m_nav->setDestinationHandler(m_onSelect);
    // The handler captures the controller and not this sidebar, so it needs no sidebar member if
    // the sidebar goes away during logout().
    VelmorantController* controller = &m_controller;
    m_nav->setLockHandler([controller] { controller->logout(); });
  } else {
    m_nav->setDestinationHandler({});
    m_nav->setLockHandler({});
  }
}

}  // namespace velmorant
