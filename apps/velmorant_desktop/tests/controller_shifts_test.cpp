// Shifts and cash movements on a real shop database: the expected cash of a
// shift, opening and closing with their queued changes and audit events,
// refused input, and the shift CSV.

#include "controller_test_fixture.h"

#include <cmath>
#include <functional>
#include <limits>

namespace velmorant {
namespace {

using testing::ControllerTest;
using testing::forEachCase;
using testing::waitForTask;

// Drives a controller through opening a shift, taking cash, recording movements and closing, then
// reads the result back from the session records, the sync queue, the audit events and the CSV
// text. Sales are put straight into the repository by addSale, so the tests open a shift first to
// have an id for them. shiftExpecting175_5 builds the common starting point for two of the tests.
// Tests move time by advancing the fixture's clock, and those steps decide the order of rows and
// the timestamps expected.
class ControllerShifts : public ControllerTest {
 protected:
  // A sale of the terminal's scope booked into `sessionId`, paid by one payment.
  static void addSale(VelmorantController& controller, const QString& id, const QString& sessionId,
                      PaymentMethod method, double amount,
                      SaleStatus status = SaleStatus::completed,
                      const std::optional<QString>& deviceId = std::nullopt) {
    // The scope has to match the controller's own: a cash sale with another device id is left out
    // of the expected cash, which one test uses through deviceId.
    const SyncContext& scope = controller.syncContext();
    Access::repository(controller)
        .saveSale(Sale{.id = id,
                       .tenantId = scope.tenantId,
                       .storeId = scope.storeId,
                       .branchId = scope.branchId,
                       .deviceId = deviceId.value_or(scope.deviceId),
                       .operatorId = QStringLiteral("user_owner"),
                       .payments = {Payment{.id = id + QStringLiteral("_payment"),
                                            .saleId = id,
                                            .method = method,
                                            .amount = amount}},
                       .subtotalAmount = amount,
                       .totalAmount = amount,
                       .createdAt = Clock::now(),
                       .status = status,
                       .sessionId = sessionId});
  }

