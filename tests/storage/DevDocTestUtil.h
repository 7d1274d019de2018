#pragma once

// A document with its device lists on a real database file, installed as the program's document for
// the test's lifetime, for the tests of converters, ports and controller groups. Reopen() closes the
// file and loads everything again into fresh objects, as the program does at its next start.

#include "storage/DbTestUtil.h"

#include "model/uDbCtrRows.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"

#include <QHash>
#include <memory>

class DevDocFixture : public DbFileTest
{
protected:
    void SetUp() override
    {
        DbFileTest::SetUp();
        m_sFile = MakeCurrentDb();
        m_pOldDoc = g_pDbDoc;
        m_pOldDevs = g_pDocDevices;
        OpenDoc();
    }
    void TearDown() override
    {
        CloseDoc();
        g_pDbDoc = m_pOldDoc;
        g_pDocDevices = m_pOldDevs;
    }

    void OpenDoc()
    {
        m_pDoc = std::make_unique<TDbDoc>();
        m_pDevs = &m_pDoc->Devs();
        g_pDbDoc = m_pDoc.get();
        g_pDocDevices = m_pDevs;
        m_pDoc->Db().SetFileName(m_sFile);
        m_pDoc->Db().Open();
        m_pDoc->Db().Prepare();
    }
    void CloseDoc()
    {
        if (!m_pDoc)
            return;
        m_pDevs->Clear();
        m_pDevs = nullptr;
        m_pDoc->m_oCtrs.clear();
        m_pDoc->m_oCtrMap.clear();
        m_pDoc->Db().Close();
        m_pDoc.reset();
        g_pDbDoc = nullptr;
        g_pDocDevices = nullptr;
    }
    // Closes the database and loads converters, ports, controllers and groups into new objects.
    void Reopen(bool ALoadCollapse = true)
    {
        CloseDoc();
        OpenDoc();
        Load(ALoadCollapse);
    }
    void Load(bool ALoadCollapse = true)
    {
        QHash<int64_t, TCtrInfo*> oByRecId;
        m_pDevs->Load(
            m_pDoc->Db(), true, ALoadCollapse,
            [&](TDb& ADb, TCvtPortInfo& APort) {
                TDbCtrRows::GetPortCtrs(ADb, APort, {}, {}, true, {}, m_pDoc->m_oCtrMap);
                for (const auto& p : APort.m_oCtrs) {
                    oByRecId.insert(p->m_nDbRecId, p.get());
                    m_pDoc->m_oCtrs.push_back(p.get());
                }
            },
            &oByRecId);
    }

    // A new controller with a serial number on APort, stored as the document stores a found one.
    TCtrInfo* AddCtr(TCvtPortInfo* APort, int32_t ASn, const QString& AName = QString())
    {
        auto p = std::make_unique<TCtrInfo>(APort);
        p->SetId(MakeCtrId(0x25, ASn, 0), 0x2000);
        p->SetBankSizeAndFlags(0x2000, {});
        p->m_sName = AName;
        TDbCtrRows::AddCtr(m_pDoc->Db(), *p, false);
        TCtrInfo* pCtrI = p.get();
        m_pDoc->m_oCtrs.push_back(pCtrI);
        m_pDoc->m_oCtrMap.insert(pCtrI->m_nId, pCtrI);
        APort->_AddCtr(std::move(p));
        return pCtrI;
    }

    QString Scalar(const QString& sSql)
    {
        TTestDb db;
        db.SetFileName(m_sFile);
        db.Open();
        const QString s = db.Scalar(sSql);
        db.Close();
        return s;
    }

    QString m_sFile;
    std::unique_ptr<TDbDoc> m_pDoc;
    TDbDocDevices* m_pDevs = nullptr;
    TDbDoc* m_pOldDoc = nullptr;
    TDbDocDevices* m_pOldDevs = nullptr;
};
