// The controller dialog on a real document with controllers in facilities' areas: the area list, which
// values are common to the controllers marked for editing, what Apply writes for one and for several
// controllers, and the dialog itself driven offscreen (grey boxes, the area check boxes, a refused
// write shown in the error box with the dialog kept open).

#include "main_window/ConnDocTestUtil.h"

#include "controller_pages/uControllerDlg.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "storage/DbTestUtil.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uNextAnswer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

using TParamId = TControllerDlgData::TParamId;

// Fixture with three controllers that start equal in every property SetProperties writes except
// their names, so a test sees just the differences it makes itself. A test marks controllers with
// the editing flag first and then loads the data or opens the dialog, which pick up the marked
// ones.
class ControllerDlg : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        InstallAppMsgBoxUi();
        // Ordered by name: "Annex" (no areas) comes first, so "Head office" is preceded by an empty item.
        m_pWarehouse = m_pDoc->NewFacility(QStringLiteral("Warehouse"), QString(), -1);
        m_pDoc->NewFacility(QStringLiteral("Annex"), QString(), -1);
        m_pOffice = m_pDoc->NewFacility(QStringLiteral("Head office"), QString(), -1);
        m_pDock = m_pWarehouse->NewArea(QStringLiteral("Dock"), QString(), false, nullptr, -1);
        // Bay 2 is made before Bay 1 on purpose: the list test expects them the other way round,
        // so an order by creation would be noticed.
        m_pBay2 = m_pWarehouse->NewArea(QStringLiteral("Bay 2"), QString(), false, m_pDock, -1);
        m_pBay1 = m_pWarehouse->NewArea(QStringLiteral("Bay 1"), QString(), false, m_pDock, -1);
        m_pLobby = m_pOffice->NewArea(QStringLiteral("Lobby"), QString(), false, nullptr, -1);
        m_pCvt = NewCvt(QStringLiteral("Gate"), TCvtModel::CvtModelQ814, 11, {QStringLiteral("/dev/ttyUSB0")});
        m_pA = NewCtr(Port(m_pCvt, 0), 1, QStringLiteral("Front"));
        m_pB = NewCtr(Port(m_pCvt, 0), 2, QStringLiteral("Back"));
        m_pC = NewCtr(Port(m_pCvt, 0), 3, QStringLiteral("Side"));
        // The inner area is passed before the outer one, and the first of the four flags is the
        // hidden one.
        for (TCtrInfo* p : {m_pA, m_pB, m_pC})
            p->SetProperties(p->m_sName, QStringLiteral("door"), m_pLobby, m_pDock, false, false, true, false,
                             TCtrFwType::ctrfwStandard);
    }
    // Queued answers and the box handler are dropped before the document goes, so nothing set up
    // here reaches the next test.
    void TearDown() override
    {
        ResetNextAnswers();
        SetAppMsgBoxHandler({});
        ConnDocTest::TearDown();
    }
    // The flag is cleared on the whole document first; a controller still marked from an earlier
    // call would otherwise be edited along with ACtrs.
    void Mark(std::initializer_list<TCtrInfo*> ACtrs)
    {
        m_pDoc->ExcludeAllCtrStateFlag(TCtrIStateFlag::ctrisEditing);
        for (TCtrInfo* p : ACtrs)
            p->SetState(TCtrIStateFlag::ctrisEditing, true);
    }
    // A statement on a second connection to the document's file.
    void Sql(const QString& AText)
    {
        // The connection is closed before returning. A trigger made here is stored in the file's
        // schema, so it also acts on the updates the document sends over its own connection.
        TTestDb db;
        db.SetFileName(m_sFile);
        db.Open();
        db.ExecSql(AText);
        db.Close();
    }
    // The id is read before Reopen and the record looked up by it afterwards, so the result shows
    // what reached the file and not what was left in memory. Use the returned pointer from then
    // on, not ACtr.
    TCtrInfo* Reloaded(const TCtrInfo* ACtr)
    {
        const uint32_t nId = ACtr->m_nId;
        Reopen();
        return m_pDoc->GetCtrInfo(nId);
    }

