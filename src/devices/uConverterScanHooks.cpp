// Placeholders for the controller scan of the main loop and of an advanced connection, until the
// scan itself (polling, the advanced table, range scans) is built: a due scan only restarts its
// period, and the table keeps what it holds. The scan's own unit replaces this file.

#include "devices/uConverter.h"
#include "platform/uTick.h"

void TCvtThread::ScanStep()
{
    SetFlag(TThreadFlag::ftNeedScanCtrs, false);
    SetFlag(TThreadFlag::tfNeedCtrAsk, false);
    TCSLock oLock(m_oCS);
    m_nScanCtrsTick = GetTickCount();
}

void TCvtThread::AskCtrs()
{
    SetFlag(TThreadFlag::tfNeedCtrAsk, false);
}

void TCvtThread::_AdvScanCtrs() {}
