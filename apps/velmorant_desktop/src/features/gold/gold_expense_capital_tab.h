#pragma once

// The expenses tab (the expense register) and the capital tab (capital
// control) of the gold page: one body in two modes, and a third that shows
// both parts, expenses first. It shows what the page reads for it, the save
// permissions and a side summary, and opens the dialogs of
// gold_money_dialogs.h; it keeps nothing between rebuilds.

#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "providers/gold/velmorant_dashboard_snapshots.h"
#include "providers/gold/velmorant_workflow_snapshots.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace velmorant {

class GoldTabContext;

enum class GoldExpenseCapitalViewMode { combined, expenses, capital };

inline bool showsExpensePart(GoldExpenseCapitalViewMode mode) {
  return mode != GoldExpenseCapitalViewMode::capital;
}
inline bool showsCapitalPart(GoldExpenseCapitalViewMode mode) {
  return mode != GoldExpenseCapitalViewMode::expenses;
}

// What the tab shows, as the page reads it for one build: the finds of the
// two searches (at most 25 each), the latest capital state and the four
// snapshots. Each read is made once; the capital reads only with the
// capital part, the expense reads only with the expense part (the audit and
// permission snapshot always).
struct GoldExpenseCapitalInputs {
  std::shared_ptr<const std::vector<GoldExpenseCategoryLocalRecord>> categories =
      std::make_shared<const std::vector<GoldExpenseCategoryLocalRecord>>();
  std::shared_ptr<const std::vector<GoldExpenseLocalRecord>> expenses =
      std::make_shared<const std::vector<GoldExpenseLocalRecord>>();
  std::shared_ptr<const std::vector<GoldCapitalMovementLocalRecord>> movements =
      std::make_shared<const std::vector<GoldCapitalMovementLocalRecord>>();
  std::optional<GoldCapitalMovementLocalRecord> latestCapital{};
  std::optional<VelmorantExpenseEntryCategorySnapshot> expenseEntry{};
  std::optional<VelmorantCapitalMovementSnapshot> capitalMovement{};
  std::optional<VelmorantCashCapitalSummarySnapshot> cashCapital{};
  std::optional<VelmorantExpenseCapitalAuditPermissionSnapshot> audit{};
};
GoldExpenseCapitalInputs readGoldExpenseCapitalInputs(GoldTabContext& context,
                                                      GoldExpenseCapitalViewMode mode);

// The body from inputs already read (the page's search fields and scroll
// memory come from the context).
QWidget* buildGoldExpenseCapitalTab(GoldTabContext& context, GoldExpenseCapitalViewMode mode,
                                    const GoldExpenseCapitalInputs& inputs);
// The body of tab 6 (expenses) or 7 (capital): the reads, then the body.
QWidget* buildGoldExpenseCapitalTab(GoldTabContext& context, GoldExpenseCapitalViewMode mode);

}  // namespace velmorant
