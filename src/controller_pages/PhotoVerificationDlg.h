#pragma once

// "Photo verification": the window that follows the event monitor of one controller. Its panel shows
// the newest monitor entry that passes the panel's filter with the photo of the key's holder and a
// table of the event's data; "Let" opens the door, "Block" and "Unblock" change the key in the
// controller, Back and Next (with drop-downs of up to 50 entries) step through the earlier and later
// matches. It hides itself a set time after the last batch of new entries when the settings ask for
// it. The rules are TPVPanel's and uPVPanelData's; this window keeps the view. Main thread only.

#include "controller_pages/uPVPanel.h"
#include "controller_pages/uPVPanelData.h"
#include "devices/uCtrLink.h"

#include <QDialog>

#include <memory>

class IPageHost;
class QAction;
class QLabel;
class QMenu;
class QMovie;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolButton;
class TCtrInfo;
class TImageList;
class TSimpleNotifier;

// What the window uses of the event monitor page it follows.
class IPVMonitorPage
{
public:
    // The monitor's entries, oldest first.
    virtual const TMonEventList& PVMonEvents() const = 0;
    virtual TCtrInfo* PVCtrInfo() const = 0;
    // The live controller object and its converter's lock; null without a handle.
    // The link to the live controller (over no handle without one).
    virtual TCtrLink PVLink() const = 0;
    // The controller object exists and is switched on.
    virtual bool PVCtrOn() const = 0;
    // Opens the door for exit or entry.
    virtual void PVOpenDoor(bool AExit) = 0;
    // The tab writes the key cells AKeyCells marks for writing.
    virtual void StartWriteKeys(const TCtrParamItems& AKeyCells) = 0;
    virtual IPageHost& PVHost() const = 0;

protected:
    ~IPVMonitorPage() = default;
};

class TfmPhotoVerificationDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TfmPhotoVerificationDlg(QWidget* AParent);
    ~TfmPhotoVerificationDlg() override;

    void SetMonitorPage(IPVMonitorPage* APage);
    // The monitor appended ACount entries.
    void NewEvents(int ACount);

    // The panel's buttons and menus (one panel).
    void DoLet();
    void DoBlock(bool ABlocked);
    void DoBack();
    void DoNext();
    // Item n (from 1) of the Back or Next drop-down.
    void DoBackItem(int AItem);
    void DoNextItem(int AItem);
    // The filter dialog of the panel; true when a changed filter was stored.
    bool DoPanelSettings();
    // The settings dialog at its photo-verification page.
    void DoPVSettings();
    // The window menu's switches.
    void ToggleAutoHide();
    void ToggleShowPhoto();
    void ToggleTableHeader();
    void ToggleParam(int AParam);

    const TPVPanel& Panel() const { return m_oPanel; }
    // The table's rows as shown, "name:" and value, header row included.
    QStringList TableRows() const;
    // The photo area: its text while it shows no picture.
    QString PhotoText() const;
    bool PhotoShown() const;
    bool PhotoAnimated() const;

    QLabel* imgPhoto = nullptr;
    QTableWidget* grid1 = nullptr;
    QPushButton* btnOpen1 = nullptr;
    QPushButton* btnBlock1 = nullptr;
    QPushButton* btnUnblock1 = nullptr;
    QToolButton* btnBack1 = nullptr;
    QToolButton* btnNext1 = nullptr;
    QMenu* menuPrev = nullptr;
    QMenu* menuNext = nullptr;
    QMenu* menuPV = nullptr;
    QAction* miPanelSettings = nullptr;
    QAction* miPVSettings = nullptr;
    QAction* miAutoHide = nullptr;
    QAction* miShowPhoto = nullptr;
    QAction* miShowTableHeader = nullptr;
    QTimer* timerClose = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void contextMenuEvent(QContextMenuEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    bool event(QEvent* AEvent) override;

private:
    void CreateControls();
    void CreateMenu();
    const TMonEventList& Entries() const;
    TPVFilter Filter() const;
    void UpdatePanel(bool AReinit);
    void UpdatePhoto(const TPVEventView& AView);
    void UpdatePhotoVisible();
    void FillTable(const TPVEventView& AView, bool AReinit);
    void UpdatePanelButtons();
    void UpdateParamMenu();
    void UpdateMenuChecks();
    void UpdateAutoHideTimer();
    void PrevMenuPopup();
    void NextMenuPopup();
    void FillNavMenu(QMenu* AMenu, const std::vector<int>& AIndexes, bool ANext);
    void PostFitValueColumn();
    void FitValueColumn();
    void SettingsChange(TSimpleNotifier* ASender);
    void CtrRecordChange(TSimpleNotifier* ASender);

    IPVMonitorPage* m_pMonitorPage = nullptr;
    TCtrInfo* m_pCtrI = nullptr;
    TPVPanel m_oPanel;
    std::unique_ptr<TImageList> m_oButtonImgs;
    QMovie* m_pMovie = nullptr;
    QImage m_oPhoto;
    QString m_sPhotoText;
    bool m_fFitPending = false;
};
