/*
 * Maps list rows to confirmation flags by number and edits the flag set directly in the dialog's
 * working copy. Each method that changes the set also marks the dialog modified, and its result
 * tells the caller whether the request was carried out. Nothing is cached except the captions, so
 * RowChecked reflects the latest change.
 */
#include "settings_dialogs/uSConfirmPgData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uGuiHandbooks.h"
#include "settings_dialogs/uSettingsTab.h"

#include <QCoreApplication>

namespace {

constexpr int kFlagRows = 9;

// Indexed by row, so the order has to follow the values of TConfirmFlag. The texts are only marked
// for translation here; RowTip translates them under the same context, and a %s stays in the tip
// as it is.
const char* const c_aTips[kFlagRows] = {
    QT_TRANSLATE_NOOP("TfmSConfirmPg", "Quit Brelvane?"),
    QT_TRANSLATE_NOOP("TfmSConfirmPg", "Document was modified. Do you want to save it?"),
    QT_TRANSLATE_NOOP("TfmSConfirmPg", "Delete \"%s\"?"),
    QT_TRANSLATE_NOOP("TfmSConfirmPg", "\"%s\" is already in the list. Replace it?"),
    QT_TRANSLATE_NOOP("TfmSConfirmPg", "Reboot the %s converter?"),
    QT_TRANSLATE_NOOP("TfmSConfirmPg", "Update the converter firmware to a new version (%s->%s)?"),
    QT_TRANSLATE_NOOP("TfmSConfirmPg", "Update the controller firmware to a new version (%s->%s)?"),
    QT_TRANSLATE_NOOP("TfmSConfirmPg", "The flag \"Short Number\" is set, but the high part of the key number is not "
                                       "zero. Do you really want to shorten the number?"),
    QT_TRANSLATE_NOOP("TfmSConfirmPg", "Perhaps the number is short, because the high part of the number is zero. "
                                       "Continue without setting the flag Short Number?"),
};

} // namespace

TSConfirmPgData::TSConfirmPgData(ISettingsDlg& ADlg)
    : m_rDlg(ADlg), m_aCaptions(ParseCaptions(LoadHandbookResource(QStringLiteral("RCONFIRMS"))))
{
}

QStringList TSConfirmPgData::ParseCaptions(const QByteArray& AText)
{
    return HandbookLines(AText);
}

// The range check comes before the cast, so a row of -1 or 9 never becomes a flag.
std::optional<TConfirmFlag> TSConfirmPgData::TryRowToFlag(int ARow)
{
    if (ARow < 0 || ARow >= kFlagRows)
        return std::nullopt;
    return static_cast<TConfirmFlag>(ARow);
}

QString TSConfirmPgData::RowTip(int ARow)
{
    return TryRowToFlag(ARow) ? QCoreApplication::translate("TfmSConfirmPg", c_aTips[ARow]) : QString();
}

bool TSConfirmPgData::RowChecked(int ARow) const
{
    // The bounds keep the shift valid. With the default set 508, row 1 gives 254, whose low bit is
    // 0 (unticked), and row 2 gives 127, whose low bit is 1 (ticked).
    return ARow >= 0 && ARow <= 15 && ((m_rDlg.WorkSet().m_nConfirms.ToBits() >> ARow) & 1u) != 0;
}

bool TSConfirmPgData::SetRowChecked(int ARow, bool AChecked)
{
    const std::optional<TConfirmFlag> flag = TryRowToFlag(ARow);
    if (!flag)
        return false;
    // A reference, so Include and Exclude act on the working copy itself.
    TConfirmFlags& confirms = m_rDlg.WorkSet().m_nConfirms;
    if (AChecked)
        confirms.Include(*flag);
    else
        confirms.Exclude(*flag);
    m_rDlg.SetModifiedFlag(true);
    return true;
}

bool TSConfirmPgData::SetConfirms(uint32_t ABits)
{
    TConfirmFlags& confirms = m_rDlg.WorkSet().m_nConfirms;
    // An equal set leaves the dialog's modified state alone: a second reset in a row finds 508 and
    // returns false.
    if (confirms.ToBits() == ABits)
        return false;
    confirms = TConfirmFlags::FromBits(ABits);
    m_rDlg.SetModifiedFlag(true);
    return true;
}
