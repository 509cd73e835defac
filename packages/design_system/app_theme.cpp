/*
 * Turns the design tokens into what Qt needs to draw the program: a palette, a default font and
 * one application style sheet. `css` and `fontRule` translate colours and type roles into style
 * sheet text, and `styleSheet` puts that text into rules for buttons, dialogs, scroll bars and
 * tooltips. `apply` then installs the pieces on the application in a fixed order. Some colours
 * reach the screen by both the palette and the sheet, so a change to one may need the same change
 * in the other.
 */
#include "design_system/app_theme.h"

#include "design_system/foundation/app_style.h"
#include "design_system/foundation/field_wheel_guard.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"

#include <QApplication>
#include <QStringList>

namespace velmorant {
namespace {

// The focus ring of a filled (green) button: near-black green, clearly apart
// from the button's own green and from the page behind it.
constexpr QRgb kFilledFocusRing = 0xFF02170F;

// An opaque colour becomes `#rrggbb`, which has no place for alpha, so any other takes the `rgba`
// form with alpha as a fraction. For example 0x1F111C15 has alpha 31 of 255 and gives `rgba(17,
// 28, 21, 0.122)`.
QString css(QRgb color) {
  const QColor c = argb(color);
  if (c.alpha() == 255) return c.name(QColor::HexRgb);
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(c.red())
      .arg(c.green())
      .arg(c.blue())
      .arg(QString::number(c.alphaF(), 'f', 3));
}

// Returns bare declarations, without selector or braces, ending in a semicolon so that a rule can
// go on after them.
QString fontRule(TypeRole role, QRgb color) {
  const TypeStyle& style = AppTypography::style(role);
  QStringList quoted;
  for (const QString& family : AppTypography::availableFamilies()) {
    // Family names are quoted because they may contain spaces. `sans-serif` stays bare: in CSS it
    // is a generic keyword, and in quotes it would name a font of that name.
    quoted << (family == QLatin1String("sans-serif") ? family : QLatin1Char('"') + family + '"');
  }
  return QStringLiteral("font-family: %1; font-size: %2px; font-weight: %3; color: %4;")
      .arg(quoted.join(QStringLiteral(", ")))
      .arg(style.pixelSize)
      .arg(style.weight)
      .arg(css(color));
}

}  // namespace

QPalette AppTheme::palette() {
  QPalette p;
  // Without a colour group, `setColor` writes the role for the active, inactive and disabled
  // groups alike. The disabled text colours therefore have to be set after these calls, or they
  // would be overwritten.
  const auto set = [&p](QPalette::ColorRole role, QRgb color) { p.setColor(role, argb(color)); };
  set(QPalette::Window, AppColorScheme::background);
  set(QPalette::WindowText, AppColorScheme::onSurface);
  set(QPalette::Base, AppColors::white);
  set(QPalette::AlternateBase, AppColorScheme::surfaceContainerHighest);
  set(QPalette::Text, AppColorScheme::onSurface);
  set(QPalette::PlaceholderText, AppColors::mutedText);
  set(QPalette::Button, AppColorScheme::surface);
  set(QPalette::ButtonText, AppColorScheme::onSurface);
  set(QPalette::BrightText, AppColors::white);
  set(QPalette::Light, AppColors::white);
  set(QPalette::Midlight, AppColors::faintLine);
  set(QPalette::Mid, AppColorScheme::outlineVariant);
  set(QPalette::Dark, AppColorScheme::outline);
  set(QPalette::Shadow, 0xFF0D341F);
  set(QPalette::Highlight, AppColorScheme::primary);
  set(QPalette::HighlightedText, AppColorScheme::onPrimary);
  set(QPalette::Link, AppColorScheme::tertiary);
  set(QPalette::LinkVisited, AppColors::deepGreen);
  set(QPalette::ToolTipBase, AppColors::nightGreen);
  set(QPalette::ToolTipText, AppColors::white);
  // The ordinary text colour at 38 % opacity, so disabled text keeps its hue and takes on some of
  // whatever lies behind it.
  QColor disabledText = argb(AppColorScheme::onSurface);
  disabledText.setAlphaF(0.38f);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, disabledText);
  }
  return p;
}

QFont AppTheme::defaultFont() { return AppTypography::font(TypeRole::bodyMedium); }

