#pragma once

// The gold side of the controller on a real shop database: a signed-in
// owner, the fixed clock, and the terminal's local zone fourteen hours east
// of UTC, so that a local calendar day and a UTC one differ in the evening.
//
//   class GoldSaves : public GoldControllerTest {};
//   TEST_F(GoldSaves, ...) {
//     controller->recordGoldBuyingTransaction(buyForm(u"R-1"_s));
//   }

#include "controller_test_fixture.h"

#include "core_domain/errors.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "providers/gold/gold_operation_forms.h"

#include "support/gold_ledger_fixture.h"
#include "support/local_zone.h"

#include <functional>
#include <map>
#include <string>

namespace velmorant::testing {

class GoldControllerTest : public ControllerTest {
 protected:
  GoldControllerTest() { signIn(*controller, UserRole::owner); }

 public:
  // A buy of 12.5 g at 5400 (0.75 water, 2 particles) by customer C-001,
  // 100 paid in cash.
  static GoldBuyingTransactionForm buyForm(const QString& reference) {
    return {.customerCode = QStringLiteral("C-001"),
            .customerName = QStringLiteral("Ama Mensah"),
            .receiptReference = reference,
            .transactionAtText = QStringLiteral("2026-03-02T10:00:00.000Z"),
            .paymentMode = QStringLiteral("CASH"),
            .grossWeightGrams = 12.5,
            .particleCount = 2,
            .waterDeduction = 0.75,
            .buyRate = 5400,
            .transferOrPaymentAmount = 100};
  }

 protected:
  // A sale of `grams` at 5600 (of the buy's density) to supplier S-010, 200
  // received by cheque CHQ-77.
  static GoldSellingTransactionForm sellForm(double grams) {
    return {.supplierCode = QStringLiteral("S-010"),
            .supplierName = QStringLiteral("Kumasi Refiners"),
            .transactionAtText = QStringLiteral("2026-03-02T11:00:00.000Z"),
            .paymentMode = QStringLiteral("CHEQUE"),
            .chequeNo = QStringLiteral("CHQ-77"),
            .grossWeightGrams = grams,
            .waterDeduction = grams * 0.06,
            .sellRate = 5600,
            .transferOrPaymentAmount = 200};
  }
  // A customer payment of 100 plus a transfer of 50 by C-001, opening 400.
  static GoldAccountMovementForm paymentForm() {
    return {.movementType = GoldAccountMovementType::customerPayment,
            .partyCode = QStringLiteral("C-001"),
            .partyName = QStringLiteral("Ama Mensah"),
            .movementAtText = QStringLiteral("2026-03-02T12:00:00.000Z"),
            .paymentMode = QStringLiteral("BANK TRANSFER"),
            .movementAmount = 100,
            .transferAmount = 50,
            .openingBalance = 400};
  }
  static GoldExpenseForm expenseForm(const QString& category, double amount) {
    return {.categoryName = category,
            .description = QStringLiteral("Shop lights"),
            .expenseDateText = QStringLiteral("2026-03-02"),
            .currentUser = QStringLiteral("Kofi"),
            .legacyMonthLabel = QStringLiteral("March"),
            .amount = amount};
  }
  // Opening capital of `amount`.
  static GoldCapitalMovementForm openingCapitalForm(double amount) {
    return {.movementType = GoldCapitalMovementType::initialization,
            .movementDateText = QStringLiteral("2026-03-01"),
            .legacyMonthLabel = QStringLiteral("March"),
            .legacyYear = 2026,
            .initialCapitalAmount = amount};
  }
  // Capital added: 150 paid in, 400 from sales, 50 profit.
  static GoldCapitalMovementForm capitalAdditionForm() {
    return {.movementType = GoldCapitalMovementType::addition,
            .movementDateText = QStringLiteral("2026-03-02"),
            .legacyMonthLabel = QStringLiteral("March"),
            .legacyYear = 2026,
            .openingCurrentCapital = 5000,
            .paymentAmount = 150,
            .sellingAmount = 400,
            .profitAmount = 50};
  }
  static GoldCustomerMasterForm customerForm(const QString& code, const QString& name) {
    return {.legacyCustomerCode = code, .displayName = name, .town = QStringLiteral("Kumasi")};
  }
  static GoldSupplierMasterForm supplierForm(const QString& code, const QString& name) {
    return {.legacySupplierCode = code, .displayName = name, .town = QStringLiteral("Accra")};
  }

  // A shop that may sell: opening capital of 5000 and one buy of 12.5 g.
  void stockAndCapital() {
    controller->recordGoldCapitalMovement(openingCapitalForm(5000));
    controller->recordGoldBuyingTransaction(buyForm(QStringLiteral("R-STOCK")));
  }

  // How `action` failed: the sentence of a StateError, or "argument <name>"
  // for an ArgumentError; empty when it succeeded.
  static QString failureOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const StateError& error) {
      return error.message();
    } catch (const ArgumentError& error) {
      return QStringLiteral("argument ") + error.name();
    }
    return {};
  }

  // The row count of every table that changed, by how much. The ledger
  // figures and their search index ("gold_ledger_*") that each gold write
  // keeps beside its rows are left out here: their contents are compared
  // with the plain pass by the store's own tests.
  static std::map<std::string, std::int64_t> changedRows(
      const std::map<std::string, std::int64_t>& before,
      const std::map<std::string, std::int64_t>& after) {
    std::map<std::string, std::int64_t> changed;
    for (const auto& [table, count] : after) {
      if (table.starts_with("gold_ledger_")) continue;
      const auto was = before.find(table);
      const std::int64_t delta = count - (was == before.end() ? 0 : was->second);
      if (delta != 0) changed[table] = delta;
    }
    return changed;
  }

  // The running scope, for rows written straight into the gold tables.
  GoldRowScope rowScope() const {
    const SyncContext& scope = controller->syncContext();
    return GoldRowScope{scope.tenantId, scope.storeId, scope.branchId, scope.deviceId};
  }

  LocalZone zone{"<+14>-14"};
  std::unique_ptr<VelmorantController> controller = start();
};

}  // namespace velmorant::testing