public:
    // Public because the case table below names these fields as &ControllerDlg::m_pA and its
    // lambdas reach them through a ControllerDlg&; the test classes are derived from this one, and
    // C++ would refuse both for protected members.
    TFacility* m_pWarehouse = nullptr;
    TFacility* m_pOffice = nullptr;
    TArea *m_pDock = nullptr, *m_pBay1 = nullptr, *m_pBay2 = nullptr, *m_pLobby = nullptr;
    TCvtInfo* m_pCvt = nullptr;
    TCtrInfo *m_pA = nullptr, *m_pB = nullptr, *m_pC = nullptr;
};

TEST_F(ControllerDlg, AreaListsFollowFacilitiesAndAreasByName)
{
    const std::vector<TControllerDlgData::TAreaItem> aItems = TControllerDlgData::AreaItems(m_pDoc->m_oFacs);
    // The position in this list is the index in the area boxes: 0 is "<None>", 1 and 3 are blank
    // separators, 4 is Dock, 5 and 6 its bays. An inner area is written as its path, joined with "
    // > " after the facility's name.
    const std::vector<std::pair<QString, TArea*>> aExpected = {
        {QStringLiteral("<None>"), nullptr},
        {QString(), nullptr},
        {QStringLiteral("Head office: Lobby"), m_pLobby},
        {QString(), nullptr},
        {QStringLiteral("Warehouse: Dock"), m_pDock},
        {QStringLiteral("Warehouse: Dock > Bay 1"), m_pBay1},
        {QStringLiteral("Warehouse: Dock > Bay 2"), m_pBay2},
    };
    ASSERT_EQ(aItems.size(), aExpected.size());
    for (size_t i = 0; i < aItems.size(); ++i) {
        EXPECT_EQ(aItems[i].m_sText, aExpected[i].first) << i;
        EXPECT_EQ(aItems[i].m_pArea, aExpected[i].second) << i;
    }
    EXPECT_EQ(TControllerDlgData::AreaItemIndex(aItems, m_pBay1), 5);
    // The blank items 1 and 3 hold a null area too, so a null must select the first match,
    // "<None>".
    EXPECT_EQ(TControllerDlgData::AreaItemIndex(aItems, nullptr), 0);

    // Without any area only "<None>" is left, and an area the list does not hold selects it.
    const std::vector<std::unique_ptr<TFacility>> aNoFacs;
    const auto aNone = TControllerDlgData::AreaItems(aNoFacs);
    ASSERT_EQ(aNone.size(), 1u);
    EXPECT_EQ(TControllerDlgData::AreaItemIndex(aNone, m_pDock), 0);
}

