/*
 * Pins down how SyncBoundaryGuard prepares a queued task and its JSON payload for one active
 * scope, and which kind of error each refusal raises. Cases go in through normalizeTask, which
 * takes a whole SyncTask, or through normalizePayload, which takes an entity id, an entity type
 * and a parsed object; kContext is the active scope and kCloud the cloud scope a gold task may
 * carry. A foreign scope must surface as SyncBoundaryViolation with an exact message, while
 * malformed payloads, unknown codes and mismatched events must surface as other error types. The
 * helpers build tasks inside the scope and turn exceptions into values that a case table can
 * compare.
 */
#include "sync_engine/sync_boundary_guard.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "sync_engine/sync_boundary_violation.h"

#include "support/table_cases.h"
#include "sync_engine/tests/gold_sync_envelope.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <typeinfo>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::GoldCloudScope;
using testing::GoldWriteFamily;
using testing::GoldWriteSample;
using testing::kCloud;
using testing::kContext;

JsonMap object(const char* json) { return JsonMap::parse(json); }

// All four scope ids equal those of kContext, so a refusal comes from the type, id or payload a
// test passes in. The payload text is handed on as given, which lets broken JSON reach the guard.
// The idempotency key is left unset; one test relies on that to see the task id take its place.
SyncTask plainTask(const QString& entityType, const QString& entityId, const QString& payload) {
  return SyncTask({.id = QStringLiteral("sync_task_1"),
                   .entityType = entityType,
                   .entityId = entityId,
                   .payloadJson = payload,
                   .tenantId = kContext.tenantId,
                   .storeId = kContext.storeId,
                   .branchId = kContext.branchId,
                   .deviceId = kContext.deviceId,
                   .createdAt = UtcDateTime::fromUtcFields(2026, 3, 14)});
}

// Runs `body` and returns the message of the boundary violation it raises;
// fails the test when it raises nothing or another kind of error.
QString violationOf(const std::function<void()>& body) {
  // Handlers are tried in order, so the specific type has to stand before std::exception, which
  // would otherwise take a violation and report it as the wrong kind.
  try {
    body();
  } catch (const SyncBoundaryViolation& error) {
    return error.message();
  } catch (const std::exception& error) {
    // ADD_FAILURE records the failure but does not leave the function. The empty string returned
    // next also fails the caller's comparison, which prints the message that was expected.
    ADD_FAILURE() << "not a boundary violation: " << error.what();
    return {};
  }
  // Reached only when `body` returned normally, since both handlers return.
  ADD_FAILURE() << "accepted";
  return {};
}

// Follows one gold task with a complete cloud scope through the guard and checks three things:
// which ids change, which fields and keys stay as they were, and that the result is stable when it
// is normalised again.
TEST(SyncBoundaryGuard, NormalisesAGoldTaskAgainstItsCloudScopeAndKeepsTheTaskLocal) {
  const SyncBoundaryGuard guard;
  const GoldWriteSample sample;
  const JsonMap envelope = testing::goldSyncEnvelope(sample);
  const SyncTask task = testing::goldContractTask(sample, envelope, kCloud);

  const SyncTask sent = guard.normalizeTask(kContext, task);
  const JsonMap payload = JsonMap::parse(sent.payloadJson().toStdString());

  // The envelope speaks the cloud scope; the task itself stays local.
  EXPECT_EQ(payload["tenantId"], "cloud-t");
  EXPECT_EQ(payload["storeId"], "cloud-s");
  EXPECT_EQ(payload["branchId"], "cloud-b");
  EXPECT_EQ(payload["deviceId"], "cloud-d");
  EXPECT_EQ(sent.tenantId(), kContext.tenantId);
  EXPECT_EQ(sent.deviceId(), kContext.deviceId);
  EXPECT_EQ(sent.idempotencyKey(), sample.idempotencyKey);
  EXPECT_EQ(sent.id(), task.id());
  EXPECT_EQ(sent.sequenceNumber(), task.sequenceNumber());

  // Keys keep their places; contract values are rewritten where they stand.
  std::vector<std::string> before, after;
  // Comparing the key lists as sequences catches an added or dropped key as well as a moved one,
  // even for keys that no value check here reads.
  for (const auto& item : envelope.items()) before.push_back(item.key());
  for (const auto& item : payload.items()) after.push_back(item.key());
  EXPECT_EQ(after, before);
  // The nested business data has to come through unchanged; only top-level contract values may be
  // rewritten.
  EXPECT_EQ(payload["transaction"], envelope["transaction"]);
  EXPECT_EQ(payload["sideEffectEnvelope"], envelope["sideEffectEnvelope"]);
  EXPECT_EQ(payload["velmorantIdempotencyKey"], sample.idempotencyKey.toStdString());

  // A second pass (preparation, then sending) changes nothing more.
  EXPECT_EQ(guard.normalizeTask(kContext, sent).payloadJson(), sent.payloadJson());
}

