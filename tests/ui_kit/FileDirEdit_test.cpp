/*
 * Drives file-name and folder edits against a small temporary tree and checks their completion
 * lists, dialogs, drops and name checks. The fixture builds the tree; a test queues a dialog's
 * answer with SetNextFileName before it calls ShowDialog, then reads from requests what the dialog
 * was asked. TearDown fails the test when a queued answer was left over. Completions polls for its
 * names, since the file-system model fills in while the event loop runs. A kernel watch on a
 * folder shows that completing a name does not open the files in it.
 */
#include "ui_kit/FileDirEdit.h"
#include "ui_kit/uNextAnswer.h"

#include "support/gui/GuiWait.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drop events reach the edit as the platform hands them over.
class TDropTarget : public TFilenameEdit
{
public:
    using TFilenameEdit::dragEnterEvent;
    using TFilenameEdit::dropEvent;
};

class PathEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        for (const char* name : {"alpha.txt", "alps.txt", "beta.txt", "sub/inner.txt", "sub2/x.txt"}) {
            const QString path = root + QLatin1Char('/') + QLatin1String(name);
            // QFile::open creates a file but not its folder, so sub and sub2 have to exist first.
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        SetShowUnanswered(false);
    }
    void TearDown() override
    {
        // EXPECT rather than ASSERT, so the reset below still runs after a failure and leftover
        // answers do not reach the next test.
        EXPECT_EQ(PendingAnswers(), 0) << "a dialog that was expected did not ask";
        ResetNextAnswers();
    }
    QString Path(const QString& AName) const { return root + QLatin1Char('/') + AName; }
    // The completions the edit offers for APrefix once the file-system model has loaded.
    QStringList Completions(TFileDirEdit& AEdit, const QString& APrefix, int AExpected)
    {
        // A function that returns a value cannot use ASSERT_NE, hence the expectation followed by
        // an empty return.
        QCompleter* c = AEdit.completer();
        EXPECT_NE(c, nullptr);
        if (!c)
            return {};
        // Typed, as a user would.
        AEdit.clear();
        QTest::keyClicks(&AEdit, APrefix);
        QStringList found;
        // Each pass sets the prefix again and rebuilds the list from nothing, because rows arrive
        // while the wait runs. setCurrentRow returns false past the last row, which ends the inner
        // loop. The wait ends at AExpected names or more, so an expected count of 0 is met on the
        // first pass.
        WaitFor([&] {
            c->setCompletionPrefix(APrefix);
            found.clear();
            for (int i = 0; c->setCurrentRow(i); ++i)
                found << c->currentCompletion();
            return found.size() >= AExpected;
        });
        return found;
    }

    QTemporaryDir dir;
    QString root;
    // What the dialogs asked, in order.
    const std::vector<TPathDialogRequest>& requests = AskedFiles();
};

TEST_F(PathEditTest, FileNamesCompleteFromTheFileSystem)
{
    TFilenameEdit edit;
    EXPECT_TRUE(edit.ACOptions().Contains(TACOption::acoAutoSuggest));
    edit.show();
    QStringList found = Completions(edit, Path(QStringLiteral("al")), 2);
    found.sort();
    EXPECT_EQ(found, QStringList({Path(QStringLiteral("alpha.txt")), Path(QStringLiteral("alps.txt"))}));

    // Folders only, relative to the current folder.
    TDirectoryEdit folders;
    // With a current folder set, the typed text and the offered names both leave out the folder:
    // "su" gives "sub" and "sub2", not full paths.
    folders.SetACFileOptions({TACFileOption::acfFileSysDirs, TACFileOption::acfCurrentDir});
    folders.SetCurrentDir(root);
    folders.show();
    found = Completions(folders, QStringLiteral("su"), 2);
    found.sort();
    EXPECT_EQ(found, QStringList({"sub", "sub2"}));

    // Turning every option off stops the completion; the edit stays.
    edit.SetACOptions({});
    // The completer is taken away altogether, so a pointer to it must not be kept across
    // SetACOptions.
    EXPECT_EQ(edit.completer(), nullptr);
    EXPECT_TRUE(edit.isVisible());
}

