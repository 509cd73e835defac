/*
 * Builds the shift workspace card and keeps it in step with the controller. The constructor lays
 * out the widgets once; after that refresh() runs on each controller change, takes a fresh
 * snapshot of the active shift and its expected cash, and writes it into badges, buttons, info
 * lines, movement lines and history lines. A button click goes through run() into a coroutine that
 * awaits a dialog, hands its values to the controller and shows the controller's status message.
 * The coroutines can outlive the card, so they work on local copies and guarded pointers after
 * each wait. The free functions at the top turn stored movements and differences into the wording,
 * sign and tone shown.
 */
#include "features/staff/shift_management_card.h"

#include "common/money_formatters.h"
#include "core_domain/text_utils.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/counter_dialog_kit.h"
#include "features/common/desktop_date_time_formatters.h"
#include "features/common/friendly_operator_label.h"
#include "features/common/guarded_action.h"
#include "features/common/status_badge_wrap.h"
#include "features/common/text_clipboard.h"
#include "features/staff/rows_by_id.h"
#include "features/staff/shift_dialogs.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QPushButton>

#include <cmath>

namespace velmorant {
namespace {

// At the breakpoint itself a wide info line leaves 300 - 118 - 10 = 172 for the value, the 10
// being the spacing of rowLayout(). Raise the breakpoint along with the label width if the value
// is to keep that room.
constexpr int kInfoLineBreakpoint = 300;
constexpr int kInfoLabelWidth = 118;
constexpr int kMovementLineBreakpoint = 300;
constexpr int kHistoryLineBreakpoint = 360;
// Cap on the badges beside a history line. At the breakpoint of 360 the text keeps at least 360 -
// 210 - 10 = 140.
constexpr int kHistoryBadgesWidth = 210;
// Counted in QString units (UTF-16), so a character outside the basic plane, such as an emoji,
// takes two of the 36.
constexpr int kReasonLimit = 36;

// Has no parent: the caller must install it on a widget or return it to something that does, which
// then owns it. The margins are cleared because a layout otherwise takes the style's default ones
// and the lines would no longer align with the card's edges.
QHBoxLayout* rowLayout() {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  return row;
}

// The vertical counterpart of rowLayout(), with the same ownership. The default spacing of 2 keeps
// a stacked label close to its value; the wrappers around a single box pass 0.
QVBoxLayout* stackLayout(int spacing = 2) {
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

ElidedLabel* shiftHeading(const QString& text) {
  return new ElidedLabel(text, AppTypography::style(TypeRole::titleSmall));
}

}  // namespace

// The keywords are tested before the length, so a long reason that mentions one still gets its
// fixed label. They match anywhere in the text: "Opening sale float" gives "Opening cash" because
// that test comes first. Without a keyword, 36 units are shown as they are and 37 become "Reason
// saved".
QString cashMovementReasonLabel(const std::optional<QString>& reason) {
  const QString trimmed = trimText(reason.value_or(QString()));
  if (trimmed.isEmpty()) return QStringLiteral("No reason provided");
  const QString lower = trimmed.toLower();
  if (lower.contains(QStringLiteral("opening"))) return QStringLiteral("Opening cash");
  if (lower.contains(QStringLiteral("sale"))) return QStringLiteral("Sale cash movement");
  if (trimmed.size() <= kReasonLimit) return trimmed;
  return QStringLiteral("Reason saved");
}

// The stored sign is dropped first, so a pay-out stored as 20 or as -20 gives -20 either way. The
// switch has no default; a type added without a case of its own would leave the switch and come
// out negative, so each new type needs its side chosen here.
double signedCashMovementAmount(const CashMovement& movement) {
  const double amount = std::abs(movement.amount);
  switch (movement.type) {
    case CashMovementType::payIn:
    case CashMovementType::drawerCorrection:
      return amount;
    case CashMovementType::payOut:
    case CashMovementType::expense:
      break;
  }
  return -amount;
}

StatusTone shiftDifferenceTone(double difference) {
  const double cents = std::round(std::abs(difference) * 100.0);
  return cents >= 1.0 ? StatusTone::warning : StatusTone::success;
}

// ---- Lines

ShiftInfoLine::ShiftInfoLine(const QString& label, QWidget* parent)
    : QWidget(parent), m_label(label) {
  auto* labelText =
      new ElidedLabel(label, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText));
  m_value = new ElidedLabel(QString(), AppTypography::style(TypeRole::labelLarge));
  // The builder returns the layout for the form asked for. It captures the two label pointers by
  // value because it is kept by the box and must not refer to the constructor's locals. Both forms
  // place the same two labels, so a value set earlier survives a change of form.
  m_box = new BreakpointBox(
      kInfoLineBreakpoint, ShiftManagementCard::infoLineRowKeyFor(label),
      ShiftManagementCard::infoLineStackKeyFor(label),
      [labelText, value = m_value](bool wide) -> QLayout* {
        if (wide) {
          // Equal label widths line the values of neighbouring lines up in one column.
          labelText->setFixedWidth(kInfoLabelWidth);
          QHBoxLayout* row = rowLayout();
          row->addWidget(labelText);
          row->addWidget(value, 1);
          return row;
        }
        // setFixedWidth() in the wide form sets both the minimum and the maximum to 118. Both have
        // to be lifted here, or the label would stay 118 wide when it stands alone on its line.
        labelText->setMinimumWidth(0);
        labelText->setMaximumWidth(QWIDGETSIZE_MAX);
        QVBoxLayout* column = stackLayout();
        column->addWidget(labelText);
        column->addWidget(value);
        return column;
      },
      this);
  auto* outer = stackLayout(0);
  setLayout(outer);
  outer->addWidget(m_box);
}

void ShiftInfoLine::setValue(const QString& value) { m_value->setText(value); }

QString ShiftInfoLine::value() const { return m_value->text(); }

ShiftMovementLine::ShiftMovementLine(const QString& movementId, QWidget* parent) : QWidget(parent) {
  m_text = new ElidedLabel(QString(), AppTypography::style(TypeRole::bodyMedium));
  m_amount = new ElidedLabel(QString(), AppTypography::style(TypeRole::labelLarge));
  m_amount->setAlignment(Qt::AlignRight);
  m_box = new BreakpointBox(
      kMovementLineBreakpoint, ShiftManagementCard::movementLineRowKeyFor(movementId),
      ShiftManagementCard::movementLineStackKeyFor(movementId),
      [text = m_text, amount = m_amount](bool wide) -> QLayout* {
        if (wide) {
          // The alignment belongs to the form: against the right edge beside the text, against the
          // left edge below it. Each branch sets it, so the result does not depend on the form
          // shown before.
          amount->setAlignment(Qt::AlignRight);
          QHBoxLayout* row = rowLayout();
          // The stretch of 1 gives the text the spare width, while the amount takes what it needs.
          row->addWidget(text, 1);
          row->addWidget(amount);
          return row;
        }
        amount->setAlignment(Qt::AlignLeft);
        QVBoxLayout* column = stackLayout();
        column->addWidget(text);
        column->addWidget(amount);
        return column;
      },
      this);
  auto* outer = stackLayout(0);
  outer->setContentsMargins(0, 4, 0, 4);
  setLayout(outer);
  outer->addWidget(m_box);
}

// Expects the amount already signed and formatted; the line does no arithmetic of its own. It can
// be called again on the same line whenever the movement or the currency changes.
void ShiftMovementLine::setMovement(const CashMovement& movement, const QString& amountText) {
  m_text->setText(cashMovementTypeLabel(movement.type) + QStringLiteral(" - ") +
                  cashMovementReasonLabel(movement.reason));
  m_amount->setText(amountText);
  // Holds the amount at its full width, so that in a tight row the type and reason give way
  // instead of the figure. It has to follow setText(), since the hint is measured from the new
  // text.
  m_amount->setMinimumWidth(m_amount->sizeHint().width());
}

QString ShiftMovementLine::text() const { return m_text->text(); }
QString ShiftMovementLine::amountText() const { return m_amount->text(); }

ShiftHistoryLine::ShiftHistoryLine(const QString& sessionId, QWidget* parent) : QWidget(parent) {
  m_divider = new Divider(this);
  m_text = new ElidedLabel(QString(), AppTypography::style(TypeRole::bodyMedium));
  // Beside the badges of a narrow card the line goes on to a second line
  // rather than lose the shift's date.
  m_text->setMaxLines(2);
  // Created without a parent; it joins the line's widget tree when the box's layout takes it in.
  // The flow layout inside lets the badges go on to another row when they do not fit side by side.
  m_badgeWrap = new QWidget;
  m_badgeWrap->setObjectName(ShiftManagementCard::sessionHistoryBadgeWrapKeyFor(sessionId));
  auto* flow = new FlowLayout(6, 4, m_badgeWrap);
  flow->setContentsMargins(0, 0, 0, 0);
  m_box = new BreakpointBox(
      kHistoryLineBreakpoint, ShiftManagementCard::sessionHistoryRowKeyFor(sessionId),
      ShiftManagementCard::sessionHistoryStackKeyFor(sessionId),
      [text = m_text, wrap = m_badgeWrap](bool wide) -> QLayout* {
        if (wide) {
          // With the cap the badges wrap among themselves rather than squeeze the text; the
          // stacked form below has to lift it again so that they can use the whole line.
          wrap->setMaximumWidth(kHistoryBadgesWidth);
          QHBoxLayout* row = rowLayout();
          row->addWidget(text, 1, Qt::AlignVCenter);
          row->addWidget(wrap);
          return row;
        }
        wrap->setMaximumWidth(QWIDGETSIZE_MAX);
        QVBoxLayout* column = stackLayout(4);
        column->addWidget(text);
        column->addWidget(wrap);
        return column;
      },
      this);
  auto* outer = stackLayout(8);
  setLayout(outer);
  outer->addWidget(m_divider);
  outer->addWidget(m_box);
  keepTallEnough(this);
}

// The caller chooses the expected cash, since an open shift and a closed one take it from
// different places. The difference is worked out for a closed shift alone; an open one has no such
// badge, and its 0.0 is never shown.
void ShiftHistoryLine::setSession(const SessionRecord& session, double expectedCash) {
  const bool closed = session.closedAt.has_value();
  const double difference = closed ? shiftCashDifference(session) : 0.0;
  m_text->setText((closed ? QStringLiteral("Closed") : QStringLiteral("Open")) +
                  QStringLiteral(" - ") + friendlyOperatorLabel(session.operatorId) +
                  QStringLiteral(" - ") + shortDateTime(session.openedAt));
  std::vector<ShownBadge> wanted{
      {QStringLiteral("Expected ") + moneyAmountText(expectedCash), StatusTone::info, {}}};
  if (closed) {
    wanted.push_back({QStringLiteral("Diff ") + moneyAmountText(difference),
                      shiftDifferenceTone(difference),
                      {}});
  }
  // Replacing badges means new widgets, and this runs on each controller change, so equal badges
  // are left standing. The text above is already updated by then. A new line starts with an empty
  // list while at least one badge is wanted, so its first call does not stop here. m_shownBadges
  // must stay exactly what the wrap shows.
  if (wanted == m_shownBadges) return;
  m_shownBadges = wanted;
  replaceStatusBadges(m_badgeWrap, wanted);
}

void ShiftHistoryLine::setDividerShown(bool shown) { m_divider->setVisible(shown); }

QString ShiftHistoryLine::text() const { return m_text->text(); }

QList<StatusBadge*> ShiftHistoryLine::badges() const { return statusBadgesIn(m_badgeWrap); }

// ---- The card

QString ShiftManagementCard::infoLineRowKeyFor(const QString& label) {
  // The label is part of the key, so rewording a label changes its keys as well as the text
  // infoLine() looks for.
  return QStringLiteral("shift-management-info-line-row-") + label;
}
QString ShiftManagementCard::infoLineStackKeyFor(const QString& label) {
  return QStringLiteral("shift-management-info-line-stack-") + label;
}
// Movement and history keys carry the record's id rather than its position, so a line keeps its
// key when newer records move it down.
QString ShiftManagementCard::movementLineRowKeyFor(const QString& id) {
  return QStringLiteral("shift-management-movement-line-row-") + id;
}
QString ShiftManagementCard::movementLineStackKeyFor(const QString& id) {
  return QStringLiteral("shift-management-movement-line-stack-") + id;
}
QString ShiftManagementCard::sessionHistoryRowKeyFor(const QString& id) {
  return QStringLiteral("shift-management-session-history-row-") + id;
}
QString ShiftManagementCard::sessionHistoryStackKeyFor(const QString& id) {
  return QStringLiteral("shift-management-session-history-stack-") + id;
}
QString ShiftManagementCard::sessionHistoryBadgeWrapKeyFor(const QString& id) {
  return QStringLiteral("shift-management-session-history-badges-") + id;
}

QString ShiftManagementCard::dateTimeText(const QDateTime& dateTime) {
  return desktopDateTimeText(dateTime);
}

// Creates each section whether or not there is a shift; refresh() then decides which are visible.
// The controller is held by reference and must outlive the card.
ShiftManagementCard::ShiftManagementCard(VelmorantController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
  setObjectName(QStringLiteral("ShiftManagementCard"));

  auto* actions = new QWidget;
  auto* actionRow = new FlowLayout(8, 6, actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  m_start = makeButton(ButtonVariant::tonal, QStringLiteral("Start shift"),
                       QStringLiteral("lock_open"), actions);
  m_start->setObjectName(QStringLiteral("shift_start_button"));
  m_end = makeButton(ButtonVariant::outlined, QStringLiteral("End shift"), QStringLiteral("lock"),
                     actions);
  m_end->setObjectName(QStringLiteral("shift_end_button"));
  actionRow->addWidget(m_start);
  actionRow->addWidget(m_end);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  m_badgeRow = new QWidget(body);
  m_badgeRow->setObjectName(QStringLiteral("shift_status_badges"));
  auto* badges = new FlowLayout(8, 6, m_badgeRow);
  badges->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_badgeRow);
  column->addWidget(new SyncBanner(
      {.title = QStringLiteral("Shift review flow"),
       .message = QStringLiteral("Open a shift before trading, record cash paid in or out, then "
                                 "close the shift after counting the drawer."),
       .tone = StatusTone::info,
       .icon = QStringLiteral("info"),
       .compact = false},
      body));

  // Without a current shift.
  m_noShift = new QWidget(body);
  m_noShift->setObjectName(QStringLiteral("shift_none_section"));
  auto* noShiftColumn = new QVBoxLayout(m_noShift);
  noShiftColumn->setContentsMargins(0, 0, 0, 0);
  noShiftColumn->setSpacing(8);
  auto* noShiftText = new ElidedLabel(
      QStringLiteral("Open a shift before trading. If a shift is already open, sign-in restores "
                     "it automatically."),
      AppTypography::style(TypeRole::bodyMedium).withColor(AppColors::mutedText));
  noShiftText->setMaxLines(0);
  noShiftColumn->addWidget(noShiftText);
  // There are two copy buttons because the sections with and without a shift are shown in turn.
  // Both lead to copyShiftCsv().
  m_copyShiftReport = makeButton(ButtonVariant::outlined, QStringLiteral("Copy shift report"),
                                 QStringLiteral("content_copy"), m_noShift);
  m_copyShiftReport->setObjectName(QStringLiteral("shift_copy_report_button"));
  noShiftColumn->addWidget(m_copyShiftReport, 0, Qt::AlignLeft);
  column->addWidget(m_noShift);

  // With a current shift.
  m_current = new QWidget(body);
  m_current->setObjectName(QStringLiteral("shift_current_section"));
  auto* currentColumn = new QVBoxLayout(m_current);
  currentColumn->setContentsMargins(0, 0, 0, 0);
  currentColumn->setSpacing(6);
  // The order matters: refresh() fills these lines by index, 0 for the user to 3 for the drawer
  // movements. Inserting or moving a label here means changing the indexes there.
  for (const QString& label : {QStringLiteral("User"), QStringLiteral("Opened"),
                               QStringLiteral("Opening float"), QStringLiteral("Drawer movements")}) {
    auto* line = new ShiftInfoLine(label, m_current);
    m_infoLines.push_back(line);
    currentColumn->addWidget(line);
  }
  auto* currentActions = new QWidget(m_current);
  auto* currentActionRow = new FlowLayout(8, 6, currentActions);
  currentActionRow->setContentsMargins(0, 4, 0, 4);
  m_addMovement = makeButton(ButtonVariant::tonal, QStringLiteral("Add drawer movement"),
                             QStringLiteral("payments"), currentActions);
  m_addMovement->setObjectName(QStringLiteral("shift_add_movement_button"));
  m_copyReport = makeButton(ButtonVariant::outlined, QStringLiteral("Copy report"),
                            QStringLiteral("content_copy"), currentActions);
  m_copyReport->setObjectName(QStringLiteral("shift_copy_current_report_button"));
  currentActionRow->addWidget(m_addMovement);
  currentActionRow->addWidget(m_copyReport);
  currentColumn->addWidget(currentActions);
  m_movementsHeading = shiftHeading(QStringLiteral("Recent cash movements"));
  currentColumn->addWidget(m_movementsHeading);
  // Left empty here; refresh() adds and removes the lines. The history layout below works the same
  // way.
  m_movementsLayout = stackLayout(0);
  currentColumn->addLayout(m_movementsLayout);
  column->addWidget(m_current);

  // The latest shifts.
  m_history = new QWidget(body);
  m_history->setObjectName(QStringLiteral("shift_history_section"));
  auto* historyColumn = new QVBoxLayout(m_history);
  historyColumn->setContentsMargins(0, 0, 0, 0);
  historyColumn->setSpacing(8);
  historyColumn->addWidget(new Divider(m_history));
  historyColumn->addWidget(shiftHeading(QStringLiteral("Shift history")));
  m_historyLayout = stackLayout(8);
  historyColumn->addLayout(m_historyLayout);
  column->addWidget(m_history);

  auto* card = new SectionCard(
      body, {.title = QStringLiteral("Shift workspace"),
             .subtitle = QStringLiteral("Open shifts, record drawer movements, reconcile cash, and "
                                        "review recent shift history."),
             .trailing = actions,
             .padding = 16});
  card->setObjectName(QString::fromLatin1(kCardKey));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);

