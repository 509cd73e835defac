#pragma once

#include <QBoxLayout>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QWidget>

#include <map>
#include <set>
#include <vector>

namespace velmorant {

// Keeps one row widget per id in `rows`, shown in `layout` in the order of
// `ids`: rows of ids no longer listed are deleted, new ids get a row from
// `make(id)`, and rows kept across refreshes stay the same widgets (so the
// keyboard focus and their state stay with them). `order` receives the
// rows in shown order.
template <typename Row, typename Make>
void keepRowsById(std::map<QString, Row*>& rows, std::vector<Row*>& order,
                  const std::vector<QString>& ids, QBoxLayout* layout, Make make) {
  for (const auto& [id, row] : rows) layout->removeWidget(row);
  const std::set<QString> wanted(ids.begin(), ids.end());
  for (auto it = rows.begin(); it != rows.end();) {
    if (wanted.contains(it->first)) {
      ++it;
    } else {
      delete it->second;
      it = rows.erase(it);
    }
  }
  order.clear();
  for (const QString& id : ids) {
    Row*& row = rows[id];
    if (row == nullptr) row = make(id);
    layout->addWidget(row);
    row->show();
    order.push_back(row);
  }
}

// Holds a row at least as tall as its wrapped content (badges that wrap to
// a second line, text of several lines) needs at the width it is given, in
// a column that would otherwise give it its one-line height.
class TallEnoughKeeper : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      auto* row = static_cast<QWidget*>(watched);
      const int needed = row->heightForWidth(row->width());
      if (needed > 0 && row->minimumHeight() != needed) row->setMinimumHeight(needed);
    }
    return false;
  }
};

inline void keepTallEnough(QWidget* row) { row->installEventFilter(new TallEnoughKeeper(row)); }

}  // namespace velmorant
