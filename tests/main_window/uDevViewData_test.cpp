// The device tree of the connection page over a document on a real database file: its rows under
// the filter and the search, the tree's buttons and lines, the cells, the selection kept in the
// model objects and the changes that rebuild it, with Qt's model checker on the list's model.

#include "main_window/connection_page/uDevViewData.h"

#include "ConnDocTestUtil.h"

#include <gtest/gtest.h>

namespace {

using D = TDevColumnId;
using F = TDevFilterFlag;
using T = TDvdItemType;

// Fixture for the device tree. A test first makes converters, ports and controllers through the
// base class's helpers, then calls Show() to attach m_oVD to the list, and compares Rows() or
// single cells. Changes made straight in the settings or in a model object afterwards are followed
// by UpdateAllView() before the rows are read again.
class DevViewData : public ConnDocTest
{
protected:
    // The filter flags are emptied after the base setup, so a test starts with the filter off,
    // because dffEnabled is missing. Tests of the filter put their own flags in.
    void SetUp() override
    {
        ConnDocTest::SetUp();
        m_oSettings.m_nDevFilterFlags = {};
    }
    // Called once the test's objects exist. Besides tree mode it turns on the buttons and lines,
    // which the tests read back through ExpColIcon() and TreeLine().
    void Show()
    {
        Attach(m_oVD, {TTableOption::toTreeMode, TTableOption::toExpColBtn, TTableOption::toHasLines});
    }
    // One line per row: its level, its kind and its name cell.
    QStringList Rows()
    {
        // A controller n1 under a port row gives "2K n1". Under a converter whose port has no row
        // of its own it gives "1K n1", so the texts show the shape of the tree as well as its
        // order.
        QStringList a;
        // The list and the view data must agree on the count first, because the loop takes the
        // level and kind from one and the caption from the other by the same index.
        EXPECT_EQ(m_pList->GetItemCount(), m_oVD.GetCount());
        for (int i = 0; i < m_oVD.GetCount(); ++i) {
            const TDevViewData::TDvdRec& r = m_oVD.GetRec(i);
            const char* kind = r.m_nType == T::DvdItemCvt ? "C" : r.m_nType == T::DvdItemPort ? "P" : "K";
            a << QStringLiteral("%1%2 %3").arg(r.m_nLevel).arg(QLatin1String(kind), m_pList->FetchRow(i).Caption);
        }
        return a;
    }
    // Reads the cell from the view data without going through the list. The text array is indexed
    // by the column id, not by the column's place on the screen.
    QString Cell(int ARow, D ACol) { return m_oVD.RetrieveItem(ARow).m_aText[size_t(ACol)]; }

