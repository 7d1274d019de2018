#pragma once

// The document's device-tree operations change the database in one transaction when it is open and
// only the in-memory tree when it is not.

#include "database/uDb.h"

// One transaction when the database is open; rolled back unless Commit is reached.
class TDocTrans
{
public:
    explicit TDocTrans(TDb& ADb)
    {
        if (ADb.GetOpened()) {
            m_pDb = &ADb;
            m_pTrans = ADb.BeginTransaction();
        }
    }
    void Commit()
    {
        if (m_pDb)
            m_pDb->EndTransaction(m_pTrans, true);
    }

private:
    TDb* m_pDb = nullptr;
    TDbTransactionPtr m_pTrans;
};