TEST_F(ControllerDlg, CommonValuesOfTheMarkedControllers)
{
    struct TCase
    {
        const char* sWhat;
        // May be null. It runs after the controllers are set back to equal values and before they
        // are marked.
        std::function<void(ControllerDlg&)> fnPrepare;
        std::vector<TCtrInfo* ControllerDlg::*> aMarked;
        // The properties expected to differ between the marked controllers; the rest must be
        // reported as common.
        std::vector<TParamId> aMixed;
        const char* sCaption;
    };
    const std::vector<TCase> aCases = {
        {"one controller", nullptr, {&ControllerDlg::m_pA}, {}, "Controller properties (Front)"},
        {"names and hidden differ",
         [](ControllerDlg& t) {
             t.m_pB->SetProperties(t.m_pB->m_sName, QStringLiteral("door"), t.m_pLobby, t.m_pDock, true, false, true,
                                   false, TCtrFwType::ctrfwStandard);
         },
         {&ControllerDlg::m_pA, &ControllerDlg::m_pB},
         {TParamId::piName, TParamId::piHidden},
         "Controller properties (2 pcs.)"},
        {"equal inner areas, different outer areas",
         [](ControllerDlg& t) {
             // Only the third controller differs, so comparing just the first two would miss it.
             t.m_pC->SetProperties(t.m_pC->m_sName, QStringLiteral("door"), t.m_pLobby, t.m_pBay2, false, false, true,
                                   false, TCtrFwType::ctrfwStandard);
         },
         {&ControllerDlg::m_pA, &ControllerDlg::m_pB, &ControllerDlg::m_pC},
         {TParamId::piName, TParamId::piOuterArea},
         "Controller properties (3 pcs.)"},
        {"firmware types differ, one without areas",
         [](ControllerDlg& t) {
             // No area against a set area counts as a difference, the same as two different areas.
             t.m_pB->SetProperties(t.m_pB->m_sName, QStringLiteral("door"), nullptr, nullptr, false, false, true,
                                   false, TCtrFwType::ctrfwFire);
         },
         {&ControllerDlg::m_pA, &ControllerDlg::m_pB},
         {TParamId::piName, TParamId::piFwType, TParamId::piInnerArea, TParamId::piOuterArea},
         "Controller properties (2 pcs.)"},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.sWhat);
        // The cases share one document, so each starts from equal controllers. Without this the
        // hidden flag given to m_pB in the second case would make piHidden differ in the third one
        // as well.
        for (TCtrInfo* p : {m_pA, m_pB, m_pC})
            p->SetProperties(p->m_sName, QStringLiteral("door"), m_pLobby, m_pDock, false, false, true, false,
                             TCtrFwType::ctrfwStandard);
        if (c.fnPrepare)
            c.fnPrepare(*this);
        m_pDoc->ExcludeAllCtrStateFlag(TCtrIStateFlag::ctrisEditing);
        for (TCtrInfo* ControllerDlg::*p : c.aMarked)
            (this->*p)->SetState(TCtrIStateFlag::ctrisEditing, true);
        TControllerDlgData d;
        d.Load(m_pDoc->m_oCtrs, nullptr);
        EXPECT_EQ(d.m_nCtrICount, int(c.aMarked.size()));
        EXPECT_EQ(d.SingleMode(), c.aMarked.size() == 1);
        // Load got no second argument, so the address stays out of sight even for a single
        // controller.
        EXPECT_FALSE(d.AddressShown());
        EXPECT_EQ(d.Caption(QStringLiteral("Controller properties")), QString::fromUtf8(c.sCaption));
        TControllerDlgData::TParamIds nMixed;
        for (TParamId n : c.aMixed)
            nMixed.Include(n);
        // For the second case this is the full set without piName and piHidden.
        EXPECT_EQ(d.m_nParams, TControllerDlgData::AllParams() - nMixed);
        // The current set, which decides what Apply writes for several controllers, starts as the
        // common one; SetCurrent adds to it later.
        EXPECT_EQ(d.m_nCurrParams, d.m_nParams);
        // A value that is not common is shown neutral.
        if (nMixed.Contains(TParamId::piName)) {
            EXPECT_TRUE(d.m_sName.isEmpty());
            // Several controllers cannot share one address, so there is none to offer.
            EXPECT_EQ(d.m_nNewAddress, -1);
        }
        if (nMixed.Contains(TParamId::piOuterArea)) {
            EXPECT_EQ(d.m_pOuterArea, nullptr);
        }
        if (nMixed.Contains(TParamId::piFwType)) {
            EXPECT_EQ(d.m_nFwType, TCtrFwType::ctrfwUnknown);
        }
        if (!nMixed.Contains(TParamId::piInnerArea)) {
            EXPECT_EQ(d.m_pInnerArea, m_pLobby);
        }
    }
}

