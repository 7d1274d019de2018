#pragma once

// Inside the facility row statements only: TDb's statement plumbing, reached through pointers to its
// protected members. The statements belong to TDb, which keeps every SQL text of the program, but live in
// units of their own.

#include "database/uDb.h"
#include "database/uDbAccess.h"

#include <initializer_list>
#include <memory>

class TDbFacPlumbing : public TDb
{
public:
    static int64_t Exec(TDb& ADb, const QString& AText, std::initializer_list<TDbValue> AValues = {})
    {
        return (ADb.*&TDbFacPlumbing::ExecSql)(AText, AValues);
    }
    static int64_t Insert(TDb& ADb, const QString& AText, std::initializer_list<TDbValue> AValues)
    {
        return (ADb.*&TDbFacPlumbing::InsertSql)(AText, AValues);
    }
    static TDbQuery& Open(TDb& ADb, const QString& AText, std::initializer_list<TDbValue> AValues = {})
    {
        return (ADb.*&TDbFacPlumbing::OpenSql)(AText, AValues);
    }
    static std::unique_ptr<TDbQuery> Query(TDb& ADb) { return (ADb.*&TDbFacPlumbing::NewQuery)(); }
};
