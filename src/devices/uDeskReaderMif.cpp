// The desk-reader thread's STX protocol: frames with packet ids, the selection of a card and the
// detection of its type.

#include "devices/uDeskReaderThread.h"

#include "devices/uDevPort.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uException.h"
#include "foundation/uFormat.h"
#include "platform/uTick.h"

#include <algorithm>
#include <chrono>

namespace {

// Talks to the reader in framed commands and turns the answers into a recorded card. Mif_Poll
// paces the work and calls Mif_GetCard, which resets the field, selects a card with Mif_RAS, has
// MifTypeOfNewCard find its type when the UID is new, and hands the result to SetCard. The command
// wrappers go through Mif_Exec, which leaves the reader's status in m_nMifError; that field holds
// the latest command's status, so it must be read before the next command. Timeouts and malformed
// frames travel up as exceptions.
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kMifOk = 0x55;
// A reset of the reader's field takes this long, and the card is asked this long after it, ms.
constexpr uint16_t kFieldResetMs = 10;

// Every authentication uses the factory-default keys, so the outcome only tells whether a block exists.
const QByteArray kDefaultKeyA(6, char(0xFF));
const QByteArray kDefaultAesKey(16, char(0xFF));

const uint8_t kPlusSl1Hist[2][7] = {{0xC1, 0x05, 0x2F, 0x2F, 0x00, 0x35, 0xC7}, {0xC1, 0x05, 0x2F, 0x2F, 0x01, 0xBC, 0xD6}};
const uint8_t kPlusHist[2][7] = {{0xC1, 0x05, 0x00, 0x00, 0x00, 0x35, 0xC7}, {0xC1, 0x05, 0x00, 0x00, 0x01, 0xBC, 0xD6}};
// The zero bytes make positions 2 and 3 irrelevant. HistIs masks the card's byte but not the
// pattern's, so kPlusHist must hold 0x00 at those positions or nothing would match.
const uint8_t kPlusHistMask[7] = {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF};

// Compares the first seven bytes, so a longer history can match too; a caller that needs exactly
// seven checks the size itself. Shorter input gives false.
bool HistIs(const QByteArray& AHist, const uint8_t (&APatterns)[2][7], const uint8_t* AMask = nullptr)
{
    if (AHist.size() < 7)
        return false;
    for (const auto& p : APatterns) {
        bool fEqual = true;
        for (int i = 0; i < 7 && fEqual; ++i)
            fEqual = (uint8_t(AHist.at(i)) & (AMask ? AMask[i] : 0xFF)) == p[i];
        if (fEqual)
            return true;
    }
    return false;
}

void Pause(uint16_t AMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(AMs));
}

} // namespace
// Completion test for WaitResponse that also edits the input: noise before the start byte and
// replies to other packets are removed, so on true the awaited frame sits at offset 0, where
// Mif_Exec decodes it.
bool TDeskReaderThread::MifReplyComplete()
{
    TByteBuffer& rIn = m_oPort->m_rIn;
    for (;;) {
        const int32_t nStx = rIn.Pos(kStx);
        if (nStx < 0) {
            rIn.Clear();
            return false;
        }
        if (nStx > 0)
            rIn.RemoveLeft(nStx);
        // The byte at offset 2 is the length of the whole frame: with 9 there and 8 bytes
        // buffered, the wait goes on. Testing for six bytes first keeps that read inside the
        // received data.
        if (rIn.Size() < 6 || rIn.Size() < rIn.Data()[2])
            return false;
        if (rIn.Data()[1] == m_nMifPkId)
            return true;
        // A stale reply: dropped whole; a length that cannot be a frame drops its first byte only.
        const int32_t nLen = rIn.Data()[2];
        rIn.RemoveLeft(nLen >= 6 ? nLen : 1);
    }
}

