#pragma once

// Inside the controller row statements only: TDb's statement plumbing, reached through pointers to its
// protected members (the statements belong to TDb but live in a unit of their own).

#include "database/uDb.h"
#include "database/uDbAccess.h"

#include <initializer_list>
#include <memory>

class TDbCtrPlumbing : public TDb
{
public:
    static int64_t Exec(TDb& ADb, const QString& AText, std::initializer_list<TDbValue> AValues = {})
    {
        return (ADb.*&TDbCtrPlumbing::ExecSql)(AText, AValues);
    }
    static int64_t Insert(TDb& ADb, const QString& AText, std::initializer_list<TDbValue> AValues)
    {
        return (ADb.*&TDbCtrPlumbing::InsertSql)(AText, AValues);
    }
    static std::unique_ptr<TDbQuery> Query(TDb& ADb) { return (ADb.*&TDbCtrPlumbing::NewQuery)(); }
};
