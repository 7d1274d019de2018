#pragma once

// What the tests of the facility's list exchange and file share: controllers stored in the database
// (so that permissions can be written), facilities of the document, and dumps of a facility as memory
// and as the database hold it.

#include "FacTestUtil.h"
#include "model/uDbFacPlumbing.h"

#include <QFile>
#include <sqlite3.h>

class FacListsDocTest : public FacDocTest
{
protected:
    // A controller with a row in the database (record id ARecId), known to the document's maps.
    TCtrInfo* AddStoredCtr(uint32_t nId, int64_t nRecId)
    {
        TDb& db = m_oDoc->Db();
        if (!m_fCvtRows) {
            TDbFacPlumbing::Exec(db, QStringLiteral("INSERT INTO cvt (cvt_id) VALUES (1)"));
            TDbFacPlumbing::Exec(db, QStringLiteral("INSERT INTO port (port_id, port_type, port_name, cvt_id) "
                                                    "VALUES (1, 1, 'COM1', 1)"));
            m_fCvtRows = true;
        }
        TDbFacPlumbing::Exec(db,
                             QStringLiteral("INSERT INTO ctr (ctr_id, model_code, sn, addr, bank_size, ctr_flags, "
                                            "pass_point, port_id) VALUES (:p0, 1, :p1, -1, 1024, 0, 0, 1)"),
                             {nRecId, nRecId});
        return AddCtr(nId, nRecId);
    }

    // A further facility of the document (stored when the database is open).
    TFacility& MakeFac(const QString& sName)
    {
        auto p = std::make_unique<TFacility>();
        p->m_sName = sName;
        if (m_oDoc->Db().GetOpened())
            TDbFacRows::AddFacility(m_oDoc->Db(), *p, int32_t(m_aFacs.size() + 1));
        m_aFacs.push_back(std::move(p));
        return *m_aFacs.back();
    }

    // The dump without the selection and other state bits, which the database does not keep.
    static QString Canon(TFacility& f)
    {
        std::vector<uint8_t> a;
        for (TEmployee* p : f.m_oEmps) {
            a.push_back(p->m_nState);
            p->m_nState = 0;
        }
        const QString s = DumpFacility(f);
        size_t i = 0;
        for (TEmployee* p : f.m_oEmps)
            p->m_nState = a[i++];
        return s;
    }

    // The facility as the database holds it: loaded into a new facility, dumped with its lines sorted
    // (the database keeps no order of employees and keys). Compare with Sorted(Canon(f)).
    QString Stored(const TFacility& f)
    {
        TFacility g;
        g.m_nDbRecId = f.m_nDbRecId;
        g.m_sName = f.m_sName;
        g.m_sDescription = f.m_sDescription;
        g.m_nAreaSort = f.m_nAreaSort;
        g.m_nDepSort = f.m_nDepSort;
        g.m_nEmpSort = f.m_nEmpSort;
        g.m_nKeySort = f.m_nKeySort;
        g.m_nArSort = f.m_nArSort;
        g.m_nCurrPageN = f.m_nCurrPageN;
        QHash<int64_t, TArea*> areas;
        QHash<int64_t, TCtrInfo*> ctrs;
        for (TCtrInfo* p : m_oDoc->m_oCtrs)
            ctrs.insert(p->m_nDbRecId, p);
        TDb& db = m_oDoc->Db();
        TDbFacRows::GetAreas(db, g, areas);
        TDbFacRows::GetARs(db, g, ctrs);
        TDbFacRows::GetDepartments(db, g);
        TDbFacRows::GetEmployeesAndKeys(db, g);
        // An area's collapsed state reaches its row when the document is saved, not when it is added.
        TArea::EnumAll(g.m_oAreas, [&](TArea* p) {
            TArea* pMem = nullptr;
            if (f.FindAreaByPath(p->GetPath(), pMem) && pMem)
                p->m_fCollapsed = pMem->m_fCollapsed;
            return true;
        });
        return Sorted(Canon(g));
    }

    // The lines sorted, and the key list of each employee line too.
    static QString Sorted(const QString& s) { return SortedFacilityDump(s); }

    // Makes every insert into ATable whose column AColumn holds AValue fail, from a second connection.
    void RefuseInsert(const char* ATable, const char* AColumn, const char* AValue)
    {
        sqlite3* pConn = nullptr;
        ASSERT_EQ(sqlite3_open(m_sDbFile.toUtf8().constData(), &pConn), SQLITE_OK);
        const QByteArray sql = QByteArray("CREATE TRIGGER refuse_") + ATable + " BEFORE INSERT ON " + ATable +
                               " WHEN NEW." + AColumn + "='" + AValue + "' BEGIN SELECT RAISE(ABORT, 'refused'); END;";
        EXPECT_EQ(sqlite3_exec(pConn, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(pConn);
    }

    void WriteText(const QString& sName, const QByteArray& a)
    {
        QFile f(m_oDir.filePath(sName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(a);
    }
    QString File(const char* p) const { return m_oDir.filePath(QString::fromUtf8(p)); }

    void TearDown() override
    {
        m_aFacs.clear();
        FacDocTest::TearDown();
    }

    std::vector<std::unique_ptr<TFacility>> m_aFacs;
    bool m_fCvtRows = false;
};
