/*
 * Turns the handbook's JSON into groups of rows and answers, for a row's id and a column, which
 * check image to show and what a click on it changes. Image decides both: ImageClicked first asks
 * it whether there is an image at all, so what is shown and what can be clicked stay the same. An
 * id is tried as a history flag first and as an option second. Values are read from and written to
 * the dialog's working copy, and a change marks the dialog as modified.
 */
#include "settings_dialogs/uSHistoryPgData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uGuiHandbooks.h"
#include "settings_dialogs/uSettingsTab.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <iterator>

namespace {

using O = TSHistoryPgData::TLvHistOption;
// The seven lowest bits set; the reset uses it for the load set and the save set alike.
constexpr uint64_t kDefaultParams = 127;

} // namespace

TSHistoryPgData::TSHistoryPgData(ISettingsDlg& ADlg)
    : m_rDlg(ADlg), m_aGroups(ParseGroups(LoadHandbookResource(QStringLiteral("RHISTORY"))))
{
}

std::vector<TSHistoryPgData::TGroup> TSHistoryPgData::ParseGroups(const QByteArray& AJson)
{
    QByteArray text = AJson;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    std::vector<TGroup> groups;
    if (!doc.isObject())
        return groups;
    // Missing or wrongly typed keys do not stop the reading: they give an empty list, an empty
    // name or id 0, and id 0 is in neither table, so such a row has no image.
    for (const QJsonValue g : doc.object().value(QStringLiteral("groups")).toArray()) {
        TGroup group{g.toObject().value(QStringLiteral("name")).toString(), {}};
        for (const QJsonValue item : g.toObject().value(QStringLiteral("items")).toArray())
            group.m_aRows.push_back({item.toObject().value(QStringLiteral("id")).toInt(),
                                     item.toObject().value(QStringLiteral("name")).toString()});
        groups.push_back(std::move(group));
    }
    return groups;
}

std::optional<THistoryFlag> TSHistoryPgData::TryParamIdToHistoryFlag(int AId)
{
    // An id's position here is the flag's numeric value: id 5 stands at 4, id 7 at 5 and id 15 at
    // 9. An entry added or moved in the middle would shift the flags of those after it.
    static const int c_aIds[] = {1, 2, 3, 4, 5, 7, 8, 9, 12, 15};
    for (size_t i = 0; i < std::size(c_aIds); ++i)
        if (c_aIds[i] == AId)
            return static_cast<THistoryFlag>(i);
    return std::nullopt;
}

TSHistoryPgData::TLvHistOption TSHistoryPgData::ParamIdToOption(int AId)
{
    switch (AId) {
    case 6:
        return O::LvHintOptionRelWinPos;
    case 13:
        return O::LvHintOptionSaveConnectDate;
    case 10:
        return O::LvHintOptionCommonCtrCP;
    case 14:
        return O::LvHintOptionTablesCollapse;
    case 16:
        return O::LvHintOptionCommonFacCP;
    default:
        return O::LvHintOptionUndef;
    }
}

// Gives a reference into the working copy, so assigning to the result changes the setting. Callers
// must rule out LvHintOptionUndef beforehand, since it ends at the same field as
// LvHintOptionCommonFacCP.
bool& TSHistoryPgData::OptionField(TLvHistOption AOption) const
{
    TAppSettings& s = m_rDlg.WorkSet();
    switch (AOption) {
    case O::LvHintOptionRelWinPos:
        return s.m_fDlgRelativePos;
    case O::LvHintOptionSaveConnectDate:
        return s.m_fSaveConnectDate;
    case O::LvHintOptionCommonCtrCP:
        return s.m_fCommonCtrCP;
    case O::LvHintOptionTablesCollapse:
        return s.m_fTablesCollapse;
    case O::LvHintOptionCommonFacCP:
    case O::LvHintOptionUndef:
        break;
    }
    return s.m_fCommonFacCP;
}

TSHistoryPgData::TImage TSHistoryPgData::Image(int AId, TColumn AColumn) const
{
    const auto image = [](bool AOn) { return AOn ? TImage::hiChecked : TImage::hiUnchecked; };
    const TAppSettings& s = m_rDlg.WorkSet();
    if (const std::optional<THistoryFlag> flag = TryParamIdToHistoryFlag(AId)) {
        if (AColumn == TColumn::hcLoad)
            return image(s.m_nLoadParams.Contains(*flag));
        if (AColumn == TColumn::hcSave)
            return image(s.m_nSaveParams.Contains(*flag));
        // A flag has separate load and save states, so its Parameter cell stays empty; an option
        // is the reverse and shows its image there alone.
        return TImage::hiNone;
    }
    const TLvHistOption option = ParamIdToOption(AId);
    if (option == O::LvHintOptionUndef || AColumn != TColumn::hcParameter)
        return TImage::hiNone;
    return image(OptionField(option));
}

bool TSHistoryPgData::ImageClicked(int AId, TColumn AColumn)
{
    // Past this test the id is known and the column fits it: a flag can only have come with hcLoad
    // or hcSave, which is why the choice below needs just one comparison.
    if (Image(AId, AColumn) == TImage::hiNone)
        return false;
    TAppSettings& s = m_rDlg.WorkSet();
    if (const std::optional<THistoryFlag> flag = TryParamIdToHistoryFlag(AId)) {
        THistoryFlags& params = AColumn == TColumn::hcLoad ? s.m_nLoadParams : s.m_nSaveParams;
        if (params.Contains(*flag))
            params.Exclude(*flag);
        else
            params.Include(*flag);
    } else {
        bool& option = OptionField(ParamIdToOption(AId));
        option = !option;
    }
    m_rDlg.SetModifiedFlag(true);
    return true;
}

bool TSHistoryPgData::ResetToDefault()
{
    TAppSettings& s = m_rDlg.WorkSet();
    // m_fTablesCollapse is the one option whose default is true. If a single value differs, the
    // whole set is written again.
    if (s.m_nLoadParams.ToBits() == kDefaultParams && s.m_nSaveParams.ToBits() == kDefaultParams &&
        !s.m_fDlgRelativePos && !s.m_fCommonCtrCP && !s.m_fSaveConnectDate && !s.m_fCommonFacCP && s.m_fTablesCollapse)
        return false;
    s.m_nLoadParams = THistoryFlags::FromBits(kDefaultParams);
    s.m_nSaveParams = THistoryFlags::FromBits(kDefaultParams);
    s.m_fDlgRelativePos = false;
    s.m_fCommonCtrCP = false;
    s.m_fSaveConnectDate = false;
    s.m_fCommonFacCP = false;
    s.m_fTablesCollapse = true;
    m_rDlg.SetModifiedFlag(true);
    return true;
}
