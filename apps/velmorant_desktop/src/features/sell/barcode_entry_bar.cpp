/*
 * Builds the scan and search bar and carries values between its widgets and the page. The
 * constructor makes each widget once; two BreakpointBoxes then place them, and their callbacks
 * return a fresh layout for the wide or narrow arrangement. Input leaves through the Actions
 * callbacks, a scan by way of submitScan, and the page's values come back through the setters. The
 * CounterScanField is held by reference and used again in the destructor, so it must outlive the
 * bar.
 */
#include "features/sell/barcode_entry_bar.h"

#include "design_system/components/barcode_input.h"
#include "design_system/components/search_input.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/counter_scan_field.h"

#include <QBoxLayout>

#include <memory>

namespace velmorant {
namespace {

// Left and right margin of the bar. It is taken off the breakpoints twice because the boxes
// measure themselves inside it: a 620 wide bar gives its header 620 - 28 = 592, and a 520 wide bar
// gives its fields 492.
constexpr int kBarcodeBarPadding = 14;

}  // namespace

QString BarcodeEntryBar::resultText(int count) {
  return QString::number(count) +
         (count == 1 ? QStringLiteral(" result") : QStringLiteral(" results"));
}

BarcodeEntryBar::BarcodeEntryBar(CounterScanField& scanField, const QString& searchText,
                                 bool scanEnabled, int resultCount, Actions actions,
                                 QWidget* parent)
    : SellPanel(parent),
      m_scanField(scanField),
      m_actions(std::move(actions)),
      m_scanEnabled(scanEnabled),
      m_resultCount(resultCount) {
  setObjectName(QString::fromLatin1(kPanelKey));
  // Its height follows its width (the header wraps, the fields stack); a
  // fixed policy would hold it to the height of the wide arrangement.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

  // Header: scanner icon and title, the two key hints, the result count.
  auto* titleBox = new QWidget(this);
  auto* titleRow = new QHBoxLayout(titleBox);
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->setSpacing(8);
  titleRow->addWidget(new SellGlyph(QStringLiteral("barcode_scanner"), AppColors::deepGreen, 20,
                                    titleBox));
  auto* title = new ElidedLabel(QStringLiteral("Scan or sell"),
                                AppTypography::style(TypeRole::titleMedium), titleBox);
  title->setObjectName(QStringLiteral("barcode-entry-title"));
  // A fixed policy holds the title at its size hint, so neither header layout stretches or
  // squeezes it.
  title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  titleRow->addWidget(title);
  titleBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* scanHint = new SellHintPill(QStringLiteral("F2 Scan"), this);
  scanHint->setObjectName(QStringLiteral("barcode-entry-scan-hint"));
  auto* searchHint = new SellHintPill(QStringLiteral("Ctrl+F Search"), this);
  searchHint->setObjectName(QStringLiteral("barcode-entry-search-hint"));
  // Must be set before the header box is made, because the callback below copies this pointer when
  // it is created.
  m_result = new ElidedLabel(resultText(resultCount),
                             AppTypography::style(TypeRole::labelLarge).withColor(
                                 AppColors::strongSecondaryText),
                             this);
  m_result->setObjectName(QStringLiteral("barcode-entry-result-count"));
  m_result->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  m_header = new BreakpointBox(
      kHeaderBreakpoint - 2 * kBarcodeBarPadding, QString::fromLatin1(kHeaderRowKey),
      QString::fromLatin1(kHeaderWrapKey),
      [titleBox, scanHint, searchHint, result = m_result](bool wide) -> QLayout* {
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(10);
          row->addWidget(titleBox, 0, Qt::AlignVCenter);
          row->addWidget(scanHint, 0, Qt::AlignVCenter);
          row->addWidget(searchHint, 0, Qt::AlignVCenter);
          // Takes up the spare width, which pushes the count to the right edge.
          row->addStretch(1);
          row->addWidget(result, 0, Qt::AlignVCenter);
          return row;
        }
        auto* wrap = new FlowLayout(10, 6);
        wrap->setRowAlignment(Qt::AlignVCenter);
        wrap->addWidget(titleBox);
        wrap->addWidget(scanHint);
        wrap->addWidget(searchHint);
        wrap->addWidget(result);
        return wrap;
      },
      this);

  // Fields. The two breakpoints hold for the bar's width: its boxes are
  // the padding narrower.
  m_scanInput = new BarcodeInput(this);
  m_scanInput->setObjectName(QString::fromLatin1(kScanFieldKey));
  m_scanInput->setEnabled(scanEnabled);
  m_searchInput = new SearchInput(QStringLiteral("Product, SKU or barcode"), this);
  m_searchInput->setObjectName(QString::fromLatin1(kSearchFieldKey));
  m_searchInput->setAccessibleName(QStringLiteral("Search products"));
  // Set before the search signals are connected below, so showing the page's own text cannot run
  // searchChanged.
  m_searchInput->setText(searchText);

