#pragma once

// Default values of the list-like settings: table columns, tool bars, hot keys, fonts, the theme and
// the remembered window positions. The settings store applies them when created and reset; the
// customisation dialogs take their "default" buttons from here too.

#include "foundation/uAppTypes.h"
#include "foundation/uGuiTypes.h"

#include <QPoint>
#include <QSize>
#include <array>

// A coordinate or extent that is not known yet.
constexpr int32_t WinPosUnknown = INT32_MIN;

using TWinPosArray = std::array<QPoint, SavePosWinCount>;
using TWinSizeArray = std::array<QSize, SavePosWinCount>;
using TWinStateArray = std::array<TWinStateFlags, 1>;

// Replaces the column array of the table with its defaults; mtiUndef and unknown ids leave it alone.
void GetDefaultTableSettings(TMyTableId AKind, TMyTableSettings& VState);
// Number of columns of a table (0 for mtiUndef and unknown ids).
int GetTableColumnCount(TMyTableId AKind);
// The resource text (caption, CR, hint) of a column of a table; nullptr when the id names none.
const char* GetTableColumnCaption(TMyTableId AKind, int AColumnId);

// Sets flags, widths and items; ids outside mtbiMain..mtbiFacAreas leave V untouched.
void GetDefaultToolbarSettings(TMyToolbarId AKind, TMyToolbarSettings& V);

void GetDefaultShortcuts(TMyShortcuts& V);

// The font an element has when the theme leaves it open. The menu and hint fonts come from the
// system's general font when a GUI application runs.
void GetDefaultFont(TAppFontElementId AId, TAppThemeFont& VFont);
// The element whose font an element inherits; afeNone for the top-level ones.
TAppFontElementId GetParentFontElement(TAppFontElementId AId);

// Clears the list and adds the one default theme "Windows".
void GetDefaultThemeSettings(TAppThemes& V);

void GetDefaultWinPos(TWinPosArray& V);
void GetDefaultWinSize(TWinSizeArray& V);
void GetDefaultWinState(TWinStateArray& V);

// "Documents" in portable mode, else empty.
QString GetDefaultDocDir(bool APortable);
TExternalTools GetDefaultExtTools();
// One enabled listening port, 25000.
std::vector<TListenItem> GetDefaultListenPorts();

// The e-mail account a first start has, and the notifications page's Reset puts back: placeholders
// that name no real mailbox.
namespace EMailDefaults {
inline constexpr const char* From = "sender@example.com";
inline constexpr const char* To = "recipient@example.org";
inline constexpr const char* SmtpServer = "smtp.example.com";
inline constexpr uint16_t SmtpPort = 465;
inline constexpr TEMailSSLMode SslMode = TEMailSSLMode::emsTLS;
} // namespace EMailDefaults
