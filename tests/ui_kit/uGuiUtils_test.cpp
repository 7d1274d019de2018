/*
 * Exercises the kit's GUI helpers one group at a time, comparing their results, the pixels they
 * paint or the state of real widgets. Dialogs run modally and block their caller, so a test either
 * arms OnNextModal first, which operates the dialog from inside its event loop, or queues an
 * answer that keeps the dialog from opening. Queued answers and the kit style switch are global,
 * so tests that touch them reset them at the end.
 */
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uNextAnswer.h"

#include "app/uMediaModule.h"
#include "foundation/uGuiTypes.h"
#include "support/gui/GuiWait.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uKitLook.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Runs AAction on the first modal dialog that opens, from the event loop the dialog runs.
void OnNextModal(std::function<void(QWidget*)> AAction)
{
    auto* pTimer = new QTimer;
    pTimer->setInterval(20);
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, AAction] {
        // Ticks that find no modal widget do nothing, so the timer keeps polling every 20 ms until
        // a dialog is up.
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopped before the action so that it runs only once, even if it spins an event loop
            // of its own. The timer is released with deleteLater because this lambda still runs
            // inside its timeout signal.
            pTimer->stop();
            pTimer->deleteLater();
            AAction(w);
        }
    });
    pTimer->start();
}

} // namespace

TEST(GuiUtils, ShortcutsAsHotKeysAndKeySequences)
{
    uint16_t nKey = 0;
    uint32_t nMods = 0;
    ShortCutToHotKey(uint16_t(scCtrl | scShift | 0x74), nKey, nMods); // Ctrl+Shift+F5
    EXPECT_EQ(nKey, 0x74);
    // The hot key modifiers are the Win32 bits: control 2 plus shift 4 gives 6, and alt alone is
    // 1. The low byte of the shortcut passes through as the key code.
    EXPECT_EQ(nMods, 6u);
    ShortCutToHotKey(uint16_t(scAlt | 'X'), nKey, nMods);
    EXPECT_EQ(nMods, 1u);

    struct Case
    {
        uint16_t nShortCut;
        QKeySequence oSequence;
    };
    const Case cases[] = {
        {uint16_t(scCtrl | scShift | 0x74), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5)},
        {uint16_t(scAlt | 'X'), QKeySequence(Qt::ALT | Qt::Key_X)},
        {uint16_t(scCtrl | '1'), QKeySequence(Qt::CTRL | Qt::Key_1)},
        {0x2E, QKeySequence(Qt::Key_Delete)},
        {uint16_t(scCtrl | 0xBC), QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {0x87, QKeySequence(Qt::Key_F24)},
    };
    // Each pair is checked in both directions, so a key that maps one way but not back fails here.
    for (const auto& c : cases) {
        EXPECT_EQ(ShortCutToKeySequence(c.nShortCut), c.oSequence) << c.nShortCut;
        EXPECT_EQ(KeySequenceToShortCut(c.oSequence), c.nShortCut) << c.oSequence.toString().toStdString();
    }
    EXPECT_TRUE(ShortCutToKeySequence(0).isEmpty());
    EXPECT_TRUE(ShortCutToKeySequence(0x07).isEmpty()); // no key of that code
    // A key without a shortcut code gives 0, the value that reads back as an empty sequence above.
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::Key_VolumeUp)), 0);
}

TEST(GuiUtils, LanguageFlags)
{
    EXPECT_EQ(LangIdToImageIndex(1033), 0);
    EXPECT_EQ(LangIdToImageIndex(2052), 6);
    EXPECT_EQ(LangIdToImageIndex(3082), 10);
    EXPECT_EQ(LangIdToImageIndex(2070), 255);
}

TEST(GuiUtils, DelphiFiltersBecomeNameFilters)
{
    EXPECT_EQ(DelphiFilterToNameFilters("CSV files (*.csv)|*.csv"), QStringList{"CSV files (*.csv)"});
    // The input alternates captions and masks, split by bars. Semicolons between masks become
    // spaces, and *.* becomes *, which also matches names without a dot. In the case above the
    // caption already names its mask, so the mask is not added twice.
    EXPECT_EQ(DelphiFilterToNameFilters("Text|*.txt;*.log|All files|*.*"),
              (QStringList{"Text (*.txt *.log)", "All files (*)"}));
}

