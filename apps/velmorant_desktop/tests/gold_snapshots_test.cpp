/*
 * Checks the figures and wordings that the gold snapshots derive from stored records and prepared
 * drafts. Small builders turn the few values a test varies into complete records, then set the
 * business date and the reversed flag on the finished record, so a test can make them disagree
 * with the transaction time. The snapshots are built either from lists of records, which tests
 * what is counted, or straight from their fields, which tests labels and rules alone. Drafts come
 * from the real domain services, so previews and selling checks run on calculated texts and
 * amounts. Tests about the local day hold only under the zone, and where today matters the clock,
 * that they set first.
 */
#include "providers/gold/velmorant_calculation_preview_snapshots.h"
#include "providers/gold/velmorant_dashboard_snapshots.h"
#include "providers/gold/velmorant_date_text.h"
#include "providers/gold/velmorant_selling_constraint_snapshot.h"

#include "support/fixed_clock.h"
#include "support/gold_ledger_fixture.h"
#include "support/gold_trade_inputs.h"
#include "support/local_zone.h"
#include "support/table_cases.h"

#include "core_domain/errors.h"
#include "gold_domain/buying/gold_buying_domain_service.h"
#include "gold_domain/selling/gold_selling_domain_service.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QTimeZone>

#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::GoldRowScope;
using testing::LocalZone;

// Five and a half hours ahead of UTC: 22:00 UTC is 03:30 the next morning.
constexpr const char* kEastOfUtc = "IST-5:30";

// One instant is handed to each record builder, so records differ only in what a test passes.
// Which day a record belongs to is tested through its business date and its time text, not through
// this value.
const UtcDateTime kSnapshotAt = UtcDateTime::fromUtcFields(2024, 3, 1);

// Makes a purchase in which the weight is the one trade figure that varies. The business date has
// no default, so a caller has to say whether the record was booked for a day (a date), or leaves
// the day to its time (nullopt or blank).
GoldBuyingTransactionLocalRecord buyRecord(const QString& id, double gross,
                                           const QString& transactionAt,
                                           std::optional<QString> businessDate,
                                           bool reversed = false) {
  GoldBuyingInput::Fields fields =
      testing::buyFields(GoldBuyingTransactionType::customerGold, gross, 0.75, 5400, 2, 100, 50);
  // The time text goes into the fields before the record is made, because the record is built from
  // them. A change to the fields afterwards would not reach it.
  fields.transactionAtText = transactionAt;
  GoldBuyingTransactionLocalRecord record = testing::goldBuyingRecord(id, {}, fields, kSnapshotAt);
  // Business date and reversal are not trade fields, so they are set on the finished record.
  // Nothing here compares the date with the transaction time, which lets a test book a purchase
  // for another day than its time shows.
  record.businessDate = std::move(businessDate);
  record.isReversed = reversed;
  return record;
}

// The sale's counterpart of buyRecord, with the same two ways to place a record on a day. The rate
// and the other figures are fixed, so tests take the expected amount from the record's own
// calculation instead of writing it out.
GoldSellingTransactionLocalRecord sellRecord(const QString& id, double gross,
                                             const QString& transactionAt,
                                             std::optional<QString> businessDate,
                                             bool reversed = false) {
  GoldSellingInput::Fields fields =
      testing::sellFields(GoldSellingTransactionType::supplierGold, gross, 1.1, 6100, 500, 80);
  // As for a purchase, the time has to be in the fields before the record is built from them.
  fields.transactionAtText = transactionAt;
  GoldSellingTransactionLocalRecord record = testing::goldSellingRecord(id, {}, fields, kSnapshotAt);
  record.businessDate = std::move(businessDate);
  record.isReversed = reversed;
  return record;
}

// Amount and transfer are separate figures that the snapshots add up: a payment of 100 with a
// transfer of 50 counts as 150. The default time serves tests whose snapshot does not look at the
// day; the today totals need a time passed in.
GoldAccountMovementLocalRecord movementRecord(
    const QString& id, GoldAccountMovementType type, double amount, double transfer,
    const QString& movementAt = QStringLiteral("2024-03-07T11:00:00.000Z"), bool reversed = false) {
  GoldAccountMovementInput::Fields fields =
      testing::movementFields(type, QStringLiteral("P-1"), amount);
  // The field helper takes only the movement amount, so the transfer is added here, ahead of
  // building the record.
  fields.transferAmount = transfer;
  fields.movementAtText = movementAt;
  GoldAccountMovementLocalRecord record = testing::goldAccountMovementRecord(id, {}, fields, kSnapshotAt);
  record.isReversed = reversed;
  return record;
}

// The amounts come from the field helper and depend on the type. Totals expected elsewhere rest on
// them: an addition is worth 600 (150 + 400 + 50) and a deduction 500 (200 + 300 + 0).
GoldCapitalMovementLocalRecord capitalRecord(const QString& id, GoldCapitalMovementType type,
                                             bool reversed = false) {
  GoldCapitalMovementLocalRecord record = testing::goldCapitalRecord(
      id, {}, testing::capitalFields(type, QStringLiteral("2024-03-05")), kSnapshotAt);
  record.isReversed = reversed;
  return record;
}

