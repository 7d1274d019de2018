// The converter page offscreen on a real document: its rows and groups, the firmware-version text,
// the "IP:" row, name and description handling, and connecting and disconnecting from the status row
// against the device emulator on a pseudo-terminal; the row values, captions and button squares as
// plain functions.

#include "ConnDocTestUtil.h"
#include "devices/DispatcherTestUtil.h"

#include "foundation/uFileUtils.h"
#include "main_window/converter_page/ConverterPg.h"
#include "ui_kit/uInfoRowList.h"
#include "ui_kit/uValidateMaskEdit.h"
#include "ui_kit/uNextAnswer.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

namespace {

// Checks which button, button square and group each tested row gets, then drives a live
// TfmConverterPg through the controls and calls a user's actions would reach. The fixture gives
// every page test a fresh dispatcher, and Open() binds a page to one converter record. From there
// data runs both ways: edits and device reports land in the record, and changes to the record show
// up in the rows and edits. A connection exists only as a handle from the shared dispatcher, so
// the tests look at both the page's handle and the dispatcher's converter count.
uint32_t PgVersion(const char* AText)
{
    // The parser's result is ignored, so the zero start keeps the returned value defined even if
    // nothing is written to it.
    uint32_t n = 0;
    TryStrToVersion(QString::fromLatin1(AText), n);
    return n;
}

TEST(ConverterPgRows, ButtonsAndSquare)
{
    EXPECT_EQ(CvtPgRowButton(TCvtPgRow::rowFwVersion, false, false), TCvtPgButton::btnNone);
    // The second argument switches the button on the firmware and status rows; rowPresent shows
    // its button only when the third is set as well.
    EXPECT_EQ(CvtPgRowButton(TCvtPgRow::rowFwVersion, true, false), TCvtPgButton::btnUpdateFw);
    EXPECT_EQ(CvtPgRowButton(TCvtPgRow::rowSpeed, false, false), TCvtPgButton::btnChange);
    EXPECT_EQ(CvtPgRowButton(TCvtPgRow::rowConnectStatus, false, false), TCvtPgButton::btnConnect);
    EXPECT_EQ(CvtPgRowButton(TCvtPgRow::rowConnectStatus, true, false), TCvtPgButton::btnDisconnect);
    EXPECT_EQ(CvtPgRowButton(TCvtPgRow::rowPresent, true, false), TCvtPgButton::btnNone);
    EXPECT_EQ(CvtPgRowButton(TCvtPgRow::rowPresent, true, true), TCvtPgButton::btnRescan);
    // The square is the row height less 2 px above and below, set 2 px in from the right: side 20
    // - 4 = 16, top 100 + 2 = 102, left 200 - 2 - 16 = 182.
    EXPECT_EQ(InfoRowButtonRect(QRect(0, 100, 200, 20)), QRect(182, 102, 16, 16));
    EXPECT_EQ(CvtPgRowGroup(TCvtPgRow::rowMode), TCvtPgGroup::grpGeneral);
    EXPECT_EQ(CvtPgRowGroup(TCvtPgRow::rowLastConnect), TCvtPgGroup::grpConnection);
    EXPECT_EQ(CvtPgRowGroup(TCvtPgRow::rowTotal), TCvtPgGroup::grpControllers);
}

class ConverterPg : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        UseFastDevSettings();
        m_pApp->m_oDevDispatcher = std::make_unique<TDevDispatcher>();
        // With the controller search off, connecting involves the converter alone and no scan
        // delays the tests.
        m_pApp->m_oDevDispatcher->m_fnPrepareCvt = [](TDispCvt* ACvt) {
            ACvt->SetParams(19200, 0, 0, false, 700, 0);
            ACvt->SetCtrSearch(false);
        };
    }
    void TearDown() override
    {
        // The page goes first because it may still hold a handle from the dispatcher, and the
        // dispatcher goes before the base fixture takes down the application object.
        m_pPage.reset();
        m_pApp->m_oDevDispatcher.reset();
        ConnDocTest::TearDown();
    }
    void Open(TCvtInfo* ACvt)
    {
        // On a second call the new page is constructed before the assignment deletes the old one,
        // but Init and OnTabOpen run with only the new page left.
        m_pPage = std::make_unique<TfmConverterPg>();
        m_pPage->Init(ACvt);
        m_pPage->OnTabOpen(false);
        m_pPage->resize(500, 600);
        m_pPage->show();
    }
    std::unique_ptr<TfmConverterPg> m_pPage;
};

