// The web-cam photo dialog offscreen over a camera source of our own that pushes frames to the web
// cam's grabber: the format from the proposed name, the listing of photos, saving (read back by
// QImageReader), what closing stores, freezing with the blue frame, and the way in through
// TApp::DoWebCamDlg. A real camera is not tried here.

#include "settings_dialogs/uLivePhotoDlg.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "support/FakeWebCamSource.h"
#include "support/LiveSettings.h"
#include "support/gui/GuiWait.h"

#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using TSave = TLivePhotoDlgData::TSaveResult;

// Each test gets its own settings, an application object that lists one camera, and a photo folder
// inside a temporary directory. The dialog data builds its camera through the source factory, and
// the source shares m_oLog with the test, so Push can call the frame callback held there as if a
// device had delivered a picture. Message boxes are collected in m_aMessages instead of being
// shown.
class LivePhoto : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        // The subfolder is only named here, not created, so a test can see whether the code under
        // test makes it.
        m_sPhotoDir = m_oDir.filePath("Photo");
        m_oLive.m_oSettings.m_sPhotoDir = m_sPhotoDir;
        m_oLive.m_oSettings.m_sWebCam = QStringLiteral("<auto>");
        m_oApp.m_aWebCams = {QStringLiteral("Fake Cam")};
        m_oApp.UpdateCurrWebCamPresent();
        m_pOldApp = g_pApp;
        g_pApp = &m_oApp;
        // The factory captures this and hands out m_oLog by reference, so it has to be removed
        // again before the fixture goes away.
        TLivePhotoDlgData::SetSourceFactory([this] { return std::make_unique<TFakeWebCamSource>(m_oLog); });
        // Answering Ok at once keeps a message box from blocking the test run, and the collected
        // text can be compared afterwards.
        m_oOldHandler = SetAppMsgBoxHandler([this](const QString& AText, TMsgBoxIcon, TMsgBoxButtons) {
            m_aMessages << AText;
            return TMsgBoxResult::Ok;
        });
    }
    // What SetUp replaced is shared by the whole process, and two of the handlers point into this
    // fixture, so each is put back here. Clearing the dialog hook undoes InstallLivePhotoDlg,
    // which just one test calls.
    void TearDown() override
    {
        TLivePhotoDlgData::SetSourceFactory({});
        SetAppMsgBoxHandler(m_oOldHandler);
        TApp::SetLivePhotoDlg({});
        g_pApp = m_pOldApp;
    }
    // Works only once a source has set its frame callback, that is, after a dialog or camera has
    // been opened. A failed assertion leaves just this helper; the test itself goes on.
    void Push(int AWidth = 800, int AHeight = 600, QRgb AColor = qRgb(10, 200, 30))
    {
        ASSERT_TRUE(bool(m_oLog.fnOnFrame));
        m_oLog.fnOnFrame(SolidFrame(AWidth, AHeight, AColor));
    }
    // An empty file is enough, because the listing is checked by name and not by picture content.
    void Touch(const QString& AName)
    {
        QDir().mkpath(m_sPhotoDir);
        QFile f(m_sPhotoDir + "/" + AName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_oDir;
    QString m_sPhotoDir;
    TLiveSettings m_oLive;
    TApp m_oApp;
    TApp* m_pOldApp = nullptr;
    TFakeCamLog m_oLog;
    TMsgBoxHandler m_oOldHandler;
    QStringList m_aMessages;
};

TEST_F(LivePhoto, AProposedJpgOpensWithJpegAndSavesItInThePhotoFolder)
{
    TLivePhotoDlgData data(m_oApp, m_oLive.m_oSettings);
    data.FFileName = QStringLiteral("x.jpg");
    data.Open();
    ASSERT_TRUE(data.Capturing());
    EXPECT_TRUE(data.m_fAutoWebCam);
    // The filter indices used in these tests are 0 for PNG, 1 for JPEG and 2 for BMP. "x.jpg"
    // therefore gives index 1, and the extension is cut from the name offered to the user.
    EXPECT_EQ(data.CurrFileFilter(), 1);
    EXPECT_EQ(data.InitialFileName(), "x");
    EXPECT_TRUE(data.ProgressVisible());

    // Before the first frame "Save" does nothing.
    EXPECT_EQ(data.Save("x"), TSave::srNoFrame);
    // Neither opening nor the refused save may leave an empty photo folder behind.
    EXPECT_FALSE(QDir(m_sPhotoDir).exists());

    Push();
    ASSERT_TRUE(data.FetchFrame());
    EXPECT_FALSE(data.FetchFrame()); // the counter did not move
    EXPECT_FALSE(data.ProgressVisible());
    EXPECT_EQ(data.Save(""), TSave::srEmptyName);
    // The list holds exactly this one text, so the earlier save without a frame was refused
    // silently.
    EXPECT_EQ(m_aMessages, QStringList{"The field must be filled in."});
    ASSERT_EQ(data.Save("x"), TSave::srSaved);
    // The name handed back has its extension but no folder, since the file lies in the photo
    // folder.
    EXPECT_EQ(data.FFileName, "x.jpg");
    QImageReader reader(m_sPhotoDir + "/x.jpg");
    EXPECT_EQ(reader.format(), "jpeg");
    // JPEG is lossy, so the size is compared here and not the colour.
    const QImage saved = reader.read();
    EXPECT_EQ(saved.size(), QSize(800, 600));

    // PNG appends its extension also to a name that already ends in it.
    data.ChooseFileFilter(0);
    ASSERT_EQ(data.Save("y.png"), TSave::srSaved);
    EXPECT_EQ(QImageReader(m_sPhotoDir + "/y.png.png").format(), "png");
    data.ChooseFileFilter(2);
    ASSERT_EQ(data.Save(m_oDir.filePath("abs")), TSave::srSaved); // typed absolute: stays so
    EXPECT_EQ(QImageReader(m_oDir.filePath("abs.bmp")).format(), "bmp");
}

TEST_F(LivePhoto, ListsThePhotosOfTheChosenFormatBothJpegExtensionsIncluded)
{
    for (const char* name : {"a.jpeg", "b.jpg", "c.png", "d.bmp", "e.JPG"})
        Touch(QString::fromLatin1(name));
    // A folder whose name fits the pattern must not turn up in the list; the expected names below
    // leave it out.
    QDir().mkpath(m_sPhotoDir + "/folder.jpg");
    TLivePhotoDlgData data(m_oApp, m_oLive.m_oSettings);
    // No p.bmp exists: the proposed name alone selects the BMP filter.
    data.FFileName = QStringLiteral("p.bmp");
    data.Open();
    EXPECT_EQ(data.CurrFileFilter(), 2);
    EXPECT_EQ(data.ExistingPhotos(), QStringList{"d"});
    data.ChooseFileFilter(1);
    EXPECT_EQ(data.ExistingPhotos(), QStringList({"a", "b", "e"})); // patterns match in any case
}

TEST_F(LivePhoto, AFailedWriteShowsTheErrorAndKeepsTheDialog)
{
    // Writing to a path that is already a folder fails whatever rights the user has. No name is
    // proposed in this test, so the format is PNG and "taken" leads to exactly this path.
    QDir().mkpath(m_sPhotoDir + "/taken.png"); // a folder where the file would go
    TLivePhotoDlgData data(m_oApp, m_oLive.m_oSettings);
    data.Open();
    Push();
    ASSERT_TRUE(data.FetchFrame());
    EXPECT_EQ(data.Save("taken"), TSave::srFailed);
    ASSERT_EQ(m_aMessages.size(), 1);
    // Only the path and the line break are compared, as the error text after them can differ
    // between systems.
    EXPECT_TRUE(m_aMessages[0].startsWith(m_sPhotoDir + "/taken.png\n"));
    EXPECT_TRUE(QFileInfo(m_sPhotoDir + "/taken.png").isDir());
    // The result name is filled in by a successful save only, so a caller can't mistake a failed
    // one for a photo.
    EXPECT_TRUE(data.FFileName.isEmpty());
}

TEST_F(LivePhoto, ClosingStoresTheDeviceChoiceUnlessTheCameraWasGiven)
{
    m_oLive.m_oSettings.m_nWebcamMode = 0;
    {
        TLivePhotoDlgData data(m_oApp, m_oLive.m_oSettings);
        data.Open();
        std::vector<int32_t> modes;
        int selected = -1;
        EXPECT_EQ(data.ModeItems(modes, selected),
                  QStringList({"<Auto> [800x600x32, 25 fps]", "0 [640x480x32, 30 fps]", "1 [320x240x32, 15 fps]"}));
        // The automatic entry comes first with mode -1, so an item's index is its mode plus one:
        // the stored mode 0 is shown as selected item 1.
        EXPECT_EQ(modes, std::vector<int32_t>({-1, 0, 1}));
        EXPECT_EQ(selected, 1);
        EXPECT_EQ(data.SourceItems(selected), QStringList({"<Auto> [Fake Cam]", "Fake Cam"}));
        EXPECT_EQ(selected, 0);
        // The argument is a mode and not an item index: 1 means the 320x240 entry, which stands at
        // index 2 of the list.
        data.ChooseMode(1);
        ASSERT_TRUE(m_oLog.oMode.has_value());
        EXPECT_EQ(m_oLog.oMode->m_nWidth, 320);
        data.ChooseSource(1, "Fake Cam"); // the same device: capturing goes on as it is
        EXPECT_FALSE(data.m_fAutoWebCam);
        data.ChooseSource(0, "<Auto> [Fake Cam]");
        EXPECT_TRUE(data.m_fAutoWebCam);
        data.ChooseFileFilter(2);
        data.Close();
        EXPECT_EQ(data.FFileFilter, 2);
        EXPECT_FALSE(data.Capturing());
    }
    // The stored mark is the bare "<auto>", without the device name that the list shows in
    // brackets.
    EXPECT_EQ(m_oLive.m_oSettings.m_sWebCam, "<auto>");
    EXPECT_EQ(m_oLive.m_oSettings.m_nWebcamMode, 1);

    // The first round began and ended with "<auto>". Starting from a fixed device now proves that
    // the choice is really written.
    m_oLive.m_oSettings.m_sWebCam = QStringLiteral("Fake Cam");
    {
        TLivePhotoDlgData data(m_oApp, m_oLive.m_oSettings);
        data.Open();
        EXPECT_FALSE(data.m_fAutoWebCam);
        data.ChooseSource(0, "<Auto> [Fake Cam]");
        data.Close();
    }
    EXPECT_EQ(m_oLive.m_oSettings.m_sWebCam, "<auto>");
    EXPECT_EQ(m_oLive.m_oSettings.m_nWebcamMode, 1);

    // A camera given by the caller: no device choice is stored, and it keeps running.
    m_oLive.m_oSettings.m_sWebCam = QStringLiteral("Fake Cam");
    // Declared outside the block because the dialog data only gets a pointer to it, and its state
    // is checked after that data is gone.
    TWebCam given(std::make_unique<TFakeWebCamSource>(m_oLog));
    given.SetCamera("Fake Cam");
    {
        TLivePhotoDlgData data(m_oApp, m_oLive.m_oSettings);
        // The camera has to be handed over before Open, which otherwise sets one up from the
        // settings.
        data.FWebCam = &given;
        data.Open();
        EXPECT_TRUE(given.Active());
        EXPECT_TRUE(given.Grabbing());
        data.ChooseSource(0, "<Auto> [Fake Cam]");
        data.Close();
    }
    EXPECT_EQ(m_oLive.m_oSettings.m_sWebCam, "Fake Cam");
    EXPECT_TRUE(given.Active());
}

TEST_F(LivePhoto, SpaceFreezesThePictureWithTheBlueFrame)
{
    TfmLivePhotoDlg dlg(m_oApp, m_oLive.m_oSettings);
    dlg.Prepare();
    dlg.show();
    auto* progress = dlg.findChild<QProgressBar*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    // The first frame is green and the later one red, so the colour tells which of them is being
    // shown.
    Push(800, 600, qRgb(0, 255, 0));
    ASSERT_TRUE(WaitFor([&] { return !progress->isVisible(); }));

    TMyPanel* panel = dlg.ImagePanel();
    panel->setFocus();
    QTest::keyClick(panel, Qt::Key_Space);
    EXPECT_TRUE(dlg.Data().Frozen());
    EXPECT_EQ(panel->Pen().style(), Qt::SolidLine);
    QImage shot = panel->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(Qt::blue));
    // Looking one pixel in from the left edge shows that the frame is at least two pixels wide.
    EXPECT_EQ(QColor(shot.pixel(1, shot.height() / 2)), QColor(Qt::blue));

    // While frozen no new frame is shown.
    Push(800, 600, qRgb(255, 0, 0));
    EXPECT_FALSE(dlg.Data().TimerShouldRun());
    // The tick is called by hand, so even one that arrives late must not replace the frozen
    // picture.
    dlg.TimerTick();
    EXPECT_EQ(QColor(dlg.Data().Frame().pixel(0, 0)), QColor(0, 255, 0));
    QTest::keyClick(panel, Qt::Key_Space);
    EXPECT_FALSE(dlg.Data().Frozen());
    EXPECT_EQ(panel->Pen().style(), Qt::NoPen);
    // Nothing is pushed after the release: the red frame that arrived during the freeze is picked
    // up now.
    ASSERT_TRUE(WaitFor([&] { return QColor(dlg.Data().Frame().pixel(0, 0)) == QColor(255, 0, 0); }));
    EXPECT_NE(QColor(panel->grab().toImage().pixel(0, 0)), QColor(Qt::blue));
}

