#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

namespace velmorant {

// The counter's scan field as the shell sees it: the shell owns it for the
// whole run and hands it to the counter page, which attaches its own input.
// The shell clears it after each scan and gives it the focus while the
// counter is shown; typed text survives the page being rebuilt.
class CounterScanField : public QObject {
  Q_OBJECT

 public:
  explicit CounterScanField(QObject* parent = nullptr);

  // The page's input from now on (null detaches); it takes the text kept so
  // far, and keeps it up to date while it lives.
  void attach(QLineEdit* input);
  QLineEdit* input() const { return m_input; }

  QString text() const;
  void clear();
  bool hasFocus() const;
  // Gives the attached input the keyboard focus.
  void requestFocus();

 private:
  QPointer<QLineEdit> m_input;
  QString m_text;
};

}  // namespace velmorant
