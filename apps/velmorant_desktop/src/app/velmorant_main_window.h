#pragma once

#include <QMainWindow>

#include <memory>

namespace velmorant {

class AppUpdaterService;

// The program's window: titled "Velmorant", it owns the self-updater for
// the whole run and shows the home screen.
class VelmorantMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit VelmorantMainWindow(std::unique_ptr<AppUpdaterService> updater,
                               QWidget* parent = nullptr);
  ~VelmorantMainWindow() override;

  AppUpdaterService& updater() const { return *m_updater; }

 private:
  std::unique_ptr<AppUpdaterService> m_updater;
};

// The window's home screen, given the updater it hands on.
QWidget* makeHomeScreen(AppUpdaterService& updater, QWidget* parent);

}  // namespace velmorant
