#pragma once

// The program's own pictures (src/resources, drawn by make_images.py there).

#include <QString>

class QIcon;
class QPixmap;

// "MainIcon": the program's icon; AExtent > 0 gives it scaled to that square size.
QIcon AppMainIcon();
QPixmap AppMainIconPixmap(int AExtent);
// "Process32": the animated busy picture (32 x 32 GIF), a resource path for QMovie.
QString AppProcessGifPath();
