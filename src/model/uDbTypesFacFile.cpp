// The facility file: a whole facility as one JSON document ("Brelvapp.Facility" 1.1), its five lists
// with their sort columns and the areas the document's controllers lead into and out of. Everything
// in it refers by name: paths, titles, full names and controller ids.

#include "foundation/uAppSettings.h"
#include "foundation/uAppTypes.h"
#include "foundation/uException.h"
#include "foundation/uFileUtils.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacListExchange.h"
#include "model/uFacJsonCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

using namespace FacListExchange;

namespace {

// Writes a whole facility to one JSON file and reads it back, either merged into the facility or
// replacing its contents. Reading checks the header and the contents first, then changes memory
// and database inside one transaction, with a memento to restore memory if a step fails. For a
// replacing read everything is marked with DeletedBit up front, and what still carries the mark
// after the lists are read is deleted, first as rows and, after the transaction, in memory.
// Controllers come last, because their areas are looked up by path among the areas just read.
constexpr const char* FacilityFileName = "Brelvapp.Facility";
constexpr const char* FacilityFileVersion = "1.1";
// Packed versions: 1.1 is the newest read; 1 (1.0) named controllers by their old ids.
constexpr uint32_t FileVersion11 = 0x101;
// The major number sits in the low byte and the minor one in the next, so 1.0 is 0x001 and 1.1 is
// 0x101.
constexpr uint32_t FileVersion10 = 1;

// Gives a list its sort column beside its items, the items under the list's own name again: "keys"
// holds {"sort": 2, "keys": [...]}. ReadList and CheckClearingFile expect this double use of the
// name.
TJSONObject SortedList(int32_t ASort, const char* AKey, TJSONArray&& AItems)
{
    TJSONObject o = FacTreeExchange::ReservedObject(2);
    JsonAddInt(o, "sort", ASort);
    o[AKey] = std::move(AItems);
    return o;
}

// The packed version of a facility file's header; false when the document is none or too new.
bool ReadHeader(const TJSONValue& ARoot, uint32_t& VVersion)
{
    const TJSONValue* pInfo = nullptr;
    QString sName, sVersion;
    // The version must be a JSON string; a number such as 1.1 is refused before it is parsed.
    if (!ARoot.is_object() || !JsonTryGetObject(ARoot, "info", pInfo) || !pInfo ||
        !JsonTryGetStr(*pInfo, "name", sName) || sName != QLatin1String(FacilityFileName) ||
        !pInfo->contains("version") || !(*pInfo)["version"].is_string() ||
        !JsonTryGetStr(*pInfo, "version", sVersion) || !TryStrToVersion(sVersion, VVersion))
        return false;
    // Only the first two version parts count. Packed values do not sort as plain integers: 2.0 is
    // 0x002 and so smaller than 0x101, although it is the newer version, hence the helper.
    return CompareVersions(VVersion & 0xFFFF, FileVersion11) <= 0;
}

// A list member of the file: its sort column (through ASetSort) and its item array, when present.
template <class FSort, class FItems>
void ReadList(const TJSONValue& ARoot, const char* AKey, FSort&& ASetSort, FItems&& AReadItems)
{
    const TJSONValue* pList = nullptr;
    // A missing list is passed over and keeps its sort column. The sort column and the items are
    // also independent of each other, so either may be missing.
    if (!JsonTryGetObject(ARoot, AKey, pList) || !pList)
        return;
    int32_t nSort = 0;
    if (JsonTryGetInt(*pList, "sort", nSort))
        ASetSort(nSort);
    const TJSONValue* pItems = nullptr;
    if (JsonTryGetArray(*pList, AKey, pItems) && pItems)
        AReadItems(*pItems);
}

// A clearing read deletes whatever the file does not name, so a file that lost a list to damage (a
// member renamed, or a list that is no object holding its items) would wipe that list: such a file
// is refused before anything changes. A list member that is simply absent still clears its list.
void CheckClearingFile(const TJSONValue& ARoot)
{
    static const char* const aLists[] = {"departments", "employees", "keys", "areas", "accessRights"};
    const auto Refuse = [](const QString& AWhy) {
        throw EConvertError(QStringLiteral("The facility file is damaged (%1); nothing was imported.").arg(AWhy));
    };
    // Member names are compared with their case, so "Employees" is refused here. Otherwise it
    // would count as a missing list and the clearing read would delete all employees.
    for (auto it = ARoot.begin(); it != ARoot.end(); ++it) {
        const QString sKey = QString::fromStdString(it.key());
        const bool fKnown = sKey == QLatin1String("info") || sKey == QLatin1String("main") ||
                            sKey == QLatin1String("ctrs") ||
                            std::any_of(std::begin(aLists), std::end(aLists),
                                        [&](const char* p) { return sKey == QLatin1String(p); });
        if (!fKnown)
            Refuse(QStringLiteral("unknown member \"%1\"").arg(sKey));
    }
    for (const char* pKey : aLists) {
        // Absence is accepted here, so everything in that list stays marked and is deleted.
        if (!ARoot.contains(pKey))
            continue;
        const TJSONValue& list = ARoot[pKey];
        if (!list.is_object() || !list.contains(pKey) || !list[pKey].is_array())
            Refuse(QStringLiteral("the list \"%1\" holds no items array").arg(QLatin1String(pKey)));
    }
}

// Marks the nodes of a tree list; the callback returns true to let the walk go on. Employees and
// keys are flat lists and are marked by plain loops instead.
template <class TNode> void FlagTree(const TFacOwnList<TNode>& ATop)
{
    TNode::EnumAll(ATop, [](TNode* p) {
        p->SetStateBit(DeletedBit, true);
        return true;
    });
}

} // namespace

