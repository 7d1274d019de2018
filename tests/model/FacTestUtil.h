#pragma once

// What the facility tests share: a document (closed, or open on a database file in a temporary folder),
// controllers to give permissions for, and a text dump of a whole facility to compare two of them.

#include "database/uDb.h"
#include "model/uDbFacRows.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "support/QStringPrint.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

// A document installed as the program's one document for the test's lifetime.
class FacDocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        m_pOldDoc = g_pDbDoc;
        m_oDoc = std::make_unique<TDbDoc>();
        g_pDbDoc = m_oDoc.get();
    }
    void TearDown() override
    {
        m_oFac.reset();
        m_aCtrs.clear();
        if (m_oDoc->Db().GetOpened())
            m_oDoc->Db().Close();
        g_pDbDoc = m_pOldDoc;
        m_oDoc.reset();
    }

    // Opens the document's database on a new file of the current schema.
    void OpenDb(const QString& sName = QStringLiteral("fac_2.db"))
    {
        m_sDbFile = m_oDir.filePath(sName);
        TDb& db = m_oDoc->Db();
        db.SetFileName(m_sDbFile);
        db.Open();
        db.Prepare();
    }

    // A facility of the document; stored when the database is open.
    TFacility& NewFacility(const QString& sName = QStringLiteral("Site"));

    // A controller with the given 32-bit id and record id, known to the document's controller map.
    TCtrInfo* AddCtr(uint32_t nId, int64_t nDbRecId = 0)
    {
        auto p = std::make_unique<TCtrInfo>(nullptr);
        p->m_nId = nId;
        p->m_nDbRecId = nDbRecId;
        TCtrInfo* pCtr = p.get();
        m_aCtrs.push_back(std::move(p));
        m_oDoc->m_oCtrs.push_back(pCtr);
        m_oDoc->m_oCtrMap.insert(nId, pCtr);
        return pCtr;
    }

    QTemporaryDir m_oDir;
    QString m_sDbFile;
    std::unique_ptr<TDbDoc> m_oDoc;
    TDbDoc* m_pOldDoc = nullptr;
    std::vector<std::unique_ptr<TCtrInfo>> m_aCtrs;
    std::unique_ptr<TFacility> m_oFac;
};

// A permission list from (controller, entry word, exit word) triples.
struct TPermSpec
{
    TCtrInfo* pCtr;
    uint16_t nIn;
    uint16_t nOut;
};
inline TArCtrPermsList Perms(std::initializer_list<TPermSpec> a)
{
    TArCtrPermsList l;
    for (const TPermSpec& s : a) {
        TArCtrPerms r;
        r.m_pCtrInfo = s.pCtr;
        r.m_aTZs[0] = s.nIn;
        r.m_aTZs[1] = s.nOut;
        l.Insert(r);
    }
    return l;
}

namespace FacTestDetail {
inline QString Ref(const TAccessRight* p)
{
    return p ? p->GetPath() : QStringLiteral("-");
}
inline QString Ref(const TDepartment* p)
{
    return p ? p->GetPath() : QStringLiteral("-");
}
template <class TNode, class F> void DumpTree(const TFacOwnList<TNode>& l, int nLevel, QStringList& out, F&& extra)
{
    for (TNode* p : l) {
        out << QString(nLevel * 2, QLatin1Char(' ')) + p->m_sName + QLatin1Char('|') + p->m_sDescription +
                   QLatin1Char('|') + (p->m_fCollapsed ? QLatin1Char('C') : QLatin1Char('-')) + extra(p);
        DumpTree(TNode::ChildrenOf(p), nLevel + 1, out, extra);
    }
}
} // namespace FacTestDetail

