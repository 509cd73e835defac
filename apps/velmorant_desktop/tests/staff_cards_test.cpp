// The staff page's cards and panels: the shift card with its dialogs, the
// staff card with its dialog, the operator directory and the read-only
// panels, on their own and on the staff page of a real shop, driven by
// keys and clicks.

#include "common/money_formatters.h"
#include "core_domain/number_text.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "dialog_screenshot.h"
#include "features/common/compact_filter_controls.h"
#include "features/common/outlined_drop_down.h"
#include "features/common/text_clipboard.h"
#include "features/staff/operators_card.h"
#include "features/common/settings_switch_row.h"
#include "features/staff/shift_dialogs.h"
#include "features/staff/shift_management_card.h"
#include "features/staff/staff_management_card.h"
#include "features/staff/staff_member_dialog.h"
#include "features/staff/staff_permission_labels.h"
#include "features/staff/staff_page_panels.h"
#include "features/staff/users_page.h"
#include "shell/login_screen.h"
#include "shell_window_fixture.h"

#include "support/local_zone.h"
#include "support/network_printer_peers.h"
#include "widget_probes.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QtTest/QTest>

#include <functional>
#include <string>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::processEventsUntil;
using testing::settle;
using testing::waitForTask;
using testing::RecordingClipboard;

// Gives the labels in the order of the badges, so one comparison checks which badges are there and
// how they are arranged. No badges give an empty list, which makes the helper fit for `contains`
// checks on rows that lack a mark.
QStringList badgeLabelsOf(const QList<StatusBadge*>& badges) {
  QStringList labels;
  for (const StatusBadge* badge : badges) labels << badge->label();
  return labels;
}

// Uses `id` for the login and the display name too, so a test can look a row up by id and expect
// the same word as its name. Leaving `permissions` out means no explicit set, where the role's
// defaults apply; that differs from passing an empty `StaffPermissionSet{}`, which means no access
// at all. The shop ids stay unset, so an account that is to be saved into a real shop needs them
// filled in first.
UserAccount account(const QString& id, UserRole role, bool active = true,
                    std::optional<StaffPermissionSet> permissions = std::nullopt) {
  return {.id = id,
          .username = id,
          .displayName = id,
          .role = role,
          .isActive = active,
          .permissions = std::move(permissions)};
}

// ---- Texts and figures

TEST(ShiftCardTextsTest, ReasonsAmountsAndDifferenceTones) {
  // Pins the order of the label rules. Outer spaces are dropped first, so three spaces count as no
  // reason. "Opening" wins over "sale" when a text has both, and "sale" matches in any case and
  // inside a word, hence "Wholesale". A text of 36 characters still shows as written; at 37 it is
  // replaced by "Reason saved" instead of being cut.
  forEachCase<std::pair<std::optional<QString>, QString>>(
      {{std::nullopt, "No reason provided"},
       {QStringLiteral("   "), "No reason provided"},
       {QStringLiteral("Opening float after sale"), "Opening cash"},
       {QStringLiteral("  SALE correction "), "Sale cash movement"},
       {QStringLiteral("Wholesale"), "Sale cash movement"},
       {QString(36, QLatin1Char('x')), QString(36, QLatin1Char('x'))},
       {QString(37, QLatin1Char('x')), "Reason saved"},
       {QStringLiteral(" Fuel for generator "), "Fuel for generator"}},
      [](const auto& c) {
        SCOPED_TRACE(c.first.value_or("(none)").toStdString());
        EXPECT_EQ(cashMovementReasonLabel(c.first), c.second);
      });

  // Tells an amount from a text that is none. Outer spaces, a sign and a bare leading or trailing
  // point are accepted, while a thousands comma, an exponent, Arabic-Indic digits and a space
  // between digits are refused. Blank gives nullopt too and not 0, so each dialog decides for
  // itself what a blank field means.
  forEachCase<std::pair<QString, std::optional<double>>>(
      {{"1,000", std::nullopt},
       {"abc", std::nullopt},
       {"", std::nullopt},
       {"1e3", std::nullopt},
       {"١٢", std::nullopt},
       {"12 5", std::nullopt},
       {" 12.5 ", 12.5},
       {"-5", -5.0},
       {".5", 0.5},
       {"100.", 100.0}},
      [](const auto& c) {
        SCOPED_TRACE(c.first.toStdString());
        EXPECT_EQ(shiftAmountValue(c.first), c.second);
      });

  // The tone follows the difference as its badge shows it, to the cent.
  forEachCase<std::pair<double, StatusTone>>(
      {{100.00 - 100.00, StatusTone::success},
       {99.99 - 100.00, StatusTone::warning},
       {0.1 + 0.2 - 0.3, StatusTone::success},
       {100.004 - 100.0, StatusTone::success},
       {0.02, StatusTone::warning},
       {-12.0, StatusTone::warning}},
      [](const auto& c) {
        SCOPED_TRACE(c.first);
        // 0.1 + 0.2 - 0.3 leaves about 5.6e-17 and 100.004 - 100.0 leaves 0.004; both show as 0.00
        // and so count as success. 99.99 - 100.00 shows as -0.01 and warns. The sign plays no
        // part: 0.02 too much warns just as 12 too little does.
        EXPECT_EQ(shiftDifferenceTone(c.first), c.second);
      });

  // The sign comes from the movement's type and not from the stored figure. A pay-out stored as
  // -20 stays -20 instead of turning into +20, and a drawer correction stored as -3 counts as +3.
  CashMovement out{.type = CashMovementType::payOut, .amount = -20};
  EXPECT_EQ(signedCashMovementAmount(out), -20);
  CashMovement correction{.type = CashMovementType::drawerCorrection, .amount = -3};
  EXPECT_EQ(signedCashMovementAmount(correction), 3);
}

// Sends the same accounts through the page figures, the role tiles and the permission tiles,
// because they count differently: the role tiles include inactive accounts, while the permission
// tiles count active ones alone. A change that makes the two agree would break the cases with an
// inactive account.
TEST(StaffPanelsTest, FiguresRolesAndWorkAccessCountTheAccounts) {
  struct Case {
    const char* name;
    std::vector<UserAccount> accounts;
    StaffPageFigures figures;
    std::array<QString, 4> roleBadges;
    std::map<StaffPermission, int> permissionCounts;
  };
  // The cashier defaults plus refund. An explicit set takes the place of the role's defaults,
  // which is why the second case expects one active account with refund although cashiers don't
  // have it by default.
  const StaffPermissionSet cashierWithRefund{StaffPermission::sell, StaffPermission::backup,
                                             StaffPermission::refund};
  // In the second case the inactive owner still gives the owner tile "1 staff" and counts among
  // the managers, yet settings stays at 0 because nobody active holds it. In the third, the active
  // manager makes sell and settings 1 each; the inactive cashier would sell by default but doesn't
  // raise sell to 2.
  forEachCase<Case>(
      {{"no accounts",
        {},
        {.signedInName = "No signed-in user"},
        {"0 staff", "0 staff", "0 staff", "0 staff"},
        {{StaffPermission::sell, 0}, {StaffPermission::refund, 0}, {StaffPermission::settings, 0}}},
       {"an inactive owner and a cashier who may refund",
        {account("owner", UserRole::owner, false), account("kofi", UserRole::cashier, true,
                                                           cashierWithRefund)},
        {.total = 2, .active = 1, .inactive = 1, .managers = 1, .cashiers = 1,
         .signedInName = "No signed-in user"},
        {"1 staff", "0 staff", "0 staff", "1 staff"},
        {{StaffPermission::sell, 1}, {StaffPermission::refund, 1}, {StaffPermission::settings, 0},
         {StaffPermission::userManagement, 0}}},
       {"a manager and an inactive cashier",
        {account("mary", UserRole::manager), account("ato", UserRole::cashier, false)},
        {.total = 2, .active = 1, .inactive = 1, .managers = 1, .cashiers = 1,
         .signedInName = "No signed-in user"},
        {"0 staff", "0 staff", "1 staff", "1 staff"},
        {{StaffPermission::sell, 1}, {StaffPermission::settings, 1}}}},
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StaffPageFigures::from(c.accounts, std::nullopt, false, false), c.figures);

        RoleOverviewSection roles;
        roles.setAccounts(c.accounts);
        // The tiles have a fixed order that `roleBadges` follows: owner first, manager third,
        // cashier last. Reordering the tiles means reordering the expected labels of each case as
        // well.
        for (std::size_t i = 0; i < 4; ++i) {
          const StatusBadge* badge = roles.tiles()[i]->countBadge();
          EXPECT_EQ(badge->label(), c.roleBadges[i]) << i;
          // The expected tone is read off the label: a count of nobody starts with "0" and is
          // neutral, any other count is info. A count such as 10 would still be told apart, since
          // only the first character is looked at.
          EXPECT_EQ(badge->tone(), c.roleBadges[i].startsWith(QLatin1Char('0'))
                                       ? StatusTone::neutral
                                       : StatusTone::info);
        }
        // The role tile tells the role's defaults, not any account's.
        EXPECT_EQ(roles.tiles()[3]->grantsText(), QStringLiteral("Sell at the counter, Run backup"));

        PermissionOverviewSection access;
        access.setAccounts(c.accounts);
        for (const auto& [permission, count] : c.permissionCounts) {
          const PermissionTile* tile = access.tileFor(permission);
          EXPECT_EQ(tile->countText(), QString::number(count) + QStringLiteral(" active staff"))
              << goldStaffPermissionOperatorLabel(permission).toStdString();
          // An unheld permission warns here, whereas an unfilled role is merely neutral on its
          // tile: a shop can do without a role, but a permission without active staff is marked as
          // something to notice.
          EXPECT_EQ(tile->stateBadge()->label(), count > 0 ? "Assigned" : "No staff");
          EXPECT_EQ(tile->stateBadge()->tone(), count > 0 ? StatusTone::info : StatusTone::warning);
        }
      });

  // One panel gets both sets of figures in turn, first the emptiest and then a full one, so the
  // second half also shows that `setFigures` replaces the texts and the badge that the first call
  // left behind.
  StaffAccessSummaryPanel summary;
  summary.setFigures(StaffPageFigures::from({}, std::nullopt, false, false));
  EXPECT_EQ(summary.accessBadge()->label(), QStringLiteral("Restricted access"));
  EXPECT_EQ(summary.accessBadge()->icon(), QStringLiteral("lock"));
  for (const char* label :
       {"Total staff", "Active staff", "Inactive staff", "Managers/admins", "Cashiers"}) {
    EXPECT_EQ(summary.valueOf(QString::fromLatin1(label)), QStringLiteral("0")) << label;
  }
  EXPECT_EQ(summary.valueOf(QStringLiteral("Signed in")), QStringLiteral("No signed-in user"));
  EXPECT_EQ(summary.valueOf(QStringLiteral("Current shift")), QStringLiteral("Closed"));
  // The account is passed twice, as the list and as the signed-in user. With both flags true the
  // badge turns to "Management ready" and the shift line to "Open"; with both false above, they
  // read "Restricted access" and "Closed".
  summary.setFigures(StaffPageFigures::from({account("ama", UserRole::owner)},
                                            account("ama", UserRole::owner), true, true));
  EXPECT_EQ(summary.accessBadge()->label(), QStringLiteral("Management ready"));
  EXPECT_EQ(summary.valueOf(QStringLiteral("Signed in")), QStringLiteral("ama"));
  EXPECT_EQ(summary.valueOf(QStringLiteral("Current shift")), QStringLiteral("Open"));
}

