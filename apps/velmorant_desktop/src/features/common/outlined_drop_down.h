#pragma once

#include <QComboBox>
#include <QString>

namespace velmorant {

// A drop-down drawn like the outlined text fields beside it: the height of
// its twin field, the same rounded border (brand green while focused), and
// its label standing in a gap of the top border. While disabled it takes
// the disabled field fill and faded text. A long choice is cut with an
// ellipsis rather than widening the drop-down. Without a twin it stands as
// high as a labelled AppTextField.
class OutlinedDropDown : public QComboBox {
  Q_OBJECT

 public:
  OutlinedDropDown(const QString& label, const QWidget& twin, QWidget* parent = nullptr);
  explicit OutlinedDropDown(const QString& label, QWidget* parent = nullptr);

  QString label() const { return m_label; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int fieldHeight() const;

  QString m_label;
  const QWidget* m_twin = nullptr;
};

}  // namespace velmorant
