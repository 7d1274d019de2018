#pragma once

// Reader mode as plain logic: what the mode actions and the reader-mode menu do to the settings,
// which items the menu shows checked, whether a desktop reader is wanted, and which reader to open.
// The main window applies it to its actions, its menu and its reader. Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uDateTime.h"
#include "foundation/uGuiTypes.h"

#include <QString>
#include <QStringList>

#include <vector>

class TAppSettings;

// "<auto>": the first reader found.
extern const QString c_sAutoDeskReader;
bool IsAutoDeskReader(const QString& AName);

// The icon and the tool caption of a mode ("Search", "Add", "Remove", "Update").
QString RdModeIconName(TReaderMode AMode);
QString RdModeCaption(TReaderMode AMode);

// "Reader mode" toggles reader mode; a mode action switches reader mode off when it is on in that
// mode, else sets the mode and switches reader mode on (one settings update).
void ToggleReaderMode(TAppSettings& ASettings);
void PressRdMode(TAppSettings& ASettings, TReaderMode AMode);
// A mode chosen in the menu: set and switched on, never toggled off.
void ChooseRdMode(TAppSettings& ASettings, TReaderMode AMode);
// The menu's choices of the key source and the reader (one settings update each).
void ChooseDeskReader(TAppSettings& ASettings, TPortType APortType, const QString& AName);
void ChooseAutoDeskReader(TAppSettings& ASettings);

// The desktop reader is wanted: a key input asks for it, or reader mode is on with a reader
// configured and the key source automatic or the desktop reader.
bool DeskReaderWanted(const TAppSettings& ASettings);

// The items of the reader-mode menu between "{Desktop readers}" and the next separator, and what
// the fixed items show checked.
struct TRdMenuReaderItem
{
    QString m_sCaption;
    TPortType m_nPortType = TPortType::ptPortUndef; // the item's Tag
    bool m_fChecked = false;
};
struct TRdMenuState
{
    std::vector<TRdMenuReaderItem> m_aReaders;
    bool m_fAutoSource = false;     // "<Auto>"
    bool m_fCtrReader = false;      // "Controller reader"
    bool m_fAutoDeskReader = false; // "<Auto Desktop Reader>"
    TReaderMode m_nMode = TReaderMode::rmUndef; // the checked mode; rmUndef: "Inactive"
};
TRdMenuState RdMenuState(const TAppSettings& ASettings, const std::vector<TRdInfo>& AReaders,
                         const QStringList& ACcidReaders);

// The reader to open: the configured one, or for "<auto>" the first present reader record with a
// known model (else the first present one) when serial readers are looked for, else the first
// smart-card reader. An empty name or a port type other than serial and smart card: none found.
struct TDeskReaderChoice
{
    TPortType m_nPortType = TPortType::ptPortUndef;
    QString m_sName;
    TRdModel m_nModel = TRdModel::rmModelUndef;
    int32_t m_nSn = -1;
    uint32_t m_nFwVersion = 0;
    TDateTime m_dtFwBuild = 0;
};
TDeskReaderChoice ChooseDeskReaderToOpen(const TAppSettings& ASettings, const std::vector<TRdInfo>& AReaders,
                                         const QStringList& ACcidReaders);