    TDevViewData m_oVD;
};

// A port gets a row of its own only when its converter has several ports and the filter lets port
// rows through; otherwise its controllers move up one level. "Serial" has one port, so s1 stays at
// level 1 in each case, and "No ports" gets no row even with the filter off.
TEST_F(DevViewData, TreeShapeFollowsPortsAndFilter)
{
    struct Case
    {
        const char* name;
        // Adds dffEnabled to nFlags below, so the flag sets in the table name only what the filter
        // should let through.
        bool fFilter;
        TDevFilterFlags nFlags;
        // Goes to the "Net" converter only. With true, its port rows appear under the filter in
        // the case that has both dffNotPresentPorts and dffNormPorts. With false, dffNormPorts
        // without dffNotPresentPorts leaves them out.
        bool fNormalMode;
        QStringList aRows;
    };
    const std::vector<Case> cases = {
        {"filter off: both ports shown", false, {}, false,
         {"0C Net", "1P Port #1", "2K n1", "1P Port #2", "2K n2", "0C Serial", "1K s1"}},
        {"filter on, normal-mode ports hidden", true, {F::dffNotPresentCvts, F::dffNotPresentCtrs}, true,
         {"0C Net", "1K n1", "1K n2", "0C Serial", "1K s1"}},
        {"filter on, normal-mode ports shown", true,
         {F::dffNotPresentCvts, F::dffNotPresentPorts, F::dffNotPresentCtrs, F::dffNormPorts}, true, {"0C Net", "1P Port #1", "2K n1", "1P Port #2", "2K n2", "0C Serial", "1K s1"}},
        {"filter on, advanced-mode ports not asked for", true,
         {F::dffNotPresentCvts, F::dffNotPresentCtrs, F::dffNormPorts}, false,
         {"0C Net", "1K n1", "1K n2", "0C Serial", "1K s1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // c is a reference into the vector, so the pointer difference is the case's index. The
        // cases use 0.db to 3.db, and none of them sees the converters of the one before.
        m_sFile = Path(QStringLiteral("%1.db").arg(&c - cases.data()));
        NewDoc();
        m_pDoc->Open(true);
        // m_pDevs points into the document, so it has to be taken again after NewDoc() and before
        // the helpers add devices.
        m_pDevs = &m_pDoc->Devs();
        TCvtInfo* pNet = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7,
                                {QStringLiteral("10.0.0.1:1000"), QStringLiteral("10.0.0.2:1000")}, c.fNormalMode);
        TCvtInfo* pSerial = NewCvt(QStringLiteral("Serial"), TCvtModel::CvtModelQ814, 8, {QStringLiteral("/dev/ttyS4")});
        NewCvt(QStringLiteral("No ports"), TCvtModel::CvtModelQ814, 9, {});
        NewCtr(Port(pNet, 0), 1, QStringLiteral("n1"));
        NewCtr(Port(pNet, 1), 2, QStringLiteral("n2"));
        NewCtr(Port(pSerial, 0), 3, QStringLiteral("s1"));
        m_oSettings.m_nDevFilterFlags = c.nFlags;
        if (c.fFilter)
            m_oSettings.m_nDevFilterFlags.Include(F::dffEnabled);
        // A view data object for this case alone, since the document changes with each round.
        // Rows() reads m_oVD, so the loop below builds the same texts from vd.
        TDevViewData vd;
        Attach(vd, {TTableOption::toTreeMode});
        QStringList a;
        for (int i = 0; i < vd.GetCount(); ++i)
            a << QStringLiteral("%1%2 %3")
                     .arg(vd.GetRec(i).m_nLevel)
                     .arg(QLatin1String(vd.GetRec(i).m_nType == T::DvdItemCvt    ? "C"
                                        : vd.GetRec(i).m_nType == T::DvdItemPort ? "P"
                                                                                 : "K"),
                          m_pList->FetchRow(i).Caption);
        EXPECT_EQ(a, c.aRows);
        // vd is destroyed at the end of this round, so the list attached to it has to go first,
        // and the model checker that watches the list's model goes before the list.
        m_pTester.reset();
        m_pList.reset();
    }
}

// Three flag sets over the same five objects: a converter with a present, a missing and a hidden
// controller, and the placeholder port with one lost controller.
TEST_F(DevViewData, UnknownPortAndFilterOfControllers)
{
    TCvtInfo* pSerial = NewCvt(QStringLiteral("Serial"), TCvtModel::CvtModelQ814, 8, {QStringLiteral("/dev/ttyS4")});
    NewCtr(Port(pSerial, 0), 1, QStringLiteral("present"));
    NewCtr(Port(pSerial, 0), 2, QStringLiteral("missing"), false);
    TCtrInfo* pHidden = NewCtr(Port(pSerial, 0), 3, QStringLiteral("hidden"));
    // The first true hides the controller, which is why its row needs dffHiddenCtrs later on. The
    // name and the firmware type are handed back unchanged.
    pHidden->SetProperties(pHidden->m_sName, {}, nullptr, nullptr, true, false, false, false, pHidden->m_nFwType);
    NewCtr(m_pDevs->GetUnknownPortInfo(true), 4, QStringLiteral("lost"), false);
    // Neither dffNotPresentCtrs nor dffHiddenCtrs is set, so "missing" and "hidden" drop out under
    // Serial. "lost" is just as absent but stays, because it hangs on the placeholder port.
    m_oSettings.m_nDevFilterFlags = {F::dffEnabled, F::dffUnknownCvt, F::dffNotPresentCvts};
    Show();
    // The placeholder port always has its row; its controllers ignore the controller filter.
    EXPECT_EQ(Rows(), (QStringList{"0C Serial", "1K present", "0C Unknown converter", "1P Unknown port", "2K lost"}));
    // Without dffUnknownCvt the whole unknown branch goes, although dffNotPresentCtrs would let
    // its controller through. Under Serial the two extra controller flags bring back "missing" and
    // "hidden".
    m_oSettings.m_nDevFilterFlags = {F::dffEnabled, F::dffNotPresentCvts, F::dffNotPresentCtrs, F::dffHiddenCtrs};
    m_oVD.UpdateAllView();
    EXPECT_EQ(Rows(), (QStringList{"0C Serial", "1K present", "1K missing", "1K hidden"}));
    // A converter of a defined model that is not present goes with the filter unless asked for.
    m_oSettings.m_nDevFilterFlags = {F::dffEnabled, F::dffNotPresentCtrs, F::dffUnknownCvt};
    m_oVD.UpdateAllView();
    // "present" passes the controller filter by itself, but it goes together with the converter
    // row above it.
    EXPECT_EQ(Rows(), (QStringList{"0C Unknown converter", "1P Unknown port", "2K lost"}));
}

TEST_F(DevViewData, SearchKeepsTheParentsOfAMatchingController)
{
    TCvtInfo* pNet = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7,
                            {QStringLiteral("10.0.0.1:1000"), QStringLiteral("10.0.0.2:1000")});
    TCvtInfo* pSerial = NewCvt(QStringLiteral("Serial"), TCvtModel::CvtModelQ814, 8, {QStringLiteral("/dev/ttyS4")});
    NewCtr(Port(pNet, 0), 1, QStringLiteral("Gate"));
    NewCtr(Port(pNet, 1), 2, QStringLiteral("Garage"));
    NewCtr(Port(pSerial, 0), 3, QStringLiteral("Office"));
    Show();
    struct Case
    {
        QString sText;
        // The column to search in; dciUndef names no single column.
        D nCol;
        QStringList aRows;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("gara"), D::dciUndef, {"0C Net", "1P Port #2", "2K Garage"}},
        {QStringLiteral("ga"), D::dciUndef, {"0C Net", "1P Port #1", "2K Gate", "1P Port #2", "2K Garage"}},
        {QStringLiteral("10.0.0.2"), D::dciAddress, {"0C Net", "1P Port #2"}},
        {QStringLiteral("serial"), D::dciName, {"0C Serial"}},
        {QStringLiteral("nothing"), D::dciUndef, {}},
        // The name column does not carry the address.
        {QStringLiteral("10.0.0.2"), D::dciName, {}},
        {QString(), D::dciUndef,
         {"0C Net", "1P Port #1", "2K Gate", "1P Port #2", "2K Garage", "0C Serial", "1K Office"}},
    };
    // One view goes through the cases in turn, so each search replaces the one before it, and the
    // empty text at the end has to bring back the full tree. The setters rebuild the rows
    // themselves, with no UpdateAllView() here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sText.toStdString());
        m_oVD.SetSearchColId(c.nCol);
        m_oVD.SetSearchText(c.sText);
        EXPECT_EQ(Rows(), c.aRows);
    }
}

