#pragma once

// "Generate keys" without its widgets: the count (preset to and limited by the controller's key
// count), the first card number of an incrementing generation (facility code as two hexadecimal
// values, group, number), the mode, and the check of OK; and DoGenerate, which replaces a
// controller's keys by the generated card numbers. Plain, tested without a screen. Main thread only.

#include "foundation/uKeyNum.h"

#include <QString>

#include <cstdint>
#include <optional>

class QRandomGenerator;
class TCtrInfo;

enum class TGenKeysMode : uint8_t
{
    gkmIncrement,
    gkmRandom
};

// What a generation makes.
struct TGenKeysParams
{
    int32_t nCount = 0;
    TGenKeysMode nMode = TGenKeysMode::gkmIncrement;
    TKeyNum oFirst; // the first number of an incrementing generation
};

class TGenDbParamDlgData
{
public:
    // AMaxKeys: the controller's key count, the preset and the limit of the count.
    explicit TGenDbParamDlgData(int32_t AMaxKeys);

    int32_t MaxCount() const { return m_nMaxCount; }
    // The first-number group is enabled only for "Increment".
    bool FirstNumEnabled() const { return m_nMode == TGenKeysMode::gkmIncrement; }

    // OK: the first number from the entries, or the error to show ("Invalid value.") when the
    // facility text does not hold two hexadecimal values; the dialog then stays open.
    std::optional<QString> Check();
    // The generation the dialog asks for, after a successful Check.
    TGenKeysParams Params() const;

    int32_t m_nCount;
    QString m_sFacility = QStringLiteral("01 03");
    int32_t m_nGroup = 1;
    int32_t m_nNumber = 10000;
    TGenKeysMode m_nMode = TGenKeysMode::gkmIncrement;
    TKeyNum FFirstEmNum;

private:
    int32_t m_nMaxCount;
};

// The Em-Marine number after ANum in an incrementing generation: the 16-bit number counts up; past
// 0xFFFF it starts at 0 and the group (byte 3) counts up; past 255 the group starts at 0 and the
// 24-bit facility counts up, 0xFFFFFF wrapping to 0.
TKeyNum NextGeneratedKeyNum(const TKeyNum& ANum);

// Removes every key of ACtrI and adds the generated ones (at most the controller's key count; none
// and no change for a count of 0 or less), inside one document update. Random numbers come from
// ARandom: a group of 0-254, a number of 0-65534 and a facility of 0-16777214; equal numbers are
// not avoided. True.
bool DoGenerate(TCtrInfo& ACtrI, const TGenKeysParams& AParams, QRandomGenerator& ARandom);