// Checks the column changes exactly at their limits, with one width just below and one at each
// limit, so that a comparison turned from "at least" into "more than" fails at once. The widths
// are those of the grid itself, not of the section around it.
TEST(StaffPanelsTest, TheGridsChangeColumnsAtTheirWidths) {
  RoleOverviewSection roles;
  PermissionOverviewSection access;
  // Gives a section's grid `width` through the section, as a page would.
  const auto widen = [](QWidget& section, AspectTileGrid* grid, int width) {
    // The section is shown at a generous size first, because the grid has no meaningful width
    // until a layout pass has run. Without this the margin measured below would be wrong.
    section.resize(1400, 900);
    section.show();
    QCoreApplication::processEvents();
    // What the section adds around its grid. Were it 24, a grid width of 1000 would need a section
    // of 1024. Measuring it keeps the test independent of the section's margins.
    const int frame = section.width() - grid->width();
    section.resize(width + frame, 900);
    QCoreApplication::processEvents();
    // A fatal assertion returns from this lambda alone, so the column checks of the caller still
    // run after a mismatch; the scoped trace then names the width concerned.
    ASSERT_EQ(grid->width(), width);
  };
  forEachCase<std::pair<int, int>>({{560, 1}, {999, 1}, {1000, 2}}, [&](const auto& c) {
    SCOPED_TRACE(c.first);
    widen(roles, roles.grid(), c.first);
    EXPECT_EQ(roles.grid()->columnCount(), c.second);
    // Tiles keep their shape (3.1 wide to 1 high in two columns, 4.6 in
    // one) up to 150 high, unless their text needs more.
    const QWidget* tile = roles.tiles()[0];
    EXPECT_GE(tile->height(), tile->minimumSizeHint().height());
    // Repeats the height rule with its rounding. In one column a tile 560 wide comes to 560 / 4.6
    // = 121.7, so 122 high; one 999 wide would come to 217 and is held at 150. The tile's own
    // minimum goes over both, so long text is not cut by the cap.
    EXPECT_EQ(tile->height(),
              std::max(tile->minimumSizeHint().height(),
                       std::min(150, static_cast<int>(std::lround(
                                         tile->width() / (c.second == 2 ? 3.1 : 4.6))))));
    // With one column the second tile lies below the first, with two it starts at the same height.
    // This ties the reported column count to where the tiles really are.
    EXPECT_EQ(roles.tiles()[1]->y() > tile->y(), c.second == 1);
  });
  forEachCase<std::pair<int, int>>({{759, 1}, {760, 2}, {1179, 2}, {1180, 3}},
                                   [&](const auto& c) {
                                     SCOPED_TRACE(c.first);
                                     widen(access, access.grid(), c.first);
                                     EXPECT_EQ(access.grid()->columnCount(), c.second);
                                     const QWidget* first = access.tiles()[0];
                                     // The tile at index `columnCount` opens the second row: with
                                     // three columns, indexes 0 to 2 fill the first row and index
                                     // 3 falls under index 0. Hence the same x, and a y lower by
                                     // the first tile's height and the gap of 8.
                                     const QWidget* below = access.tiles()[c.second];
                                     EXPECT_EQ(below->x(), first->x());
                                     EXPECT_EQ(below->y(), first->y() + first->height() + 8);
                                   });
}

// The head badge and the row marks answer different questions. The head says whether someone is
// signed in at all, the row mark needs that id among the listed accounts, so an id of no account
// gives "Operator signed in" with no row marked.
TEST(OperatorsCardTest, MarksTheSignedInAccountOnlyWhenItIsListed) {
  OperatorsCard card;
  // Id, login and name are made different here, as the helper's equal ones would hide a row that
  // shows the wrong one or a mark that compares the login instead of the id.
  UserAccount cashier = account("user_cashier1", UserRole::cashier);
  cashier.username = QStringLiteral("cashier1");
  cashier.displayName = QStringLiteral("Kofi Boateng");
  const std::vector<UserAccount> accounts{account("ama", UserRole::owner), cashier,
                                          account("esi", UserRole::manager, false)};
  struct Case {
    const char* name;
    std::optional<QString> signedIn;
    QString badge;
    StatusTone tone;
    // The index of the row that carries "Signed in", or -1 for none, which no row index equals.
    int markedRow;
  };
  // The cases share one card, so each also shows that the mark of the case before is gone. The
  // cashier has to stay last, because the checks after the loop read the card in the state this
  // case leaves.
  forEachCase<Case>(
      {{"nobody", std::nullopt, "No operator signed in", StatusTone::warning, -1},
       {"an id of no account", QStringLiteral("user_gone"), "Operator signed in",
        StatusTone::success, -1},
       {"the cashier", QStringLiteral("user_cashier1"), "Operator signed in", StatusTone::success,
        1}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        card.setAccounts(accounts, c.signedIn);
        const QList<StatusBadge*> badges = card.badges();
        ASSERT_EQ(badges.size(), 2);
        EXPECT_EQ(badges[0]->label(), QStringLiteral("3 operators"));
        EXPECT_EQ(badges[1]->label(), c.badge);
        EXPECT_EQ(badges[1]->tone(), c.tone);
        for (int i = 0; i < 3; ++i) {
          EXPECT_EQ(badgeLabelsOf(card.rows()[i]->badges()).contains(QStringLiteral("Signed in")),
                    i == c.markedRow)
              << i;
        }
      });
  EXPECT_EQ(card.rows()[1]->loginText(), QStringLiteral("@cashier1"));
  EXPECT_EQ(badgeLabelsOf(card.rows()[1]->badges()),
            (QStringList{"Cashier", "Active", "Signed in"}));
  EXPECT_EQ(badgeLabelsOf(card.rows()[2]->badges()), (QStringList{"Manager", "Inactive"}));
  EXPECT_EQ(card.rows()[2]->badges()[0]->tone(), StatusTone::warning);

  // Rows stay the same widgets while their accounts stay listed.
  OperatorRow* kept = card.rowFor(QStringLiteral("user_cashier1"));
  // Drops the other two accounts and keeps the cashier, whose row moves from index 1 to 0.
  // Comparing the pointers shows that the row was reused and not rebuilt, which is what keeps
  // things like keyboard focus across a refresh.
  card.setAccounts({cashier}, std::nullopt);
  EXPECT_EQ(card.rows().size(), 1u);
  EXPECT_EQ(card.rows()[0], kept);
  // From here `kept` must not be used any more: its account is no longer listed, so its row may be
  // gone.
  card.setAccounts({}, std::nullopt);
  EXPECT_TRUE(card.rows().empty());
  EXPECT_EQ(card.badges()[0]->label(), QStringLiteral("0 operators"));
}

