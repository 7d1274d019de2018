// The devices document on a real database file: a round trip keeps the device tree, the reading rules
// of the document, and documents or failures that must change nothing.

#include "storage/DocTestUtil.h"

#include "foundation/uJson.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"

#include <sys/stat.h>

namespace {

// Exports the device tree of a document to JSON, imports JSON back and checks the result in
// memory, after a reopen and by queries of the database file. The helpers build network converters
// and controllers with known names, so a test can tell a kept record from a replaced one. An
// import works as a replacement: records found in the JSON are updated or created, and those it
// lacks disappear. The tests therefore start from an existing tree and look at what remains of it.
// Imports that are refused or fail halfway must leave that tree as it was.
constexpr TCvtModel Net = TCvtModel::CvtModelQ814Vosk;

class DocDevicesJsonTest : public DocFileTest
{
protected:
    // Opening the document comes after the setting is changed, so the document works with
    // m_fSaveConnectDate switched on from the start.
    void SetUp() override
    {
        DocFileTest::SetUp();
        m_oSettings.m_fSaveConnectDate = true;
        m_pDoc->Open(true);
        m_sJson = Path(QStringLiteral("devices.json"));
    }
    // Scan method, scan devices and mode get plain starting values here. The round trip test
    // changes them first, so values that were not carried over would show as these defaults.
    TCvtInfo* NetCvt(int32_t nSn, const QString& sName)
    {
        return m_pDoc->Devs().NewCvtInfo(Net, nSn, sName, QStringLiteral("about ") + sName, false, false, false,
                                         TCvtFwType::cvtfwUnknown, -1, -1, 0, 0, TCvtMode::CvtModeUndef,
                                         TCvtScanDevices{TCvtScanDevice::csdNetController}, TCtrScanMethod::ctrsmAuto);
    }
    // Name and description follow from the serial number: 1 gives "c1" and "d1". Tests recognise
    // an untouched controller by these texts.
    TCtrInfo* Ctr(TCvtPortInfo* pPort, int32_t nSn)
    {
        return m_pDoc->NewCtrInfo(MakeCtrId(0x25, nSn, 0), nSn, 1024, {TCtrFlag::ctrfTwoBanks}, 0x0301, 0,
                                  TPassPointType::pptTurnstile, false, pPort, QStringLiteral("c%1").arg(nSn),
                                  QStringLiteral("d%1").arg(nSn));
    }
    void WriteJson(const QString& sText) { WriteFile(m_sJson, sText.toUtf8()); }
    QString Count(const QString& sTable) { return Sqlite(m_sFile, QStringLiteral("SELECT count(*) FROM ") + sTable); }
    // Joins the titles straight from the table, so a single unchanged controller gives exactly
    // "c1" and an additional or renamed one changes the text.
    QString CtrNames() { return Sqlite(m_sFile, QStringLiteral("SELECT group_concat(title, ',') FROM ctr")); }

