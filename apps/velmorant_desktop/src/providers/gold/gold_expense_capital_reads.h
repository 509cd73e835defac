#pragma once

// What the expenses and capital tabs of the gold page read for one build,
// each read once (VelmorantController::readGoldExpenseCapital): the finds
// of the two searches, the latest capital state and the four snapshots.
// The expense part is read only when asked for, the capital part alike;
// the audit and permission snapshot always.

#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "providers/gold/velmorant_dashboard_snapshots.h"
#include "providers/gold/velmorant_workflow_snapshots.h"

#include <optional>
#include <vector>

namespace velmorant {

struct GoldExpenseCapitalReads {
  // The expense part: the categories and the expenses found (at most 25
  // expenses) and the expense entry snapshot.
  std::vector<GoldExpenseCategoryLocalRecord> categories{};
  std::vector<GoldExpenseLocalRecord> expenses{};
  std::optional<VelmorantExpenseEntryCategorySnapshot> expenseEntry{};
  // The capital part: the capital movements found (at most 25), the latest
  // capital state, the capital movement and the cash and capital snapshots.
  std::vector<GoldCapitalMovementLocalRecord> movements{};
  std::optional<GoldCapitalMovementLocalRecord> latestCapital{};
  std::optional<VelmorantCapitalMovementSnapshot> capitalMovement{};
  std::optional<VelmorantCashCapitalSummarySnapshot> cashCapital{};
  std::optional<VelmorantExpenseCapitalAuditPermissionSnapshot> audit{};
};

}  // namespace velmorant
