// The controller page's configuration block (read, edited in place, written), its configuration files
// and the memory dumps.
#include "controller_pages/CtrControllerPg.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "controller_work/uCtrTabWork.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/uCtrCfgFile.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesPortNames.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uErrorGuard.h"
#include "ui_kit/uPathDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Each row of the flag list keeps its flag's number under this role, so saving finds the flag from
// the row itself and not from its text or position.
constexpr int kFlagRole = Qt::UserRole;

void ErrorBox(const QString& AText)
{
    AppMsgBox(AText, TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
}

void SuccessBox()
{
    // A free function has no tr(), so the class name is passed as the translation context; it has
    // to match the context under which the text was translated.
    AppMsgBox(QCoreApplication::translate("TfmCtrControllerPg", "Successfully."), TMsgBoxIcon::Information,
              TMsgBoxButtons::Ok);
}

// Shared by the open and save dialogs. The file name stays unset here; DoCfgSaveToFile is the
// caller that fills one in.
TPathDialogRequest CfgFileRequest(TFileDialogKind AKind)
{
    TPathDialogRequest r;
    r.nKind = AKind;
    r.sFilter = CtrCfgFileFilter();
    return r;
}

// Changes one flag and leaves the rest of the set alone, so flags that have no control on the page
// survive an edit.
void SetFlag(TCtrCfgFlags& VFlags, TCtrCfgFlag AFlag, bool AOn)
{
    if (AOn)
        VFlags.Include(AFlag);
    else
        VFlags.Exclude(AFlag);
}

// Takes the reply bytes out of a finished command, or an empty array when it carries no device
// command. The handlers call it before TakeCmdResult, which takes the command off the tab.
QByteArray CmdData(const TCvtAppCmd* ACmd)
{
    return ACmd->m_oCvtCmd != nullptr ? ACmd->m_oCvtCmd->m_aData : QByteArray();
}

} // namespace

