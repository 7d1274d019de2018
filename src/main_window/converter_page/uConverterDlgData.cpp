/*
 * Holds the state behind the converter dialog: Load gathers the marked converters' values, the
 * setters change them, and Apply writes them back. One marked converter gives single mode, where
 * all its properties and its default port are written. Otherwise m_pCvtI is null and Apply walks
 * the list again, writing into each marked converter only the properties in m_nCurrParams. Port
 * edits stay pending until the port changes or Apply runs. Load must come first, and Apply does
 * nothing until m_fModified is set.
 */
#include "main_window/converter_page/uConverterDlgData.h"

#include "model/uDbDocBase.h"
#include "model/uDbTypesCvt.h"

namespace {

using TParamId = TConverterDlgData::TParamId;

} // namespace

TConverterDlgData::TParamIds TConverterDlgData::AllParams()
{
    // Nine low bits set (511), one for each TParamId from piName to piDescription. A new
    // enumerator needs this 9 and the one in TParamIds raised together.
    return TParamIds::FromBits((1u << 9) - 1);
}

// The first marked converter supplies the values and each later one is compared with it; a
// property that differs leaves m_nParams.
void TConverterDlgData::Load(const TCvtList& AList)
{
    // Only the address is kept. The list must outlive this object's use, and the cvisEditing marks
    // must still be set when Apply walks it again.
    m_pList = &AList;
    m_nCvtICount = 0;
    m_pCvtI = nullptr;
    m_nParams = AllParams();
    for (const auto& pCvt : AList) {
        if (!pCvt->HasState(TCvtInfoState::cvisEditing))
            continue;
        if (++m_nCvtICount == 1) {
            m_pCvtI = pCvt.get();
            m_sName = pCvt->m_sName;
            m_nFwType = pCvt->m_nFwType;
            m_fHidden = pCvt->Hidden();
            m_nAuthKey = pCvt->m_nAuthKey;
            m_fNormalMode = pCvt->UseNormalMode();
            m_nScanMethod = pCvt->m_nCtrScanMethod;
            m_nDevTypes = pCvt->m_nCtrsScanTypes;
            m_sDescription = pCvt->m_sDescription;
            continue;
        }
        // Only excludes, so one mismatch settles it: hidden flags of true, false, true drop
        // piHidden at the second converter, and the third can't bring it back.
        const auto Differs = [this](TParamId AId, bool ADiffers) {
            if (ADiffers)
                m_nParams.Exclude(AId);
        };
        Differs(TParamId::piName, pCvt->m_sName != m_sName);
        Differs(TParamId::piFwType, pCvt->m_nFwType != m_nFwType);
        Differs(TParamId::piHidden, pCvt->Hidden() != m_fHidden);
        Differs(TParamId::piAuthKey, pCvt->m_nAuthKey != m_nAuthKey);
        Differs(TParamId::piNormalMode, pCvt->UseNormalMode() != m_fNormalMode);
        Differs(TParamId::piScanMethod, pCvt->m_nCtrScanMethod != m_nScanMethod);
        // Two members of the scan set are separate properties, so the sets are compared member by
        // member, not as a whole.
        Differs(TParamId::piNetCtrs, pCvt->m_nCtrsScanTypes.Contains(TCvtScanDevice::csdNetController) !=
                                         m_nDevTypes.Contains(TCvtScanDevice::csdNetController));
        Differs(TParamId::piELocks, pCvt->m_nCtrsScanTypes.Contains(TCvtScanDevice::csdELock) !=
                                        m_nDevTypes.Contains(TCvtScanDevice::csdELock));
        Differs(TParamId::piDescription, pCvt->m_sDescription != m_sDescription);
    }
    // What is not common gets a neutral value.
    if (!m_nParams.Contains(TParamId::piName))
        m_sName.clear();
    if (!m_nParams.Contains(TParamId::piDescription))
        m_sDescription.clear();
    if (!m_nParams.Contains(TParamId::piFwType))
        m_nFwType = TCvtFwType::cvtfwStandard;
    if (!m_nParams.Contains(TParamId::piHidden))
        m_fHidden = false;
    if (!m_nParams.Contains(TParamId::piAuthKey))
        m_nAuthKey = -1;
    if (!m_nParams.Contains(TParamId::piNormalMode))
        m_fNormalMode = false;
    if (!m_nParams.Contains(TParamId::piScanMethod))
        m_nScanMethod = TCtrScanMethod::ctrsmAuto;
    // Unlike the flags above, an uncommon device type is neutral when included. Apply reads it
    // only once the parameter is current.
    if (!m_nParams.Contains(TParamId::piNetCtrs))
        m_nDevTypes.Include(TCvtScanDevice::csdNetController);
    if (!m_nParams.Contains(TParamId::piELocks))
        m_nDevTypes.Include(TCvtScanDevice::csdELock);
    // A non-null m_pCvtI is what SingleMode tests, so it must be null for several converters as
    // well as for none.
    if (m_nCvtICount != 1)
        m_pCvtI = nullptr;
    // Common properties start out as ones to write; SetCurrent then adds or removes them without
    // touching m_nParams.
    m_nCurrParams = m_nParams;
    m_pPortI = nullptr;
    if (m_pCvtI != nullptr) {
        // A converter of undefined model gets no port, and its name, description and key are shown
        // blank.
        if (m_pCvtI->m_nModel != TCvtModel::CvtModelUndef) {
            m_pPortI = m_pCvtI->DefaultPort();
        } else {
            m_sName.clear();
            m_sDescription.clear();
            m_nAuthKey = -1;
        }
    }
    if (m_pPortI != nullptr) {
        m_nSpeed = m_pPortI->m_nSpeed;
        m_fAlwaysPresent = m_pPortI->AlwaysPresent();
    }
    m_fPortModified = false;
    m_fModified = false;
}

