#pragma once

// The small button pictures of the main window (16 x 16), by index: 0 and 1 a panel shown and
// collapsed, 3 back, 4 next, 7 clear, 8 search; the places 2, 5 and 6 hold no picture. Main thread
// only.

#include <memory>

class TImageList;

std::unique_ptr<TImageList> MakeButtonImgs();

// The indexes windows use.
constexpr int kButtonImgBack = 3;
constexpr int kButtonImgNext = 4;
