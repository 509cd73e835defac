#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QPushButton;

namespace velmorant {

class AppUpdaterService;
class ElidedLabel;
class FlowLayout;

// The strip above the page while an update is on offer, downloading, ready
// to install or failed: an icon, one small line (at most 520 px), the step
// the person can take ("Download", a progress bar, "Install & Restart",
// "Retry") and a close button ("Dismiss"). The pieces wrap onto a new line
// when the width runs out. It follows the updater by itself.
class UpdateBanner : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTextMaxWidth = 520;
  static constexpr int kProgressWidth = 100;

  explicit UpdateBanner(AppUpdaterService& updater, QWidget* parent = nullptr);

  // Reads the updater again.
  void refresh();

  QString text() const;
  QString icon() const { return m_icon; }
  QRgb fill() const { return m_fill; }
  // The phase's button, or null while downloading.
  QPushButton* actionButton() const { return m_action; }
  // The download's bar, or null in the other phases.
  QProgressBar* progressBar() const { return m_progress; }
  QAbstractButton* dismissButton() const { return m_dismiss; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppUpdaterService& m_updater;
  FlowLayout* m_flow = nullptr;
  QLabel* m_iconLabel = nullptr;
  ElidedLabel* m_text = nullptr;
  QPushButton* m_action = nullptr;
  QProgressBar* m_progress = nullptr;
  QAbstractButton* m_dismiss = nullptr;
  QString m_icon;
  QRgb m_fill = 0;
  // What the action slot holds now.
  int m_shownPhase = -1;
};

}  // namespace velmorant