// The expense is made with 40, which differs from the expense total of 80 in kCapital. That
// difference lets a test tell whether a snapshot summed the list or took the summary's figure.
GoldExpenseLocalRecord expenseRecord(const QString& id, bool reversed = false) {
  GoldExpenseLocalRecord record =
      testing::goldExpenseRecord(id, {}, testing::expenseFields(QStringLiteral("Fuel"), 40), kSnapshotAt);
  record.isReversed = reversed;
  return record;
}

// Runs the real buying service, so a draft carries calculated texts and is not a hand-made stand.
// Only the type and the amount paid vary, the two inputs whose wording the preview decides for
// itself.
GoldBuyingTransactionDraft buyingDraft(GoldBuyingTransactionType type, double transfer) {
  return GoldBuyingDomainService::prepare(
      GoldBuyingInput(testing::buyFields(type, 12.5, 0.75, 5400, 2, transfer, 50)));
}

// The weight comes first because the stock check compares it with the grams at hand; the transfer
// is the money received, which the capital check adds to the current capital.
GoldSellingTransactionDraft sellingDraft(
    double gross, double transfer,
    GoldSellingTransactionType type = GoldSellingTransactionType::supplierGold) {
  return GoldSellingDomainService::prepare(
      GoldSellingInput(testing::sellFields(type, gross, 1.1, 6100, transfer, 80)));
}

// ---------------------------------------------------------------------------
// Date texts

TEST(GoldDateTexts, WriteTheDateTimesOwnCalendarDayPadded) {
  // The local days expected below hold only while this zone is in force. Without it the machine's
  // own zone would decide, and the local value of 03:30 need not fall on the day before in UTC.
  const LocalZone zone(kEastOfUtc);
  struct Case {
    QDateTime value;
    QString dateText;
    // Differs from dateText when the value's own day and its UTC day are not the same: 23:00 on 31
    // December at one hour behind UTC is midnight, so already 1 January, in UTC.
    QString utcDateText;
  };
  forEachCase<Case>(
      {
          {QDateTime(QDate(987, 3, 5), QTime(12, 0), QTimeZone::utc()), "0987-03-05", "0987-03-05"},
          {QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()), "2024-05-01", "2024-05-01"},
          // A local value keeps its own day; in UTC it is still the evening before.
          {QDateTime(QDate(2024, 5, 1), QTime(3, 30), Qt::LocalTime), "2024-05-01", "2024-04-30"},
          // An offset value is not converted to the local zone either.
          {QDateTime(QDate(2024, 12, 31), QTime(23, 0), QTimeZone(-3600)), "2024-12-31",
           "2025-01-01"},
          {QDateTime(), "", ""},
      },
      [](const Case& c) {
        // The first function reads the day the value itself carries, whatever its zone; the second
        // converts to UTC before reading it. A null date-time gives an empty text from both, and a
        // year below 1000 is padded to four digits, which keeps the texts sortable.
        EXPECT_EQ(velmorantDateText(c.value), c.dateText);
        EXPECT_EQ(velmorantUtcDateText(c.value), c.utcDateText);
      });
  // One instant read both ways: 22:00 UTC plus five and a half hours is 03:30 on 1 May locally,
  // while the UTC day is still 30 April.
  const UtcDateTime lateEvening = UtcDateTime::fromUtcFields(2024, 4, 30, 22, 0);
  EXPECT_EQ(velmorantUtcDateText(lateEvening), "2024-04-30");
  EXPECT_EQ(velmorantLocalDateText(lateEvening), "2024-05-01");
}

TEST(GoldDateTexts, StoredTextsGiveTheirLocalCalendarDay) {
  const LocalZone zone(kEastOfUtc);
  struct Case {
    std::optional<QString> text;
    // Nullopt means that no day could be read. It is expected for a missing text, a blank one and
    // the day-first forms with slashes, so those are not guessed at.
    std::optional<QString> day;
  };
  // The rows split by what the text says about its zone. One with Z or an offset is converted:
  // 01:00 at +05:30 is 19:30 UTC the evening before and comes back as 1 May here. One without a
  // zone is taken as local and keeps its written day.
  forEachCase<Case>(
      {
          {"2024-05-01", "2024-05-01"},
          {"  2024-05-01  ", "2024-05-01"},
          {"2024-04-30T22:00:00.000Z", "2024-05-01"},  // late evening in UTC: next local day
          {"2024-04-30T18:00:00Z", "2024-04-30"},      // 23:30 locally: still that day
          {"2024-04-30 23:50:00", "2024-04-30"},       // no zone: already local time
          {"2024-05-01T01:00:00+05:30", "2024-05-01"},
          {"2024-05-01 after lunch", "2024-05-01"},  // not a date-time, but starts with a date
          {"01/05/2024", std::nullopt},
          {"31/05/24", std::nullopt},
          {"   ", std::nullopt},
          {std::nullopt, std::nullopt},
      },
      [](const Case& c) { EXPECT_EQ(velmorantLocalDayOfText(c.text), c.day); });
}

// ---------------------------------------------------------------------------
// Today's totals