// Every field of a facility that the database keeps, one line per item, trees indented by level.
inline QString DumpFacility(const TFacility& f)
{
    using namespace FacTestDetail;
    QStringList out;
    out << QStringLiteral("facility %1|%2 sorts %3 %4 %5 %6 %7 page %8")
               .arg(f.m_sName, f.m_sDescription)
               .arg(f.m_nAreaSort)
               .arg(f.m_nDepSort)
               .arg(f.m_nEmpSort)
               .arg(f.m_nKeySort)
               .arg(f.m_nArSort)
               .arg(f.m_nCurrPageN);
    out << QStringLiteral("areas");
    DumpTree(f.m_oAreas, 1, out, [](const TArea*) { return QString(); });
    out << QStringLiteral("access rights");
    DumpTree(f.m_oARs, 1, out, [](const TAccessRight* p) {
        QString s;
        for (const TArCtrPerms& r : p->m_oCtrPerms)
            s +=
                QStringLiteral(" ctr%1:%2/%3").arg(r.m_pCtrInfo->m_nId).arg(r.m_aTZs[0], 0, 16).arg(r.m_aTZs[1], 0, 16);
        return s;
    });
    out << QStringLiteral("departments");
    DumpTree(f.m_oDeps, 1, out, [](const TDepartment* p) {
        return QStringLiteral(" ar=%1 n=%2").arg(Ref(p->m_pAccessRight)).arg(p->m_nEmployees);
    });
    out << QStringLiteral("posts");
    for (TPost* p : *f.m_oPosts)
        out << QStringLiteral("  ") + p->m_sTitle;
    out << QStringLiteral("employees");
    for (TEmployee* p : f.m_oEmps) {
        QStringList aKeys;
        for (TFacKey* k : p->m_aKeys)
            aKeys << QString::number(k->m_rKeyNum.GetData(), 16);
        out << QStringLiteral("  %1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12|%13|keys %14")
                   .arg(p->FirstName(), p->LastName(), p->SecondName())
                   .arg(p->m_dtBirthDate)
                   .arg(p->m_pPost ? p->m_pPost->m_sTitle : QStringLiteral("-"))
                   .arg(Ref(p->m_pDepartment))
                   .arg(p->PhoneNumber(), p->EMail(), p->Photo(), p->Description())
                   .arg(Ref(p->m_pAccessRight))
                   .arg(p->m_fArIndividual ? 1 : 0)
                   .arg(p->m_nState)
                   .arg(aKeys.join(QLatin1Char(',')));
    }
    out << QStringLiteral("keys");
    for (TFacKey* p : f.m_oKeys)
        out << QStringLiteral("  %1|%2|%3|%4|%5|%6|%7|%8")
                   .arg(QString::number(p->m_rKeyNum.GetData(), 16))
                   .arg(p->m_fFunctional ? 1 : 0)
                   .arg(static_cast<int>(p->m_nKeyType))
                   .arg(static_cast<qint64>(p->m_dtCreated * 86400.0 + 0.5))
                   .arg(p->m_pEmployee ? p->m_pEmployee->GetFullName() : QStringLiteral("-"))
                   .arg(p->Description())
                   .arg(Ref(p->m_pAccessRight))
                   .arg(p->m_fArIndividual ? 1 : 0);
    return out.join(QLatin1Char('\n'));
}

inline TFacility& FacDocTest::NewFacility(const QString& sName)
{
    m_oFac = std::make_unique<TFacility>();
    m_oFac->m_sName = sName;
    if (m_oDoc->Db().GetOpened())
        TDbFacRows::AddFacility(m_oDoc->Db(), *m_oFac, 0);
    return *m_oFac;
}

// A dump of DumpFacility with its lines sorted, and the key list of each employee line too: the
// database keeps no order of employees and of their keys.
inline QString SortedFacilityDump(const QString& s)
{
    QStringList lines = s.split(QLatin1Char('\n'));
    for (QString& l : lines) {
        const qsizetype n = l.indexOf(QLatin1String("|keys "));
        if (n < 0)
            continue;
        QStringList keys = l.mid(n + 6).split(QLatin1Char(','));
        keys.sort();
        l = l.left(n + 6) + keys.join(QLatin1Char(','));
    }
    lines.sort();
    return lines.join(QLatin1Char('\n'));
}
