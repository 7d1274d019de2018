#pragma once

// The pictures of controller event rows (16 x 16), by the image index of CtrEventTypeToImage: 0 to 2
// a key at the entry (opened, not found, not allowed), 3 to 5 the same at the exit, 6 a door broken
// into, 7 a door left open, 8 opened by the operator, 9 the opening button, 10 a locked door, 11 and
// 12 electro-control power on and off. Main thread only.

#include <memory>

class TImageList;

std::unique_ptr<TImageList> MakeEventImgs();