TEST(GoldDashboardTodayTotals, CountTheRecordsOfTheLocalBusinessDay) {
  // Zone and clock together decide which day is today: 20:00 UTC plus 5:30 is 01:30 on 1 May.
  // Records of 30 April local time must therefore stay out, although the UTC day is still the
  // 30th.
  const LocalZone zone(kEastOfUtc);
  // 20:00 UTC on 30 April is already 1 May on the shop's clock.
  testing::FixedClock clock(UtcDateTime::fromUtcFields(2024, 4, 30, 20, 0));

  // Two of the five count, buy-booked with 10 g and buy-by-time with 4.5 g. The order matters,
  // since the amount check below reads the records at positions 0 and 2. A business date wins over
  // the time; a blank one is treated as absent.
  const std::vector<GoldBuyingTransactionLocalRecord> buys{
      // Booked for 1 May although its time says the evening before.
      buyRecord("buy-booked", 10, "2024-04-30T23:50:00", "2024-05-01"),
      // Booked for 30 April although its time falls on 1 May locally.
      buyRecord("buy-yesterday", 20, "2024-04-30T22:00:00.000Z", "2024-04-30"),
      // No business date: its time decides.
      buyRecord("buy-by-time", 4.5, "2024-05-01 08:00:00", "  "),
      buyRecord("buy-reversed", 50, "2024-05-01 09:00:00", "2024-05-01", true),
      buyRecord("buy-old", 8, "2024-04-29 10:00:00", std::nullopt),
  };
  // With no business date the time is converted to local: 22:00 UTC becomes 03:30 on 1 May and
  // counts, 18:00 UTC becomes 23:30 on 30 April and does not. The reversed sale is dated today, so
  // its reversal alone keeps it out.
  const std::vector<GoldSellingTransactionLocalRecord> sells{
      // Late evening in UTC, so the morning of 1 May locally.
      sellRecord("sell-late-utc", 3, "2024-04-30T22:00:00.000Z", std::nullopt),
      sellRecord("sell-early-utc", 5, "2024-04-30T18:00:00.000Z", std::nullopt),
      sellRecord("sell-reversed", 7, "2024-05-01 10:00:00", "2024-05-01", true),
  };
  // Movements are placed by their time alone here: 21:00 UTC on 30 April is 02:30 on 1 May and
  // counts, the same hour a day earlier falls on 30 April. The reversed debit lies within today
  // and is still left out.
  const std::vector<GoldAccountMovementLocalRecord> movements{
      movementRecord("pay-today", GoldAccountMovementType::customerPayment, 10, 0,
                     "2024-04-30T21:00:00.000Z"),
      movementRecord("pay-old", GoldAccountMovementType::customerPayment, 10, 0,
                     "2024-04-29T21:00:00.000Z"),
      movementRecord("pay-reversed", GoldAccountMovementType::customerDebit, 10, 0,
                     "2024-05-01 09:00:00", true),
  };

  // No day is passed in, so the snapshot takes today from the clock fixed above.
  const auto snapshot =
      VelmorantDashboardTodayTotalsSnapshot::fromLocalReadModels(movements, buys, sells);
  EXPECT_EQ(snapshot.buyingCount(), 2);
  EXPECT_DOUBLE_EQ(snapshot.buyingGrossWeightGrams(), 14.5);
  // The expected amount is added up from the drafts of the two counted purchases, so this checks
  // the selection and the sum, not the gold calculation.
  EXPECT_DOUBLE_EQ(snapshot.buyingAmountTotal(),
                   buys[0].draft.calculation().amount() + buys[2].draft.calculation().amount());
  EXPECT_EQ(snapshot.sellingCount(), 1);
  EXPECT_DOUBLE_EQ(snapshot.sellingGrossWeightGrams(), 3);
  EXPECT_DOUBLE_EQ(snapshot.sellingAmountTotal(), sells[0].draft.calculation().amount());
  EXPECT_EQ(snapshot.accountMovementCount(), 1);
  EXPECT_TRUE(snapshot.hasTodayActivity());

  // A day later none of them is today's.
  clock.advanceSeconds(86400);
  // The clock now stands at 01:30 on 2 May locally. The same lists are read again, because a
  // snapshot holds the totals of the moment it was built.
  const auto nextDay =
      VelmorantDashboardTodayTotalsSnapshot::fromLocalReadModels(movements, buys, sells);
  // Comparing with a snapshot of default fields covers weights and amounts as well as the counts
  // in a single check.
  EXPECT_EQ(nextDay,
            VelmorantDashboardTodayTotalsSnapshot(VelmorantDashboardTodayTotalsSnapshot::Fields{}));
  EXPECT_FALSE(nextDay.hasTodayActivity());
}

// The counts decide, not the weights or amounts: a snapshot with 5 g bought and 9 in sales but no
// counted record has no activity.
TEST(GoldDashboardTodayTotals, AnyBuySaleOrMovementIsActivity) {
  using Fields = VelmorantDashboardTodayTotalsSnapshot::Fields;
  struct Case {
    Fields fields;
    bool activity;
  };
  forEachCase<Case>({{{}, false},
                     {{.buyingCount = 1}, true},
                     {{.sellingCount = 1}, true},
                     {{.accountMovementCount = 1}, true},
                     {{.buyingGrossWeightGrams = 5, .sellingAmountTotal = 9}, false}},
                    [](const Case& c) {
                      EXPECT_EQ(VelmorantDashboardTodayTotalsSnapshot(c.fields).hasTodayActivity(),
                                c.activity);
                    });
}

