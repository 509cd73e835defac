// The widgets of the gold form kit (gold_form_kit.h): fields, drop-downs,
// the intro band, the form grid, the dialog bodies and frame, and the
// message helpers.

#include "features/gold/gold_form_kit.h"

#include "common/safe_error_message.h"
#include "features/common/dialog_card.h"

#include "core_domain/errors.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/components/app_dialog_frame.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/outlined_drop_down.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolTip>
#include <QValidator>

#include <algorithm>

namespace velmorant {
namespace {

// Stops typing and pasting at the limit without touching a text the
// program sets (setText, insert): only while the person edits may a text
// grow no further than the limit, and a paste that would pass it keeps as
// much of itself as fits. The length before the edit is the one the field
// last showed.
class TypedLengthValidator : public QValidator {
 public:
  // The field is passed to QValidator as parent and so owns the validator, which keeps the raw
  // m_field pointer valid for as long as the validator lives.
  TypedLengthValidator(int limit, GoldTextField* field)
      : QValidator(field), m_limit(limit), m_field(field) {
    // A text the field already holds counts as shown. After that textChanged reports typed and
    // program-set changes alike, and it fires after validation, so during validate m_shown is
    // still the length before the edit.
    m_shown = field->text().size();
    connect(field, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_shown = text.size(); });
  }

  // QLineEdit hands over the text as it would be after the edit and takes back the changed input
  // and position. With a limit of 10 and 8 characters shown, pasting 5 at position 3 gives size 13
  // and position 8: excess is 3, from is 5, so the last 3 pasted characters go, 2 stay and the
  // cursor stands at 5.
  State validate(QString& input, int& position) const override {
    if (!m_field->isUserEditing()) return Acceptable;
    // The second test lets a text that the program set beyond the limit still be shortened: with a
    // limit of 10 and 14 shown, deleting one character gives 13, which passes.
    if (input.size() <= m_limit || input.size() <= m_shown) return Acceptable;
    // Growing past the limit: a field already at or over it takes nothing
    // more; otherwise the characters just put in before the cursor are cut.
    m_field->tellLengthLimitReached();
    // Invalid makes QLineEdit take the whole edit back, so the field keeps what it showed before.
    if (m_shown >= m_limit) return Invalid;
    int excess = static_cast<int>(input.size()) - m_limit;
    int from = position - excess;
    // Fewer characters stand before the cursor than have to go, so cutting there cannot bring the
    // text down to the limit.
    if (from < 0) return Invalid;
    // Never half a surrogate pair.
    if (from > 0 && input.at(from).isLowSurrogate()) {
      // The high half sits just before the cut and goes too, which leaves the text one under the
      // limit: from 5 with excess 3 becomes from 4 with excess 4.
      --from;
      ++excess;
    }
    input.remove(from, excess);
    // The cursor lands right behind the part of the paste that was kept.
    position = from;
    return Acceptable;
  }

 private:
  // Counted in UTF-16 units, as QString::size does, so a character made of a surrogate pair uses
  // up two.
  int m_limit;
  GoldTextField* m_field;
  qsizetype m_shown = 0;
};

// Marks the field as edited by the person for the length of a scope.
class UserEdit {
 public:
  // The former value is kept and restored rather than set to false, so an edit nested in another,
  // such as a key event while the context menu is open, does not end the outer one early.
  explicit UserEdit(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
  ~UserEdit() { m_flag = m_was; }
  UserEdit(const UserEdit&) = delete;
  UserEdit& operator=(const UserEdit&) = delete;

 private:
  // A reference to the field's own flag, so the field has to outlive the scope.
  bool& m_flag;
  bool m_was;
};

QLabel* helperLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setFont(AppTypography::font(TypeRole::bodySmall));
  // The palette is copied, changed and set again, because palette() gives read access only.
  QPalette look = label->palette();
  look.setColor(QPalette::WindowText, argb(AppColors::mutedText));
  label->setPalette(look);
  label->setContentsMargins(12, 0, 12, 0);
  return label;
}

// An input with its helper text under it, 4 apart.
QVBoxLayout* withHelper(QWidget* box, QWidget* input, const QString& helper) {
  // The layout is installed on the box itself, so the box must not have a layout yet: Qt does not
  // put a second one on a widget.
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(input);
  if (!helper.isEmpty()) column->addWidget(helperLabel(helper, box));
  return column;
}

// The callers fill the drop-down before they connect to its signals, so setting the starting
// choice is not reported as a change.
void fillDropDown(OutlinedDropDown* dropDown, const GoldChoiceOptions& choice) {
  dropDown->addItems(choice.options);
  dropDown->setCurrentIndex(choice.shown);
}

// The label of each input of labelledInputs, in the same order.
QStringList goldInputLabels(const QList<QWidget*>& inputs) {
  // Position i here belongs to position i of the inputs. showRefusal and focusFieldNamedBy rely on
  // this when they use an index found among the labels to pick the input.
  QStringList labels;
  for (QWidget* input : inputs) {
    if (auto* field = qobject_cast<AppTextField*>(input)) {
      labels << field->label();
    } else {
      // The unchecked cast holds because labelledInputs collects nothing but AppTextField and
      // OutlinedDropDown; a further kind of input there needs its own branch here.
      labels << static_cast<OutlinedDropDown*>(input)->label();
    }
  }
  return labels;
}

}  // namespace

