/*
 * Translates virtual-key codes to Qt keys and X keysyms, and Qt keys back to codes. Letters,
 * digits, number pad digits and function keys form unbroken runs and are computed by offset; the
 * other keys are searched in one table that all three functions share. The way through Qt is not
 * fully reversible, because several codes can map to one Qt key.
 */
#include "platform/uVirtualKeys.h"

#include <Qt>

namespace {

// One key in its three numberings; an entry added to the table serves all three directions.
struct TVirtualKeyInfo
{
    uint8_t m_nVk;
    uint32_t m_nKeySym;
    int m_nQt;
};

// Keys outside the runs of letters, digits, the number pad's digits and the function keys. Where
// two codes share a Qt key (the number pad's operators and the main keyboard's), the first wins
// when a Qt key is turned back into a code.
constexpr TVirtualKeyInfo c_aVirtualKeys[] = {
    {0x08, 0xff08, Qt::Key_Backspace},   {0x09, 0xff09, Qt::Key_Tab},         {0x0D, 0xff0d, Qt::Key_Return},
    {0x13, 0xff13, Qt::Key_Pause},       {0x1B, 0xff1b, Qt::Key_Escape},      {0x20, 0x0020, Qt::Key_Space},
    {0x21, 0xff55, Qt::Key_PageUp},      {0x22, 0xff56, Qt::Key_PageDown},    {0x23, 0xff57, Qt::Key_End},
    {0x24, 0xff50, Qt::Key_Home},        {0x25, 0xff51, Qt::Key_Left},        {0x26, 0xff52, Qt::Key_Up},
    {0x27, 0xff53, Qt::Key_Right},       {0x28, 0xff54, Qt::Key_Down},        {0x2C, 0xff61, Qt::Key_Print},
    {0x2D, 0xff63, Qt::Key_Insert},      {0x2E, 0xffff, Qt::Key_Delete},      {0x6A, 0xffaa, Qt::Key_Asterisk},
    {0x6B, 0xffab, Qt::Key_Plus},        {0x6D, 0xffad, Qt::Key_Minus},       {0x6E, 0xffae, Qt::Key_Period},
    {0x6F, 0xffaf, Qt::Key_Slash},       {0xBA, 0x003b, Qt::Key_Semicolon},   {0xBB, 0x003d, Qt::Key_Equal},
    {0xBC, 0x002c, Qt::Key_Comma},       {0xBD, 0x002d, Qt::Key_Minus},       {0xBE, 0x002e, Qt::Key_Period},
    {0xBF, 0x002f, Qt::Key_Slash},       {0xC0, 0x0060, Qt::Key_QuoteLeft},   {0xDB, 0x005b, Qt::Key_BracketLeft},
    {0xDC, 0x005c, Qt::Key_Backslash},   {0xDD, 0x005d, Qt::Key_BracketRight}, {0xDE, 0x0027, Qt::Key_Apostrophe},
};

bool IsLetterOrDigit(uint8_t AVk)
{
    return (AVk >= '0' && AVk <= '9') || (AVk >= 'A' && AVk <= 'Z');
}

} // namespace

int VirtualKeyToQtKey(uint8_t AVirtualKey)
{
    if (IsLetterOrDigit(AVirtualKey))
        return AVirtualKey; // Qt's keys of digits and letters are their upper-case characters
    // Number pad digits become plain digits: 0x65 gives Key_5, which turns back into 0x35 and not
    // 0x65.
    if (AVirtualKey >= 0x60 && AVirtualKey <= 0x69)
        return Qt::Key_0 + (AVirtualKey - 0x60);
    // 24 codes for F1 to F24: 0x7B is 11 past the start and gives F12.
    if (AVirtualKey >= 0x70 && AVirtualKey <= 0x87)
        return Qt::Key_F1 + (AVirtualKey - 0x70);
    for (const TVirtualKeyInfo& k : c_aVirtualKeys)
        if (k.m_nVk == AVirtualKey)
            return k.m_nQt;
    return 0;
}

// Works on a bare key; a value that still has modifier bits set matches nothing and gives 0.
uint8_t QtKeyToVirtualKey(int AQtKey)
{
    if ((AQtKey >= Qt::Key_0 && AQtKey <= Qt::Key_9) || (AQtKey >= Qt::Key_A && AQtKey <= Qt::Key_Z))
        return uint8_t(AQtKey);
    if (AQtKey >= Qt::Key_F1 && AQtKey <= Qt::Key_F24)
        return uint8_t(0x70 + (AQtKey - Qt::Key_F1));
    // Qt has separate keys for the main Return and the number pad's Enter, but both share this
    // code. The table lists just Key_Return.
    if (AQtKey == Qt::Key_Enter)
        return 0x0D;
    // The order of the table decides here: Key_Minus gives 0x6D, as that entry stands before 0xBD.
    for (const TVirtualKeyInfo& k : c_aVirtualKeys)
        if (k.m_nQt == AQtKey)
            return k.m_nVk;
    return 0;
}

// Unlike the Qt key, the keysym keeps the number pad apart: 0x6D gives 0xffad and 0xBD gives
// 0x002d.
uint32_t VirtualKeyToKeySym(uint8_t AVirtualKey)
{
    // 'A' (0x41) becomes 0x61.
    if (AVirtualKey >= 'A' && AVirtualKey <= 'Z')
        return uint32_t(AVirtualKey - 'A' + 'a');
    if (AVirtualKey >= '0' && AVirtualKey <= '9')
        return AVirtualKey;
    if (AVirtualKey >= 0x60 && AVirtualKey <= 0x69)
        return 0xffb0u + (AVirtualKey - 0x60u); // KP_0 ..
    // 0x7B gives 0xffbe + 11 = 0xffc9, the keysym of F12.
    if (AVirtualKey >= 0x70 && AVirtualKey <= 0x87)
        return 0xffbeu + (AVirtualKey - 0x70u); // F1 .. F24
    for (const TVirtualKeyInfo& k : c_aVirtualKeys)
        if (k.m_nVk == AVirtualKey)
            return k.m_nKeySym;
    return 0;
}
