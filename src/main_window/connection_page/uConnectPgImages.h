#pragma once

// The pictures of the connection page's tables, drawn by the program (16 × 16), in the order of
// ConnImg: device types, port types, statuses, the description mark, the five mode images and the
// two group images.

class QPixmap;
class TImageList;

void FillConnPgImages(TImageList& VImages);

// The picture of the connection tab in the main window's tab bar.
QPixmap ConnectTabImage();
