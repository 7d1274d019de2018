// The devices document "Brelvapp.Devices": the device tree (converters, their ports, the ports'
// controllers) written as one JSON document and read back in place of the present tree.

#include "storage/uDbDoc.h"

#include "database/uDb.h"
#include "foundation/uAppSettings.h"
#include "foundation/uException.h"
#include "foundation/uFileUtils.h"
#include "foundation/uJson.h"
#include "foundation/uSafeWrite.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "model/uDbTypesPortNames.h"
#include "storage/uDbDocJson.h"
#include "storage/uDbDocTrans.h"
#include "storage/uDevicesJsonCheck.h"

#include <algorithm>

namespace {

constexpr const char* DevicesDocName = "Brelvapp.Devices";
constexpr const char* DevicesDocVersion = "1.4";
// Authorisation keys travel XORed with the converter's serial number and this value, so that a key is
// not readable at a glance in the file. Writer and reader of every installation must share it.
constexpr uint32_t AuthKeyScramble = 0x6B2D9E47;

// XOR undoes itself, so the reader applies the same two values again. Key 3 with serial number 5
// gives 6 before the constant is mixed in; taking out the constant and then 5 gives 3 again. Only
// the low 32 bits of the key are kept, so callers must leave out -1, which stands for no key.
uint32_t ScrambleAuthKey(int64_t AKey, int32_t ASn)
{
    return static_cast<uint32_t>(AKey) ^ static_cast<uint32_t>(ASn) ^ AuthKeyScramble;
}

int64_t UnscrambleAuthKey(uint32_t AValue, int32_t ASn)
{
    // The widening starts from an unsigned value, so the result lies between 0 and 4294967295 and
    // cannot be mistaken for -1, the mark for no key.
    return static_cast<int64_t>(AValue ^ static_cast<uint32_t>(ASn) ^ AuthKeyScramble);
}

// The facility's name, a carriage return and the area's path; empty for no area.
QString AreaText(const TArea* AArea)
{
    // ReadArea takes this text apart again: it cuts at the first carriage return and reads an
    // empty text as "no area".
    if (!AArea || !AArea->m_pFacility)
        return QString();
    return AArea->m_pFacility->m_sName + QLatin1Char('\r') + AArea->GetPath();
}

// ---- writing ----

TJSONObject CtrToJson(const TCtrInfo& ACtr)
{
    TJSONObject o = TJSONObject::object();
    JsonAddUInt(o, "id", ACtr.m_nId);
    JsonAddStr(o, "name", ACtr.m_sName, true);
    JsonAddStr(o, "comment", ACtr.m_sDescription, true);
    JsonAddBool(o, "connect", ACtr.RestoreConnect());
    // Dates go into the document only when the setting asks for them; the import tests the same
    // setting before it applies one.
    if (SaveConnectDates())
        JsonAddDateTime(o, "connectDate", ACtr.m_dtConnectDate);
    JsonAddStr(o, "innerArea", AreaText(ACtr.m_pInArea), true);
    JsonAddStr(o, "outerArea", AreaText(ACtr.m_pOutArea), true);
    TJSONObject oInfo = TJSONObject::object();
    JsonAddInt(oInfo, "sn", ACtr.m_nSn);
    JsonAddInt(oInfo, "address", ACtr.m_nAddress);
    JsonAddUInt(oInfo, "fwVersion", ACtr.m_nFwVersion);
    JsonAddDateTime(oInfo, "fwBuildDate", ACtr.m_dtFwBuild);
    JsonAddUInt(oInfo, "bankSize", ACtr.m_nBankSize);
    // The flag set travels as a plain bit mask, which the import turns back with FromBits.
    JsonAddUInt(oInfo, "ctrFlags", static_cast<uint32_t>(ACtr.m_nCtrFlags.ToBits()));
    JsonAddInt(oInfo, "passPoint", static_cast<int32_t>(ACtr.m_nPassPoint));
    o["info"] = std::move(oInfo);
    return o;
}

TJSONObject PortToJson(const TCvtPortInfo& APort, bool AMarked)
{
    // The port must belong to a converter: the converter's serial number scrambles the port's key
    // and its default port is compared below.
    const TCvtInfo& cvt = *APort.m_pCvtInfo;
    TJSONObject o = TJSONObject::object();
    JsonAddInt(o, "portType", static_cast<int32_t>(APort.m_nPortType));
    JsonAddStr(o, "portName", APort.m_sPortName, true);
    // Names the machine a serial port belongs to, so that the import can pass over the port on a
    // different computer.
    if (APort.m_nPortType == TPortType::ptComPort)
        JsonAddStr(o, "computerName", DocComputerName(), true);
    // Without a key the field is left out, and the reader then stays at its default of -1.
    if (APort.m_nAuthKey != -1)
        JsonAddUInt(o, "authKey", ScrambleAuthKey(APort.m_nAuthKey, cvt.m_nSn));
    JsonAddInt(o, "speed", APort.m_nSpeed);
    JsonAddBool(o, "connect", APort.RestoreConnect());
    JsonAddBool(o, "alwaysPresent", APort.AlwaysPresent());
    // Written for the converter's default port alone; the reader takes a missing field as false.
    if (cvt.m_pDefaultPort == &APort)
        JsonAddBool(o, "default", true);
    JsonAddBool(o, "collapsed", APort.DevCollapsed());
    if (SaveConnectDates())
        JsonAddDateTime(o, "connectDate", APort.m_dtConnectDate);
    // The list is written even when it is empty. With AMarked it holds the marked controllers
    // only.
    TJSONArray a = TJSONArray::array();
    for (const auto& pCtr : APort.m_oCtrs)
        if (!AMarked || pCtr->HasState(TCtrIStateFlag::ctrisMarked))
            a.push_back(CtrToJson(*pCtr));
    o["controllers"] = std::move(a);
    return o;
}

TJSONObject CvtToJson(const TCvtInfo& ACvt, bool AMarked)
{
    TJSONObject o = TJSONObject::object();
    JsonAddInt(o, "model", static_cast<int32_t>(ACvt.m_nModel));
    JsonAddInt(o, "sn", ACvt.m_nSn);
    JsonAddStr(o, "name", ACvt.m_sName, true);
    JsonAddStr(o, "comment", ACvt.m_sDescription, true);
    JsonAddBool(o, "connect", ACvt.RestoreConnect());
    JsonAddBool(o, "collapsed", ACvt.DevCollapsed());
    JsonAddBool(o, "normalMode", ACvt.UseNormalMode());
    JsonAddInt(o, "deviceTypes", static_cast<int32_t>(ACvt.m_nCtrsScanTypes.ToBits()));
    JsonAddInt(o, "scanMethod", static_cast<int32_t>(ACvt.m_nCtrScanMethod));
    if (ACvt.m_nAuthKey != -1)
        JsonAddUInt(o, "authKey", ScrambleAuthKey(ACvt.m_nAuthKey, ACvt.m_nSn));
    if (SaveConnectDates())
        JsonAddDateTime(o, "connectDate", ACvt.m_dtConnectDate);
    TJSONObject oInfo = TJSONObject::object();
    JsonAddUInt(oInfo, "fwVersion", ACvt.m_nFwVersion);
    JsonAddDateTime(oInfo, "fwBuildDate", ACvt.m_dtFwBuild);
    // The mode is stored one lower than its enum value and the import adds the one back: 2 is
    // written as 1 and read as 2. An enum value of 0 becomes -1, which falls outside the 0 to 3
    // the reader accepts, so the mode stays CvtModeUndef there.
    JsonAddInt(oInfo, "mode", static_cast<int32_t>(ACvt.m_nCvtMode) - 1);
    JsonAddInt(oInfo, "lock", ACvt.m_nLock);
    o["info"] = std::move(oInfo);
    TJSONArray a = TJSONArray::array();
    for (const auto& pPort : ACvt.m_oPorts)
        if (!AMarked || pPort->HasState(TPortInfoState::pisMarked))
            a.push_back(PortToJson(*pPort, AMarked));
    o["ports"] = std::move(a);
    return o;
}

// ---- reading ----

// Why the controllers of the converter list cannot be imported: an id that the database would not give
// back as it is (the record would be lost or change its id on the next load); empty when they can.
QString CheckCtrIds(const TJSONValue& ACvts)
{
    // Collects the object entries of a named list. A missing list, or a parent that is no object,
    // gives an empty result, so the loops below need no tests of their own. The pointers lead into
    // the parsed document and hold no copies.
    const auto objects = [](const TJSONValue& AObj, std::string_view AList) {
        std::vector<const TJSONValue*> a;
        const TJSONValue* pArr = nullptr;
        if (AObj.is_object() && JsonTryGetArray(AObj, AList, pArr))
            for (const TJSONValue& e : *pArr)
                if (e.is_object())
                    a.push_back(&e);
        return a;
    };
    for (const TJSONValue& rCvt : ACvts)
        for (const TJSONValue* pPort : objects(rCvt, "ports"))
            for (const TJSONValue* pCtr : objects(*pPort, "controllers")) {
                const TJSONValue* pId = JsonGetValue(*pCtr, "id");
                int64_t nId = 0;
                // A missing id and an id of 0 are let through because _ImportCtrFromJson skips
                // such entries. An id that is not an integer fails this test and is refused just
                // below.
                if (pId == nullptr || (JsonTryGetInt64(pId, nId) && nId == 0))
                    continue; // no id: the entry is passed over
                // The range tests stand before the cast: without them 4294967297 would shrink to 1
                // and be checked as a different controller.
                if (!JsonTryGetInt64(pId, nId) || nId < 0 || nId > int64_t(UINT32_MAX) ||
                    !IsCtrIdStorable(uint32_t(nId)))
                    return QStringLiteral("the controller id %1 is not valid").arg(QString::fromStdString(pId->dump()));
            }
    return QString();
}

// The reason the root is not a devices document this program reads; empty when it is one.
QString CheckDevicesDoc(const TJSONValue& ARoot, const TJSONValue*& VCvts)
{
    // The tests run from the outside in, and the first one that fails supplies the reason. On
    // success VCvts points into ARoot, so the root has to outlive its use.
    const TJSONValue* pInfo = nullptr;
    QString sName;
    QString sVersion;
    if (!ARoot.is_object() || !JsonTryGetObject(ARoot, "info", pInfo) || !JsonTryGetStr(*pInfo, "name", sName) ||
        sName != QLatin1String(DevicesDocName))
        return QStringLiteral("it is no devices document");
    uint32_t nVersion = 0;
    uint32_t nOurs = 0;
    // Only a greater version is refused, so documents of older versions are read as well.
    TryStrToVersion(QLatin1String(DevicesDocVersion), nOurs);
    // Release and build do not count: a 1.4.x document is one of ours.
    if (!JsonTryGetStr(*pInfo, "version", sVersion) || sVersion.isEmpty() || !TryStrToVersion(sVersion, nVersion) ||
        CompareVersions(nVersion & 0xFFFF, nOurs) > 0)
        return QStringLiteral("its version %1 is not one this program reads").arg(sVersion);
    // The list lies two levels deep, an object "converters" holding an array "converters", just as
    // ExportDevicesToJson nests it.
    const TJSONValue* pCvts = nullptr;
    // A document without its converter list would otherwise delete every device.
    if (!JsonTryGetObject(ARoot, "converters", pCvts) || !JsonTryGetArray(*pCvts, "converters", VCvts))
        return QStringLiteral("it holds no converter list");
    if (QString sIds = CheckCtrIds(*VCvts); !sIds.isEmpty())
        return sIds;
    // An entry that does not read would be passed over, and the devices it names deleted.
    return DevicesJsonFault(*VCvts);
}

// The area a controller's "innerArea" or "outerArea" names; AKeep when the text names none that exists.
TArea* ReadArea(const TJSONValue& AObj, std::string_view AName, TArea* AKeep, const TDbDoc& ADoc)
{
    // A missing field and an empty one differ: the first keeps the present area, the second means
    // the controller has none and returns null.
    QString sText;
    if (!JsonTryGetStr(AObj, AName, sText))
        return AKeep;
    if (sText.isEmpty())
        return nullptr;
    // For "Office", a carriage return and "Hall", nCR is 6: the first 6 characters name the
    // facility, and the path starts at position 7.
    const qsizetype nCR = sText.indexOf(QLatin1Char('\r'));
    if (nCR < 0)
        return AKeep;
    // The area is sought inside the first facility of that name. An unknown facility or path keeps
    // the present area, so an import into a database with other facilities does not clear it.
    const int nFac = ADoc.FindFacilityByName(sText.left(nCR));
    TArea* pArea = nullptr;
    if (nFac < 0 || !ADoc.m_oFacs[static_cast<std::size_t>(nFac)]->FindAreaByPath(sText.mid(nCR + 1), pArea))
        return AKeep;
    return pArea;
}

} // namespace

