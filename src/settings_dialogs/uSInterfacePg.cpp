/*
 * Builds the page for the interface language and the notification-area icon, and moves values
 * between its controls and the dialog's working copy through m_oData. The constructor lays out the
 * controls and Init connects them, so that a user's choice is reported with ParamChange.
 * UpdateCtrlData(false) fills the controls and UpdateCtrlData(true) stores them. The language
 * combo and m_aLangItems share their positions, so they must be rebuilt together.
 */
#include "settings_dialogs/uSInterfacePg.h"

#include "app/uApp.h"
#include "app/uLocaleIds.h"
#include "settings_dialogs/uSettingsPageKit.h"
#include "ui_kit/Zyb.WinApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

TfmSInterfacePg::TfmSInterfacePg(ISettingsDlg& ADlg, QWidget* AParent) : TSettingsPage(ADlg, AParent), m_oData(ADlg)
{
    grLanguage = new QGroupBox(tr("Interface language"), this);
    grLanguage->setObjectName(QStringLiteral("grLanguage"));
    cbLanguage = new QComboBox(grLanguage);
    cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    labLanguageHint = new QLabel(tr("Changing the UI language will require a restart of Brelvane."), grLanguage);
    labLanguageHint->setObjectName(QStringLiteral("labLanguageHint"));
    labLanguageHint->setWordWrap(true);
    auto* langBox = new QVBoxLayout(grLanguage);
    langBox->addWidget(cbLanguage);
    langBox->addWidget(labLanguageHint);

    grTrayIcon = new QGroupBox(tr("Icon in the notification area"), this);
    grTrayIcon->setObjectName(QStringLiteral("grTrayIcon"));
    chkMinimizeToTray = NewCheckBox(grTrayIcon, "chkMinimizeToTray", tr("Minimize to notification area"));
    chkTrayIconAlways = NewCheckBox(grTrayIcon, "chkTrayIconAlways", tr("Always show notification area icon"));
    auto* trayBox = new QVBoxLayout(grTrayIcon);
    trayBox->addWidget(chkMinimizeToTray);
    trayBox->addWidget(chkTrayIconAlways);

    labAdvanced = NewAdvancedLink(this, ADlg, 1);
    auto* page = new QVBoxLayout(this);
    page->addWidget(grLanguage);
    page->addWidget(grTrayIcon);
    page->addStretch(1);
    page->addWidget(labAdvanced);
}

void TfmSInterfacePg::Init()
{
    // Qt emits activated and clicked for the user's actions and not for setCurrentIndex or
    // setChecked, so loading the page does not report a change.
    connect(cbLanguage, &QComboBox::activated, this, [this] { Dlg().ParamChange(); });
    for (QCheckBox* c : {chkMinimizeToTray, chkTrayIconAlways})
        connect(c, &QCheckBox::clicked, this, [this] { Dlg().ParamChange(); });
}

void TfmSInterfacePg::UpdateLanguageCombo()
{
    // Without an application object the list still gets its two fixed entries. The static vector
    // gives both branches an lvalue, so nothing is copied.
    static const std::vector<TLangInfo> c_aNone;
    m_aLangItems = TSInterfacePgData::MakeLanguageItems(g_pApp != nullptr ? g_pApp->m_aLanguages : c_aNone,
                                                        GetSystemDefaultLCID());
    cbLanguage->clear();
    for (const TSInterfacePgData::TLangItem& item : m_aLangItems)
        cbLanguage->addItem(item.m_sText);
}

void TfmSInterfacePg::UpdateCtrlData(bool ASave)
{
    if (ASave) {
        // The combo's index is looked up in the list that filled it; with nothing selected it is
        // -1 and the stored language stays.
        m_oData.SaveLanguage(m_aLangItems, cbLanguage->currentIndex());
        m_oData.SaveTray({chkMinimizeToTray->isChecked(), chkTrayIconAlways->isChecked()});
        return;
    }
    TLockCtrlEvents lock;
    // The list comes first: clearing the combo drops its selection, and the index is searched in
    // the new m_aLangItems.
    UpdateLanguageCombo();
    cbLanguage->setCurrentIndex(m_oData.StoredLanguageIndex(m_aLangItems));
    const TSInterfacePgData::TTray tray = m_oData.LoadTray();
    chkMinimizeToTray->setChecked(tray.m_fMinimize);
    chkTrayIconAlways->setChecked(tray.m_fAlways);
}

void TfmSInterfacePg::ResetToDefault()
{
    if (m_oData.ResetToDefault())
        UpdateCtrlData(false);
}
