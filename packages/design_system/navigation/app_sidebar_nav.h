#pragma once

#include "design_system/navigation/sidebar_nav_destination.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QVariantAnimation;

namespace velmorant {

struct AppSidebarNavOptions {
  QString title;     // brand text ("Velmorant")
  QString subtitle;  // caption under it
  std::vector<SidebarNavDestination> destinations;
  // The entry drawn selected; none when outside the list.
  int selectedIndex = -1;
  // Called with the position of a tapped entry, also when it is the selected
  // one. Without it the entries do not react.
  std::function<void(int)> onDestinationSelected;
  QString lockIcon = QStringLiteral("lock");
  QString lockLabel = QStringLiteral("Lock app");
  // Called by the lock control; without it the control is disabled.
  std::function<void()> onLock;
};

// One entry of the side navigation: a button drawn selected or not, in the
// expanded form (icon and label) or the collapsed one (icon only, with the
// section and label as tooltip). Tapping it never changes its selection by
// itself; the navigation's owner passes the next selected position.
class SidebarNavEntry : public QAbstractButton {
  Q_OBJECT

 public:
  SidebarNavEntry(SidebarNavDestination destination, int index, bool compact,
                  QWidget* parent = nullptr);

  const SidebarNavDestination& destination() const { return m_destination; }
  int index() const { return m_index; }
  bool isCompact() const { return m_compact; }
  bool isSelected() const { return isChecked(); }
  void setSelected(bool selected);
  // What the entry looks like now: drawn selected (the selection's change
  // may still be under way), or in the pointer's hover tone.
  bool isDrawnSelected() const;
  bool isDrawnHovered() const;
  // Jumps to the end of a running change of the selected look.
  void completeLookChange();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  SidebarNavDestination m_destination;
  int m_index;
  bool m_compact;
  bool m_hovered = false;
  bool m_keyboardFocus = false;
  bool m_painted = false;
  // 0 drawn unselected, 1 selected; moves over 180 ms when the selection
  // changes.
  double m_look = 0;
  QVariantAnimation* m_lookAnimation;
};

// The collapsible dark-green navigation on the left of the shell frame: the
// brand block with the menu button, the entries grouped in sections, and
// the control that locks the app. It knows nothing of routes or
// permissions. It starts collapsed each time it is created; "Show menu"
// widens it from 58 to 254 px and "Hide menu" narrows it again, over
// 240 ms. The state is not saved. The entries scroll between the brand
// block and the lock control when they do not fit, with a slim bar at the
// right showing where the list stands; a chevron band at an edge shows that
// more entries lie beyond it. "Lock app" stands below a rule, more than an
// entry's height under the list's foot in both forms, so no entry, whole
// or cut off, ever lies where the control is.
class AppSidebarNav : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kExpandedWidth = 254;
  static constexpr int kCollapsedWidth = 58;
  static constexpr int kWidthChangeMs = 240;
  static constexpr int kLookChangeMs = 180;

  explicit AppSidebarNav(AppSidebarNavOptions options, QWidget* parent = nullptr);

  const AppSidebarNavOptions& options() const { return m_options; }
  bool isExpanded() const { return m_pinned; }
  // What the menu buttons do.
  void setExpanded(bool expanded);
  // Jumps to the end of a running width change.
  void completeWidthChange();
  // Jumps to the end of the entries' running changes of look.
  void completeLookChanges();

  // Updates in place, keeping the expanded state.
  void setSelectedIndex(int index);
  void setSubtitle(const QString& subtitle);
  void setDestinationHandler(std::function<void(int)> handler);
  void setLockHandler(std::function<void()> handler);
  void setDestinations(std::vector<SidebarNavDestination> destinations, int selectedIndex);

  // The entries of the form on screen, in order.
  QList<SidebarNavEntry*> entries() const;
  // The section headings of the expanded form (upper case), and the number
  // of section gaps of the collapsed form.
  QStringList sectionHeaders() const;
  int sectionGapCount() const;
  QAbstractButton* menuButton() const { return m_menuButton; }
  QAbstractButton* lockButton() const { return m_lockButton; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void expandedChanged(bool expanded);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  QWidget* buildBrandBlock(QWidget* parent);
  QWidget* buildDestinationList(QWidget* parent);
  QWidget* buildLockControl(QWidget* parent);
  void entryTapped(int index);
  void placeContent();

  AppSidebarNavOptions m_options;
  bool m_pinned = false;
  QWidget* m_content = nullptr;
  QPointer<QAbstractButton> m_menuButton;
  QPointer<QAbstractButton> m_lockButton;
  QVariantAnimation* m_widthAnimation;
};

}  // namespace velmorant
