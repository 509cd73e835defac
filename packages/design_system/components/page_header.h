#pragma once

#include <QString>
#include <QWidget>

namespace velmorant {

class ElidedLabel;

struct PageHeaderOptions {
  QString eyebrow;  // shown in upper case; an empty one still takes its line
  QString title;
  QString subtitle;             // not shown when blank
  QString icon;                 // empty: no icon tile
  QWidget* trailing = nullptr;  // taken over by the header; may shrink
};

// The heading at the top of a page: an icon tile, the eyebrow, the title
// and the subtitle, and an optional trailing widget on the right.
class PageHeader : public QWidget {
  Q_OBJECT

 public:
  explicit PageHeader(const PageHeaderOptions& options, QWidget* parent = nullptr);

  ElidedLabel* eyebrowLabel() const { return m_eyebrow; }
  ElidedLabel* titleLabel() const { return m_title; }
  // Null when the subtitle is blank.
  ElidedLabel* subtitleLabel() const { return m_subtitle; }

 private:
  ElidedLabel* m_eyebrow = nullptr;
  ElidedLabel* m_title = nullptr;
  ElidedLabel* m_subtitle = nullptr;
};

}  // namespace velmorant