    QString m_sJson;
};

TEST_F(DocDevicesJsonTest, ARoundTripKeepsTheDeviceTree)
{
    TFacility* pFac = m_pDoc->GetDefFacility(true);
    TArea* pHall = pFac->NewArea(QStringLiteral("Hall"), {}, false, nullptr, -1);
    TArea* pRoom = pFac->NewArea(QStringLiteral("Room"), {}, false, pHall, -1);
    // The tab in the name has to be escaped in JSON; the comparison after the import shows that it
    // comes back unchanged.
    TCvtInfo* pNet = NetCvt(500, QStringLiteral("net\tone"));
    // The key is wider than 32 bits on purpose. Of 0x1234567890 the part 0x12 is cut off and
    // 0x34567890 arrives.
    pNet->SetProperties(pNet->m_sName, pNet->m_sDescription, false, true, TCvtFwType::cvtfwUnknown, 0x1234567890LL,
                        TCtrScanMethod::ctrsmPollAddrs, TCvtScanDevices{TCvtScanDevice::csdELock});
    // The present auth key is passed along again, so this call sets the version, date and mode
    // without dropping the key set just before.
    pNet->SetDeviceInfo(0x0205, EncodeDateTime(2023, 4, 5, 0, 0, 0, 0), pNet->m_nAuthKey, TCvtMode::CvtModeAdvanced,
                        QString());
    TCvtPortInfo* pServer = m_pDoc->Devs().NewPortInfo(TPortType::ptServer, QStringLiteral("10.0.0.5:1000"), 115200,
                                                       true, false, true, 0xABCD, pNet);
    // The default port is a link from the converter to one of its ports, so the import has to
    // restore it after the port itself exists.
    pNet->SetDefaultPort(pServer, true);
    TCtrInfo* pC1 = Ctr(pServer, 1);
    // Room lies under Hall. The areas are checked by path after the import, so the inner one must
    // come back as Hall\Room and not merely as Room.
    pC1->SetAreas(pRoom, pHall, true);
    Ctr(pServer, 2);
    // A serial converter has no serial number: the import makes a new record of it.
    TCvtPortInfo* pCom = m_pDoc->AddOrUpdateCvt(TPortType::ptComPort, QStringLiteral("COM3"), TCvtModel::CvtModelQ814,
                                                19200, false, TCvtFwType::cvtfwUnknown, -1, false);
    Ctr(pCom, 3);
    // The record id of the serial converter is noted before the import in order to show later that
    // a different record has taken its place.
    const int64_t nComCvtRec = pCom->m_pCvtInfo->m_nDbRecId;
    // The number of converters must be the same afterwards: the new serial record replaces the old
    // one and does not stand beside it.
    const std::size_t nCvts = m_pDoc->Devs().m_oCvts.size();

    m_pDoc->ExportDevicesToJsonFile(m_sJson);
    // The file is parsed on its own first, so that its version and layout are checked apart from
    // the importer. The converter array sits one level down, inside an object that is also named
    // "converters".
    const std::optional<TJSONValue> oDoc = JsonLoadFromFile(m_sJson);
    ASSERT_TRUE(oDoc);
    EXPECT_EQ((*oDoc)["info"]["version"], "1.4");
    EXPECT_TRUE((*oDoc)["converters"]["converters"].is_array());

    m_pDoc->ImportDevicesFromJson(m_sJson);
    // After the reopen the values come from the database, so the checks cover what the import
    // stored and not just what it left in memory. Objects are looked up anew for the same reason.
    Reopen();
    EXPECT_EQ(m_pDoc->Devs().m_oCvts.size(), nCvts);
    TCvtInfo* pNet2 = m_pDoc->GetCvtInfo(Net, 500);
    ASSERT_NE(pNet2, nullptr);
    EXPECT_EQ(pNet2->m_sName, QStringLiteral("net\tone"));
    EXPECT_EQ(pNet2->m_sDescription, QStringLiteral("about net\tone"));
    EXPECT_TRUE(pNet2->UseNormalMode());
    EXPECT_EQ(pNet2->m_nAuthKey, 0x34567890LL); // only the low 32 bits travel
    EXPECT_EQ(pNet2->m_nCtrScanMethod, TCtrScanMethod::ctrsmPollAddrs);
    EXPECT_EQ(pNet2->m_nCtrsScanTypes, TCvtScanDevices{TCvtScanDevice::csdELock});
    EXPECT_EQ(pNet2->m_nFwVersion, 0x0205u);
    EXPECT_EQ(pNet2->m_nCvtMode, TCvtMode::CvtModeAdvanced);
    TCvtPortInfo* pServer2 = m_pDoc->GetPortInfo(TPortType::ptServer, QStringLiteral("10.0.0.5:1000"));
    ASSERT_NE(pServer2, nullptr);
    // Both directions of the link are compared: the port knows its converter, and the converter
    // has this port as its default.
    EXPECT_EQ(pServer2->m_pCvtInfo, pNet2);
    EXPECT_EQ(pNet2->DefaultPort(), pServer2);
    EXPECT_EQ(pServer2->m_nSpeed, 115200);
    EXPECT_EQ(pServer2->m_nAuthKey, 0xABCD);
    EXPECT_TRUE(pServer2->AlwaysPresent()); // written as "alwaysPresent" and read back under that name
    EXPECT_TRUE(pServer2->RestoreConnect());
    TCtrInfo* pC1b = m_pDoc->GetCtrInfo(MakeCtrId(0x25, 1, 0));
    ASSERT_NE(pC1b, nullptr);
    EXPECT_EQ(pC1b->m_pPort, pServer2);
    EXPECT_EQ(pC1b->m_sDescription, QStringLiteral("d1"));
    ASSERT_NE(pC1b->m_pInArea, nullptr);
    EXPECT_EQ(pC1b->m_pInArea->GetPath(), QStringLiteral("Hall\\Room"));
    EXPECT_EQ(pC1b->m_pOutArea->GetPath(), QStringLiteral("Hall"));
    EXPECT_EQ(pC1b->m_nPassPoint, TPassPointType::pptTurnstile);
    EXPECT_TRUE(pC1b->HasFlag(TCtrFlag::ctrfTwoBanks));
    TCvtPortInfo* pCom2 = m_pDoc->GetPortInfo(TPortType::ptComPort, QStringLiteral("COM3"));
    ASSERT_NE(pCom2, nullptr);
    // A converter without a serial number cannot be matched with the existing one, so the record
    // id differs, although model, speed and the attached controller are the same.
    EXPECT_NE(pCom2->m_pCvtInfo->m_nDbRecId, nComCvtRec);
    EXPECT_EQ(pCom2->m_pCvtInfo->m_nModel, TCvtModel::CvtModelQ814);
    EXPECT_EQ(pCom2->m_nSpeed, 19200);
    EXPECT_EQ(m_pDoc->GetCtrInfo(MakeCtrId(0x25, 3, 0))->m_pPort, pCom2);
    EXPECT_EQ(Count(QStringLiteral("ctr")), QStringLiteral("3"));
}

// A document that carries an auth key is the owner's only, also when it replaces a file others could
// read; one without a key is written as any document.
TEST_F(DocDevicesJsonTest, ADocumentCarryingAnAuthKeyIsTheOwnersOnly)
{
    // Returns the nine permission bits, or -1 if the file cannot be examined, a value that matches
    // neither expected mode.
    const auto mode = [](const QString& AFile) {
        struct stat st = {};
        return ::stat(QFile::encodeName(AFile).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    // With the mask 022 a file created as 0666 becomes 0644, whatever mask the test was started
    // with. The mask belongs to the whole process, so the old one is kept and put back at the end.
    const mode_t nOldMask = ::umask(022);
    TCvtInfo* pNet = NetCvt(500, QStringLiteral("net"));
    TCvtPortInfo* pPort = m_pDoc->Devs().NewPortInfo(TPortType::ptServer, QStringLiteral("10.0.0.5:1000"), 115200,
                                                     false, false, false, -1, pNet);
    // Neither the converter nor the port has a key yet, so this export gives the ordinary mode to
    // compare with.
    m_pDoc->ExportDevicesToJsonFile(m_sJson);
    EXPECT_EQ(mode(m_sJson), 0644);
    // The key is placed on the port in the first round and on the converter in the second, because
    // either one alone must make the file private.
    for (const bool fOnPort : {true, false}) {
        SCOPED_TRACE(fOnPort);
        if (fOnPort)
            pPort->SetSpeedAndAuthKey(pPort->m_nSpeed, 0xABCD);
        else
            pNet->SetProperties(pNet->m_sName, pNet->m_sDescription, false, false, TCvtFwType::cvtfwUnknown, 0x1234,
                                pNet->m_nCtrScanMethod, pNet->m_nCtrsScanTypes);
        // The file is made readable for others again before each export. Without this the second
        // round would start from the 0600 of the first and prove nothing about replacing an open
        // file.
        ASSERT_EQ(::chmod(QFile::encodeName(m_sJson).constData(), 0644), 0);
        m_pDoc->ExportDevicesToJsonFile(m_sJson);
        EXPECT_EQ(mode(m_sJson), 0600);
        EXPECT_TRUE(ReadFile(m_sJson).contains("\"authKey\""));
        // Takes the key off the port, so that in the second round the converter is the sole holder
        // of one.
        pPort->SetSpeedAndAuthKey(pPort->m_nSpeed, -1);
    }
    ::umask(nOldMask);
}

TEST_F(DocDevicesJsonTest, DocumentsThatMustNotReplaceTheTreeChangeNothing)
{
    TCvtInfo* pNet = NetCvt(1, QStringLiteral("one"));
    TCvtPortInfo* pPort =
        m_pDoc->Devs().NewPortInfo(TPortType::ptServer, QStringLiteral("h:1"), -1, false, false, false, -1, pNet);
    Ctr(pPort, 1);
    // In order: no converter part, an array where an object is expected, a newer minor version, a
    // newer major version, a document of another kind, and JSON that breaks off in the middle.
    const QStringList aBad = {
        QStringLiteral(R"({"info":{"name":"Brelvapp.Devices","version":"1.4"}})"),
        QStringLiteral(R"({"info":{"name":"Brelvapp.Devices","version":"1.4"},"converters":[]})"),
        QStringLiteral(R"({"info":{"name":"Brelvapp.Devices","version":"1.5"},"converters":{"converters":[]}})"),
        QStringLiteral(R"({"info":{"name":"Brelvapp.Devices","version":"2.0"},"converters":{"converters":[]}})"),
        QStringLiteral(R"({"info":{"name":"Brelvapp.Tasks","version":"1.1"},"converters":{"converters":[]}})"),
        QStringLiteral(R"({"info":{"name":"Brelvapp.Devices","version":"1.4"},"converters":{"converters":[)"),
    };
    for (const QString& s : aBad) {
        SCOPED_TRACE(s.toStdString());
        WriteJson(s);
        EXPECT_THROW(m_pDoc->ImportDevicesFromJson(m_sJson), Exception);
        EXPECT_EQ(m_pDoc->m_oCtrs.size(), 1u);
        EXPECT_EQ(m_pDoc->Devs().m_oCvts.size(), 1u);
        // A mark left on the converter would mean that the import had begun to work on the tree
        // before it refused the document.
        EXPECT_FALSE(pNet->HasState(TCvtInfoState::cvisMarked));
    }
    // A file that does not exist must raise the same exception type, and the controller row must
    // survive it too.
    EXPECT_THROW(m_pDoc->ImportDevicesFromJson(Path(QStringLiteral("missing.json"))), Exception);
    EXPECT_EQ(Count(QStringLiteral("ctr")), QStringLiteral("1"));

    // Version 1.3 (and a 1.4 with a release part) is read: an empty list empties the tree.
    WriteJson(QStringLiteral(R"({"info":{"name":"Brelvapp.Devices","version":"1.3"},"converters":{"converters":[]}})"));
    m_pDoc->ImportDevicesFromJson(m_sJson);
    // Removing the converter takes its port and controller along, in memory as well as in the
    // table.
    EXPECT_TRUE(m_pDoc->m_oCtrs.empty());
    EXPECT_EQ(Count(QStringLiteral("ctr")), QStringLiteral("0"));
}

TEST_F(DocDevicesJsonTest, ReadingRulesOfTheDocument)
{
    TFacility* pFac = m_pDoc->GetDefFacility(true);
    TArea* pHall = pFac->NewArea(QStringLiteral("Hall"), {}, false, nullptr, -1);
    TCvtInfo* pNet = NetCvt(9, QStringLiteral("nine"));
    // The converter starts in advanced mode, so a reset by the import can be seen.
    pNet->SetDeviceInfo(0, 0, -1, TCvtMode::CvtModeAdvanced, QString());
    TCvtPortInfo* pPort =
        m_pDoc->Devs().NewPortInfo(TPortType::ptServer, QStringLiteral("h:1"), -1, false, false, false, -1, pNet);
    TCtrInfo* pKeep = Ctr(pPort, 1);
    TCtrInfo* pLose = Ctr(pPort, 2);
    // Both controllers begin with Hall on both sides. A kept area therefore stays Hall, and a
    // cleared one becomes null.
    pKeep->SetAreas(pHall, pHall, true);
    pLose->SetAreas(pHall, pHall, true);
    m_pDoc->AddOrUpdateCvt(TPortType::ptComPort, QStringLiteral("COM7"), TCvtModel::CvtModelQ814, -1, false,
                           TCvtFwType::cvtfwUnknown, -1, false);
    // Each %1 is replaced by the same model number, while %2 and %3 take the ids of the two
    // existing controllers. The entry with id 0 has no counterpart in the tree.
    const QString sDoc =
        QStringLiteral(R"({"info":{"name":"Brelvapp.Devices","version":"1.4"},"converters":{"converters":[
        {"model":%1,"sn":9,"name":"nine","info":{"mode":4},"ports":[
            {"portType":2,"portName":"h:1","dontLook":true,"controllers":[
                {"id":%2,"name":"kept","outerArea":"Elsewhere\rHall"},
                {"id":%3,"name":"lost","innerArea":"","outerArea":"no return"},
                {"id":0,"name":"skipped"}]},
            {"portType":1,"portName":"COM7","computerName":"another computer"}]},
        {"model":%1,"sn":10,"info":{"mode":-1},"ports":[]}]}})")
            .arg(int(Net))
            .arg(MakeCtrId(0x25, 1, 0))
            .arg(MakeCtrId(0x25, 2, 0));
    WriteJson(sDoc);
    m_pDoc->ImportDevicesFromJson(m_sJson);

