#pragma once

// The review of the held changes, as the shop knows them: one row for each
// thing the shop did (a sale with its receipts, a gold purchase with the
// side tasks its write queued, a customer, a staff account...), named by
// its receipt number or party, its amount and its date. The held tasks are
// read in steps, a few thousand at a time, and the names of a row only when
// it is asked for (on screen): a copy of a computer that was offline for
// months holds tens of thousands of queued changes, each with kilobytes of
// payload.
//
// Which changes may be sent is decided here too. A change of an account
// (HeldAccountChangeCheck) whose account fields, as the cloud and a recovery
// from the cloud read them, differ from the account the copy holds, or
// that gives more than the adopter may give, is never sent by the
// adoption. Nor is any change of a gold write or a sale whose facts (the
// record's id, party, reference, amount, date) differ from the record the
// copy holds, nor one that cannot be read, nor one whose operation is not
// one the program sends for its record (a deletion of a record the shop
// keeps): a row that stays held keeps every change of it held. A change's
// entity type is read as a recovery from the cloud reads it (any letter
// case, `-` for `_`, the recovery's other names of a record); one of a type
// the review cannot place stays held, and so do two changes sent under one
// key, with both their rows: the cloud would take the second as sent.

#include "auth/pin_sign_in_rule.h"
#include "core_domain/staff/user_account.h"
#include "core_domain/utc_date_time.h"

#include "core_domain/json_map.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velmorant {

class SyncTask;
struct HeldSyncTaskHead;
enum class HeldChangeRecordTable;

// One thing the shop did whose queued changes are held for a manager's
// review.
struct HeldSyncChange {
  // The queued change its names are read from.
  QString taskId{};
  // What the shop did: "Sale", "Gold purchase", "Customer payment",
  // "Expense", "Capital", "Gold customer", "Staff account", "Shop set-up"...
  QString kind{};
  // Which record, as the shop knows it: a receipt number, a party's name
  // (after its receipt reference for a gold purchase), an expense's
  // category and description; else the end of the record's id.
  QString record{};
  // The record's whole id.
  QString recordId{};
  // Its amount, with two decimals; empty when it has none.
  QString amount{};
  // Its own date ("2026-03-02", or "2026-03-02 10:00" in local time when it
  // has a time); else when the change was made.
  QString date{};
  // When the change was made, on the computer that made it.
  UtcDateTime madeAt{};
  // How many queued changes it holds (a gold write queues two).
  int taskCount = 1;
  // Why "Adopt and send" leaves it held, as the review says it
  // (HeldBackReason::note); none when it sends it.
  std::optional<QString> staysHeld{};
};

// Why "Adopt and send" leaves a held change held.
struct HeldBackReason {
  // What is wrong, in plain words: "it names an account this shop does not
  // hold".
  QString why{};
  // Who may adopt it when it is only the adopter's role that keeps it:
  // "an owner", "an owner or admin".
  std::optional<QString> who{};

  // "Stays held: <why>." or "Stays held for <who>: <why>."
  QString note() const;
};

// Whether a held change of an account (a staff account's change, or the
// shop set-up that names its admin) may be sent by the person adopting: it
// must name the account of its own record, and its account fields (role,
// active flag, PIN digest, and the permissions when it carries them) must
// be those of the account the copy holds, both as the change names them and
// as a recovery of the shop from the cloud would read them under every
// member it reads them from. It must give nothing the adopter could not give
// on the staff page (an account above their role or of their own role, a
// role above theirs, a permission they do not hold). The account is the one
// the sign-in's own rule reads (its active row in the shop's scope; a
// switched-off row beside it is never read); an account the rule takes for
// split, or rows of an account it never reads that differ, leave the change
// held.
class HeldAccountChangeCheck {
 public:
  // The shop's accounts as its sign-in takes them, who adopts (none:
  // nobody signed in), and the admin the shop's set-up made, when known.
  HeldAccountChangeCheck(PinSignInRule signIn, std::optional<UserAccount> adopter,
                         std::optional<QString> setUpAdminId);

  // The entity types whose changes carry an account's fields, as the
  // program writes them.
  static const QStringList& entityTypes();
  // Whether the cloud or a recovery from it reads a change of this entity
  // type as an account (in any of the spellings a recovery reads).
  static bool readsAsAccount(const QString& entityType);

