#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;

namespace velmorant {

class ElidedLabel;
class VelmorantController;

// The window a start shows while it brings the gold ledger's figures up to
// date, before the first screen: one centred card with an icon, a heading,
// a sentence, a progress bar and the rows done of all. It takes no input
// while the work goes on and closes when it ends. When the work fails, the
// card says so, and what that means, above a "Continue" button.
class GoldFiguresWindow : public QWidget {
  Q_OBJECT

 public:
  explicit GoldFiguresWindow(QWidget* parent = nullptr);

  // "<done> of <total> gold records", the bar filled to match.
  void setProgress(std::int64_t done, std::int64_t total);
  // The failed update: an error icon, failureHeading(), failureMessage(),
  // no progress, and the "Continue" button, which has the focus.
  void showFailure(const QString& reason);

  QProgressBar* progressBar() const { return m_progress; }
  QLabel* countLabel() const { return m_count; }
  QPushButton* continueButton() const { return m_continue; }
  QString shownHeading() const;
  QString shownMessage() const;
  // What the heading and the sentence say.
  static QString heading();
  static QString message();
  static QString failureHeading();
  // "The update stopped: <reason>. ..." and what it means until the next start.
  static QString failureMessage(const QString& reason);

 Q_SIGNALS:
  // After a failure: Continue was pressed (or Enter, or Escape), or the
  // window was closed.
  void continued();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLayout* m_column = nullptr;
  QWidget* m_icon = nullptr;
  ElidedLabel* m_heading = nullptr;
  ElidedLabel* m_sentence = nullptr;
  QProgressBar* m_progress = nullptr;
  QLabel* m_count = nullptr;
  QPushButton* m_continue = nullptr;
};

// When the shop's file needs its gold figures made (a file adopted,
// restored or last written by an earlier build), makes them with the
// window on screen, painting its progress as the work goes on, and closes
// it; otherwise does nothing. `observe` sees the window after each step
// (for tests), and once more when a failure is shown. A failure leaves the
// figures as they were (the reads then take the plain way and the next
// start tries again): the window says so and waits for Continue, then the
// error passes on.
void makeGoldFiguresIfNeeded(VelmorantController& controller,
                             const std::function<void(GoldFiguresWindow&)>& observe = {});

}  // namespace velmorant
