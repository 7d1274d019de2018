// The rules of the appearance, history and confirmations pages of the settings dialog without a
// screen, over the dialog's own working copy: the language list and the item of a stored language,
// the history handbook's groups in the order it gives them (also a language's reordered copy) with
// the ids mapped to flags and options, clicks on the check images, and the confirmation rows with
// their questions, a language's extra line mapping to no question.

#include "settings_dialogs/uSConfirmPgData.h"
#include "settings_dialogs/uSHistoryPgData.h"
#include "settings_dialogs/uSInterfacePgData.h"
#include "settings_dialogs/uSettingsDlgData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uGuiHandbooks.h"
#include "support/LiveSettings.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using C = TSHistoryPgData::TColumn;
using I = TSHistoryPgData::TImage;

class Pages2Data : public ::testing::Test
{
protected:
    void TearDown() override { SetHandbookLanguageSource({}); }

    TLiveSettings m_oLive;
    TSettingsDlgData m_oDlg{m_oLive.m_oSettings, false};
    TAppSettings& Work() { return m_oDlg.WorkSet(); }
};

QStringList GroupNames(const TSHistoryPgData& AData)
{
    QStringList names;
    for (const auto& g : AData.Groups())
        names << g.m_sName;
    return names;
}

} // namespace

TEST_F(Pages2Data, TheLanguageListAndTheItemOfTheStoredLanguage)
{
    std::vector<TLangInfo> langs(2);
    langs[0].m_nLocale = 1049;
    langs[0].m_sDisplay = QStringLiteral("Russian");
    langs[1].m_nLocale = 1058;
    langs[1].m_sDisplay = QStringLiteral("Ukrainian");
    const auto items = TSInterfacePgData::MakeLanguageItems(langs, 1033);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].m_sText, QStringLiteral("<Auto> [Internal English]")) << "no installed language is the system's";
    EXPECT_EQ(items[1].m_sText, QStringLiteral("Internal English"));
    EXPECT_EQ(items[1].m_nLCID, 4294967295u);
    EXPECT_EQ(items[3].m_sText, QStringLiteral("Ukrainian"));
    EXPECT_EQ(TSInterfacePgData::MakeLanguageItems(langs, 1049)[0].m_sText, QStringLiteral("<Auto> [Russian]"));

    TSInterfacePgData data(m_oDlg);
    const struct
    {
        uint32_t m_nStored;
        int m_nItem;
        uint32_t m_nSaved;
    } cases[] = {{0, 0, 0}, {4294967295u, 1, 4294967295u}, {1058, 3, 1058},
                 {1031, 1, 4294967295u}}; // a language since removed: "Internal English"
    for (const auto& c : cases) {
        Work().m_nLanguage = c.m_nStored;
        const int item = data.StoredLanguageIndex(items);
        EXPECT_EQ(item, c.m_nItem) << c.m_nStored;
        data.SaveLanguage(items, item);
        EXPECT_EQ(Work().m_nLanguage, c.m_nSaved) << c.m_nStored;
    }
    data.SaveLanguage(items, -1);
    EXPECT_EQ(Work().m_nLanguage, 4294967295u) << "no item selected: unchanged";

    Work().m_nLanguage = 0;
    EXPECT_FALSE(data.ResetToDefault());
    data.SaveTray({true, false});
    EXPECT_TRUE(data.ResetToDefault());
    EXPECT_FALSE(Work().m_fTrayMinimize);
}

TEST_F(Pages2Data, HistoryRowsMapToFlagsAndOptionsAndOnlyImagesChangeThem)
{
    TSHistoryPgData data(m_oDlg);
    EXPECT_EQ(GroupNames(data),
              (QStringList{"Main window position", "Dialog box positions", "Program Messages panel", "Connection tab",
                           "Controller tab", "Facility tab", "Tables"}));
    EXPECT_EQ(data.Groups()[4].m_aRows[0].m_sName, QStringLiteral("Current page"));
    EXPECT_EQ(data.Groups()[4].m_aRows[0].m_nId, 9);

    EXPECT_FALSE(data.ResetToDefault());
    const struct
    {
        int m_nId;
        C m_nColumn;
        I m_nImage;
    } images[] = {{1, C::hcLoad, I::hiChecked},      {1, C::hcParameter, I::hiNone}, {9, C::hcSave, I::hiUnchecked},
                  {6, C::hcParameter, I::hiUnchecked}, {6, C::hcLoad, I::hiNone},      {14, C::hcParameter, I::hiChecked},
                  {11, C::hcParameter, I::hiNone},     {11, C::hcLoad, I::hiNone},     {99, C::hcSave, I::hiNone}};
    for (const auto& i : images)
        EXPECT_EQ(data.Image(i.m_nId, i.m_nColumn), i.m_nImage) << i.m_nId << " " << int(i.m_nColumn);

    // The caption of a flag row, and ids without a meaning, change nothing.
    EXPECT_FALSE(data.ImageClicked(9, C::hcParameter));
    EXPECT_FALSE(data.ImageClicked(11, C::hcLoad));
    EXPECT_FALSE(m_oDlg.Modified());

    Work().m_nSaveParams = THistoryFlags::FromBits(127 | 128 | 512);
    Work().m_nLoadParams = THistoryFlags::FromBits(127 | 128);
    EXPECT_TRUE(data.ImageClicked(9, C::hcSave)); // "Save" of "Current page" on the controller tab
    EXPECT_EQ(Work().m_nSaveParams.ToBits(), 127u | 512u);
    EXPECT_EQ(Work().m_nLoadParams.ToBits(), 127u | 128u);
    EXPECT_TRUE(m_oDlg.Modified());
    EXPECT_TRUE(data.ImageClicked(16, C::hcParameter));
    EXPECT_TRUE(Work().m_fCommonFacCP);
    EXPECT_TRUE(data.ImageClicked(14, C::hcParameter));
    EXPECT_FALSE(Work().m_fTablesCollapse);

    EXPECT_TRUE(data.ResetToDefault());
    EXPECT_FALSE(Work().m_fCommonFacCP);
    EXPECT_TRUE(Work().m_fTablesCollapse);
    EXPECT_EQ(Work().m_nSaveParams.ToBits(), 127u);
    EXPECT_EQ(Work().m_nLoadParams.ToBits(), 127u);
}

