/*
 * Checks how sales are written to the sales, sale_lines and payments tables and read back, using a
 * store in a temporary directory. The first group saves small sales, changes stored rows with raw
 * SQL where a case needs damaged data, and compares what is then read. The second group stores 48
 * varied sales, checks the full list against a copy kept in memory, and then measures the reads
 * bounded by time or session against that list. Lines and payments come back in id order and sales
 * newest first, so expected values must be arranged the same way.
 */
#include "data_local/retail/sales_tables.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/sales/sale.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "retail_table_test_support.h"
#include "store_test_support.h"
#include "support/record_ids.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::idsOf;
using testing::queryInt;
using testing::queryRows;
using testing::queryText;
using Ids = std::vector<QString>;

UtcDateTime saleAt(int day, int hour = 0) { return UtcDateTime::fromUtcFields(2026, 4, day, hour); }

// The default quantity of 2 at 12.5 makes 25 a line, so the two lines of sale() add up to its
// total of 50.
SaleLine line(const QString& id, const QString& saleId, std::int64_t quantity = 2) {
  return SaleLine{.id = id,
                  .saleId = saleId,
                  .productId = QStringLiteral("prod-") + id,
                  .productName = QStringLiteral("Item ") + id,
                  .quantity = quantity,
                  .unitPrice = 12.5};
}

Payment payment(const QString& id, const QString& saleId, PaymentMethod method, double amount) {
  return Payment{.id = id, .saleId = saleId, .method = method, .amount = amount};
}

// A completed sale with two lines and one payment, in scope T1/S1/B1/D1.
Sale sale(const QString& id, UtcDateTime createdAt = saleAt(1)) {
  // Line and payment ids are built from the sale id, such as s1-l1, so different sales do not
  // clash. The lines stand in id order, so a stored sale reads back equal without rearranging.
  return Sale{.id = id,
              .tenantId = QStringLiteral("T1"),
              .storeId = QStringLiteral("S1"),
              .branchId = QStringLiteral("B1"),
              .deviceId = QStringLiteral("D1"),
              .operatorId = QStringLiteral("u1"),
              .lines = {line(id + "-l1", id), line(id + "-l2", id)},
              .payments = {payment(id + "-p1", id, PaymentMethod::cash, 50)},
              .subtotalAmount = 50,
              .totalAmount = 50,
              .createdAt = createdAt,
              .status = SaleStatus::completed};
}

// The order of the members matters: the store opens a file inside dir, and the repository works on
// the store. They are destroyed in reverse order.
class SalesTablesTest : public ::testing::Test {
 protected:
  SQLite::Database& db() { return store.connection(); }
  long long count(const char* table) {
    return queryInt(db(), std::string("SELECT COUNT(*) FROM ") + table);
  }

  testing::TempDataDir dir;
  SqliteLocalStore store{dir.filePath(QStringLiteral("velmorant.db"))};
  PosRepository repository{store};
};