TEST_F(ConverterPg, UndefinedModelAndNoPort)
{
    TCvtInfo* pUnknown = m_pDevs->GetUnknownCvtInfo(true);
    Open(pUnknown);
    EXPECT_EQ(m_pPage->GetTabName(), QStringLiteral("Converter"));
    EXPECT_TRUE(m_pPage->RowValue(TCvtPgRow::rowModel).isEmpty());
    EXPECT_TRUE(m_pPage->RowValue(TCvtPgRow::rowPort).isEmpty());
    EXPECT_TRUE(m_pPage->RowValue(TCvtPgRow::rowTotal).isEmpty());
    EXPECT_EQ(m_pPage->RowValue(TCvtPgRow::rowConnectStatus), QStringLiteral("Disconnected"));
    // Without a port the connect action must leave no trace: neither a handle in the page nor a
    // converter in the dispatcher.
    m_pPage->RunRowAction(TCvtPgRow::rowConnectStatus);
    EXPECT_EQ(m_pPage->CvtHandle(), nullptr);
    EXPECT_EQ(m_pApp->m_oDevDispatcher->CvtCount(), 0);
}

TEST_F(ConverterPg, RowsOfAConverter)
{
    TCvtInfo* pCvt = NewCvt(QStringLiteral("Lobby"), TCvtModel::CvtModelQ814IP, 77, {QStringLiteral("10.0.0.5:1000")});
    // No page is open yet, so the fields are written directly; once one is, the test goes through
    // SetFwVersion.
    pCvt->m_nFwVersion = PgVersion("2.5");
    pCvt->m_nNewFwVersion = PgVersion("3.1");
    Open(pCvt);
    EXPECT_EQ(m_pPage->GetTabName(), pCvt->GetDisplayName());
    EXPECT_EQ(m_pPage->RowItem(TCvtPgRow::rowModel)->text(0), QStringLiteral("Model:"));
    EXPECT_EQ(m_pPage->RowValue(TCvtPgRow::rowSn), QStringLiteral("77"));
    // Installed version first, the newer one in parentheses; once 3.1 is installed the two are
    // equal and the parentheses go.
    EXPECT_EQ(m_pPage->RowValue(TCvtPgRow::rowFwVersion), QStringLiteral("2.5 (3.1)"));
    EXPECT_EQ(m_pPage->RowValue(TCvtPgRow::rowPort), QStringLiteral("10.0.0.5:1000"));
    EXPECT_FALSE(m_pPage->RowHidden(TCvtPgRow::rowIP));
    EXPECT_EQ(m_pPage->lvCvtInfo->topLevelItemCount(), 3);
    EXPECT_GE(m_pPage->grCvtLines->height(), 100);
    // A newer version installed: the plain version; a serial port hides "IP:".
    pCvt->SetFwVersion(PgVersion("3.1"));
    EXPECT_EQ(m_pPage->RowValue(TCvtPgRow::rowFwVersion), QStringLiteral("3.1"));
    TCvtInfo* pSerial = NewCvt(QStringLiteral("Desk"), TCvtModel::CvtModelQ814, 78, {QStringLiteral("/dev/ttyUSB7")});
    Open(pSerial);
    EXPECT_TRUE(m_pPage->RowHidden(TCvtPgRow::rowIP));
    // The firmware button does nothing without a handle, nor without a catalogue entry.
    SetShowUnanswered(false);
    m_pPage->RunRowAction(TCvtPgRow::rowFwVersion);
    m_pPage->DoUpdateFirmware();
    EXPECT_TRUE(AskedFiles().empty());
    // The prepared-answer state is global, so it is put back before the next test runs.
    ResetNextAnswers();
}

