// Whether a receipt reference is taken: the buys of the asking terminal's
// scope, reversed ones included, compared exactly.

#include "gold_read_test_support.h"

#include "data_local/gold/gold_daos.h"

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::GoldRowScope;

// Adds one helper to the shared store fixture, so each buy differs only in id, scope, reference
// and reversal.
class GoldReceiptReferenceReads : public testing::GoldStoreTest {
 protected:
  // The amounts are fixed because the lookup turns on reference and scope alone. The reversal flag
  // is set on the finished record, before the insert writes it.
  void storeBuy(const QString& id, const GoldRowScope& scope, const QString& reference,
                bool reversed = false) {
    GoldBuyingInput::Fields fields =
        testing::buyFields(GoldBuyingTransactionType::customerGold, 12.5, 0.75, 5400, 2, 100, 50);
    fields.legacyReceiptRefNo = reference;
    auto record = testing::goldBuyingRecord(id, scope, fields, at(0));
    record.isReversed = reversed;
    ledger.insert(record);
  }
};

TEST_F(GoldReceiptReferenceReads, FindsTheReferenceOfAnyBuyOfTheScopeExactly) {
  storeBuy(QStringLiteral("b1"), terminal, QStringLiteral("R-1"));
  storeBuy(QStringLiteral("b2"), terminal, QStringLiteral("R-2"), true);
  // Clearing both branch and device makes the row shop-wide; the rows below change one field and
  // keep the terminal's defaults for the rest.
  storeBuy(QStringLiteral("b3"), {.branchId = std::nullopt, .deviceId = std::nullopt},
           QStringLiteral("R-3"));
  storeBuy(QStringLiteral("b4"), {.deviceId = QStringLiteral("device-2")}, QStringLiteral("R-4"));
  storeBuy(QStringLiteral("b5"), {.storeId = QStringLiteral("store-2")}, QStringLiteral("R-5"));

  struct Case {
    QString reference;
    StoreScopeFilter scope;
    bool taken;
  };
  const StoreScopeFilter here = terminal.filter();
  // R-4 is asked for twice: the terminal's scope misses it because it belongs to device-2, but a
  // scope naming only tenant and store finds it. The near misses in case, leading space and prefix
  // show that the reference is neither folded, trimmed nor matched in part.
  forEachCase<Case>(
      {{"R-1", here, true},
       {"R-2", here, true},  // reversed buys keep their reference
       {"R-3", here, true},  // a shop-wide row is every terminal's
       {"R-4", here, false},
       {"R-4", {.tenantId = "tenant-1", .storeId = "store-1"}, true},
       {"R-5", here, false},
       {"r-1", here, false},
       {" R-1", here, false},
       {"R-", here, false},
       {"R-1", {.storeId = "store-1"}, false},  // no tenant: nothing
       {"R-1", {.tenantId = "tenant-2", .storeId = "store-1"}, false}},
      [&](const Case& c) {
        EXPECT_EQ(repository.goldTransactionDao().hasBuyingReceiptReference(c.reference, c.scope),
                  c.taken);
      });
}

}  // namespace
}  // namespace velmorant
