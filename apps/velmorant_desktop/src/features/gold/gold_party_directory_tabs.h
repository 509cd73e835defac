#pragma once

// The customers tab (3) and the suppliers tab (4) of the gold page: the
// parties found for the tab's search as tiles in a bounded list, their
// quick counts, a summary panel, a list status panel and a panel telling
// the operator whether editing is allowed; "Add" and each tile's "Edit"
// open the party dialog. The two tabs are one screen over the kind table
// (goldPartyKind) and the directory texts below; they hold no state and
// read nothing themselves: the page hands them the records, the workflow
// snapshot and the permission on every build.
//
// Counts are over the records handed in, not over the whole scope; the
// balance is the sum of their current balances, the balances after each
// party's latest trade, payment or debit, as the balances report has them.

#include "design_system/foundation/status_palette.h"
#include "features/gold/gold_party_dialog.h"
#include "features/gold/gold_record_list.h"

#include "core_domain/utc_date_time.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPushButton;

namespace velmorant {

class GoldBoundedRecordList;
class GoldTabContext;
class SearchInput;
class StatusBadge;
struct GoldPartyAccountSummary;

// One party as a tile shows it, either kind.
struct GoldPartyTileValues {
  QString displayName;
  QString code;
  bool isActive = true;
  std::optional<QString> telephone;
  std::optional<QString> mobileNo;
  std::optional<QString> town;
  std::optional<QString> addressLine;
  std::optional<double> balance;
  std::optional<double> creditLimit;
  std::optional<QString> lastTransactionAtText;
  std::optional<QString> remarks;  // suppliers only
};

// A party's tile: its stored details, with its account's current balance
// as "Balance" and the day of its latest event as "Last activity" (without
// an event, the last transaction text stored on the party).
GoldPartyTileValues goldPartyTileValuesOf(const GoldCustomerLocalRecord& record,
                                          const GoldPartyAccountSummary& account);
GoldPartyTileValues goldPartyTileValuesOf(const GoldSupplierLocalRecord& record,
                                          const GoldPartyAccountSummary& account);

struct GoldPartyCounts {
  std::int64_t shown = 0;
  std::int64_t active = 0;
  std::int64_t inactive = 0;
  std::int64_t withContact = 0;
  double balance = 0;
  friend bool operator==(const GoldPartyCounts&, const GoldPartyCounts&) = default;
};

GoldPartyCounts goldPartyCounts(const std::vector<GoldPartyTileValues>& parties);

struct GoldPartyBadgeShape {
  QString label;
  StatusTone tone = StatusTone::neutral;
  friend bool operator==(const GoldPartyBadgeShape&, const GoldPartyBadgeShape&) = default;
};

// The quick counts strip: "Customers 25", "Active 24", "Inactive 1",
// "Contacts 20", "Balance 12.50".
QList<GoldPartyBadgeShape> goldPartyQuickCounts(GoldPartyKindId kind, const GoldPartyCounts& counts);
// "No customer has been updated yet." or "Last customer update: 2026-03-02."
// (the local date of the time).
QString goldPartyLastUpdatedText(const std::optional<UtcDateTime>& time, const QString& partyWord);
// The coverage badge: the empty text when the scope has none; with a query
// "<found> shown"; else "<total> available".
QString goldPartyCoverageLabel(const QString& emptyText, bool hasQuery, bool hasAny,
                               std::int64_t found, std::int64_t total);
// The list status sentence, the first that applies.
QString goldPartyStatusSentence(GoldPartyKindId kind, bool hasQuery, std::int64_t found,
                                std::int64_t total);
// "Search checks name, ... depot. " and the last-update sentence.
QString goldPartySearchNote(GoldPartyKindId kind, const std::optional<UtcDateTime>& latest);
// The contact line ("024 / 055") and the place line ("Kumasi / Adum
// Road") joined by " • ", each left out when empty.
QString goldPartyContactPlaceLine(const GoldPartyTileValues& party);

// What the page hands a directory tab.
struct GoldPartyDirectoryInputs {
  GoldPartyKindId kind = GoldPartyKindId::customer;
  std::vector<GoldPartyTileValues> parties;
  // The workflow snapshot's values.
  std::int64_t totalCount = 0;
  std::int64_t matchingCount = 0;
  bool hasQuery = false;
  QString searchStateLabel;
  std::optional<UtcDateTime> latestUpdatedAt;
  bool canEdit = false;
  QString saveButtonStateLabel;
};

class GoldPartyDirectoryScreen : public QWidget {
  Q_OBJECT

 public:
  // `searchField` is the page's field of the tab's area (may be null in a
  // test); `add` opens the add dialog, `edit` the edit dialog of the party
  // at that index. Without editing allowed, "Add" and every "Edit" are off.
  GoldPartyDirectoryScreen(GoldPartyDirectoryInputs inputs, SearchInput* searchField,
                           std::function<void()> add, std::function<void(int index)> edit,
                           GoldScrollMemory* memory = nullptr, QWidget* parent = nullptr);

  const GoldPartyDirectoryInputs& inputs() const { return m_inputs; }
  const GoldPartyCounts& counts() const { return m_counts; }
  QPushButton* addButton() const { return m_add; }
  QList<StatusBadge*> quickCounts() const { return m_quickCounts; }
  GoldBoundedRecordList* list() const { return m_list; }
  // The empty state shown instead of the list, or null.
  QWidget* emptyState() const { return m_empty; }
  // The texts of the status and safety panels (badges and sentences), in order.
  QStringList statusTexts() const { return m_statusTexts; }
  QStringList safetyTexts() const { return m_safetyTexts; }
  // The summary rows' labels and values.
  QList<QPair<QString, QString>> summaryRows() const;

 private:
  QWidget* buildMain(SearchInput* searchField, GoldScrollMemory* memory);
  QWidget* buildSummary();
  QWidget* buildStatusPanel();
  QWidget* buildSafetyPanel();
  QWidget* buildTile(int index, QWidget* parent);

  GoldPartyDirectoryInputs m_inputs;
  const GoldPartyKind& m_kind;
  GoldPartyCounts m_counts;
  std::function<void()> m_addAction;
  std::function<void(int)> m_editAction;
  QPushButton* m_add = nullptr;
  QList<StatusBadge*> m_quickCounts;
  GoldBoundedRecordList* m_list = nullptr;
  QWidget* m_empty = nullptr;
  QWidget* m_summary = nullptr;
  QStringList m_statusTexts;
  QStringList m_safetyTexts;
};

// The tab bodies: the page's finds, snapshots and openers.
QWidget* buildGoldCustomerDirectoryBody(GoldTabContext& context);
QWidget* buildGoldSupplierDirectoryBody(GoldTabContext& context);

}  // namespace velmorant
