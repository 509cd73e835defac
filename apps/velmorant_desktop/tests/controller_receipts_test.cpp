// Receipts through the controller on a real shop database, real archive
// files and real sockets: the receipt text as the shop stands, printing to
// a network printer that keeps every byte, printers that refuse or never
// answer, receipts that only reach the archive, reprints, the printer test,
// the printer settings and the printer preference file.

#include "controller_test_fixture.h"

#include "core_domain/errors.h"
#include "hardware/receipt/esc_pos_receipt.h"
#include "providers/receipt_print_texts.h"
#include "support/faulty_vfs.h"
#include "support/local_zone.h"
#include "support/network_printer_peers.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <chrono>

namespace velmorant {
namespace {

using namespace std::chrono_literals;
using testing::ByteKeepingPrinter;
using testing::ControllerEnvironment;
using testing::ControllerTest;
using testing::forEachCase;
using testing::FullBacklogListener;
using testing::LocalZone;
using testing::releasedPort;
using testing::waitForTask;

// The leading space lets the tests append this straight to "Sale completed: " or "Receipt
// reprinted for " plus the sale id. It marks a receipt that was kept as a file without reaching a
// printer.
const QString kReceiptArchivedNotice =
    QStringLiteral(" Receipt saved to the local archive; no printer was used.");
// The reason recorded as failureReason in the audit and in the receipt event when the connection
// to a printer fails. The cashier reads a different sentence on the status line, so the two texts
// are checked apart.
const QString kPrinterUnavailable =
    QStringLiteral("Printer was unavailable. The sale is saved and the receipt can be reprinted.");
// Shown both when the printer refuses a reprint and when the sale id is unknown.
const QString kReprintFailed = QStringLiteral("Receipt did not print. Check printer and retry.");

// Fixture for the tests below. shop() has to come first: it starts the controller and fills
// `ring`, which sell() then puts in the cart. The static helpers hold no state of their own; they
// read or change the controller they are handed.
class ControllerReceipts : public ControllerTest {
 protected:
  // A signed-in owner with a ring (25.00, 10 in stock) on the shelf, and
  // receipts kept in `receipts` of the test folder.
  std::unique_ptr<VelmorantController> shop(const QString& folder = QStringLiteral("shop"),
                                            ControllerEnvironment variables = {}) {
    // The archive folder is named after the shop folder, "shop" giving "shop-receipts". Starting
    // the same folder again therefore finds the same archive and printer preference file, while
    // cases that use shop1, shop2 and so on keep theirs apart.
    variables.emplace_back(QStringLiteral("VELMORANT_RECEIPTS_DIR"),
                           dir.filePath(folder + QStringLiteral("-receipts")));
    auto controller = start(variables, folder);
    signIn(*controller, UserRole::owner);
    const SyncContext& scope = controller->syncContext();
    // The ring carries the scope of the running controller. It is a member so that a test can
    // change its price or name, upsert it again and have sell() use the changed copy. A later call
    // of shop() puts back the 25.00 ring.
    ring = Product{.id = QStringLiteral("ring"),
                   .sku = QStringLiteral("RING"),
                   .name = QStringLiteral("Gold ring"),
                   .categoryId = QStringLiteral("general"),
                   .tenantId = scope.tenantId,
                   .storeId = scope.storeId,
                   .branchId = scope.branchId,
                   .deviceId = scope.deviceId,
                   .unitPrice = 25,
                   .stockOnHand = 10};
    Access::repository(*controller).upsertProduct(ring);
    return controller;
  }

  // A cash sale of `count` rings; the clock moves on a second first.
  Sale sell(VelmorantController& controller, int count = 1) {
    // Moving the clock first gives each sale a time of its own. A test that needs an exact sale
    // time must set the clock one second earlier.
    clock.advanceSeconds(1);
    for (int i = 0; i < count; ++i) controller.addToCart(ring);
    // The whole checkout is awaited, the printing included, so on return the receipt's outcome is
    // already in the status line, the cue and the audit.
    waitForTask(controller.completeCashSale(PaymentMethod::cash));
    // Without a sale the test fails here with the controller's own status message, and an empty
    // Sale goes back instead of dereferencing nothing. Callers that depend on the sale check its
    // id.
    const std::optional<Sale> sale = controller.latestSale();
    EXPECT_TRUE(sale.has_value()) << controller.statusMessage().toStdString();
    return sale.value_or(Sale{});
  }

  // Prints go to an ESC/POS network printer at 127.0.0.1:`port`.
  static void useNetworkPrinter(VelmorantController& controller, int port, bool archiveFallback,
                                const QString& paperWidth = QStringLiteral("80mm"),
                                bool kick = false) {
    // This writes to the controller's state directly and bypasses updateReceiptPrinterSettings, so
    // it needs no permission and adds no settings audit event that a test would have to discount.
    // The fields not named here keep their values, the code page among them.
    SystemSettings& settings = Access::state(controller).systemSettings;
    settings = settings.copyWith({.receiptPrinterMode = QStringLiteral("escpos_network"),
                                  .receiptPrinterHost = QStringLiteral("127.0.0.1"),
                                  .receiptPrinterPort = port,
                                  .receiptPaperWidth = paperWidth,
                                  .receiptCashDrawerKick = kick,
                                  .receiptArchiveFallback = archiveFallback});
  }

  // The receipt events queued for a sale, in queue order, as their payloads.
  static std::vector<JsonMap> receiptEvents(VelmorantController& controller,
                                            const QString& saleId) {
    std::vector<JsonMap> events;
    // The queue holds the events of every sale in the shop, so each payload is decoded and matched
    // on its saleId. A refund has its own id and is therefore listed apart from its original.
    for (const SyncTask& task : liveTasks(controller, QStringLiteral("receipt_event"))) {
      const JsonMap payload = json::decode(task.payloadJson());
      if (payload["saleId"] == saleId.toStdString()) events.push_back(payload);
    }
    return events;
  }

  // Reduces the events to their kinds in the same order, so that one comparison covers the whole
  // sequence and its length.
  static std::vector<QString> eventTypes(const std::vector<JsonMap>& events) {
    std::vector<QString> types;
    for (const JsonMap& event : events) types.push_back(json::toQString(event["eventType"]));
    return types;
  }

  // The receipt audit events of a sale, "event type (status)".
  static std::vector<QString> receiptAudit(VelmorantController& controller, const QString& saleId) {
    std::vector<QString> audit;
    for (const AuditEvent& event : auditEvents(controller)) {
      // An event counts if it names this sale and its type starts with "receipt." including the
      // dot. Types such as "settings.receiptPrinter.tested" do not match.
      if (event.entityId != saleId || !event.eventType.startsWith(QStringLiteral("receipt."))) {
        continue;
      }
      audit.push_back(event.eventType + QStringLiteral(" (") +
                      json::toQString(detailsOf(event)["status"]) + QStringLiteral(")"));
    }
    return audit;
  }

