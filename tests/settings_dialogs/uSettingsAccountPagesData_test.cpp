// The rules of the notifications and hot-keys pages of the settings dialog without a screen, over the
// dialog's own working copy: the checks of sender, recipients and port, the suggested server, the
// default-port label, the secrets cleared and the reset values; the hot-key rows from the real action
// handbook, searched by name, external-tool name and shortcut text, and assigned, removed and made
// global.

#include "settings_dialogs/uHotKeyViewData.h"
#include "settings_dialogs/uSNotificationsPgData.h"
#include "settings_dialogs/uSettingsDlgData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "support/LiveSettings.h"
#include "ui_kit/uListItem.h"

#include <gtest/gtest.h>

namespace {

using T = TSNotificationsPgData::TText;

// Shared base of both page tests. The page objects write into the dialog's working copy and the
// tests read it back through Work(), so no Apply is needed to see an effect.
class AccountPagesData : public ::testing::Test
{
protected:
    TLiveSettings m_oLive;
    // Built from m_oLive, so it has to stay declared after it: members are constructed in
    // declaration order and destroyed in reverse.
    TSettingsDlgData m_oDlg{m_oLive.m_oSettings, false};
    TAppSettings& Work() { return m_oDlg.WorkSet(); }
};

} // namespace

TEST_F(AccountPagesData, SenderRecipientsAndPortChecks)
{
    // Empty text passes both checks, so a page without an account is not refused. Two addresses
    // pass only as recipients, and spaces around the comma do not count.
    const struct
    {
        const char* m_sText;
        bool m_fSender, m_fRecipients;
    } addresses[] = {
        {"", true, true},
        {"ops@example.com", true, true},
        {"ops@example.com, desk@example.org", false, true},
        {"ops@example.com ,  desk@example.org", false, true},
        {"ops@example.com,,desk@example.org", false, false}, // the empty piece is no address
        {"ops@example.com,", false, false},
        {"not an address", false, false},
    };
    for (const auto& a : addresses) {
        const QString text = QString::fromUtf8(a.m_sText);
        EXPECT_EQ(TSNotificationsPgData::ValidSender(text), a.m_fSender) << a.m_sText;
        EXPECT_EQ(TSNotificationsPgData::ValidRecipients(text), a.m_fRecipients) << a.m_sText;
    }

    // ValidPort and SavePort draw different lines. "0" is refused by the check but still stored,
    // while "65536" does not fit the 16-bit field and leaves 465 in place; cut to 16 bits it would
    // have become 0.
    const struct
    {
        const char* m_sText;
        bool m_fValid;
        uint16_t m_nStored; // after SavePort from 465
    } ports[] = {{"587", true, 587}, {"0", false, 0},      {"65535", true, 65535}, {"65536", false, 465},
                 {"-1", false, 465}, {"25x", false, 465}, {"", false, 465},        {" 25 ", true, 25}};
    TSNotificationsPgData data(m_oDlg);
    for (const auto& p : ports) {
        // One working copy serves all rows, so the start value is put back each time. Otherwise
        // the "65536" row would find the 65535 stored by the row before it, and a refused text
        // could not be told from a stored one.
        Work().m_nEMailSmtpPort = 465;
        EXPECT_EQ(TSNotificationsPgData::ValidPort(QString::fromUtf8(p.m_sText)), p.m_fValid) << p.m_sText;
        data.SavePort(QString::fromUtf8(p.m_sText));
        EXPECT_EQ(Work().m_nEMailSmtpPort, p.m_nStored) << p.m_sText << ": a port 0 typed is stored, not applied";
    }
}

// A refused page says which boxes hold what value: one line each after "Invalid value.".
TEST_F(AccountPagesData, TheRefusalNamesEachBoxItRefuses)
{
    using D = TSNotificationsPgData;
    // The flags stand for sender, recipients and port in that order, and true means the box is
    // valid. Only the port is refused here, so one line follows the heading.
    EXPECT_EQ(D::InvalidValueText(true, true, false),
              QStringLiteral("Invalid value.\r\nE-mail \"Port:\" is not a whole number from 1 to 65535."));
    const QStringList all = D::InvalidValueText(false, false, false).split(QStringLiteral("\r\n"));
    // An ASSERT, because the lines below index the list up to 3 and a shorter list would be read
    // past its end.
    ASSERT_EQ(all.size(), 4);
    EXPECT_TRUE(all[1].contains(QStringLiteral("\"From:\"")));
    EXPECT_TRUE(all[2].contains(QStringLiteral("\"To:\"")));
    EXPECT_TRUE(all[3].contains(QStringLiteral("\"Port:\"")));
}

