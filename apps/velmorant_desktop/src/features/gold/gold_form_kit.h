#pragma once

// The gold form kit: what every gold dialog of the gold page (buying,
// selling, parties, payments and debits, expenses, categories, capital,
// history details, reports, the price reference) is built from. The rules
// are pure functions (number reading, the field checks with their fixed
// messages, the text helpers, the choice lists, the dialog sizes), so they
// are tested as tables; the widgets beside them only apply the rules.
//
// A dialog of the page, in short:
//
//   auto* dialog = new GoldDialog(QStringLiteral("gold_expense_category_compact_dialog"),
//                                 QStringLiteral("Add expense category"),
//                                 QStringLiteral("category"));
//   auto* name = new GoldTextField(QStringLiteral("Category name *"), 50);
//   dialog->setBody(new GoldDialogContent(560, GoldDialogBody::form,
//                                         goldFormColumn({intro, new GoldFormGrid({name})})));
//   dialog->addCancelButton();
//   QPushButton* save = dialog->addSaveButton(QStringLiteral("Save expense category"));
//   QObject::connect(save, &QPushButton::clicked, dialog, [=] {
//     QStringList messages;
//     addGoldRequiredValidation(messages, name->text(), QStringLiteral("Category name"));
//     if (showGoldValidationErrors(dialog, QStringLiteral("expense category"), messages)) return;
//     try {
//       controller.upsertGoldExpenseCategory(name->text(), ...);
//       dialog->accept();
//       showGoldMessage(page, controller.statusMessage());
//     } catch (const std::exception& error) {
//       showGoldSaveFailure(dialog, QStringLiteral("expense category"), error);
//     }
//   });
//   page.hostDialog(dialog);  // VelmorantNavigationPage: open(), no loop of its own
//
// The dialog owns its fields: they go with it when it closes (it deletes
// itself on close), so nothing typed outlives the dialog.

#include "design_system/foundation/status_palette.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/app_text_field.h"

#include "gold_domain/party/gold_legacy_balance_type.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace velmorant {

class AppCompactDialogContent;
class AppDialogFrame;
class ElidedLabel;
class GoldDialogMessageBand;
class OutlinedDropDown;

// ---- Numbers ------------------------------------------------------------------

// The number an amount field holds: the text trimmed and every comma
// removed (not only thousands separators: "1,2,3" reads 123 and "1,5"
// reads 15), then a decimal number of ASCII digits with an optional sign,
// decimal point and exponent. None for a blank text and for anything else:
// letters, other digits ("١٢"), "NaN", "Infinity" and a number too large
// for a double ("1e999").
std::optional<double> goldNumberValue(const QString& text);
// "<label> must be a valid number. Use digits with an optional decimal
// point; commas are accepted."
QString goldNumberMessage(const QString& label);

// An amount field read for saving: none for a blank text; a text that is
// not a number fails with a FormatError carrying goldNumberMessage.
std::optional<double> parseGoldMoney(const QString& text, const QString& label);
// The same, but a blank text fails too: "<label> is required."
double parseRequiredGoldMoney(const QString& text, const QString& label);

// A business year: a whole number (optional sign, ASCII digits) from 1900
// to 2200; none otherwise.
std::optional<int> goldYearValue(const QString& text);

// ---- Field checks ------------------------------------------------------------------
// Each adds at most one message to the form's list; the text is trimmed
// before any test.

// "<label> is required before this Velmorant record can be saved."
void addGoldRequiredValidation(QStringList& messages, const QString& text, const QString& label);
// Blank and required: "<label> is required and must be a valid number."; not
// a number: goldNumberMessage; below 0 where negatives are refused: "<label>
// cannot be negative for this Velmorant record." (minus zero passes).
void addGoldNumberValidation(QStringList& messages, const QString& text, const QString& label,
                             bool allowNegative = true, bool required = false);
// "Business year is required ..." / "Business year must be a four-digit year
// such as 2026."
void addGoldYearValidation(QStringList& messages, const QString& text);
// The shape YYYY-MM only (a month 13 passes).
void addGoldMonthLikeValidation(QStringList& messages, const QString& text);
// The shape YYYY-MM-DD only (a 31st of February passes).
void addGoldDateLikeValidation(QStringList& messages, const QString& text, const QString& label);

