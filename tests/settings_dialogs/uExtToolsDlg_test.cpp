// The "External Tools" widget offscreen: the list follows the rules, typing reaches the tool, the
// command's file dialog asks for executables, the value editors open only when given, OK applies.

#include "settings_dialogs/uExtToolsDlg.h"

#include "app/uAppMsgBox.h"
#include "support/LiveSettings.h"
#include "ui_kit/FileDirEdit.h"
#include "ui_kit/uNextAnswer.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class ExtToolsDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TExternalTool t;
        t.m_sName = QStringLiteral("Shell");
        t.m_sCommand = QStringLiteral("/bin/sh");
        m_oLive.m_oSettings.m_aExtTools = {t};
        m_oOldHandler = SetAppMsgBoxHandler([this](const QString& AText, TMsgBoxIcon, TMsgBoxButtons) {
            m_aMessages << AText;
            return TMsgBoxResult::Ok;
        });
    }
    void TearDown() override
    {
        SetAppMsgBoxHandler(m_oOldHandler);
        // Drops queued answers and recorded requests, so that the next test starts with none.
        ResetNextAnswers();
    }
    // Finds a child by type and object name, so renaming a widget in the dialog breaks these
    // tests. A missing one is recorded as a failure but null is still returned; a caller that has
    // to stop needs an ASSERT of its own.
    template <class T> T* Find(TfmExternalToolsDlg& ADlg, const char* AName)
    {
        T* w = ADlg.findChild<T*>(QString::fromLatin1(AName));
        EXPECT_NE(w, nullptr) << AName;
        return w;
    }

    TLiveSettings m_oLive;
    TMsgBoxHandler m_oOldHandler;
    QStringList m_aMessages;
};

TEST_F(ExtToolsDlg, ListButtonsAndTypingFollowTheRules)
{
    TfmExternalToolsDlg dlg(m_oLive.m_oSettings, {});
    dlg.show();
    auto* list = Find<QListWidget>(dlg, "lbTools");
    auto* add = Find<QPushButton>(dlg, "btnAdd");
    auto* apply = Find<QPushButton>(dlg, "btnApply");
    auto* title = Find<QLineEdit>(dlg, "edtTitle");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(title->text(), "Shell");
    EXPECT_FALSE(apply->isEnabled());

    // The selection makes the typed text replace "Shell" instead of extending it. Real key events
    // are used because QLineEdit reports textEdited for typing but not for setText.
    title->selectAll();
    QTest::keyClicks(title, "Bash");
    EXPECT_TRUE(apply->isEnabled());
    // Adding first stores the current tool, so row 0 takes the typed "Bash" before the new row
    // becomes current.
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Bash");
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(title->text(), "New Tool");
    // Two tools exist, so six more clicks reach the limit of eight, where the button goes grey.
    for (int i = 2; i < 8; ++i)
        QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(list->count(), 8);
    EXPECT_FALSE(add->isEnabled());

    // An empty title keeps the list on its tool.
    title->clear();
    // clear() is a change by program, which does not count as typing. A blank typed and erased
    // leaves the field empty through user edits.
    QTest::keyClick(title, Qt::Key_Space);
    QTest::keyClick(title, Qt::Key_Backspace);
    // The store is refused, so the list has to put its own selection back to row 7. The single
    // message shows that putting it back does not start a second store.
    list->setCurrentRow(0);
    EXPECT_EQ(list->currentRow(), 7);
    EXPECT_EQ(m_aMessages, QStringList{"The field must be filled in."});
}