TEST_F(AccountPagesData, TheSuggestedServerAndTheDefaultPortLabel)
{
    // What follows the first "@" gets "smtp." in front, so "a@b@c" gives "smtp.b@c". Text without
    // "@" is taken whole, and empty text stays empty instead of turning into a bare "smtp.".
    const struct
    {
        const char* m_sFrom;
        const char* m_sServer;
    } servers[] = {{"ops@mail.example.net", "smtp.mail.example.net"},
                   {"ops", "smtp.ops"},
                   {"a@b@c", "smtp.b@c"},
                   {"", ""}};
    for (const auto& s : servers)
        EXPECT_EQ(TSNotificationsPgData::AutoSmtpAddress(QString::fromUtf8(s.m_sFrom)), QString::fromUtf8(s.m_sServer));

    // The label keeps its translated word up to the colon and gets the mode's port after it: 25
    // for none, 587 for StartTLS, 465 for TLS. A remark behind the old number, as in "Standard: 25
    // (ohne)", goes with it. Without a colon there is no place for the number and the label comes
    // back unchanged.
    const struct
    {
        const char* m_sLabel;
        TEMailSSLMode m_nMode;
        const char* m_sResult;
    } labels[] = {{"Default: 25", TEMailSSLMode::emsStartTLS, "Default: 587"},
                  {"Default: 587", TEMailSSLMode::emsTLS, "Default: 465"},
                  {"Default: 465", TEMailSSLMode::emsNone, "Default: 25"},
                  {"Standard: 25 (ohne)", TEMailSSLMode::emsTLS, "Standard: 465"},
                  {"no colon", TEMailSSLMode::emsTLS, "no colon"}};
    for (const auto& l : labels)
        EXPECT_EQ(TSNotificationsPgData::DefaultPortLabel(QString::fromUtf8(l.m_sLabel), l.m_nMode),
                  QString::fromUtf8(l.m_sResult));
}

// A first start has the very e-mail account that the page's Reset puts back: Reset has nothing to do.
TEST_F(AccountPagesData, AFirstStartsAccountIsTheResetOne)
{
    TAppSettings fresh(false);
    fresh.GetParams(Work());
    TSNotificationsPgData data(m_oDlg);
    // Lowered before the reset, so that a raised flag afterwards could come only from
    // ResetToDefault.
    m_oDlg.SetModifiedFlag(false);
    // The return value tells whether any field had to change. On failure the message prints the
    // recipient and the server, two of the values that may have differed.
    EXPECT_FALSE(data.ResetToDefault()) << Work().m_sEMailTo.toStdString() << " "
                                        << Work().m_sEMailSmtpServer.toStdString();
    EXPECT_FALSE(m_oDlg.Modified());
    EXPECT_EQ(fresh.m_sEMailSmtpServer, QStringLiteral("smtp.example.com"));
}

TEST_F(AccountPagesData, SecretsAreClearedAndTheResetValuesComeBack)
{
    TSNotificationsPgData data(m_oDlg);
    data.SetText(T::ntPassword, QStringLiteral("pw"));
    data.SetText(T::ntToken, QStringLiteral("123:abc"));
    data.SetText(T::ntTgTo, QStringLiteral("42"));
    // The three SetText calls are preparation; with the flag down again, the check after
    // ClearSecret sees that call's own effect.
    m_oDlg.SetModifiedFlag(false);
    data.ClearSecret(T::ntPassword);
    EXPECT_TRUE(Work().m_sEMailPassword.isEmpty());
    EXPECT_EQ(Work().m_sTgToken, QStringLiteral("123:abc"));
    EXPECT_TRUE(m_oDlg.Modified());
    // ClearSecret accepts any text id but empties only secrets, so for ntTgTo the call passes
    // without touching the value.
    data.ClearSecret(T::ntTgTo);
    EXPECT_EQ(Work().m_sTgTo, QStringLiteral("42")) << "only a secret is cleared";

    // An index that names no mode is refused with false. Index 1 selects StartTLS, which also
    // gives the reset below a mode that differs from its default.
    EXPECT_FALSE(data.SetSslMode(-1));
    EXPECT_TRUE(data.SetSslMode(1));
    EXPECT_EQ(Work().m_nEMailSslMode, TEMailSSLMode::emsStartTLS);

    // The reset goes further than ClearSecret: it also empties m_sTgTo, which the call above had
    // left at "42".
    EXPECT_TRUE(data.ResetToDefault());
    EXPECT_EQ(Work().m_sEMailFrom, QStringLiteral("sender@example.com"));
    EXPECT_EQ(Work().m_sEMailTo, QStringLiteral("recipient@example.org"));
    EXPECT_EQ(Work().m_sEMailSmtpServer, QStringLiteral("smtp.example.com"));
    EXPECT_EQ(Work().m_nEMailSmtpPort, 465);
    EXPECT_EQ(Work().m_nEMailSslMode, TEMailSSLMode::emsTLS);
    EXPECT_TRUE(Work().m_sTgToken.isEmpty());
    EXPECT_TRUE(Work().m_sTgTo.isEmpty());
    // A second reset finds each value already at its default, so it has to return false and leave
    // the lowered flag alone.
    m_oDlg.SetModifiedFlag(false);
    EXPECT_FALSE(data.ResetToDefault());
    EXPECT_FALSE(m_oDlg.Modified());
}