// Works on the dialog alone, with no controller behind it, and so checks just what the dialog
// offers and hands over through `input()`. An account passed to the constructor makes it an edit
// dialog, nullopt one for a new operator.
TEST(StaffMemberDialogTest, ARoleReplacesTheAccessChoiceAndANewOperatorIsAnActiveCashier) {
  QWidget host;
  host.resize(1024, 700);
  StaffMemberDialog dialog(std::nullopt, &host);
  dialog.show();
  // Qt gives the keyboard focus to widgets of the active window, so without this the `setFocus`
  // calls and focus-dependent keys below would not take effect.
  QApplication::setActiveWindow(&dialog);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add operator"));
  EXPECT_EQ(dialog.role(), UserRole::cashier);
  EXPECT_TRUE(dialog.isActiveChosen());
  EXPECT_EQ(dialog.permissions(),
            (StaffPermissionSet{StaffPermission::sell, StaffPermission::backup}));
  EXPECT_EQ(dialog.pinField()->label(), QStringLiteral("Staff PIN (4 digits)"));

  // Chips toggled, then Manager and back to Cashier: the cashier defaults, exactly.
  QTest::mouseClick(dialog.chipFor(StaffPermission::refund), Qt::LeftButton);
  QTest::mouseClick(dialog.chipFor(StaffPermission::sell), Qt::LeftButton);
  // From the cashier defaults of sell and backup, one click added refund and the other took sell
  // away. The set is now neither role's default, so the role change below has something to
  // overwrite.
  EXPECT_EQ(dialog.permissions(),
            (StaffPermissionSet{StaffPermission::backup, StaffPermission::refund}));
  dialog.roleField()->setFocus();
  // Manager stands directly above Cashier in the role list, so Up and then Down goes there and
  // back. The role is changed by keys because the replacing of the permissions hangs on the
  // field's change, not on a setter called by the test.
  QTest::keyClick(dialog.roleField(), Qt::Key_Up);
  EXPECT_EQ(dialog.role(), UserRole::manager);
  EXPECT_EQ(dialog.permissions(), defaultPermissions(UserRole::manager));
  QTest::keyClick(dialog.roleField(), Qt::Key_Down);
  EXPECT_EQ(dialog.role(), UserRole::cashier);
  EXPECT_EQ(dialog.permissions(),
            (StaffPermissionSet{StaffPermission::sell, StaffPermission::backup}));
  // Goes through every permission, so a chip left selected by mistake is found too. The chips must
  // stand in the order of `kAllStaffPermissions`, since both are read with the same index.
  for (std::size_t i = 0; i < kAllStaffPermissions.size(); ++i) {
    const StaffPermission permission = kAllStaffPermissions[i];
    EXPECT_EQ(dialog.chips()[i]->isSelected(),
              permission == StaffPermission::sell || permission == StaffPermission::backup)
        << i;
  }

  // The texts go to the controller as typed.
  QTest::keyClicks(dialog.nameField(), QStringLiteral("  Esi Owusu "));
  QTest::keyClicks(dialog.loginField(), QStringLiteral(" ESI "));
  // Five digits are typed on purpose: the field stops at four, so the input below holds "1357" and
  // the 9 is dropped.
  QTest::keyClicks(dialog.pinField(), QStringLiteral("13579"));
  const VelmorantController::StaffMemberInput input = dialog.input();
  EXPECT_EQ(input.displayName, QStringLiteral("  Esi Owusu "));
  EXPECT_EQ(input.username, QStringLiteral(" ESI "));
  EXPECT_EQ(input.pin, QStringLiteral("1357"));
  // A missing id is what marks the input as a new account; the edit dialog further down carries
  // the id of its account instead.
  EXPECT_FALSE(input.userId.has_value());
  EXPECT_TRUE(input.isActive);

  // An account whose explicit set is empty starts with no chip selected.
  StaffMemberDialog empty(account("ato", UserRole::cashier, true, StaffPermissionSet{}), &host);
  EXPECT_EQ(empty.windowTitle(), QStringLiteral("Edit operator"));
  EXPECT_EQ(empty.pinField()->label(), QStringLiteral("New PIN (leave blank to keep)"));
  // An empty explicit set must not be mistaken for a missing one. If it were, the cashier defaults
  // would come up selected and saving would quietly give back access that had been taken away.
  for (const CompactFilterChip* chip : empty.chips()) EXPECT_FALSE(chip->isSelected());
  QTest::mouseClick(empty.activeSwitch(), Qt::LeftButton);
  EXPECT_FALSE(empty.input().isActive);
  EXPECT_EQ(empty.input().userId, QStringLiteral("ato"));
}

// ---- On the staff page of a real shop

class StaffCardsTest : public testing::ShellWindowTest {
 protected:
  // Makes the shop with its owner and cashier first and closes it, then opens the window on the
  // same data folder, so the tests start from a stored shop and not from one still held in memory.
  // Returns with the owner signed in and the controller idle.
  void openSignedIn() {
    setUpShop(freshTerminal());
    openWindow(freshTerminal());
    // A fatal failure in a helper ends just that helper. The macro passes it on, so this method
    // doesn't go on waiting for a shell that never came up.
    ASSERT_NO_FATAL_FAILURE(signInAtTheLogin(kOwnerPin));
    waitUntilIdle();
  }

  // Returns null after a recorded failure, so callers assert on the result before using it. The
  // page is looked for inside the screen first and then as the screen itself, because `findChild`
  // searches descendants and would miss the second case.
  UsersPage* openStaffPage() {
    page->openRoute(VelmorantShellRoute::users);
    settle();
    if (ShellPageFrame* frame = page->pageFrame()) frame->completeFade();
    auto* shown = page->currentScreen()->findChild<UsersPage*>();
    if (shown == nullptr) shown = qobject_cast<UsersPage*>(page->currentScreen());
    EXPECT_NE(shown, nullptr);
    return shown;
  }

  // Several settling rounds follow each resize, since one layout change can set off the next. The
  // window returns to 1024 x 700 afterwards, so the checks after a call run at the usual size, and
  // a caller that wants another size has to set it again. Names come out as
  // "staff_roles_tab_1366x768.png".
  void shots(const QString& name, const QList<QSize>& sizes = {QSize(1366, 768), QSize(800, 600)}) {
    for (const QSize size : sizes) {
      window->resize(size);
      for (int round = 0; round < 4; ++round) settle();
      shot(QStringLiteral("%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
    }
    window->resize(1024, 700);
    settle();
  }

  // Fetches the dialog a card holds open, as the type the caller expects. Both casts are tried
  // because the two cards share no base class with `openDialog` here; a widget of any other type
  // leaves `open` null and is reported like a missing dialog.
  template <typename Dialog>
  Dialog* openDialogOf(QWidget* card) {
    settle();
    QDialog* open = nullptr;
    if (auto* shift = qobject_cast<ShiftManagementCard*>(card)) open = shift->openDialog();
    if (auto* staff = qobject_cast<StaffManagementCard*>(card)) open = staff->openDialog();
    auto* dialog = qobject_cast<Dialog*>(open);
    // Not a fatal assertion, as those can't be used in a function that returns a value. Callers
    // therefore have to check the pointer themselves.
    EXPECT_NE(dialog, nullptr);
    if (dialog != nullptr) {
      EXPECT_TRUE(dialog->isVisible());
    }
    return dialog;
  }

  // Replaces a field's text by keys, as a user selecting it all and typing.
  static void retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    // The deletion is a step of its own because `text` may be empty: typing nothing over a
    // selection would leave the old text standing, and the blank-field cases would then check the
    // wrong value.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }

  // Gives an empty string when there is no bar or it is hidden, so a comparison with an expected
  // message simply fails instead of needing a null check first.
  QString messageBarText() const {
    MessageBar* bar = MessageBar::of(window.get());
    return bar != nullptr && bar->isShowing() ? bar->text() : QString();
  }
  // Unlike the text, this needs the bar to exist, so it is read after `messageBarText` has given
  // the expected message.
  StatusTone messageBarTone() const { return MessageBar::of(window.get())->tone(); }

  // The window is resized while the dialog is already open, so the dialog has to be fitted again
  // for each size. As with `shots`, the window ends at 1024 x 700 whatever size it had before.
  void shotWithDialog(QDialog* dialog, const QString& name,
                      const QList<QSize>& sizes = testing::wideAndSmallScreenSizes()) {
    for (const QSize size : sizes) {
      window->resize(size);
      settle();
      // As the dialog opens over a window of this size.
      dialog->adjustSize();
      settle();
      testing::saveShotWithDialog(
          window.get(), dialog,
          QStringLiteral("%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
    }
    window->resize(1024, 700);
    settle();
  }
};

// One long story in which each step builds on the one before: Esi is added, refused a PIN in use,
// switched off, refused reactivation without a PIN and then reactivated with 8642, the PIN the
// last line signs in with. Moving or dropping a step changes what the later ones find.
TEST_F(StaffCardsTest, AnOwnerAddsAndEditsOperatorsAndARefusalShowsAsAnError) {
  openSignedIn();
  UsersPage* staff = openStaffPage();
  ASSERT_NE(staff, nullptr);
  StaffManagementCard* card = staff->staffCard();
  ASSERT_EQ(card->rows().size(), 2u);
  EXPECT_EQ(badgeLabelsOf(card->badges()), (QStringList{"2 operators", "Can manage operators"}));
  // Relies on the set-up cashier being second in the list; the name check just below confirms that
  // it is Kofi's row.
  const QString kofiId = controller().staffUsers()[1].id;
  StaffAccountRow* kofi = card->rowFor(kofiId);
  ASSERT_NE(kofi, nullptr);
  EXPECT_EQ(kofi->nameText(), kCashierName);
  // Saved through the controller, the cashier's set reads back alphabetically.
  // Without an explicit set the role's defaults show, in permission order.
  EXPECT_EQ(kofi->summaryText(), QStringLiteral("Login: kofi \u2022 Sell at the counter, Run backup"));
  // Set-up makes its first person an admin and not an owner, so the role badge reads "Admin". The
  // refusal at the end of this test depends on the same fact.
  EXPECT_EQ(badgeLabelsOf(card->rowFor(controller().currentUser()->id)->badges()),
            (QStringList{"Admin", "Active", "Signed in"}));

  // A new operator by keys: texts as typed, saved trimmed and lower-cased.
  // Enter walks name, login, role and PIN, and saves from the PIN.
  card->addButton()->setFocus();
  QTest::keyClick(card->addButton(), Qt::Key_Space);
  // Held by a QPointer because the dialog may be deleted once it closes. The pointer then turns
  // null, which is why closing is checked as null or not visible.
  QPointer<StaffMemberDialog> dialog = openDialogOf<StaffMemberDialog>(card);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(QApplication::focusWidget(), dialog->nameField());
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("  Esi Owusu "));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(QApplication::focusWidget(), dialog->loginField());
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" ESI "));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(QApplication::focusWidget(), dialog->roleField());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(QApplication::focusWidget(), dialog->pinField());
  // Gives a save started too early the time to finish. Without the wait, the count below could
  // still be 2 simply because the save was under way.
  waitUntilIdle();
  EXPECT_EQ(controller().staffUsers().size(), 2u) << "nothing saved before the last field";
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1357"));
  shotWithDialog(dialog, QStringLiteral("staff_dialog_add"));
  QTest::keyClick(dialog->pinField(), Qt::Key_Return);
  waitUntilIdle();
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
  EXPECT_EQ(messageBarText(), QStringLiteral("Staff saved: Esi Owusu"));
  EXPECT_EQ(messageBarTone(), StatusTone::success);
  ASSERT_EQ(card->rows().size(), 3u);
  EXPECT_EQ(card->rowFor(kofiId), kofi);  // kept across the refresh
  // A copy that has to outlive `saved`, which points into it. Looking through a temporary list
  // instead would leave that pointer dangling.
  std::vector<UserAccount> users = controller().staffUsers();
  const UserAccount* saved = nullptr;
  for (const UserAccount& user : users) {
    if (user.username == QStringLiteral("esi")) saved = &user;
  }
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->displayName, QStringLiteral("Esi Owusu"));
  EXPECT_EQ(saved->role, UserRole::cashier);
  EXPECT_TRUE(saved->isActive);
  // Stored as an explicit set, read back in the order of the names.
  EXPECT_EQ(saved->permissions,
            (StaffPermissionSet{StaffPermission::backup, StaffPermission::sell}));
  const QString esiId = saved->id;
  // Esi holds the same two permissions as Kofi, but her row names backup first, since it reads a
  // stored set while his falls back on the role's defaults.
  EXPECT_EQ(card->rowFor(esiId)->summaryText(),
            QStringLiteral("Login: esi \u2022 Run backup, Sell at the counter"));

