/*
 * Derives what a panel displays and offers from one event: the event's bank, cell and key number
 * lead to a key in the key memory, and that key to the employee, the description and the photo
 * name. The cell's sync flag decides what counts: while it is set, the key memory's access does;
 * otherwise the access recorded in the event is shown, and both key buttons stay enabled.
 * PVBlockKey changes the keys and prepares the cells to be written.
 */
#include "controller_pages/uPVPanelData.h"

#include "app/uApp.h"
#include "controller_pages/uCtrEventTexts.h"
#include "devices/uCvtCmdArgs.h"
#include "foundation/uDateTimeFormat.h"
#include "foundation/uFormat.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCtrKeyTexts.h"
#include "model/uDbTypesFacPeople.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>

namespace {

QString Tr(const char* AText)
{
    return QCoreApplication::translate("TfmPhotoVerificationDlg", AText);
}

bool HasKeyNum(const TCtrEvent& AEvent)
{
    return AEvent.m_rKey.m_rKeyNum.GetLength() != 0;
}

// Any bank number other than 1 falls back to bank 0, so the result can index m_aBanks.
uint8_t EventBank(const TCtrEvent& AEvent)
{
    return AEvent.m_nKeyBankN == 1 ? 1 : 0;
}

// A blocked key counts as access 0 while its m_nAccess stays as it is, so the old access shows
// again once the block is lifted.
uint8_t EntryAccess(const TDKey& AKey, uint8_t ABank)
{
    const TDKeyBankParams& r = AKey.m_aBanks[ABank];
    return r.m_fBlocked ? 0 : r.m_nAccess;
}

} // namespace

TDKey* PVEventKey(const TCtrInfo& ACtrI, const TCtrEvent& AEvent)
{
    if (!HasKeyNum(AEvent))
        return nullptr;
    return ACtrI.GetKeyByCellAndNum(EventBank(AEvent), AEvent.m_nKeyIdx, AEvent.m_rKey.m_rKeyNum);
}

uint8_t PVEventAccess(const TCtrInfo& ACtrI, const TCtrEvent& AEvent)
{
    const uint8_t nBank = EventBank(AEvent);
    if (AEvent.m_nKeyIdx >= 0) {
        const TDKey* pKey = ACtrI.GetKeyByCell(nBank, AEvent.m_nKeyIdx);
        // The comparison is exact, unlike the Similar test in PVButtonState: a merely similar
        // number may be another key, whose access must not be shown. For example, a synced cell
        // holding the same number but blocked gives 0 even if the event recorded 3.
        if (pKey != nullptr && ACtrI.GetKeyCellSyncFlag(nBank, AEvent.m_nKeyIdx) &&
            pKey->m_rKeyNum == AEvent.m_rKey.m_rKeyNum)
            return EntryAccess(*pKey, nBank);
    }
    return AEvent.m_rKey.m_nAccess;
}

QString PVControllerText(const TCtrInfo& ACtrI)
{
    if (!ACtrI.m_sName.isEmpty())
        return ACtrI.m_sName;
    // With serial number 1234 and address 5 the model is followed by " s/n:1234 #5". Negative
    // numbers count as not set and are left out.
    QString s = ACtrI.m_nModel == TCtrModel::ctrModelUndef ? QString() : CtrModelToStr(ACtrI.m_nModel);
    s += QLatin1Char(' ');
    if (ACtrI.m_nSn >= 0)
        s += Format(QStringLiteral("s/n:%d"), {ACtrI.m_nSn}) + QLatin1Char(' ');
    if (ACtrI.m_nAddress >= 0)
        s += Format(QStringLiteral("#%d"), {ACtrI.m_nAddress});
    return s;
}

