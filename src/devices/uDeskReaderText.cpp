// The desk-reader thread's text protocol (lines) and C0 protocol (frames ending with 0xC0).

#include "devices/uDeskReaderThread.h"

#include "devices/uDevPort.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uException.h"
#include "foundation/uFormat.h"
#include "platform/uTick.h"

#include <algorithm>
#include <chrono>

namespace {

// Implements two ways of learning which card lies on a reader. In the text protocol the current
// card is asked for once, at connection, and later lines are taken as they arrive; Ascii_TakeLines
// parses both. In the C0 protocol Rf73_Poll asks again at each scan period, and Rf73_GetCard picks
// the card and signals a change. Both record through SetCard and use the port's shared input
// buffer, so one request must be finished before the next is sent.
constexpr uint8_t kRf73End = 0xC0;

} // namespace

// ---- text protocol ----

void TDeskReaderThread::Ascii_Command(const char* AName, const QByteArray& AText)
{
    const QString sName = QString::fromLatin1(AName);
    // For "NOC" the reader gets "tNOC", the text, and a real CR LF. The "\\r\\n" inside the texts
    // passed by Connect are backslash sequences, so they do not end the command early.
    SendRequest(QByteArray("t") + AName + AText + "\r\n");
    if (!WaitResponse([this] { return m_oPort->m_rIn.Pos(0x0D) >= 0; })) {
        LogError(sName + QStringLiteral(" cmd  timeout"));
        throw Exception(sName + QStringLiteral(" response Timeout."));
    }
    const QByteArray aReply(reinterpret_cast<const char*>(m_oPort->m_rIn.Data()), m_oPort->m_rIn.Size());
    // The whole buffer is searched, so text ahead of the OK does no harm. Without an OK the reply
    // itself becomes the exception's text.
    if (!aReply.contains("OK\r")) {
        Purge();
        throw Exception(sName + QStringLiteral(" error: ") + QString::fromLatin1(aReply));
    }
    m_oPort->m_rIn.Clear();
}

void TDeskReaderThread::Ascii_TakeLines(bool ARecord, bool AFire)
{
    TByteBuffer& rIn = m_oPort->m_rIn;
    for (;;) {
        const QByteArray aIn(reinterpret_cast<const char*>(rIn.Data()), rIn.Size());
        const qsizetype nCr = aIn.indexOf('\r');
        if (nCr < 0)
            return;
        QByteArray sLine = aIn.left(nCr);
        // Removed before parsing, so a line that cannot be parsed is skipped instead of being met
        // again. Of "No card\r\n" the LF stays behind and is stripped from the front of the next
        // line.
        rIn.RemoveLeft(static_cast<int32_t>(nCr + 1));
        if (sLine.startsWith('\n'))
            sLine.remove(0, 1);
        TCardType nType = TCardType::cCardUndef;
        TCardNum rNum;
        // Matches the text that Connect sets with the NOC command.
        if (sLine.contains("No card")) {
            rNum.Clear();
        } else if (!ParseRdCardText(sLine, m_nModel, m_nFwVersion, m_rOptions.m_fZI100Mod, nType, rNum)) {
            continue;
        }
        if (ARecord)
            SetCard(nType, rNum, AFire);
    }
}

void TDeskReaderThread::Ascii_GetCard()
{
    // Leaves the answer in the input buffer, where Ascii_TakeLines picks it up.
    SendRequest(QByteArray(RdAscii::GetCard));
    if (!WaitResponse([this] { return m_oPort->m_rIn.Pos(0x0D) >= 0; })) {
        LogError(QStringLiteral("Ascii GetCard timeout"));
        throw Exception(QStringLiteral("Ascii response Timeout."));
    }
}

void TDeskReaderThread::Ascii_Poll(bool AFirst)
{
    Ascii_GetCard();
    // The last line decides; at connection the card is recorded without being reported.
    Ascii_TakeLines(true, !AFirst);
}

void TDeskReaderThread::Ascii_ProcessInput()
{
    // No request is sent here and m_nWait stays INFINITE, so the port's events are what wake the
    // thread for new lines.
    m_oPort->Receive();
    // A line still arriving stays for the next read.
    Ascii_TakeLines(true, true);
}

// ---- C0 protocol ----

