#include "providers/shop_holdings.h"

#include "auth/pin_sign_in_rule.h"
#include "common/money_formatters.h"
#include "core_domain/json_map.h"
#include "core_domain/sales/customer.h"
#include "core_domain/sales/sale.h"
#include "core_domain/staff/user_account.h"
#include "data_local/gold/gold_daos.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_party_account_summary.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/pos_repository.h"
#include "gold_domain/expenses/gold_capital_movement_draft.h"
#include "providers/gold/gold_scope_reads.h"

#include <algorithm>
#include <cmath>

namespace velmorant {

namespace {

// How many of `accounts` carry a balance (one that shows as money).
std::int64_t accountsWithBalance(const std::vector<GoldPartyAccountSummary>& accounts) {
  return std::count_if(accounts.begin(), accounts.end(), [](const GoldPartyAccountSummary& account) {
    return std::abs(account.currentBalance) >= 0.005;
  });
}

}  // namespace

ShopHoldings readShopHoldings(const PosRepository& repository, const SyncContext& scope) {
  const StoreScopeFilter filter{.tenantId = scope.tenantId,
                                .storeId = scope.storeId,
                                .branchId = scope.branchId,
                                .deviceId = scope.deviceId};
  const GoldLedgerScope goldScope{.tenantId = scope.tenantId,
                                  .storeId = scope.storeId,
                                  .branchId = scope.branchId,
                                  .deviceId = scope.deviceId};
  ShopHoldings holdings;
  // Each account once, however many rows hold it.
  const PinSignInRule staff(
      repository.listUsers(
          {.tenantId = scope.tenantId, .storeId = scope.storeId, .deviceId = scope.deviceId}),
      PinSignInScope::of(scope));
  for (const UserAccount& user : staff.accounts()) {
    if (user.isActive && staff.scope().holds(user)) ++holdings.activeStaffAccounts;
  }
  for (const Sale& sale : repository.listSales(filter)) {
    if (sale.status == SaleStatus::completed || sale.status == SaleStatus::refunded) {
      ++holdings.sales;
    }
  }
  const std::vector<GoldCustomerLocalRecord> goldCustomers =
      repository.goldPartyDao().listCustomers(filter);
  holdings.customers = static_cast<std::int64_t>(goldCustomers.size() +
                                                 repository.listCustomers(filter).size());
  holdings.customersWithBalance =
      accountsWithBalance(goldCustomerAccountsIn(repository, goldScope, goldCustomers));
  const std::vector<GoldSupplierLocalRecord> suppliers =
      repository.goldPartyDao().listSuppliers(filter);
  holdings.suppliers = static_cast<std::int64_t>(suppliers.size());
  holdings.suppliersWithBalance =
      accountsWithBalance(goldSupplierAccountsIn(repository, goldScope, suppliers));
  const VelmorantCashCapitalSummarySnapshot gold =
      goldCashCapitalSummaryIn(repository, filter, goldScope);
  holdings.goldRecords = gold.stockSummary().buyingTransactionCount +
                         gold.stockSummary().sellingTransactionCount +
                         gold.accountMovementCount() + gold.expenseCount();
  if (const std::optional<GoldCapitalMovementLocalRecord> capital =
          repository.goldExpenseCapitalDao().getLatestCapitalState(filter)) {
    holdings.capital = capital->draft.currentCapitalAfter();
  }
  return holdings;
}

JsonMap ShopHoldings::toJson() const {
  JsonMap counts = JsonMap::object();
  counts["activeStaffAccounts"] = activeStaffAccounts;
  counts["sales"] = sales;
  counts["customers"] = customers;
  counts["customersWithBalance"] = customersWithBalance;
  counts["suppliers"] = suppliers;
  counts["suppliersWithBalance"] = suppliersWithBalance;
  counts["goldRecords"] = goldRecords;
  counts["capital"] = capital ? JsonMap(formatMoney(*capital).toStdString()) : JsonMap(nullptr);
  return counts;
}

QString countOf(std::int64_t count, const QString& one, const QString& many) {
  return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

QString staffAccountsLine(const ShopHoldings& holdings) {
  return countOf(holdings.activeStaffAccounts, QStringLiteral("active staff account"),
                 QStringLiteral("active staff accounts"));
}

QString shopRecordLines(const ShopHoldings& holdings, const QString& bullet) {
  QString text;
  if (holdings.sales > 0) {
    text += bullet + countOf(holdings.sales, QStringLiteral("sale"), QStringLiteral("sales"));
  }
  const auto withBalance = [](std::int64_t owing) {
    return owing > 0 ? QStringLiteral(", ") + QString::number(owing) +
                           QStringLiteral(" of them with a balance")
                     : QString();
  };
  if (holdings.customers > 0) {
    text += bullet +
            countOf(holdings.customers, QStringLiteral("customer"), QStringLiteral("customers")) +
            withBalance(holdings.customersWithBalance);
  }
  if (holdings.suppliers > 0) {
    text += bullet +
            countOf(holdings.suppliers, QStringLiteral("supplier"), QStringLiteral("suppliers")) +
            withBalance(holdings.suppliersWithBalance);
  }
  if (holdings.goldRecords > 0) {
    text += bullet +
            countOf(holdings.goldRecords, QStringLiteral("gold record"),
                    QStringLiteral("gold records")) +
            QStringLiteral(" (purchases, sales, payments and expenses)");
  }
  if (holdings.capital) {
    text += bullet + QStringLiteral("capital of ") + formatMoney(*holdings.capital);
  }
  return text;
}

}  // namespace velmorant