QString PVParamName(int AParam)
{
    // AParam indexes this array, so the order must follow the values of TPVTblParam that Value
    // switches on. The macro only marks the texts for translation; Tr looks them up at each call,
    // in the same context.
    static const char* const c_aNames[PVTblParamCount] = {
        QT_TRANSLATE_NOOP("TfmPhotoVerificationDlg", "Time"),
        QT_TRANSLATE_NOOP("TfmPhotoVerificationDlg", "Event"),
        QT_TRANSLATE_NOOP("TfmPhotoVerificationDlg", "Key"),
        QT_TRANSLATE_NOOP("TfmPhotoVerificationDlg", "Employee"),
        QT_TRANSLATE_NOOP("TfmPhotoVerificationDlg", "Description"),
        QT_TRANSLATE_NOOP("TfmPhotoVerificationDlg", "File photo"),
        QT_TRANSLATE_NOOP("TfmPhotoVerificationDlg", "Direct"),
        QT_TRANSLATE_NOOP("TfmPhotoVerificationDlg", "Access"),
        QT_TRANSLATE_NOOP("TfmPhotoVerificationDlg", "Controller")};
    return AParam >= 0 && AParam < PVTblParamCount ? Tr(c_aNames[AParam]) : QString();
}

std::vector<int> PVShownParams(const TPVTblParsOrder& AOrder, TPVTblParams AHidden)
{
    std::vector<int> a;
    for (const uint8_t n : AOrder)
        if (n < PVTblParamCount && !AHidden.Contains(TPVTblParam(n)))
            a.push_back(n);
    return a;
}

// The event is copied, but the key and employee are plain pointers, so a view must not be used
// after either object is gone.
TPVEventView TPVEventView::Make(TCtrInfo& ACtrI, bool AHasEvent, const TCtrEvent& AEvent)
{
    TPVEventView r;
    r.fHasEvent = AHasEvent;
    if (!AHasEvent)
        return r;
    r.rEvent = AEvent;
    r.pKey = PVEventKey(ACtrI, AEvent);
    r.pEmployee = r.pKey != nullptr ? ACtrI.GetEmployee(r.pKey) : nullptr;
    return r;
}

QString TPVEventView::Value(TCtrInfo& ACtrI, int AParam) const
{
    if (!fHasEvent)
        return {};
    switch (TPVTblParam(AParam)) {
    case TPVTblParam::pvtpTime:
        return rEvent.m_dtDateTime == 0 ? QString() : TimeToStr(rEvent.m_dtDateTime);
    case TPVTblParam::pvtpEvent:
        // An unknown type has no text of its own, so the text is built from the whole event.
        return rEvent.m_nEvType == TCtrEventType::ceUnknown ? UnknownEventText(rEvent)
                                                             : CtrEventTypeText(rEvent.m_nEvType);
    case TPVTblParam::pvtpKey:
        return HasKeyNum(rEvent) ? rEvent.m_rKey.m_rKeyNum.FormatNumDef(ACtrI.m_pKeyViewFmt, QString()) : QString();
    case TPVTblParam::pvtpEmployee:
        return pEmployee != nullptr ? pEmployee->GetFullName() : QString();
    case TPVTblParam::pvtpDescription: {
        const TFacKey* pFacKey = pKey != nullptr ? ACtrI.GetFacKey(pKey) : nullptr;
        return pFacKey != nullptr ? pFacKey->Description() : QString();
    }
    case TPVTblParam::pvtpPhoto:
        return pEmployee != nullptr ? pEmployee->Photo() : QString();
    case TPVTblParam::pvtpDirect:
        return DirectionText(rEvent.GetDirect());
    case TPVTblParam::pvtpAccess:
        return HasKeyNum(rEvent) ? KeyAccessText(PVEventAccess(ACtrI, rEvent)) : QString();
    case TPVTblParam::pvtpController:
        return PVControllerText(ACtrI);
    }
    // Reached for a number outside the enumeration, which gives an empty text.
    return {};
}

