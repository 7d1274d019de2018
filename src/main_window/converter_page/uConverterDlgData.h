#pragma once

// What the converter dialog ("Converter properties") edits, as a plain class: the converters of the
// document marked cvisEditing, their common values, which properties are common (m_nParams) and which
// the dialog will write (m_nCurrParams), the port shown in single mode with its pending speed and
// "Always present" flag, and Apply, which writes through the data model inside one document update.
// Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uSet.h"
#include "model/uDbTypesCvtInfo.h"

#include <QString>

#include <cstdint>

class TConverterDlgData
{
public:
    enum class TParamId : uint8_t
    {
        piName,
        piFwType,
        piHidden,
        piAuthKey,
        piNormalMode,
        piScanMethod,
        piNetCtrs,
        piELocks,
        piDescription
    };
    using TParamIds = TSet<TParamId, 9>;
    static TParamIds AllParams();

    // Takes the converters of AList that carry cvisEditing (in list order).
    void Load(const TCvtList& AList);
    bool SingleMode() const { return m_pCvtI != nullptr; }
    // " (name)" for one converter, " (%d pcs.)" for several, after ABaseCaption.
    QString Caption(const QString& ABaseCaption) const;

    bool IsCurrent(TParamId AParam) const { return m_nCurrParams.Contains(AParam); }
    void SetCurrent(TParamId AParam, bool AOn);

    // Shows another port: pending changes of the one shown so far are stored first.
    void SelectPort(TCvtPortInfo* APortI);
    void SetPortSpeed(int32_t ASpeed);
    void SetPortAlwaysPresent(bool AValue);
    // The pending port changes written into the port shown (nothing when none is pending).
    void StorePortChanges();

    // Writes what the dialog holds (see the header); clears m_fModified.
    void Apply();

    // The key as shown: upper-case hexadecimal of at least 8 digits, empty for -1.
    static QString AuthKeyText(int64_t AKey);
    // The key edit's text read back: -1 when empty or not a 64-bit hexadecimal number.
    static int64_t ParseAuthKey(const QString& AText);
    // Typing into the key edit: control characters and digits pass, a to f become A to F, the rest
    // is dropped (false).
    static bool FilterAuthKeyChar(QChar& VChar);

    QString m_sName;
    TCvtPortInfo* m_pPortI = nullptr;
    bool m_fPortModified = false;
    int32_t m_nSpeed = 0;
    bool m_fAlwaysPresent = false;
    TCvtFwType m_nFwType = TCvtFwType::cvtfwStandard;
    bool m_fHidden = false;
    int64_t m_nAuthKey = -1;
    bool m_fNormalMode = false;
    TCtrScanMethod m_nScanMethod = TCtrScanMethod::ctrsmAuto;
    TCvtScanDevices m_nDevTypes;
    QString m_sDescription;
    TParamIds m_nParams;
    TParamIds m_nCurrParams;
    int m_nCvtICount = 0;
    TCvtInfo* m_pCvtI = nullptr;
    bool m_fModified = false;

private:
    const TCvtList* m_pList = nullptr;
};