// ---------------------------------------------------------------------------
// Exposure, protection, cash and capital

const GoldStockSummaryFigures kStock{.buyingTransactionCount = 2,
                                     .sellingTransactionCount = 1,
                                     .buyGrossWeightGramsTotal = 40.5,
                                     .sellGrossWeightGramsTotal = 15.25,
                                     .buyTransferOrPaymentTotal = 700,
                                     .sellTransferOrPaymentTotal = 1000};
// The two summaries are written by hand and do not match the record lists. A snapshot that takes a
// figure from the wrong source therefore gives a different total, such as 40 instead of 80 for
// expenses.
const GoldCapitalSummaryFigures kCapital{
    .capitalStateCount = 2, .expenseTotal = 80, .currentCapital = 5000};

// Three payments of 100 (movement) + 50 (transfer), one of them a supplier's;
// a customer debit of 20; a reversed payment that counts nowhere.
std::vector<GoldAccountMovementLocalRecord> paymentsAndDebits() {
  // Four of the five rows count. The reversed one carries 900 + 90, so letting it through would
  // lift the payments from 450 to 1440 and show up in each test that uses this list.
  return {
      movementRecord("pay-1", GoldAccountMovementType::customerPayment, 100, 50),
      movementRecord("pay-2", GoldAccountMovementType::customerPayment, 100, 50),
      movementRecord("pay-3", GoldAccountMovementType::supplierPaymentReceived, 100, 50),
      movementRecord("debit-1", GoldAccountMovementType::customerDebit, 20, 0),
      movementRecord("pay-reversed", GoldAccountMovementType::customerPayment, 900, 90,
                     QStringLiteral("2024-03-07T11:00:00.000Z"), true),
  };
}

TEST(GoldDashboardExposure, CashInAndOutFromTheSummariesAndTheCountingMovements) {
  const auto snapshot = VelmorantDashboardExposureSnapshot::fromLocalReadModels(paymentsAndDebits(),
                                                                                kCapital, kStock);
  // Cash in is the money received on sales, from the stock summary, plus the three payments at 150
  // each.
  EXPECT_DOUBLE_EQ(snapshot.cashIn(), 1000 + 450);
  // Cash out joins three sources: what was paid on purchases, the summary's expenses and the
  // customer debit. Capital movements are not handed to this snapshot, so they play no part,
  // unlike in the cash and capital summary below.
  EXPECT_DOUBLE_EQ(snapshot.cashOut(), 700 + 80 + 20);
  // Grams bought less grams sold, 40.5 - 15.25, taken from the summary's weights.
  EXPECT_DOUBLE_EQ(snapshot.netGoldWeightGrams(), 25.25);
  EXPECT_EQ(snapshot.stockSummary(), kStock);
}

// Each type is tried on its own with 30 + 5, so the whole 35 must land on one side and leave the
// other at 0. A new movement type needs a row here, since it would move cash one way or the other.
TEST(GoldDashboardExposure, EveryMovementTypeOtherThanTheTwoPaymentsIsADebit) {
  struct Case {
    GoldAccountMovementType type;
    bool payment;
  };
  forEachCase<Case>({{GoldAccountMovementType::customerPayment, true},
                     {GoldAccountMovementType::supplierPaymentReceived, true},
                     {GoldAccountMovementType::customerDebit, false},
                     {GoldAccountMovementType::customerCreditEditOrDebitEdit, false},
                     {GoldAccountMovementType::supplierDebit, false},
                     {GoldAccountMovementType::supplierStandaloneDebit, false}},
                    [](const Case& c) {
                      // Empty summaries leave this one movement as the only source of cash.
                      const auto snapshot = VelmorantDashboardExposureSnapshot::fromLocalReadModels(
                          {movementRecord("m", c.type, 30, 5)}, {}, {});
                      EXPECT_DOUBLE_EQ(snapshot.cashIn(), c.payment ? 35 : 0);
                      EXPECT_DOUBLE_EQ(snapshot.cashOut(), c.payment ? 0 : 35);
                    });
}

// The documents status decides first, and the drive is looked at only when that one is OK. A drive
// that failed and a drive that is missing read the same, while a working drive does not make up
// for a failed or outstanding documents backup.
TEST(GoldDashboardProtection, BackupHeadline) {
  struct Case {
    QString documents;
    QString removableDrive;
    QString headline;
  };
  forEachCase<Case>(
      {
          {"OK", "OK", "Documents and pendrive backups ready"},
          {"OK", "No drive", "Documents backup ready"},
          {"OK", "Failed", "Documents backup ready"},
          {"Failed", "OK", "Documents backup failed"},
          {"Failed", "Failed", "Documents backup failed"},
          {"Not run today", "OK", "Backup not run yet"},
          {"Not run today", "Not checked", "Backup not run yet"},
      },
      [](const Case& c) {
        // The three counts differ from one another, so a mix-up between them would show. They are
        // the same in each case because the headline does not depend on them.
        const VelmorantDashboardProtectionSnapshot snapshot(
            {.queuedCount = 3,
             .alertCount = 1,
             .reviewRequiredCount = 2,
             .documentsBackupStatus = c.documents,
             .removableDriveBackupStatus = c.removableDrive});
        EXPECT_EQ(snapshot.backupHeadline(), c.headline);
        EXPECT_EQ(snapshot.queuedCount(), 3);
        EXPECT_EQ(snapshot.alertCount(), 1);
        EXPECT_EQ(snapshot.reviewRequiredCount(), 2);
      });
}