// The collapse state is a flag on the converter or port object, not on the row. A collapsed parent
// leaves its children out of the rows but still has to know that they exist, or it would lose the
// button that opens it again.
TEST_F(DevViewData, CollapsedParentsCountChildrenButAddNone)
{
    TCvtInfo* pNet = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7,
                            {QStringLiteral("10.0.0.1:1000"), QStringLiteral("10.0.0.2:1000")});
    NewCtr(Port(pNet, 0), 1, QStringLiteral("Gate"));
    Port(pNet, 0)->SetDevCollapseFlag(true);
    Show();
    EXPECT_EQ(Rows(), (QStringList{"0C Net", "1P Port #1", "1P Port #2"}));
    EXPECT_EQ(m_pList->FetchRow(1).ExpColIcon(), 0);  // collapsed, with a child
    EXPECT_EQ(m_pList->FetchRow(2).ExpColIcon(), -1); // no child
    // The third value of the icon: 1 is an expanded row, against 0 for a collapsed one and -1 for
    // a row without a button.
    EXPECT_EQ(m_pList->FetchRow(0).ExpColIcon(), 1);
    // Collapsing the converter takes both port rows away, whatever the ports' own flags say, and
    // its icon goes from 1 to 0.
    pNet->SetDevCollapseFlag(true);
    m_oVD.UpdateAllView();
    EXPECT_EQ(Rows(), QStringList{"0C Net"});
    EXPECT_EQ(m_pList->FetchRow(0).ExpColIcon(), 0);
}

