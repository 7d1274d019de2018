/*
 * Holds the page table and carries out the dialog's decisions on a private working copy of the
 * settings. Data runs from the live settings into the copy in Show, from the copy into a page's
 * controls when the page is made, and back through DoUpdateCtrlData and DoApply. Page changes go
 * through SelectPage, which may be refused by the page being left and which tells the widget
 * through the hooks. Show has to run before pages are made, since a page loads its controls from
 * the copy as soon as it exists.
 */
#include "settings_dialogs/uSettingsDlgData.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsFile.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uPathDialog.h"

#include <QFileInfo>
#include <QCoreApplication>
#include <QObject>

namespace {

struct TSettingPageInfo
{
    const char* m_sCaption;
    TSettingPageId m_nParent;
};

constexpr TSettingPageId spUndef = TSettingPageId::spUndef;
constexpr TSettingPageId spGui = TSettingPageId::spGui;
constexpr TSettingPageId spConverter = TSettingPageId::spConverter;
constexpr TSettingPageId spController = TSettingPageId::spController;

// Row n - 1 belongs to page id n, so the order of rows must follow the enum: id 4 reads row 3,
// "Fonts", placed under spGui. The captions are only marked for translation here and are
// translated on each lookup. "Search" occurs twice, so a caption does not identify a page.
const TSettingPageInfo c_aSettingPages[SettingPageCount] = {
    {QT_TRANSLATE_NOOP("TfmSettingsDlg", "General"), spUndef},
    {QT_TRANSLATE_NOOP("TfmSettingsDlg", "Data"), spUndef},
    {QT_TRANSLATE_NOOP("TfmSettingsDlg", "Appearance"), spUndef},
    {QT_TRANSLATE_NOOP("TfmSettingsDlg", "Fonts"), spGui},
    {QT_TRANSLATE_NOOP("TfmSettingsDlg", "Converter"), spUndef},
    {QT_TRANSLATE_NOOP("TfmSettingsDlg", "Search"), spConverter},
    {QT_TRANSLATE_NOOP("TfmSettingsDlg", "Controller"), spUndef},
    {QT_TRANSLATE_NOOP("TfmSettingsDlg", "Search"), spController},
    {QT_TRANSLATE_NOOP("TfmSettingsDlg", "Events"), spController},
    {QT_TRANSLATE_NOOP("TfmSettingsDlg", "Event Log"), spController},
    {QT_TRANSLATE_NOOP("TfmSettingsDlg", "Photo verification"), spController},
    {QT_TRANSLATE_NOOP("TfmSettingsDlg", "Notifications"), spUndef},
    {QT_TRANSLATE_NOOP("TfmSettingsDlg", "Hotkeys"), spUndef},
    {QT_TRANSLATE_NOOP("TfmSettingsDlg", "History"), spUndef},
    {QT_TRANSLATE_NOOP("TfmSettingsDlg", "Confirmations"), spUndef},
    {QT_TRANSLATE_NOOP("TfmSettingsDlg", "Advanced"), spUndef},
};

// Null for spUndef and for ids outside 1 to SettingPageCount; the other functions use this as
// their test for a real page.
const TSettingPageInfo* SettingPageInfo(TSettingPageId AId)
{
    const int n = static_cast<int>(AId);
    return n >= 1 && n <= SettingPageCount ? &c_aSettingPages[n - 1] : nullptr;
}

// Cancel is the default button, and an answer other than Ok counts as no.
bool AskResetReally()
{
    return AppMsgBox(QObject::tr("Really?"), TMsgBoxIcon::Confirmation, TMsgBoxButtons::OkCancelDefaultCancel) ==
           TMsgBoxResult::Ok;
}

// The saved form of a settings object, to tell whether an import changed anything.
TJSONValue SettingsSavedForm(const TAppSettings& ASettings)
{
    return AppSettingsToJson(ASettings, TSettingsSecretsOut{true, QString(), false});
}

} // namespace

TSettingPageId SettingPageOf(int APage)
{
    return APage >= 1 && APage <= SettingPageCount ? static_cast<TSettingPageId>(APage) : spUndef;
}

QString SettingPageCaption(TSettingPageId AId)
{
    const TSettingPageInfo* info = SettingPageInfo(AId);
    return info != nullptr ? QCoreApplication::translate("TfmSettingsDlg", info->m_sCaption) : QString();
}

TSettingPageId SettingPageParent(TSettingPageId AId)
{
    const TSettingPageInfo* info = SettingPageInfo(AId);
    return info != nullptr ? info->m_nParent : spUndef;
}

TSettingsDlgData::TSettingsDlgData(TAppSettings& ALive, bool APortable)
    : m_rLive(ALive), m_oSet(std::make_unique<TAppSettings>(APortable))
{
    // The default writer of the autostart entry; a caller can replace it through ApplyEnv() before
    // the first Apply.
    m_rApplyEnv.m_fnAutoStart = &WriteProgramAutoStart;
}

