#pragma once

// What the gold read tests share: a store on a real file with the gold
// ledger fixture over its connection, and the shown text of a read's error.

#include "data_local/gold/gold_daos.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_receipt_report_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"

#include "core_domain/errors.h"
#include "support/gold_ledger_fixture.h"
#include "support/gold_trade_inputs.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <functional>

namespace velmorant::testing {

class GoldStoreTest : public ::testing::Test {
 protected:
  // A time `seconds` after 2024-03-05T10:00:00.000Z.
  static UtcDateTime at(int seconds) {
    return UtcDateTime::parse(QStringLiteral("2024-03-05T10:00:00.000Z")).addSeconds(seconds);
  }

  TempDataDir dir;
  SqliteLocalStore store{dir.filePath(QStringLiteral("velmorant.db"))};
  GoldLedgerFixture ledger{store};
  PosRepository repository{store};
  // The terminal every test reads as: tenant-1, store-1, branch-1, device-1.
  GoldRowScope terminal;
};

// The shown text of the error that `read` raises, with its kind in front
// ("state: ", "format: ", "argument: "); "<no error>" when none.
inline QString readError(const std::function<void()>& read) {
  try {
    read();
  } catch (const StateError& error) {
    return QStringLiteral("state: ") + error.displayText();
  } catch (const FormatError& error) {
    return QStringLiteral("format: ") + error.displayText();
  } catch (const ArgumentError& error) {
    return QStringLiteral("argument: ") + error.displayText();
  }
  return QStringLiteral("<no error>");
}

}  // namespace velmorant::testing