TEST_F(ExtToolsDlg, CommandDialogListsExecutablesAndOkApplies)
{
    // Queued before the click, because the file dialog is answered from this queue instead of
    // being shown.
    SetNextFileName(QStringLiteral("/bin/true"));
    TfmExternalToolsDlg dlg(m_oLive.m_oSettings, {});
    dlg.show();
    QTest::mouseClick(Find<QToolButton>(dlg, "btnBrowseCommand"), Qt::LeftButton);
    ASSERT_EQ(AskedFiles().size(), 1u);
    const TPathDialogRequest& asked = AskedFiles().front();
    EXPECT_EQ(asked.nExecutableFilter, 1);
    // The pattern is "*" because executables here are not known by an extension; the loop checks
    // that no suffix of another platform slipped in.
    EXPECT_TRUE(asked.sFilter.startsWith("All Executables|*|"));
    for (const char* sOtherPlatform : {".com", ".bat", ".cmd", ".exe"})
        EXPECT_FALSE(asked.sFilter.contains(QLatin1String(sOtherPlatform))) << sOtherPlatform;
    // The dialog is opened on the command the field holds at that moment.
    EXPECT_EQ(asked.sFileName, "/bin/sh");
    EXPECT_EQ(Find<QLineEdit>(dlg, "edtCommand")->text(), "/bin/true");

    // OK applies before closing. The picked file is a real executable, so no warning appears.
    QTest::mouseClick(Find<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(m_oLive.m_oSettings.m_aExtTools[0].m_sCommand, "/bin/true");
    EXPECT_TRUE(m_aMessages.isEmpty());
}

TEST_F(ExtToolsDlg, ValueEditorsShowOnlyWhenGiven)
{
    {
        TfmExternalToolsDlg dlg(m_oLive.m_oSettings, {});
        dlg.show();
        // isVisible() is false for every child of a window that is not shown, so this check means
        // something only after show().
        EXPECT_FALSE(Find<QToolButton>(dlg, "btnEditArguments")->isVisible());
    }
    TExtToolsDlgOptions options;
    QString asked;
    // VValue goes both ways: it arrives with the field's text and leaves with the replacement,
    // which is taken over when the function returns true. The lambda refers to a local declared
    // before the dialog, so that local outlives it.
    options.m_fnEditValue = [&](QWidget*, const QString& AName, QString& VValue) {
        asked = AName + "=" + VValue;
        VValue = QStringLiteral("%AppDir%");
        return true;
    };
    TfmExternalToolsDlg dlg(m_oLive.m_oSettings, options);
    dlg.show();
    auto* args = Find<QLineEdit>(dlg, "edtArguments");
    EXPECT_TRUE(Find<QToolButton>(dlg, "btnEditArguments")->isVisible());
    QTest::keyClicks(args, "-c");
    // Ctrl+Down in the field opens the same editor as its button. The editor gets the caption
    // "Arguments" and the "-c" just typed, although nothing was stored yet.
    QTest::keyClick(args, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(asked, "Arguments=-c");
    EXPECT_EQ(args->text(), "%AppDir%");
    QTest::mouseClick(Find<QPushButton>(dlg, "btnApply"), Qt::LeftButton);
    EXPECT_EQ(m_oLive.m_oSettings.m_aExtTools[0].m_sArguments, "%AppDir%");
}

} // namespace

// The captions say what the buttons do on this desktop, not on another system's.
TEST_F(ExtToolsDlg, CaptionsNameWhatHappensHere)
{
    TfmExternalToolsDlg dlg(m_oLive.m_oSettings, {});
    const std::pair<const char*, QString> aCases[] = {
        {"btnShowCommand", QStringLiteral("Show in the file manager")},
        {"btnShowFolder", QStringLiteral("Show in the file manager")},
        {"chkAdmin", QStringLiteral("Run as root (asks for the password)")},
    };
    for (const auto& [pName, sCaption] : aCases) {
        // Looked up by the common base class, which covers the push or tool buttons and the check
        // box alike.
        auto* pButton = Find<QAbstractButton>(dlg, pName);
        // Stops here on a missing button, since the next line dereferences it.
        ASSERT_NE(pButton, nullptr);
        EXPECT_EQ(pButton->text(), sCaption) << pName;
    }
}
