// External tools: the program found by name along PATH and its icon from an icon theme, the tools'
// actions following the settings, and a start whose arguments stay whole after the variables are
// expanded in each (a recording script started for real).

#include "MainWndTestUtil.h"

#include "foundation/uAppSettings.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainExtTools.h"
#include "main_window/uMainToolBars.h"
#include "task_pages/uInputEditVarDlg.h"
#include "ui_kit/PropertyGrid.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// An executable shell script that writes its arguments, one per line, to AOut.
void WriteRecorder(const QString& APath, const QString& AOut)
{
    QFile file(APath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script writes to a .tmp file and renames it when done, so the output appears under its
    // final name only when complete. A test can wait for the file to exist and then read it at
    // once.
    file.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                   .arg(AOut)
                   .toUtf8());
    file.close();
    // Without the execute bit the script could be neither started nor found as a program along
    // PATH.
    ASSERT_TRUE(file.setPermissions(file.permissions() | QFile::ExeOwner));
}

QStringList ReadLines(const QString& APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Each line ends in a newline, so the split leaves one empty item at the end: "a\nb\n" gives
    // a, b and an empty string. Only that last one is dropped, so an empty argument written by the
    // script is kept.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// PATH and the icon theme belong to the whole process, so this fixture saves them before each test
// and puts them back afterwards. Otherwise later tests in the same run would see the changes.
class ExtToolsTest : public MainWndFixture
{
protected:
    void SetUp() override
    {
        MainWndFixture::SetUp();
        m_sOldPath = qgetenv("PATH");
        ASSERT_TRUE(QDir().mkpath(Path("tools")));
        // The test's own folder goes in front, so its programs win over others of the same name.
        qputenv("PATH", (Path("tools") + QLatin1Char(':') + QString::fromLocal8Bit(m_sOldPath)).toLocal8Bit());
        m_aOldThemePaths = QIcon::themeSearchPaths();
        m_sOldTheme = QIcon::themeName();
    }
    void TearDown() override
    {
        qputenv("PATH", m_sOldPath);
        // Cleared even for tests that never set it; unsetting a missing variable does no harm.
        qunsetenv("BRELVTOOLVALUE");
        QIcon::setThemeSearchPaths(m_aOldThemePaths);
        QIcon::setThemeName(m_sOldTheme);
        MainWndFixture::TearDown();
    }
    // A theme of our own holding one application icon.
    void MakeIconTheme(const QString& AIconName)
    {
        // Qt looks for a theme as a folder below a search path. The folder name must equal the
        // name given to setThemeName, and the search path set below is its parent, icons.
        const QString root = Path("icons/brelvtest");
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/32x32/apps")));
        QFile index(root + QStringLiteral("/index.theme"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        // The Directories entry and the section name must both match the subfolder that holds the
        // picture, or Qt would not find the icon.
        index.write("[Icon Theme]\nName=brelvtest\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n");
        index.close();
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(root + QStringLiteral("/32x32/apps/") + AIconName + QStringLiteral(".png")));
        QIcon::setThemeSearchPaths({Path("icons")});
        QIcon::setThemeName(QStringLiteral("brelvtest"));
    }

    QByteArray m_sOldPath;
    QStringList m_aOldThemePaths;
    QString m_sOldTheme;
};

TEST_F(ExtToolsTest, TheProgramIsFoundAlongThePathAndBringsItsThemeIcon)
{
    WriteRecorder(Path("tools/brelv-recorder"), Path("argv.txt"));
    const TExternalTools tools{{QStringLiteral("Recorder"), QStringLiteral("brelv-recorder"), {}, {}, false},
                               {QStringLiteral("Missing"), QStringLiteral("brelv-no-such-tool"), {}, {}, false}};
    EXPECT_EQ(ExtToolView(tools, 0).m_sProgram, Path("tools/brelv-recorder")) << "a bare name along the path";
    // An entry whose program is not found is still valid, only with an empty program path. An
    // index past the end, as with 2 here, is what makes the view invalid.
    EXPECT_TRUE(ExtToolView(tools, 1).m_fValid);
    EXPECT_EQ(ExtToolView(tools, 1).m_sProgram, QString());
    EXPECT_FALSE(ExtToolView(tools, 2).m_fValid);

    MakeIconTheme(QStringLiteral("brelv-recorder"));
    const QIcon fallback(QPixmap(16, 16));
    const QIcon icon = ExtToolIcon(Path("tools/brelv-recorder"), fallback);
    // The icon is looked up by the file name of the program, without its folder.
    EXPECT_EQ(icon.name(), QStringLiteral("brelv-recorder"));
    EXPECT_FALSE(icon.pixmap(32, 32).isNull());
    // Equal cache keys mean that the very fallback icon came back, which happens both for an empty
    // program and for one the theme does not know.
    EXPECT_EQ(ExtToolIcon(QString(), fallback).cacheKey(), fallback.cacheKey());
    EXPECT_EQ(ExtToolIcon(QStringLiteral("/bin/brelv-unthemed"), fallback).cacheKey(), fallback.cacheKey());
}

TEST_F(ExtToolsTest, ActionsFollowTheToolsAndAToolStartsWithItsArgumentsWhole)
{
    WriteRecorder(Path("tools/brelv-recorder"), Path("argv.txt"));
    MakeIconTheme(QStringLiteral("brelv-recorder"));
    StartAndOpen();
    TExternalTools tools(3);
    tools[0] = {QStringLiteral("Recorder"), QStringLiteral("brelv-recorder"),
                QStringLiteral("--value %BRELVTOOLVALUE% \"two words\" plain"), Path("tools"), false};
    tools[1] = {QStringLiteral("Nameless command"), QString(), QString(), QString(), false};
    tools[2] = {QStringLiteral("Missing"), QStringLiteral("brelv-no-such-tool"), QString(), QString(), false};
    g_pAppSettings->m_aExtTools = tools;
    // The actions are checked right after this call with no wait, so they must follow the settings
    // before it returns.
    g_pAppSettings->SetExtToolsChanged();

    TMainActions& actions = *m_pForm->Actions();
    QAction* first = actions.Action(TMyActionKind::maExtTool1);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->text(), QStringLiteral("Recorder"));
    EXPECT_EQ(first->toolTip(), QStringLiteral("Run \"Recorder\""));
    EXPECT_EQ(first->icon().name(), QStringLiteral("brelv-recorder"));
    EXPECT_FALSE(actions.Action(TMyActionKind::maExtTool2)->isVisible()) << "a name without a command";
    // Visibility depends on having a command, not on finding the program: the third tool cannot be
    // found along PATH and is shown all the same.
    EXPECT_TRUE(actions.Action(TMyActionKind::maExtTool3)->isVisible());
    EXPECT_FALSE(actions.Action(TMyActionKind::maExtTool4)->isVisible()) << "no entry";
    // A tool bar button has an action of its own. For the entry without a command it is disabled
    // by the update.
    QAction* tool2 = m_pForm->ToolBars()->ToolAction(TMyToolType::mtExtTool2);
    ASSERT_NE(tool2, nullptr);
    actions.UpdateAll();
    EXPECT_FALSE(tool2->isEnabled());
    EXPECT_TRUE(m_pForm->ToolBars()->ToolAction(TMyToolType::mtExtTool1)->isEnabled());

    // The value holds blanks and quotes: it stays one argument, and no shell reads it.
    const QString value = QStringLiteral("a \"quoted\" value; $(touch %1)").arg(Path("pwned"));
    // Set after the window and the tool's action exist, so the variable has to be read when the
    // tool starts.
    qputenv("BRELVTOOLVALUE", value.toUtf8());
    first->trigger();
    ASSERT_TRUE(WaitFor([this] { return QFile::exists(Path("argv.txt")); }));
    // The argument text is split first and each part expanded afterwards. That gives four
    // arguments: --value, the whole value, two words without its quotes, and plain. Expanding
    // first would have cut the value at its blanks.
    EXPECT_EQ(ReadLines(Path("argv.txt")),
              (QStringList{QStringLiteral("--value"), value, QStringLiteral("two words"), QStringLiteral("plain")}));
    EXPECT_FALSE(QFile::exists(Path("pwned")));

    // The index counts from zero, so 1 is the second tool; with three tools, 5 is past the end.
    EXPECT_FALSE(m_pForm->RunExtTool(1)) << "an empty command";
    EXPECT_FALSE(m_pForm->RunExtTool(5)) << "no entry";
}

TEST(ExtToolStart, AProgramThatCannotStartShowsTheSystemsText)
{
    QStringList errors;
    const auto show = [&errors](const QString& AText) { errors << AText; };
    // The result tells whether there was a command to run, not whether it started: a failed start
    // still returns true and reports through the callback. An empty command returns false and
    // shows no text.
    EXPECT_TRUE(RunExternalTool({QStringLiteral("x"), QStringLiteral("/nonexistent/brelv-tool"), {}, {}, false}, show));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("No such file or directory"))) << errors[0].toStdString();
    errors.clear();
    EXPECT_FALSE(RunExternalTool({QStringLiteral("x"), QString(), {}, {}, false}, show));
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace

