#pragma once

#include "data_local/store/schema_creation_statement.h"

#include <string_view>
#include <vector>

namespace velmorant {

// The schema version this release writes into `PRAGMA user_version`. The
// tables this program keeps of its own (the gold figures and their search
// index, the archived sequence runs, the terminal's PIN lock, the mark of
// this computer's live file) carry no
// version here: a file at this version that lacks them gains them when it
// is opened, and their own state rows say when they are to be filled again.
inline constexpr int kLocalSchemaVersion = 23;

// Every creation text of the shop database (shop, retail, sync, audit,
// metadata and gold tables), in the order in which they are created.
const std::vector<SchemaCreationStatement>& localSchemaCreationStatements();

// The creation text of one table of the list; a StateError for an unknown name.
std::string_view localSchemaCreationStatement(std::string_view table);

// Columns that databases written by earlier versions may lack. They are added
// in the order of `localSchemaAddedColumns()`, group by group:
// Main, then the first standalone index group, then SystemSettings, then the
// second standalone index group, then ResolvedReview.
enum class AddedColumnGroup { Main, SystemSettings, ResolvedReview };

struct AddedColumn {
  std::string_view table;
  std::string_view column;
  std::string_view definition;  // type and constraint, as in the table's creation text
  AddedColumnGroup group;
};

const std::vector<AddedColumn>& localSchemaAddedColumns();

// The standalone indexes (those without a creation text of their own), created
// after the Main added columns and after the SystemSettings added columns.
const std::vector<std::string_view>& localSchemaIndexesAfterMainColumns();
const std::vector<std::string_view>& localSchemaIndexesAfterSettingsColumns();

}  // namespace velmorant