TEST_F(Pages2Data, ALanguagesHandbooksReorderTheHistoryAndAddAConfirmationLine)
{
    SetHandbookLanguageSource([](const QString& AName) -> std::optional<QByteArray> {
        if (AName == QLatin1String("RHISTORY"))
            return QByteArray("\xEF\xBB\xBF{\"groups\": [{\"name\": \"Tabellen\", \"items\": [{\"id\": 14, \"name\": \"Zustand\"}]},"
                              "{\"name\": \"Hauptfenster\", \"items\": [{\"id\": 2, \"name\": \"Gr\xC3\xB6\xC3\x9F" "e\"}]}]}");
        if (AName == QLatin1String("RCONFIRMS"))
            return QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nzehn");
        return std::nullopt;
    });
    TSHistoryPgData history(m_oDlg);
    EXPECT_EQ(GroupNames(history), (QStringList{"Tabellen", "Hauptfenster"}));
    EXPECT_EQ(history.Groups()[1].m_aRows[0].m_sName, QString::fromUtf8("Gr\xC3\xB6\xC3\x9F" "e"));
    EXPECT_TRUE(history.ImageClicked(2, C::hcLoad));
    EXPECT_FALSE(Work().m_nLoadParams.Contains(THistoryFlag::hfMainFormSize)) << "the id keeps its meaning";

    TSConfirmPgData confirms(m_oDlg);
    m_oDlg.SetModifiedFlag(false);
    ASSERT_EQ(confirms.Captions().size(), 10);
    EXPECT_EQ(confirms.Captions()[9], QStringLiteral("zehn"));
    EXPECT_FALSE(confirms.SetRowChecked(9, true)) << "the tenth line stands for no question";
    EXPECT_FALSE(m_oDlg.Modified());
    EXPECT_EQ(TSConfirmPgData::RowTip(9), QString());

    EXPECT_TRUE(TSHistoryPgData::ParseGroups("not json").empty());
}

TEST_F(Pages2Data, ConfirmationRowsTheirQuestionsAndTheWholeSet)
{
    TSConfirmPgData data(m_oDlg);
    ASSERT_EQ(data.Captions().size(), 9);
    EXPECT_EQ(data.Captions()[0], QStringLiteral("Exit Brelvane"));
    EXPECT_EQ(data.Captions()[8], QStringLiteral("Not shortening the key number when the major part is 0"));
    for (int row = 0; row < 9; ++row)
        EXPECT_EQ(data.RowChecked(row), row >= 2) << row;
    EXPECT_EQ(TSConfirmPgData::RowTip(3), QStringLiteral("\"%s\" is already in the list. Replace it?"));
    EXPECT_EQ(TSConfirmPgData::RowTip(4), QStringLiteral("Reboot the %s converter?"));

    EXPECT_FALSE(data.ResetToDefault());
    EXPECT_TRUE(data.SetConfirms(TSConfirmPgData::kAllConfirms));
    m_oDlg.SetModifiedFlag(false);
    EXPECT_FALSE(data.SetConfirms(TSConfirmPgData::kAllConfirms)) << "all nine already: Apply stays disabled";
    EXPECT_FALSE(m_oDlg.Modified());
    EXPECT_TRUE(data.SetRowChecked(2, false));
    EXPECT_EQ(Work().m_nConfirms.ToBits(), 511u & ~4u);
    EXPECT_TRUE(data.ResetToDefault());
    EXPECT_EQ(Work().m_nConfirms.ToBits(), 508u);
}