// ---- Fields ------------------------------------------------------------------------

GoldTextField::GoldTextField(const QString& label, std::optional<int> maxLength, Kind kind,
                             QWidget* parent)
    : AppTextField(parent), m_limit(maxLength) {
  setLabel(label);
  setAccessibleName(label);
  // QLineEdit's own maxLength would also cut a text set by the program; the validator lets such a
  // text through whole. Without a limit the field gets no validator here.
  if (maxLength) setValidator(new TypedLengthValidator(*maxLength, this));
  // The hint steers on-screen keyboards and input methods; it does not refuse letters, so the text
  // still has to be parsed and checked.
  if (kind == Kind::number) setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

// The star that marks a required field is dropped from the name: the label "Name *" with a limit
// of 80 gives "Name takes at most 80 characters." The fallback 0 never reaches the tooltip, since
// tellLengthLimitReached returns first when there is no limit.
QString GoldTextField::lengthLimitText() const {
  QString name = label().trimmed();
  if (name.endsWith(QLatin1Char('*'))) name = name.chopped(1).trimmed();
  return QStringLiteral("%1 takes at most %2 characters.").arg(name).arg(m_limit.value_or(0));
}

// The validator calls this while an edit is being refused or cut. The tip opens at the field's
// lower left corner, and a hidden field gives none.
void GoldTextField::tellLengthLimitReached() {
  if (!m_limit || !isVisible()) return;
  QToolTip::showText(mapToGlobal(QPoint(0, height())), lengthLimitText(), this);
}

// This and the three handlers below raise m_userEditing for as long as the base class handles the
// event. QLineEdit validates inside that call, so the length limit applies to these edits and not
// to setText. Paste by shortcut comes through here.
void GoldTextField::keyPressEvent(QKeyEvent* event) {
  // Enter is the dialog's (DialogEnterKeys): the next field or the main action.
  const UserEdit edit(m_userEditing);
  AppTextField::keyPressEvent(event);
}

// Text composed by an input method arrives here and not as key presses, so it needs the mark of
// its own.
void GoldTextField::inputMethodEvent(QInputMethodEvent* event) {
  const UserEdit edit(m_userEditing);
  AppTextField::inputMethodEvent(event);
}

// Text dragged into the field is an edit by the person too and is held to the same limit.
void GoldTextField::dropEvent(QDropEvent* event) {
  const UserEdit edit(m_userEditing);
  AppTextField::dropEvent(event);
}

void GoldTextField::contextMenuEvent(QContextMenuEvent* event) {
  // The menu's Paste runs while the menu is open.
  const UserEdit edit(m_userEditing);
  AppTextField::contextMenuEvent(event);
}

GoldSourceBackedDropdown::GoldSourceBackedDropdown(const QString& label, const QString& helperText,
                                                   const QStringList& sources,
                                                   const QString& current, QWidget* parent)
    : QWidget(parent) {
  // Exactly one of m_field and m_dropDown gets built: free text when there is nothing to choose
  // from, a drop-down otherwise. text() and input() tell the two forms apart by whether m_dropDown
  // is null.
  const GoldChoiceOptions choice = goldSourceBackedOptions(sources, current);
  if (choice.options.isEmpty()) {
    m_field = new GoldTextField(label, std::nullopt, GoldTextField::Kind::text, this);
    // Set before the signal is connected, so the starting value is not announced as a change.
    m_field->setText(current);
    // The free-text form goes without the helper text, which is passed on for the drop-down alone.
    withHelper(this, m_field, {});
    connect(m_field, &QLineEdit::textChanged, this, &GoldSourceBackedDropdown::textChanged);
    return;
  }
  m_dropDown = new OutlinedDropDown(label, this);
  fillDropDown(m_dropDown, choice);
  withHelper(this, m_dropDown, helperText);
  // Both forms feed the same textChanged signal, so a listener need not know which one was built.
  connect(m_dropDown, &QComboBox::currentTextChanged, this, &GoldSourceBackedDropdown::textChanged);
}

QString GoldSourceBackedDropdown::text() const {
  return m_dropDown != nullptr ? m_dropDown->currentText() : m_field->text();
}

QWidget* GoldSourceBackedDropdown::input() const {
  return m_dropDown != nullptr ? static_cast<QWidget*>(m_dropDown) : m_field;
}

GoldPaymentModeDropdown::GoldPaymentModeDropdown(const QStringList& modes, const QString& current,
                                                 QWidget* parent)
    : QWidget(parent) {
  m_dropDown = new OutlinedDropDown(QStringLiteral("Payment method"), this);
  // Filled before the connection below, so textChanged stays silent about the starting payment
  // method.
  fillDropDown(m_dropDown, goldPaymentModeOptions(modes, current));
  withHelper(this, m_dropDown, QStringLiteral("Loaded from settings and saved shop activity"));
  connect(m_dropDown, &QComboBox::currentTextChanged, this, &GoldPaymentModeDropdown::textChanged);
}

QString GoldPaymentModeDropdown::text() const { return m_dropDown->currentText(); }

GoldBalanceDropdown::GoldBalanceDropdown(GoldLegacyBalanceType value, QWidget* parent)
    : QWidget(parent) {
  m_dropDown = new OutlinedDropDown(QStringLiteral("Balance direction"), this);
  for (const GoldLegacyBalanceType type : kGoldBalanceChoiceOrder) {
    // The enum value travels as the item's data. value() reads it back from there, so neither the
    // wording nor the order of the entries matters to it.
    m_dropDown->addItem(goldBalanceTypeLabel(type), static_cast<int>(type));
    // The entry just added is the last one, hence count() - 1.
    if (type == value) m_dropDown->setCurrentIndex(m_dropDown->count() - 1);
  }
  withHelper(this, m_dropDown, {});
  // Connected after the loop, so neither adding entries nor choosing the first value emits
  // valueChanged. The lambda needs this->value(), because the plain name means the constructor's
  // parameter here.
  connect(m_dropDown, &QComboBox::currentIndexChanged, this,
          [this] { Q_EMIT valueChanged(this->value()); });
}

GoldLegacyBalanceType GoldBalanceDropdown::value() const {
  return static_cast<GoldLegacyBalanceType>(m_dropDown->currentData().toInt());
}

// ---- Layout parts ------------------------------------------------------------------

GoldDialogIntroBand::GoldDialogIntroBand(const QString& title, const QString& message,
                                         const QString& icon,
                                         const QList<GoldDialogStatusItem>& items, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("goldDialogIntroBand"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 14, 14, 14);
  row->setSpacing(12);
  IconTileLook look;
  look.size = 40;
  look.fill = AppColors::white;
  look.iconColor = AppColors::deepGreen;
  // Stretch 0 and top alignment keep the tile at its own size beside the heading, while the text
  // column below takes the remaining width.
  row->addWidget(new IconTile(icon, look, this), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  auto* heading = new ElidedLabel(title, AppTypography::style(TypeRole::titleSmall), this);
  heading->setMaxLines(2);
  column->addWidget(heading);
  auto* text = new ElidedLabel(
      message, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::strongSecondaryText),
      this);
  text->setMaxLines(0);
  column->addWidget(text);
  if (!items.isEmpty()) {
    column->addSpacing(6);
    // The badges sit in a widget of their own so that the flow layout can wrap them; with no items
    // neither the widget nor the extra space is added.
    auto* badges = new QWidget(this);
    auto* flow = new FlowLayout(8, 8, badges);
    for (const GoldDialogStatusItem& item : items) {
      flow->addWidget(new StatusBadge(item.label, item.tone, item.icon, badges));
    }
    column->addWidget(badges);
  }
  row->addLayout(column, 1);
}

void GoldDialogIntroBand::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Moving the box in by half a pixel puts the 1 wide border on pixel centres, inside the widget,
  // where it is neither blurred nor clipped.
  paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14,
                  argb(AppColors::tintGreen), argb(AppColors::highlightedCardBorder), 1.0);
}