// Runs one command to its end and returns the reply's payload. A status other than kMifOk raises
// nothing here; the calling wrapper decides what it means.
QByteArray TDeskReaderThread::Mif_Exec(uint8_t ACommand, const QByteArray& AData)
{
    // A fresh id per command lets MifReplyComplete tell a late reply from the awaited one. After
    // 255 it wraps to 0.
    m_nMifPkId = uint8_t(m_nMifPkId + 1);
    QByteArray aFrame;
    EncodeMifFrame(m_nMifPkId, ACommand, reinterpret_cast<const uint8_t*>(AData.constData()),
                   static_cast<int32_t>(AData.size()), aFrame);
    SendRequest(aFrame);
    if (!WaitResponse([this] { return MifReplyComplete(); })) {
        LogError(Format(QStringLiteral("mif cmd 0x%.2X timeout"), {int32_t(ACommand)}));
        throw Exception(QStringLiteral("Mif response Timeout."));
    }
    TByteBuffer& rIn = m_oPort->m_rIn;
    uint8_t nPkId = 0;
    uint8_t nStatus = 0;
    QByteArray aData;
    if (DecodeMifFrame(rIn.Data(), rIn.Data()[2], nPkId, nStatus, aData) != TFrameStatus::frOk) {
        Purge();
        LogError(QStringLiteral("Mif bad response."));
        throw Exception(QStringLiteral("Mif bad response."));
    }
    m_nMifError = nStatus;
    rIn.Clear();
    return aData;
}

void TDeskReaderThread::Mif_SetAsciiMode(bool AToText, int ASpeedIdx)
{
    Mif_Exec(0x2F, BytesOf({uint8_t(AToText ? 0 : 1), uint8_t(ASpeedIdx)}));
    if (m_nMifError != kMifOk)
        throw Exception(Format(QStringLiteral("Mif_SetAsciiMode error: mif%d"), {int32_t(m_nMifError)}));
    // The port follows only after the reader has accepted the command, because the reply is still
    // read at the old speed. An index outside RdSpeeds leaves the port as it is.
    if (ASpeedIdx >= 0 && ASpeedIdx < int(std::size(RdSpeeds)))
        m_oPort->SetConfig(RdSpeeds[ASpeedIdx], m_oPort->FStopBits, m_oPort->FEventChar);
}

void TDeskReaderThread::Mif_Reset1356(uint16_t AMs)
{
    // The duration goes low byte first: 10 ms is sent as 0x0A, 0x00.
    Mif_Exec(0x23, BytesOf({0x00, uint8_t(AMs & 0xFF), uint8_t(AMs >> 8)}));
    if (m_nMifError != kMifOk)
        throw Exception(Format(QStringLiteral("Mif_Reset1356 error: mif%d"), {int32_t(m_nMifError)}));
}

void TDeskReaderThread::Mif_PowerOff()
{
    Mif_Exec(0x24, BytesOf({0x00}));
    if (m_nMifError != kMifOk)
        throw Exception(Format(QStringLiteral("Mif_PowerOff error: mif%d"), {int32_t(m_nMifError)}));
}

void TDeskReaderThread::Mif_Sign(uint8_t ACode, uint8_t AArg)
{
    Mif_Exec(0x20, BytesOf({ACode, AArg}));
    if (m_nMifError != kMifOk)
        throw Exception(Format(QStringLiteral("Mif_Sign error: mif%d"), {int32_t(m_nMifError)}));
}

// Selects a card in the field. Status 9 gives an empty UID instead of an exception, and
// Mif_GetCard takes that as no card.
void TDeskReaderThread::Mif_RAS(uint16_t& VAtqa, uint8_t& VSak, TCardNum& VUid)
{
    // A newly selected card has not been asked for its ATS yet, so the flag that suppresses a
    // second request is dropped.
    m_nState.Exclude(TStateFlag::sfRatsMode);
    const QByteArray d = Mif_Exec(0x45, BytesOf({0x00}));
    if (m_nMifError == kMifOk) {
        if (d.size() < 3)
            throw Exception(QStringLiteral("Mif_RAS error: bad response"));
        // Low byte first: 0x44, 0x03 becomes 0x0344.
        VAtqa = uint16_t(uint8_t(d.at(0)) | (uint8_t(d.at(1)) << 8));
        VSak = uint8_t(d.at(2));
        VUid.SetUID(reinterpret_cast<const uint8_t*>(d.constData()) + 3, static_cast<int>(d.size() - 3));
    } else if (m_nMifError == 9) {
        VAtqa = 0;
        VSak = 0;
        VUid.Clear();
    } else {
        throw Exception(Format(QStringLiteral("Mif_RAS error: mif%d"), {int32_t(m_nMifError)}));
    }
}