// Neither value in the table can be worked out from the other: both capital families have the area
// expense_capital, yet initialisation is a capital_snapshot and movement a financial_ledger. A new
// family therefore needs a row with both values.
TEST(SyncBoundaryGuard, GivesEveryGoldFamilyTheContractValuesOfItsEntityType) {
  struct Case {
    GoldWriteFamily family;
    const char* domainArea;
    const char* conflictClass;
  };
  forEachCase<Case>(
      {{GoldWriteFamily::buying, "transaction", "financial_ledger"},
       {GoldWriteFamily::selling, "transaction", "financial_ledger"},
       {GoldWriteFamily::paymentDebit, "payment_debit", "financial_ledger"},
       {GoldWriteFamily::expense, "expense_capital", "financial_ledger"},
       {GoldWriteFamily::capitalInitialisation, "expense_capital", "capital_snapshot"},
       {GoldWriteFamily::capitalMovement, "expense_capital", "financial_ledger"},
       // The master builders write their own areas; the contract's replace them.
       {GoldWriteFamily::customerMaster, "party", "reference_master"},
       {GoldWriteFamily::supplierMaster, "party", "reference_master"},
       {GoldWriteFamily::expenseCategoryMaster, "expense_capital", "reference_master"}},
      [](const Case& c) {
        // The sample differs from the default only in its family, so differences between the rows
        // come from the family alone.
        GoldWriteSample sample;
        sample.family = c.family;
        const SyncTask sent =
            SyncBoundaryGuard().normalizeTask(kContext, testing::goldContractTask(sample));
        const JsonMap payload = JsonMap::parse(sent.payloadJson().toStdString());
        // The remaining codes are looked up in the test support's own table, so the guard's output
        // is not compared with itself.
        const auto& codes = testing::goldFamilyCodes(c.family);
        EXPECT_EQ(payload["velmorantDomainArea"], c.domainArea);
        EXPECT_EQ(payload["velmorantConflictClass"], c.conflictClass);
        EXPECT_EQ(payload["velmorantSyncEntityType"], codes.entityType);
        EXPECT_EQ(payload["velmorantWriteEventType"], codes.writeEvent);
        EXPECT_EQ(payload["velmorantWriteFamily"], codes.writeFamily);
        EXPECT_EQ(payload["velmorantLocalTable"], codes.localTable);
        EXPECT_EQ(payload["velmorantMergePolicy"], "manager_review");
        // Without cloud ids the active context is the envelope's scope.
        EXPECT_EQ(payload["tenantId"], "tenant-1");
      });
}

// Versions may be numbers or padded text, but only a positive whole number counts: " 3 " gives 3,
// while 0, "-2", 2.5 and a missing key all give 1. Tokens are trimmed, so " k-9 " gives "k-9", but
// an idempotency key made only of blanks stays exactly as it was.
TEST(SyncBoundaryGuard, ReadsEnvelopeVersionsAndTokensLeniently) {
  struct Case {
    const char* payload;
    const char* key;
    // Typed as JSON so that one column can hold both numbers and texts; a version returned as the
    // text "3" would not equal the number 3.
    JsonMap expected;
  };
  forEachCase<Case>(
      {{R"({"velmorantRecordVersion": " 3 "})", "velmorantRecordVersion", 3},
       {R"({"velmorantRecordVersion": 0})", "velmorantRecordVersion", 1},
       {R"({"velmorantRecordVersion": "-2"})", "velmorantRecordVersion", 1},
       {R"({"velmorantRecordVersion": 2.5})", "velmorantRecordVersion", 1},
       {R"({"velmorantMutationVersion": 6})", "velmorantMutationVersion", 6},
       {R"({})", "velmorantMutationVersion", 1},
       {R"({"velmorantIdempotencyKey": "  "})", "velmorantIdempotencyKey", "  "},
       {R"({"velmorantIdempotencyKey": " k-9 "})", "velmorantIdempotencyKey", "k-9"},
       {R"({"velmorantRemoteRevision": " 41 "})", "velmorantRemoteRevision", "41"},
       // The second place of the event code is read when the first is blank.
       {R"({"velmorantWriteEventType": " ", "velmorantSyncWriteEventType": "gold_expense_committed"})",
        "velmorantWriteEventType", "gold_expense_committed"}},
      [](const Case& c) {
        // Calling normalizePayload directly leaves the task out, so a value seen here comes from
        // the payload, the entity type or the context and not from task fields.
        const JsonMap result = SyncBoundaryGuard().normalizePayload(
            QStringLiteral("e1"), QStringLiteral("gold_expense"), object(c.payload), kContext);
        EXPECT_EQ(result[c.key], c.expected);
      });
}

