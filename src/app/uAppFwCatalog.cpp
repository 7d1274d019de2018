// The firmware catalogues: "ConverterFW.ini" and "ControllerFW.ini" in the folder "ROM" beside the
// executable, one section per supplied firmware file, read into one entry per model with one slot
// per firmware type.

#include "app/uApp.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uFileUtils.h"
#include "foundation/uIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

const QString kRomDir = QStringLiteral("ROM");

QString CatalogPath(const QString& AName)
{
    return TApp::ExeDir() + QLatin1Char('/') + kRomDir + QLatin1Char('/') + AName;
}

// An item that begins with a digit and reads as an integer; false otherwise.
bool ItemNumber(const QString& AItem, int32_t& VNumber)
{
    // The test against 128 keeps out digits of other scripts, which isDigit also accepts. An item
    // with a leading sign, such as "-1", is not a number here and is tried as a name.
    return !AItem.isEmpty() && AItem[0].isDigit() && AItem[0].unicode() < 128 && TryStrToInt(AItem, VNumber);
}

// The build date-time in the locale's short (or long) date and time format; 0 when unreadable.
TDateTime ReadBuildDate(const QString& AText)
{
    if (AText.isEmpty())
        return 0;
    const QLocale loc;
    // Tried in this order, and the first format that fits the whole text wins. The last one has no
    // time part, so a date alone gives midnight.
    const QString aFormats[] = {
        loc.dateTimeFormat(QLocale::ShortFormat),
        loc.dateFormat(QLocale::ShortFormat) + QStringLiteral(" ") + QStringLiteral("H:mm:ss"),
        loc.dateTimeFormat(QLocale::LongFormat),
        loc.dateFormat(QLocale::ShortFormat),
    };
    for (const QString& sFormat : aFormats) {
        // Qt places a two-digit year in the 1900s. The year "23" is read as 1923 and moved to 2023
        // below, while "87" stays 1987.
        QDateTime dt = loc.toDateTime(AText, sFormat);
        if (!dt.isValid())
            continue;
        // A two-digit year means one of the last hundred years, not of the 1900s.
        if (!sFormat.contains(QStringLiteral("yyyy")) && dt.date().year() < 1950)
            dt = dt.addYears(100);
        return QDateTimeToDateTime(dt);
    }
    return 0;
}

// Takes the first usable item of a comma-separated list. A number out of range is passed over and
// not tried as a name: with a maximum of 14, "0,5" gives model 5.
template <class TModel>
bool FirstModel(const QString& AText, int32_t AMaxNumber, bool (*ATryName)(const QString&, TModel&), TModel& VModel)
{
    for (const QString& sItem : AText.split(QLatin1Char(','))) {
        int32_t n = 0;
        if (ItemNumber(sItem, n)) {
            if (n >= 1 && n <= AMaxNumber) {
                VModel = static_cast<TModel>(n);
                return true;
            }
        } else if (ATryName(sItem, VModel)) {
            return true;
        }
    }
    return false;
}

// Types by number (1 .. AMaxNumber) or by name (the name's index + 1 in ANames, empty names unused).
int FirstType(const QString& AText, int32_t AMaxNumber, std::initializer_list<const char*> ANames)
{
    // No type at all means type 1, whereas a text in which nothing matches gives 0, which makes
    // LoadCatalog skip the section.
    if (AText.isEmpty())
        return 1;
    for (const QString& sItem : AText.split(QLatin1Char(','))) {
        int32_t n = 0;
        if (ItemNumber(sItem, n)) {
            if (n >= 1 && n <= AMaxNumber)
                return n;
            continue;
        }
        // Empty names still advance the count, so they hold a place without ever matching. In {"",
        // "blk", "fire"} the item "fire" gives 3.
        int nType = 1;
        for (const char* pName : ANames) {
            if (*pName != '\0' && sItem == QLatin1String(pName))
                return nType;
            ++nType;
        }
    }
    return 0;
}