// Builds the controls and returns the group for the caller to place. Qt parents own the widgets,
// so nothing is deleted by hand. The combo boxes get no rows here.
QWidget* TfmCtrControllerPg::CreateCfgGroup()
{
    grCtrConfig = new QGroupBox(tr("Controller configuration"), this);
    grCtrConfig->setObjectName(QStringLiteral("grCtrConfig"));
    auto* pMain = new QVBoxLayout(grCtrConfig);
    btnCfgCtrToFile = new QPushButton(tr("Controller -> File..."), grCtrConfig);
    btnCfgCtrToFile->setObjectName(QStringLiteral("btnCfgCtrToFile"));
    btnCfgFileToCtr = new QPushButton(tr("File -> Controller..."), grCtrConfig);
    btnCfgFileToCtr->setObjectName(QStringLiteral("btnCfgFileToCtr"));
    connect(btnCfgCtrToFile, &QPushButton::clicked, this, [this] { DoCfgCtrToFile(); });
    connect(btnCfgFileToCtr, &QPushButton::clicked, this, [this] { DoCfgFileToCtr(); });
    auto* pFiles = new QHBoxLayout;
    pFiles->addWidget(btnCfgCtrToFile);
    pFiles->addWidget(btnCfgFileToCtr);
    pFiles->addStretch();
    pMain->addLayout(pFiles);

    grCtrCfgParams = new QGroupBox(tr("Parameters"), grCtrConfig);
    grCtrCfgParams->setObjectName(QStringLiteral("grCtrCfgParams"));
    auto* pGrid = new QGridLayout(grCtrCfgParams);
    labCfgPassPt = new QLabel(tr("Passage point type:"), grCtrCfgParams);
    cbCfgPassPt = new QComboBox(grCtrCfgParams);
    cbCfgPassPt->setObjectName(QStringLiteral("cbCfgPassPt"));
    labCfgMemSize = new QLabel(tr("Memory size:"), grCtrCfgParams);
    cbCfgMemSize = new QComboBox(grCtrCfgParams);
    cbCfgMemSize->setObjectName(QStringLiteral("cbCfgMemSize"));
    rgCfgRdMode = new QGroupBox(tr("Reader Mode"), grCtrCfgParams);
    rgCfgRdMode->setObjectName(QStringLiteral("rgCfgRdMode"));
    auto* pRdMode = new QHBoxLayout(rgCfgRdMode);
    // The group makes the two buttons exclusive and gives them the ids 0 (iButton) and 1
    // (Wiegand). UpdateCtrCfgGroupData relies on these ids, so the order of the captions must not
    // change on its own.
    m_pRdModeButtons = new QButtonGroup(rgCfgRdMode);
    const QString aRdModes[2] = {tr("iButton"), tr("Wiegand")};
    for (int i = 0; i < 2; ++i) {
        auto* p = new QRadioButton(aRdModes[i], rgCfgRdMode);
        m_pRdModeButtons->addButton(p, i);
        pRdMode->addWidget(p);
    }
    labCfgFlags = new QLabel(tr("Flags:"), grCtrCfgParams);
    lbCfgFlags = new QListWidget(grCtrCfgParams);
    lbCfgFlags->setObjectName(QStringLiteral("lbCfgFlags"));
    lbCfgFlags->setMaximumHeight(130);
    labCfgStatus = new QLabel(grCtrCfgParams);
    labCfgStatus->setObjectName(QStringLiteral("labCfgStatus"));
    btnCfgRead = new QPushButton(tr("Read from controller"), grCtrCfgParams);
    btnCfgRead->setObjectName(QStringLiteral("btnCfgRead"));
    btnCfgLoadFromFile = new QPushButton(tr("Load from file..."), grCtrCfgParams);
    btnCfgLoadFromFile->setObjectName(QStringLiteral("btnCfgLoadFromFile"));
    btnCfgWrite = new QPushButton(tr("Write to controller"), grCtrCfgParams);
    btnCfgWrite->setObjectName(QStringLiteral("btnCfgWrite"));
    btnCfgSaveToFile = new QPushButton(tr("Save to file..."), grCtrCfgParams);
    btnCfgSaveToFile->setObjectName(QStringLiteral("btnCfgSaveToFile"));
    connect(btnCfgRead, &QPushButton::clicked, this, [this] { DoStartCfgRead(); });
    connect(btnCfgWrite, &QPushButton::clicked, this, [this] { DoStartCfgWrite(); });
    connect(btnCfgLoadFromFile, &QPushButton::clicked, this, [this] { DoCfgLoadFromFile(); });
    connect(btnCfgSaveToFile, &QPushButton::clicked, this, [this] { DoCfgSaveToFile(); });
    pGrid->addWidget(labCfgPassPt, 0, 0);
    pGrid->addWidget(cbCfgPassPt, 0, 1);
    pGrid->addWidget(labCfgMemSize, 1, 0);
    pGrid->addWidget(cbCfgMemSize, 1, 1);
    pGrid->addWidget(rgCfgRdMode, 2, 0, 1, 2);
    pGrid->addWidget(labCfgFlags, 3, 0, 1, 2);
    pGrid->addWidget(lbCfgFlags, 4, 0, 1, 2);
    pGrid->addWidget(labCfgStatus, 5, 0, 1, 2);
    pGrid->addWidget(btnCfgRead, 0, 2);
    pGrid->addWidget(btnCfgLoadFromFile, 1, 2);
    pGrid->addWidget(btnCfgWrite, 2, 2);
    pGrid->addWidget(btnCfgSaveToFile, 3, 2);
    pMain->addWidget(grCtrCfgParams);
    return grCtrConfig;
}

// ---- the block on the page ---------------------------------------------------------------------------