GoldFormGrid::GoldFormGrid(const QList<QWidget*>& controls, QWidget* parent)
    : QWidget(parent), m_controls(controls) {
  setObjectName(QStringLiteral("goldFormGrid"));
  // The grid becomes the parent and so the owner of the controls. No QLayout is used: arrange()
  // places them by hand.
  for (QWidget* control : controls) control->setParent(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag a surrounding layout would not ask heightForWidth, and the grid would not
  // get the height its column count calls for.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Measures the rows and, when apply is set, places the controls as well; both uses share one loop,
// so the reported height matches the placement. Five controls in two columns make rows of 2, 2 and
// 1. The loop steps by the column count, so goldFormGridColumns has to return at least 1.
int GoldFormGrid::arrange(int width, bool apply) {
  const int columns = goldFormGridColumns(width);
  const int controlWidth = goldFormGridControlWidth(width);
  if (apply) m_columns = columns;
  int y = 0;
  for (int first = 0; first < m_controls.size(); first += columns) {
    int rowHeight = 0;
    for (int i = first; i < std::min<int>(first + columns, m_controls.size()); ++i) {
      QWidget* control = m_controls.at(i);
      // A control that wraps is measured at the width it will really get; the others give their
      // hinted height.
      const int height = control->hasHeightForWidth() ? control->heightForWidth(controlWidth)
                                                      : control->sizeHint().height();
      rowHeight = std::max(rowHeight, height);
    }
    if (apply) {
      for (int i = first; i < std::min<int>(first + columns, m_controls.size()); ++i) {
        const int column = i - first;
        // Each control of a row gets the height of the tallest, and each column starts one control
        // width plus one gap after the previous one.
        m_controls.at(i)->setGeometry(column * (controlWidth + kGoldFormGridGap), y, controlWidth,
                                      rowHeight);
      }
    }
    y += rowHeight + kGoldFormGridGap;
  }
  // Each row added a gap after itself, so the last one is taken off again; an empty grid has
  // height 0.
  return m_controls.isEmpty() ? 0 : y - kGoldFormGridGap;
}

int GoldFormGrid::heightForWidth(int width) const {
  // The cast is sound because arrange() with apply false only measures: it writes no member and
  // moves no control.
  return const_cast<GoldFormGrid*>(this)->arrange(width, false);
}

QSize GoldFormGrid::sizeHint() const { return {kGoldFormGridBreakpoint, heightForWidth(700)}; }

// The height follows the width (heightForWidth); a minimum taken from the
// one-column form would keep a wide form needlessly tall.
QSize GoldFormGrid::minimumSizeHint() const { return {0, 0}; }

void GoldFormGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int columns = goldFormGridColumns(width());
  arrange(width(), true);
  if (columns != m_columns) updateGeometry();
}

QWidget* goldFormColumn(const QList<QWidget*>& rows, QWidget* parent) {
  auto* column = new QWidget(parent);
  column->setObjectName(QStringLiteral("goldFormColumn"));
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  for (QWidget* row : rows) layout->addWidget(row);
  // Spare height gathers below the last row instead of spreading between the rows.
  layout->addStretch(1);
  return column;
}

GoldDialogContent::GoldDialogContent(int maxWidth, GoldDialogBody body, QWidget* child,
                                     QWidget* parent)
    : GoldBoundedBody(parent), m_maxWidth(maxWidth) {
  setObjectName(QStringLiteral("goldDialogContent"));
  // An empty window size is passed in to get the smallest bound for this kind of body; it serves
  // below as the floor of the height limit.
  const QSize bounds = goldDialogBodyBounds({0, 0}, maxWidth, body);
  CompactDialogLimits limits;
  limits.maxWidth = maxWidth;
  limits.minHeight = bounds.height();  // the lowest greatest height
  limits.maxHeight = 680;
  limits.verticalReserve = kGoldDialogVerticalReserve;
  m_content = new AppCompactDialogContent(child, limits, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_content);
}

// Called by GoldDialog::fitToWindow, which knows how much height the window leaves for the body;
// the limit is handed on to the compact content.
void GoldDialogContent::setHeightLimit(int limit) { m_content->setHeightLimit(limit); }

// ---- The dialog's message ------------------------------------------------------------

// A tinted box of the message's tone: a glyph and the message, wrapped.
class GoldDialogMessageBand : public QWidget {
 public:
  explicit GoldDialogMessageBand(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("goldDialogMessage"));
    // As wide as the dialog's body: a long message wraps instead of
    // widening the dialog.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(13, 11, 13, 11);
    row->setSpacing(10);
    m_glyph = new QLabel(this);
    m_glyph->setFixedSize(18, 18);
    row->addWidget(m_glyph, 0, Qt::AlignTop);
    m_text = new ElidedLabel({}, AppTypography::style(TypeRole::bodyMedium), this);
    m_text->setObjectName(QStringLiteral("goldDialogMessageText"));
    m_text->setMaxLines(0);
    row->addWidget(m_text, 1);
  }

  QString text() const { return m_text->text(); }

  // Sets everything that depends on the tone together: glyph, text colour and, through m_tone, the
  // box that paintEvent draws. Warning and danger share the error glyph, the other tones show the
  // info glyph.
  void set(const QString& text, StatusTone tone) {
    m_tone = tone;
    const StatusPalette& palette = StatusPalette::of(tone);
    const bool serious = tone == StatusTone::warning || tone == StatusTone::danger;
    m_glyph->setPixmap(AppIcons::pixmap(serious ? QStringLiteral("error") : QStringLiteral("info"),
                                        18, argb(palette.foreground)));
    m_text->setTypeStyle(
        AppTypography::style(TypeRole::bodyMedium).withWeight(600).withColor(palette.foreground));
    m_text->setText(text);
    // The band is a plain widget, so a screen reader gets the message from this name.
    setAccessibleName(text);
    // The background and border come from m_tone in paintEvent, so a change of tone needs a
    // repaint of its own.
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const StatusPalette& palette = StatusPalette::of(m_tone);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = argb(palette.border);
    // The opacity factor scales the alpha the colour already has, so a translucent palette colour
    // grows fainter still instead of being reset.
    border.setAlphaF(static_cast<float>(border.alphaF() * kBannerBorderOpacity));
    paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11,
                    argb(palette.background), border, 1.0);
  }

 private:
  QLabel* m_glyph;
  ElidedLabel* m_text;
  StatusTone m_tone = StatusTone::neutral;
};

