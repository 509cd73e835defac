#include "app/velmorant_main_window.h"

#include "app/app_updater_service.h"
#include "shell/pos_shell_page.h"

namespace velmorant {

VelmorantMainWindow::VelmorantMainWindow(std::unique_ptr<AppUpdaterService> updater,
                                         QWidget* parent)
    : QMainWindow(parent), m_updater(std::move(updater)) {
  setObjectName(QStringLiteral("velmorantMainWindow"));
  setWindowTitle(QStringLiteral("Velmorant"));
  setMinimumSize(800, 600);
  resize(1280, 800);
  setCentralWidget(makeHomeScreen(*m_updater, this));
}

VelmorantMainWindow::~VelmorantMainWindow() {
  // The home screen may listen to the updater: it goes first.
  delete takeCentralWidget();
}

QWidget* makeHomeScreen(AppUpdaterService& updater, QWidget* parent) {
  return new PosShellPage(updater, parent);
}

}  // namespace velmorant
