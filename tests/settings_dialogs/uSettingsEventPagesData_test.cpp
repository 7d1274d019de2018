// The rules of the settings dialog's events, event-log and photo-verification pages without a screen,
// over a working copy of the test's own: the event-kind rows and their mask bits, the filter's
// switch and mask edits, the dragged check lists with their fixed row and drop targets, the key
// format that becomes the document's at once, the time-out's rounding and the resets.

#include "settings_dialogs/uSEventLogPgData.h"
#include "settings_dialogs/uSEventsPgData.h"
#include "settings_dialogs/uSPhotoVerificationPgData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uKeyFormat.h"
#include "model/uDbTypesCtrEvLog.h"
#include "storage/uDbDoc.h"
#include "support/LiveSettings.h"
#include "ui_kit/uEvTypesViewData.h"
#include "ui_kit/uListItem.h"

#include <gtest/gtest.h>

namespace {

// The dialog as the pages see it: the working copy and the modified flag.
class TFakeDlg : public ISettingsDlg
{
public:
    TAppSettings& WorkSet() override { return m_oSet; }
    bool Autorun() const override { return false; }
    void SetAutorun(bool) override {}
    void SetModifiedFlag(bool AValue) override { m_fModified = AValue; }
    void ParamChange() override { m_fModified = true; }
    bool SelectPage(TSettingPageId, bool) override { return true; }
    bool SelectAdvancedPage(uint8_t, bool) override { return true; }
    bool CanConfirm(TConfirmFlag) const override { return true; }
    bool Confirm(const QString&, TConfirmFlag) override { return true; }

    TAppSettings m_oSet{false};
    bool m_fModified = false;
};

QStringList Captions(const TSettingsCheckRows& ARows, QString (*ACaption)(int))
{
    QStringList a;
    for (const TSettingsCheckRow& r : ARows.m_aRows)
        a << (r.m_fChecked ? QStringLiteral("+") : QStringLiteral("-")) + ACaption(r.m_nValue);
    return a;
}

TEST(SettingsEventTypes, EveryRowShowsItsEventKindAndItsBitInTheMask)
{
    TEvTypesViewData vd;
    ASSERT_EQ(vd.GetCount(), 31);
    uint64_t nAll = 0;
    for (int r = 0; r < vd.GetCount(); ++r) {
        EXPECT_EQ(TEvTypesViewData::RowBit(r), CtrEventTypeToBit(TCtrEventType(r + 1))) << r;
        nAll |= TEvTypesViewData::RowBit(r);
    }
    // 31 distinct bits; 11, 12, 20, 21 and 35 and above belong to no row.
    EXPECT_EQ(__builtin_popcountll(nAll), 31);
    for (int nBit : {11, 12, 20, 21, 35, 63})
        EXPECT_EQ(nAll & (uint64_t(1) << nBit), 0u) << nBit;
    vd.m_nEvMask = uint64_t(1) << 13;
    TListItem item;
    item.Index = 11;
    vd.GetData(item);
    EXPECT_EQ(item.Caption, QStringLiteral("Restart controller"));
    EXPECT_EQ(item.CellState(0).m_nStateImage, c_nCheckSet);
    item.Clear();
    item.Index = 10;
    vd.GetData(item);
    EXPECT_EQ(item.Caption, QStringLiteral("Passage was"));
    EXPECT_EQ(item.CellState(0).m_nStateImage, c_nCheckClear);
    EXPECT_EQ(TEvTypesViewData::RowBit(31), 0u);
}

TEST(SettingsEventsPage, TheFilterAndItsMaskAreEditedBitByBit)
{
    TFakeDlg dlg;
    TSEventsPgData d(dlg);
    EXPECT_FALSE(d.ListEnabled());
    EXPECT_EQ(d.Mask(), ~uint64_t(0));
    EXPECT_FALSE(d.ResetToDefault());
    EXPECT_FALSE(dlg.m_fModified);

    d.ToggleRow(11); // "Restart controller"
    EXPECT_EQ(d.Mask(), ~(uint64_t(1) << 13));
    EXPECT_TRUE(dlg.m_fModified);
    // Space over a ticked, an unticked and a ticked row: each inverted on its own.
    d.ToggleRows({10, 11, 12});
    EXPECT_EQ(d.Mask(), ~((uint64_t(1) << 10) | (uint64_t(1) << 14)));
    d.UncheckAll();
    EXPECT_EQ(d.Mask(), 0u);
    d.CheckAll();
    EXPECT_EQ(dlg.m_oSet.m_nCtrEventMask, ~uint64_t(0));
    d.SetFilter(true);
    EXPECT_TRUE(d.ListEnabled());
    dlg.m_fModified = false;
    EXPECT_TRUE(d.ResetToDefault());
    EXPECT_FALSE(d.Filter());
    EXPECT_TRUE(dlg.m_fModified);
}

class SettingsEventLogPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pOld = g_pDbDoc;
        m_oDoc = std::make_unique<TDbDoc>();
        m_oDoc->m_oKeyFmts.LoadDefaultFormats();
        g_pDbDoc = m_oDoc.get();
    }
    void TearDown() override
    {
        g_pDbDoc = m_pOld;
        m_oDoc.reset();
    }
    QStringList Rows(const TSEventLogPgData& d) { return Captions(d.Rows(), &TSEventLogPgData::ValueCaption); }

    TLiveSettings m_oLive;
    TFakeDlg m_oDlg;
    std::unique_ptr<TDbDoc> m_oDoc;
    TDbDoc* m_pOld = nullptr;
};