// A click outside the list of suggestions closes the list and still reaches what it was aimed at: the
// button beside the edit is pressed by the one click.
TEST_F(PathEditTest, AClickBesideTheSuggestionsClosesThemAndStillPressesTheButton)
{
    QWidget form;
    auto* edit = new TFilenameEdit(&form);
    auto* button = new QPushButton(QStringLiteral("OK"), &form);
    edit->setGeometry(10, 10, 300, 24);
    button->setGeometry(10, 200, 80, 28);
    form.resize(400, 260);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(Completions(*edit, Path(QStringLiteral("al")), 2).size(), 2);
    QCompleter* c = edit->completer();
    c->complete();
    ASSERT_TRUE(WaitFor([&] { return c->popup()->isVisible(); }));
    int nClicked = 0;
    QObject::connect(button, &QPushButton::clicked, [&nClicked] { ++nClicked; });
    // Through the window, as the platform delivers a click: the open list takes it first.
    const QPoint at = button->mapTo(&form, QPoint(40, 14));
    // The point is (10 + 40, 200 + 14) = (50, 214) in the form, the middle of the 80 by 28 button.
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(c->popup()->isVisible());
    EXPECT_EQ(nClicked, 1);
    EXPECT_FALSE(button->isDown());

    // A click on another window only closes the list: it may be one a modal dialog blocks.
    QWidget other;
    auto* otherButton = new QPushButton(QStringLiteral("Elsewhere"), &other);
    otherButton->setGeometry(10, 10, 100, 28);
    other.setGeometry(form.geometry().right() + 20, form.geometry().top(), 200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    int nOther = 0;
    QObject::connect(otherButton, &QPushButton::clicked, [&nOther] { ++nOther; });
    edit->setFocus();
    c->complete();
    ASSERT_TRUE(WaitFor([&] { return c->popup()->isVisible(); }));
    // (40, 24) lies inside the button, which starts at (10, 10) and is 100 by 28, so a count of 0
    // means the click was swallowed and not that it missed.
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(40, 24));
    EXPECT_FALSE(c->popup()->isVisible());
    EXPECT_EQ(nOther, 0);
    EXPECT_EQ(nClicked, 1);
}

// The entries of a folder that anyone opened or read, as the kernel reports them (folders left out).
class TFolderReads
{
public:
    // Non-blocking, so that Take can read until the queue is empty and then stop; a blocking
    // descriptor would hang the test when nothing was opened.
    explicit TFolderReads(const QString& AFolder) : m_nFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_nFd >= 0)
            inotify_add_watch(m_nFd, QFile::encodeName(AFolder).constData(), IN_OPEN | IN_ACCESS);
    }
    ~TFolderReads()
    {
        if (m_nFd >= 0)
            close(m_nFd);
    }
    // A copy would close the same descriptor a second time.
    TFolderReads(const TFolderReads&) = delete;
    TFolderReads& operator=(const TFolderReads&) = delete;

    bool Valid() const { return m_nFd >= 0; }
    // Reading takes the events out of the kernel's queue, so a call returns what happened since
    // the one before, although the method is const.
    QStringList Take() const
    {
        QStringList names;
        // The records are read in place through a cast pointer, so the buffer needs the alignment
        // of inotify_event.
        alignas(inotify_event) char buf[4096];
        ssize_t n = 0;
        while ((n = read(m_nFd, buf, sizeof(buf))) > 0)
            for (ssize_t i = 0; i < n;) {
                // A record is a fixed header followed by len bytes of name, padded with zero
                // bytes. With a 16-byte header and a 16-byte name field for "notes", the next
                // record starts 32 bytes on.
                const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
                // An event on the watched folder itself carries no name, and a subfolder may be
                // opened to list it, so neither counts.
                if (e->len > 0 && (e->mask & IN_ISDIR) == 0)
                    names << QString::fromLocal8Bit(e->name);
                i += ssize_t(sizeof(inotify_event) + e->len);
            }
        return names;
    }

private:
    int m_nFd;
};