TEST_F(ControllerDlg, SeveralControllersChangeOnlyTheCurrentProperties)
{
    // With this m_pA and m_pB differ in name, hidden flag, outer area and firmware type, while the
    // inner area and the description stay common.
    m_pB->SetProperties(m_pB->m_sName, QStringLiteral("door"), m_pLobby, m_pBay2, true, false, true, false,
                        TCtrFwType::ctrfwFire);
    Mark({m_pA, m_pB});
    TControllerDlgData d;
    d.Load(m_pDoc->m_oCtrs, nullptr);
    // Hidden stays grey, the outer area is ticked and set, quick event polling set for all, and the
    // name typed anyway keeps each controller's own.
    d.m_sName = QStringLiteral("typed");
    // The outer area differs, so it is not current after Load and its new value would be skipped
    // without this call. Quick event polling and the description are common and need no such step.
    d.SetCurrent(TParamId::piOuterArea, true);
    d.m_pOuterArea = m_pBay1;
    d.m_fQuickEvent = true;
    d.m_sDescription = QStringLiteral("shared");
    EXPECT_TRUE(d.Apply());
    // The ids are taken while the old records are still there; Reopen comes next.
    const uint32_t nA = m_pA->m_nId, nB = m_pB->m_nId;
    Reopen();
    TCtrInfo* pA = m_pDoc->GetCtrInfo(nA);
    TCtrInfo* pB = m_pDoc->GetCtrInfo(nB);
    ASSERT_TRUE(pA && pB);
    EXPECT_EQ(pA->m_sName, QStringLiteral("Front"));
    EXPECT_EQ(pB->m_sName, QStringLiteral("Back"));
    // Hidden was never made current, so each controller keeps its own value, false and true; the
    // firmware types below keep theirs for the same reason.
    EXPECT_FALSE(pA->Hidden());
    EXPECT_TRUE(pB->Hidden());
    EXPECT_EQ(pA->m_nFwType, TCtrFwType::ctrfwStandard);
    EXPECT_EQ(pB->m_nFwType, TCtrFwType::ctrfwFire);
    // Areas are compared by name here, since the fixture's area pointers were taken before the
    // document was reopened.
    for (TCtrInfo* p : {pA, pB}) {
        EXPECT_EQ(p->m_pOutArea->m_sName, QStringLiteral("Bay 1"));
        EXPECT_EQ(p->m_pInArea->m_sName, QStringLiteral("Lobby"));
        EXPECT_TRUE(p->QuickEvent());
        EXPECT_EQ(p->m_sDescription, QStringLiteral("shared"));
    }
}

TEST_F(ControllerDlg, OneControllerWritesEveryValueButNoAddressWithoutAHandle)
{
    Mark({m_pA});
    TControllerDlgData d;
    d.Load(m_pDoc->m_oCtrs, nullptr);
    ASSERT_TRUE(d.SingleMode());
    EXPECT_EQ(d.m_nNewAddress, m_pA->m_nAddress);
    d.m_sName = QStringLiteral("Main door");
    // For a single controller a null area is a value to write and clears the stored one; it does
    // not mean "leave as it is".
    d.m_pInnerArea = nullptr;
    d.m_pOuterArea = m_pBay2;
    d.m_fAlwaysPresent = true;
    d.m_fEventLog = false;
    // No handle was given to Load, so Apply succeeds, starts no address command and leaves the
    // record's address alone.
    d.m_nNewAddress = 77;
    EXPECT_TRUE(d.Apply());
    EXPECT_FALSE(d.AddressPending());
    TCtrInfo* p = Reloaded(m_pA);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->m_sName, QStringLiteral("Main door"));
    EXPECT_EQ(p->m_pInArea, nullptr);
    EXPECT_EQ(p->m_pOutArea->m_sName, QStringLiteral("Bay 2"));
    EXPECT_TRUE(p->AlwaysPresent());
    EXPECT_FALSE(p->EventLog());
    EXPECT_NE(p->m_nAddress, 77);
}