bool TDeskReaderThread::Mif_RR(const TCardNum& AUid)
{
    Mif_Exec(0x46, BytesOf({0x81}) + QByteArray(reinterpret_cast<const char*>(AUid.aUID), AUid.nLen));
    if (m_nMifError == kMifOk)
        return true;
    if (m_nMifError == 6)
        return false;
    throw Exception(Format(QStringLiteral("Mif_RR error: mif%d"), {int32_t(m_nMifError)}));
}

bool TDeskReaderThread::Mif_Rats(QByteArray& VAts)
{
    // Set before the request, so a failed attempt counts too and MifTypeOfNewCard does not repeat
    // it for the same selection.
    m_nState.Include(TStateFlag::sfRatsMode);
    VAts = Mif_Exec(0x48, BytesOf({0x00}));
    if (m_nMifError == kMifOk)
        return true;
    VAts.clear();
    if (m_nMifError == 2) {
        m_nState.Include(TStateFlag::sfNoRats);
        return false;
    }
    if (m_nMifError == 9)
        return false;
    throw Exception(Format(QStringLiteral("Mif_Rats error: mif%d"), {int32_t(m_nMifError)}));
}

// Statuses 5, 8 and 13 are answers, not failures: the result is false and the caller tells them
// apart through m_nMifError.
bool TDeskReaderThread::Mif_Auth(uint8_t ABlock, const QByteArray& AKey)
{
    Mif_Exec(0x50, BytesOf({0x02, ABlock}) + AKey);
    if (m_nMifError == kMifOk)
        return true;
    if (m_nMifError == 5 || m_nMifError == 8 || m_nMifError == 13)
        return false;
    throw Exception(Format(QStringLiteral("Mif_Auth error: mif%d"), {int32_t(m_nMifError)}));
}

bool TDeskReaderThread::Mif_Transceive(const QByteArray& AData, QByteArray& VAnswer)
{
    // One length byte precedes the data, so AData may hold at most 255 bytes. Mif_ProbeSl0 sends 4
    // + 16 = 20 bytes, which gives a length byte of 0x14.
    VAnswer = Mif_Exec(0x6E, QByteArray(1, char(AData.size())) + AData);
    return m_nMifError == kMifOk;
}

bool TDeskReaderThread::Mif_PlusAuth(uint16_t AKeyNo, const QByteArray& AKey)
{
    Mif_Exec(0x60, BytesOf({0x02, uint8_t(AKeyNo & 0xFF), uint8_t(AKeyNo >> 8)}) + AKey);
    return m_nMifError == kMifOk;
}

void TDeskReaderThread::Mif_GetAts(QByteArray& VAts, QByteArray& VHist)
{
    VAts.clear();
    VHist.clear();
    if (m_nState.Contains(TStateFlag::sfNoRats) || !Mif_Rats(VAts) || VAts.size() < 2)
        return;
    // TL, T0, then the interface bytes that T0 announces (ISO/IEC 14443-4).
    const uint8_t nT0 = uint8_t(VAts.at(1));
    // Starts behind TL and T0 and moves one byte for each announced interface byte. T0 = 0x75 has
    // all three bits set, so the history begins at index 5; T0 = 0x05 has none, so it begins at 2.
    qsizetype p = 2;
    for (const uint8_t nBit : {0x10, 0x20, 0x40})
        if (nT0 & nBit)
            ++p;
    // The limit covers an ATS that ends before the interface bytes it announces; the history is
    // then empty.
    VHist = VAts.mid(std::min(p, VAts.size()));
}

bool TDeskReaderThread::Mif_ProbeSl3()
{
    QByteArray a;
    return Mif_Transceive(BytesOf({0x01, 0x48}), a) && a.size() >= 2 && a.endsWith(BytesOf({0x00, 0x90}));
}

bool TDeskReaderThread::Mif_ProbeSl0()
{
    QByteArray a;
    return Mif_Transceive(BytesOf({0x13, 0xA8, 0x00, 0x90}) + kDefaultAesKey, a) && a.size() >= 2 &&
           a.endsWith(BytesOf({0x00, 0x90}));
}

