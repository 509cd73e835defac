#pragma once

#include "design_system/foundation/status_palette.h"

#include <QString>
#include <QWidget>

#include <memory>

class QPushButton;

namespace velmorant {

class ProgramExit;

// What a start notice says and how the program ends after it.
struct StartNotice {
  QString icon;
  StatusTone tone = StatusTone::neutral;
  QString heading;
  QString message;
  int exitCode = 0;
  // Close ends the program with `exitCode`; otherwise it closes the notice
  // alone and the program goes on.
  bool endsProgram = true;
};

// The only window of a program that cannot go on: one centred card with an
// icon, a heading, a message and a "Close" button. Close (also by Enter or
// Escape), or closing the window, ends the program with the notice's exit
// code. A notice of what a start that went on found closes alone.
class StartNoticeWindow : public QWidget {
  Q_OBJECT

 public:
  StartNoticeWindow(StartNotice notice, ProgramExit& programExit, QWidget* parent = nullptr);

  const StartNotice& notice() const { return m_notice; }
  QPushButton* closeButton() const { return m_closeButton; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  StartNotice m_notice;
  ProgramExit& m_programExit;
  QPushButton* m_closeButton = nullptr;
};

// A second copy of the program, started while the first one runs.
StartNotice alreadyRunningNotice();
// A start that failed after the instance lock was taken; `safeMessage` is
// the failure's text fit for the screen.
StartNotice startFailureNotice(const QString& safeMessage);
// A start that went on, over the main window: what it found that the shop
// is told before anybody signs in (the controller's start notice).
StartNotice startFindingsNotice(const QString& message);

std::unique_ptr<StartNoticeWindow> makeAlreadyRunningWindow(ProgramExit& programExit);
std::unique_ptr<StartNoticeWindow> makeStartFailureWindow(const QString& safeMessage,
                                                          ProgramExit& programExit);
std::unique_ptr<StartNoticeWindow> makeStartFindingsWindow(const QString& message,
                                                           ProgramExit& programExit);

}  // namespace velmorant
