// Saves a PNG of the whole screen of the display the process runs on: screen_grab FILE.
// The desktop tests use it to keep a picture of what the program showed under Xvfb.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    const QPixmap pixmap = QGuiApplication::primaryScreen()->grabWindow(0);
    return !pixmap.isNull() && pixmap.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
