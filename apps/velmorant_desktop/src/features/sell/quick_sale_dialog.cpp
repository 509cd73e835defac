/*
 * Builds a small modal form for an item sold outside the catalogue and turns its four texts into a
 * checked QuickSaleInput or a refusal. `ask` creates the dialog and waits for it to close;
 * `submit` runs the fields through `checkQuickSale`, which knows nothing of widgets. A refusal
 * marks one field, shows the message and leaves the dialog open, and the next edit by the user
 * takes both away. An accepted entry is kept in `m_input` before the dialog closes, because `ask`
 * reads it from there afterwards. Enter is held back from the buttons and the note throughout.
 */
#include "features/sell/quick_sale_dialog.h"

#include "core_domain/text_utils.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/counter_dialog_kit.h"
#include "features/common/dialog_enter_keys.h"
#include "features/common/settings_layout.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

namespace velmorant {
namespace {

const QString kNameError = QStringLiteral("Enter the item or service name.");
const QString kPriceError = QStringLiteral("Enter a valid price greater than zero.");
const QString kQuantityError = QStringLiteral("Quantity must be between 1 and 999.");
constexpr int kFieldPadding = 14;

// A one-line field that shows a fixed text ("GHS ") before what is typed
// while its label floats (focused or filled).
class PrefixedTextField : public AppTextField {
 public:
  // Listens to textChanged rather than textEdited, so text set by code moves the prefix too. The
  // call at the end sets the padding of the still empty, unfocused field.
  explicit PrefixedTextField(QString prefix) : m_prefix(std::move(prefix)) {
    connect(this, &QLineEdit::textChanged, this, [this] { placePrefix(); });
    placePrefix();
  }

 protected:
  // Qt has already moved the focus when the two focus handlers run, so hasFocus() gives the new
  // state to `placePrefix`. Leaving an empty field drops the prefix; leaving a filled one keeps
  // it.
  void focusInEvent(QFocusEvent* event) override {
    AppTextField::focusInEvent(event);
    placePrefix();
  }
  void focusOutEvent(QFocusEvent* event) override {
    AppTextField::focusOutEvent(event);
    placePrefix();
  }
  void paintEvent(QPaintEvent* event) override {
    // The base class paints the field first, as the prefix would otherwise be covered by it.
    AppTextField::paintEvent(event);
    if (!showsPrefix()) return;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(argb(AppColors::mutedText));
    const int width = prefixWidth();
    // QLineEdit keeps 2 px between its contents' edge and the text.
    const QRect box(contents.left() + 2 - width, contents.top(), width, contents.height());
    // The box starts one prefix width before the text, so the prefix ends where the typing begins.
    // With contents from x = 44 and a prefix 30 wide it runs from 44 + 2 - 30 = 16 to 46.
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, m_prefix);
  }

 private:
  bool showsPrefix() const { return hasFocus() || !text().isEmpty(); }
  int prefixWidth() const { return QFontMetrics(font()).horizontalAdvance(m_prefix); }
  // Makes room for the prefix by widening the left padding: 14 without it, 14 + 30 = 44 with a
  // prefix 30 wide. Must use the same `showsPrefix` and `prefixWidth` as the painting, or prefix
  // and text would overlap. The comparison leaves the padding alone on keystrokes that change
  // nothing, such as the second character typed.
  void placePrefix() {
    const int left = kFieldPadding + (showsPrefix() ? prefixWidth() : 0);
    if (contentPadding().left() != left) {
      setContentPadding(QMargins(left, kFieldPadding, kFieldPadding, kFieldPadding));
    }
  }

  QString m_prefix;
};

// Gives back a field without a parent; the layout it is added to takes it into the widget tree.
// The price is built by hand in the constructor because it needs the prefixed class.
AppTextField* quickSaleField(const QString& label, const QString& objectName) {
  auto* input = new AppTextField;
  input->setLabel(label);
  input->setAccessibleName(label);
  input->setObjectName(objectName);
  return input;
}

}  // namespace

// Stops at the first refusal, so an empty name with a price of "0" reports the name alone. Success
// is told by `input` being set; `error` and `field` then stay empty.
QuickSaleCheck checkQuickSale(const QString& name, const QString& price, const QString& quantity,
                              const QString& note) {
  const QString trimmedName = trimText(name);
  if (trimmedName.isEmpty()) return {.error = kNameError, .field = QStringLiteral("name")};
  bool number = false;
  const double value = trimText(price).toDouble(&number);
  if (!number || !std::isfinite(value) || !(value > 0)) {
    return {.error = kPriceError, .field = QStringLiteral("price")};
  }
  // A quantity that is typed but is not a whole number is refused rather
  // than read as 1: "2.5" or "3x" must never ring up a single item.
  std::int64_t count = 1;
  const QString trimmedQuantity = trimText(quantity);
  if (!trimmedQuantity.isEmpty()) {
    bool whole = false;
    const qlonglong parsed = trimmedQuantity.toLongLong(&whole);
    // toLongLong clears `whole` for text such as "3x" and also for a number too large for 64 bits.
    // "0" and "1000" do parse and are refused by the range.
    if (!whole || parsed < 1 || parsed > 999) {
      return {.error = kQuantityError, .field = QStringLiteral("quantity")};
    }
    count = parsed;
  }
  return {
      .input = QuickSaleInput{
          .name = trimmedName, .price = value, .quantity = count, .note = trimmedOrAbsent(note)}};
}

