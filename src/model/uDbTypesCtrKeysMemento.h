#pragma once

// A controller's open key memory and the facility its imports write holders and descriptions into, as
// they were before an import of several files, so that the whole import can be taken back when one of
// its files is refused: the database work runs inside one transaction, rolled back by Restore; the
// facility's objects go back through its memento, and the key memory gets back its keys, cells, sync
// bits, sort and flags. Commit keeps everything. An object neither committed nor restored restores
// itself (an error on the way out). The key memory must stay open while the object lives. Main thread
// only.

#include "database/uDb.h"
#include "model/uDbTypesCardsDump.h"

#include <array>
#include <memory>
#include <vector>

class TCtrInfo;
class TDb;
class TFacMemento;

class TCtrKeysMemento
{
public:
    explicit TCtrKeysMemento(TCtrInfo& ACtrI);
    ~TCtrKeysMemento();
    TCtrKeysMemento(const TCtrKeysMemento&) = delete;
    TCtrKeysMemento& operator=(const TCtrKeysMemento&) = delete;

    void Commit();
    void Restore();

private:
    void RestoreKeyMemory();

    TCtrInfo& m_rCtrI;
    TDb* m_pDb = nullptr;
    TDbTransactionPtr m_pTrans;
    std::unique_ptr<TFacMemento> m_oFac;
    std::vector<TDKey> m_aKeys;
    std::array<TBits, 2> m_aSync;
    int32_t m_nKeySort = 0;
    bool m_fModified = false;
    bool m_fNeedAutoCell = false;
    bool m_fNeedSortKeys = false;
    bool m_fCardsSync = false;
    bool m_fDone = false;
};
