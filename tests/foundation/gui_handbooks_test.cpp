/*
 * Checks two handbooks, one of actions and one of tools, whose entries sit in titled groups. The
 * tests fill them through Init, which takes the language source or the built-in JSON, or through
 * LoadFromJson with a literal. Command numbers in the JSON stand one above the ordinals of
 * TMyActionKind: 112 gives maMainMenu, whose ordinal is 111. Open and Close share one counted
 * instance, and the language source outlives the test that sets it, so both have to be restored
 * before a test ends.
 */
#include "foundation/uException.h"
#include "foundation/uGuiHandbooks.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <set>

namespace {

using enum TMyActionKind;
using enum TMyToolType;

TEST(ActionHandbook, LoadsFromResourceWithPlainOrdinals)
{
    TMyActionHdbk h;
    h.Init();
    ASSERT_EQ(h.m_oGroups.size(), 10u);
    const QStringList titles = {"[File]",       "[Edit]",  "[View]", "[Device]", "[Converter]",
                                "[Controller]", "[Tools]", "[Tabs]", "[Help]",   "[Controller tab]"};
    for (size_t i = 0; i < h.m_oGroups.size(); ++i)
        EXPECT_EQ(h.m_oGroups[i].m_sName, titles[static_cast<qsizetype>(i)]);

    const TMahGroup& file = h.m_oGroups[0];
    ASSERT_EQ(file.m_oActions.size(), 12u);
    EXPECT_EQ(file.m_oActions[0].m_nAction, maOpenItems);
    EXPECT_EQ(file.m_oActions[0].m_sName, "Open selected items");
    EXPECT_EQ(file.m_oActions[2].m_nAction, maTasks);
    EXPECT_TRUE(file.m_oActions[2].m_sName.isEmpty());

    // After the unused ordinal 37 the numbering must stay that of the enumeration.
    const TMahGroup& cvt = h.m_oGroups[4];
    ASSERT_EQ(cvt.m_oActions.size(), 4u);
    EXPECT_EQ(Ord(cvt.m_oActions[1].m_nAction), 36);
    EXPECT_EQ(Ord(cvt.m_oActions[2].m_nAction), 38);
    EXPECT_EQ(cvt.m_oActions[2].m_sName, "Update Converter Firmware");

    const TMahGroup& tabs = h.m_oGroups[7];
    ASSERT_EQ(tabs.m_oActions.size(), 11u);
    EXPECT_EQ(tabs.m_oActions[10].m_nAction, maTab9);
    EXPECT_EQ(tabs.m_oActions[10].m_sName, "Go to tab 9");

    const TMahGroup& edit = h.m_oGroups[1];
    EXPECT_EQ(edit.m_oActions[10].m_sName, "On/off mode \"Search\" of the reader");
}

TEST(ActionHandbook, ActionsLeftOutOfTheHandbook)
{
    TMyActionHdbk h;
    h.Init();
    std::set<int> listed;
    for (const auto& g : h.m_oGroups)
        for (const auto& a : g.m_oActions)
            EXPECT_TRUE(listed.insert(Ord(a.m_nAction)).second) << "listed twice: " << Ord(a.m_nAction);
    const std::set<int> missing = {Ord(maKeyFormat),    Ord(maKeyCells),    Ord(maCtrSearch),   Ord(maCtrModeNormal),
                                   Ord(maCtrModeBlock), Ord(maCtrModeFree), Ord(maCtrModeWait), Ord(maCvtUpgradeFW),
                                   Ord(maCtrUpgradeFW), Ord(maAddGroup),    Ord(maMainMenu),    37};
    // Holds in both directions: an action absent from the handbook must be in missing, and one in
    // missing must be absent. A new kind therefore needs a handbook entry or a place in that set.
    for (int k = 0; k < MyActionKindCount; ++k)
        EXPECT_EQ(listed.count(k) == 0, missing.count(k) == 1) << "action " << k;
}

TEST(ActionHandbook, EntryRules)
{
    TMyActionHdbk h;
    // 0, 113 and 70000 are dropped as out of range, as are the entry without a command and the one
    // whose command is the string "5". What is left is 5, which becomes maFileClose, and 112,
    // which becomes maMainMenu.
    h.LoadFromJson(R"({"groups": [{"name": "G", "actions": [
        {"command": 0}, {"command": 113}, {"name": "no command"}, {"command": "5"},
        {"command": 5, "name": ""}, {"command": 112, "name": 7}, {"command": 70000}]},
        {"name": "empty"}]})");
    ASSERT_EQ(h.m_oGroups.size(), 2u);
    const auto& acts = h.m_oGroups[0].m_oActions;
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0].m_nAction, maFileClose);
    EXPECT_TRUE(acts[0].m_sName.isEmpty());
    EXPECT_EQ(acts[1].m_nAction, maMainMenu);
    EXPECT_EQ(acts[1].m_sName, "7");
    EXPECT_TRUE(h.m_oGroups[1].m_oActions.empty());
}

TEST(ActionHandbook, NotAnObjectLoadsEmptyAndBadEntriesRaise)
{
    TMyActionHdbk h;
    // Text that is not a JSON object, or not JSON at all, gives an empty handbook without an
    // exception. An object whose groups or actions hold something other than objects raises
    // instead.
    h.LoadFromJson("[1, 2]");
    EXPECT_TRUE(h.m_oGroups.empty());
    h.LoadFromJson("not json");
    EXPECT_TRUE(h.m_oGroups.empty());
    EXPECT_THROW(h.LoadFromJson(R"({"groups": [{"name": "G", "actions": [3]}]})"), Exception);
    EXPECT_THROW(h.LoadFromJson(R"({"groups": [5]})"), Exception);
    // A byte-order preamble is allowed.
    h.LoadFromJson("\xEF\xBB\xBF{\"groups\": [{\"name\": \"G\"}]}");
    EXPECT_EQ(h.m_oGroups.size(), 1u);
}

