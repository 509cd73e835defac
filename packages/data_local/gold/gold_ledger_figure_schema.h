#pragma once

#include "data_local/store/schema_creation_statement.h"

#include <vector>

namespace velmorant {

// The tables of the figures every gold write keeps beside its row (see
// gold_ledger_figures.h), created after the gold tables: the state of the
// figures, one ordered entry per gold row with its search index, the sums
// of each business day and the accounts of each party.
const std::vector<SchemaCreationStatement>& goldLedgerFigureCreationStatements();

// The version of what the figures hold and how they are made. A file whose
// figures carry another version (written by an earlier build, say) has them
// made again at its next start.
inline constexpr int kGoldLedgerFiguresVersion = 2;

}  // namespace velmorant
