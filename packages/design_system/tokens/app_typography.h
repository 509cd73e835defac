#pragma once

#include "design_system/tokens/app_colors.h"

#include <QFont>
#include <QRgb>
#include <QStringList>

#include <array>
#include <optional>

namespace velmorant {

enum class TypeRole {
  displayLarge,
  displayMedium,
  displaySmall,
  headlineLarge,
  headlineMedium,
  headlineSmall,
  titleLarge,
  titleMedium,
  titleSmall,
  bodyLarge,
  bodyMedium,
  bodySmall,
  labelLarge,
  labelMedium,
  labelSmall,
};
inline constexpr int kTypeRoleCount = 15;

// The look of one run of text. Sizes are logical pixels; the line height is
// a multiple of the size (0: the face's own line spacing).
struct TypeStyle {
  double pixelSize = 14;
  int weight = 400;
  double letterSpacing = 0;
  double lineHeight = 0;
  QRgb color = AppColors::ink;
  QStringList families;

  QFont font() const;
  // Distance between the baselines of two lines of this style.
  int lineStep() const;

  TypeStyle withColor(QRgb value) const;
  TypeStyle withWeight(int value) const;
  TypeStyle withSize(double value) const;
  TypeStyle withLetterSpacing(double value) const;

  friend bool operator==(const TypeStyle&, const TypeStyle&) = default;
};

// One style per role.
struct TextTheme {
  std::array<TypeStyle, kTypeRoleCount> styles;

  const TypeStyle& operator[](TypeRole role) const { return styles[static_cast<int>(role)]; }
  TypeStyle& operator[](TypeRole role) { return styles[static_cast<int>(role)]; }
};

// The shop's type scale: one family ("Segoe UI", then "Arial", "Helvetica",
// "sans-serif"), semi-bold body text and heavy titles, all in ink.
class AppTypography {
 public:
  static const QStringList& families();
  // The families of `families()` this machine can draw, in order (needs the
  // application object); what fonts and style sheets are given.
  static QStringList availableFamilies();

  // The toolkit's standard scale, before the shop's look is applied.
  static TextTheme baseTextTheme();
  // A copy of `base` with the type scale, the ink colour and the family on
  // every role; the display roles keep their base sizes and weights.
  static TextTheme apply(const TextTheme& base);

  // The applied scale, built once.
  static const TextTheme& textTheme();
  static const TypeStyle& style(TypeRole role);
  static QFont font(TypeRole role);

  // The face of text whose columns must line up (receipts): the system's
  // fixed font at its size, drawn in families the font database lists as
  // fixed-pitch, "DejaVu Sans Mono" first, then the system's own fixed
  // family, then any fixed-pitch family (needs the application object).
  static QFont fixedPitchFont();

  // The style of one role: `base` with the given size, the weight (600 when
  // not given), line height and letter spacing (the base's when not given),
  // the colour (ink when not given) and the family list.
  static TypeStyle roleStyle(const TypeStyle& base, double size, std::optional<int> weight = {},
                             std::optional<double> lineHeight = {},
                             std::optional<double> letterSpacing = {},
                             std::optional<QRgb> color = {});
};

// Sets a size in logical pixels; fractional sizes (10.5) go through points at
// the standard 96 dots per inch, since pixel sizes are whole numbers.
void setFontPixelSize(QFont& font, double pixelSize);

}  // namespace velmorant
