/*
 * Stores the dialog by reference, so it must outlive the page.
 */
#include "settings_dialogs/uSettingsPage.h"

TSettingsPage::TSettingsPage(ISettingsDlg& ADlg, QWidget* AParent) : QWidget(AParent), m_rDlg(ADlg) {}
