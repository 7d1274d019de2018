/*
 * Keeps document pages, their tabs in the bar and the current selection in step. AddTab creates a
 * page through a callback, stacks it in one grid cell of the panel and ties record and tab to each
 * other; SelectTab swaps the visible page; CloseTab asks, lets the page save, then removes tab and
 * record. Three orders coexist: the record list is in creation order, the bar in display order,
 * and the recent list runs from least to most recently used. Changes made to the bar from code run
 * under TLockCtrlEvents so its selection event does not re-enter SelectTab. Window updates are
 * requested through idle flags.
 */
#include "main_window/uDocTabHost.h"
#include "ui_kit/uGuiUtils.h"

#include "app/uAppMsgBox.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uSmartTabs.h"

#include <QApplication>
#include <QGridLayout>

#include <algorithm>

namespace {

// The tab's data pointer is the record given to InsertTab, so a record must outlive its tab's use
// in the bar. A null tab gives null.
TDocTabData* DocTabHostRecordOf(const TSmartTab* ATab)
{
    return ATab ? static_cast<TDocTabData*>(ATab->Data()) : nullptr;
}

// Switches the panel's painting off for a scope and repaints it once at the end.
class TDocTabHostPaintLock
{
public:
    explicit TDocTabHostPaintLock(QWidget* APanel) : m_pPanel(APanel) { m_pPanel->setUpdatesEnabled(false); }
    ~TDocTabHostPaintLock()
    {
        m_pPanel->setUpdatesEnabled(true);
        m_pPanel->update();
    }
    TDocTabHostPaintLock(const TDocTabHostPaintLock&) = delete;
    TDocTabHostPaintLock& operator=(const TDocTabHostPaintLock&) = delete;

private:
    QWidget* m_pPanel;
};

} // namespace

QString MainWindowCaption(const QString& ABase, TDocTabData* ACurrent)
{
    if (!ACurrent || !ACurrent->m_iTab)
        return ABase;
    QString caption = ABase + QStringLiteral(" - ") + ACurrent->m_iTab->GetTabName();
    // Only controller tabs get the mark: base "App" with a modified controller tab "Door 1" gives
    // "App - Door 1 *", while another tab type with changes gets no star.
    if (ACurrent->m_nType == TDocTabType::DocTabController && ACurrent->m_iTab->GetModifiedFlag())
        caption += QStringLiteral(" *");
    return caption;
}

TDocTabHost::TDocTabHost(TCustomSmartTabBar* ABar, QWidget* APanel) : m_pBar(ABar), m_pPanel(APanel)
{
    // A panel that already has a layout keeps it, but that layout must be a QGridLayout because
    // AddTab casts to it without a check.
    if (!m_pPanel->layout()) {
        auto* layout = new QGridLayout(m_pPanel);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    m_pBar->OnTabSelected = [this](QObject*, TSmartTab* ATab) {
        // Selections that code makes under the lock are ignored here; the code that made them has
        // already switched the page or will do so.
        if (g_nLockCtrlEvents == 0)
            SelectTab(ATab);
    };
    m_pBar->OnTabClose = [this](QObject*, TSmartTab* ATab) { CloseTab(ATab->Index(), true, true, false); };
    m_pBar->OnMouseDown = [this](QObject*, Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y) {
        TabBarMouseDown(AButton, AShift, X, Y);
    };
}

void TDocTabHost::TabBarMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y)
{
    if (AButton != Qt::MiddleButton || AShift != Qt::NoModifier)
        return;
    TSmartTab* tab = m_pBar->TabAt(X, Y);
    const TDocTabData* record = DocTabHostRecordOf(tab);
    // A click beside the tabs gives no record, and the connection tab does not close on a middle
    // click.
    if (record && record->m_nType != TDocTabType::DocTabConnect)
        CloseTab(tab->Index(), true, true, false);
}

TDocTabHost::~TDocTabHost()
{
    // The handlers capture this object, so they are detached before anything is torn down.
    m_pBar->OnTabSelected = nullptr;
    m_pBar->OnTabClose = nullptr;
    m_pBar->OnMouseDown = nullptr;
    m_pCurrTabData = nullptr;
    m_aRecentTabs.clear();
    // Records go newest first, without OnTabClose and without saving; CloseAllAtShutdown is the
    // path that gives pages that chance.
    while (!m_oDocTabs.empty())
        RemoveRecord(m_oDocTabs.back().get());
}

