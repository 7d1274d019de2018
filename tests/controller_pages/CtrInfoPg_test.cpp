// The information page (sub-page 0 of a controller tab) in the running main window over a real
// database, against the device emulator's controller on a pseudo-terminal with two banks, big time,
// the extended status and occupancy limits: the facts and the status shown as a new user sees them,
// the door lock switched from its row with the row following, the occupancy limits read, their counts
// refreshed, a limit written through the dialog, the row buttons, the copies, and a JSON export imported
// into another controller.

#include "controller_pages/CtrEmuTabFixture.h"

#include "controller_pages/CtrInfoPg.h"
#include "controller_pages/uMaxCvd19Dlg.h"
#include "model/uDbTypesCtrIO.h"
#include "ui_kit/uInfoRowList.h"

#include <QCheckBox>
#include <QFile>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

constexpr int kAreaLimits = 0xD1;
constexpr int kRowLockDoor = int(TCtrStatusRow::rowLockDoor);

class CtrInfoPgTest : public CtrEmuTabFixture
{
protected:
    TfmCtrInfoPg* OpenInfo(bool AConnect = true)
    {
        return OpenTab<TfmCtrInfoPg>(int(TCtrPageN::cpInfo),
                                     {QStringLiteral("--two-banks"), QStringLiteral("--features"), QStringLiteral("0xA0"),
                                      QStringLiteral("--sensors"), QStringLiteral("123,89,150")},
                                     AConnect, 0x2F);
    }
    QTreeWidgetItem* StatusItem(TfmCtrInfoPg* APage, int ARow)
    {
        QTreeWidgetItemIterator it(APage->lvCtrStatus);
        for (; *it != nullptr; ++it)
            if ((*it)->data(1, kInfoRowRole).toInt() == ARow && (*it)->data(1, kInfoRowRole).isValid())
                return *it;
        return nullptr;
    }
};

TEST_F(CtrInfoPgTest, TheFactsAndTheStatusAsANewUserSeesThem)
{
    TfmCtrInfoPg* page = OpenInfo();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(m_pCtrI->HasFlag(TCtrFlag::ctrfExtAsk));
    ASSERT_TRUE(m_pCtrI->HasFlag(TCtrFlag::ctrfAntiCovid));
    EXPECT_EQ(page->InfoValue(TCtrInfoRow::rowModel), CtrModelToStrEx(m_pCtrI->m_nModel, m_pCtrI->m_nModelCode));
    EXPECT_EQ(page->InfoValue(TCtrInfoRow::rowModelCode), QStringLiteral("0x2F"));
    EXPECT_EQ(page->InfoValue(TCtrInfoRow::rowSn), QString::number(0x1234));
    EXPECT_EQ(page->InfoValue(TCtrInfoRow::rowAddress), QStringLiteral("3"));
    EXPECT_EQ(page->InfoValue(TCtrInfoRow::rowBanks), QStringLiteral("2"));
    // The row follows the controller's notice, which can reach the window after the connection is seen.
    EXPECT_TRUE(WaitIdle([&] { return page->InfoValue(TCtrInfoRow::rowConnectStatus) == QStringLiteral("Connected"); }))
        << page->InfoValue(TCtrInfoRow::rowConnectStatus).toStdString();
    EXPECT_EQ(page->InfoValue(TCtrInfoRow::rowPort), m_oEmu.Endpoint());
    EXPECT_FALSE(page->stCtrFlags->text().isEmpty());
    EXPECT_FALSE(page->grCtrStatus->isHidden());
    EXPECT_GE(page->grCtrLines->height(), 100);
    EXPECT_NE(page->findChild<QScrollArea*>(), nullptr);

    // The sensors of the extended status, once polled.
    ASSERT_TRUE(WaitIdle([&] { return page->StatusValue(int(TCtrStatusRow::row12V)) == QStringLiteral("12.3 V"); }))
        << page->StatusValue(int(TCtrStatusRow::row12V)).toStdString();
    EXPECT_EQ(page->StatusValue(int(TCtrStatusRow::rowTemperature)), QStringLiteral("25° C"));
    EXPECT_EQ(page->StatusValue(int(TCtrStatusRow::rowCR2032)), QStringLiteral("3.00 V"));
    // The door lock is known once it changes ("-" until then).
    EXPECT_NE(page->StatusValue(kRowLockDoor), QStringLiteral("ON"));
    EXPECT_EQ(page->StatusValue(kCtrFirstCvdRow), QStringLiteral("-")) << "no limit in the emulator";

    // A double click on "Lock the door:" locks the emulator's door, and the row follows.
    QTreeWidgetItem* lock = StatusItem(page, kRowLockDoor);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->text(0), QStringLiteral("Lock the door:"));
    page->lvCtrStatus->itemDoubleClicked(lock, 0);
    ASSERT_TRUE(WaitIdle([&] { return page->StatusValue(kRowLockDoor) == QStringLiteral("ON"); }))
        << m_oEmu.Log().right(2000).toStdString();
    EXPECT_EQ(uint8_t(m_oEmu.Memory(0, 0xA0, 0, 1).at(0)), 0) << "open time 0 locks the door";
    EXPECT_NE(page->StatusHighlight() >> kRowLockDoor & 1, 0u);
    EXPECT_EQ(lock->background(1).color(), QColor(255, 255, 192));
    KeepScreenshot(m_pForm.get(), QStringLiteral("controller_info_page"));
    page->lvCtrStatus->itemDoubleClicked(lock, 0);
    ASSERT_TRUE(WaitIdle([&] { return page->StatusValue(kRowLockDoor) == QStringLiteral("OFF"); }));

    // The copies: rows with tabs and CR LF, the features last.
    page->CopyCtrInfo();
    const QString sInfo = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(sInfo.startsWith(QStringLiteral("Model:\t"))) << sInfo.toStdString();
    EXPECT_TRUE(sInfo.contains(QStringLiteral("\r\nNetwork address:\t3\r\n")));
    EXPECT_TRUE(sInfo.endsWith(QStringLiteral("Options:\t") + page->stCtrFlags->text() + QStringLiteral("\r\n")));
    page->CopyCtrStatus();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("Ever\t-\r\n\r\n")))
        << QGuiApplication::clipboard()->text().toStdString();
}

