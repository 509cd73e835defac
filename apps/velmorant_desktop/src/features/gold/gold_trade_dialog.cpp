// The shared part of the Buy Gold and Sell Gold dialogs (gold_trade_dialog.h).

#include "features/gold/gold_trade_dialog.h"

#include "common/safe_error_message.h"
#include "core_domain/errors.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/status_palette.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/dialog_enter_keys.h"
#include "features/common/outlined_drop_down.h"
#include "features/gold/gold_record_list.h"
#include "features/gold/velmorant_navigation_page.h"
#include "gold_domain/calculation/gold_calculation_result.h"
#include "gold_domain/calculation/gold_legacy_precision_contract.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QPushButton>
#include <QScrollArea>

namespace velmorant {
namespace {

// Runs the amount check and the save of a trade dialog and draws the two panels that report them.
// A check goes through press() to runCheckPress(), which replaces the four m_preview members at
// once and has redraw() build both panels from them. A save goes through press() to
// runSavePress(), which reaches saveThroughController() only with no form messages, a matching
// signature and no figure problem. The derived dialog supplies the fields through the virtual
// methods and must call buildBody() before any press or redraw, since m_panels is null until then.
constexpr int kPreviewLabelWidth = 120;
// The rows of pure gold and of the amount among the nine.
constexpr int kPureGoldRow = 3;
// Both are zero-based places in m_words.rowLabels and in the values list of buildPreviewPanel(),
// where 3 is pureGoldText() and 5 is amountText(). Reordering either list without these would
// colour the wrong rows and give figureProblem() the wrong label.
constexpr int kAmountRow = 5;

ElidedLabel* wrappedText(const QString& text, QRgb color, QWidget* parent) {
  auto* label =
      new ElidedLabel(text, AppTypography::style(TypeRole::bodySmall).withColor(color), parent);
  label->setMaxLines(0);
  return label;
}

QWidget* badgeRow(const QList<GoldDialogStatusItem>& items, QWidget* parent) {
  QList<QWidget*> badges;
  for (const GoldDialogStatusItem& item : items) {
    badges << new StatusBadge(item.label, item.tone, item.icon);
  }
  return goldBadgeRow(badges, parent);
}

// A panel under the form: a white card around a column, 10 apart.
QVBoxLayout* panelColumn(QWidget* inner) {
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  return column;
}

// A card's height follows its wrapped text at the width it is given (a
// card of its own keeps to the height of its one-line hint).
void growsWithText(QWidget* card) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  // setSizePolicy() takes a copy, so the height-for-width flag has to be set before this call.
  card->setSizePolicy(policy);
}

}  // namespace

// Leaves preview and signature empty, so previewCurrent() is false afterwards and the save is
// refused until a later check succeeds. An empty list would leave the text ending after its colon,
// so runCheckPress() calls this only when there are messages.
GoldTradeCheckOutcome goldTradeCorrectionOutcome(const QString& title,
                                                 const QStringList& messages) {
  return {.preview = std::nullopt,
          .message = title + QStringLiteral(" preview needs correction: ") +
                     messages.join(QLatin1Char(' ')),
          .signature = std::nullopt};
}

// Covers a check that threw rather than one the form refused. As with a correction, no preview or
// signature is left, and problem keeps its default of none.
GoldTradeCheckOutcome goldTradeFailureOutcome(const QString& title, const std::exception& error) {
  return {.preview = std::nullopt,
          .message = title + QStringLiteral(" preview failed: ") + errorPlainText(error),
          .signature = std::nullopt};
}

// The tests read the numeric values while the sentence quotes the display texts. With pure gold at
// -72.1 and the amount at 500, only the first is listed and no " and " appears; with both above
// zero the list stays empty and none is returned.
std::optional<QString> goldTradeFigureProblem(const GoldCalculationResult& calculation,
                                              const QString& amountLabel) {
  // The figures as the preview's rows show them: a cut never ends on a bare
  // point ("-529", not "-529.").
  const auto shown = &GoldLegacyPrecisionContract::readableText;
  QStringList belowZero;
  // Zero is refused as well as a negative figure, although the list and the panel's badge speak of
  // "below zero".
  if (calculation.pureCaratValue() <= 0) {
    belowZero << QStringLiteral("Pure gold ") + shown(calculation.pureCaratDisplay());
  }
  if (calculation.amount() <= 0) {
    belowZero << amountLabel + u' ' + shown(calculation.amountDisplay());
  }
  if (belowZero.isEmpty()) return std::nullopt;
  return belowZero.join(QStringLiteral(" and ")) +
         QStringLiteral(
             " must be above zero. The water deduction reading is too high for this weight: "
             "check it and the weight, then check the amount again.");
}