  connect(m_start, &QPushButton::clicked, this,
          [this] { run([this] { return showOpenShiftDialog(); }, QStringLiteral("Open shift")); });
  connect(m_addMovement, &QPushButton::clicked, this, [this] {
    run([this] { return showCashMovementDialog(); }, QStringLiteral("Drawer movement"));
  });
  // Copies the shift and its expected cash at the moment of the click. A controller change while
  // the dialog is open makes refresh() overwrite both members, and the dialog should go on with
  // the figures it was opened with.
  connect(m_end, &QPushButton::clicked, this, [this] {
    if (!m_shift) return;
    const SessionRecord shift = *m_shift;
    const double expected = m_expectedCash;
    run([this, shift, expected] { return showCloseShiftDialog(shift, expected); },
        QStringLiteral("Close shift"));
  });
  connect(m_copyShiftReport, &QPushButton::clicked, this, &ShiftManagementCard::copyShiftCsv);
  connect(m_copyReport, &QPushButton::clicked, this, &ShiftManagementCard::copyShiftCsv);
  connect(&controller, &VelmorantController::changed, this, &ShiftManagementCard::refresh);
  // Must come last: it writes to the info lines, layouts and buttons created above, and gives the
  // card its first content without waiting for a change.
  refresh();
}

// The check is made here and not in the show methods, so a button that opens a dialog has to come
// through run(). m_dialog is a QPointer and turns null by itself once the dialog is deleted, which
// is why nothing resets it.
void ShiftManagementCard::run(std::function<QCoro::Task<>()> action, const QString& context) {
  // One dialog at a time.
  if (m_dialog) return;
  startGuardedAction(this, std::move(action), context);
}