TSettingsDlgData::~TSettingsDlgData() = default;

void TSettingsDlgData::Show()
{
    // The copy and the autostart state must be current before SelectPage, which makes the first
    // page and loads its controls from them.
    m_rLive.GetParams(*m_oSet);
    m_fAutorun = OnReadAutorun ? OnReadAutorun() : ProgramAutoStartExists();
    if (!SelectPage(FActivePageId, true) || CurrPage() == nullptr)
        return;
    if (m_rHooks.m_fnFocusPage)
        m_rHooks.m_fnFocusPage();
    if (m_nCurrPageId == TSettingPageId::spAdvanced && FAdvPropId != 0)
        if (auto* page = dynamic_cast<ISettingsPropertyPage*>(CurrPage()))
            page->SelectProperty(FAdvPropId, true);
}

ISettingsTab* TSettingsDlgData::Page(TSettingPageId AId) const
{
    return SettingPageInfo(AId) != nullptr ? m_aPages[static_cast<size_t>(AId)] : nullptr;
}

// The hook fires only when the state flips, so repeated edits cause one notification.
void TSettingsDlgData::SetModifiedFlag(bool AValue)
{
    if (m_fModified == AValue)
        return;
    m_fModified = AValue;
    if (m_rHooks.m_fnModifiedChanged)
        m_rHooks.m_fnModifiedChanged(AValue);
}

// Changes reported while g_nLockCtrlEvents is not zero do not count as edits.
void TSettingsDlgData::ParamChange()
{
    if (g_nLockCtrlEvents == 0)
        SetModifiedFlag(true);
}

// Flags above 15 answer false before the live set is looked at.
bool TSettingsDlgData::CanConfirm(TConfirmFlag AFlag) const
{
    return static_cast<int>(AFlag) <= 15 && m_rLive.m_nConfirms.Contains(AFlag);
}

bool TSettingsDlgData::Confirm(const QString& AText, TConfirmFlag AFlag)
{
    bool fDontAsk = false;
    const bool fOk = ConfirmDlgDontAsk(AText, &fDontAsk, m_rHooks.m_pDialogParent, IsDestructiveConfirm(AFlag));
    // Ticking "don't ask" counts whichever answer was given, and reaches the live settings at
    // once, without waiting for Apply.
    if (fDontAsk) {
        // The working copy too, or Apply would switch the question on again.
        m_rLive.SetConfirmFlag(AFlag, false);
        m_oSet->SetConfirmFlag(AFlag, false);
    }
    return fOk;
}

// AId must be a real page, as it indexes the array directly. When the hook yields null the slot
// stays empty, so the next selection tries again.
ISettingsTab* TSettingsDlgData::PreparePage(TSettingPageId AId)
{
    ISettingsTab*& slot = m_aPages[static_cast<size_t>(AId)];
    if (slot == nullptr && m_rHooks.m_fnCreatePage) {
        ISettingsTab* page = m_rHooks.m_fnCreatePage(AId);
        if (page != nullptr) {
            // The slot is filled before Init, so Page() already finds the page if Init calls back
            // into the dialog.
            slot = page;
            page->Init();
            page->UpdateCtrlData(false);
        }
    }
    return slot;
}

void TSettingsDlgData::SyncTreeSelection()
{
    if (m_rHooks.m_fnSelectNode)
        m_rHooks.m_fnSelectNode(m_nCurrPageId);
}

bool TSettingsDlgData::SelectPage(TSettingPageId AId, bool AQuery)
{
    if (SettingPageInfo(AId) == nullptr)
        AId = spUndef;
    // Only a real move away from an existing page is validated; choosing the current page again,
    // or passing AQuery false, skips the check.
    if (AQuery && CurrPage() != nullptr && AId != m_nCurrPageId && !CurrPage()->ValidatePage()) {
        if (m_rHooks.m_fnFocusPage)
            m_rHooks.m_fnFocusPage();
        // The tree may already stand on the refused node, so its selection is put back on the page
        // still in view.
        SyncTreeSelection();
        return false;
    }
    if (AId != m_nCurrPageId) {
        if (AId != spUndef)
            PreparePage(AId);
        const TSettingPageId prev = m_nCurrPageId;
        // Set before the hook runs, so CurrPage() already answers with the new page there. The id
        // moves even if no page could be made, and CurrPage() is then null.
        m_nCurrPageId = AId;
        if (m_rHooks.m_fnShowPage)
            m_rHooks.m_fnShowPage(prev, AId);
    }
    SyncTreeSelection();
    return true;
}

