/*
 * Holds the texts of one key format while they are edited and writes them to the list only after
 * they pass validation. Show loads the texts and EditText replaces single ones; Check and the two
 * tests build a temporary TKeyFormat from them, so trying things out leaves the list alone until
 * Apply. Every format refusal ends in Refuse, which shows the reason and then points at the field.
 * The typed test number is kept as text and converted when an operation needs it. Show has to run
 * before the texts are used, since the constructor loads nothing.
 */
#include "settings_dialogs/uKeyFormatDlgData.h"

#include "app/uAppMsgBox.h"
#include "foundation/uKeyFormat.h"

#include <QCoreApplication>

namespace {

using F = TKeyFmtField;

// This class is no QObject and has no tr() of its own, so its messages are looked up in the
// translation context of the dialog.
QString Tr(const char* AText)
{
    return QCoreApplication::translate("TfmKeyFormatDlg", AText);
}

} // namespace

TKeyFormatDlgData::TKeyFormatDlgData(TKeyFormatList& AList, int AIdx, const TKeyNum& ATestNum)
    : m_rList(AList), m_nIdx(AIdx), m_rKeyNum(ATestNum)
{
}

TKeyNum TKeyFormatDlgData::CheckSample()
{
    const uint8_t aBytes[TKeyNum::MaxLen] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    TKeyNum num;
    num.SetData(aBytes, TKeyNum::MaxLen);
    return num;
}

void TKeyFormatDlgData::Show()
{
    m_aTexts.fill(QString());
    // An index outside the list is turned into -1, which the rest of the class reads as "new
    // format". Apply relies on this when it chooses between adding and renaming.
    if (m_nIdx < 0 || m_nIdx >= m_rList.Count()) {
        m_nIdx = -1;
        m_aTexts[size_t(F::kffTitle)] = m_rList.GenerateKeyFormatName();
    } else {
        const TKeyFormat& f = *m_rList[m_nIdx];
        // The order of these ten values must follow TKeyFmtField exactly, because Text and
        // EditText index the array by the enum's value. A field added to the enum needs its place
        // here and a larger kKeyFmtFieldCount.
        m_aTexts = {f.m_sName,      f.m_sValidChars, f.m_sFPattern6, f.m_sFParams6, f.m_sFPattern3,
                    f.m_sFParams3,  f.m_sPPattern6,  f.m_sPParams6,  f.m_sPPattern3, f.m_sPParams3};
    }
    m_fTestChanged = false;
    m_fModified = false;
}

void TKeyFormatDlgData::EditText(TKeyFmtField AField, const QString& AText)
{
    m_aTexts[size_t(AField)] = AText;
    m_fModified = true;
}

QString TKeyFormatDlgData::TestText() const
{
    return QString::number(m_rKeyNum.GetAsUInt64());
}

void TKeyFormatDlgData::SetTestNum(const TKeyNum& ANum)
{
    // A number set from outside wins over text still waiting in the edit; clearing the flag keeps
    // TakeTestText from overwriting it later.
    m_rKeyNum = ANum;
    m_fTestChanged = false;
}

void TKeyFormatDlgData::EditTestText(const QString& AText)
{
    m_sTestText = AText;
    m_fTestChanged = true;
}

// Converts the pending text once; with nothing pending it succeeds and keeps the current number.
// Text that fails to convert stays pending, so the next operation that needs the number meets it
// again.
bool TKeyFormatDlgData::TakeTestText()
{
    if (!m_fTestChanged)
        return true;
    bool fOk = false;
    const uint64_t nValue = m_sTestText.toULongLong(&fOk, 10);
    if (!fOk)
        return false;
    m_fTestChanged = false;
    uint8_t aBytes[TKeyNum::MaxLen];
    // The lowest byte goes first and bits above the 48th are dropped. For example 258 (0x0102)
    // gives the bytes 2, 1, 0, 0, 0, 0.
    for (int i = 0; i < TKeyNum::MaxLen; ++i)
        aBytes[i] = uint8_t(nValue >> (8 * i));
    m_rKeyNum.SetData(aBytes, TKeyNum::MaxLen);
    return true;
}