TEST(GoldCashCapitalSummary, TotalsCashInOutAndNetFromCountingRecords) {
  // The opening capital counts as a movement but adds to neither total, and the reversed addition
  // counts nowhere. That leaves three movements, one addition and one deduction.
  const std::vector<GoldCapitalMovementLocalRecord> capital{
      capitalRecord("cap-open", GoldCapitalMovementType::initialization),
      capitalRecord("cap-add", GoldCapitalMovementType::addition),    // 150 + 400 + 50
      capitalRecord("cap-take", GoldCapitalMovementType::deduction),  // 200 + 300 + 0
      capitalRecord("cap-reversed", GoldCapitalMovementType::addition, true),
  };
  const std::vector<GoldExpenseLocalRecord> expenses{expenseRecord("exp-1"),
                                                     expenseRecord("exp-reversed", true)};
  const auto snapshot = VelmorantCashCapitalSummarySnapshot::fromLocalReadModels(
      paymentsAndDebits(), capital, kCapital, expenses, kStock);

  // Counts come from the lists after reversed rows are dropped: four of five movements, three of
  // four capital rows and one of two expenses.
  EXPECT_EQ(snapshot.accountMovementCount(), 4);
  EXPECT_EQ(snapshot.capitalMovementCount(), 3);
  EXPECT_EQ(snapshot.expenseCount(), 1);
  EXPECT_DOUBLE_EQ(snapshot.paymentTotal(), 450);  // 3 x (100 + 50)
  EXPECT_DOUBLE_EQ(snapshot.debitTotal(), 20);
  EXPECT_DOUBLE_EQ(snapshot.capitalAdditionTotal(), 600);
  EXPECT_DOUBLE_EQ(snapshot.capitalDeductionTotal(), 500);
  // The summaries' figures, not sums of the lists handed over.
  EXPECT_DOUBLE_EQ(snapshot.expenseTotal(), 80);
  // The two trade totals have no list behind them in this call, so the stock summary is their
  // single source.
  EXPECT_DOUBLE_EQ(snapshot.sellingTransferTotal(), 1000);
  EXPECT_DOUBLE_EQ(snapshot.buyingTransferTotal(), 700);
  // 2050 in all: sales, payments and capital added. The current capital of 5000 is a balance and
  // not a flow, so it stays out.
  EXPECT_DOUBLE_EQ(snapshot.cashIn(), 1000 + 450 + 600);
  // 1300 in all: purchases, the debit, capital taken out and the summary's expenses. The net of
  // 750 below is 2050 less this.
  EXPECT_DOUBLE_EQ(snapshot.cashOut(), 700 + 20 + 500 + 80);
  EXPECT_DOUBLE_EQ(snapshot.netCashFlow(), 750);
  EXPECT_EQ(snapshot.netCashFlowLabel(), "Net cash 750.00");
  EXPECT_EQ(snapshot.currentCapitalLabel(), "Current capital 5000.00");
  EXPECT_EQ(snapshot.statusLabel(), "Cash and capital summary ready");
  EXPECT_EQ(snapshot.summaryMessage(),
            "This summary shows cash in, cash out, net cash flow and the latest capital balance "
            "from saved shop records. Corrections must be made through approved adjustment "
            "screens.");
}

// An opening entry sets the capital and is not cash coming in, so the net stays 0.00. It still
// counts as a record, which is enough for the ready wording.
TEST(GoldCashCapitalSummary, OpeningCapitalIsInNeitherTotal) {
  const auto snapshot = VelmorantCashCapitalSummarySnapshot::fromLocalReadModels(
      {}, {capitalRecord("cap-open", GoldCapitalMovementType::initialization)}, {}, {}, {});
  EXPECT_EQ(snapshot.capitalMovementCount(), 1);
  EXPECT_DOUBLE_EQ(snapshot.capitalAdditionTotal(), 0);
  EXPECT_DOUBLE_EQ(snapshot.capitalDeductionTotal(), 0);
  EXPECT_EQ(snapshot.netCashFlowLabel(), "Net cash 0.00");
  EXPECT_EQ(snapshot.statusLabel(), "Cash and capital summary ready");
}

