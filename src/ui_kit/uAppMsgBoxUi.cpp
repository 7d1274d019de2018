// The application core's message boxes.

#include "ui_kit/uAppMsgBoxUi.h"

#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uNextAnswer.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::Icon AppMsgBoxIcon(TMsgBoxIcon AIcon)
{
    switch (AIcon) {
    case TMsgBoxIcon::Information:
        return QMessageBox::Information;
    case TMsgBoxIcon::Warning:
        return QMessageBox::Warning;
    case TMsgBoxIcon::Error:
        return QMessageBox::Critical;
    case TMsgBoxIcon::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons AppMsgBoxButtons(TMsgBoxButtons AButtons)
{
    switch (AButtons) {
    case TMsgBoxButtons::Ok:
        return QMessageBox::Ok;
    case TMsgBoxButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case TMsgBoxButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case TMsgBoxButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case TMsgBoxButtons::YesNoNoToAllCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

} // namespace

TMsgBoxResult ShowAppMsgBox(const QString& AText, TMsgBoxIcon AIcon, TMsgBoxButtons AButtons)
{
    if (std::optional<TMsgBoxResult> queued = TakeNextAnswer(AText, AButtons))
        return *queued;
    QMessageBox box(AppMsgBoxIcon(AIcon), ProgramDisplayName(), AText, AppMsgBoxButtons(AButtons),
                    QApplication::activeWindow());
    if (AButtons == TMsgBoxButtons::YesNo)
        box.setEscapeButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return TMsgBoxResult::Ok;
    case QMessageBox::Yes:
        return TMsgBoxResult::Yes;
    case QMessageBox::No:
        return TMsgBoxResult::No;
    case QMessageBox::NoToAll:
        return TMsgBoxResult::NoToAll;
    default:
        return EscapeAnswer(AButtons) == TMsgBoxResult::No ? TMsgBoxResult::No : TMsgBoxResult::Cancel;
    }
}

void InstallAppMsgBoxUi()
{
    SetAppMsgBoxHandler(&ShowAppMsgBox);
}
