// Shifts (cash sessions) and cash movements. A shift belongs to one operator
// on this terminal; it is opened by the first of a sign-in, an explicit open,
// a cash movement, a checkout, a refund or a close, and stays open across
// sign-outs and restarts until it is closed. Its expected cash is the float,
// the cash taken by its sales (a refund is paid out of the refunding
// operator's shift) and its signed movements.

#include "common/csv_text.h"
#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/number_text.h"
#include "core_domain/sales/sale.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "core_domain/text_utils.h"
#include "data_local/gold/gold_exact_amount.h"
#include "data_local/retail/scoped_mutation_batch_options.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"
#include "reports/sales_report_service.h"

#include <QStringList>

#include <cmath>
#include <vector>

namespace velmorant {

namespace {

// The same text goes into new shift ids, the sync mutation and the audit events, so changing it
// alters all three for records written from then on.
const QString kSessionEntityType = QStringLiteral("session");

// Counted and expected cash closer than this are taken as equal.
constexpr double kReconciliationTolerance = 0.009;

// Positive for money put into the drawer, negative for money taken out.
double signedAmount(const CashMovement& movement) {
  // The stored sign is dropped and the type alone sets the direction: 20 counts as +20 for a
  // pay-in or a drawer correction and as -20 for a pay-out or an expense.
  const double amount = std::abs(movement.amount);
  switch (movement.type) {
    case CashMovementType::payIn:
    case CashMovementType::drawerCorrection:
      return amount;
    case CashMovementType::payOut:
    case CashMovementType::expense:
      break;
  }
  // Pay-outs and expenses break out of the switch to here. With no default case, a compiler that
  // checks enum switches can point out a newly added type, which would otherwise count as money
  // taken out.
  return -amount;
}

QString displayName(CashMovementType type) {
  switch (type) {
    case CashMovementType::payIn:
      return QStringLiteral("Pay in");
    case CashMovementType::payOut:
      return QStringLiteral("Pay out");
    case CashMovementType::expense:
      return QStringLiteral("Expense");
    case CashMovementType::drawerCorrection:
      break;
  }
  return QStringLiteral("Drawer correction");
}

}  // namespace

// ---- Opening, ensuring and closing

void VelmorantController::commitSessionChange(
    const SessionRecord& session, SyncOperation operation,
    const std::vector<std::pair<QString, JsonMap>>& auditEvents) {
  // The sync task carries the whole session map, not just the changed fields. It goes to the
  // repository in one batch with the session row, the superseded task records and the audit
  // events, so callers make a single call for each shift change.
  const PreparedMutableSyncMutation mutation =
      prepareOperatorMutation(session.id, kSessionEntityType, operation, session.toMap());
  std::vector<AuditEvent> events;
  for (const auto& [eventType, details] : auditEvents) {
    // Events keep the order the caller gave, and each one is tied to this shift's id.
    events.push_back(buildAuditEvent(details, session.id, kSessionEntityType, eventType));
  }
  m_state->repository->commitScopedMutationBatchOrJoin(
      {mutation.task}, {.sessionsToUpsert = {session},
                        .resolvedSyncTaskRecords = mutation.supersededRecords,
                        .auditEvents = withSupersededAudit(std::move(events), session.id,
                                                           kSessionEntityType, mutation)});
}

// Needs a signed-in operator, because currentUser is dereferenced unchecked; both callers test it
// first. They also look for an open shift beforehand, as nothing here stops a second one from
// being opened. The float is stored as given, so any clamping is up to the caller.
SessionRecord VelmorantController::openSession(double openingFloat,
                                               const std::optional<QString>& notes,
                                               JsonMap details) {
  const UserAccount& operatorAccount = *m_state->currentUser;
  const SyncContext& context = m_state->syncContext;
  // Read once, so that the time given to the id factory and openedAt are the same instant.
  const UtcDateTime now = Clock::now();
  const SessionRecord session{
      .id = ScopedIdFactory::create(kSessionEntityType, {operatorAccount.id},
                                    {.tenantId = context.tenantId,
                                     .storeId = context.storeId,
                                     .deviceId = context.deviceId,
                                     .now = now}),
      .operatorId = operatorAccount.id,
      .tenantId = context.tenantId,
      .storeId = context.storeId,
      .branchId = context.branchId,
      .deviceId = context.deviceId,
      .openedAt = now,
      .openingFloat = openingFloat,
      .notes = notes,
  };
  // Added here so that the audit event names the operator whichever caller opened the shift. The
  // map is a by-value copy, so the caller's own is untouched.
  details["operatorId"] = operatorAccount.id.toStdString();
  commitSessionChange(session, SyncOperation::create, {{QStringLiteral("shift.opened"), details}});
  // Set only after the commit returns. If the commit throws, memory does not hold a shift that was
  // never stored; openShift and closeSession keep the same order.
  m_state->activeSession = session;
  return session;
}

// Tries the shift in memory, then the one stored for this operator on this terminal, and only then
// opens a new one. Repeated calls therefore give the same shift until it is closed. The result is
// a copy, which stays usable after activeSession is reset.
SessionRecord VelmorantController::ensureSession() {
  if (!m_state->currentUser) throw StateError(QStringLiteral("No authenticated operator"));
  if (!m_state->activeSession) {
    const SyncContext& context = m_state->syncContext;
    // The operator's id is part of the lookup, so a shift left open by someone else on the same
    // terminal is not picked up here.
    m_state->activeSession =
        m_state->repository->getCurrentSession({.tenantId = context.tenantId,
                                                .storeId = context.storeId,
                                                .deviceId = context.deviceId,
                                                .operatorId = m_state->currentUser->id});
  }
  if (m_state->activeSession) return *m_state->activeSession;
  // A shift opened this way starts with a float of 0 and no notes. The real float can follow
  // through openShift: a checkout opens the shift at 0, openShift(100) then sets 100 on that same
  // shift.
  return openSession(0, std::nullopt, JsonMap::object());
}

// Sets the float of the open shift, or opens a shift when none is in memory. The body never
// awaits, so it does not suspend between testing activeSession and replacing it.
QCoro::Task<bool> VelmorantController::openShift(double openingCash, std::optional<QString> notes) {
  BusyOperationBody body = [this, openingCash, notes]() -> QCoro::Task<QString> {
    requirePermission(StaffPermission::shiftManagement, QStringLiteral("Open shift"));
    if (!m_state->currentUser) throw StateError(QStringLiteral("No authenticated operator"));
    // Has to come before the clamp below: NaN < 0 is false, so NaN would pass through it unchanged
    // and spoil every later expected-cash sum.
    if (!std::isfinite(openingCash)) {
      throw StateError(QStringLiteral("Opening cash must be a number"));
    }
    // A negative float is taken as 0, so -5 opens with 0, whereas closeSession refuses a negative
    // count outright.
    const double opening = openingCash < 0 ? 0 : openingCash;
    const std::optional<QString> givenNotes = trimmedOrAbsent(notes);

    if (m_state->activeSession) {
      // The open shift keeps its id and opening time.
      const SessionRecord updated =
          m_state->activeSession->copyWith({.openingFloat = opening, .notes = givenNotes});
      // The event type is the same as for a new shift. Only the mode entry tells a corrected float
      // from a real opening, so anything counting openings has to look at it.
      commitSessionChange(updated, SyncOperation::update,
                          {{QStringLiteral("shift.opened"),
                            detailsOf({{"openingCash", opening},
                                       {"operatorId", json::text(updated.operatorId)},
                                       {"mode", "updated_open_shift"}})}});
      m_state->activeSession = updated;
      co_return QStringLiteral("Shift opening cash updated");
    }

    openSession(opening, givenNotes, detailsOf({{"openingCash", opening}}));
    co_return QStringLiteral("Shift opened");
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Shift open"), std::move(body));
  // Every outcome other than succeeded comes back as false, so the caller cannot tell from the
  // result why the operation did not go through.
  co_return outcome == BusyOperationOutcome::succeeded;
}

// Works out the expected cash, stores it with the counted cash and clears the active shift. With
// no open shift, ensureSession opens one with a float of 0 and it is closed straight away, leaving
// both an opening and a closing on record.
QCoro::Task<bool> VelmorantController::closeSession(double closingCash,
                                                    std::optional<QString> notes) {
  BusyOperationBody body = [this, closingCash, notes]() -> QCoro::Task<QString> {
    requirePermission(StaffPermission::shiftManagement, QStringLiteral("Close shift"));
    // Checked before the shift is ensured, so a refused close stores nothing.
    if (!std::isfinite(closingCash)) {
      throw StateError(QStringLiteral("Closing cash must be a number"));
    }
    if (closingCash < 0) throw StateError(QStringLiteral("Closing cash cannot be negative"));
    const SessionRecord session = ensureSession();
    // Frozen into the closed record. Later reads of a closed shift, such as buildShiftCsv, use
    // this stored figure and do not add it up again.
    const double expected = expectedCashForSession(session);
    const SessionRecord closed = session.copyWith({.closedAt = Clock::now(),
                                                   .closingCash = closingCash,
                                                   .expectedCash = expected,
                                                   .notes = trimmedOrAbsent(notes)});
    // Taken from the closed record by the same helper the CSV export uses, so the audit and the
    // export show the same difference.
    const double difference = shiftCashDifference(closed);
    std::vector<std::pair<QString, JsonMap>> events{
        {QStringLiteral("shift.closed"), detailsOf({{"closingCash", closingCash},
                                                    {"expectedCash", expected},
                                                    {"difference", difference},
                                                    {"notes", json::text(closed.notes)}})}};
    // The limit lies just under one cent: 253.16 counted against 253.17 expected is reported,
    // while a rounding remainder of a millionth is not. The sign does not matter, so cash over and
    // cash short are both reported.
    if (std::abs(difference) > kReconciliationTolerance) {
      events.emplace_back(QStringLiteral("shift.reconciliation_difference"),
                          detailsOf({{"closingCash", closingCash},
                                     {"expectedCash", expected},
                                     {"difference", difference}}));
    }
    commitSessionChange(closed, SyncOperation::update, events);
    // The next call that needs a shift finds none in memory and asks the repository again before
    // opening a new one.
    m_state->activeSession.reset();
    co_return QStringLiteral("Shift closed");
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Shift close"), std::move(body));
  co_return outcome == BusyOperationOutcome::succeeded;
}

// ---- Cash movements

QCoro::Task<bool> VelmorantController::recordCashMovement(CashMovementType type, double amount,
                                                          std::optional<QString> reason,
                                                          std::optional<QString> notes) {
  BusyOperationBody body = [this, type, amount, reason, notes]() -> QCoro::Task<QString> {
    requirePermission(StaffPermission::shiftManagement, QStringLiteral("Cash movement"));
    // Checked before the shift is ensured, so a refused movement stores nothing.
    if (!(amount > 0)) {
      throw StateError(QStringLiteral("Cash movement amount must be greater than zero"));
    }
    if (std::isinf(amount)) {
      throw StateError(QStringLiteral("Cash movement amount must be a number"));
    }
    // Throws when nobody is signed in, which is what allows currentUser to be dereferenced on the
    // next line.
    const SessionRecord session = ensureSession();
    const UserAccount& operatorAccount = *m_state->currentUser;
    const SyncContext& context = m_state->syncContext;
    const UtcDateTime now = Clock::now();
    // The amount is kept positive whatever the type; signedAmount applies the direction whenever
    // movements are totalled.
    const CashMovement movement{
        .id = ScopedIdFactory::create(QStringLiteral("cash_move"),
                                      {session.id, cashMovementTypeName(type)},
                                      {.tenantId = context.tenantId,
                                       .storeId = context.storeId,
                                       .deviceId = context.deviceId,
                                       .now = now}),
        .sessionId = session.id,
        .operatorId = operatorAccount.id,
        .tenantId = context.tenantId,
        .storeId = context.storeId,
        .branchId = context.branchId,
        .deviceId = context.deviceId,
        .type = type,
        .amount = amount,
        .occurredAt = now,
        .reason = trimmedOrAbsent(reason),
        .notes = trimmedOrAbsent(notes),
    };
    const SyncTask task = m_state->syncCoordinator->preparePendingTask(
        movement.id, QStringLiteral("cash_movement"), SyncOperation::create, movement.toMap());
    // The movement, its sync task and its audit event are written inside one transaction, so that
    // a movement is not kept without the task that sends it or the event that records it.
    m_state->repository->runInImmediateTransaction([&] {
      m_state->repository->saveCashMovement(movement);
      m_state->store->enqueue(task);
      // Both figures are kept: an expense of 20 is audited with amount 20 and signedAmount -20.
      recordAuditEvent(detailsOf({{"sessionId", json::text(movement.sessionId)},
                                  {"type", json::text(cashMovementTypeName(type))},
                                  {"amount", amount},
                                  {"signedAmount", signedAmount(movement)},
                                  {"reason", json::text(movement.reason)}}),
                       movement.id, QStringLiteral("cashMovement"),
                       QStringLiteral("cash_movement.created"));
    });
    co_return displayName(type) + QStringLiteral(" recorded");
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Cash movement"), std::move(body));
  co_return outcome == BusyOperationOutcome::succeeded;
}

// ---- Reads

// Both are exact sums of the amounts' decimals (goldExactTotal): a float,
// sales and movements that come to 253.17 expect 253.17, not a hair above.
double VelmorantController::expectedCashForSession(const SessionRecord& session) const {
  // Adds up stored sales and movements on each call, so a shift that is still open gives its
  // figure as of now. A float of 100, cash payments of 50, a card payment of 30 and an expense of
  // 20 come to 130.
  const SyncContext& context = m_state->syncContext;
  std::vector<double> drawer = {session.openingFloat};
  for (const Sale& sale : m_state->repository->listSalesOfSession({.tenantId = context.tenantId,
                          .storeId = context.storeId,
                          .branchId = context.branchId,
                          .deviceId = context.deviceId},
                                                                  session.id)) {
    for (const Payment& payment : sale.payments) {
      // Tested per payment and not per sale, so a sale paid partly in cash adds only its cash
      // part.
      if (payment.method == PaymentMethod::cash) drawer.push_back(payment.amount);
    }
  }
  for (const CashMovement& movement : cashMovementsForSession(session.id)) {
    drawer.push_back(signedAmount(movement));
  }
  return goldExactTotal(drawer);
}

// The net of the movements alone, without float or sales: a pay-in of 50 and an expense of 20 give
// 30.
double VelmorantController::cashMovementTotalForSession(const QString& sessionId) const {
  std::vector<double> amounts;
  for (const CashMovement& movement : cashMovementsForSession(sessionId)) {
    amounts.push_back(signedAmount(movement));
  }
  return goldExactTotal(amounts);
}

// Both totals above read their movements through here, so a change to this filter shifts the
// expected cash and the movement total together.
std::vector<CashMovement> VelmorantController::cashMovementsForSession(
    const QString& sessionId) const {
  const SyncContext& context = m_state->syncContext;
  return m_state->repository->listCashMovements({.sessionId = sessionId,
                                                 .tenantId = context.tenantId,
                                                 .storeId = context.storeId,
                                                 .branchId = context.branchId,
                                                 .deviceId = context.deviceId});
}

// The filter names no operator, so the shifts of everyone who has worked on this terminal are
// listed, open and closed alike.
std::vector<SessionRecord> VelmorantController::sessions() const {
  const SyncContext& context = m_state->syncContext;
  return m_state->repository->listSessions(
      {.tenantId = context.tenantId, .storeId = context.storeId, .deviceId = context.deviceId});
}

// Leaves sessionId unset, so the movements are not narrowed to one shift.
std::vector<CashMovement> VelmorantController::cashMovements() const {
  const SyncContext& context = m_state->syncContext;
  return m_state->repository->listCashMovements({.tenantId = context.tenantId,
                                                 .storeId = context.storeId,
                                                 .branchId = context.branchId,
                                                 .deviceId = context.deviceId});
}

// Gives one row per shift under a header that is present even when there are no shifts, with no
// line break after the last row.
QString VelmorantController::buildShiftCsv() const {
  QStringList lines{
      QStringLiteral("shiftId,operatorId,openedAt,closedAt,openingCash,expectedCash,"
                     "countedCash,difference,cashMovements,notes")};
  // Ids and notes are text a spreadsheet must not run; times and amounts
  // are values ("-5.00" stays a number).
  const auto text = [](const QString& content) {
    return csvCell(content, CsvCellKind::text, CsvQuoting::whenNeeded);
  };
  const auto value = [](const QString& content) {
    return csvCell(content, CsvCellKind::value, CsvQuoting::whenNeeded);
  };
  for (const SessionRecord& session : sessions()) {
    const bool open = !session.closedAt;
    // An open shift has no frozen figure yet, so its expected cash is worked out now; a closed one
    // shows what was stored when it closed.
    const double expected = open ? expectedCashForSession(session) : session.expectedCash;
    // The cells must stay in the order of the header's ten columns. For an open shift the closing
    // time, counted cash and difference are left empty, since a 0 would read as a drawer counted
    // and found empty.
    const QStringList cells{
        text(session.id),
        text(session.operatorId),
        value(session.openedAt.toIsoString()),
        value(open ? QString() : session.closedAt->toIsoString()),
        value(figureText(session.openingFloat)),
        value(figureText(expected)),
        value(open ? QString() : figureText(session.closingCash)),
        value(open ? QString() : figureText(shiftCashDifference(session))),
        value(figureText(cashMovementTotalForSession(session.id))),
        text(session.notes.value_or(QString())),
    };
    lines.append(cells.join(QLatin1Char(',')));
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace velmorant
