/*
 * Builds the page's widgets, wires their signals and moves values between them and the dialog's
 * working settings through m_oData. Autostart, the debug log and the port are passed on as soon as
 * they are edited, while the five other check boxes only report a change and are collected when
 * UpdateCtrlData is called with true. Init has to run before values are loaded, because the stored
 * port is looked up in the list that Init fills. Code that sets controls holds a TLockCtrlEvents,
 * and the handlers that write at once test g_nLockCtrlEvents, so that loading is not taken for an
 * edit.
 */
#include "settings_dialogs/uSGeneralPg.h"

#include "app/uApp.h"
#include "devices/uDevSearch.h"
#include "foundation/uAppSettings.h"
#include "foundation/uException.h"
#include "settings_dialogs/uSettingsPageKit.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uDropDownComboBox.h"
#include "ui_kit/uElidedCheckBox.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

// The two globals are read once here, so m_oData stays tied to the application and document that
// existed when the page was made.
TfmSGeneralPg::TfmSGeneralPg(ISettingsDlg& ADlg, QWidget* AParent)
    : TSettingsPage(ADlg, AParent), m_oData(ADlg, g_pApp, g_pDbDoc)
{
    CreateControls();
}

void TfmSGeneralPg::CreateControls()
{
    chkAutorunWithOS = NewCheckBox(this, "chkAutorunWithOS", tr("&Autorun with OS"));

    grDeskReader = new QGroupBox(tr("Desktop reader"), this);
    grDeskReader->setObjectName(QStringLiteral("grDeskReader"));
    auto* labPort = new QLabel(tr("Port:"), grDeskReader);
    cbUsbReader = new TDropDownComboBox(grDeskReader);
    cbUsbReader->setObjectName(QStringLiteral("cbUsbReader"));
    cbUsbReader->setEditable(true);
    // The field is editable so that a port missing from the list can be typed. Without NoInsert,
    // pressing Enter would add the text as an item and put the combo's indexes out of step with
    // m_aPortItems.
    cbUsbReader->setInsertPolicy(QComboBox::NoInsert);
    cbUsbReader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    labPort->setBuddy(cbUsbReader);
    btnDRRefresh = new QToolButton(grDeskReader);
    btnDRRefresh->setObjectName(QStringLiteral("btnDRRefresh"));
    btnDRRefresh->setIcon(SettingsActionIcon("rRefresh"));
    btnDRRefresh->setToolTip(tr("Update the list of desktop reader ports"));
    chkRdFindUsb = NewCheckBox(grDeskReader, "chkRdFindUsb", tr("Search USB-readers"));
    chkRdFindCcid = NewCheckBox(grDeskReader, "chkRdFindCcid", tr("Search CCID-readers"));
    chkZI100Mod = NewCheckBox(grDeskReader, "chkZI100Mod", tr("Different ZI-100 key fob button codes"));
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(labPort);
    portRow->addWidget(cbUsbReader, 1);
    portRow->addWidget(btnDRRefresh);
    auto* readerBox = new QVBoxLayout(grDeskReader);
    readerBox->addLayout(portRow);
    readerBox->addWidget(chkRdFindUsb);
    readerBox->addWidget(chkRdFindCcid);
    readerBox->addWidget(chkZI100Mod);

    grCheckForUpdates = new QGroupBox(tr("Check for updates"), this);
    grCheckForUpdates->setObjectName(QStringLiteral("grCheckForUpdates"));
    chkUpdAutoCheck = NewCheckBox(grCheckForUpdates, "chkUpdAutoCheck", tr("Automatically check for updates"));
    chkUpdBeta = NewCheckBox(grCheckForUpdates, "chkUpdBeta",
                             tr("Also check for pre-release (beta) versions of Brelvane"));
    auto* updBox = new QVBoxLayout(grCheckForUpdates);
    updBox->addWidget(chkUpdAutoCheck);
    updBox->addWidget(chkUpdBeta);

    // The caption ends in the log's path, which may be longer than the page is wide.
    chkDebugLog = new TElidedCheckBox(tr("Write debug log"), this);
    chkDebugLog->setObjectName(QStringLiteral("chkDebugLog"));
    menuDebugLog = new QMenu(chkDebugLog);
    menuDebugLog->setObjectName(QStringLiteral("menuDebugLog"));
    miDLogOpenFile = NewMenuAction(menuDebugLog, "miDLogOpenFile", tr("Open log file"));
    miDLogExploreFile = NewMenuAction(menuDebugLog, "miDLogExploreFile", tr("Show in the file manager"));
    // Makes a right click emit customContextMenuRequested, which Init connects to the menu.
    chkDebugLog->setContextMenuPolicy(Qt::CustomContextMenu);

    // The href words are keys that Init compares literally, so a translation may change the
    // visible text but must keep them.
    labAdvanced = NewLinkLabel(this, "labAdvanced",
                               tr("Advanced: <a href=\"webcam\">Webcam</a>, <a href=\"csv\">CSV</a>, "
                                  "<a href=\"dlog\">Debug log</a>, <a href=\"misc\">Miscellaneous</a>"));

    auto* page = new QVBoxLayout(this);
    page->addWidget(chkAutorunWithOS);
    page->addWidget(grDeskReader);
    page->addWidget(grCheckForUpdates);
    page->addWidget(chkDebugLog);
    page->addStretch(1);
    page->addWidget(labAdvanced);
}

