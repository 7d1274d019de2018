// A facility's keys in the BaseQ7T key base: written through the dBase table component in the
// program's own layout, read in that layout and the three older ones.

#include "foundation/uDateTime.h"
#include "model/uDbTypesFacListExchange.h"
#include "model/uDbTypesFacMemento.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "model/uDbTypesKeyBase.h"
#include "model/uKeyBaseWriter.h"


void TFacility::ExportKeysToBaseQ7tDb(const QString& AFilename) const
{
    const QString sCreate = TKeyBaseWriter::CreateText(Now());
    TKeyBaseWriter w(AFilename);
    w.AppendBaseRecord(m_sDescription);
    for (int i = 0; i < m_oKeys.Count(); ++i) {
        const TFacKey* pKey = m_oKeys[i];
        w.AppendKey(i + 1, pKey->m_nKeyType, pKey->m_rKeyNum, pKey->Description(), sCreate);
    }
    w.Commit();
}

void TFacility::ImportKeysFromBaseQ7tDb(const QString& AFilename, bool AClear)
{
    using FacListExchange::DeletedBit;
    // The whole file is read and checked first: a file that is no key base, or does not hold what its
    // header announces, changes nothing.
    const TKeyBaseReader reader(AFilename);
    TUpdateGuard<TFacility> upd(*this);
    TFacMemento memo(*this);
    try {
        InTransaction([&] {
            if (AClear)
                for (TFacKey* p : m_oKeys)
                    FacListExchange::SetStateBit(*p, DeletedBit, true);
            for (const TKeyBaseRecord& r : reader.Records()) {
                TKeyNum n;
                if (reader.Layout() == 4) {
                    n = TKeyBaseReader::HexToKeyNum(r.sKeyText);
                    if (r.fShort)
                        n.SetLength(3);
                } else if (r.sKeyText.isEmpty()) {
                    n = TKeyBaseReader::ShortNumToKeyNum(r.nShortNum);
                } else {
                    n = TKeyBaseReader::PairsToKeyNum(r.sKeyText);
                }
                if (n.IsEmpty())
                    continue;
                const TKeyType nType = TKeyBaseReader::AttrToKeyType(r.nAttr);
                if (TFacKey* pKey = GetKeyByNum(n, false)) {
                    FacListExchange::SetStateBit(*pKey, DeletedBit, false);
                    const TKeyNum rNum = n.GetLength() < pKey->m_rKeyNum.GetLength() ? pKey->m_rKeyNum : n;
                    pKey->SetProperties(rNum, pKey->Functional(), nType, pKey->m_pEmployee, pKey->m_pAccessRight,
                                        pKey->m_fArIndividual, r.sComment);
                } else {
                    NewKey(n, false, nType, nullptr, nullptr, false, r.sComment, 0, -1);
                }
            }
            if (AClear)
                _RemoveKeysWithStateRows(DeletedBit);
        });
    } catch (...) {
        memo.Restore();
        throw;
    }
    if (AClear)
        _RemoveKeysWithStateMemory(DeletedBit);
}
