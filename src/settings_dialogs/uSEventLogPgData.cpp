/*
 * Keeps the check list of stored values in step with the working settings and connects the page to
 * the document's key formats. Ticks are written to the working set as they happen, but the row
 * order lives only in m_oRows until SaveOrder copies it. LoadRows rebuilds the rows from the
 * working copy, whereas Retick refreshes just the ticks and so preserves an unsaved order. Key
 * formats are addressed by their index in the document's list, and the methods that use them
 * accept a null document.
 */
#include "settings_dialogs/uSEventLogPgData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uKeyFormat.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>

#include <iterator>

namespace {

// Bit n stands for value n and bit 0 stays clear: 2+4+8+16+32+64 = 126 covers values 1 to 6, and
// 2^17 - 2 = 0x1FFFE covers 1 to 16.
constexpr uint64_t kEvLogDefaultValues = 126; // values 1 to 6
constexpr uint64_t kEvLogAllValues = 0x1FFFE; // values 1 to 16
const QString kEvLogDefaultKeyFormat = QStringLiteral("Dallas");

TEvLogParam LogParam(int AValue)
{
    return TEvLogParam(AValue);
}

} // namespace

QString TSEventLogPgData::ValueCaption(int AValue)
{
    // The position in this table is the value minus 1, so the order must not change: 1 gives the
    // event position, 16 the key description, and 0 or 17 an empty string. The macro only marks
    // the texts for translation; the lookup happens on each call and follows the language then
    // installed.
    static const char* const kCaptions[] = {
        QT_TRANSLATE_NOOP("TfmSEventLogPg", "Event Position in Controller"),
        QT_TRANSLATE_NOOP("TfmSEventLogPg", "Event type"),
        QT_TRANSLATE_NOOP("TfmSEventLogPg", "Date and time"),
        QT_TRANSLATE_NOOP("TfmSEventLogPg", "Direction"),
        QT_TRANSLATE_NOOP("TfmSEventLogPg", "Key number"),
        QT_TRANSLATE_NOOP("TfmSEventLogPg", "Employee's name"),
        QT_TRANSLATE_NOOP("TfmSEventLogPg", "Raw data"),
        QT_TRANSLATE_NOOP("TfmSEventLogPg", "Event subtype"),
        QT_TRANSLATE_NOOP("TfmSEventLogPg", "Event flags"),
        QT_TRANSLATE_NOOP("TfmSEventLogPg", "Mode"),
        QT_TRANSLATE_NOOP("TfmSEventLogPg", "Key Bank No."),
        QT_TRANSLATE_NOOP("TfmSEventLogPg", "Key position in the key bank"),
        QT_TRANSLATE_NOOP("TfmSEventLogPg", "Key type"),
        QT_TRANSLATE_NOOP("TfmSEventLogPg", "Key flags"),
        QT_TRANSLATE_NOOP("TfmSEventLogPg", "Key access"),
        QT_TRANSLATE_NOOP("TfmSEventLogPg", "Key description"),
    };
    if (AValue < 1 || AValue > int(std::size(kCaptions)))
        return QString();
    return QCoreApplication::translate("TfmSEventLogPg", kCaptions[AValue - 1]);
}

void TSEventLogPgData::LoadRows()
{
    const TAppSettings& s = m_rDlg.WorkSet();
    m_oRows.m_aRows.clear();
    // The position value is not taken from m_aEvLogOrder. It is put in front by hand, which is why
    // row i corresponds to order entry i - 1.
    m_oRows.m_aRows.push_back({int(TEvLogParam::elpEventIdx), true});
    for (TEvLogParam n : s.m_aEvLogOrder)
        m_oRows.m_aRows.push_back({int(n), s.m_nEvLogSValues.Contains(n)});
}

void TSEventLogPgData::TickRow(int ARow, bool AChecked)
{
    // Row 0 is the fixed position row, so a tick on it is ignored, as is a row outside the list.
    if (ARow <= 0 || ARow >= m_oRows.Count())
        return;
    TSettingsCheckRow& r = m_oRows.m_aRows[size_t(ARow)];
    r.m_fChecked = AChecked;
    TEvLogParams& set = m_rDlg.WorkSet().m_nEvLogSValues;
    if (AChecked)
        set.Include(LogParam(r.m_nValue));
    else
        set.Exclude(LogParam(r.m_nValue));
    m_rDlg.SetModifiedFlag(true);
}

bool TSEventLogPgData::CheckAll()
{
    TEvLogParams& set = m_rDlg.WorkSet().m_nEvLogSValues;
    // Only bits 1 to 16 are compared, and the assignment below ORs them in, so other bits in the
    // set neither matter nor get lost.
    if ((set.ToBits() & kEvLogAllValues) == kEvLogAllValues)
        return false;
    set = TEvLogParams::FromBits(set.ToBits() | kEvLogAllValues);
    m_rDlg.SetModifiedFlag(true);
    Retick();
    return true;
}