void TfmSGeneralPg::Init()
{
    const QString sLogPath = DebugLogPath();
    chkDebugLog->SetElidedText(TSGeneralPgData::DebugLogCaption(chkDebugLog->text(), sLogPath), sLogPath);
    // clicked is not emitted by setChecked, so loading values reports no change and these handlers
    // need no lock test.
    for (QCheckBox* c : {chkRdFindUsb, chkRdFindCcid, chkZI100Mod, chkUpdAutoCheck, chkUpdBeta})
        connect(c, &QCheckBox::clicked, this, [this] { Dlg().ParamChange(); });
    connect(chkAutorunWithOS, &QCheckBox::clicked, this, [this](bool AOn) {
        if (g_nLockCtrlEvents == 0)
            m_oData.AutorunClicked(AOn);
    });
    connect(chkDebugLog, &QCheckBox::clicked, this, [this](bool AOn) {
        if (g_nLockCtrlEvents == 0)
            m_oData.DebugLogClicked(AOn);
    });
    // The index is used on m_aPortItems, which must therefore hold the same items in the same
    // order as the combo.
    connect(cbUsbReader, &QComboBox::activated, this, [this](int AIndex) {
        if (g_nLockCtrlEvents == 0)
            m_oData.PortChosen(m_aPortItems, AIndex);
    });
    // textEdited fires for typing but not for text set by code, so refilling the list or showing
    // the stored port does not come through here.
    connect(cbUsbReader->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& AText) {
        if (g_nLockCtrlEvents == 0)
            m_oData.PortTyped(AText);
    });
    // A reader change while the list is closed causes no refill; the list is brought up to date
    // when it is next opened.
    cbUsbReader->OnDropDown = [this] {
        if (m_oData.NeedsRefill())
            UpdateUsbReaderCombo();
    };
    // These callbacks use child widgets. As a member, m_oData is destroyed, and its subscriptions
    // removed, before the base class deletes the children, so no notification reaches a deleted
    // combo.
    m_oData.IsDroppedDown = [this] { return cbUsbReader->view()->isVisible(); };
    m_oData.OnRefill = [this] { UpdateUsbReaderCombo(); };
    connect(btnDRRefresh, &QToolButton::clicked, this, [] {
        if (g_pApp != nullptr && g_pApp->m_oDevSearch)
            g_pApp->m_oDevSearch->Rescan(false, true);
    });
    connect(chkDebugLog, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        // The items' state has to be set first, because popup shows the menu and returns without
        // waiting for it to close.
        menuDebugLogPopup();
        menuDebugLog->popup(chkDebugLog->mapToGlobal(APos));
    });
    connect(miDLogOpenFile, &QAction::triggered, this, [] {
        RunPageStep([] {
            if (g_pApp != nullptr)
                g_pApp->DoOpenDLogFile();
        });
    });
    connect(miDLogExploreFile, &QAction::triggered, this, [] {
        RunPageStep([] {
            if (g_pApp != nullptr && !g_pApp->DoExploreDLogFile())
                throw Exception(tr("The debug log \"%1\" could not be shown.").arg(DebugLogPath()));
        });
    });
    connect(labAdvanced, &QLabel::linkActivated, this, [this](const QString& ALink) {
        // Maps a link's key to the group number passed to the dialog: "csv" selects 8. A key that
        // is not in the table does nothing.
        static const std::pair<const char*, uint8_t> c_aGroups[] = {{"webcam", 7}, {"csv", 8}, {"dlog", 9}, {"misc", 10}};
        for (const auto& [name, group] : c_aGroups)
            if (ALink == QLatin1String(name))
                Dlg().SelectAdvancedPage(group, true);
    });
    UpdateUsbReaderCombo();
}