// ---- The dialog --------------------------------------------------------------------

GoldDialog::GoldDialog(const QString& identityKey, const QString& title, const QString& icon,
                       QWidget* parent)
    : QDialog(parent) {
  setObjectName(identityKey);
  setWindowTitle(title);
  setModal(true);
  setWindowModality(Qt::WindowModal);
  // Closing the dialog, also through reject or done, deletes it. Code that keeps a pointer past
  // that point needs a guarded one such as QPointer.
  setAttribute(Qt::WA_DeleteOnClose);

  // The card floats on the page colour, its shadow visible around it; the
  // body comes later (setBody), over the message band and the actions.
  const DialogCardParts card =
      layOutDialogCard(this, title, {}, icon, nullptr, {}, DialogCardSize::free);
  m_frame = card.frame;
  m_frame->setMaxCardWidth(1000);
  m_column = card.column;
  m_actionRow = card.actionRow;
  m_messageBand = new GoldDialogMessageBand(m_frame->child());
  m_messageBand->hide();
  // The band takes place 0 for now; setBody later inserts the body at 0 as well, which pushes the
  // band down between body and actions.
  m_column->insertWidget(0, m_messageBand);
}

void GoldDialog::setBody(QWidget* body) {
  if (m_body != nullptr) {
    m_column->removeWidget(m_body);
    // Deleted later and not at once, because the exchange may be started by a signal from a widget
    // inside the old body.
    m_body->deleteLater();
  }
  m_body = body;
  // The body has the stretch, so spare height goes to it and not to the message band.
  m_column->insertWidget(0, body, 1);
}