QuickSaleDialog::QuickSaleDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  setWindowTitle(QStringLiteral("Quick sale / service"));
  setModal(true);
  setWindowModality(Qt::WindowModal);

  m_name =
      quickSaleField(QStringLiteral("Item/service name"), QStringLiteral("quick-sale-name-field"));
  m_price = new PrefixedTextField(QStringLiteral("GHS "));
  m_price->setLabel(QStringLiteral("Price"));
  m_price->setAccessibleName(QStringLiteral("Price"));
  m_price->setObjectName(QStringLiteral("quick-sale-price-field"));
  m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  m_quantity = quickSaleField(QStringLiteral("Qty"), QStringLiteral("quick-sale-quantity-field"));
  m_quantity->setInputMethodHints(Qt::ImhDigitsOnly);
  m_quantity->setText(QStringLiteral("1"));
  m_note = new QPlainTextEdit;
  m_note->setObjectName(QStringLiteral("quick-sale-note-field"));
  m_note->setAccessibleName(QStringLiteral("Optional note"));
  m_note->setPlaceholderText(QStringLiteral("e.g. delivery, installation, labour"));
  // The font is set before the height is worked out, since the height is measured from it: with a
  // line spacing of 20 and a frame of 1 the note is 2 * 20 + 2 * 1 + 16 = 58 high.
  m_note->setStyleSheet(multiLineFieldStyle());
  // Without this, Tab would type a tab character and the keyboard could not move on from the note
  // to the buttons.
  m_note->setTabChangesFocus(true);
  m_note->setFont(AppTypography::font(TypeRole::bodyMedium));
  const int lineStep = QFontMetrics(m_note->font()).lineSpacing();
  m_note->setFixedHeight(2 * lineStep + 2 * m_note->frameWidth() + 16);
  m_note->installEventFilter(this);
  m_error = makeDialogErrorLine(QStringLiteral("quick-sale-error"));

  for (AppTextField* input : {m_name, m_price, m_quantity}) {
    // textEdited fires for the user's typing only, so a setText from code leaves a shown error
    // standing. QPlainTextEdit has no such signal, so the note uses textChanged.
    connect(input, &QLineEdit::textEdited, this, &QuickSaleDialog::clearError);
  }
  connect(m_note, &QPlainTextEdit::textChanged, this, &QuickSaleDialog::clearError);

  // The builder makes a new layout for the arrangement asked for and puts the same two fields in
  // it, so their text outlives a switch. Both arrangements carry the same key. Side by side the
  // fields share the width 3 to 2: of 310, less the gap of 10, the price gets 180 and the quantity
  // 120.
  m_priceQuantity = new BreakpointBox(
      kPriceQuantityBreakpoint, QStringLiteral("quick-sale-price-quantity-compact-row"),
      QStringLiteral("quick-sale-price-quantity-compact-row"), [this](bool wide) -> QLayout* {
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(10);
          row->addWidget(m_price, 3);
          row->addWidget(m_quantity, 2);
          return row;
        }
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(m_price);
        column->addWidget(m_quantity);
        return column;
      });

  auto* intro = new ElidedLabel(
      QStringLiteral("Use for services or extra items that should not reduce stock."),
      AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText));
  intro->setObjectName(QStringLiteral("quick-sale-intro"));
  intro->setMaxLines(0);
  auto* noteCaption =
      new ElidedLabel(QStringLiteral("Optional note"),
                      AppTypography::style(TypeRole::labelMedium).withColor(AppColors::mutedText));

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 4, 4, 4);
  column->setSpacing(12);
  column->addWidget(intro);
  column->addWidget(m_name);
  column->addWidget(m_priceQuantity);
  auto* noteBox = new QVBoxLayout;
  noteBox->setSpacing(4);
  noteBox->addWidget(noteCaption);
  noteBox->addWidget(m_note);
  // `noteBox` has no parent widget while it is filled; adding it here is what makes the caption
  // and the note children of `body`.
  column->addLayout(noteBox);
  column->addWidget(m_error);
  // Takes up spare height, so the fields stay together at the top instead of spreading.
  column->addStretch(1);

  CompactDialogLimits limits;
  limits.maxWidth = 420;
  limits.minHeight = 260;
  limits.maxHeight = 420;
  limits.verticalReserve = 220;
  m_content = new AppCompactDialogContent(body, limits);
  m_content->setObjectName(QStringLiteral("quick-sale-service-compact-dialog"));

  m_cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"));
  m_cancel->setObjectName(QStringLiteral("quick-sale-cancel-button"));
  m_add = makeButton(ButtonVariant::filled, QStringLiteral("Add to cart"),
                     QStringLiteral("add_shopping_cart"));
  m_add->setObjectName(QStringLiteral("quick-sale-add-button"));
  // Neither button answers Enter: a scanner's Enter must never add an item.
  for (QPushButton* button : {m_cancel, m_add}) {
    // A push button inside a QDialog is auto-default unless told otherwise, and the dialog would
    // then choose one to answer Enter. Clearing the default flag alone would not prevent that.
    button->setAutoDefault(false);
    button->setDefault(false);
  }

  // A plain card: the title over the body, the buttons at the bottom right.
  auto* card = new QWidget;
  card->setObjectName(QStringLiteral("quick-sale-card"));
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(24, 22, 24, 18);
  cardColumn->setSpacing(14);
  auto* title = new ElidedLabel(QStringLiteral("Quick sale / service"),
                                AppTypography::style(TypeRole::titleLarge));
  title->setObjectName(QStringLiteral("quick-sale-title"));
  cardColumn->addWidget(title);
  cardColumn->addWidget(m_content, 1);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  actions->addStretch(1);
  actions->addWidget(m_cancel);
  actions->addWidget(m_add);
  cardColumn->addLayout(actions);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Holds the dialog at its layout's size hint: the user cannot resize it, and it follows the hint
  // when the content changes.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  outer->addWidget(card);

  // Qt links the tab order only between widgets of one window, so this has to come after the
  // layouts have taken every field and button in. The loop starts at 1 because each step joins a
  // widget to the one before it.
  QWidget* order[] = {m_name, m_price, m_quantity, m_note, m_cancel, m_add};
  for (std::size_t index = 1; index < std::size(order); ++index) {
    QWidget::setTabOrder(order[index - 1], order[index]);
  }
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_add, &QPushButton::clicked, this, &QuickSaleDialog::submit);
  // The flags cleared above deal with default buttons; this sets the rule for a button that holds
  // the focus itself.
  DialogEnterKeys::of(this)->setFocusedButtonEnter(DialogEnterKeys::ButtonEnter::ignored);
}