bool TSettingsDlgData::SelectAdvancedPage(uint8_t AId, bool AQuery)
{
    if (!SelectPage(TSettingPageId::spAdvanced, AQuery))
        return false;
    if (m_rHooks.m_fnFocusPage)
        m_rHooks.m_fnFocusPage();
    // Id 0 just opens the page; another id is passed on only if the page implements
    // ISettingsPropertyPage.
    if (AId != 0)
        if (auto* page = dynamic_cast<ISettingsPropertyPage*>(CurrPage()))
            page->SelectProperty(AId, true);
    return true;
}

void TSettingsDlgData::TreeSelected(TSettingPageId AId)
{
    // The result can be dropped because a refused SelectPage has already restored the tree's
    // selection.
    if (g_nLockCtrlEvents == 0)
        SelectPage(AId, true);
}

// Pages never opened are skipped, so their values in the copy stay as they are.
void TSettingsDlgData::DoUpdateCtrlData(bool ASave)
{
    for (int n = 1; n <= SettingPageCount; ++n)
        if (ISettingsTab* page = m_aPages[static_cast<size_t>(n)])
            page->UpdateCtrlData(ASave);
}

bool TSettingsDlgData::DoApply()
{
    // Only the page in view is checked here, before anything is written to the copy.
    if (CurrPage() != nullptr && !CurrPage()->ValidatePage())
        return false;
    DoUpdateCtrlData(true);
    const bool fLanguage = ApplySettingsCopy(*m_oSet, m_rLive, m_fAutorun, m_rApplyEnv);
    // Reached only when applying did not raise; after an error the modified state stays as it was.
    SetModifiedFlag(false);
    if (fLanguage) {
        // A set hook replaces the application's own handling, and with neither present nothing is
        // asked.
        if (m_rHooks.m_fnApplyLanguage)
            m_rHooks.m_fnApplyLanguage();
        else if (g_pApp != nullptr)
            g_pApp->ApplyLanguage();
    }
    return true;
}

bool TSettingsDlgData::DoResetDefault(bool AAsk)
{
    if (AAsk && !AskResetReally())
        return false;
    for (int n = 1; n <= SettingPageCount; ++n)
        if (ISettingsTab* page = m_aPages[static_cast<size_t>(n)])
            page->ResetToDefault();
    return true;
}

bool TSettingsDlgData::DoResetPageDefault(bool AAsk)
{
    ISettingsTab* page = CurrPage();
    if (page == nullptr)
        return false;
    if (AAsk && !AskResetReally())
        return false;
    page->ResetToDefault();
    return true;
}

bool TSettingsDlgData::DoSettingsExport()
{
    // Edits still sitting in the controls are collected first, so the file also holds values not
    // yet applied. They stay in the copy even if the chooser is cancelled.
    DoUpdateCtrlData(true);
    TPathDialogRequest request;
    request.nKind = TFileDialogKind::dkSave;
    request.sFilter = QObject::tr("Settings files (*.json)|*.json");
    request.sDefaultExt = QStringLiteral("json");
    QString sFile = ExecutePathDialogForOne(m_rHooks.m_pDialogParent, request);
    if (sFile.isEmpty())
        return false;
    // "backup" becomes "backup.json", while "backup.txt" keeps its name.
    if (QFileInfo(sFile).suffix().isEmpty())
        sFile += QStringLiteral(".json");
    ExportAppSettings(*m_oSet, sFile);
    return true;
}

void TSettingsDlgData::DoSettingsImport()
{
    TPathDialogRequest request;
    request.nKind = TFileDialogKind::dkOpen;
    request.sFilter = QObject::tr("Settings files (*.json)|*.json|All Files (*.*)|*");
    const QString sFile = ExecutePathDialogForOne(m_rHooks.m_pDialogParent, request);
    if (!sFile.isEmpty() && QFileInfo::exists(sFile))
        ImportSettingsFile(sFile);
}

void TSettingsDlgData::ImportSettingsFile(const QString& AFileName)
{
    const TJSONValue before = SettingsSavedForm(*m_oSet);
    try {
        ImportAppSettings(*m_oSet, AFileName);
    } catch (...) {
        // The import may have changed part of the copy before it raised, so the controls are
        // reloaded to match it before the error goes on to the caller.
        DoUpdateCtrlData(false);
        throw;
    }
    DoUpdateCtrlData(false);
    // What was taken counts as a change even when some of the file was not taken.
    if (SettingsSavedForm(*m_oSet) != before)
        SetModifiedFlag(true);
    // Notices are shown last, joined one per line, when the controls already display the imported
    // values.
    const QStringList notices = TakeAppSettingsNotices();
    if (!notices.isEmpty())
        AppMsgBox(notices.join(QLatin1Char('\n')), TMsgBoxIcon::Warning, TMsgBoxButtons::Ok);
}