TEST_F(SalesTablesTest, SavedSaleReadsBackWithLinesPaymentsAndTaxLines) {
  Sale full{
      .id = "s1",
      .tenantId = "T1",
      .storeId = "S1",
      .branchId = "B1",
      .deviceId = "D1",
      .operatorId = "u1",
      // Stored out of id order; read back by id.
      .lines = {line("l2", "s1", 1), line("l1", "s1", -3)},
      .payments = {Payment{.id = "p2",
                           .saleId = "s1",
                           .method = PaymentMethod::mobileMoney,
                           .amount = 20.25,
                           .reference = "MM-778",
                           .receivedAt = saleAt(2, 10)},
                   payment("p1", "s1", PaymentMethod::card, 30)},
      .subtotalAmount = 45.5,
      .discountAmount = 2.25,
      .taxAmount = 6.83,
      .taxLines = {SaleTaxLine{.code = "VAT", .label = "VAT 15%", .ratePercent = 15, .amount = 6.5},
                   SaleTaxLine{
                       .code = "NHIL", .label = "NHIL", .ratePercent = 2.5, .amount = 0.33}},
      .totalAmount = 50.08,
      .createdAt = UtcDateTime::fromUtcFields(2026, 4, 2, 9, 30, 0, 250, 125),
      .status = SaleStatus::refunded,
      .sessionId = "session-1",
      .originalSaleId = "s0",
      .customerId = "c1",
      .customerName = "Amanda",
      .notes = "Refunded at the counter",
      .syncedAt = saleAt(3),
  };
  repository.saveSale(full);

  Sale expected = full;
  // Both lists hold two entries in descending id order, so reversing them gives the order of the
  // read: l1, l2 and p1, p2. The tax lines stay as given, VAT before NHIL, since they are kept as
  // one JSON array.
  std::reverse(expected.lines.begin(), expected.lines.end());
  std::reverse(expected.payments.begin(), expected.payments.end());
  EXPECT_EQ(repository.getSaleById("s1"), expected);
  EXPECT_EQ(repository.listSales(), std::vector<Sale>{expected});
  // Pins the stored text itself: the order of the keys, no blanks between them, and a whole rate
  // of 15 written as 15.0.
  EXPECT_EQ(queryText(db(), "SELECT tax_lines_json FROM sales"),
            R"([{"code":"VAT","label":"VAT 15%","ratePercent":15.0,"amount":6.5},)"
            R"({"code":"NHIL","label":"NHIL","ratePercent":2.5,"amount":0.33}])");
  // The two tables are not joined on the sale id, so this gives a single row only while s1 is the
  // one stored sale; it has to run before s2 is saved. The 250 milliseconds and 125 microseconds
  // of createdAt appear as .250125.
  EXPECT_EQ(
      queryRows(db(),
                "SELECT status, created_at, method FROM sales, payments"
                " WHERE payments.id = 'p2'"),
      (std::vector<testing::TextRow>{{"refunded", "2026-04-02T09:30:00.250125Z", "mobileMoney"}}));

  // No tax lines are written as an empty array.
  repository.saveSale(sale("s2"));
  EXPECT_EQ(queryText(db(), "SELECT tax_lines_json FROM sales WHERE id = 's2'"), "[]");
  EXPECT_TRUE(repository.getSaleById("s2")->taxLines.empty());
}

TEST_F(SalesTablesTest, SavingAgainReplacesEveryColumnLineAndPayment) {
  repository.saveSale(sale("s1"));
  repository.saveSale(sale("other"));

  Sale again = sale("s1");
  // Leaves s1-l1 alone, so the row of s1-l2 has to disappear from the table.
  again.lines.pop_back();
  again.payments = {payment("s1-p9", "s1", PaymentMethod::bankTransfer, 25)};
  again.status = SaleStatus::voided;
  again.totalAmount = 25;
  again.notes = "Voided";
  again.syncedAt = saleAt(4);
  // A value taken away has to be stored as NULL; an update that skipped unset fields would leave
  // B1 in place.
  again.branchId.reset();
  repository.saveSale(again);

  EXPECT_EQ(repository.getSaleById("s1"), again);
  EXPECT_EQ(count("sale_lines"), 3);  // one of s1, two of the other sale
  EXPECT_EQ(count("payments"), 2);
  EXPECT_EQ(repository.getSaleById("other"), sale("other"));
}

// Two kinds of bad entry are treated differently. An array element that is not an object is passed
// over, so a VAT object followed by 7 still gives VAT. An object with a missing label or a rate
// stored as text empties the whole list, even when the object before it was good.
TEST_F(SalesTablesTest, TaxLinesThatCannotBeReadGiveNoneAndNeverFailTheRead) {
  repository.saveSale(sale("s1"));
  struct Case {
    std::optional<std::string> stored;
    std::vector<QString> codes;
  };
  forEachCase<Case>(
      {
          {R"([{"code":"VAT","label":"VAT","ratePercent":15,"amount":3}, 7])", {"VAT"}},
          {R"([{"code":"VAT","label":"VAT","ratePercent":15,"amount":3},)"
           R"( {"code":"X","ratePercent":1,"amount":1}])",
           {}},
          {R"([{"code":"VAT","label":"VAT","ratePercent":"15","amount":3}])", {}},
          {R"(["VAT", null, [], {"code":"A","label":"a","ratePercent":0.5,"amount":0}])", {"A"}},
          {"null", {}},
          {"{}", {}},
          {"[]", {}},
          {"   ", {}},
          {"not json", {}},
          {std::nullopt, {}},
      },
      [&](const Case& c) {
        // No WHERE is needed, as s1 is the one stored sale and each case overwrites the text of
        // the case before. A parameter left unbound is NULL in SQLite, which is how the nullopt
        // case is stored.
        SQLite::Statement update(db(), "UPDATE sales SET tax_lines_json = ?");
        if (c.stored) update.bind(1, *c.stored);
        update.exec();
        std::vector<QString> codes;
        // Kept in a local so that it outlives the loop below; before C++23 a temporary sale inside
        // the range expression would be destroyed before the first pass.
        const Sale read = *repository.getSaleById("s1");
        for (const SaleTaxLine& taxLine : read.taxLines) {
          codes.push_back(taxLine.code);
        }
        EXPECT_EQ(codes, c.codes);
      });
}

