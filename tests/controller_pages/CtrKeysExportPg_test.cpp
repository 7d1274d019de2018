// Key export on a controller tab's keys page in the running main window over a real database,
// offscreen, with the program's progress dialog, as a new user meets it: the generic export before
// any export does nothing; the "Export" menu's actions write CSV, XLSX (the kind following the filter
// chosen in the save dialog), ODS, JSON and BaseQ7T files (a bare name getting the extension) that
// read back as the same keys; the target is remembered and the export tool's drop-down marks it.

#include "CtrKeysPgFixture.h"

#include "controller_pages/CtrKeysPg.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesKeyBase.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uSmartTabs.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QMenu>

#include <set>

namespace {

using E = TCtrKeyExportKind;

class CtrKeysExportPg : public CtrKeysPgFixture
{
protected:
    // The window with two controllers, the first open in its tab on the keys page with three keys.
    TfmCtrKeysPg* StartOnKeys()
    {
        TfmCtrKeysPg* page = StartOnKeysOf(0x201, {QStringLiteral("Main door"), QStringLiteral("Back gate")});
        SetKeys(m_pCtrI, {0x0A1B2C01ULL, 0x0A1B2C02ULL, 0x0A1B2C03ULL});
        return page;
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
