/*
 * Translates between the page's controls and the dialog's working settings, and makes the list of
 * reader ports. The object is subscribed to the application and the document while it lives; a
 * change in either one's readers marks the list as outdated and refills it at once only if it is
 * dropped down. Edits of the port, autostart and debug log are written immediately and flag the
 * dialog as modified. The check boxes travel as one TChecks through LoadChecks and Save, and Save
 * leaves the flag to its caller.
 */
#include "settings_dialogs/uSGeneralPgData.h"

#include "app/uApp.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFileUtils.h"
#include "settings_dialogs/uSettingsTab.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>

namespace {

// The stored form of the automatic choice. It must not be translated, unlike AutoCaption, or a
// port saved in one language would not be recognised in another.
const QString c_sAutoPort = QStringLiteral("<auto>");
// The longest text the short form of the debug log's path may have.
constexpr qsizetype kMaxShortPath = 260;

} // namespace

TSGeneralPgData::TSGeneralPgData(ISettingsDlg& ADlg, TApp* AApp, TDbDoc* ADoc)
    : m_rDlg(ADlg), m_pApp(AApp), m_pDoc(ADoc)
{
    if (m_pApp != nullptr)
        m_pApp->AddNotifyHandler<&TSGeneralPgData::OnAppChange>(this);
    if (m_pDoc != nullptr)
        m_pDoc->AddNotifyHandler<&TSGeneralPgData::OnDocChange>(this);
}

TSGeneralPgData::~TSGeneralPgData()
{
    // A handler left registered would be called on a destroyed object. The application and the
    // document must still exist at this point, because both pointers are used.
    if (m_pApp != nullptr)
        m_pApp->RemoveNotifyHandler(this);
    if (m_pDoc != nullptr)
        m_pDoc->RemoveNotifyHandler(this);
}

QString TSGeneralPgData::AutoCaption()
{
    return QCoreApplication::translate("TfmSGeneralPg", "<Auto>");
}

// Joins the port, " | " and the model, then the serial number and firmware version if they are
// known. A reader of undefined model gives the bare port. ExtractUsbReaderPort relies on the bar
// to get the port back.
QString TSGeneralPgData::ReaderItemText(const TRdInfo& AReader)
{
    QString s = AReader.m_sPortName;
    if (AReader.m_nModel == TRdModel::rmModelUndef)
        return s;
    s += QStringLiteral(" | ") + RdModelToStr(AReader.m_nModel);
    if (AReader.m_nSn > 0)
        s += QStringLiteral(" s/n:%1").arg(AReader.m_nSn);
    if (AReader.m_nFwVersion != 0)
        s += QStringLiteral(" FW:") + VersionToStr(AReader.m_nFwVersion);
    return s;
}

std::vector<TSGeneralPgData::TPortItem> TSGeneralPgData::MakePortItems(TReaderTypes ALiveScan,
                                                                       const std::vector<TRdInfo>& AReaders,
                                                                       const QStringList& ACcidReaders)
{
    // The automatic item has to stay first: StoredPortIndex and PortChosen take index 0 for it
    // without looking at its text.
    std::vector<TPortItem> items{{AutoCaption(), TPortType::ptComPort}};
    if (ALiveScan.Contains(TReaderType::rUsbReader))
        for (const TRdInfo& r : AReaders)
            if (r.m_fPresent)
                items.push_back({ReaderItemText(r), TPortType::ptComPort});
    if (ALiveScan.Contains(TReaderType::rCcidReader))
        for (const QString& name : ACcidReaders)
            items.push_back({name, TPortType::ptCCID});
    return items;
}

