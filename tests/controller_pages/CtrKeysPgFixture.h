#pragma once

// A controller tab's keys page in the running main window over a real database, offscreen, with the
// program's progress dialog and boxes answered through the settable answers: controllers of converters
// of their own, none connected, the first open in its tab on the keys page.

#include "main_window/MainWndTestUtil.h"

#include "app/uAppMsgBox.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrKeysPg.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uDocTabHost.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "settings_dialogs/uProcessingDlg.h"
#include "storage/uDbDoc.h"

#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>
#include <set>

class CtrKeysPgFixture : public MainWndFixture
{
protected:
    void SetUp() override
    {
        MainWndFixture::SetUp();
        InstallControllerPages();
    }
    void TearDown() override
    {
        SetAppMsgBoxHandler({});
        SetProcessingDlgFactory({});
        MainWndFixture::TearDown();
        for (int i = 0; i < kCtrPageCount; ++i)
            TfmControllerPg::SetSubPageMaker(i, {});
    }
    // A controller of its own converter, not connected.
    static TCtrInfo* NewCtr(uint16_t ASerial, const QString& AName)
    {
        TDbDocDevices& rDevs = g_pDbDoc->Devs();
        TCvtInfo* pCvt = rDevs.NewCvtInfo(TCvtModel::CvtModelQ814, 12000 + ASerial, QStringLiteral("Pty"), QString(),
                                          false, false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0, 0,
                                          TCvtMode::CvtModeUndef, TCvtScanDevices{TCvtScanDevice::csdNetController},
                                          TCtrScanMethod::ctrsmAuto);
        TCvtPortInfo* pPort = rDevs.NewPortInfo(TPortType::ptComPort, QStringLiteral("/dev/null"), -1, false, false,
                                                false, -1, pCvt);
        return g_pDbDoc->NewCtrInfo(MakeCtrId(0x24, ASerial, 3), 3, 192 + 8 * 200, {}, 0, 0, TPassPointType::pptUndef,
                                    false, pPort, AName, QString());
    }
    // The window with a controller per name (serial numbers from AFirstSerial on), the first (m_pCtrI)
    // open in its tab on the keys page, the second m_pOther; the page or null.
    TfmCtrKeysPg* StartOnKeysOf(uint16_t AFirstSerial, const QStringList& ANames)
    {
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
        StartAndOpen();
        InstallProcessingDlg();
        m_pForm->resize(1000, 600);
        std::vector<TCtrInfo*> aCtrs;
        for (const QString& sName : ANames)
            aCtrs.push_back(NewCtr(uint16_t(AFirstSerial + aCtrs.size()), sName));
        m_pCtrI = aCtrs.at(0);
        m_pOther = aCtrs.size() > 1 ? aCtrs[1] : nullptr;
        m_pCtrI->SetCurrPageN(uint8_t(TCtrPageN::cpKeys));
        m_pForm->ConnectPage()->DevWork().OpenCtr(m_pCtrI, false, true, false);
        TDocTabData* tab = m_pForm->DocTabs()->CurrTabData();
        auto* pTab = tab != nullptr ? qobject_cast<TfmControllerPg*>(tab->GetView()) : nullptr;
        if (pTab == nullptr)
            return nullptr;
        return qobject_cast<TfmCtrKeysPg*>(pTab->Pages().Page(int(TCtrPageN::cpKeys)).m_pPage);
    }
    // The controller's keys replaced by simple keys of the numbers ANums.
    static void SetKeys(TCtrInfo* ACtr, std::initializer_list<uint64_t> ANums)
    {
        TCtrUpdateGuard upd(*ACtr);
        ACtr->ClearKeys();
        for (uint64_t n : ANums)
            ACtr->AddKey(TKeyNum(n), TKeyType::ktSimple, 0, 1);
    }
    static std::set<uint64_t> Numbers(const TCtrInfo* ACtr)
    {
        std::set<uint64_t> a;
        for (const auto& p : ACtr->m_oCardsDump->m_oKeys)
            a.insert(p->m_rKeyNum.GetAsUInt64());
        return a;
    }

    QTemporaryDir m_oFiles;
    TCtrInfo* m_pCtrI = nullptr;
    TCtrInfo* m_pOther = nullptr;
};
