#pragma once

// The rules of the "Key number format properties" editor without its controls: the title and the nine
// texts of one format of a list (not owned), the check that writes and reads back a sample number, the
// test on a number of the operator's own, and Apply, which writes into the list (never the document).
// Refusals are error boxes through the application's message box; OnFocusField then names the control
// at fault and the cursor position in it (-1: unknown). Main thread only.

#include "foundation/uGuiTypes.h"
#include "foundation/uKeyNum.h"

#include <QString>

#include <array>
#include <functional>

class TKeyFormat;
class TKeyFormatList;

enum class TKeyFmtField : uint8_t
{
    kffTitle,
    kffValidChars,
    kffFPattern6,
    kffFParams6,
    kffFPattern3,
    kffFParams3,
    kffPPattern6,
    kffPParams6,
    kffPPattern3,
    kffPParams3
};
constexpr int kKeyFmtFieldCount = 10;

class TKeyFormatDlgData
{
public:
    // Asked before a format of the list with the same title is replaced: (question, flag); true goes on.
    using TConfirm = std::function<bool(const QString& AText, TConfirmFlag AFlag)>;

    // AIdx: the format to change, -1 for a new one. ATestNum: the test number the dialog starts with.
    TKeyFormatDlgData(TKeyFormatList& AList, int AIdx, const TKeyNum& ATestNum);

    // The sample the check writes and reads back: 6 distinct bytes, none of them zero.
    static TKeyNum CheckSample();

    // Loads the texts: a new format's generated title and empty texts, else the list format's.
    void Show();

    const QString& Text(TKeyFmtField AField) const { return m_aTexts[size_t(AField)]; }
    // The operator typed into a text control.
    void EditText(TKeyFmtField AField, const QString& AText);
    bool Modified() const { return m_fModified; }
    int Index() const { return m_nIdx; }

    // The test number and its decimal text.
    const TKeyNum& TestNum() const { return m_rKeyNum; }
    QString TestText() const;
    void SetTestNum(const TKeyNum& ANum);
    // The operator typed into the test edit; taken before a test, the check and Apply: a decimal number
    // gives its six low bytes (6 bytes long). Text that is no unsigned 64-bit number is refused where
    // the test number is used (FormatTest, TakeTypedTestNum) and left alone by the check and Apply.
    void EditTestText(const QString& AText);
    // The typed test text taken into the test number before it is used elsewhere (the key-number
    // dialog); false after the error box when it is no number, the test number then unchanged.
    bool TakeTypedTestNum();

    // "Format >": the test number (cut to 3 bytes when AShort) written with the format; false after the
    // error box (also when the typed test number is refused).
    bool FormatTest(bool AShort, QString& VText);
    // "< Parse": AText read as a short or long number; VDecimal the number in decimal.
    bool ParseTest(const QString& AText, bool AShort, QString& VDecimal);
    // The check of all nine texts; AReport shows "The format is correct." when it passes.
    bool Check(bool AReport);
    // Writes the format into the list (OK, Apply); false after a refusal. OnApplied follows a success.
    bool Apply(const TConfirm& AConfirm);

    std::function<void(TKeyFmtField AField, int APos)> OnFocusField;
    // The test edit holds a refused number: it takes the focus.
    std::function<void()> OnFocusTest;
    std::function<void()> OnApplied;

private:
    // False when the changed test text is no number (nothing taken).
    bool TakeTestText();
    void FillFormat(TKeyFormat& VFmt) const;
    bool Refuse(const QString& AText, TKeyFmtField AField, int APos);
    struct TStepError
    {
        QString m_sText;
        int m_nPos = -1;
        bool m_fPattern = false; // the error lies in the pattern, not in its parameters
    };
    // A failed step of the check: "Invalid value." and the reason; false.
    bool CheckStep(const TStepError& AError, TKeyFmtField APattern, TKeyFmtField AParams);
    bool RequiredFilled();

    TKeyFormatList& m_rList;
    int m_nIdx;
    TKeyNum m_rKeyNum;
    std::array<QString, kKeyFmtFieldCount> m_aTexts;
    QString m_sTestText;
    bool m_fTestChanged = false;
    bool m_fModified = false;
};
