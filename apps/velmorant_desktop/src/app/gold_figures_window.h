#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;

namespace velmorant {

class VelmorantController;

// The window a start shows while it brings the gold ledger's figures up to
// date, before the first screen: one centred card with an icon, a heading,
// a sentence, a progress bar and the rows done of all. It takes no input
// and closes when the work ends.
class GoldFiguresWindow : public QWidget {
  Q_OBJECT

 public:
  explicit GoldFiguresWindow(QWidget* parent = nullptr);

  // "<done> of <total> gold records", the bar filled to match.
  void setProgress(std::int64_t done, std::int64_t total);

  QProgressBar* progressBar() const { return m_progress; }
  QLabel* countLabel() const { return m_count; }
  // What the heading and the sentence say.
  static QString heading();
  static QString message();

 private:
  QProgressBar* m_progress = nullptr;
  QLabel* m_count = nullptr;
};

// When the shop's file needs its gold figures made (a file adopted,
// restored or last written by an earlier build), makes them with the
// window on screen, painting its progress as the work goes on, and closes
// it; otherwise does nothing. `observe` sees the window after each step
// (for tests). An error passes on, the figures left as they were: the
// reads then take the plain way and the next start tries again.
void makeGoldFiguresIfNeeded(VelmorantController& controller,
                             const std::function<void(GoldFiguresWindow&)>& observe = {});

}  // namespace velmorant
