#pragma once

// The setters of the records kept both in memory and in a database row (converters, their ports,
// controllers and their groups, facilities, employees, keys) share one shape:
//   1. an unchanged value changes nothing and the setter returns false;
//   2. inside the owner's update bracket, the row is written first, when a database is open: a write
//      that raises leaves memory as it was and closes the bracket;
//   3. only then is the value stored and the change announced (its update flag, and the resort of a
//      list sorted by what changed).
// Typical use, with the flag and the resort in the announcement:
//     return WriteThroughField(*m_pFacility, m_sDescription, AValue, m_pFacility->OpenDb(),
//                              [&](TDb& db) { TDbFacRows::SetEmpDescription(db, m_nDbRecId, AValue); },
//                              [&] { Announce(...); });

#include "foundation/uUpdateBracket.h"

#include <cstdint>
#include <type_traits>

class TDb;

// The database id of a linked record, 0 when there is none.
template <class T> int64_t RecId(const T* p)
{
    return p ? p->m_nDbRecId : 0;
}

// The general form inside a bracket that a TGuard made from AGuardArgs opens: AChanged tells whether
// there is anything to do; AStore stores and announces. ADb may be null (no database open, or the
// caller asked for memory only): then no row is written.
template <class TGuard, class FWriteRow, class FStore, class... TGuardArgs>
bool WriteThroughIn(bool AChanged, TDb* ADb, FWriteRow&& AWriteRow, FStore&& AStore, TGuardArgs&... AGuardArgs)
{
    if (!AChanged)
        return false;
    TGuard oUpdate{AGuardArgs...};
    if (ADb)
        AWriteRow(*ADb);
    AStore();
    return true;
}

// Inside the owner's own bracket.
template <class TOwner, class FWriteRow, class FStore>
bool WriteThrough(TOwner& AOwner, bool AChanged, TDb* ADb, FWriteRow&& AWriteRow, FStore&& AStore)
{
    return WriteThroughIn<TUpdateGuard<TOwner>>(AChanged, ADb, AWriteRow, AStore, AOwner);
}

// One field: compared with AValue, assigned after the row was written, then AAnnounce runs.
template <class TOwner, class T, class FWriteRow, class FAnnounce>
bool WriteThroughField(TOwner& AOwner, T& VField, const std::type_identity_t<T>& AValue, TDb* ADb,
                       FWriteRow&& AWriteRow, FAnnounce&& AAnnounce)
{
    return WriteThrough(AOwner, !(VField == AValue), ADb, AWriteRow, [&] {
        VField = AValue;
        AAnnounce();
    });
}

// One field inside a bracket that a default-made TGuard opens (the document's, for the records whose
// changes the document collects: converter ports, controller groups).
template <class TGuard, class T, class FWriteRow, class FAnnounce>
bool WriteThroughFieldIn(T& VField, const std::type_identity_t<T>& AValue, TDb* ADb, FWriteRow&& AWriteRow,
                         FAnnounce&& AAnnounce)
{
    return WriteThroughIn<TGuard>(!(VField == AValue), ADb, AWriteRow, [&] {
        VField = AValue;
        AAnnounce();
    });
}