// "Fix Velmorant <area> validation before saving: " and the first two
// messages joined by a space, then " +N more issue(s)." when there are more.
QString formatGoldValidationMessage(const QString& area, const QStringList& messages);
// The position in `labels` of the field a check's message is about. The
// messages begin with the label the check was given, which is the field's
// label without its " *" mark ("Opening balance must be a valid number."),
// or its last words ("Name is required ..." for "Customer name *"). The
// longest whole label that begins the message wins, then the longest last
// words; letter case is ignored. -1 when the message names no field (a
// refusal of the controller).
int goldMessageFieldIndex(const QString& message, const QStringList& labels);
// What a failed save shows, as one message: the failure's plain text
// (errorPlainText: an argument error's field, rule and refused value,
// "legacyPartyCode: must not be blank: \"\"", any other without its
// kind), trimmed; when nothing is left, "The Velmorant <area> save could
// not complete. Review the required fields and try again."
QStringList goldValidationMessagesFromException(const QString& area, const std::exception& error);

// ---- Text helpers ------------------------------------------------------------------

// "2026-05" for May 2026.
QString goldMonthText(const QDate& date);
// An amount for an amount field: empty for none, a whole number without
// decimals (150.0 gives "150"), any other number in its shortest plain
// decimal form that reads back the same (0.1 gives "0.1").
QString goldMoneyText(std::optional<double> value);
// Each text trimmed, every run of white space inside it made one space, all
// joined with "||": what a preview is compared by at save time.
QString goldPreviewSignature(const QStringList& texts);
// The number of an amount display text, commas removed and trimmed; 0 when
// it is not a number.
double goldParseAmountDisplay(const QString& text);
// "—" for none, else two decimals without grouping (12.5 gives "12.50").
QString goldNullableAmount(std::optional<double> value);
// The trimmed text, or "—" when it is missing or blank.
QString goldNullableText(const std::optional<QString>& text);
// The parts trimmed, the blank ones dropped, the rest joined with " / ".
QString joinNonEmpty(const std::vector<std::optional<QString>>& parts);
// The text trimmed, or none when that leaves it empty.
std::optional<QString> trimmedOrNone(const QString& text);

// ---- Choice lists ------------------------------------------------------------------

// The options of a drop-down bound to a text, and the one it shows (which
// the bound text takes); `shown` is -1 only when there are no options.
struct GoldChoiceOptions {
  QStringList options;
  int shown = -1;

  QString shownText() const { return shown >= 0 ? options.at(shown) : QString(); }
  friend bool operator==(const GoldChoiceOptions&, const GoldChoiceOptions&) = default;
};
// Months, years, recorders: the sources trimmed, blanks dropped, once each
// ignoring case (the first spelling wins), then the current text by the
// same rule; shown is the first option equal to the current text ignoring
// case, else the first. No options at all: the form shows a plain field.
GoldChoiceOptions goldSourceBackedOptions(const QStringList& sources, const QString& current);
// Payment methods: trimmed and upper-cased, blanks and repeats dropped,
// then the current text the same way; "CASH" alone when nothing is left.
GoldChoiceOptions goldPaymentModeOptions(const QStringList& modes, const QString& current);
// "Unknown / blank", "Standard balance direction", "Alternate balance
// direction": the balance drop-down's labels, in its order.
QString goldBalanceTypeLabel(GoldLegacyBalanceType type);
inline constexpr GoldLegacyBalanceType kGoldBalanceChoiceOrder[] = {
    GoldLegacyBalanceType::unknown, GoldLegacyBalanceType::legacyFalse,
    GoldLegacyBalanceType::legacyTrue};

// ---- Sizes --------------------------------------------------------------------------

