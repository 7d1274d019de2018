#pragma once

// The page of a controller tab: a narrow page list on the left (names with pictures, or pictures
// alone with the names as hints; pages out of step with the controller in bold with a mark) and the
// selected sub-page beside it. The tab holds the controller's handle and runs every device command
// of its sub-pages through its device work (TCtrTabWork); the sub-pages are made on first selection
// by the maker registered for their page number, and a page number without one gets a frame that
// says so. The logic lives in TCtrPages and TCtrTabWork; this widget keeps the view. Main thread only.

#include "controller_work/uCtrTabWork.h"
#include "controller_pages/uCtrPages.h"
#include "main_window/uDevPageLinks.h"
#include "main_window/uPageListFrame.h"
#include "ui_kit/uCardTaker.h"
#include "ui_kit/uTrayBalloonTaker.h"

#include <memory>

class TCardsDump;
class TSimpleNotifier;
class TToolEdit;

class TfmControllerPg : public TSubPagesPage<TfmControllerPg, TCtrPages>,
                        public ICtrPageLink,
                        public ICardTaker,
                        public ITrayBalloonTaker
{
    Q_OBJECT
public:
    explicit TfmControllerPg(IPageHost& AHost = DetachedPageHost(), QWidget* AParent = nullptr);
    ~TfmControllerPg() override;

    // IDocTab
    void Init(TDocTabParam AParam) override;
    QString GetTabName() override;
    bool GetModifiedFlag() override;
    bool GetStatusInfo(TDocStatusInfo& VInfo) override;
    void Save() override;
    void OnTabOpen(bool AAuto) override;
    void OnTabClose(bool ASave, bool AAuto) override;
    void OnAppSettingsChange() override;
    void OnDbChange() override;
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override;

    // ICtrPageLink (a failure to connect is shown to the operator)
    TCtrInfo* LinkCtrInfo() const override { return m_pCtrI; }
    TCvtHandle* LinkCvtHandle() const override { return m_oWork ? m_oWork->CtrH() : nullptr; }
    void DoCtrConnect() override;
    void DoCtrDisconnect() override;
    // The event monitor page made when it does not exist yet, and its photo-verification window shown.
    void PhotoVerif();
    HRESULT AutoProcessRes() const override { return m_oWork ? m_oWork->AutoProcessRes() : kAutoProcessRunning; }

    // ICardTaker: the card goes to every created sub-page.
    bool PmInsertCard(const TCardNum& ACard) override { return m_oPages.InsertCard(ACard); }
    // ITrayBalloonTaker: the event monitor page reacts when it exists.
    void PmTrayBalloonClick() override;

    // ---- services of the sub-pages ----
    TCtrInfo* CtrInfo() const { return m_pCtrI; }
    // The tab's device work: handle, command list, starters and requests.
    TCtrTabWork& Work() const { return *m_oWork; }
    TDispCtr* GetCtr() const { return m_oWork ? m_oWork->GetCtr() : nullptr; }
    // A live controller stands behind the tab (TCtrTabWork::Live).
    bool HasCtr() const { return m_oWork && m_oWork->HasCtr(); }
    bool IsCtrConnected() const { return m_oWork && m_oWork->IsCtrConnected(); }
    // The source of program messages about this controller.
    QString GetMsgSource() const;
    // The last key number the controller object read, in the record's key view format.
    void UpdateLastKeyEdit(TToolEdit* AEdit) const;
    void UpdateMainToolBarLastKey() const;
    void NotifyAllPages(TCtrPgNotifMsg AMsg) const;
    // Writes a firmware file into the controller (the image is checked first; a refusal or a file
    // error is shown); nothing without a handle.
    void SetFirmware(const QString& APath);
    IPageHost& PageHost() const { return Host(); }
    uint32_t DocSync() const { return m_nDocSync; }

protected:
    void PageListRowChosen(int ARow) override;

private:
    void CreateWork();
    void UpdatePageList();
    void UpdateDocSync();
    void CtrInfoChange(TSimpleNotifier* ASender);
    void OfferFirmware();
    // A failure is a program message; the change handling goes on.
    void RecreateHandBook(const QString& AFileName, const std::function<void()>& AWrite);

    TCtrInfo* m_pCtrI = nullptr;
    std::unique_ptr<TCtrTabWork> m_oWork;
    TCardsDump* m_pCardsDump = nullptr;
    uint32_t m_nDocSync = 0;
    bool m_fNotifyAdded = false;
};

// Registers the makers of the controller tab's built sub-pages (the program block calls it).
void InstallControllerPages();
