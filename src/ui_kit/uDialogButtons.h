#pragma once

// The button row of a dialog that applies its changes: OK (the default button), Cancel and Apply at
// the right. Main thread only.

#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;

struct TApplyButtons
{
    QHBoxLayout* m_pRow = nullptr; // to be added to the dialog's layout; more buttons may go at its left
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pApply = nullptr;
};

// Makes the buttons (named btnOk, btnCancel, btnApply): Apply runs AApply, OK closes the dialog with
// OK when AApply succeeds, Cancel rejects.
TApplyButtons MakeApplyButtons(QDialog* AForm, const std::function<bool()>& AApply);