// Builds the document from the top down. With AMarked the mark is tested at converter, port and
// controller level, so a marked controller is left out if its port or converter is not marked.
TJSONObject TDbDoc::ExportDevicesToJson(bool AMarked) const
{
    TJSONObject oRoot = TJSONObject::object();
    TJSONObject oInfo = TJSONObject::object();
    JsonAddStr(oInfo, "name", QString::fromLatin1(DevicesDocName));
    JsonAddStr(oInfo, "version", QString::fromLatin1(DevicesDocVersion));
    oRoot["info"] = std::move(oInfo);
    TJSONArray aCvts = TJSONArray::array();
    for (const auto& pCvt : m_oDevs->m_oCvts)
        if (!AMarked || pCvt->HasState(TCvtInfoState::cvisMarked))
            aCvts.push_back(CvtToJson(*pCvt, AMarked));
    TJSONObject oCvts = TJSONObject::object();
    oCvts["converters"] = std::move(aCvts);
    oRoot["converters"] = std::move(oCvts);
    return oRoot;
}

void TDbDoc::ExportDevicesToJsonFile(const QString& AFilename) const
{
    // A file that carries an auth key is the owner's alone.
    const bool fAuthKey = std::any_of(m_oDevs->m_oCvts.begin(), m_oDevs->m_oCvts.end(), [](const auto& pCvt) {
        // The ports are searched only when the converter itself has no key; one key anywhere is
        // enough.
        return pCvt->m_nAuthKey != -1 || std::any_of(pCvt->m_oPorts.begin(), pCvt->m_oPorts.end(),
                                                     [](const auto& pPort) { return pPort->m_nAuthKey != -1; });
    });
    // The compact form is used when there are no application settings.
    const bool fPretty = g_pAppSettings && g_pAppSettings->m_fPrettyJson;
    const TJSONObject oDoc = ExportDevicesToJson(false);
    if (fAuthKey)
        WriteFileSafely(AFilename, fPretty ? JsonPrettyPrint(oDoc, 2) : JsonToText(oDoc), true);
    else
        JsonSaveToFile(oDoc, AFilename, fPretty);
}

