/*
 * Builds the widgets the set-up steps are put together from: labels, fields with text under them,
 * and three classes that paint themselves. The builder functions set a widget up and return it for
 * the caller to place; some return a box without a parent, which belongs to nobody until a layout
 * takes it. The tile and the check row put their text in child labels, take their height from
 * their layout, and paint the card or box behind it. Their setters, like that of the step line,
 * store the new state and ask for a repaint.
 */
#include "shell/onboarding_parts.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/app_style.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/ascii_pin_validator.h"
#include "features/common/settings_layout.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace velmorant {
namespace onboarding {

QLabel* redLine(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("onboardingError"));
  // A refusal may quote what was typed or read: never drawn as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(AppTypography::font(TypeRole::bodyMedium));
  QPalette red = label->palette();
  red.setColor(QPalette::WindowText, argb(AppColors::dangerRed));
  label->setPalette(red);
  // Setting a text does not bring the label up; whoever fills it must also show it.
  label->hide();
  return label;
}

// The error of a step: the line that names its step and field, small and
// bold, over the red text.
QWidget* errorView(QWidget* parent) {
  // Only the outer view is returned. The labels in it carry the object names onboardingErrorPlace
  // and, from redLine, onboardingError, by which they can be found.
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("onboardingStepError"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* place = new QLabel(view);
  place->setObjectName(QStringLiteral("onboardingErrorPlace"));
  place->setTextFormat(Qt::PlainText);
  place->setWordWrap(true);
  place->setFont(AppTypography::style(TypeRole::labelMedium).withWeight(800).font());
  QPalette red = place->palette();
  red.setColor(QPalette::WindowText, argb(AppColors::dangerRed));
  place->setPalette(red);
  column->addWidget(place);
  QLabel* text = redLine(view);
  // redLine hides its label, and a child hidden on its own stays hidden when its parent is shown.
  // Here the view as a whole is hidden instead, so the label's own hiding is undone.
  text->show();
  column->addWidget(text);
  view->hide();
  return view;
}

// A field a person types one line into: Enter moves on from it.
bool takesEnterAsNext(const QWidget* field) {
  // The two multi-line editors need Enter for their own line breaks. Anything else gives true, a
  // null pointer too, since qobject_cast of null is null.
  return qobject_cast<const QPlainTextEdit*>(field) == nullptr &&
         qobject_cast<const QTextEdit*>(field) == nullptr;
}

ElidedLabel* note(const QString& text, QWidget* parent) {
  auto* label = new ElidedLabel(
      text, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), parent);
  // With 0 the note wraps over as many lines as it needs and is not cut.
  label->setMaxLines(0);
  return label;
}

AppTextField* onboardingField(const QString& label, QWidget* parent) {
  auto* input = new AppTextField(parent);
  input->setLabel(label);
  return input;
}

// A field with its note under it, 4 apart.
QWidget* withNote(QWidget* input, ElidedLabel* below) {
  // Adding the input and the label to the column makes them children of this box, so from then on
  // they are deleted with it.
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(input);
  column->addWidget(below);
  return box;
}

// A PIN field: hidden characters, four at most, digits expected, with its
// character count under it on the right (and its note, if any, on the left).
QWidget* pinBox(AppTextField* input, const QString& noteText) {
  input->setEchoMode(QLineEdit::Password);
  input->setMaxLength(4);
  input->setValidator(new AsciiPinValidator(4, input));
  // These hints only steer an on-screen keyboard or input method. What limits typing is the
  // maximum length and the validator above.
  input->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  auto* counter =
      new ElidedLabel(QStringLiteral("0/4"),
                      AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText));
  counter->setObjectName(QStringLiteral("pinCounter"));
  counter->setAlignment(Qt::AlignRight);
  // textChanged also fires when code sets or clears the text, so the count follows that as well:
  // "123" gives "3/4". With the counter as context, the connection ends when the counter is
  // destroyed, and the captured pointer is not used after that.
  QObject::connect(input, &QLineEdit::textChanged, counter, [counter](const QString& text) {
    counter->setText(QString::number(text.size()) + QStringLiteral("/4"));
  });
  // Without a note the counter takes the note's place directly under the field.
  if (noteText.isEmpty()) return withNote(input, counter);
  auto* under = new QWidget;
  auto* row = new QHBoxLayout(under);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // The stretch gives the note all the spare width, which keeps the counter at the right edge; its
  // top alignment holds it at the note's first line when the note wraps.
  row->addWidget(note(noteText, under), 1);
  row->addWidget(counter, 0, Qt::AlignTop);
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(input);
  column->addWidget(under);
  return box;
}

