// The rules of the "External Tools" dialog on live settings: adding, deleting, moving, sorting,
// storing with the command's test, Apply's notification, and "Run the program" starting a script of
// ours that records its arguments.

#include "settings_dialogs/uExtToolsDlgData.h"

#include "app/uAppMsgBox.h"
#include "support/LiveSettings.h"
#include "support/gui/GuiWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using F = TExtToolField;

// Only the name and command are set; the other fields keep TExternalTool's defaults. The command
// defaults to a non-empty one because storing a tool whose command was typed empty is refused,
// which would disturb tests about titles or order.
TExternalTool Tool(const QString& AName, const QString& ACommand = QStringLiteral("/bin/sh"))
{
    TExternalTool t;
    t.m_sName = AName;
    t.m_sCommand = ACommand;
    return t;
}

// Counts the settings' change notifications while it lives. It registers its own address, so it
// must stay where it was built and be destroyed before the settings; as a local of a test body it
// goes before the fixture's members.
struct TSettingsChanges
{
    explicit TSettingsChanges(TAppSettings& s) : m_s(s) { s.AddNotifyHandler<&TSettingsChanges::OnChange>(this); }
    ~TSettingsChanges() { m_s.RemoveNotifyHandler(this); }
    void OnChange(TSimpleNotifier*) { ++m_nCount; }
    TAppSettings& m_s;
    int m_nCount = 0;
};

// The ASSERT leaves only this helper, not the calling test, which then goes on with a recorded
// failure. The file is closed before it is made executable, so its whole body is on disk when a
// test starts it.
void WriteScript(const QString& APath, const QByteArray& ABody)
{
    QFile f(APath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + ABody);
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

class ExtToolsDlgData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The answer is read from m_nAnswer at each call, so a test can switch between OK and
        // Cancel midway. The handler is global and captures this fixture, hence the restore in
        // TearDown.
        m_oOldHandler = SetAppMsgBoxHandler([this](const QString& AText, TMsgBoxIcon, TMsgBoxButtons) {
            m_aMessages << AText;
            return m_nAnswer;
        });
        m_oData.OnFocusField = [this](F AField) { m_aFocused.push_back(AField); };
        ASSERT_TRUE(m_oDir.isValid());
        // The temporary directory goes in front of the search path, so the scripts are found by
        // bare name and a script called pkexec is found before the system's. The variable belongs
        // to the whole process, so the old value is kept for TearDown.
        m_sOldPath = qgetenv("PATH");
        qputenv("PATH", (m_oDir.path() + QLatin1Char(':') + m_sOldPath).toLocal8Bit());
    }
    void TearDown() override
    {
        SetAppMsgBoxHandler(m_oOldHandler);
        qputenv("PATH", m_sOldPath.toLocal8Bit());
    }
    // Assigns the live list directly and then lets the dialog data load it. A test may call it
    // again to start over with another list.
    void Open(TExternalTools ATools)
    {
        m_oLive.m_oSettings.m_aExtTools = std::move(ATools);
        m_oData.Show();
    }

    TLiveSettings m_oLive;
    // Built on the settings inside m_oLive, so it must stay declared after it: members are
    // constructed in this order and destroyed in reverse.
    TExtToolsDlgData m_oData{m_oLive.m_oSettings};
    TMsgBoxHandler m_oOldHandler;
    QStringList m_aMessages;
    TMsgBoxResult m_nAnswer = TMsgBoxResult::Ok;
    std::vector<F> m_aFocused;
    QTemporaryDir m_oDir;
    QString m_sOldPath;
};

TEST_F(ExtToolsDlgData, ShowsTheFirstToolAndNoneForAnEmptyList)
{
    Open({Tool("One", "/bin/true"), Tool("Two")});
    EXPECT_EQ(m_oData.CurSel(), 0);
    EXPECT_EQ(m_oData.Text(F::etfTitle), "One");
    EXPECT_EQ(m_oData.Text(F::etfCommand), "/bin/true");
    EXPECT_TRUE(m_oData.FieldsEnabled());
    EXPECT_FALSE(m_oData.Modified());
    EXPECT_FALSE(m_oData.CanMoveUp());
    EXPECT_TRUE(m_oData.CanMoveDown());

    // With no tools the selection is -1, and both editing and deleting are off.
    Open({});
    EXPECT_EQ(m_oData.CurSel(), -1);
    EXPECT_FALSE(m_oData.FieldsEnabled());
    EXPECT_FALSE(m_oData.CanDelete());
    m_oData.ClickAdmin(true); // no tool: nothing to change
    EXPECT_FALSE(m_oData.Modified());
}

