// A controller's key exchange: the clipboard's key list, pasted facility keys, the key file with
// holders, the keys of the facilities and of another controller.

#include "CtrEvLogTestUtil.h"
#include "support/RefusalText.h"
#include "FacTestUtil.h"
#include "model/uDbTypesCtrKeyExchange.h"
#include "model/uDbTypesFacPeople.h"

namespace {

class CtrKeyExchange : public CtrEvLogFixture
{
protected:
    TDKey* Key(TCtrInfo& c, uint64_t n, TKeyType t = TKeyType::ktSimple)
    {
        return c.m_oCardsDump->m_oKeys[c.AddKey(TKeyNum(n), t, 0, 0)];
    }
    // The key numbers of the memory in list order, as hexadecimal.
    static QStringList Numbers(const TCtrInfo& c)
    {
        QStringList a;
        for (const auto& p : c.m_oCardsDump->m_oKeys)
            a << QString::number(p->m_rKeyNum.GetAsUInt64(), 16);
        return a;
    }
    QString File(const char* AName) const { return m_oDir.filePath(QString::fromLatin1(AName)); }
};

TEST_F(CtrKeyExchange, TheKeyListHoldsTheSelectedKeysAndTheSecondBankOnTwoBankControllers)
{
    TCtrInfo& c = NewCtr(Flags({TCtrFlag::ctrfTwoBanks}), 4);
    c.OpenCardsDump();
    TDKey* k1 = Key(c, 0x4F2A91);
    TDKey* k2 = Key(c, 0x112233445566, TKeyType::ktMaster);
    c.DoAutoSetKeyCell();
    c.SetKeyBankParams(k2, 1, ckmBlockedOut | ckmAccessOut, -1, true, 5);
    k1->m_dtCreateDate = 0;
    k2->m_dtCreateDate = 0;
    k2->m_nFlags |= dkmSelectedOut;
    EXPECT_EQ(JsonToText(c.ExportKeysToJson(dkmSelectedOut)).toStdString(),
              R"({"info":{"name":"Brelvapp.Keys","version":"1.4"},"keys":{"keys":[)"
              R"({"key":"112233445566","numFlags":0,"type":3,"keyFlags":0,"cell":1,"blocked":false,"access":255,)"
              R"("out":{"cell":1,"blocked":true,"access":5}}]}})");
    EXPECT_EQ(c.ExportKeysToJson(0)["keys"]["keys"].size(), 2u);

    TCtrInfo& one = NewCtr({}, 4);
    one.OpenCardsDump();
    Key(one, 1)->m_dtCreateDate = 0;
    EXPECT_EQ(JsonToText(one.ExportKeysToJson(0)).toStdString(),
              R"({"info":{"name":"Brelvapp.Keys","version":"1.4"},"keys":{"keys":[)"
              R"({"key":"000000000001","numFlags":0,"type":1,"keyFlags":0,"cell":-1,"blocked":false,"access":255}]}})");
}

TEST_F(CtrKeyExchange, PastingTheSameListTwiceAddsNothingTheSecondTime)
{
    TCtrInfo& src = NewCtr({}, 8);
    src.OpenCardsDump();
    Key(src, 0xA1);
    Key(src, 0xA2);
    const TJSONObject j = src.ExportKeysToJson(0);

    TCtrInfo& c = NewCtr({}, 8);
    c.OpenCardsDump();
    Key(c, 0x1);
    Key(c, 0x2);
    Key(c, 0x3);
    c.ImportKeysFromJson(j, 1);
    EXPECT_EQ(Numbers(c), (QStringList{"1", "a1", "a2", "2", "3"}));
    c.ImportKeysFromJson(j, 4);
    EXPECT_EQ(Numbers(c), (QStringList{"1", "2", "a1", "a2", "3"}));
    c.ImportKeysFromJson(j, -1);
    EXPECT_EQ(c.m_oCardsDump->m_oKeys.Count(), 5);

    // A sorted list moves no key; the new ones are placed by the sort when it next runs.
    c.SetKeysSort(int32_t(TCtrKeyColumnId::ckciNumber));
    c.UpdateKeysSort();
    const QStringList aSorted = Numbers(c);
    c.ImportKeysFromJson(j, 0);
    EXPECT_EQ(Numbers(c), aSorted);
    // A list with an element that is no key entry is refused whole, naming the element; the whole list
    // must sit in "keys"/"keys".
    for (const char* sBad : {R"({"keys":{"keys":[1,{"key":"0000000000B1"}]}})",
                             R"({"keys":{"keys":[{"key":"0000000000B1"},{"key":"zz"}]}})"}) {
        SCOPED_TRACE(sBad);
        const QString sRefusal = RefusalText([&] { c.ImportKeysFromJson(JsonParse(sBad).value(), -1); });
        EXPECT_TRUE(sRefusal.contains(QStringLiteral("key 1: is not an object")) ||
                    sRefusal.contains(QStringLiteral("key 2 (\"zz\"): \"key\" must be a key number")))
            << sRefusal.toStdString();
        EXPECT_EQ(c.m_oCardsDump->m_oKeys.Count(), 5);
    }
    c.ImportKeysFromJson(JsonParse(R"({"keys":{"keys":[{"key":"0000000000B1"}]}})").value(), -1);
    EXPECT_EQ(c.m_oCardsDump->m_oKeys.Count(), 6);
    EXPECT_EQ(c.GetKeyByNum(TKeyNum(0xB1), true, 0)->m_nKeyType, TKeyType::ktUndef); // no "type"
    c.ImportKeysFromJson(JsonParse(R"({"keys":[{"key":"C1"}]})").value(), -1);
    EXPECT_EQ(c.m_oCardsDump->m_oKeys.Count(), 6);
}

TEST_F(CtrKeyExchange, APastedEntryChangesOnlyTheFieldsItCarries)
{
    TCtrInfo& c = NewCtr({}, 8);
    c.OpenCardsDump();
    TDKey* k = Key(c, 0x55, TKeyType::ktBlocking);
    c.SetKeyBankParams(k, 0, ckmCell | ckmAccess, 6, false, 3);
    c.ImportKeysFromJson(JsonParse(R"({"keys":{"keys":[{"key":"000000000055","blocked":true}]}})").value(), -1);
    EXPECT_EQ(k->m_nKeyType, TKeyType::ktBlocking);
    EXPECT_EQ(k->m_aBanks[0].m_nCell, 6);
    EXPECT_EQ(k->m_aBanks[0].m_nAccess, 3);
    EXPECT_TRUE(k->m_aBanks[0].m_fBlocked);
    // A cell outside the bank reads as "none"; the key found by number keeps its cell then.
    c.ImportKeysFromJson(JsonParse(R"({"keys":{"keys":[{"key":"000000000055","cell":99,"type":3}]}})").value(), -1);
    EXPECT_EQ(k->m_nKeyType, TKeyType::ktMaster);
    EXPECT_EQ(c.m_oCardsDump->m_oKeys.Count(), 1);
}

TEST_F(CtrKeyExchange, PastedFacilityKeysKeepALongerNumberAndTakeTypeAndFunctionalFlag)
{
    TCtrInfo& c = NewCtr({}, 8);
    c.OpenCardsDump();
    TDKey* k = Key(c, 0x0000AA123456);
    c.ImportFacKeysFromJson(
        JsonParse(R"({"keys":[{"key":"123456","numFlags":0,"type":2,"functional":true},{"key":"000000000077"}]})")
            .value(),
        0);
    EXPECT_EQ(k->m_rKeyNum.GetAsUInt64(), 0x0000AA123456u); // the longer number stays
    EXPECT_EQ(k->m_nKeyType, TKeyType::ktBlocking);
    EXPECT_TRUE(k->Functional());
    ASSERT_EQ(c.m_oCardsDump->m_oKeys.Count(), 2);
    TDKey* k77 = c.m_oCardsDump->m_oKeys[1];
    EXPECT_EQ(k77->m_rKeyNum.GetAsUInt64(), 0x77u);
    EXPECT_EQ(k77->m_nKeyType, TKeyType::ktSimple); // a facility key without a type is simple
    EXPECT_FALSE(k77->Functional());
    EXPECT_NE(k77->m_dtCreateDate, 0);
}

// Facility keys with rights on the controller: entry on its inner area, exit on its outer area.
class CtrKeysFromFacility : public CtrKeyExchange
{
protected:
    void SetUp() override
    {
        CtrKeyExchange::SetUp();
        m_pFac = m_oDoc.GetDefFacility(true);
        m_pArea = m_pFac->NewArea(QStringLiteral("Hall"), QString(), false, nullptr, -1);
    }
    TFacKey* FacKey(uint64_t n, TAccessRight* AAr, TKeyType t = TKeyType::ktSimple)
    {
        return m_pFac->NewKey(TKeyNum(n), false, t, nullptr, AAr, false, QString(), 0, -1);
    }
    TAccessRight* Right(const char* AName, TCtrInfo& c, uint16_t AIn, uint16_t AOut)
    {
        TAccessRight* p = m_pFac->NewAccessRight(QString::fromLatin1(AName), QString(), false, nullptr, -1);
        p->SetCtrPerms(Perms({{&c, AIn, AOut}}));
        return p;
    }