// The folder button at the end of a field that takes a setup file.
QToolButton* setupFileFolderButton(const QString& name) {
  // The button comes without a parent and with no click handler; the caller places and connects
  // it. Its texts speak of a setup file, so the restore step puts its own tooltip and accessible
  // name over them.
  auto* button = new QToolButton;
  button->setObjectName(name);
  button->setToolTip(QStringLiteral("Choose setup file (Ctrl+O)"));
  button->setAccessibleName(QStringLiteral("Choose setup file"));
  button->setIcon(AppIcons::icon(QStringLiteral("folder"), argb(AppColorScheme::primary)));
  button->setIconSize(QSize(22, 22));
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(36, 36);
  return button;
}

// A line of small text above a group of fields.
ElidedLabel* lead(const QString& text, QWidget* parent) {
  auto* label = new ElidedLabel(text, AppTypography::style(TypeRole::bodySmall), parent);
  label->setMaxLines(0);
  return label;
}

// The paste field's look, red-edged while an error is about it.
QString pasteFieldStyle(bool error) {
  QString style = multiLineFieldStyle();
  if (error) {
    // The mask drops an alpha byte, and padding to six hex digits keeps leading zeros: 0xFF0A1B2C
    // becomes "#0a1b2c", where unpadded it would have only five digits.
    const QString red =
        QStringLiteral("#%1").arg(AppColors::dangerRed & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
    // Appended after the common style, because of two equally specific style sheet rules the later
    // one wins. The one arg call fills both places marked %1.
    style += QStringLiteral(
                 "QPlainTextEdit { border: 1px solid %1; }\n"
                 "QPlainTextEdit:focus { border: 2px solid %1; padding: 5px 7px; }\n")
                 .arg(red);
  }
  return style;
}

QVBoxLayout* stepColumn(QWidget* box, int spacing) {
  // The box must not have a layout yet, as Qt does not replace an existing one. The box owns the
  // column.
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

// A PIN with its note and its confirmation under it, 8 apart.
QWidget* pinPair(AppTextField* pin, AppTextField* confirmation, const QString& pinNote) {
  auto* pins = new QWidget;
  QVBoxLayout* pinColumn = stepColumn(pins, 8);
  pinColumn->addWidget(pinBox(pin, pinNote));
  // No note is passed, so the confirmation has just its counter under it.
  pinColumn->addWidget(pinBox(confirmation));
  return pins;
}

// A refusal of the join's code box, with where a file goes when the text
// given was no setup code at all.
QString joinLinkRefusalText(const QString& text) {
  // The refusal is recognised by this exact sentence anywhere in the text. If its wording changes
  // where it is produced, it must change here too, or the hint is no longer added. Other refusals
  // come back as they are.
  if (!text.contains(QStringLiteral("Setup code is not valid."))) return text;
  return text + QLatin1Char(' ') + kJoinLinkFileHint;
}

StepIndicator::StepIndicator(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("onboardingStepIndicator"));
  // Also gives the widget its fixed size, which is set nowhere but in setSteps.
  setSteps(3, 0);
}

void StepIndicator::setSteps(int count, int step) {
  // At least one circle is kept, so the width below cannot become negative. The step is taken as
  // given: one at or past the count paints every circle as done, a negative one paints none as
  // reached.
  m_count = std::max(count, 1);
  m_step = step;
  // Three steps are 3 * 30 + 2 * 42 = 174 wide and 30 high; a single step is 30 wide and has no
  // line.
  setFixedSize(m_count * 2 * kRadius + (m_count - 1) * kLine, 2 * kRadius);
  update();
}

void StepIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int centerY = kRadius;
  for (int i = 0; i + 1 < m_count; ++i) {
    // Each line starts at the right edge of its circle. The first runs from 30 to 72, where the
    // second circle, centred at 87, begins.
    const int x = (i + 1) * 2 * kRadius + i * kLine;
    painter.fillRect(QRectF(x, centerY - 1, kLine, 2), argb(AppColors::line));
  }
  for (int i = 0; i < m_count; ++i) {
    const QPointF center(kRadius + i * (2 * kRadius + kLine), centerY);
    painter.setPen(Qt::NoPen);
    // At step 1 of three, the first circle is filled and gets the check mark, the second is only
    // filled, and the third keeps the line's colour.
    painter.setBrush(argb(i <= m_step ? AppColorScheme::primary : AppColors::line));
    painter.drawEllipse(center, kRadius, kRadius);
    if (i < m_step) {
      AppIcons::paint(painter, QRectF(center.x() - 7.5, center.y() - 7.5, 15, 15),
                      QStringLiteral("check"), argb(AppColors::white));
    }
  }
}

}  // namespace onboarding

