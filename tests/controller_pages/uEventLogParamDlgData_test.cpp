// The event-log settings dialog's rules over a controller of a document on a real database file, the
// documents folder a temporary folder: the folder shown in the common mode (the id folder below the
// common one), switching modes, the folder dialog's start and choice (the id folder added unless it
// ends the choice, compared by case), OK storing the common folder without the id folder or the own
// settings in the controller, key formats that cannot format not offered; and the dialog itself:
// Cancel after a folder was chosen changes nothing, OK moves logging to the new folder.

#include "controller_pages/uEventLogParamDlg.h"
#include "controller_pages/uEventLogParamDlgData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uKeyFormat.h"
#include "main_window/ConnDocTestUtil.h"
#include "storage/uDbDoc.h"
#include "ui_kit/FileDirEdit.h"
#include "ui_kit/uNextAnswer.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class EventLogParamDlgData : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        m_oSettings.m_sDocDir = m_oDocs.path();
        m_pApp->UpdateDirPaths();
        TCvtInfo* pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pCtr = NewCtr(Port(pCvt, 0), 1, QStringLiteral("Door"));
        m_sId = CtrIdToStr(m_pCtr->m_nId);
        m_oSettings.SetEvLogOptions(QStringLiteral("Logs"), TEvLogSplitMode::elsByDay, 5, QString());
    }
    QString Doc(const QString& APath) const { return m_oDocs.filePath(APath); }

    QTemporaryDir m_oDocs;
    TCtrInfo* m_pCtr = nullptr;
    QString m_sId;
};

TEST_F(EventLogParamDlgData, TheCommonModeShowsTheIdFolderAndStoresTheFolderAbove)
{
    TEventLogParamDlgData d(m_pCtr);
    EXPECT_FALSE(d.m_fIndividual);
    EXPECT_EQ(d.m_sLogDir, QStringLiteral("Logs/") + m_sId);
    EXPECT_EQ(d.m_nSplit, TEvLogSplitMode::elsByDay);
    EXPECT_EQ(d.m_nMin, 5);
    d.Apply();
    EXPECT_EQ(m_oSettings.m_sEvLogDir, QStringLiteral("Logs")) << "OK without changes stores Logs again";

    struct Case
    {
        QString typed;
        QString common;
    };
    const Case cases[] = {
        {QStringLiteral("Other/") + m_sId + QStringLiteral("/"), QStringLiteral("Other")},
        {QStringLiteral("/var/ev/") + m_sId, QStringLiteral("/var/ev")},
        {QStringLiteral("/var/ev/") + m_sId.toUpper(), QStringLiteral("/var/ev/") + m_sId.toUpper()},
        {QStringLiteral("Whole"), QStringLiteral("Whole")},
        {m_sId, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        d.m_sLogDir = TEventLogParamDlgData::TrimmedEditText(c.typed + QStringLiteral(" \t"));
        d.Apply();
        EXPECT_EQ(m_oSettings.m_sEvLogDir, c.common);
        EXPECT_FALSE(m_pCtr->EvLogIndividual());
    }
}

TEST_F(EventLogParamDlgData, TheFolderDialogAddsTheIdFolderInTheCommonMode)
{
    TEventLogParamDlgData d(m_pCtr);
    QDir().mkpath(Doc(QStringLiteral("Logs")));
    EXPECT_EQ(d.DialogStartDir(QString(), false), Doc(QStringLiteral("Logs"))) << "the nearest existing folder";
    EXPECT_EQ(d.DialogStartDir(QStringLiteral("Logs/deeper/still "), true), Doc(QStringLiteral("Logs")));
    EXPECT_EQ(d.m_sLogDir, QStringLiteral("Logs/deeper/still"));

    QTemporaryDir outside;
    EXPECT_EQ(d.FolderChosen(outside.path()), outside.path() + QLatin1Char('/') + m_sId);
    d.Apply();
    EXPECT_EQ(m_oSettings.m_sEvLogDir, outside.path());
    EXPECT_EQ(d.FolderChosen(Doc(QStringLiteral("In/")) + m_sId), QStringLiteral("In/") + m_sId)
        << "inside the documents folder: relative, nothing added";
    EXPECT_EQ(d.FolderChosen(Doc(QStringLiteral("In/")) + m_sId.toUpper()),
              QStringLiteral("In/") + m_sId.toUpper() + QLatin1Char('/') + m_sId)
        << "another letter case is another folder";
    EXPECT_EQ(d.FolderToShow(QStringLiteral("Logs/none/yet ")), Doc(QStringLiteral("Logs")));

    // The own mode takes the chosen folder as it is.
    d.SetIndividual(true);
    EXPECT_EQ(d.FolderChosen(outside.path()), outside.path());
}

TEST_F(EventLogParamDlgData, OwnSettingsAndSwitchingModes)
{
    m_pCtr->SetEvLogParams(true, false, QStringLiteral("Mine"), 9, TEvLogSplitMode::elsByMonth, nullptr, 17);
    TEventLogParamDlgData d(m_pCtr);
    d.m_sLogDir = QStringLiteral("typed");
    EXPECT_TRUE(d.SetIndividual(true));
    EXPECT_EQ(d.m_sLogDir, QStringLiteral("Mine")) << "what was typed is dropped";
    EXPECT_EQ(d.m_nMin, 9);
    EXPECT_EQ(d.m_nSplit, TEvLogSplitMode::elsByMonth);
    EXPECT_FALSE(d.SetIndividual(true));
    d.m_nMin = 3;
    d.Apply();
    EXPECT_TRUE(m_pCtr->EvLogIndividual());
    EXPECT_EQ(m_pCtr->m_nEvLogMin, 3);
    EXPECT_TRUE(m_pCtr->EventLog()) << "the log stays on";
    EXPECT_EQ(m_pCtr->m_nEvLogIdx, 17) << "and keeps its position";
    EXPECT_EQ(m_oSettings.m_sEvLogDir, QStringLiteral("Logs")) << "the common settings untouched";

    // Back to the common settings: only the choice changes, the own values stay stored.
    EXPECT_TRUE(d.SetIndividual(false));
    EXPECT_EQ(d.m_sLogDir, QStringLiteral("Logs/") + m_sId);
    d.Apply();
    EXPECT_FALSE(m_pCtr->EvLogIndividual());
    EXPECT_EQ(m_pCtr->m_sEvLogDir, QStringLiteral("Mine"));
    EXPECT_EQ(m_pCtr->m_nEvLogMin, 3);
}

TEST_F(EventLogParamDlgData, OnlyFormatsThatCanFormatAreOffered)
{
    TKeyFormatList list;
    list[list.AddFormat(QStringLiteral("A"))]->m_sFPattern6 = QStringLiteral("%s");
    list.AddFormat(QStringLiteral("B"));
    list[list.AddFormat(QStringLiteral("C"))]->m_sFPattern6 = QStringLiteral("%s");
    std::vector<QString> names;
    for (TKeyFormat* p : TEventLogParamDlgData::OfferedKeyFormats(list))
        names.push_back(p->m_sName);
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("A"), QStringLiteral("C")}));
}

