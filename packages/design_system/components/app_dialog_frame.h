#pragma once

#include <QString>
#include <QWidget>

namespace velmorant {

// The frame of the program's own dialogs (the content, not the window): a
// white card at most 560 wide (or the width set with setMaxCardWidth, for
// the wide forms) with an icon tile, the title and a subtitle (not shown
// when blank), a divider and the child.
class AppDialogFrame : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxCardWidth = 560;

  AppDialogFrame(const QString& title, const QString& subtitle, const QString& icon, QWidget* child,
                 QWidget* parent = nullptr);

  QWidget* child() const { return m_child; }
  static QMargins shadowMargins();

  // The card's greatest width, its border included (560 unless set).
  void setMaxCardWidth(int width);
  int maxCardWidth() const { return m_maxCardWidth; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* m_child;
  int m_maxCardWidth = kMaxCardWidth;
};

}  // namespace velmorant
