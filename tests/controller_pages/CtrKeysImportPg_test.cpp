// Key import on a controller tab's keys page in the running main window over a real database,
// offscreen, with the program's progress dialog, as a new user meets it: keys of a second controller
// exported by the record's own exporters to CSV, XLSX, ODS and JSON come into this one as the same
// keys through the "Import" menu's actions (the file dialog answered), JSON without the clear option
// keeps the keys the file lacks, "Import from another controller..." lists every controller but this
// one, the import tool's drop-down marks the remembered source, and "Generate..." opens "Generate
// keys", refuses a facility code with one value and counts on from group 255, number 65535.

#include "CtrKeysPgFixture.h"

#include "controller_pages/CtrKeysPg.h"
#include "controller_pages/uGenDbParamDlg.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrInfo.h"
#include "settings_dialogs/uChooseCtrDlg.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uSmartTabs.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <set>

namespace {

using IK = TCtrKeyImportKind;
using KeyCol = TCtrKeyColumnId;

class CtrKeysImportPg : public CtrKeysPgFixture
{
protected:
    // The window with three controllers, the first open in its tab on the keys page.
    TfmCtrKeysPg* StartOnKeys()
    {
        return StartOnKeysOf(0x101, {QStringLiteral("Main door"), QStringLiteral("Back gate"), QStringLiteral("Cellar")});
    }
    // Answers the next file dialog with AFile and the filter entry the action preselects, and runs the
    // import action of AKind.
    static void ImportThrough(TfmCtrKeysPg* APage, IK AKind, const QString& AFile, int AFilterIndex)
    {
        SetNextFileName(AFile, AFilterIndex);
        QAction* a = APage->ImportAction(AKind);
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
    }
};

TEST_F(CtrKeysImportPg, KeysExportedByAnotherControllerComeInAsTheSameKeys)
{
    TfmCtrKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    const std::vector<KeyCol> aCols{KeyCol::ckciNumber, KeyCol::ckciBlocked, KeyCol::ckciAccess};
    m_pOther->OpenCardsDump();
    SetKeys(m_pOther, {0x0A1B2C01, 0x0A1B2C02, 0x0A1B2C03});
    const std::set<uint64_t> aTheirs = Numbers(m_pOther);
    const QString sCsv = m_oFiles.filePath(QStringLiteral("keys.csv"));
    const QString sXlsx = m_oFiles.filePath(QStringLiteral("keys.xlsx"));
    const QString sOds = m_oFiles.filePath(QStringLiteral("keys.ods"));
    const QString sJson = m_oFiles.filePath(QStringLiteral("keys.json"));
    m_pOther->ExportKeysToCsv(sCsv, aCols);
    m_pOther->ExportKeysToExcel(sXlsx, false, aCols);
    m_pOther->ExportKeysToOoCalc(sOds, aCols);
    m_pOther->ExportKeysToJsonFile14(sJson);
    m_pOther->CloseCardsDump(false);

    const struct
    {
        IK nKind;
        QString sFile;
        int nFilter;
    } aCases[] = {{IK::ckiCsvFile, sCsv, 2}, {IK::ckiMsExcelFile, sXlsx, 3}, {IK::ckiOOCalcFile, sOds, 4},
                  {IK::ckiJsonFile, sJson, 9}};
    for (const auto& c : aCases) {
        SetKeys(m_pCtrI, {0x999});
        ImportThrough(page, c.nKind, c.sFile, c.nFilter);
        EXPECT_EQ(Numbers(m_pCtrI), aTheirs) << c.sFile.toStdString();
        EXPECT_EQ(page->List()->GetItemCount(), 3) << "the table shows the keys again";
        EXPECT_EQ(g_pAppSettings->m_nCtrKeyImportKind, c.nKind);
        EXPECT_EQ(g_pAppSettings->m_sCtrKeyImportPath, c.sFile);
    }
    EXPECT_TRUE(AskedTexts().isEmpty()) << AskedTexts().join(QLatin1Char('\n')).toStdString();

    // Shift keeps the keys the JSON file lacks.
    SetKeys(m_pCtrI, {0x999});
    SetNextFileName(sJson, 9);
    ASSERT_TRUE(page->DoImport(IK::ckiJsonFile, false));
    std::set<uint64_t> aMerged = aTheirs;
    aMerged.insert(0x999);
    EXPECT_EQ(Numbers(m_pCtrI), aMerged);

    // The import tool's drop-down: the sources in the menu's order, the remembered one the default.
    QMenu menu;
    ASSERT_TRUE(page->UpdateMyToolMenu(TMyToolType::mtImport, &menu));
    ASSERT_EQ(menu.actions().size(), 13);
    EXPECT_TRUE(menu.actions()[3]->isSeparator());
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Import from another controller..."));
    EXPECT_EQ(menu.defaultAction(), page->ImportAction(IK::ckiJsonFile));

    // A failing file is told in the window and the table shows its rows again.
    SetKeys(m_pCtrI, {0x999});
    QFile bad(m_oFiles.filePath(QStringLiteral("bad.dbf")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(40, 'x'));
    bad.close();
    ImportThrough(page, IK::ckiBaseQ7tDB, bad.fileName(), 5);
    ASSERT_EQ(AskedTexts().size(), 1);
    EXPECT_EQ(Numbers(m_pCtrI), (std::set<uint64_t>{0x999}));
    EXPECT_EQ(page->List()->GetItemCount(), 1);
}

TEST_F(CtrKeysImportPg, AnotherControllerIsChosenFromAllButThisOne)
{
    TfmCtrKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    m_pOther->OpenCardsDump();
    SetKeys(m_pOther, {0x41, 0x42});
    m_pOther->SaveCardsDump();
    m_pOther->CloseCardsDump(false);
    SetKeys(m_pCtrI, {0x99});
    QStringList aListed;
    SetNextFormAnswer([&](QDialog& AForm) {
        auto* dlg = qobject_cast<TfmChooseCtrDlg*>(&AForm);
        if (dlg == nullptr)
            return int(QDialog::Rejected);
        for (int i = 0; i < dlg->lbContrs->count(); ++i)
            aListed << dlg->lbContrs->item(i)->text();
        for (int i = 0; i < dlg->lbContrs->count(); ++i)
            if (dlg->lbContrs->item(i)->text().contains(QStringLiteral("Back gate")))
                dlg->lbContrs->setCurrentRow(i);
        dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return dlg->result();
    });
    page->ImportAction(IK::ckiOtherCtr)->trigger();
    ASSERT_EQ(aListed.size(), 2) << aListed.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(aListed.join(QLatin1Char('|')).contains(QStringLiteral("Main door")));
    EXPECT_EQ(Numbers(m_pCtrI), (std::set<uint64_t>{0x41, 0x42}));
    EXPECT_EQ(g_pAppSettings->m_nCtrKeyImportKind, IK::ckiOtherCtr);
    EXPECT_TRUE(g_pAppSettings->m_sCtrKeyImportPath.isEmpty());
}

TEST_F(CtrKeysImportPg, GenerateKeysRefusesAHalfFacilityCodeAndCountsOnWithCarries)
{
    TfmCtrKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    SetKeys(m_pCtrI, {0x99});
    bool fStayed = false;
    SetNextFormAnswer([&](QDialog& AForm) {
        auto* dlg = qobject_cast<TfmGenDbParamDlg*>(&AForm);
        if (dlg == nullptr)
            return int(QDialog::Rejected);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Generate keys"));
        EXPECT_EQ(dlg->edtCount->value(), m_pCtrI->MaxKeys()) << "preset to the key count";
        EXPECT_EQ(dlg->edtCount->maximum(), m_pCtrI->MaxKeys());
        EXPECT_EQ(dlg->edtFacility->text(), QStringLiteral("01 03"));
        KeepScreenshot(dlg, QStringLiteral("controller_generate_keys_dialog"));
        dlg->rbRandom->click();
        EXPECT_FALSE(dlg->grFirstEmNum->isEnabled());
        dlg->rbIncrement->click();
        EXPECT_TRUE(dlg->grFirstEmNum->isEnabled());
        dlg->edtFacility->setText(QStringLiteral("01"));
        SetNextAnswer(TMsgBoxResult::Ok);
        dlg->btnOk->click();
        fStayed = dlg->isVisible() && dlg->result() == 0;
        dlg->edtCount->setValue(2);
        dlg->edtEmGroup->setValue(255);
        dlg->edtEmNumber->setValue(65535);
        dlg->edtFacility->setText(QStringLiteral("01 03"));
        dlg->btnOk->click();
        return dlg->result();
    });
    page->ImportAction(IK::ckiGenerate)->trigger();
    EXPECT_TRUE(fStayed);
    ASSERT_FALSE(AskedTexts().isEmpty());
    EXPECT_EQ(AskedTexts().first(), QStringLiteral("Invalid value."));
    ASSERT_EQ(m_pCtrI->m_oCardsDump->m_oKeys.Count(), 2) << "the old key gone";
    const TKeyNum& first = m_pCtrI->m_oCardsDump->m_oKeys[0]->m_rKeyNum;
    const TKeyNum& second = m_pCtrI->m_oCardsDump->m_oKeys[1]->m_rKeyNum;
    EXPECT_EQ(first.GetEmSeries(), 255);
    EXPECT_EQ(first.GetEmNumber(), 65535);
    EXPECT_EQ(first._GetEmFacility(), 0x0301u);
    EXPECT_EQ(second.GetEmSeries(), 0);
    EXPECT_EQ(second.GetEmNumber(), 0);
    EXPECT_EQ(second._GetEmFacility(), 0x0302u);
    EXPECT_EQ(page->List()->GetItemCount(), 2);
    EXPECT_EQ(g_pAppSettings->m_nCtrKeyImportKind, IK::ckiGenerate);

    // Cancel changes nothing.
    SetNextFormAnswer([](QDialog&) { return int(QDialog::Rejected); });
    page->ImportAction(IK::ckiGenerate)->trigger();
    EXPECT_EQ(m_pCtrI->m_oCardsDump->m_oKeys.Count(), 2);
}

} // namespace