// ---- The flow tile --------------------------------------------------------------

OnboardingFlowTile::OnboardingFlowTile(const QString& title, const QString& subtitle,
                                       const QString& icon, QWidget* parent)
    : QAbstractButton(parent), m_subtitle(subtitle) {
  setCursor(Qt::PointingHandCursor);
  // This text is not painted by paintEvent; the title label below shows it.
  setText(title);
  // As tall as its lines wrapped at the width it has: a button's fixed
  // height would hold it to one line of the subtitle and cut the rest.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(15, 15, 15, 15);  // 14 inside the 1 px border
  row->setSpacing(12);
  auto* iconLabel = new QLabel(this);
  iconLabel->setPixmap(AppIcons::pixmap(icon, 24, argb(AppColorScheme::primary)));
  row->addWidget(iconLabel, 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(4);
  m_title =
      new ElidedLabel(title, AppTypography::style(TypeRole::titleMedium).withWeight(800), this);
  m_title->setMaxLines(2);
  m_second = new ElidedLabel(subtitle, AppTypography::style(TypeRole::bodySmall), this);
  m_second->setObjectName(QStringLiteral("flowTileSecondLine"));
  m_second->setMaxLines(0);
  text->addWidget(m_title);
  text->addWidget(m_second);
  // The stretch gives the texts the spare width and pushes the chevron to the right edge.
  row->addLayout(text, 1);
  auto* chevron = new QLabel(this);
  chevron->setPixmap(
      AppIcons::pixmap(QStringLiteral("chevron_right"), 22, argb(AppColors::mutedText)));
  row->addWidget(chevron, 0, Qt::AlignTop);
  // The tile starts open. This must come after m_second is created, since setReason writes its
  // text and colour.
  setReason(std::nullopt);
}

// Whether a reason is present decides the state, not what it says: an empty string still closes
// the tile and leaves its second line blank. Disabling the button is what keeps clicks away.
void OnboardingFlowTile::setReason(const std::optional<QString>& reason) {
  const bool open = !reason.has_value();
  setEnabled(open);
  m_second->setText(reason.value_or(m_subtitle));
  m_second->setColor(open ? AppColors::mutedText : AppColors::dangerRed);
  if (open) {
    // The widget owns its effect, and setting another or none deletes the one before. Switching
    // back and forth therefore leaves no old effects behind.
    setGraphicsEffect(nullptr);
  } else {
    auto* dim = new QGraphicsOpacityEffect(this);
    dim->setOpacity(0.55);
    setGraphicsEffect(dim);
  }
  // A reason can wrap over more or fewer lines than the subtitle, so the layout around the tile
  // has to ask for its height again.
  updateGeometry();
}

QString OnboardingFlowTile::secondLine() const { return m_second->text(); }

QSize OnboardingFlowTile::sizeHint() const { return layout()->sizeHint(); }

QSize OnboardingFlowTile::minimumSizeHint() const { return layout()->minimumSize(); }

int OnboardingFlowTile::heightForWidth(int width) const { return layout()->heightForWidth(width); }

void OnboardingFlowTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in on each side puts a 1 px border on whole pixels: a tile 300 wide gets a box
  // from 0.5 to 299.5.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  paintRoundedBox(painter, box, 14, argb(AppColors::white),
                  argb(hasFocus() || underMouse() ? AppColorScheme::primary : AppColors::line),
                  1.0);
  // The ring lies 1.5 further in, so its radius is 14 - 1.5 = 12.5, which keeps its corners
  // concentric with the border's.
  if (hasFocus()) {
    // The keyboard's ring: a second, inner green line.
    paintRoundedBox(painter, box.adjusted(1.5, 1.5, -1.5, -1.5), 12.5, Qt::transparent,
                    argb(AppColorScheme::primary), 2.0);
  }
}