namespace {

// Puts the hot-key list over the real handbook and the working copy's shortcuts. The view gets
// pointers to both, so an assignment in a row shows up at once in Work().m_rShortcuts.
class HotKeyRows : public AccountPagesData
{
protected:
    void SetUp() override
    {
        // The handbook is filled first, then handed to the view, and only then are the rows built
        // from it.
        m_oHdbk.Init();
        m_oVD.SetSource(&m_oHdbk, &Work().m_rShortcuts);
        m_oVD.UpdateAllView();
    }
    QStringList Names()
    {
        QStringList names;
        for (int i = 0; i < m_oVD.GetCount(); ++i)
            names << m_oVD.RetrieveItem(i).Name();
        return names;
    }
    // Counts the headings that a search left standing; together with RowOfAction it shows that a
    // hit keeps its own group and drops the others.
    int GroupRows()
    {
        int n = 0;
        for (int i = 0; i < m_oVD.GetCount(); ++i)
            n += m_oVD.IsActionRow(i) ? 0 : 1;
        return n;
    }

    // Declared before the view that points to it, so it is destroyed after the view.
    TMyActionHdbk m_oHdbk;
    // The first callback gives each action a hint text with its ordinal, the second answers -1 for
    // every action.
    THotKeyViewData m_oVD{[](TMyActionKind AKind) { return QStringLiteral("hint %1").arg(Ord(AKind)); },
                          [](TMyActionKind) { return -1; }};
};

} // namespace

TEST_F(HotKeyRows, GroupsAndActionsAreSearchedByNameToolAndShortcut)
{
    // Every group adds one heading row to its action rows, so the full list is the number of
    // groups plus the sum of their actions.
    int actions = 0;
    for (const TMahGroup& g : m_oHdbk.m_oGroups)
        actions += int(g.m_oActions.size());
    EXPECT_EQ(m_oVD.GetCount(), int(m_oHdbk.m_oGroups.size()) + actions) << "an empty search shows everything";
    EXPECT_EQ(m_oVD.RetrieveItem(0).Name(), m_oHdbk.m_oGroups[0].m_sName);
    EXPECT_EQ(m_oVD.GetActionByLvIdx(0), THotKeyViewData::kGroupRow);

    // The list counts from 0 and the actions from 1: tools[1] belongs to maExtTool2, and its row
    // reads "External tool 2: Door Report".
    TExternalTools tools(2);
    tools[1].m_sName = QStringLiteral("Door Report");
    m_oVD.SetExtTools(tools);
    const struct
    {
        const char* m_sSearch;
        TMyActionKind m_nFound;
        int m_nGroups;
    } searches[] = {
        {"F12", TMyActionKind::maSettings, 1},                 // only the shortcut's text holds it
        {"f12", TMyActionKind::maSettings, 1},                 // case does not count
        {"show \"settings\"", TMyActionKind::maSettings, 1},   // the handbook's name
        {"door report", TMyActionKind::maExtTool2, 1},         // the configured tool's name
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.m_sSearch);
        // "f12" right after "F12" still returns true: the check for an unchanged text is exact,
        // even while the search itself ignores case.
        EXPECT_TRUE(m_oVD.SetSearchText(QString::fromUtf8(s.m_sSearch)));
        EXPECT_GE(m_oVD.RowOfAction(s.m_nFound), 0);
        EXPECT_EQ(GroupRows(), s.m_nGroups) << Names().join('|').toStdString();
    }
    // The last search, "door report", is still in force, so this is a row of the filtered list and
    // not of the full one.
    const int row = m_oVD.RowOfAction(TMyActionKind::maExtTool2);
    EXPECT_EQ(m_oVD.RetrieveItem(row).Name(), QStringLiteral("External tool 2: Door Report"));
    EXPECT_FALSE(m_oVD.SetSearchText(QStringLiteral("door report"))) << "the same text: no rebuild";

    // The text of Ctrl+S finds "Save" only through its shortcut.
    EXPECT_TRUE(m_oVD.SetSearchText(THotKeyViewData::ShortCutText(scCtrl | 'S')));
    EXPECT_GE(m_oVD.RowOfAction(TMyActionKind::maFileSave), 0);
    EXPECT_TRUE(m_oVD.SetSearchText(QStringLiteral("no action is called like this")));
    EXPECT_EQ(m_oVD.GetCount(), 0) << "no group row is left without its actions";
    m_oVD.SetSearchCase(true);
    EXPECT_TRUE(m_oVD.SetSearchText(QStringLiteral("F12")));
    EXPECT_GE(m_oVD.RowOfAction(TMyActionKind::maSettings), 0);
    EXPECT_TRUE(m_oVD.SetSearchText(QStringLiteral("f12")));
    // RowOfAction is negative for an action the search has filtered out, so callers must test the
    // row before using it.
    EXPECT_LT(m_oVD.RowOfAction(TMyActionKind::maSettings), 0) << "case-sensitive search";
}

