#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace velmorant {

class AppUpdaterService;
class CompactMetricStrip;
class CompactSettingsPanel;
class DesktopVersionUpdatePanel;
class ElidedLabel;
class OutlinedDropDown;
class SettingsSwitchRow;
class StatusBadge;
class SyncBanner;
class SystemSettingsCard;
class VelmorantController;

// Asked before a shop link file is imported on a computer that already
// holds shop data; `text` says what the import does with the file (the
// controller's setupPackImportQuestion). "Cancel" (the focus at first, or
// Escape) closes it rejected, the button `confirmLabel` ("Import and
// replace", "Link again") accepted.
class ReplaceShopDataDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "replace_shop_data_dialog";

  ReplaceShopDataDialog(const QString& text, const QString& confirmLabel,
                        QWidget* parent = nullptr);

  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* importButton() const { return m_import; }

 private:
  QPushButton* m_cancel = nullptr;
  QPushButton* m_import = nullptr;
};

// Told once a link file has replaced the shop this computer held: the
// import's outcome, which names the backup that keeps the shop left behind,
// stays on screen until "OK" (or Enter, or Escape). With that backup's
// path it offers "Restore from backup…" as well, which closes it with
// kRestoreResult: the shop left behind comes back from that copy, asked and
// restored as from Backup & sync.
class ShopReplacedDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "shop_replaced_dialog";
  static constexpr int kRestoreResult = 2;

  explicit ShopReplacedDialog(const QString& text,
                              const std::optional<QString>& backupPath = std::nullopt,
                              QWidget* parent = nullptr);

  QString text() const;
  QPushButton* okButton() const { return m_ok; }
  // Null without a backup to restore.
  QPushButton* restoreButton() const { return m_restore; }

 private:
  ElidedLabel* m_text = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_restore = nullptr;
};

// The settings page's content: the header, the "Shop is not fully set up"
// banner on the starter shop and on a shop whose contact details or whose
// tax and payment settings are still to be set here, three key figures (staff, device mode, stock
// alerts) and five tabs: "Shop profile" (the receipt profile with "Edit
// shop"), "Store & device" (this computer, adding another computer with the
// shop link file, and the stock warnings shown after sign-in), "App
// defaults" (the app defaults card), "Updates" (the version panel) and
// "Printer & scanner" (the hardware check and the receipt printer with
// "Select printer"). Every value is read from the controller again on
// each of its notifications; the selected tab, the focus and the open
// details stay.
//
// "Edit shop", "Save shop link file", "Import shop link file" and "Select
// printer" wait while the controller is busy (the picker also while it is
// open); the stock alert switch and "Days" never do. A file dialog that is
// cancelled, or gives a blank path, changes nothing and says nothing.
class SetupDashboard : public QWidget {
  Q_OBJECT

 public:
  enum class Tab { shopProfile, storeDevice, appDefaults, updates, printerScanner };
  static constexpr int kStoreDeviceSideBySideWindowWidth = 2200;
  inline static const QList<int> kExpiryChoices{7, 14, 30, 45, 60, 90};

  SetupDashboard(VelmorantController& controller, AppUpdaterService& updater,
                 std::function<void()> editShop, QWidget* parent = nullptr);

  // "Days" entries: the six choices and a stored window outside them, in
  // numeric order.
  static QList<int> expiryEntries(int stored);

  QTabBar* tabBar() const { return m_tabs; }
  QStackedWidget* tabPages() const { return m_pages; }
  void showTab(Tab tab);
  // "Shop is not fully set up": the starter shop, and what the shop still
  // lacks on this computer (VelmorantController::shopSetupGaps).
  SyncBanner* demoBanner() const { return m_demoBanner; }
  // Beside the banner while it names default tax or payment settings:
  // keeps them as they stand, as the shop's.
  QPushButton* keepDefaultsButton() const { return m_keepDefaults; }
  // The "Shop profile" tab's banner: "Contact details to fill in" while the
  // shop's contact details are missing, else "Business profile".
  SyncBanner* profileBanner() const { return m_profileBanner; }
  CompactMetricStrip* metricStrip() const { return m_metrics; }
  CompactSettingsPanel* panel(const QString& title) const;
  SystemSettingsCard* settingsCard() const { return m_card; }
  DesktopVersionUpdatePanel* versionPanel() const { return m_version; }
  QPushButton* editShopButton() const { return m_editShop; }
  QPushButton* saveLinkButton() const { return m_saveLink; }
  QPushButton* importLinkButton() const { return m_importLink; }
  QPushButton* selectPrinterButton() const { return m_selectPrinter; }
  SettingsSwitchRow* stockAlertSwitch() const { return m_alertSwitch; }
  OutlinedDropDown* expiryDropDown() const { return m_expiry; }
  QList<StatusBadge*> stockBadges() const;
  bool storeDeviceSideBySide() const { return m_storeDeviceWide; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void refreshActions();
  void placeStoreDevice();
  void keepDefaults();
  void saveLinkFile();
  void importLinkFile();
  void selectPrinter();
  void saveStockAlerts(bool enabled, int days);

  VelmorantController& m_controller;
  std::function<void()> m_editShopAction;
  QWidget* m_setupNotice = nullptr;
  SyncBanner* m_demoBanner = nullptr;
  QPushButton* m_keepDefaults = nullptr;
  SyncBanner* m_profileBanner = nullptr;
  QWidget* m_metricSlot = nullptr;
  CompactMetricStrip* m_metrics = nullptr;
  QTabBar* m_tabs = nullptr;
  QStackedWidget* m_pages = nullptr;
  QList<CompactSettingsPanel*> m_panels;
  SystemSettingsCard* m_card = nullptr;
  DesktopVersionUpdatePanel* m_version = nullptr;
  QPushButton* m_editShop = nullptr;
  QPushButton* m_saveLink = nullptr;
  QPushButton* m_importLink = nullptr;
  QPushButton* m_selectPrinter = nullptr;
  SettingsSwitchRow* m_alertSwitch = nullptr;
  OutlinedDropDown* m_expiry = nullptr;
  QWidget* m_stockBadgeRow = nullptr;
  QBoxLayout* m_storeDeviceLayout = nullptr;
  bool m_storeDeviceWide = false;
  bool m_selectingPrinter = false;
};

// The page of the shell's "Settings" route, given the controller and the
// updater: the setup dashboard within the page's margins. Its "Edit shop"
// opens the business profile editor.
class SettingsPage : public QWidget {
  Q_OBJECT

 public:
  SettingsPage(VelmorantController& controller, AppUpdaterService& updater,
               QWidget* parent = nullptr);

  AppUpdaterService& updater() const { return m_updater; }
  SetupDashboard* dashboard() const { return m_dashboard; }
  SystemSettingsCard* settingsCard() const;
  QPushButton* editShopButton() const;
  QPushButton* selectPrinterButton() const;

 private:
  AppUpdaterService& m_updater;
  SetupDashboard* m_dashboard = nullptr;
};

}  // namespace velmorant
