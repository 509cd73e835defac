#pragma once

#include "shell/velmorant_shell_route.h"

#include <QWidget>

namespace velmorant {

class VelmorantController;

// Stand-ins for the pages of routes whose screens come later. Each is given
// what the real page will be given and carries the real page's identity key
// as its objectName, so the shell's page switch already works as it will:
// a different key means a fresh page.

// A page that names its route and says it is not in this version yet.
class PlaceholderRoutePage : public QWidget {
  Q_OBJECT

 public:
  PlaceholderRoutePage(VelmorantController& controller, VelmorantShellRoute route,
                       QWidget* parent = nullptr);

  VelmorantShellRoute route() const { return m_route; }

 protected:
  // The page's column, for the pages that add something of their own.
  QWidget* body() const { return m_body; }
  VelmorantController& controller() const { return m_controller; }
  // For a page with content of its own: the column takes the page's whole
  // height and the "on its way" notice goes.
  void giveBodyTheWholePage();

 private:
  VelmorantController& m_controller;
  VelmorantShellRoute m_route;
  QWidget* m_body = nullptr;
};

}  // namespace velmorant