  // The owner's PIN for Esi is refused by the controller; nothing changes,
  // and the dialog stays open with what was typed and the reason.
  QTest::mouseClick(card->rowFor(esiId)->editButton(), Qt::LeftButton);
  QPointer<StaffMemberDialog> refused = openDialogOf<StaffMemberDialog>(card);
  ASSERT_NE(refused, nullptr);
  QTest::keyClicks(refused->pinField(), kOwnerPin);
  QTest::mouseClick(refused->saveButton(), Qt::LeftButton);
  waitUntilIdle();
  // Fatal, because the lines below use the dialog: had the refused save closed it, they would
  // follow a null pointer.
  ASSERT_FALSE(refused.isNull());
  EXPECT_TRUE(refused->isVisible());
  EXPECT_EQ(refused->errorText(), QStringLiteral("Staff save failed: PIN is already assigned to "
                                                 "another active operator"));
  EXPECT_TRUE(refused->pinField()->hasError());
  EXPECT_EQ(refused->nameField()->text(), QStringLiteral("Esi Owusu"));
  EXPECT_EQ(refused->pinField()->text(), kOwnerPin);
  QTest::keyClick(refused, Qt::Key_Escape);
  settle();
  EXPECT_TRUE(refused.isNull() || !refused->isVisible());

  // Esi leaves work access empty and is switched off.
  QTest::mouseClick(card->rowFor(esiId)->editButton(), Qt::LeftButton);
  dialog = openDialogOf<StaffMemberDialog>(card);
  ASSERT_NE(dialog, nullptr);
  // Clicking the two selected chips off leaves an explicit empty set. The row must then say "No
  // work access"; showing the cashier defaults again would mean that the empty set was stored as
  // none.
  QTest::mouseClick(dialog->chipFor(StaffPermission::sell), Qt::LeftButton);
  QTest::mouseClick(dialog->chipFor(StaffPermission::backup), Qt::LeftButton);
  dialog->activeSwitch()->setFocus();
  QTest::keyClick(dialog->activeSwitch(), Qt::Key_Space);
  EXPECT_FALSE(dialog->isActiveChosen());
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  waitUntilIdle();
  EXPECT_EQ(messageBarText(), QStringLiteral("Staff saved: Esi Owusu"));
  StaffAccountRow* esiRow = card->rowFor(esiId);
  EXPECT_EQ(esiRow->summaryText(), QStringLiteral("Login: esi \u2022 No work access"));
  EXPECT_EQ(badgeLabelsOf(esiRow->badges()), (QStringList{"Cashier", "Inactive"}));
  shots(QStringLiteral("staff_accounts_tab"));

  // Back to active: without a new PIN it is refused, and the dialog stays
  // open for one; with it, it is saved.
  QTest::mouseClick(card->rowFor(esiId)->editButton(), Qt::LeftButton);
  QPointer<StaffMemberDialog> again = openDialogOf<StaffMemberDialog>(card);
  ASSERT_NE(again, nullptr);
  QTest::mouseClick(again->activeSwitch(), Qt::LeftButton);
  // The PIN field is still blank here. For an active account a blank field means keeping the PIN,
  // but a switched-off one needs a new PIN before it may return.
  QTest::mouseClick(again->saveButton(), Qt::LeftButton);
  waitUntilIdle();
  ASSERT_FALSE(again.isNull());
  EXPECT_EQ(again->errorText(), QStringLiteral("Staff save failed: Enter a new 4-digit PIN to "
                                               "reactivate this operator."));
  EXPECT_FALSE(badgeLabelsOf(card->rowFor(esiId)->badges()).contains("Active"));
  EXPECT_TRUE(again->isActiveChosen());
  QTest::keyClicks(again->pinField(), QStringLiteral("8642"));
  QTest::keyClick(again->pinField(), Qt::Key_Return);
  waitUntilIdle();
  EXPECT_TRUE(again.isNull() || !again->isVisible());
  EXPECT_EQ(messageBarText(), QStringLiteral("Staff saved: Esi Owusu"));
  // The message is the same as after the earlier save, so on its own it would prove little. The
  // badge shows that this save went through.
  EXPECT_TRUE(badgeLabelsOf(card->rowFor(esiId)->badges()).contains("Active"));

  // The shop's only admin (set-up made no owner) switching themselves off
  // is refused at length: the refusal shows all its lines below the work
  // access, never over it.
  ASSERT_TRUE(controller().currentUser().has_value());
  QTest::mouseClick(card->rowFor(controller().currentUser()->id)->editButton(), Qt::LeftButton);
  QPointer<StaffMemberDialog> last = openDialogOf<StaffMemberDialog>(card);
  ASSERT_NE(last, nullptr);
  QTest::mouseClick(last->activeSwitch(), Qt::LeftButton);
  QTest::mouseClick(last->saveButton(), Qt::LeftButton);
  waitUntilIdle();
  ASSERT_FALSE(last.isNull());
  EXPECT_EQ(last->errorText(),
            QStringLiteral("Staff save failed: ") + kOwnerName +
                QStringLiteral(" set up the shop and keeps it: that account stays active as an "
                               "admin with the User management and Settings permissions."));
  settle();
  auto* error = last->findChild<ElidedLabel*>(QString::fromLatin1(StaffMemberDialog::kErrorKey));
  ASSERT_NE(error, nullptr);
  // At a width of 10000 the text fits on one line, so a greater height at the real width proves
  // that it wraps. The next check then asks that the label is tall enough for all of those lines.
  EXPECT_GT(error->heightForWidth(error->width()), error->heightForWidth(10000));
  EXPECT_GE(error->height(), error->heightForWidth(error->width()));
  // Both rectangles are mapped into the dialog's coordinates, as the label and the form may sit in
  // different parents and their own positions could not be compared.
  const QRect errorRect(error->mapTo(last.data(), QPoint(0, 0)), error->size());
  const QRect formRect(last->content()->mapTo(last.data(), QPoint(0, 0)),
                       last->content()->size());
  EXPECT_FALSE(errorRect.intersects(formRect));
  QTest::keyClick(last, Qt::Key_Escape);
  settle();
  // Kept for the end because a successful sign-in by PIN changes the current user, and the steps
  // above need the owner. It shows that the PIN typed at the reactivation was really stored.
  EXPECT_TRUE(controller().authenticateByPin(QStringLiteral("8642")));
}