TSaveQuestionAnswer TDocTabHost::AskSaveQuestionBox(bool AOfferNoToAll)
{
    switch (ShowAppMsgBox(QString::fromLatin1(kSaveQuestionText), TMsgBoxIcon::Confirmation,
                          AOfferNoToAll ? TMsgBoxButtons::YesNoNoToAllCancel : TMsgBoxButtons::YesNoCancel)) {
    case TMsgBoxResult::Yes:
        return TSaveQuestionAnswer::sqaYes;
    case TMsgBoxResult::No:
        return TSaveQuestionAnswer::sqaNo;
    case TMsgBoxResult::NoToAll:
        // An answer that was not offered counts as cancel, so an unexpected result cannot discard
        // changes.
        return AOfferNoToAll ? TSaveQuestionAnswer::sqaNoToAll : TSaveQuestionAnswer::sqaCancel;
    case TMsgBoxResult::Ok:
    case TMsgBoxResult::YesToAll:
    case TMsgBoxResult::Cancel:
        break;
    }
    return TSaveQuestionAnswer::sqaCancel;
}

void TDocTabHost::RaiseIdle(uint32_t AFlags) const
{
    if (OnIdleFlags)
        OnIdleFlags(AFlags);
}

TSaveQuestionAnswer TDocTabHost::Ask(bool AOfferNoToAll) const
{
    return AskSaveQuestionBox(AOfferNoToAll);
}

bool TDocTabHost::AskBeforeClose(const TDocTabData& ARecord) const
{
    // Without the callback the question is asked. False does not mean there are no changes: with
    // confirmation switched off, CloseTab goes on with the save flag it was given.
    return ARecord.m_iTab && ARecord.m_iTab->GetModifiedFlag() && (!OnCanConfirmSaveClosing || OnCanConfirmSaveClosing());
}

// Returns the new tab's index, or -1 for a type out of range, a missing factory or a null page. An
// exception during setup is rethrown after the partial tab has been undone.
int TDocTabHost::AddTab(TDocTabType AType, TDocTabParam AParam, bool AAuto, bool ASelect)
{
    if (AType < TDocTabType::DocTabConnect || AType > TDocTabType::DocTabFacility || !OnCreatePage)
        return -1;
    QWidget* page = OnCreatePage(AType);
    if (!page)
        return -1;
    auto owned = std::make_unique<TDocTabData>(AType, nullptr, page, dynamic_cast<IDocTab*>(page));
    TDocTabData* record = owned.get();
    page->hide();
    page->setParent(m_pPanel);
    static_cast<QGridLayout*>(m_pPanel->layout())->addWidget(page, 0, 0);
    page->setObjectName(NextFrameName());
    int index = -1;
    try {
        // Init runs before the record joins the list, so a page that fails here has not yet
        // appeared in the bar.
        if (record->m_iTab)
            record->m_iTab->Init(AParam);
        m_oDocTabs.push_back(std::move(owned));
        {
            TSmartTabsUpdate update(m_pBar->Tabs());
            TSmartTab* selected = m_pBar->SelectedTab();
            // The new tab goes right of the selected one: with tab 2 selected it becomes tab 3.
            // With none selected it is appended.
            index = selected ? selected->Index() + 1 : m_pBar->Tabs().Count();
            record->m_pTab = m_pBar->InsertTab(index, QString(), record);
            // The images have to follow the order of the tab types, as the index is the type's
            // value minus one.
            record->m_pTab->SetImageIndex(int(AType) - 1);
            UpdateTabCaption(record->m_pTab);
            // The front is the least recently used end, so a tab opened without being selected
            // ranks as the oldest until SelectTab moves it to the back.
            m_aRecentTabs.insert(m_aRecentTabs.begin(), record->m_pTab);
        }
        RaiseIdle(ifTabModified);
        if (ASelect)
            SelectTab(record->m_pTab);
        if (record->m_iTab)
            record->m_iTab->OnTabOpen(AAuto);
        if (OnTabOpened)
            OnTabOpened(record);
    } catch (...) {
        // The record is about to be destroyed, so the current pointer must let go of it first.
        if (m_pCurrTabData == record)
            m_pCurrTabData = nullptr;
        if (record->m_pTab) {
            RemoveRecent(record->m_pTab);
            TLockCtrlEvents lock;
            m_pBar->RemoveTab(record->m_pTab);
        }
        // An empty owner means the record already moved into the list and must be taken out there.
        // Otherwise the local owner frees it while the exception leaves.
        if (!owned)
            RemoveRecord(record);
        throw;
    }
    return index;
}