// Safe to repeat: it derives the whole display from the controller's present state and carries
// nothing over from the previous call except the lines kept by id.
void ShiftManagementCard::refresh() {
  const VelmorantController& controller = m_controller;
  m_shift = controller.activeSession();
  const std::vector<SessionRecord> sessions = controller.sessions();
  const bool mayManage = controller.hasPermission(StaffPermission::shiftManagement);
  const bool busy = controller.busy();
  const QString currency = controller.storeProfile().currencyCode;
  // Kept as a member because the "End shift" handler passes it to the dialog. Without a shift it
  // is 0, which the badge below still shows, in a neutral tone.
  m_expectedCash = m_shift ? controller.expectedCashForSession(*m_shift) : 0.0;

  // Start needs no active shift and End needs one, so the two are not enabled together. Both also
  // wait until the controller is no longer busy.
  m_start->setEnabled(mayManage && !busy && !m_shift);
  m_end->setEnabled(mayManage && !busy && m_shift.has_value());
  // No test for a shift is needed: the button stands in the current-shift section, which is hidden
  // without one.
  m_addMovement->setEnabled(mayManage && !busy);

  replaceStatusBadges(
      m_badgeRow,
      {m_shift ? ShownBadge{QStringLiteral("Active shift"), StatusTone::success,
                            QStringLiteral("check")}
               : ShownBadge{QStringLiteral("No active shift"), StatusTone::neutral,
                            QStringLiteral("pause")},
       {QStringLiteral("Expected ") + moneyAmountText(m_expectedCash, currency),
        m_shift ? StatusTone::info : StatusTone::neutral, QStringLiteral("payments")},
       {QString::number(sessions.size()) + QStringLiteral(" shifts"), StatusTone::info,
        QStringLiteral("history")},
       mayManage ? ShownBadge{QStringLiteral("Can manage shifts"), StatusTone::success,
                              QStringLiteral("verified_user")}
                 : ShownBadge{QStringLiteral("Restricted"), StatusTone::warning,
                              QStringLiteral("lock")}});

  m_noShift->setVisible(!m_shift);
  m_current->setVisible(m_shift.has_value());
  // Stays empty without a shift. The code below then runs with no ids, which clears the lines of
  // the last shift and hides their heading.
  std::vector<CashMovement> recent;
  if (m_shift) {
    const std::optional<UserAccount>& user = controller.currentUser();
    // The signed-in user's display name is preferred; the label made from the shift's operator id
    // stands in when no user is signed in.
    m_infoLines[0]->setValue(user ? user->displayName : friendlyOperatorLabel(m_shift->operatorId));
    m_infoLines[1]->setValue(dateTimeText(m_shift->openedAt.toQDateTime().toLocalTime()));
    m_infoLines[2]->setValue(moneyAmountText(m_shift->openingFloat, currency));
    m_infoLines[3]->setValue(
        moneyAmountText(controller.cashMovementTotalForSession(m_shift->id), currency));
    recent = controller.cashMovementsForSession(m_shift->id);
    // Keeps the first three in the order the controller returns them, so that order decides which
    // movements count as recent. The test also keeps resize() from padding a shorter list with
    // empty movements.
    if (recent.size() > kRecentMovementLimit) recent.resize(kRecentMovementLimit);
  }
  std::vector<QString> movementIds;
  for (const CashMovement& movement : recent) movementIds.push_back(movement.id);
  // Lines whose id is still wanted are reused instead of being built anew. The loop after it
  // relies on m_movementOrder holding one line per id in the order of movementIds, so that line i
  // belongs to recent[i].
  keepRowsById(m_movementLines, m_movementOrder, movementIds, m_movementsLayout,
                [this](const QString& id) { return new ShiftMovementLine(id, m_current); });
  for (std::size_t i = 0; i < recent.size(); ++i) {
    m_movementOrder[i]->setMovement(
        recent[i], moneyAmountText(signedCashMovementAmount(recent[i]), currency));
  }
  m_movementsHeading->setVisible(!recent.empty());

  // The minimum keeps the end of the range inside the list: 3 shifts give 3 lines, 12 give 5. The
  // "shifts" badge above counts the full list, not this cut.
  std::vector<SessionRecord> history(
      sessions.begin(),
      sessions.begin() + static_cast<std::ptrdiff_t>(
                             std::min<std::size_t>(sessions.size(), kHistoryLimit)));
  std::vector<QString> historyIds;
  for (const SessionRecord& session : history) historyIds.push_back(session.id);
  keepRowsById(m_historyLines, m_historyOrder, historyIds, m_historyLayout,
                [this](const QString& id) { return new ShiftHistoryLine(id, m_history); });
  for (std::size_t i = 0; i < history.size(); ++i) {
    const SessionRecord& session = history[i];
    // A closed shift shows the expected cash stored with it; an open one has it worked out by the
    // controller now, so it follows new movements.
    m_historyOrder[i]->setSession(session, session.closedAt
                                               ? session.expectedCash
                                               : controller.expectedCashForSession(session));
    // Set on each pass because a reused line can change place: the line that was first needs a
    // divider once a newer shift stands above it.
    m_historyOrder[i]->setDividerShown(i > 0);
  }
  m_history->setVisible(!sessions.empty());
}