QWidget* goldTopAligned(QWidget* control) {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The layout makes the control a child of the holder, so deleting the holder deletes both. Until
  // the holder is placed in a layout it has no parent of its own.
  column->addWidget(control);
  // The stretch takes the spare height: in a cell 70 high, a control 40 high leaves 30 to it.
  column->addStretch(1);
  return holder;
}

void hostGoldTradeDialog(VelmorantNavigationPage& page,
                         const std::function<GoldTradeDialog*()>& make) {
  GoldTradeDialog* dialog = nullptr;
  try {
    // Only the making is guarded, because the derived constructor does the opening reads. An
    // exception from hostDialog() below would go on to the caller.
    dialog = make();
  } catch (const std::exception& error) {
    showGoldMessage(&page, safeErrorMessage(error), StatusTone::danger);
    return;
  }
  page.hostDialog(dialog);
}

QString goldTradeStalePreviewMessage(const QString& title) {
  return QStringLiteral("Preview the current ") + title +
         QStringLiteral(" amount before saving. Field changes after preview require a new "
                        "preview.");
}

// The base class is initialised first and reads its three texts from words; only the last
// initialiser moves words into m_words. The body is not built here, because the controls come from
// the derived constructor.
GoldTradeDialog::GoldTradeDialog(VelmorantNavigationPage& page, GoldTradeDialogWords words)
    : GoldDialog(words.identityKey, words.title, words.icon),
      m_controller(page.controller()),
      m_page(&page),
      m_words(std::move(words)) {}

// Call setPartyCount() before this, or the first protection panel counts 0 parties until something
// else redraws it: the setter only stores the number, and the panels read it when they are built.
void GoldTradeDialog::buildBody(const QList<QWidget*>& controls) {
  QList<GoldDialogStatusItem> steps;
  for (const QString& step : m_words.steps) steps.push_back({step, {}, StatusTone::neutral});
  auto* intro =
      new GoldDialogIntroBand(m_words.introTitle, m_words.introText, m_words.icon, steps);
  auto* grid = new GoldFormGrid(controls);
  auto* panels = new QWidget;
  panels->setObjectName(QStringLiteral("goldTradePanels"));
  // redraw() at the end of this method adds to this layout, so it has to exist by then.
  m_panels = new QVBoxLayout(panels);
  m_panels->setContentsMargins(0, 0, 0, 0);
  m_panels->setSpacing(16);
  setBody(new GoldDialogContent(900, GoldDialogBody::form,
                                goldFormColumn({intro, grid, panels})));
  m_cancel = addCancelButton();
  m_check = addActionButton(m_words.checkLabel, ButtonVariant::outlined,
                            QStringLiteral("calculate"));
  m_check->setObjectName(QStringLiteral("goldTradeCheck"));
  m_save = addSaveButton(m_words.saveLabel);
  // The buttons and the Enter key all go through check() and save(), so the rule of one press at a
  // time in press() holds for each of them.
  connect(m_check, &QPushButton::clicked, this, &GoldTradeDialog::check);
  connect(m_save, &QPushButton::clicked, this, &GoldTradeDialog::save);
  // Enter from the last field checks the amount, and once the preview
  // stands for the fields as they are, saves.
  DialogEnterKeys::of(this)->setMainAction([this] { previewCurrent() ? save() : check(); });
  redraw();
}

// Meant for the derived runCheck(), whose outcome carries the result as its problem.
// QStringList::value() gives an empty label when the list has no sixth row, where at() would be
// out of range.
std::optional<QString> GoldTradeDialog::figureProblem(
    const GoldCalculationResult& calculation) const {
  return goldTradeFigureProblem(calculation, m_words.rowLabels.value(kAmountRow));
}

