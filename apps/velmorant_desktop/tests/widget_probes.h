#pragma once

// Small helpers the screen tests share: settling the event loop, files written by the program,
// badges shown on a widget, the window sizes screenshots are taken at, and a
// clipboard that keeps what the program copies.

#include "design_system/components/status_badge.h"
#include "features/common/text_clipboard.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace velmorant::testing {

// Queued rebuilds and pages handed to deleteLater, as the event loop would
// run them after the current event (a few rounds, for work that queues more).
inline void settle(int rounds = 3) {
  for (int round = 0; round < rounds; ++round) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The whole file, or nothing when it cannot be read.
inline QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Entries in the program's crash log (none when the log is missing).
inline int crashEntries(const QString& path) {
  return static_cast<int>(QString::fromUtf8(fileBytes(path)).count(QStringLiteral("--- crash ")));
}

// The labels of every badge under `root`, in creation order.
inline QStringList badgeLabels(const QWidget* root) {
  QStringList labels;
  if (root == nullptr) return labels;
  for (const StatusBadge* badge : root->findChildren<StatusBadge*>()) labels << badge->label();
  return labels;
}

inline QString sizeText(const QSize& size) {
  return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// Whether `widget` is shown and whole: inside its window and not cut off by
// the view of any scroll area it lies in.
inline bool shownWhole(const QWidget* widget) {
  if (!widget->isVisible()) return false;
  const QRect own(widget->mapToGlobal(QPoint(0, 0)), widget->size());
  for (const QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(up)) {
      const QWidget* view = area->viewport();
      if (!QRect(view->mapToGlobal(QPoint(0, 0)), view->size()).contains(own)) return false;
    }
    if (up->isWindow()) return QRect(up->mapToGlobal(QPoint(0, 0)), up->size()).contains(own);
  }
  return true;
}

// Counts the events of one type a widget receives while the counter lives.
class EventCounter : public QObject {
 public:
  EventCounter(QObject* watched, QEvent::Type type, int& count) : m_type(type), m_count(count) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == m_type) ++m_count;
    return false;
  }

 private:
  QEvent::Type m_type;
  int& m_count;
};

// The window sizes every screen is looked at in.
inline const QList<QSize>& screenSizes() {
  static const QList<QSize> sizes{QSize(1366, 768), QSize(1024, 700), QSize(800, 600)};
  return sizes;
}

// The two sizes the narrower screen tests look at.
inline const QList<QSize>& wideAndSmallScreenSizes() {
  static const QList<QSize> sizes{QSize(1366, 768), QSize(800, 600)};
  return sizes;
}

// Keeps what the program copies, in place of the system clipboard, for as
// long as it lives.
class RecordingClipboard : public TextClipboard {
 public:
  RecordingClipboard() : m_override(*this) {}
  void setText(const QString& text) override { texts << text; }
  QStringList texts;

 private:
  TextClipboard::Override m_override;
};

}  // namespace velmorant::testing