// The entity type decides which ids are filled in. A store gains tenant, branch and device but no
// storeId, a terminal profile gains id and branchId, and a customer gains no scope id at all. A
// null branchId is accepted and stays null instead of being replaced.
TEST(SyncBoundaryGuard, CompletesScopeIdsPerRecordKind) {
  struct Case {
    QString entityType;
    QString entityId;
    const char* payload;
    const char* expected;
  };
  forEachCase<Case>(
      {// A payload without "id" gets the task's entity id.
       {"product", "p1", R"({"name": "Rice"})", R"({"name": "Rice", "id": "p1"})"},
       // A sale gains its store and branch, never tenant or device.
       {"sale", "s1", R"({"id": "s1"})",
        R"({"id": "s1", "storeId": "store-1", "branchId": "branch-1"})"},
       {"store", "store-1", R"({"id": "store-1", "name": "Main"})",
        R"({"id": "store-1", "name": "Main", "tenantId": "tenant-1", "branchId": "branch-1", "deviceId": "device-1"})"},
       {"terminalProfile", "device-1", R"({"deviceId": "device-1"})",
        R"({"deviceId": "device-1", "id": "device-1", "branchId": "branch-1"})"},
       // Null scope ids count as absent.
       {"customer", "c1", R"({"id": "c1", "branchId": null})", R"({"id": "c1", "branchId": null})"},
       // Entity types that merely look like gold codes are not gold.
       {"gold_ornament", "g1", R"({"id": "g1"})", R"({"id": "g1"})"}},
      [](const Case& c) {
        // Both sides are parsed objects, so the spacing of the raw strings in the table has no
        // effect on the result.
        EXPECT_EQ(SyncBoundaryGuard().normalizePayload(c.entityId, c.entityType, object(c.payload),
                                                       kContext),
                  object(c.expected));
      });
}

// A value of the wrong type is refused with the same text as a wrong value: id 1 and id "p2" both
// fail to match "p1". Missing and mismatched are told apart for the store id and the terminal's
// deviceId, and there an empty text counts as missing. Comparison is case-sensitive, so "DEVICE-1"
// is not "device-1".
TEST(SyncBoundaryGuard, RefusesPayloadsOutsideTheActiveScopeAsBoundaryViolations) {
  struct Case {
    QString entityType;
    QString entityId;
    const char* payload;
    // Compared in full. The wording depends on the record kind: sales and stores name the key, as
    // in "deviceId", while customers get "device".
    QString message;
  };
  forEachCase<Case>({{"product", "p1", R"({"id": 1})",
                      "Sync payload id does not match the queued product entity id."},
                     {"product", "p1", R"({"id": "p2"})",
                      "Sync payload id does not match the queued product entity id."},
                     {"sale", "s1", R"({"storeId": "store-2"})",
                      "Sync payload storeId does not match the active sync context."},
                     {"sale", "s1", R"({"branchId": 4})",
                      "Sync payload branchId does not match the active sync context."},
                     {"store", "store-1", R"({"name": "Main"})",
                      "Sync payload is missing the required store id boundary."},
                     {"store", "store-2", R"({"id": "store-2"})",
                      "Sync payload store id does not match the active sync context."},
                     {"store", "store-1", R"({"id": "store-1", "deviceId": "device-9"})",
                      "Sync payload deviceId does not match the active sync context."},
                     {"terminalProfile", "device-1", R"({"deviceId": ""})",
                      "Sync payload is missing the required terminal device boundary."},
                     {"terminalProfile", "device-1", R"({"deviceId": "device-2"})",
                      "Sync payload terminal device does not match the active sync context."},
                     {"customer", "c1", R"({"tenantId": "tenant-2"})",
                      "Sync payload tenant does not match the active sync context."},
                     {"customer", "c1", R"({"deviceId": "DEVICE-1"})",
                      "Sync payload device does not match the active sync context."}},
                    [](const Case& c) {
                      EXPECT_EQ(violationOf([&] {
                                  SyncBoundaryGuard().normalizePayload(c.entityId, c.entityType,
                                                                       object(c.payload), kContext);
                                }),
                                c.message);
                    });
}