TEST_F(EventLogParamDlgData, CancelChangesNothingOkMovesTheLog)
{
    m_pCtr->SetEvLogParams(true, false, QString(), 0, TEvLogSplitMode::elsNone, nullptr, -1);
    QTemporaryDir target;
    {
        // A folder chosen, then Cancel.
        TfmEventLogParamDlg dlg(m_pCtr);
        SetNextFileName(target.path());
        dlg.edtLogDir->ShowDialog();
        EXPECT_EQ(dlg.edtLogDir->text(), target.path() + QLatin1Char('/') + m_sId);
        dlg.edtLogEvMin->setValue(44);
        dlg.btnCancel->click();
    }
    EXPECT_EQ(m_oSettings.m_sEvLogDir, QStringLiteral("Logs"));
    EXPECT_EQ(m_oSettings.m_nEvLogMin, 5);
    {
        TfmEventLogParamDlg dlg(m_pCtr);
        EXPECT_TRUE(dlg.rbCommon->isChecked());
        SetNextFileName(target.path());
        dlg.edtLogDir->ShowDialog();
        dlg.edtLogEvMin->setValue(44);
        dlg.cbSplit->setCurrentIndex(2);
        dlg.btnOk->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(m_oSettings.m_sEvLogDir, target.path());
    EXPECT_EQ(m_oSettings.m_nEvLogMin, 44);
    EXPECT_EQ(m_oSettings.m_nEvLogSplit, TEvLogSplitMode::elsByMonth);
    EXPECT_EQ(m_pCtr->GetRealLogDirPath(false), target.path() + QLatin1Char('/') + m_sId);
    {
        // Switching to "Individual" shows the controller's own values.
        TfmEventLogParamDlg dlg(m_pCtr);
        dlg.rbIndividual->click();
        EXPECT_EQ(dlg.edtLogDir->text(), QString());
        EXPECT_EQ(dlg.edtLogEvMin->value(), 0);
        EXPECT_EQ(dlg.edtLogEvMin->maximum(), 9999);
        dlg.btnCancel->click();
    }
    EXPECT_FALSE(m_pCtr->EvLogIndividual());
}

} // namespace