// The plain `QPushButton` rules come first and serve as the base: the variants set no radius of
// their own, for example, and keep the one given there. Variants are chosen by the dynamic
// properties `variant` and `density`. Qt does not restyle a widget by itself when such a property
// changes after the sheet has been applied, so set them before the button is first shown or
// repolish it.
QString AppTheme::styleSheet() {
  const QString label = fontRule(TypeRole::labelLarge, AppColors::ink);
  const QString filledLabel = fontRule(TypeRole::labelLarge, AppColorScheme::onPrimary);
  const QString textLabel = fontRule(TypeRole::labelLarge, AppColorScheme::primary);
  // Alpha 0x61 is 97 of 255, about 0.38, the same opacity the palette uses for disabled text.
  const QString disabledInk = css(0x61111C15);
  const QString disabledFill = css(0x1F111C15);
  // Button heights: the content box holds one line of label large (18 px),
  // padding 12 above and below, plus the border where there is one.
  QString sheet;
  // Height 1 + 11 + 18 + 11 + 1 = 42, which is kOutlinedButtonHeight. `:pressed` stands after
  // `:hover` because a button under the mouse is in both states and the later of two equally
  // specific rules wins. The `arg` calls fill the lowest numbered places still open, so their
  // order must follow the numbering.
  sheet += QStringLiteral(
               "QPushButton { %1 background: transparent; border: 1px solid %2;"
               " border-radius: %3px; padding: 11px 16px; min-height: 18px; }\n"
               "QPushButton:hover { background: %4; }\n"
               "QPushButton:pressed { background: %5; }\n"
               "QPushButton:focus { border-color: %6; }\n"
               "QPushButton:disabled { color: %7; border-color: %8; }\n")
               .arg(label, css(AppColorScheme::outline))
               .arg(kControlRadius)
               .arg(css(0x0F087A3B), css(0x1F087A3B), css(AppColorScheme::primary), disabledInk,
                    disabledFill);
  // Height 12 + 20 + 12 = 44, which is kFilledButtonHeight. With focus, a border of 3 and padding
  // of 9 and 13 add up to the same 12 and 16 as before, so the label does not move. Changing the
  // ring's width means changing both paddings.
  sheet += QStringLiteral(
               "QPushButton[variant=\"filled\"] { %1 background: %2; border: none;"
               " padding: 12px 16px; min-height: 20px; }\n"
               "QPushButton[variant=\"filled\"]:hover { background: %3; }\n"
               "QPushButton[variant=\"filled\"]:pressed { background: %4; }\n"
               "QPushButton[variant=\"filled\"]:disabled { background: %5; color: %6; }\n"
               // The keyboard's focus on a green button: a dark ring inside
               // its edge, the size unchanged.
               "QPushButton[variant=\"filled\"]:focus { border: 3px solid %7; outline: none;"
               " padding: 9px 13px; }\n")
               .arg(filledLabel, css(AppColorScheme::primary), css(0xFF0B8A44),
                    css(AppColors::deepGreen), disabledFill, disabledInk, css(kFilledFocusRing));
  // Without a border the height is 12 + 16 + 12 = 40.
  sheet += QStringLiteral(
               "QPushButton[variant=\"tonal\"] { %1 background: %2; border: none;"
               " padding: 12px 16px; min-height: 16px; }\n"
               "QPushButton[variant=\"tonal\"]:hover { background: %3; }\n"
               "QPushButton[variant=\"tonal\"]:disabled { background: %4; color: %5; }\n")
               .arg(label, css(AppColorScheme::secondaryContainer), css(0xFFFFE2A6), disabledFill,
                    disabledInk);
  // Also 11 + 18 + 11 = 40 high without a border. The compact form drops the vertical padding and
  // is 30 high; its selector asks for both properties, so `density` alone does nothing to the
  // other variants.
  sheet += QStringLiteral(
               "QPushButton[variant=\"text\"] { %1 background: transparent; border: none;"
               " padding: 11px 12px; min-height: 18px; }\n"
               "QPushButton[variant=\"text\"]:hover { background: %2; }\n"
               "QPushButton[variant=\"text\"]:disabled { color: %3; }\n"
               "QPushButton[variant=\"text\"][density=\"compact\"] { padding: 0px 8px;"
               " min-height: 30px; border-radius: 8px; }\n")
               .arg(textLabel, css(0x14087A3B), disabledInk);
  // A type selector matches subclasses too, so every dialog derived from QDialog gets this
  // background in place of the palette's window colour.
  sheet += QStringLiteral("QDialog { background: %1; }\n").arg(css(AppColors::white));
  // Thin scroll bars without arrows, as the shop's lists expect.
  sheet += QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }\n"
               "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }\n"
               "QScrollBar::handle { background: %1; border-radius: 3px; }\n"
               "QScrollBar::handle:hover { background: %2; }\n"
               "QScrollBar::handle:vertical { min-height: 32px; }\n"
               "QScrollBar::handle:horizontal { min-width: 32px; }\n"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }\n"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
               .arg(css(0x40111C15), css(0x66111C15));
  // Uses the same two colours as ToolTipBase and ToolTipText in `palette`; keep the pairs in step.
  sheet += QStringLiteral("QToolTip { %1 background: %2; border: none; padding: 4px 8px; }\n")
               .arg(fontRule(TypeRole::bodySmall, AppColors::white), css(AppColors::nightGreen));
  return sheet;
}

// The style has to be set before the palette, since Qt puts the palette back to its initial
// colours when the application style is switched. QApplication takes ownership of the new
// AppStyle.
void AppTheme::apply(QApplication& app) {
  FieldWheelGuard::install(app);
  QApplication::setStyle(new AppStyle);
  QApplication::setPalette(palette());
  QApplication::setFont(defaultFont());
  app.setStyleSheet(styleSheet());
}

}  // namespace velmorant
