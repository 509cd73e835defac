#pragma once

// What a shop holds, as the questions before a join of another shop and
// before a restore name it: its staff accounts, sales, customers and
// suppliers (with how many carry a balance), gold records and capital. Read
// from any shop file through its repository, for one scope: the running
// shop's, or the one of a backup copy that is about to take its place.

#include "core_domain/json_map_fwd.h"
#include "core_domain/sync/sync_context.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmorant {

class PosRepository;

struct ShopHoldings {
  // Active accounts of the shop: of its tenant, store and branch as the PIN
  // sign-in matches them, demonstration accounts like any other, each once
  // however many rows hold it.
  std::int64_t activeStaffAccounts = 0;
  // Completed and refunded sales.
  std::int64_t sales = 0;
  // Gold customers and retail customers together; the gold ones with a
  // balance that shows as money.
  std::int64_t customers = 0;
  std::int64_t customersWithBalance = 0;
  std::int64_t suppliers = 0;
  std::int64_t suppliersWithBalance = 0;
  // Purchases, sales, payments and expenses of gold, not reversed.
  std::int64_t goldRecords = 0;
  // The capital after the latest capital write, when there is one.
  std::optional<double> capital{};

  // The counts as an audit event's details take them.
  JsonMap toJson() const;
};

ShopHoldings readShopHoldings(const PosRepository& repository, const SyncContext& scope);

// "1 sale", "3 sales".
QString countOf(std::int64_t count, const QString& one, const QString& many);

// "N active staff account(s)".
QString staffAccountsLine(const ShopHoldings& holdings);

// The lines of the records, each after `bullet`: sales, customers and
// suppliers (with those that carry a balance), gold records and capital,
// each only when there is some.
QString shopRecordLines(const ShopHoldings& holdings, const QString& bullet);

}  // namespace velmorant
