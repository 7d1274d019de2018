/*
 * Turns the reader-mode actions and menu choices into settings changes, and reads the settings
 * back to tell what the menu shows and which reader to open. It keeps no state of its own: the
 * settings are the only link between the two halves. Key source, reader name and port type belong
 * together, so the choosing functions change them inside one update bracket. The name "<auto>"
 * goes with an undefined port type and is resolved against the reader lists only when a reader is
 * to be opened.
 */
#include "main_window/uReaderModeLogic.h"

#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"

#include <QCoreApplication>

const QString c_sAutoDeskReader = QStringLiteral("<auto>");

bool IsAutoDeskReader(const QString& AName)
{
    return AName.compare(c_sAutoDeskReader, Qt::CaseInsensitive) == 0;
}

QString RdModeIconName(TReaderMode AMode)
{
    switch (AMode) {
    case TReaderMode::rmSearch:
        return QStringLiteral("rRdModeSearch");
    case TReaderMode::rmRemove:
        return QStringLiteral("rRdModeRemove");
    case TReaderMode::rmUpdate:
        return QStringLiteral("rRdModeUpdate");
    // Values without a case of their own, rmUndef among them, get the "Add" icon; RdModeCaption
    // falls back the same way.
    default:
        return QStringLiteral("rRdModeAdd");
    }
}

QString RdModeCaption(TReaderMode AMode)
{
    switch (AMode) {
    case TReaderMode::rmSearch:
        return QCoreApplication::translate("TfmMain", "Search");
    case TReaderMode::rmRemove:
        return QCoreApplication::translate("TfmMain", "Remove");
    case TReaderMode::rmUpdate:
        return QCoreApplication::translate("TfmMain", "Update");
    default:
        return QCoreApplication::translate("TfmMain", "Add");
    }
}

void ToggleReaderMode(TAppSettings& ASettings)
{
    ASettings.SetReaderModeOn(!ASettings.m_fReaderModeOn);
}

void PressRdMode(TAppSettings& ASettings, TReaderMode AMode)
{
    // With Search on, pressing Search switches reader mode off, while pressing Add changes the
    // mode and leaves it on. Switching off does not set the mode itself.
    if (ASettings.m_fReaderModeOn && ASettings.m_nReaderMode == AMode) {
        ASettings.SetReaderModeOn(false);
        return;
    }
    ChooseRdMode(ASettings, AMode);
}

void ChooseRdMode(TAppSettings& ASettings, TReaderMode AMode)
{
    // The guard spans both setters, so the mode and the switch count as one change.
    TUpdateGuard<TAppSettings> update(ASettings);
    ASettings.SetReaderMode(AMode);
    ASettings.SetReaderModeOn(true);
}

void ChooseDeskReader(TAppSettings& ASettings, TPortType APortType, const QString& AName)
{
    TUpdateGuard<TAppSettings> update(ASettings);
    ASettings.SetDeskReader(APortType, AName);
    // Picking a reader also makes it the key source; otherwise RdMenuState would not show it
    // checked.
    ASettings.SetKeySource(TKeySourceType::ksDeskReader);
}

void ChooseAutoDeskReader(TAppSettings& ASettings)
{
    ChooseDeskReader(ASettings, TPortType::ptPortUndef, c_sAutoDeskReader);
}

bool DeskReaderWanted(const TAppSettings& ASettings)
{
    // A key input is enough by itself, even with reader mode off or no reader configured.
    return ASettings.m_nDeskRdInput > 0 ||
           (ASettings.m_fReaderModeOn && !ASettings.m_sDeskReader.isEmpty() &&
            (ASettings.m_nKeySource == TKeySourceType::ksAuto || ASettings.m_nKeySource == TKeySourceType::ksDeskReader));
}