// Compares texts and keeps no "edited" flag, so a field changed from 10 to 11 and back to 10 makes
// the same preview current again if the signature comes out equal. Without a preview the test
// stops early and currentSignature() is not called, as in the first redraw.
bool GoldTradeDialog::previewCurrent() const {
  return m_preview.has_value() && m_previewSignature.has_value() &&
         *m_previewSignature == currentSignature();
}

void GoldTradeDialog::check() { press(&GoldTradeDialog::runCheckPress); }

void GoldTradeDialog::save() { press(&GoldTradeDialog::runSavePress); }

void GoldTradeDialog::press(void (GoldTradeDialog::*action)()) {
  // Set by a successful save. A press queued behind that save ends here instead of storing the
  // trade a second time.
  if (m_finished) return;
  // The queued call comes back through this method and is judged afresh: it runs, waits again or
  // is dropped. Since the dialog is its context object, Qt discards it if the dialog is destroyed
  // first.
  if (m_pressing) {
    // After the press under way, which may close the dialog.
    QMetaObject::invokeMethod(this, [this, action] { press(action); }, Qt::QueuedConnection);
    return;
  }
  m_pressing = true;
  // Clears the flag on every way out, exceptions included. If it stayed set, later presses would
  // only queue themselves again and never run.
  struct Release {
    bool& flag;
    ~Release() { flag = false; }
  } release{m_pressing};
  (this->*action)();
}

// The form's own messages come first, and runCheck() is called only when there are none. A refusal
// and a failure both become an outcome without a preview, so an older preview does not survive a
// check that went wrong.
void GoldTradeDialog::runCheckPress() {
  GoldTradeCheckOutcome outcome;
  const QStringList messages = formMessages();
  if (!messages.isEmpty()) {
    outcome = goldTradeCorrectionOutcome(m_words.title, messages);
  } else {
    try {
      outcome = runCheck();
    } catch (const std::exception& error) {
      outcome = goldTradeFailureOutcome(m_words.title, error);
    }
  }
  // The four parts are replaced together, empty ones included, so that a message or problem from
  // an earlier check cannot stand beside a new preview.
  m_preview = std::move(outcome.preview);
  m_previewMessage = std::move(outcome.message);
  m_previewSignature = std::move(outcome.signature);
  m_previewProblem = std::move(outcome.problem);
  // Good figures put right whatever refusal the dialog still shows.
  if (m_preview && !m_previewProblem) clearMessage();
  redraw();
  // The outcome stands under the form: bring it into view once laid out.
  QMetaObject::invokeMethod(this, [this] { revealPreview(); }, Qt::QueuedConnection);
}

// Runs from the event queue, so it reads m_previewPanel at that moment and finds the latest panel
// even if another redraw came in between.
void GoldTradeDialog::revealPreview() {
  // The new panels' sizes first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // Climbs from the panel to the nearest scroll area and stops at the dialog itself. With no
  // panel, or no scroll area on the way, nothing moves.
  for (QWidget* up = m_previewPanel != nullptr ? m_previewPanel->parentWidget() : nullptr;
       up != nullptr && up != this; up = up->parentWidget()) {
    if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
      // The margins are 0 sideways and 16 up and down, so the panel does not stop flush against
      // the edge of the view.
      scroll->ensureWidgetVisible(m_previewPanel, 0, 16);
      return;
    }
  }
}

// The refusals run from the fields to the preview to its figures, so the person first hears what
// must be put right first. Each one returns with m_finished still false, and the dialog stays open
// for another press.
void GoldTradeDialog::runSavePress() {
  if (showGoldValidationErrors(this, m_words.area, formMessages())) return;
  if (!previewCurrent()) {
    showGoldValidationErrors(this, m_words.area, {goldTradeStalePreviewMessage(m_words.title)});
    return;
  }
  if (m_previewProblem) {
    showGoldValidationErrors(this, m_words.area, {*m_previewProblem});
    return;
  }
  try {
    // A returned text is a refusal with nothing stored, none means saved, and an exception is a
    // failed save with its own kind of message below.
    if (const std::optional<QString> refusal = saveThroughController()) {
      showGoldValidationErrors(this, m_words.area, {*refusal});
      return;
    }
  } catch (const std::exception& error) {
    showGoldSaveFailure(this, m_words.area, error);
    return;
  }
  // Set before accept(), so that a press queued during the save, or arriving while the dialog
  // closes, is dropped.
  m_finished = true;
  const QString status = m_controller.statusMessage();
  // The status and the page are copied into locals because this method should read no member once
  // accept() has closed the dialog. The QPointer turns null if the page is destroyed meanwhile,
  // and the status is then not shown.
  const QPointer<VelmorantNavigationPage> page = m_page;
  accept();
  if (page) showGoldMessage(page, status);
}