// Replaces the device tree in stages: check the whole file, mark all present devices, let the
// _Import methods unmark or create what the document names, then delete what is still marked. A
// file that fails the checks throws before anything in the document has changed.
void TDbDoc::ImportDevicesFromJson(const QString& AFilename)
{
    QString sWhy;
    const std::optional<TJSONValue> oRoot = JsonLoadFromFile(AFilename, &sWhy);
    // Points into oRoot once CheckDevicesDoc has found the list, so oRoot must live until the
    // import loop is done.
    const TJSONValue* pCvts = nullptr;
    if (oRoot)
        sWhy = CheckDevicesDoc(*oRoot, pCvts);
    if (!sWhy.isEmpty())
        throw Exception(QStringLiteral("The file \"%1\" is not read: %2.").arg(AFilename, sWhy));

    TUpdateGuard<TDbDoc> upd(*this);
    // Whatever the document does not name is deleted at the end.
    ModifyCvtListStates(m_oDevs->m_oCvts, {TCvtInfoState::cvisMarked}, {}, {TPortInfoState::pisMarked}, {},
                        {TCtrIStateFlag::ctrisMarked}, {});
    try {
        {
            // All imported entries share one transaction; an exception from any of them leaves
            // this block before Commit.
            TDocTrans trans(Db());
            for (const TJSONValue& e : *pCvts)
                if (e.is_object())
                    _ImportCvtFromJson(e);
            trans.Commit();
        }
        // Comes after the loop because a device may be named anywhere in the document, and until
        // then its mark does not show whether it is superfluous. The import has been committed by
        // now, so an error here leads to a reload that reads the state of the database after that
        // commit.
        DeleteMarkedDevices();
    } catch (...) {
        // The rows are rolled back; memory is brought back to what the database holds.
        ModifyCvtListStates(m_oDevs->m_oCvts, {}, {TCvtInfoState::cvisMarked}, {}, {TPortInfoState::pisMarked}, {},
                            {TCtrIStateFlag::ctrisMarked});
        // The marks are taken off first, since without an open database there is no reload to
        // replace the marked devices.
        if (Db().GetOpened()) {
            try {
                Reset();
                Load(false);
            } catch (...) {
                // The import's own error is the one the user has to see.
            }
        }
        // Passes on the exception of the import; one thrown by the reload has already been
        // swallowed by the inner handler.
        throw;
    }
    UpdateCvtsAutoParams();
}