void TFacility::ExportToJsonFile(const QString& AFilename) const
{
    // Room for all eight members: info, main, the five lists and ctrs.
    TJSONObject root = FacTreeExchange::ReservedObject(8);
    TJSONObject info = TJSONObject::object();
    info["name"] = FacilityFileName;
    info["version"] = FacilityFileVersion;
    root["info"] = std::move(info);
    TJSONObject main = TJSONObject::object();
    JsonAddStr(main, "name", m_sName);
    JsonAddStr(main, "comment", m_sDescription);
    root["main"] = std::move(main);
    root["departments"] = SortedList(m_nDepSort, "departments", _ExportDepartmentsToJson(false, 0));
    root["employees"] = SortedList(m_nEmpSort, "employees", _ExportEmployeesToJson(false, 0));
    root["keys"] = SortedList(m_nKeySort, "keys", _ExportKeysToJson(false, 0));
    root["areas"] = SortedList(m_nAreaSort, "areas", _ExportAreasToJson(false, 0));
    root["accessRights"] = SortedList(m_nArSort, "accessRights", _ExportAccessRightsToJson(false, 0));
    TJSONArray ctrs = TJSONArray::array();
    if (g_pDbDocBase) {
        for (const TCtrInfo* pCtr : g_pDbDocBase->m_oCtrs) {
            // An area of another facility is left out, as its path would mean nothing in this
            // file. A controller that touches this facility on neither side is not written at all.
            const TArea* pIn = pCtr->m_pInArea && pCtr->m_pInArea->m_pFacility == this ? pCtr->m_pInArea : nullptr;
            const TArea* pOut = pCtr->m_pOutArea && pCtr->m_pOutArea->m_pFacility == this ? pCtr->m_pOutArea : nullptr;
            if (!pIn && !pOut)
                continue;
            TJSONObject e = TJSONObject::object();
            JsonAddUInt(e, "ctrId", pCtr->m_nId);
            if (pIn)
                JsonAddStr(e, "innerArea", pIn->GetPath());
            if (pOut)
                JsonAddStr(e, "outerArea", pOut->GetPath());
            ctrs.push_back(std::move(e));
        }
    }
    root["ctrs"] = std::move(ctrs);

    const QString sDir = QFileInfo(AFilename).absolutePath();
    // An existing folder counts as success, so this throws only when the folder is missing and
    // cannot be made.
    if (!QDir().mkpath(sDir))
        throw EFCreateError(QStringLiteral("Cannot create folder \"%1\"").arg(sDir));
    JsonSaveToFile(root, AFilename, g_pAppSettings && g_pAppSettings->m_fPrettyJson);
}