TEST(ToolHandbook, LoadsFromResourceAndMapsEveryKind)
{
    TMyToolHdBk h;
    h.Init();
    ASSERT_EQ(h.m_oGroups.size(), 9u);
    // -2 is neither a found position nor the -1 of a failed search, so the checks below show that
    // the call wrote both.
    int g = -2, t = -2;
    const TMthTool* sep = h.GetToolByType(mtSeparator, g, t);
    ASSERT_NE(sep, nullptr);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(sep->m_sName, "<Separator>");

    const TMthTool* exp = h.GetToolByType(mtExport, g, t);
    ASSERT_NE(exp, nullptr);
    EXPECT_EQ(exp->m_sName, "Export");
    EXPECT_EQ(h.m_oGroups[g].m_sName, "[File]");

    const TMthTool* menu = h.GetToolByType(mtMainMenu, g, t);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(h.m_oGroups[g].m_sName, "[View]");
    EXPECT_EQ(t, 5);

    // Every kind but the unused ordinal is in the handbook, at the place the map says.
    for (int k = 0; k < MyToolTypeCount; ++k) {
        const TMthTool* tool = h.GetToolByType(static_cast<TMyToolType>(k), g, t);
        if (k == 37) {
            // A failed search resets both positions to -1; they do not keep the place of kind 36
            // from the previous pass.
            EXPECT_EQ(tool, nullptr);
            EXPECT_EQ(g, -1);
            EXPECT_EQ(t, -1);
            continue;
        }
        ASSERT_NE(tool, nullptr) << k;
        EXPECT_EQ(Ord(tool->m_nType), k);
        // The result points into the handbook itself, not at a copy, so it lasts only as long as
        // the group vectors stay unchanged.
        EXPECT_EQ(&h.m_oGroups[g].m_oTools[t], tool);
    }
}

TEST(ToolHandbook, KindListedTwiceMapsToTheLaterEntry)
{
    TMyToolHdBk h;
    // Types 0 and 77 are dropped, so type 3, fourth in the text of group A, ends up at position 1.
    // Type 1 occurs in both groups, and the search gives the one in B: group 1, position 0.
    h.LoadFromJson(R"({"groups": [{"name": "A", "tools": [{"type": 1, "name": "first"}, {"type": 0},
        {"type": 77}, {"type": 3}]}, {"name": "B", "tools": [{"type": 1, "name": "second"}]}]})");
    int g, t;
    const TMthTool* sep = h.GetToolByType(mtSeparator, g, t);
    ASSERT_NE(sep, nullptr);
    EXPECT_EQ(sep->m_sName, "second");
    EXPECT_EQ(g, 1);
    EXPECT_EQ(t, 0);
    ASSERT_NE(h.GetToolByType(mtBreak, g, t), nullptr);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(t, 1);
    EXPECT_EQ(h.GetToolByType(mtSpace, g, t), nullptr);
}

TEST(Handbooks, SharedByReferenceCount)
{
    TMyActionHdbk* a = TMyActionHdbk::Open();
    TMyActionHdbk* b = TMyActionHdbk::Open();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->m_nRefCount, 2);
    TMyActionHdbk::Close();
    // One reference is still held, so a may be read here; it is not read after the second Close.
    EXPECT_EQ(a->m_nRefCount, 1);
    TMyActionHdbk::Close();

    TMyToolHdBk* t = TMyToolHdBk::Open();
    EXPECT_EQ(t->m_nRefCount, 1);
    EXPECT_FALSE(t->m_oGroups.empty());
    TMyToolHdBk::Close();
}

TEST(Handbooks, ResourceNamesIgnoreCaseAndMissingOnesRaise)
{
    EXPECT_FALSE(LoadHandbookResource("rtools").isEmpty());
    EXPECT_FALSE(LoadHandbookResource("RACTIONS").isEmpty());
    EXPECT_THROW(LoadHandbookResource("RNOTHERE"), Exception);
}

} // namespace

namespace {

TEST(Handbooks, LanguageSourceComesFirst)
{
    // The source is asked by resource name. An empty optional means it has no text for that name
    // and the built-in resource is used, which is why the actions still have ten groups while the
    // tools shrink to one.
    SetHandbookLanguageSource([](const QString& AName) -> std::optional<QByteArray> {
        if (AName.compare("rTools", Qt::CaseInsensitive) == 0)
            return QByteArray(R"({"groups": [{"name": "[Allgemein]", "tools": [{"type": 1, "name": "<Trenner>"}]}]})");
        return std::nullopt;
    });
    TMyToolHdBk tools;
    tools.Init();
    TMyActionHdbk actions;
    actions.Init();
    // Reset before the assertions, because a failing ASSERT leaves the test at once and the lambda
    // would then serve later tests.
    SetHandbookLanguageSource(nullptr);
    ASSERT_EQ(tools.m_oGroups.size(), 1u);
    EXPECT_EQ(tools.m_oGroups[0].m_oTools[0].m_sName, "<Trenner>");
    EXPECT_EQ(actions.m_oGroups.size(), 10u); // not supplied: the built-in one
}

} // namespace
