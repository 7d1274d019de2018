// The controller-choice dialog over a document on a real database file.

#include "settings_dialogs/uChooseCtrDlg.h"

#include "model/uDbTypesCtrInfo.h"
#include "storage/DocTestUtil.h"
#include "support/gui/GuiWait.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The tests work on a document with two converters on separate ports, because the order of equal
// names depends on the port. Controllers are added by each test through NewCtr, and the dialog is
// then checked by the ids it lists and returns.
class ChooseCtrDlg : public DocFileTest
{
protected:
    void SetUp() override
    {
        DocFileTest::SetUp();
        // The document has to be open before the converters are added to it.
        m_pDoc->Open(true);
        m_pPort = m_pDoc->AddOrUpdateCvt(TPortType::ptComPort, QStringLiteral("COM5"), TCvtModel::CvtModelQ814, -1,
                                         false, TCvtFwType::cvtfwUnknown, -1, false);
        m_pPort2 = m_pDoc->AddOrUpdateCvt(TPortType::ptComPort, QStringLiteral("COM6"), TCvtModel::CvtModelQ814, -1,
                                          false, TCvtFwType::cvtfwUnknown, -1, false);
    }
    // Returns the id the document gave the new controller. The tests compare this id and not the
    // name, since names may repeat.
    uint32_t NewCtr(TCvtPortInfo* APort, int32_t ASn, const QString& AName)
    {
        return m_pDoc
            ->NewCtrInfo(MakeCtrId(0x25, ASn, 0), ASn, 1024, {}, 0, 0, TPassPointType::pptUndef, false, APort, AName,
                         QString())
            ->m_nId;
    }
    static QStringList Names(const std::vector<TChooseCtrEntry>& AEntries)
    {
        QStringList a;
        for (const TChooseCtrEntry& e : AEntries)
            a << e.sName;
        return a;
    }
    // Finds the standard buttons through the dialog's button box, so the tests do not depend on
    // their captions.
    static QPushButton* Button(TfmChooseCtrDlg& ADlg, QDialogButtonBox::StandardButton AWhich)
    {
        return ADlg.findChild<QDialogButtonBox*>()->button(AWhich);
    }

    TCvtPortInfo* m_pPort = nullptr;
    TCvtPortInfo* m_pPort2 = nullptr;
};

TEST_F(ChooseCtrDlg, EntriesSortedByNameWithoutTheCallersOwn)
{
    // The names are added out of order, with two pairs equal but for case or not at all, and
    // spread over both ports.
    const uint32_t nSelf = NewCtr(m_pPort, 1, QStringLiteral("Self"));
    const uint32_t nGate1 = NewCtr(m_pPort, 2, QStringLiteral("Gate"));
    const uint32_t nBeta = NewCtr(m_pPort2, 3, QStringLiteral("beta"));
    const uint32_t nGate2 = NewCtr(m_pPort2, 4, QStringLiteral("Gate"));
    const uint32_t nAlpha = NewCtr(m_pPort2, 5, QStringLiteral("Alpha"));
    const uint32_t nAlphaLow = NewCtr(m_pPort, 6, QStringLiteral("alpha"));

    const std::vector<TChooseCtrEntry> a = ChooseCtrEntries(m_pDoc->Devs(), nSelf);
    // Case ignored; equal names in the document's order (port by port).
    EXPECT_EQ(Names(a), (QStringList{"alpha", "Alpha", "beta", "Gate", "Gate"}));
    std::vector<uint32_t> aIds;
    for (const TChooseCtrEntry& e : a)
        aIds.push_back(e.nCtrId);
    // Only the ids tell equal names apart. nAlpha was added before nAlphaLow, yet nAlphaLow comes
    // first because it is on the first port.
    EXPECT_EQ(aIds, (std::vector<uint32_t>{nAlphaLow, nAlpha, nBeta, nGate1, nGate2}));

    EXPECT_EQ(ChooseCtrEntries(m_pDoc->Devs(), 0).size(), 6u); // an id no controller has leaves out none
}

TEST_F(ChooseCtrDlg, ReturnsThePickedControllersId)
{
    const uint32_t nSelf = NewCtr(m_pPort, 1, QStringLiteral("Gate"));
    const uint32_t nGate1 = NewCtr(m_pPort, 2, QStringLiteral("Gate"));
    const uint32_t nGate2 = NewCtr(m_pPort2, 3, QStringLiteral("Gate"));

    TfmChooseCtrDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Choose a controller"));
    // The caller's own id has to be set before open(), as the list is already filled without it
    // when open() returns.
    dlg.FSelfCtrId = nSelf;
    dlg.open();
    // All three controllers are called "Gate", the caller's own among them, so it must be left out
    // by its id and not by its name.
    ASSERT_EQ(dlg.lbContrs->count(), 2); // two of one name both appear
    EXPECT_EQ(dlg.lbContrs->currentRow(), 0);
    EXPECT_EQ(dlg.lbContrs->item(0)->text(), QStringLiteral("Gate"));

    // Row 0 is selected at first. Taking row 1 shows that the result follows the selection: it is
    // nGate2, the controller with serial number 3.
    dlg.lbContrs->setCurrentRow(1);
    Button(dlg, QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_nCtrId, nGate2);
    EXPECT_EQ(m_pDoc->GetCtrInfo(dlg.m_nCtrId)->m_nSn, 3);

    // A double click takes its entry.
    TfmChooseCtrDlg again;
    again.FSelfCtrId = nSelf;
    again.open();
    QWidget* pViewport = again.lbContrs->viewport();
    // visualItemRect gives viewport coordinates, so the clicks have to be sent to the viewport and
    // not to the list.
    const QPoint pt = again.lbContrs->visualItemRect(again.lbContrs->item(0)).center();
    // A real double click begins with an ordinary press and release, and the test sends the same
    // sequence.
    QTest::mouseClick(pViewport, Qt::LeftButton, {}, pt);
    QTest::mouseDClick(pViewport, Qt::LeftButton, {}, pt);
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(again.m_nCtrId, nGate1);
}

TEST_F(ChooseCtrDlg, OnlyTheOwnControllerLeavesNothingToChoose)
{
    const uint32_t nSelf = NewCtr(m_pPort, 1, QStringLiteral("Self"));
    TfmChooseCtrDlg dlg;
    dlg.FSelfCtrId = nSelf;
    dlg.m_nCtrId = 0;
    dlg.open();
    EXPECT_EQ(dlg.lbContrs->count(), 0);
    // With an empty list there is no entry to return, so OK must neither close the dialog nor
    // change m_nCtrId.
    Button(dlg, QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(dlg.isVisible()); // OK does nothing
    EXPECT_EQ(dlg.m_nCtrId, 0u);

    // Ctrl+R reads the document again while the dialog is open.
    const uint32_t nNew = NewCtr(m_pPort2, 7, QStringLiteral("New"));
    dlg.lbContrs->setFocus();
    QTest::keyClick(dlg.lbContrs, Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(dlg.lbContrs->count(), 1);
    // Each item carries its controller's id in the user role, which is how a row leads back to a
    // controller even among equal names.
    EXPECT_EQ(dlg.lbContrs->item(0)->data(Qt::UserRole).toUInt(), nNew);

    Button(dlg, QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
}

} // namespace