TEST_F(PathEditTest, CompletingANameNeverReadsAFileAndTheWindowKeepsAnswering)
{
    // A pipe nobody writes to blocks whoever opens it (it is not offered: not a file); a file without
    // an extension is what a guess of its type would read.
    const QString folder = Path(QStringLiteral("odd"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/nfolder")));
    ASSERT_EQ(mkfifo(QFile::encodeName(folder + QStringLiteral("/npipe")).constData(), 0600), 0);
    {
        QFile f(folder + QStringLiteral("/notes"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("plain words, no extension\n");
    }
    // Watching starts after notes is written, otherwise the test's own open would be reported.
    TFolderReads reads(folder);
    ASSERT_TRUE(reads.Valid());

    // The timer fires on the event loop of this thread, so the count stands still while anything
    // blocks it.
    int nTicks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++nTicks; });
    ticker.start(10);

    const auto in = [&](const char* AName) { return folder + QLatin1Char('/') + QLatin1String(AName); };
    // fnMake sets the options and the current folder before anything is typed. aExpected must be
    // in sorted order, since the names found are sorted before the comparison.
    struct Case
    {
        const char* sKind;
        std::function<TFileDirEdit*()> fnMake;
        QString sTyped;
        QStringList aExpected;
    };
    // The pipe begins with n as well, so its absence from the expected lists checks that it is
    // left out. The folder edit leaves out the file too.
    const std::vector<Case> cases = {
        {"file name", [] { return new TFilenameEdit; }, in("n"), {in("nfolder"), in("notes")}},
        {"file name relative to the current folder",
         [&] {
             auto* p = new TFilenameEdit;
             p->SetACFileOptions({TACFileOption::acfFileSystem, TACFileOption::acfCurrentDir});
             p->SetCurrentDir(folder);
             return p;
         },
         QStringLiteral("n"),
         {QStringLiteral("nfolder"), QStringLiteral("notes")}},
        {"folder", [] { return new TDirectoryEdit; }, in("n"), {in("nfolder")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sKind);
        std::unique_ptr<TFileDirEdit> edit(c.fnMake());
        edit->show();
        QStringList found = Completions(*edit, c.sTyped, int(c.aExpected.size()));
        found.sort();
        EXPECT_EQ(found.join(QLatin1Char(' ')).toStdString(), c.aExpected.join(QLatin1Char(' ')).toStdString());
        // What the drop-down would paint: the icons and types of every entry offered.
        QAbstractItemModel* model = edit->completer()->completionModel();
        // completionModel holds the rows that match the prefix. The icon and the tool tip are
        // asked for by hand, as no list is painted here to ask for them.
        for (int r = 0; r < model->rowCount(); ++r) {
            model->data(model->index(r, 0), Qt::DecorationRole);
            model->data(model->index(r, 0), Qt::ToolTipRole);
        }
        // At least three more ticks must arrive from here, so ticks counted earlier cannot hide a
        // loop that has since stopped.
        const int nBefore = nTicks;
        EXPECT_TRUE(WaitFor([&] { return nTicks > nBefore + 2; })) << "the event loop stopped";
        EXPECT_EQ(reads.Take().join(QLatin1Char(' ')).toStdString(), "") << "completing opened files";
    }
}

TEST_F(PathEditTest, RecentlyUsedFilesComeFromTheDesktopList)
{
    // The variable belongs to the whole process, so the old value is kept and put back at the end
    // for the tests that follow.
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", root.toUtf8());
    QFile xbel(Path(QStringLiteral("recently-used.xbel")));
    ASSERT_TRUE(xbel.open(QIODevice::WriteOnly));
    // beta.txt has the later modified time but stands second in the file, so getting it first
    // shows that the result is sorted newest first. The web bookmark is the newest of the three
    // and must be dropped, as it names no local file.
    xbel.write(QStringLiteral("<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n"
                              "<bookmark href=\"%1\" modified=\"2026-01-01T10:00:00Z\"/>\n"
                              "<bookmark href=\"%2\" modified=\"2026-03-01T10:00:00Z\"><info/></bookmark>\n"
                              "<bookmark href=\"https://example.invalid/x\" modified=\"2026-04-01T10:00:00Z\"/>\n"
                              "</xbel>\n")
                   .arg(QUrl::fromLocalFile(Path(QStringLiteral("alpha.txt"))).toString(),
                        QUrl::fromLocalFile(Path(QStringLiteral("beta.txt"))).toString())
                   .toUtf8());
    // Closing writes out the buffered text before the file is read back.
    xbel.close();
    EXPECT_EQ(ReadRecentlyUsedFiles(),
              QStringList({Path(QStringLiteral("beta.txt")), Path(QStringLiteral("alpha.txt"))}));

    TFilenameEdit edit;
    edit.SetACFileOptions({TACFileOption::acfURLMRU});
    EXPECT_EQ(Completions(edit, root, 2).size(), 2);
    edit.SetACFileOptions({TACFileOption::acfURLHistory});
    EXPECT_TRUE(Completions(edit, root, 0).isEmpty());
    qputenv("XDG_DATA_HOME", oldHome);
}

TEST_F(PathEditTest, FileNamesWithBadCharactersAreRefused)
{
    TFilenameEdit edit;
    edit.SetFileName(QStringLiteral("C:\\data\\keys.csv"));
    EXPECT_EQ(edit.FileName(), QStringLiteral("C:/data/keys.csv"));
    EXPECT_EQ(edit.PhysicalFileName(), QStringLiteral("C:/data/keys.csv"));
    // The last entry is a string of one null character, which has a length of 1 and so differs
    // from the empty name accepted at the end.
    for (const QString& bad : {QStringLiteral("a?.txt"), QStringLiteral("a*"), QStringLiteral("x|y"),
                               QStringLiteral("<a>"), QStringLiteral("\"q\""), QString(QChar(0))}) {
        try {
            edit.SetFileName(bad);
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const EAutoCompleteEditError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid filename"));
        }
        // A refused name leaves the old one in place.
        EXPECT_EQ(edit.FileName(), QStringLiteral("C:/data/keys.csv"));
    }
    edit.SetFileName(QString());
    EXPECT_EQ(edit.FileName(), QString());
}

TEST_F(PathEditTest, TheFileDialogStartsFromTheNameAndReportsAChange)
{
    TFilenameEdit edit;
    edit.Dialog().InitialDir = Path(QStringLiteral("sub"));
    std::vector<std::pair<QString, bool>> after;
    edit.OnAfterDialog = [&](QObject*, QString& name, bool& action) { after.emplace_back(name, action); };

    // An empty text: the previous folder and no file name.
    SetNextFileName(Path(QStringLiteral("beta.txt")));
    EXPECT_TRUE(edit.ShowDialog());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].sInitialDir, Path(QStringLiteral("sub")));
    EXPECT_EQ(requests[0].sFileName, QString());
    EXPECT_EQ(requests[0].sFilter, QStringLiteral("All files (*.*)|*.*"));
    EXPECT_EQ(edit.FileName(), Path(QStringLiteral("beta.txt")));
    // The folder of the chosen file becomes the next starting folder, which moves it from sub to
    // root.
    EXPECT_EQ(edit.Dialog().InitialDir, root);

    // The same file again: no change, and the after-dialog event says so.
    SetNextFileName(Path(QStringLiteral("beta.txt")));
    EXPECT_FALSE(edit.ShowDialog());
    // The text now names a file in an existing folder, so it is split in two: root as the folder
    // and beta.txt as the name.
    EXPECT_EQ(requests[1].sInitialDir, root);
    EXPECT_EQ(requests[1].sFileName, QStringLiteral("beta.txt"));
    EXPECT_EQ(after.back(), std::make_pair(Path(QStringLiteral("beta.txt")), false));

    // Cancelled by the before-dialog event: no dialog.
    edit.OnBeforeDialog = [](QObject*, QString&, bool& action) { action = false; };
    // No answer is queued here: it would stay pending and TearDown would report it.
    EXPECT_FALSE(edit.ShowDialog());
    EXPECT_EQ(requests.size(), 2u);
    edit.OnBeforeDialog = nullptr;

    // A folder that does not exist: the whole name goes to the dialog.
    edit.SetFileName(QStringLiteral("/no/such/folder/f.txt"));
    // A null name as the answer makes ShowDialog return false and leaves the text alone.
    SetNextFileName(QString());
    EXPECT_FALSE(edit.ShowDialog());
    EXPECT_EQ(requests.back().sFileName, QStringLiteral("/no/such/folder/f.txt"));
    EXPECT_EQ(edit.FileName(), QStringLiteral("/no/such/folder/f.txt"));
}

TEST_F(PathEditTest, DroppedFilesFillTheEdits)
{
    const QStringList three = {Path(QStringLiteral("alpha.txt")), Path(QStringLiteral("beta.txt")),
                               Path(QStringLiteral("sub/inner.txt"))};
    TDropTarget file;
    int drops = 0;
    file.OnDropFiles = [&](QObject*) { ++drops; };
    file.DropFiles(three);
    // Without multiple selection the first name is taken and the dialog's list stays empty; with
    // it the edit still shows the first name and Files holds all three.
    EXPECT_EQ(file.FileName(), three[0]);
    EXPECT_TRUE(file.Dialog().Files.isEmpty());
    file.SetDialogOptions({TOpenOption::ofAllowMultiSelect});
    file.DropFiles(three);
    EXPECT_EQ(file.FileName(), three[0]);
    EXPECT_EQ(file.Dialog().Files, three);
    EXPECT_EQ(drops, 2);

    // A real drop event, with a name far longer than the platform's old buffer.
    const QString longName = root + QLatin1Char('/') + QString(600, QLatin1Char('n'));
    // Both events below keep a pointer to this object, so it must outlive them. The dropped name
    // needs no file behind it: 600 characters are more than common file systems allow in one name.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(longName)});
    file.SetDialogOptions({});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    file.dragEnterEvent(&enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    file.dropEvent(&drop);
    EXPECT_EQ(file.FileName(), longName);

    TDirectoryEdit folder;
    folder.DropFiles({Path(QStringLiteral("sub/inner.txt"))});
    // A dropped file stands for its folder: sub/inner.txt gives sub.
    EXPECT_EQ(folder.Directory(), Path(QStringLiteral("sub")));
    folder.SetMultipleDirs(true);
    // The text already holds sub, so sub2 is appended after a semicolon, and the second name of
    // the drop is ignored.
    folder.DropFiles({Path(QStringLiteral("sub2")), Path(QStringLiteral("sub"))});
    EXPECT_EQ(folder.Directory(), Path(QStringLiteral("sub")) + QLatin1Char(';') + Path(QStringLiteral("sub2")))
        << "a folder edit takes only the first dropped name";
}

TEST_F(PathEditTest, TheFolderChooserStartsAtAnExistingFolder)
{
    TDirectoryEdit edit;
    // Neither this folder nor its parents /no/such and /no exist, so the dialog starts at the root
    // of the file system.
    edit.SetDirectory(QStringLiteral("/no/such/folder"));
    SetNextFileName(Path(QStringLiteral("sub")));
    EXPECT_TRUE(edit.ShowDialog());
    EXPECT_TRUE(requests.back().fFolder);
    EXPECT_EQ(requests.back().sInitialDir, QStringLiteral("/"));
    EXPECT_EQ(edit.Directory(), Path(QStringLiteral("sub")));
    EXPECT_EQ(edit.InitialDir(), Path(QStringLiteral("sub")));

    // An empty text starts at InitialDir; choosing it again is no change.
    edit.SetDirectory(QString());
    SetNextFileName(Path(QStringLiteral("sub")));
    EXPECT_FALSE(edit.ShowDialog());
    EXPECT_EQ(requests.back().sInitialDir, Path(QStringLiteral("sub")));

    // With several folders the choice replaces the selected text or is appended.
    edit.SetMultipleDirs(true);
    // SetDirectory leaves no text selected, so the choice is added after a semicolon instead of
    // replacing root.
    edit.SetDirectory(root);
    SetNextFileName(Path(QStringLiteral("sub2")));
    EXPECT_TRUE(edit.ShowDialog());
    EXPECT_EQ(edit.Directory(), root + QLatin1Char(';') + Path(QStringLiteral("sub2")));
}

} // namespace
