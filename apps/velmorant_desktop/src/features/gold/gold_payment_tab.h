#pragma once

// The payments tab (tab 5 of the gold page): the latest customer and
// supplier account movements found for the tab's search, their counts and
// sums, and the three ways into "Record payment". Built anew on every
// rebuild of the page from what the page reads; it keeps nothing.

#include <QList>
#include <QString>
#include <QWidget>

namespace velmorant {

class GoldTabContext;
template <typename Draft>
struct GoldTransactionLocalRecord;
class GoldAccountMovementDraft;
using GoldAccountMovementLocalRecord = GoldTransactionLocalRecord<GoldAccountMovementDraft>;

// "No customer or supplier profiles yet" for none of either, else "<n>
// customer • <m> supplier profiles ready".
QString goldPartyDirectoryLabel(qsizetype customers, qsizetype suppliers);

// The white rounded card of a record tile in the money tabs, with the
// column its parts go into (12 and 10 inside the edge).
QWidget* goldMoneyTileCard(QWidget* parent = nullptr);

// A money tile's first row: the icon, the title over `under` (a muted line,
// or a row holding it), and the pills at the right; added to the card's
// column. Tiles stand at a fixed height, so the figures go right under it.
void addGoldMoneyTileHeading(QWidget* card, const QString& icon, const QString& title,
                             QWidget* under, const QList<QWidget*>& pills);
// The muted line of a money tile.
QWidget* goldMoneyTileLine(const QString& text, QWidget* parent = nullptr);

// The main card of a money tab: the title over the subtitle with the
// action buttons at their right while there is room for both (the buttons'
// width and 320 for the text), else the buttons under them; a rule; the
// body.
QWidget* goldMoneySectionCard(const QString& title, const QString& subtitle, QWidget* actions,
                              QWidget* body);

// One movement of the list: the party, the type and side, the date and
// payment method, and its figures.
QWidget* goldPaymentDebitTile(const GoldAccountMovementLocalRecord& record,
                              QWidget* parent = nullptr);

// The body of tab 5.
QWidget* buildGoldPaymentTab(GoldTabContext& context);

}  // namespace velmorant
