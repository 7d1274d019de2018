// The "Brelvapp.Controllers" payload of the connection page's controller table, over a document on a
// real database file: the payload's shape and order, cut, and paste merging by name at the focused
// row, checked again after the file is opened anew.

#include "main_window/connection_page/uConnectPgClipboard.h"

#include "ConnDocTestUtil.h"
#include "support/RefusalText.h"

#include <gtest/gtest.h>

namespace {

using S = TCtrIStateFlag;

class ConnPgClipboard : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        m_pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pA = NewCtr(Port(m_pCvt, 0), 1, QStringLiteral("A"));
        m_pB = NewCtr(Port(m_pCvt, 0), 2, QStringLiteral("B"));
        m_pC = NewCtr(Port(m_pCvt, 0), 3, QStringLiteral("C"));
        m_pDoors = m_pDevs->NewCtrGroup(QStringLiteral("Doors"), QStringLiteral("front\r\nback\t\\x"), false, nullptr,
                                        -1);
        m_pInner = m_pDevs->NewCtrGroup(QStringLiteral("Inner"), QString(), false, m_pDoors, -1);
        m_pDeep = m_pDevs->NewCtrGroup(QStringLiteral("Deep"), QString(), false, m_pInner, -1);
        m_pDoors->AddCtr(m_pA);
        m_pInner->AddCtr(m_pB);
        m_pDeep->AddCtr(m_pC);
        m_pDeep->AddCtr(m_pA);
    }
    void SelectMember(TCtrGroup* AGroup, TCtrInfo* ACtr)
    {
        AGroup->m_oCtrs[size_t(AGroup->IndexOfCtr(ACtr))].m_nState.Include(TCGCtrState::cgcsCtrSelected);
    }
    static QString Describe(const TCtrGroup* AGroup)
    {
        QStringList aCtrs;
        for (const TCtrGroup::TCGCtr& e : AGroup->m_oCtrs)
            aCtrs << e.m_pCtrI->m_sName + (e.m_nState.Contains(TCGCtrState::cgcsCtrSelected) ? "*" : "");
        return AGroup->GetPath() + (AGroup->Selected() ? "*" : "") + QStringLiteral(": ") + aCtrs.join(u',');
    }
    static QStringList Tree()
    {
        QStringList a;
        TDbDoc::_EnumAllCtrGroups(g_pDocDevices->m_oCtrGroups, [&a](TCtrGroup* p) {
            a << Describe(p);
            return true;
        });
        return a;
    }
    // What the database holds, sorted (it keeps no order of groups and members).
    QStringList StoredTree()
    {
        Reopen();
        QStringList a;
        TDbDoc::_EnumAllCtrGroups(g_pDocDevices->m_oCtrGroups, [&a](TCtrGroup* p) {
            QStringList aCtrs;
            for (const TCtrGroup::TCGCtr& e : p->m_oCtrs)
                aCtrs << e.m_pCtrI->m_sName;
            aCtrs.sort();
            a << p->GetPath() + QStringLiteral(": ") + aCtrs.join(u',');
            return true;
        });
        a.sort();
        return a;
    }
    std::string Payload() { return BuildCtrsClipboardPayload().dump(); }

    TCvtInfo* m_pCvt = nullptr;
    TCtrInfo *m_pA = nullptr, *m_pB = nullptr, *m_pC = nullptr;
    TCtrGroup *m_pDoors = nullptr, *m_pInner = nullptr, *m_pDeep = nullptr;
};

