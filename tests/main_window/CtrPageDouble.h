#pragma once

// A stand-in for the controller page while the controller pages do not exist: the page of a
// controller tab that holds its own dispatcher handles, connects its controller, and in automatic
// mode reports the end of its automatic processing to the main window as the real page does.

#include "main_window/uDocPage.h"

#include "app/uApp.h"
#include "devices/uDevDispatcher.h"
#include "main_window/uDevPageLinks.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"

#include <memory>
#include <variant>

class TCtrPageDouble : public TDocPage, public ICtrPageLink
{
public:
    // How the automatic processing ends once the controller has connected (S_OK, or a failure).
    static inline HRESULT s_nAutoResult = S_OK;
    static inline int s_nConnects = 0;

    explicit TCtrPageDouble(IPageHost& AHost) : TDocPage(AHost) {}
    ~TCtrPageDouble() override { Release(); }

    void Init(TDocTabParam AParam) override
    {
        if (auto* p = std::get_if<TCtrInfo*>(&AParam))
            m_pCtrI = *p;
    }
    QString GetTabName() override { return m_pCtrI ? m_pCtrI->GetDisplayName() : QString(); }
    void OnTabOpen(bool AAuto) override
    {
        m_fAuto = AAuto;
        if (AAuto)
            m_nAutoProcessRes = kAutoProcessRunning;
    }
    void OnTabClose(bool, bool) override { Release(); }

    TCtrInfo* LinkCtrInfo() const override { return m_pCtrI; }
    TCvtHandle* LinkCvtHandle() const override { return m_pCtrH; }
    HRESULT AutoProcessRes() const override { return m_nAutoProcessRes; }
    void DoCtrConnect() override
    {
        if (m_pCtrH != nullptr || m_pCtrI == nullptr || m_pCtrI->m_pPort == nullptr)
            return;
        ++s_nConnects;
        TDevDispatcher& rDisp = *g_pApp->m_oDevDispatcher;
        m_pCvtH = rDisp.CreateCvtHandle(m_pCtrI->m_pPort->m_nPortType, m_pCtrI->m_pPort->m_sPortName, nullptr);
        m_pCtrH = rDisp.CreateCtrHandle(m_pCvtH->m_pCvt, m_pCtrI->Id(), m_pCtrI->Model(), nullptr, nullptr);
        m_pCvtH->m_pCvt->SetEnabled(true);
        std::weak_ptr<bool> oAlive = m_oAlive;
        m_pCtrH->Connect([this, oAlive](TDDCvtCmd* ACmd) {
            if (!oAlive.expired())
                ConnectDone(ACmd ? ACmd->Status() : E_ABORT);
        });
    }
    void DoCtrDisconnect() override { Release(); }

private:
    void ConnectDone(HRESULT AStatus)
    {
        if (!m_fAuto)
            return;
        m_nAutoProcessRes = AStatus < 0 ? AStatus : s_nAutoResult;
        Host().PostAutoProcessCtrDone(this);
    }
    void Release()
    {
        if (g_pApp == nullptr || !g_pApp->m_oDevDispatcher)
            return;
        g_pApp->m_oDevDispatcher->DestroyCtrHandle(m_pCtrH);
        g_pApp->m_oDevDispatcher->DestroyCvtHandle(m_pCvtH);
    }

    TCtrInfo* m_pCtrI = nullptr;
    TCvtHandle* m_pCvtH = nullptr;
    TCtrHandle* m_pCtrH = nullptr;
    bool m_fAuto = false;
    HRESULT m_nAutoProcessRes = S_OK;
    std::shared_ptr<bool> m_oAlive = std::make_shared<bool>(true);
};