  // Filled by shop(). Changing it has no effect on the stored product until it is upserted again.
  Product ring;
};

// ---- Receipt text

TEST_F(ControllerReceipts, TheReceiptShowsTheShopTheCashierEvenSinceDeactivatedAndLocalTimes) {
  // 23:30 UTC is already 13:30 the next day on a clock 14 hours ahead.
  const LocalZone zone("<+14>-14");
  // sell() adds one second, so the sale falls at 23:30:00.125 UTC on 14 March. Fourteen hours on,
  // that is 13:30 on 15 March, so UTC and local time disagree about the day.
  clock.set(UtcDateTime::fromUtcFields(2026, 3, 14, 23, 29, 59, 125));
  const auto controller = shop();
  // A reference into the running controller: the changes below take effect at once, without a
  // save.
  VelmorantControllerState& state = Access::state(*controller);
  state.storeProfile.name = QStringLiteral("Ama Gold & Retail");
  state.storeProfile.phone = QStringLiteral("0244 000 111");
  state.storeProfile.address = QStringLiteral("12 Kejetia Road, Kumasi");
  // The blanks around the footer, and those around the device label below, are there to be
  // trimmed: the expected text has neither.
  state.storeProfile.receiptFooter = QStringLiteral("  Thank you for shopping with us  ");
  state.storeProfile.countryCode = QStringLiteral("GH");
  state.storeProfile.taxDisplayName = QStringLiteral("VAT");
  // The discount comes off before the tax. Two rings at 50.00 make 100.00, less 10% is 90.00, and
  // 20% of that is 18.00. The receipt splits the 20% into 15%, 2.5% and 2.5%, which gives 13.50,
  // 2.25 and 2.25, and a total of 108.00.
  state.systemSettings.defaultDiscountRate = 10;
  state.systemSettings.defaultTaxRate = 20;
  state.terminalProfile.deviceLabel = QStringLiteral(" Front counter ");
  const SyncContext& scope = controller->syncContext();
  UserAccount yaw{.id = QStringLiteral("user_yaw"),
                  .username = QStringLiteral("yaw"),
                  .displayName = QStringLiteral("Yaw Boateng"),
                  .role = UserRole::cashier,
                  .tenantId = scope.tenantId,
                  .storeId = scope.storeId,
                  .branchId = scope.branchId,
                  .deviceId = scope.deviceId};
  Access::repository(*controller).saveUser(yaw);
  // Making Yaw the current user directly puts his id on the sale as operator. The saved account
  // above is what lets the receipt turn that id into his name.
  state.currentUser = yaw;
  ring.unitPrice = 50;
  Access::repository(*controller).upsertProduct(ring);

  const Sale sale = sell(*controller, 2);
  // Stops the test here if the clock is off, since the receipt number and the "Created" line below
  // both depend on this time.
  ASSERT_EQ(sale.createdAt.toIsoString(), QStringLiteral("2026-03-14T23:30:00.125Z"));
  // The receipt number takes the UTC day, 20260314, while "Created" shows the local one,
  // 2026-03-15. %1 is the last 11 characters of the sale id in capitals, %2 the whole id and %3
  // the session. The percent signs in the tax lines have no digit after them, so arg() leaves them
  // alone.
  const QString expected =
      QStringLiteral(
          "Ama Gold & Retail\n"
          "Tel: 0244 000 111\n"
          "12 Kejetia Road, Kumasi\n"
          "RCP-20260314-%1\n"
          "Receipt %2\n"
          "Cashier: Yaw Boateng\n"
          "Terminal: Front counter\n"
          "Shift/session: %3\n"
          "Customer: Walk-in\n"
          "---\n"
          "Gold ring  x2  GHS 100.00\n"
          "---\n"
          "Subtotal: GHS 100.00\n"
          "Discount: GHS 10.00\n"
          "VAT (15%): GHS 13.50\n"
          "NHIL (2.5%): GHS 2.25\n"
          "GETFund (2.5%): GHS 2.25\n"
          "Total: GHS 108.00\n"
          "Payment: Cash\n"
          "Printer: Receipt archive / PDF fallback / Receipt archive with local fallback\n"
          "Created: 2026-03-15 13:30:00.125\n"
          "Notes: Discount GHS 10.00; VAT/NHIL/GETFund GHS 18.00\n"
          "---\n"
          "Thank you for shopping with us\n")
          .arg(sale.id.right(11).toUpper(), sale.id, *sale.sessionId);
  // The shop still prints in its initial archive mode, so the file is named "receipt_" plus the
  // sale id, and the empty options stand for the builder's defaults.
  EXPECT_EQ(QString::fromUtf8(receiptArchive(*controller, QStringLiteral("receipt_") + sale.id)),
            QString::fromUtf8(buildEscPosReceiptBytes(expected, {})));

  // Yaw leaves; an owner reprints later: the sale keeps its cashier.
  yaw.isActive = false;
  // The account is kept as inactive, not removed, so the operator id on the sale still leads to a
  // name. The owner's own name must not take its place even though the owner is now signed in.
  Access::repository(*controller).saveUser(yaw);
  signIn(*controller, UserRole::owner);
  EXPECT_EQ(controller->renderSaleReceipt(sale), expected);

  // Without the operator among the staff: the signed-in operator, else the owner.
  state.terminalProfile.deviceLabel = QStringLiteral("  ");
  // Only this copy gets the unknown operator; the stored sale stays as it was. The device label
  // was just blanked, so the same check also shows the terminal line falling back to the device
  // id.
  Sale byStranger = sale;
  byStranger.operatorId = QStringLiteral("user_gone");
  EXPECT_TRUE(controller->renderSaleReceipt(byStranger)
                  .contains(QStringLiteral("\nCashier: Test owner\nTerminal: ") + scope.deviceId +
                            QStringLiteral("\n")));
  // With nobody signed in and an operator who is not on the staff, no account is left to name, and
  // the fixed text "Store Owner" is printed.
  controller->logout();
  EXPECT_TRUE(controller->renderSaleReceipt(byStranger)
                  .contains(QStringLiteral("\nCashier: Store Owner\n")));
}

// A refund is a sale record of its own with a negative total. Its receipt names both ids and shows
// the subtotal as positive but the amount as negative: 12.50 refunded, -12.50 as the amount.
TEST_F(ControllerReceipts, ARefundReceiptEndsWithTheCashPaidOut) {
  const auto controller = shop();
  ring.unitPrice = 12.5;
  Access::repository(*controller).upsertProduct(ring);
  const Sale sale = sell(*controller);
  clock.advanceSeconds(1);
  waitForTask(controller->refundSale(sale.id));
  // After the refund the latest sale is the refund record, not the sale it reverses, which has to
  // be fetched by its own id to render the text.
  const Sale refund = controller->latestSale().value();
  const QString text = controller->renderSaleReceipt(refund, controller->saleById(sale.id));
  EXPECT_TRUE(text.startsWith(controller->storeProfile().name + QStringLiteral("\nRCP-")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("REFUND ") + refund.id + QStringLiteral("\nOriginal: ") +
                            sale.id +
                            QStringLiteral("\nSubtotal refunded: GHS 12.50\nAmount: GHS -12.50\n")))
      << text.toStdString();
  // The refund's receipt is archived under the refund's id, so it does not replace the file of the
  // original sale.
  EXPECT_EQ(receiptArchive(*controller, QStringLiteral("receipt_") + refund.id),
            buildEscPosReceiptBytes(text, {}));
}

// ---- Printing after a sale

TEST_F(ControllerReceipts, ANetworkPrinterGetsEveryByteAndTheArchiveKeepsACopy) {
  // Declared before the controller and therefore destroyed after it, so the printer is there for
  // as long as the controller can print.
  ByteKeepingPrinter printer;
  const auto controller = shop();
  useNetworkPrinter(*controller, printer.port(), true, QStringLiteral("58mm"), true);
  const Sale sale = sell(*controller, 2);

  const QString completed = QStringLiteral("Sale completed: ") + sale.id;
  EXPECT_EQ(controller->statusMessage(), completed);
  // The cue is compared as a whole. The amount is the sale's total, two rings at 25.00, and not
  // the price of one.
  EXPECT_EQ(controller->sellFlowCue(),
            (CashierSellFlowCue{.type = CashierSellFlowCueType::receiptPrintSucceeded,
                                .message = completed,
                                .saleId = sale.id,
                                .amount = 50,
                                .paymentMethodName = QStringLiteral("cash")}));
  // The job is awaited at the printer's end of the socket before its bytes are looked at.
  // Asserting here keeps jobs()[0] from being read when nothing arrived.
  ASSERT_TRUE(printer.waitForJobs(1));
  // The options must mirror the settings made above. CP437 was not set by this test: it is the
  // code page the settings start with.
  const QByteArray expected = buildEscPosReceiptBytes(
      controller->renderSaleReceipt(sale),
      {.paperWidth = ReceiptPaperWidth::mm58, .codePage = "CP437", .cashDrawerKick = true});
  ASSERT_EQ(printer.jobs().size(), 1u);
  EXPECT_EQ(printer.jobs()[0], expected);
  // The length is given because the literal holds a zero byte, at which a plain C string would
  // end. The five bytes are ESC @, which resets the printer, and ESC ! 0, which selects the normal
  // print mode.
  EXPECT_TRUE(expected.startsWith(QByteArray("\x1b@\x1b!\x00", 5)));
  // Twelve bytes close the job: three line feeds, the five of the drawer pulse and the four of the
  // cut. The pulse comes before the cut and is there because the kick is switched on.
  EXPECT_TRUE(expected.endsWith(QByteArray("\n\n\n\x1bp\x00\x19\xfa\x1dV\x41\x10", 12)));
  // A copy kept beside a network print has the suffix "_archive". A receipt that goes to the
  // archive alone is stored without it, so the file name tells the two apart.
  EXPECT_EQ(receiptArchive(*controller, QStringLiteral("receipt_") + sale.id + "_archive"),
            expected);

  EXPECT_EQ(receiptAudit(*controller, sale.id),
            (std::vector<QString>{"receipt.generated (generated)", "receipt.printed (printed)"}));
  const std::vector<AuditEvent> printed = auditEvents(*controller, "receipt.printed");
  EXPECT_EQ(detailsOf(printed.at(0)),
            JsonMap({{"status", "printed"}, {"totalAmount", 50.0}, {"paymentMethod", "cash"}}));

  // The receipt events the backend gets, field by field.
  const std::vector<JsonMap> events = receiptEvents(*controller, sale.id);
  // The queue must hold exactly the two events before events[1] is used as the one for the print.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(eventTypes(events), (std::vector<QString>{"generated", "printed"}));
  const SyncContext& scope = controller->syncContext();
  const std::string number = receiptNumberFor(sale).toStdString();
  JsonMap expectedEvent = JsonMap::object();
  // The id is made anew for each event, so it is taken from the event itself and only its prefix
  // is checked at the end. Everything else is compared as one object, which also fails on a field
  // too many.
  expectedEvent["id"] = events[1]["id"];
  expectedEvent["eventType"] = "printed";
  expectedEvent["saleId"] = sale.id.toStdString();
  expectedEvent["receiptId"] = number;
  expectedEvent["receiptNumber"] = number;
  expectedEvent["status"] = "printed";
  expectedEvent["isReprint"] = false;
  expectedEvent["tenantId"] = scope.tenantId.toStdString();
  expectedEvent["storeId"] = scope.storeId.toStdString();
  expectedEvent["branchId"] = scope.branchId.toStdString();
  expectedEvent["deviceId"] = scope.deviceId.toStdString();
  expectedEvent["operatorId"] = "user_owner";
  expectedEvent["paymentMethod"] = "cash";
  expectedEvent["totalAmount"] = 50.0;
  // The test clock has not moved since sell() advanced it, so the event carries exactly the
  // current time.
  expectedEvent["occurredAt"] = clock.now().toIsoString().toStdString();
  EXPECT_EQ(events[1], expectedEvent);
  EXPECT_TRUE(json::toQString(events[1]["id"]).startsWith(QStringLiteral("receipt_event_")));
}

// A product named with the drawer pulse (ESC p 0 25 250) and the cut
// (GS V 65 16), a customer and a footer with other commands: the printer
// gets the names as text, and the only drawer pulse and cut are the job's own.
TEST_F(ControllerReceipts, CommandsHiddenInStoredTextsNeverReachThePrinter) {
  ByteKeepingPrinter printer;
  const auto controller = shop();
  // The explicit lengths keep the zero byte in the pulse and everything after it. Built from the
  // bare literal, the array would end after ESC p.
  const QByteArray drawerPulse("\x1bp\x00\x19\xfa", 5);
  const QByteArray cut("\x1dV\x41\x10", 4);
  // fromLatin1 maps each byte to the character with the same number, so the control bytes end up
  // in the name as characters and 0xFA becomes the letter ú.
  ring.name = QStringLiteral("Ring") + QString::fromLatin1(drawerPulse) + QString::fromLatin1(cut) +
              QStringLiteral("\x1b@ 18k");
  Access::repository(*controller).upsertProduct(ring);
  StoreProfile& store = Access::state(*controller).storeProfile;
  store.receiptFooter =
      QStringLiteral("Thanks") + QString::fromLatin1(drawerPulse) + QStringLiteral("\u009b2J");
  // Both settings are needed: with the kick off a single pulse in the job would have come from the
  // stored texts, and with it on there must be one and no second.
  forEachCase<bool>({false, true}, [&](bool kick) {
    useNetworkPrinter(*controller, printer.port(), false, QStringLiteral("80mm"), kick);
    // The printer keeps the jobs of both rounds, so the new one is awaited by count and then taken
    // from the end.
    const std::size_t before = printer.jobs().size();
    sell(*controller);
    ASSERT_TRUE(printer.waitForJobs(before + 1));
    const QByteArray job = printer.jobs().back();
    // Counting the two bytes that open the command finds a pulse with any parameters, not just the
    // one planted in the name.
    EXPECT_EQ(job.count("\x1bp"), kick ? 1 : 0);
    EXPECT_EQ(job.count("\x1dV"), 1);
    EXPECT_TRUE(job.endsWith((kick ? drawerPulse : QByteArray()) + cut));
    EXPECT_EQ(job.count("\x1b@"), 1);
    EXPECT_TRUE(job.startsWith("\x1b@"));
    // The control characters go and the printable ones stay. The pulse ESC p 0 25 250 leaves "pú",
    // the cut GS V 65 16 leaves "VA" and ESC @ leaves "@", so "Ring" becomes "RingpúVA@ 18k".
    EXPECT_TRUE(job.contains(QStringLiteral("\nRingp\u00faVA@ 18k  x1  GHS 25.00\n").toUtf8()));
    // U+009B is a control character too, although it lies above the ASCII range. It is dropped and
    // its "2J" stays as plain text.
    EXPECT_TRUE(job.contains(QStringLiteral("\nThanksp\u00fa2J\n").toUtf8()));
  });
}

// A printer that refuses at once and one that lets the connection time out must look the same to
// the cashier and in the records. The cases differ only in the port and in whether an archive copy
// is kept.
TEST_F(ControllerReceipts, APrinterOutOfReachNeverUndoesTheSaleAndTheFailureIsRecorded) {
  FullBacklogListener silent;
  struct Case {
    const char* name;
    int port;
    bool archiveFallback;
  };
  // Each case gets its own shop folder, shop1 to shop3, so its audit trail, queue and archive
  // start empty.
  int folder = 0;
  forEachCase<Case>(
      {
          {"refused, with the archive copy", releasedPort(), true},
          {"refused, network only", releasedPort(), false},
          {"never answers", silent.port(), true},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const auto controller = shop(QStringLiteral("shop%1").arg(++folder));
        // Shortens the wait for the printer that does not answer. The refusing ports do not depend
        // on it.
        Access::state(*controller).networkPrinterTimeout = 200ms;
        useNetworkPrinter(*controller, c.port, c.archiveFallback);
        const Sale sale = sell(*controller);

        const QString saved = QStringLiteral("Sale saved. Check printer, then reprint from Sales.");
        EXPECT_EQ(controller->statusMessage(), saved);
        EXPECT_EQ(controller->sellFlowCue().type, CashierSellFlowCueType::receiptPrintFailed);
        EXPECT_EQ(controller->sellFlowCue().message, saved);
        EXPECT_EQ(controller->sellFlowCue().saleId, sale.id);
        EXPECT_FALSE(controller->busy());
        EXPECT_EQ(sale.status, SaleStatus::completed);
        EXPECT_TRUE(controller->cart().isEmpty());

        EXPECT_EQ(receiptAudit(*controller, sale.id),
                  (std::vector<QString>{"receipt.generated (generated)",
                                        "receipt.print_failed (failed)"}));
        const std::vector<AuditEvent> failed = auditEvents(*controller, "receipt.print_failed");
        // The details are those of a successful print with another status and the reason added.
        // The reason is the fixed advice text, so no host or port gets into the audit.
        EXPECT_EQ(detailsOf(failed.at(0)),
                  JsonMap({{"status", "failed"},
                           {"totalAmount", 25.0},
                           {"paymentMethod", "cash"},
                           {"failureReason", kPrinterUnavailable.toStdString()}}));
        const std::vector<JsonMap> events = receiptEvents(*controller, sale.id);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(eventTypes(events), (std::vector<QString>{"generated", "print_failed"}));
        EXPECT_EQ(events[1]["status"], "failed");
        EXPECT_EQ(events[1]["failureReason"], kPrinterUnavailable.toStdString());
        // With the fallback on there must be a copy, and with it off there must be none. An empty
        // result here means that no copy was archived.
        EXPECT_EQ(receiptArchive(*controller, QStringLiteral("receipt_") + sale.id + "_archive")
                      .isEmpty(),
                  !c.archiveFallback);
      });
}

// The disk refuses the record a sale's or a refund's receipt gets before it
// prints: the sale stands, nothing prints or is recorded after it, and the
// cashier is told what the disk did, not sent to a printer that is fine. A
// reprint or a refund whose sale the disk cannot read says so likewise.
TEST_F(ControllerReceipts, AReceiptTheDiskRefusesIsToldAsTheDisksAndNothingPrints) {
  // A full disk has a definite outcome, the record was not written, so the message can say so and
  // ask for free space.
  const QString fullDisk = QStringLiteral(
      "Sale saved. Its receipt could not be recorded: the disk is full. Free space, then "
      "reprint from Sales.");
  // After a failed write it is uncertain whether the change reached the disk, so this text says
  // "may" throughout and asks for a restart before the reprint.
  const QString mayStand = QStringLiteral(
      "Sale saved. Its receipt may not have been recorded: Velmorant could not save to the "
      "disk: disk I/O error. The last change may have been saved. Nothing more is saved until "
      "Velmorant is restarted: restart it, have the disk checked and look over the last "
      "change. Then reprint from Sales.");
  // The write of the receipt's own audit event: its details begin so.
  const auto generated = [](const char* total) {
    // The fault strikes the write that holds these bytes, for example
    // {"status":"generated","totalAmount":25. The writes of the sale itself go through before it.
    // The match relies on the details starting with status and then totalAmount, so a new key
    // order there needs a change here.
    return std::string("{\"status\":\"generated\",\"totalAmount\":") + total;
  };
  struct Case {
    const char* name;
    bool refund;
    testing::FaultyVfs::Fault fault;
    QString told;
  };
  int folder = 0;
  forEachCase<Case>(
      {
          {"a sale, the disk full",
           false,
           {.call = testing::FaultyVfs::Call::write,
            .resultCode = SQLITE_FULL,
            .bytesHolding = generated("25")},
           fullDisk},
          {"a refund, the disk full",
           true,
           {.call = testing::FaultyVfs::Call::write,
            .resultCode = SQLITE_FULL,
            .bytesHolding = generated("-25")},
           fullDisk},
          {"a refund, the disk failing",
           true,
           {.call = testing::FaultyVfs::Call::write,
            .resultCode = SQLITE_IOERR_WRITE,
            .bytesHolding = generated("-25")},
           mayStand},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        ByteKeepingPrinter printer;
        // Made before shop() opens the database and destroyed after the controller, so it covers
        // the whole life of the connection.
        testing::FaultyVfs vfs;
        const auto controller = shop(QStringLiteral("shop%1").arg(++folder));
        useNetworkPrinter(*controller, printer.port(), true);
        std::optional<Sale> original;
        // A refund needs a sale to reverse. It is made while the disk still works, and its print
        // is awaited so that it is already in the count taken below.
        if (c.refund) {
          original = sell(*controller);
          ASSERT_TRUE(printer.waitForJobs(1));
        }
        const std::size_t printed = printer.jobs().size();

        // The fault is armed just for the one sale or refund under test and disarmed before any
        // check reads the database.
        vfs.arm(c.fault);
        Sale sale;
        if (c.refund) {
          clock.advanceSeconds(1);
          waitForTask(controller->refundSale(original->id));
          sale = controller->latestSale().value_or(Sale{});
        } else {
          sale = sell(*controller);
        }
        vfs.disarm();
        // Shows that the fault really struck, and once. Without this the case could go through
        // with no refused write at all.
        EXPECT_EQ(vfs.failures(), 1);
        // The sale (or refund) stands.
        ASSERT_FALSE(sale.id.isEmpty());
        EXPECT_EQ(sale.status, c.refund ? SaleStatus::refunded : SaleStatus::completed);
        EXPECT_TRUE(controller->cart().isEmpty());
        EXPECT_FALSE(controller->busy());
        // The cue is that of a failed print, but its message names the disk. For a refund the
        // amount is -25, the total of the refund record.
        EXPECT_EQ(controller->sellFlowCue(),
                  (CashierSellFlowCue{.type = CashierSellFlowCueType::receiptPrintFailed,
                                      .message = c.told,
                                      .saleId = sale.id,
                                      .amount = sale.totalAmount,
                                      .paymentMethodName = QStringLiteral("cash")}));
        // Nothing printed, nothing archived, no failed print recorded.
        EXPECT_EQ(printer.jobs().size(), printed);
        EXPECT_TRUE(receiptArchive(*controller, QStringLiteral("receipt_") + sale.id + "_archive")
                        .isEmpty());
        EXPECT_TRUE(auditEvents(*controller, "receipt.print_failed").empty());
        // With the disk full, neither the audit nor the queue holds anything for this sale. After
        // the I/O error the outcome of the write is open, so that case makes no claim about the
        // records and checks the status line instead.
        if (c.told == fullDisk) {
          EXPECT_EQ(controller->statusMessage(), fullDisk);
          EXPECT_TRUE(receiptAudit(*controller, sale.id).empty());
          EXPECT_TRUE(receiptEvents(*controller, sale.id).empty());
        } else {
          // Until the restart the status line says what the disk did.
          EXPECT_EQ(controller->statusMessage(),
                    Access::store(*controller).diskFailure().value_or(QString()));
        }
      });

  // A reprint whose sale the disk cannot read sends nothing to the printer.
  ByteKeepingPrinter printer;
  testing::FaultyVfs vfs;
  const auto controller = shop(QStringLiteral("reprint"));
  const Sale sale = sell(*controller);
  // Switched on after the sale, whose receipt went to the archive. The printer has had no job so
  // far, so its list must still be empty at the end.
  useNetworkPrinter(*controller, printer.port(), false);
  const auto written = rowCounts(*controller);
  // Frees the pages SQLite holds in memory for this connection. Otherwise the sale could be served
  // from the cache, and the read that is meant to fail would not reach the file.
  sqlite3_db_release_memory(Access::store(*controller).connection().getHandle());
  vfs.arm({.call = testing::FaultyVfs::Call::read,
           .resultCode = SQLITE_IOERR_READ,
           .file = testing::FaultyVfs::fileNamed("velmorant.db")});
  waitForTask(controller->reprintSaleReceipt(sale.id));
  vfs.disarm();
  EXPECT_EQ(vfs.failures(), 1);
  const QString unread = QStringLiteral("Receipt did not print: The database ") +
                         controller->databasePath() +
                         QStringLiteral(" could not be read: disk I/O error");
  EXPECT_EQ(controller->statusMessage(), unread);
  // The cue has no amount and no payment method: the sale could not be read, so just the id that
  // was asked for is known.
  EXPECT_EQ(controller->sellFlowCue(),
            (CashierSellFlowCue{.type = CashierSellFlowCueType::receiptReprintFailed,
                                .message = unread,
                                .saleId = sale.id}));
  EXPECT_TRUE(printer.jobs().empty());
  // Equal row counts mean that no audit event and no receipt event was added, as there is no sale
  // to record them for.
  EXPECT_EQ(rowCounts(*controller), written);

  // So does a refund of it: nothing is refunded.
  sqlite3_db_release_memory(Access::store(*controller).connection().getHandle());
  // The fault is armed again for a second read, after the cache has been emptied a second time for
  // the same reason as above.
  vfs.arm({.call = testing::FaultyVfs::Call::read,
           .resultCode = SQLITE_IOERR_READ,
           .file = testing::FaultyVfs::fileNamed("velmorant.db")});
  waitForTask(controller->refundSale(sale.id));
  vfs.disarm();
  EXPECT_EQ(vfs.failures(), 1);
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Refund failed: The database ") +
                                             controller->databasePath() +
                                             QStringLiteral(" could not be read: disk I/O error"));
  EXPECT_TRUE(printer.jobs().empty());
  EXPECT_EQ(rowCounts(*controller), written);
}

// The receipt's text names the cashier from the staff the store holds. A
// read the disk refuses there, during a checkout's print, a refund's or a
// reprint, is no printer's fault: the cashier is told it in the store's
// words for a read, a printer that is fine gets nothing, the failure is
// recorded, the sale stands and the store goes on; the reprint prints once
// the disk reads again.
TEST_F(ControllerReceipts, AReadRefusedWhileTheReceiptIsMadeIsToldAsTheStoresNotThePrinters) {
  // The three ways to a receipt. They share the failing read but differ in the message, the cue
  // and the audit event expected for it.
  enum class Print { checkout, refund, reprint };
  struct Case {
    const char* name;
    Print print;
  };
  int folder = 0;
  forEachCase<Case>(
      {{"a checkout", Print::checkout}, {"a refund", Print::refund}, {"a reprint", Print::reprint}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        ByteKeepingPrinter printer;
        testing::FaultyVfs vfs;
        const auto controller = shop(QStringLiteral("shop%1").arg(++folder));
        useNetworkPrinter(*controller, printer.port(), false);
        std::optional<Sale> original;
        // A refund and a reprint both start from an earlier sale, made and printed before the
        // fault is armed. A checkout makes its own sale below.
        if (c.print != Print::checkout) {
          original = sell(*controller);
          ASSERT_TRUE(printer.waitForJobs(1));
        }
        const std::size_t printed = printer.jobs().size();
        // The staff table's first page, read from the file itself.
        SqliteLocalStore& store = Access::store(*controller);
        // The offset limits the fault to one page of the staff table, so the sale itself can still
        // be read and written. The helper runs before arm() does, since arguments are evaluated
        // before the call, so its own search for the page does not meet the fault.
        vfs.arm({.call = testing::FaultyVfs::Call::read,
                 .resultCode = SQLITE_IOERR_READ,
                 .file = testing::FaultyVfs::fileNamed("velmorant.db"),
                 .offset = firstPageReadFromTheFile(*controller, "scoped_users")});
        Sale sale;
        switch (c.print) {
          case Print::checkout:
            sale = sell(*controller);
            break;
          case Print::refund:
            clock.advanceSeconds(1);
            waitForTask(controller->refundSale(original->id));
            sale = controller->latestSale().value_or(Sale{});
            break;
          // The sale to print is the original, and no new record is made, so its id is known even
          // though the reprint fails.
          case Print::reprint:
            sale = *original;
            waitForTask(controller->reprintSaleReceipt(sale.id));
            break;
        }
        vfs.disarm();
        EXPECT_EQ(vfs.failures(), 1);
        ASSERT_FALSE(sale.id.isEmpty());
        const QString unread = QStringLiteral("The database ") + controller->databasePath() +
                               QStringLiteral(" could not be read: disk I/O error");
        const bool reprint = c.print == Print::reprint;
        // A checkout or refund has just saved something, so its message says that first and ends
        // with the advice to reprint. For a reprint that advice would be pointless, and the plain
        // reason is given.
        const QString told =
            reprint ? QStringLiteral("Receipt did not print: ") + unread
                    : QStringLiteral("Sale saved. Its receipt did not print: ") + unread +
                          QStringLiteral(". Then reprint from Sales.");
        EXPECT_EQ(controller->statusMessage(), told);
        // The amount and payment method are set even for the reprint. Here the sale was read and
        // the staff table was not, unlike a reprint whose sale cannot be read.
        EXPECT_EQ(controller->sellFlowCue(),
                  (CashierSellFlowCue{.type = reprint ? CashierSellFlowCueType::receiptReprintFailed
                                                      : CashierSellFlowCueType::receiptPrintFailed,
                                      .message = told,
                                      .saleId = sale.id,
                                      .amount = sale.totalAmount,
                                      .paymentMethodName = QStringLiteral("cash")}));
        EXPECT_EQ(printer.jobs().size(), printed);
        // A refused read does not put the store into its failed state, as a write that ends in an
        // I/O error does. That is why the reprint below works without a restart.
        EXPECT_EQ(store.diskFailure(), std::nullopt);
        EXPECT_FALSE(controller->busy());
        EXPECT_EQ(controller->saleById(sale.id).value_or(Sale{}).status,
                  c.print == Print::refund ? SaleStatus::refunded : SaleStatus::completed);
        const std::vector<QString> audit = receiptAudit(*controller, sale.id);
        ASSERT_FALSE(audit.empty());
        EXPECT_EQ(audit.back(), reprint ? QStringLiteral("receipt.reprint_failed (failed)")
                                        : QStringLiteral("receipt.print_failed (failed)"));
        const std::vector<JsonMap> events = receiptEvents(*controller, sale.id);
        ASSERT_FALSE(events.empty());
        // The event records the bare reason, without the words put around it for the cashier.
        EXPECT_EQ(events.back()["failureReason"], unread.toStdString());

        // The disk reads again: the receipt prints.
        waitForTask(controller->reprintSaleReceipt(sale.id));
        EXPECT_EQ(controller->statusMessage(), QStringLiteral("Receipt reprinted for ") + sale.id);
        // One more job than before the fault: the failed attempt left nothing behind that is sent
        // later.
        EXPECT_TRUE(printer.waitForJobs(printed + 1));
      });
}

// Where the bytes went decides between "printed" and "archived" in the audit and whether the
// archive notice is added to the status line. The cue reports success in both cases, since the
// receipt exists either way.
TEST_F(ControllerReceipts, OnlyBytesThatReachAPrinterCountAsPrinted) {
  ByteKeepingPrinter printer;
  struct Case {
    const char* name;
    // When true, the printer comes from environment variables at the start and not from the
    // settings. It then takes the receipt even in archive or system mode.
    bool networkSwitch;
    QString mode;
    // Two blanks stand for a host that was filled in but is empty once trimmed. Network mode then
    // falls back to the archive and is not treated as a failed print.
    std::optional<QString> host;
    bool printed;
  };
  int folder = 0;
  forEachCase<Case>(
      {
          {"archive mode", false, "archive", std::nullopt, false},
          {"system mode", false, "system", std::nullopt, false},
          {"network mode without a host", false, "escpos_network", QStringLiteral("  "), false},
          {"archive mode, the start-up network printer", true, "archive", std::nullopt, true},
          {"system mode, the start-up network printer", true, "system", std::nullopt, true},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        ControllerEnvironment variables;
        if (c.networkSwitch) {
          variables = {{"VELMORANT_USE_NETWORK_PRINTER", "true"},
                       {"VELMORANT_PRINTER_HOST", "127.0.0.1"},
                       {"VELMORANT_PRINTER_PORT", QString::number(printer.port())}};
        }
        const auto controller = shop(QStringLiteral("shop%1").arg(++folder), variables);
        SystemSettings& settings = Access::state(*controller).systemSettings;
        // The 58 mm paper is set on purpose: the start-up printer must ignore it, which the
        // comparison with the default options shows.
        settings = settings.copyWith({.receiptPrinterMode = c.mode,
                                      .receiptPrinterHost = c.host,
                                      .receiptPaperWidth = QStringLiteral("58mm")});
        const std::size_t jobs = printer.jobs().size();
        const Sale sale = sell(*controller);

        const QString completed = QStringLiteral("Sale completed: ") + sale.id;
        EXPECT_EQ(controller->statusMessage(), c.printed ? completed : completed + kReceiptArchivedNotice);
        EXPECT_EQ(controller->sellFlowCue().type, CashierSellFlowCueType::receiptPrintSucceeded);
        EXPECT_EQ(receiptAudit(*controller, sale.id),
                  (std::vector<QString>{
                      "receipt.generated (generated)",
                      c.printed ? "receipt.printed (printed)" : "receipt.archived (archived)"}));
        // The backend's record of the print is the same either way.
        const std::vector<JsonMap> events = receiptEvents(*controller, sale.id);
        // The archived and the printed receipts send the same event to the backend, so just the
        // local audit tells whether paper came out.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[1]["eventType"], "printed");
        EXPECT_EQ(events[1]["status"], "printed");

        // The start-up printer prints 80 mm, whatever the settings say.
        const QByteArray bytes = buildEscPosReceiptBytes(controller->renderSaleReceipt(sale), {});
        if (c.printed) {
          ASSERT_TRUE(printer.waitForJobs(jobs + 1));
          EXPECT_EQ(printer.jobs().back(), bytes);
          // The start-up printer keeps a copy as well, with the "_archive" suffix. The
          // archive-only cases use the plain name.
          EXPECT_EQ(receiptArchive(*controller, QStringLiteral("receipt_") + sale.id + "_archive"),
                    bytes);
        } else {
          EXPECT_EQ(printer.jobs().size(), jobs);
          EXPECT_EQ(receiptArchive(*controller, QStringLiteral("receipt_") + sale.id), bytes);
        }
      });
}

// Uses a printer that does not answer to hold a checkout open in the middle, then tries everything
// else that takes long. The calls must come back without effect while quick work such as filling
// the cart goes on.
TEST_F(ControllerReceipts, WhileTheReceiptPrintsTheSaleIsStoredAndOtherLongWorkWaits) {
  FullBacklogListener silent;
  const auto controller = shop();
  // The time the checkout stays open. The checks made while it is busy have to fit in it, so a
  // much shorter value could end the print before they run.
  Access::state(*controller).networkPrinterTimeout = 300ms;
  useNetworkPrinter(*controller, silent.port(), false);
  controller->addToCart(ring);
  // The task is kept and not awaited yet. A QCoro task starts running when it is called and
  // returns here at its first wait, which is the one for the printer.
  QCoro::Task<> checkout = controller->completeCashSale(PaymentMethod::cash);

  // Waiting for the printer: the sale is stored and the cart is empty.
  ASSERT_TRUE(controller->busy());
  const std::optional<Sale> sale = controller->latestSale();
  ASSERT_TRUE(sale.has_value());
  // A status in between: the sale is committed but its receipt is undecided. It gives way to the
  // final message once the print ends.
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Checkout completed for ") + sale->id);
  EXPECT_EQ(controller->sellFlowCue().type, CashierSellFlowCueType::checkoutCompleted);
  EXPECT_TRUE(controller->cart().isEmpty());

  controller->addToCart(ring);
  // Counted after the ring is added and before the four calls, so a row written by one of them
  // would show.
  const auto written = rowCounts(*controller);
  waitForTask(controller->completeCashSale(PaymentMethod::cash));
  waitForTask(controller->refundSale(sale->id));
  waitForTask(controller->reprintSaleReceipt(sale->id));
  waitForTask(controller->testReceiptPrinter());
  EXPECT_EQ(rowCounts(*controller), written);
  // The message from adding the ring is still there, so the calls that were turned away did not
  // touch the status line either.
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Added Gold ring"));
  // The second checkout did not take the new cart: its ring waits for the next sale.
  EXPECT_EQ(controller->cart().quantityOf(ring.id), 1);

  // A task can be moved but not copied, so it is handed over here. Waiting on it lets the
  // printer's timeout run out and the first checkout finish.
  waitForTask(std::move(checkout));
  EXPECT_FALSE(controller->busy());
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Sale saved. Check printer, then reprint from Sales."));
  // One sale in the ledger: neither the second checkout nor the refund was made or put off until
  // later.
  EXPECT_EQ(controller->salesHistoryLedger().size(), 1u);
}

// ---- Reprints

TEST_F(ControllerReceipts, ReprintsRecordOneEventEachAndARefundReprintsAsARefund) {
  ByteKeepingPrinter printer;
  const auto controller = shop();
  const Sale sale = sell(*controller);
  // The first print went to the archive and left "generated" and "printed". Each step below adds
  // to these.
  ASSERT_EQ(receiptEvents(*controller, sale.id).size(), 2u);

  // One way to reprint and what it must leave behind. The steps run in order on the same sale and
  // the same controller, so the settings made by one remain until the next changes them.
  struct Step {
    const char* name;
    // Run just before the reprint to choose the printer. The first step changes nothing and so
    // uses the archive the shop starts with.
    std::function<void()> arrange;
    QString status;
    CashierSellFlowCueType cue;
    QString audit;
    QString event;
  };
  const QString reprinted = QStringLiteral("Receipt reprinted for ") + sale.id;
  forEachCase<Step>(
      {
          {"to the archive", [] {}, reprinted + kReceiptArchivedNotice,
           CashierSellFlowCueType::receiptReprintSucceeded, "receipt.archived (archived)",
           "reprinted"},
          {"to the network printer", [&] { useNetworkPrinter(*controller, printer.port(), false); },
           reprinted, CashierSellFlowCueType::receiptReprintSucceeded,
           "receipt.reprinted (printed)", "reprinted"},
          {"to a printer that refuses",
           [&] { useNetworkPrinter(*controller, releasedPort(), false); }, kReprintFailed,
           CashierSellFlowCueType::receiptReprintFailed, "receipt.reprint_failed (failed)",
           "reprint_failed"},
      },
      [&](const Step& step) {
        SCOPED_TRACE(step.name);
        step.arrange();
        const std::vector<QString> auditBefore = receiptAudit(*controller, sale.id);
        const std::vector<JsonMap> eventsBefore = receiptEvents(*controller, sale.id);
        clock.advanceSeconds(1);
        waitForTask(controller->reprintSaleReceipt(sale.id));
        EXPECT_EQ(controller->statusMessage(), step.status);
        EXPECT_EQ(controller->sellFlowCue().type, step.cue);
        EXPECT_EQ(controller->sellFlowCue().saleId, sale.id);
        EXPECT_FALSE(controller->busy());
        // The expected trail is the earlier one plus a single entry, which also shows that the
        // older entries are unchanged. A reprint adds no second "generated" event.
        std::vector<QString> audit = auditBefore;
        audit.push_back(step.audit);
        EXPECT_EQ(receiptAudit(*controller, sale.id), audit);
        const std::vector<JsonMap> events = receiptEvents(*controller, sale.id);
        ASSERT_EQ(events.size(), eventsBefore.size() + 1);
        EXPECT_EQ(events.back()["eventType"], step.event.toStdString());
        EXPECT_EQ(events.back()["isReprint"], true);
      });
  // Of the three steps just the second reached this printer: the first went to the archive and the
  // third to a port that refuses.
  ASSERT_TRUE(printer.waitForJobs(1));
  EXPECT_EQ(printer.jobs().size(), 1u);

  // An unknown sale: nothing printed, nothing recorded.
  const auto written = rowCounts(*controller);
  waitForTask(controller->reprintSaleReceipt(QStringLiteral("sale_unknown")));
  EXPECT_EQ(controller->statusMessage(), kReprintFailed);
  // The unknown id is handed back in the cue, with no amount or payment method because there is no
  // sale to take them from.
  EXPECT_EQ(controller->sellFlowCue(),
            (CashierSellFlowCue{.type = CashierSellFlowCueType::receiptReprintFailed,
                                .message = kReprintFailed,
                                .saleId = QStringLiteral("sale_unknown")}));
  EXPECT_EQ(rowCounts(*controller), written);

  // The refund reprints as a refund receipt, its original as a sale receipt;
  // the latest sale is the refund.
  Access::state(*controller).systemSettings.receiptPrinterMode = QStringLiteral("archive");
  clock.advanceSeconds(1);
  waitForTask(controller->refundSale(sale.id));
  const Sale refund = controller->latestSale().value();
  // The refund has already archived its receipt under this name. Removing that file makes sure
  // that the one read below was written by the reprint.
  QFile::remove(controller->config().resolvedReceiptDirectory() + "/" +
                receiptArchiveFileName(QStringLiteral("receipt_") + refund.id));
  waitForTask(controller->reprintLatestSaleReceipt());
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Receipt reprinted for ") + refund.id + kReceiptArchivedNotice);
  EXPECT_TRUE(receiptArchive(*controller, QStringLiteral("receipt_") + refund.id)
                  .contains("\nREFUND " + refund.id.toUtf8() + "\n"));
  waitForTask(controller->reprintSaleReceipt(sale.id));
  EXPECT_TRUE(receiptArchive(*controller, QStringLiteral("receipt_") + sale.id)
                  .contains("\nReceipt " + sale.id.toUtf8() + "\n"));
}

// ---- Printer test

TEST_F(ControllerReceipts, ThePrinterTestWritesTheArchiveOnlyAndNeedsTheSettingsPermission) {
  ByteKeepingPrinter printer;
  const auto controller = shop();
  signIn(*controller, UserRole::cashier);
  // The refusal is thrown inside the task and comes out of waitForTask. It is caught by hand so
  // that its message can be checked too.
  try {
    waitForTask(controller->testReceiptPrinter());
    ADD_FAILURE() << "no refusal";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Receipt printer test requires Settings permission"));
  }
  // A refused test must not leave the controller busy, or the owner's test below would be turned
  // away.
  EXPECT_FALSE(controller->busy());
  EXPECT_EQ(auditEvents(*controller, "access.denied").size(), 1u);

  signIn(*controller, UserRole::owner);
  // Set to a working network printer so that the empty job list below means something: the test
  // goes to the archive even when a printer could take it.
  useNetworkPrinter(*controller, printer.port(), false, QStringLiteral("58mm"), true);
  waitForTask(controller->testReceiptPrinter());
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Receipt printer test generated in the local receipt archive."));
  const SystemSettings& settings = controller->systemSettings();
  // The job is named after the clock's milliseconds. The clock is not advanced after the test, so
  // the same name can be worked out here.
  const QString job =
      QStringLiteral("receipt_printer_test_%1").arg(clock.now().millisecondsSinceEpoch());
  EXPECT_TRUE(
      QFileInfo::exists(controller->config().resolvedReceiptDirectory() + "/" + job + ".bin"));
  // The paper width and the drawer pulse come from the settings, so the file holds what this
  // configuration would send. The code page is left at the builder's default.
  EXPECT_EQ(receiptArchive(*controller, job),
            buildEscPosReceiptBytes(
                sampleReceiptPrinterTestText(controller->storeProfile().name, settings),
                {.paperWidth = ReceiptPaperWidth::mm58, .cashDrawerKick = true}));
  EXPECT_TRUE(printer.jobs().empty());
  const std::vector<AuditEvent> tested = auditEvents(*controller, "settings.receiptPrinter.tested");
  ASSERT_EQ(tested.size(), 1u);
  EXPECT_EQ(tested[0].entityId, settings.id);
  EXPECT_EQ(tested[0].entityType, QStringLiteral("systemSettings"));
  // dryRun is true because nothing went to a printer, although the mode recorded is the network
  // one.
  EXPECT_EQ(detailsOf(tested[0]), JsonMap({{"mode", "escpos_network"},
                                           {"dryRun", true},
                                           {"paperWidth", "58mm"},
                                           {"archiveFallback", false}}));

  // A receipts folder that cannot be made.
  QDir(controller->config().resolvedReceiptDirectory()).removeRecursively();
  // A plain file now stands where the folder should be, so the folder cannot be made. The real one
  // had to be removed first to free its name.
  QFile blocker(controller->config().resolvedReceiptDirectory());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  waitForTask(controller->testReceiptPrinter());
  EXPECT_TRUE(controller->statusMessage().startsWith(
      QStringLiteral("Receipt printer test failed: Receipt folder ")))
      << controller->statusMessage().toStdString();
  // Still the one event from the test that worked: a failed test is told on the status line but
  // not audited as done.
  EXPECT_EQ(auditEvents(*controller, "settings.receiptPrinter.tested").size(), 1u);
}

// The rule is 32 characters for "58mm" and 42 for "80mm". A width that is not spelled in full,
// such as "58", gets the wide rule while the "Paper" line repeats it as given.
TEST_F(ControllerReceipts, TheTestTextRulesAreAsWideAsThePaper) {
  struct Case {
    QString paperWidth;
    int ruleWidth;
  };
  forEachCase<Case>({{"58mm", 32}, {"80mm", 42}, {"58", 42}}, [](const Case& c) {
    SystemSettings settings;
    settings.receiptPaperWidth = c.paperWidth;
    settings.receiptPrinterMode = QStringLiteral("system");
    settings.receiptCodePage = QStringLiteral("CP858");
    const QString rule(c.ruleWidth, QLatin1Char('-'));
    EXPECT_EQ(sampleReceiptPrinterTestText(QStringLiteral("Ama Gold"), settings),
              QStringLiteral("Ama Gold\nVelmorant printer test\n") + rule +
                  QStringLiteral("\nMode: system\nPaper: ") + c.paperWidth +
                  QStringLiteral("\nCode page: CP858\n") + rule +
                  QStringLiteral("\nIf this printed clearly, keep this configuration.\n"));
  });
}

// Known causes are replaced by fixed advice. Other text is kept but cleaned: words that hint at
// secrets are redacted along with the value after them, markup characters are dropped, blanks are
// collapsed and the length is held to 160 characters.
TEST_F(ControllerReceipts, FailureReasonsGiveAdviceOrTheCleanedText) {
  struct Case {
    QString error;
    QString reason;
  };
  const QString folderMissing = QStringLiteral(
      "Receipt folder was missing. The local archive folder is recreated automatically; retry "
      "printing.");
  const QString notWritable =
      QStringLiteral("Receipt archive was not writable. Check the receipt folder permissions.");
  // Two traces: "token=abc123" becomes the single word "redacted" with the text around it kept,
  // and "<b>{reply}</b>" loses its brackets and braces and becomes "breply/b". Text of blanks
  // alone gives a general reason, so the result is not empty.
  forEachCase<Case>(
      {
          {"Printer connection to 127.0.0.1:9100 failed: Connection refused", kPrinterUnavailable},
          {"Printer connection to 10.0.0.9:9100 timed out after 3000 ms", kPrinterUnavailable},
          {"SocketException: Network is unreachable", kPrinterUnavailable},
          {"PathNotFoundException: no receipts", folderMissing},
          {"Cannot open file, path = 'r.bin' (Access is denied)", folderMissing},
          {"r.bin could not be written: Permission denied", notWritable},
          {"Login refused token=abc123 by the print server",
           "Login refused redacted by the print server"},
          {"Password: hunter2, Secret and fingerprint AB:CD", "redacted redacted redacted"},
          {"Bad <b>{reply}</b>\r\n\tStack  trace: frame 1", "Bad breply/b redacted trace: frame 1"},
          {" \n\t ", "Receipt printer unavailable"},
          {QString(200, QLatin1Char('x')), QString(160, QLatin1Char('x'))},
      },
      [](const Case& c) { EXPECT_EQ(sanitizeReceiptFailureReason(c.error), c.reason); });
  // An error object gives the same result as its message text, with nothing about its type added.
  EXPECT_EQ(sanitizeReceiptFailureReason(StateError(QStringLiteral("Printer jammed"))),
            QStringLiteral("Printer jammed"));
}

// ---- Printer settings and the printer preference

TEST_F(ControllerReceipts, PrinterSettingsAreSavedTrimmedAuditedAndReadBackThroughTheMap) {
  const auto controller = shop();
  signIn(*controller, UserRole::cashier);
  // The values are untidy on purpose. The mode is stored in lower case, the host and code page
  // without their blanks, and the blank Windows name as no name at all.
  const VelmorantController::ReceiptPrinterSettingsInput network{
      .archiveFallback = false,
      .cashDrawerKick = true,
      .codePage = QStringLiteral(" CP858 "),
      .connectionType = QStringLiteral("ethernet"),
      .paperWidth = QStringLiteral("58mm"),
      .networkHost = QStringLiteral(" 192.168.1.50 "),
      .printerMode = QStringLiteral(" ESCPOS_Network "),
      .windowsPrinterName = QStringLiteral("   "),
      .networkPort = 9101};
  // The cashier lacks the permission and the call throws. The label checked next is still that of
  // the archive, so nothing was applied before the refusal.
  EXPECT_THROW(controller->updateReceiptPrinterSettings(network), StateError);
  EXPECT_EQ(controller->receiptPrinterLabel(),
            QStringLiteral("Receipt archive with local fallback"));

  signIn(*controller, UserRole::owner);
  controller->updateReceiptPrinterSettings(network);
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("System settings saved"));
  const SystemSettings& saved = controller->systemSettings();
  EXPECT_EQ(saved.receiptPrinterMode, QStringLiteral("escpos_network"));
  EXPECT_EQ(saved.receiptPrinterHost, QStringLiteral("192.168.1.50"));
  EXPECT_EQ(saved.receiptPrinterName, std::nullopt);
  EXPECT_EQ(saved.receiptCodePage, QStringLiteral("CP858"));
  // The stored settings equal those in memory, so the cleaned values were saved and not just
  // shown.
  EXPECT_EQ(Access::repository(*controller).getSystemSettings({.storeId = saved.storeId}), saved);
  EXPECT_EQ(liveTasks(*controller, "system_settings").size(), 1u);
  EXPECT_EQ(controller->receiptPrinterLabel(),
            QStringLiteral("Network receipt printer 192.168.1.50:9101"));
  EXPECT_EQ(controller->printerSummary(),
            QStringLiteral("Network printer 192.168.1.50:9101 / 58mm / CP858"));
  EXPECT_EQ(controller->receiptPrinterName(), std::nullopt);
  const std::vector<AuditEvent> updated =
      auditEvents(*controller, "settings.receiptPrinter.updated");
  ASSERT_EQ(updated.size(), 1u);
  // The audit says whether a printer name and a host are set but holds neither. The blank Windows
  // name counts as not configured.
  EXPECT_EQ(detailsOf(updated[0]), JsonMap({{"mode", "escpos_network"},
                                            {"connectionType", "ethernet"},
                                            {"printerConfigured", false},
                                            {"networkConfigured", true},
                                            {"paperWidth", "58mm"},
                                            {"archiveFallback", false},
                                            {"physicallyValidated", false}}));

