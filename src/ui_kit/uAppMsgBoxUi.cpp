// The application core's message boxes.

#include "ui_kit/uAppMsgBoxUi.h"

#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uNextAnswer.h"

#include <QApplication>
#include <QMessageBox>

#include <array>

namespace {

// By TMsgBoxIcon.
QMessageBox::Icon AppMsgBoxIcon(TMsgBoxIcon AIcon)
{
    // The order has to follow the values of TMsgBoxIcon, which serve as indexes; a value past the
    // end gets a box without an icon.
    static constexpr std::array c_aIcons{QMessageBox::Information, QMessageBox::Warning, QMessageBox::Critical,
                                         QMessageBox::Question};
    return size_t(AIcon) < c_aIcons.size() ? c_aIcons[size_t(AIcon)] : QMessageBox::NoIcon;
}

// By TMsgBoxButtons.
QMessageBox::StandardButtons AppMsgBoxButtons(TMsgBoxButtons AButtons)
{
    using B = QMessageBox;
    // The order has to follow the values of TMsgBoxButtons, so a new value needs its set at the
    // matching place; without one the box has only Ok. Two sets occur twice, as boxes with the
    // same buttons can still differ in their default button.
    static const std::array<QMessageBox::StandardButtons, 8> c_aButtons{B::Ok,
                                                                        B::Ok | B::Cancel,
                                                                        B::Yes | B::No,
                                                                        B::Yes | B::No | B::Cancel,
                                                                        B::Yes | B::No | B::NoToAll | B::Cancel,
                                                                        B::Yes | B::No | B::Cancel | B::NoToAll |
                                                                            B::YesToAll,
                                                                        B::Yes | B::No,
                                                                        B::Ok | B::Cancel};
    return size_t(AButtons) < c_aButtons.size() ? c_aButtons[size_t(AButtons)] : QMessageBox::Ok;
}

// The button Enter presses: the safe answer of a question that destroys data, else the box's own choice.
QMessageBox::StandardButton AppMsgBoxDefault(TMsgBoxButtons AButtons)
{
    switch (AButtons) {
    case TMsgBoxButtons::YesNoDefaultNo:
    case TMsgBoxButtons::YesNoCancelNoToAllYesToAll: // whether to write over a key the database holds
        return QMessageBox::No;
    case TMsgBoxButtons::OkCancelDefaultCancel:
        return QMessageBox::Cancel;
    default:
        // Tells ShowAppMsgBox to set no default, which leaves the choice to QMessageBox.
        return QMessageBox::NoButton;
    }
}

} // namespace

TMsgBoxResult ShowAppMsgBox(const QString& AText, TMsgBoxIcon AIcon, TMsgBoxButtons AButtons)
{
    // Looked up before anything is built, so with a queued answer no window appears and nothing
    // waits for the user.
    if (std::optional<TMsgBoxResult> queued = TakeNextAnswer(AText, AButtons))
        return *queued;
    QMessageBox box(AppMsgBoxIcon(AIcon), ProgramDisplayName(), AText, AppMsgBoxButtons(AButtons),
                    QApplication::activeWindow());
    // These two sets have no Cancel, so Escape and closing the window are tied to No.
    if (AButtons == TMsgBoxButtons::YesNo || AButtons == TMsgBoxButtons::YesNoDefaultNo)
        box.setEscapeButton(QMessageBox::No);
    if (const QMessageBox::StandardButton nDefault = AppMsgBoxDefault(AButtons); nDefault != QMessageBox::NoButton)
        box.setDefaultButton(nDefault);
    // exec runs its own event loop until the box closes, so timers and other events of the program
    // are handled meanwhile. It returns the standard button, not a position in the box.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return TMsgBoxResult::Ok;
    case QMessageBox::Yes:
        return TMsgBoxResult::Yes;
    case QMessageBox::No:
        return TMsgBoxResult::No;
    case QMessageBox::NoToAll:
        return TMsgBoxResult::NoToAll;
    case QMessageBox::YesToAll:
        return TMsgBoxResult::YesToAll;
    default:
        // Cancel has no case of its own and lands here, as does any other result. No is returned
        // only when EscapeAnswer names it for this set of buttons; any other escape answer becomes
        // Cancel.
        return EscapeAnswer(AButtons) == TMsgBoxResult::No ? TMsgBoxResult::No : TMsgBoxResult::Cancel;
    }
}

void InstallAppMsgBoxUi()
{
    // A plain function is handed over, so no object has to outlive the handler.
    SetAppMsgBoxHandler(&ShowAppMsgBox);
}