  // A signed-in owner with a shift of float 100, cash sales of 50 and 20.5,
  // a card sale of 30, a pay in of 10 and a pay out of 5: 175.5 expected.
  std::unique_ptr<VelmorantController> shiftExpecting175_5(const QString& folder) {
    auto controller = start({}, folder);
    signIn(*controller, UserRole::owner);
    // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this function has
    // to return the controller.
    EXPECT_TRUE(waitForTask(controller->openShift(100)));
    const QString shift = controller->activeSession()->id;
    addSale(*controller, QStringLiteral("sale_1"), shift, PaymentMethod::cash, 50);
    addSale(*controller, QStringLiteral("sale_2"), shift, PaymentMethod::cash, 20.5);
    addSale(*controller, QStringLiteral("sale_3"), shift, PaymentMethod::card, 30);
    clock.advanceSeconds(1);
    EXPECT_TRUE(waitForTask(controller->recordCashMovement(CashMovementType::payIn, 10)));
    clock.advanceSeconds(1);
    EXPECT_TRUE(waitForTask(controller->recordCashMovement(CashMovementType::payOut, 5)));
    return controller;
  }
};

TEST_F(ControllerShifts, ExpectedCashIsTheFloatTheShiftsCashTakingsAndItsSignedMovements) {
  const auto controller = shiftExpecting175_5(QStringLiteral("shop"));
  // A copy taken once. The same copy yields 175.5 and later 148, so the expected cash is worked
  // out from the stored sales and movements at the time of the call, not read from the record.
  const SessionRecord shift = *controller->activeSession();
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Pay out recorded"));
  EXPECT_EQ(controller->expectedCashForSession(shift), 175.5);
  // Signed by type: 10 in and 5 out make 5.
  EXPECT_EQ(controller->cashMovementTotalForSession(shift.id), 5);

  // Cash of another shift, and of this shift's id on another terminal, is not counted.
  addSale(*controller, QStringLiteral("other_shift"), QStringLiteral("session_x"),
          PaymentMethod::cash, 999);
  // The session id alone does not claim a sale for the shift; the device must match as well.
  addSale(*controller, QStringLiteral("other_device"), shift.id, PaymentMethod::cash, 999,
          SaleStatus::completed, QStringLiteral("device_x"));
  EXPECT_EQ(controller->expectedCashForSession(shift), 175.5);

  // The refund of the card sale is paid out in cash in this shift; a drawer
  // correction adds.
  addSale(*controller, QStringLiteral("refund_3"), shift.id, PaymentMethod::cash, -30,
          SaleStatus::refunded);
  clock.advanceSeconds(1);
  ASSERT_TRUE(waitForTask(
      controller->recordCashMovement(CashMovementType::drawerCorrection, 2.5, " Miscount ")));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Drawer correction recorded"));
  // 175.5 - 30 + 2.5 = 148. The refund counts through its negative cash payment, although the sale
  // it reverses was by card and had added nothing to the drawer.
  EXPECT_EQ(controller->expectedCashForSession(shift), 148);

  // Movements come newest first and tasks oldest first, so movements[0] and tasks[2] are both the
  // drawer correction.
  const std::vector<CashMovement> movements = controller->cashMovementsForSession(shift.id);
  ASSERT_EQ(movements.size(), 3u);
  EXPECT_EQ(movements[0].type, CashMovementType::drawerCorrection);
  EXPECT_EQ(movements[0].reason, QStringLiteral("Miscount"));
  EXPECT_EQ(movements[0].operatorId, QStringLiteral("user_owner"));
  EXPECT_EQ(movements[0].branchId, controller->syncContext().branchId);
  EXPECT_EQ(controller->cashMovements().size(), 3u);
  const std::vector<SyncTask> tasks = liveTasks(*controller, "cash_movement");
  ASSERT_EQ(tasks.size(), 3u);
  EXPECT_EQ(tasks[2].entityId(), movements[0].id);
  EXPECT_EQ(tasks[2].operation(), SyncOperation::create);

  const std::vector<AuditEvent> recorded = auditEvents(*controller, "cash_movement.created");
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[1].entityType, QStringLiteral("cashMovement"));
  // The amount stays positive as entered, and the movement's type gives signedAmount its minus. A
  // movement without a reason writes an explicit null.
  EXPECT_EQ(detailsOf(recorded[1]), JsonMap({{"sessionId", shift.id.toStdString()},
                                             {"type", "payOut"},
                                             {"amount", 5.0},
                                             {"signedAmount", -5.0},
                                             {"reason", nullptr}}));
}

TEST_F(ControllerShifts, ClosingRecordsCountedAndExpectedCashAndADifferenceBeyondACent) {
  struct Case {
    double counted;
    double difference;  // exact: not the 0.0049999999999954525 of two doubles
    // Whether a "shift.reconciliation_difference" event is expected as well. Half a cent over is
    // still reported as a difference of 0.005 but raises no event; 0.02 does, and so does -5.5, so
    // the size decides and not the sign.
    bool differenceRecorded;
  };
  int shop = 0;
  forEachCase<Case>(
      {{175.50, 0, false}, {175.505, 0.005, false}, {175.52, 0.02, true}, {170, -5.5, true}},
      [&](const Case& c) {
        SCOPED_TRACE(c.counted);
        // A fresh folder per case, "shop1" to "shop4", because the counts of exactly one closing
        // and one queued task would not hold in a shared database.
        const auto controller = shiftExpecting175_5(QStringLiteral("shop%1").arg(++shop));
        const SessionRecord open = *controller->activeSession();
        clock.advanceSeconds(3600);
        ASSERT_TRUE(waitForTask(controller->closeSession(c.counted, " Till ok ")));
        EXPECT_EQ(controller->statusMessage(), QStringLiteral("Shift closed"));
        EXPECT_FALSE(controller->activeSession().has_value());

        const SessionRecord closed = controller->sessions().front();
        EXPECT_EQ(closed.id, open.id);
        EXPECT_EQ(closed.closedAt, clock.now());
        EXPECT_EQ(closed.closingCash, c.counted);
        EXPECT_EQ(closed.expectedCash, 175.5);
        EXPECT_EQ(closed.notes, QStringLiteral("Till ok"));

        const std::vector<AuditEvent> closings = auditEvents(*controller, "shift.closed");
        ASSERT_EQ(closings.size(), 1u);
        // The difference is counted minus expected: 170 - 175.5 = -5.5, negative for a short
        // drawer.
        EXPECT_EQ(detailsOf(closings[0]), JsonMap({{"closingCash", c.counted},
                                                   {"expectedCash", 175.5},
                                                   {"difference", c.difference},
                                                   {"notes", "Till ok"}}));
        EXPECT_EQ(auditEvents(*controller, "shift.reconciliation_difference").size(),
                  c.differenceRecorded ? 1u : 0u);

        // The close replaced the shift's queued create: one change, closed.
        const std::vector<SyncTask> tasks = liveTasks(*controller, "session");
        ASSERT_EQ(tasks.size(), 1u);
        // Still a create, since the closed shift took the place of the one queued at opening; an
        // update here would refer to a shift whose create was dropped.
        EXPECT_EQ(tasks[0].operation(), SyncOperation::create);
        EXPECT_EQ(json::decode(tasks[0].payloadJson())["closedAt"],
                  clock.now().toIsoString().toStdString());
        const std::vector<AuditEvent> superseded =
            auditEvents(*controller, "sync_queue.superseded");
        ASSERT_EQ(superseded.size(), 1u);
        EXPECT_EQ(superseded[0].entityId, open.id);
      });
}

// The float, cash sales, a refund and movements come to exactly 253.17,
// though added up as doubles they end a hair above it. Counting 253.17 is
// no difference: "0.00" in both shift CSVs, never "-0.00", also for a shift
// an earlier version closed with that hair in its expected cash.
TEST_F(ControllerShifts, ACountEqualToTheExpectedCashIsNoDifferenceInEitherShiftCsv) {
  const auto controller = start();
  signIn(*controller, UserRole::owner);
  ASSERT_TRUE(waitForTask(controller->openShift(200)));
  const QString shift = controller->activeSession()->id;
  // In this order (or the reverse) the doubles add up to 253.17000000000002.
  addSale(*controller, QStringLiteral("sale_1"), shift, PaymentMethod::cash, 45.3);
  // The second between rows fixes their order, and the order decides whether the doubles drift:
  // 200 + 45.3 + 12.2 - 10.1 + 20 - 14.23 is 253.17 on paper.
  clock.advanceSeconds(1);
  addSale(*controller, QStringLiteral("sale_2"), shift, PaymentMethod::cash, 12.2);
  clock.advanceSeconds(1);
  addSale(*controller, QStringLiteral("refund_1"), shift, PaymentMethod::cash, -10.1,
          SaleStatus::refunded);
  clock.advanceSeconds(1);
  ASSERT_TRUE(waitForTask(controller->recordCashMovement(CashMovementType::payIn, 20)));
  clock.advanceSeconds(1);
  ASSERT_TRUE(waitForTask(controller->recordCashMovement(CashMovementType::expense, 14.23)));
  EXPECT_EQ(controller->expectedCashForSession(*controller->activeSession()), 253.17);
  clock.advanceSeconds(3600);
  ASSERT_TRUE(waitForTask(controller->closeSession(253.17)));

  SessionRecord closed = controller->sessions().front();
  EXPECT_EQ(closed.expectedCash, 253.17);
  EXPECT_EQ(detailsOf(auditEvents(*controller, "shift.closed").at(0)),
            JsonMap({{"closingCash", 253.17},
                     {"expectedCash", 253.17},
                     {"difference", 0.0},
                     {"notes", nullptr}}));
  EXPECT_TRUE(auditEvents(*controller, "shift.reconciliation_difference").empty());

  // Runs for two states of the same shift. A failed ASSERT in here leaves just the lambda, so the
  // test goes on to its next block.
  const auto expectRows = [&] {
    const QStringList staffCsv = controller->buildShiftCsv().split(QLatin1Char('\n'));
    ASSERT_EQ(staffCsv.size(), 2);
    EXPECT_TRUE(staffCsv[1].startsWith(shift + QStringLiteral(",user_owner,")));
    // Opening, expected, counted, difference, movements (20 - 14.23 = 5.77) and, after the last
    // comma, the empty notes.
    EXPECT_TRUE(staffCsv[1].endsWith(QStringLiteral(",200.00,253.17,253.17,0.00,5.77,")))
        << staffCsv[1].toStdString();
    const QStringList reportCsv = controller->salesReportService()
                                      .buildShiftReportCsv(controller->buildSalesReport())
                                      .split(QLatin1Char('\n'));
    ASSERT_EQ(reportCsv.size(), 2);
    // This report ends in a column the staff CSV lacks: 47.40, the cash sales less the refund
    // (45.3 + 12.2 - 10.1).
    EXPECT_TRUE(reportCsv[1].endsWith(
        QStringLiteral("\"200.00\",\"253.17\",\"253.17\",\"0.00\",\"5.77\",\"47.40\"")))
        << reportCsv[1].toStdString();
  };
  {
    SCOPED_TRACE("closed now");
    expectRows();
  }
  {
    SCOPED_TRACE("closed with the double sum");
    // Counted minus this value is about -0.00000000000003, which two-decimal formatting alone
    // would print as "-0.00".
    closed.expectedCash = 253.17000000000002;
    Access::repository(*controller).saveSession(closed);
    expectRows();
  }
}

TEST_F(ControllerShifts, OpeningAgainChangesOnlyTheFloatAndGivenNotesOfTheOpenShift) {
  const auto controller = start();
  signIn(*controller, UserRole::manager);
  // A negative float is stored as 0 and blank notes as none; neither refuses the opening.
  ASSERT_TRUE(waitForTask(controller->openShift(-20, "  ")));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Shift opened"));
  const SessionRecord first = *controller->activeSession();
  EXPECT_EQ(first.openingFloat, 0);
  EXPECT_FALSE(first.notes.has_value());

  struct Case {
    double cash;
    std::optional<QString> notes;
    double storedFloat;
    std::optional<QString> storedNotes;
  };
  // The cases build on one another and must run in this order: absent or blank notes keep "Morning
  // float" from the first case until "Recount" replaces it, while the float is replaced each time,
  // with -5 stored as 0.
  forEachCase<Case>({{150, "Morning float", 150, "Morning float"},
                     {80, std::nullopt, 80, "Morning float"},
                     {90, " ", 90, "Morning float"},
                     {-5, "Recount", 0, "Recount"}},
                    [&](const Case& c) {
                      clock.advanceSeconds(60);
                      ASSERT_TRUE(waitForTask(controller->openShift(c.cash, c.notes)));
                      EXPECT_EQ(controller->statusMessage(),
                                QStringLiteral("Shift opening cash updated"));
                      const SessionRecord stored = controller->sessions().front();
                      EXPECT_EQ(stored.id, first.id);
                      // Sixty seconds have passed since the last call, so a newly created shift
                      // would show a later time here.
                      EXPECT_EQ(stored.openedAt, first.openedAt);
                      EXPECT_EQ(stored.openingFloat, c.storedFloat);
                      EXPECT_EQ(stored.notes, c.storedNotes);
                      EXPECT_EQ(controller->activeSession(), stored);
                    });
  EXPECT_EQ(controller->sessions().size(), 1u);
  EXPECT_EQ(liveTasks(*controller, "session").size(), 1u);
  const std::vector<AuditEvent> opened = auditEvents(*controller, "shift.opened");
  // One opening and four updates, oldest first. The opening has no mode, and its cash is the
  // stored 0, not the -20 passed in.
  ASSERT_EQ(opened.size(), 5u);
  EXPECT_EQ(detailsOf(opened[0]), JsonMap({{"openingCash", 0.0}, {"operatorId", "user_manager"}}));
  EXPECT_EQ(detailsOf(opened[1]), JsonMap({{"openingCash", 150.0},
                                           {"operatorId", "user_manager"},
                                           {"mode", "updated_open_shift"}}));
}

TEST_F(ControllerShifts, AShiftOpensWithTheSignInOrTheFirstCloseOrMovement) {
  const auto controller = start(demoWithSampleData());
  ASSERT_TRUE(controller->authenticateByPin(QStringLiteral("3579")));  // the manager
  // The PIN sign-in has opened this shift by itself. The fixture's signIn does not:
  // RefusedShiftInputStoresNothing finds no active shift after it.
  const SessionRecord signedIn = *controller->activeSession();

  // Closed right away, with no sales: the float alone was expected.
  ASSERT_TRUE(waitForTask(controller->closeSession(12.5)));
  const SessionRecord closed = controller->sessions().front();
  EXPECT_EQ(closed.id, signedIn.id);
  EXPECT_EQ(closed.expectedCash, 0);
  // The float here is 0, so counting 12.5 is a difference of 12.5. Unlike "shift.closed", this
  // event has no notes key when none were given.
  EXPECT_EQ(detailsOf(auditEvents(*controller, "shift.reconciliation_difference").at(0)),
            JsonMap({{"closingCash", 12.5}, {"expectedCash", 0.0}, {"difference", 12.5}}));

  // A movement without an open shift opens one first.
  clock.advanceSeconds(60);
  ASSERT_TRUE(waitForTask(controller->recordCashMovement(CashMovementType::payIn, 40)));
  ASSERT_TRUE(controller->activeSession().has_value());
  EXPECT_NE(controller->activeSession()->id, signedIn.id);
  EXPECT_EQ(controller->activeSession()->openedAt, clock.now());

  // So does a close: the new shift is opened and closed at once.
  ASSERT_TRUE(waitForTask(controller->closeSession(40)));
  clock.advanceSeconds(60);
  ASSERT_TRUE(waitForTask(controller->closeSession(0)));
  const std::vector<SessionRecord> shifts = controller->sessions();
  ASSERT_EQ(shifts.size(), 3u);
  for (const SessionRecord& shift : shifts) EXPECT_TRUE(shift.closedAt.has_value());
  EXPECT_EQ(shifts[0].openedAt, shifts[0].closedAt);
  EXPECT_EQ(auditEvents(*controller, "shift.opened").size(), 3u);
}

TEST_F(ControllerShifts, RefusedShiftInputStoresNothing) {
  const auto controller = start();
  using Operation = std::function<QCoro::Task<bool>(VelmorantController&)>;
  struct Case {
    UserRole role;
    Operation operation;
    QString failure;
  };
  // Not-a-number fails every greater-than comparison, so as a movement amount it is turned down as
  // not above zero, whereas infinity is above zero and is refused for not being a number. As
  // opening cash, not-a-number gets the "must be a number" text.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const auto movement = [](CashMovementType type, double amount) -> Operation {
    // Copies type and amount, because the returned function runs after the call to movement has
    // ended.
    return [=](VelmorantController& c) { return c.recordCashMovement(type, amount); };
  };
  forEachCase<Case>(
      {
          {UserRole::owner, [&](auto& c) { return c.openShift(nan); },
           "Shift open failed: Opening cash must be a number"},
          {UserRole::owner, [](auto& c) { return c.closeSession(-0.01); },
           "Shift close failed: Closing cash cannot be negative"},
          {UserRole::owner, [&](auto& c) { return c.closeSession(infinity); },
           "Shift close failed: Closing cash must be a number"},
          {UserRole::owner, movement(CashMovementType::payIn, 0),
           "Cash movement failed: Cash movement amount must be greater than zero"},
          {UserRole::owner, movement(CashMovementType::drawerCorrection, -3),
           "Cash movement failed: Cash movement amount must be greater than zero"},
          {UserRole::owner, movement(CashMovementType::payOut, nan),
           "Cash movement failed: Cash movement amount must be greater than zero"},
          {UserRole::owner, movement(CashMovementType::payIn, infinity),
           "Cash movement failed: Cash movement amount must be a number"},
          {UserRole::cashier, [](auto& c) { return c.openShift(10); },
           "Shift open failed: Open shift requires Shift management permission"},
          {UserRole::cashier, [](auto& c) { return c.closeSession(10); },
           "Shift close failed: Close shift requires Shift management permission"},
          {UserRole::cashier, movement(CashMovementType::payIn, 10),
           "Cash movement failed: Cash movement requires Shift management "
           "permission"},
      },
      [&](const Case& c) {
        signIn(*controller, c.role);
        const auto rowsBefore = rowCounts(*controller);
        EXPECT_FALSE(waitForTask(c.operation(*controller)));
        EXPECT_EQ(controller->statusMessage(), c.failure);
        auto rowsAfter = rowCounts(*controller);
        // Bad input leaves no row at all, but a missing permission adds one audit row, which is
        // taken off before comparing.
        if (c.role == UserRole::cashier) rowsAfter["audit_events"] -= 1;  // the refusal
        EXPECT_EQ(rowsAfter, rowsBefore);
        // Closing and recording a movement open a shift when there is none, so the input has to be
        // checked before that happens.
        EXPECT_FALSE(controller->activeSession().has_value());
      });
}

