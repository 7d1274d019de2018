#pragma once

// The depth rule of tree paths ("A\\B\\C"): the database gives back as many levels as its loaders read
// (TDbFacRows::TreeDepthLimit), so every import that creates nodes from a path refuses a deeper one
// before anything changes.

#include "foundation/uException.h"
#include "model/uDbFacRows.h"

#include <QString>

// The levels of a tree path ("A\\B\\C": 3; empty parts are not levels), counted up to one past ALimit.
inline int TreePathDepth(const QString& APath, int ALimit)
{
    int n = 0;
    bool fInPart = false;
    for (const QChar ch : APath) {
        if (ch == u'\\') {
            fInPart = false;
        } else if (!fInPart) {
            fInPart = true;
            if (++n > ALimit)
                break;
        }
    }
    return n;
}

[[noreturn]] inline void ThrowTooDeep(const QString& APath)
{
    const QString sShown = APath.size() > 80 ? APath.left(80) + QStringLiteral("...") : APath;
    throw Exception(
        QStringLiteral("The path \"%1\" has more than %2 levels.").arg(sShown).arg(TDbFacRows::TreeDepthLimit));
}

// Raises ThrowTooDeep's error when APath is deeper than the loaders read.
inline void CheckTreePathDepth(const QString& APath)
{
    if (TreePathDepth(APath, TDbFacRows::TreeDepthLimit) > TDbFacRows::TreeDepthLimit)
        ThrowTooDeep(APath);
}
