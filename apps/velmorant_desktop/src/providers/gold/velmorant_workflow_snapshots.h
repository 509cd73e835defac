#pragma once

#include "data_local/gold/gold_local_records_fwd.h"

#include "core_domain/utc_date_time.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace velmorant {

class GoldPermissionDecision;

// The state lines above the customers, suppliers, expenses and capital lists
// of the gold page: how many rows there are, how many match the search,
// whether saved rows carry the audit data of their write, and whether the
// signed-in user may save. Built by the controller from lists it already
// holds; they keep no reference to the store.
//
// A saved expense or capital row is protected when it carries the audit
// data of its write: idempotency key, audit intent id, business date and
// side-effect envelope. The tab lines ask only that the three texts are set;
// the audit and permission line asks that they are not blank either.

// How many expense and capital movement rows the scope holds, reversed ones
// too; how many of them are protected (the three texts and the side-effect
// envelope set) and audited (set, and none of the three texts blank); and
// the capital movements by type. The expense and capital snapshots take
// these counts, from the records or from the figures the gold writes keep.
struct GoldMoneyRowCounts {
  std::int64_t expenseCount = 0;
  std::int64_t protectedExpenseCount = 0;
  std::int64_t auditedExpenseCount = 0;
  std::int64_t capitalMovementCount = 0;
  std::int64_t protectedCapitalMovementCount = 0;
  std::int64_t auditedCapitalMovementCount = 0;
  std::int64_t openingCount = 0;     // initialisations
  std::int64_t additionCount = 0;    // additions
  std::int64_t withdrawalCount = 0;  // deductions

  // Counted over the given records.
  static GoldMoneyRowCounts ofRecords(
      const std::vector<GoldExpenseLocalRecord>& expenses,
      const std::vector<GoldCapitalMovementLocalRecord>& capitalMovements);

  friend bool operator==(const GoldMoneyRowCounts&, const GoldMoneyRowCounts&) = default;
};

// The capital tab.
class VelmorantCapitalMovementSnapshot {
 public:
  struct Fields {
    std::int64_t movementCount = 0;
    std::int64_t protectedCount = 0;
    std::int64_t openingCount = 0;     // initialisations
    std::int64_t additionCount = 0;    // additions
    std::int64_t withdrawalCount = 0;  // deductions
    std::optional<double> currentCapital{};
    bool canManage = false;  // the signed-in user may edit products

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit VelmorantCapitalMovementSnapshot(const Fields& fields) : m_fields(fields) {}

  // Counts every record given; the current capital is that after the latest
  // capital state, none without one.
  static VelmorantCapitalMovementSnapshot fromLocalReadModels(
      const std::optional<GoldCapitalMovementLocalRecord>& latestCapitalState,
      const std::vector<GoldCapitalMovementLocalRecord>& capitalMovements, bool canManage);
  // The same from the counts of the scope's rows.
  static VelmorantCapitalMovementSnapshot fromCounts(
      const std::optional<GoldCapitalMovementLocalRecord>& latestCapitalState,
      const GoldMoneyRowCounts& counts, bool canManage);

  std::int64_t movementCount() const { return m_fields.movementCount; }
  std::int64_t protectedCount() const { return m_fields.protectedCount; }
  std::int64_t openingCount() const { return m_fields.openingCount; }
  std::int64_t additionCount() const { return m_fields.additionCount; }
  std::int64_t withdrawalCount() const { return m_fields.withdrawalCount; }
  const std::optional<double>& currentCapital() const { return m_fields.currentCapital; }
  bool canManage() const { return m_fields.canManage; }

  QString workflowStateMessage() const;
  // "Opening 1 • Added 2 • Withdrawn 0".
  QString movementMixLabel() const;
  // "Current capital 5000.00" or "Current capital not set".
  QString currentCapitalLabel() const;

  friend bool operator==(const VelmorantCapitalMovementSnapshot&,
                         const VelmorantCapitalMovementSnapshot&) = default;