QWidget* GoldDialog::messageBand() const { return m_messageBand; }

QString GoldDialog::messageText() const {
  // isHidden asks whether the band itself was hidden, so a message set before the dialog is on
  // screen is already reported; isVisible would still be false then.
  return m_messageBand->isHidden() ? QString() : m_messageBand->text();
}

// A plain message replaces a refusal as a whole. The refusal's lines are dropped first, or a later
// edit of one of their fields would overwrite this message with what is left of them.
void GoldDialog::showMessage(const QString& message, StatusTone tone) {
  m_refusal.clear();
  m_messageTone = tone;
  m_messageBand->set(message, tone);
  m_messageBand->show();
}

void GoldDialog::showRefusal(const QString& area, const QStringList& messages) {
  // Has to come before the lines are collected, because showMessage empties m_refusal.
  showMessage(formatGoldValidationMessage(area, messages), StatusTone::warning);
  const QList<QWidget*> inputs = labelledInputs();
  const QStringList labels = goldInputLabels(inputs);
  for (QWidget* input : inputs) watchEdits(input);
  m_refusalArea = area;
  for (const QString& message : messages) {
    const int index = goldMessageFieldIndex(message, labels);
    // A message that names no input is stored with null. No edit matches it, so it stays until the
    // message is cleared or replaced.
    m_refusal.push_back({message, index >= 0 ? inputs.at(index) : nullptr});
  }
}

void GoldDialog::clearMessage() {
  m_refusal.clear();
  m_messageBand->hide();
}