TEST_F(ExtToolsTest, EditValueInTheMainWindowsDialogPutsAnInsertedVariableIntoTheField)
{
    qputenv("BRELVTOOLVALUE", "/home/tester");
    StartAndOpen();
    // The arguments end in a blank, so a variable inserted at the end stands apart from -l.
    g_pAppSettings->m_aExtTools = {{QStringLiteral("Lister"), QStringLiteral("ls"), QStringLiteral("-l "), QString(), false}};
    g_pAppSettings->SetExtToolsChanged();

    bool fShown = false;
    QString sCaption, sPreview, sField;
    // The answers are nested because the dialogs are: this one serves the tools dialog, and from
    // inside it the answer for the editor is installed just before the click that opens the
    // editor.
    SetNextFormAnswer([&](QDialog& ATools) {
        auto* edit = ATools.findChild<QToolButton*>(QStringLiteral("btnEditArguments"));
        fShown = edit != nullptr && edit->isVisible();
        if (!fShown)
            return int(QDialog::Rejected);
        for (const char* other : {"btnEditCommand", "btnEditFolder"})
            EXPECT_TRUE(ATools.findChild<QToolButton*>(QString::fromLatin1(other))->isVisible()) << other;
        SetNextFormAnswer([&](QDialog& AEditor) {
            auto& dlg = static_cast<TfmInputEditVarDlg&>(AEditor);
            sCaption = dlg.windowTitle();
            TPropertyGridData& grid = dlg.m_oGrid1->Data();
            const int row = grid.FindRow(QStringLiteral("%BRELVTOOLVALUE%"), false, 0, false);
            // Without the row the editor is cancelled and sPreview stays empty, so the test fails
            // at its checks and does not use a row that is not there.
            if (row < 0)
                return int(QDialog::Rejected);
            dlg.m_oGrid1->SetCurrent(grid.RowItems(row), 0, true);
            dlg.btnInsert->click();
            sPreview = dlg.edtPreview->text();
            return int(QDialog::Accepted);
        });
        edit->click();
        // Read after the click has returned, when the editor is closed and its text has gone back
        // into the field.
        sField = ATools.findChild<QLineEdit*>(QStringLiteral("edtArguments"))->text();
        ATools.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        return int(QDialog::Rejected); // not taken: OK closed it
    });
    m_pForm->Actions()->Action(TMyActionKind::maExtTools)->trigger();
    EXPECT_TRUE(fShown) << "the main window passes the one-line editor";
    EXPECT_EQ(sCaption, QStringLiteral("Arguments"));
    // The preview shows the value, while the field and the saved settings keep the variable's
    // name, so it can be expanded anew at each start.
    EXPECT_EQ(sPreview, QStringLiteral("-l /home/tester"));
    EXPECT_EQ(sField, QStringLiteral("-l %BRELVTOOLVALUE%"));
    ASSERT_EQ(g_pAppSettings->m_aExtTools.size(), 1U);
    EXPECT_EQ(g_pAppSettings->m_aExtTools[0].m_sArguments, QStringLiteral("-l %BRELVTOOLVALUE%")) << "OK applied it";
}
