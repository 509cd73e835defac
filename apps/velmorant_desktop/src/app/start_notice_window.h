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
};

// The only window of a program that cannot go on: one centred card with an
// icon, a heading, a message and a "Close" button. Close (also by Enter or
// Escape), or closing the window, ends the program with the notice's exit
// code.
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

std::unique_ptr<StartNoticeWindow> makeAlreadyRunningWindow(ProgramExit& programExit);
std::unique_ptr<StartNoticeWindow> makeStartFailureWindow(const QString& safeMessage,
                                                          ProgramExit& programExit);

}  // namespace velmorant
