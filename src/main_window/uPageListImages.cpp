/*
 * Fills the two page picture lists at 16 or 32 pixels, loading a list again only when it is empty
 * or its width no longer matches the flag.
 */
#include "main_window/uPageListImages.h"

void TPageListImages::Update(bool ACtrBig, bool AFacBig)
{
    Load(m_oCtr, "rCtrTab", kCtrPages, ACtrBig);
    Load(m_oFac, "rFacTab", kFacPages, AFacBig);
}

void TPageListImages::Load(TImageList& AList, const char* APrefix, int ACount, bool ABig)
{
    const int nSize = ABig ? 32 : 16;
    if (AList.Count() > 0 && AList.Width() == nSize)
        return;
    AList = TImageList(QSize(nSize, nSize));
    for (int i = 0; i < ACount; ++i) {
        const QIcon icon = FLoadIcon ? FLoadIcon(QString::fromLatin1(APrefix) + QString::number(i), nSize) : QIcon();
        QPixmap picture = icon.isNull() ? QPixmap() : icon.pixmap(nSize, nSize);
        // A picture that cannot be loaded still takes its slot as a transparent one, so index i
        // stays the picture of page i.
        if (picture.isNull()) {
            picture = QPixmap(nSize, nSize);
            picture.fill(Qt::transparent);
        }
        AList.Add(picture);
    }
}
