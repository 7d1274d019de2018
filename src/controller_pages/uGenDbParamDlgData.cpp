/*
 * Turns the dialog's entries into generation parameters and replaces a controller's keys from
 * them. Check has to succeed before Params, as it is what fills FFirstEmNum. DoGenerate works
 * without the dialog and takes its random source from the caller.
 */
#include "controller_pages/uGenDbParamDlgData.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uDateTime.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrDoc.h"
#include "model/uDbTypesCtrInfo.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>

TGenDbParamDlgData::TGenDbParamDlgData(int32_t AMaxKeys) : m_nCount(AMaxKeys), m_nMaxCount(AMaxKeys)
{
}

std::optional<QString> TGenDbParamDlgData::Check()
{
    uint32_t nFirst = 0;
    uint32_t nSecond = 0;
    if (ScanStr(m_sFacility, QStringLiteral("%X %X"), {&nFirst, &nSecond}) < 2)
        return QCoreApplication::translate("TfmGenDbParamDlg", "Invalid value.");
    // The first hexadecimal value becomes the low byte of the facility and the second the next
    // byte: "01 03" gives 0x01 | 0x03 << 8 = 0x0301. Each value is cut to its low 8 bits.
    FFirstEmNum.SetAsEmMarine(uint8_t(m_nGroup), uint16_t(m_nNumber), (nFirst & 0xFFu) | ((nSecond & 0xFFu) << 8));
    return std::nullopt;
}

TGenKeysParams TGenDbParamDlgData::Params() const
{
    TGenKeysParams r;
    r.nCount = std::min(m_nCount, m_nMaxCount);
    r.nMode = m_nMode;
    r.oFirst = FFirstEmNum;
    return r;
}

TKeyNum NextGeneratedKeyNum(const TKeyNum& ANum)
{
    uint8_t nGroup = ANum.GetEmSeries();
    uint32_t nFacility = ANum._GetEmFacility();
    const uint16_t nNumber = uint16_t(ANum.GetEmNumber() + 1u);
    // The sum is cut to 16 bits, so 0 means that 65535 was passed. For example, facility 0x301,
    // group 255, number 65535 is followed by facility 0x302, group 0, number 0.
    if (nNumber == 0) {
        ++nGroup;
        if (nGroup == 0)
            nFacility = (nFacility + 1u) & 0xFFFFFFu;
    }
    TKeyNum r;
    r.SetAsEmMarine(nGroup, nNumber, nFacility);
    return r;
}

bool DoGenerate(TCtrInfo& ACtrI, const TGenKeysParams& AParams, QRandomGenerator& ARandom)
{
    // Capped again here because callers may pass parameters that did not come from Params.
    const int32_t nCount = std::min(AParams.nCount, ACtrI.MaxKeys());
    if (nCount <= 0)
        return true;
    // The guards are released in reverse order, so the index batch ends first and the document
    // update last, after all keys are in.
    TDocUpdateGuard doc;
    TCardsDumpHold hold(ACtrI, true);
    TCtrUpdateGuard upd(ACtrI);
    ACtrI.ClearKeys();
    TKeyIndexBatch batch(*ACtrI.m_oCardsDump);
    const TDateTime dtNow = Now();
    TKeyNum oNum = AParams.oFirst;
    for (int32_t i = 0; i < nCount; ++i) {
        if (AParams.nMode == TGenKeysMode::gkmRandom)
            oNum.SetAsEmMarine(uint8_t(ARandom.bounded(255u)), uint16_t(ARandom.bounded(65535u)),
                               ARandom.bounded(16777215u));
        ACtrI.AddKey(oNum, TKeyType::ktSimple, 0, dtNow);
        // Advanced after AddKey, so the first key added is oFirst itself.
        if (AParams.nMode == TGenKeysMode::gkmIncrement)
            oNum = NextGeneratedKeyNum(oNum);
    }
    return true;
}
