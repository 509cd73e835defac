#pragma once

// What the "Buy Gold" and "Sell Gold" dialogs share: the form grid under
// the intro band, the calculation preview panel and the operator
// protection panel under it, and the two presses, the amount check and the
// save.
//
// The check turns the fields into a draft and keeps its preview with the
// signature of the texts it was made from; the save goes to the controller
// only while the fields still give that signature. The dialog draws its
// panels again only on its own state (a check, a type change, a party
// pick): the controller's notifications rebuild the page behind it, never
// the dialog, and typing draws nothing (the save compares the signatures
// itself).
//
// Enter from the last field presses "Check amount", and once the preview
// stands for the fields as they are, the save. A check that gives figures
// that can be saved clears a refusal the dialog still shows.
//
// Both presses run to the end before anything else: a press that arrives
// while one is under way (a notification of the controller that leads back
// into the dialog) waits until the first is done, and is dropped when the
// first closed the dialog.

#include "features/gold/gold_form_kit.h"
#include "providers/gold/velmorant_calculation_preview_snapshots.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace velmorant {

class GoldCalculationResult;
class OutlinedDropDown;
class VelmorantController;
class VelmorantNavigationPage;

// The words of one trade dialog.
struct GoldTradeDialogWords {
  QString identityKey;  // "gold_buying_transaction_compact_dialog"
  QString title;        // "Buy Gold"
  QString icon;
  QString area;  // "buying": the kind in the validation and failure messages
  QString introTitle;
  QString introText;
  QStringList steps;
  QString checkLabel;  // "Check amount"
  QString saveLabel;   // "Save purchase"
  QString waitingText;  // under the badges while there is no preview
  QString previewedBadge;  // "Amount previewed"
  QStringList rowLabels;   // the nine rows of a preview; the sixth is the amount
  QString readyBadge;      // "Amount preview is ready"
  QString pendingBadge;    // "Preview amount before saving"
  QString partiesSuffix;   // " customers available"
  QStringList fixedBadges;
  QString readyText;
  QString blockedText;
};

// What one amount check leaves: a preview with the signature of the texts
// it came from, or a message and neither of the two. A preview whose
// figures cannot be saved carries the problem, shown with it in the danger
// tone; the save is refused with it.
struct GoldTradeCheckOutcome {
  std::optional<VelmorantCalculationPreviewSnapshot> preview;
  std::optional<QString> message;
  std::optional<QString> signature;
  std::optional<QString> problem{};
};

// What keeps a draft's figures from being saved, or none: pure gold and
// the amount must be above zero (a water deduction reading too high for
// the weight brings both below it). `amountLabel` is the preview's row
// ("Amount payable", "Sale amount"); the figures read as in the preview
// (GoldLegacyPrecisionContract::readableText: "-529", never "-529.").
// "Pure gold -72.1 and Amount payable -12132 must be above zero. The water
// deduction reading is too high for this weight: check it and the weight,
// then check the amount again."
std::optional<QString> goldTradeFigureProblem(const GoldCalculationResult& calculation,
                                              const QString& amountLabel);

// "Buy Gold preview needs correction: " and the form's messages joined by
// single spaces.
GoldTradeCheckOutcome goldTradeCorrectionOutcome(const QString& title,
                                                 const QStringList& messages);
// "Buy Gold preview failed: " and the failure's plain text.
GoldTradeCheckOutcome goldTradeFailureOutcome(const QString& title, const std::exception& error);
// "Preview the current Buy Gold amount before saving. Field changes after
// preview require a new preview."
QString goldTradeStalePreviewMessage(const QString& title);

// A control in a holder that keeps it at its own height at the top of a
// taller grid cell (a field beside a drop-down with a helper line).
QWidget* goldTopAligned(QWidget* control);

class GoldTradeDialog;

// Makes a trade dialog and hosts it on the page; when the dialog cannot be
// made (its opening reads fail) the page's message bar says why instead.
void hostGoldTradeDialog(VelmorantNavigationPage& page,
                         const std::function<GoldTradeDialog*()>& make);

class GoldTradeDialog : public GoldDialog {
  Q_OBJECT

 public:
  GoldTradeDialog(VelmorantNavigationPage& page, GoldTradeDialogWords words);

  QPushButton* checkButton() const { return m_check; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* cancelButton() const { return m_cancel; }
  QWidget* previewPanel() const { return m_previewPanel; }
  QWidget* protectionPanel() const { return m_protectionPanel; }

  const std::optional<VelmorantCalculationPreviewSnapshot>& preview() const { return m_preview; }
  const std::optional<QString>& previewMessage() const { return m_previewMessage; }
  // What is wrong with the preview's figures, or none.
  const std::optional<QString>& previewProblem() const { return m_previewProblem; }
  // A preview exists and the current fields give its signature.
  bool previewCurrent() const;
  // How many times the panels were drawn (they follow the dialog's own
  // state only).
  int redrawCount() const { return m_redraws; }

  // The two presses ("Check amount", "Save purchase" and the sale's).
  void check();
  void save();

 protected:
  // Puts the form grid of `controls` between the intro band and the panels
  // and adds the three actions; called once by the dialog's constructor.
  void buildBody(const QList<QWidget*>& controls);
  // Draws both panels again from the dialog's state.
  void redraw();
  // The number of parties read at opening, for the protection panel.
  void setPartyCount(int count) { m_partyCount = count; }

  VelmorantController& controller() const { return m_controller; }
  // goldTradeFigureProblem with this dialog's amount row.
  std::optional<QString> figureProblem(const GoldCalculationResult& calculation) const;

  // The signature of the fields as they are now.
  virtual QString currentSignature() const = 0;
  virtual QStringList formMessages() const = 0;
  virtual GoldTradeCheckOutcome runCheck() = 0;
  // Hands the fields to the controller. Returns the single message of a
  // refusal found before the save (nothing stored), or none once saved;
  // a failure of the save itself is thrown.
  virtual std::optional<QString> saveThroughController() = 0;

  // A drop-down's choice made by the person.
  static void onPick(OutlinedDropDown* dropDown, QObject* context,
                     const std::function<void(int index)>& picked);

 private:
  void press(void (GoldTradeDialog::*action)());
  void runCheckPress();
  void runSavePress();
  // Scrolls the body so that the preview panel shows.
  void revealPreview();
  QWidget* buildPreviewPanel() const;
  QWidget* buildProtectionPanel() const;

  VelmorantController& m_controller;
  QPointer<VelmorantNavigationPage> m_page;
  GoldTradeDialogWords m_words;
  int m_partyCount = 0;
  std::optional<VelmorantCalculationPreviewSnapshot> m_preview;
  std::optional<QString> m_previewMessage;
  std::optional<QString> m_previewSignature;
  std::optional<QString> m_previewProblem;
  QVBoxLayout* m_panels = nullptr;
  QWidget* m_previewPanel = nullptr;
  QWidget* m_protectionPanel = nullptr;
  QPushButton* m_check = nullptr;
  QPushButton* m_save = nullptr;
  QPushButton* m_cancel = nullptr;
  bool m_pressing = false;
  bool m_finished = false;
  int m_redraws = 0;
};

}  // namespace velmorant
