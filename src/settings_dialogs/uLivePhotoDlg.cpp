/*
 * Shows live webcam pictures and saves one as a photo file, with TLivePhotoDlgData working the
 * camera and the files. The function registered by InstallLivePhotoDlg fills in the data, calls
 * Prepare to open the camera and fill the boxes, runs the dialog modally and hands the choices
 * back. Meanwhile Timer1 polls for frames and passes new ones to TMyPanel, whose freeze callback
 * switches the polling off and on. Changing the source or mode stops the timer first, and
 * UpdateFreezeState then decides whether it runs again.
 */
#include "settings_dialogs/uLivePhotoDlg.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"

#include <QActionGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kLivePhotoDlgHelpContext = 118;
// Interval between polls for a new frame, at most about 33 a second (1000 / 30). A poll that finds
// no new frame leaves the picture alone.
constexpr int kLivePhotoFrameMs = 30;

} // namespace

// ---- TMyPanel ----

TMyPanel::TMyPanel(QWidget* AParent)
    : QWidget(AParent), m_oPen(QColor(Qt::blue), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin)
{
    // Only the style is cleared. Colour and width stay in the pen, so UpdateFreezeState can turn
    // the frame on by changing the style alone.
    m_oPen.setStyle(Qt::NoPen);
    // Without a focus policy the panel would never receive the Space key.
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background for this widget, so paintEvent has to fill the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void TMyPanel::SetPen(const QPen& APen)
{
    // UpdateFreezeState calls this even when nothing changed; an equal pen costs no repaint.
    if (APen == m_oPen)
        return;
    m_oPen = APen;
    update();
}

void TMyPanel::SetImage(const QImage& AImage, TPhotoScaling AScaling)
{
    m_oImage = AImage;
    m_nScaling = AScaling;
    update();
}

void TMyPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!m_oImage.isNull()) {
        const QSize area = size();
        QSize shown = m_oImage.size();
        // Fitting always scales, while reducing scales only a picture larger than the panel. A
        // 1280x720 picture in a 640x480 panel becomes 640x360 and is drawn at (0, 60). In the
        // other two modes it keeps its size and is drawn at (-320, -120), so its middle shows.
        if (m_nScaling == TPhotoScaling::psFitImageToWindowSize ||
            (m_nScaling == TPhotoScaling::psReduceLargeImage &&
             (shown.width() > area.width() || shown.height() > area.height())))
            shown.scale(area, Qt::KeepAspectRatio);
        const QRect target(QPoint((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2), shown);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_oImage);
    }
    if (m_oPen.style() != Qt::NoPen) {
        // Inset by half the pen's width, so that the frame lies inside the panel.
        const int half = m_oPen.width() / 2;
        p.setPen(m_oPen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    }
}

