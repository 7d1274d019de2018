/*
 * Constructing a TDocFile does all the work: it publishes the settings and the application core
 * through their globals, then Fill writes the rows through a document of its own and closes the
 * database. The caller is left with the path of a finished file to open. A shape sets the row
 * counts, and the fixed seed repeats the same links for the same shape.
 */
#pragma once

// The large installation that the document benchmarks open: 200 controllers whose stored key memories
// hold 2,000 keys each, 60 access rights with 40 controller permissions each, 100 departments, a facility
// of 50,000 employees and 100,000 keys (95,000 of them held by an employee); and a tiny one of the same
// shape. Made once per program in a temporary folder; the settings and the application core exist while
// it does.

#include "app/uApp.h"
#include "database/uDb.h"
#include "foundation/uAppSettings.h"
#include "model/uDbCtrRows.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "storage/uDbDoc.h"

#include <QTemporaryDir>

#include <memory>
#include <random>

namespace DocBench {

constexpr int CtrCount = 200;
constexpr int CtrKeyCount = 2000;
constexpr int EmpCount = 50000;
constexpr int FacKeyCount = 100000;
constexpr int DepCount = 100;
constexpr int RightCount = 60;

// How many of each the installation holds; every employee holds up to two keys and a twentieth of the
// keys nobody.
struct TDocShape
{
    int nCtrs;
    int nCtrKeys;
    int nEmps;
    int nKeys;
    int nDeps;
    int nRights;
    int nRightCtrs;
};

constexpr TDocShape LargeDoc{CtrCount, CtrKeyCount, EmpCount, FacKeyCount, DepCount, RightCount, 40};
constexpr TDocShape TinyDoc{2, 10, 5, 8, 2, 2, 1};

struct TDocFile
{
    // Declared first so that it is destroyed last: the folder is deleted only after the
    // application core and the settings are gone.
    QTemporaryDir oDir;
    TAppSettings oSettings{true};
    std::unique_ptr<TApp> pApp;
    QString sFile;

    // The counts of controllers, rights, departments and employees must be positive, because Fill
    // takes remainders by them.
    TDocShape oShape;

    explicit TDocFile(const TDocShape& AShape = LargeDoc) : oShape(AShape)
    {
        oSettings.m_sBackupDir = oDir.filePath(QStringLiteral("bak"));
        g_pAppSettings = &oSettings;
        pApp = std::make_unique<TApp>(true);
        g_pApp = pApp.get();
        sFile = oDir.filePath(QStringLiteral("bench_2.db"));
        Fill();
    }