QString TDocTabHost::NextFrameName()
{
    return QStringLiteral("frame_%1").arg(++m_nFrameId);
}

void TDocTabHost::RemoveRecent(TSmartTab* ATab)
{
    std::erase(m_aRecentTabs, ATab);
}

void TDocTabHost::RemoveRecord(TDocTabData* ARecord)
{
    auto it = std::find_if(m_oDocTabs.begin(), m_oDocTabs.end(), [ARecord](const auto& p) { return p.get() == ARecord; });
    if (it == m_oDocTabs.end())
        return;
    // Out of the list first, so a page destroyed below finds no tab of its own.
    std::unique_ptr<TDocTabData> doomed = std::move(*it);
    m_oDocTabs.erase(it);
}

void TDocTabHost::SelectTab(int ATabIdx)
{
    if (ATabIdx >= 0 && ATabIdx < TabCount())
        SelectTab(m_pBar->Tabs().Items(ATabIdx));
}

void TDocTabHost::SelectTab(TSmartTab* ATab)
{
    TDocTabData* record = DocTabHostRecordOf(ATab);
    // Selecting the current tab again does nothing, so focus, recent order and idle flags stay as
    // they are.
    if (record == m_pCurrTabData)
        return;
    {
        TDocTabHostPaintLock paint(m_pPanel);
        TLockCtrlEvents lock;
        if (m_pCurrTabData) {
            // Remembered before the page is hidden, because hiding moves the focus away from its
            // controls.
            m_pCurrTabData->RememberActiveCtrl();
            if (QWidget* page = m_pCurrTabData->GetView())
                page->hide();
        }
        m_pCurrTabData = record;
        if (record) {
            if (QWidget* page = record->GetView()) {
                page->show();
                page->raise();
            }
            record->UpdateMainToolBar();
            if (record->m_iTab)
                record->m_iTab->UpdateMainStatusBar();
            m_pBar->SetSelectedTab(ATab);
            // While selection mode is on, stepping through tabs leaves the recent order alone;
            // SetTabSelMode records the final choice.
            if (!m_fTabSelMode)
                SetRecentTab(ATab);
        }
        RaiseIdle(ifCaption | ifStatusText | ifKeyFormat);
    }
    // Done after the inner scope, when the new page is shown and painting is on again.
    if (m_pCurrTabData)
        m_pCurrTabData->RestoreActiveCtrl();
}

void TDocTabHost::SetRecentTab(TSmartTab* ATab)
{
    auto it = std::find(m_aRecentTabs.begin(), m_aRecentTabs.end(), ATab);
    // An unknown tab or one already at the back needs no move. Otherwise, selecting A in A, B, C
    // gives B, C, A.
    if (it == m_aRecentTabs.end() || it + 1 == m_aRecentTabs.end())
        return;
    m_aRecentTabs.erase(it);
    m_aRecentTabs.push_back(ATab);
}

void TDocTabHost::SetTabSelMode(bool AOn)
{
    const bool wasOn = m_fTabSelMode;
    m_fTabSelMode = AOn;
    // Only the change from on to off counts the selected tab as used, so the tabs passed on the
    // way keep their rank.
    if (wasOn && !AOn)
        SetRecentTab(m_pBar->SelectedTab());
}