TEST_F(DevViewData, TreeLinesOfTwoConverters)
{
    TCvtInfo* pNet = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7,
                            {QStringLiteral("10.0.0.1:1000"), QStringLiteral("10.0.0.2:1000")});
    TCvtInfo* pSerial = NewCvt(QStringLiteral("Serial"), TCvtModel::CvtModelQ814, 8, {QStringLiteral("/dev/ttyS4")});
    NewCtr(Port(pNet, 0), 1, QStringLiteral("a"));
    NewCtr(Port(pNet, 0), 2, QStringLiteral("b"));
    NewCtr(Port(pSerial, 0), 3, QStringLiteral("c"));
    Show();
    using K = TTreeLineKind;
    // An assertion, because the table below is matched to the rows by index and would mean nothing
    // for another tree.
    ASSERT_EQ(Rows(), (QStringList{"0C Net", "1P Port #1", "2K a", "2K b", "1P Port #2", "0C Serial", "1K c"}));
    // One entry for each position from the left. Positions below the row's level carry the lines
    // of its ancestors, the position at its level is its own branch, and the next one is tlkChild
    // if rows hang below it. For "2K b" position 0 is tlkHorz because Serial still follows Net,
    // position 1 is tlkHorz because Port #2 still follows, and position 2 is tlkLast. For "1K c"
    // position 0 is tlkNoLine, as no converter follows Serial.
    const std::vector<std::vector<K>> expected = {
        {K::tlkFirst, K::tlkChild},
        {K::tlkHorz, K::tlkMid, K::tlkChild},
        {K::tlkHorz, K::tlkHorz, K::tlkMid},
        {K::tlkHorz, K::tlkHorz, K::tlkLast},
        {K::tlkHorz, K::tlkLast, K::tlkNoLine},
        {K::tlkLast, K::tlkChild},
        {K::tlkNoLine, K::tlkLast},
    };
    for (int i = 0; i < int(expected.size()); ++i)
        for (int p = 0; p < int(expected[size_t(i)].size()); ++p)
            EXPECT_EQ(m_oVD.GetRec(i).TreeLine(p), expected[size_t(i)][size_t(p)]) << "row " << i << " position " << p;
}