void GoldTradeDialog::redraw() {
  ++m_redraws;
  QWidget* preview = buildPreviewPanel();
  QWidget* protection = buildProtectionPanel();
  // Both pointers are null on the first draw. Later, the new panels are already built before the
  // old ones are taken out.
  for (QWidget* old : {m_previewPanel, m_protectionPanel}) {
    if (old == nullptr) continue;
    m_panels->removeWidget(old);
    // deleteLater() waits for the event loop, and removeWidget() leaves the widget visible where
    // it was, so without hide() the old panel would show along with the new one for a while.
    old->hide();
    old->deleteLater();
  }
  m_previewPanel = preview;
  m_protectionPanel = protection;
  m_panels->addWidget(preview);
  m_panels->addWidget(protection);
}

// Has three states: no preview (a message or the waiting text), a preview with a problem, and a
// good preview. The last two both show the rows, so the person can see which figures are refused.
QWidget* GoldTradeDialog::buildPreviewPanel() const {
  auto* inner = new QWidget;
  QVBoxLayout* column = panelColumn(inner);
  const QRgb muted = AppColors::mutedText;
  if (!m_preview) {
    column->addWidget(badgeRow({{QStringLiteral("Preview amount before save"),
                                 QStringLiteral("calculate"), StatusTone::neutral},
                                {QStringLiteral("Amount check only"), {}, StatusTone::neutral},
                                {QStringLiteral("No record saved yet"), {}, StatusTone::neutral}},
                               inner));
    auto* text = m_previewMessage
                     ? wrappedText(*m_previewMessage,
                                   StatusPalette::of(StatusTone::danger).foreground, inner)
                     : wrappedText(m_words.waitingText, muted, inner);
    text->setObjectName(QStringLiteral("goldTradePreviewMessage"));
    column->addWidget(text);
  } else if (m_previewProblem) {
    column->addWidget(badgeRow(
        {{QStringLiteral("Figures below zero"), QStringLiteral("error"), StatusTone::danger},
         {QStringLiteral("No record saved yet"), {}, StatusTone::neutral}},
        inner));
  } else {
    column->addWidget(badgeRow(
        {{m_words.previewedBadge, QStringLiteral("calculate"), StatusTone::success},
         {QStringLiteral("Formula checked"), {}, StatusTone::neutral},
         {QStringLiteral("Review before save"), {}, StatusTone::neutral}},
        inner));
  }
  if (m_preview) {
    const VelmorantCalculationPreviewSnapshot& shown = *m_preview;
    // The order has to match m_words.rowLabels, because labels and values are paired by index
    // alone.
    const QStringList values = {shown.workflowLabel(),   shown.weightPoundsText(),
                                shown.karatText(),       shown.pureGoldText(),
                                shown.effectiveRateText(), shown.amountText(),
                                shown.amountPaidText(),  shown.cashBalanceText(),
                                shown.partyBalanceAfterText()};
    auto* rows = new QWidget(inner);
    rows->setObjectName(QStringLiteral("goldTradePreviewRows"));
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(6);
    // Stops at the shorter list: with eight labels the ninth value, the party's balance, would be
    // left out without an error.
    for (int i = 0; i < values.size() && i < m_words.rowLabels.size(); ++i) {
      auto* row = new QHBoxLayout;
      row->setSpacing(12);
      auto* label = new ElidedLabel(m_words.rowLabels.at(i),
                                    AppTypography::style(TypeRole::bodySmall).withColor(muted));
      label->setFixedWidth(kPreviewLabelWidth);
      label->setMaxLines(2);  // "Weight converted to lb" wraps rather than being cut
      // Pure gold and the amount, when they are what is wrong.
      const bool wrong = m_previewProblem && (i == kPureGoldRow || i == kAmountRow) &&
                         goldNumberValue(values.at(i)).value_or(1) <= 0;
      TypeStyle valueStyle = AppTypography::style(TypeRole::labelLarge);
      // With a problem set, "-72.1" in row 3 turns to the danger colour, while a negative cash
      // balance in row 7 keeps its own. A text that does not read as a number counts as 1 and is
      // not coloured.
      if (wrong)
        valueStyle = valueStyle.withColor(StatusPalette::of(StatusTone::danger).foreground);
      auto* value = new ElidedLabel(values.at(i), valueStyle);
      value->setObjectName(QStringLiteral("goldTradePreviewValue"));
      // All the values share one object name, so the row's label is what tells them apart.
      value->setAccessibleName(m_words.rowLabels.at(i));
      row->addWidget(label, 0, Qt::AlignTop);
      row->addWidget(value, 1, Qt::AlignTop);
      rowColumn->addLayout(row);
    }
    column->addWidget(rows);
    if (m_previewProblem) {
      auto* problem =
          wrappedText(*m_previewProblem, StatusPalette::of(StatusTone::danger).foreground, inner);
      problem->setObjectName(QStringLiteral("goldTradePreviewProblem"));
      column->addWidget(problem);
    } else {
      column->addWidget(wrappedText(
          QStringLiteral("This preview is only a check. Edit any field and press Preview amount "
                         "again before saving."),
          muted, inner));
    }
  }
  SectionCardOptions options;
  options.padding = 14;
  auto* card = new SectionCard(inner, options);
  growsWithText(card);
  card->setObjectName(QStringLiteral("goldTradePreviewPanel"));
  return card;
}

