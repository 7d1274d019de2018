#pragma once

// "Save photos from your webcam": the thin widget over TLivePhotoDlgData. TApp::DoWebCamDlg opens it
// once InstallLivePhotoDlg has run.

#include "settings_dialogs/uLivePhotoDlgData.h"

#include <QDialog>
#include <QPen>
#include <QWidget>

class QComboBox;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;

// The frame around the picture: drawn inside the panel with its pen (none while the pen is clear).
// It shows the picture by the dialog's scaling. Space toggles the freeze; so does a click.
class TMyPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TMyPanel(QWidget* AParent = nullptr);

    const QPen& Pen() const { return m_oPen; }
    void SetPen(const QPen& APen);
    void SetImage(const QImage& AImage, TPhotoScaling AScaling);

    std::function<void()> OnToggleFreeze;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;

private:
    QPen m_oPen;
    QImage m_oImage;
    TPhotoScaling m_nScaling = TPhotoScaling::psNone;
};

class TfmLivePhotoDlg : public QDialog
{
    Q_OBJECT
public:
    TfmLivePhotoDlg(TApp& AApp, TAppSettings& ASettings, QWidget* AParent = nullptr);
    ~TfmLivePhotoDlg() override;

    TLivePhotoDlgData& Data() { return m_oData; }
    // Opens the camera and fills the controls; passes a failure to start capturing on.
    void Prepare();
    TMyPanel* ImagePanel() const { return m_oImgPanel; }

    void TimerTick();
    void DoSave();

protected:
    void done(int AResult) override;

private:
    void CreateControls();
    void FillSources();
    void FillModes();
    void FillPhotoList();
    void ShowFrame();
    void ApplyScaling();
    void UpdateFreezeState();
    void UpdateProgress();

    TLivePhotoDlgData m_oData;
    bool m_fClosed = false;
    std::vector<int32_t> m_aModes;

    QComboBox* cbSource = nullptr;
    QComboBox* cbMode = nullptr;
    QComboBox* cbFileName = nullptr;
    QComboBox* cbFileFilter = nullptr;
    TMyPanel* m_oImgPanel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnSave = nullptr;
    QMenu* pmScaling = nullptr;
    QTimer* Timer1 = nullptr;
};

// Lets TApp::DoWebCamDlg open the dialog.
void InstallLivePhotoDlg();