TEST_F(ControllerShifts, TheShiftCsvListsShiftsNewestFirstWithOpenShiftsCountedNow) {
  const auto controller = start();
  signIn(*controller, UserRole::owner);
  // The comma and the quotes force the note into quotes in the CSV, with each inner quote doubled.
  ASSERT_TRUE(waitForTask(controller->openShift(100, "Morning, \"big\" float")));
  const QString morning = controller->activeSession()->id;
  addSale(*controller, QStringLiteral("sale_1"), morning, PaymentMethod::cash, 50);
  ASSERT_TRUE(waitForTask(controller->recordCashMovement(CashMovementType::payOut, 5)));
  clock.advanceSeconds(3600);
  ASSERT_TRUE(waitForTask(controller->closeSession(150)));

  clock.advanceSeconds(60);
  // The newline stays inside the quoted note, so this row spans two lines and the text is compared
  // whole, not split by line.
  ASSERT_TRUE(waitForTask(controller->openShift(20, "Till 2\nback room")));
  const QString evening = controller->activeSession()->id;
  // This shift stays open, so its row leaves closedAt, countedCash and difference empty while
  // expectedCash is computed as the CSV is built.
  ASSERT_TRUE(waitForTask(controller->recordCashMovement(CashMovementType::payIn, 7.5)));
  // An amount this large is often printed with an exponent; the CSV must write out the digits. The
  // float of 20 and the pay in of 7.50 vanish in the sum, since doubles of this size are 131072
  // apart.
  addSale(*controller, QStringLiteral("sale_2"), evening, PaymentMethod::cash, 1e21);

  EXPECT_EQ(controller->buildShiftCsv(),
            QStringLiteral("shiftId,operatorId,openedAt,closedAt,openingCash,expectedCash,"
                           "countedCash,difference,cashMovements,notes\n") +
                evening +
                QStringLiteral(",user_owner,2026-03-02T10:16:00.000Z,,20.00,"
                               "1000000000000000000000.00,,,7.50,"
                               "\"Till 2\nback room\"\n") +
                morning +
                QStringLiteral(",user_owner,2026-03-02T09:15:00.000Z,2026-03-02T10:15:00.000Z,"
                               "100.00,145.00,150.00,5.00,-5.00,\"Morning, \"\"big\"\" float\""));
}

TEST_F(ControllerShifts, TheShiftCsvGuardsANoteThatWouldRunAsAFormula) {
  const auto controller = start();
  signIn(*controller, UserRole::owner);
  // Spreadsheets take a cell that starts with "=" as a formula.
  ASSERT_TRUE(waitForTask(controller->openShift(100, "=1+1")));
  const QString shift = controller->activeSession()->id;
  // Makes the movement total -5.00, whose minus could also be taken for the start of a formula;
  // the expected cash is 100 - 5 = 95.
  ASSERT_TRUE(waitForTask(controller->recordCashMovement(CashMovementType::payOut, 5)));

  // The note gets a leading "'"; the negative movement total stays a number.
  EXPECT_EQ(controller->buildShiftCsv(),
            QStringLiteral("shiftId,operatorId,openedAt,closedAt,openingCash,expectedCash,"
                           "countedCash,difference,cashMovements,notes\n") +
                shift +
                QStringLiteral(",user_owner,2026-03-02T09:15:00.000Z,,100.00,95.00,,,-5.00,'=1+1"));
}

}  // namespace
}  // namespace velmorant