// Fills VList with one array of slots per model, and VIndex with each model's position in VList.
// Type n goes to slot n - 1, and the lookups below take a slot whose m_nType is 0 as empty.
template <class TModel, class TInfo, class TMap>
void LoadCatalog(const QString& AFileName, int32_t AMaxModel, bool (*ATryName)(const QString&, TModel&),
                 int32_t AMaxTypeNumber, std::initializer_list<const char*> ATypeNames, std::vector<TMap>& VList,
                 std::map<TModel, int>& VIndex)
{
    // Cleared before the file test, so loading again replaces the old content and a missing file
    // leaves an empty catalogue.
    VList.clear();
    VIndex.clear();
    if (!QFileInfo(AFileName).isFile())
        return;
    const TIniFile ini(AFileName);
    for (const QString& sSection : ini.SectionNames()) {
        TInfo rInfo;
        rInfo.m_sFilename = sSection;
        TryStrToVersion(ini.ReadString(sSection, QStringLiteral("Version")), rInfo.m_nVersion);
        TModel nModel{};
        if (!FirstModel(ini.ReadString(sSection, QStringLiteral("Model")), AMaxModel, ATryName, nModel))
            continue;
        rInfo.m_dtBuild = ReadBuildDate(ini.ReadString(sSection, QStringLiteral("Build")));
        const int nType = FirstType(ini.ReadString(sSection, QStringLiteral("Type")), AMaxTypeNumber, ATypeNames);
        // Also guards the slot index below. The test comes before the model is added, so a model
        // whose sections are all skipped gets no entry.
        if (nType <= 0 || nType > static_cast<int>(std::tuple_size_v<TMap>))
            continue;
        rInfo.m_nType = static_cast<decltype(rInfo.m_nType)>(nType);
        auto it = VIndex.find(nModel);
        if (it == VIndex.end()) {
            VList.emplace_back();
            // The position is stored, not a pointer, because VList may move its elements as it
            // grows.
            it = VIndex.emplace(nModel, static_cast<int>(VList.size()) - 1).first;
        }
        // A later section for the same model and type replaces the earlier one.
        VList[static_cast<std::size_t>(it->second)][static_cast<std::size_t>(nType - 1)] = rInfo;
    }
}

template <class TModel, class TType, class TInfo, class TMap>
bool GetAutoFwInfo(const std::vector<TMap>& AList, const std::map<TModel, int>& AIndex, TModel AModel, TType AType,
                   TInfo& VInfo)
{
    // Reset first, so the caller gets a default entry and not old data when the model or slot does
    // not exist.
    VInfo = TInfo();
    const auto it = AIndex.find(AModel);
    // Type 0 gives slot -1, which the range test refuses.
    const int nSlot = static_cast<int>(AType) - 1;
    if (it == AIndex.end() || nSlot < 0 || nSlot >= static_cast<int>(std::tuple_size_v<TMap>))
        return false;
    VInfo = AList[static_cast<std::size_t>(it->second)][static_cast<std::size_t>(nSlot)];
    // The model may be known while this type has no file; the empty slot then gives false.
    return static_cast<int>(VInfo.m_nType) != 0;
}

// Works in two ways, depending on VType. A non-zero type returns the version in that type's slot,
// and AVersion plays no part. Type 0 looks for a filled slot with exactly AVersion and sets VType
// from it: a match in slot 1 gives type 2. When nothing is found the result is 0 and VType is left
// as it was.
template <class TModel, class TType, class TMap>
uint32_t GetNewFwVersion(const std::vector<TMap>& AList, const std::map<TModel, int>& AIndex, TModel AModel,
                         uint32_t AVersion, TType& VType)
{
    const auto it = AIndex.find(AModel);
    if (it == AIndex.end())
        return 0;
    const TMap& rMap = AList[static_cast<std::size_t>(it->second)];
    if (static_cast<int>(VType) != 0) {
        const int nSlot = static_cast<int>(VType) - 1;
        return nSlot < static_cast<int>(rMap.size()) ? rMap[static_cast<std::size_t>(nSlot)].m_nVersion : 0;
    }
    for (std::size_t i = 0; i < rMap.size(); ++i) {
        if (static_cast<int>(rMap[i].m_nType) != 0 && rMap[i].m_nVersion == AVersion) {
            VType = static_cast<TType>(i + 1);
            return rMap[i].m_nVersion;
        }
    }
    return 0;
}

