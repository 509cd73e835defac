#pragma once

#include <QComboBox>
#include <QString>

namespace velmorant {

// A drop-down drawn like the outlined text fields beside it: as high as
// `heightTwin` (or as a plain AppTextField when none is given), the same
// rounded border, and its label standing in a gap of the top border. The
// border turns brand green while the drop-down has the focus.
class OutlinedDropDown : public QComboBox {
  Q_OBJECT

 public:
  explicit OutlinedDropDown(const QString& label, const QWidget* heightTwin = nullptr,
                            QWidget* parent = nullptr);

  QString label() const { return m_label; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int fieldHeight() const;

  QString m_label;
  const QWidget* m_twin;
};

}  // namespace velmorant