  // The fields left out take the input's defaults and not the values saved before. The network
  // host from the first update is therefore gone, and the archive fallback is on again.
  controller->updateReceiptPrinterSettings(
      {.printerMode = QStringLiteral("system"), .windowsPrinterName = QStringLiteral(" POS-80 ")});
  EXPECT_EQ(controller->receiptPrinterName(), QStringLiteral("POS-80"));
  EXPECT_EQ(controller->receiptPrinterLabel(), QStringLiteral("POS-80"));
  EXPECT_EQ(controller->velmorantPrinterSettingsMap().host(), std::nullopt);
  EXPECT_EQ(controller->printerSummary(),
            QStringLiteral("Windows/system printer POS-80 with archive fallback on"));
}

// Follows the preference file through choosing, clearing and several starts. A name chosen by hand
// lives in the file and leaves the settings alone; just a start may copy it into them, and only if
// they name no printer.
TEST_F(ControllerReceipts, ThePrinterPreferenceFileFillsAnEmptyPrinterNameAtTheNextStart) {
  const QString path = dir.filePath(QStringLiteral("shop-receipts/velmorant_receipt_printer.txt"));
  auto controller = shop();
  QSignalSpy changes(controller.get(), &VelmorantController::changed);
  controller->setReceiptPrinterName(QStringLiteral("  POS-80  "));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Receipt printer selected: POS-80"));
  EXPECT_EQ(dir.readFile(QStringLiteral("shop-receipts/velmorant_receipt_printer.txt")), "POS-80");
  EXPECT_EQ(controller->systemSettings().receiptPrinterName, std::nullopt);
  controller->setReceiptPrinterName(QStringLiteral("   "));
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Receipt printer reset to Windows default"));
  // Clearing the choice removes the file, so the next start finds no leftover name. The call after
  // this one shows that clearing twice is no error.
  EXPECT_FALSE(QFileInfo::exists(path));
  controller->setReceiptPrinterName(QString());
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Receipt printer reset to Windows default"));
  // One signal for each of the three calls, even for the last, which had nothing left to clear.
  EXPECT_EQ(changes.count(), 3);

  // Chosen on another occasion, with blanks around it.
  dir.writeFile(QStringLiteral("shop-receipts/velmorant_receipt_printer.txt"), " POS-58 \n");
  // The old controller is closed before the new one opens the same database. Assigning shop()
  // directly would start the new one while the old was still alive.
  controller.reset();
  controller = shop();
  // This start saves the name from the file but still runs with the settings as they were. The
  // name appears in them after one more start.
  EXPECT_EQ(controller->systemSettings().receiptPrinterName, std::nullopt);
  EXPECT_EQ(Access::repository(*controller)
                .getSystemSettings({.storeId = controller->syncContext().storeId})
                ->receiptPrinterName,
            QStringLiteral("POS-58"));
  // Taking the name over from the file queues no settings for the backend and adds no audit event,
  // unlike a change made through the printer settings.
  EXPECT_TRUE(liveTasks(*controller, "system_settings").empty());
  EXPECT_TRUE(auditEvents(*controller, "settings.receiptPrinter.updated").empty());
  controller.reset();
  controller = shop();
  EXPECT_EQ(controller->systemSettings().receiptPrinterName, QStringLiteral("POS-58"));

  // A name in the settings stands; the file does not replace it.
  dir.writeFile(QStringLiteral("shop-receipts/velmorant_receipt_printer.txt"), "Other");
  // Two starts are needed, because a name taken from the file would show in the running settings
  // only at the second.
  controller.reset();
  controller = shop();
  controller.reset();
  controller = shop();
  EXPECT_EQ(controller->systemSettings().receiptPrinterName, QStringLiteral("POS-58"));

  // A receipts folder that is a file: nothing saved, the reason shown.
  QDir(dir.filePath(QStringLiteral("shop-receipts"))).removeRecursively();
  // A file in place of the folder makes the write fail. The controller reports the reason on the
  // status line and does not throw.
  dir.writeFile(QStringLiteral("shop-receipts"), "not a folder");
  controller->setReceiptPrinterName(QStringLiteral("POS-80"));
  EXPECT_TRUE(controller->statusMessage().startsWith(
      QStringLiteral("Receipt printer preference was not saved: ")))
      << controller->statusMessage().toStdString();
}