TEST(GoldCashCapitalSummary, WithoutRecordsReadsAsNoActivity) {
  // With default summaries the current capital has no value, which reads as "not set" and not as
  // 0.00. An empty shop can thus be told from one whose capital is really zero.
  const auto snapshot =
      VelmorantCashCapitalSummarySnapshot::fromLocalReadModels({}, {}, {}, {}, {});
  EXPECT_EQ(snapshot.statusLabel(), "No cash or capital activity yet");
  EXPECT_EQ(snapshot.netCashFlowLabel(), "Net cash 0.00");
  EXPECT_EQ(snapshot.currentCapitalLabel(), "Current capital not set");
  EXPECT_EQ(snapshot.summaryMessage(),
            "Cash and capital totals appear after purchases, sales, payments, expenses or capital "
            "movements are saved.");

  // Reversed rows alone are still no activity.
  const auto reversedOnly = VelmorantCashCapitalSummarySnapshot::fromLocalReadModels(
      {movementRecord("pay", GoldAccountMovementType::customerPayment, 10, 0,
                      QStringLiteral("2024-03-07T11:00:00.000Z"), true)},
      {capitalRecord("cap", GoldCapitalMovementType::addition, true)}, {},
      {expenseRecord("exp", true)}, {});
  // Reversed rows are left out before the counting, so the three lists count as empty even though
  // each holds a record.
  EXPECT_FALSE(reversedOnly.hasActivity());
}

// Activity needs a counted record or trade; a payment total of 5 without a count is shown in the
// net label but is no activity. The labels also fix the rounding: 0.125 is a true tie in binary
// and goes up to 0.13, where rounding to even would give 0.12, and -0.004 loses its sign and reads
// 0.00.
TEST(GoldCashCapitalSummary, AnyCountedRecordOrTradeIsActivityAndLabelsKeepTheSign) {
  using Fields = VelmorantCashCapitalSummarySnapshot::Fields;
  struct Case {
    Fields fields;
    bool activity;
    QString netLabel;
    QString capitalLabel;
  };
  forEachCase<Case>(
      {
          {{.accountMovementCount = 1, .debitTotal = 20},
           true,
           "Net cash -20.00",
           "Current capital not set"},
          {{.capitalMovementCount = 1}, true, "Net cash 0.00", "Current capital not set"},
          {{.expenseCount = 1, .expenseTotal = 12.345},
           true,
           "Net cash -12.35",
           "Current capital not set"},
          {{.stockSummary = {.buyingTransactionCount = 1},
            .capitalSummary = {.currentCapital = -0.004}},
           true,
           "Net cash 0.00",
           "Current capital 0.00"},
          {{.stockSummary = {.sellingTransactionCount = 1},
            .capitalSummary = {.currentCapital = 0},
            .sellingTransferTotal = 0.125},
           true,
           "Net cash 0.13",
           "Current capital 0.00"},
          {{.paymentTotal = 5}, false, "Net cash 5.00", "Current capital not set"},
      },
      [](const Case& c) {
        // Built straight from its fields, so the filtering and summing of record lists plays no
        // part. The net is still worked out by the snapshot: a debit total of 20 with nothing
        // coming in gives -20.00.
        const VelmorantCashCapitalSummarySnapshot snapshot(c.fields);
        EXPECT_EQ(snapshot.hasActivity(), c.activity);
        EXPECT_EQ(snapshot.netCashFlowLabel(), c.netLabel);
        EXPECT_EQ(snapshot.currentCapitalLabel(), c.capitalLabel);
      });
}

// ---------------------------------------------------------------------------
// Calculation previews

TEST(GoldCalculationPreviews, LabelTheKernelsTextsOfABuy) {
  struct Case {
    GoldBuyingTransactionType type;
    double paid;
    QString label;
    // The amount paid keeps at least one decimal and adds no padding beyond that: 500 reads
    // "500.0", 0 reads "0.0" and 12.25 stays as it is.
    QString paidText;
  };
  forEachCase<Case>(
      {
          {GoldBuyingTransactionType::customerGold, 500, "Customer gold purchase", "500.0"},
          {GoldBuyingTransactionType::ordinaryCustomerGold, 12.25,
           "Ordinary customer gold purchase", "12.25"},
          {GoldBuyingTransactionType::customerGold, 0, "Customer gold purchase", "0.0"},
      },
      [](const Case& c) {
        const GoldBuyingTransactionDraft draft = buyingDraft(c.type, c.paid);
        const GoldCalculationResult& calc = draft.calculation();
        const auto preview = VelmorantBuyingCalculationPreviewSnapshot::fromDraft(draft);
        // The whole set of texts is compared at once. Apart from the label and the amount paid,
        // each must be the calculation's own text unchanged, so the preview cannot round or format
        // differently from what gets saved.
        EXPECT_EQ(preview.texts(), (VelmorantCalculationPreviewTexts{
                                       .workflowLabel = c.label,
                                       .weightPoundsText = calc.weightPoundsDisplay(),
                                       .karatText = calc.karatDisplay(),
                                       .pureGoldText = calc.pureCaratDisplay(),
                                       .effectiveRateText = calc.effectiveValueDisplay(),
                                       .amountText = calc.amountDisplay(),
                                       .amountPaidText = c.paidText,
                                       .cashBalanceText = calc.remainingCashBalanceDisplay(),
                                       .partyBalanceAfterText = draft.customerBalanceAfterText(),
                                   }));
        // The comparison above would also hold if both sides were empty, so two texts are checked
        // to have content.
        EXPECT_FALSE(preview.amountText().isEmpty());
        EXPECT_FALSE(preview.partyBalanceAfterText().isEmpty());
      });
}

