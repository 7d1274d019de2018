// Key export on a controller tab's keys page in the running main window over a real database,
// offscreen, with the program's progress dialog, as a new user meets it: the generic export before
// any export does nothing; the "Export" menu's actions write CSV, XLSX (the kind following the filter
// chosen in the save dialog), ODS, JSON and BaseQ7T files (a bare name getting the extension) that
// read back as the same keys; the target is remembered and the export tool's drop-down marks it.

#include "main_window/MainWndTestUtil.h"

#include "app/uAppMsgBox.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrKeysPg.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uDocTabHost.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesKeyBase.h"
#include "settings_dialogs/uProcessingDlg.h"
#include "storage/uDbDoc.h"
#include "storage/uDbDocDevices.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uSmartTabs.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QMenu>

#include <set>

namespace {

using E = TCtrKeyExportKind;

class CtrKeysExportPg : public MainWndFixture
{
protected:
    void SetUp() override
    {
        MainWndFixture::SetUp();
        InstallControllerPages();
    }
    void TearDown() override
    {
        SetAppMsgBoxHandler({});
        SetProcessingDlgFactory({});
        MainWndFixture::TearDown();
        for (int i = 0; i < kCtrPageCount; ++i)
            TfmControllerPg::SetSubPageMaker(i, {});
    }
    static TCtrInfo* NewCtr(uint16_t ASerial, const QString& AName)
    {
        TDbDocDevices& rDevs = g_pDbDoc->Devs();
        TCvtInfo* pCvt = rDevs.NewCvtInfo(TCvtModel::CvtModelQ814, 13000 + ASerial, QStringLiteral("Pty"), QString(),
                                          false, false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0, 0,
                                          TCvtMode::CvtModeUndef, TCvtScanDevices{TCvtScanDevice::csdNetController},
                                          TCtrScanMethod::ctrsmAuto);
        TCvtPortInfo* pPort = rDevs.NewPortInfo(TPortType::ptComPort, QStringLiteral("/dev/null"), -1, false, false,
                                                false, -1, pCvt);
        return g_pDbDoc->NewCtrInfo(MakeCtrId(0x24, ASerial, 3), 3, 192 + 8 * 200, {}, 0, 0, TPassPointType::pptUndef,
                                    false, pPort, AName, QString());
    }
    // The window with two controllers, the first open in its tab on the keys page with three keys.
    TfmCtrKeysPg* StartOnKeys()
    {
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
        StartAndOpen();
        InstallProcessingDlg();
        m_pForm->resize(1000, 600);
        m_pCtrI = NewCtr(0x201, QStringLiteral("Main door"));
        m_pOther = NewCtr(0x202, QStringLiteral("Back gate"));
        m_pCtrI->SetCurrPageN(uint8_t(TCtrPageN::cpKeys));
        m_pForm->ConnectPage()->DevWork().OpenCtr(m_pCtrI, false, true, false);
        {
            TCtrUpdateGuard upd(*m_pCtrI);
            m_pCtrI->ClearKeys();
            for (uint64_t n : {0x0A1B2C01ULL, 0x0A1B2C02ULL, 0x0A1B2C03ULL})
                m_pCtrI->AddKey(TKeyNum(n), TKeyType::ktSimple, 0, 1);
        }
        TDocTabData* tab = m_pForm->DocTabs()->CurrTabData();
        auto* pTab = tab != nullptr ? qobject_cast<TfmControllerPg*>(tab->GetView()) : nullptr;
        if (pTab == nullptr)
            return nullptr;
        return qobject_cast<TfmCtrKeysPg*>(pTab->Pages().Page(int(TCtrPageN::cpKeys)).m_pPage);
    }
    static std::set<uint64_t> Numbers(const TCtrInfo* ACtr)
    {
        std::set<uint64_t> a;
        for (const auto& p : ACtr->m_oCardsDump->m_oKeys)
            a.insert(p->m_rKeyNum.GetAsUInt64());
        return a;
    }
    // The keys a file brings into the second controller, numbers read in the first one's view format.
    std::set<uint64_t> ReadBack(E AKind, const QString& AFile)
    {
        const TKeyFormat* pFmt = m_pCtrI->m_pKeyViewFmt;
        m_pOther->OpenCardsDump();
        switch (AKind) {
        case E::ckeCsvFile:
            m_pOther->ImportFromCsv(AFile, pFmt, {}, true);
            break;
        case E::ckeMsExcelFile:
            m_pOther->ImportFromExcel(AFile, pFmt, {}, true);
            break;
        case E::ckeOOCalcFile:
            m_pOther->ImportFromOOCalc(AFile, pFmt, {}, true);
            break;
        case E::ckeBaseQ7tDB:
            m_pOther->ImportFromBaseQ7tDb(AFile, true, true, {}, true);
            break;
        default:
            m_pOther->ImportKeysFromJsonFile14(AFile, true);
            break;
        }
        const std::set<uint64_t> a = Numbers(m_pOther);
        m_pOther->CloseCardsDump(false);
        return a;
    }