  // Why the change stays held; none when the adopter may send it.
  std::optional<HeldBackReason> staysHeldBecause(const QString& entityType, const QString& entityId,
                                                 std::string_view payloadJson) const;

 private:
  PinSignInRule m_signIn;
  std::optional<UserAccount> m_adopter;
  std::optional<QString> m_setUpAdminId;
};

class HeldSyncChangeList {
 public:
  // How the list reads the queue: the heads of the tasks at some row keys
  // (with the payloads of payloadEntityTypes()), a whole task, the columns
  // of a record the copy holds (heldChangeRecord), and a step's reads run as
  // one read of the file.
  struct Source {
    std::function<std::vector<HeldSyncTaskHead>(const std::vector<std::int64_t>&)> heads;
    std::function<std::optional<SyncTask>(std::int64_t)> taskAt;
    std::function<std::optional<JsonMap>(HeldChangeRecordTable, const QString&)> record;
    std::function<void(const std::function<void()>&)> readTogether;
  };

  // The entity types whose payloads the list reads with their heads.
  static const QStringList& payloadEntityTypes();

  // The held tasks at `rowIds` (in the order they were queued), none read
  // yet. `staff` names a shift's operator.
  HeldSyncChangeList(std::vector<std::int64_t> rowIds, Source source,
                     HeldAccountChangeCheck accountCheck, std::vector<UserAccount> staff);
  // A list of these rows, read already.
  explicit HeldSyncChangeList(std::vector<HeldSyncChange> changes);
  ~HeldSyncChangeList();
  HeldSyncChangeList(const HeldSyncChangeList&) = delete;
  HeldSyncChangeList& operator=(const HeldSyncChangeList&) = delete;

  // The held tasks, read or not.
  std::size_t taskCount() const { return m_taskCount; }
  // Whether every held task has been read into its row.
  bool complete() const { return m_nextTask >= m_rowIds.size(); }

  // What a step of reading did to the rows.
  struct Step {
    // Rows added at the end: from `firstAdded`, `added` of them.
    std::size_t firstAdded = 0;
    std::size_t added = 0;
    // Rows already there that took in another task.
    std::vector<std::size_t> changed;
  };
  // Reads up to `tasks` more held tasks into their rows.
  Step readMore(std::size_t tasks);
  void readAll();

  // The rows read so far, in the order their first change was queued.
  std::size_t rowCount() const;
  // A row as the review shows it; its names are read on the first ask.
  const HeldSyncChange& change(std::size_t row) const;
  // Whether the row stays held by an adoption (known without its names).
  bool staysHeld(std::size_t row) const;
  // The rows read so far that stay held, and why.
  std::size_t staysHeldCount() const { return m_staysHeldCount; }
  const std::optional<HeldBackReason>& heldBackReason(std::size_t row) const;
  // The ids of the tasks read so far that an adoption leaves held: every
  // task of a row that stays held.
  const QStringList& staysHeldTaskIds() const;

 private:
  struct Row;

  // Reads up to `tasks` more held tasks into their rows.
  void readStep(std::size_t tasks, Step& step);
  // Why the task `head` of `row` keeps the row held; none when it does not.
  std::optional<HeldBackReason> staysHeldBecause(Row& row, const HeldSyncTaskHead& head);
  std::optional<HeldBackReason> disagreement(Row& row, const HeldSyncTaskHead& head);
  static std::optional<HeldBackReason> operationFault(const HeldSyncTaskHead& head);

  std::vector<std::int64_t> m_rowIds;
  Source m_source;
  std::optional<HeldAccountChangeCheck> m_accountCheck;
  std::vector<UserAccount> m_staff;
  std::size_t m_taskCount = 0;
  std::size_t m_nextTask = 0;
  std::vector<Row> m_rows;
  QHash<QString, std::size_t> m_rowByRecord;
  // The row of the first task read under each key the sync sends a task
  // under.
  QHash<QString, std::size_t> m_rowByKey;
  std::size_t m_staysHeldCount = 0;
  // Whether each entity type met is an account's.
  QHash<QString, bool> m_readsAsAccount;
  // Each task read, and its row.
  std::vector<QString> m_taskIds;
  std::vector<std::size_t> m_taskRows;
  mutable std::optional<QStringList> m_staysHeldTaskIds;
};

}  // namespace velmorant
