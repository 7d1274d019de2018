// The index of all known ports by kind and name.

#include "model/uDbTypesCvtInfo.h"

// ---- port index ----

namespace {
// Type decides first and the name only within one type; m_aItems is kept in this order and the
// search relies on it.
int ComparePortKey(TPortType AType1, const QString& AName1, TPortType AType2, const QString& AName2)
{
    if (AType1 != AType2)
        return static_cast<int>(AType1) < static_cast<int>(AType2) ? -1 : 1;
    return QString::compare(AName1, AName2, Qt::CaseSensitive);
}
} // namespace

// Binary search that keeps going left after a hit, so VFoundIdx is the first of several equal keys
// or, without a match, the place where the key would have to be inserted. With names A, B, B, C of
// one type and B sought, the middle is 1 (a hit, nHi becomes 0), then 0 (smaller, nLo becomes 1),
// and the loop ends with index 1. An empty map gives false and 0.
bool TCvtPortToInfoMap::SearchPort(TPortType APortType, const QString& APortName, int& VFoundIdx) const
{
    int nLo = 0;
    int nHi = Count() - 1;
    bool fFound = false;
    while (nLo <= nHi) {
        const int nMid = (nLo + nHi) / 2;
        const TCvtPortInfo* p = m_aItems[static_cast<std::size_t>(nMid)];
        const int c = ComparePortKey(p->m_nPortType, p->m_sPortName, APortType, APortName);
        if (c < 0) {
            nLo = nMid + 1;
        } else {
            if (c == 0)
                fFound = true;
            nHi = nMid - 1;
        }
    }
    VFoundIdx = nLo;
    return fFound;
}

bool TCvtPortToInfoMap::ContainsPort(TPortType APortType, const QString& APortName) const
{
    int n = 0;
    return SearchPort(APortType, APortName, n);
}

bool TCvtPortToInfoMap::TryGetPort(TPortType APortType, const QString& APortName, TCvtPortInfo*& VPort) const
{
    int n = 0;
    if (!SearchPort(APortType, APortName, n))
        return false;
    VPort = m_aItems[static_cast<std::size_t>(n)];
    return true;
}

// Equal keys are allowed: the search result is ignored and the new entry lands before its equals.
int TCvtPortToInfoMap::AddPort(TCvtPortInfo* APortI)
{
    int n = 0;
    SearchPort(APortI->m_nPortType, APortI->m_sPortName, n);
    m_aItems.insert(m_aItems.begin() + n, APortI);
    return n;
}

int TCvtPortToInfoMap::RemovePort(TPortType APortType, const QString& APortName)
{
    int n = 0;
    if (!SearchPort(APortType, APortName, n))
        return -1;
    m_aItems.erase(m_aItems.begin() + n);
    return n;
}

// Goes by pointer among equal keys, so the key fields must still be those APortI was added with.
int TCvtPortToInfoMap::RemovePortInfo(const TCvtPortInfo* APortI)
{
    int n = 0;
    if (!SearchPort(APortI->m_nPortType, APortI->m_sPortName, n))
        return -1;
    for (; n < Count(); ++n) {
        TCvtPortInfo* p = m_aItems[static_cast<std::size_t>(n)];
        if (p == APortI) {
            m_aItems.erase(m_aItems.begin() + n);
            return n;
        }
        if (p->m_nPortType != APortI->m_nPortType || p->m_sPortName != APortI->m_sPortName)
            break;
    }
    return -1;
}