  // The fields' box takes its height before its children are laid out in
  // it (on the first arrangement the box does not exist yet).
  auto fieldsBox = std::make_shared<QWidget*>(nullptr);
  // The callback reads m_scanInput and m_searchInput through `this`, so both must exist by now. It
  // shares ownership of the pointer slot because it can run again after the constructor has
  // returned.
  m_inputs = new BreakpointBox(
      kInputBreakpoint - 2 * kBarcodeBarPadding, QString::fromLatin1(kInputRowKey),
      QString::fromLatin1(kInputStackKey),
      [this, fieldsBox](bool wide) -> QLayout* {
        // Null only until the constructor fills the slot; later arrangements switch the height
        // here.
        if (*fieldsBox != nullptr) {
          (*fieldsBox)->setFixedHeight(wide ? kRowInputHeight : kStackInputHeight);
        }
        if (wide) {
          // The two frames line up; the scan field's floating label sits
          // above its frame.
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(12);
          // The stretch factors share what the 12 pixel gap leaves: in a box 512 wide, 500 remain,
          // giving 300 to the scan field and 200 to the search, as long as their minimum widths
          // allow it.
          row->addWidget(m_scanInput, 6, Qt::AlignBottom);
          row->addWidget(m_searchInput, 4, Qt::AlignBottom);
          // Equal stretches above and below centre the row in the box's fixed height. The bottom
          // alignment above then works within the row's own height, not the whole box.
          auto* centred = new QVBoxLayout;
          centred->setContentsMargins(0, 0, 0, 0);
          centred->addStretch(1);
          centred->addLayout(row);
          centred->addStretch(1);
          return centred;
        }
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addStretch(1);
        column->addWidget(m_scanInput);
        column->addWidget(m_searchInput);
        column->addStretch(1);
        return column;
      },
      this);
  *fieldsBox = m_inputs;
  // The first arrangement ran while the slot was still empty and skipped the height, so it is set
  // here from the arrangement the box ended up with.
  m_inputs->setFixedHeight(m_inputs->isWide() ? kRowInputHeight : kStackInputHeight);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kBarcodeBarPadding, 12, kBarcodeBarPadding, 4);
  column->setSpacing(0);
  column->addWidget(m_header);
  column->addWidget(m_inputs);

  // The shell keeps the scan text; the bar's field shows and edits it.
  m_scanField.attach(m_scanInput);
  connect(m_scanInput, &BarcodeInput::submitted, this,
          [this](const QString& text) { submitScan(text); });
  // Each action may be left empty. Calling an empty std::function throws, hence the test before
  // each call.
  connect(m_searchInput, &SearchInput::edited, this, [this](const QString& text) {
    if (m_actions.searchChanged) m_actions.searchChanged(text);
  });
  connect(m_searchInput, &SearchInput::clearRequested, this, [this] {
    if (m_actions.searchCleared) m_actions.searchCleared();
  });
}

// Detaches only while the scan field still points at this bar's input. If another bar has attached
// its own input in the meantime, that attachment stays. The input is still alive here, as Qt
// deletes child widgets after this body has run.
BarcodeEntryBar::~BarcodeEntryBar() {
  if (m_scanField.input() == m_scanInput) m_scanField.attach(nullptr);
}

// The action runs first, while the field still holds the scan. The enabled flag is read after it,
// so an action that calls setScanEnabled(false) also keeps the focus from being requested. The
// action must not destroy the bar, whose members are used once it returns.
void BarcodeEntryBar::submitScan(const QString& text) {
  if (m_actions.scanSubmitted) m_actions.scanSubmitted(text);
  m_scanField.clear();
  if (m_scanEnabled) m_scanField.requestFocus();
}

// Changes the flag and the widget together: submitScan decides about the focus from the flag, not
// from the widget.
void BarcodeEntryBar::setScanEnabled(bool enabled) {
  m_scanEnabled = enabled;
  m_scanInput->setEnabled(enabled);
}

void BarcodeEntryBar::setResultCount(int count) {
  m_resultCount = count;
  m_result->setText(resultText(count));
}

// An edit travels out through searchChanged, and the page may hand the same text straight back.
// Setting it again would move the cursor to the end in the middle of typing, so equal text is
// skipped.
void BarcodeEntryBar::setSearchText(const QString& text) {
  if (m_searchInput->text() != text) m_searchInput->setText(text);
}

}  // namespace velmorant