// The property marks an input that is already connected. Each refusal calls this for every input,
// and without the mark one edit would run onInputEdited once for each earlier refusal.
void GoldDialog::watchEdits(QWidget* input) {
  static const char* const kWatched = "goldRefusalWatched";
  if (input->property(kWatched).toBool()) return;
  input->setProperty(kWatched, true);
  if (auto* field = qobject_cast<QLineEdit*>(input)) {
    // textEdited and activated fire for what the person does and not for setText or
    // setCurrentIndex, so values filled in by the program leave the refusal standing.
    connect(field, &QLineEdit::textEdited, this, [this, input] { onInputEdited(input); });
  } else if (auto* dropDown = qobject_cast<QComboBox*>(input)) {
    connect(dropDown, &QComboBox::activated, this, [this, input] { onInputEdited(input); });
  }
}

// Takes away the lines of the edited input. With one line for field A, one for field B and one for
// no field, editing A leaves two, editing B leaves the last, and that one stays. If every line has
// a field, editing the last of them hides the band.
void GoldDialog::onInputEdited(QWidget* input) {
  const qsizetype before = m_refusal.size();
  m_refusal.removeIf([input](const RefusalLine& line) { return line.field == input; });
  if (m_refusal.size() == before) return;
  if (m_refusal.isEmpty()) {
    clearMessage();
    return;
  }
  QStringList rest;
  for (const RefusalLine& line : std::as_const(m_refusal)) rest << line.message;
  // The band is set directly, since showMessage would clear the lines that remain.
  m_messageBand->set(formatGoldValidationMessage(m_refusalArea, rest), m_messageTone);
}

QList<QWidget*> GoldDialog::labelledInputs() const {
  QList<QWidget*> inputs;
  for (QWidget* widget : findChildren<QWidget*>()) {
    if (qobject_cast<AppTextField*>(widget) == nullptr &&
        qobject_cast<OutlinedDropDown*>(widget) == nullptr) {
      continue;
    }
    // isVisibleTo also counts inputs of a dialog not yet shown, which isVisible would leave out.
    // Hidden and disabled inputs are skipped, as they could not take the focus.
    if (widget->isVisibleTo(this) && widget->isEnabled()) inputs << widget;
  }
  return inputs;
}

// The first message that names an input decides, even if later ones name others. The result is
// false, and the focus unchanged, when none does.
bool GoldDialog::focusFieldNamedBy(const QStringList& messages) {
  const QList<QWidget*> inputs = labelledInputs();
  const QStringList labels = goldInputLabels(inputs);
  for (const QString& message : messages) {
    const int index = goldMessageFieldIndex(message, labels);
    if (index < 0) continue;
    QWidget* input = inputs.at(index);
    input->setFocus(Qt::OtherFocusReason);
    // With the old value selected, typing replaces it.
    if (auto* field = qobject_cast<QLineEdit*>(input)) field->selectAll();
    // Now, and again once the body has taken its height beside the message.
    m_reveal = input;
    revealInScrollAreas(input);
    return true;
  }
  return false;
}

// Climbs from dialog to dialog until it meets a window that is not a dialog: for a dialog over a
// dialog over the main window this is the main window. A dialog without a parent ends the climb
// and is itself the answer; without a parent widget the result is null.
QWidget* GoldDialog::referenceWindow() const {
  // Over another dialog, the program's window still bounds it.
  QWidget* window = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  while (window != nullptr && qobject_cast<QDialog*>(window) != nullptr &&
         window->parentWidget() != nullptr) {
    window = window->parentWidget()->window();
  }
  return window;
}

void GoldDialog::watchReference() {
  QWidget* window = referenceWindow();
  if (window == m_reference) return;
  // At most one window is watched at a time, so the filter leaves the old one before it goes to
  // the new.
  if (m_reference != nullptr) m_reference->removeEventFilter(this);
  m_reference = window;
  if (window != nullptr) window->installEventFilter(this);
}

// The reference is looked up at each show, since the parent may have changed in between. The sizes
// count as stale, so fitToWindow measures afresh.
void GoldDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  watchReference();
  fitToWindow(false);
}

bool GoldDialog::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed: it goes on to the base class, and the window handles its own
  // resize as usual. A hidden dialog waits for showEvent.
  if (watched == m_reference && event->type() == QEvent::Resize && isVisible()) {
    fitToWindow(false);
  }
  return QDialog::eventFilter(watched, event);
}

bool GoldDialog::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  // The content asked for a new size (a message shown, a body grown); the
  // request has come up through every layout between, so their sizes are
  // current.
  if (event->type() == QEvent::LayoutRequest && isVisible()) fitToWindow(true);
  return handled;
}