void TDbDoc::_ImportCvtFromJson(const TJSONValue& AObj)
{
    int32_t nModel = 0;
    // Without a model from 0 to 15 the entry is passed over, together with its ports and
    // controllers.
    if (!JsonTryGetIntInRange(AObj, "model", 0, 15, nModel))
        return;
    const auto nCvtModel = static_cast<TCvtModel>(nModel);
    QString sName;
    bool fConnect = false;
    int64_t nAuthKey = -1;
    uint32_t nFwVersion = 0;
    TDateTime dtFwBuild = 0;
    TCvtMode nMode = TCvtMode::CvtModeUndef;
    int8_t nLock = -1;
    int32_t nSn = -1;
    // The unknown converter has no identity of its own, so serial number, name, key and device
    // information are read only for a defined model.
    if (nCvtModel != TCvtModel::CvtModelUndef) {
        // Has to be read before the key, which is unscrambled with this serial number.
        JsonTryGetInt(AObj, "sn", nSn);
        JsonTryGetStr(AObj, "name", sName);
        JsonTryGetBool(AObj, "connect", fConnect);
        uint32_t nKey = 0;
        if (JsonTryGetUInt(AObj, "authKey", nKey))
            nAuthKey = UnscrambleAuthKey(nKey, nSn);
        const TJSONValue* pInfo = nullptr;
        if (JsonTryGetObject(AObj, "info", pInfo)) {
            JsonTryGetUInt(*pInfo, "fwVersion", nFwVersion);
            JsonTryGetDateTime(*pInfo, "fwBuildDate", dtFwBuild);
            int32_t n = 0;
            if (JsonTryGetIntInRange(*pInfo, "mode", 0, 3, n))
                nMode = static_cast<TCvtMode>(n + 1);
            if (JsonTryGetInt(*pInfo, "lock", n))
                nLock = static_cast<int8_t>(n);
        }
    }
    // These defaults also reach a converter that already exists: a document without "comment", for
    // example, empties the present comment.
    QString sComment;
    bool fCollapsed = false;
    bool fNormalMode = false;
    JsonTryGetStr(AObj, "comment", sComment);
    JsonTryGetBool(AObj, "collapsed", fCollapsed);
    JsonTryGetBool(AObj, "normalMode", fNormalMode);
    // A converter record's own defaults.
    TCvtScanDevices nDevs{TCvtScanDevice::csdNetController};
    TCtrScanMethod nMethod = TCtrScanMethod::ctrsmAuto;
    int32_t n = 0;
    // Only the two lowest bits are taken over, so 6 is read as 2.
    if (JsonTryGetInt(AObj, "deviceTypes", n))
        nDevs = TCvtScanDevices::FromBits(static_cast<uint64_t>(n) & 3);
    if (JsonTryGetIntInRange(AObj, "scanMethod", 0, 2, n))
        nMethod = static_cast<TCtrScanMethod>(n);

    // A present converter is found by model and serial number. One with a defined model but serial
    // number -1 cannot be matched and is created as new.
    TCvtInfo* pCvt = nullptr;
    if (nCvtModel == TCvtModel::CvtModelUndef)
        pCvt = m_oDevs->GetUnknownCvtInfo(false);
    else if (nSn != -1)
        pCvt = m_oDevs->GetCvtInfo(nCvtModel, nSn);
    if (pCvt) {
        // Taking the mark off is what keeps the converter from DeleteMarkedDevices.
        pCvt->SetState(TCvtInfoState::cvisMarked, false);
        // The hidden flag and the firmware type are not part of the document, so the present
        // values are handed back unchanged.
        pCvt->SetProperties(sName, sComment, pCvt->Hidden(), fNormalMode, pCvt->m_nFwType, nAuthKey, nMethod, nDevs);
        pCvt->SetRestoreConnectFlag(fConnect);
    } else if (nCvtModel != TCvtModel::CvtModelUndef) {
        // The fixed mode, scan types and scan method are only starting values; the setters below
        // replace them with those of the document, for new and present converters alike.
        pCvt = m_oDevs->NewCvtInfo(nCvtModel, nSn, sName, sComment, fNormalMode, fCollapsed, fConnect,
                                   TCvtFwType::cvtfwUnknown, nAuthKey, nLock, 0, 0, TCvtMode::CvtModeUndef,
                                   TCvtScanDevices{TCvtScanDevice::csdNetController, TCvtScanDevice::csdELock},
                                   TCtrScanMethod::ctrsmFast);
    } else {
        pCvt = m_oDevs->GetUnknownCvtInfo(true);
    }
    pCvt->SetFwVersionAndLockState(nFwVersion, nLock);
    pCvt->SetDeviceInfo(nFwVersion, dtFwBuild, nAuthKey, nMode, pCvt->m_sInfoLines);
    pCvt->SetScanParams(nDevs, nMethod);

    // The ports come last: they need the converter as their owner and its serial number for their
    // keys.
    const TJSONValue* pPorts = nullptr;
    if (JsonTryGetArray(AObj, "ports", pPorts))
        for (const TJSONValue& e : *pPorts)
            if (e.is_object())
                _ImportPortFromJson(e, *pCvt);
}

