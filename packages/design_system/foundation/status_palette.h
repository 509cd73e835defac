#pragma once

#include <QRgb>
#include <QString>

namespace velmorant {

// How a badge, banner or status text signals state. Screens choose by
// meaning: success for done, healthy or linked; warning for what needs
// attention; danger for failures and blocking states; info for emphasised
// information; neutral for plain or idle states. Never stored.
enum class StatusTone { neutral, info, success, warning, danger };

inline constexpr StatusTone kAllStatusTones[] = {StatusTone::neutral, StatusTone::info,
                                                 StatusTone::success, StatusTone::warning,
                                                 StatusTone::danger};

QString statusToneName(StatusTone tone);

// The one constant colour set of a tone. Components draw `border` at reduced
// opacity (badgeBorderOpacity, bannerBorderOpacity).
struct StatusPalette {
  QRgb background;  // fill of a badge, banner or status chip
  QRgb foreground;  // its text and icon
  QRgb border;      // its outline
  QRgb accent;      // icon tile inside a full banner

  static const StatusPalette& of(StatusTone tone);

  friend constexpr bool operator==(const StatusPalette&, const StatusPalette&) = default;
};

inline constexpr double kBadgeBorderOpacity = 0.22;
inline constexpr double kBannerBorderOpacity = 0.30;

}  // namespace velmorant
