#pragma once

#include "features/common/status_badge_wrap.h"
#include "core_domain/staff/cash_movement.h"
#include "core_domain/staff/session_record.h"
#include "design_system/foundation/status_palette.h"

#include <QCoroTask>
#include <QDialog>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmorant {

class BreakpointBox;
class ElidedLabel;
class StatusBadge;
class VelmorantController;

// The display text of a movement's stored reason: "No reason provided" when
// blank or absent; "Opening cash" when it mentions "opening" (any letter
// case, checked first); "Sale cash movement" when it mentions "sale";
// otherwise the trimmed reason up to 36 characters, else "Reason saved".
QString cashMovementReasonLabel(const std::optional<QString>& reason);
// The movement's amount as the drawer sees it: pay-ins and drawer
// corrections add, pay-outs and expenses take away, whatever the stored sign.
double signedCashMovementAmount(const CashMovement& movement);
// A closed shift's difference badge tone: the difference is taken to two
// decimals first, then a cent or more either way is a warning.
StatusTone shiftDifferenceTone(double difference);

// One line of the shift card: a label and its value. From 300 px the label
// stands in a column 118 wide and the value fills the rest of the line;
// narrower the label stands above the value.
class ShiftInfoLine : public QWidget {
  Q_OBJECT

 public:
  ShiftInfoLine(const QString& label, QWidget* parent = nullptr);
  void setValue(const QString& value);
  QString label() const { return m_label; }
  QString value() const;
  BreakpointBox* box() const { return m_box; }

 private:
  QString m_label;
  ElidedLabel* m_value = nullptr;
  BreakpointBox* m_box = nullptr;
};

// A recent drawer movement: "<type> - <reason>" and its signed amount.
class ShiftMovementLine : public QWidget {
  Q_OBJECT

 public:
  ShiftMovementLine(const QString& movementId, QWidget* parent = nullptr);
  void setMovement(const CashMovement& movement, const QString& amountText);
  QString text() const;
  QString amountText() const;
  BreakpointBox* box() const { return m_box; }

 private:
  ElidedLabel* m_text = nullptr;
  ElidedLabel* m_amount = nullptr;
  BreakpointBox* m_box = nullptr;
};

// One shift of the history: "Open"/"Closed", the operator and the opening
// time, with its expected-cash badge and, once closed, its difference badge.
// A divider above it separates it from the line before.
class ShiftHistoryLine : public QWidget {
  Q_OBJECT

 public:
  ShiftHistoryLine(const QString& sessionId, QWidget* parent = nullptr);
  void setSession(const SessionRecord& session, double expectedCash);
  void setDividerShown(bool shown);
  QString text() const;
  ElidedLabel* textLabel() const { return m_text; }
  QList<StatusBadge*> badges() const;
  BreakpointBox* box() const { return m_box; }

 private:
  QWidget* m_divider = nullptr;
  ElidedLabel* m_text = nullptr;
  QWidget* m_badgeWrap = nullptr;
  BreakpointBox* m_box = nullptr;
  std::vector<ShownBadge> m_shownBadges;
};

// The cash-shift workspace of the staff page's "Shifts" tab: the signed-in
// operator's shift with its figures and latest drawer movements, "Start
// shift", "End shift" and "Add drawer movement" (each opening its dialog,
// then calling the controller), the five newest shifts, and the shift
// report copied to the clipboard. It keeps nothing but its widgets: it
// reads the controller again on every notification, keeping its movement
// and history lines by id. The outcome of each operation is the
// controller's status message, shown at the foot of the window.
class ShiftManagementCard : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kCardKey = "shift_workspace_card";
  static constexpr int kHistoryLimit = 5;
  static constexpr int kRecentMovementLimit = 3;
  static constexpr const char* kCopiedMessage =
      "Shift report copied. Paste into Excel to review or export.";

  explicit ShiftManagementCard(VelmorantController& controller, QWidget* parent = nullptr);

  static QString infoLineRowKeyFor(const QString& label);
  static QString infoLineStackKeyFor(const QString& label);
  static QString movementLineRowKeyFor(const QString& id);
  static QString movementLineStackKeyFor(const QString& id);
  static QString sessionHistoryRowKeyFor(const QString& id);
  static QString sessionHistoryStackKeyFor(const QString& id);
  static QString sessionHistoryBadgeWrapKeyFor(const QString& id);
  // DD/MM/YYYY HH:mm of the time as given (the card gives local time).
  static QString dateTimeText(const QDateTime& dateTime);

  // The dialogs, each awaited, then the controller; they change nothing
  // when cancelled.
  QCoro::Task<> showOpenShiftDialog();
  QCoro::Task<> showCashMovementDialog();
  QCoro::Task<> showCloseShiftDialog(SessionRecord shift, double expectedCash);
  // Puts the shift report on the clipboard and says so.
  void copyShiftCsv();

  QPushButton* startButton() const { return m_start; }
  QPushButton* endButton() const { return m_end; }
  QPushButton* addMovementButton() const { return m_addMovement; }
  QPushButton* copyReportButton() const { return m_copyReport; }
  QPushButton* copyShiftReportButton() const { return m_copyShiftReport; }
  QList<StatusBadge*> badges() const;
  // The four lines "User", "Opened", "Opening float", "Drawer movements".
  ShiftInfoLine* infoLine(const QString& label) const;
  QWidget* currentShiftSection() const { return m_current; }
  QWidget* noShiftSection() const { return m_noShift; }
  QWidget* historySection() const { return m_history; }
  // In shown order.
  std::vector<ShiftMovementLine*> movementLines() const;
  std::vector<ShiftHistoryLine*> historyLines() const;
  // The dialog open now, if any.
  QDialog* openDialog() const { return m_dialog; }

 private:
  void refresh();
  void showOutcome(bool succeeded);
  void run(std::function<QCoro::Task<>()> action, const QString& context);

  VelmorantController& m_controller;
  std::optional<SessionRecord> m_shift;
  double m_expectedCash = 0;
  QPointer<QDialog> m_dialog;

  QPushButton* m_start = nullptr;
  QPushButton* m_end = nullptr;
  QWidget* m_badgeRow = nullptr;
  QWidget* m_noShift = nullptr;
  QPushButton* m_copyShiftReport = nullptr;
  QWidget* m_current = nullptr;
  std::vector<ShiftInfoLine*> m_infoLines;
  QPushButton* m_addMovement = nullptr;
  QPushButton* m_copyReport = nullptr;
  QWidget* m_movementsHeading = nullptr;
  QVBoxLayout* m_movementsLayout = nullptr;
  std::map<QString, ShiftMovementLine*> m_movementLines;
  std::vector<ShiftMovementLine*> m_movementOrder;
  QWidget* m_history = nullptr;
  QVBoxLayout* m_historyLayout = nullptr;
  std::map<QString, ShiftHistoryLine*> m_historyLines;
  std::vector<ShiftHistoryLine*> m_historyOrder;
};

}  // namespace velmorant