// The two dialog bodies: a body around a child that scrolls, and the form
// body around a column of form rows.
enum class GoldDialogBody { content, form };
// Width: the window's less 96, at least 320 and at most `maxWidth`;
// greatest height: the window's less 220, kept in 320..680 (the form body
// 340..680). Shorter content takes less. The 220 leave room for the
// dialog's own header, divider, padding and buttons (about 200); the
// dialog bounds its body further where its message or a short window needs
// it (GoldDialog), so the whole dialog always stands inside the window.
inline constexpr int kGoldDialogHorizontalReserve = 96;
inline constexpr int kGoldDialogVerticalReserve = 220;
// The room a dialog keeps from the top and bottom edges of the window it
// opens over, and the least height its body is ever given.
inline constexpr int kGoldDialogWindowMargin = 8;
inline constexpr int kGoldDialogLeastBodyHeight = 120;
QSize goldDialogBodyBounds(const QSize& window, int maxWidth, GoldDialogBody body);
// The form grid: two columns from 700 wide, else one; each control
// (width - (columns - 1) x 12) / columns wide.
inline constexpr int kGoldFormGridBreakpoint = 700;
inline constexpr int kGoldFormGridGap = 12;
int goldFormGridColumns(int width);
int goldFormGridControlWidth(int width);

// ---- Fields ------------------------------------------------------------------------

// The outlined single-line field of the gold forms, labelled with its
// label. With a maximum length, typing and pasting stop at it (a paste is
// cut to fit) and no counter shows; a text the program sets stays whole,
// even when longer (a stored 20-character party code in a 12-character
// field), and only shrinks by editing. Enter moves the focus to the next
// field instead of pressing a dialog button.
class GoldTextField : public AppTextField {
  Q_OBJECT

 public:
  enum class Kind { text, number };

  explicit GoldTextField(const QString& label, std::optional<int> maxLength = std::nullopt,
                         Kind kind = Kind::text, QWidget* parent = nullptr);

  std::optional<int> typedLengthLimit() const { return m_limit; }
  // An edit by the person (a key, an input method, a drop or the context
  // menu) is under way.
  bool isUserEditing() const { return m_userEditing; }
  // Says, beside the field, that it takes no more characters: an edit
  // stopped or cut at the limit is never refused in silence.
  void tellLengthLimitReached();
  // That sentence ("Customer name takes at most 50 characters.").
  QString lengthLimitText() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  std::optional<int> m_limit;
  bool m_userEditing = false;
};

// A drop-down over known values bound to a text (business months and
// years, "Recorded by *"): its options and shown value follow
// goldSourceBackedOptions, with the helper text under it; without any
// option it is a plain GoldTextField.
class GoldSourceBackedDropdown : public QWidget {
  Q_OBJECT

 public:
  GoldSourceBackedDropdown(const QString& label, const QString& helperText,
                           const QStringList& sources, const QString& current,
                           QWidget* parent = nullptr);

  // The value the form holds: the chosen option, or the field's text.
  QString text() const;
  // The drop-down, or null when it fell back to a field.
  OutlinedDropDown* dropDown() const { return m_dropDown; }
  GoldTextField* field() const { return m_field; }
  QWidget* input() const;

 Q_SIGNALS:
  void textChanged(const QString& text);

 private:
  OutlinedDropDown* m_dropDown = nullptr;
  GoldTextField* m_field = nullptr;
};

// The payment method drop-down ("Payment method", helper "Loaded from
// settings and saved shop activity") over goldPaymentModeOptions.
class GoldPaymentModeDropdown : public QWidget {
  Q_OBJECT

 public:
  GoldPaymentModeDropdown(const QStringList& modes, const QString& current,
                          QWidget* parent = nullptr);

  QString text() const;
  OutlinedDropDown* dropDown() const { return m_dropDown; }

 Q_SIGNALS:
  void textChanged(const QString& text);

 private:
  OutlinedDropDown* m_dropDown;
};

// "Balance direction": unknown, standard, alternate.
class GoldBalanceDropdown : public QWidget {
  Q_OBJECT

 public:
  explicit GoldBalanceDropdown(GoldLegacyBalanceType value, QWidget* parent = nullptr);

  GoldLegacyBalanceType value() const;
  OutlinedDropDown* dropDown() const { return m_dropDown; }

 Q_SIGNALS:
  void valueChanged(GoldLegacyBalanceType value);

 private:
  OutlinedDropDown* m_dropDown;
};