void GoldDialog::forgetMeasuredSizes() {
  // A size change inside reaches the dialog's own layout only over a few
  // posted requests; until then the layouts between keep their old sizes.
  for (QWidget* widget = m_body; widget != nullptr && widget != this;
       widget = widget->parentWidget()) {
    if (QLayout* own = widget->layout()) own->invalidate();
    widget->updateGeometry();
  }
  if (QLayout* own = m_messageBand->parentWidget()->layout()) own->invalidate();
  m_messageBand->updateGeometry();
  layout()->invalidate();
}

// Wrapped text grows taller as the width shrinks, so the height is asked for the given width
// wherever the layout supports that.
int GoldDialog::wantedHeight(int width) const {
  QLayout* column = layout();
  return column->hasHeightForWidth() ? column->totalHeightForWidth(width)
                                     : column->totalSizeHint().height();
}

int GoldDialog::wantedWidth() const {
  QLayout* column = layout();
  return std::max(column->totalSizeHint().width(), column->totalMinimumSize().width());
}

// Limits the body to the room the window leaves, sizes the dialog to its content and keeps it over
// the window. sizesCurrent is true when a layout request has just come through, and false when the
// cached sizes must be dropped first.
void GoldDialog::fitToWindow(bool sizesCurrent) {
  QWidget* window = m_reference != nullptr ? m_reference.data() : referenceWindow();
  // Resizing and limiting the body can lead back here before this call is done; the flag stops
  // that. Without a window to measure against, the dialog keeps its size.
  if (window == nullptr || m_fitting) return;
  m_fitting = true;
  const int room = window->height() - 2 * kGoldDialogWindowMargin;
  // Measuring afresh makes the layouts ask to be laid out again, which
  // brings the dialog back here with current sizes: only a change of the
  // body's bound measures afresh again, so the two settle.
  if (!sizesCurrent) forgetMeasuredSizes();
  int width = wantedWidth();
  // Null as long as no body is set, and for a body that takes no limit; either way the dialog just
  // gets the height it asks for.
  if (auto* bounded = dynamic_cast<GoldBoundedBody*>(m_body)) {
    // Everything but the body keeps its height whatever the body's.
    const int body = m_body->sizeHint()
                         .expandedTo(m_body->minimumSize())
                         .boundedTo(m_body->maximumSize())
                         .height();
    // With room 700, a wanted height of 900 and a body of 600, the rest takes 300 and the body may
    // have 400. kGoldDialogLeastBodyHeight is the floor, so in a very low window the dialog can be
    // taller than the room.
    const int limit = std::max(kGoldDialogLeastBodyHeight, room - (wantedHeight(width) - body));
    if (limit != m_bodyLimit) {
      m_bodyLimit = limit;
      bounded->setHeightLimit(limit);
      forgetMeasuredSizes();
      // The new limit can change the wanted width as well, so it is read again before the resize.
      width = wantedWidth();
    }
  }
  resize(width, wantedHeight(width));
  // Over the middle of the window, never above or beside it; a dialog the
  // person moved stays where it is while it still stands inside.
  const QRect windowArea = window->geometry();
  QRect placed(pos(), size());
  if (!windowArea.contains(placed)) {
    placed.moveCenter(windowArea.center());
    // The clamps come after the centring: a dialog taller than the window would otherwise start
    // above it. This way its top stays in view and the excess hangs out below.
    placed.moveTop(std::max(placed.top(), windowArea.top() + kGoldDialogWindowMargin));
    placed.moveLeft(std::max(placed.left(), windowArea.left()));
    move(placed.topLeft());
  }
  // The resize may have shrunk the scroll area and pushed the field out of view again.
  if (m_reveal != nullptr) revealInScrollAreas(m_reveal);
  m_fitting = false;
}

void GoldDialog::revealInScrollAreas(QWidget* widget) {
  // Each scroll area around the widget is scrolled, innermost first, which also covers nested
  // ones. 16 is the space kept above and below.
  for (QWidget* up = widget->parentWidget(); up != nullptr && up != this; up = up->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(widget, 0, 16);
  }
}

QPushButton* GoldDialog::addActionButton(const QString& label, ButtonVariant variant,
                                         const QString& icon) {
  QPushButton* button = makeButton(variant, label, icon, this);
  m_actionRow->addWidget(button);
  // Kept so that showGoldSaveFailure can go through the dialog's buttons and find them by object
  // name.
  m_actions << button;
  return button;
}

QPushButton* GoldDialog::addCancelButton() {
  QPushButton* button = addActionButton(QStringLiteral("Cancel"), ButtonVariant::text);
  // showGoldSaveFailure looks for this name, and for those of the close and save buttons, so a
  // change here has to be made there too.
  button->setObjectName(QStringLiteral("goldDialogCancel"));
  connect(button, &QPushButton::clicked, this, &QDialog::reject);
  return button;
}