// Separates what the dialog refuses by itself from what the controller refuses. The entries go
// wrong one after another in the same open dialog, which must stay open, keep the other texts and
// at last save.
TEST_F(StaffCardsTest, TheStaffDialogTakesDigitsOnlyChecksItselfAndKeepsWhatWasTyped) {
  openSignedIn();
  UsersPage* staff = openStaffPage();
  ASSERT_NE(staff, nullptr);
  StaffManagementCard* card = staff->staffCard();
  const std::size_t accounts = controller().staffUsers().size();
  card->addButton()->setFocus();
  QTest::keyClick(card->addButton(), Qt::Key_Space);
  QPointer<StaffMemberDialog> dialog = openDialogOf<StaffMemberDialog>(card);
  ASSERT_NE(dialog, nullptr);
  QTest::keyClicks(dialog->nameField(), QStringLiteral("Ama Serwaa"));
  QTest::keyClicks(dialog->loginField(), QStringLiteral("ama"));

  // Typed or pasted, only the digits get in, four at most.
  QTest::keyClicks(dialog->pinField(), QStringLiteral("PIN is 24a6 8"));
  // Of "PIN is 24a6 8" the letters and spaces drop out and 2, 4, 6 and 8 remain, exactly filling
  // the field.
  EXPECT_EQ(dialog->pinField()->text(), QStringLiteral("2468"));
  dialog->pinField()->clear();
  QApplication::clipboard()->setText(QStringLiteral("PIN is 9a1"));
  dialog->pinField()->setFocus();
  QTest::keyClick(dialog->pinField(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(dialog->pinField()->text(), QStringLiteral("91"));
  QApplication::clipboard()->setText(QStringLiteral("PIN is 24a6 8"));
  // Selecting first lets the paste replace "91". Without it the limit of four digits would leave
  // room for just two of the pasted ones.
  dialog->pinField()->selectAll();
  QTest::keyClick(dialog->pinField(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(dialog->pinField()->text(), QStringLiteral("2468"));
  retype(dialog->pinField(), QStringLiteral("91"));

  // The dialog's own checks: nothing reaches the controller, and the field
  // concerned is marked and takes the keyboard.
  const QString statusBefore = controller().statusMessage();
  struct Case {
    const char* name;
    AppTextField* field;
    QString text;
    QString error;
  };
  forEachCase<Case>(
      {{"two digits", dialog->pinField(), QStringLiteral("91"),
        QStringLiteral("PIN must be exactly 4 digits.")},
       {"no name", dialog->nameField(), QStringLiteral("  "),
        QStringLiteral("Enter the operator's name.")},
       {"no login", dialog->loginField(), QString(), QStringLiteral("Enter a login name.")}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const QString kept = c.field->text();
        retype(c.field, c.text);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        settle();
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->errorText(), c.error);
        EXPECT_TRUE(c.field->hasError());
        EXPECT_EQ(QApplication::focusWidget(), c.field);
        // A save that the controller refuses leaves its reason in the status message, so an
        // unchanged message together with an unchanged number of accounts shows that the dialog
        // stopped the save before it got there.
        EXPECT_EQ(controller().statusMessage(), statusBefore);
        EXPECT_EQ(controller().staffUsers().size(), accounts);
        // Name and login are put back, but the PIN stays at "91". The cases for name and login
        // therefore run with a bad PIN as well and still expect their own message, which pins the
        // order of the checks: the PIN comes after both.
        if (c.field != dialog->pinField()) retype(c.field, kept);
      });
  EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Ama Serwaa"));
  EXPECT_EQ(dialog->loginField()->text(), QStringLiteral("ama"));
  // With name and login mended, the PIN left at "91" is the one thing still wrong, so its message
  // comes up now.
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(dialog->errorText(), QStringLiteral("PIN must be exactly 4 digits."));
  shotWithDialog(dialog, QStringLiteral("staff_dialog_refused"));

  // Mended, it saves and closes.
  retype(dialog->pinField(), QStringLiteral("2468"));
  // Read before saving: the mark has to go with the typing, not with the next successful save.
  EXPECT_FALSE(dialog->pinField()->hasError());
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  waitUntilIdle();
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
  EXPECT_EQ(messageBarText(), QStringLiteral("Staff saved: Ama Serwaa"));
  EXPECT_EQ(controller().staffUsers().size(), accounts + 1);
}

// A refusal in the staff dialog stays while the person changes fields it
// does not name, and leaves once the field it names is changed: the PIN
// another operator holds, a login left out, the shop's last admin switched
// off. Driven by keys in the window at 1366 x 768.
TEST_F(StaffCardsTest, AStaffDialogRefusalLeavesOnceTheFieldItNamesIsChanged) {
  openSignedIn();
  UsersPage* staff = openStaffPage();
  ASSERT_NE(staff, nullptr);
  window->resize(1366, 768);
  settle();
  StaffManagementCard* card = staff->staffCard();
  const std::size_t accounts = controller().staffUsers().size();
  const QString ownId = controller().currentUser()->id;
  // Types into the field with the keyboard now, then presses Enter there
  // until "Save operator" ran from the last field.
  const auto typeAndEnterToTheEnd = [](const QStringList& texts) {
    // The texts stand for name, login, role and PIN, in the order in which Enter walks the fields,
    // starting from the name that has the focus when the dialog opens. An empty text presses Enter
    // alone, which leaves the role as it is or a login blank. The last Enter, in the PIN field,
    // saves.
    for (const QString& text : texts) {
      ASSERT_NE(QApplication::focusWidget(), nullptr) << "the dialog closed before its last field";
      if (!text.isEmpty()) QTest::keyClicks(QApplication::focusWidget(), text);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      settle();
    }
  };
  // Each case supplies its own way to a refusal and two changes to make afterwards. `other` runs
  // first and must leave the refusal standing, `named` runs second and must clear it; the other
  // way round there would be nothing left for `other` to keep.
  struct Case {
    const char* name;
    // Opens the dialog and has it refused.
    std::function<StaffMemberDialog*()> refuse;
    QString refusal;
    // A change to a field the refusal does not name, and one to the field
    // it names.
    std::function<void(StaffMemberDialog*)> other;
    std::function<void(StaffMemberDialog*)> named;
  };
  forEachCase<Case>(
      {{"pin in use",
        [&] {
          QTest::mouseClick(card->addButton(), Qt::LeftButton);
          auto* dialog = openDialogOf<StaffMemberDialog>(card);
          typeAndEnterToTheEnd(
              {QStringLiteral("Yaw Darko"), QStringLiteral("yaw"), QString(), kCashierPin});
          // This refusal comes from the controller, whose save runs on after the key press, so it
          // has to be waited for. The case without a login needs no such wait, as the dialog
          // refuses that one on the spot.
          waitUntilIdle();
          return dialog;
        },
        QStringLiteral("Staff save failed: PIN is already assigned to another active operator"),
        [](StaffMemberDialog* dialog) { QTest::keyClicks(dialog->nameField(), QStringLiteral(" Jr")); },
        [](StaffMemberDialog* dialog) { QTest::keyClick(dialog->pinField(), Qt::Key_Backspace); }},
       {"no login",
        [&] {
          QTest::mouseClick(card->addButton(), Qt::LeftButton);
          auto* dialog = openDialogOf<StaffMemberDialog>(card);
          typeAndEnterToTheEnd(
              {QStringLiteral("Yaw Darko"), QString(), QString(), QStringLiteral("7531")});
          return dialog;
        },
        QStringLiteral("Enter a login name."),
        [](StaffMemberDialog* dialog) { QTest::keyClick(dialog->pinField(), Qt::Key_Backspace); },
        [](StaffMemberDialog* dialog) { QTest::keyClicks(dialog->loginField(), QStringLiteral("y")); }},
       {"last admin off",
        [&] {
          // Edits the signed-in admin's own account, the one that set up the shop. Here the switch
          // is what the refusal names, so turning it on again is the change that clears it, while
          // a digit in the PIN field is not.
          QTest::mouseClick(card->rowFor(ownId)->editButton(), Qt::LeftButton);
          auto* dialog = openDialogOf<StaffMemberDialog>(card);
          dialog->activeSwitch()->setFocus(Qt::TabFocusReason);
          QTest::keyClick(dialog->activeSwitch(), Qt::Key_Space);
          QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
          waitUntilIdle();
          return dialog;
        },
        QStringLiteral("Staff save failed: ") + kOwnerName +
            QStringLiteral(" set up the shop and keeps it"),
        [](StaffMemberDialog* dialog) { QTest::keyClicks(dialog->pinField(), QStringLiteral("1")); },
        [](StaffMemberDialog* dialog) {
          dialog->activeSwitch()->setFocus(Qt::TabFocusReason);
          QTest::keyClick(dialog->activeSwitch(), Qt::Key_Space);
        }}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        QPointer<StaffMemberDialog> dialog = c.refuse();
        ASSERT_FALSE(dialog.isNull());
        ASSERT_TRUE(dialog->isVisible());
        // Compares the beginning only, since the refusal for the last admin goes on after the part
        // given in its case.
        ASSERT_TRUE(dialog->errorText().startsWith(c.refusal)) << dialog->errorText().toStdString();
        auto* line = dialog->findChild<ElidedLabel*>(QString::fromLatin1(StaffMemberDialog::kErrorKey));
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isVisible());
        if (std::string(c.name) == "pin in use") {
          EXPECT_TRUE(dialog->pinField()->hasError());
          EXPECT_EQ(QApplication::focusWidget(), dialog->pinField());
          shotWithDialog(dialog, QStringLiteral("staff_dialog_pin_in_use"), testing::screenSizes());
          // `shotWithDialog` leaves the window at 1024 x 700, so the size this test runs at has to
          // be restored.
          window->resize(1366, 768);
          settle();
        }
        c.other(dialog);
        settle();
        EXPECT_TRUE(dialog->errorText().startsWith(c.refusal)) << "a field it does not name";
        c.named(dialog);
        settle();
        EXPECT_EQ(dialog->errorText(), QString());
        EXPECT_FALSE(line->isVisible());
        // Looks at all three text fields and not just the one concerned, so a mark left on another
        // field is found as well.
        for (const AppTextField* field :
             {dialog->nameField(), dialog->loginField(), dialog->pinField()}) {
          EXPECT_FALSE(field->hasError()) << field->objectName().toStdString();
        }
        QTest::keyClick(dialog, Qt::Key_Escape);
        settle();
        EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
      });
  // Each case ended with Escape after its refusal, so no operator may have been added, and the
  // attempt to switch the admin off must have left the account active.
  EXPECT_EQ(controller().staffUsers().size(), accounts);
  EXPECT_TRUE(controller().currentUser()->isActive);
}

// A stored digest no PIN check computes (here one naming hours of work, as
// a tampered file could hold) marks its account on the staff page until the
// account is given a new PIN.
TEST_F(StaffCardsTest, AnAccountWhoseDigestIsNeverCheckedShowsItNeedsANewPin) {
  setUpShop(freshTerminal());
  {
    // Changes the stored shop through a controller of its own. The block ends with the controller
    // disposed, so the window opened afterwards reads the changed account from the data folder and
    // two controllers don't hold it at once.
    const auto before = start(freshTerminal());
    for (UserAccount user : before->staffUsers()) {
      if (user.username != u"kofi") continue;
      user.pinHash = QStringLiteral(
          "$argon2id$v=19$m=4096,t=4294967295,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA");
      // Goes straight to the repository, because saving a staff member through the controller
      // takes a PIN and offers no way to store a given digest. The other fields of Kofi's account
      // are written back as they were read.
      Access::repository(*before).saveUser(user);
    }
    before->dispose();
  }
  openWindow(freshTerminal());
  ASSERT_NO_FATAL_FAILURE(signInAtTheLogin(kOwnerPin));
  waitUntilIdle();

  UsersPage* staff = openStaffPage();
  ASSERT_NE(staff, nullptr);
  StaffManagementCard* card = staff->staffCard();
  const QString kofiId = controller().staffUsers()[1].id;
  // Makes sure that index 1 is Kofi, since the mark is expected on his row and the owner's row is
  // then checked to be without it.
  ASSERT_EQ(controller().staffUsers()[1].username, QStringLiteral("kofi"));
  EXPECT_EQ(badgeLabelsOf(card->rowFor(kofiId)->badges()),
            (QStringList{"Cashier", "Active", "Needs new PIN"}));
  EXPECT_EQ(card->rowFor(kofiId)->badges()[2]->tone(), StatusTone::danger);
  EXPECT_EQ(badgeLabelsOf(card->rowFor(controller().currentUser()->id)->badges()),
            (QStringList{"Admin", "Active", "Signed in"}));
  for (const QSize size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
    window->resize(size);
    for (int round = 0; round < 4; ++round) settle();
    // The whole row stays in reach: its badges and its edit button.
    StaffAccountRow* row = card->rowFor(kofiId);
    // Walks up from the row and scrolls each scroll area around it, the innermost first. The card
    // may sit in a scrolled tab within a scrolled page, and scrolling just one of them could leave
    // the row out of sight.
    for (QWidget* up = row->parentWidget(); up != nullptr; up = up->parentWidget()) {
      if (auto* scroll = qobject_cast<QScrollArea*>(up)) scroll->ensureWidgetVisible(row, 0, 0);
    }
    settle();
    // The row and its parts are compared in window coordinates, because badge and button may be
    // nested at different depths in the row.
    const QRect rowArea(row->mapTo(window.get(), QPoint(0, 0)), row->size());
    for (QWidget* part :
         {static_cast<QWidget*>(row->badges()[2]), static_cast<QWidget*>(row->editButton())}) {
      EXPECT_TRUE(rowArea.contains(QRect(part->mapTo(window.get(), QPoint(0, 0)), part->size())))
          << size.width();
      // Being inside the row is not enough, as a layout could squeeze the badge or button to fit.
      // At no less than the width of its size hint, its text has room.
      EXPECT_GE(part->width(), part->sizeHint().width()) << size.width();
    }
    shot(QStringLiteral("staff_needs_new_pin_%1x%2.png").arg(size.width()).arg(size.height()));
  }

  // Given a new PIN by keys, the account loses the mark and signs in with it.
  QTest::mouseClick(card->rowFor(kofiId)->editButton(), Qt::LeftButton);
  auto* dialog = openDialogOf<StaffMemberDialog>(card);
  ASSERT_NE(dialog, nullptr);
  QTest::keyClicks(dialog->pinField(), QStringLiteral("9753"));
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  waitUntilIdle();
  EXPECT_EQ(messageBarText(), QStringLiteral("Staff saved: ") + kCashierName);
  EXPECT_EQ(badgeLabelsOf(card->rowFor(kofiId)->badges()), (QStringList{"Cashier", "Active"}));
  // Signs the owner out first, so that the user found afterwards can come from nothing but the new
  // PIN.
  controller().logout();
  EXPECT_TRUE(controller().authenticateByPin(QStringLiteral("9753")));
  EXPECT_EQ(controller().currentUser()->id, kofiId);
}

// Runs the card by itself on a controller, without the program's window, because the shop set up
// by the fixture has an admin and a cashier and this needs an owner account above a manager.
TEST_F(StaffCardsTest, AManagerIsRefusedAboveTheirRoleAndNoAccessOrBusyDisablesTheCard) {
  auto shop = start(freshTerminal());
  const SyncContext scope = shop->syncContext();
  // The helper leaves the shop ids unset. They are copied from the controller's own context so
  // that the accounts belong to this shop and show up in the card.
  for (UserAccount user : {account("owner_1", UserRole::owner), account("cashier_1", UserRole::cashier)}) {
    user.tenantId = scope.tenantId;
    user.storeId = scope.storeId;
    user.branchId = scope.branchId;
    user.deviceId = scope.deviceId;
    // Written through the repository, since the accounts have to exist before anyone with the
    // right to add an owner is signed in.
    Access::repository(*shop).saveUser(user);
  }
  signIn(*shop, UserRole::manager);
  QWidget host;
  host.resize(1024, 700);
  // The host owns the card. Both were made after the controller and so go before it when the test
  // ends, which matters because the card refers to the controller.
  auto* card = new StaffManagementCard(*shop, &host);
  card->resize(1000, 600);
  host.show();
  settle();
  ASSERT_EQ(card->rows().size(), 2u);

  QTest::mouseClick(card->rowFor("owner_1")->editButton(), Qt::LeftButton);
  QPointer<StaffMemberDialog> dialog = openDialogOf<StaffMemberDialog>(card);
  ASSERT_NE(dialog, nullptr);
  QTest::keyClicks(dialog->nameField(), QStringLiteral(" Senior"));
  const QString typed = dialog->nameField()->text();
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  // `waitUntilIdle` asks the controller of the window, and there is no window here, so the wait is
  // spelled out for this one.
  processEventsUntil([&] { return !shop->busy(); });
  settle();
  EXPECT_EQ(shop->statusMessage(),
            QStringLiteral("Staff save failed: The account of owner_1 (owner) is above your role "
                           "(manager): you cannot change it."));
  // Shown in the dialog, which keeps what was typed.
  ASSERT_FALSE(dialog.isNull());
  EXPECT_EQ(dialog->errorText(), shop->statusMessage());
  EXPECT_EQ(dialog->nameField()->text(), typed);
  // The dialog keeps the typed name, but the row must still show the stored one: a refused change
  // may not leak into the card.
  EXPECT_EQ(card->rowFor("owner_1")->nameText(), QStringLiteral("owner_1"));
  dialog->reject();
  settle();

  // The two causes, a busy controller and a role without access, lock the card in the same way and
  // with the same tooltip, so they share one check. `why` tells in a failure which of them was
  // being tried.
  const auto expectLocked = [&](const char* why) {
    SCOPED_TRACE(why);
    EXPECT_FALSE(card->addButton()->isEnabled());
    for (StaffAccountRow* row : card->rows()) {
      EXPECT_FALSE(row->editButton()->isEnabled());
      EXPECT_EQ(row->editButton()->toolTip(), QStringLiteral("Staff management access required"));
    }
  };
  testing::TestGate gate;
  // Keeps the controller busy until the gate opens, so the locked state can be looked at without
  // racing a real task. The held task is waited for afterwards, as the buttons may come back only
  // once it has ended.
  auto held = testing::holdBusy(*shop, gate);
  settle();
  expectLocked("busy");
  gate.open();
  waitForTask(std::move(held));
  settle();
  EXPECT_TRUE(card->addButton()->isEnabled());
  EXPECT_EQ(card->rows()[0]->editButton()->toolTip(), QStringLiteral("Edit operator"));

  signIn(*shop, UserRole::cashier);
  // The signal is sent by hand so that the card reads the new role. The cashier lacks staff
  // management, so the second badge turns from managing to "Access locked".
  Q_EMIT shop->changed();
  settle();
  expectLocked("a cashier");
  EXPECT_EQ(badgeLabelsOf(card->badges()), (QStringList{"2 operators", "Access locked"}));
}

// Follows one drawer through two shifts. The second opens with 0, pays out 20 and takes in 50, so
// 30.00 is expected at its end; the note typed at its opening is met again in the report and in
// the closing dialog.
TEST_F(StaffCardsTest, AnOwnerRunsAShiftFromTheShiftsTabAndCopiesTheReport) {
  RecordingClipboard clipboard;
  openSignedIn();
  UsersPage* staff = openStaffPage();
  ASSERT_NE(staff, nullptr);
  staff->showTab(UsersPage::Tab::shifts);
  ShiftManagementCard* card = staff->shiftCard();
  const QString currency = controller().storeProfile().currencyCode;
  // The sign-in opened the owner's shift.
  ASSERT_TRUE(controller().activeSession().has_value());
  EXPECT_FALSE(card->startButton()->isEnabled());
  EXPECT_TRUE(card->endButton()->isEnabled());
  EXPECT_EQ(card->infoLine("User")->value(), kOwnerName);

  // Closing: what is not a number keeps the dialog open with its line.
  card->endButton()->setFocus();
  QTest::keyClick(card->endButton(), Qt::Key_Space);
  auto* close = openDialogOf<ShiftCloseDialog>(card);
  ASSERT_NE(close, nullptr);
  // Read from the controller and not written as a figure, as this first shift was opened by the
  // sign-in. The dialog fills in the same figure, so a person whose count agrees has nothing to
  // type.
  const double expected = controller().expectedCashForSession(*controller().activeSession());
  EXPECT_EQ(close->countedField()->text(), figureText(expected));
  // Enter moves on to the notes, the last field, where it confirms.
  for (const QString& typed : {QStringLiteral("1,000"), QStringLiteral("abc"), QString()}) {
    SCOPED_TRACE(typed.toStdString());
    retype(close->countedField(), typed);
    QTest::keyClick(close->countedField(), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), close->notesField());
    QTest::keyClick(close->notesField(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(close->isVisible());
    // The focus goes back from the notes to the figure at fault, so the next entry can be typed
    // without a click. A blank count is refused like any other text here, while a blank opening
    // amount further down is taken as 0.
    EXPECT_EQ(QApplication::focusWidget(), close->countedField());
    EXPECT_TRUE(close->countedError()->isVisible());
    EXPECT_EQ(close->countedError()->text(), QStringLiteral("Counted closing cash must be a number."));
  }
  shotWithDialog(close, QStringLiteral("shift_close_dialog_message"));
  retype(close->countedField(), figureText(expected));
  QTest::keyClick(close->countedField(), Qt::Key_Return);
  QTest::keyClick(close->notesField(), Qt::Key_Return);
  waitUntilIdle();
  EXPECT_EQ(messageBarText(), QStringLiteral("Shift closed"));
  ASSERT_FALSE(controller().activeSession().has_value());
  ASSERT_EQ(card->historyLines().size(), 1u);
  QList<StatusBadge*> badges = card->historyLines()[0]->badges();
  ASSERT_EQ(badges.size(), 2);
  EXPECT_EQ(badges[1]->label(), QStringLiteral("Diff 0.00"));
  EXPECT_EQ(badges[1]->tone(), StatusTone::success);
  EXPECT_EQ(badgeLabelsOf(card->badges())[0], QStringLiteral("No active shift"));

  // Opening: "1,000" and "abc" stay; blank opens with nothing in the drawer.
  QTest::mouseClick(card->startButton(), Qt::LeftButton);
  auto* open = openDialogOf<OpenShiftDialog>(card);
  ASSERT_NE(open, nullptr);
  for (const QString& typed : {QStringLiteral("1,000"), QStringLiteral("abc")}) {
    SCOPED_TRACE(typed.toStdString());
    retype(open->cashField(), typed);
    QTest::mouseClick(open->confirmButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(open->cashError()->text(), QStringLiteral("Opening cash must be a number."));
  }
  shotWithDialog(open, QStringLiteral("shift_open_dialog_message"));
  retype(open->cashField(), QString());
  open->notesField()->setFocus();
  // A note that a spreadsheet would take for a formula. It is planted here because the report
  // copied later must carry it in a form that is not run.
  QTest::keyClicks(open->notesField(), QStringLiteral("=1+1"));
  QTest::keyClick(open->notesField(), Qt::Key_Return);
  waitUntilIdle();
  EXPECT_EQ(messageBarText(), QStringLiteral("Shift opened"));
  ASSERT_TRUE(controller().activeSession().has_value());
  EXPECT_EQ(controller().activeSession()->openingFloat, 0.0);
  EXPECT_EQ(card->infoLine("Opening float")->value(), moneyAmountText(0, currency));

  // Drawer movements: "abc" stays; a blank amount is the controller's refusal.
  QTest::mouseClick(card->addMovementButton(), Qt::LeftButton);
  auto* movement = openDialogOf<CashMovementDialog>(card);
  ASSERT_NE(movement, nullptr);
  for (const QString& typed : {QStringLiteral("abc"), QStringLiteral("1,000")}) {
    SCOPED_TRACE(typed.toStdString());
    retype(movement->amountField(), typed);
    QTest::keyClick(movement->amountField(), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), movement->reasonField());
    QTest::keyClick(movement->reasonField(), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), movement->notesField());
    QTest::keyClick(movement->notesField(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(movement->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), movement->amountField());
    EXPECT_EQ(movement->amountError()->text(), QStringLiteral("Amount must be a number."));
  }
  shotWithDialog(movement, QStringLiteral("shift_movement_dialog_message"));
  // Blank passes the dialog's own number check and reaches the controller, which refuses it as not
  // greater than zero. So the outcome is a danger message in the bar instead of a line in the
  // dialog, and no movement is recorded.
  retype(movement->amountField(), QString());
  QTest::keyClick(movement->notesField(), Qt::Key_Return);
  waitUntilIdle();
  EXPECT_EQ(messageBarText(), QStringLiteral("Cash movement failed: Cash movement "
                                             "amount must be greater than zero"));
  EXPECT_EQ(messageBarTone(), StatusTone::danger);
  EXPECT_TRUE(controller().cashMovementsForSession(controller().activeSession()->id).empty());

  struct Entry {
    int downs;  // key presses down the type list from Pay in
    QString amount;
    QString reason;
    QString message;
  };
  // Pay out comes first although the drawer is empty, so the two amounts also show the sign at
  // work: 0 - 20 + 50 = 30. One press of Down gets from "Pay in" to "Pay out".
  for (const Entry& entry : {Entry{1, "20", "Fuel", "Pay out recorded"},
                             Entry{0, "50", "Float top-up", "Pay in recorded"}}) {
    // Moves the fixed clock on, so the movements have different times and the card's order of
    // newest first is certain. With equal times the order checked below would not be settled.
    clock.advanceSeconds(60);
    QTest::mouseClick(card->addMovementButton(), Qt::LeftButton);
    movement = openDialogOf<CashMovementDialog>(card);
    ASSERT_NE(movement, nullptr);
    movement->typeField()->setFocus();
    for (int i = 0; i < entry.downs; ++i) QTest::keyClick(movement->typeField(), Qt::Key_Down);
    retype(movement->amountField(), entry.amount);
    QTest::keyClicks(movement->reasonField(), entry.reason);
    QTest::keyClick(movement->reasonField(), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), movement->notesField());
    QTest::keyClick(movement->notesField(), Qt::Key_Return);
    waitUntilIdle();
    EXPECT_EQ(messageBarText(), entry.message);
  }
  EXPECT_EQ(card->infoLine("Drawer movements")->value(), moneyAmountText(30, currency));
  ASSERT_EQ(card->movementLines().size(), 2u);
  EXPECT_EQ(card->movementLines()[0]->text(), QStringLiteral("Pay in - Float top-up"));
  EXPECT_EQ(card->movementLines()[1]->text(), QStringLiteral("Pay out - Fuel"));
  EXPECT_EQ(card->movementLines()[1]->amountText(), moneyAmountText(-20, currency));
  shots(QStringLiteral("staff_shifts_tab"));

  // The report: the note a spreadsheet would run comes out guarded.
  QTest::mouseClick(card->copyReportButton(), Qt::LeftButton);
  ASSERT_EQ(clipboard.texts.size(), 1);
  EXPECT_EQ(clipboard.texts[0], controller().buildShiftCsv());
  // The apostrophe makes a spreadsheet treat the cell as text. The next check makes sure that no
  // cell starts with the bare formula, which could happen if the note were written to the report
  // in a second place.
  EXPECT_TRUE(clipboard.texts[0].contains(QStringLiteral("'=1+1")));
  EXPECT_FALSE(clipboard.texts[0].contains(QStringLiteral(",=1+1")));
  EXPECT_EQ(messageBarText(), QString::fromLatin1(ShiftManagementCard::kCopiedMessage));

  // Counted a cent short, the shift closes with a difference to look into.
  QTest::mouseClick(card->endButton(), Qt::LeftButton);
  close = openDialogOf<ShiftCloseDialog>(card);
  ASSERT_NE(close, nullptr);
  // Opening 0 plus the net 30 of the movements. The notes field starts with the opening note, so
  // closing the shift doesn't lose it.
  EXPECT_EQ(close->countedField()->text(), QStringLiteral("30.00"));
  EXPECT_EQ(close->notesField()->toPlainText(), QStringLiteral("=1+1"));
  // 29.99 - 30.00 gives -0.01, the smallest difference that shows, and it already turns the badge
  // to a warning.
  retype(close->countedField(), QStringLiteral("29.99"));
  QTest::keyClick(close->countedField(), Qt::Key_Return);
  QTest::keyClick(close->notesField(), Qt::Key_Return);
  waitUntilIdle();
  EXPECT_EQ(messageBarText(), QStringLiteral("Shift closed"));
  ASSERT_EQ(card->historyLines().size(), 2u);
  badges = card->historyLines()[0]->badges();
  ASSERT_EQ(badges.size(), 2);
  EXPECT_EQ(badges[0]->label(), QStringLiteral("Expected 30.00"));
  EXPECT_EQ(badges[1]->label(), QStringLiteral("Diff -0.01"));
  EXPECT_EQ(badges[1]->tone(), StatusTone::warning);

  // The other tabs, with the shop's data.
  staff->showTab(UsersPage::Tab::roles);
  shots(QStringLiteral("staff_roles_tab"));
  staff->showTab(UsersPage::Tab::access);
  shots(QStringLiteral("staff_access_tab"));
}

TEST_F(StaffCardsTest, TheShiftButtonsKeepTheirHeightAndShowWholeWhenTheTabIsScrolled) {
  openSignedIn();
  UsersPage* staff = openStaffPage();
  ASSERT_NE(staff, nullptr);
  staff->showTab(UsersPage::Tab::shifts);
  settle();
  ShiftManagementCard* card = staff->shiftCard();
  ASSERT_TRUE(controller().activeSession().has_value());
  QPushButton* add = card->addMovementButton();
  QPushButton* copy = card->copyReportButton();
  // The buttons' common row, against which their geometry is measured, as a widget's geometry is
  // given in its parent's coordinates.
  QWidget* row = add->parentWidget();
  for (const QSize& size : testing::wideAndSmallScreenSizes()) {
    SCOPED_TRACE(testing::sizeText(size).toStdString());
    window->resize(size);
    settle();
    // The page and then the tab scrolled to their ends, as a person reads on.
    for (QScrollArea* area : staff->findChildren<QScrollArea*>()) {
      if (area->isVisible())
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
      // Settled after each area, since scrolling or laying out one can change how far the next one
      // scrolls.
      settle();
    }
    for (QPushButton* button : {add, copy}) {
      EXPECT_EQ(button->height(), button->sizeHint().height()) << button->text().toStdString();
      // Inside their row, not over the lines that follow it.
      EXPECT_LE(button->geometry().bottom(), row->height() - 1);
      EXPECT_TRUE(testing::shownWhole(button)) << button->text().toStdString();
    }
    // Passes just the current size. `shots` sets the window back to 1024 x 700 afterwards, which
    // is why the loop resizes it at the start of each round.
    shots(QStringLiteral("staff_shifts_scrolled"), {size});
  }
}

TEST_F(StaffCardsTest, TheCardListsFiveShiftsAndThreeMovementsInLocalTime) {
  // In the POSIX notation the sign is turned round, so "-1" is one hour ahead of UTC. A shift
  // opened at 08:05 UTC must show as 09:05; a card that printed UTC by mistake would fail.
  testing::LocalZone zone("<+01>-1");
  auto shop = start(freshTerminal());
  signIn(*shop, UserRole::owner);
  const QString currency = shop->storeProfile().currencyCode;
  QWidget host;
  host.resize(1024, 700);
  auto* card = new ShiftManagementCard(*shop, &host);
  card->resize(900, 700);
  host.show();
  settle();

  // No shift at all.
  EXPECT_EQ(badgeLabelsOf(card->badges()),
            (QStringList{"No active shift", "Expected " + moneyAmountText(0, currency), "0 shifts",
                         "Can manage shifts"}));
  EXPECT_FALSE(card->historySection()->isVisible());
  EXPECT_TRUE(card->noShiftSection()->isVisible());

  // Five closed shifts in January, then one opened at 09:05 on 3 February.
  clock.set(UtcDateTime::fromUtcFields(2025, 1, 20, 8, 0));
  // Each round takes 25 hours, one with the shift open and 24 until the next, so the fifth opens
  // on 24 January at 12:00 UTC and all of them lie before the February shift. The first is counted
  // at 99.99 and the rest at 100, so "Diff -0.01" singles out the oldest.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(waitForTask(shop->openShift(100)));
    clock.advanceSeconds(3600);
    ASSERT_TRUE(waitForTask(shop->closeSession(i == 0 ? 99.99 : 100)));
    clock.advanceSeconds(86400);
  }
  clock.set(UtcDateTime::fromUtcFields(2025, 2, 3, 8, 5));
  ASSERT_TRUE(waitForTask(shop->openShift(100)));
  const QString openId = shop->activeSession()->id;
  // Counted with their signs these are +10 - 15 + 5 - 20 + 50 = 30, and 100 + 30 gives the 130.00
  // expected for the open shift. The total covers all five movements although the card lists three
  // of them.
  const struct {
    CashMovementType type;
    double amount;
  } movements[] = {{CashMovementType::payIn, 10},
                   {CashMovementType::expense, 15},
                   {CashMovementType::drawerCorrection, 5},
                   {CashMovementType::payOut, 20},
                   {CashMovementType::payIn, 50}};
  for (const auto& entry : movements) {
    clock.advanceSeconds(60);
    ASSERT_TRUE(waitForTask(shop->recordCashMovement(entry.type, entry.amount, "Opening top-up")));
  }
  settle();

  // The badge counts every shift, the list below it stops at five.
  EXPECT_EQ(badgeLabelsOf(card->badges())[2], QStringLiteral("6 shifts"));
  EXPECT_EQ(card->infoLine("Opened")->value(), QStringLiteral("03/02/2025 09:05"));
  EXPECT_EQ(card->infoLine("Drawer movements")->value(), moneyAmountText(30, currency));
  const std::vector<ShiftMovementLine*> lines = card->movementLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]->text(), QStringLiteral("Pay in - Opening cash"));
  EXPECT_EQ(lines[1]->text(), QStringLiteral("Pay out - Opening cash"));
  EXPECT_EQ(lines[2]->text(), QStringLiteral("Drawer correction - Opening cash"));
  const std::vector<ShiftHistoryLine*> history = card->historyLines();
  ASSERT_EQ(history.size(), 5u);
  EXPECT_TRUE(history[0]->text().startsWith(QStringLiteral("Open - ")));
  EXPECT_TRUE(history[0]->text().endsWith(QStringLiteral(" - 2025-02-03 09:05")));
  // An open shift has no counted cash yet, so it carries no difference badge; the closed ones
  // below it have both.
  EXPECT_EQ(badgeLabelsOf(history[0]->badges()), (QStringList{"Expected 130.00"}));
  EXPECT_EQ(badgeLabelsOf(history[1]->badges()), (QStringList{"Expected 100.00", "Diff 0.00"}));
  EXPECT_EQ(history[1]->badges()[1]->tone(), StatusTone::success);
  // The oldest shift (counted 99.99) is the sixth: not listed.
  for (const ShiftHistoryLine* line : history) {
    EXPECT_FALSE(badgeLabelsOf(line->badges()).contains(QStringLiteral("Diff -0.01")));
  }

  // Lines stay the same widgets across a refresh; a new movement pushes one out.
  ShiftMovementLine* payOut = lines[1];
  ShiftHistoryLine* openLine = history[0];
  clock.advanceSeconds(60);
  // A reason of one space is recorded but shown as none. The expense becomes the newest line,
  // which moves the pay-out from index 1 to index 2 and pushes the drawer correction off the list.
  ASSERT_TRUE(waitForTask(shop->recordCashMovement(CashMovementType::expense, 5, " ")));
  settle();
  ASSERT_EQ(card->movementLines().size(), 3u);
  EXPECT_EQ(card->movementLines()[0]->text(), QStringLiteral("Expense - No reason provided"));
  // The same widget at its new place: lines follow their movement and not their position in the
  // list.
  EXPECT_EQ(card->movementLines()[2], payOut);
  EXPECT_EQ(card->historyLines()[0], openLine);

  // The keys of the lines follow the width: rows from 300 (360 for history).
  card->resize(280, 900);
  settle();
  // 280 is below both limits, so movement and history lines stack. The expected name is built from
  // the newest movement's id, which the controller, like the card, gives first.
  EXPECT_EQ(card->movementLines()[0]->box()->objectName(),
            ShiftManagementCard::movementLineStackKeyFor(shop->cashMovementsForSession(openId)[0].id));
  EXPECT_EQ(card->historyLines()[0]->box()->objectName(),
            ShiftManagementCard::sessionHistoryStackKeyFor(openId));
  // Widened again, the history line has to change back to its row key, which shows that the switch
  // works in both directions on the same widget.
  card->resize(900, 900);
  settle();
  EXPECT_EQ(card->historyLines()[0]->box()->objectName(),
            ShiftManagementCard::sessionHistoryRowKeyFor(openId));
}