void TDocTabHost::SelectNextTab(bool ARecentUse)
{
    const int count = TabCount();
    if (count == 0)
        return;
    TSmartTab* selected = m_pBar->SelectedTab();
    if (!ARecentUse) {
        // Wraps round: of four tabs, index 3 leads to (3 + 1) % 4 = 0. No selection counts as -1
        // and also leads to 0.
        SelectTab(((selected ? selected->Index() : -1) + 1) % count);
        return;
    }
    auto it = std::find(m_aRecentTabs.begin(), m_aRecentTabs.end(), selected);
    if (it == m_aRecentTabs.end())
        return;
    // Steps towards older tabs and wraps to the newest. With A, B, C and C selected, selection
    // mode gives B, A, C in turn; outside it each selection reorders the list, so repeated calls
    // alternate between C and B.
    SelectTab(it == m_aRecentTabs.begin() ? m_aRecentTabs.back() : *(it - 1));
}

void TDocTabHost::SelectPrevTab(bool ARecentUse)
{
    const int count = TabCount();
    if (count == 0)
        return;
    TSmartTab* selected = m_pBar->SelectedTab();
    if (!ARecentUse) {
        // Index 0 or no selection gives -1, which becomes the last tab.
        const int index = (selected ? selected->Index() : 0) - 1;
        SelectTab(index < 0 ? count - 1 : index);
        return;
    }
    auto it = std::find(m_aRecentTabs.begin(), m_aRecentTabs.end(), selected);
    if (it == m_aRecentTabs.end())
        return;
    const size_t p = size_t(it - m_aRecentTabs.begin());
    // Steps the opposite way to SelectNextTab: in A, B, C, tab C at position 2 leads to (2 + 1) %
    // 3 = 0, which is A.
    SelectTab(m_aRecentTabs[(p + 1) % m_aRecentTabs.size()]);
}

// Returns false, with the tab kept, for an index out of range, a cancelled question or a page
// whose OnTabClose throws.
bool TDocTabHost::CloseTab(int ATabIdx, bool AQuery, bool ASave, bool AAuto)
{
    TDocTabData* record = GetTabData(ATabIdx);
    if (!record)
        return false;
    TSmartTab* tab = record->m_pTab;
    bool save = ASave;
    if (AQuery && ASave && AskBeforeClose(*record)) {
        // Brings the page forward so the user sees which document the question is about.
        SelectTab(tab);
        switch (Ask(false)) {
        case TSaveQuestionAnswer::sqaCancel:
            return false;
        case TSaveQuestionAnswer::sqaNo:
        case TSaveQuestionAnswer::sqaNoToAll:
            save = false;
            break;
        case TSaveQuestionAnswer::sqaYes:
            break;
        }
    }
    if (record->m_iTab) {
        // A page that cannot save keeps its tab and its changes.
        try {
            record->m_iTab->OnTabClose(save, AAuto);
        } catch (...) {
            if (OnSaveError)
                OnSaveError(std::current_exception());
            else
                ShowAppException(std::current_exception());
            return false;
        }
    }
    // Called once the page has agreed to close, while its record and tab still exist.
    if (OnTabPreClose)
        OnTabPreClose(record);
    {
        TLockCtrlEvents lock;
        if (record == m_pCurrTabData) {
            // The left neighbour takes over before the record goes; the first tab has none, so no
            // tab is current afterwards.
            if (tab->Index() > 0)
                SelectTab(tab->GetPrevious());
            else
                m_pCurrTabData = nullptr;
        }
        RemoveRecent(tab);
        m_pBar->RemoveTab(tab);
        // The record goes last, since the bar's tab points to it until RemoveTab.
        RemoveRecord(record);
    }
    RaiseIdle(ifTabModified);
    return true;
}

