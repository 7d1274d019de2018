// The event-log settings dialog's rules.

#include "controller_pages/uEventLogParamDlgData.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFileUtils.h"
#include "foundation/uKeyFormat.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"

#include <QDir>

namespace {

// The last component of a folder, a trailing "/" ignored.
QString LastComponent(const QString& ADir)
{
    // For "logs/12/" this gives "12", and a name without a slash is returned whole.
    const QString s = WithoutTrailingSlash(ADir);
    const qsizetype n = s.lastIndexOf(QLatin1Char('/'));
    return n < 0 ? s : s.mid(n + 1);
}

} // namespace

// Without a controller the members keep their defaults, and Apply later does nothing.
TEventLogParamDlgData::TEventLogParamDlgData(TCtrInfo* ACtrI) : m_pCtrI(ACtrI)
{
    if (m_pCtrI != nullptr) {
        m_fIndividual = m_pCtrI->EvLogIndividual();
        LoadModeSettings();
    }
}

// Keeps the order of the list and returns its own pointers, so the result must not outlive the
// formats.
std::vector<TKeyFormat*> TEventLogParamDlgData::OfferedKeyFormats(const TKeyFormatList& AList)
{
    std::vector<TKeyFormat*> a;
    for (int i = 0; i < AList.Count(); ++i)
        if (AList[i]->IsValidFormater())
            a.push_back(AList[i]);
    return a;
}

// Trims the end only: "logs \n" becomes "logs", while leading blanks stay.
QString TEventLogParamDlgData::TrimmedEditText(const QString& AText)
{
    qsizetype n = AText.size();
    while (n > 0 && (AText[n - 1].isSpace() || AText[n - 1].category() == QChar::Other_Control))
        --n;
    return AText.left(n);
}

// Undoes the joining done in LoadModeSettings. With the id text "12", "logs/12" gives "logs", "12"
// gives an empty string, "/12" gives "/", and "logs" is returned unchanged because it does not end
// with the id.
QString TEventLogParamDlgData::CommonDirOf(const QString& ALogDir, const QString& AIdText)
{
    if (LastComponent(ALogDir) != AIdText)
        return ALogDir;
    const QString s = WithoutTrailingSlash(ALogDir);
    const qsizetype n = s.lastIndexOf(QLatin1Char('/'));
    if (n < 0)
        return QString();
    return n == 0 ? QStringLiteral("/") : s.left(n);
}

QString TEventLogParamDlgData::IdText() const
{
    return m_pCtrI != nullptr ? CtrIdToStr(m_pCtrI->m_nId) : QString();
}

QString TEventLogParamDlgData::DocDir()
{
    return g_pApp != nullptr ? WithoutTrailingSlash(QDir::cleanPath(g_pApp->GetFullDocDirPath(false))) : QString();
}

// Overwrites all four working values from the store of the current mode, so anything not applied
// is lost.
void TEventLogParamDlgData::LoadModeSettings()
{
    if (m_pCtrI == nullptr)
        return;
    if (m_fIndividual) {
        m_sLogDir = m_pCtrI->m_sEvLogDir;
        m_nSplit = m_pCtrI->m_nEvLogSplit;
        m_nMin = m_pCtrI->m_nEvLogMin;
        m_pKeyNumFmt = m_pCtrI->m_pEvLogKeyFmt;
        return;
    }
    const QString sCommon = g_pAppSettings != nullptr ? g_pAppSettings->m_sEvLogDir : QString();
    // Under the common settings each controller logs into a subfolder named by its id: "logs"
    // becomes "logs/12", and an empty common folder gives just "12".
    m_sLogDir = sCommon.isEmpty() ? IdText() : sCommon + QLatin1Char('/') + IdText();
    m_nSplit = g_pAppSettings != nullptr ? g_pAppSettings->m_nEvLogSplit : TEvLogSplitMode::elsNone;
    m_nMin = g_pAppSettings != nullptr ? g_pAppSettings->m_nEvLogMin : 0;
    m_pKeyNumFmt = g_pDbDoc != nullptr ? g_pDbDoc->m_pEvLogKeyFmt : nullptr;
}

bool TEventLogParamDlgData::SetIndividual(bool AIndividual)
{
    if (AIndividual == m_fIndividual)
        return false;
    m_fIndividual = AIndividual;
    LoadModeSettings();
    return true;
}

QString TEventLogParamDlgData::DialogStartDir(const QString& AEditText, bool AEdited)
{
    // Typed text becomes the working folder here, even if the browse dialog is then cancelled.
    if (AEdited)
        m_sLogDir = WithoutTrailingSlash(TrimmedEditText(AEditText));
    return GetExistingDir(CombinePath(m_sLogDir, DocDir()));
}

QString TEventLogParamDlgData::FolderChosen(const QString& AChosen)
{
    QString s = WithoutTrailingSlash(AChosen);
    // In common mode the id is added unless the folder already ends with it, so choosing "/data"
    // or "/data/12" both give "/data/12". The root is treated apart to avoid a doubled slash.
    if (!m_fIndividual && LastComponent(s) != IdText())
        s = (s == QStringLiteral("/") ? s : s + QLatin1Char('/')) + IdText();
    const QString sDoc = DocDir();
    // The folder is kept relative to the document's folder when that is known, and otherwise as
    // chosen.
    m_sLogDir = sDoc.isEmpty() ? s : ExtractRelativePathTo(s, sDoc);
    return m_sLogDir;
}

QString TEventLogParamDlgData::FolderToShow(const QString& AEditText) const
{
    return GetExistingDir(CombinePath(TrimmedEditText(AEditText), DocDir()));
}

void TEventLogParamDlgData::Apply()
{
    if (m_pCtrI == nullptr)
        return;
    TCtrInfo& c = *m_pCtrI;
    if (m_fIndividual) {
        // Only the controller changes here; its log flag and log index are passed back as they
        // are.
        c.SetEvLogParams(c.EventLog(), true, m_sLogDir, m_nMin, m_nSplit, m_pKeyNumFmt, c.m_nEvLogIdx);
        return;
    }
    // The id must come off before the common folder is stored; otherwise the next load would add
    // it again and give "logs/12/12". The key format is stored by name, empty when there is none.
    if (g_pAppSettings != nullptr)
        g_pAppSettings->SetEvLogOptions(CommonDirOf(m_sLogDir, IdText()), m_nSplit, m_nMin,
                                        m_pKeyNumFmt != nullptr ? m_pKeyNumFmt->m_sName : QString());
    // Passes the controller's own values back unchanged and only turns the individual flag off, so
    // they are there again when the operator returns to that mode.
    c.SetEvLogParams(c.EventLog(), false, c.m_sEvLogDir, c.m_nEvLogMin, c.m_nEvLogSplit, c.m_pEvLogKeyFmt,
                     c.m_nEvLogIdx);
}
