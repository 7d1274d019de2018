#pragma once

// The pictures of the page lists of the controller tabs (one per page number, 0 to 8) and of the
// facility tabs (0 to 5), in 16 or 32 pixels as the settings ask. Main thread only.

#include "ui_kit/uImageList.h"

#include <QIcon>

#include <functional>

class TPageListImages
{
public:
    static constexpr int kCtrPages = 9;
    static constexpr int kFacPages = 6;

    // ALoadIcon: a picture by resource name ("rCtrTab0", "rFacTab5", ...) and size.
    explicit TPageListImages(std::function<QIcon(const QString&, int)> ALoadIcon) : FLoadIcon(std::move(ALoadIcon)) {}

    const TImageList& Ctr() const { return m_oCtr; }
    const TImageList& Fac() const { return m_oFac; }
    // Reloads a list that is empty or whose size is not the one its big-icons flag asks for.
    void Update(bool ACtrBig, bool AFacBig);

private:
    void Load(TImageList& AList, const char* APrefix, int ACount, bool ABig);

    std::function<QIcon(const QString&, int)> FLoadIcon;
    TImageList m_oCtr{QSize(0, 0)};
    TImageList m_oFac{QSize(0, 0)};
};
