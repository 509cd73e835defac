#pragma once

#include "data_local/store/schema_creation_statement.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmorant {

// The fourteen gold tables, in creation order, each with its indexes.
const std::vector<SchemaCreationStatement>& goldTableCreationStatements();

// The eight `velmorant_` tables, created by one text.
const SchemaCreationStatement& velmorantAuxiliaryTablesCreationStatement();

// Pattern of a stored business date (year-month-day).
inline constexpr std::string_view kGoldBusinessDatePattern =
    "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]";

// Trade hardening: the five trade and ledger tables with the date column from
// which their business date is backfilled.
struct GoldTradeHardeningTable {
  std::string_view table;
  std::string_view dateColumn;
};
const std::vector<GoldTradeHardeningTable>& goldTradeHardeningTables();

struct GoldHardeningColumn {
  std::string_view column;
  std::string_view definition;
};
// The correction, reversal and business-date columns, in the order they are added.
const std::vector<GoldHardeningColumn>& goldTradeHardeningColumns();
// The five indexes of one trade table (idempotency, business date, audit intent,
// correction, reversal).
std::vector<std::string> goldTradeHardeningIndexStatements(std::string_view table);
// Fills the absent business dates of a trade table from the first ten
// characters of its date column when they read as a date; takes the date
// pattern as its one parameter.
std::string goldBusinessDateBackfillStatement(const GoldTradeHardeningTable& table);

// Master hardening: the three master tables, their idempotency column and indexes.
const std::vector<std::string_view>& goldMasterHardeningTables();
inline constexpr GoldHardeningColumn kGoldMasterIdempotencyColumn{"idempotency_key", "TEXT"};
std::vector<std::string> goldMasterHardeningIndexStatements(std::string_view table);

// The rows of `gold_schema_migration_metadata`, one per gold schema step.
inline constexpr std::string_view kGoldSchemaNamespace = "velmorant";
inline constexpr int kGoldSchemaMetadataVersion = 23;
inline constexpr std::string_view kGoldPhase3SchemaPlanSha256 =
    "1be556e092903df6f0e244fc76b06e7d8aaf3d8e287b01361c2da862243f20ca";
inline constexpr std::string_view kGoldPhase4DomainGateSha256 =
    "ddc27758ae46b4b08f7b87ba80bc133e3ce707fc36f143758b7c049ee076ac12";

struct GoldSchemaMetadataSeed {
  std::string_view id;
  std::string_view microphase;
  std::string_view ddlScope;
  std::string_view appliedAt;  // a fixed text, not the time of writing
  std::string_view notes;
};
const std::vector<GoldSchemaMetadataSeed>& goldSchemaMetadataSeeds();

}  // namespace velmorant