TEST_F(SalesTablesTest, StatusMustBeAnExactNameAndBadRowsFailTheirRead) {
  repository.saveSale(sale("s1"));
  repository.saveSale(sale("s2"));

  // Differs from a valid name by its capital C alone. The list fails as a whole because of this
  // one row, while reading s1 by id does not touch it.
  db().exec("UPDATE sales SET status = 'Completed' WHERE id = 's2'");
  EXPECT_THROW(repository.listSales(), FormatError);
  EXPECT_EQ(repository.getSaleById("s1")->status, SaleStatus::completed);
  db().exec("UPDATE sales SET status = 'completed' WHERE id = 's2'");
  EXPECT_EQ(repository.listSales().size(), 2u);

  // An unknown payment method reads as cash; a bad line fails its sale.
  db().exec("UPDATE payments SET method = 'voucher-x' WHERE sale_id = 's1'");
  EXPECT_EQ(repository.getSaleById("s1")->payments.front().method, PaymentMethod::cash);
  db().exec("UPDATE sale_lines SET quantity = 'two' WHERE id = 's2-l1'");
  EXPECT_THROW(repository.getSaleById("s2"), FormatError);
  EXPECT_THROW(repository.listSales(), FormatError);
  // Unlike the method, which falls back to cash, a payment time that cannot be parsed fails the
  // sale.
  db().exec("UPDATE payments SET received_at = 'someday' WHERE sale_id = 's1'");
  EXPECT_THROW(repository.getSaleById("s1"), FormatError);
}

TEST_F(SalesTablesTest, MissingAmountsReadAsZero) {
  // The loose table accepts NULL in the amount columns. It has to be made before the save, since
  // making it drops the stored rows.
  testing::recreateLooseTable(db(), "sales");
  repository.saveSale(sale("s1"));
  db().exec("UPDATE sales SET subtotal_amount = NULL, discount_amount = NULL, tax_amount = NULL");
  const Sale read = *repository.getSaleById("s1");
  EXPECT_EQ(read.subtotalAmount, 0);
  EXPECT_EQ(read.discountAmount, 0);
  EXPECT_EQ(read.taxAmount, 0);
  // The total is the exception: subtotal, discount and tax fall back to zero, but a sale without a
  // total is not read.
  db().exec("UPDATE sales SET total_amount = NULL");
  EXPECT_THROW(repository.getSaleById("s1"), FormatError);
}

TEST_F(SalesTablesTest, ScopeFiltersAndNewestFirst) {
  struct Row {
    QString id;
    std::optional<QString> tenant, store, branch, device;
    int day;
  };
  // Saved in an order that is not the order of the days: nob of day 3 comes before b2 of day 2. A
  // list that followed the order of saving, forwards or backwards, would not match.
  for (const Row& row : std::vector<Row>{{"b1", "T1", "S1", "B1", "D1", 1},
                                         {"nob", "T1", "S1", std::nullopt, "D1", 3},
                                         {"b2", "T1", "S1", "B2", "D1", 2},
                                         {"d2", "T1", "S1", "B1", "D2", 4},
                                         {"t2", "T2", "S1", "B1", "D1", 5}}) {
    Sale s = sale(row.id, saleAt(row.day));
    s.tenantId = row.tenant;
    s.storeId = *row.store;
    s.branchId = row.branch;
    s.deviceId = row.device;
    repository.saveSale(s);
  }
  struct Case {
    StoreScopeFilter filter;
    Ids listed;     // newest first
    Ids foundById;  // getSaleById of each id with the same filter
  };
  forEachCase<Case>(
      {
          {{}, {"t2", "d2", "nob", "b2", "b1"}, {"b1", "b2", "d2", "nob", "t2"}},
          // The branch is matched exactly by the list and not at all by id.
          {{"T1", "S1", "B1", "D1"}, {"b1"}, {"b1", "b2", "nob"}},
          {{"T1", "S1", std::nullopt, "D1"}, {"nob", "b2", "b1"}, {"b1", "b2", "nob"}},
          {{.deviceId = "D2"}, {"d2"}, {"d2"}},
          {{.tenantId = "T2"}, {"t2"}, {"t2"}},
          {{.storeId = "S9"}, {}, {}},
      },
      [&](const Case& c) {
        EXPECT_EQ(idsOf(repository.listSales(c.filter)), c.listed);
        Ids found;
        // Asked in this fixed order, so foundById is written in it too and not newest first.
        for (const QString& id : Ids{"b1", "b2", "d2", "nob", "t2"}) {
          if (repository.getSaleById(id, c.filter)) found.push_back(id);
        }
        EXPECT_EQ(found, c.foundById);
      });
}