TEST_F(DevViewData, StatusDescriptionAndEmptyCells)
{
    // These columns are switched on before Show(), so that their cells can be read below.
    for (int c : {int(D::dciIP), int(D::dciAutoConnect), int(D::dciAlwaysPresent)})
        ShowColumn(TMyTableId::mtiDevices, c, true);
    TCvtInfo* pSerial = NewCvt(QStringLiteral("Serial"), TCvtModel::CvtModelQ814, 8, {QStringLiteral("/dev/ttyS4")});
    pSerial->SetDescription(QStringLiteral("First line\rSecond line"));
    TCtrInfo* pInactive = NewCtr(Port(pSerial, 0), 1, QStringLiteral("inactive"));
    // The restore flag alone must not change the status: row 1 is still expected to read
    // "Inactive" with the first status image.
    pInactive->SetRestoreConnectFlag(true);
    TCtrInfo* pConnecting = NewCtr(Port(pSerial, 0), 2, QStringLiteral("connecting"));
    pConnecting->SetActivateFlag(true);
    pConnecting->SetConnectionStatus(TConnectionStatus::csConnecting);
    pConnecting->SetAutoConnectFlag(true);
    NewCvt(QStringLiteral("Empty"), TCvtModel::CvtModelQ814IP, 9, {QStringLiteral("10.0.0.9:1000")});
    // The port is given an IP on purpose. The empty cells checked below then come from the missing
    // current port and not from a port without an address.
    Port(m_pDevs->m_oCvts[1].get(), 0)->SetRemoteIP(QStringLiteral("10.0.0.99"));
    m_pDevs->m_oCvts[1]->m_pCurrentPort = nullptr;
    Show();
    ASSERT_EQ(Rows(), (QStringList{"0C Serial", "1K inactive", "1K connecting", "0C Empty"}));
    EXPECT_EQ(Cell(1, D::dciStatus), QStringLiteral("Inactive"));
    EXPECT_EQ(m_oVD.RetrieveItem(1).m_aImg[size_t(D::dciStatus)], ConnImg::kStatus);
    EXPECT_EQ(Cell(2, D::dciStatus), QStringLiteral("Connecting..."));
    EXPECT_EQ(m_oVD.RetrieveItem(2).m_aImg[size_t(D::dciStatus)], ConnImg::kStatus + 3);
    EXPECT_EQ(m_oVD.RetrieveItem(2).m_aState[size_t(D::dciAutoConnect)], c_nCheckSet);
    EXPECT_EQ(m_oVD.RetrieveItem(1).m_aState[size_t(D::dciAutoConnect)], c_nCheckClear);
    // A converter without a current port shows empty address and IP cells.
    EXPECT_EQ(Cell(3, D::dciAddress), QString());
    EXPECT_EQ(Cell(3, D::dciIP), QString());
    EXPECT_EQ(Cell(0, D::dciAddress), QStringLiteral("/dev/ttyS4"));
    // The description's first line, with the mark only while comment hints are on.
    EXPECT_EQ(Cell(0, D::dciDescription), QStringLiteral("First line"));
    EXPECT_EQ(m_oVD.RetrieveItem(0).m_aImg[size_t(D::dciDescription)], ConnImg::kDescMark);
    // With the hints off only the image goes, to -1, which stands for no image; the text of the
    // cell stays the same.
    m_oSettings.m_fShowCommentHint = false;
    m_oVD.UpdateAllView();
    EXPECT_EQ(Cell(0, D::dciDescription), QStringLiteral("First line"));
    EXPECT_EQ(m_oVD.RetrieveItem(0).m_aImg[size_t(D::dciDescription)], -1);
    // Icons: a converter of a defined model, a controller.
    EXPECT_EQ(m_pList->FetchRow(0).ImageIndex, ConnImg::kDevType + 1);
    EXPECT_EQ(m_pList->FetchRow(1).ImageIndex, ConnImg::kDevType + 2);
}