bool TSEventLogPgData::UncheckAll()
{
    TEvLogParams& set = m_rDlg.WorkSet().m_nEvLogSValues;
    if (set.IsEmpty())
        return false;
    // The position value stays in the set, in agreement with the fixed first row, which Retick
    // does not touch.
    set = TEvLogParams{TEvLogParam::elpEventIdx};
    m_rDlg.SetModifiedFlag(true);
    Retick();
    return true;
}

bool TSEventLogPgData::DropRow(int AFrom, int ARowUnderMouse)
{
    // The working copy still has the old order after this; SaveOrder has to run for the move to be
    // stored.
    if (!m_oRows.Move(AFrom, m_oRows.DropTarget(ARowUnderMouse)))
        return false;
    m_rDlg.SetModifiedFlag(true);
    return true;
}

void TSEventLogPgData::SaveOrder()
{
    TEvLogParsOrder& order = m_rDlg.WorkSet().m_aEvLogOrder;
    // Row 1 goes to order[0], row 2 to order[1] and so on. Both bounds are checked, so with fewer
    // rows than entries the remaining entries keep their values.
    for (int i = 1; i < m_oRows.Count() && i <= int(order.size()); ++i)
        order[size_t(i - 1)] = LogParam(m_oRows.m_aRows[size_t(i)].m_nValue);
}

void TSEventLogPgData::Retick()
{
    const TEvLogParams& set = m_rDlg.WorkSet().m_nEvLogSValues;
    for (int i = 1; i < m_oRows.Count(); ++i) {
        TSettingsCheckRow& r = m_oRows.m_aRows[size_t(i)];
        r.m_fChecked = set.Contains(LogParam(r.m_nValue));
    }
}

QStringList TSEventLogPgData::KeyFormatNames() const
{
    QStringList a;
    if (m_pDoc)
        for (int i = 0; i < m_pDoc->m_oKeyFmts.Count(); ++i)
            a << m_pDoc->m_oKeyFmts[i]->m_sName;
    return a;
}

int TSEventLogPgData::CurrentKeyFormat() const
{
    if (!m_pDoc || !m_pDoc->m_pEvLogKeyFmt)
        return -1;
    for (int i = 0; i < m_pDoc->m_oKeyFmts.Count(); ++i)
        if (m_pDoc->m_oKeyFmts[i] == m_pDoc->m_pEvLogKeyFmt)
            return i;
    return -1;
}

TKeyFormat* TSEventLogPgData::KeyFormat(int AIndex) const
{
    return m_pDoc && AIndex >= 0 && AIndex < m_pDoc->m_oKeyFmts.Count() ? m_pDoc->m_oKeyFmts[AIndex] : nullptr;
}

void TSEventLogPgData::SaveKeyFormat(int AIndex)
{
    TKeyFormat* pFmt = KeyFormat(AIndex);
    // A null result covers index -1, an index past the end and a missing document, so m_pDoc can
    // be used below without its own check.
    if (!pFmt)
        return;
    m_pDoc->SetEvLogKeyFmt(pFmt);
    m_rDlg.WorkSet().m_sEvLogKeyFmt = pFmt->m_sName;
}

bool TSEventLogPgData::ResetToDefault()
{
    TAppSettings& s = m_rDlg.WorkSet();
    const TKeyFormat* pCur = m_pDoc ? m_pDoc->m_pEvLogKeyFmt : nullptr;
    // Without a document or an event-log format this is false, and the reset goes ahead even if
    // all other values are at their defaults.
    const bool fDefaultFormat = pCur && pCur->m_sName == kEvLogDefaultKeyFormat;
    if (s.m_nEvLogSplit == TEvLogSplitMode::elsByDay && s.m_nEvLogMin == 0 && fDefaultFormat && !s.m_fEvLogFullShare &&
        s.m_nEvLogSValues.ToBits() == kEvLogDefaultValues && s.m_aEvLogOrder == TAppSettingsFields::DefaultEvLogOrder())
        return false;
    s.m_nEvLogSplit = TEvLogSplitMode::elsByDay;
    s.m_nEvLogMin = 0;
    TKeyFormat* pDallas = nullptr;
    // If the document has no format of that name, its current format and the stored name are left
    // alone while the other values are still reset.
    if (m_pDoc && m_pDoc->SearchKeyFormatByName(kEvLogDefaultKeyFormat, pDallas)) {
        m_pDoc->SetEvLogKeyFmt(pDallas);
        s.m_sEvLogKeyFmt = pDallas->m_sName;
    }
    s.m_fEvLogFullShare = false;
    s.m_nEvLogSValues = TEvLogParams::FromBits(kEvLogDefaultValues);
    s.m_aEvLogOrder = TAppSettingsFields::DefaultEvLogOrder();
    m_rDlg.SetModifiedFlag(true);
    // The rows are rebuilt last because they are read from the order and the value set assigned
    // above.
    LoadRows();
    return true;
}
