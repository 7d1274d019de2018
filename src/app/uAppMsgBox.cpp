/*
 * Sends message boxes to one replaceable handler, so that the core can ask questions without
 * knowing the GUI. With no handler the text is printed and EscapeAnswer supplies the reply, which
 * for a question is never a consent.
 */
#include "app/uAppMsgBox.h"

#include "foundation/uException.h"

#include <cstdio>

namespace {

// Created at first use, so it does not depend on the order in which static objects are set up.
TMsgBoxHandler& Handler()
{
    static TMsgBoxHandler s_handler;
    return s_handler;
}

} // namespace

TMsgBoxHandler SetAppMsgBoxHandler(TMsgBoxHandler AHandler)
{
    // Handing back the old handler lets a caller put it in place again later.
    TMsgBoxHandler old = std::move(Handler());
    Handler() = std::move(AHandler);
    return old;
}

TMsgBoxResult AppMsgBox(const QString& AText, TMsgBoxIcon AIcon, TMsgBoxButtons AButtons)
{
    if (Handler())
        return Handler()(AText, AIcon, AButtons);
    std::fprintf(stderr, "%s\n", AText.toLocal8Bit().constData());
    return EscapeAnswer(AButtons);
}

TMsgBoxResult EscapeAnswer(TMsgBoxButtons AButtons)
{
    switch (AButtons) {
    case TMsgBoxButtons::Ok:
        return TMsgBoxResult::Ok;
    case TMsgBoxButtons::OkCancel:
    case TMsgBoxButtons::OkCancelDefaultCancel:
    case TMsgBoxButtons::YesNoCancel:
    case TMsgBoxButtons::YesNoNoToAllCancel:
    case TMsgBoxButtons::YesNoCancelNoToAllYesToAll:
        return TMsgBoxResult::Cancel;
    case TMsgBoxButtons::YesNo:
    case TMsgBoxButtons::YesNoDefaultNo:
        return TMsgBoxResult::No;
    }
    // Reached only by a value outside the enumeration, which is answered as a refusal.
    return TMsgBoxResult::Cancel;
}

void ShowAppException(const std::exception_ptr& AError)
{
    AppMsgBox(ExceptionMessage(AError), TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
}