QString TfmSGeneralPg::DebugLogPath()
{
    return g_pApp != nullptr ? g_pApp->GetFullDebugLogPath(false) : QString();
}

void TfmSGeneralPg::UpdateUsbReaderCombo()
{
    TLockCtrlEvents lock;
    // clear() below also empties the edit field, so the text is saved first and put back at the
    // end, which keeps a half-typed port through a refill.
    const QString sText = cbUsbReader->currentText();
    m_aPortItems = m_oData.PortItems();
    cbUsbReader->clear();
    for (const TSGeneralPgData::TPortItem& item : m_aPortItems)
        cbUsbReader->addItem(item.m_sText);
    // If the reader shown has gone, findText gives -1 and selecting that blanks the field; the
    // text therefore has to be set after the index, not before.
    cbUsbReader->setCurrentIndex(cbUsbReader->findText(sText, Qt::MatchExactly));
    cbUsbReader->setEditText(sText);
}

void TfmSGeneralPg::SelectStoredPort()
{
    const int n = m_oData.StoredPortIndex(m_aPortItems);
    cbUsbReader->setCurrentIndex(n);
    // No item stands for the stored port, so nothing is selected and its name is shown as plain
    // text. This must follow setCurrentIndex(-1), which clears the field.
    if (n < 0)
        cbUsbReader->setEditText(Dlg().WorkSet().m_sDeskReader);
}

void TfmSGeneralPg::UpdateCtrlData(bool ASave)
{
    if (ASave) {
        // The values are matched by position, so their order must stay that of the TChecks fields,
        // the same as in LoadChecks.
        m_oData.Save({chkRdFindUsb->isChecked(), chkRdFindCcid->isChecked(), chkZI100Mod->isChecked(),
                      chkUpdAutoCheck->isChecked(), chkUpdBeta->isChecked()});
        return;
    }
    TLockCtrlEvents lock;
    const TAppSettings& s = Dlg().WorkSet();
    // Autostart is asked of the dialog itself; it is not a field of the working settings like the
    // values below.
    chkAutorunWithOS->setChecked(Dlg().Autorun());
    chkDebugLog->setChecked(s.m_fDebugLog);
    SelectStoredPort();
    const TSGeneralPgData::TChecks checks = m_oData.LoadChecks();
    chkRdFindUsb->setChecked(checks.m_fFindUsb);
    chkRdFindCcid->setChecked(checks.m_fFindCcid);
    chkZI100Mod->setChecked(checks.m_fZI100Mod);
    chkUpdAutoCheck->setChecked(checks.m_fUpdAutoCheck);
    chkUpdBeta->setChecked(checks.m_fUpdBeta);
}

void TfmSGeneralPg::ResetToDefault()
{
    // False means that every value already had its default, so the controls need no reload.
    if (m_oData.ResetToDefault())
        UpdateCtrlData(false);
}

void TfmSGeneralPg::menuDebugLogPopup()
{
    // Tested each time the menu opens, since the log may appear or vanish while the page is shown.
    // Without an application the path is empty and both items are disabled.
    const bool fExists = QFileInfo::exists(DebugLogPath());
    miDLogOpenFile->setEnabled(fExists);
    miDLogExploreFile->setEnabled(fExists);
}

void TfmSGeneralPg::showEvent(QShowEvent* AEvent)
{
    TSettingsPage::showEvent(AEvent);
    // The advanced page edits the same setting.
    TLockCtrlEvents lock;
    chkDebugLog->setChecked(Dlg().WorkSet().m_fDebugLog);
}