TEST_F(ExtToolsDlgData, AddsUpToEightWithFreshNamesAndDeletesWithoutAsking)
{
    // "New Tool" and "New Tool1" are taken, so the first free name is "New Tool2". It is appended
    // as row 2 and becomes current.
    Open({Tool("New Tool"), Tool("New Tool1")});
    ASSERT_TRUE(m_oData.Add());
    EXPECT_EQ(m_oData.Titles().last(), "New Tool2");
    EXPECT_EQ(m_oData.CurSel(), 2);
    EXPECT_EQ(m_oData.Text(F::etfTitle), "New Tool2");
    EXPECT_TRUE(m_oData.Modified());
    // A new tool's empty command is not tested until the user types one.
    while (m_oData.CanAdd())
        ASSERT_TRUE(m_oData.Add());
    // Three tools were there before the loop, so it adds five. At the limit Add returns false
    // without a message.
    EXPECT_EQ(m_oData.Tools().size(), 8u);
    EXPECT_FALSE(m_oData.Add());
    EXPECT_TRUE(m_aMessages.isEmpty());

    // Removing row 7 leaves rows 0 to 6, so the selection falls back to 6. Removing row 0 below
    // keeps the selection at 0, where the next tool has moved up.
    m_oData.SelectRow(7);
    m_oData.Delete();
    EXPECT_TRUE(m_oData.CanAdd());
    EXPECT_EQ(m_oData.CurSel(), 6); // the new last one
    m_oData.SelectRow(0);
    m_oData.Delete();
    EXPECT_EQ(m_oData.CurSel(), 0); // the one at the same place
    EXPECT_EQ(m_oData.Text(F::etfTitle), "New Tool1");
}

TEST_F(ExtToolsDlgData, StoringRefusesAnEmptyTitleOrCommandAndKeepsTheTool)
{
    Open({Tool("One"), Tool("Two")});
    m_oData.EditText(F::etfTitle, QString());
    // Leaving a row stores its typed fields first; a refusal there cancels the move, so row 0
    // stays current.
    EXPECT_FALSE(m_oData.SelectRow(1));
    EXPECT_EQ(m_oData.CurSel(), 0);
    ASSERT_EQ(m_aMessages.size(), 1);
    EXPECT_EQ(m_aMessages[0], "The field must be filled in.");
    EXPECT_EQ(m_aFocused, std::vector<F>{F::etfTitle});

    m_oData.EditText(F::etfTitle, "Uno");
    m_oData.EditText(F::etfCommand, QString());
    // Apply stores the current tool by the same rules. The title is valid now, so it is the empty
    // command that stops it and takes the focus.
    EXPECT_FALSE(m_oData.Apply());
    EXPECT_EQ(m_aFocused.back(), F::etfCommand);
    // Typing stays in the dialog's own copy, so the refused Apply leaves the live tool's name as
    // it was.
    EXPECT_EQ(m_oLive.m_oSettings.m_aExtTools[0].m_sName, "One");

    m_oData.EditText(F::etfCommand, "/bin/sh");
    ASSERT_TRUE(m_oData.SelectRow(1));
    EXPECT_EQ(m_oData.Titles()[0], "Uno");
}

TEST_F(ExtToolsDlgData, TestsATypedCommandOnceAndStoresItAsTyped)
{
    WriteScript(m_oDir.filePath("brelv-tool"), "exit 0\n");
    // "gone" is never created, so this command would fail the test if it were run.
    Open({Tool("One", m_oDir.filePath("gone")), Tool("Two")});

    // Left alone, a command whose file has gone is not tested again.
    m_oData.EditText(F::etfTitle, "Uno");
    ASSERT_TRUE(m_oData.SelectRow(1));
    EXPECT_TRUE(m_aMessages.isEmpty());

    // A bare name found on the search path passes and stays bare.
    m_oData.EditText(F::etfCommand, "brelv-tool");
    ASSERT_TRUE(m_oData.SelectRow(0));
    EXPECT_TRUE(m_aMessages.isEmpty());
    EXPECT_EQ(m_oData.Tools()[1].m_sCommand, "brelv-tool");

    // A name that is nowhere: the warning; Cancel keeps the dialog on the tool, OK keeps the command.
    m_oData.EditText(F::etfCommand, "no-such-brelv-tool");
    m_nAnswer = TMsgBoxResult::Cancel;
    EXPECT_FALSE(m_oData.SelectRow(1));
    ASSERT_EQ(m_aMessages.size(), 1);
    EXPECT_EQ(m_aMessages[0], "The command is not a valid executable. Continue anyway?");
    EXPECT_EQ(m_aFocused.back(), F::etfCommand);
    m_nAnswer = TMsgBoxResult::Ok;
    // The same store is tried again with OK as the answer: a second warning, making two messages,
    // and this time the row changes.
    EXPECT_TRUE(m_oData.SelectRow(1));
    EXPECT_EQ(m_oData.Tools()[0].m_sCommand, "no-such-brelv-tool");
    EXPECT_EQ(m_aMessages.size(), 2);
    m_oData.SelectRow(0); // accepted once: not asked again
    EXPECT_TRUE(m_oData.SelectRow(1));
    EXPECT_EQ(m_aMessages.size(), 2);
}

