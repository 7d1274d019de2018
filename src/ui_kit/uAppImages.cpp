#include "ui_kit/uAppImages.h"

#include <QIcon>
#include <QPixmap>

// The pictures live in a static library: its resource table must be registered by hand (outside any
// namespace, as Qt's macro declares a function of the global one).
static void EnsureAppImagesRegistered()
{
    static const bool fRegistered = [] {
        Q_INIT_RESOURCE(uAppImages);
        return true;
    }();
    (void)fRegistered;
}

QIcon AppMainIcon()
{
    EnsureAppImagesRegistered();
    return QIcon(QStringLiteral(":/images/MainIcon.png"));
}

QPixmap AppMainIconPixmap(int AExtent)
{
    EnsureAppImagesRegistered();
    const QPixmap pixmap(QStringLiteral(":/images/MainIcon.png"));
    return pixmap.scaled(AExtent, AExtent, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString AppProcessGifPath()
{
    EnsureAppImagesRegistered();
    return QStringLiteral(":/images/Process32.gif");
}
