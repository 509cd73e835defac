#pragma once

#include "features/common/status_badge_wrap.h"
#include "core_domain/staff/user_account.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace velmorant {

class ElidedLabel;
class StatusBadge;

// One account of the operator directory: the display name over
// "@<login>", and the role, state and (for the signed-in account) "Signed
// in" badges at the right. A divider above it separates it from the row
// before.
class OperatorRow : public QWidget {
  Q_OBJECT

 public:
  explicit OperatorRow(QWidget* parent = nullptr);
  void setAccount(const UserAccount& account, bool signedIn);
  void setDividerShown(bool shown);

  QString nameText() const;
  QString loginText() const;
  QList<StatusBadge*> badges() const;

 private:
  QWidget* m_divider = nullptr;
  ElidedLabel* m_name = nullptr;
  ElidedLabel* m_login = nullptr;
  QWidget* m_badgeWrap = nullptr;
  std::vector<ShownBadge> m_shownBadges;
};

// The operator directory of the staff page's "Accounts" tab: a read-only
// roster of the accounts that can sign in on this computer, marking the one
// signed in now. Given the accounts (in the order to show) and the
// signed-in id by the page on every notification; rows are kept by id.
class OperatorsCard : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kCardKey = "staff_directory_workspace_card";

  explicit OperatorsCard(QWidget* parent = nullptr);

  void setAccounts(const std::vector<UserAccount>& accounts,
                   const std::optional<QString>& signedInId);

  QList<StatusBadge*> badges() const;
  // In shown order, and one by account id.
  const std::vector<OperatorRow*>& rows() const { return m_order; }
  OperatorRow* rowFor(const QString& id) const;

 private:
  QWidget* m_badgeRow = nullptr;
  QVBoxLayout* m_rowsLayout = nullptr;
  std::map<QString, OperatorRow*> m_rows;
  std::vector<OperatorRow*> m_order;
};

}  // namespace velmorant