    QTemporaryDir m_oFiles;
    TCtrInfo* m_pCtrI = nullptr;
    TCtrInfo* m_pOther = nullptr;
};

TEST_F(CtrKeysExportPg, ExportsThroughTheMenuReadBackAndTheToolMenuMarksTheLastTarget)
{
    TfmCtrKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    const std::set<uint64_t> aOurs = Numbers(m_pCtrI);
    ASSERT_EQ(page->List()->GetItemCount(), 3);

    // Before any export the generic export does nothing and the settings stay as they are.
    g_pAppSettings->SetModifiedFlag(false);
    EXPECT_TRUE(page->MyActionExecute(TMyActionKind::maFileExport));
    EXPECT_FALSE(g_pAppSettings->Modified());
    EXPECT_TRUE(QDir(m_oFiles.path()).entryList(QDir::Files).isEmpty());

    const struct
    {
        E nAction;  // the action triggered
        int nFilter; // the filter the save dialog ends on
        const char* sName;
        E nKind; // the target that follows
        const char* sFile;
    } aCases[] = {
        {E::ckeCsvFile, 1, "keys", E::ckeCsvFile, "keys.csv"},
        {E::ckeCsvFile, 2, "book", E::ckeMsExcelFile, "book.xlsx"},
        {E::ckeOOCalcFile, 4, "calc", E::ckeOOCalcFile, "calc.ods"},
        {E::ckeJsonFile, 7, "keys.json", E::ckeJsonFile, "keys.json"},
        {E::ckeBaseQ7tDB, 6, "base", E::ckeBaseQ7tDB, "base.dbf"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.sFile);
        SetNextFileName(m_oFiles.filePath(QString::fromLatin1(c.sName)), c.nFilter);
        QAction* a = page->ExportAction(c.nAction);
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
        const QString sFile = m_oFiles.filePath(QString::fromLatin1(c.sFile));
        ASSERT_TRUE(QFile::exists(sFile));
        EXPECT_EQ(ReadBack(c.nKind, sFile), aOurs);
        EXPECT_EQ(g_pAppSettings->m_nCtrKeyExportKind, c.nKind);
        EXPECT_EQ(g_pAppSettings->m_sCtrKeyExportPath, sFile);
    }
    EXPECT_TRUE(AskedTexts().isEmpty()) << AskedTexts().join(QLatin1Char('\n')).toStdString();

    // The export tool's drop-down: the targets in the menu's order, the last one the default.
    QMenu menu;
    ASSERT_TRUE(page->UpdateMyToolMenu(TMyToolType::mtExport, &menu));
    ASSERT_EQ(menu.actions().size(), 8);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Export to CSV file..."));
    EXPECT_EQ(menu.actions()[7]->text(), QStringLiteral("Export to BaseQ7T database..."));
    EXPECT_EQ(menu.defaultAction(), page->ExportAction(E::ckeBaseQ7tDB));

    // The generic export now offers the remembered file; a cancelled dialog changes nothing.
    QFile::remove(m_oFiles.filePath(QStringLiteral("base.dbf")));
    SetNextFileName(QString());
    EXPECT_TRUE(page->MyActionExecute(TMyActionKind::maFileExport));
    EXPECT_FALSE(QFile::exists(m_oFiles.filePath(QStringLiteral("base.dbf"))));
    SetNextFileName(m_oFiles.filePath(QStringLiteral("base.dbf")), 6);
    EXPECT_TRUE(page->MyActionExecute(TMyActionKind::maFileExport));
    const TKeyBaseReader r(m_oFiles.filePath(QStringLiteral("base.dbf")));
    EXPECT_EQ(r.HeaderRecordCount(), 4) << "the controller's record and three keys";
}

} // namespace
