#pragma once

// The rules of the key-number dialog without its controls: the number handed in and taken back, the
// formats it offers (those that can parse a typed number), the format a number starts in, and OK's
// checks over the shared key-number entry. Main thread only.

#include "foundation/uKeyNum.h"
#include "ui_kit/uKeyNumEntry.h"

#include <vector>

class TAppSettings;
class TDbDoc;
class TKeyFormat;
class TKeyFormatList;

class TKeyNumDlgData
{
public:
    // A new dialog's number: empty, 6 bytes, with the number flags last used.
    explicit TKeyNumDlgData(TKeyNumFlags ALastFlags);

    // In: the number to show (all 8 bytes); out after Accept: the number entered.
    TKeyNum m_rKeyNum;
    // Whether the number is short: from the number shown, then "Short number" at OK.
    bool m_fShortNumber = false;

    TKeyNumEntry& Entry() { return m_oEntry; }
    const TKeyNumEntry& Entry() const { return m_oEntry; }

    // The formats offered after "Keypad code": those of AList with a usable parsing pattern.
    static std::vector<TKeyFormat*> OfferedFormats(const TKeyFormatList& AList);
    // The format the entry starts in: the document's edit format when it is offered, else none (a
    // format that cannot parse would take no typed number back).
    static const TKeyFormat* StartFormat(const TDbDoc& ADoc);

    // Shows m_rKeyNum in the entry: short from its length, dual from its flags.
    void Show();
    // OK: both edits parse (else the entry's message), the flag byte is set, a single number passes
    // the short-number questions and is cut to 3 bytes when AShort. False keeps the dialog open.
    bool Accept(bool AShort, const TKeyNumEntry::TConfirm& AConfirm);
    // Closing, whatever the result: the formats and flags used are what the next entry starts from.
    void StoreChoices(TDbDoc& ADoc, TAppSettings& ASettings) const { m_oEntry.StoreChoices(ADoc, ASettings); }

private:
    TKeyNumEntry m_oEntry;
};