QString TSGeneralPgData::ExtractUsbReaderPort(const QString& AText)
{
    if (AText == AutoCaption())
        return c_sAutoPort;
    // For "COM3 | X" the bar is at 5, the left part is "COM3 " and dropping one space gives
    // "COM3". Text without a bar, such as a typed port, is returned whole.
    const qsizetype n = AText.indexOf(QLatin1Char('|'));
    if (n < 0)
        return AText;
    QString s = AText.left(n);
    if (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

QString TSGeneralPgData::DebugLogCaption(const QString& ACaption, const QString& ALogPath)
{
    // A path of 260 characters is still shown; from 261 on the caption stays without it.
    if (ALogPath.isEmpty() || ALogPath.size() > kMaxShortPath)
        return ACaption;
    return ACaption + QStringLiteral(" (%1)").arg(ALogPath);
}

std::vector<TSGeneralPgData::TPortItem> TSGeneralPgData::PortItems()
{
    m_fInitRdCombo = true;
    static const std::vector<TRdInfo> c_aNoReaders;
    // Taken from the settings in force, not the working copy, so a search box ticked on the page
    // does not alter the list by itself.
    const TReaderTypes live = g_pAppSettings != nullptr ? g_pAppSettings->m_nScanReaders : TReaderTypes{};
    return MakePortItems(live, m_pDoc != nullptr ? m_pDoc->m_oReaders : c_aNoReaders,
                         m_pApp != nullptr ? m_pApp->m_aCcidReaders : QStringList());
}

void TSGeneralPgData::ReadersChanged()
{
    // Cleared before the refill, because PortItems sets it again; the other order would leave a
    // freshly filled list marked as outdated.
    m_fInitRdCombo = false;
    if (IsDroppedDown && IsDroppedDown() && OnRefill)
        OnRefill();
}

void TSGeneralPgData::OnAppChange(TSimpleNotifier*)
{
    // m_pApp needs no null test, since the handler is registered only when it is set; the same
    // holds for m_pDoc below.
    if (m_pApp->m_nU.Contains(TApp::TAppUFlag::aufCcidReaderList))
        ReadersChanged();
}

void TSGeneralPgData::OnDocChange(TSimpleNotifier*)
{
    const TDbDoc::TUpdateInfo* pU = m_pDoc->U();
    if (pU != nullptr && pU->m_nFlags.Contains(TDbDoc::TDbDocUFlag::dduRdList))
        ReadersChanged();
}

int TSGeneralPgData::StoredPortIndex(const std::vector<TPortItem>& AItems) const
{
    const QString& sPort = m_rDlg.WorkSet().m_sDeskReader;
    if (sPort == c_sAutoPort)
        return 0;
    // Starts at 1 because item 0 carries the translated caption and was dealt with through the
    // marker. A result of -1 tells the page to show the stored text itself.
    for (size_t i = 1; i < AItems.size(); ++i)
        if (AItems[i].m_sText == sPort)
            return static_cast<int>(i);
    return -1;
}

void TSGeneralPgData::PortChosen(const std::vector<TPortItem>& AItems, int AIndex)
{
    if (AIndex < 0 || static_cast<size_t>(AIndex) >= AItems.size())
        return;
    TAppSettings& s = m_rDlg.WorkSet();
    if (AIndex == 0) {
        s.m_sDeskReader = c_sAutoPort;
        s.m_nRdPortType = TPortType::ptComPort;
    } else {
        s.m_sDeskReader = ExtractUsbReaderPort(AItems[static_cast<size_t>(AIndex)].m_sText);
        s.m_nRdPortType = AItems[static_cast<size_t>(AIndex)].m_nType;
    }
    m_rDlg.SetModifiedFlag(true);
}

void TSGeneralPgData::PortTyped(const QString& AText)
{
    TAppSettings& s = m_rDlg.WorkSet();
    s.m_sDeskReader = ExtractUsbReaderPort(AText);
    // Typed text has no list item to give its type, so the type is derived from the name, and only
    // after the extraction has removed any reader details.
    s.m_nRdPortType = RdPortNameToPortType(s.m_sDeskReader);
    m_rDlg.SetModifiedFlag(true);
}

void TSGeneralPgData::AutorunClicked(bool AChecked)
{
    m_rDlg.SetAutorun(AChecked);
    m_rDlg.SetModifiedFlag(true);
}

void TSGeneralPgData::DebugLogClicked(bool AChecked)
{
    m_rDlg.WorkSet().m_fDebugLog = AChecked;
    m_rDlg.SetModifiedFlag(true);
}

TSGeneralPgData::TChecks TSGeneralPgData::LoadChecks() const
{
    const TAppSettings& s = m_rDlg.WorkSet();
    return {s.m_nScanReaders.Contains(TReaderType::rUsbReader), s.m_nScanReaders.Contains(TReaderType::rCcidReader),
            s.m_fZI100Mod, s.m_fUpdAutoCheck, s.m_fUpdBeta};
}

void TSGeneralPgData::Save(const TChecks& AChecks)
{
    TAppSettings& s = m_rDlg.WorkSet();
    s.m_fZI100Mod = AChecks.m_fZI100Mod;
    // The set is rebuilt from the two boxes, so any other reader type it held is dropped.
    s.m_nScanReaders.Clear();
    if (AChecks.m_fFindUsb)
        s.m_nScanReaders.Include(TReaderType::rUsbReader);
    if (AChecks.m_fFindCcid)
        s.m_nScanReaders.Include(TReaderType::rCcidReader);
    s.m_fUpdAutoCheck = AChecks.m_fUpdAutoCheck;
    s.m_fUpdBeta = AChecks.m_fUpdBeta;
}

bool TSGeneralPgData::ResetToDefault()
{
    TAppSettings& s = m_rDlg.WorkSet();
    const TReaderTypes usbOnly{TReaderType::rUsbReader};
    // Leaves the modified flag alone when there is nothing to reset. A setting given a default
    // below needs its test here too, otherwise a reset does nothing when it alone differs.
    if (!m_rDlg.Autorun() && !s.m_fDebugLog && s.m_sDeskReader == c_sAutoPort && s.m_nScanReaders == usbOnly &&
        s.m_fZI100Mod && s.m_fUpdAutoCheck && !s.m_fUpdBeta)
        return false;
    m_rDlg.SetAutorun(false);
    s.m_fDebugLog = false;
    s.m_sDeskReader = c_sAutoPort;
    s.m_nRdPortType = TPortType::ptComPort;
    s.m_nScanReaders = usbOnly;
    s.m_fZI100Mod = true;
    s.m_fUpdAutoCheck = true;
    s.m_fUpdBeta = false;
    m_rDlg.SetModifiedFlag(true);
    return true;
}
