#pragma once

// "Test" of the task dialog: runs one action at once, as a task run would, outside any task. Texts are
// expanded with the program's own variables only (no task or event). A program starts as a task run
// starts it; a test sound plays until it ends or a second test stops it; a test e-mail or Telegram
// message is queued with the live settings, replaces one still queued, and its end is reported
// through OnResult. Nothing of a task changes. Main thread only.

#include <QString>

#include <functional>

class TEMailMsg;
class TTaskAction;
class TTgMsg;

class TTaskActionTester
{
public:
    TTaskActionTester() = default;
    // Cancels a message still queued and forgets the test sound's end.
    ~TTaskActionTester();
    TTaskActionTester(const TTaskActionTester&) = delete;
    TTaskActionTester& operator=(const TTaskActionTester&) = delete;

    // Runs the action's test. Raises when a program cannot be started or a backup cannot be made; a
    // backup reports "Successfully." at once, messages when they end, a notification only when it was
    // not shown.
    void Test(const TTaskAction& AAction);

    bool SoundPlaying() const { return m_fSoundPlaying; }
    bool MessagePending() const { return m_pEMailMsg != nullptr || m_pTgMsg != nullptr; }

    // The end of a test: its text and whether it failed ("Successfully." otherwise).
    std::function<void(const QString& AText, bool AError)> OnResult;

private:
    void TestSound(const TTaskAction& AAction);
    void TestEMail(const TTaskAction& AAction);
    void TestNotif(const TTaskAction& AAction);
    void TestTg(const TTaskAction& AAction);
    void CancelEMail();
    void CancelTg();
    void Report(const QString& AText, bool AError);

    bool m_fSoundPlaying = false;
    TEMailMsg* m_pEMailMsg = nullptr;
    TTgMsg* m_pTgMsg = nullptr;
};

// Expands a template with the program's own variables.
QString ExpandTestText(const QString& AText);