bool TKeyFormatDlgData::TakeTypedTestNum()
{
    if (TakeTestText())
        return true;
    // The edit would show one number while the test used another.
    AppMsgBox(Tr("Invalid value.") + QStringLiteral("\r\n") +
                  Tr("\"Original key number (decimal):\" is not a whole number from 0 to 18446744073709551615."),
              TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
    if (OnFocusTest)
        OnFocusTest();
    return false;
}

// The title is left out on purpose: the name is set through the list's AddFormat or RenameFormat
// in Apply, and Check has no use for it.
void TKeyFormatDlgData::FillFormat(TKeyFormat& VFmt) const
{
    auto t = [this](F AField) { return m_aTexts[size_t(AField)]; };
    VFmt.m_sValidChars = t(F::kffValidChars);
    VFmt.m_sFPattern6 = t(F::kffFPattern6);
    VFmt.m_sFParams6 = t(F::kffFParams6);
    VFmt.m_sFPattern3 = t(F::kffFPattern3);
    VFmt.m_sFParams3 = t(F::kffFParams3);
    VFmt.m_sPPattern6 = t(F::kffPPattern6);
    VFmt.m_sPParams6 = t(F::kffPParams6);
    VFmt.m_sPPattern3 = t(F::kffPPattern3);
    VFmt.m_sPParams3 = t(F::kffPParams3);
}

// The box comes before the focus callback, so the cursor is placed once the operator has closed
// the message. The result is false in every case, which lets callers refuse and return in one
// statement.
bool TKeyFormatDlgData::Refuse(const QString& AText, TKeyFmtField AField, int APos)
{
    AppMsgBox(AText, TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
    if (OnFocusField)
        OnFocusField(AField, APos);
    return false;
}

bool TKeyFormatDlgData::FormatTest(bool AShort, QString& VText)
{
    if (!TakeTypedTestNum())
        return false;
    // A copy is cut, so a short test does not shorten the stored test number.
    TKeyNum num = m_rKeyNum;
    if (AShort && num.GetLength() > 3)
        num.SetLength(3);
    // The length decides here, not AShort: a test number that is already 3 bytes long takes the
    // short pair for either button. If the short pattern is empty, the long pair is used even for
    // 3 bytes.
    const bool fShortPair = num.GetLength() == 3 && !Text(F::kffFPattern3).isEmpty();
    const F nPattern = fShortPair ? F::kffFPattern3 : F::kffFPattern6;
    const F nParams = fShortPair ? F::kffFParams3 : F::kffFParams6;
    // The chosen pair stands in the long slot, which a format uses for a number of any length.
    TKeyFormat fmt;
    fmt.m_sValidChars = Text(F::kffValidChars);
    fmt.m_sFPattern6 = Text(nPattern);
    fmt.m_sFParams6 = Text(nParams);
    QString sError;
    int nPos = -1;
    bool fPatternError = false;
    if (num.TryFormatNum1(&fmt, VText, &sError, &nPos, &fPatternError))
        return true;
    // The short number's controls when the number is short, else the long one's.
    const bool fShortNum = num.GetLength() == 3;
    const F nAt = fPatternError ? (fShortNum ? F::kffFPattern3 : F::kffFPattern6)
                                : (fShortNum ? F::kffFParams3 : F::kffFParams6);
    return Refuse(sError, nAt, nPos);
}

bool TKeyFormatDlgData::ParseTest(const QString& AText, bool AShort, QString& VDecimal)
{
    TakeTestText();
    const F nPattern = AShort ? F::kffPPattern3 : F::kffPPattern6;
    const F nParams = AShort ? F::kffPParams3 : F::kffPParams6;
    TKeyFormat fmt;
    fmt.m_sValidChars = Text(F::kffValidChars);
    // The chosen pair fills both slots, so the parser finds the same texts whichever slot it reads
    // for this length.
    fmt.m_sPPattern6 = fmt.m_sPPattern3 = Text(nPattern);
    fmt.m_sPParams6 = fmt.m_sPParams3 = Text(nParams);
    TKeyNum num;
    QString sError;
    int nPos = -1;
    bool fPatternError = false;
    // Unlike in FormatTest, AShort alone picks the pair, so an error always belongs to the fields
    // that were used.
    if (!num.TryParseStr1(AText, &fmt, AShort, &sError, &nPos, &fPatternError))
        return Refuse(sError, fPatternError ? nPattern : nParams, nPos);
    VDecimal = QString::number(num.GetAsUInt64());
    return true;
}

bool TKeyFormatDlgData::CheckStep(const TStepError& AError, TKeyFmtField APattern, TKeyFmtField AParams)
{
    return Refuse(Tr("Invalid value.") + QStringLiteral("\r\n") + AError.m_sText, AError.m_fPattern ? APattern : AParams,
                  AError.m_nPos);
}

// Runs up to four steps in a chain: write the sample in the long form, read that text back, write
// the resulting number cut to 3 bytes, read the short text. The first step that fails is reported
// against its own pattern or parameter field and the later ones are not tried.
bool TKeyFormatDlgData::Check(bool AReport)
{
    TakeTestText();
    TKeyFormat fmt;
    FillFormat(fmt);
    QString sText;
    TStepError e;
    const TKeyNum sample = CheckSample();
    if (!sample.TryFormatNum1(&fmt, sText, &e.m_sText, &e.m_nPos, &e.m_fPattern))
        return CheckStep(e, F::kffFPattern6, F::kffFParams6);
    TKeyNum num;
    if (!num.TryParseStr1(sText, &fmt, false, &e.m_sText, &e.m_nPos, &e.m_fPattern))
        return CheckStep(e, F::kffPPattern6, F::kffPParams6);
    num.SetLength(3);
    // The short steps are optional: each runs only when its own pattern is filled in.
    if (!fmt.m_sFPattern3.isEmpty() && !num.TryFormatNum1(&fmt, sText, &e.m_sText, &e.m_nPos, &e.m_fPattern))
        return CheckStep(e, F::kffFPattern3, F::kffFParams3);
    TKeyNum shortNum;
    if (!fmt.m_sPPattern3.isEmpty() && !shortNum.TryParseStr1(sText, &fmt, true, &e.m_sText, &e.m_nPos, &e.m_fPattern))
        return CheckStep(e, F::kffPPattern3, F::kffPParams3);
    if (AReport)
        AppMsgBox(Tr("The format is correct."), TMsgBoxIcon::Information, TMsgBoxButtons::Ok);
    return true;
}

// The title, the long writing pattern and both long parsing texts are mandatory. The short parsing
// pattern and its parameters go together: both filled or both empty. Valid characters, the writing
// parameters and the short writing pattern may stay empty.
bool TKeyFormatDlgData::RequiredFilled()
{
    const QString sRequired = Tr("The field must be filled in.");
    if (Text(F::kffTitle).isEmpty())
        return Refuse(sRequired, F::kffTitle, -1);
    const bool fShortPattern = !Text(F::kffPPattern3).isEmpty();
    const bool fShortParams = !Text(F::kffPParams3).isEmpty();
    if (!Text(F::kffFPattern6).isEmpty() && !Text(F::kffPPattern6).isEmpty() && !Text(F::kffPParams6).isEmpty() &&
        fShortPattern == fShortParams)
        return true;
    // Finds the first empty field in the order of the form. If all four are filled, the broken
    // rule can only be a short parsing pattern without its parameters, which the last line
    // reports.
    for (F nField : {F::kffFPattern6, F::kffPPattern6, F::kffPParams6, F::kffPPattern3})
        if (Text(nField).isEmpty())
            return Refuse(sRequired, nField, -1);
    return Refuse(sRequired, F::kffPParams3, -1);
}

// Nothing in the list changes until the required fields, the check and the question about a
// duplicate title have all passed. Afterwards m_nIdx names the stored format, so a second Apply of
// a new format updates it instead of adding another.
bool TKeyFormatDlgData::Apply(const TConfirm& AConfirm)
{
    TakeTestText();
    if (!RequiredFilled() || !Check(false))
        return false;
    const QString& sTitle = Text(F::kffTitle);
    const bool fNew = m_nIdx < 0;
    // An unchanged title skips the search, as the format would otherwise find itself as its own
    // duplicate.
    if (fNew || m_rList[m_nIdx]->m_sName != sTitle) {
        int nOther = -1;
        if (m_rList.SearchName(sTitle, nOther)) {
            // Without a callback the duplicate is replaced unasked.
            if (AConfirm && !AConfirm(Tr("\"%1\" is already in the list. Replace it?").arg(sTitle),
                                      TConfirmFlag::cfReplaceItem))
                return false;
            m_rList.Delete(nOther);
            // Deleting an earlier row moves the edited one up. With the format at row 3 and the
            // duplicate at row 1, m_nIdx becomes 2 before RenameFormat uses it.
            if (!fNew && nOther < m_nIdx)
                --m_nIdx;
        }
        // The index is taken from the list again, because adding or renaming may place the format
        // at another row.
        m_nIdx = fNew ? m_rList.AddFormat(sTitle) : m_rList.RenameFormat(m_nIdx, sTitle);
    }
    FillFormat(*m_rList[m_nIdx]);
    m_fModified = false;
    if (OnApplied)
        OnApplied();
    return true;
}
