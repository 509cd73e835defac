/*
 * Builds rows that rearrange themselves by handing BreakpointBox a width limit, two names and a
 * lambda that makes the layout for the wide or the narrow case. The lambdas hold the field and
 * button pointers by value, so those widgets must live as long as the box may call them. The rest
 * is plain computation: a style sheet and a clamped height.
 */
#include "features/common/settings_layout.h"

#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"

#include <QBoxLayout>
#include <QWidget>

#include <algorithm>

namespace velmorant {
namespace {

constexpr int kGap = 8;

QBoxLayout* stacked(const QList<QWidget*>& fields) {
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kGap);
  for (QWidget* field : fields) column->addWidget(field);
  return column;
}

QBoxLayout* sideBySide(const QList<QWidget*>& fields) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kGap);
  for (QWidget* field : fields) {
    // Equal widths whatever each field would like.
    QSizePolicy policy = field->sizePolicy();
    // Ignored drops the field's size hint, so the equal stretch alone decides: three fields in 640
    // px get (640 - 2 * 8) / 3 = 208 each. The policy stays on the field when it is later stacked,
    // where the column gives it the full width anyway.
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    field->setSizePolicy(policy);
    row->addWidget(field, 1, Qt::AlignTop);
  }
  return row;
}

}  // namespace

BreakpointBox* makeSettingsFieldRow(const QList<QWidget*>& fields, QWidget* parent) {
  return new BreakpointBox(
      kSettingsRowBreakpoint, QStringLiteral("settings-field-row-wide"),
      QStringLiteral("settings-field-row-stacked"),
      [fields](bool wide) -> QLayout* { return wide ? sideBySide(fields) : stacked(fields); },
      parent);
}

BreakpointBox* makeSettingsActionRow(const QList<QWidget*>& fields, QWidget* button,
                                     QWidget* parent) {
  return new BreakpointBox(
      kSettingsRowBreakpoint, QStringLiteral("settings-action-row-wide"),
      QStringLiteral("settings-action-row-stacked"),
      [fields, button](bool wide) -> QLayout* {
        if (wide) {
          QBoxLayout* row = sideBySide(fields);
          // Stretch 0 leaves the button at its own width while the fields share the rest.
          row->addWidget(button, 0, Qt::AlignBottom);
          return row;
        }
        QBoxLayout* column = stacked(fields);
        column->addWidget(button, 0, Qt::AlignRight);
        return column;
      },
      parent);
}

BreakpointBox* makeDialogFieldPair(QWidget* first, QWidget* second, QWidget* parent) {
  const QList<QWidget*> fields{first, second};
  return new BreakpointBox(
      kDialogPairBreakpoint, QStringLiteral("dialog-field-pair-wide"),
      QStringLiteral("dialog-field-pair-stacked"),
      [fields](bool wide) -> QLayout* { return wide ? sideBySide(fields) : stacked(fields); },
      parent);
}

QString multiLineFieldStyle() {
  // Masks off the alpha and pads to six digits, so 0xFF0A0B0C becomes "#0a0b0c".
  const auto hex = [](QRgb color) {
    return QStringLiteral("#%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
  };
  // The focused border is 1 px thicker and its padding 1 px smaller (1 + 6 = 2 + 5, 1 + 8 = 2 +
  // 7), so the text does not shift on focus.
  return QStringLiteral(
             "QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 11px;"
             " padding: 6px 8px; }\n"
             "QPlainTextEdit:focus { border: 2px solid %3; padding: 5px 7px; }\n"
             "QPlainTextEdit:disabled { background: %4; color: %5; }\n")
      .arg(hex(AppColors::white), hex(AppColors::line), hex(AppColors::brandGreen),
           hex(AppColors::disabledInputFill), hex(AppColors::mutedText));
}

// A window 800 high gives 410 at width 720, but 380 at width 719, where 390 is over the limit.
int settingsTabWorkspaceHeight(int windowHeight, int availableWidth) {
  if (availableWidth >= kSettingsWorkspaceBreakpoint) {
    return std::clamp(windowHeight - 390, 300, 430);
  }
  return std::clamp(windowHeight - 410, 300, 380);
}

}  // namespace velmorant