TEST_F(SalesTablesTest, SaveSaleJoinsAnOpenTransactionAndRollsBackWithIt) {
  // Rolled back with the caller's transaction.
  EXPECT_THROW(repository.runInImmediateTransaction([&] {
    repository.saveSale(sale("s1"));
    EXPECT_TRUE(repository.getSaleById("s1"));
    throw std::runtime_error("checkout cancelled");
  }),
               std::runtime_error);
  EXPECT_EQ(store.transactionDepth(), 0);
  // One sum for three tables: it is zero only when sales, lines and payments are all gone.
  EXPECT_EQ(count("sales") + count("sale_lines") + count("payments"), 0);

  // Committed with it (no second BEGIN inside).
  repository.runInImmediateTransaction([&] {
    repository.saveSale(sale("s1"));
    repository.saveSale(sale("s2"));
  });
  EXPECT_EQ(idsOf(repository.listSales()).size(), 2u);
}

TEST_F(SalesTablesTest, FailedSaveOutsideATransactionLeavesNothingBehind) {
  repository.saveSale(sale("s1"));
  const Sale before = *repository.getSaleById("s1");

  // A line id already stored under another sale: the plain insert fails and
  // the new sale row, its deletes and earlier inserts are all rolled back.
  Sale clash = sale("s2");
  clash.lines.push_back(line("s1-l1", "s2"));
  EXPECT_THROW(repository.saveSale(clash), SQLite::Exception);
  EXPECT_FALSE(repository.getSaleById("s2"));

  // Saving s1 again with a repeated payment id fails after its old lines and
  // payments were deleted: they come back with the rollback.
  Sale repeated = sale("s1");
  // Changed as well, so that the comparison with before also shows whether the update of the sale
  // row was undone.
  repeated.status = SaleStatus::voided;
  repeated.payments.push_back(repeated.payments.front());
  EXPECT_THROW(repository.saveSale(repeated), SQLite::Exception);
  EXPECT_EQ(repository.getSaleById("s1"), before);
  EXPECT_EQ(count("sale_lines"), 2);
  EXPECT_EQ(store.transactionDepth(), 0);

  // The connection is usable again afterwards.
  repository.saveSale(sale("s3"));
  EXPECT_EQ(repository.listSales().size(), 2u);
}

}  // namespace
}  // namespace velmorant

