#pragma once

#include <QMainWindow>
#include <QRect>
#include <QSize>

#include <memory>

namespace velmorant {

class AppUpdaterService;

// Where the window stands on a screen whose free area (without task bars)
// is `available`: its normal geometry, 1280 x 800 made smaller to fit with
// room for the window's frame and centred; and its least size, 800 x 600
// made smaller to fit, so that no part of it need lie off the screen.
struct MainWindowPlacement {
  QRect normalGeometry;
  QSize minimumSize;
  friend bool operator==(const MainWindowPlacement&, const MainWindowPlacement&) = default;
};
MainWindowPlacement mainWindowPlacementFor(const QRect& available);

// The program's window: titled "Velmorant", it owns the self-updater for
// the whole run and shows the home screen. It is placed for the screen it
// opens on and shown maximised, so the whole shell (the sidebar's
// management entries and "Lock app" among it) is on the screen.
class VelmorantMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr QSize kNormalSize{1280, 800};
  static constexpr QSize kLeastSize{800, 600};

  explicit VelmorantMainWindow(std::unique_ptr<AppUpdaterService> updater,
                               QWidget* parent = nullptr);
  ~VelmorantMainWindow() override;

  AppUpdaterService& updater() const { return *m_updater; }

  // Places the window for its screen and shows it maximised.
  void showOnScreen();

 private:
  std::unique_ptr<AppUpdaterService> m_updater;
};

// The window's home screen, given the updater it hands on.
QWidget* makeHomeScreen(AppUpdaterService& updater, QWidget* parent);

}  // namespace velmorant