bool TDocTabHost::CloseAllDocTabButConnect(bool ASave, TSmartTab* ASkipTab)
{
    // The tabs are collected first because closing shifts indices; each index is read again when
    // its tab is closed. The loop stops at 1, so the leftmost tab stays.
    std::vector<TSmartTab*> visit;
    int modified = 0;
    for (int i = TabCount() - 1; i >= 1; --i) {
        TSmartTab* tab = m_pBar->Tabs().Items(i);
        if (tab == ASkipTab)
            continue;
        visit.push_back(tab);
        const TDocTabData* record = DocTabHostRecordOf(tab);
        if (record->m_iTab && record->m_iTab->GetModifiedFlag())
            ++modified;
    }
    bool save = ASave;
    for (TSmartTab* tab : visit) {
        // A plain No affects this tab alone, while No to all also clears the shared flag, which
        // ends the questions for the remaining tabs.
        bool saveThis = save;
        if (save && AskBeforeClose(*DocTabHostRecordOf(tab))) {
            SelectTab(tab);
            // The count is taken once before closing starts: with three modified tabs each
            // question offers No to all, with one it does not.
            switch (Ask(modified > 1)) {
            case TSaveQuestionAnswer::sqaCancel:
                return false;
            case TSaveQuestionAnswer::sqaNo:
                saveThis = false;
                break;
            case TSaveQuestionAnswer::sqaNoToAll:
                saveThis = save = false;
                break;
            case TSaveQuestionAnswer::sqaYes:
                break;
            }
        }
        // The question was settled above, so CloseTab is told not to ask. Tabs closed before a
        // cancel or failure stay closed.
        if (!CloseTab(tab->Index(), false, saveThis, false))
            return false;
    }
    return true;
}

// Asks nothing and cannot be cancelled: unlike in CloseTab, a page that throws is still removed.
// The recent list and current pointer are cleared first so they hold no destroyed tabs.
void TDocTabHost::CloseAllAtShutdown(bool ASave)
{
    m_aRecentTabs.clear();
    m_pCurrTabData = nullptr;
    TLockCtrlEvents lock;
    while (!m_oDocTabs.empty()) {
        TDocTabData* record = m_oDocTabs.back().get();
        if (record->m_iTab) {
            try {
                record->m_iTab->OnTabClose(ASave, true);
            } catch (...) {
                if (OnSaveError)
                    OnSaveError(std::current_exception());
            }
        }
        if (record->m_pTab)
            m_pBar->RemoveTab(record->m_pTab);
        RemoveRecord(record);
    }
}

void TDocTabHost::SaveDocTab(TDocTabData* ATab)
{
    if (!ATab || !ATab->m_iTab)
        return;
    ATab->m_iTab->Save();
    // Reached only when Save returns normally; an exception from the page goes on to the caller.
    RaiseIdle(ifTabModified);
}

void TDocTabHost::DoSave()
{
    if (m_pCurrTabData && m_pCurrTabData->m_iTab && m_pCurrTabData->m_iTab->GetModifiedFlag())
        SaveDocTab(m_pCurrTabData);
}

void TDocTabHost::DoSaveAll()
{
    for (auto it = m_oDocTabs.rbegin(); it != m_oDocTabs.rend(); ++it) {
        TDocTabData* record = it->get();
        if (record->m_iTab && record->m_iTab->GetModifiedFlag())
            SaveDocTab(record);
    }
}

bool TDocTabHost::AnyDocModified() const
{
    // Skips the first record created. The minimum keeps the start within an empty list: size 0
    // gives offset 0, size 3 gives offset 1.
    return std::any_of(m_oDocTabs.begin() + std::min<ptrdiff_t>(1, ptrdiff_t(m_oDocTabs.size())), m_oDocTabs.end(),
                       [](const auto& r) { return r->m_iTab && r->m_iTab->GetModifiedFlag(); });
}

void TDocTabHost::UpdateTabCaption(TSmartTab* ATab)
{
    TDocTabData* record = DocTabHostRecordOf(ATab);
    if (!record || !record->m_iTab)
        return;
    {
        TSmartTabsUpdate update(m_pBar->Tabs());
        ATab->SetCaption(record->m_iTab->GetTabName());
        ATab->SetModified(record->m_iTab->GetModifiedFlag());
    }
    // The window caption contains the current tab's name, so it has to follow the change.
    if (record == m_pCurrTabData)
        RaiseIdle(ifCaption);
}

void TDocTabHost::UpdateCtrTabCaptions()
{
    for (const auto& record : m_oDocTabs)
        if (record->m_nType == TDocTabType::DocTabController)
            UpdateTabCaption(record->m_pTab);
}