void TfmCtrControllerPg::UpdateCtrCfgGroupState()
{
    const TCtrInfo& r = CtrI();
    // Both the record's flag and a known layout for the model are needed. When either is missing
    // the parameters are hidden and the enabling below is skipped until a later call finds them
    // visible.
    const bool fVisible = r.HasFlag(TCtrFlag::ctrfConfig) && TCtrCfgBlock::HasLayout(r.m_nModel);
    grCtrCfgParams->setVisible(fVisible);
    if (!fVisible)
        return;
    const bool fLive = Live() != nullptr;
    const bool fDecoded = m_oCfg.Decoded();
    // Reading needs just a live controller, writing also a decoded block. The load button is not
    // touched here, so a block can be brought in from a file without a connection.
    btnCfgRead->setEnabled(fLive);
    btnCfgWrite->setEnabled(fDecoded && fLive);
    // Editing and saving to a file depend on a decoded block alone and work without a live
    // controller.
    for (QWidget* p : std::initializer_list<QWidget*>{btnCfgSaveToFile, labCfgPassPt, cbCfgPassPt, rgCfgRdMode,
                                                      labCfgFlags, lbCfgFlags})
        p->setEnabled(fDecoded);
    // The memory size has a narrower rule than the other fields: the model must have that setting
    // too.
    const bool fMemSize = fDecoded && TCtrCfgBlock::HasMemSize(r.m_nModel);
    labCfgMemSize->setEnabled(fMemSize);
    cbCfgMemSize->setEnabled(fMemSize);
    labCfgStatus->setText(CfgParamsStatusText(m_oCfg.Status()));
}

// Rebuilds the rows from the flags listed for the current model and ticks them from the decoded
// parameters. A flag without a row is not changed when the list is saved.
void TfmCtrControllerPg::UpdateCfgFlagsList()
{
    // UpdateCtrCfgGroupData calls this while holding a lock of its own, so the two locks nest.
    TLockCtrlEvents lock;
    lbCfgFlags->clear();
    for (TCtrCfgFlag f : TCtrCfgBlock::ListedFlags(CtrI().m_nModel)) {
        auto* pItem = new QListWidgetItem(TCtrCfgBlock::FlagText(f), lbCfgFlags);
        pItem->setData(kFlagRole, int(f));
        pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
        // Qt draws the check box only once a check state has been stored, so the unchecked state
        // is set explicitly as well.
        pItem->setCheckState(m_oCfg.Params().m_nFlags.Contains(f) ? Qt::Checked : Qt::Unchecked);
    }
}

// Moves the parameters between the block and the controls: to the controls when ASave is false,
// from them when it is true. It works on the decoded parameters; turning them into bytes is left
// to Encode.
void TfmCtrControllerPg::UpdateCtrCfgGroupData(bool ASave)
{
    TCtrCfgParams& p = m_oCfg.Params();
    if (!ASave) {
        TLockCtrlEvents lock;
        // Types count from 1 and rows from 0, so type 1 selects row 0. A type of 0 gives -1, which
        // clears the selection, and the save below then leaves the type as it was.
        cbCfgPassPt->setCurrentIndex(int(p.m_nPassPtType) - 1);
        // The reader mode is no field of its own but one of the flags; the radio buttons are a
        // second view of the flag set.
        const bool fWiegand = p.m_nFlags.Contains(TCtrCfgFlag::CtrCfgF_RdWiegand);
        m_pRdModeButtons->button(fWiegand ? 1 : 0)->setChecked(true);
        cbCfgMemSize->setCurrentIndex(p.m_nBankSizeType);
        UpdateCfgFlagsList();
        return;
    }
    // With no row selected the stored value is kept, so an unknown type is not overwritten by row
    // -1. The memory size below follows the same rule.
    if (cbCfgPassPt->currentIndex() >= 0)
        p.m_nPassPtType = TPassPointType(cbCfgPassPt->currentIndex() + 1);
    const int nRdMode = m_pRdModeButtons->checkedId();
    if (nRdMode >= 0)
        SetFlag(p.m_nFlags, TCtrCfgFlag::CtrCfgF_RdWiegand, nRdMode == 1);
    if (cbCfgMemSize->currentIndex() >= 0)
        p.m_nBankSizeType = cbCfgMemSize->currentIndex();
    // The rows are applied after the radio buttons, so if a row carried the Wiegand flag, its tick
    // would have the last word.
    for (int i = 0; i < lbCfgFlags->count(); ++i) {
        const QListWidgetItem* pItem = lbCfgFlags->item(i);
        SetFlag(p.m_nFlags, TCtrCfgFlag(pItem->data(kFlagRole).toInt()), pItem->checkState() == Qt::Checked);
    }
}

