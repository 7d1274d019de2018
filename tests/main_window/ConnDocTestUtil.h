#pragma once

// A document on a real database file for the tests of the connection page's tables: converters with
// their ports and controllers made as the program makes them, and a table list view over a data
// source with Qt's model checker watching it through every rebuild.

#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/DocTestUtil.h"
#include "ui_kit/uTableCtrl.h"

#include <QAbstractItemModelTester>

#include <memory>

// Passes the document's notifications to a page, as the main window does.
template <class TPage> struct TDocToPage
{
    TPage* pPage = nullptr;
    void OnDoc(TSimpleNotifier*) { pPage->OnDbChange(); }
};

class ConnDocTest : public DocFileTest
{
protected:
    void SetUp() override
    {
        DocFileTest::SetUp();
        m_pDoc->Open(true);
        m_pDevs = &m_pDoc->Devs();
    }
    void TearDown() override
    {
        m_pTester.reset();
        m_pList.reset();
        DocFileTest::TearDown();
    }

    // A converter of a defined model with one port per name (serial ports for "/dev/..." names, TCP
    // servers otherwise).
    TCvtInfo* NewCvt(const QString& AName, TCvtModel AModel, int32_t ASn, const QStringList& APorts,
                     bool ANormalMode = false)
    {
        TCvtInfo* pCvt = m_pDevs->NewCvtInfo(AModel, ASn, AName, QString(), ANormalMode, false, false,
                                             TCvtFwType::cvtfwUnknown, -1, -1, 0, 0, TCvtMode::CvtModeUndef,
                                             TCvtScanDevices{TCvtScanDevice::csdNetController},
                                             TCtrScanMethod::ctrsmAuto);
        for (const QString& s : APorts)
            m_pDevs->NewPortInfo(s.startsWith(u'/') ? TPortType::ptComPort : TPortType::ptServer, s, -1, false, false,
                                 false, -1, pCvt);
        pCvt->UpdateCurrentPort();
        return pCvt;
    }
    TCtrInfo* NewCtr(TCvtPortInfo* APort, int32_t ASn, const QString& AName, bool APresent = true)
    {
        TCtrInfo* p = m_pDoc->NewCtrInfo(MakeCtrId(0x25, ASn, 0), ASn % 200 + 1, 1024, {}, 0, 0,
                                         TPassPointType::pptUndef, false, APort, AName, QString());
        if (APresent)
            p->SetPresentFlag(true, true);
        return p;
    }
    static TCvtPortInfo* Port(TCvtInfo* ACvt, int AIdx) { return ACvt->m_oPorts[size_t(AIdx)].get(); }

    // Shows or hides a column of a table in the settings.
    void ShowColumn(TMyTableId ATable, int AColId, bool AVisible)
    {
        m_oSettings.m_aTables[ATable].m_aColumns[size_t(AColId - 1)].SetVisible(AVisible);
    }

    // A list view over AData (which rebuilds into it), watched by Qt's model checker.
    void Attach(TTableViewData& AData, TTableOptions AOptions)
    {
        m_pList = std::make_unique<TListView>();
        m_pList->SetOptions(AOptions);
        AData.OnUpdateAllView = [this](TVirtualListViewData*) { m_pList->UpdateView(); };
        m_pList->SetViewData(&AData);
        m_pTester = std::make_unique<QAbstractItemModelTester>(m_pList->model(),
                                                               QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    TDbDocDevices* m_pDevs = nullptr;
    std::unique_ptr<TListView> m_pList;
    std::unique_ptr<QAbstractItemModelTester> m_pTester;
};