// The selection is a flag on each converter, port and controller, so it outlives the rows, which
// are rebuilt by a search, a filter or a collapse.
TEST_F(DevViewData, SelectionLivesInTheModelObjects)
{
    TCvtInfo* pNet = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7,
                            {QStringLiteral("10.0.0.1:1000"), QStringLiteral("10.0.0.2:1000")});
    TCtrInfo* pGate = NewCtr(Port(pNet, 0), 1, QStringLiteral("Gate"));
    TCtrInfo* pGarage = NewCtr(Port(pNet, 1), 2, QStringLiteral("Garage"));
    Show();
    ASSERT_EQ(Rows(), (QStringList{"0C Net", "1P Port #1", "2K Gate", "1P Port #2", "2K Garage"}));
    // Rows 2 and 3 are a controller and a port, so the flag is checked on two kinds of object,
    // with the converter left unselected.
    m_pList->SelectRows({2, 3}, 2);
    EXPECT_TRUE(pGate->DevSelected());
    EXPECT_TRUE(Port(pNet, 1)->DevSelected());
    EXPECT_FALSE(pNet->DevSelected());
    // A search hides the selected port; the selection comes back with the rows.
    m_oVD.SetSearchText(QStringLiteral("gate"));
    EXPECT_EQ(Rows(), (QStringList{"0C Net", "1P Port #1", "2K Gate"}));
    EXPECT_TRUE(m_pList->IsRowSelected(2));
    m_oVD.SetSearchText(QString());
    EXPECT_TRUE(m_pList->IsRowSelected(2));
    EXPECT_TRUE(m_pList->IsRowSelected(3));
    // Clearing every row clears also objects that no row shows.
    pGarage->SetState(TCtrIStateFlag::ctrisDevSelected, true);
    pNet->SetDevCollapseFlag(true);
    m_oVD.UpdateAllView();
    // The range -1 to -1 stands for the whole list, and the state goes from selected to nothing.
    m_oVD.DataStateChange(m_pList.get(), -1, -1, {TItemState::isSelected}, {});
    EXPECT_FALSE(pGate->DevSelected());
    EXPECT_FALSE(pGarage->DevSelected());
    EXPECT_FALSE(Port(pNet, 1)->DevSelected());
}

// CheckDbChange() decides from an update record whether the tree must be rebuilt. Changes to the
// structure do, and so does a change to a value in a shown column; the rest leave the rows alone.
TEST_F(DevViewData, ChangesThatRebuildTheTree)
{
    TCvtInfo* pSerial = NewCvt(QStringLiteral("Serial"), TCvtModel::CvtModelQ814, 8, {QStringLiteral("/dev/ttyS4")});
    Show();
    using U = TDbDoc::TDbDocUFlag;
    struct Case
    {
        const char* name;
        TDbDoc::TUpdateInfo info;
        bool fRebuild;
    };
    // Builds an update record. The first set tells which kinds of object changed, the other three
    // what changed in converters, ports and controllers. A detail counts only with its kind's
    // flag: cviufPresent without ddufCvtInfo is expected to rebuild nothing.
    auto info = [](TDbDoc::TDbDocUFlags f, TCvtIUFlags c, TPortIUFlags p, TCtrIUFlags k) {
        TDbDoc::TUpdateInfo r;
        r.m_nFlags = f;
        r.m_nCvtInfo = c;
        r.m_nPortInfo = p;
        r.m_nCtrInfo = k;
        return r;
    };
    const std::vector<Case> cases = {
        {"converter list", info({U::ddufCvtList}, {}, {}, {}), true},
        {"converter presence", info({U::ddufCvtInfo}, {TCvtIUFlag::cviufPresent}, {}, {}), true},
        {"converter name, shown", info({U::ddufCvtInfo}, {TCvtIUFlag::cviufName}, {}, {}), true},
        {"converter lock state, not shown", info({U::ddufCvtInfo}, {TCvtIUFlag::cviufLockState}, {}, {}), false},
        {"port collapsed", info({U::ddufPortInfo}, {}, {TPortIUFlag::piufDevCollapsed}, {}), true},
        {"controller moved", info({U::ddufCtrInfo}, {}, {}, {TCtrIUFlag::ciufPort}), true},
        {"controller keys", info({U::ddufCtrInfo}, {}, {}, {TCtrIUFlag::ciufKeys}), false},
        {"controller flags without the converter flag", info({}, {TCvtIUFlag::cviufPresent}, {}, {}), false},
        {"facility only", info({U::ddufFacility}, {}, {}, {}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDevViewData::CheckDbChange(m_pList.get(), c.info), c.fRebuild) << c.name;
    EXPECT_EQ(m_oVD.FindObject(pSerial, Port(pSerial, 0)), 0); // a single port has no row
    EXPECT_EQ(m_oVD.FindObject(nullptr, nullptr), -1);
}

} // namespace
