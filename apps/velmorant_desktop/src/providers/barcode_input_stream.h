#pragma once

#include <QObject>
#include <QString>

namespace velmorant {

// The stream of codes read by the counter's keyboard-wedge scanner. The
// shell subscribes to scanned() and hands each code to the counter; whatever
// captures the scanner's keystrokes calls push(). Closing it ends the stream:
// later pushes are dropped and no further code is announced.
class BarcodeInputStream : public QObject {
  Q_OBJECT

 public:
  explicit BarcodeInputStream(QObject* parent = nullptr);

  // Announces one scanned code as read (empty and repeated codes included);
  // nothing once the stream is closed.
  void push(const QString& code);

  // Ends the stream; the first call announces closed(), later calls do nothing.
  void dispose();
  bool isClosed() const { return m_closed; }

 Q_SIGNALS:
  void scanned(const QString& code);
  void closed();

 private:
  bool m_closed = false;
};

}  // namespace velmorant
