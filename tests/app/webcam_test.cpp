// The web cam over a source of our own that pushes frames to the grabber, the application object's
// web-cam doors, and the system's cameras as far as a machine without one can show them (opening, formats
// and frames of a real device are not tried here); without the media module the cameras say why.

#include "app/uApp.h"
#include "app/uMediaModule.h"
#include "app/uWebCam.h"
#include "foundation/uLateLib.h"
#include "foundation/uAppSettings.h"
#include "support/FakeWebCamSource.h"
#include "support/LiveSettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <optional>

namespace {

class WebCam : public ::testing::Test
{
protected:
    void Push(const QImage& AFrame)
    {
        ASSERT_TRUE(bool(m_oLog.fnOnFrame));
        m_oLog.fnOnFrame(AFrame);
    }

    int m_argc = 1;
    char m_szName[8] = "test";
    char* m_argv[1] = {m_szName};
    QCoreApplication m_oApp{m_argc, m_argv};
    TFakeCamLog m_oLog;
    TWebCam m_oCam{std::make_unique<TFakeWebCamSource>(m_oLog)};
};

TEST(WebCamModes, FoundByAllFourValuesOrByIndex)
{
    TWebCamModeList a;
    a.push_back({3, 640, 480, 16, 30});
    a.push_back({5, 640, 480, 32, 30});
    a.push_back({7, 640, 480, 32, 30});
    EXPECT_EQ(a.FindMode(640, 480, 32, 30), 1);
    EXPECT_EQ(a.FindMode(640, 480, 32, 25), -1);
    EXPECT_EQ(a.FindModeN(7), 2);
    EXPECT_EQ(a.FindModeN(4), -1);
}

TEST_F(WebCam, OpensByExactNameAndGrabsAtTheCurrentFormat)
{
    m_oCam.SetCamera(QStringLiteral("fake cam"));
    m_oCam.SetActive(true);
    EXPECT_FALSE(m_oCam.Active());
    EXPECT_EQ(m_oLog.nStarts, 0);

    m_oCam.SetCamera(QStringLiteral("Fake Cam"));
    m_oCam.SetActive(true);
    ASSERT_TRUE(m_oCam.Active());
    EXPECT_EQ(m_oCam.ModeList().size(), 2u);
    EXPECT_EQ(m_oCam.DefWidth(), 800);
    EXPECT_EQ(m_oCam.DefFps(), 25);
    // The current format is not among the modes: mode -1 captures at it.
    EXPECT_EQ(m_oLog.nStarts, 1);
    EXPECT_FALSE(m_oLog.oMode.has_value());
    EXPECT_EQ(m_oCam.Width(), 800);
    EXPECT_EQ(m_oCam.Height(), 600);

    QImage oImage(1, 1, QImage::Format_RGB32);
    oImage.fill(Qt::green);
    uint32_t nCounter = 99;
    EXPECT_FALSE(m_oCam.GetBitmap(oImage, &nCounter));
    EXPECT_EQ(nCounter, 0u);
    EXPECT_EQ(oImage.size(), QSize(1, 1)); // unchanged
    EXPECT_FALSE(m_oCam.IsImageAvailable());

    EXPECT_EQ(m_oLog.oFrameSize, QSize(800, 600));
    Push(SolidFrame(800, 600, qRgb(10, 20, 30)));
    Push(SolidFrame(640, 480, qRgb(200, 0, 0))); // not the size being captured: dropped
    Push(QImage());                              // a frame the source could not read: dropped
    EXPECT_EQ(m_oCam.GetImageCounter(), 1u);
    ASSERT_TRUE(m_oCam.GetBitmap(oImage, &nCounter));
    EXPECT_EQ(nCounter, 1u);
    EXPECT_EQ(oImage.size(), QSize(800, 600));
    EXPECT_EQ(oImage.format(), QImage::Format_RGB32);
    EXPECT_EQ(oImage.pixel(799, 599), qRgb(10, 20, 30));

    m_oCam.SetActive(false);
    EXPECT_FALSE(m_oCam.Active());
    EXPECT_EQ(m_oLog.nStops, 1);
    EXPECT_EQ(m_oLog.nCloses, 1);
}

TEST_F(WebCam, ModeChangesAndTheGrabberSwitchRestartCapturing)
{
    m_oCam.SetCamera(QStringLiteral("Fake Cam"));
    m_oCam.SetCurrentMode(0); // only stored while inactive
    EXPECT_EQ(m_oLog.nStarts, 0);
    m_oCam.SetActive(true);
    ASSERT_TRUE(m_oLog.oMode.has_value());
    EXPECT_EQ(m_oLog.oMode->m_nWidth, 640);
    Push(SolidFrame(640, 480, qRgb(1, 2, 3)));
    EXPECT_EQ(m_oCam.GetImageCounter(), 1u);

    m_oCam.SetCurrentMode(1);
    EXPECT_EQ(m_oLog.nStops, 1);
    EXPECT_EQ(m_oLog.nStarts, 2);
    EXPECT_EQ(m_oLog.oMode, (TWebCamMode{1, 320, 240, 32, 15}));
    EXPECT_EQ(m_oCam.Width(), 320);
    EXPECT_EQ(m_oCam.Height(), 240);
    EXPECT_EQ(m_oCam.GetImageCounter(), 0u); // a new buffer
    Push(SolidFrame(320, 240, qRgb(4, 5, 6)));
    QImage oImage;
    ASSERT_TRUE(m_oCam.GetBitmap(oImage));
    EXPECT_EQ(oImage.size(), QSize(320, 240));

    m_oCam.SetGrabberEnabled(false);
    EXPECT_FALSE(m_oCam.Grabbing());
    EXPECT_FALSE(m_oCam.IsImageAvailable());
    EXPECT_FALSE(bool(m_oLog.fnOnFrame));
    m_oCam.SetGrabberEnabled(true);
    EXPECT_TRUE(m_oCam.Grabbing());
    EXPECT_EQ(m_oCam.GetImageCounter(), 0u);
    EXPECT_FALSE(m_oCam.GetBitmap(oImage));
    Push(SolidFrame(320, 240, qRgb(7, 8, 9)));
    EXPECT_EQ(m_oCam.GetImageCounter(), 1u);
}

TEST(AppWebCams, ListPresenceAndTheLivePhotoDoor)
{
    int argc = 1;
    char szName[8] = "test";
    char* argv[1] = {szName};
    QCoreApplication app(argc, argv);
    TLiveSettings settings;
    TApp oApp;
    oApp.UpdateWebCamList(true);
    QStringList aSystem = GetVideoCaptureDevices();
    aSystem.sort();
    EXPECT_EQ(oApp.m_aWebCams, aSystem);
    EXPECT_EQ(oApp.GetAutoWebCam(), aSystem.value(0));
    // "<auto>" is present when any camera is (none on a machine without one).
    EXPECT_EQ(oApp.m_fWebCamPresent, !aSystem.isEmpty());

    // A list that changes raises its flag and the presence follows.
    oApp.m_aWebCams = {QStringLiteral("A cam"), QStringLiteral("B cam")};
    settings.m_oSettings.m_sWebCam = QStringLiteral("B cam");
    oApp.UpdateCurrWebCamPresent();
    EXPECT_TRUE(oApp.m_fWebCamPresent);
    settings.m_oSettings.m_sWebCam = QStringLiteral("b cam");
    oApp.UpdateCurrWebCamPresent();
    EXPECT_FALSE(oApp.m_fWebCamPresent);

    QString sFile = QStringLiteral("photo.jpg");
    EXPECT_FALSE(oApp.DoWebCamDlg(sFile, nullptr, false, nullptr)); // the camera is not present
    int nCalls = 0;
    TApp::SetLivePhotoDlg(
        [&](QString& VFileName, QObject*, bool AAuto, TWebCam* ACam, TPhotoScaling& VScaling, int32_t& VFilter) {
            ++nCalls;
            EXPECT_TRUE(AAuto);
            EXPECT_NE(ACam, nullptr);
            EXPECT_EQ(VFileName, QStringLiteral("photo.jpg"));
            VFileName = QStringLiteral("/saved/photo.png");
            VScaling = TPhotoScaling::psNone;
            VFilter = 2;
            return true;
        });
    TWebCam oCam;
    EXPECT_TRUE(oApp.DoWebCamDlg(sFile, nullptr, true, &oCam));
    EXPECT_EQ(nCalls, 1);
    EXPECT_EQ(sFile, QStringLiteral("/saved/photo.png"));
    EXPECT_EQ(settings.m_oSettings.m_nWebCamScaling, TPhotoScaling::psNone);
    EXPECT_EQ(settings.m_oSettings.m_nWebCamFileFilter, 2);
    TApp::SetLivePhotoDlg({});

    // The system's source: a name no camera has leaves the object inactive without an error.
    oCam.SetCamera(QStringLiteral("No such camera \x01"));
    EXPECT_NO_THROW(oCam.SetActive(true));
    EXPECT_FALSE(oCam.Active());
}

TEST(AppWebCams, WithoutTheMediaModuleTheListIsEmptyAndAProgramMessageSaysWhy)
{
    int argc = 1;
    char szName[8] = "test";
    char* argv[1] = {szName};
    QCoreApplication app(argc, argv);
    TLiveSettings settings;
    settings.m_oSettings.m_sWebCam = QStringLiteral("<auto>");
    TApp oApp;
    SetMediaModuleFileName(QStringLiteral("libbrelv_media_missing.so"));
    oApp.m_aWebCams = {QStringLiteral("A cam")};
    oApp.UpdateWebCamList(true);
    oApp.UpdateWebCamList(true); // said once
    EXPECT_TRUE(oApp.m_aWebCams.isEmpty());
    EXPECT_FALSE(oApp.m_fWebCamPresent);
    ASSERT_EQ(oApp.m_oAppMsgs.size(), 1u);
    EXPECT_EQ(oApp.m_oAppMsgs.front().m_nType, TLogMsgType::lmError);
    EXPECT_TRUE(oApp.m_oAppMsgs.front().m_sText.contains(QLatin1String("\"libbrelv_media.so\"")))
        << oApp.m_oAppMsgs.front().m_sText.toStdString();
    // The system's cameras cannot be opened either, and say why.
    TWebCam oCam;
    oCam.SetCamera(QStringLiteral("Any"));
    EXPECT_THROW(oCam.SetActive(true), ELibraryMissing);
    EXPECT_FALSE(oCam.Active());
    SetMediaModuleFileName({});

    // With the module back the list is read again.
    EXPECT_NO_THROW(oApp.UpdateWebCamList(true));
    EXPECT_EQ(oApp.m_oAppMsgs.size(), 1u);
}

} // namespace