// Common end of a controller read and a file load; it replaces the block and any edits on the
// page. Decoding comes first because both the controls and the enabling are taken from its result.
void TfmCtrControllerPg::LoadCfgData(const QByteArray& AData)
{
    m_oCfg.Load(AData, CtrI().m_nModel);
    UpdateCtrCfgGroupData(false);
    UpdateCtrCfgGroupState();
}

// Collects the controls into the parameters before encoding, so that the block's data matches what
// the page shows. Callers must check the answer before using that data; they report false as a
// wrong size.
bool TfmCtrControllerPg::EncodeCfgData()
{
    UpdateCtrCfgGroupData(true);
    return m_oCfg.Encode(CtrI().m_nModel);
}

// ---- the block from and to the controller ------------------------------------------------------------

bool TfmCtrControllerPg::TakeCmdResult(TCvtAppCmd* ACmd)
{
    const HRESULT nStatus = ACmd->m_hrStatus;
    m_rOwner.Work().RemoveCmdHandler(ACmd);
    // Failure codes of an HRESULT are negative, so S_FALSE (1) passes as success while E_ABORT
    // does not.
    if (nStatus >= 0)
        return true;
    // A command broken on purpose (the tab closes, the operator aborted it) needs no box.
    if (nStatus != E_ABORT)
        ErrorBox(ACmd->GetStatusText(true));
    return false;
}

void TfmCtrControllerPg::DoStartCfgRead()
{
    Guarded([this] { m_rOwner.Work().ReadCtrConfig([this](TCvtAppCmd* C) { ReadCtrConfigDone2(C); }); });
}

// Ends the read meant for the page. After a failure the block and the controls keep their previous
// contents.
void TfmCtrControllerPg::ReadCtrConfigDone2(TCvtAppCmd* ACmd)
{
    const QByteArray aData = CmdData(ACmd);
    if (TakeCmdResult(ACmd))
        LoadCfgData(aData);
}

void TfmCtrControllerPg::DoStartCfgWrite()
{
    // The page's current choices are encoded first; if that fails, nothing is sent.
    if (!EncodeCfgData()) {
        ErrorBox(CfgWrongSizeText());
        return;
    }
    const QByteArray& aData = m_oCfg.Data();
    Guarded([&] {
        m_rOwner.Work().WriteCtrConfig(reinterpret_cast<const uint8_t*>(aData.constData()), uint32_t(aData.size()),
                                       [this](TCvtAppCmd* C) { WriteCtrConfigDone(C); });
    });
}

// Ends both kinds of write, from the page and straight from a file. It does not reload the block
// on the page.
void TfmCtrControllerPg::WriteCtrConfigDone(TCvtAppCmd* ACmd)
{
    const HRESULT nStatus = ACmd->m_hrStatus;
    m_rOwner.Work().RemoveCmdHandler(ACmd);
    if (nStatus >= 0)
        SuccessBox();
}

// ---- files and dumps ---------------------------------------------------------------------------------

void TfmCtrControllerPg::DoCfgCtrToFile()
{
    // The same read as in DoStartCfgRead, but with a handler that sends the bytes to a file and
    // leaves the page's block alone.
    Guarded([this] { m_rOwner.Work().ReadCtrConfig([this](TCvtAppCmd* C) { ReadCtrConfigDone(C); }); });
}

// The file name is asked for after the read has succeeded, so a failed read opens no dialog. The
// bytes are stored as they came, without passing through the page's parameters.
void TfmCtrControllerPg::ReadCtrConfigDone(TCvtAppCmd* ACmd)
{
    const QByteArray aData = CmdData(ACmd);
    if (!TakeCmdResult(ACmd))
        return;
    const QString sFile = ExecutePathDialogForOne(window(), CfgFileRequest(TFileDialogKind::dkSave));
    if (sFile.isEmpty())
        return;
    const TCtrModel nModel = CtrI().m_nModel;
    Guarded([&] {
        WriteCtrCfgFile(WithDefaultExt(sFile, GetCtrCfgFileExt(nModel)), nModel, CtrModelToCode(nModel), aData);
        SuccessBox();
    });
}