// Asks isHidden() and not isVisible(): a line that was shown counts as an error even while the
// dialog itself is off the screen.
QString QuickSaleDialog::errorText() const {
  return m_error->isHidden() ? QString() : m_error->text();
}

void QuickSaleDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_name->setFocus(Qt::OtherFocusReason);
}

bool QuickSaleDialog::eventFilter(QObject* watched, QEvent* event) {
  // The note wraps onto a second line by itself; Enter adds no line break.
  if (watched == m_note && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Covers the main and the keypad Enter, with or without Shift. Returning true ends the key
    // press here, before the note sees it.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Runs on every edit, so it leaves at once when no error is shown. An edit in any field, the note
// included, lifts the mark from all three, as the message belongs to a single refusal.
void QuickSaleDialog::clearError() {
  if (m_error->isHidden()) return;
  m_error->setText(QString());
  m_error->hide();
  for (AppTextField* input : {m_name, m_price, m_quantity}) input->setError(false);
}

void QuickSaleDialog::submit() {
  const QuickSaleCheck check =
      checkQuickSale(m_name->text(), m_price->text(), m_quantity->text(), m_note->toPlainText());
  if (!check.input) {
    AppTextField* atFault = check.field == QLatin1String("name")    ? m_name
                            : check.field == QLatin1String("price") ? m_price
                                                                    : m_quantity;
    // Sets and unsets in one pass, so a field marked by an earlier attempt loses its mark when
    // another is now at fault.
    for (AppTextField* input : {m_name, m_price, m_quantity}) input->setError(input == atFault);
    m_error->setText(check.error);
    m_error->show();
    atFault->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Must be stored before accept(), which ends the wait in `ask`.
  m_input = check.input;
  accept();
}

// The dialog belongs to `parent`, which may be destroyed while the coroutine is suspended. The
// QPointer turns null in that case, and the answer is then the same as for a cancel.
QCoro::Task<std::optional<QuickSaleInput>> QuickSaleDialog::ask(QWidget* parent) {
  QPointer<QuickSaleDialog> dialog = new QuickSaleDialog(parent);
  const int result = co_await awaitDialogClosed(dialog);
  if (!dialog) co_return std::nullopt;
  const std::optional<QuickSaleInput> input =
      result == QDialog::Accepted ? dialog->input() : std::nullopt;
  // The input is copied out first. deleteLater leaves the deletion to the event loop, so the
  // dialog is not destroyed beneath a call of its own that may still be running.
  dialog->deleteLater();
  co_return input;
}

}  // namespace velmorant