TEST(SyncBoundaryGuard, RefusesUnknownGoldCodesAndMismatchedEventsWithoutBlamingTheScope) {
  // The payload's own code wins over the task's approved entity type.
  try {
    SyncBoundaryGuard().normalizePayload(QStringLiteral("e1"), QStringLiteral("gold_expense"),
                                         object(R"({"velmorantSyncEntityType": "gold_ornament"})"),
                                         kContext);
    // Reached only if the guard returned normally. The violation handler below stands ahead of the
    // ArgumentError one, so a violation cannot slip into the accepted branch whatever its base
    // class is.
    ADD_FAILURE() << "accepted";
  } catch (const SyncBoundaryViolation&) {
    ADD_FAILURE() << "an unknown code is no scope violation";
  } catch (const ArgumentError& error) {
    // The error names the parameter entityType even though the rejected code came from the payload
    // key velmorantSyncEntityType.
    EXPECT_EQ(error.name(), "entityType");
    EXPECT_EQ(error.message(), "is not an approved Velmorant sync entity type");
  }
  // The event code exists but belongs to another entity type; for gold_expense the guard accepts
  // gold_expense_committed. This is a contradiction inside the payload, so it must come out as a
  // plain StateError.
  try {
    SyncBoundaryGuard().normalizePayload(
        QStringLiteral("e1"), QStringLiteral("gold_expense"),
        object(R"({"velmorantWriteEventType": "gold_capital_state_written"})"), kContext);
    ADD_FAILURE() << "accepted";
  } catch (const SyncBoundaryViolation&) {
    ADD_FAILURE() << "an event mismatch is no scope violation";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(),
              "Velmorant sync write event gold_capital_state_written does not match entity type "
              "gold_expense.");
  }
}

TEST(SyncBoundaryGuard, ChecksTheTaskScopeBeforeItsPayload) {
  struct Case {
    // Each row replaces one id and leaves the other three matching, so the message shows which
    // comparison refused the task.
    SyncTaskChanges changes;
    QString message;
  };
  // The payload is deliberately not JSON. If the guard parsed it before comparing scopes, a format
  // error would come out first and violationOf would fail the case.
  const SyncTask task = plainTask("product", "p1", "not json");
  forEachCase<Case>({{{.tenantId = QStringLiteral("tenant-2")},
                      "Sync task tenant does not match the active sync context."},
                     {{.storeId = QStringLiteral("store-2")},
                      "Sync task store does not match the active sync context."},
                     {{.branchId = QStringLiteral("branch-2")},
                      "Sync task branch does not match the active sync context."},
                     {{.deviceId = QStringLiteral("")},
                      "Sync task device does not match the active sync context."}},
                    [&](const Case& c) {
                      EXPECT_EQ(violationOf([&] {
                                  SyncBoundaryGuard().normalizeTask(kContext,
                                                                    task.copyWith(c.changes));
                                }),
                                c.message);
                    });

  // A task without branch or device passes the scope check.
  SyncTask::Fields unscoped = plainTask("product", "p1", R"({"id": "p1"})").fields();
  // An absent id differs from an empty one: the table's last row sets deviceId to "" and is
  // refused, whereas a reset optional passes and is filled from the context.
  unscoped.branchId.reset();
  unscoped.deviceId.reset();
  const SyncTask sent = SyncBoundaryGuard().normalizeTask(kContext, SyncTask(unscoped));
  EXPECT_EQ(sent.branchId(), kContext.branchId);
  EXPECT_EQ(sent.deviceId(), kContext.deviceId);
  // Without an idempotency key the task id stands in.
  EXPECT_EQ(sent.idempotencyKey(), "sync_task_1");
}