TEST_F(ConnPgClipboard, PayloadShapes)
{
    const std::string sHead = R"({"info":{"name":"Brelvapp.Controllers","version":"1.0"},)";
    EXPECT_EQ(Payload(), sHead + R"("ctrs":[],"ctrGroups":[]})");

    // A selected group holding a selected subgroup nests it; the members written are the selected ones.
    m_pDoors->SetSelected(true);
    m_pInner->SetSelected(true);
    SelectMember(m_pInner, m_pB);
    const uint32_t a = m_pA->m_nId, b = m_pB->m_nId;
    EXPECT_EQ(Payload(), sHead + R"("ctrs":[],"ctrGroups":[{"name":"Doors","comment":"front\r\nback\t\\x",)"
                                 R"("collapsed":false,"ctrGroups":[{"name":"Inner","comment":"","collapsed":false,)"
                                 R"("ctrGroups":[{"name":"Deep","comment":"","collapsed":false,"ctrs":[]}],"ctrs":[)" +
                             std::to_string(b) + R"(]}],"ctrs":[]}]})");

    // An unselected group with a selected subgroup: the subgroup moves to the top level; a controller
    // selected at the top level and as a member is written only at the top level.
    m_pDoc->SetAllCtrGroupAndCtrSelectFlag(false);
    m_pDeep->SetSelected(true);
    SelectMember(m_pDeep, m_pA);
    SelectMember(m_pDoors, m_pA);
    m_pA->SetState(S::ctrisCtrSelected, true);
    EXPECT_EQ(Payload(), sHead + R"("ctrs":[)" + std::to_string(a) +
                             R"(],"ctrGroups":[{"name":"Deep","comment":"","collapsed":false,"ctrs":[]}]})");
}

TEST_F(ConnPgClipboard, CutRemovesOnlyWhatWasCopied)
{
    // A membership three levels deep, and a selected top-level controller that stays.
    SelectMember(m_pDeep, m_pC);
    m_pB->SetState(S::ctrisCtrSelected, true);
    CutCopiedCtrs();
    EXPECT_EQ(StoredTree(), (QStringList{"Doors: A", "Doors\\Inner: B", "Doors\\Inner\\Deep: A"}));
    EXPECT_EQ(m_pDoc->m_oCtrs.size(), 3u);
    // A selected group goes with its subtree.
    g_pDocDevices->m_oCtrGroups[0]->m_oGroups[0]->SetSelected(true);
    CutCopiedCtrs();
    EXPECT_EQ(StoredTree(), (QStringList{"Doors: A"}));
}

TEST_F(ConnPgClipboard, CopyAndPasteIntoAnotherDocument)
{
    m_pDoors->SetSelected(true);
    m_pInner->SetSelected(true);
    SelectMember(m_pDoors, m_pA);
    SelectMember(m_pInner, m_pB);
    const QByteArray sText = JsonToText(BuildCtrsClipboardPayload());
    // Pasted at the top level of a document that has the controllers but no groups.
    m_pDoc->SetAllCtrGroupAndCtrSelectFlag(false);
    m_pDevs->DeleteCtrGroup(0);
    const std::optional<TJSONValue> oPayload = JsonParse(sText);
    ASSERT_TRUE(oPayload);
    PasteCtrsClipboardPayload(*oPayload, {});
    EXPECT_EQ(Tree(), (QStringList{"Doors*: A*", "Doors\\Inner*: B*", "Doors\\Inner\\Deep*: "}));
    // The multi-line comment with a tab and a backslash survives.
    EXPECT_EQ(StoredTree(), (QStringList{"Doors: A", "Doors\\Inner: B", "Doors\\Inner\\Deep: "}));
    EXPECT_EQ(g_pDocDevices->m_oCtrGroups[0]->m_sDescription, QStringLiteral("front\r\nback\t\\x"));
}