    TFacility* m_pFac = nullptr;
    TArea* m_pArea = nullptr;
};

TEST_F(CtrKeysFromFacility, OneBankJoinsEntryAndExitAndDropsKeysWithoutRights)
{
    TCtrInfo& c = NewCtr({}, 8);
    c.OpenCardsDump();
    c.SetAreas(m_pArea, m_pArea, false);
    FacKey(0x10, Right("both", c, 0x03, 0x0C), TKeyType::ktMaster);
    FacKey(0x20, Right("no entry", c, 0x00, 0x0C));
    TAccessRight* pGone = Right("gone", c, 0x01, 0x01);
    FacKey(0x30, pGone);
    FacKey(0x40, nullptr); // no right names the controller
    c.ImportKeysFromFacility();
    ASSERT_EQ(Numbers(c), (QStringList{"10", "20", "30"}));
    TDKey* k10 = c.GetKeyByNum(TKeyNum(0x10), true, 0);
    EXPECT_EQ(k10->m_nKeyType, TKeyType::ktMaster);
    EXPECT_EQ(k10->m_aBanks[0].m_nAccess, 0x0F);
    EXPECT_FALSE(k10->m_aBanks[0].m_fBlocked);
    TDKey* k20 = c.GetKeyByNum(TKeyNum(0x20), true, 0);
    EXPECT_TRUE(k20->m_aBanks[0].m_fBlocked); // entry access 0 blocks whatever the exit gives
    EXPECT_EQ(k20->m_aBanks[0].m_nAccess, 0x0C);

    // The right loses the controller: its key goes; a right dropped to 0 keeps its key, blocked.
    pGone->SetCtrPerms(TArCtrPermsList());
    m_pFac->m_oKeys[0]->m_pAccessRight->SetCtrPerms(Perms({{&c, 0x00, 0x00}}));
    c.ImportKeysFromFacility();
    EXPECT_EQ(Numbers(c), (QStringList{"10", "20"}));
    EXPECT_TRUE(c.GetKeyByNum(TKeyNum(0x10), true, 0)->m_aBanks[0].m_fBlocked);
}

TEST_F(CtrKeysFromFacility, OutKeyModeWritesTheExitIntoTheSecondBank)
{
    TCtrInfo& c = NewCtr(Flags({TCtrFlag::ctrfTwoBanks}), 8);
    c.OpenCardsDump();
    c.SetAreas(m_pArea, m_pArea, false);
    FacKey(0x10, Right("in and out", c, 0x03, 0x0C));
    FacKey(0x20, Right("out only", c, 0x00, 0x02));
    c.ImportKeysFromFacility();
    TDKey* k10 = c.GetKeyByNum(TKeyNum(0x10), true, 0);
    EXPECT_EQ(k10->m_aBanks[0].m_nAccess, 0x03);
    EXPECT_EQ(k10->m_aBanks[1].m_nAccess, 0x0C);
    TDKey* k20 = c.GetKeyByNum(TKeyNum(0x20), true, 0);
    EXPECT_TRUE(k20->m_aBanks[0].m_fBlocked);
    EXPECT_EQ(k20->m_aBanks[1].m_nAccess, 0x02);
}

TEST_F(CtrKeyExchange, CopyingFromAJoinedControllerTakesTheBankOfEachKeysCell)
{
    TCtrInfo& src = NewCtr(Flags({TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfJoin}), 4);
    src.OpenCardsDump();
    TDKey* a = Key(src, 0xA);
    TDKey* b = Key(src, 0xB, TKeyType::ktBlocking);
    src.SetKeyBankParams(a, 0, ckmCell | ckmAccess, 0, false, 0x11);
    src.SetKeyBankParams(b, 1, ckmCellOut | ckmBlockedOut | ckmAccessOut, 2, true, 0x22);

    TCtrInfo& c = NewCtr({}, 4);
    c.OpenCardsDump();
    Key(c, 0xB);
    Key(c, 0xF);
    c.ImportKeysFromCtrInfo(&src, true);
    ASSERT_EQ(Numbers(c), (QStringList{"b", "a"}));
    TDKey* cb = c.m_oCardsDump->m_oKeys[0];
    EXPECT_EQ(cb->m_nKeyType, TKeyType::ktBlocking);
    EXPECT_TRUE(cb->m_aBanks[0].m_fBlocked);
    EXPECT_EQ(cb->m_aBanks[0].m_nAccess, 0x22);
    EXPECT_EQ(c.m_oCardsDump->m_oKeys[1]->m_aBanks[0].m_nAccess, 0x11);
    EXPECT_EQ(src.m_oCardsDump->m_nRef, 1); // the source's memory is released again
}

TEST_F(CtrKeyExchange, AKeyFileCarriesHoldersAndReadsBackIntoAnotherController)
{
    TCtrInfo& c = NewCtr({}, 8);
    c.OpenCardsDump();
    TDKey* k = Key(c, 0x123);
    Key(c, 0x456);
    c.SetKeyEmployee(k, ckmEmployee | ckmDescription | ckmPhoto, QStringLiteral("Smith John"),
                     QStringLiteral("Line\tbreak"), QStringLiteral("smith.jpg"));
    const QString sFile = File("sub/keys.json");
    c.ExportKeysToJsonFile14(sFile);
    const TJSONValue root = JsonLoadFromFile(sFile).value();
    EXPECT_EQ(root["info"]["name"], "Brelvapp.Ctr");
    const TJSONValue& e = root["keys"]["keys"][0];
    EXPECT_EQ(e["comment"], "Line\tbreak");
    EXPECT_EQ(e["name"], "Smith John");
    EXPECT_EQ(e["photo"], "smith.jpg");
    EXPECT_FALSE(root["keys"]["keys"][1].contains("name"));

    // Another controller of the same facility takes the keys; its own unnamed key goes with AClear.
    TCtrInfo& d = NewCtr({}, 8);
    d.OpenCardsDump();
    Key(d, 0x999);
    TDKey* dOld = Key(d, 0x456);
    d.ImportKeysFromJsonFile14(sFile, true);
    EXPECT_EQ(Numbers(d), (QStringList{"456", "123"}));
    EXPECT_EQ(d.m_oCardsDump->m_oKeys[0], dOld);
    EXPECT_EQ(d.GetEmployee(d.m_oCardsDump->m_oKeys[1])->Photo(), QStringLiteral("smith.jpg"));
    // Without AClear every key is still matched by its number once, and nothing is added twice.
    d.ImportKeysFromJsonFile14(sFile, false);
    EXPECT_EQ(d.m_oCardsDump->m_oKeys.Count(), 2);
    for (const auto& p : d.m_oCardsDump->m_oKeys)
        EXPECT_EQ(p->m_nFlags & dkmDelete, 0u);

    // "name": "" removes the holder.
    QFile f(sFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(R"({"keys":{"keys":[{"key":"000000000123","name":""}]}})");
    f.close();
    d.ImportKeysFromJsonFile14(sFile, false);
    EXPECT_EQ(d.GetEmployee(d.GetKeyByNum(TKeyNum(0x123), true, 0)), nullptr);
    EXPECT_THROW(d.ImportKeysFromJsonFile14(File("missing.json"), true), EFOpenError);
    EXPECT_EQ(d.m_oCardsDump->m_oKeys.Count(), 2);
}

// A key file that is no key document, or holds no key the controller can take, is refused as a bad file
// with clearing or without: the keys stay and are not marked modified.
TEST_F(CtrKeyExchange, AKeyFileWithoutAKeyToReadChangesNothing)
{
    TCtrInfo& c = NewCtr({}, 8);
    c.OpenCardsDump();
    Key(c, 0x123);
    Key(c, 0x456);
    c.SetCardsDumpModifiedFlag(false);
    const QString sFile = File("keys.json");
    for (const char* sText : {"", "{\"keys\":", "not json", "{}", R"({"keys":{}})", R"({"keys":{"keysSort":2}})",
                              R"({"keys":{"keys":[]}})", R"({"keys":{"keys":[{"key":"zz"},5,{"name":"x"}]}})"}) {
        for (const bool fClear : {false, true}) {
            SCOPED_TRACE(std::string(sText) + (fClear ? " with clearing" : ""));
            QFile f(sFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(sText);
            f.close();
            const QString sRefusal = RefusalText([&] { c.ImportKeysFromJsonFile14(sFile, fClear); });
            EXPECT_EQ(sRefusal, QStringLiteral("Bad file format."));
            EXPECT_EQ(Numbers(c), (QStringList{"123", "456"}));
            EXPECT_FALSE(c.m_oCardsDump->m_fModified);
        }
    }
    // A file with an entry that does not read is refused whole, even with a key to read.
    QFile f(sFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(R"({"keys":{"keys":[5,{"key":"000000000789"}]}})");
    f.close();
    EXPECT_THROW(c.ImportKeysFromJsonFile14(sFile, true), EConvertError);
    EXPECT_EQ(Numbers(c), (QStringList{"123", "456"}));
    // One key read: with clearing it is the only key left.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(R"({"keys":{"keys":[{"key":"000000000789"}]}})");
    f.close();
    c.ImportKeysFromJsonFile14(sFile, true);
    EXPECT_EQ(Numbers(c), QStringList{"789"});
    EXPECT_TRUE(c.m_oCardsDump->m_fModified);
}

} // namespace
