/*
 * Checks the audit event that a receipt reprint request leaves behind: its id, time and detail,
 * what makes two requests the same, and which requests are refused. Each test starts from a valid
 * request, changes what it is about and sends it through the DAO. Results are then read from the
 * returned event or counted in the tables. The id is built from operation, event, user, target and
 * hash, which is why a repeat lands on the event already stored.
 */
#include "gold_write_test_support.h"

#include "data_local/gold/gold_receipt_reprint_audit.h"

#include "core_domain/audit/audit_event.h"

namespace velmorant {
namespace {

using testing::forEachCase;
using Op = GoldProtectedOperation;

// Supplies a request that passes every check, so a refusal in a test can be traced to the one
// change made to it.
class GoldReceiptReprintAudit : public testing::GoldWriteTest {
 public:
  // The permission decision is made for the same target as the request. Changing the target
  // afterwards leaves the decision behind, so tests that need another receipt pass it in here.
  GoldReceiptReprintRequest request(const QString& target = QStringLiteral("buy-1"),
                                    const QString& hash = QStringLiteral("hash-1")) const {
    return GoldReceiptReprintRequest{
        .tenantId = terminal.tenantId,
        .storeId = terminal.storeId,
        .branchId = *terminal.branchId,
        .deviceId = *terminal.deviceId,
        .targetRecordId = target,
        .permissionDecision = decisionFor(Op::reprintReceipt, target),
        .requestedAtText = QStringLiteral("2024-03-05T11:00:00.000Z"),
        .payloadHashText = hash,
        .idempotencyKey = std::nullopt,
        .outputContract = QStringLiteral("gold_customer_buying_receipt_output_contract")};
  }
  AuditEvent record(const GoldReceiptReprintRequest& request) {
    return repository.goldReceiptReportDao().recordReceiptReprintAuditEvent(request);
  }
};

TEST_F(GoldReceiptReprintAudit, ARequestLeavesOneReprintEventWithTheDefaultKey) {
  const AuditEvent event = record(request());
  EXPECT_EQ(event.id,
            "V4E03:V3G02:reprintReceipt:receiptReprintRequested:user-owner-1:receiptReprint:buy-1:"
            "hash-1");
  EXPECT_EQ(event.eventType, "velmorant.receiptReprintRequested");
  // The event takes the time asked for in the request, 11:00, not the time of the write.
  EXPECT_EQ(event.occurredAt, UtcDateTime::fromUtcFields(2024, 3, 5, 11));
  EXPECT_EQ(event.entityType, "gold_receipt_reprint_requests");
  EXPECT_EQ(event.entityId, "buy-1");
  EXPECT_EQ(store.getAuditEvents(), std::vector{event});
  // The event is stored locally without queueing a sync task.
  EXPECT_EQ(count("sync_tasks"), 0);

  const JsonMap detail = json::decode(*event.detailJson);
  // With no key given, one is composed from tenant, store, target and payload hash.
  EXPECT_EQ(detail["idempotency_key"], "gold-reprint:tenant-1:store-1:buy-1:hash-1");
  EXPECT_EQ(detail["business_date"], "2024-03-05");
  EXPECT_EQ(detail["protected_change_kinds"], JsonMap::array({"reprint"}));
  EXPECT_EQ(detail["v4e03_recorded"], true);
  EXPECT_EQ(detail["is_correction_record"], false);
  EXPECT_EQ(detail["correction_id"], nullptr);
  EXPECT_EQ(detail["side_effect_envelope"]["output_contract"],
            "gold_customer_buying_receipt_output_contract");

  // A caller's key is kept, trimmed.
  GoldReceiptReprintRequest keyed = request("buy-2");
  keyed.idempotencyKey = QStringLiteral(" reprint-key ");
  EXPECT_EQ(json::decode(*record(keyed).detailJson)["idempotency_key"], "reprint-key");
}

// The request time is not part of the id, so the second request overwrites the first: one event
// remains and its time moves from 11:00 to 12:00. A new hash or a new target each makes an event
// of its own, giving three.
TEST_F(GoldReceiptReprintAudit, TheSameActorTargetAndHashKeepOneEvent) {
  record(request());
  GoldReceiptReprintRequest later = request();
  later.requestedAtText = QStringLiteral("2024-03-05T12:00:00.000Z");
  record(later);
  EXPECT_EQ(count("audit_events"), 1);
  EXPECT_EQ(store.getAuditEvents().front().occurredAt, UtcDateTime::fromUtcFields(2024, 3, 5, 12));

  record(request("buy-1", "hash-2"));
  record(request("buy-3", "hash-1"));
  EXPECT_EQ(count("audit_events"), 3);
}

// A time text that cannot be parsed does not refuse the request; the event falls back to the
// fixture's write time.
TEST_F(GoldReceiptReprintAudit, AnUnreadableRequestTimeTakesTheClocksTime) {
  GoldReceiptReprintRequest unreadable = request();
  unreadable.requestedAtText = QStringLiteral("at closing time");
  EXPECT_EQ(record(unreadable).occurredAt, writeTime());
}

// Blank and padded scope values are refused with different messages and are not trimmed into
// shape, unlike the caller's key. Each error quotes the value as it was given.
TEST_F(GoldReceiptReprintAudit, BadScopesAndForeignDecisionsAreRefusedBeforeAnythingIsStored) {
  struct Case {
    std::function<void(GoldReceiptReprintRequest&)> change;
    QString error;
  };
  const QString blank =
      QStringLiteral(": V4E-03 requires explicit scope for protected audit records.");
  const QString padded =
      QStringLiteral(": V4E-03 rejects unnormalized scope values for protected audit records.");
  forEachCase<Case>(
      {{[](auto& r) { r.branchId = QStringLiteral(" branch-1"); },
        "argument: Invalid argument (branchId)" + padded + ": \" branch-1\""},
       {[](auto& r) { r.tenantId = QString(); },
        "argument: Invalid argument (tenantId)" + blank + ": \"\""},
       // The scope before the target.
       {[](auto& r) {
          // Both fields are bad here, and the error names only the device, which fixes the order
          // of the checks.
          r.deviceId = QStringLiteral(" ");
          r.targetRecordId = QString();
        },
        "argument: Invalid argument (deviceId)" + blank + ": \" \""},
       {[](auto& r) { r.targetRecordId = QStringLiteral("buy-1 "); },
        "argument: Invalid argument (targetRecordId)" + padded + ": \"buy-1 \""},
       {[this](auto& r) {
          // Context and scope are moved to branch-2 together, so the decision agrees with itself
          // and differs only from the request's branch-1.
          r.permissionDecision = testing::goldWriteDecision(
              Op::reprintReceipt, "buy-1", terminal, writeTime(), [](auto& c, auto& s) {
                c.branchId = QStringLiteral("branch-2");
                s.branchId = QStringLiteral("branch-2");
              });
        },
        "argument: Invalid argument (permissionDecision.context): V4E-03 rejects receipt reprint "
        "audit records whose permission scope does not match tenant/branch.: "
        R"("{"operation":"reprintReceipt","tenant_id":"tenant-1","branch_id":"branch-2",)"
        R"("reason":"Counter write","approved_by_user_id":null,"target_record_id":"buy-1",)"
        R"("business_date_text":"2024-03-05","requested_at_text":"2024-03-05T10:30:00.000Z"}")"},
       // A decision for another operation is the audit intent rules' to refuse.
       {[this](auto& r) { r.permissionDecision = decisionFor(Op::buyGold, "buy-1"); },
        "state: Bad state: V3G-02 expected permission operation "
        "GoldProtectedOperation.reprintReceipt but received GoldProtectedOperation.buyGold."}},
      [&](const Case& c) {
        GoldReceiptReprintRequest refused = request();
        c.change(refused);
        EXPECT_EQ(testing::readError([&] { record(refused); }), c.error);
        // Holds after every case, so no refused request has left a partial event for the next one
        // to find.
        EXPECT_EQ(count("audit_events"), 0);
      });
}

}  // namespace
}  // namespace velmorant
