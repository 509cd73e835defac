#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace velmorant {

class BreakpointBox;

// The rows of the settings screens, each switching by the width it is given.

// Fields side by side in equal widths, 8 apart, from 640 px; narrower,
// stacked at full width, 8 apart.
BreakpointBox* makeSettingsFieldRow(const QList<QWidget*>& fields, QWidget* parent = nullptr);

// Fields and one button: from 640 px the fields side by side in equal
// widths followed by the button; narrower, the fields stacked at full width
// with the button right-aligned below them.
BreakpointBox* makeSettingsActionRow(const QList<QWidget*>& fields, QWidget* button,
                                     QWidget* parent = nullptr);

// Two fields of a dialog side by side in equal widths, 8 apart, from 500 px;
// narrower, one above the other, 8 apart.
BreakpointBox* makeDialogFieldPair(QWidget* first, QWidget* second, QWidget* parent = nullptr);

// The height of the settings tab pages: the window height less 390, kept
// between 300 and 430, when the available width is at least 720; else the
// window height less 410, kept between 300 and 380.
int settingsTabWorkspaceHeight(int windowHeight, int availableWidth);

// The style sheet of a multi-line field drawn like the one-line fields: a
// white box with rounded corners, a grey line, brand green while focused.
QString multiLineFieldStyle();

inline constexpr int kSettingsRowBreakpoint = 640;
inline constexpr int kDialogPairBreakpoint = 500;
inline constexpr int kSettingsWorkspaceBreakpoint = 720;

}  // namespace velmorant