    void Fill()
    {
        TDbDoc oDoc;
        g_pDbDoc = &oDoc;
        TDb& db = oDoc.Db();
        db.SetFileName(sFile);
        db.Open();
        db.Prepare();
        auto exec = [&](const QString& s, std::initializer_list<TDbValue> v = {}) { TDbPlumbing::Exec(db, s, v); };
        // All loops draw from this one sequence, so a draw added or removed in one of them changes
        // the links made in the later ones.
        std::mt19937 rng(42);
        TDbTransactionPtr t = db.BeginTransaction();
        exec(QStringLiteral("INSERT INTO cvt (cvt_id, model, sn) VALUES (1, 3, 77)"));
        exec(QStringLiteral("INSERT INTO port (port_id, port_type, port_name, cvt_id) VALUES (1, 2, 'host:1000', 1)"));
        exec(QStringLiteral("INSERT INTO fac (fac_id, title, list_order) VALUES (1, 'Site', 0)"));

        // One controller's key memory built through the model, then copied to every controller row.
        TCvtPortInfo oPort;
        oPort.m_nDbRecId = 1;
        auto pCtr = std::make_unique<TCtrInfo>(&oPort);
        const uint32_t nBankSize = 192 + 8 * static_cast<uint32_t>(oShape.nCtrKeys);
        pCtr->SetId(MakeCtrId(0x25, 1, 0), nBankSize);
        pCtr->SetBankSizeAndFlags(nBankSize, {});
        TDbCtrRows::AddCtr(db, *pCtr, false);
        const int64_t nFirst = pCtr->m_nDbRecId;
        TCtrInfo* p = pCtr.get();
        oPort.m_oCtrs.push_back(std::move(pCtr));
        p->OpenCardsDump();
        // The multiplier keeps the numbers distinct, and the integer division moves the date on by
        // a day every 100 keys, so 2,000 keys span 20 days from 1 January 2025.
        for (int i = 0; i < oShape.nCtrKeys; ++i)
            p->AddKey(TKeyNum(0x10000000ull + static_cast<uint64_t>(i) * 7919u), TKeyType::ktSimple, 0,
                      EncodeDate(2025, 1, 1) + i / 100);
        p->DoAutoSetKeyCell();
        p->CloseCardsDump(true);
        // Starts at 2 because the first row exists already. The database assigns ctr_id, while the
        // rights below draw ids from 1 to nCtrs, which relies on the rows being numbered in
        // sequence from 1.
        for (int i = 2; i <= oShape.nCtrs; ++i)
            exec(QStringLiteral("INSERT INTO ctr (model_code, sn, addr, title, bank_size, ctr_flags, pass_point, "
                                "port_id, cards_dump, cards_sync) SELECT model_code, :p0, :p1, :p2, bank_size, "
                                "ctr_flags, pass_point, port_id, cards_dump, cards_sync FROM ctr WHERE ctr_id=:p3"),
                 {i, i % 256, QStringLiteral("Door %1").arg(i), nFirst});
        // Releases the controller while the document is still installed; oPort itself outlives the
        // reset of g_pDbDoc below.
        oPort.m_oCtrs.clear();

        for (int i = 1; i <= oShape.nRights; ++i) {
            // Rights hang in chains 20 apart, a parent always inserted before its child: 45 is
            // under 25, which is under 5.
            const int nParent = i <= 20 ? 0 : i - 20;
            exec(QStringLiteral("INSERT INTO ar (ar_id, title, parent_ar_id, fac_id) VALUES (:p0, :p1, :p2, 1)"),
                 {i, QStringLiteral("r%1").arg(i), nParent ? TDbValue(nParent) : TDbValue()});
            for (int j = 0; j < oShape.nRightCtrs; ++j)
                exec(QStringLiteral("INSERT OR IGNORE INTO ar_ctr (ar_id, ctr_id, in_tzs, out_tzs) VALUES (:p0, :p1, "
                                    "1, 1)"),
                     {i, 1 + static_cast<int>(rng() % static_cast<unsigned>(oShape.nCtrs))});
        }
        // Departments above 10 go under one of the first ten, so the tree has two levels: 23 is
        // under 1 + 3 = 4.
        for (int i = 1; i <= oShape.nDeps; ++i)
            exec(QStringLiteral("INSERT INTO dep (dep_id, title, parent_dep_id, ar_id, fac_id) VALUES (:p0, :p1, :p2, "
                                ":p3, 1)"),
                 {i, QStringLiteral("d%1").arg(i), i > 10 ? TDbValue(1 + i % 10) : TDbValue(),
                  1 + static_cast<int>(rng() % static_cast<unsigned>(oShape.nRights))});
        for (int i = 1; i <= oShape.nEmps; ++i)
            exec(QStringLiteral("INSERT INTO emp (emp_id, first_name, last_name, second_name, dep_id, fac_id) VALUES "
                                "(:p0, :p1, :p2, '', :p3, 1)"),
                 {i, QStringLiteral("First%1").arg(i), QStringLiteral("Last%1").arg(i),
                  1 + static_cast<int>(rng() % static_cast<unsigned>(oShape.nDeps))});
        // Holders are dealt out in turn: in the large shape keys 50,001 to 95,000 give employees 1
        // to 45,000 a second key. The numbers pass 32 bits near the end, hence the 64-bit product.
        for (int i = 1; i <= oShape.nKeys; ++i)
            exec(QStringLiteral("INSERT INTO card (card_id, card_number, card_type, emp_Id, fac_id) VALUES (:p0, :p1, "
                                "1, :p2, 1)"),
                 {i, static_cast<int64_t>(TKeyNum(0x100000u + static_cast<uint64_t>(i) * 104729u).GetData()),
                  i <= oShape.nKeys - oShape.nKeys / 20 ? TDbValue(1 + (i - 1) % oShape.nEmps) : TDbValue()});
        db.EndTransaction(t, true);
        db.Close();
        g_pDbDoc = nullptr;
    }
};

} // namespace DocBench
