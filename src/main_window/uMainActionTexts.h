#pragma once

// The captions and hints of the main window's mapped actions, in English (translated when applied).

#include "foundation/uGuiTypes.h"

struct TMainActionText
{
    const char* m_sCaption = nullptr; // with its accelerator prefix ("&")
    const char* m_sHint = nullptr;
};

// The texts of a kind's action; both null for the unused ordinal.
TMainActionText MainActionText(TMyActionKind AKind);
// The translation context of the texts.
inline constexpr const char* kMainActionTextContext = "TMainActions";
