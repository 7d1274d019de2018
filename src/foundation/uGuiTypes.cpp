/*
 * Provides helpers for interface settings: copying, comparing and searching lists, splitting
 * resource texts, converting flag sets to and from stored integers, and choosing event images. The
 * searches are linear and exact and return the first match or -1. The flag conversions come in
 * pairs that must stay mirror images, or saved settings would be read back differently.
 */
#include "foundation/uGuiTypes.h"

#include <QCoreApplication>
#include <limits>

int FindToolbarItem(const TMyTools& AItems, TMyToolType AType)
{
    for (size_t i = 0; i < AItems.size(); ++i)
        if (AItems[i].m_nType == AType)
            return static_cast<int>(i);
    return -1;
}

void TAppTheme::Assign(const TAppTheme& ASource)
{
    // Without this test, assigning a theme to itself would clear its fonts before they are copied.
    if (&ASource == this)
        return;
    m_sName = ASource.m_sName;
    m_aBCTags = ASource.m_aBCTags;
    m_oFonts.clear();
    for (const auto& [id, font] : ASource.m_oFonts)
        m_oFonts[id] = font;
}

// Makes a new theme object for each source theme, so later changes to one list do not reach the
// other. The lists must be different objects, because the target is emptied first.
void CopyThemes(const TAppThemes& ASource, TAppThemes& ATarget)
{
    ATarget.clear();
    ATarget.reserve(ASource.size());
    for (const auto& src : ASource) {
        auto theme = std::make_unique<TAppTheme>();
        theme->Assign(*src);
        ATarget.push_back(std::move(theme));
    }
}

int FindThemeByName(const TAppThemes& AList, const QString& AName)
{
    for (size_t i = 0; i < AList.size(); ++i)
        if (AList[i]->m_sName == AName)
            return static_cast<int>(i);
    return -1;
}

bool SameThemeFonts(const TAppThemeFonts& A, const TAppThemeFonts& B)
{
    // Equal sizes allow a one-way check: if every id of A is in B with an equal font, B has no
    // extra ids.
    if (A.size() != B.size())
        return false;
    for (const auto& [id, font] : A) {
        auto it = B.find(id);
        if (it == B.end() || !(it->second == font))
            return false;
    }
    return true;
}

QString LoadResString(const char* AResText)
{
    if (AResText == nullptr)
        return QString();
    // Qt returns the source text itself when no translation is found.
    return QCoreApplication::translate("ResStrings", AResText);
}

// A resource text is a caption, a carriage return and a hint: "Open\rOpen the door" gives "Open".
// Without a carriage return the whole text is the caption.
QString ResCaptionPart(const QString& AResText)
{
    const qsizetype p = AResText.indexOf(QLatin1Char('\r'));
    return p < 0 ? AResText : AResText.left(p);
}

// Only the first carriage return separates; later ones stay in the hint. Without one the hint is
// empty.
QString ResHintPart(const QString& AResText)
{
    const qsizetype p = AResText.indexOf(QLatin1Char('\r'));
    return p < 0 ? QString() : AResText.mid(p + 1);
}

void SplitResString(const QString& AResText, QString& VCaption, QString& VHint)
{
    // The caption is written before the hint is read, so VCaption must not be the string passed as
    // AResText.
    VCaption = ResCaptionPart(AResText);
    VHint = ResHintPart(AResText);
}

// Compares the columns alone, position by position, so the same columns in another order count as
// different.
bool SameTableSettings(const TMyTableSettings& A, const TMyTableSettings& B)
{
    if (A.m_aColumns.size() != B.m_aColumns.size())
        return false;
    for (size_t i = 0; i < A.m_aColumns.size(); ++i) {
        const TLvColState& a = A.m_aColumns[i];
        const TLvColState& b = B.m_aColumns[i];
        if (a.m_nAlign != b.m_nAlign || a.m_nWidth != b.m_nWidth || a.m_nMinWidth != b.m_nMinWidth ||
            a.m_nMaxWidth != b.m_nMaxWidth || a.m_nIndex != b.m_nIndex || !(a.m_nFlags == b.m_nFlags))
            return false;
    }
    return true;
}

uint32_t VisibleColumnsMask(const TMyTableSettings& ASettings)
{
    uint32_t mask = 0;
    for (size_t i = 0; i < ASettings.m_aColumns.size(); ++i) {
        const TLvColState& c = ASettings.m_aColumns[i];
        // Bits follow the position in the array, not m_nIndex. The remainder keeps the shift
        // within 32 bits, so columns 0 and 32 share bit 0.
        if (c.GetVisible() && c.GetAvailable())
            mask |= 1u << (i % 32);
    }
    return mask;
}