TEST(SyncBoundaryGuard, RefusesPayloadsThatAreNotJsonObjects) {
  // Broken JSON, and a number beyond the range of a double, are format
  // errors, never the JSON library's own exceptions.
  for (const char* payload :
       {"{oops", R"({"id":"p1","price":1e400})", R"({"id":"p1","lines":[{"qty":-1e400}]})"}) {
    // The largest finite double is about 1.8e308, so 1e400 cannot be represented. The third
    // payload puts such a number inside a nested array, so reading only the top level must not let
    // it through.
    EXPECT_THROW(SyncBoundaryGuard().normalizeTask(kContext, plainTask("product", "p1", payload)),
                 FormatError)
        << payload;
  }
  try {
    // This text is valid JSON of the wrong shape, so it gives a StateError instead of a
    // FormatError. The message identifies the task as entity type, colon, entity id.
    SyncBoundaryGuard().normalizeTask(kContext, plainTask("product", "p1", "[1, 2]"));
    ADD_FAILURE() << "accepted";
  } catch (const SyncBoundaryViolation&) {
    ADD_FAILURE() << "a malformed payload is no scope violation";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), "Sync payload for product:p1 must be a JSON object.");
  }
}

// What normalizeTask gives: the task, or the kind and text of its failure.
struct Outcome {
  // Has a value exactly when normalizeTask returned; otherwise `failure` holds the text.
  std::optional<SyncTask> task;
  std::string failure;
};

// Turning exceptions into values lets one comparison cover accepted and refused payloads alike.
Outcome outcomeOf(const SyncBoundaryGuard& guard, const SyncTask& task) {
  try {
    return {guard.normalizeTask(kContext, task), {}};
  } catch (const std::exception& error) {
    // Through the reference, typeid gives the type actually thrown, so two kinds of error with the
    // same text still differ. The name's spelling depends on the compiler, which is harmless here
    // because both sides come from the same run.
    return {std::nullopt, std::string(typeid(error).name()) + ": " + error.what()};
  }
}