    // The value 4 in the document ends as CvtModeUndef and does not leave the earlier advanced
    // mode in place. The old pointers can still be used here, because the import updates
    // converters, ports and controllers that it can match.
    EXPECT_EQ(pNet->m_nCvtMode, TCvtMode::CvtModeUndef);
    // The port was created without this property; the import takes it from "dontLook", a second
    // name next to the "alwaysPresent" that the export writes.
    EXPECT_TRUE(pPort->AlwaysPresent());
    EXPECT_EQ(pKeep->m_sName, QStringLiteral("kept"));
    // An area that is absent or not found stays; an empty text clears it.
    EXPECT_EQ(pKeep->m_pInArea, pHall);
    EXPECT_EQ(pKeep->m_pOutArea, pHall);
    EXPECT_EQ(pLose->m_pInArea, nullptr);
    EXPECT_EQ(pLose->m_pOutArea, pHall);
    // The serial port of another computer is not read, so the local one of that name goes.
    EXPECT_EQ(m_pDoc->GetPortInfo(TPortType::ptComPort, QStringLiteral("COM7")), nullptr);
    // The converter without ports has no port left to keep it.
    EXPECT_EQ(m_pDoc->GetCvtInfo(Net, 10), nullptr);
    // The two known controllers are left; the entry with id 0 created none.
    EXPECT_EQ(m_pDoc->m_oCtrs.size(), 2u);
}

