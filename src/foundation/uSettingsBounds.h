#pragma once

#include <cstdint>

// Bounds that keep the window usable, held alike by the settings file and the settings dialog (pixels):
// the widths of document tabs (a minimum above the maximum counts as the maximum) and the size of a
// desktop notification.
constexpr int32_t kTabWidthLimit = 1000;
constexpr int32_t kTabMaxWidthLeast = 21; // a pinned tab's width
constexpr int32_t kPopupSizeLeast = 80;
constexpr int32_t kPopupSizeLimit = 4096;