TEST_F(CtrInfoPgTest, OccupancyLimitsAreReadRefreshedAndWritten)
{
    TfmCtrInfoPg* page = OpenInfo();
    ASSERT_NE(page, nullptr);
    // The controller holds a limit of 10 in zone 2 with 4 inside, and 500 "always" with 7 inside.
    ASSERT_TRUE(m_oEmu.Command("poke:0:0xd1:2:0a00"));
    ASSERT_TRUE(m_oEmu.Command("poke:0:0xd1:14:f401"));
    ASSERT_TRUE(m_oEmu.Command("poke:0:0xd1:18:0400"));
    ASSERT_TRUE(m_oEmu.Command("poke:0:0xd1:30:0700"));
    page->PrepareStatusMenu(kCtrFirstCvdRow + 1);
    EXPECT_TRUE(page->actReadMaxs->isVisible());
    EXPECT_TRUE(page->actReadMaxs->isEnabled());
    EXPECT_FALSE(page->menuCtrMode->menuAction()->isVisible());
    page->actReadMaxs->trigger();
    ASSERT_TRUE(WaitDone()) << m_oEmu.Log().right(2000).toStdString();
    EXPECT_EQ(m_pCtrI->m_nMaxCvdEnables, 0x82);
    EXPECT_EQ(m_pCtrI->m_aMaxCvds[1], 10);
    EXPECT_EQ(m_pCtrI->m_nMaxCvdSync, 0xFF);
    page->actRefresh->trigger();
    ASSERT_TRUE(WaitIdle([&] { return page->StatusValue(kCtrFirstCvdRow + 1) == QStringLiteral("4 / 10"); }))
        << page->StatusValue(kCtrFirstCvdRow + 1).toStdString();
    EXPECT_EQ(page->StatusValue(kCtrStatusRowCount - 1), QStringLiteral("7 / 500"));
    EXPECT_FALSE(StatusItem(page, kCtrFirstCvdRow + 1)->font(1).bold());

    // Changed in the dialog without writing: bold until written with "Write all".
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = dynamic_cast<TfmMaxCvd19Dlg&>(AForm);
        EXPECT_EQ(dlg.stAccessV->text(), QStringLiteral("Time zone 2"));
        if (dlg.chkWriteNow->isChecked())
            dlg.chkWriteNow->click();
        dlg.edtMax->setValue(12);
        dlg.btnOK->click();
        return dlg.result();
    });
    page->lvCtrStatus->itemDoubleClicked(StatusItem(page, kCtrFirstCvdRow + 1), 0);
    EXPECT_EQ(page->StatusValue(kCtrFirstCvdRow + 1), QStringLiteral("4 / 12"));
    EXPECT_TRUE(StatusItem(page, kCtrFirstCvdRow + 1)->font(1).bold());
    ASSERT_TRUE(page->DoSyncAllMaxCvd19(true));
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(m_oEmu.Memory(0, kAreaLimits, 2, 2).toHex(), QByteArray("0c00"));
    EXPECT_FALSE(StatusItem(page, kCtrFirstCvdRow + 1)->font(1).bold());
}

