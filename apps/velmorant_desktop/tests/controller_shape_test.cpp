// The two shapes of the controller's operations, and disposal.

#include "controller_test_fixture.h"

#include "core_domain/errors.h"
#include "providers/barcode_input_stream.h"

#include <QSignalSpy>

#include <stdexcept>

namespace velmorant {
namespace {

using testing::ControllerTest;
using testing::forEachCase;
using testing::TestGate;
using testing::waitForTask;

// Pins down how the controller's operations end. One kind runs a coroutine body under the busy
// flag: it announces start and end, and turns whatever the body throws into a status message and a
// failed outcome, or false from saveStoreProfile. The other kind, shown by updateLanguageTheme,
// does its work in the call itself and lets its error through to the caller. The tests count the
// changed signals and compare status, stored rows and audit events. The last test covers dispose()
// called twice.
class ControllerShape : public ControllerTest {};

TEST_F(ControllerShape, ABusyGuardedCallWhileBusyChangesAndAnnouncesNothing) {
  const auto controller = start();
  signIn(*controller, UserRole::owner);
  QSignalSpy changes(controller.get(), &VelmorantController::changed);
  TestGate gate;

  // The task starts running at the call, before it is waited for, so the body is already parked at
  // the gate when busy() is checked below. The gate is captured by reference and has to outlive
  // the body.
  QCoro::Task<BusyOperationOutcome> first = Access::runBusyOperation(
      *controller, QStringLiteral("Backup"), [&]() -> QCoro::Task<QString> {
        co_await gate.passage();
        co_return QStringLiteral("Backup completed");
      });
  EXPECT_TRUE(controller->busy());
  EXPECT_EQ(changes.count(), 1);

  // An owner is signed in and the name is valid, so the busy flag alone can refuse this save. It
  // comes back false at once instead of waiting for the gate, which is still shut.
  EXPECT_FALSE(waitForTask(controller->saveStoreProfile({.name = QStringLiteral("Ama Gold")})));
  bool secondBodyRan = false;
  EXPECT_EQ(waitForTask(Access::runBusyOperation(*controller, QStringLiteral("Sync"),
                                                 [&]() -> QCoro::Task<QString> {
                                                   secondBodyRan = true;
                                                   co_return QStringLiteral("Synced");
                                                 })),
            BusyOperationOutcome::refusedWhileBusy);
  EXPECT_FALSE(secondBodyRan);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Ready"));
  EXPECT_EQ(controller->storeProfile().name, QStringLiteral("Dudev Odirev Odidu"));
  EXPECT_TRUE(liveTasks(*controller, QStringLiteral("store")).empty());

  gate.open();
  EXPECT_EQ(waitForTask(std::move(first)), BusyOperationOutcome::succeeded);
  EXPECT_FALSE(controller->busy());
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Backup completed"));
  // One signal for the start and one for the end; the refused calls in between added none.
  EXPECT_EQ(changes.count(), 2);
}

TEST_F(ControllerShape, AFailedBodyEndsWithItsLabelAndTheErrorsDisplayText) {
  struct Case {
    const char* name;
    std::function<void()> failure;
    QString status;
  };
  const auto controller = start();
  // One controller serves the four cases, so a failure that left busy set would make the next case
  // end as refusedWhileBusy.
  forEachCase<Case>(
      {
          {"a rule", [] { throw StateError(QStringLiteral("Drawer is locked.")); },
           "Drawer count failed: Drawer is locked."},
          {"a bad argument",
           [] {
             throw ArgumentError(QStringLiteral("amount"), QStringLiteral("Must be positive"), -5);
           },
           "Drawer count failed: amount: Must be positive: -5"},
          {"any other exception", [] { throw std::runtime_error("disk gone"); },
           "Drawer count failed: disk gone"},
          {"something not an exception", [] { throw 42; }, "Drawer count failed: Unknown error"},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        QSignalSpy changes(controller.get(), &VelmorantController::changed);
        const BusyOperationOutcome outcome = waitForTask(Access::runBusyOperation(
            *controller, QStringLiteral("Drawer count"), [&]() -> QCoro::Task<QString> {
              // The co_return below is not reached, but it makes the lambda a coroutine, so the
              // exception travels through the awaited task and not out of the call that creates
              // it.
              c.failure();
              co_return QStringLiteral("Drawer counted");
            }));
        EXPECT_EQ(outcome, BusyOperationOutcome::failed);
        EXPECT_EQ(controller->statusMessage(), c.status);
        EXPECT_FALSE(controller->busy());
        EXPECT_EQ(changes.count(), 2);
      });
}

TEST_F(ControllerShape, ARefusedStoreProfileSaveStoresNothingAndClearsBusy) {
  struct Case {
    const char* name;
    std::optional<UserRole> role;
    StoreProfileInput input;
    QString status;
    // Expected "access.denied" events: the owner has the permission and fails on the blank name,
    // so 0; the other two fail on the permission, so 1.
    std::size_t deniedEvents;
  };
  forEachCase<Case>(
      {
          {"a blank name",
           UserRole::owner,
           {.name = QStringLiteral("   ")},
           "Store profile save failed: Business name is required.",
           0},
          {"nobody signed in",
           std::nullopt,
           {.name = QStringLiteral("Ama Gold")},
           "Store profile save failed: Store profile update requires Settings "
           "permission",
           1},
          {"a cashier",
           UserRole::cashier,
           {.name = QStringLiteral("Ama Gold")},
           "Store profile save failed: Store profile update requires Settings "
           "permission",
           1},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // A folder per case, "refused1" to "refused3", keeps the exact audit counts below from
        // adding up across cases.
        const auto controller = start({}, QStringLiteral("refused%1").arg(++folder));
        if (c.role) signIn(*controller, *c.role);
        const StoreProfile before = controller->storeProfile();
        QSignalSpy changes(controller.get(), &VelmorantController::changed);

        EXPECT_FALSE(waitForTask(controller->saveStoreProfile(c.input)));
        EXPECT_EQ(controller->statusMessage(), c.status);
        EXPECT_FALSE(controller->busy());
        // This refusal comes from inside the guarded run, so start and end are both announced,
        // unlike a call turned away while busy.
        EXPECT_EQ(changes.count(), 2);
        EXPECT_EQ(controller->storeProfile(), before);
        EXPECT_EQ(Access::repository(*controller).getStoreProfile(), before);
        EXPECT_TRUE(liveTasks(*controller, QStringLiteral("store")).empty());
        EXPECT_TRUE(auditEvents(*controller, QStringLiteral("store.updated")).empty());
        EXPECT_EQ(auditEvents(*controller, QStringLiteral("access.denied")).size(), c.deniedEvents);
      });
}

TEST_F(ControllerShape, APlainOperationsErrorReachesTheCallerAndLeavesTheStatus) {
  const auto controller = start();
  QSignalSpy changes(controller.get(), &VelmorantController::changed);
  EXPECT_THROW(controller->updateLanguageTheme(QStringLiteral("tw"), QStringLiteral("dark")),
               StateError);
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Ready"));
  EXPECT_EQ(changes.count(), 0);

  signIn(*controller, UserRole::admin);
  controller->updateLanguageTheme(QStringLiteral("tw"), QStringLiteral("dark"));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("System settings saved"));
  // The spy has been counting since before signIn, so this single signal also shows that the
  // helper announces nothing itself.
  EXPECT_EQ(changes.count(), 1);
}

TEST_F(ControllerShape, DisposingTwiceClosesTheStreamAndTheDatabaseOnce) {
  const auto controller = start();
  BarcodeInputStream& scanner = controller->barcodeInput();
  QSignalSpy scans(&scanner, &BarcodeInputStream::scanned);
  QSignalSpy closings(&scanner, &BarcodeInputStream::closed);
  QSignalSpy changes(controller.get(), &VelmorantController::changed);

  scanner.push(QStringLiteral("1001001"));
  controller->dispose();
  controller->dispose();
  // Still a valid call after dispose(): the stream object lives on with the controller and drops
  // the scan.
  scanner.push(QStringLiteral("1001002"));

  EXPECT_TRUE(controller->isDisposed());
  EXPECT_TRUE(Access::store(*controller).isDisposed());
  EXPECT_THROW(Access::store(*controller).connection(), StateError);
  EXPECT_EQ(closings.count(), 1);
  ASSERT_EQ(scans.count(), 1);
  EXPECT_EQ(scans.at(0).at(0).toString(), QStringLiteral("1001001"));
  EXPECT_EQ(changes.count(), 0);
}

}  // namespace
}  // namespace velmorant