TEST_F(DocDevicesJsonTest, AFailedImportLeavesTheDocumentAsTheDatabaseHasIt)
{
    TCvtInfo* pNet = NetCvt(1, QStringLiteral("one"));
    TCvtPortInfo* pPort =
        m_pDoc->Devs().NewPortInfo(TPortType::ptServer, QStringLiteral("h:1"), -1, false, false, false, -1, pNet);
    Ctr(pPort, 1);
    // The SQL trigger refuses the row titled 'new'. In the JSON that controller comes after a
    // renamed converter and a renamed c1, so the failure has changes before it that must be
    // undone.
    TDbPlumbing::Exec(m_pDoc->Db(), QStringLiteral("CREATE TRIGGER refuse_test BEFORE INSERT ON ctr WHEN NEW.title = "
                                                   "'new' BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    WriteJson(QStringLiteral(R"({"info":{"name":"Brelvapp.Devices","version":"1.4"},"converters":{"converters":[
        {"model":%1,"sn":1,"name":"renamed","ports":[{"portType":2,"portName":"h:1","controllers":[
            {"id":%2,"name":"c1 renamed"},{"id":%3,"name":"new"}]}]}]}})")
                  .arg(int(Net))
                  .arg(MakeCtrId(0x25, 1, 0))
                  .arg(MakeCtrId(0x25, 2, 0)));
    // The base class std::exception is expected here, since the error comes from the database and
    // not from the reading of the document.
    EXPECT_THROW(m_pDoc->ImportDevicesFromJson(m_sJson), std::exception);

    // The converter is looked up again by model and serial number, so the check does not depend on
    // the object behind pNet outliving the failed import.
    TCvtInfo* pNow = m_pDoc->GetCvtInfo(Net, 1);
    ASSERT_NE(pNow, nullptr);
    EXPECT_EQ(pNow->m_sName, QStringLiteral("one"));
    EXPECT_EQ(m_pDoc->m_oCtrs.size(), 1u);
    EXPECT_EQ(m_pDoc->GetCtrName(MakeCtrId(0x25, 1, 0)), QStringLiteral("c1"));
    // Memory and table are checked separately: undoing the database changes alone would leave the
    // new names in the objects, and the other way round.
    EXPECT_EQ(CtrNames(), QStringLiteral("c1"));
    EXPECT_EQ(Sqlite(m_sFile, QStringLiteral("SELECT title FROM cvt WHERE sn = 1")), QStringLiteral("one"));
    EXPECT_FALSE(pNow->HasState(TCvtInfoState::cvisMarked));
}

// An id that the database would not give back as it is (negative, beyond 32 bits, a serial number that
// no id holds, no number) is refused before anything changes: the controller it would replace stays.
TEST_F(DocDevicesJsonTest, AControllerIdThatCannotBeStoredIsRefusedBeforeAnythingChanges)
{
    TCvtInfo* pNet = NetCvt(1, QStringLiteral("one"));
    TCvtPortInfo* pPort =
        m_pDoc->Devs().NewPortInfo(TPortType::ptServer, QStringLiteral("h:1"), -1, false, false, false, -1, pNet);
    Ctr(pPort, 1);
    // The values 2147483647 and 0x01FFFF07 fit into 32 bits, so a range check alone would let them
    // pass. 4294967296 is 2 to the power of 32, the first number beyond the range. The quoted "7"
    // is a JSON string and 1.5 a fraction, so neither is an integer.
    for (const QString& sId :
         {QStringLiteral("-1"), QStringLiteral("2147483647"), QStringLiteral("4294967295"),
          QStringLiteral("4294967296"), QString::number(0x01FFFF07), QStringLiteral("\"7\""), QStringLiteral("1.5")}) {
        SCOPED_TRACE(sId.toStdString());
        // The id is inserted as raw text, so each sample keeps its JSON type. The converter is
        // renamed in the same document, which would reveal an import that started before it
        // checked the ids.
        WriteJson(QStringLiteral(R"({"info":{"name":"Brelvapp.Devices","version":"1.4"},"converters":{"converters":[
            {"model":%1,"sn":1,"name":"renamed","ports":[{"portType":2,"portName":"h:1","controllers":[
                {"id":%2,"name":"replacing"}]}]}]}})")
                      .arg(int(Net))
                      .arg(sId));
        try {
            m_pDoc->ImportDevicesFromJson(m_sJson);
            ADD_FAILURE() << "imported";
        } catch (const Exception& e) {
            // The message must speak of the controller id; an exception for some other reason
            // would not count.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("controller id"))) << e.Message().toStdString();
        }
        EXPECT_EQ(m_pDoc->GetCvtInfo(Net, 1)->m_sName, QStringLiteral("one"));
        EXPECT_EQ(m_pDoc->m_oCtrs.size(), 1u);
        EXPECT_EQ(CtrNames(), QStringLiteral("c1"));
    }
    // A storable id in the same document goes through and reads back as it was.
    const uint32_t nGood = MakeCtrId(0x25, 2, 0);
    // Checks the precondition first, so that a failure below points to the import and not to a
    // badly chosen id.
    ASSERT_TRUE(IsCtrIdStorable(nGood));
    WriteJson(QStringLiteral(R"({"info":{"name":"Brelvapp.Devices","version":"1.4"},"converters":{"converters":[
        {"model":%1,"sn":1,"name":"renamed","ports":[{"portType":2,"portName":"h:1","controllers":[
            {"id":%2,"name":"replacing"}]}]}]}})")
                  .arg(int(Net))
                  .arg(nGood));
    // This document does not list c1, so the import removes it and adds the controller with the
    // new id. One controller is left, but a different one.
    m_pDoc->ImportDevicesFromJson(m_sJson);
    Reopen();
    // The size is asserted and not just expected, because front() on an empty vector is undefined.
    ASSERT_EQ(m_pDoc->m_oCtrs.size(), 1u);
    EXPECT_EQ(m_pDoc->m_oCtrs.front()->m_nId, nGood);
    EXPECT_EQ(m_pDoc->m_oCtrs.front()->m_sName, QStringLiteral("replacing"));
}

} // namespace