void OnboardingFlowTile::keyPressEvent(QKeyEvent* event) {
  // Enter is handled here, while Space is left to the base class. Repeats from a held key do not
  // click again, so one long press chooses once.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    if (isEnabled()) click();
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

// ---- The check row ----------------------------------------------------------------

namespace {
constexpr int kCheckBox = 18;
constexpr int kOnboardingCheckGap = 10;
constexpr int kCheckInset = 2;  // room for the focus ring
}  // namespace

OnboardingCheckRow::OnboardingCheckRow(const QString& text, QWidget* parent)
    : QAbstractButton(parent) {
  setCheckable(true);
  setText(text);
  setAccessibleName(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // As tall as its wrapped sentence at the width it is given.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  auto* row = new QHBoxLayout(this);
  // The left margin keeps the text clear of the painted box: 2 + 18 + 10 = 30.
  row->setContentsMargins(kCheckInset + kCheckBox + kOnboardingCheckGap, kCheckInset, 0,
                          kCheckInset);
  row->setSpacing(0);
  m_text = new ElidedLabel(text, AppTypography::style(TypeRole::bodyMedium), this);
  m_text->setMaxLines(0);
  // Lets a click on the sentence pass through the label to the button, which then toggles.
  m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(m_text, 1);
  connect(this, &QAbstractButton::toggled, this, [this] { update(); });
}

void OnboardingCheckRow::setError(bool error) {
  if (m_error == error) return;
  m_error = error;
  update();
}

QSize OnboardingCheckRow::sizeHint() const {
  QSize size = layout()->sizeHint();
  // The painted box is no layout item, so its height is secured here: at least 18 + 2 * 2 = 22.
  // minimumSizeHint and heightForWidth keep the same floor, and the three should change together.
  size.setHeight(std::max(size.height(), kCheckBox + 2 * kCheckInset));
  return size;
}

QSize OnboardingCheckRow::minimumSizeHint() const {
  QSize size = layout()->minimumSize();
  size.setHeight(std::max(size.height(), kCheckBox + 2 * kCheckInset));
  return size;
}

int OnboardingCheckRow::heightForWidth(int width) const {
  return std::max(layout()->heightForWidth(width), kCheckBox + 2 * kCheckInset);
}

void OnboardingCheckRow::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  // The layouts above hold the row's wrapped height as its least, so the
  // fields over it keep theirs when the sentence takes another line.
  const int needed = heightForWidth(width());
  // A new minimum height makes the parent lay out again and may bring another resize. The needed
  // height depends on the width alone, so the comparison ends that round once the width holds
  // still.
  if (minimumHeight() != needed) setMinimumHeight(needed);
}

bool OnboardingCheckRow::hitButton(const QPoint& position) const {
  return rect().contains(position);
}

void OnboardingCheckRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The box stands beside the text's first line.
  const double lineHeight = AppTypography::style(TypeRole::bodyMedium).lineStep();
  // With a line step of 20 the box starts at 2 + 1 = 3, centred on the line. A line lower than the
  // box would give a negative offset, so it stays at 2.
  const double top = kCheckInset + std::max(0.0, (lineHeight - kCheckBox) / 2.0);
  const QRectF box(kCheckInset + 0.5, top + 0.5, kCheckBox - 1, kCheckBox - 1);
  // An error wins over the ticked and focused colours of the edge. The fill still follows the
  // tick, so a ticked box in error is green with a red edge.
  const QRgb edge =
      m_error ? AppColors::dangerRed
              : (isChecked() || hasFocus() ? AppColorScheme::primary : AppColors::outline);
  const QRgb fill = isChecked() ? AppColorScheme::primary : AppColors::white;
  paintRoundedBox(painter, box, 4, argb(fill), argb(edge), m_error ? 2.0 : 1.5);
  if (isChecked()) {
    AppIcons::paint(painter, box.adjusted(2, 2, -2, -2), QStringLiteral("check"),
                    argb(AppColors::white));
  }
  if (hasFocus()) {
    // Two pixels outside the box, the ring's left side lies at 2.5 - 2 = 0.5, still within the
    // row.
    paintRoundedBox(painter, box.adjusted(-2, -2, 2, 2), 6, Qt::transparent,
                    argb(AppColorScheme::primary), 1.5);
  }
}

}  // namespace velmorant
