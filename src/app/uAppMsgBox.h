#pragma once

// Message boxes asked for by the application core. The GUI installs the handler that shows them (and
// answers through its settable next answer in tests); without one, the text goes to the standard
// error output and the answer is OK for a notice and Cancel (or No) for a question.

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>

enum class TMsgBoxIcon : uint8_t
{
    Information,
    Warning,
    Error,
    Confirmation
};

enum class TMsgBoxButtons : uint8_t
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    YesNoNoToAllCancel,         // the save question when several documents close
    YesNoCancelNoToAllYesToAll, // the rewrite question of the key export into the Korvo database; No by default
    // A question whose yes or OK destroys data (restoring over the database, resetting every setting):
    // the safe answer is the default, so that Enter keeps what there is.
    YesNoDefaultNo,
    OkCancelDefaultCancel
};

enum class TMsgBoxResult : uint8_t
{
    Ok,
    Cancel,
    Yes,
    No,
    NoToAll, // only where a question offers it (the save question of several documents)
    YesToAll // likewise
};

using TMsgBoxHandler = std::function<TMsgBoxResult(const QString& AText, TMsgBoxIcon AIcon, TMsgBoxButtons AButtons)>;

// Installs the handler; returns the one installed before.
TMsgBoxHandler SetAppMsgBoxHandler(TMsgBoxHandler AHandler);
TMsgBoxResult AppMsgBox(const QString& AText, TMsgBoxIcon AIcon, TMsgBoxButtons AButtons);
// The answer of a box closed without a button: OK for a notice, No for Yes/No, else Cancel.
TMsgBoxResult EscapeAnswer(TMsgBoxButtons AButtons);

// The application's exception handler: shows the error's message in an error box (an Exception's
// own text, else what() or "Unknown exception"). For errors caught where the event loop would
// otherwise receive them.
void ShowAppException(const std::exception_ptr& AError);