TRdMenuState RdMenuState(const TAppSettings& ASettings, const std::vector<TRdInfo>& AReaders,
                         const QStringList& ACcidReaders)
{
    TRdMenuState state;
    QString name;
    TPortType type = TPortType::ptPortUndef;
    // Under any other key source the type stays undefined, which matches no item, so no single
    // reader is shown checked.
    if (ASettings.m_nKeySource == TKeySourceType::ksDeskReader) {
        name = ASettings.m_sDeskReader;
        type = ASettings.m_nRdPortType;
        // A name stored without a port type gets the type from the name. "<auto>" keeps the
        // undefined type, so only m_fAutoDeskReader is set for it.
        if (type == TPortType::ptPortUndef && !IsAutoDeskReader(name))
            type = RdPortNameToPortType(name);
    }
    // Readers are listed only for the kinds being scanned for, and serial ones only while present.
    // Type and name must both match for the check mark, so equal names of different kinds are not
    // confused.
    if (ASettings.m_nScanReaders.Contains(TReaderType::rUsbReader))
        for (const TRdInfo& rd : AReaders)
            if (rd.m_fPresent)
                state.m_aReaders.push_back({rd.m_sPortName, TPortType::ptComPort,
                                            type == TPortType::ptComPort &&
                                                rd.m_sPortName.compare(name, Qt::CaseInsensitive) == 0});
    if (ASettings.m_nScanReaders.Contains(TReaderType::rCcidReader))
        for (const QString& reader : ACcidReaders)
            state.m_aReaders.push_back(
                {reader, TPortType::ptCCID, type == TPortType::ptCCID && reader.compare(name, Qt::CaseInsensitive) == 0});
    state.m_fAutoSource = ASettings.m_nKeySource == TKeySourceType::ksAuto;
    state.m_fCtrReader = ASettings.m_nKeySource == TKeySourceType::ksCtrReader;
    state.m_fAutoDeskReader = ASettings.m_nKeySource == TKeySourceType::ksDeskReader && IsAutoDeskReader(name);
    // A mode that is stored but switched off is reported as rmUndef, which checks "Inactive".
    state.m_nMode = ASettings.m_fReaderModeOn ? ASettings.m_nReaderMode : TReaderMode::rmUndef;
    return state;
}

TDeskReaderChoice ChooseDeskReaderToOpen(const TAppSettings& ASettings, const std::vector<TRdInfo>& AReaders,
                                         const QStringList& ACcidReaders)
{
    TDeskReaderChoice choice;
    choice.m_nPortType = ASettings.m_nRdPortType;
    // Copies what the record knows of the device; without a matching record the choice keeps its
    // defaults, such as -1 for m_nSn.
    const auto takeRecord = [&choice](const TRdInfo& ARd) {
        choice.m_nModel = ARd.m_nModel;
        choice.m_nSn = ARd.m_nSn;
        choice.m_nFwVersion = ARd.m_nFwVersion;
        choice.m_dtFwBuild = ARd.m_dtFwBuild;
    };
    if (IsAutoDeskReader(ASettings.m_sDeskReader)) {
        // The stored type is dropped, so that finding nothing returns an empty name with an
        // undefined type.
        choice.m_nPortType = TPortType::ptPortUndef;
        if (ASettings.m_nScanReaders.Contains(TReaderType::rUsbReader)) {
            const TRdInfo* found = nullptr;
            for (const TRdInfo& rd : AReaders)
                if (rd.m_fPresent && rd.m_nModel != TRdModel::rmModelUndef) {
                    found = &rd;
                    break;
                }
            // Second pass, for when no present reader has a known model; !found keeps the first
            // hit. With COM3 of unknown and COM5 of known model, COM5 is chosen; with both
            // unknown, COM3.
            for (const TRdInfo& rd : AReaders)
                if (!found && rd.m_fPresent)
                    found = &rd;
            if (found) {
                choice.m_sName = found->m_sPortName;
                choice.m_nPortType = found->m_nPortType;
                takeRecord(*found);
            }
        }
        // Smart-card readers come second, tried only when the serial search gave no name.
        if (choice.m_sName.isEmpty() && ASettings.m_nScanReaders.Contains(TReaderType::rCcidReader) &&
            !ACcidReaders.isEmpty()) {
            choice.m_sName = ACcidReaders.first();
            choice.m_nPortType = TPortType::ptCCID;
        }
        return choice;
    }
    choice.m_sName = ASettings.m_sDeskReader;
    if (choice.m_nPortType == TPortType::ptPortUndef) {
        // The type comes from the name here, and a record has to match both type and name, letter
        // case aside. Smart-card readers are not looked up in AReaders.
        choice.m_nPortType = RdPortNameToPortType(choice.m_sName);
        if (choice.m_nPortType != TPortType::ptCCID)
            for (const TRdInfo& rd : AReaders)
                if (rd.m_nPortType == choice.m_nPortType &&
                    rd.m_sPortName.compare(choice.m_sName, Qt::CaseInsensitive) == 0) {
                    takeRecord(rd);
                    break;
                }
    }
    return choice;
}