// Finds the type in stages, from cheap to costly: first the SAK bits, then the ATS and its
// historical bytes, and last, for a type still undefined, authentication probes that tell the
// memory sizes apart. nSl is the security level, -1 while unknown. The result can still be
// cCardUndef.
TCardType TDeskReaderThread::MifTypeOfNewCard(uint16_t AAtqa, uint8_t ASak, const TCardNum& AUid)
{
    using T = TCardType;
    T nType = T::cCardUndef;
    bool fIso4 = false;
    int nSl = -1;
    const auto Ats = [this] {
        if (!m_nState.Contains(TStateFlag::sfRatsMode))
            Mif_GetAts(m_aAts, m_aHist);
    };
    // Classic cards that may be Plus cards in security level 1.
    const auto ClassicOrPlus = [&](T APlus, T AClassic) {
        // Three outcomes: a known seven-byte history means a Plus card at level 1; another
        // seven-byte history leaves the type open for the probes below; any other length,
        // including none, means the classic card.
        Ats();
        if (m_aHist.size() == 7 && HistIs(m_aHist, kPlusSl1Hist)) {
            nType = APlus;
            nSl = 1;
            fIso4 = true;
        } else if (m_aHist.size() == 7) {
            fIso4 = true;
        } else {
            nType = AClassic;
        }
    };
    if (ASak & 0x02) {
        nType = T::cCardUndef;
    } else if (ASak & 0x08) {
        if (ASak & 0x10) {
            if (ASak & 0x01)
                nType = T::cMifare2K;
            else if (ASak & 0x20)
                nType = T::cSMXMifare4K, fIso4 = true;
            else
                ClassicOrPlus(T::cMifarePlus4K, T::cMifare4K);
        } else {
            if (ASak & 0x01)
                nType = T::cMifareMini;
            else if (ASak & 0x20)
                nType = T::cSMXMifare1K, fIso4 = true;
            else
                ClassicOrPlus(T::cMifarePlus2K, T::cMifare1K);
        }
    } else if (ASak & 0x10) {
        nType = (ASak & 0x01) ? T::cMifarePlus4K : T::cMifarePlus2K;
        fIso4 = true;
        nSl = 2;
    } else if (ASak & 0x20) {
        Ats();
        if (m_nState.Contains(TStateFlag::sfNoRats)) {
            fIso4 = true;
            // Without an ATS the ATQA has to decide: 0x0344 gives DESFire, 0x0004 a 2K Plus, and
            // an unlisted value the general Plus type.
            if (AAtqa == 0x0002 || AAtqa == 0x0042)
                nType = T::cMifarePlus4K;
            else if (AAtqa == 0x0004 || AAtqa == 0x0044)
                nType = T::cMifarePlus2K;
            else if (AAtqa == 0x0344)
                nType = T::cMifareDesfire, fIso4 = false;
            else
                nType = T::cMifarePlus;
        } else if (m_aHist.size() < 7) {
            nType = T::cMifareDesfire;
        } else if (HistIs(m_aHist, kPlusHist, kPlusHistMask)) {
            nType = T::cMifarePlus;
            fIso4 = true;
            nSl = Mif_ProbeSl3() ? 3 : 0;
        } else {
            fIso4 = true;
        }
    } else {
        nType = T::cMifareUL;
    }
    if (m_nState.Contains(TStateFlag::sfNoRats))
        return nType;

    int nClass = 0;
    if (nType == T::cCardUndef) {
        Ats();
        const int nTL = m_aAts.isEmpty() ? 0 : uint8_t(m_aAts.at(0));
        // TL of 0 or 1 gives class 1, 2 to 6 class 2, and 7 or more class 3. Class 2 has no probe
        // below and stays undefined.
        nClass = nTL <= 1 ? 1 : nTL <= 6 ? 2 : 3;
    } else if (fIso4) {
        nClass = 3;
    } else if (nType == T::cMifare1K || nType == T::cMifare2K || nType == T::cMifare4K) {
        nClass = 1;
    }
    if (fIso4 && nSl == -1) {
        Ats();
        // The order matters: level 1 is concluded only when both probes have failed.
        nSl = Mif_ProbeSl0() ? 0 : Mif_ProbeSl3() ? 3 : 1;
    }
    if (nType != T::cCardUndef)
        return nType;
    if (nClass == 1 || (nClass == 3 && nSl == 1)) {
        // The probes above may have moved the card on from plain selection, so it is restarted and
        // selected again by UID. If that gives false, no block is tried.
        Mif_Reset1356(kFieldResetMs);
        Pause(kFieldResetMs);
        if (Mif_RR(AUid)) {
            const bool fOk = Mif_Auth(0x91, kDefaultKeyA);
            // Success or status 8 counts as a sign that block 0x91 exists, hence 4K; status 13
            // means it does not, hence 1K. Other statuses leave the type open.
            if (fOk || m_nMifError == 8)
                nType = nClass == 1 ? T::cMifare4K : T::cMifarePlus4K;
            else if (m_nMifError == 13)
                nType = nClass == 1 ? T::cMifare1K : T::cMifarePlus1K;
        }
    } else if (nClass == 3 && nSl == 3) {
        // Two key numbers split three sizes: status 13 on the first means 1K; if the first exists,
        // status 13 on the second means 2K, and success or status 8 means 4K.
        if (Mif_PlusAuth(0x403E, kDefaultAesKey) || m_nMifError == 8) {
            if (Mif_PlusAuth(0x4042, kDefaultAesKey) || m_nMifError == 8)
                nType = T::cMifarePlus4K;
            else if (m_nMifError == 13)
                nType = T::cMifarePlus2K;
        } else if (m_nMifError == 13) {
            nType = T::cMifarePlus1K;
        }
    }
    // Reached by class 3 cards whose probes were inconclusive, or whose level was not determined
    // because the SAK did not mark them as ISO cards.
    if (nType == T::cCardUndef && nClass == 3)
        nType = MifCardTypeBySak(AAtqa, ASak);
    return nType;
}