TEST(GuiUtils, SaveCsvDialogAddsTheExtension)
{
    QTemporaryDir dir;
    OnNextModal([&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dlg);
        EXPECT_TRUE(dlg->nameFilters().join("").contains("*.csv"));
        dlg->selectFile(dir.filePath("keys"));
        // accept() is protected in QFileDialog but public in QDialog. The call through the base is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dlg)->accept();
    });
    QString sName;
    ASSERT_TRUE(ExecuteSaveCsvDialog(sName, nullptr));
    EXPECT_EQ(sName, dir.filePath("keys") + ".csv");

    OnNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    // A marker value shows that a cancelled dialog leaves the caller's name untouched.
    sName = "unchanged";
    EXPECT_FALSE(ExecuteSaveCsvDialog(sName, nullptr));
    EXPECT_EQ(sName, "unchanged");

    // From here the file name is queued, so no dialog has to be operated. An empty queued name
    // counts as a cancelled dialog.
    SetNextFileName(dir.filePath("list.txt"));
    ASSERT_TRUE(ExecuteSaveCsvDialog(sName, nullptr));
    EXPECT_EQ(sName, dir.filePath("list.txt")); // an extension is kept
    SetNextFileName(QString());
    EXPECT_FALSE(ExecuteSaveCsvDialog(sName, nullptr));
    ResetNextAnswers();
}

// Enter answers a confirmation with its default button: OK for an ordinary question, Cancel for one
// whose OK deletes or overwrites data, which also shows the warning icon.
TEST(GuiUtils, EnterAnswersADestructiveConfirmationWithCancel)
{
    struct TCase
    {
        bool fDestructive;
        QMessageBox::Icon nIcon;
        bool fResult;
    };
    for (const TCase c : {TCase{false, QMessageBox::Information, true}, TCase{true, QMessageBox::Warning, false}}) {
        SCOPED_TRACE(c.fDestructive);
        // Starts as NoIcon, which neither case expects, so a box that never reached the action
        // fails the icon check.
        QMessageBox::Icon nShown = QMessageBox::NoIcon;
        OnNextModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            nShown = box->icon();
            // The key goes to the box and not to a button, which leaves the choice to the dialog's
            // default button.
            QTest::keyClick(box, Qt::Key_Return);
        });
        bool fDontAsk = false;
        EXPECT_EQ(ConfirmDlgDontAsk("Delete \"North\"?", &fDontAsk, nullptr, c.fDestructive), c.fResult);
        EXPECT_EQ(nShown, c.nIcon);
    }
    EXPECT_TRUE(IsDestructiveConfirm(TConfirmFlag::cfDeleteItem));
    EXPECT_TRUE(IsDestructiveConfirm(TConfirmFlag::cfReplaceItem));
    EXPECT_FALSE(IsDestructiveConfirm(TConfirmFlag::cfAppExit));
}

TEST(GuiUtils, ConfirmWithDoNotAsk)
{
    OnNextModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        ASSERT_TRUE(box->checkBox());
        EXPECT_EQ(box->checkBox()->text(), "Do not ask");
        // Ticked before Cancel is pressed: the flag must come back set even though the question
        // was refused.
        box->checkBox()->setChecked(true);
        box->button(QMessageBox::Cancel)->click();
    });
    bool fDontAsk = false;
    EXPECT_FALSE(ConfirmDlgDontAsk("Delete the controller?", &fDontAsk, nullptr));
    EXPECT_TRUE(fDontAsk);

    OnNextModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // Without a flag to write to, the box offers no check box.
        EXPECT_FALSE(box->checkBox());
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_TRUE(ConfirmDlgDontAsk("Go on?", nullptr, nullptr));

    SetNextAnswer(TMsgBoxResult::Ok);
    SetNextDontAsk(false);
    // Set to the opposite of the queued value, so the check below proves that the call overwrites
    // it. No box opens here; the question is still recorded in AskedTexts and the queued answer is
    // used up.
    fDontAsk = true;
    EXPECT_TRUE(ConfirmDlgDontAsk("Go on?", &fDontAsk, nullptr));
    EXPECT_FALSE(fDontAsk);
    EXPECT_EQ(AskedTexts().back(), "Go on?");
    EXPECT_EQ(PendingAnswers(), 0);
    ResetNextAnswers();
}

TEST(GuiUtils, ControlFontsAndStateTexts)
{
    QWidget parent;
    QLabel label(&parent);
    SetControlFontBold(&label, false);
    EXPECT_FALSE(label.testAttribute(Qt::WA_SetFont)); // no change of state, no new font
    SetControlFontBold(&label, true);
    EXPECT_TRUE(label.font().bold());
    SetControlFontBold(&label, true);
    EXPECT_TRUE(label.font().bold());
    SetControlFontBold(&label, false);
    EXPECT_FALSE(label.font().bold());

    // Turning the text off must drop the ON colours, so the label is expected to show its parent's
    // text colour again.
    const QColor clParentText = parent.palette().color(QPalette::WindowText);
    SetStaticTextOnOff(&label, true);
    EXPECT_EQ(label.text(), "ON");
    EXPECT_EQ(label.palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xC0));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::black));
    SetStaticTextOnOff(&label, false);
    EXPECT_EQ(label.text(), "OFF");
    EXPECT_EQ(label.palette().color(QPalette::WindowText), clParentText);
    EXPECT_FALSE(label.autoFillBackground());
    SetStaticTextNone(&label);
    EXPECT_EQ(label.text(), "-");
}

