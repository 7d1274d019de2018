// The media module as the program opens it: found from the program's folder, camera frames made into
// images (a frame of another size or of too few bytes dropped), a module that cannot be loaded named in
// the message of the feature that needs it, also after the module was opened once, and a program whose
// start loads no library of a feature opened late.

#include "app/uMediaModule.h"
#include "app/uWebCam.h"
#include "foundation/uLateLib.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>
#include <dlfcn.h>

namespace {

// A frame of one colour in AFormat: 32-bit formats get the colour, YUYV its grey level.
QVideoFrame Frame(QVideoFrameFormat::PixelFormat AFormat, QSize ASize, QRgb AColor)
{
    QVideoFrame f(QVideoFrameFormat(ASize, AFormat));
    if (!f.map(QVideoFrame::WriteOnly))
        return {};
    for (int y = 0; y < ASize.height(); ++y) {
        uchar* p = f.bits(0) + y * f.bytesPerLine(0);
        if (AFormat == QVideoFrameFormat::Format_YUYV) {
            for (int x = 0; x < ASize.width() * 2; x += 2) {
                p[x] = uchar(qGray(AColor));
                p[x + 1] = 128;
            }
        } else {
            std::fill(reinterpret_cast<QRgb*>(p), reinterpret_cast<QRgb*>(p) + ASize.width(), AColor | 0xFF000000u);
        }
    }
    f.unmap();
    return f;
}

class MediaModuleTest : public ::testing::Test
{
protected:
    void TearDown() override { SetMediaModuleFileName({}); }

    // Qt's conversion of the planar and packed formats needs a GUI application.
    static int Offscreen()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return 1;
    }
    int m_argc = Offscreen();
    char m_szName[8] = "test";
    char* m_argv[1] = {m_szName};
    QGuiApplication m_oApp{m_argc, m_argv};
};

struct TFrameCase
{
    const char* sName;
    QVideoFrameFormat::PixelFormat nFormat;
    QSize oFrameSize;
    QSize oAskedSize;
    bool fImage;
};

TEST_F(MediaModuleTest, CameraFramesBecomeImagesOfTheSizeAskedFor)
{
    IMediaModule& rModule = MediaModule(QStringLiteral("The test"));
    const QRgb nColor = qRgb(200, 200, 200);
    const TFrameCase aCases[] = {
        {"32-bit, read directly", QVideoFrameFormat::Format_BGRX8888, {64, 48}, {64, 48}, true},
        {"32-bit of another size", QVideoFrameFormat::Format_BGRX8888, {64, 48}, {32, 48}, false},
        {"YUYV, through Qt's conversion", QVideoFrameFormat::Format_YUYV, {64, 48}, {64, 48}, true},
        {"YUYV of another size", QVideoFrameFormat::Format_YUYV, {64, 48}, {64, 24}, false},
    };
    for (const TFrameCase& c : aCases) {
        const QVideoFrame oFrame = Frame(c.nFormat, c.oFrameSize, nColor);
        ASSERT_TRUE(oFrame.isValid()) << c.sName;
        const QImage oImage = rModule.FrameImage(oFrame, c.oAskedSize);
        EXPECT_EQ(!oImage.isNull(), c.fImage) << c.sName;
        if (!c.fImage || oImage.isNull())
            continue;
        EXPECT_EQ(oImage.size(), c.oAskedSize) << c.sName;
        // YUYV's luma is in video range, which the conversion stretches: the grey comes out a little lighter.
        const QColor oPixel = oImage.pixelColor(c.oAskedSize.width() - 1, c.oAskedSize.height() - 1);
        EXPECT_NEAR(oPixel.red(), 200, 20) << c.sName;
        EXPECT_NEAR(oPixel.green(), oPixel.red(), 3) << c.sName;
        EXPECT_NEAR(oPixel.blue(), oPixel.red(), 3) << c.sName;
    }
    EXPECT_TRUE(rModule.FrameImage(QVideoFrame(), QSize(64, 48)).isNull());
}

TEST_F(MediaModuleTest, AModuleThatCannotBeLoadedIsNamedInTheFeaturesMessage)
{
    IMediaModule& rModule = MediaModule(QStringLiteral("The test"));
    EXPECT_NO_THROW(rModule.VideoInputs());
    SetMediaModuleFileName(QStringLiteral("libbrelv_media_missing.so"));
    try {
        MediaModule(QStringLiteral("Playing sounds"));
        FAIL() << "the module was reported present";
    } catch (const ELibraryMissing& e) {
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("Playing sounds needs the library \"libbrelv_media.so\"")))
            << e.Message().toStdString();
    }
    EXPECT_THROW(GetVideoCaptureDevices(), ELibraryMissing);
    SetMediaModuleFileName({});
    EXPECT_EQ(&MediaModule(QStringLiteral("The test")), &rModule);
}

// The libraries the system's loader maps when the program beside the module starts: those of features
// opened when first used (Qt Multimedia and the sound server's client, the smart-card client, the
// screen-saver extension's client that tells the user's idle time) and Qt Network, which the program
// does not use, are not among them, while the program's own (Qt's core) are.
TEST_F(MediaModuleTest, TheProgramsStartLoadsNoLibraryOfALateFeature)
{
    IMediaModule& rModule = MediaModule(QStringLiteral("The test"));
    Dl_info info{};
    ASSERT_NE(dladdr(static_cast<void*>(&rModule), &info), 0);
    const QDir oModuleDir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir();
    const QString sProgram = oModuleDir.filePath(QStringLiteral("Brelvapp"));
    if (!QFileInfo::exists(sProgram))
        GTEST_SKIP() << "the program was not built beside the module";
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {sProgram});
    ASSERT_TRUE(ldd.waitForFinished(-1));
    ASSERT_EQ(ldd.exitCode(), 0);
    const QString sLibs = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    EXPECT_TRUE(sLibs.contains(QLatin1String("libQt6Core"))) << sLibs.toStdString();
    for (const char* szLib : {"libQt6Multimedia", "libpulse", "libQt6Network", "libpcsclite", "libXss"})
        EXPECT_FALSE(sLibs.contains(QLatin1String(szLib))) << szLib << " in " << sLibs.toStdString();
}

} // namespace