void TDeskReaderThread::Mif_GetCard(bool AFirst)
{
    // Taken at the start, so the scan period runs from one scan's beginning to the next.
    m_nScanTick = GetTickCount();
    bool fChanged = AFirst;
    bool fNewCard = false;
    if (AFirst) {
        TCSLock oLock(m_oCrit);
        m_fCardPresent = false;
        m_nCardType = TCardType::cCardUndef;
        m_rCardNum.Clear();
    }
    Mif_Reset1356(kFieldResetMs);
    Pause(kFieldResetMs);
    uint16_t nAtqa = 0;
    uint8_t nSak = 0;
    TCardNum rUid;
    rUid.Clear();
    Mif_RAS(nAtqa, nSak, rUid);
    // A card that stays on the reader keeps its recorded type, so the costly detection runs once
    // per card.
    TCardType nType = m_nCardType;
    if (rUid.IsEmpty()) {
        nType = TCardType::cCardUndef;
        fChanged = fChanged || CardRecorded();
    } else if (!(CardRecorded() && rUid == m_rCardNum)) {
        // The previous card's ATS must not take part in typing this one.
        m_aAts.clear();
        m_aHist.clear();
        nType = MifTypeOfNewCard(nAtqa, nSak, rUid);
        if (!AFirst)
            fChanged = fNewCard = true;
    }
    // Must come after the type detection, whose probes need the card powered.
    Mif_PowerOff();
    if (fChanged) {
        Mif_Sign(rUid.IsEmpty() ? 0x8B : 0x8E, 1);
        if (fNewCard) {
            Mif_Sign(0xBE, 1);
            Mif_Sign(0x20, 1);
        }
    }
    // Recording comes last: if a reader command above throws, the new card is neither recorded nor
    // reported.
    SetCard(nType, rUid, true);
}

void TDeskReaderThread::Mif_Poll()
{
    // An idle reader gets the mode command again as a keep-alive. SendRequest renews
    // m_nRequestTick, so ordinary scans postpone it.
    const uint32_t nSinceRequest = TickDiff(m_nRequestTick, GetTickCount());
    if (nSinceRequest >= kKeepAlivePeriod) {
        Mif_SetAsciiMode(false, 128);
        m_nWait = std::min(m_nWait, kKeepAlivePeriod);
    } else {
        m_nWait = std::min(m_nWait, kKeepAlivePeriod - nSinceRequest);
    }
    const uint32_t nSinceScan = TickDiff(m_nScanTick, GetTickCount());
    if (nSinceScan < m_nScanPeriod) {
        // Execute sets m_nWait to INFINITE before polling, so taking the minimum leaves the
        // nearest deadline. With a period of 500 ms and 200 passed, the wait is at most 300.
        m_nWait = std::min(m_nWait, m_nScanPeriod - nSinceScan);
        return;
    }
    Mif_GetCard(false);
    m_nWait = std::min(m_nWait, m_nScanPeriod);
}