bool TDeskReaderThread::Rf73_Exec(uint8_t ACommand, const QByteArray& AData, QByteArray& VData)
{
    // Returns whether the reader acknowledged. A refusal is an ordinary false with VData still
    // filled, which Rf73_ReadCards relies on; a timeout or a bad frame throws.
    QByteArray aFrame;
    EncodeRf73Frame(ACommand, reinterpret_cast<const uint8_t*>(AData.constData()), static_cast<int32_t>(AData.size()),
                    aFrame);
    SendRequest(aFrame);
    if (!WaitResponse([this] { return m_oPort->m_rIn.Pos(kRf73End) >= 0; })) {
        LogError(Format(QStringLiteral("rf73 cmd 0x%.2X timeout"), {int32_t(ACommand)}));
        throw Exception(QStringLiteral("rf73 response Timeout."));
    }
    TByteBuffer& rIn = m_oPort->m_rIn;
    uint8_t nCommand = 0;
    bool fAck = false;
    // The frame ends at the first 0xC0; anything after it is not part of this answer.
    const int32_t nEnd = rIn.Pos(kRf73End) + 1;
    if (DecodeRf73Frame(rIn.Data(), nEnd, nCommand, fAck, VData) != TFrameStatus::frOk) {
        Purge();
        LogError(QStringLiteral("rf73 bad response."));
        throw Exception(QStringLiteral("rf73 bad response."));
    }
    rIn.Clear();
    return fAck;
}

void TDeskReaderThread::Rf73_ReadCards(TCardNum& VTemic, TCardNum& VEmMarine)
{
    VTemic.Clear();
    VEmMarine.Clear();
    QByteArray d;
    const auto* p = reinterpret_cast<const uint8_t*>(d.constData());
    if (Rf73_Exec(0x61, BytesOf({0x0B, 100, 3}), d)) {
        // The pointer is taken again because filling d may have moved its storage.
        p = reinterpret_cast<const uint8_t*>(d.constData());
        if (d.size() >= 9)
            VTemic.SetUID(p + 1, 8);
        // One leading byte, eight for Temic and five for Em-Marine make 14; an answer of 9 to 13
        // bytes yields Temic alone.
        if (d.size() >= 14)
            VEmMarine.SetUID(p + 9, 5);
    } else if (d.size() >= 6 && (uint8_t(d.at(0)) & 0x20)) {
        p = reinterpret_cast<const uint8_t*>(d.constData());
        VEmMarine.SetUID(p + 1, 5);
    }
}

void TDeskReaderThread::Rf73_Sign(uint8_t A, uint8_t B)
{
    QByteArray d;
    if (!Rf73_Exec(0x02, BytesOf({A, B}), d))
        throw Exception(QStringLiteral("rf73 sign nack."));
}

void TDeskReaderThread::Rf73_GetCard(bool AFirst)
{
    m_nScanTick = GetTickCount();
    TCardNum rTemic, rEm;
    Rf73_ReadCards(rTemic, rEm);
    bool fChanged;
    if (AFirst) {
        // The card on the reader is recorded by the next poll, which reports it.
        TCSLock oLock(m_oCrit);
        m_fCardPresent = false;
        m_nCardType = TCardType::cCardUndef;
        m_rCardNum.Clear();
        // Em-Marine wins when both numbers are present.
        fChanged = true;
    } else if (!rEm.IsEmpty()) {
        fChanged = SetCard(TCardType::cEmMarine, rEm, true);
    } else if (!rTemic.IsEmpty()) {
        fChanged = SetCard(TCardType::cTemic, rTemic, true);
    } else {
        TCardNum rNone;
        rNone.Clear();
        fChanged = SetCard(TCardType::cCardUndef, rNone, true);
    }
    // A card that stays in place changes nothing, so the reader does not signal at every scan.
    if (!fChanged)
        return;
    if (!m_rCardNum.IsEmpty()) {
        Rf73_Sign(12, 5);
        Rf73_Sign(2, 0);
    } else {
        Rf73_Sign(1, 0);
    }
}

void TDeskReaderThread::Rf73_Poll()
{
    const uint32_t nSinceScan = TickDiff(m_nScanTick, GetTickCount());
    if (nSinceScan < m_nScanPeriod) {
        // With a period of 500 ms and 350 passed, the thread sleeps at most 150 more.
        m_nWait = std::min(m_nWait, m_nScanPeriod - nSinceScan);
        return;
    }
    Rf73_GetCard(false);
    m_nWait = std::min(m_nWait, m_nScanPeriod);
}
