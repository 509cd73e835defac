#pragma once

#include <QKeySequence>
#include <QMetaObject>
#include <QObject>
#include <QStringList>

#include <functional>

class QLineEdit;
class QWidget;

namespace velmorant {

// Binds `keys` to `action` while the keyboard focus is anywhere inside
// `page`.
void bindPageShortcut(QWidget* page, const QKeySequence& keys, std::function<void()> action);

// The keys of a page's filter bar: Ctrl+F puts the focus in `search`, its
// text selected; Alt+1 to Alt+9 choose the bar's chips, whose keys are
// `chipKeys` in order, through `choose(key)`.
void bindFilterBarShortcuts(QWidget* page, QLineEdit* search, const QStringList& chipKeys,
                            std::function<void(const QString&)> choose);

// Runs `run` once, after the events waiting now, however often it is asked
// for before then: `queued` (a member of `context`) holds whether it is
// waiting, and `run` is expected to clear it; cleared before then, the run
// is dropped.
template <class Run>
void runOnceQueued(QObject* context, bool& queued, Run run) {
  if (queued) return;
  queued = true;
  QMetaObject::invokeMethod(
      context,
      [&queued, run] {
        if (!queued) return;
        run();
      },
      Qt::QueuedConnection);
}

}  // namespace velmorant
