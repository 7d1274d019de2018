#pragma once

// The rules of the settings dialog's "History" page as plain code: the groups and rows of the
// "RHISTORY" handbook (the loaded language's copy first) in the order it gives them, each row's id
// mapped by two fixed tables to a flag of what is loaded at start and saved at exit, or to an option
// (an id that maps to neither is shown and does nothing), and the clicks on a row's check images,
// which edit the working copy directly. Main thread only.

#include "foundation/uAppTypes.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class ISettingsDlg;

class TSHistoryPgData
{
public:
    enum class TLvHistOption : uint8_t
    {
        LvHintOptionUndef,
        LvHintOptionRelWinPos,
        LvHintOptionSaveConnectDate,
        LvHintOptionCommonCtrCP,
        LvHintOptionTablesCollapse,
        LvHintOptionCommonFacCP
    };
    enum class TColumn : uint8_t
    {
        hcParameter,
        hcLoad,
        hcSave
    };
    struct TRow
    {
        int m_nId = 0;
        QString m_sName;
    };
    struct TGroup
    {
        QString m_sName;
        std::vector<TRow> m_aRows;
    };
    // What a column of a row shows: no image, or the check image ticked or not.
    enum class TImage : uint8_t
    {
        hiNone,
        hiUnchecked,
        hiChecked
    };

    explicit TSHistoryPgData(ISettingsDlg& ADlg);

    // The groups of a handbook text (UTF-8 JSON, a byte-order mark allowed); none when it does not parse.
    static std::vector<TGroup> ParseGroups(const QByteArray& AJson);
    static std::optional<THistoryFlag> TryParamIdToHistoryFlag(int AId);
    static TLvHistOption ParamIdToOption(int AId);

    const std::vector<TGroup>& Groups() const { return m_aGroups; }
    TImage Image(int AId, TColumn AColumn) const;
    // A click on the check image in AColumn of row AId; false when it changes nothing.
    bool ImageClicked(int AId, TColumn AColumn);
    bool ResetToDefault();

private:
    bool& OptionField(TLvHistOption AOption) const;

    ISettingsDlg& m_rDlg;
    std::vector<TGroup> m_aGroups;
};