void TDocTabHost::CallTabChange(QWidget* APage, bool ATabName, bool AModifiedFlag, bool AKeyViewFmt)
{
    TDocTabData* record = FindByPage(APage);
    if (!record)
        return;
    const bool controller = record->m_nType == TDocTabType::DocTabController;
    // Tabs other than controller and facility ones ignore these notices; the key format matters to
    // controller tabs alone.
    if (!controller && record->m_nType != TDocTabType::DocTabFacility)
        return;
    if (ATabName || AModifiedFlag) {
        UpdateTabCaption(record->m_pTab);
        RaiseIdle(ifTabModified);
    }
    if (controller && AKeyViewFmt)
        RaiseIdle(ifKeyFormat);
}

void TDocTabHost::DocTabStatusChange(TDocTabData* ASender)
{
    // The status text belongs to the current tab, so changes on hidden pages raise nothing.
    if (ASender && ASender == m_pCurrTabData)
        RaiseIdle(ifStatusText);
}

void TDocTabHost::BroadcastAppSettingsChange()
{
    for (auto it = m_oDocTabs.rbegin(); it != m_oDocTabs.rend(); ++it)
        (*it)->OnAppSettingsChange();
}

void TDocTabHost::BroadcastDbChange()
{
    for (auto it = m_oDocTabs.rbegin(); it != m_oDocTabs.rend(); ++it)
        (*it)->OnDbChange();
}

int TDocTabHost::TabCount() const
{
    return m_pBar->Tabs().Count();
}

TDocTabData* TDocTabHost::GetTabData(int ATabIdx) const
{
    return ATabIdx >= 0 && ATabIdx < TabCount() ? DocTabHostRecordOf(m_pBar->Tabs().Items(ATabIdx)) : nullptr;
}

TDocTabData* TDocTabHost::FindByPage(const QWidget* APage) const
{
    if (!APage)
        return nullptr;
    for (const auto& record : m_oDocTabs)
        if (record->GetView() == APage)
            return record.get();
    return nullptr;
}

bool TDocTabHost::IsPageFocused(const QWidget* APage) const
{
    // Focused here means being the current tab's page, not holding the keyboard focus.
    return APage && m_pCurrTabData && m_pCurrTabData->GetView() == APage;
}

int TDocTabHost::FindTabByType(TDocTabType AType, int AStartIdx) const
{
    // A negative start counts as 0, and a start past the end finds nothing.
    for (int i = std::max(AStartIdx, 0); i < TabCount(); ++i)
        if (GetTabData(i)->m_nType == AType)
            return i;
    return -1;
}

int TDocTabHost::RFindTabByType(TDocTabType AType, int AStartIdx) const
{
    // A start outside the range means the last tab: with five tabs, -1 and 7 both begin at 4.
    const int start = AStartIdx < 0 || AStartIdx >= TabCount() ? TabCount() - 1 : AStartIdx;
    for (int i = start; i >= 0; --i)
        if (GetTabData(i)->m_nType == AType)
            return i;
    return -1;
}

int TDocTabHost::FindTab(const std::function<bool(const TDocTabData&)>& APred) const
{
    for (int i = 0; i < TabCount(); ++i)
        if (APred(*GetTabData(i)))
            return i;
    return -1;
}

bool TDocTabHost::CanSaveSelected() const
{
    const TDocTabData* record = DocTabHostRecordOf(m_pBar->SelectedTab());
    return record && record->m_iTab && record->m_iTab->GetModifiedFlag();
}

bool TDocTabHost::CanCloseSelected() const
{
    const TDocTabData* record = DocTabHostRecordOf(m_pBar->SelectedTab());
    return record && record->m_nType != TDocTabType::DocTabConnect;
}

bool TDocTabHost::CanCloseAllButSelected() const
{
    const TDocTabData* record = DocTabHostRecordOf(m_pBar->SelectedTab());
    const bool onConnect = record && record->m_nType == TDocTabType::DocTabConnect;
    // With the connection tab selected one other tab is enough, hence 2. Otherwise the connection
    // tab and the selected one both stay, so a third is needed.
    return TabCount() >= (onConnect ? 2 : 3);
}

bool TDocTabHost::CanCloseCurrent() const
{
    // Judges the host's current record, whereas CanCloseSelected asks the bar for its selection.
    return m_pCurrTabData && m_pCurrTabData->m_nType != TDocTabType::DocTabConnect;
}
