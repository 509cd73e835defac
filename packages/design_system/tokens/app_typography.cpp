#include "design_system/tokens/app_typography.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>

#include <cmath>

namespace velmorant {
namespace {

// The families of a list that this machine can draw, in order. Font
// matching asks the system for each name in turn, and some systems answer
// a name they lack with their default face, which would stop the search at
// the first missing family ("Segoe UI" off Windows) instead of going on to
// "Arial". A family stays when it is installed, when the system maps it to
// a face of its own (a metric-compatible "Arial"), or when it is a generic
// name.
QStringList drawableFamilies(const QStringList& wanted) {
  static QHash<QString, QStringList> cache;
  const QString key = wanted.join(QLatin1Char('|'));
  const auto cached = cache.constFind(key);
  if (cached != cache.constEnd()) return *cached;
  const auto resolved = [](const QString& family) {
    QFont probe;
    probe.setFamilies({family});
    return QFontInfo(probe).family();
  };
  const QString stranger = resolved(QStringLiteral("velmorant-no-such-face"));
  QStringList kept;
  for (const QString& family : wanted) {
    const bool generic = family == QLatin1String("sans-serif") ||
                         family == QLatin1String("serif") || family == QLatin1String("monospace");
    if (generic || QFontDatabase::hasFamily(family) || resolved(family) != stranger) {
      kept << family;
    }
  }
  if (kept.isEmpty()) kept = wanted;
  cache.insert(key, kept);
  return kept;
}

// The fixed-pitch families to draw aligned text in, best first. The
// generic "monospace" is not enough: a system may answer it with a face
// whose letters and digits differ in width (the font database does not list
// it as fixed-pitch), so only families the database lists as fixed-pitch
// are kept.
QStringList fixedPitchFamilies(const QString& systemFamily) {
  const QStringList wanted = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                              systemFamily, QStringLiteral("Consolas"),
                              QStringLiteral("Courier New")};
  QStringList kept;
  for (const QString& family : wanted) {
    if (!kept.contains(family) && QFontDatabase::isFixedPitch(family)) kept << family;
  }
  if (!kept.isEmpty()) return kept;
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isPrivateFamily(family) && QFontDatabase::isFixedPitch(family)) {
      return {family};
    }
  }
  return {};
}

}  // namespace

void setFontPixelSize(QFont& font, double pixelSize) {
  const double whole = std::round(pixelSize);
  if (std::abs(pixelSize - whole) < 1e-9) {
    font.setPixelSize(static_cast<int>(whole));
  } else {
    font.setPointSizeF(pixelSize * 72.0 / 96.0);
  }
}

QFont TypeStyle::font() const {
  QFont result;
  result.setFamilies(drawableFamilies(families.isEmpty() ? AppTypography::families() : families));
  setFontPixelSize(result, pixelSize);
  result.setWeight(static_cast<QFont::Weight>(weight));
  result.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  result.setKerning(true);
  return result;
}

int TypeStyle::lineStep() const {
  if (lineHeight > 0) {
    return static_cast<int>(std::ceil(pixelSize * lineHeight));
  }
  return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing()));
}

TypeStyle TypeStyle::withColor(QRgb value) const {
  TypeStyle copy = *this;
  copy.color = value;
  return copy;
}

TypeStyle TypeStyle::withWeight(int value) const {
  TypeStyle copy = *this;
  copy.weight = value;
  return copy;
}

TypeStyle TypeStyle::withSize(double value) const {
  TypeStyle copy = *this;
  copy.pixelSize = value;
  return copy;
}

TypeStyle TypeStyle::withLetterSpacing(double value) const {
  TypeStyle copy = *this;
  copy.letterSpacing = value;
  return copy;
}

const QStringList& AppTypography::families() {
  static const QStringList list = {QStringLiteral("Segoe UI"), QStringLiteral("Arial"),
                                   QStringLiteral("Helvetica"), QStringLiteral("sans-serif")};
  return list;
}

QStringList AppTypography::availableFamilies() { return drawableFamilies(families()); }