// Gives "Base (3 pcs.)" for three converters, and the display name in the brackets for one.
QString TConverterDlgData::Caption(const QString& ABaseCaption) const
{
    const QString sWhat = m_pCvtI != nullptr ? m_pCvtI->GetDisplayName()
                                             : QStringLiteral("%1 pcs.").arg(m_nCvtICount);
    return ABaseCaption + QStringLiteral(" (") + sWhat + QLatin1Char(')');
}

// Leaves m_fModified alone, so a caller that wants Apply to act on this change must set that flag
// itself.
void TConverterDlgData::SetCurrent(TParamId AParam, bool AOn)
{
    if (AOn)
        m_nCurrParams.Include(AParam);
    else
        m_nCurrParams.Exclude(AParam);
}

void TConverterDlgData::SelectPort(TCvtPortInfo* APortI)
{
    // Must run before the pointer moves, or the pending speed and flag would be written into the
    // newly chosen port.
    StorePortChanges();
    m_pPortI = APortI;
    if (m_pPortI != nullptr) {
        m_nSpeed = m_pPortI->m_nSpeed;
        m_fAlwaysPresent = m_pPortI->AlwaysPresent();
    }
}

void TConverterDlgData::SetPortSpeed(int32_t ASpeed)
{
    m_nSpeed = ASpeed;
    // m_fPortModified marks the port's own pending values, while m_fModified lets Apply through.
    m_fPortModified = true;
    m_fModified = true;
}

void TConverterDlgData::SetPortAlwaysPresent(bool AValue)
{
    m_fAlwaysPresent = AValue;
    m_fPortModified = true;
    m_fModified = true;
}

void TConverterDlgData::StorePortChanges()
{
    // Both values go in one call, so changing just the speed also writes back the flag loaded from
    // the port.
    if (m_fPortModified && m_pPortI != nullptr)
        m_pPortI->SetSpeedAndAlwaysPresentFlag(m_nSpeed, m_fAlwaysPresent);
    m_fPortModified = false;
}