TEST(GuiUtils, ClassicProgressBar)
{
    // Switches the whole kit to the classic drawing; the last line of the test turns the style on
    // again for the tests that follow.
    SetKitStyled(false);
    auto paint = [](float f) {
        QImage img(104, 14, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        DrawProgressBar(p, QRect(0, 0, 104, 14), f);
        return img;
    };
    // A TColor keeps red in its low byte, so 0xFFC184 is red 0x84, green 0xC1 and blue 0xFF.
    const QColor track = TColorToQColor(0xEBEBEB), fill = TColorToQColor(0xFFC184);
    QImage img = paint(0);
    EXPECT_EQ(img.pixelColor(50, 7), track);
    EXPECT_EQ(img.pixelColor(3, 7), track);
    img = paint(1);
    EXPECT_EQ(img.pixelColor(3, 7), fill);
    EXPECT_EQ(img.pixelColor(100, 7), fill);
    // Half of 104 pixels is 52. The samples at 20 and 80 lie far from that edge, so rounding or a
    // frame cannot move them to the other side.
    img = paint(0.5f);
    EXPECT_EQ(img.pixelColor(20, 7), fill);
    EXPECT_EQ(img.pixelColor(80, 7), track);
    SetKitStyled(true);
}

TEST(GuiUtils, CtrlCInAFocusedEditCopiesInsteadOfRunningTheAction)
{
    QWidget form;
    auto* edit = new QLineEdit("door 7", &form);
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(edit);
    int nCopyActions = 0;
    auto* copy = new QAction(&form);
    // The form's action claims the same keys as the edit's own copy command, and the installed
    // handler has to let the edit win.
    copy->setShortcut(QKeySequence::Copy);
    QObject::connect(copy, &QAction::triggered, [&] { ++nCopyActions; });
    form.addAction(copy);
    InstallFormShortCutToEdit(&form);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, kWaitBudgetMs));
    edit->setFocus();
    edit->selectAll();
    // Cleared first, so the text found later can only come from this key press.
    QApplication::clipboard()->clear();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(nCopyActions, 0);
    EXPECT_EQ(QApplication::clipboard()->text(), "door 7");

    QKeyEvent other(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    // Starts true so that the call has to write false for a key the edit has no use for.
    bool fHandled = true;
    FormShortCutToEdit(&form, &other, fHandled);
    EXPECT_FALSE(fHandled);
}

TEST(GuiUtils, ImageListCutsMaskedStrips)
{
    // The strip holds three 16-pixel cells on the mask colour. The blue pixel at x 20 falls into
    // the second cell at 20 - 16 = 4, and the mask colour there becomes transparent.
    QImage strip(48, 16, QImage::Format_RGB32);
    strip.fill(QColor(0xFF, 0x00, 0xFF));
    strip.setPixelColor(20, 5, Qt::blue);
    QTemporaryDir dir;
    const QString sPath = dir.filePath("Sort16.png");
    ASSERT_TRUE(strip.save(sPath));
    TImageList images(QSize(16, 16));
    EXPECT_EQ(ImageListAddResBitmap(images, sPath, QColor(0xFF, 0x00, 0xFF)), 0);
    EXPECT_EQ(images.Count(), 3);
    const QImage second = images.Image(1).toImage();
    EXPECT_EQ(second.pixelColor(4, 5), QColor(Qt::blue));
    EXPECT_EQ(second.pixelColor(0, 0).alpha(), 0);
    // The result is the index of the first image added: 0 for the empty list, 3 once the first
    // strip's three images are in.
    EXPECT_EQ(ImageListAddResBitmap(images, sPath, QColor(0xFF, 0x00, 0xFF)), 3);
    EXPECT_THROW(ImageListAddResBitmap(images, "NoSuchBitmap", QColor()), EResNotFound);
}

TEST(GuiUtils, MediaVolumeScale)
{
    const std::unique_ptr<IMediaPlayer> out = MediaModule(QStringLiteral("The test")).CreatePlayer();
    // The scale runs from 0 to 1000 and maps to 0 to 1, so 500 gives 0.5. Larger values such as
    // 1500 are held at 1.
    MediaPlayerSetVolume(out.get(), 500);
    EXPECT_FLOAT_EQ(out->Volume(), 0.5f);
    MediaPlayerSetVolume(out.get(), 1000);
    EXPECT_FLOAT_EQ(out->Volume(), 1.0f);
    MediaPlayerSetVolume(out.get(), 0);
    EXPECT_FLOAT_EQ(out->Volume(), 0.0f);
    MediaPlayerSetVolume(out.get(), 1500);
    EXPECT_FLOAT_EQ(out->Volume(), 1.0f);
}