TextTheme AppTypography::baseTextTheme() {
  // Size, weight, letter spacing, line height of the standard scale.
  const auto s = [](double size, int weight, double spacing, double height) {
    TypeStyle style;
    style.pixelSize = size;
    style.weight = weight;
    style.letterSpacing = spacing;
    style.lineHeight = height;
    style.color = AppColors::ink;
    return style;
  };
  TextTheme theme;
  theme[TypeRole::displayLarge] = s(57, 400, -0.25, 1.12);
  theme[TypeRole::displayMedium] = s(45, 400, 0, 1.16);
  theme[TypeRole::displaySmall] = s(36, 400, 0, 1.22);
  theme[TypeRole::headlineLarge] = s(32, 400, 0, 1.25);
  theme[TypeRole::headlineMedium] = s(28, 400, 0, 1.29);
  theme[TypeRole::headlineSmall] = s(24, 400, 0, 1.33);
  theme[TypeRole::titleLarge] = s(22, 400, 0, 1.27);
  theme[TypeRole::titleMedium] = s(16, 500, 0.15, 1.50);
  theme[TypeRole::titleSmall] = s(14, 500, 0.1, 1.43);
  theme[TypeRole::bodyLarge] = s(16, 400, 0.5, 1.50);
  theme[TypeRole::bodyMedium] = s(14, 400, 0.25, 1.43);
  theme[TypeRole::bodySmall] = s(12, 400, 0.4, 1.33);
  theme[TypeRole::labelLarge] = s(14, 500, 0.1, 1.43);
  theme[TypeRole::labelMedium] = s(12, 500, 0.5, 1.33);
  theme[TypeRole::labelSmall] = s(11, 500, 0.5, 1.45);
  return theme;
}

TypeStyle AppTypography::roleStyle(const TypeStyle& base, double size, std::optional<int> weight,
                                   std::optional<double> lineHeight,
                                   std::optional<double> letterSpacing, std::optional<QRgb> color) {
  TypeStyle style = base;
  style.pixelSize = size;
  style.weight = weight.value_or(600);
  style.lineHeight = lineHeight.value_or(base.lineHeight);
  style.letterSpacing = letterSpacing.value_or(base.letterSpacing);
  style.color = color.value_or(AppColors::ink);
  style.families = families();
  return style;
}

TextTheme AppTypography::apply(const TextTheme& base) {
  TextTheme theme = base;
  const auto role = [&](TypeRole r, double size, int weight, std::optional<double> spacing = {},
                        std::optional<double> height = {}) {
    theme[r] = roleStyle(base[r], size, weight, height, spacing);
  };
  role(TypeRole::headlineLarge, 34, 800, -0.7);
  role(TypeRole::headlineMedium, 28, 800, -0.5);
  role(TypeRole::headlineSmall, 22, 800, -0.35);
  role(TypeRole::titleLarge, 18, 700, -0.2);
  role(TypeRole::titleMedium, 15, 700);
  role(TypeRole::titleSmall, 13, 700);
  role(TypeRole::bodyLarge, 15, 600, {}, 1.35);
  role(TypeRole::bodyMedium, 14, 600, {}, 1.35);
  role(TypeRole::bodySmall, 12, 600, {}, 1.3);
  role(TypeRole::labelLarge, 13, 700);
  role(TypeRole::labelMedium, 12, 700);
  role(TypeRole::labelSmall, 11, 700);
  for (TypeStyle& style : theme.styles) {
    style.color = AppColors::ink;
    style.families = families();
  }
  return theme;
}

const TextTheme& AppTypography::textTheme() {
  static const TextTheme theme = apply(baseTextTheme());
  return theme;
}

const TypeStyle& AppTypography::style(TypeRole role) { return textTheme()[role]; }

QFont AppTypography::font(TypeRole role) { return style(role).font(); }

QFont AppTypography::fixedPitchFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  static const QStringList families = fixedPitchFamilies(font.family());
  if (!families.isEmpty()) font.setFamilies(families);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

}  // namespace velmorant