int FindExtTool(const TExternalTools& ATools, const QString& AName)
{
    for (size_t i = 0; i < ATools.size(); ++i)
        if (ATools[i].m_sName == AName)
            return static_cast<int>(i);
    return -1;
}

bool SameExtTools(const TExternalTools& A, const TExternalTools& B)
{
    return A == B;
}

// Tries the bare name first, then numbers from 1: with "Tool" and "Tool1" taken, the result is
// "Tool2".
QString GenerateExtToolName(const TExternalTools& ATools, const QString& ABase)
{
    const QString base = ABase.isEmpty() ? QCoreApplication::translate("ResStrings", "New Tool") : ABase;
    if (FindExtTool(ATools, base) < 0)
        return base;
    for (int32_t n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (FindExtTool(ATools, name) < 0)
            return name;
        // Tested before the increment, which would overflow at the highest value.
        if (n == std::numeric_limits<int32_t>::max())
            return QString();
    }
}

// Only the main window has a slot; other windows get -1.
int GetWinStateIdx(TSavePosWin AWin)
{
    return AWin == TSavePosWin::spwMain ? 0 : -1;
}

// Keeps the two lowest flags; IntToWinState ignores higher bits likewise.
uint32_t WinStateToInt(TWinStateFlags AState)
{
    return static_cast<uint32_t>(AState.ToBits() & 3);
}

TWinStateFlags IntToWinState(uint32_t AValue)
{
    return TWinStateFlags::FromBits(AValue & 3);
}

namespace {
// Stored bit n holds the flag at index n.
constexpr TConfirmFlag kConfirmFileOrder[] = {
    TConfirmFlag::cfAppExit,         TConfirmFlag::cfSaveClosing,     TConfirmFlag::cfDeleteItem,
    TConfirmFlag::cfRebootCvt,       TConfirmFlag::cfShortenKeyNum,   TConfirmFlag::cfNotShortenKeyNum,
    TConfirmFlag::cfAutoUpdateCvtFw, TConfirmFlag::cfAutoUpdateCtrFw, TConfirmFlag::cfReplaceItem,
};
} // namespace

// Goes through the table, so stored bits do not depend on the enumeration's order, while
// reordering the table would change the meaning of saved values. cfAppExit with cfDeleteItem gives
// 1 + 4 = 5.
uint32_t ConfirmFlagsToInt(TConfirmFlags AFlags)
{
    uint32_t n = 0;
    for (uint32_t bit = 0; bit < std::size(kConfirmFileOrder); ++bit)
        if (AFlags.Contains(kConfirmFileOrder[bit]))
            n |= 1u << bit;
    return n;
}

TConfirmFlags IntToConfirmFlags(uint32_t AValue)
{
    TConfirmFlags flags;
    // The table has nine entries, so bits 9 and above are ignored.
    for (uint32_t bit = 0; bit < std::size(kConfirmFileOrder); ++bit)
        if (AValue & (1u << bit))
            flags.Include(kConfirmFileOrder[bit]);
    return flags;
}

TMyTableId TzListToTableId(TTzListId AListId)
{
    // Relies on the table ids from mtiTZsIn onward following the same order as TTzListId.
    return static_cast<TMyTableId>(Ord(TMyTableId::mtiTZsIn) + Ord(AListId));
}

// Returns an image index, or 255 when the event has no image. AState matters only for
// ceElectroState.
uint8_t CtrEventTypeToImage(TCtrEventType AType, TPassageDirection ADirect, int AState)
{
    using enum TCtrEventType;
    auto byDirect = [ADirect](uint8_t in, uint8_t out) -> uint8_t {
        // A direction that is neither in nor out has no image.
        return ADirect == TPassageDirection::pdIn ? in : ADirect == TPassageDirection::pdOut ? out : 255;
    };
    switch (AType) {
    case ceButtonOpen:
        return 9;
    case ceKeyNotFound:
        return byDirect(1, 4);
    case ceKeyOpen:
        return byDirect(0, 3);
    case ceKeyAccess:
        return byDirect(2, 5);
    case ceRemoteOpen:
        return 8;
    case ceKeyDoorBlock:
    case ceButtonDoorBlock:
        return 10;
    case ceNoOpen:
        return 6;
    case ceNoClose:
        return 7;
    case ceElectroState:
        // Must come before the parity test: -1 % 2 is -1, which is not zero and would give image
        // 11. Other states use the lowest bit, so 3 gives 11 and 2 gives 12.
        if (AState == -1)
            return 255;
        return (AState % 2) != 0 ? 11 : 12;
    default:
        return 255;
    }
}