TEST_F(HotKeyRows, AssignRemoveAndGlobalChangeOnlyWhatDiffers)
{
    const int settings = m_oVD.RowOfAction(TMyActionKind::maSettings);
    ASSERT_GE(settings, 0);
    TListItem item;
    item.Index = settings;
    m_oVD.GetData(item);
    // The first sub-item holds the shortcut as text, the same text that let "F12" find this action
    // in the search.
    EXPECT_EQ(item.SubItems.value(0), THotKeyViewData::ShortCutText(0x7B));

    const uint16_t ctrlShiftF7 = scCtrl | scShift | 0x76;
    // Assign compares both the key and the global flag with the stored pair and returns false if
    // neither differs.
    EXPECT_FALSE(m_oVD.Assign(settings, 0x7B, false)) << "the same shortcut and state";
    EXPECT_TRUE(m_oVD.Assign(settings, ctrlShiftF7, true));
    EXPECT_EQ(Work().m_rShortcuts[TMyActionKind::maSettings], (TMyShortcut{ctrlShiftF7, true}));
    // Two actions may hold one shortcut; a global flag may go with none.
    const int save = m_oVD.RowOfAction(TMyActionKind::maFileSave);
    EXPECT_TRUE(m_oVD.Assign(save, ctrlShiftF7, false));
    EXPECT_TRUE(m_oVD.Assign(save, 0, true));
    EXPECT_EQ(Work().m_rShortcuts[TMyActionKind::maFileSave], (TMyShortcut{0, true}));

    // The entry was {0, true}, so the toggle leaves {0, false}. That equals an empty entry, which
    // is why Remove then reports no change.
    EXPECT_TRUE(m_oVD.ToggleGlobal(save));
    EXPECT_FALSE(Work().m_rShortcuts[TMyActionKind::maFileSave].m_fGlobal);
    EXPECT_FALSE(m_oVD.Remove(save)) << "nothing left to remove";
    // Remove drops the global flag together with the key; a flag left behind would make the entry
    // differ from TMyShortcut{}.
    EXPECT_TRUE(m_oVD.Remove(settings));
    EXPECT_EQ(Work().m_rShortcuts[TMyActionKind::maSettings], TMyShortcut{});

    // Group rows change nothing.
    const TMyShortcuts before = Work().m_rShortcuts;
    // Row 0 is a group heading and has no shortcut entry. Each of the three calls must return
    // false, and the whole table is compared afterwards, because a wrongly mapped row could have
    // changed any action.
    EXPECT_FALSE(m_oVD.ToggleGlobal(0));
    EXPECT_FALSE(m_oVD.Assign(0, ctrlShiftF7, true));
    EXPECT_FALSE(m_oVD.Remove(0));
    EXPECT_TRUE(Work().m_rShortcuts.SameMyShortcuts(before));
}
