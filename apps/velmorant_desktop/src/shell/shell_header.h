#pragma once

#include "design_system/foundation/status_palette.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace velmorant {

class BreakpointBox;
class ElidedLabel;
class StatusBadge;
class VelmorantController;

// The environment badge of the header: "Prod" (danger) for production,
// "Pilot" (warning) for the demo pilot, "Staging" (warning), and
// "LOCAL DEV" (info) for anything else.
struct EnvironmentBadge {
  QString text;
  StatusTone tone;
  friend bool operator==(const EnvironmentBadge&, const EnvironmentBadge&) = default;
};
EnvironmentBadge environmentBadgeFor(const QString& environmentLabel);

// "v" and the running version; "+" and the build number follow when the
// build has one other than "0". This build has none: "v0.0.1".
QString desktopBuildLabel(const QString& version, const QString& buildNumber);
QString desktopBuildLabel();

// One item of the header's wide layout: an icon, a bold label cut with an
// ellipsis, and a small down arrow that does nothing.
class HeaderMetaItem : public QWidget {
  Q_OBJECT

 public:
  HeaderMetaItem(const QString& icon, QWidget* parent = nullptr);
  QString label() const;
  void setLabel(const QString& label);

 private:
  ElidedLabel* m_label;
};

// A thin vertical rule, 22 high, with 12 of space on each side.
class HeaderDivider : public QWidget {
  Q_OBJECT

 public:
  explicit HeaderDivider(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The left part of the shell's header bar, as wide as the bar leaves beside
// the status badges: the product name; from 620 px of that width the store's
// name and "Local" between thin rules; the session state with the build
// label ("Active - v0.0.1"); and the environment badge.
class ShellHeader : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWideBreakpoint = 620;
  static constexpr int kRowSpacing = 10;

  explicit ShellHeader(VelmorantController& controller, QWidget* parent = nullptr);

  // Reads the controller again.
  void refresh();

  bool isWide() const;
  // The width the wide row asks for: every item whole, the store's name too.
  int wideWidth() const;
  QString sessionText() const;
  StatusBadge* environmentBadge() const { return m_environment; }
  HeaderMetaItem* storeItem() const { return m_store; }
  HeaderMetaItem* localItem() const { return m_local; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  VelmorantController& m_controller;
  BreakpointBox* m_box = nullptr;
  ElidedLabel* m_product = nullptr;
  HeaderMetaItem* m_store = nullptr;
  HeaderDivider* m_storeDivider = nullptr;
  HeaderMetaItem* m_local = nullptr;
  HeaderDivider* m_localDivider = nullptr;
  ElidedLabel* m_session = nullptr;
  StatusBadge* m_environment = nullptr;
};

}  // namespace velmorant