QList<StatusBadge*> ShiftManagementCard::badges() const { return statusBadgesIn(m_badgeRow); }

// Compares the label exactly, letter case included, and returns null when no line has it.
ShiftInfoLine* ShiftManagementCard::infoLine(const QString& label) const {
  for (ShiftInfoLine* line : m_infoLines) {
    if (line->label() == label) return line;
  }
  return nullptr;
}

std::vector<ShiftMovementLine*> ShiftManagementCard::movementLines() const {
  return m_movementOrder;
}

std::vector<ShiftHistoryLine*> ShiftManagementCard::historyLines() const { return m_historyOrder; }

// The text is read from the controller at this point, so call it straight after the operation,
// before another one replaces the status message. Without a message bar for this card nothing is
// shown.
void ShiftManagementCard::showOutcome(bool succeeded) {
  if (MessageBar* bar = MessageBar::of(this)) {
    bar->show(m_controller.statusMessage(), MessageBar::kDefaultDurationMs,
              succeeded ? StatusTone::success : StatusTone::danger);
  }
}

// The card may be destroyed during either wait, so `this` is not used after the first co_await.
// The controller's address is copied to a local for that reason, and the controller itself must
// still exist when the coroutine resumes.
QCoro::Task<> ShiftManagementCard::showOpenShiftDialog() {
  QPointer<ShiftManagementCard> card = this;
  VelmorantController* controller = &m_controller;
  QPointer<OpenShiftDialog> dialog = new OpenShiftDialog(this);
  m_dialog = dialog.data();
  const int result = co_await awaitDialogClosed(dialog);
  // The dialog is a child of the card and is deleted along with it; then there are no values to
  // read and nothing is sent.
  if (!dialog) co_return;
  // Copied before the dialog is released: deleteLater() takes effect once the event loop runs,
  // which can happen during the next wait.
  const OpenShiftDialog::Values values = dialog->values();
  dialog->deleteLater();
  if (result != QDialog::Accepted) co_return;
  const bool opened = co_await controller->openShift(values.openingCash, values.notes);
  // If the card has gone meanwhile, the controller's operation has still run; just the message is
  // left out.
  if (card) card->showOutcome(opened);
}