TEST_F(ConnPgClipboard, PasteMergesByNameAndSkipsWhatIsThere)
{
    const std::string sIds = std::to_string(m_pA->m_nId) + "," + std::to_string(m_pC->m_nId);
    // A payload with an entry that does not read is pasted in none of its parts, and the entry is named.
    const std::pair<std::string, const char*> aBad[] = {
        {R"({"ctrs":[)" + sIds + R"(,"x"]})", "controller 3: must be a whole number"},
        {R"({"ctrGroups":[{"name":"Extra"},7]})", "group 2: is not an object"},
        {R"({"ctrGroups":[{"name":"Inner","ctrGroups":[{"comment":"c"}]}]})", R"(group 1 ("Inner"): group 1: has no "name")"},
        {R"({"ctrGroups":[{"name":"Extra","collapsed":"yes"}]})", R"("collapsed" must be true or false)"}};
    for (const auto& rBad : aBad) {
        SCOPED_TRACE(rBad.first);
        const std::optional<TJSONValue> oBad = JsonParse(QByteArray::fromStdString(rBad.first));
        ASSERT_TRUE(oBad);
        const QString sRefusal = RefusalText([&] { PasteCtrsClipboardPayload(*oBad, {m_pInner, 0, -1}); });
        EXPECT_TRUE(sRefusal.contains(QString::fromUtf8(rBad.second))) << sRefusal.toStdString();
        EXPECT_EQ(Tree(), (QStringList{"Doors: A", "Doors\\Inner: B", "Doors\\Inner\\Deep: C,A"}));
    }
    const std::optional<TJSONValue> oPayload =
        JsonParse(QByteArray::fromStdString(R"({"ctrs":[)" + sIds + R"(,99],"ctrGroups":[{"name":"Inner",)"
                                            R"("comment":"new","ctrs":[)" +
                                            sIds + R"(]},{"name":"Extra","collapsed":true}]})"));
    ASSERT_TRUE(oPayload);
    // Onto the group row Deep, inside Inner: groups go into Inner at Deep's place; the controllers
    // are members of Inner (A) or unknown (99).
    m_pB->SetState(S::ctrisCtrSelected, true);
    PasteCtrsClipboardPayload(*oPayload, {m_pInner, 0, -1});
    EXPECT_EQ(Tree(), (QStringList{"Doors: A", "Doors\\Inner: B,A*,C*", "Doors\\Inner\\Inner*: A*,C*",
                                   "Doors\\Inner\\Extra*: ", "Doors\\Inner\\Deep: C,A"}));
    EXPECT_FALSE(m_pB->CtrSelected());
    EXPECT_TRUE(g_pDocDevices->m_oCtrGroups[0]->m_oGroups[0]->m_oGroups[1]->Collapsed());

    // Again onto the same place: Inner and Extra are found by name, nothing is added twice, and what
    // was there already is not selected.
    PasteCtrsClipboardPayload(*oPayload, {m_pInner, 0, -1});
    EXPECT_EQ(Tree(), (QStringList{"Doors: A", "Doors\\Inner: B,A,C", "Doors\\Inner\\Inner*: A,C",
                                   "Doors\\Inner\\Extra*: ", "Doors\\Inner\\Deep: C,A"}));
    EXPECT_EQ(StoredTree(), (QStringList{"Doors: A", "Doors\\Inner: A,B,C", "Doors\\Inner\\Deep: A,C",
                                         "Doors\\Inner\\Extra: ", "Doors\\Inner\\Inner: A,C"}));
}

TEST_F(ConnPgClipboard, PasteOntoAControllerInsertsBeforeIt)
{
    const std::optional<TJSONValue> oPayload = JsonParse(QByteArray::fromStdString(
        R"({"ctrs":[)" + std::to_string(m_pC->m_nId) + "," + std::to_string(m_pB->m_nId) + R"(],"ctrGroups":[]})"));
    ASSERT_TRUE(oPayload);
    // Onto A inside Doors.
    PasteCtrsClipboardPayload(*oPayload, {m_pDoors, -1, 0});
    EXPECT_EQ(Tree()[0], QStringLiteral("Doors: C*,B*,A"));
    // At the top level the payload's controllers are not used; a value that is no object does nothing.
    PasteCtrsClipboardPayload(*oPayload, {});
    PasteCtrsClipboardPayload(TJSONValue::array(), {m_pDoors, -1, -1});
    EXPECT_EQ(Tree()[0], QStringLiteral("Doors: C,B,A"));
    EXPECT_EQ(StoredTree(), (QStringList{"Doors: A,B,C", "Doors\\Inner: B", "Doors\\Inner\\Deep: A,C"}));
}

} // namespace
