#include "design_system/foundation/status_palette.h"

#include <array>

namespace velmorant {
namespace {

// One row per tone, in the enum's order. Only the neutral border differs
// from its foreground: it takes the scheme's outline grey.
constexpr std::array<StatusPalette, 5> kPalettes = {{
    {0xFFEAEFE8, 0xFF2D3A31, 0xFFB5C1B2, 0xFFF2F8F4},  // neutral
    {0xFFE4F1F6, 0xFF176C8B, 0xFF176C8B, 0xFFBBD7E5},  // info
    {0xFFE4F6EA, 0xFF16824C, 0xFF16824C, 0xFFBEE4CB},  // success
    {0xFFFFEBC2, 0xFFAC6B08, 0xFFAC6B08, 0xFFF7D79C},  // warning
    {0xFFFBE1DC, 0xFFC74432, 0xFFC74432, 0xFFF0BBB0},  // danger
}};

}  // namespace

const StatusPalette& StatusPalette::of(StatusTone tone) {
  return kPalettes[static_cast<std::size_t>(tone)];
}

QString statusToneName(StatusTone tone) {
  switch (tone) {
    case StatusTone::neutral:
      return QStringLiteral("neutral");
    case StatusTone::info:
      return QStringLiteral("info");
    case StatusTone::success:
      return QStringLiteral("success");
    case StatusTone::warning:
      return QStringLiteral("warning");
    case StatusTone::danger:
      return QStringLiteral("danger");
  }
  return QStringLiteral("neutral");
}

}  // namespace velmorant