TEST_F(ExtToolsDlgData, MovesSortsClearsAndResets)
{
    Open({Tool("b"), Tool("A"), Tool("a")});
    // Row 2 holds "a", which the sort puts at row 1. The selection follows the tool rather than
    // the row number.
    m_oData.SelectRow(2);
    m_oData.DoSort();
    EXPECT_EQ(m_oData.Titles(), QStringList({"A", "a", "b"}));
    EXPECT_EQ(m_oData.CurSel(), 1);
    EXPECT_EQ(m_oData.Text(F::etfTitle), "a");

    // Moving keeps the typing, which is stored at the new place.
    m_oData.EditText(F::etfArguments, "-x");
    m_oData.MoveUp();
    EXPECT_EQ(m_oData.CurSel(), 0);
    EXPECT_EQ(m_oData.Text(F::etfArguments), "-x");
    m_oData.MoveUp(); // at the top: nothing
    // Selecting another row stores the pending "-x". It must land in row 0, where the tool now is,
    // and not in row 1, where it was typed.
    ASSERT_TRUE(m_oData.SelectRow(2));
    EXPECT_EQ(m_oData.Tools()[0].m_sName, "a");
    EXPECT_EQ(m_oData.Tools()[0].m_sArguments, "-x");
    EXPECT_FALSE(m_oData.CanMoveDown());

    // "Reset all": the default list, empty here; no tool is current.
    m_oData.ResetAll();
    EXPECT_TRUE(m_oData.Tools().empty());
    EXPECT_EQ(m_oData.CurSel(), -1);
    EXPECT_TRUE(m_oData.Modified());
}

TEST_F(ExtToolsDlgData, ApplyNotifiesOnlyADifference)
{
    Open({Tool("One"), Tool("Two")});
    // Created after Open, so only what Apply does is counted.
    TSettingsChanges changes(m_oLive.m_oSettings);
    m_oData.EditText(F::etfTitle, "One"); // typed, but the same
    m_oData.MoveDown();
    m_oData.MoveUp();
    // Modified is set by the actions themselves, even when they cancel out. Apply compares the
    // lists instead: retyping "One" and moving down and up again give an equal list, so it sends
    // nothing but still clears the flag.
    EXPECT_TRUE(m_oData.Modified());
    ASSERT_TRUE(m_oData.Apply());
    EXPECT_EQ(changes.m_nCount, 0);
    EXPECT_FALSE(m_oData.Modified());

    m_oData.ClickAdmin(true);
    ASSERT_TRUE(m_oData.Apply());
    EXPECT_EQ(changes.m_nCount, 1);
    EXPECT_TRUE(m_oLive.m_oSettings.m_aExtTools[0].m_fAdmin);
    ASSERT_TRUE(m_oData.Apply());
    EXPECT_EQ(changes.m_nCount, 1);
}