 private:
  Fields m_fields;
};

// The expenses tab.
class VelmorantExpenseEntryCategorySnapshot {
 public:
  struct Fields {
    std::int64_t categoryCount = 0;
    std::int64_t matchingCategoryCount = 0;
    std::int64_t expenseCount = 0;
    std::int64_t matchingExpenseCount = 0;
    std::int64_t protectedExpenseCount = 0;
    bool canManage = false;
    QString query{};  // as typed

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit VelmorantExpenseEntryCategorySnapshot(Fields fields) : m_fields(std::move(fields)) {}

  static VelmorantExpenseEntryCategorySnapshot fromLocalReadModels(
      const std::vector<GoldExpenseCategoryLocalRecord>& categories,
      const std::vector<GoldExpenseLocalRecord>& expenses,
      const std::vector<GoldExpenseCategoryLocalRecord>& matchingCategories,
      const std::vector<GoldExpenseLocalRecord>& matchingExpenses, bool canManage,
      const QString& query);
  // The same from the counts of the scope's rows.
  static VelmorantExpenseEntryCategorySnapshot fromCounts(
      const std::vector<GoldExpenseCategoryLocalRecord>& categories,
      const std::vector<GoldExpenseCategoryLocalRecord>& matchingCategories,
      const GoldMoneyRowCounts& counts, std::int64_t matchingExpenseCount, bool canManage,
      const QString& query);

  std::int64_t categoryCount() const { return m_fields.categoryCount; }
  std::int64_t matchingCategoryCount() const { return m_fields.matchingCategoryCount; }
  std::int64_t expenseCount() const { return m_fields.expenseCount; }
  std::int64_t matchingExpenseCount() const { return m_fields.matchingExpenseCount; }
  std::int64_t protectedExpenseCount() const { return m_fields.protectedExpenseCount; }
  bool canManage() const { return m_fields.canManage; }
  const QString& query() const { return m_fields.query; }

  // The query is not blank.
  bool hasQuery() const;
  // The matching counts while searching, else the totals.
  QString coverageLabel() const;
  // "4 of 5 expense row(s) are protected", or "Next expense save will be
  // protected" before the first expense.
  QString atomicCoverageLabel() const;
  QString workflowStateMessage() const;

  friend bool operator==(const VelmorantExpenseEntryCategorySnapshot&,
                         const VelmorantExpenseEntryCategorySnapshot&) = default;

 private:
  Fields m_fields;
};

// The audit and permission line of the expenses and capital tabs.
class VelmorantExpenseCapitalAuditPermissionSnapshot {
 public:
  struct Fields {
    std::int64_t categoryCount = 0;
    // Categories whose idempotency key, branch and device are not blank.
    std::int64_t scopedCategoryCount = 0;
    std::int64_t expenseCount = 0;
    std::int64_t auditedExpenseCount = 0;
    std::int64_t capitalMovementCount = 0;
    std::int64_t auditedCapitalMovementCount = 0;
    bool canManage = false;
    bool expensePermissionAllowed = false;
    bool capitalPermissionAllowed = false;
    QStringList expenseMissingCodes{};  // sorted
    QStringList capitalMissingCodes{};  // sorted

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit VelmorantExpenseCapitalAuditPermissionSnapshot(Fields fields)
      : m_fields(std::move(fields)) {}

  // The two decisions are those of editing a financial record, taken for
  // the expense and the capital audit view.
  static VelmorantExpenseCapitalAuditPermissionSnapshot fromLocalReadModels(
      const std::vector<GoldCapitalMovementLocalRecord>& capitalMovements,
      const GoldPermissionDecision& capitalDecision,
      const std::vector<GoldExpenseCategoryLocalRecord>& categories,
      const GoldPermissionDecision& expenseDecision,
      const std::vector<GoldExpenseLocalRecord>& expenses, bool canManage);
  // The same from the counts of the scope's rows.
  static VelmorantExpenseCapitalAuditPermissionSnapshot fromCounts(
      const GoldMoneyRowCounts& counts, const GoldPermissionDecision& capitalDecision,
      const std::vector<GoldExpenseCategoryLocalRecord>& categories,
      const GoldPermissionDecision& expenseDecision, bool canManage);