void TDbDoc::_ImportPortFromJson(const TJSONValue& AObj, TCvtInfo& ACvt)
{
    int32_t nType = 0;
    // An unreadable port type drops the port with all its controllers.
    if (!JsonTryGetIntInRange(AObj, "portType", 0, 5, nType))
        return;
    const auto nPortType = static_cast<TPortType>(nType);
    // A serial port entry that names no computer is accepted as local; one that names another
    // machine is passed over with its controllers.
    QString sComputer;
    // A serial port of another computer is not a port of this one.
    if (nPortType == TPortType::ptComPort && JsonTryGetStr(AObj, "computerName", sComputer) &&
        sComputer != DocComputerName())
        return;
    QString sPortName;
    JsonTryGetStr(AObj, "portName", sPortName);
    int64_t nAuthKey = -1;
    uint32_t nKey = 0;
    // Uses the converter's serial number, as PortToJson did when it wrote the key.
    if (JsonTryGetUInt(AObj, "authKey", nKey))
        nAuthKey = UnscrambleAuthKey(nKey, ACvt.m_nSn);
    int32_t nSpeed = 0;
    // A missing, zero or negative speed becomes 57600.
    if (!JsonTryGetInt(AObj, "speed", nSpeed) || nSpeed < 1)
        nSpeed = 57600;
    bool fConnect = false;
    bool fDefault = false;
    bool fAlwaysPresent = false;
    bool fCollapsed = false;
    TDateTime dtConnect = 0;
    JsonTryGetBool(AObj, "connect", fConnect);
    JsonTryGetBool(AObj, "default", fDefault);
    // The writer names the flag "alwaysPresent"; older documents name it "dontLook".
    if (!JsonTryGetBool(AObj, "alwaysPresent", fAlwaysPresent))
        JsonTryGetBool(AObj, "dontLook", fAlwaysPresent);
    JsonTryGetBool(AObj, "collapsed", fCollapsed);
    JsonTryGetDateTime(AObj, "connectDate", dtConnect);

    // The search goes by type and name, not by converter. A port found under a different converter
    // is therefore kept and attached to ACvt by SetCvt.
    TCvtPortInfo* pPort = GetPortInfo(nPortType, sPortName);
    if (pPort) {
        pPort->SetState(TPortInfoState::pisMarked, false);
        pPort->SetSpeedAndAlwaysPresentFlag(nSpeed, fAlwaysPresent);
        pPort->SetSpeedAndAuthKey(nSpeed, nAuthKey);
        pPort->SetRestoreConnectFlag(fConnect);
        pPort->SetCvt(&ACvt);
    } else if (nPortType != TPortType::ptPortUndef) {
        pPort =
            m_oDevs->NewPortInfo(nPortType, sPortName, nSpeed, fAlwaysPresent, fCollapsed, fConnect, nAuthKey, &ACvt);
    } else {
        pPort = m_oDevs->GetUnknownPortInfo(true);
    }
    if (SaveConnectDates())
        pPort->SetConnectDate(dtConnect);
    // The flag only sets a default port; an entry without it does not take the role from a port
    // that has it.
    if (fDefault)
        ACvt.SetDefaultPort(pPort, true);

    // Controllers follow once the port exists and belongs to its converter, as they are attached
    // to it.
    const TJSONValue* pCtrs = nullptr;
    if (JsonTryGetArray(AObj, "controllers", pCtrs))
        for (const TJSONValue& e : *pCtrs)
            if (e.is_object())
                _ImportCtrFromJson(e, *pPort);
}

