/*
 * Holds the theme's colours, type scale and application look to literal values, so that a changed
 * token fails here until its expected number is changed too. The table tests pass their rows and
 * one check to forEachCase. Colours are compared as packed integers and styles field by field,
 * before and after they become a QFont. The tests that read application-wide state call
 * ensureAppTheme() first; it applies the theme once and leaves it in place for whatever runs later
 * in the same program.
 */
#include "design_system/app_theme.h"
#include "design_system/foundation/status_palette.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"

#include "support/table_cases.h"
#include "theme_fixture.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

namespace velmorant {
namespace {

using testing::forEachCase;

TEST(StatusTones, EachToneHasItsOneColourSet) {
  struct Case {
    StatusTone tone;
    QString name;
    StatusPalette palette;
  };
  forEachCase<Case>(
      {
          {StatusTone::neutral, "neutral", {0xFFEAEFE8, 0xFF2D3A31, 0xFFB5C1B2, 0xFFF2F8F4}},
          {StatusTone::info, "info", {0xFFE4F1F6, 0xFF176C8B, 0xFF176C8B, 0xFFBBD7E5}},
          {StatusTone::success, "success", {0xFFE4F6EA, 0xFF16824C, 0xFF16824C, 0xFFBEE4CB}},
          {StatusTone::warning, "warning", {0xFFFFEBC2, 0xFFAC6B08, 0xFFAC6B08, 0xFFF7D79C}},
          {StatusTone::danger, "danger", {0xFFFBE1DC, 0xFFC74432, 0xFFC74432, 0xFFF0BBB0}},
      },
      [](const Case& c) {
        // The four colours are compared as one value, so a single wrong channel fails the row.
        EXPECT_EQ(StatusPalette::of(c.tone), c.palette);
        EXPECT_EQ(statusToneName(c.tone), c.name);
      });
  // The order of the tones is part of the contract.
  EXPECT_EQ(static_cast<int>(StatusTone::neutral), 0);
  // Together with the zero above this pins both ends: moving either end tone to another number
  // fails.
  EXPECT_EQ(static_cast<int>(StatusTone::danger), 4);
}

TEST(ColourConstants, KeepTheirAlphaChannel) {
  struct Case {
    QRgb value;
    int alpha;
    QRgb rgb;
  };
  forEachCase<Case>(
      {
          {AppColorScheme::shadow, 0x22, 0x0D341F},
          {AppColorScheme::scrim, 0x55, 0x0D341F},
          {AppColors::goldMarkBorder, 0x55, 0xD99A27},
          {AppColors::cardShadowWide, 0x0A, 0x02170F},
          {AppColors::ink, 0xFF, 0x111C15},
      },
      [](const Case& c) {
        // For 0x220D341F the alpha must come out as 0x22 (34); a conversion that dropped it would
        // give 255, a solid shadow.
        const QColor color = argb(c.value);
        EXPECT_EQ(color.alpha(), c.alpha);
        // QColor::rgb() fills the top byte with 0xFF, so the mask cuts 0xFF0D341F down to the
        // 0x0D341F of the table.
        EXPECT_EQ(color.rgb() & 0xFFFFFF, c.rgb);
      });
}

TEST(ThemePalette, TakesTheSchemeRoles) {
  // Checks the palette as it is returned, so this test does not depend on a theme being installed.
  const QPalette palette = AppTheme::palette();
  struct Case {
    QPalette::ColorRole role;
    QRgb expected;
  };
  forEachCase<Case>(
      {
          {QPalette::Window, 0xFFF7F8F3},
          {QPalette::WindowText, 0xFF111C15},
          {QPalette::Base, 0xFFFFFFFF},
          {QPalette::Text, 0xFF111C15},
          {QPalette::Highlight, 0xFF087A3B},
          {QPalette::HighlightedText, 0xFFFFFFFF},
          {QPalette::PlaceholderText, 0xFF667067},
          {QPalette::Link, 0xFF176C8B},
      },
      [&palette](const Case& c) {
        // Only the active group is read. rgba() includes alpha, which is why the expected values
        // carry their leading 0xFF.
        EXPECT_EQ(palette.color(QPalette::Active, c.role).rgba(), c.expected);
      });
}

TEST(TypeScale, GivesEachRoleItsSizeWeightSpacingAndLineHeight) {
  struct Case {
    TypeRole role;
    double size;
    int weight;
    double letterSpacing;
    double lineHeight;
  };
  // Roles without their own spacing or line height keep the base scale's.
  forEachCase<Case>(
      {
          {TypeRole::headlineLarge, 34, 800, -0.7, 1.25},
          {TypeRole::headlineMedium, 28, 800, -0.5, 1.29},
          {TypeRole::headlineSmall, 22, 800, -0.35, 1.33},
          {TypeRole::titleLarge, 18, 700, -0.2, 1.27},
          {TypeRole::titleMedium, 15, 700, 0.15, 1.50},
          {TypeRole::titleSmall, 13, 700, 0.1, 1.43},
          {TypeRole::bodyLarge, 15, 600, 0.5, 1.35},
          {TypeRole::bodyMedium, 14, 600, 0.25, 1.35},
          {TypeRole::bodySmall, 12, 600, 0.4, 1.3},
          {TypeRole::labelLarge, 13, 700, 0.1, 1.43},
          {TypeRole::labelMedium, 12, 700, 0.5, 1.33},
          {TypeRole::labelSmall, 11, 700, 0.5, 1.45},
          // The display roles keep their base sizes and weights.
          {TypeRole::displayLarge, 57, 400, -0.25, 1.12},
          {TypeRole::displaySmall, 36, 400, 0, 1.22},
      },
      [](const Case& c) {
        // The reference points into the scale that textTheme() builds once, so it stays valid for
        // the rest of the program.
        const TypeStyle& style = AppTypography::style(c.role);
        EXPECT_DOUBLE_EQ(style.pixelSize, c.size);
        EXPECT_EQ(style.weight, c.weight);
        EXPECT_DOUBLE_EQ(style.letterSpacing, c.letterSpacing);
        EXPECT_DOUBLE_EQ(style.lineHeight, c.lineHeight);
        // Every role is drawn in ink, in the one family list.
        EXPECT_EQ(style.color, AppColors::ink);
        EXPECT_EQ(style.families, AppTypography::families());
        // Building the font also shows that weight and spacing survive the step from TypeStyle to
        // QFont.
        const QFont font = style.font();
        EXPECT_EQ(font.weight(), c.weight);
        // For example -0.35 is -22.4 sixty-fourths; kept as -22 it reads back as -0.34375, which
        // is 0.00625 off and within the tolerance of about 0.0156.
        EXPECT_NEAR(font.letterSpacing(), c.letterSpacing, 1.0 / 64);  // kept in 1/64 px
      });
  EXPECT_EQ(AppTypography::families(),
            QStringList({"Segoe UI", "Arial", "Helvetica", "sans-serif"}));
}

TEST(TypeScale, RoleStyleDefaultsToSemiBoldInk) {
  // The base differs from the defaults of roleStyle(), so each check can tell an inherited value
  // from a default: its weight is 400, its colour is not ink.
  TypeStyle base;
  base.letterSpacing = 0.3;
  base.lineHeight = 1.2;
  base.color = 0xFF0000FF;
  // With just a size given, weight and colour take the fixed defaults, 600 and ink, while spacing
  // and line height come from the base.
  const TypeStyle plain = AppTypography::roleStyle(base, 16);
  EXPECT_EQ(plain.weight, 600);
  EXPECT_EQ(plain.color, AppColors::ink);
  EXPECT_DOUBLE_EQ(plain.letterSpacing, 0.3);
  EXPECT_DOUBLE_EQ(plain.lineHeight, 1.2);
  // The order of the optional arguments is weight, line height, letter spacing, colour. 1.5 and
  // -1.0 are both doubles, so swapping them would still compile.
  const TypeStyle given = AppTypography::roleStyle(base, 16, 900, 1.5, -1.0, AppColors::mutedText);
  EXPECT_EQ(given.weight, 900);
  EXPECT_DOUBLE_EQ(given.lineHeight, 1.5);
  EXPECT_DOUBLE_EQ(given.letterSpacing, -1.0);
  EXPECT_EQ(given.color, AppColors::mutedText);
}

TEST(TypeScale, FractionalSizesKeepTheirValue) {
  QFont font;
  // 10.5 is not a whole number, so the size is stored in points: 10.5 * 72 / 96 = 7.875.
  setFontPixelSize(font, 10.5);
  EXPECT_DOUBLE_EQ(font.pointSizeF(), 10.5 * 72.0 / 96.0);
  // Reusing the same font shows that a whole size replaces the earlier point size; pixelSize()
  // would be -1 if the font were still sized in points.
  setFontPixelSize(font, 13);
  EXPECT_EQ(font.pixelSize(), 13);
}

TEST(TypeScale, FixedPitchFontLinesUpColumns) {
  // The application object must exist before this call, which dereferences qApp; the font database
  // needs it as well.
  testing::ensureAppTheme();
  const QFont font = AppTypography::fixedPitchFont();
  // Drawn in a family the font database lists as fixed-pitch, even where the
  // generic "monospace" answers with a face that is not.
  const QString drawn = QFontInfo(font).family();
  EXPECT_TRUE(QFontDatabase::isFixedPitch(drawn)) << drawn.toStdString();
  // The fallbacks count too, since Qt takes a glyph from a later family when an earlier one lacks
  // it.
  for (const QString& family : font.families()) {
    EXPECT_TRUE(QFontDatabase::isFixedPitch(family)) << family.toStdString();
  }
  EXPECT_EQ(font.styleHint(), QFont::TypeWriter);
  // What the reader needs: letters and digits of every width take the same room,
  // in the regular and the bold face.
  for (const bool bold : {false, true}) {
    // A copy for each round keeps the bold setting out of the original font.
    QFont face = font;
    face.setBold(bold);
    const QFontMetricsF metrics(face);
    const qreal step = metrics.horizontalAdvance(QStringLiteral("M"));
    // Without this, a face that reports zero for each width would pass the equal-width checks
    // below.
    EXPECT_GT(step, 0);
    for (const QString& glyph : {QStringLiteral("i"), QStringLiteral("0"), QStringLiteral("W"),
                                 QStringLiteral("."), QStringLiteral(" ")}) {
      EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(glyph), step)
          << glyph.toStdString() << (bold ? " bold in " : " in ") << drawn.toStdString();
    }
    // Both strings have 16 characters in groups of 5, 3 and 8. Measuring whole runs also catches
    // kerning or shaping that single glyphs do not show.
    EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QStringLiteral("Total   1,000.00")),
                     metrics.horizontalAdvance(QStringLiteral("iiiii   iiiiiiii")));
  }
}

TEST(Theme, InstallsPaletteFontAndStyleSheet) {
  testing::ensureAppTheme();
  EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgba(), 0xFFF7F8F3u);
  // 14 pixels at weight 600 is the bodyMedium role.
  EXPECT_EQ(QApplication::font().pixelSize(), 14);
  EXPECT_EQ(QApplication::font().weight(), 600);
  // The selector matches the "variant" property that setButtonVariant() writes, so both must use
  // the same spelling.
  EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QPushButton[variant=\"filled\"]")));
  // Text inputs are drawn in code, not by the style sheet.
  EXPECT_FALSE(qApp->styleSheet().contains(QStringLiteral("QLineEdit")));
}

}  // namespace
}  // namespace velmorant
