#pragma once

// A controller record in a document of its own with the program's settings and application object
// installed, the documents folder in a fresh temporary folder, ";" as CSV separator and Windows-1252
// as ANSI code page.

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCodePage.h"
#include "foundation/uCtrEventLog.h"
#include "foundation/uCtrTypes.h"
#include "support/CtrTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class CtrEvLogFixture : public CtrDocFixture
{
protected:
    void SetUp() override
    {
        CtrDocFixture::SetUp();
        ASSERT_TRUE(m_oDir.isValid());
        m_pOldSettings = g_pAppSettings;
        m_pOldApp = g_pApp;
        m_oSettings.m_sDocDir = m_oDir.path() + QStringLiteral("/docs");
        QDir().mkpath(m_oSettings.m_sDocDir);
        m_oSettings.m_chCsvSep = QLatin1Char(';');
        g_pAppSettings = &m_oSettings;
        g_pApp = &m_oApp;
        m_oApp.UpdateDirPaths();
        SetCodePages(1252, 437);
    }
    void TearDown() override
    {
        for (auto& p : m_oPort.m_oCtrs)
            if (p->m_oCurrEvLog)
                p->m_oCurrEvLog->Close();
        SetCodePages(0, 0);
        g_pApp = m_pOldApp;
        g_pAppSettings = m_pOldSettings;
        CtrDocFixture::TearDown();
    }

    QString DocDir() const { return m_oSettings.m_sDocDir; }

    static QByteArray ReadAll(const QString& APath)
    {
        QFile f(APath);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll();
    }
    static std::string Text(const QString& APath) { return ReadAll(APath).toStdString(); }
    // Event lines of a log file (the header left out).
    static int EventLines(const QString& APath)
    {
        const QByteArray a = ReadAll(APath);
        return a.isEmpty() ? -1 : int(a.count('\n')) - 1;
    }

    static TCtrEvent MakeEvent(TCtrEventType AType, TDateTime ADate, uint64_t AKey = 0)
    {
        TCtrEvent ev;
        ev.m_nEvType = AType;
        ev.m_dtDateTime = ADate;
        ev.m_aRaw = {1, 2, 3, 4, 5, 6, 7, 8};
        if (AKey)
            ev.m_rKey.m_rKeyNum = TKeyNum(AKey);
        return ev;
    }

    QTemporaryDir m_oDir;
    TAppSettings m_oSettings{false};
    TApp m_oApp;
    TAppSettings* m_pOldSettings = nullptr;
    TApp* m_pOldApp = nullptr;
};