void TMyPanel::keyPressEvent(QKeyEvent* AEvent)
{
    // Only Space without modifiers toggles the freeze; other keys go on to QWidget.
    if (AEvent->key() == Qt::Key_Space && AEvent->modifiers() == Qt::NoModifier) {
        if (OnToggleFreeze)
            OnToggleFreeze();
        AEvent->accept();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

void TMyPanel::mousePressEvent(QMouseEvent* AEvent)
{
    // A click with any button takes the focus, so that Space works afterwards. Only the left
    // button toggles, which leaves the right one to the scaling menu.
    setFocus(Qt::MouseFocusReason);
    if (AEvent->button() == Qt::LeftButton && OnToggleFreeze)
        OnToggleFreeze();
    QWidget::mousePressEvent(AEvent);
}

// ---- TfmLivePhotoDlg ----

TfmLivePhotoDlg::TfmLivePhotoDlg(TApp& AApp, TAppSettings& ASettings, QWidget* AParent)
    : QDialog(AParent), m_oData(AApp, ASettings)
{
    setObjectName(QStringLiteral("fmLivePhotoDlg"));
    setWindowTitle(tr("Save photos from your webcam"));
    CreateControls();
    ApplyDialogFont(this);
    InstallHelpKey(this, kLivePhotoDlgHelpContext);
    RestoreFormState(this, TSavePosWin::spwLivePhotoDlg);
}

TfmLivePhotoDlg::~TfmLivePhotoDlg()
{
    // The child controls still exist here, because the base class deletes them after this body has
    // run.
    SaveFormState(this, TSavePosWin::spwLivePhotoDlg);
}

void TfmLivePhotoDlg::CreateControls()
{
    cbSource = new QComboBox(this);
    cbSource->setObjectName(QStringLiteral("cbSource"));
    cbMode = new QComboBox(this);
    cbMode->setObjectName(QStringLiteral("cbMode"));
    cbFileName = new QComboBox(this);
    cbFileName->setObjectName(QStringLiteral("cbFileName"));
    cbFileName->setEditable(true);
    // A typed name must not join the list, which shows only photos already in the folder.
    cbFileName->setInsertPolicy(QComboBox::NoInsert);
    cbFileFilter = new QComboBox(this);
    cbFileFilter->setObjectName(QStringLiteral("cbFileFilter"));
    // Rows follow the order of FileFormats, so a row number serves directly as the index for
    // ChooseFileFilter and CurrFileFilter.
    for (const auto& format : TLivePhotoDlgData::FileFormats())
        cbFileFilter->addItem(format.m_sCaption);

    m_oImgPanel = new TMyPanel(this);
    m_oImgPanel->setObjectName(QStringLiteral("pnlImage"));
    m_oImgPanel->setMinimumSize(160, 120);
    m_oImgPanel->OnToggleFreeze = [this] {
        m_oData.ToggleFreeze();
        UpdateFreezeState();
    };
    ProgressBar1 = new QProgressBar(this);
    // An empty range makes the bar a busy indicator, as the wait for the first frame has no
    // measurable progress.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->hide();

    pmScaling = new QMenu(tr("Scaling"), this);
    auto* group = new QActionGroup(pmScaling);
    const std::pair<TPhotoScaling, QString> items[] = {
        {TPhotoScaling::psNone, tr("Don't scale")},
        {TPhotoScaling::psReduceLargeImage, tr("Reduce Image If Larger than Window")},
        {TPhotoScaling::psFitImageToWindowSize, tr("Always Fit Image to Window Size")},
        {TPhotoScaling::psWindowToFitImage, tr("Scale window to fit image")},
    };
    for (const auto& [nScaling, sCaption] : items) {
        QAction* action = pmScaling->addAction(sCaption);
        action->setCheckable(true);
        action->setActionGroup(group);
        action->setData(int(nScaling));
        connect(action, &QAction::triggered, this, [this, scaling = nScaling] {
            if (scaling == m_oData.FScaling)
                return;
            m_oData.FScaling = scaling;
            ApplyScaling();
        });
    }
    // The check marks are set each time the menu opens, because FScaling can be assigned through
    // Data() after the menu was built.
    connect(pmScaling, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : pmScaling->actions())
            a->setChecked(a->data().toInt() == int(m_oData.FScaling));
    });
    connect(m_oImgPanel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { pmScaling->popup(m_oImgPanel->mapToGlobal(APos)); });

    btnRefresh = new QPushButton(tr("Refresh"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnSave = new QPushButton(tr("Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    auto* btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Asks for a frame outside the timer. FetchFrame does not look at the frozen state, so the
    // picture can be renewed while polling is stopped, provided the camera is grabbing.
    connect(btnRefresh, &QPushButton::clicked, this, [this] {
        const bool fNew = m_oData.FetchFrame();
        UpdateProgress();
        if (fNew)
            ShowFrame();
    });
    connect(btnSave, &QPushButton::clicked, this, &TfmLivePhotoDlg::DoSave);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    Timer1 = new QTimer(this);
    Timer1->setInterval(kLivePhotoFrameMs);
    connect(Timer1, &QTimer::timeout, this, &TfmLivePhotoDlg::TimerTick);

    connect(cbSource, &QComboBox::activated, this, [this](int AIndex) {
        if (g_nLockCtrlEvents != 0)
            return;
        // No tick should poll the camera while it is being switched. The modes are refilled
        // afterwards because they belong to the chosen camera.
        Timer1->stop();
        m_oData.ChooseSource(AIndex, cbSource->itemText(AIndex));
        FillModes();
        UpdateFreezeState();
        UpdateProgress();
    });
    connect(cbMode, &QComboBox::activated, this, [this](int AIndex) {
        if (g_nLockCtrlEvents != 0)
            return;
        Timer1->stop();
        // The row is turned into a mode number through m_aModes, which FillModes fills along with
        // the box. A row outside it gives -1, the number held by the "<Auto>" row.
        m_oData.ChooseMode(AIndex >= 0 && AIndex < int(m_aModes.size()) ? m_aModes[size_t(AIndex)] : -1);
        UpdateFreezeState();
        UpdateProgress();
    });
    connect(cbFileFilter, &QComboBox::activated, this, [this](int AIndex) {
        if (g_nLockCtrlEvents != 0)
            return;
        m_oData.ChooseFileFilter(AIndex);
        FillPhotoList();
    });

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(tr("Source:"), this), 0, 0);
    top->addWidget(cbSource, 0, 1);
    top->addWidget(cbMode, 0, 2);
    top->addWidget(new QLabel(tr("File:"), this), 1, 0);
    top->addWidget(cbFileName, 1, 1);
    top->addWidget(cbFileFilter, 1, 2);
    top->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRefresh);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // The stretch gives spare height to the picture, which ApplyScaling relies on when it resizes
    // the dialog.
    layout->addWidget(m_oImgPanel, 1);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
}

void TfmLivePhotoDlg::Prepare()
{
    // Comes first because the sources, modes, file filter and initial name are read from the state
    // it sets up. An exception from it leaves this method before any box is filled.
    m_oData.Open();
    {
        TLockCtrlEvents lock;
        UpdateProgress();
        FillSources();
        FillModes();
        cbFileFilter->setCurrentIndex(m_oData.CurrFileFilter());
        // Set before FillPhotoList, which carries the edit text over while it refills the list.
        cbFileName->setEditText(m_oData.InitialFileName());
        FillPhotoList();
    }
    // Open may already have fetched a first frame, which is then shown without waiting for the
    // timer.
    if (m_oData.FrameArrived())
        ShowFrame();
    UpdateFreezeState();
    cbFileName->setFocus();
}

void TfmLivePhotoDlg::FillSources()
{
    TLockCtrlEvents lock;
    int nSelected = -1;
    cbSource->clear();
    cbSource->addItems(m_oData.SourceItems(nSelected));
    // An index of -1 leaves the box without a selection, as when the camera in use is not in the
    // list.
    cbSource->setCurrentIndex(nSelected);
}

void TfmLivePhotoDlg::FillModes()
{
    TLockCtrlEvents lock;
    int nSelected = -1;
    cbMode->clear();
    cbMode->addItems(m_oData.ModeItems(m_aModes, nSelected));
    cbMode->setCurrentIndex(nSelected);
}

void TfmLivePhotoDlg::FillPhotoList()
{
    TLockCtrlEvents lock;
    // Clearing and refilling the box changes its edit text, so the name typed so far is put aside
    // and restored.
    const QString sKept = cbFileName->currentText();
    cbFileName->clear();
    cbFileName->addItems(m_oData.ExistingPhotos());
    cbFileName->setEditText(sKept);
}

void TfmLivePhotoDlg::TimerTick()
{
    // Done ahead of the frozen check, so that the bar goes even when this tick is the last one.
    if (m_oData.FrameArrived())
        ProgressBar1->hide();
    if (m_oData.Frozen()) {
        Timer1->stop();
        return;
    }
    const bool fNew = m_oData.FetchFrame();
    UpdateProgress(); // before the picture is fitted: the bar's room goes to the picture
    if (fNew)
        ShowFrame();
}

void TfmLivePhotoDlg::ShowFrame()
{
    m_oImgPanel->SetImage(m_oData.Frame(), m_oData.FScaling);
    // Frames can change size, for instance after another mode is chosen, so the window is fitted
    // again with each new frame.
    if (m_oData.FScaling == TPhotoScaling::psWindowToFitImage)
        ApplyScaling();
}

void TfmLivePhotoDlg::ApplyScaling()
{
    m_oImgPanel->SetImage(m_oData.Frame(), m_oData.FScaling);
    if (m_oData.FScaling != TPhotoScaling::psWindowToFitImage || m_oData.Frame().isNull())
        return;
    layout()->activate(); // the panel's size after a pending change (the progress bar hidden)
    // The dialog changes by the difference between picture and panel. A 640x480 frame in a 600x400
    // panel gives 40x80, so the dialog grows by that much; negative differences shrink it.
    const QSize diff = m_oData.Frame().size() - m_oImgPanel->size();
    if (!diff.isNull())
        resize(size() + diff);
}

void TfmLivePhotoDlg::UpdateFreezeState()
{
    QPen pen = m_oImgPanel->Pen();
    // A solid frame marks a frozen picture. The pen is a copy, so it takes effect only through
    // SetPen.
    pen.setStyle(m_oData.Frozen() ? Qt::SolidLine : Qt::NoPen);
    m_oImgPanel->SetPen(pen);
    if (m_oData.TimerShouldRun())
        Timer1->start();
    else
        Timer1->stop();
}

void TfmLivePhotoDlg::UpdateProgress()
{
    ProgressBar1->setVisible(m_oData.ProgressVisible());
}

void TfmLivePhotoDlg::DoSave()
{
    try {
        // Only a saved photo closes the dialog. After an empty name the user is taken back to the
        // name box; the other results just leave the dialog open.
        switch (m_oData.Save(cbFileName->currentText())) {
        case TLivePhotoDlgData::TSaveResult::srSaved:
            accept();
            break;
        case TLivePhotoDlgData::TSaveResult::srEmptyName:
            cbFileName->setFocus();
            break;
        default:
            break;
        }
    } catch (...) {
        // The exception is shown here because it must not travel out of a slot into Qt's event
        // loop.
        ShowAppException(std::current_exception());
    }
}

void TfmLivePhotoDlg::done(int AResult)
{
    // Closes the camera only once, however often done() is called. The timer stops first so that
    // no tick reaches a closed camera, and Close also puts the chosen filter where
    // InstallLivePhotoDlg reads it back.
    if (!m_fClosed) {
        m_fClosed = true;
        Timer1->stop();
        m_oData.Close();
    }
    QDialog::done(AResult);
}

void InstallLivePhotoDlg()
{
    TApp::SetLivePhotoDlg([](QString& VFileName, QObject* AParent, bool AAutoCamera, TWebCam* ACam,
                             TPhotoScaling& VScaling, int32_t& VFileFilter) {
        // Without the application or its settings no dialog can be built, and the caller is told
        // that nothing was saved.
        if (g_pApp == nullptr || g_pAppSettings == nullptr)
            return false;
        TfmLivePhotoDlg dlg(*g_pApp, *g_pAppSettings, qobject_cast<QWidget*>(AParent));
        TLivePhotoDlgData& data = dlg.Data();
        // These fields must be set before Prepare, whose Open uses them to choose the camera, the
        // filter and the initial name.
        data.m_fAutoWebCam = AAutoCamera;
        data.FWebCam = ACam;
        data.FScaling = VScaling;
        data.FFileFilter = VFileFilter;
        data.FFileName = VFileName;
        dlg.Prepare();
        const bool fSaved = ExecModalForm(dlg) == QDialog::Accepted;
        // Scaling and file filter go back to the caller even after Cancel, but the file name only
        // once a photo was saved.
        VScaling = data.FScaling;
        VFileFilter = data.FFileFilter;
        if (fSaved)
            VFileName = data.FFileName;
        return fSaved;
    });
}