TEST_F(LivePhoto, ScaleWindowToFitImageResizesToTheFrame)
{
    m_oLive.m_oSettings.m_nWebcamMode = 0; // 640 x 480, larger than the dialog's picture at first
    TfmLivePhotoDlg dlg(m_oApp, m_oLive.m_oSettings);
    dlg.Data().FScaling = TPhotoScaling::psWindowToFitImage;
    dlg.Prepare();
    dlg.show();
    // If the panel had this size from the start, the wait below would pass without any resizing.
    ASSERT_NE(dlg.ImagePanel()->size(), QSize(640, 480));
    Push(640, 480);
    EXPECT_TRUE(WaitFor([&] { return dlg.ImagePanel()->size() == QSize(640, 480); }))
        << dlg.ImagePanel()->width() << "x" << dlg.ImagePanel()->height();
}

TEST_F(LivePhoto, DoWebCamDlgSavesThroughTheDialogAndStoresItsChoices)
{
    InstallLivePhotoDlg();
    // Starting from PNG means that the 1 found afterwards can only come from the proposed name.
    m_oLive.m_oSettings.m_nWebCamFileFilter = 0;
    // DoWebCamDlg blocks in its modal loop, so the user's actions have to be arranged before the
    // call.
    WhenModalShown([this](QWidget* AWidget) {
        auto* dlg = qobject_cast<TfmLivePhotoDlg*>(AWidget);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->findChild<QComboBox*>("cbFileName")->currentText(), "x");
        EXPECT_EQ(dlg->findChild<QComboBox*>("cbFileFilter")->currentIndex(), 1);
        Push();
        // The frame reaches the dialog on its timer, and a save before that would be refused for
        // want of a frame.
        ASSERT_TRUE(WaitFor([&] { return dlg->Data().FrameArrived(); }));
        QTest::mouseClick(dlg->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
    });
    QString sFile = QStringLiteral("x.jpg");
    ASSERT_TRUE(m_oApp.DoWebCamDlg(sFile, nullptr, false, nullptr));
    EXPECT_EQ(sFile, "x.jpg");
    EXPECT_TRUE(QFileInfo(m_sPhotoDir + "/x.jpg").isFile());
    EXPECT_EQ(m_oLive.m_oSettings.m_nWebCamFileFilter, 1);
    EXPECT_EQ(m_oLive.m_oSettings.m_sWebCam, "<auto>");

    // Cancel: nothing saved, the format still stored.
    WhenModalShown([](QWidget* AWidget) { static_cast<QDialog*>(AWidget)->reject(); });
    // The name is passed in and out: "z.bmp" selects filter 2, which is stored even on Cancel,
    // while the name itself comes back unchanged.
    sFile = QStringLiteral("z.bmp");
    EXPECT_FALSE(m_oApp.DoWebCamDlg(sFile, nullptr, false, nullptr));
    EXPECT_EQ(sFile, "z.bmp");
    EXPECT_EQ(m_oLive.m_oSettings.m_nWebCamFileFilter, 2);
}

} // namespace
