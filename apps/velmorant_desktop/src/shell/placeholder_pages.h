#pragma once

#include "shell/velmorant_shell_route.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QScrollArea;

namespace velmorant {

class AppUpdaterService;
class BackupSyncProtectionPanel;
class SystemSettingsCard;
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

// The settings page, given the updater as well. Until the full settings
// page comes it shows, in one scrolling column, "Edit shop" and "Select
// printer" (both disabled while the controller is busy; the printer picker
// also while it is open) and the app defaults card.
class PlaceholderSettingsPage : public PlaceholderRoutePage {
  Q_OBJECT

 public:
  PlaceholderSettingsPage(VelmorantController& controller, AppUpdaterService& updater,
                          QWidget* parent = nullptr);

  AppUpdaterService& updater() const { return m_updater; }
  SystemSettingsCard* settingsCard() const { return m_card; }
  QPushButton* editShopButton() const { return m_editShop; }
  QPushButton* selectPrinterButton() const { return m_selectPrinter; }
  QScrollArea* scrollArea() const { return m_scroll; }

 private:
  void refreshActions();
  void selectPrinter();

  AppUpdaterService& m_updater;
  SystemSettingsCard* m_card = nullptr;
  QPushButton* m_editShop = nullptr;
  QPushButton* m_selectPrinter = nullptr;
  QScrollArea* m_scroll = nullptr;
  bool m_selectingPrinter = false;
};

// The backup and sync protection page. Until the full page comes it shows,
// in one scrolling column, the protection panel with the controller's
// labels and counts, handed over again on every controller notification,
// and its three actions, each followed by the controller's status message.
class PlaceholderProtectionPage : public PlaceholderRoutePage {
  Q_OBJECT

 public:
  explicit PlaceholderProtectionPage(VelmorantController& controller, QWidget* parent = nullptr);

  BackupSyncProtectionPanel* panel() const { return m_panel; }

 private:
  BackupSyncProtectionPanel* m_panel = nullptr;
};

}  // namespace velmorant
