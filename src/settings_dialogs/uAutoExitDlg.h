#pragma once

// "Brelvane - Auto exit notify": announces the program's automatic exit with a countdown that the
// operator can cut short ("Close") or cancel ("Cancel", Escape). The main window shows it on its
// automatic-exit message and closes the program when it ends with OK.

#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QPushButton;
class QTimer;

// The countdown: seconds elapsed of a given length, one tick per second.
class TAutoExitCountdown
{
public:
    explicit TAutoExitCountdown(uint32_t ASeconds) : m_nAutoExitSec(ASeconds) {}
    void Start() { m_nSecN = 0; }
    // One second has passed: true once the countdown has run out (at the latest after the first
    // tick, also for a length of 0).
    bool Tick();
    // "The application will close by" and, on a second line, the seconds left.
    QString Message() const;
    uint32_t SecondsLeft() const { return m_nSecN < m_nAutoExitSec ? m_nAutoExitSec - m_nSecN : 0; }

private:
    uint32_t m_nAutoExitSec;
    uint32_t m_nSecN = 0;
};

class TfmAutoExitDlg : public QDialog
{
    Q_OBJECT
public:
    // ASeconds: the countdown's length (the setting m_nAutoExitSec).
    TfmAutoExitDlg(uint32_t ASeconds, QWidget* AOwner);

    QLabel* labMessage = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;
    QTimer* Timer1 = nullptr;

    void done(int AResult) override;

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void Timer1Timer();

    TAutoExitCountdown m_oCountdown;
};

// Shows the dialog modally over AOwner with the live settings' countdown; true when it ended with
// OK (the program is to close).
bool ExecAutoExitDlg(QWidget* AOwner);
