#pragma once

// A document on a real database file in a test folder, with its own settings and application object
// (backups go to the folder "bak" of the test folder), installed as the program's document.

#include "storage/DbTestUtil.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "storage/uDbDocBackup.h"

#include <QDir>
#include <QFile>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

// Records what the document announced at each notification.
struct TDocUpdateRecorder
{
    std::vector<TDbDoc::TUpdateInfo> aCalls;
    void OnDoc(TSimpleNotifier* ASender) { aCalls.push_back(*static_cast<TDbDoc*>(ASender)->U()); }
};

class DocFileTest : public DbFileTest
{
protected:
    void SetUp() override
    {
        DbFileTest::SetUp();
        m_pOldSettings = g_pAppSettings;
        m_pOldApp = g_pApp;
        m_pOldDoc = g_pDbDoc;
        m_pOldDevs = g_pDocDevices;
        m_oSettings.m_sBackupDir = Path(QStringLiteral("bak"));
        g_pAppSettings = &m_oSettings;
        m_pApp = std::make_unique<TApp>(true);
        g_pApp = m_pApp.get();
        m_sFile = Path(QStringLiteral("Brelvapp_2.db"));
        NewDoc();
    }
    void TearDown() override
    {
        FreeDoc();
        g_pApp = m_pOldApp;
        g_pAppSettings = m_pOldSettings;
        g_pDbDoc = m_pOldDoc;
        g_pDocDevices = m_pOldDevs;
    }

    // A fresh, closed document on m_sFile (the previous one is closed and freed).
    void NewDoc()
    {
        FreeDoc();
        g_pDocDevices = nullptr;
        m_pDoc = std::make_unique<TDbDoc>();
        g_pDbDoc = m_pDoc.get();
        m_pDoc->SetFileName(m_sFile);
    }
    void FreeDoc()
    {
        if (!m_pDoc)
            return;
        m_pDoc->Close(false);
        m_pDoc.reset();
        g_pDbDoc = nullptr;
    }
    // Closes the document and opens the file again in a new one.
    void Reopen()
    {
        NewDoc();
        m_pDoc->Open(false);
    }

    QString BakDir() const { return Path(QStringLiteral("bak")); }
    QStringList Backups() const { return QDir(BakDir()).entryList({QStringLiteral("*.bak")}, QDir::Files, QDir::Name); }
    QStringList FacNames() const
    {
        QStringList a;
        for (const auto& p : m_pDoc->m_oFacs)
            a << p->m_sName;
        return a;
    }
    static void WriteFile(const QString& sPath, const QByteArray& aData)
    {
        QFile f(sPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(aData);
    }
    static QByteArray ReadFile(const QString& sPath)
    {
        QFile f(sPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TAppSettings m_oSettings{true};
    std::unique_ptr<TApp> m_pApp;
    std::unique_ptr<TDbDoc> m_pDoc;
    QString m_sFile;

private:
    TAppSettings* m_pOldSettings = nullptr;
    TApp* m_pOldApp = nullptr;
    TDbDoc* m_pOldDoc = nullptr;
    TDbDocDevices* m_pOldDevs = nullptr;
};

// Plays the user of the database-open dialog: takes the scripted choices in order until one succeeds
// (OK) or the script ends (Exit), and records what the dialog showed.
struct TScriptedOpenDlg
{
    std::deque<std::pair<int, QString>> aSteps;
    QStringList aShownErrors; // the error text each time the dialog was shown, and after each failed action
    std::vector<bool> aLatestEnabled;
    int nShown = 0;

    void Install(TDbDoc& ADoc)
    {
        ADoc.m_fnDbOpenErrorDlg = [this](TDbOpenErrorDlgLogic& ADlg) { return Run(ADlg); };
    }
    bool Run(TDbOpenErrorDlgLogic& ADlg)
    {
        ++nShown;
        aShownErrors << ADlg.ErrorText();
        aLatestEnabled.push_back(ADlg.LatestBackupEnabled());
        while (!aSteps.empty()) {
            const auto step = aSteps.front();
            aSteps.pop_front();
            if (ADlg.Execute(step.first, step.second))
                return true;
            aShownErrors << ADlg.ErrorText();
        }
        return false;
    }
};