// ---- Layout parts ------------------------------------------------------------------

// One badge of an intro band.
struct GoldDialogStatusItem {
  QString label;
  QString icon;  // empty: none
  StatusTone tone = StatusTone::neutral;
};

// A badge with `label` only, in the neutral tone.
GoldDialogStatusItem neutralItem(const QString& label);

// The tinted band at the top of a dialog: an icon tile, the title in bold
// over the message, and the status items as a wrapping row of badges.
class GoldDialogIntroBand : public QWidget {
  Q_OBJECT

 public:
  GoldDialogIntroBand(const QString& title, const QString& message, const QString& icon,
                      const QList<GoldDialogStatusItem>& items = {}, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The form grid: the controls in list order, left to right then row by
// row, in two columns from 700 wide (one below), 12 apart both ways.
class GoldFormGrid : public QWidget {
  Q_OBJECT

 public:
  explicit GoldFormGrid(const QList<QWidget*>& controls, QWidget* parent = nullptr);

  int columns() const { return m_columns; }
  const QList<QWidget*>& controls() const { return m_controls; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int arrange(int width, bool apply);

  QList<QWidget*> m_controls;
  int m_columns = 1;
};

// A column of form rows, 16 apart, for a dialog body.
QWidget* goldFormColumn(const QList<QWidget*>& rows, QWidget* parent = nullptr);

// A dialog body whose height its GoldDialog bounds: the room the window
// leaves beside the dialog's title, message and buttons. The body keeps
// within it and scrolls beyond.
class GoldBoundedBody : public QWidget {
 public:
  using QWidget::QWidget;
  // 0: no bound beyond the body's own.
  virtual void setHeightLimit(int limit) = 0;
};

// A dialog body whose size follows the window the dialog opens over
// (goldDialogBodyBounds), scrolling vertically beyond its greatest height.
class GoldDialogContent : public GoldBoundedBody {
  Q_OBJECT

 public:
  GoldDialogContent(int maxWidth, GoldDialogBody body, QWidget* child, QWidget* parent = nullptr);

  int maxWidth() const { return m_maxWidth; }
  AppCompactDialogContent* content() const { return m_content; }
  void setHeightLimit(int limit) override;

 private:
  int m_maxWidth;
  AppCompactDialogContent* m_content;
};

// A gold dialog: window-modal, a click outside does nothing, Escape is
// "Cancel"; Enter moves from field to field and from the last one presses
// the save button (DialogEnterKeys). The card holds an icon, the title, the body, the message of a
// refused save (hidden until there is one) and the actions at the bottom
// right. Its object name is the identity key of the dialog
// ("gold_price_reference_compact_dialog"). Made to be hosted by the gold
// page (VelmorantNavigationPage::hostDialog): it deletes itself when it
// closes.
//
// The whole dialog stands inside the window it opens over (the program's
// window, also for a dialog opened over another dialog): whenever that
// window is resized or the dialog's content changes, the body is bounded
// to the room left beside the title, the message and the actions
// (GoldBoundedBody) and scrolls beyond it, and the dialog is placed over
// the middle of the window.
class GoldDialog : public QDialog {
  Q_OBJECT

 public:
  GoldDialog(const QString& identityKey, const QString& title, const QString& icon,
             QWidget* parent = nullptr);

  void setBody(QWidget* body);
  QWidget* body() const { return m_body; }
  AppDialogFrame* frame() const { return m_frame; }

  // The message of a refused save, shown in the dialog between the body and
  // the actions, where the person who pressed the button is looking (the
  // window's message bar would lie behind the dialog). It stays until the
  // next one replaces it or it is cleared.
  void showMessage(const QString& message, StatusTone tone);
  // A refusal made of `messages` (formatGoldValidationMessage with `area`),
  // in the warning tone. Once the person edits a field that messages name
  // (goldMessageFieldIndex) those messages leave it and it shows the rest,
  // or it is cleared when none is left.
  void showRefusal(const QString& area, const QStringList& messages);
  // Hides the message: what it said has been put right (a check that
  // succeeded).
  void clearMessage();
  QString messageText() const;
  StatusTone messageTone() const { return m_messageTone; }
  QWidget* messageBand() const;
  // Gives the keyboard to the first field that one of `messages` names
  // (goldMessageFieldIndex, in the order of the messages), its text
  // selected, and scrolls the body to it. False when none is named.
  bool focusFieldNamedBy(const QStringList& messages);
  // The labelled inputs of the dialog (text fields and drop-downs), in the
  // order they stand in.
  QList<QWidget*> labelledInputs() const;

  // The window the dialog stands in, and the greatest height the body was
  // last given (0 before the dialog is shown).
  QWidget* referenceWindow() const;
  int bodyHeightLimit() const { return m_bodyLimit; }

  // The actions, left to right in the order added.
  QPushButton* addCancelButton();
  QPushButton* addCloseButton();
  // A filled button with the save icon.
  QPushButton* addSaveButton(const QString& label, const QString& icon = QStringLiteral("save"));
  QPushButton* addActionButton(const QString& label, ButtonVariant variant,
                               const QString& icon = {});
  QList<QPushButton*> actions() const { return m_actions; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void watchReference();
  // Bounds the body to the room the window leaves, sizes the dialog to
  // what it then needs and places it over the middle of the window.
  // `sizesCurrent`: the layouts inside have been laid out since their last
  // change.
  void fitToWindow(bool sizesCurrent);
  // Scrolls every scroll area around `widget` to show it.
  void revealInScrollAreas(QWidget* widget);
  // Drops the sizes the layouts between the body and the dialog measured
  // before the body's last change.
  void forgetMeasuredSizes();
  int wantedWidth() const;
  int wantedHeight(int width) const;
  // The edits of the person in `input` put right what a refusal says about
  // it.
  void watchEdits(QWidget* input);
  void onInputEdited(QWidget* input);

  AppDialogFrame* m_frame = nullptr;
  QVBoxLayout* m_column = nullptr;
  QHBoxLayout* m_actionRow = nullptr;
  QWidget* m_body = nullptr;
  GoldDialogMessageBand* m_messageBand = nullptr;
  StatusTone m_messageTone = StatusTone::neutral;
  // The refusal on show: its area, and each message with the field it
  // names (none for a message about no field).
  struct RefusalLine {
    QString message;
    QPointer<QWidget> field;
  };
  QString m_refusalArea;
  QList<RefusalLine> m_refusal;
  // The field to keep in view once the body has its new height.
  QPointer<QWidget> m_reveal;
  QList<QPushButton*> m_actions;
  QPointer<QWidget> m_reference;
  int m_bodyLimit = 0;
  bool m_fitting = false;
};

// ---- Messages ----------------------------------------------------------------------

// In the message bar of the window, for the bar's own duration: replaces the
// message on screen with `message`; nothing when `context` is gone or no
// longer shown.
void showGoldMessage(QWidget* context, const QString& message,
                     StatusTone tone = StatusTone::neutral);
// False and nothing shown for no messages; otherwise the formatted message.
// From within a gold dialog it shows in the dialog (GoldDialog::showMessage)
// with the keyboard on the first field the messages name; elsewhere in the
// window's message bar.
bool showGoldValidationErrors(QWidget* context, const QString& area, const QStringList& messages);
// A failed save, in the form of a validation message; a save whose commit
// the disk failed is no field's fault and may stand: its dialog says so, in
// the danger tone (goldSaveOutcomeUnknownText), asks for no retry and
// turns its save button off.
void showGoldSaveFailure(QWidget* context, const QString& area, const std::exception& error);
// "The disk failed while this <area> record was being saved. It may have
// been saved: restart Velmorant and look for it before saving it again."
QString goldSaveOutcomeUnknownText(const QString& area);
// The gold dialog `context` belongs to, or null.
GoldDialog* goldDialogOf(QWidget* context);

// The text a picked party puts into its dialog's opening balance: the
// party's current balance (`read`, from the controller) as goldMoneyText
// writes it. When the read fails, the failure is shown over `context` and
// none is given, so that the pick changes nothing.
std::optional<QString> goldPickedBalanceText(QWidget* context, const std::function<double()>& read);

}  // namespace velmorant