// A shift an earlier version closed with its expected cash summed as doubles,
// a hair above the 200 counted: no difference, "Diff 0.00", never "-0.00".
TEST_F(StaffCardsTest, ACountEqualToTheExpectedCashShowsNoDifference) {
  auto shop = start(freshTerminal());
  signIn(*shop, UserRole::owner);
  ASSERT_TRUE(waitForTask(shop->openShift(200)));
  ASSERT_TRUE(waitForTask(shop->closeSession(200)));
  SessionRecord closed = shop->sessions().front();
  // The next double above 200. Counted less expected is then about -2.8e-14, which plain
  // formatting to two places would print as "-0.00" and a comparison with zero would take for a
  // difference.
  closed.expectedCash = 200.00000000000003;
  // Stored through the repository, because closing a shift works out its expected cash itself and
  // would not take this figure. The card is created afterwards and so reads the changed record
  // from the start.
  Access::repository(*shop).saveSession(closed);
  QWidget host;
  host.resize(1024, 700);
  auto* card = new ShiftManagementCard(*shop, &host);
  card->resize(900, 700);
  host.show();
  settle();

  const std::vector<ShiftHistoryLine*> history = card->historyLines();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(badgeLabelsOf(history[0]->badges()), (QStringList{"Expected 200.00", "Diff 0.00"}));
  EXPECT_EQ(history[0]->badges()[1]->tone(), StatusTone::success);
}

}  // namespace
}  // namespace velmorant
