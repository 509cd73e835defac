#pragma once

#include <QColor>
#include <QRgb>

namespace velmorant {

// Colours are written 0xAARRGGBB. argb() keeps the alpha channel, which
// QColor(QRgb) would drop (0x220D341F must stay a faint shadow).
inline QColor argb(QRgb value) { return QColor::fromRgba(value); }

// The fixed colours that the shared components and the screens draw with,
// beside the colour scheme of the theme.
struct AppColors {
  static constexpr QRgb ink = 0xFF111C15;                  // all theme text
  static constexpr QRgb strongSecondaryText = 0xFF2D3A31;  // page subtitles, list-row icons
  static constexpr QRgb mutedText = 0xFF667067;            // hints, input icons, helper lines
  static constexpr QRgb line = 0xFFD7DED3;                 // card, input and panel borders
  static constexpr QRgb outline = 0xFFB5C1B2;              // outlined buttons
  static constexpr QRgb faintLine = 0xFFE8EEE5;            // header rule, icon tile border
  static constexpr QRgb brandGreen = 0xFF087A3B;           // filled buttons, focused inputs
  static constexpr QRgb deepGreen = 0xFF065F2F;            // icon tiles, eyebrows, chip labels
  static constexpr QRgb softGreen = 0xFFDDF4E5;            // empty-state tile
  static constexpr QRgb tintGreen = 0xFFEFF8F2;            // header and dialog icon tiles
  static constexpr QRgb cardSurface = 0xFFFBFCF8;          // cards
  static constexpr QRgb pageBackground = 0xFFF7F8F3;       // behind every screen
  static constexpr QRgb nightGreen = 0xFF052918;           // side navigation, message bar
  static constexpr QRgb paleGreenGrey = 0xFFC4D4C8;        // unselected side navigation
  static constexpr QRgb dangerRed = 0xFFC74432;            // error borders and texts
  static constexpr QRgb gold = 0xFFD99A27;                 // the secondary colour
  static constexpr QRgb goldMarkBorder = 0x55D99A27;       // the brand mark's border
  static constexpr QRgb white = 0xFFFFFFFF;

  static constexpr QRgb highlightedCardBorder = 0xFFCBEFDC;
  static constexpr QRgb disabledInputFill = 0xFFF3F5F1;

  // Soft shadows of section cards and of the dialog frame.
  static constexpr QRgb cardShadowWide = 0x0A02170F;
  static constexpr QRgb cardShadowNear = 0x0602170F;
  static constexpr QRgb dialogShadowWide = 0x1202170F;
  static constexpr QRgb dialogShadowNear = 0x0802170F;
};

// The theme's colour scheme: the light scheme of the brand green with the
// roles the shop's look fixes. Roles that nothing draws with are left out.
struct AppColorScheme {
  static constexpr QRgb seed = 0xFF087A3B;

  static constexpr QRgb primary = 0xFF087A3B;
  static constexpr QRgb onPrimary = 0xFFFFFFFF;
  static constexpr QRgb primaryContainer = 0xFFDDF4E5;
  static constexpr QRgb onPrimaryContainer = 0xFF065F2F;
  static constexpr QRgb secondary = 0xFFD99A27;
  static constexpr QRgb onSecondary = 0xFF111C15;
  static constexpr QRgb secondaryContainer = 0xFFFFEBC0;
  static constexpr QRgb tertiary = 0xFF176C8B;
  static constexpr QRgb onTertiary = 0xFFFFFFFF;
  static constexpr QRgb shadow = 0x220D341F;
  static constexpr QRgb error = 0xFFC74432;
  static constexpr QRgb onError = 0xFFFFFFFF;
  static constexpr QRgb errorContainer = 0xFFFBE1DC;
  static constexpr QRgb surface = 0xFFFBFCF8;
  static constexpr QRgb onSurface = 0xFF111C15;
  static constexpr QRgb surfaceContainerHighest = 0xFFEAEFE8;
  static constexpr QRgb onSurfaceVariant = 0xFF667067;
  static constexpr QRgb outline = 0xFFB5C1B2;
  static constexpr QRgb outlineVariant = 0xFFD7DED3;
  static constexpr QRgb scrim = 0x550D341F;

  // Behind every screen, and the canvas.
  static constexpr QRgb background = 0xFFF7F8F3;
};

}  // namespace velmorant
