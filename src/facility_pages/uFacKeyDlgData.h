#pragma once

// What the facility key dialog edits, without its controls: one new key, or every selected key of the
// facility at once. Values the edited keys do not share are left out of the parameters and keep each
// key's own value unless the user sets them; apply checks the short-number state and a number that
// another key has already, then writes in one document update. Main thread only.

#include "foundation/uBKey.h"
#include "foundation/uKeyNum.h"
#include "foundation/uSet.h"
#include "ui_kit/uKeyNumEntry.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TAccessRight;
class TEmployee;
class TFacKey;
class TFacility;
class TKeyFormat;

class TFacKeyDlgData
{
public:
    enum class TParamId : uint8_t
    {
        piKeyNumber,
        piShort,
        piDual,
        piFunctional,
        piKeyType,
        piEmployee,
        piAccessRight,
        piArIndividual,
        piDescription
    };
    using TParamIds = TSet<TParamId, 16>;
    static TParamIds AllParams();

    // The rewrite question: Yes, No or Cancel (as a message box answers).
    using TRewrite = TKeyNumEntry::TRewrite;
    using TAskRewrite = TKeyNumEntry::TAskRewrite;

    TFacKeyDlgData(TFacility& AFacility, bool ACreateMode) : m_rFacility(AFacility), m_fCreateMode(ACreateMode) {}

    // Loads the values: the defaults in create mode, else those of the facility's selected keys.
    // ALastFlags: the number flags last used (the flag byte of a new number).
    void Load(TKeyNumFlags ALastFlags);

    bool Common(TParamId A) const { return m_nParams.Contains(A); }
    bool Written(TParamId A) const { return m_nCurrParams.Contains(A); }
    void SetWritten(TParamId A, bool AOn);
    bool CreateMode() const { return m_fCreateMode; }
    TFacility& Facility() const { return m_rFacility; }

    // " (%d pcs.)" for several keys, else empty.
    QString CaptionSuffix() const;

    // Apply with the number the entry gives (its flag byte set): the short-number questions, the
    // rewrite question, then the writes. False when a question was declined (nothing written).
    // AViewFmt formats the number in the rewrite question.
    bool Apply(TKeyNum ANum, const TKeyNumEntry::TConfirm& AConfirm, const TAskRewrite& AAskRewrite,
               const TKeyFormat* AViewFmt);
    // The key another key's number conflicts with (see Apply), or null.
    TFacKey* FindConflict(const TKeyNum& ANum) const;

    // The facility's employees sorted by full name, and its access rights depth first with each level
    // sorted by name, each with its indented name.
    std::vector<TEmployee*> SortedEmployees() const;
    std::vector<std::pair<TAccessRight*, QString>> IndentedAccessRights() const;

    TKeyNum m_rKeyNum;
    TKeyNum m_rOrigKeyNum;
    bool m_fShort = false;
    bool m_fDual = false;
    bool m_fFunctional = false;
    TKeyType m_nKeyType = TKeyType::ktSimple;
    TEmployee* m_pEmployee = nullptr;
    TAccessRight* m_pAccessRight = nullptr;
    bool m_fArIndividual = false;
    QString m_sDescription;
    TParamIds m_nParams;
    TParamIds m_nCurrParams;
    int m_nKeyCount = 0;
    // The key made by the last apply in create mode.
    TFacKey* m_pNewKey = nullptr;

private:
    TFacKey* FindNumber(const TKeyNum& ANum) const;
    TFacKey* FindByValues() const;
    void WriteCreated(const TKeyNum& ANum, TFacKey* AFound);
    void WriteEdited(const TKeyNum& ANum, TFacKey* AFound);
    TKeyNum NumberOf(const TFacKey& AKey, const TKeyNum& ANum) const;

    TFacility& m_rFacility;
    bool m_fCreateMode;
};
