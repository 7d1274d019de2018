/*
 * Shows a sound file and a volume in widgets and keeps both in m_oData, between the action and the
 * screen. Init loads the action and fills the widgets; the file text is collected again when
 * something needs it, such as a save, a test play or a dialog, while the slider writes through at
 * once. Code that fills the widgets holds TLockCtrlEvents, so VolumeMoved can tell the user's move
 * from its own.
 */
#include "task_pages/uTActSoundPg.h"

#include "model/uTaskActions.h"
#include "ui_kit/FileDirEdit.h"
#include "ui_kit/Zyb.WinApp.h"

#include <QGridLayout>
#include <QLabel>
#include <QSlider>

namespace {

constexpr int kSoundPageHelp = 272;

} // namespace

TfmTActSoundPg::TfmTActSoundPg(QWidget* AParent) : TTaskPageFrame(AParent, kSoundPageHelp)
{
    setObjectName(QStringLiteral("fmTActSoundPg"));
    CreateControls();
}

void TfmTActSoundPg::CreateControls()
{
    auto* pLayout = new QGridLayout(this);
    labSoundFile = new QLabel(tr("Sound file:"), this);
    edtSoundFile = new TFilenameEdit(this);
    edtSoundFile->setObjectName(QStringLiteral("edtSoundFile"));
    edtSoundFile->SetDialogKind(TFileDialogKind::dkOpen);
    edtSoundFile->Dialog().Filter = tr("Sound file|*.aac;*.mp3;*.ogg;*.wav;*.wma|All files (*.*)|*.*");
    AddGlyphButton(edtSoundFile, TActPageGlyph::Play, tr("Play sound"), [this] { PlaySound(); });
    AddGlyphButton(edtSoundFile, TActPageGlyph::Stop, tr("Stop Playback"), [this] { StopSound(); });
    AddGlyphButton(edtSoundFile, TActPageGlyph::Open, tr("Browse..."), [this] { BrowseSound(); });
    AddGlyphButton(edtSoundFile, TActPageGlyph::Explorer, tr("Show in the file manager"), [this] { ShowSoundInExplorer(); });
    AddGlyphButton(edtSoundFile, TActPageGlyph::EditValue, tr("Edit value"), [this] { EditValue(); });
    // The typed text is taken first, so the dialog starts from what the box shows now. AName gets
    // the expanded name, while m_sSoundFile keeps its variables as typed.
    edtSoundFile->OnBeforeDialog = [this](QObject*, QString& AName, bool&) {
        TakeEditText(edtSoundFile, m_oData.m_sSoundFile);
        AName = m_oData.DialogName();
    };
    // A cancelled dialog leaves the stored name, variables included, as it was.
    edtSoundFile->OnAfterDialog = [this](QObject*, QString& AName, bool& AAccepted) {
        if (AAccepted)
            m_oData.m_sSoundFile = AName;
    };
    labSoundFile->setBuddy(edtSoundFile);

    auto* labVolume = new QLabel(tr("Volume:"), this);
    trSoundVolume = new QSlider(Qt::Horizontal, this);
    trSoundVolume->setObjectName(QStringLiteral("trSoundVolume"));
    // One step is a tenth of a percent: 333 reads as 33.3 %. The range matches the limit of 1000
    // that m_oData puts on the volume.
    trSoundVolume->setRange(0, 1000);
    trSoundVolume->setTickPosition(QSlider::NoTicks);
    trSoundVolume->setPageStep(100);
    // Set before valueChanged is connected, so building the page does not count as a change.
    trSoundVolume->setValue(1000);
    labVolume->setBuddy(trSoundVolume);
    labSoundVolumeV = new QLabel(TTActSoundPgData::VolumeText(1000), this);
    labSoundVolumeV->setObjectName(QStringLiteral("labSoundVolumeV"));
    // Room for the longest text keeps the slider's width steady while the number goes from 9.9 to
    // 100.0.
    labSoundVolumeV->setMinimumWidth(labSoundVolumeV->fontMetrics().horizontalAdvance(QStringLiteral("100.0 %")) + 4);
    labSoundVolumeV->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    pLayout->addWidget(labSoundFile, 0, 0);
    pLayout->addWidget(edtSoundFile, 0, 1, 1, 2);
    pLayout->addWidget(labVolume, 1, 0);
    pLayout->addWidget(trSoundVolume, 1, 1);
    pLayout->addWidget(labSoundVolumeV, 1, 2);
    pLayout->setRowStretch(2, 1);
    pLayout->setColumnStretch(1, 1);

    connect(edtSoundFile, &QLineEdit::textChanged, this, [this] { Changed(); });
    connect(trSoundVolume, &QSlider::valueChanged, this, &TfmTActSoundPg::VolumeMoved);
}