bool TFacility::ImportFromJsonFile(const QString& AFilename, bool AClear)
{
    const std::optional<TJSONValue> oRoot = JsonLoadFromFile(AFilename);
    uint32_t nVersion = 0;
    // A file that cannot be loaded or has a foreign or too new header is answered with false.
    // Damage found further on is reported by an exception.
    if (!oRoot || !ReadHeader(*oRoot, nVersion))
        return false;
    const TJSONValue& root = *oRoot;
    const bool fOldIds = nVersion == FileVersion10;
    // Both checks come before the memento and the transaction, so a refused file has changed
    // nothing.
    if (AClear)
        CheckClearingFile(root);
    RefuseFacJson(FacilityJsonFault(root));

    TUpdateGuard<TFacility> upd(*this);
    // The transaction takes back only database changes; the memento is what brings the objects in
    // memory back after a failure.
    TFacMemento memo(*this);
    try {
        InTransaction([&] {
            // Must happen before the lists are read, since the readers take the mark off what the
            // file names, as MergeEmployee does for employees.
            if (AClear) {
                FlagTree(m_oDeps);
                FlagTree(m_oAreas);
                FlagTree(m_oARs);
                for (TEmployee* p : m_oEmps)
                    SetStateBit(*p, DeletedBit, true);
                for (TFacKey* p : m_oKeys)
                    SetStateBit(*p, DeletedBit, true);
            }
            const TJSONValue* pMain = nullptr;
            if (JsonTryGetObject(root, "main", pMain) && pMain) {
                // Start from the current values, so a member the file lacks keeps the name or
                // comment as it is.
                QString sName = m_sName, sComment = m_sDescription;
                JsonTryGetStr(*pMain, "name", sName);
                JsonTryGetStr(*pMain, "comment", sComment);
                // The facility's present place in the document's list, passed on so that the
                // import does not move it. It stays 0 without an open document base.
                int32_t nOrder = 0;
                if (g_pDbDocBase)
                    for (size_t i = 0; i < g_pDbDocBase->m_oFacs.size(); ++i)
                        if (g_pDbDocBase->m_oFacs[i].get() == this)
                            nOrder = int32_t(i);
                SetProperties(sName, sComment, nOrder, false);
            }
            // The access rights first: the other lists find theirs by path.
            ReadList(
                root, "accessRights", [&](int32_t n) { SetArSort(n); },
                [&](const TJSONArray& a) { _ImportAccessRightsFromJson(a, nVersion, nullptr, -1); });
            // Read before the employees, who name their departments by path and would otherwise
            // create them from the path alone.
            ReadList(
                root, "departments", [&](int32_t n) { SetDepSort(n); },
                [&](const TJSONArray& a) { _ImportDepartmentsFromJson(a, nullptr, -1); });
            ReadList(
                root, "employees", [&](int32_t n) { SetEmpSort(n); },
                [&](const TJSONArray& a) { _ImportEmployeesFromJson(a, -1); });
            ReadList(
                root, "keys", [&](int32_t n) { SetKeySort(n); },
                [&](const TJSONArray& a) { _ImportKeysFromJson(a, -1); });
            ReadList(
                root, "areas", [&](int32_t n) { SetAreaSort(n); },
                [&](const TJSONArray& a) { _ImportAreasFromJson(a, nullptr, -1); });
            const TJSONValue* pCtrs = nullptr;
            // Without a ctrs array the controllers keep their areas. An empty array does count,
            // and takes this facility's areas off all controllers.
            if (JsonTryGetArray(root, "ctrs", pCtrs) && pCtrs && g_pDbDocBase)
                ReadCtrAreas(*pCtrs, fOldIds);
            // Only database rows go here. The objects stay until the transaction has succeeded, so
            // a failure still finds them in place.
            if (AClear) {
                _RemoveDepartmentsWFlagRows(DeletedBit);
                _RemoveEmployeesWithStateRows(DeletedBit);
                _RemoveKeysWithStateRows(DeletedBit);
                _RemoveAreasWFlagRows(DeletedBit);
                _RemoveAccessRightsWFlagRows(DeletedBit);
            }
        });
    } catch (...) {
        // Memory is put back first, then the same exception goes on to the caller.
        memo.Restore();
        throw;
    }
    // Reached only after the transaction has gone through, so memory never drops an object whose
    // row deletion was taken back.
    if (AClear) {
        _RemoveDepartmentsWFlagMemory(DeletedBit);
        _RemoveEmployeesWithStateMemory(DeletedBit);
        _RemoveKeysWithStateMemory(DeletedBit);
        _RemoveAreasWFlagMemory(DeletedBit);
        _RemoveAccessRightsWFlagMemory(DeletedBit);
    }
    return true;
}

// Sets the areas of the controllers from the file and touches only this facility's side of them.
// The caller must have checked that g_pDbDocBase is not null.
void TFacility::ReadCtrAreas(const TJSONArray& ACtrs, bool AOldIds)
{
    const auto Own = [this](TArea* p) { return p && p->m_pFacility == this; };
    QSet<TCtrInfo*> oMentioned;
    for (const TJSONValue& e : ACtrs) {
        uint32_t nId = 0;
        if (!e.is_object() || !JsonTryGetUInt(e, "ctrId", nId))
            continue;
        // Files of version 1.0 carry the old controller ids, which must be converted before the
        // lookup.
        if (AOldIds)
            nId = UpgradeOldCtrId(nId);
        TCtrInfo* pCtr = g_pDbDocBase->GetCtrInfo(nId);
        if (!pCtr)
            continue;
        // Only controllers found in the document are noted; the others in the file are skipped.
        oMentioned.insert(pCtr);
        const auto Area = [&](const char* AKey, TArea* ACurrent) {
            QString sPath;
            TArea* p = nullptr;
            if (JsonTryGetStr(e, AKey, sPath) && FindAreaByPath(sPath, p) && p)
                return p;
            // Without a usable path, an area of this facility is dropped and one of another
            // facility stays. If a controller had inner area A here and outer area B elsewhere and
            // its element names neither, it ends with no inner area and still B outside.
            return Own(ACurrent) ? nullptr : ACurrent;
        };
        pCtr->SetAreas(Area("innerArea", pCtr->m_pInArea), Area("outerArea", pCtr->m_pOutArea), true);
    }
    // Controllers the file does not mention lose their areas in this facility, by the same rule as
    // above, whether or not the import is a clearing one.
    for (TCtrInfo* pCtr : g_pDbDocBase->m_oCtrs)
        if (!oMentioned.contains(pCtr))
            pCtr->SetAreas(Own(pCtr->m_pInArea) ? nullptr : pCtr->m_pInArea,
                           Own(pCtr->m_pOutArea) ? nullptr : pCtr->m_pOutArea, true);
}