TEST_F(ControllerDlg, DialogWithTwoControllersOffscreen)
{
    m_pB->SetProperties(m_pB->m_sName, QStringLiteral("other"), m_pLobby, m_pBay2, true, false, true, false,
                        TCtrFwType::ctrfwStandard);
    Mark({m_pA, m_pB});
    // The marking has to come first: the dialog is given no controllers and finds the two by their
    // flag.
    TfmControllerDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Controller properties (2 pcs.)"));
    EXPECT_FALSE(dlg.edtName->isEnabled());
    EXPECT_TRUE(dlg.edtName->text().isEmpty());
    EXPECT_FALSE(dlg.grAddress->isVisible());
    // Apply stays disabled until something is changed; the click on the hidden box below enables
    // it.
    EXPECT_FALSE(dlg.btnApply->isEnabled());
    // The differing outer area and description get their check boxes; the common inner area its label.
    EXPECT_TRUE(dlg.chkOuterArea->isVisible());
    EXPECT_FALSE(dlg.labOuterArea->isVisible());
    EXPECT_EQ(dlg.chkOuterArea->text(), QStringLiteral("Outer:"));
    EXPECT_FALSE(dlg.chkInnerArea->isVisible());
    // A differing value is locked until its check box is ticked, so it cannot be overwritten by
    // accident.
    EXPECT_FALSE(dlg.cbOuterArea->isEnabled());
    EXPECT_TRUE(dlg.cbInnerArea->isEnabled());
    EXPECT_EQ(dlg.cbInnerArea->currentText(), QStringLiteral("Head office: Lobby"));
    EXPECT_EQ(dlg.grDescription->CheckComponent(), dlg.chkDescription);
    EXPECT_FALSE(dlg.edtDescription->isEnabled());
    // The half-ticked state stands for values that differ; a common one, like the event log below,
    // shows its real state.
    EXPECT_EQ(dlg.chkHidden->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(dlg.chkEventLog->checkState(), Qt::Checked);

    // Hidden clicked round to ticked, the outer area ticked and chosen.
    for (int i = 0; i < 3 && dlg.chkHidden->checkState() != Qt::Checked; ++i)
        dlg.chkHidden->click();
    // The loop stops after three clicks, enough to go round a box with three states, so a box that
    // never gets ticked fails here and does not hang the test.
    ASSERT_EQ(dlg.chkHidden->checkState(), Qt::Checked);
    EXPECT_TRUE(dlg.btnApply->isEnabled());
    dlg.chkOuterArea->click();
    EXPECT_TRUE(dlg.cbOuterArea->isEnabled());
    dlg.cbOuterArea->setCurrentIndex(4);
    // Setting the index from code does not emit activated in Qt, so the signal a user's choice
    // would send is sent by hand. Index 4 is "Warehouse: Dock".
    Q_EMIT dlg.cbOuterArea->activated(4);
    dlg.btnOkClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    for (TCtrInfo* p : {m_pA, m_pB}) {
        EXPECT_TRUE(p->Hidden());
        EXPECT_EQ(p->m_pOutArea, m_pDock);
        EXPECT_EQ(p->m_pInArea, m_pLobby);
    }
    // The description's check box was never ticked, so the two different texts survive OK.
    EXPECT_EQ(m_pA->m_sDescription, QStringLiteral("door"));
    EXPECT_EQ(m_pB->m_sDescription, QStringLiteral("other"));
}

TEST_F(ControllerDlg, RefusedWriteIsShownAndTheDialogStaysOpen)
{
    Mark({m_pA});
    // ABORT in a BEFORE UPDATE trigger makes each update of a ctr row fail with this text, which
    // the error box must then show.
    Sql(QStringLiteral("CREATE TRIGGER ctr_refuse BEFORE UPDATE ON ctr BEGIN "
                       "SELECT RAISE(ABORT, 'the disk said no'); END"));
    SetShowUnanswered(false);
    bool fResult = true;
    // The answer is queued before the dialog is opened; it runs while the dialog is up, and what
    // it returns is the dialog's result.
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = static_cast<TfmControllerDlg&>(AForm);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Controller properties (Front)"));
        dlg.edtName->selectAll();
        QTest::keyClicks(dlg.edtName, QStringLiteral("  Renamed \t"));
        dlg.btnOkClick();
        EXPECT_TRUE(dlg.isVisible());
        // The edit is still unsaved after the refusal, so Apply must stay available for another
        // try.
        EXPECT_TRUE(dlg.btnApply->isEnabled());
        return int(QDialog::Rejected);
    });
    fResult = ShowControllerDlg(nullptr, nullptr);
    EXPECT_FALSE(fResult);
    ASSERT_EQ(AskedTexts().size(), 1);
    EXPECT_TRUE(AskedTexts().front().contains(QStringLiteral("the disk said no"))) << AskedTexts().front().toStdString();
    // The record in memory must not take the new name when the database refused it.
    EXPECT_EQ(m_pA->m_sName, QStringLiteral("Front"));

    // Written again without the refusal, the name is trimmed of its blanks and control characters.
    Sql(QStringLiteral("DROP TRIGGER ctr_refuse"));
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = static_cast<TfmControllerDlg&>(AForm);
        dlg.edtName->setText(QStringLiteral("\t Renamed  "));
        // QLineEdit::setText clears the modified mark, so it is set by hand; the keys typed in the
        // first round set it themselves.
        dlg.edtName->setModified(true);
        dlg.btnOkClick();
        return dlg.result();
    });
    EXPECT_TRUE(ShowControllerDlg(nullptr, nullptr));
    EXPECT_EQ(m_pA->m_sName, QStringLiteral("Renamed"));
}

} // namespace
