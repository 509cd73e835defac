#include "app/velmorant_main_window.h"

#include "services/app_updater_service.h"
#include "shell/pos_shell_page.h"

#include <QGuiApplication>
#include <QScreen>

namespace velmorant {
namespace {

// What a window frame (title bar and borders) takes beyond the client area.
constexpr QSize kFrameAllowance{16, 40};

QRect availableGeometryOf(const QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry()
                           : QRect(QPoint(0, 0), VelmorantMainWindow::kNormalSize);
}

}  // namespace

MainWindowPlacement mainWindowPlacementFor(const QRect& available) {
  const QSize room = (available.size() - kFrameAllowance).expandedTo(QSize(1, 1));
  const QSize normal = VelmorantMainWindow::kNormalSize.boundedTo(room);
  QRect geometry(QPoint(0, 0), normal);
  geometry.moveCenter(available.center());
  return {geometry, VelmorantMainWindow::kLeastSize.boundedTo(room)};
}

VelmorantMainWindow::VelmorantMainWindow(std::unique_ptr<AppUpdaterService> updater,
                                         QWidget* parent)
    : QMainWindow(parent), m_updater(std::move(updater)) {
  setObjectName(QStringLiteral("velmorantMainWindow"));
  setWindowTitle(QStringLiteral("Velmorant"));
  const MainWindowPlacement placement = mainWindowPlacementFor(availableGeometryOf(*this));
  setMinimumSize(placement.minimumSize);
  setGeometry(placement.normalGeometry);
  setCentralWidget(makeHomeScreen(*m_updater, this));
}

void VelmorantMainWindow::showOnScreen() {
  // Placed again for the screen it opens on; un-maximised later, it keeps
  // that normal geometry, which fits the screen too.
  const MainWindowPlacement placement = mainWindowPlacementFor(availableGeometryOf(*this));
  setMinimumSize(placement.minimumSize);
  if (!isVisible()) setGeometry(placement.normalGeometry);
  showMaximized();
}

VelmorantMainWindow::~VelmorantMainWindow() {
  // The home screen may listen to the updater: it goes first.
  delete takeCentralWidget();
}

QWidget* makeHomeScreen(AppUpdaterService& updater, QWidget* parent) {
  return new PosShellPage(updater, parent);
}

}  // namespace velmorant