namespace velmorant {
namespace {

// Equal lists of sales; a difference reads as the first differing sale's map.
void expectSameSales(const std::vector<Sale>& actual, const std::vector<Sale>& expected) {
  EXPECT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
    if (actual[i] == expected[i]) continue;
    ADD_FAILURE() << "sale #" << i
                  << "\n  read:     " << json::encode(actual[i].toMap()).toStdString()
                  << "\n  expected: " << json::encode(expected[i].toMap()).toStdString();
    // One missing sale shifts all that follow it, so reporting goes no further than the first
    // difference.
    return;
  }
}

// Sales in several scopes, some within one millisecond of each other (their
// texts then order by digits, not by time), with tax-line texts of every
// kind a stored row may hold.
class SalesReadPaths : public SalesTablesTest {
 protected:
  void SetUp() override {
    // The first sale falls one millisecond before midnight, and the 48 sales lie 2237 seconds
    // apart, so they reach about 29 hours on, into April 3. Numbers divisible by three keep whole
    // milliseconds; the others add their number in microseconds, such as .999001 for sale-01.
    const UtcDateTime base = UtcDateTime::fromUtcFields(2026, 4, 1, 23, 59, 59, 999);
    for (int i = 0; i < 48; ++i) {
      Sale s = sale(QStringLiteral("sale-%1").arg(i, 2, 10, QLatin1Char('0')),
                    base.addSeconds(std::int64_t{i} * 2237).addMicroseconds(i % 3 == 0 ? 0 : i));
      // The different divisors mix the scopes. For example, 16 leaves 1 when divided by 5 and 2
      // when divided by 7, so sale-16 is in T2 and S2, the only one of the 48 in both.
      if (i % 5 == 1) s.tenantId = QStringLiteral("T2");
      if (i % 7 == 2) s.storeId = QStringLiteral("S2");
      if (i % 4 == 3) s.branchId.reset();
      if (i % 6 == 4) s.deviceId = QStringLiteral("D2");
      if (i % 2 == 0) {
        s.taxLines = {SaleTaxLine{.code = QStringLiteral("VAT"),
                                  .label = QStringLiteral("VAT ü"),
                                  .ratePercent = 15,
                                  .amount = i % 4 == 0 ? 7.5 : 0.25 * i}};
      }
      // Sales without lines, such as sale-05 and sale-14, must still be listed; a read that used
      // an inner join on the lines would lose them.
      if (i % 9 == 5) s.lines.clear();
      if (i % 3 != 2)
        s.sessionId = i % 3 == 0 ? QStringLiteral("shift-a") : QStringLiteral("shift-b");
      // Put in front because p0 sorts before p1 and payments are read back by id.
      if (i % 8 == 6) {
        s.payments.insert(s.payments.begin(), payment(s.id + "-p0", s.id, PaymentMethod::card, 1));
      }
      store.saveSale(s);
      expected.push_back(s);
    }
    // Tax-line texts that other programs or damage may have left.
    const std::vector<std::pair<const char*, std::optional<const char*>>> stored = {
        {"sale-01", "  []"},
        {"sale-03", "not json"},
        {"sale-05", "{}"},
        {"sale-07", R"([1, {"code":"L","label":"Levy","ratePercent":2,"amount":0.5}])"},
        {"sale-09", R"([{"code":"L"}])"},
        {"sale-11", std::nullopt},
        {"sale-13", " \t "},
        {"sale-15", "[\"\xff\"]"},
    };
    for (const auto& [id, text] : stored) {
      SQLite::Statement update(db(), "UPDATE sales SET tax_lines_json = ?2 WHERE id = ?1");
      update.bind(1, id);
      text ? update.bind(2, *text) : update.bind(2);
      update.exec();
      for (Sale& s : expected) {
        if (s.id != QLatin1String(id)) continue;
        // The expected lines come from the parser itself, so this fixture checks that the reads
        // agree with it; what such texts give is pinned in the earlier test of unreadable tax
        // lines.
        s.taxLines = saleTaxLinesFromJson(text ? std::optional<QString>(QString::fromUtf8(*text))
                                               : std::nullopt);
      }
    }
    // std::sort does not keep the order of equal elements, which does not matter here as no two
    // sales have the same time.
    std::sort(expected.begin(), expected.end(),
              [](const Sale& a, const Sale& b) { return a.createdAt > b.createdAt; });
  }

  // Repeats the scope rule in plain C++ as a measure for the SQL. A set branch does not match a
  // sale without one, because an empty optional is unequal to a value.
  std::vector<Sale> expectedIn(const StoreScopeFilter& scope) const {
    std::vector<Sale> kept;
    for (const Sale& s : expected) {
      if ((!scope.tenantId || s.tenantId == scope.tenantId) &&
          (!scope.storeId || s.storeId == *scope.storeId) &&
          (!scope.branchId || s.branchId == scope.branchId) &&
          (!scope.deviceId || s.deviceId == scope.deviceId)) {
        kept.push_back(s);
      }
    }
    return kept;
  }