TEST_F(ConverterPg, NameAndDescription)
{
    TCvtInfo* pCvt = NewCvt(QStringLiteral("Lobby"), TCvtModel::CvtModelQ814, 5, {QStringLiteral("/dev/ttyUSB3")});
    pCvt->SetDescription(QStringLiteral("stored"));
    Open(pCvt);
    EXPECT_EQ(m_pPage->edtName->text(), QStringLiteral("Lobby"));
    m_pPage->edtDescription->setFocus();
    QTest::keyClicks(m_pPage->edtDescription, QStringLiteral(" more"));
    // Escape drops the typed text and restores the record's description.
    QTest::keyClick(m_pPage->edtDescription, Qt::Key_Escape);
    EXPECT_EQ(m_pPage->edtDescription->toPlainText(), QStringLiteral("stored"));
    QTest::keyClicks(m_pPage->edtDescription, QStringLiteral("new "));
    // Ctrl+Return stores the text, as Return alone is a line break in a QPlainTextEdit.
    QTest::keyClick(m_pPage->edtDescription, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(pCvt->m_sDescription.startsWith(QStringLiteral("new ")));
    m_pPage->edtName->setText(QStringLiteral("Main lobby"));
    // setText is not typing and emits no textEdited, so the validation is run by hand before the
    // record is read.
    m_pPage->edtName->ValidateEdit();
    EXPECT_EQ(pCvt->m_sName, QStringLiteral("Main lobby"));
    // A change of the record reaches the controls.
    pCvt->SetCvtName(QStringLiteral("Renamed"));
    EXPECT_EQ(m_pPage->edtName->text(), QStringLiteral("Renamed"));
}

TEST_F(ConverterPg, ConnectsAndDisconnectsFromTheStatusRow)
{
    TEmuProcess oEmu;
    // The serial number matches the record's 901 below. The emulator is a local object, so it ends
    // before TearDown destroys the page and the dispatcher.
    ASSERT_TRUE(oEmu.Start(QStringLiteral("portan"), {"--cvt-serial", "901"})) << oEmu.Error().toStdString();
    TCvtInfo* pCvt = NewCvt(QStringLiteral("Pty"), TCvtModel::CvtModelQ814, 901, {oEmu.Endpoint()});
    Open(pCvt);
    EXPECT_EQ(m_pPage->CvtHandle(), nullptr);
    EXPECT_EQ(m_pApp->m_oDevDispatcher->CvtCount(), 0) << "the page opens nothing by itself";
    // A click in the status row's button square.
    QTreeWidgetItem* pRow = m_pPage->RowItem(TCvtPgRow::rowConnectStatus);
    // This row stays current for the Space key further down.
    m_pPage->lvCvtInfo->setCurrentItem(pRow);
    const QRect r = m_pPage->lvCvtInfo->visualItemRect(pRow);
    // The square sits at the right end of the whole row, so the rectangle must take in the value
    // column too.
    const QRect rButton = InfoRowButtonRect(r.united(m_pPage->lvCvtInfo->visualRect(m_pPage->lvCvtInfo->indexFromItem(pRow, 1))));
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the tree itself.
    QTest::mouseClick(m_pPage->lvCvtInfo->viewport(), Qt::LeftButton, {}, rButton.center());
    // The handle is there as soon as the click returns, while the connection itself is made later
    // and has to be waited for.
    ASSERT_NE(m_pPage->CvtHandle(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_pPage->RowValue(TCvtPgRow::rowConnectStatus) == QStringLiteral("Connected"); }))
        << oEmu.Log().toStdString();
    // The record starts without a firmware version, so a value other than 0 can only have come
    // from the device.
    ASSERT_TRUE(PumpUntil([&] { return pCvt->m_nFwVersion != 0; })) << "the page records what the converter reports";
    EXPECT_FALSE(m_pPage->RowValue(TCvtPgRow::rowFwVersion).isEmpty());
    // Space on the current row disconnects.
    m_pPage->lvCvtInfo->setFocus();
    QTest::keyClick(m_pPage->lvCvtInfo, Qt::Key_Space);
    EXPECT_EQ(m_pPage->CvtHandle(), nullptr);
    EXPECT_EQ(m_pPage->RowValue(TCvtPgRow::rowConnectStatus), QStringLiteral("Disconnected"));
    // The page lets go of its handle at once, but the dispatcher drops the converter later, hence
    // the wait.
    EXPECT_TRUE(PumpUntil([&] { return m_pApp->m_oDevDispatcher->CvtCount() == 0; }));

    // A page opened while the port's thread is open takes a handle at once.
    TCvtHandle* pOther = m_pApp->m_oDevDispatcher->CreateCvtHandle(TPortType::ptComPort, oEmu.Endpoint(), nullptr);
    Open(pCvt);
    EXPECT_NE(m_pPage->CvtHandle(), nullptr);
    // Closing the tab gives up the page's own handle only; pOther is still held.
    m_pPage->OnTabClose(true, false);
    EXPECT_EQ(m_pPage->CvtHandle(), nullptr);
    m_pApp->m_oDevDispatcher->DestroyCvtHandle(pOther);
}

} // namespace
