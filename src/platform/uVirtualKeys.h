#pragma once

// The one table of keys that stored shortcuts can name: a virtual-key code (the low byte of a
// stored shortcut, the numbering the settings files use) with its X keysym and its Qt key.

#include <cstdint>

// Qt's key (Qt::Key) of a virtual-key code; 0 when there is none.
int VirtualKeyToQtKey(uint8_t AVirtualKey);
// The virtual-key code of a Qt key; 0 when there is none.
uint8_t QtKeyToVirtualKey(int AQtKey);
// The X keysym of a virtual-key code (letters as their lower-case keysyms); 0 when there is none.
uint32_t VirtualKeyToKeySym(uint8_t AVirtualKey);