  std::int64_t categoryCount() const { return m_fields.categoryCount; }
  std::int64_t scopedCategoryCount() const { return m_fields.scopedCategoryCount; }
  std::int64_t expenseCount() const { return m_fields.expenseCount; }
  std::int64_t auditedExpenseCount() const { return m_fields.auditedExpenseCount; }
  std::int64_t capitalMovementCount() const { return m_fields.capitalMovementCount; }
  std::int64_t auditedCapitalMovementCount() const { return m_fields.auditedCapitalMovementCount; }
  bool canManage() const { return m_fields.canManage; }
  bool expensePermissionAllowed() const { return m_fields.expensePermissionAllowed; }
  bool capitalPermissionAllowed() const { return m_fields.capitalPermissionAllowed; }
  const QStringList& expenseMissingCodes() const { return m_fields.expenseMissingCodes; }
  const QStringList& capitalMissingCodes() const { return m_fields.capitalMissingCodes; }

  // Every expense and capital row carries its audit data (true without rows).
  bool allTransactionalRowsAudited() const;
  // When the permission check refuses, the missing codes of both decisions,
  // once each and sorted.
  QString workflowStateMessage() const;

  friend bool operator==(const VelmorantExpenseCapitalAuditPermissionSnapshot&,
                         const VelmorantExpenseCapitalAuditPermissionSnapshot&) = default;

 private:
  Fields m_fields;
};

// The customers and suppliers tabs: the same counts, worded for the party.
class VelmorantPartyWorkflowSnapshot {
 public:
  struct Fields {
    std::int64_t totalCount = 0;     // every master of the scope
    std::int64_t matchingCount = 0;  // those found for the search
    QString query{};                 // trimmed
    std::optional<UtcDateTime> latestUpdatedAt{};

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  std::int64_t totalCount() const { return m_fields.totalCount; }
  std::int64_t matchingCount() const { return m_fields.matchingCount; }
  const QString& query() const { return m_fields.query; }
  const std::optional<UtcDateTime>& latestUpdatedAt() const { return m_fields.latestUpdatedAt; }

  bool hasQuery() const { return !m_fields.query.isEmpty(); }
  // "Showing latest customers", "No customer search matches" or "Search
  // matched 3 customer(s)" (suppliers alike).
  QString searchStateLabel() const;

  friend bool operator==(const VelmorantPartyWorkflowSnapshot&,
                         const VelmorantPartyWorkflowSnapshot&) = default;

 protected:
  enum class Party { customer, supplier };
  VelmorantPartyWorkflowSnapshot(Party party, Fields fields)
      : m_party(party), m_fields(std::move(fields)) {}

 private:
  Party m_party;
  Fields m_fields;
};

class VelmorantCustomerWorkflowSnapshot : public VelmorantPartyWorkflowSnapshot {
 public:
  explicit VelmorantCustomerWorkflowSnapshot(Fields fields)
      : VelmorantPartyWorkflowSnapshot(Party::customer, std::move(fields)) {}

  static VelmorantCustomerWorkflowSnapshot fromCustomerRecords(
      const std::vector<GoldCustomerLocalRecord>& matchingRecords, const QString& query,
      const std::vector<GoldCustomerLocalRecord>& allRecords);
};

class VelmorantSupplierWorkflowSnapshot : public VelmorantPartyWorkflowSnapshot {
 public:
  explicit VelmorantSupplierWorkflowSnapshot(Fields fields)
      : VelmorantPartyWorkflowSnapshot(Party::supplier, std::move(fields)) {}

  static VelmorantSupplierWorkflowSnapshot fromSupplierRecords(
      const std::vector<GoldSupplierLocalRecord>& matchingRecords, const QString& query,
      const std::vector<GoldSupplierLocalRecord>& allRecords);
};

// Whether the gold save buttons are enabled: the signed-in user may edit
// products.
class VelmorantPermissionValidationSnapshot {
 public:
  explicit VelmorantPermissionValidationSnapshot(bool canSave) : m_canSave(canSave) {}

  bool canSave() const { return m_canSave; }
  // "Velmorant save buttons enabled" or "Velmorant save buttons disabled".
  QString saveButtonStateLabel() const;

  friend bool operator==(const VelmorantPermissionValidationSnapshot&,
                         const VelmorantPermissionValidationSnapshot&) = default;

 private:
  bool m_canSave;
};

}  // namespace velmorant
