/*
 * Builds the directory tab for customers and for suppliers: a main card with badges, counts, two
 * text panels, the search field and the list of party tiles, beside a summary card. Each tab body
 * reads the search text, fetches the matching records with their accounts and a workflow snapshot,
 * and packs them into one GoldPartyDirectoryInputs. The screen computes its counts from those
 * inputs once and then builds its widgets from them, so the two kinds differ only in their texts,
 * icon and tile values. A position in the record vector, in the inputs' parties and in the list is
 * the same number throughout, and "Edit" hands that number back to find the record for the dialog.
 * Permission to save, read once when the inputs are made, decides whether adding and editing are
 * enabled.
 */
#include "features/gold/gold_party_directory_tabs.h"

#include "common/money_formatters.h"
#include "data_local/gold/gold_exact_amount.h"
#include "data_local/gold/gold_party_account_summary.h"
#include "design_system/components/empty_state_view.h"
#include "design_system/components/search_input.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "features/gold/gold_record_list.h"
#include "features/gold/velmorant_navigation_page.h"
#include "providers/gold/velmorant_date_text.h"
#include "providers/gold/velmorant_workflow_snapshots.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <memory>

namespace velmorant {
namespace {

// Only the estimate handed to the record list. PartyTile sets no fixed height, and a tile with a
// remarks row needs more room than one without.
constexpr int kTileHeight = 160;

// The texts of one directory.
struct DirectoryTexts {
  // The two tables in textsOf fill these fields by position, and every field is a QString, so the
  // compiler does not notice two swapped texts. A new field has to be added at the same place here
  // and in both tables.
  QString cardTitle;
  QString cardSubtitle;
  QString addLabel;
  QString recordsBadge;
  QString readyBadge;
  QString bandTitle;
  QString bandText;
  QString firstCount;
  QString countsKey;
  QString searchLabel;
  QString searchKey;
  QString emptyTitle;
  QString emptyText;
  QString listTitle;
  QString summaryTitle;
  QString summaryTotal;
  QString listReadyBadge;
  QString sentenceNone;
  QString sentenceNoMatch;
  QString sentenceFiltered;
  QString sentenceDefault;
  QString searchNote;
  QString editingAllowed;
  QString editingLocked;
  QString checksReady;
  QString safetyAllowed;
  QString safetyLocked;
};

// Both tables are function statics, built on the first call and kept until the program ends, so
// callers may hold the returned reference. Whatever is not the customer kind gets the supplier
// texts.
const DirectoryTexts& textsOf(GoldPartyKindId kind) {
  static const DirectoryTexts customer{
      "Customer directory",
      "Manage customer profiles, contact details, balances and buying readiness for this shop.",
      "Add customer",
      "Customer records",
      "Buying ready",
      "Customer directory flow",
      "Add or update customer profiles, confirm code and contact details, then review customer "
      "balances before a gold purchase or customer payment.",
      "Customers ",
      "gold_customer_quick_counts_strip",
      "Search by customer name, code, phone number, town, contact person or depot",
      "gold_customer_search_field",
      "No customers yet",
      "Add the first customer before recording a gold purchase or customer payment.",
      "Customer list",
      "Customer summary",
      "Total customers",
      "Customer list ready",
      "No customers have been added yet. Add a customer before recording a purchase, payment or "
      "customer balance update.",
      "No customer matched the current search. Clear the search or add a new customer if this is "
      "a new person.",
      "The customer list is filtered. Open a customer to update contact details or review their "
      "balance before a transaction.",
      "Use this screen to add customers, update contact details, check balances and keep customer "
      "records ready for gold buying and payments.",
      "Search checks name, customer code, phone numbers, town, contact person and depot. ",
      "Customer editing allowed",
      "Customer editing locked",
      "Customer checks ready",
      "You can add or update customer records. Required fields and money values are checked "
      "before the record is saved.",
      "Customer changes are locked for this user. Ask a manager with customer-edit permission to "
      "make changes.",
  };
  static const DirectoryTexts supplier{
      "Supplier directory",
      "Manage supplier profiles, balances, contact details and selling readiness for this shop.",
      "Add supplier",
      "Supplier records",
      "Selling ready",
      "Supplier directory flow",
      "Add or update supplier profiles, confirm code and contact details, then review supplier "
      "balances before a gold sale or supplier payment.",
      "Suppliers ",
      "gold_supplier_quick_counts_strip",
      "Search by supplier name, code, phone number, town, contact person or remarks",
      "gold_supplier_search_field",
      "No suppliers yet",
      "Add the first supplier before recording supplier payments or supplier-linked sales.",
      "Supplier list",
      "Supplier summary",
      "Total suppliers",
      "Supplier list ready",
      "No suppliers have been added yet. Add a supplier before recording supplier payments or "
      "supplier-linked sales.",
      "No supplier matched the current search. Clear the search or add a new supplier if this is "
      "a new supplier.",
      "The supplier list is filtered. Open a supplier to update contact details or review their "
      "balance before a transaction.",
      "Use this screen to add suppliers, update contact details, check balances and keep supplier "
      "records ready for gold selling and supplier payments.",
      "Search checks supplier name, supplier code, phone numbers, town, contact person and "
      "remarks. ",
      "Supplier editing allowed",
      "Supplier editing locked",
      "Supplier checks ready",
      "You can add or update supplier records. Required fields and money values are checked "
      "before the record is saved.",
      "Supplier changes are locked for this user. Ask a manager with supplier-edit permission to "
      "make changes.",
  };
  return kind == GoldPartyKindId::customer ? customer : supplier;
}

// A card holding text that wraps takes the height its width needs (a
// section card alone stops at the height of its size hint).
void followContentHeight(QWidget* card) {
  // The new policy replaces the card's own one in both directions. The height-for-width flag is
  // what makes a layout ask the card how tall it must be at its actual width.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  card->setSizePolicy(policy);
}

// Missing, empty and whitespace-only texts all count as blank. A false result therefore also
// proves that the optional holds a value, which the callers below rely on when they dereference
// it.
bool isBlankText(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// Takes what customers and suppliers expose under the same accessor names. Code, credit limit and
// remarks are left for the goldPartyTileValuesOf overloads, since those are named differently or
// exist for one kind only. The activity text set here is the record's own and may be replaced by
// takeAccount.
template <typename Party>
GoldPartyTileValues commonTileValues(const Party& party) {
  GoldPartyTileValues values;
  values.displayName = party.displayName();
  values.isActive = !party.isTerminated();
  values.telephone = party.telephone();
  values.mobileNo = party.mobileNo();
  values.town = party.town();
  values.addressLine = party.addressLine();
  values.lastTransactionAtText = party.lastTransactionAtText();
  return values;
}

// The party's current balance, and the day of its latest event when it has
// one (the text as stored when it names no day).
void takeAccount(GoldPartyTileValues& values, const GoldPartyAccountSummary& account) {
  // The balance is taken from the account in every case, while the activity text is replaced only
  // when the account has an event. Without one, the text that commonTileValues copied from the
  // record stays, so this has to run after it.
  values.balance = account.currentBalance;
  if (account.latestEventAt) {
    values.lastTransactionAtText =
        velmorantLocalDayOfText(account.latestEventAt).value_or(account.latestEventAt->trimmed());
  }
}

// A panel inside the directory card: a soft rounded box.
class DirectoryPanel : public QWidget {
 public:
  // The object name is only a default; both panels built in this file replace it with their own.
  explicit DirectoryPanel(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("goldDirectoryPanel"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An outline one pixel wide and centred on the widget's edge would lose its outer half to
    // clipping. The half-pixel inset keeps it inside: a widget 200 wide gets a box from 0.5 to
    // 199.5.
    paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12,
                    argb(AppColors::white), argb(AppColors::line));
  }
};

// A party's tile: the icon, the name, the code, active or not, the contact
// and place line, "Edit", the figures and (suppliers) the remarks.
class PartyTile : public QWidget {
 public:
  // The party is only read while the tile is being built and no reference to it is kept. The edit
  // button arrives already connected, and the tile becomes its parent and so its owner.
  PartyTile(const GoldPartyTileValues& party, const QString& icon, QPushButton* edit,
            QWidget* parent = nullptr)
      : QWidget(parent), m_icon(icon) {
    setObjectName(QStringLiteral("goldPartyTile"));
    setAccessibleName(party.displayName);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    // Room for the icon square painted at the left.
    heading->addSpacing(32 + 8);
    auto* name = new ElidedLabel(party.displayName,
                                 AppTypography::style(TypeRole::titleSmall).withWeight(800), this);
    name->setObjectName(QStringLiteral("goldPartyName"));
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The name is the one item in the heading with a stretch factor, so it takes the width that
    // the pills and the button leave over and is the part that gets elided when the tile is
    // narrow.
    heading->addWidget(name, 1, Qt::AlignVCenter);
    auto* code = goldInlinePill(party.code, QStringLiteral("tag"), StatusTone::neutral, this);
    code->setObjectName(QStringLiteral("goldPartyCode"));
    heading->addWidget(code);
    auto* state = party.isActive
                      ? goldInlinePill(QStringLiteral("Active"), QStringLiteral("check"),
                                       StatusTone::success, this)
                      : goldInlinePill(QStringLiteral("Inactive"), QStringLiteral("pause"),
                                       StatusTone::warning, this);
    state->setObjectName(QStringLiteral("goldPartyState"));
    heading->addWidget(state);
    // The button was made without a parent. Taking it over here ties its lifetime to the tile's,
    // and its click connection ends with it.
    edit->setParent(this);
    heading->addWidget(edit);
    column->addLayout(heading);
    auto* line = new ElidedLabel(
        goldPartyContactPlaceLine(party),
        AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), this);
    line->setObjectName(QStringLiteral("goldPartyContactLine"));
    // Together with the column's left margin of 12 this starts the text at 54, clear of the
    // painted icon square, which ends at 12 + 32 = 44.
    line->setContentsMargins(42, 0, 0, 0);
    column->addWidget(line);
    // The text is already the final choice between the account's latest event and the record's own
    // text. The blank test comes first, so the dereference in the other branch always finds a
    // value.
    const QString last =
        isBlankText(party.lastTransactionAtText) ? QStringLiteral("No activity")
                                                 : party.lastTransactionAtText->trimmed();
    column->addWidget(new GoldRecordStatStrip({{QStringLiteral("Balance"),
                                                goldNullableAmount(party.balance)},
                                               {QStringLiteral("Credit limit"),
                                                goldNullableAmount(party.creditLimit)},
                                               {QStringLiteral("Last activity"), last}},
                                              this));
    // Only the supplier overload of goldPartyTileValuesOf fills the remarks, so customer tiles
    // never get this row. Blank remarks add no row either, rather than an icon with nothing beside
    // it.
    if (!isBlankText(party.remarks)) {
      auto* note = new QHBoxLayout;
      note->setSpacing(6);
      auto* glyph = new QLabel(this);
      glyph->setPixmap(AppIcons::pixmap(QStringLiteral("description"), 16,
                                        argb(AppColors::mutedText)));
      glyph->setFixedSize(16, 16);
      note->addWidget(glyph);
      auto* remarks = new ElidedLabel(
          party.remarks->trimmed(),
          AppTypography::style(TypeRole::bodySmall).withColor(AppColors::strongSecondaryText),
          this);
      remarks->setObjectName(QStringLiteral("goldPartyRemarks"));
      note->addWidget(remarks, 1);
      column->addLayout(note);
    }
    // Takes up spare height at the bottom, so the rows stay together at the top when the tile is
    // given more height than they need.
    column->addStretch(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14,
                    argb(AppColors::white), argb(AppColors::line));
    // The icon is painted, not laid out, so the layout knows nothing of it. Its corner (12, 10)
    // repeats the column's margins and its width of 32 repeats the space kept free in the heading;
    // a change to one needs the others changed too.
    paintIconTile(painter, QRectF(12, 10, 32, 32), 8, argb(AppColors::tintGreen),
                  argb(AppColors::faintLine), m_icon, 18, argb(AppColors::deepGreen));
  }

 private:
  // Kept because every repaint draws the icon again, long after the constructor's argument is
  // gone.
  QString m_icon;
};

ElidedLabel* sentence(const QString& text, QWidget* parent) {
  auto* label = new ElidedLabel(text, AppTypography::style(TypeRole::bodyMedium), parent);
  label->setMaxLines(0);
  return label;
}

}  // namespace

// ---- Values and texts ------------------------------------------------------------------

GoldPartyTileValues goldPartyTileValuesOf(const GoldCustomerLocalRecord& record,
                                          const GoldPartyAccountSummary& account) {
  // The common values come first, then the account, which may overwrite the activity text. Remarks
  // stay unset for a customer.
  GoldPartyTileValues values = commonTileValues(record.customer);
  takeAccount(values, account);
  values.code = record.customer.legacyCustomerCode();
  values.creditLimit = record.customer.creditLimitAmount();
  return values;
}

GoldPartyTileValues goldPartyTileValuesOf(const GoldSupplierLocalRecord& record,
                                          const GoldPartyAccountSummary& account) {
  // The same order as for a customer. The credit limit is read through the record's values(), and
  // the remarks are carried along for the tile's extra row.
  GoldPartyTileValues values = commonTileValues(record.supplier);
  takeAccount(values, account);
  values.code = record.supplier.legacySupplierCode();
  values.creditLimit = record.supplier.values().legacyCreditLimit;
  values.remarks = record.supplier.remarks();
  return values;
}

// Counts just the parties it is given, which for the screen are those the list shows. With
// balances of 120, none and -20, two parties active and one having only a mobile number, the
// result is 3 shown, 2 active, 1 inactive, 1 with contact and a balance of 100. An empty vector
// gives zeros.
GoldPartyCounts goldPartyCounts(const std::vector<GoldPartyTileValues>& parties) {
  GoldPartyCounts counts;
  // The current balances added exactly, rounded once: balances that cancel
  // give 0, not a remainder of binary fractions.
  GoldExactAmount balance;
  for (const GoldPartyTileValues& party : parties) {
    ++counts.shown;
    if (party.isActive) ++counts.active;
    // Either number is enough, and a party with both still counts once. Numbers made of spaces do
    // not count.
    if (!isBlankText(party.telephone) || !isBlankText(party.mobileNo)) ++counts.withContact;
    // A party without a balance adds nothing to the sum, yet it has already been counted as shown.
    if (party.balance) balance += GoldExactAmount::ofDouble(*party.balance);
  }
  // Derived rather than counted, so active and inactive always add up to the number shown.
  counts.inactive = counts.shown - counts.active;
  counts.balance = balance.toDouble();
  return counts;
}

// The tone tells good from bad, and zero does not mean the same for each badge: no active parties
// or no contacts is a warning, while no inactive ones is a success. For an empty list the five
// tones are neutral, warning, success, warning and neutral. The test of the balance against
// exactly 0 depends on the exact sum made in goldPartyCounts.
QList<GoldPartyBadgeShape> goldPartyQuickCounts(GoldPartyKindId kind, const GoldPartyCounts& counts) {
  const auto n = [](std::int64_t value) { return QString::number(value); };
  return {
      {textsOf(kind).firstCount + n(counts.shown),
       counts.shown == 0 ? StatusTone::neutral : StatusTone::info},
      {QStringLiteral("Active ") + n(counts.active),
       counts.active > 0 ? StatusTone::info : StatusTone::warning},
      {QStringLiteral("Inactive ") + n(counts.inactive),
       counts.inactive == 0 ? StatusTone::success : StatusTone::warning},
      {QStringLiteral("Contacts ") + n(counts.withContact),
       counts.withContact > 0 ? StatusTone::info : StatusTone::warning},
      {QStringLiteral("Balance ") + moneyAmountText(counts.balance),
       counts.balance != 0 ? StatusTone::info : StatusTone::neutral},
  };
}

// The party word stands in the middle of the sentence, so it has to be the lower-case one:
// "customer" without a time gives "No customer has been updated yet."
QString goldPartyLastUpdatedText(const std::optional<UtcDateTime>& time, const QString& partyWord) {
  if (!time) return QStringLiteral("No ") + partyWord + QStringLiteral(" has been updated yet.");
  return QStringLiteral("Last ") + partyWord + QStringLiteral(" update: ") +
         velmorantLocalDateText(*time) + QStringLiteral(".");
}

// The empty directory is tested first, so a search in it still gets emptyText and not "0 shown".
// With 12 parties of which 3 match, a search gives "3 shown" and no search gives "12 available";
// the found count is ignored without a query.
QString goldPartyCoverageLabel(const QString& emptyText, bool hasQuery, bool hasAny,
                               std::int64_t found, std::int64_t total) {
  if (!hasAny) return emptyText;
  if (hasQuery) return QString::number(found) + QStringLiteral(" shown");
  return QString::number(total) + QStringLiteral(" available");
}

// The order of the tests matters. A total of 0 wins even during a search, because clearing the
// search would not help there. Then 0 found out of 12 gives the no-match sentence, 3 of 12 the
// filtered one, and without a query the found count is not looked at.
QString goldPartyStatusSentence(GoldPartyKindId kind, bool hasQuery, std::int64_t found,
                                std::int64_t total) {
  const DirectoryTexts& texts = textsOf(kind);
  if (total == 0) return texts.sentenceNone;
  if (hasQuery && found == 0) return texts.sentenceNoMatch;
  if (hasQuery) return texts.sentenceFiltered;
  return texts.sentenceDefault;
}

// Both searchNote texts end with a space, which is what separates them from the sentence appended
// here.
QString goldPartySearchNote(GoldPartyKindId kind, const std::optional<UtcDateTime>& latest) {
  return textsOf(kind).searchNote + goldPartyLastUpdatedText(latest, goldPartyKind(kind).word);
}

// The bullet appears only between two non-empty halves: a party with a town but no numbers gets
// the place alone, and one with neither gets an empty line.
QString goldPartyContactPlaceLine(const GoldPartyTileValues& party) {
  QStringList parts;
  const QString contact = joinNonEmpty({party.telephone, party.mobileNo});
  const QString place = joinNonEmpty({party.town, party.addressLine});
  if (!contact.isEmpty()) parts << contact;
  if (!place.isEmpty()) parts << place;
  return parts.join(QStringLiteral(" \u2022 "));
}

// ---- The screen --------------------------------------------------------------------------

GoldPartyDirectoryScreen::GoldPartyDirectoryScreen(GoldPartyDirectoryInputs inputs,
                                                   SearchInput* searchField,
                                                   std::function<void()> add,
                                                   std::function<void(int index)> edit,
                                                   GoldScrollMemory* memory, QWidget* parent)
    : QWidget(parent),
      m_inputs(std::move(inputs)),
      m_kind(goldPartyKind(m_inputs.kind)),
      m_counts(goldPartyCounts(m_inputs.parties)),
      m_addAction(std::move(add)),
      m_editAction(std::move(edit)) {
  // The initialisers above read the kind and the parties from m_inputs, because the parameter has
  // been moved from by then. Members are initialised in the order of their declaration, so
  // m_inputs must stay declared before m_kind and m_counts.
  setObjectName(QStringLiteral("gold_%1_directory").arg(m_kind.word));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // C++ does not fix which of the two build calls runs first. That does no harm, since each reads
  // only what the initialisers have set and they store their widgets in different members.
  outer->addWidget(new GoldWorkflowColumns(buildMain(searchField, memory), buildSummary()));
}

QWidget* GoldPartyDirectoryScreen::buildMain(SearchInput* searchField, GoldScrollMemory* memory) {
  const DirectoryTexts& texts = textsOf(m_inputs.kind);
  const bool canEdit = m_inputs.canEdit;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  column->addWidget(goldBadgeRow(
      {new StatusBadge(texts.recordsBadge, StatusTone::neutral, m_kind.icon),
       canEdit ? new StatusBadge(QStringLiteral("Editing allowed"), StatusTone::neutral,
                                 QStringLiteral("lock_open"))
               : new StatusBadge(QStringLiteral("Editing locked"), StatusTone::neutral,
                                 QStringLiteral("lock")),
       new StatusBadge(texts.readyBadge, StatusTone::neutral)},
      body));
  column->addWidget(new GoldWorkflowInfoBand(texts.bandTitle, texts.bandText));

  // Each badge goes into two lists: m_quickCounts, which the screen keeps, and a plain widget list
  // for the row that lays them out. Both keep the order of goldPartyQuickCounts.
  QList<QWidget*> counts;
  for (const GoldPartyBadgeShape& shape : goldPartyQuickCounts(m_inputs.kind, m_counts)) {
    auto* badge = new StatusBadge(shape.label, shape.tone);
    m_quickCounts << badge;
    counts << badge;
  }
  QWidget* strip = goldBadgeRow(counts, body);
  strip->setObjectName(texts.countsKey);
  column->addWidget(strip);

  column->addWidget(buildStatusPanel());
  column->addWidget(buildSafetyPanel());
  // The field is made by the caller and may be null, in which case the card has no search row.
  // Adding it to the layout moves it into this card's widget tree.
  if (searchField != nullptr) column->addWidget(searchField);

  // Decided by the parties to be shown, not by totalCount. One branch sets m_empty and the other
  // m_list, never both.
  if (m_inputs.parties.empty()) {
    m_empty = new EmptyStateView(m_kind.icon, texts.emptyTitle, texts.emptyText, body);
    m_empty->setObjectName(QStringLiteral("goldPartyDirectoryEmpty"));
    column->addWidget(m_empty);
  } else {
    m_list = new GoldBoundedRecordList(
        {.label = texts.listTitle, .estimatedTileHeight = kTileHeight},
        static_cast<int>(m_inputs.parties.size()), [this](int index, QWidget* parent) { return buildTile(index, parent); },
        memory, body);
    // A tile's "Edit" answers the mouse; Enter on the list's row is the
    // keyboard's way to the same dialog.
    connect(m_list->view(), &GoldRecordListView::activated, this, [this](int index) {
      // A locked screen disables the buttons but not the list's rows, so the permission has to be
      // tested again here. A negative index names no row and is dropped before it can reach the
      // edit action.
      if (m_inputs.canEdit && m_editAction && index >= 0) m_editAction(index);
    });
    column->addWidget(m_list);
  }

  m_add = makeButton(ButtonVariant::filled, texts.addLabel, QStringLiteral("add"));
  m_add->setObjectName(QStringLiteral("gold_%1_add_button").arg(m_kind.word));
  // Inside a dialog Qt lets Enter press an auto-default button. Turning that off keeps Enter for
  // the widget that has the focus.
  m_add->setAutoDefault(false);
  m_add->setEnabled(canEdit);
  connect(m_add, &QPushButton::clicked, this, [this] {
    // Repeats the condition behind the enabled state and also covers an empty callback, since
    // calling an empty std::function throws.
    if (m_inputs.canEdit && m_addAction) m_addAction();
  });
  auto* card = new SectionCard(
      body, {.title = texts.cardTitle, .subtitle = texts.cardSubtitle, .trailing = m_add});
  card->setObjectName(QStringLiteral("goldPartyDirectoryCard"));
  followContentHeight(card);
  return card;
}

// The figures here come from the snapshot's total and matching counts, not from m_counts. With 12
// parties and a search that finds none, the badge reads "0 shown" and the sentence is the no-match
// one.
QWidget* GoldPartyDirectoryScreen::buildStatusPanel() {
  const DirectoryTexts& texts = textsOf(m_inputs.kind);
  auto* panel = new DirectoryPanel;
  panel->setObjectName(QStringLiteral("goldPartyWorkflowStatusPanel"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(8);
  const QString coverage =
      goldPartyCoverageLabel(texts.emptyTitle, m_inputs.hasQuery, m_inputs.totalCount > 0,
                             m_inputs.matchingCount, m_inputs.totalCount);
  column->addWidget(goldBadgeRow(
      {new StatusBadge(texts.listReadyBadge, StatusTone::success),
       new StatusBadge(m_inputs.searchStateLabel, StatusTone::neutral),
       new StatusBadge(coverage, StatusTone::neutral),
       new StatusBadge(QStringLiteral("Local records"), StatusTone::neutral)},
      panel));
  const QString status = goldPartyStatusSentence(m_inputs.kind, m_inputs.hasQuery,
                                                 m_inputs.matchingCount, m_inputs.totalCount);
  column->addWidget(sentence(status, panel));
  const QString note = goldPartySearchNote(m_inputs.kind, m_inputs.latestUpdatedAt);
  auto* small = new ElidedLabel(
      note, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), panel);
  small->setMaxLines(0);
  column->addWidget(small);
  // A copy of what the panel shows, in reading order: the four badges, the sentence, then the
  // note. A text changed or added above has to be changed here as well.
  m_statusTexts = {texts.listReadyBadge, m_inputs.searchStateLabel, coverage,
                   QStringLiteral("Local records"), status, note};
  return panel;
}

QWidget* GoldPartyDirectoryScreen::buildSafetyPanel() {
  const DirectoryTexts& texts = textsOf(m_inputs.kind);
  const bool canEdit = m_inputs.canEdit;
  auto* panel = new DirectoryPanel;
  panel->setObjectName(QStringLiteral("goldPartyOperatorSafetyPanel"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(8);
  const QString editing = canEdit ? texts.editingAllowed : texts.editingLocked;
  // The same wording for both kinds and for either permission, which is why it is not part of
  // DirectoryTexts.
  const QString validation = QStringLiteral(
      "Required-code, required-name, duplicate-code and finite-number validation active");
  column->addWidget(goldBadgeRow(
      {new StatusBadge(editing, canEdit ? StatusTone::success : StatusTone::warning,
                       canEdit ? QStringLiteral("lock_open") : QStringLiteral("lock")),
       new StatusBadge(m_inputs.saveButtonStateLabel, StatusTone::neutral),
       new StatusBadge(validation, StatusTone::neutral),
       new StatusBadge(texts.checksReady, StatusTone::neutral)},
      panel));
  const QString said = canEdit ? texts.safetyAllowed : texts.safetyLocked;
  column->addWidget(sentence(said, panel));
  // As with m_statusTexts, this repeats the badges from left to right and then the sentence, and
  // has to be kept in step with them.
  m_safetyTexts = {editing, m_inputs.saveButtonStateLabel, validation, texts.checksReady, said};
  return panel;
}

// The figures come from m_counts, so they cover the parties the list shows and agree with the
// quick-count badges in the main card.
QWidget* GoldPartyDirectoryScreen::buildSummary() {
  const DirectoryTexts& texts = textsOf(m_inputs.kind);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const auto n = [](std::int64_t value) { return QString::number(value); };
  column->addWidget(new GoldSummaryRow(texts.summaryTotal, n(m_counts.shown)));
  column->addWidget(new GoldSummaryRow(QStringLiteral("Active"), n(m_counts.active)));
  column->addWidget(new GoldSummaryRow(QStringLiteral("With contact"), n(m_counts.withContact)));
  column->addWidget(
      new GoldSummaryRow(QStringLiteral("Balance"), moneyAmountText(m_counts.balance)));
  // The style sheet and the fixed height turn the frame into a flat line one pixel high. The
  // column has no spacing of its own, so the 6 pixels above and below are added by hand.
  auto* divider = new QFrame(body);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: #D7DED3; border: none;"));
  column->addSpacing(6);
  column->addWidget(divider);
  column->addSpacing(6);
  column->addWidget(m_inputs.canEdit
                        ? new GoldSummaryRow(QStringLiteral("Edit workflow"),
                                             QStringLiteral("Ready"), QStringLiteral("check"),
                                             StatusTone::success)
                        : new GoldSummaryRow(QStringLiteral("Edit workflow"),
                                             QStringLiteral("Locked"), QStringLiteral("lock"),
                                             StatusTone::warning));
  auto* card = new SectionCard(body, {.title = texts.summaryTitle, .subtitle = {}});
  card->setObjectName(QStringLiteral("goldPartySummaryCard"));
  followContentHeight(card);
  // Kept for summaryRows, which finds the rows again through this card.
  m_summary = card;
  return card;
}

// Reads the rows back from the widgets instead of keeping a second copy. It needs m_summary, which
// the constructor sets by way of buildSummary. findChildren searches at every depth, so it reaches
// the rows although they sit in a body widget within the card.
QList<QPair<QString, QString>> GoldPartyDirectoryScreen::summaryRows() const {
  QList<QPair<QString, QString>> rows;
  for (const GoldSummaryRow* row : m_summary->findChildren<GoldSummaryRow*>()) {
    rows.append({row->label(), row->value()});
  }
  return rows;
}

QWidget* GoldPartyDirectoryScreen::buildTile(int index, QWidget* parent) {
  // at() throws std::out_of_range for an index outside the parties, a negative one included, since
  // the cast turns it into a huge number.
  const GoldPartyTileValues& party = m_inputs.parties.at(static_cast<std::size_t>(index));
  QPushButton* edit =
      makeButton(ButtonVariant::outlined, QStringLiteral("Edit"), QStringLiteral("edit"));
  edit->setObjectName(QStringLiteral("goldPartyEditButton"));
  // Every tile's button shows the same "Edit", so the party's name is added for screen readers to
  // tell them apart.
  edit->setAccessibleName(QStringLiteral("Edit ") + party.displayName);
  edit->setAutoDefault(false);
  edit->setEnabled(m_inputs.canEdit && static_cast<bool>(m_editAction));
  // The index is captured by value, so the handler does not depend on the party reference above.
  // It is the position that the edit action uses to look up the record.
  connect(edit, &QPushButton::clicked, this, [this, index] {
    if (m_inputs.canEdit && m_editAction) m_editAction(index);
  });
  return new PartyTile(party, m_kind.icon, edit, parent);
}

// ---- The tab bodies ----------------------------------------------------------------------

namespace {

// Shared by both tabs, which differ only in the record and snapshot types; the overloads of
// goldPartyTileValuesOf pick the right conversion. The accounts must be in the order of the
// records, because they are paired by position and nothing here compares ids. The snapshot has to
// be built for the same query as the records, or the counts would not fit the list.
template <typename Record, typename Snapshot>
GoldPartyDirectoryInputs directoryInputs(GoldPartyKindId kind, const std::vector<Record>& records,
                                         const std::vector<GoldPartyAccountSummary>& accounts,
                                         const Snapshot& snapshot,
                                         const VelmorantPermissionValidationSnapshot& permission) {
  GoldPartyDirectoryInputs inputs;
  inputs.kind = kind;
  inputs.parties.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Too few accounts make at() throw instead of reading past the end; surplus ones are ignored.
    inputs.parties.push_back(goldPartyTileValuesOf(records[i], accounts.at(i)));
  }
  inputs.totalCount = snapshot.totalCount();
  inputs.matchingCount = snapshot.matchingCount();
  inputs.hasQuery = snapshot.hasQuery();
  inputs.searchStateLabel = snapshot.searchStateLabel();
  inputs.latestUpdatedAt = snapshot.latestUpdatedAt();
  inputs.canEdit = permission.canSave();
  inputs.saveButtonStateLabel = permission.saveButtonStateLabel();
  return inputs;
}

}  // namespace

QWidget* buildGoldCustomerDirectoryBody(GoldTabContext& context) {
  VelmorantController& controller = context.controller();
  // The callbacks run after this function has returned, so they capture the page's address and not
  // the context. The page must outlive the screen.
  VelmorantNavigationPage* page = &context.page();
  // Read once and used for both the records and the snapshot, so the list and its counts describe
  // the same search.
  const QString query = context.searchText(GoldSearchArea::customer);
  // The edit callback needs the full records later, while the screen keeps only tile values.
  // Shared ownership keeps them alive as long as the callback, and copying the std::function
  // copies a pointer instead of the vector.
  auto records = std::make_shared<const std::vector<GoldCustomerLocalRecord>>(
      controller.findGoldCustomerMasters(query));
  const DirectoryTexts& texts = textsOf(GoldPartyKindId::customer);
  return new GoldPartyDirectoryScreen(
      directoryInputs(GoldPartyKindId::customer, *records,
                      controller.goldCustomerAccounts(*records),
                      controller.buildGoldCustomerWorkflowSnapshot(query),
                      controller.goldPermissionValidationSnapshot()),
      context.searchField(GoldSearchArea::customer, texts.searchLabel, texts.searchKey),
      [page] { openGoldCustomerDialog(*page); },
      [page, records](int index) {
        // The position counts within the records fetched above, so the dialog opens with the
        // record behind that very tile, as it was when this body was built.
        openGoldCustomerDialog(*page, records->at(static_cast<std::size_t>(index)));
      },
      &context.scrollMemory());
}

// Takes the same path as the customer body, with the supplier's search area, queries and dialog. A
// change to the order or the capture of records in one belongs in the other too.
QWidget* buildGoldSupplierDirectoryBody(GoldTabContext& context) {
  VelmorantController& controller = context.controller();
  VelmorantNavigationPage* page = &context.page();
  const QString query = context.searchText(GoldSearchArea::supplier);
  auto records = std::make_shared<const std::vector<GoldSupplierLocalRecord>>(
      controller.findGoldSupplierMasters(query));
  const DirectoryTexts& texts = textsOf(GoldPartyKindId::supplier);
  return new GoldPartyDirectoryScreen(
      directoryInputs(GoldPartyKindId::supplier, *records,
                      controller.goldSupplierAccounts(*records),
                      controller.buildGoldSupplierWorkflowSnapshot(query),
                      controller.goldPermissionValidationSnapshot()),
      context.searchField(GoldSearchArea::supplier, texts.searchLabel, texts.searchKey),
      [page] { openGoldSupplierDialog(*page); },
      [page, records](int index) {
        // The index fits because directoryInputs made one party for each of these records, in the
        // same order.
        openGoldSupplierDialog(*page, records->at(static_cast<std::size_t>(index)));
      },
      &context.scrollMemory());
}

}  // namespace velmorant