TEST_F(ExtToolsDlgData, PickedFilesAndValuesCountAsStoredTyping)
{
    Open({Tool("One")});
    m_oData.EditText(F::etfInitialDir, m_oDir.path() + "/missing/deeper/");
    // Neither "missing" nor "deeper" exists, so the folder dialog starts at the nearest parent
    // that does.
    EXPECT_EQ(m_oData.FolderDialogStart(), m_oDir.path());
    m_oData.FolderPicked("/tmp");
    m_oData.CommandPicked("/bin/true");
    EXPECT_EQ(m_oData.Text(F::etfCommand), "/bin/true");
    // The variable is stored as written; it is expanded only when the program is run.
    m_oData.ValueEdited(F::etfArguments, "%AppDir%");
    ASSERT_TRUE(m_oData.Apply());
    const TExternalTool& t = m_oLive.m_oSettings.m_aExtTools[0];
    EXPECT_EQ(t.m_sInitialDir, "/tmp");
    EXPECT_EQ(t.m_sCommand, "/bin/true");
    EXPECT_EQ(t.m_sArguments, "%AppDir%");
    // The editor's name is the field's caption without the accelerator mark and the closing colon.
    EXPECT_EQ(TExtToolsDlgData::ValueEditorName("A&rguments:"), "Arguments");
    EXPECT_EQ(TExtToolsDlgData::ValueEditorName("&Initial directory:"), "Initial directory");
}

TEST_F(ExtToolsDlgData, RunsTheProgramWithEachArgumentExpandedApart)
{
    const QString sLog = m_oDir.filePath("argv.txt");
    // The arguments are written to a temporary name and renamed last, so once argv.txt exists it
    // is complete. The working directory is recorded before that, so its file is ready too.
    WriteScript(m_oDir.filePath("brelv-argv"), "pwd > \"$0.dir\"\nprintf '%s\\n' \"$@\" > \"$0.tmp\"\n"
                                               "mv \"$0.tmp\" \"$(dirname \"$0\")/argv.txt\"\n");
    // The blank in this name matters: %SettingsPath% stands unquoted in the arguments, and the
    // path must still arrive as one argument. That holds only if the line is split before the
    // variables are expanded.
    m_oLive.m_oSettings.SetFileName(m_oDir.filePath("my settings.json"));
    Open({Tool("Recorder", "brelv-argv")});
    m_oData.EditText(F::etfArguments, "%SettingsPath% \"two words\" plain");
    m_oData.EditText(F::etfInitialDir, m_oDir.path());
    // Runs with the fields as typed, without an Apply before it. The script finishes on its own
    // time, hence the wait for its log.
    m_oData.RunProgram();
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(sLog); }));
    QFile f(sLog);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              m_oDir.filePath("my settings.json") + "\ntwo words\nplain\n");
    QFile dir(m_oDir.filePath("brelv-argv.dir"));
    ASSERT_TRUE(dir.open(QIODevice::ReadOnly));
    // Canonical, because pwd may report the directory with symbolic links resolved.
    EXPECT_EQ(QString::fromUtf8(dir.readAll()).trimmed(), QDir(m_oDir.path()).canonicalPath());
}

TEST_F(ExtToolsDlgData, RunAsAdministratorStartsThroughTheElevation)
{
    // A stand-in pkexec records that it was asked and runs the program; with root rights the
    // program starts directly.
    WriteScript(m_oDir.filePath("pkexec"), "echo \"$@\" > \"$(dirname \"$0\")/pkexec.txt\"\nexec \"$@\"\n");
    WriteScript(m_oDir.filePath("brelv-admin"), "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/admin.tmp\"\n"
                                                "mv \"$(dirname \"$0\")/admin.tmp\" \"$(dirname \"$0\")/admin.txt\"\n");
    Open({Tool("Admin", "brelv-admin")});
    // The quotes group the blank, so the script must see one argument, "a b", even after passing
    // through pkexec.
    m_oData.EditText(F::etfArguments, "\"a b\"");
    m_oData.ClickAdmin(true);
    m_oData.RunProgram();
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(m_oDir.filePath("admin.txt")); }));
    QFile f(m_oDir.filePath("admin.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "a b\n");
    // pkexec.txt is written before the program is started, so it is already there when admin.txt
    // appears. Under root it must be absent.
    EXPECT_EQ(QFile::exists(m_oDir.filePath("pkexec.txt")), geteuid() != 0);
}

TEST_F(ExtToolsDlgData, ProgramThatCannotStartRaises)
{
    Open({Tool("Nowhere", "/no/such/brelv/program")});
    EXPECT_ANY_THROW(m_oData.RunProgram());
    EXPECT_TRUE(m_oData.CommandLocation().isEmpty());
    // A bare name is looked up on the search path from the typed text, not yet stored. Only the
    // ending is compared, since the directory differs between systems.
    m_oData.EditText(F::etfCommand, "sh");
    EXPECT_TRUE(m_oData.CommandLocation().endsWith("/sh"));
}

} // namespace