// A purity cut to "-502." shows as -502; the draft keeps the kernel's text.
TEST(GoldCalculationPreviews, ShowNoAmountEndingOnABarePoint) {
  const GoldBuyingTransactionDraft draft = GoldBuyingDomainService::prepare(GoldBuyingInput(
      testing::buyFields(GoldBuyingTransactionType::customerGold, 12.5, 0, 5400, 0, 0, 50)));
  // The rest of the test depends on the calculation giving a text that ends in a bare point. If it
  // stopped doing so, the checks below would pass without testing anything, hence an assertion
  // that ends the test.
  ASSERT_EQ(draft.calculation().pureCaratDisplay(), QStringLiteral("-502."));
  const auto preview = VelmorantBuyingCalculationPreviewSnapshot::fromDraft(draft);
  EXPECT_EQ(preview.pureGoldText(), QStringLiteral("-502"));
  // A text without a trailing point passes through untouched, so the trimming is limited to the
  // point at the end.
  EXPECT_EQ(preview.karatText(), draft.calculation().karatDisplay());
  const VelmorantCalculationPreviewTexts& texts = preview.texts();
  // The eight figure texts are tried in turn. The workflow label is left out because it is
  // wording, not an amount.
  for (const QString& text : {texts.weightPoundsText, texts.karatText, texts.pureGoldText,
                              texts.effectiveRateText, texts.amountText, texts.amountPaidText,
                              texts.cashBalanceText, texts.partyBalanceAfterText}) {
    EXPECT_FALSE(text.endsWith(QLatin1Char('.'))) << text.toStdString();
  }
}

TEST(GoldCalculationPreviews, LabelTheKernelsTextsOfASale) {
  struct Case {
    GoldSellingTransactionType type;
    double received;
    QString label;
    QString receivedText;
  };
  forEachCase<Case>(
      {
          {GoldSellingTransactionType::supplierGold, 500, "Supplier gold sale", "500.0"},
          {GoldSellingTransactionType::ordinarySupplierGold, 0.1, "Ordinary supplier gold sale",
           "0.1"},
      },
      [](const Case& c) {
        // The weight of 20 g is fixed; the type picks the label and the amount received picks its
        // text, 0.1 staying "0.1".
        const GoldSellingTransactionDraft draft = sellingDraft(20, c.received, c.type);
        const GoldCalculationResult& calc = draft.calculation();
        const auto preview = VelmorantSellingCalculationPreviewSnapshot::fromDraft(draft);
        // The shared text structure is filled the same way as for a purchase, except that the
        // balance at the end is the supplier's.
        EXPECT_EQ(preview.texts(), (VelmorantCalculationPreviewTexts{
                                       .workflowLabel = c.label,
                                       .weightPoundsText = calc.weightPoundsDisplay(),
                                       .karatText = calc.karatDisplay(),
                                       .pureGoldText = calc.pureCaratDisplay(),
                                       .effectiveRateText = calc.effectiveValueDisplay(),
                                       .amountText = calc.amountDisplay(),
                                       .amountPaidText = c.receivedText,
                                       .cashBalanceText = calc.remainingCashBalanceDisplay(),
                                       .partyBalanceAfterText = draft.supplierBalanceAfterText(),
                                   }));
      });
}

// ---------------------------------------------------------------------------
// Selling constraint

TEST(GoldSellingConstraint, TakesItsFiguresFromTheSummaries) {
  // The available grams are 40.5 - 15.25, and the buying row count is the number of purchases in
  // the stock summary. No record lists are passed, so the result is as recent as the two
  // summaries.
  const auto snapshot = VelmorantSellingConstraintSnapshot::fromLocalReadModels(kCapital, kStock);
  EXPECT_EQ(snapshot.buyingRowCount(), 2);
  EXPECT_DOUBLE_EQ(snapshot.availableObservedGrams(), 25.25);
  EXPECT_EQ(snapshot.currentCapital(), 5000);
  EXPECT_EQ(snapshot.capitalStateCount(), 2);

  const auto empty = VelmorantSellingConstraintSnapshot::fromLocalReadModels({}, {});
  // No capital figure stays nullopt and does not turn into 0. The difference matters, since a
  // capital of 0 permits a sale and a missing one blocks it.
  EXPECT_EQ(empty.currentCapital(), std::nullopt);
  EXPECT_EQ(empty.capitalStateCount(), 0);
}

