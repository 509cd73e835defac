#pragma once

#include <QLineEdit>
#include <QMargins>
#include <QPointer>
#include <QRectF>

namespace velmorant {

// The theme's text input: a white field with rounded corners whose border
// the style draws (1 px line grey; 1.7 px brand green when focused; red in
// error, 1.7 px when focused too). Beyond a plain line edit it carries:
// - a label that floats in a gap of the top border while the field has the
//   focus or a text, and stands in the field as its placeholder otherwise
//   (the hint then shows only while focused);
// - a leading icon in a box of a given width;
// - a trailing widget (a clear button, say) at the end of the field;
// - its own inner padding (14 on all sides unless set).
class AppTextField : public QLineEdit {
  Q_OBJECT

 public:
  explicit AppTextField(QWidget* parent = nullptr);

  QString label() const { return m_label; }
  void setLabel(const QString& label);
  QString hint() const { return m_hint; }
  void setHint(const QString& hint);

  void setLeadingIcon(const QString& icon, int boxWidth = 44, int iconSize = 20);
  QString leadingIcon() const { return m_leadingIcon; }

  // Takes `widget` as a child placed at the end of the field; null removes it.
  void setTrailingWidget(QWidget* widget);
  QWidget* trailingWidget() const { return m_trailing; }

  QMargins contentPadding() const { return m_padding; }
  void setContentPadding(const QMargins& padding);

  // Marks the field as holding an invalid value (red border).
  void setError(bool error);
  bool hasError() const;

  // What the style needs to draw the frame: the band above the frame that
  // holds the floating label, whether the label floats, and the gap of the
  // top border behind it.
  int labelBand() const;
  bool isLabelFloating() const;
  QRectF labelGap() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void placeTrailing();

  QString m_label;
  QString m_hint;
  QString m_leadingIcon;
  int m_leadingBox = 0;
  int m_leadingIconSize = 20;
  QPointer<QWidget> m_trailing;
  QMargins m_padding{14, 14, 14, 14};
};

}  // namespace velmorant