// Lists the models that have AFileName in one of their slots, in the order of the map's keys.
// Folders are ignored on both sides and so is case, so "ROM/A.bin" matches "a.BIN".
template <class TModel, class TMap>
std::vector<TModel> FwFileModels(const std::vector<TMap>& AList, const std::map<TModel, int>& AIndex,
                                 const QString& AFileName)
{
    const QString sName = QFileInfo(AFileName).fileName();
    std::vector<TModel> aModels;
    for (const auto& [nModel, nIdx] : AIndex) {
        for (const auto& rInfo : AList[static_cast<std::size_t>(nIdx)]) {
            if (static_cast<int>(rInfo.m_nType) != 0 &&
                QFileInfo(rInfo.m_sFilename).fileName().compare(sName, Qt::CaseInsensitive) == 0) {
                aModels.push_back(nModel);
                // One match is enough; going on could list the model twice when the same file
                // serves several types.
                break;
            }
        }
    }
    return aModels;
}

} // namespace

void TApp::LoadCvtFwInfoMap()
{
    // Models are numbered 1 to 14. The only type number accepted is 1; type 2 is reached by the
    // name "fire".
    LoadCatalog<TCvtModel, TCvtFwInfo>(CatalogPath(QStringLiteral("ConverterFW.ini")), 14, &TryStrToCvtModel, 1,
                                       {"", "fire"}, m_oCvtFws, m_oCvtFwMap);
}

void TApp::LoadCtrFwInfoMap()
{
    // Models are numbered 1 to 22 and types by number 1 to 4. The names "blk", "fire", "exp" and
    // "ext" stand for 2 to 5, so type 5 is reached by name only.
    LoadCatalog<TCtrModel, TCtrFwInfo>(CatalogPath(QStringLiteral("ControllerFW.ini")), 22, &TryStrToCtrModel, 4,
                                       {"", "blk", "fire", "exp", "ext"}, m_oCtrFws, m_oCtrFwMap);
}

bool TApp::GetAutoCvtFwInfo(TCvtModel AModel, TCvtFwType AType, TCvtFwInfo& VInfo) const
{
    return GetAutoFwInfo(m_oCvtFws, m_oCvtFwMap, AModel, AType, VInfo);
}

bool TApp::GetAutoCtrFwInfo(TCtrModel AModel, TCtrFwType AType, TCtrFwInfo& VInfo) const
{
    return GetAutoFwInfo(m_oCtrFws, m_oCtrFwMap, AModel, AType, VInfo);
}

// VType is both input and output: pass 0 to have the type found from AVersion, or a known type to
// get the version supplied for it.
uint32_t TApp::GetNewCtrFwVersion(TCtrModel AModel, uint32_t AVersion, TCtrFwType& VType) const
{
    return GetNewFwVersion(m_oCtrFws, m_oCtrFwMap, AModel, AVersion, VType);
}

uint32_t TApp::GetNewCvtFwVersion(TCvtModel AModel, uint32_t AVersion, TCvtFwType& VType) const
{
    return GetNewFwVersion(m_oCvtFws, m_oCvtFwMap, AModel, AVersion, VType);
}

std::vector<TCvtModel> TApp::GetCvtFwFileModels(const QString& AFileName) const
{
    return FwFileModels(m_oCvtFws, m_oCvtFwMap, AFileName);
}

std::vector<TCtrModel> TApp::GetCtrFwFileModels(const QString& AFileName) const
{
    return FwFileModels(m_oCtrFws, m_oCtrFwMap, AFileName);
}