void TfmTActSoundPg::Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj)
{
    m_pAction = InitAction<TSoundTaskAction>(ASheet, AObj);
    // Without an action of this kind the page shows what m_oData already holds, at first an empty
    // name and full volume.
    if (m_pAction != nullptr)
        m_oData.Load(*m_pAction);
    UpdateCtrlData(false);
}

void TfmTActSoundPg::UpdateCtrlData(bool ASave)
{
    if (!ASave) {
        TLockCtrlEvents lock;
        LoadEditText(edtSoundFile, m_oData.m_sSoundFile);
        trSoundVolume->setValue(int(m_oData.m_nSoundVolume));
        // Set by hand, because VolumeMoved, which does it for the user's moves, returns at once
        // under the lock.
        labSoundVolumeV->setText(TTActSoundPgData::VolumeText(m_oData.m_nSoundVolume));
        return;
    }
    TakeEditText(edtSoundFile, m_oData.m_sSoundFile);
    m_oData.m_nSoundVolume = uint32_t(trSoundVolume->value());
}

void TfmTActSoundPg::StoreShown(TTaskAction& ACopy)
{
    // Writes the present state into a copy without checking it, so an empty file name gets through
    // here. ACopy must be a TSoundTaskAction, as the cast does not test it.
    UpdateCtrlData(true);
    m_oData.Store(static_cast<TSoundTaskAction&>(ACopy));
}

bool TfmTActSoundPg::SaveAndValidatePage()
{
    UpdateCtrlData(true);
    if (!edtSoundFile->text().isEmpty()) {
        if (m_pAction != nullptr)
            m_oData.Store(*m_pAction);
        return true;
    }
    // A refused page leaves the action untouched, though m_oData has already taken the widgets'
    // values.
    RefuseEmpty(static_cast<TTaskAction*>(m_pAction), edtSoundFile);
    return false;
}

void TfmTActSoundPg::VolumeMoved(int AValue)
{
    if (g_nLockCtrlEvents != 0)
        return;
    m_oData.SetVolume(uint32_t(AValue));
    // The text is made from the stored volume, after SetVolume has limited it.
    labSoundVolumeV->setText(TTActSoundPgData::VolumeText(m_oData.m_nSoundVolume));
    Changed();
}

void TfmTActSoundPg::PlaySound()
{
    // Play reads m_oData, so the typed name must be collected first or the previous file would
    // sound.
    UpdateCtrlData(true);
    Reporting([this] { m_oData.Play(); });
}

void TfmTActSoundPg::StopSound()
{
    TTActSoundPgData::Stop();
}

void TfmTActSoundPg::BrowseSound()
{
    edtSoundFile->ShowDialog();
}

void TfmTActSoundPg::ShowSoundInExplorer()
{
    TakeEditText(edtSoundFile, m_oData.m_sSoundFile);
    ShowInExplorer(m_oData.ExplorerItem());
}

void TfmTActSoundPg::EditValue()
{
    EditLineValue(edtSoundFile, labSoundFile->text(), m_oData.m_sSoundFile);
}
