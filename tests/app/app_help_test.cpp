// The help file chosen for the interface language from the folder "Help", and the help viewer started
// at a topic (a recording viewer on PATH stands in for xchm).

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "support/WaitBudget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Tests two steps that follow each other in the program: ChooseHelpFile picks a .chm file from the
// "Help" folder for a language, and ShowHelp starts xchm with the file set by SetAppHelpFile. The
// viewer is replaced by a shell script that writes its arguments to a file, which the test waits
// for and compares. Message boxes go to a handler that counts them and checks their text.
// Executable path, help file, handler and PATH are shared by the process, so TearDown resets them
// all.
class HelpFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        TApp::SetExeFileName(m_oDir.path() + QStringLiteral("/Brelvapp"));
        m_sOldPath = qgetenv("PATH");
    }
    void TearDown() override
    {
        TApp::SetExeFileName(QString());
        SetAppHelpFile(QString());
        // The handler refers to local variables of the test body, which are gone by now, so it
        // must not stay installed.
        SetAppMsgBoxHandler({});
        qputenv("PATH", m_sOldPath);
    }

    void MakeHelpFiles(const QStringList& ANames)
    {
        // Files of the previous case would otherwise still take part in the choice.
        QDir(HelpDir()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(HelpDir()));
        for (const QString& s : ANames) {
            // Opening creates an empty file, which is enough because the choice is made by name.
            QFile f(HelpDir() + QLatin1Char('/') + s);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QString HelpDir() const { return m_oDir.path() + QStringLiteral("/Help"); }

    QTemporaryDir m_oDir;
    QByteArray m_sOldPath;
};

TEST_F(HelpFixture, FileChosenForTheLanguage)
{
    struct TCase
    {
        QStringList aFiles;
        uint32_t nLanguage;
        QString sChosen; // empty: no help
    };
    // For Russian (0x0419) a three-letter RUS goes before RU, and other names count if they carry
    // the language. Japanese (0x0411) has no file and gets the English one, not the German. With
    // neither the language nor English there is no help.
    const TCase aCases[] = {
        {{"Brelvapp_RU.chm", "Brelvapp_ENU.chm"}, 0x0419, "Brelvapp_RU.chm"},
        {{"Brelvapp_RUS.chm", "Brelvapp_RU.chm"}, 0x0419, "Brelvapp_RUS.chm"},
        {{"Manual_ru-2024.chm", "Brelvapp_ENU.chm"}, 0x0419, "Manual_ru-2024.chm"},
        {{"Brelvapp_ENU.chm"}, 0xFFFFFFFFu, "Brelvapp_ENU.chm"},
        {{"Brelvapp_ENU.chm", "Brelvapp_DEU.chm"}, 0x0411, "Brelvapp_ENU.chm"},
        {{"Brelvapp_DEU.chm"}, 0x0419, ""},
        {{}, 0x0409, ""},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.aFiles.join(' ').toStdString());
        MakeHelpFiles(c.aFiles);
        const QString sFile = ChooseHelpFile(c.nLanguage);
        EXPECT_EQ(QFileInfo(sFile).fileName(), c.sChosen);
    }
    QDir(HelpDir()).removeRecursively();
    EXPECT_EQ(ChooseHelpFile(0x0419), QString()); // no folder "Help"
}

TEST_F(HelpFixture, ViewerStartsAtTheTopic)
{
    int nBoxes = 0;
    QString sNoFileText;
    SetAppMsgBoxHandler([&](const QString& AText, TMsgBoxIcon AIcon, TMsgBoxButtons) {
        ++nBoxes;
        // A null sNoFileText marks the first box, the one about the missing file; each later box
        // has to be the viewer's error.
        if (sNoFileText.isNull()) {
            sNoFileText = AText;
            EXPECT_EQ(AIcon, TMsgBoxIcon::Information);
            return TMsgBoxResult::Ok;
        }
        EXPECT_EQ(AText, QStringLiteral("Unable to run the help file."));
        EXPECT_EQ(AIcon, TMsgBoxIcon::Error);
        return TMsgBoxResult::Ok;
    });
    // No help file: the operator is told that there is none, and where it is looked for.
    EXPECT_FALSE(ShowHelp(0));
    EXPECT_EQ(nBoxes, 1);
    EXPECT_TRUE(sNoFileText.contains(QStringLiteral("help"), Qt::CaseInsensitive)) << sNoFileText.toStdString();
    nBoxes = 0;

    MakeHelpFiles({"Brelvapp_ENU.chm"});
    SetAppHelpFile(ChooseHelpFile(0x0409));
    const QString sBin = m_oDir.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(sBin));
    const QString sRecord = m_oDir.path() + QStringLiteral("/xchm.txt");
    QFile script(sBin + QStringLiteral("/xchm"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Each argument is written with a '|' after it, so their borders can be checked. Writing to a
    // temporary name and renaming means that the waiting test never reads a half-written record.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > '%1.tmp'\nmv '%1.tmp' '%1'\n").arg(sRecord).toUtf8());
    // Closing flushes the script to disk before anything tries to run it.
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    // The script's folder comes first so that it is found before an installed xchm; the old PATH
    // stays because the script calls mv.
    qputenv("PATH", sBin.toLocal8Bit() + ":" + m_sOldPath);

    // The viewer is a process of its own, so its record may appear after ShowHelp has returned.
    // The record is deleted after reading, so the next call waits for a new one; if none comes,
    // the text is empty and the comparison fails.
    auto Recorded = [&] {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBudgetMs);
        while (!QFile::exists(sRecord) && std::chrono::steady_clock::now() < tEnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QFile f(sRecord);
        f.open(QIODevice::ReadOnly);
        const QString s = QString::fromUtf8(f.readAll());
        f.close();
        QFile::remove(sRecord);
        return s;
    };
    ASSERT_TRUE(ShowHelp(203));
    EXPECT_EQ(Recorded(), QStringLiteral("--contextid=203|") + AppHelpFile() + QLatin1Char('|'));
    ASSERT_TRUE(ShowHelp(HelpContext::hcContents));
    // The contents page needs no topic argument: the viewer gets the file alone.
    EXPECT_EQ(Recorded(), AppHelpFile() + QLatin1Char('|'));
    EXPECT_EQ(nBoxes, 0);

    // No viewer: the message, and false.
    qputenv("PATH", m_oDir.path().toLocal8Bit() + "/nothing");
    EXPECT_FALSE(ShowHelp(101));
    EXPECT_EQ(nBoxes, 1);
}

} // namespace
