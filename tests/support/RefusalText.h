#pragma once

// The message of the refusal (an Exception) that AFn raises; empty when it raises none.

#include "foundation/uException.h"

#include <QString>

template <class F> QString RefusalText(F&& AFn)
{
    try {
        AFn();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}