// Reasons come in a fixed order: no purchase yet, too little stock, then capital. Checking goes on
// after the first reason, so an operator sees them together.
TEST(GoldSellingConstraint, ListsEveryReasonInOrder) {
  using Fields = VelmorantSellingConstraintSnapshot::Fields;
  const QString noBuy =
      "Cannot save selling before at least one buying inventory source row exists.";
  const QString noCapital = "Capital state is not initialized before selling.";
  // NaN is neither above nor below a number, so in the last case neither the stock comparison nor
  // the checks for negative capital are expected to give a reason.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Fields fields;
    double grams;
    // Added to the current capital to get the projected one. From -50, receiving 20 leaves -30 and
    // gives a second reason; receiving 80 leaves 30 and only the present shortfall is reported.
    double received;
    QStringList messages;
  };
  // Capital counts as set up only when there is both a figure and a counted state; either one
  // missing gives the same single reason. The stock limit is inclusive, so 10 g out of 10 passes
  // while 10.5 does not.
  forEachCase<Case>(
      {
          // A new shop: no buy, no stock, no capital.
          {{},
           10,
           0,
           {noBuy, "Requested WGrms 10.000 exceeds available observed stock 0.000.", noCapital}},
          // Selling exactly the stock passes; capital 0 is valid.
          {{.buyingRowCount = 1,
            .availableObservedGrams = 10,
            .currentCapital = 0,
            .capitalStateCount = 1},
           10,
           0,
           {}},
          {{.buyingRowCount = 1,
            .availableObservedGrams = 10,
            .currentCapital = 0,
            .capitalStateCount = 1},
           10.5,
           0,
           {"Requested WGrms 10.500 exceeds available observed stock 10.000."}},
          {{.buyingRowCount = 3,
            .availableObservedGrams = -2.5,
            .currentCapital = 100,
            .capitalStateCount = 1},
           12,
           0,
           {"Requested WGrms 12.000 exceeds available observed stock -2.500."}},
          // Negative now, and still negative after the payment comes in.
          {{.buyingRowCount = 1,
            .availableObservedGrams = 50,
            .currentCapital = -50,
            .capitalStateCount = 1},
           10,
           20,
           {"Current capital -50.00 is already negative before selling.",
            "Projected capital -30.00 would be negative after selling payment-in."}},
          // Negative now, but the payment brings it back above zero.
          {{.buyingRowCount = 1,
            .availableObservedGrams = 50,
            .currentCapital = -50,
            .capitalStateCount = 1},
           10,
           80,
           {"Current capital -50.00 is already negative before selling."}},
          // A capital figure without a counted state, or a state without a figure.
          {{.buyingRowCount = 1, .availableObservedGrams = 50, .currentCapital = 10},
           10,
           0,
           {noCapital}},
          {{.buyingRowCount = 1, .availableObservedGrams = 50, .capitalStateCount = 2},
           10,
           0,
           {noCapital}},
          // Figures that are not numbers raise nothing of their own.
          {{.buyingRowCount = 1,
            .availableObservedGrams = nan,
            .currentCapital = nan,
            .capitalStateCount = 1},
           10,
           0,
           {}},
      },
      [](const Case& c) {
        const VelmorantSellingConstraintSnapshot snapshot(c.fields);
        // The draft goes through the real selling service, so its weight and amount received reach
        // the check as they would from a form.
        const VelmorantSellingConstraintCheck check =
            snapshot.evaluateDraft(sellingDraft(c.grams, c.received));
        EXPECT_EQ(check.messages(), c.messages);
        // A check blocks exactly when it has at least one reason; there is no reason that merely
        // warns.
        EXPECT_EQ(check.blocked(), !c.messages.isEmpty());
      });
}

TEST(GoldSellingConstraint, OperatorMessageAndTheRefusalOfABlockedSale) {
  const VelmorantSellingConstraintSnapshot ready({.buyingRowCount = 1,
                                                  .availableObservedGrams = 25,
                                                  .currentCapital = 0,
                                                  .capitalStateCount = 1});
  // One draft serves both shops, so the different outcome comes from the snapshot alone.
  const GoldSellingTransactionDraft draft = sellingDraft(20, 0);
  EXPECT_EQ(ready.evaluateDraft(draft).operatorMessage(),
            "Requested WGrms is covered by observed stock and capital state is valid.");
  EXPECT_NO_THROW(ready.requireDraftAllowed(draft));

  // Default fields stand for a shop with no purchase, no stock and no capital, which yields all
  // three reasons for one sale.
  const VelmorantSellingConstraintSnapshot newShop(VelmorantSellingConstraintSnapshot::Fields{});
  const QString reasons =
      "Cannot save selling before at least one buying inventory source row exists. Requested "
      "WGrms 20.000 exceeds available observed stock 0.000. Capital state is not initialized "
      "before selling.";
  // The operator message is the reasons joined by single spaces, in the order of the list.
  EXPECT_EQ(newShop.evaluateDraft(draft).operatorMessage(), reasons);
  try {
    newShop.requireDraftAllowed(draft);
    // Reached only if nothing was thrown. FAIL records the failure and returns; it throws no
    // StateError, so the handler below cannot mistake it for the refusal.
    FAIL() << "a blocked sale was allowed";
  } catch (const StateError& error) {
    // The error's message is the plain reason, while its display text puts "Bad state: " in front.
    // Code that shows one or the other to an operator gets different words.
    EXPECT_EQ(error.message(), "Velmorant selling stock/capital validation failed: " + reasons);
    EXPECT_EQ(error.displayText(),
              "Bad state: Velmorant selling stock/capital validation failed: " + reasons);
  }
}

}  // namespace
}  // namespace velmorant
