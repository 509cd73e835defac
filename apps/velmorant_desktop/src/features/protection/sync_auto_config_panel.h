#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QComboBox;

namespace velmorant {

class BreakpointBox;
class ElidedLabel;
class StatusBadge;
class VelmorantController;

// The key part of a row title: lower-cased, every run of characters other
// than a-z and 0-9 made one "_", one "_" at each end removed
// ("Sync every" gives "sync_every").
QString syncAutoConfigKeyPart(const QString& title);

// A bare on/off switch: a track with its knob. It shows the state it is
// given; a click, or Space while focused, emits `clicked` and its owner
// stores the opposite. Disabled, it shows its state faded and takes no input.
class ConfigSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ConfigSwitch(QWidget* parent = nullptr);

  bool isOn() const { return m_on; }
  void setOn(bool on);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_on = false;
};

// One line of the panel: the title (and a switch row's subtitle) in a
// block 128 wide with the control at the right end, from 300 px; narrower,
// the title above the right-aligned control. Keyed
// "sync_auto_config_<key part>_split_row" or "..._compact_stack".
class SyncConfigRow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBreakpoint = 300;
  static constexpr int kLabelWidth = 128;

  // A switch row.
  SyncConfigRow(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
  // A drop-down row of whole minutes, each entry "<n> <unit>".
  SyncConfigRow(const QString& title, const QList<std::int64_t>& choices, const QString& unit,
                QWidget* parent = nullptr);

  QString title() const { return m_title; }
  BreakpointBox* box() const { return m_box; }
  ConfigSwitch* toggle() const { return m_switch; }
  QComboBox* dropDown() const { return m_dropDown; }
  // The shown entry: the value when it is a choice, else the first choice.
  void setMinutes(std::int64_t minutes);
  std::optional<std::int64_t> shownMinutes() const;

 private:
  void build(const QString& subtitle, QWidget* control);

  QString m_title;
  BreakpointBox* m_box = nullptr;
  ConfigSwitch* m_switch = nullptr;
  QComboBox* m_dropDown = nullptr;
  QList<std::int64_t> m_choices;
};

// "Auto-sync & backup config", at the end of the protection page's main
// column: automatic sync and backup on or off and their intervals, each
// change stored at once through the controller (no save button). A user
// without the settings permission sees the stored values with every
// control disabled and a "Manager only" badge. Stateless: refresh() shows
// the controller's values again, keeping the focus where it is.
class SyncAutoConfigPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeaderBreakpoint = 320;
  inline static const QList<std::int64_t> kSyncChoices{3, 5, 10, 15};
  inline static const QList<std::int64_t> kBackupChoices{15, 30, 60, 120};

  explicit SyncAutoConfigPanel(VelmorantController& controller, QWidget* parent = nullptr);

  void refresh();

  bool canEdit() const { return m_canEdit; }
  BreakpointBox* header() const { return m_header; }
  StatusBadge* managerOnlyBadge() const { return m_badge; }
  SyncConfigRow* autoSyncRow() const { return m_rows[0]; }
  SyncConfigRow* syncEveryRow() const { return m_rows[1]; }
  SyncConfigRow* autoBackupRow() const { return m_rows[2]; }
  SyncConfigRow* backupEveryRow() const { return m_rows[3]; }
  SyncConfigRow* cloudBackupRow() const { return m_rows[4]; }
  QList<SyncConfigRow*> rows() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // A missing value is the stored one; the backup interval stays.
  void updateSync(std::optional<bool> enabled, std::optional<std::int64_t> minutes);
  // The switch alone, or the interval with the stored sync values.
  void updateBackup(std::optional<bool> enabled, std::optional<std::int64_t> minutes);
  void run(std::function<void()> save, const QString& context);

  VelmorantController& m_controller;
  bool m_canEdit = false;
  BreakpointBox* m_header = nullptr;
  StatusBadge* m_badge = nullptr;
  SyncConfigRow* m_rows[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};

}  // namespace velmorant
