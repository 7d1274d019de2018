#pragma once

// What the records need of the document that holds them: the database they write their rows to, the
// update brackets that collect change flags and announce them once per outermost bracket, the lists of
// controllers and facilities, and the current key formats. The document (storage/uDbDoc.h) derives from
// it and loads, saves and edits those lists. Main thread only.

#include "foundation/uNotifier.h"
#include "foundation/uSet.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesFacFlags.h"

#include <QHash>
#include <cstdint>
#include <memory>
#include <vector>

class TArea;
class TCtrInfo;
class TDb;
class TFacility;
class TKeyFormat;

class TDbDocBase : public TSimpleNotifier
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
        TCtrGrUFlags m_nCtrGroup;
        TFacUFlags m_nFacility;
        TFacKeyUFlags m_nFacKey;
        TEmpUFlags m_nEmp;
    };

    ~TDbDocBase() override;

    TDb& Db() const { return *m_oDb; }
    bool Modified() const { return m_fModified; }
    void SetModified(bool Value) { m_fModified = Value; }
    TCtrInfo* GetCtrInfo(uint32_t ACtrId) const { return m_oCtrMap.value(ACtrId); }
    // The facility named with the text "Facility"; when there is none and ACanCreate is set, it is
    // created with that name (and stored when the database is open); null otherwise.
    virtual TFacility* GetDefFacility(bool ACanCreate) = 0;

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
    // ddufFacility, and the facility flag for numbers 0..15.
    void AddFacUpdateFlag(int AFlag);
    // ddufEmp / ddufFacKey, and the flag for numbers 0..7.
    void _SetEmpChanged(TEmpUFlag AFlag);
    void _SetFacKeyChanged(TFacKeyUFlag AFlag);

    // While observers are called: the change information being announced; null otherwise.
    const TUpdateInfo* U() const { return m_pU; }
    const TUpdateInfo& ChangeInfo() const { return m_rChangeInfo; }

    // Calls the observers with the collected information, which starts again empty.
    void DoNotifyAll() override;

    bool m_fModified = false;
    // Requests that the next notification carries out.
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
    // Every stored area of every facility by record id; owns nothing.
    QHash<int64_t, TArea*> m_oAreaMap;

protected:
    TDbDocBase();
    // The flags of the bracket being collected, for the document's own bookkeeping before it announces.
    TUpdateInfo& CollectedChanges() { return m_rChangeInfo; }

private:
    std::unique_ptr<TDb> m_oDb;
    int32_t m_nUpdate = 0;
    TUpdateInfo m_rChangeInfo;
    const TUpdateInfo* m_pU = nullptr;
};

// The document as the records see it; null while there is none. The document's owner sets it through
// g_pDbDocBase (storage/uDbDoc.h).
extern TDbDocBase* g_pDbDocBase;

// The document's open database, or null when there is none (or no document).
TDb* DocOpenedDb();

// A document update bracket that does nothing while there is no document; closed also on an exception.
class TDocUpdateGuard
{
public:
    TDocUpdateGuard();
    ~TDocUpdateGuard() noexcept(false);
    TDocUpdateGuard(const TDocUpdateGuard&) = delete;
    TDocUpdateGuard& operator=(const TDocUpdateGuard&) = delete;

private:
    TDbDocBase* m_pDoc;
    int m_nUncaught;
};