TEST_F(SettingsEventLogPage, TheFirstRowStaysFirstAndTickedWhileTheOthersMove)
{
    TSEventLogPgData d(m_oDlg, m_oDoc.get());
    d.LoadRows();
    ASSERT_EQ(d.Rows().Count(), 16);
    EXPECT_EQ(Rows(d).mid(0, 7), (QStringList{"+Event Position in Controller", "+Event type", "+Date and time",
                                              "+Direction", "+Key number", "+Employee's name", "-Raw data"}));
    EXPECT_FALSE(d.Rows().CanDrag(0));
    // Dropped on the first row it lands second; dropped below the rows it lands last.
    EXPECT_TRUE(d.DropRow(15, 0));
    EXPECT_EQ(Rows(d)[1], QStringLiteral("-Key description"));
    EXPECT_TRUE(d.DropRow(1, -1));
    EXPECT_EQ(Rows(d)[15], QStringLiteral("-Key description"));
    EXPECT_FALSE(d.DropRow(0, 5));
    EXPECT_TRUE(d.DropRow(6, 1)); // "Raw data" second
    d.TickRow(1, true);
    d.TickRow(0, false); // the position cannot be unticked
    d.SaveOrder();
    EXPECT_EQ(m_oDlg.m_oSet.m_aEvLogOrder[0], TEvLogParam::elpEventRaw);
    EXPECT_EQ(m_oDlg.m_oSet.m_aEvLogOrder[14], TEvLogParam::elpKeyDescription);
    EXPECT_EQ(m_oDlg.m_oSet.m_nEvLogSValues.ToBits(), 126u | (1u << 7));

    EXPECT_TRUE(d.UncheckAll());
    EXPECT_EQ(m_oDlg.m_oSet.m_nEvLogSValues.ToBits(), 2u);
    EXPECT_EQ(Rows(d).filter(QStringLiteral("+")).size(), 1);
    EXPECT_TRUE(d.CheckAll());
    EXPECT_EQ(m_oDlg.m_oSet.m_nEvLogSValues.ToBits(), 0x1FFFEu);
    EXPECT_FALSE(d.CheckAll());
    EXPECT_EQ(Rows(d).filter(QStringLiteral("-")).size(), 0);
    EXPECT_EQ(TSEventLogPgData::ValueCaption(17), QString());
}