// The name chosen by hand comes before whatever the settings say, for both the printer name and
// its label. Clearing it brings back the values worked out from the settings.
TEST_F(ControllerReceipts, AChosenPrinterServesBothReadOutsInEveryModeAndAfterARestart) {
  auto controller = shop();
  struct Mode {
    QString mode;
    std::optional<QString> windowsPrinter;
    std::optional<QString> host;
  };
  // The order matters for the end: the last entry is system mode without a name, which the label
  // check after the loop relies on.
  forEachCase<Mode>(
      {{QStringLiteral("archive"), std::nullopt, std::nullopt},
       {QStringLiteral("escpos_network"), std::nullopt, QStringLiteral("192.168.1.50")},
       {QStringLiteral("system"), QStringLiteral("POS-80"), std::nullopt},
       {QStringLiteral("system"), std::nullopt, std::nullopt}},
      [&](const Mode& m) {
        controller->updateReceiptPrinterSettings({.networkHost = m.host,
                                                  .printerMode = m.mode,
                                                  .windowsPrinterName = m.windowsPrinter});
        // A copy and not a reference, so the later comparisons would notice a change made to the
        // controller's settings by choosing or clearing a printer.
        const SystemSettings settings = controller->systemSettings();
        controller->setReceiptPrinterName(QStringLiteral("  Counter POS-58 "));
        EXPECT_EQ(controller->receiptPrinterName(), QStringLiteral("Counter POS-58"));
        EXPECT_EQ(controller->receiptPrinterLabel(), QStringLiteral("Counter POS-58"));
        EXPECT_EQ(controller->systemSettings(), settings);
        // Back to the settings' own printer.
        controller->setReceiptPrinterName(QStringLiteral(" "));
        const VelmorantPrinterSettingsMapDocument map = controller->velmorantPrinterSettingsMap();
        // With no choice in force, both values must be those of the settings map, whatever the
        // mode. In some modes the name is therefore empty while the label is not.
        EXPECT_EQ(controller->receiptPrinterName(), map.windowsPrinterNameForDirectPrint());
        EXPECT_EQ(controller->receiptPrinterLabel(), map.displayLabel());
        EXPECT_EQ(controller->systemSettings(), settings);
      });
  EXPECT_EQ(controller->receiptPrinterLabel(), QStringLiteral("Windows default receipt printer"));

  // Chosen while the settings name another printer, it holds after a restart.
  controller->updateReceiptPrinterSettings(
      {.printerMode = QStringLiteral("system"), .windowsPrinterName = QStringLiteral("POS-80")});
  controller->setReceiptPrinterName(QStringLiteral("Counter POS-58"));
  controller.reset();
  controller = shop();
  // The two names are kept in different places and both last: POS-80 in the saved settings and the
  // chosen one in the preference file. As the settings already have a name, the start does not
  // overwrite it.
  EXPECT_EQ(controller->systemSettings().receiptPrinterName, QStringLiteral("POS-80"));
  EXPECT_EQ(controller->receiptPrinterName(), QStringLiteral("Counter POS-58"));
  EXPECT_EQ(controller->receiptPrinterLabel(), QStringLiteral("Counter POS-58"));
  controller->setReceiptPrinterName(QString());
  EXPECT_EQ(controller->receiptPrinterName(), QStringLiteral("POS-80"));
  // A further restart shows that clearing the choice was lasting: the chosen name does not come
  // back from the file.
  controller.reset();
  controller = shop();
  EXPECT_EQ(controller->receiptPrinterName(), QStringLiteral("POS-80"));
}

}  // namespace
}  // namespace velmorant