TEST_F(CtrInfoPgTest, RowButtonsConnectAndOpenTheConverter)
{
    TfmCtrInfoPg* page = OpenInfo(false);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->InfoValue(TCtrInfoRow::rowConnectStatus), QStringLiteral("Disconnected"));
    // A click on the connection row's button connects.
    QTreeWidgetItemIterator it(page->lvCtrInfo);
    QTreeWidgetItem* status = nullptr;
    for (; *it != nullptr; ++it)
        if ((*it)->data(1, kInfoRowRole).isValid() &&
            (*it)->data(1, kInfoRowRole).toInt() == int(TCtrInfoRow::rowConnectStatus))
            status = *it;
    ASSERT_NE(status, nullptr);
    page->lvCtrInfo->setCurrentItem(status);
    page->lvCtrInfo->setFocus();
    const QRect r = page->lvCtrInfo->visualItemRect(status).united(
        page->lvCtrInfo->visualRect(page->lvCtrInfo->indexFromItem(status, 1)));
    QTest::mouseClick(page->lvCtrInfo->viewport(), Qt::LeftButton, {}, InfoRowButtonRect(r).center());
    ASSERT_TRUE(WaitIdle([&] { return m_pTab->IsCtrConnected() && m_pTab->Work().CmdCount() == 0; }))
        << m_oEmu.Log().right(2000).toStdString();
    ASSERT_TRUE(WaitIdle([&] { return page->InfoValue(TCtrInfoRow::rowConnectStatus) == QStringLiteral("Connected"); }));

    // Space on the converter row opens the converter's tab.
    const int nTabs = m_pForm->DocTabs()->TabCount();
    page->RunInfoRowAction(TCtrInfoRow::rowConverter);
    EXPECT_EQ(m_pForm->DocTabs()->TabCount(), nTabs + 1);
}

TEST_F(CtrInfoPgTest, AJsonExportImportsIntoAnotherController)
{
    TfmCtrInfoPg* page = OpenInfo(false);
    ASSERT_NE(page, nullptr);
    m_pCtrI->SetBankSizeAndFlags(16384, {TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfExtAsk, TCtrFlag::ctrfAntiCovid});
    m_pCtrI->SetLockTimes(0, false, 45, 3, 9, 0, false);
    m_pCtrI->SetMaxCvd(3, true, 77, false);
    m_pCtrI->AddKey(TKeyNum(0x5A0042ull), TKeyType::ktSimple, 0, 1);
    m_pCtrI->SetDescription(QStringLiteral("north gate"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sFile = dir.filePath(QStringLiteral("gate.json"));
    SetNextFileName(sFile);
    ASSERT_TRUE(page->MyActionExecute(TMyActionKind::maFileExport));
    ASSERT_FALSE(AskedFiles().empty());
    EXPECT_EQ(AskedFiles().back().sFileName, QStringLiteral("Gate.json"));
    EXPECT_EQ(AskedFiles().back().sFilter, QStringLiteral("JSON files|*.json"));
    ASSERT_TRUE(QFileInfo::exists(sFile));

    TCtrInfo* other = g_pDbDoc->NewCtrInfo(MakeCtrId(0x2F, 0x5678, 5), 5, 16384, m_pCtrI->m_nCtrFlags, 0, 0,
                                           TPassPointType::pptUndef, false, m_pCtrI->m_pPort, QStringLiteral("Other"),
                                           QString());
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->OpenCardsDump(), nullptr);
    ASSERT_TRUE(other->ImportFromJsonFile(sFile, true));
    EXPECT_EQ(other->m_aIOs[0]->m_aLTimes, (std::array<uint16_t, 3>{45, 3, 9}));
    EXPECT_EQ(other->m_aMaxCvds[3], 77);
    EXPECT_NE(other->GetKeyByNum(TKeyNum(0x5A0042ull), true, 0), nullptr);

    // The page's import reads it back into its own controller after a change.
    m_pCtrI->SetLockTimes(0, false, 30, 0, 0, 0, false);
    SetNextFileName(sFile);
    ASSERT_TRUE(page->MyActionExecute(TMyActionKind::maFileImport));
    EXPECT_EQ(m_pCtrI->m_aIOs[0]->m_aLTimes, (std::array<uint16_t, 3>{45, 3, 9}));
    EXPECT_EQ(AskedFiles().back().sFilter, QStringLiteral("JSON files|*.json|All Files (*.*)|*.*"));
    // A cancelled chooser changes nothing; a file that is no controller document is refused in a box.
    SetNextFileName(QString());
    EXPECT_FALSE(page->DoImportFromJsonFile());
    const QString sBad = dir.filePath(QStringLiteral("bad.json"));
    QFile f(sBad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"something\": 1}");
    f.close();
    const int nAsked = AskedTexts().size();
    SetNextFileName(sBad);
    EXPECT_TRUE(page->DoImportFromJsonFile());
    ASSERT_EQ(AskedTexts().size(), nAsked + 1);
    EXPECT_TRUE(AskedTexts().back().contains(QStringLiteral("is not read"))) << AskedTexts().back().toStdString();
    EXPECT_EQ(m_pCtrI->m_aIOs[0]->m_aLTimes, (std::array<uint16_t, 3>{45, 3, 9}));
}

} // namespace
