#pragma once

// The main window started in process as the program block starts it, offscreen, in temporary XDG
// folders, and the PNGs the tests keep of what they show (in "screenshots/" of the folder they run in).

#include "app/uAppStartup.h"
#include "foundation/uAppSettings.h"
#include "main_window/uMainWnd.h"
#include "support/EmuScanRange.h"
#include "support/SavedSettings.h"
#include "support/gui/GuiWait.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uNextAnswer.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

inline void KeepScreenshot(QWidget* AWidget, const QString& AName)
{
#ifdef __SANITIZE_THREAD__
    // Qt renders and converts the grab on its own pooled threads, which the sanitizer cannot follow.
    (void)AWidget;
    (void)AName;
    return;
#endif
    const QString sDir = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(sDir);
    const QString sFile = sDir + QLatin1Char('/') + AName + QStringLiteral(".png");
    if (AWidget->grab().save(sFile, "PNG"))
        std::cout << "screenshot: " << sFile.toStdString() << std::endl;
}

// Waits as the program's event loop does: the loop blocks between events, so the window's idle work runs.
inline bool WaitIdle(const std::function<bool()>& APredicate)
{
    return WaitFor([&] {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        return APredicate();
    });
}

class MainWndFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        for (const char* p : {"config", "data", "run", "bin"})
            ASSERT_TRUE(QDir().mkpath(Path(p)));
        QFile::setPermissions(Path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const char* p : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            m_aOldEnv.emplace_back(p, qgetenv(p));
        qputenv("XDG_CONFIG_HOME", Path("config").toUtf8());
        qputenv("XDG_DATA_HOME", Path("data").toUtf8());
        qputenv("XDG_RUNTIME_DIR", Path("run").toUtf8());
        TApp::SetExeFileName(Path("bin/Brelvapp"));
    }
    void TearDown() override
    {
        m_pForm.reset();
        if (g_pApp != nullptr)
            AppExitProc();
        TApp::SetExeFileName({});
        ResetNextAnswers();
        for (const auto& [sName, sValue] : m_aOldEnv)
            qputenv(sName.c_str(), sValue);
    }

    QString Path(const QString& AName) const { return m_oDir.path() + QLatin1Char('/') + AName; }
    QString DocDir() const { return Path("data/Tamberlyn/Brelvapp"); }
    QString DbFile() const { return DocDir() + QStringLiteral("/Brelvapp_2.db"); }
    QString SettingsFile() const { return Path("config/Tamberlyn/Brelvapp/Brelvapp.json"); }
    // Changes the settings file that the next start reads, as the settings dialog would have saved it.
    void SaveSettings(const std::function<void(TAppSettings&)>& AChange) const
    {
        SaveSettingsFile(SettingsFile(), AChange);
    }
    // The controller search's time-out of a serial-number range question, for the next start, set to one
    // that the device emulator meets on a loaded machine: with the default, controllers were lost between
    // scans or never found.
    void SaveEmuScanRangeTimeOut() const
    {
        SaveSettings([](TAppSettings& s) {
            s.SetCtrSearchOptions(s.m_nCtrScanTO, s.m_nCtrScanTries, s.m_nCtrScanTries2, s.m_fExCtrScan,
                                  s.m_nCtrScanPeriod, s.m_fReassignAddrs, s.m_fReassignAddr1, kEmuScanRangeTimeOutMs);
        });
    }

    // Start-up as the program block runs it ("-n": no single-instance check against other tests).
    void Start()
    {
        ASSERT_TRUE(AppStartup({QStringLiteral("-n")}));
        std::unique_ptr<QObject> p = TfmMain::Create();
        m_pForm.reset(static_cast<TfmMain*>(p.release()));
    }
    void StartAndOpen()
    {
        Start();
        ASSERT_TRUE(WaitFor([this] { return m_pForm->PostInitDone(); }));
    }

    QTemporaryDir m_oDir;
    std::vector<std::pair<std::string, QByteArray>> m_aOldEnv;
    std::unique_ptr<TfmMain> m_pForm;
};

