/*
 * Builds the event-log page and moves its values between the controls and the dialog's working
 * settings. The split mode, minimum, key format and sharing switch are copied only when
 * UpdateCtrlData(true) runs, while ticks in the value list reach the working set at once through
 * m_oData. A dragged column order waits in m_oData's rows until the save branch calls SaveOrder.
 * Init fills the key format list, which has to happen before UpdateCtrlData(false) can select an
 * entry in it.
 */
#include "settings_dialogs/uSEventLogPg.h"

#include "foundation/uAppSettings.h"
#include "settings_dialogs/uSettingsCheckList.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QVBoxLayout>

// The document pointer is taken once here, so the page keeps working with the document that was
// current when it was built.
TfmSEventLogPg::TfmSEventLogPg(ISettingsDlg& ADlg, QWidget* AParent)
    : TSettingsPage(ADlg, AParent), m_oData(ADlg, g_pDbDoc)
{
    cbSplit = new QComboBox(this);
    cbSplit->setObjectName(QStringLiteral("cbSplit"));
    // The item order has to follow the numbering of TEvLogSplitMode, because UpdateCtrlData casts
    // between the index and the enum in both directions.
    cbSplit->addItems({tr("Do not split"), tr("By day"), tr("By month")});
    edtLogEvMin = new QSpinBox(this);
    edtLogEvMin->setObjectName(QStringLiteral("edtLogEvMin"));
    edtLogEvMin->setRange(0, 9999);
    cbNumFmt = new QComboBox(this);
    cbNumFmt->setObjectName(QStringLiteral("cbNumFmt"));
    chkLogFullShare = new QCheckBox(tr("Full share access for event log-files"), this);
    chkLogFullShare->setObjectName(QStringLiteral("chkLogFullShare"));
    lbEvLogSVals = new TSettingsCheckList(this);
    lbEvLogSVals->setObjectName(QStringLiteral("lbEvLogSVals"));
    labFolder = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(tr("Common folder for event log")), this);
    labFolder->setObjectName(QStringLiteral("labFolder"));

    pmEvLogSVals = new QMenu(this);
    miEvLogSVCheckAll = pmEvLogSVals->addAction(tr("Check all"));
    miEvLogSVUncheckAll = pmEvLogSVals->addAction(tr("Uncheck All"));
    lbEvLogSVals->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbEvLogSVals, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { pmEvLogSVals->popup(lbEvLogSVals->viewport()->mapToGlobal(APos)); });

    auto* form = new QFormLayout;
    form->addRow(tr("Split mode:"), cbSplit);
    form->addRow(tr("Minimum entries in the file:"), edtLogEvMin);
    form->addRow(tr("Key format:"), cbNumFmt);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(form);
    layout->addWidget(chkLogFullShare);
    layout->addWidget(new QLabel(tr("Stored Values:"), this));
    layout->addWidget(lbEvLogSVals, 1);
    layout->addWidget(labFolder);

    const auto changed = [this] { Dlg().ParamChange(); };
    connect(cbSplit, &QComboBox::currentIndexChanged, this, changed);
    connect(edtLogEvMin, &QSpinBox::valueChanged, this, changed);
    connect(cbNumFmt, &QComboBox::currentIndexChanged, this, changed);
    connect(chkLogFullShare, &QCheckBox::toggled, this, changed);
    lbEvLogSVals->OnTick = [this](int ARow, bool AChecked) { m_oData.TickRow(ARow, AChecked); };
    // DropRow moves the row inside m_oData only. The list is redrawn when something moved, with
    // the drop target row selected.
    lbEvLogSVals->OnDrop = [this](int AFrom, int AUnder) {
        if (m_oData.DropRow(AFrom, AUnder))
            ShowRows(m_oData.Rows().DropTarget(AUnder));
    };
    connect(miEvLogSVCheckAll, &QAction::triggered, this, [this] {
        if (m_oData.CheckAll())
            ShowRows(lbEvLogSVals->currentRow());
    });
    connect(miEvLogSVUncheckAll, &QAction::triggered, this, [this] {
        if (m_oData.UncheckAll())
            ShowRows(lbEvLogSVals->currentRow());
    });
    connect(labFolder, &QLabel::linkActivated, this, [this] { Dlg().SelectPage(TSettingPageId::spData, true); });
}

void TfmSEventLogPg::Init()
{
    // Refilling the combo box changes its current index and so emits currentIndexChanged; the lock
    // is held while that happens.
    TLockCtrlEvents lock;
    cbNumFmt->clear();
    cbNumFmt->addItems(m_oData.KeyFormatNames());
}

void TfmSEventLogPg::ShowRows(int ASelect)
{
    lbEvLogSVals->ShowRows(m_oData.Rows(), &TSEventLogPgData::ValueCaption, ASelect);
}

void TfmSEventLogPg::UpdateCtrlData(bool ASave)
{
    TAppSettings& s = Dlg().WorkSet();
    if (ASave) {
        // An index of -1 means nothing is selected, and the stored mode is then kept instead of
        // being overwritten with a cast of -1.
        if (cbSplit->currentIndex() >= 0)
            s.m_nEvLogSplit = TEvLogSplitMode(cbSplit->currentIndex());
        s.m_nEvLogMin = edtLogEvMin->value();
        if (cbNumFmt->currentIndex() >= 0)
            m_oData.SaveKeyFormat(cbNumFmt->currentIndex());
        s.m_fEvLogFullShare = chkLogFullShare->isChecked();
        m_oData.SaveOrder();
        return;
    }
    TLockCtrlEvents lock;
    // A stored mode above 2 has no item and selects nothing; the save branch then leaves that
    // value as it is.
    cbSplit->setCurrentIndex(int(s.m_nEvLogSplit) <= 2 ? int(s.m_nEvLogSplit) : -1);
    // The spin box clamps to its range, so a stored 12000 would show as 9999 and be saved as 9999.
    edtLogEvMin->setValue(s.m_nEvLogMin);
    cbNumFmt->setCurrentIndex(m_oData.CurrentKeyFormat());
    chkLogFullShare->setChecked(s.m_fEvLogFullShare);
    // Rebuilds the rows from the working copy, which drops a dragged order that was not saved;
    // ShowRows must come after it.
    m_oData.LoadRows();
    ShowRows();
}

void TfmSEventLogPg::ResetToDefault()
{
    if (m_oData.ResetToDefault())
        UpdateCtrlData(false);
}
