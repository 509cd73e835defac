#pragma once

#include "design_system/foundation/status_palette.h"

#include <QString>
#include <QWidget>

namespace velmorant {

class ElidedLabel;

struct SyncBannerOptions {
  QString title;
  QString message;  // not shown in the compact form
  StatusTone tone = StatusTone::neutral;
  QString icon;  // an AppIcons name
  bool compact = false;
};

// A banner of one tone that reports a state above a form or a panel, drawn
// from its tone's palette. The full form shows an icon tile beside the title
// and the message; the compact form one line: a small icon and the title,
// cut with an ellipsis when it is too long.
class SyncBanner : public QWidget {
  Q_OBJECT

 public:
  explicit SyncBanner(SyncBannerOptions options, QWidget* parent = nullptr);

  const SyncBannerOptions& options() const { return m_options; }
  void setOptions(SyncBannerOptions options);

  ElidedLabel* titleLabel() const { return m_title; }
  // Null in the compact form.
  ElidedLabel* messageLabel() const { return m_message; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();

  SyncBannerOptions m_options;
  ElidedLabel* m_title = nullptr;
  ElidedLabel* m_message = nullptr;
};

}  // namespace velmorant