QPushButton* GoldDialog::addCloseButton() {
  QPushButton* button = addActionButton(QStringLiteral("Close"), ButtonVariant::text);
  button->setObjectName(QStringLiteral("goldDialogClose"));
  connect(button, &QPushButton::clicked, this, &QDialog::reject);
  return button;
}

QPushButton* GoldDialog::addSaveButton(const QString& label, const QString& icon) {
  QPushButton* button = addActionButton(label, ButtonVariant::filled, icon);
  button->setObjectName(QStringLiteral("goldDialogSave"));
  // What Enter in the last field runs.
  button->setDefault(true);
  return button;
}

// ---- Messages ----------------------------------------------------------------------

void showGoldMessage(QWidget* context, const QString& message, StatusTone tone) {
  // The message is dropped without notice when the context is gone from the screen or has no
  // message bar, so callers may pass null.
  if (context == nullptr || !context->isVisible()) return;
  MessageBar* bar = MessageBar::of(context);
  if (bar == nullptr) return;
  bar->dismiss();
  bar->show(message, MessageBar::kDefaultDurationMs, tone);
}

GoldDialog* goldDialogOf(QWidget* context) {
  for (QWidget* widget = context; widget != nullptr; widget = widget->parentWidget()) {
    if (auto* dialog = qobject_cast<GoldDialog*>(widget)) return dialog;
    // Stops at the first window, because the parent of a window is the widget it was opened over:
    // a context in a separate window above a GoldDialog does not belong to that dialog.
    if (widget->isWindow()) break;
  }
  return nullptr;
}

// Returns true when there was something to report, so a caller can stop its save on true. Inside a
// GoldDialog the messages go to its band and the first named field gets the focus; elsewhere they
// go to the message bar.
bool showGoldValidationErrors(QWidget* context, const QString& area, const QStringList& messages) {
  if (messages.isEmpty()) return false;
  const QString text = formatGoldValidationMessage(area, messages);
  if (GoldDialog* dialog = goldDialogOf(context)) {
    // Shown before the focus moves: the band takes height from the body, and the field is then
    // scrolled into view beside it.
    dialog->showRefusal(area, messages);
    dialog->focusFieldNamedBy(messages);
    return true;
  }
  showGoldMessage(context, text, StatusTone::warning);
  return true;
}

void showGoldSaveFailure(QWidget* context, const QString& area, const std::exception& error) {
  // Tested first because this failure leaves open whether the record was written. The ordinary
  // path below presents the error as something to correct and leaves the save button on, which
  // could store the record twice.
  if (dynamic_cast<const CommitOutcomeUnknownError*>(&error) != nullptr) {
    const QString text = goldSaveOutcomeUnknownText(area);
    if (GoldDialog* dialog = goldDialogOf(context)) {
      dialog->showMessage(text, StatusTone::danger);
      // Saving again before the restart is what the message warns against:
      // the save is off, the way out has the keyboard.
      for (QPushButton* action : dialog->actions()) {
        if (action->objectName() == QLatin1String("goldDialogSave")) action->setEnabled(false);
      }
      // A second pass, so the save button is already off when the focus moves, wherever it stands
      // among the actions.
      for (QPushButton* action : dialog->actions()) {
        if (action->objectName() == QLatin1String("goldDialogCancel") ||
            action->objectName() == QLatin1String("goldDialogClose")) {
          action->setFocus(Qt::OtherFocusReason);
        }
      }
    } else {
      showGoldMessage(context, text, StatusTone::danger);
    }
    return;
  }
  showGoldValidationErrors(context, area, goldValidationMessagesFromException(area, error));
}

QString goldSaveOutcomeUnknownText(const QString& area) {
  return QStringLiteral("The disk failed while this ") + area +
         QStringLiteral(
             " record was being saved. It may have been saved: restart Velmorant and look for "
             "it before saving it again.");
}

// Gives the formatted balance, or no value after telling the person why it could not be read, so
// the caller can tell a failed reading from a balance of zero. Reading and formatting both run
// inside the try.
std::optional<QString> goldPickedBalanceText(QWidget* context,
                                             const std::function<double()>& read) {
  try {
    return goldMoneyText(read());
  } catch (const std::exception& error) {
    showGoldMessage(
        context,
        QStringLiteral("The balance of this party could not be read: ") + safeErrorMessage(error),
        StatusTone::danger);
  }
  return std::nullopt;
}

}  // namespace velmorant