QWidget* GoldTradeDialog::buildProtectionPanel() const {
  // Taken when the panel is drawn. Typing does not redraw, so the ready wording can stay after an
  // edit; runSavePress() asks previewCurrent() again and does not rely on this panel.
  const bool current = previewCurrent();
  // Figures that cannot be saved block the save even while they are current.
  const bool blocked = current && m_previewProblem.has_value();
  auto* inner = new QWidget;
  QVBoxLayout* column = panelColumn(inner);
  QList<GoldDialogStatusItem> items;
  if (blocked) {
    items.push_back(
        {QStringLiteral("Saving blocked"), QStringLiteral("error"), StatusTone::danger});
  } else if (current) {
    items.push_back({m_words.readyBadge, QStringLiteral("check"), StatusTone::success});
  } else {
    items.push_back({m_words.pendingBadge, QStringLiteral("pending"), StatusTone::warning});
  }
  // The suffix brings its own leading space: 12 and " customers available" give "12 customers
  // available".
  items.push_back({QString::number(m_partyCount) + m_words.partiesSuffix, {}, StatusTone::neutral});
  for (const QString& fixed : m_words.fixedBadges) items.push_back({fixed, {}, StatusTone::neutral});
  column->addWidget(badgeRow(items, inner));
  const QString sentence =
      blocked ? QStringLiteral(
                    "Saving is blocked: the previewed figures are below zero. Correct "
                    "the fields and check the amount again.")
              : (current ? m_words.readyText : m_words.blockedText);
  auto* text = wrappedText(sentence, AppColors::strongSecondaryText, inner);
  text->setObjectName(QStringLiteral("goldTradeProtectionText"));
  column->addWidget(text);
  SectionCardOptions options;
  options.padding = 14;
  auto* card = new SectionCard(inner, options);
  growsWithText(card);
  card->setObjectName(QStringLiteral("goldTradeProtectionPanel"));
  return card;
}

void GoldTradeDialog::onPick(OutlinedDropDown* dropDown, QObject* context,
                             const std::function<void(int index)>& picked) {
  // QComboBox sends activated only for a choice by the person, even of the entry already selected,
  // and not when code sets the index. Filling fields from code therefore does not run the handler.
  // The connection ends with the context object.
  connect(dropDown, &QComboBox::activated, context, picked);
}

}  // namespace velmorant