TPVButtons PVButtonState(const TCtrInfo& ACtrI, bool ACtrOn, bool AHasEvent, const TCtrEvent& AEvent)
{
    TPVButtons r;
    // "Let" depends on the controller alone; the two key buttons also need an event with a key
    // number.
    r.fLet = ACtrOn;
    if (!ACtrOn || !AHasEvent || !HasKeyNum(AEvent))
        return r;
    const TKeyNum& rNum = AEvent.m_rKey.m_rKeyNum;
    const TDKey* pKey = nullptr;
    uint8_t nBank = 0;
    int32_t nCell = -1;
    // Without a cell in the event the key is looked up by number, not exactly, and its bank 0 cell
    // is used. That cell may be -1 too, which counts as out of step below.
    if (AEvent.m_nKeyIdx == -1) {
        pKey = ACtrI.GetKeyByNum(rNum, false, 0);
        nCell = pKey != nullptr ? pKey->m_aBanks[0].m_nCell : -1;
    } else {
        nBank = EventBank(AEvent);
        nCell = AEvent.m_nKeyIdx;
        pKey = ACtrI.GetKeyByCell(nBank, nCell);
        // The cell may have been given to another key since the event, and the buttons must not
        // act on that one.
        if (pKey != nullptr && !pKey->m_rKeyNum.Similar(rNum))
            pKey = nullptr;
    }
    if (pKey == nullptr)
        return r;
    const bool fSync = nCell >= 0 && ACtrI.GetKeyCellSyncFlag(nBank, nCell);
    const uint8_t a = EntryAccess(*pKey, nBank);
    // In step with access 0 only "Unblock" is on, with access 3 only "Block". Access 0 counts as
    // blocked even without the blocked flag.
    r.fBlock = !(fSync && a == 0);
    r.fUnblock = !(fSync && a != 0);
    return r;
}

bool PVBlockKey(TCtrInfo& ACtrI, TCtrParamItems* VKeyCells, uint8_t ABank, int32_t ACell, const TKeyNum& ANum,
                bool ABlocked)
{
    TDKey* pKey = ACell < 0 ? ACtrI.GetKeyByNum(ANum, true, 0) : ACtrI.GetKeyByCell(ABank, ACell);
    if (pKey == nullptr)
        return false;
    bool fWrite = false;
    // Lives until the function returns, so the changes in all banks fall into one document update.
    TDocUpdateGuard oDocUpdate;
    for (uint8_t b = 0; int(b) < ACtrI.KeyBankCount(); ++b) {
        const int32_t nCell = pKey->m_aBanks[b].m_nCell;
        if (nCell < 0)
            continue;
        ACtrI.SetKeyBlocked(pKey, b, ABlocked);
        // The sync flag is read after SetKeyBlocked, since it is the state after the change that
        // tells whether the cell must be written.
        if (ACtrI.GetKeyCellSyncFlag(b, nCell) || VKeyCells == nullptr)
            continue;
        std::vector<TCtrKey>& rCells = VKeyCells->aBanks[b].m_aKeys;
        // A cell beyond the given array is not copied and does not count towards the result,
        // though the key was already changed above.
        if (size_t(nCell) >= rCells.size())
            continue;
        TCtrKey c;
        c.m_fEnabled = true;
        c.m_rKeyNum = pKey->m_rKeyNum;
        c.m_nKeyType = pKey->m_nKeyType;
        c.m_nKeyFlags = pKey->m_nKeyFlags;
        // Taken after the change, so a blocked key is written with access 0 and an unblocked one
        // with its stored access.
        c.m_nAccess = EntryAccess(*pKey, b);
        c.m_nSyncMode = TCtrSyncMode::smWrite;
        c.m_nSyncStatus = TCtrSyncStatus::ssPending;
        rCells[size_t(nCell)] = c;
        fWrite = true;
    }
    return fWrite;
}

TPVPhoto LoadPVPhoto(const TEmployee* AEmployee, bool AShow)
{
    TPVPhoto r;
    if (AEmployee == nullptr || AEmployee->Photo().isEmpty() || !AShow) {
        r.sText = Tr("No photo.");
        return r;
    }
    const QString sFile =
        g_pApp != nullptr ? g_pApp->GetFullPhotoPath(AEmployee->Photo(), false) : AEmployee->Photo();
    if (!QFileInfo(sFile).isFile()) {
        r.sText = Tr("Photo file not found.");
        return r;
    }
    QImageReader oReader(sFile);
    r.oImage = oReader.read();
    if (r.oImage.isNull()) {
        r.sText = oReader.errorString();
        return r;
    }
    // Set only once the first frame was read, so a non-empty sFile comes with a valid oImage.
    r.sFile = sFile;
    // A count of 0 or -1, which Qt gives for no animation or an error, is treated as a still
    // picture.
    r.fAnimated = oReader.supportsAnimation() && oReader.imageCount() > 1;
    return r;
}