  std::vector<Sale> expected;
};

TEST_F(SalesReadPaths, SetBasedReadsGiveWhatWasStoredAndBoundedReadsWhatTheFullReadKeeps) {
  const std::vector<StoreScopeFilter> scopes = {
      {},
      {.tenantId = QStringLiteral("T1"), .storeId = QStringLiteral("S1")},
      {.tenantId = QStringLiteral("T1"),
       .storeId = QStringLiteral("S1"),
       .branchId = QStringLiteral("B1"),
       .deviceId = QStringLiteral("D1")},
      {.storeId = QStringLiteral("S1")},
      {.tenantId = QStringLiteral("T2"), .storeId = QStringLiteral("S2")},
      {.tenantId = QStringLiteral("T9"), .storeId = QStringLiteral("S1")},
  };
  const UtcDateTime first = expected.back().createdAt;
  // Index 24 of the 48 is sale-23, at 14:17:30.999023 on April 2. It belongs to T1 and S2, so
  // among these scopes only the unfiltered one holds it.
  const UtcDateTime middle = expected[expected.size() / 2].createdAt;
  struct Window {
    std::optional<UtcDateTime> from;
    std::optional<UtcDateTime> to;
  };
  // The day from April 2 to April 3 takes sale-01 to sale-38 of the full list and leaves out
  // sale-00, one millisecond too early. The window of 999 microseconds either side of sale-23 runs
  // from 30.998024 to 31.000022 seconds, so it crosses a change of second.
  const std::vector<Window> windows = {
      {std::nullopt, std::nullopt},
      {UtcDateTime::fromUtcFields(2026, 4, 2), UtcDateTime::fromUtcFields(2026, 4, 3)},
      {middle, std::nullopt},               // from is inclusive
      {std::nullopt, middle},               // to is exclusive
      {middle, middle.addMicroseconds(1)},  // exactly one sale
      {first.addMicroseconds(-1), first.addMicroseconds(2)},
      {middle.addMicroseconds(-999), middle.addMicroseconds(999)},
      {UtcDateTime::fromUtcFields(2027, 1, 1), std::nullopt},
  };
  for (const StoreScopeFilter& scope : scopes) {
    SCOPED_TRACE(scope.tenantId.value_or("-").toStdString() + "/" +
                 scope.storeId.value_or("-").toStdString());
    const std::vector<Sale> all = repository.listSales(scope);
    expectSameSales(all, expectedIn(scope));
    for (const Window& window : windows) {
      std::vector<Sale> kept;
      std::copy_if(all.begin(), all.end(), std::back_inserter(kept), [&](const Sale& s) {
        return (!window.from || s.createdAt >= *window.from) &&
               (!window.to || s.createdAt < *window.to);
      });
      SCOPED_TRACE((window.from ? window.from->toIsoString().toStdString() : "open") + " .. " +
                   (window.to ? window.to->toIsoString().toStdString() : "open"));
      expectSameSales(repository.listSalesCreatedBetween(scope, window.from, window.to), kept);
    }
  }
  for (const Sale& s : expected) {
    const std::optional<Sale> byId = repository.getSaleById(s.id);
    ASSERT_TRUE(byId.has_value()) << s.id.toStdString();
    expectSameSales({*byId}, {s});
  }
}

TEST_F(SalesReadPaths, SessionReadKeepsWhatTheFullReadHasOfThatSession) {
  const std::vector<StoreScopeFilter> scopes = {
      {},
      {.tenantId = QStringLiteral("T1"), .storeId = QStringLiteral("S1")},
      {.tenantId = QStringLiteral("T1"),
       .storeId = QStringLiteral("S1"),
       .branchId = QStringLiteral("B1"),
       .deviceId = QStringLiteral("D1")},
      {.tenantId = QStringLiteral("T9"), .storeId = QStringLiteral("S1")},
  };
  for (const StoreScopeFilter& scope : scopes) {
    SCOPED_TRACE(scope.tenantId.value_or("-").toStdString() + "/" +
                 scope.storeId.value_or("-").toStdString());
    const std::vector<Sale> all = repository.listSales(scope);
    // No sale is stored under shift-none. Sales without a session hold an empty optional, which
    // equals no string, so the last value must not bring them in.
    for (const QString& session : {QStringLiteral("shift-a"), QStringLiteral("shift-b"),
                                   QStringLiteral("shift-none"), QString()}) {
      std::vector<Sale> kept;
      std::copy_if(all.begin(), all.end(), std::back_inserter(kept),
                   [&](const Sale& s) { return s.sessionId == session; });
      SCOPED_TRACE(session.toStdString());
      expectSameSales(repository.listSalesOfSession(scope, session), kept);
    }
  }
}

TEST_F(SalesReadPaths, TheDaysReadUsesTheScopeAndTimeIndex) {
  // The statement is written out here and not taken from the repository, so a change to that read
  // has to be repeated by hand. NULL IS NULL is true, so the branch condition excludes no row, as
  // with an unset filter.
  const auto plan = queryRows(
      db(),
      "EXPLAIN QUERY PLAN SELECT * FROM sales WHERE tenant_id = 'T1' AND store_id = 'S1' AND "
      "(NULL IS NULL OR branch_id = NULL) AND created_at >= '2026' AND created_at < '2027'");
  ASSERT_FALSE(plan.empty());
  // The last column of a plan row describes the step, so this searches the last step's text.
  EXPECT_NE(plan.back().back()->find("idx_sales_scope_created_at"), std::string::npos)
      << *plan.back().back();
}

}  // namespace
}  // namespace velmorant