void TConverterDlgData::Apply()
{
    if (!m_fModified)
        return;
    TDocUpdateGuard oUpdate;
    // Flushes the port inside the guard's scope, so its change belongs to the same document update
    // as the converters' changes.
    StorePortChanges();
    if (m_pCvtI != nullptr) {
        m_pCvtI->SetProperties(m_sName, m_sDescription, m_fHidden, m_fNormalMode, m_nFwType, m_nAuthKey,
                               m_nScanMethod, m_nDevTypes);
        m_pCvtI->SetDefaultPort(m_pPortI, true);
    } else if (m_pList != nullptr) {
        // Chooses the dialog's value for a current property and the converter's own for the rest,
        // since SetProperties takes the full set.
        const auto Pick = [this](TParamId AId, auto AMine, auto AOwn) { return IsCurrent(AId) ? AMine : AOwn; };
        for (const auto& pCvt : *m_pList) {
            if (!pCvt->HasState(TCvtInfoState::cvisEditing))
                continue;
            // Starts from the converter's own set, so device types other than the two edited here
            // survive.
            TCvtScanDevices nDevs = pCvt->m_nCtrsScanTypes;
            for (const auto& [nId, nDev] : {std::pair{TParamId::piNetCtrs, TCvtScanDevice::csdNetController},
                                           std::pair{TParamId::piELocks, TCvtScanDevice::csdELock}}) {
                if (!IsCurrent(nId))
                    continue;
                if (m_nDevTypes.Contains(nDev))
                    nDevs.Include(nDev);
                else
                    nDevs.Exclude(nDev);
            }
            // The name is passed back unchanged, so editing several converters never gives them a
            // common name.
            pCvt->SetProperties(pCvt->m_sName, Pick(TParamId::piDescription, m_sDescription, pCvt->m_sDescription),
                                Pick(TParamId::piHidden, m_fHidden, pCvt->Hidden()),
                                Pick(TParamId::piNormalMode, m_fNormalMode, pCvt->UseNormalMode()),
                                Pick(TParamId::piFwType, m_nFwType, pCvt->m_nFwType),
                                Pick(TParamId::piAuthKey, m_nAuthKey, pCvt->m_nAuthKey),
                                Pick(TParamId::piScanMethod, m_nScanMethod, pCvt->m_nCtrScanMethod), nDevs);
        }
    }
    m_fModified = false;
}

QString TConverterDlgData::AuthKeyText(int64_t AKey)
{
    // The cast prints negative keys as 64-bit patterns: 6699 gives "00001A2B" and -2 gives
    // "FFFFFFFFFFFFFFFE". Eight is a minimum width, so longer keys aren't cut.
    return AKey == -1 ? QString() : QStringLiteral("%1").arg(uint64_t(AKey), 8, 16, QLatin1Char('0')).toUpper();
}

int64_t TConverterDlgData::ParseAuthKey(const QString& AText)
{
    if (AText.isEmpty())
        return -1;
    bool fOk = false;
    const uint64_t n = AText.toULongLong(&fOk, 16);
    // Signs are refused explicitly because toULongLong accepts a leading plus. "1A2B" gives 6699;
    // seventeen F digits overflow and give -1, and sixteen also give -1, the same value as no key.
    return fOk && !AText.startsWith(QLatin1Char('+')) && !AText.startsWith(QLatin1Char('-')) ? int64_t(n) : -1;
}

bool TConverterDlgData::FilterAuthKeyChar(QChar& VChar)
{
    if (VChar.unicode() < 32 || (VChar >= QLatin1Char('0') && VChar <= QLatin1Char('9')))
        return true;
    // Only ASCII letters are folded, and VChar is changed only when the character is accepted.
    const QChar c = VChar.unicode() < 128 ? VChar.toUpper() : VChar;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) {
        VChar = c;
        return true;
    }
    return false;
}
