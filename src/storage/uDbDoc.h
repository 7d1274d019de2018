#pragma once

// The one document: its database, its update bracket with the collected change information, and the
// lists the data-model objects report to. Loading, saving, the device tree and the facility and task
// lists are added to this class with the document; what is here is what the data model calls.
// Main thread only.

#include "foundation/uNotifier.h"
#include "foundation/uSet.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesCvt.h"

#include <QHash>
#include <cstdint>
#include <memory>
#include <vector>

class TDb;
class TCtrInfo;
class TFacility;
class TKeyFormat;

class TDbDoc : public TSimpleNotifier
{
public:
    enum class TDbDocUFlag : uint8_t
    {
        ddufTasks,
        ddufFacList,
        ddufFacility,
        ddufCvtList,
        ddufCvtInfo,
        ddufPortInfo,
        ddufCtrInfo,
        ddufCtrGroup,
        ddufCtrGroupList,
        ddufPortMap,
        ddufCtrMap,
        ddufCtrList,
        ddufAreaList,
        ddufArea,
        ddufEmpList,
        ddufEmp,
        ddufKeyList,
        ddufFacKey,
        ddufDepList,
        ddufDep,
        ddufArList,
        ddufAr,
        dduRdList,
        dduKeyFmtList,
    };
    using TDbDocUFlags = TSet<TDbDocUFlag, 32>;

    // The flags collected between the outermost BeginUpdate and EndUpdate.
    struct TUpdateInfo
    {
        TDbDocUFlags m_nFlags;
        TCvtIUFlags m_nCvtInfo;
        TPortIUFlags m_nPortInfo;
        TCtrIUFlags m_nCtrInfo;
    };

    TDbDoc();
    ~TDbDoc() override;

    TDb& Db() const { return *m_oDb; }
    bool Modified() const { return m_fModified; }
    void SetModified(bool Value) { m_fModified = Value; }

    // Nested brackets; the outermost EndUpdate always notifies, also when no flag was raised.
    void BeginUpdate() { ++m_nUpdate; }
    void EndUpdate();
    int UpdateCount() const { return m_nUpdate; }
    // A flag number outside 0..31 is ignored.
    void AddUpdateFlag(int AFlag);
    void AddUpdateFlag(TDbDocUFlag AFlag) { AddUpdateFlag(static_cast<int>(AFlag)); }
    void AddUpdateFlags(TDbDocUFlags AFlags) { m_rChangeInfo.m_nFlags += AFlags; }
    // Raise the document flag and the sub-flag (a sub-flag number out of range sets no bit).
    void AddCvtInfoUpdateFlag(TCvtIUFlag AFlag);
    void AddPortInfoUpdateFlag(TPortIUFlag AFlag);
    void AddCtrInfoUpdateFlag(TCtrIUFlag AFlag);

    // While observers are called: the change information being announced; null otherwise.
    const TUpdateInfo* U() const { return m_pU; }
    const TUpdateInfo& ChangeInfo() const { return m_rChangeInfo; }

    // Brings derived state up to date, then calls the observers with the collected information.
    void DoNotifyAll() override;
    // Drops the cached facility-key link of every key of every open key memory.
    void _ResetKeyLinks();

    // The facility named with the text "Facility"; when there is none and ACanCreate is set, it is
    // created with that name (and stored when the database is open); null otherwise.
    TFacility* GetDefFacility(bool ACanCreate);
    static QString DefFacilityName();

    bool m_fModified = false;
    bool m_fResetKeyLinks = false;
    bool m_fSortDevs = false;
    bool m_fSortCtrs = false;
    bool m_fSortTasks = false;
    TKeyFormat* m_pKeyViewFmt = nullptr;
    TKeyFormat* m_pKeyEditFmt = nullptr;
    TKeyFormat* m_pEvLogKeyFmt = nullptr;
    // The facilities, owned; a facility's position is its list order.
    std::vector<std::unique_ptr<TFacility>> m_oFacs;
    // Every controller (owned by their ports), and the controllers by 32-bit controller id.
    std::vector<TCtrInfo*> m_oCtrs;
    QHash<uint32_t, TCtrInfo*> m_oCtrMap;

private:
    std::unique_ptr<TDb> m_oDb;
    int32_t m_nUpdate = 0;
    TUpdateInfo m_rChangeInfo;
    const TUpdateInfo* m_pU = nullptr;
};

// The one document of the program; null while there is none. The application core sets it; tests set
// it to a document of their own.
extern TDbDoc* g_pDbDoc;
