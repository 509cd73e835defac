#pragma once

#include <QAbstractButton>
#include <QString>

namespace velmorant {

// A settings line with a switch: the title over a subtitle on the left, the
// switch on the right. It shows the state it is given; a click, or Space
// while it has the focus, emits `clicked` and the owner saves the opposite
// state and shows what was stored.
class SettingsSwitchRow : public QAbstractButton {
  Q_OBJECT

 public:
  SettingsSwitchRow(const QString& title, QWidget* parent = nullptr);

  bool isOn() const { return m_on; }
  void setOn(bool on);
  QString subtitle() const { return m_subtitle; }
  void setSubtitle(const QString& subtitle);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_subtitle;
  bool m_on = false;
};

}  // namespace velmorant