bool TfmCtrControllerPg::DoCfgFileToCtr()
{
    const QString sFile = ExecutePathDialogForOne(window(), CfgFileRequest(TFileDialogKind::dkOpen));
    if (sFile.isEmpty())
        return false;
    const QByteArray aData = ReadCtrCfgFile(sFile);
    // The file is checked against this controller's model before anything is sent; an empty text
    // means no objection. The file's contents are not loaded into the page.
    const QString sError = TCtrCfgBlock::CheckFileToCtr(aData, CtrI().m_nModel);
    if (!sError.isEmpty()) {
        ErrorBox(sError);
        return false;
    }
    Guarded([&] {
        m_rOwner.Work().WriteCtrConfig(reinterpret_cast<const uint8_t*>(aData.constData()), uint32_t(aData.size()),
                                       [this](TCvtAppCmd* C) { WriteCtrConfigDone(C); });
    });
    return true;
}

// Loads into the page and sends nothing to the controller. True means a file was chosen and read,
// even if its block did not decode; the status line shows that state.
bool TfmCtrControllerPg::DoCfgLoadFromFile()
{
    const QString sFile = ExecutePathDialogForOne(window(), CfgFileRequest(TFileDialogKind::dkOpen));
    if (sFile.isEmpty())
        return false;
    LoadCfgData(ReadCtrCfgFile(sFile));
    return true;
}

bool TfmCtrControllerPg::DoCfgSaveToFile()
{
    if (!EncodeCfgData()) {
        ErrorBox(CfgWrongSizeText());
        return false;
    }
    // Encoding has just worked on the block, so the status line and the buttons are refreshed from
    // it before the dialog opens.
    UpdateCtrCfgGroupState();
    const TCtrModel nModel = CtrI().m_nModel;
    const QString sExt = GetCtrCfgFileExt(nModel);
    TPathDialogRequest r = CfgFileRequest(TFileDialogKind::dkSave);
    // The proposed name is the serial number plus the model's extension: serial number 1234 gives
    // "1234" followed by sExt.
    r.sFileName = QString::number(CtrI().m_nSn) + sExt;
    const QString sFile = ExecutePathDialogForOne(window(), r);
    if (sFile.isEmpty())
        return false;
    bool fDone = false;
    Guarded([&] {
        WriteCtrCfgFile(WithDefaultExt(sFile, sExt), nModel, CtrModelToCode(nModel), m_oCfg.Data());
        // Reached only when the write returned normally, so an exception leaves the answer false.
        fDone = true;
    });
    return fDone;
}

void TfmCtrControllerPg::DoReadBankToFile(int ABankN)
{
    // The banks are passed as a bit mask: bank 0 becomes 1, bank 1 becomes 2 and bank 2 becomes 4.
    Guarded([&] { m_rOwner.Work().ReadCtrMemory(1u << ABankN, [this](TCvtAppCmd* C) { ReadCtrMemoryDone(C); }); });
}

void TfmCtrControllerPg::ReadCtrMemoryDone(TCvtAppCmd* ACmd)
{
    const QByteArray aData = CmdData(ACmd);
    if (!TakeCmdResult(ACmd))
        return;
    // The record's id serves as the fallback; when the tab has a controller, the id from its live
    // status replaces it in the proposed file name.
    uint32_t nCtrId = CtrI().Id();
    if (m_rOwner.HasCtr())
        nCtrId = m_rOwner.Work().Live().Status().nCtrId;
    TPathDialogRequest r;
    r.nKind = TFileDialogKind::dkSave;
    r.sFilter = QStringLiteral("*.bin|*.bin");
    r.sFileName = CtrDumpFileName(g_pApp->GetFullDocDirPath(false), nCtrId);
    const QString sFile = ExecutePathDialogForOne(window(), r);
    if (sFile.isEmpty())
        return;
    Guarded([&] {
        WriteCtrDumpFile(WithDefaultExt(sFile, QStringLiteral(".bin")), aData);
        SuccessBox();
    });
}
