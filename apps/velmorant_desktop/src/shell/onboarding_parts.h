#pragma once

// The pieces the set-up wizard's flows are built of: its flow tiles and
// check rows, the step line, and the small builders every flow's steps use
// for their fields and notes.

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace velmorant {

class AppTextField;
class ElidedLabel;

// One choice of the flow list: a white card with an icon, a title, a second
// line (the subtitle, or in red the reason the choice is closed) and a
// chevron. A closed choice is dimmed and takes no click; Enter or Space
// chooses the focused one, which shows a green ring.
class OnboardingFlowTile : public QAbstractButton {
  Q_OBJECT

 public:
  OnboardingFlowTile(const QString& title, const QString& subtitle, const QString& icon,
                     QWidget* parent = nullptr);

  // Open, with the subtitle; or closed, with the reason in its place.
  void setReason(const std::optional<QString>& reason);
  QString secondLine() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString m_subtitle;
  ElidedLabel* m_title = nullptr;
  ElidedLabel* m_second = nullptr;
};

// A check box whose sentence wraps over as many lines as it needs: the box
// on the left, the text beside it. A click on either, or Space while it has
// the focus, ticks or unticks it; the focused box shows a green ring, and
// one marked in error a red box.
class OnboardingCheckRow : public QAbstractButton {
  Q_OBJECT

 public:
  explicit OnboardingCheckRow(const QString& text, QWidget* parent = nullptr);

  void setError(bool error);
  bool hasError() const { return m_error; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool hitButton(const QPoint& position) const override;

 private:
  ElidedLabel* m_text = nullptr;
  bool m_error = false;
};

namespace onboarding {

// The tax profiles the new shop's box offers.
inline const QString kUniversalTax = QStringLiteral("universal_flexible");
inline const QString kGhanaTax = QStringLiteral("ghana_vat_2026");
// The title of the join flows' account step.
inline const QString kKeeperStepTitle = QStringLiteral("Your admin account");
// Where the join's code box takes a shop link file, said after a refusal of
// text that is no setup code.
inline const QString kJoinLinkFileHint = QStringLiteral(
    "For the shop link file the main computer saved, use the folder button beside the code "
    "(Ctrl+O).");

// A red line of plain text (never drawn as markup), hidden until it has
// something to say.
QLabel* redLine(QWidget* parent);
// The error of a step: the line that names its step and field, small and
// bold, over the red text.
QWidget* errorView(QWidget* parent);
// A field a person types one line into: Enter moves on from it.
bool takesEnterAsNext(const QWidget* field);
// Small muted text under a field, wrapping.
ElidedLabel* note(const QString& text, QWidget* parent);
AppTextField* onboardingField(const QString& label, QWidget* parent);
// A field with its note under it, 4 apart.
QWidget* withNote(QWidget* input, ElidedLabel* below);
// A PIN field: hidden characters, four at most, digits expected, with its
// character count under it on the right (and its note, if any, on the left).
QWidget* pinBox(AppTextField* input, const QString& noteText = {});
// A PIN with its note and its confirmation under it, 8 apart.
QWidget* pinPair(AppTextField* pin, AppTextField* confirmation, const QString& pinNote);
// The folder button at the end of a field that takes a file.
QToolButton* setupFileFolderButton(const QString& name);
// A refusal of the join's code box, with where a file goes when the text
// given was no setup code at all.
QString joinLinkRefusalText(const QString& text);
// A line of small text above a group of fields.
ElidedLabel* lead(const QString& text, QWidget* parent = nullptr);
// The paste field's look, red-edged while an error is about it.
QString pasteFieldStyle(bool error);
// A step's column of fields.
QVBoxLayout* stepColumn(QWidget* box, int spacing = 12);

// A circle per step joined by lines: filled up to the current step, with a
// check mark on the steps behind it.
class StepIndicator : public QWidget {
 public:
  static constexpr int kRadius = 15;
  static constexpr int kLine = 42;

  explicit StepIndicator(QWidget* parent = nullptr);
  void setSteps(int count, int step);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_count = 3;
  int m_step = 0;
};

}  // namespace onboarding
}  // namespace velmorant