// Compact payloads are read at their top level only; the results, refusals
// included, are those of reading them whole. Nested maps in the places of
// scope ids, versions and codes count as values that are not texts.
TEST(SyncBoundaryGuard, ReadsCompactPayloadsAtTheTopLevelWithTheWholeReadingsResults) {
  // There is no expected column: the whole reading supplies it. A row thus proves that both
  // readings agree, not that their shared result is right.
  struct Case {
    QString entityType;
    QString entityId;
    std::string payload;
    // When true, the task also carries all four cloud ids, so the same envelope is normalised to
    // the cloud scope as well.
    bool cloud = false;
  };
  const SyncBoundaryGuard quick;
  const SyncBoundaryGuard whole(SyncBoundaryGuard::PayloadReading::whole);
  // dump() without an indent writes compact text, the form that the top-level reading is meant
  // for.
  const std::string envelope = testing::goldSyncEnvelope(GoldWriteSample{}).dump();
  // The rows aim at places where a shortcut could drift from a full parse: escapes beside raw
  // UTF-8, -0.0 and 1e+20, a repeated "id", scope keys inside nested maps, and
  // 18446744073709551615, which is 2^64 - 1 and too large for a signed 64-bit integer. One row has
  // spaces, and the last two are broken JSON and an array.
  forEachCase<Case>(
      {
          {"gold_buying_transaction", GoldWriteSample{}.recordId, envelope},
          {"gold_buying_transaction", GoldWriteSample{}.recordId, envelope, true},
          {"gold_expense", "e1",
           R"({"id":"e1","detail":{"note":"a\"b\n\u0001 caf\u00e9","amount":-0.0,"n":[1.5,1e+20]},)"
           R"("velmorantRecordVersion":"7"})"},
          {"gold_expense", "e1",
           R"({"id":"e1","detail":{"note":"a\"b\n\u0001 café ₵","amount":-0.0,"n":[1.5,1e+20]},)"
           R"("velmorantRecordVersion":"7"})"},
          {"gold_expense", "e1",
           R"({"velmorantIdempotencyKey":{"k":1},"velmorantMutationVersion":[2]})"},
          {"gold_expense", "e1", R"({"velmorantSyncEntityType":{"code":"gold_expense"}})"},
          {"gold_expense", "e1",
           R"({"velmorantWriteEventType":{},"velmorantSyncWriteEventType":"gold_expense_committed"})"},
          {"gold_expense", "e1",
           R"({"velmorantRecordVersion":-3,"velmorantMutationVersion":18446744073709551615})"},
          {"gold_expense", "e1", R"({"velmorantWriteEventType":"gold_capital_state_written"})"},
          {"gold_expense", "e1", R"({"tenantId":{"id":"tenant-1"}})"},
          {"customer", "c1", R"({"tenantId":{"id":"tenant-1"}})"},
          {"customer", "c1", R"({"id":"c1","branchId":null,"extra":{"tenantId":"tenant-2"}})"},
          {"product", "p1", R"({"id":{"value":"p1"}})"},
          {"product", "p1", R"({"id":"p1","lines":[{"id":"l1"},{"id":"l2"}]})"},
          {"sale", "s1", R"({"id":"s1","storeId":["store-1"]})"},
          {"sale", "s1", R"({"id":"s1","lines":[]})"},
          {"store", "store-1", R"({"id":{"x":1},"name":"Main"})"},
          {"store", "store-1", R"({"id":"store-1","settings":{"id":"other"}})"},
          {"terminalProfile", "device-1", R"({"deviceId":{}})"},
          {"product", "p1", R"({"id":"p1","id":"p2"})"},
          {"product", "p1", R"({"id": "p1", "lines": [1]})"},
          {"product", "p1", "{oops"},
          {"product", "p1", "[1,2]"},
      },
      [&](const Case& c) {
        // Names the failing row by its payload, cut to 120 bytes because the gold envelope is
        // long.
        SCOPED_TRACE(c.payload.substr(0, 120));
        SyncTask task = plainTask(c.entityType, c.entityId, QString::fromStdString(c.payload));
        if (c.cloud) {
          task = task.copyWith({.cloudTenantId = std::optional(kCloud.tenantId),
                                .cloudStoreId = std::optional(kCloud.storeId),
                                .cloudBranchId = std::optional(kCloud.branchId),
                                .cloudDeviceId = std::optional(kCloud.deviceId)});
        }
        // Both guards get the same task, so a difference can only come from the way the payload is
        // read.
        const Outcome expected = outcomeOf(whole, task);
        const Outcome actual = outcomeOf(quick, task);
        // Needed beside the task comparison: when both readings throw, both tasks are empty and
        // equal, and only this text can show that they failed differently.
        EXPECT_EQ(actual.failure, expected.failure);
        EXPECT_EQ(actual.task, expected.task);
      });
}

TEST(SyncBoundaryGuard, UsesTheActiveScopeForGoldTasksWithoutAFullCloudScope) {
  const GoldWriteSample sample;
  GoldCloudScope partial = kCloud;
  // A blank id counts as missing, and one missing id discards the whole cloud scope: tenantId
  // becomes "tenant-1" although a cloud tenant is set. Mixing the two scopes would give an
  // envelope that belongs to neither.
  partial.branchId = QStringLiteral("   ");
  const SyncTask sent = SyncBoundaryGuard().normalizeTask(
      kContext, testing::goldContractTask(sample, std::nullopt, partial));
  const JsonMap payload = JsonMap::parse(sent.payloadJson().toStdString());
  EXPECT_EQ(payload["tenantId"], "tenant-1");
  EXPECT_EQ(payload["branchId"], "branch-1");

  // Cloud ids are only for gold envelopes: a product keeps the active scope.
  SyncTask::Fields product =
      plainTask("product", "p1", R"({"id": "p1", "storeId": "store-1"})").fields();
  // All four cloud ids are set, so an incomplete scope cannot be the reason they are ignored. If
  // the guard used them for a product, the payload's "store-1" would be compared with "cloud-s"
  // and refused.
  product.cloudTenantId = kCloud.tenantId;
  product.cloudStoreId = kCloud.storeId;
  product.cloudBranchId = kCloud.branchId;
  product.cloudDeviceId = kCloud.deviceId;
  EXPECT_NO_THROW(SyncBoundaryGuard().normalizeTask(kContext, SyncTask(product)));
}

}  // namespace
}  // namespace velmorant