void TDbDoc::_ImportCtrFromJson(const TJSONValue& AObj, TCvtPortInfo& APort)
{
    uint32_t nId = 0;
    // Such entries have no key to be found by; CheckCtrIds lets them pass for the same reason.
    if (!JsonTryGetUInt(AObj, "id", nId) || nId == 0)
        return;
    QString sName;
    QString sComment;
    bool fConnect = false;
    TDateTime dtConnect = 0;
    JsonTryGetStr(AObj, "name", sName);
    JsonTryGetStr(AObj, "comment", sComment);
    JsonTryGetBool(AObj, "connect", fConnect);
    JsonTryGetDateTime(AObj, "connectDate", dtConnect);
    // Device data missing from "info" falls back to these values and replaces what a present
    // controller had.
    int32_t nAddress = -1;
    uint32_t nFwVersion = 0;
    TDateTime dtFwBuild = 0;
    uint32_t nBankSize = 0;
    TCtrFlags nFlags;
    TPassPointType nPassPoint = TPassPointType::pptUndef;
    const TJSONValue* pInfo = nullptr;
    if (JsonTryGetObject(AObj, "info", pInfo)) {
        JsonTryGetInt(*pInfo, "address", nAddress);
        JsonTryGetUInt(*pInfo, "fwVersion", nFwVersion);
        JsonTryGetDateTime(*pInfo, "fwBuildDate", dtFwBuild);
        JsonTryGetUInt(*pInfo, "bankSize", nBankSize);
        uint32_t nBits = 0;
        if (JsonTryGetUInt(*pInfo, "ctrFlags", nBits))
            nFlags = TCtrFlags::FromBits(nBits);
        int32_t n = 0;
        if (JsonTryGetIntInRange(*pInfo, "passPoint", 0, 11, n))
            nPassPoint = static_cast<TPassPointType>(n);
    }

    // The id alone decides whether the controller exists, so one that has moved to another port
    // keeps its record and is reattached by SetPort.
    TCtrInfo* pCtr = GetCtrInfo(nId);
    if (pCtr) {
        pCtr->SetState(TCtrIStateFlag::ctrisMarked, false);
        // The areas are passed through unchanged here and dealt with at the end. The hidden,
        // presence and event settings are not in the document and stay as they are.
        pCtr->SetProperties(sName, sComment, pCtr->m_pInArea, pCtr->m_pOutArea, pCtr->Hidden(), pCtr->AlwaysPresent(),
                            pCtr->EventLog(), pCtr->QuickEvent(), pCtr->m_nFwType);
        pCtr->SetDeviceInfo(nAddress, nFlags, nFwVersion, dtFwBuild, nBankSize, nPassPoint, pCtr->m_nCtrMode, nullptr);
        pCtr->SetPort(&APort);
    } else {
        pCtr = NewCtrInfo(nId, nAddress, nBankSize, nFlags, nFwVersion, dtFwBuild, nPassPoint, false, &APort, sName,
                          sComment);
    }
    if (SaveConnectDates())
        pCtr->SetConnectDate(dtConnect);
    pCtr->SetRestoreConnectFlag(fConnect);
    // Done last for new and present controllers alike, because ReadArea needs the controller's
    // current areas to fall back on.
    pCtr->SetAreas(ReadArea(AObj, "innerArea", pCtr->m_pInArea, *this),
                   ReadArea(AObj, "outerArea", pCtr->m_pOutArea, *this), true);
}