// Follows the same steps and lifetime rules as showOpenShiftDialog().
QCoro::Task<> ShiftManagementCard::showCashMovementDialog() {
  QPointer<ShiftManagementCard> card = this;
  VelmorantController* controller = &m_controller;
  QPointer<CashMovementDialog> dialog = new CashMovementDialog(this);
  m_dialog = dialog.data();
  const int result = co_await awaitDialogClosed(dialog);
  if (!dialog) co_return;
  const CashMovementDialog::Values values = dialog->values();
  dialog->deleteLater();
  if (result != QDialog::Accepted) co_return;
  // The amount goes on as the dialog gave it. The sign by movement type is applied for display, in
  // refresh(), and not here.
  const bool recorded =
      co_await controller->recordCashMovement(values.type, values.amount, values.reason, values.notes);
  if (card) card->showOutcome(recorded);
}

// Both parameters are taken by value so that the coroutine keeps its own copies; references to the
// click handler's variables would dangle after the first wait. The shift is used here to fill in
// the notes, the expected cash to fill in the count.
QCoro::Task<> ShiftManagementCard::showCloseShiftDialog(SessionRecord shift, double expectedCash) {
  QPointer<ShiftManagementCard> card = this;
  VelmorantController* controller = &m_controller;
  QPointer<ShiftCloseDialog> dialog = new ShiftCloseDialog(
      expectedCash, controller->storeProfile().currencyCode, shift.notes, this);
  m_dialog = dialog.data();
  const int result = co_await awaitDialogClosed(dialog);
  if (!dialog) co_return;
  const ShiftCloseDialog::Values values = dialog->values();
  dialog->deleteLater();
  if (result != QDialog::Accepted) co_return;
  const bool closed = co_await controller->closeSession(values.countedCash, values.notes);
  if (card) card->showOutcome(closed);
}

// The clipboard is written first and in any case; a hidden card, for instance on a tab not shown,
// merely skips the message.
void ShiftManagementCard::copyShiftCsv() {
  TextClipboard::current().setText(m_controller.buildShiftCsv());
  if (!isVisible()) return;
  if (MessageBar* bar = MessageBar::of(this)) {
    bar->show(QString::fromLatin1(kCopiedMessage), MessageBar::kDefaultDurationMs,
              StatusTone::success);
  }
}

}  // namespace velmorant