// The chosen format is the document's at once, its name in the live settings and the working copy;
// the reset brings "Dallas" back the same way.
TEST_F(SettingsEventLogPage, AChosenKeyFormatIsTheDocumentsAtOnce)
{
    TSEventLogPgData d(m_oDlg, m_oDoc.get());
    const QStringList aNames = d.KeyFormatNames();
    const qsizetype nEm = aNames.indexOf(QStringLiteral("Em-Marine"));
    ASSERT_GE(nEm, 0) << aNames.join(u',').toStdString();
    EXPECT_EQ(d.CurrentKeyFormat(), -1);
    d.SaveKeyFormat(int(nEm));
    ASSERT_NE(m_oDoc->m_pEvLogKeyFmt, nullptr);
    EXPECT_EQ(m_oDoc->m_pEvLogKeyFmt->m_sName, QStringLiteral("Em-Marine"));
    EXPECT_EQ(m_oLive.m_oSettings.m_sEvLogKeyFmt, QStringLiteral("Em-Marine"));
    EXPECT_EQ(m_oDlg.m_oSet.m_sEvLogKeyFmt, QStringLiteral("Em-Marine"));
    EXPECT_EQ(d.CurrentKeyFormat(), int(nEm));

    m_oDlg.m_oSet.m_nEvLogMin = 7;
    EXPECT_TRUE(d.ResetToDefault());
    EXPECT_EQ(m_oDoc->m_pEvLogKeyFmt->m_sName, QStringLiteral("Dallas"));
    EXPECT_EQ(m_oLive.m_oSettings.m_sEvLogKeyFmt, QStringLiteral("Dallas"));
    EXPECT_EQ(m_oDlg.m_oSet.m_nEvLogMin, 0);
    m_oDlg.m_fModified = false;
    EXPECT_FALSE(d.ResetToDefault());
    EXPECT_FALSE(m_oDlg.m_fModified);
}

TEST(SettingsPhotoVerificationPage, TimeOutsRoundToTheNearestMillisecond)
{
    struct TCase
    {
        double dSeconds;
        uint32_t nMs;
    };
    for (const TCase& c : {TCase{2.0007, 2001}, TCase{2.0004, 2000}, TCase{15, 15000}, TCase{0.001, 1},
                           TCase{0.0004, 0}, TCase{-1, 0}, TCase{99999, 99999000}, TCase{1e12, UINT32_MAX}})
        EXPECT_EQ(TSPhotoVerificationPgData::SecondsToMs(c.dSeconds), c.nMs) << c.dSeconds;
}

TEST(SettingsPhotoVerificationPage, ColumnsMoveWithTheirTicksAndAreSavedAsOrderAndHiddenSet)
{
    TFakeDlg dlg;
    TSPhotoVerificationPgData d(dlg);
    d.LoadRows();
    ASSERT_EQ(d.Rows().Count(), 9);
    const QStringList aDefault = Captions(d.Rows(), &TSPhotoVerificationPgData::ParamCaption);
    EXPECT_EQ(aDefault[4], QStringLiteral("-Description"));
    EXPECT_EQ(aDefault[5], QStringLiteral("-File photo"));
    EXPECT_EQ(aDefault[8], QStringLiteral("+Controller"));
    EXPECT_FALSE(d.ResetToDefault());

    // "File photo" dragged to the top and ticked, "Time" dropped below the rows.
    EXPECT_TRUE(d.DropRow(5, 0));
    d.TickRow(0, true);
    EXPECT_TRUE(d.DropRow(1, -1));
    d.SaveRows();
    EXPECT_EQ(dlg.m_oSet.m_aPVTblParsOrder, (TPVTblParsOrder{5, 1, 2, 3, 4, 6, 7, 8, 0}));
    EXPECT_EQ(dlg.m_oSet.m_nPVTblHidePars.ToBits(), 0x50u);

    EXPECT_FALSE(d.AutoHide());
    d.SetAutoHide(true);
    EXPECT_TRUE(dlg.m_oSet.m_fPvAutoHide);
    EXPECT_TRUE(d.ResetToDefault());
    EXPECT_FALSE(dlg.m_oSet.m_fPvAutoHide);
    EXPECT_EQ(Captions(d.Rows(), &TSPhotoVerificationPgData::ParamCaption), aDefault);
}

} // namespace
