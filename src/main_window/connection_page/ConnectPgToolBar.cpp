// The connection page's tool bar and the quick-search panels bound to its current table.
#include "main_window/connection_page/ConnectPg.h"

#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uTableCtrl.h"

void TfmConnectPg::UpdateMainToolBar()
{
    if (TQuickSearchPanel* pPanel = MainSearchPanel())
        _InitSearchPanel(pPanel);
}

TQuickSearchPanel* TfmConnectPg::MainSearchPanel() const
{
    // Null while the page lacks focus, so callers test the result before binding or mirroring the
    // main window's panel.
    return IsPageFocused() ? Host().MainSearchPanel() : nullptr;
}

void TfmConnectPg::ApplyToolBarSettings()
{
    Host().SetToolbarSettings(m_pTbDevices, g_pAppSettings->m_aToolBars[TMyToolbarId::mtbiDevices]);
    InitToolBarChilds();
}

void TfmConnectPg::InitToolBarChilds()
{
    m_oTbHlpr->InitChilds(m_pTbDevices);
    m_pTbDevices->setVisible(m_pTbDevices->ItemCount() > 0);
    if (TQuickSearchPanel* pPanel = m_oTbHlpr->SearchPanel()) {
        _InitSearchPanel(pPanel);
        return;
    }
    // Without a panel on the bar, text left from an earlier one would go on filtering with no
    // field here to clear it, so both tables drop it.
    m_oDevVD.SetSearchText(QString());
    m_oCtrVD.SetSearchText(QString());
}

void TfmConnectPg::_InitSearchPanel(TQuickSearchPanel* APanel)
{
    // Filling the panel must not count as user input: both handlers below return while
    // g_nLockCtrlEvents is above zero.
    TLockCtrlEvents lock;
    const bool fDevs = m_nCurrTableId == TTableId::tiDevs;
    const TMyTableId nTable = fDevs ? TMyTableId::mtiDevices : TMyTableId::mtiCtrs;
    std::vector<const char*> aNames;
    for (int i = 1; i <= GetTableColumnCount(nTable); ++i)
        aNames.push_back(GetTableColumnCaption(nTable, i));
    APanel->SetColumns(CurrentList()->GetColumns(), aNames);
    // The device table's text serves either table because SearchPanEditChange gives both the same
    // one; the search column is kept per table.
    APanel->SetSearchText(m_oDevVD.SearchText());
    APanel->SetColumnId(fDevs ? int(m_oDevVD.SearchColId()) : int(m_oCtrVD.SearchColId()));
    APanel->OnEditChange = [this](QObject* ASender) { SearchPanEditChange(ASender); };
    APanel->OnSelectColumn = [this](QObject* ASender) { SearchPanSelectColumn(ASender); };
    APanel->setEnabled(true);
}

void TfmConnectPg::SearchPanEditChange(QObject* ASender)
{
    auto* pPanel = qobject_cast<TQuickSearchPanel*>(ASender);
    if (g_nLockCtrlEvents > 0 || !pPanel)
        return;
    const QString sText = pPanel->SearchText();
    m_oDevVD.SetSearchText(sText);
    m_oCtrVD.SetSearchText(sText);
    // The panel that did not send the change mirrors the text, under the lock so that this does
    // not come back as a new edit.
    TLockCtrlEvents lock;
    TQuickSearchPanel* pOwn = m_oTbHlpr->SearchPanel();
    TQuickSearchPanel* pOther = pPanel == pOwn ? MainSearchPanel() : pOwn;
    if (pOther)
        pOther->SetSearchText(sText);
}

void TfmConnectPg::SearchPanSelectColumn(QObject* ASender)
{
    auto* pPanel = qobject_cast<TQuickSearchPanel*>(ASender);
    if (g_nLockCtrlEvents > 0 || !pPanel)
        return;
    const int nCol = pPanel->ColumnId();
    // The number means a TDevColumnId or a TCtrColumnId depending on the current table, so the
    // panel must be bound again after a table switch.
    if (m_nCurrTableId == TTableId::tiDevs)
        m_oDevVD.SetSearchColId(TDevColumnId(nCol));
    else
        m_oCtrVD.SetSearchColId(TCtrColumnId(nCol));
    TLockCtrlEvents lock;
    TQuickSearchPanel* pOwn = m_oTbHlpr->SearchPanel();
    TQuickSearchPanel* pOther = pPanel == pOwn ? MainSearchPanel() : pOwn;
    if (pOther)
        pOther->SetColumnId(nCol);
}
