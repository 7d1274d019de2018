// The document's task list and the tasks document on a real database file: round trips through the
// file and the database, the reading rules of the document, and failures that leave list and database
// as they were.

#include "storage/DocTestUtil.h"

#include "foundation/uJson.h"
#include "model/uDbTaskRows.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uTaskTypes.h"

namespace {

using TSel = TCtrTaskTrigger::TCtrSelType;
using DocFlag = TDbDoc::TDbDocUFlag;

// Opens a new database and gives it one controller and one nested group, the two kinds of object
// that a trigger's selection can point to.
class DocTasksTest : public DocFileTest
{
protected:
    void SetUp() override
    {
        DocFileTest::SetUp();
        m_pDoc->Open(true);
        // The test that reopens the document builds the same id again to find the reloaded
        // controller.
        m_pCtr = m_pDoc->NewCtrInfo(MakeCtrId(0x25, 77, 0), 1, 1024, {}, 0, 0, TPassPointType::pptUndef, false, nullptr,
                                    QStringLiteral("c77"), QString());
        TCtrGroup* pTop = m_pDoc->Devs().NewCtrGroup(QStringLiteral("Top"), {}, false, nullptr, -1);
        // A nested group makes the stored path longer than one name; it reads Top\Child.
        m_pChild = pTop->NewGroup(QStringLiteral("Child"), {}, -1);
    }

    // A task with one trigger and one action of every kind.
    std::unique_ptr<TTask> FullTask(const QString& sName)
    {
        // Items are added in a fixed order that the tests rely on by index: the event trigger is
        // 0, the one bound to the group 1 and the start-and-ready trigger 4. There are five
        // triggers and nine actions in all.
        auto t = std::make_unique<TTask>();
        t->m_sName = sName;
        // A line break, a tab and a backslash each need escaping in JSON, so an error there shows
        // up in the comparison.
        t->m_sDescription = QStringLiteral("line 1\r\nline\t2 \\ end");
        t->SetEnabled(true);
        t->SetRunOnce(true);
        // The last run and its result are state rather than definition; the round-trip test
        // compares them separately from SameTask.
        t->m_dtLastTime = EncodeDateTime(2024, 3, 5, 6, 7, 8, 0);
        t->m_hrResCode = -5;
        auto ev = std::make_unique<TCtrEventTaskTrigger>();
        // The type is set by hand because the class does not settle it: TCtrTaskTrigger below
        // serves for both a lost and a restored connection.
        ev->m_nType = TTaskTriggerType::tttCtrEvent;
        ev->SetSelection(TSel::cstCtr, nullptr, m_pCtr);
        // The top bit is set together with bits 0 and 2. A detour through a signed 64-bit number
        // or a double, which is exact up to 2^53, would change the value.
        ev->m_nEvents = 0x8000000000000005ull;
        ev->m_nDirectMask = 2;
        ev->m_nConditions = 3;
        // The leading zeros matter: the key must come back with all twelve digits.
        EXPECT_TRUE(ev->m_rKeyNum.TryParseHexHL(QStringLiteral("0000004F2A91")));
        ev->m_sUsername = QStringLiteral("Ann");
        ev->m_sDescription = QStringLiteral("front door");
        // Position -1 appends, and the list takes over ownership, so ev is empty after this line.
        t->m_oTriggers.Insert(-1, std::move(ev));
        auto lost = std::make_unique<TCtrTaskTrigger>();
        lost->m_nType = TTaskTriggerType::tttCtrConnectLost;
        // The three controller triggers select a single controller, a group and all controllers in
        // turn, so each way of storing a selection is used.
        lost->SetSelection(TSel::cstGroup, m_pChild, nullptr);
        t->m_oTriggers.Insert(-1, std::move(lost));
        auto restore = std::make_unique<TCtrTaskTrigger>();
        restore->m_nType = TTaskTriggerType::tttCtrConnectRestore;
        restore->SetSelection(TSel::cstAllCtrs, nullptr, nullptr);
        t->m_oTriggers.Insert(-1, std::move(restore));
        auto dt = std::make_unique<TDateTimeTaskTrigger>();
        dt->m_nType = TTaskTriggerType::tttDateTime;
        dt->m_dtDateTime = EncodeDateTime(2025, 1, 2, 3, 4, 0, 0);
        dt->m_nRepeatMode = TDtRepeatMode::dtrmByMonths;
        dt->m_nRepeatSubMode = 1;
        // Bits 0, 2, 5 and 7 are set. The gaps between them would reveal a shifted or shortened
        // mask.
        dt->m_nItems = 0x0A5;
        dt->m_nDayMode = TDtDayMode::dtdmDowInMonthR;
        t->m_oTriggers.Insert(-1, std::move(dt));
        auto ready = std::make_unique<TTaskTrigger>();
        // This kind has nothing but its type, so the base class is enough.
        ready->m_nType = TTaskTriggerType::tttAppStartedAndReady;
        t->m_oTriggers.Insert(-1, std::move(ready));

        auto prog = std::make_unique<TProgTaskAction>();
        prog->m_sProg = QStringLiteral("/usr/bin/env");
        // The quotes inside the text have to survive both the JSON file and the database.
        prog->m_sArguments = QStringLiteral("-i \"a b\"");
        prog->m_sInitialDir = QStringLiteral("/tmp");
        prog->m_nShowWnd = 2;
        prog->m_fWaitProg = true;
        t->m_oActions.Insert(-1, std::move(prog));
        auto snd = std::make_unique<TSoundTaskAction>();
        snd->m_sSoundFile = QStringLiteral("ding.wav");
        snd->m_nSoundVolume = 300;
        t->m_oActions.Insert(-1, std::move(snd));
        auto mail = std::make_unique<TEMailTaskAction>();
        mail->m_sTo = QStringLiteral("a@b.c");
        mail->m_sSubject = QStringLiteral("s");
        mail->m_sMessage = QStringLiteral("m\nm");
        t->m_oActions.Insert(-1, std::move(mail));
        auto notif = std::make_unique<TShowNotifTaskAction>();
        notif->m_nNotifType = TNotificationType::ntBalloonTip;
        notif->m_nIconType = TLogMsgType::lmError;
        notif->m_sTitle = QStringLiteral("t");
        notif->m_sText = QStringLiteral("x");
        t->m_oActions.Insert(-1, std::move(notif));
        auto tg = std::make_unique<TSendTgTaskAction>();
        tg->m_sTo = QStringLiteral("123,456");
        tg->m_sMessage = QStringLiteral("*hi*");
        tg->m_nFormat = TTgTextFormat::ttfMarkdown;
        tg->m_fSilent = true;
        tg->m_fNoPreview = true;
        t->m_oActions.Insert(-1, std::move(tg));
        // These three kinds have no settings of their own, so the plain object from NewTaskAction
        // is complete.
        for (auto k :
             {TTaskActionType::tatCreateBackup, TTaskActionType::tatExitBrelvapp, TTaskActionType::tatRestartBrelvapp})
            t->m_oActions.Insert(-1, NewTaskAction(k));
        auto delay = std::make_unique<TDelayTaskAction>();
        delay->m_nMilliseconds = 2500;
        t->m_oActions.Insert(-1, std::move(delay));
        return t;
    }
    // A task with neither trigger nor action. The document accepts it through InsertTask, but an
    // import refuses one, so it serves just for tests on the list itself.
    std::unique_ptr<TTask> NamedTask(const QString& sName)
    {
        auto t = std::make_unique<TTask>();
        t->m_sName = sName;
        return t;
    }
    // The names in the order of the list in memory, to be compared with StoredNames for what the
    // database holds.
    QStringList TaskNames() const
    {
        QStringList a;
        for (const auto& p : m_pDoc->m_oTasks)
            a << p->m_sName;
        return a;
    }
    // Gives the titles in the order in which the rows are read, which need not be the order of the
    // list. With no rows the result is an empty text.
    QString StoredNames() { return Sqlite(m_sFile, QStringLiteral("SELECT group_concat(title, ',') FROM task")); }
    // Makes the database itself refuse a chosen statement, so that a test can let an operation
    // fail halfway. The trigger has a fixed name: one can exist at a time, and a test drops it by
    // that name before going on.
    void Refuse(const QString& sWhen)
    {
        TDbPlumbing::Exec(m_pDoc->Db(), QStringLiteral("CREATE TRIGGER refuse_test %1 BEGIN SELECT "
                                                       "RAISE(ABORT, 'refused by the test'); END")
                                            .arg(sWhen));
    }
    // A text that does not parse counts as a failure, but a null value is still returned, so the
    // caller does not read an empty optional.
    static TJSONValue Parse(const char* sText)
    {
        std::optional<TJSONValue> o = JsonParse(QByteArray(sText));
        EXPECT_TRUE(o.has_value());
        return o.value_or(TJSONValue());
    }

    // Both pointers refer to objects owned by the document and must be fetched again after a
    // reopening.
    TCtrInfo* m_pCtr = nullptr;
    TCtrGroup* m_pChild = nullptr;
};

// The task goes from memory to the file, back into the document, into the database and out of it
// again, so one comparison at the end covers both formats.
TEST_F(DocTasksTest, EveryTriggerAndActionKindRoundTripsThroughTheFileAndTheDatabase)
{
    m_pDoc->InsertTask(FullTask(QStringLiteral("full")), -1);
    m_pDoc->InsertTask(NamedTask(QStringLiteral("empty")), -1);
    const QString sFile = Path(QStringLiteral("tasks.json"));
    m_pDoc->ExportTasksToJsonFile(sFile);

    // The start-and-ready trigger is a bare type; a task without items writes neither list.
    const std::optional<TJSONValue> oDoc = JsonLoadFromFile(sFile);
    // An ASSERT, since the following lines read through the optional.
    ASSERT_TRUE(oDoc);
    EXPECT_EQ((*oDoc)["info"]["name"], "Brelvapp.Tasks");
    EXPECT_EQ((*oDoc)["info"]["version"], "1.1");
    const TJSONValue& aTasks = (*oDoc)["tasks"]["tasks"];
    ASSERT_EQ(aTasks.size(), 2u);
    // Compares the whole object, so a superfluous member would fail the test as well as a wrong
    // type.
    EXPECT_EQ(aTasks[0]["triggers"][4], Parse(R"({"type":5})"));
    // The group is named by its path rather than by its record id.
    EXPECT_EQ(aTasks[0]["triggers"][1]["ctrGroup"], "Top\\Child");
    EXPECT_EQ(aTasks[0]["triggers"][0]["key"], "0000004F2A91");
    EXPECT_FALSE(aTasks[1].contains("triggers"));
    EXPECT_FALSE(aTasks[1].contains("actions"));
    // A task that has never run leaves its last time out.
    EXPECT_FALSE(aTasks[1].contains("lastTime"));

    // A task needs a trigger and an action: a list holding one without is refused whole.
    EXPECT_THROW(m_pDoc->ImportTasksFromJsonFile(sFile, true), Exception);
    // Although clearing was asked for, both tasks are still there. The ASSERT also protects the
    // index in the next line.
    ASSERT_EQ(TaskNames(), (QStringList{"full", "empty"}));
    // Without the task that has no items, the second export holds just what an import accepts.
    m_pDoc->m_oTasks[1]->SetSelected(true);
    m_pDoc->RemoveSelectedTasks();
    m_pDoc->ExportTasksToJsonFile(sFile);

    // With clearing, the imported task replaces the original. Without it, the list would hold
    // "full" twice.
    m_pDoc->ImportTasksFromJsonFile(sFile, true);
    Reopen();
    ASSERT_EQ(TaskNames(), (QStringList{"full"}));
    // Selections refer to the reloaded objects; build the expected task against them.
    m_pCtr = m_pDoc->GetCtrInfo(MakeCtrId(0x25, 77, 0));
    // Found by the same path that the file uses for the group.
    m_pChild = m_pDoc->GetCtrGroupByPath(QStringLiteral("Top\\Child"));
    const TTask& got = *m_pDoc->m_oTasks[0];
    const std::unique_ptr<TTask> want = FullTask(QStringLiteral("full"));
    // The run state is checked on its own below, beside this comparison of the definition.
    EXPECT_TRUE(got.SameTask(*want));
    EXPECT_EQ(got.m_dtLastTime, want->m_dtLastTime);
    EXPECT_EQ(got.m_hrResCode, -5);
    // Shows that reading created the right class and did not merely store the right type number.
    const auto* ev = dynamic_cast<const TCtrEventTaskTrigger*>(got.m_oTriggers[0]);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->m_nEvents, 0x8000000000000005ull);
    EXPECT_EQ(ev->m_rKeyNum.ToHexHL(), QStringLiteral("0000004F2A91"));
    EXPECT_EQ(got.m_oTriggers[4]->m_nType, TTaskTriggerType::tttAppStartedAndReady);
}

// The document comes from elsewhere: another name and version in its header, a member nobody knows
// and a group that does not exist. None of this stops the import.
TEST_F(DocTasksTest, ImportReadsWhatTheDocumentHoldsAndDropsUnknownReferences)
{
    // Three tasks, so that an insertion at position 2 has neighbours on both sides.
    for (const char* s : {"a", "b", "c"})
        m_pDoc->InsertTask(NamedTask(QString::fromLatin1(s)), -1);
    // One arg call fills in both places marked %1.
    const QString sCtrId = QString::number(m_pCtr->m_nId);
    const QByteArray aDoc = QStringLiteral(R"({"info":{"name":"Other","version":"9"},"tasks":{"tasks":[
        {"name":"x1","resultCode":-2147483638,"future":{"kept":"aside"},
         "triggers":[{"type":1,"ctrId":%1},{"type":2,"ctrSelType":2,"ctrGroup":"Top\\Nowhere"},
                     {"type":3,"ctrSelType":3,"ctrId":%1}],
         "actions":[{"type":4,"notifType":2,"iconType":0,"title":"t"},{"type":5,"format":1,"message":"m"},
                    {"type":9,"delay":250}]},
        {"name":"x2","enabled":true,"resultCode":0,"triggers":[{"type":5}],"actions":[{"type":6}]}]}})")
                                .arg(sCtrId)
                                .toUtf8();
    const std::optional<TJSONValue> oDoc = JsonParse(aDoc);
    ASSERT_TRUE(oDoc);
    // The new tasks go in from index 2 on, in their own order, and push "c" to the end.
    m_pDoc->ImportTasksFromJson(*oDoc, 2);

    EXPECT_EQ(TaskNames(), (QStringList{"a", "b", "x1", "x2", "c"}));
    const TTask& x1 = *m_pDoc->m_oTasks[2];
    // The entry has no "enabled" member, and a missing one means disabled.
    EXPECT_FALSE(x1.Enabled());
    EXPECT_EQ(x1.m_hrResCode, 1); // a run under way in the file is not one here
    EXPECT_EQ(m_pDoc->m_oTasks[3]->m_hrResCode, 0);
    EXPECT_TRUE(m_pDoc->m_oTasks[3]->Enabled());
    ASSERT_EQ(x1.m_oTriggers.Count(), 3);
    // No selection type, but a known controller: bound to it. A group that is not there: no selection.
    EXPECT_EQ(static_cast<const TCtrTaskTrigger*>(x1.m_oTriggers[0])->SelCtr(), m_pCtr);
    // The trigger is kept without a selection; neither it nor its task is dropped because the
    // group is unknown.
    EXPECT_EQ(static_cast<const TCtrTaskTrigger*>(x1.m_oTriggers[1])->m_nSelType, TSel::cstNone);
    // Here the selection type is given along with the id, and the result is the same binding as
    // for trigger 0, which has the id alone.
    EXPECT_EQ(static_cast<const TCtrTaskTrigger*>(x1.m_oTriggers[2])->SelCtr(), m_pCtr);
    ASSERT_EQ(x1.m_oActions.Count(), 3);
    const auto* pNotif = dynamic_cast<const TShowNotifTaskAction*>(x1.m_oActions[0]);
    ASSERT_NE(pNotif, nullptr);
    // The number 2 in the file must become this enumerator, just as format 1 becomes Markdown
    // below.
    EXPECT_EQ(pNotif->m_nNotifType, TNotificationType::ntPopupWindow);
    const auto* pTg = dynamic_cast<const TSendTgTaskAction*>(x1.m_oActions[1]);
    ASSERT_NE(pTg, nullptr);
    EXPECT_EQ(pTg->m_nFormat, TTgTextFormat::ttfMarkdown);
    EXPECT_EQ(dynamic_cast<const TDelayTaskAction*>(x1.m_oActions[2])->m_nMilliseconds, 250u);
    // The rows appear in the order of their insertion, while the list in memory has the new tasks
    // before "c".
    EXPECT_EQ(StoredNames(), QStringLiteral("a,b,c,x1,x2"));

    // Without the nesting nothing happens.
    m_pDoc->ImportTasksFromJson(Parse(R"({"tasks":[{"name":"no"}]})"), -1);
    // In that text "tasks" is the array itself instead of an object that holds it. The call
    // returns without an error and the five tasks stay.
    EXPECT_EQ(m_pDoc->m_oTasks.Count(), 5);
}

// A task list with one entry that does not read is refused whole, by the file import (clearing or
// not) and by a paste, and the message names the entry and the member.
TEST_F(DocTasksTest, AnEntryThatDoesNotReadRefusesTheWholeListNamingEntryAndMember)
{
    // The task already present is a full one, so damage to its items would show as well, not just
    // its disappearance.
    m_pDoc->InsertTask(FullTask(QStringLiteral("kept")), -1);
    // Comes first in every document, so the reader has already accepted an entry when it meets the
    // wrong one. That entry must not be imported either.
    const QString sGood = QStringLiteral(R"({"name":"good","triggers":[{"type":5}],"actions":[{"type":6}]})");
    const QString sFile = Path(QStringLiteral("import.json"));
    struct TCase
    {
        const char* sEntry; // the second entry of the list
        const char* sSays;  // what the message must hold
    };
    // Entries and items are counted from 1. Once the name has been read, the message quotes it, as
    // in Task 2 ("n"); while it is missing or unreadable, the number stands alone. The first case
    // has several wrong members and shows that "enabled" is reported ahead of the others.
    const TCase cases[] = {
        {R"({"enabled":"yes","name":12,"triggers":"x","actions":[{"type":99}]})", R"(Task 2: "enabled" must be true or false)"},
        {R"({"name":12,"triggers":[{"type":5}],"actions":[{"type":6}]})", R"(Task 2: "name" must be a text)"},
        {R"({"name":"n","triggers":"x","actions":[{"type":6}]})", R"(Task 2 ("n"): "triggers" must be a list)"},
        {R"({"name":"n","actions":[{"type":6}]})", R"(Task 2 ("n"): has no "triggers")"},
        {R"({"name":"n","triggers":[],"actions":[{"type":6}]})", R"("triggers" is empty)"},
        {R"({"name":"n","triggers":[{"type":5}]})", R"(Task 2 ("n"): has no "actions")"},
        {R"({"name":"n","triggers":[{"type":5}],"actions":[{"type":99}]})", R"(action 1 "type" 99 is not a known type)"},
        {R"({"name":"n","triggers":[{"type":9}],"actions":[{"type":6}]})", R"(trigger 1 "type" 9 is not a known type)"},
        {R"({"name":"n","triggers":[{"type":5},"junk"],"actions":[{"type":6}]})", "trigger 2 is not an object"},
        {R"({"name":"n","triggers":[{"ctrId":1}],"actions":[{"type":6}]})", R"(trigger 1 has no "type")"},
        {R"({"name":"n","triggers":[{"type":3,"ctrSelType":7}],"actions":[{"type":6}]})",
         R"(trigger 1 "ctrSelType" must be a whole number from 0 to 3)"},
        {R"({"name":"n","triggers":[{"type":1,"key":"nokey"}],"actions":[{"type":6}]})", R"(trigger 1 "key")"},
        {R"({"name":"n","triggers":[{"type":4,"mode":3,"subMode":2}],"actions":[{"type":6}]})",
         R"(trigger 1 "subMode" must be a whole number from 0 to 1)"},
        {R"({"name":"n","triggers":[{"type":5}],"actions":[{"type":4,"title":"t"}]})", R"(action 1 has no "notifType")"},
        {R"({"name":"n","triggers":[{"type":5}],"actions":[{"type":4,"notifType":0}]})", R"(action 1 "notifType")"},
        {R"({"name":"n","triggers":[{"type":5}],"actions":[{"type":5,"message":7}]})", R"(action 1 "message" must be a text)"},
        {R"({"name":"n","triggers":[{"type":5}],"actions":[{"type":9,"delay":"soon"}]})", R"(action 1 "delay")"},
        {R"({"name":"n","triggers":[{"type":5}],"actions":[{"type":1,"waitCompletion":1}]})",
         R"(action 1 "waitCompletion" must be true or false)"},
        {"17", "Task 2: is not an object"},
    };
    for (const TCase& c : cases) {
        // The entry under test is second in the list, hence "Task 2" in the expected messages.
        const QByteArray aDoc = (QStringLiteral(R"({"tasks":{"tasks":[)") + sGood + QLatin1Char(',') +
                                 QString::fromUtf8(c.sEntry) + QStringLiteral("]}}"))
                                    .toUtf8();
        WriteFile(sFile, aDoc);
        // Way 0 imports the file and adds to the list, way 1 clears the list first, and way 2
        // hands over parsed JSON at position 0, as a paste does.
        for (const int nWay : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.sEntry) + " way " + std::to_string(nWay));
            try {
                if (nWay == 2)
                    m_pDoc->ImportTasksFromJson(Parse(aDoc.constData()), 0);
                else
                    m_pDoc->ImportTasksFromJsonFile(sFile, nWay == 1);
                // Reached when no exception was raised, which would mean that the wrong entry had
                // been accepted.
                ADD_FAILURE() << "imported";
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.sSays))) << e.Message().toStdString();
                // The message promises that nothing has changed; the checks after the catch hold
                // the document to it.
                EXPECT_TRUE(e.Message().contains(QStringLiteral("nothing has changed"))) << e.Message().toStdString();
            }
            EXPECT_EQ(TaskNames(), QStringList{"kept"});
            EXPECT_EQ(StoredNames(), QStringLiteral("kept"));
            // An ASSERT, because the next line reads the first task.
            ASSERT_EQ(m_pDoc->m_oTasks.Count(), 1);
            // FullTask adds nine actions, and all of them must still be there.
            EXPECT_EQ(m_pDoc->m_oTasks[0]->m_oActions.Count(), 9);
        }
    }
}

// Here the tasks themselves read well and it is the database that refuses, so the undoing has to
// happen while the rows are being written.
TEST_F(DocTasksTest, AFailedImportLeavesListAndDatabaseAsTheyWere)
{
    m_pDoc->InsertTask(NamedTask(QStringLiteral("old")), -1);
    // Refuses the second task of the document. The first one would be accepted and must be taken
    // back together with it.
    Refuse(QStringLiteral("BEFORE INSERT ON task WHEN NEW.title = 'bad'"));
    const TJSONValue oDoc = Parse(R"({"tasks":{"tasks":[{"name":"good","triggers":[{"type":5}],"actions":[{"type":6}]},
        {"name":"bad","triggers":[{"type":5}],"actions":[{"type":6}]}]}})");
    EXPECT_THROW(m_pDoc->ImportTasksFromJson(oDoc, -1), std::exception);
    EXPECT_EQ(TaskNames(), QStringList{"old"});
    EXPECT_EQ(StoredNames(), QStringLiteral("old"));

    // With clearing: the cleared tasks come back, in memory and in the file.
    const QString sFile = Path(QStringLiteral("bad.json"));
    JsonSaveToFile(oDoc, sFile, false);
    // A second task lets the test see that the order comes back too, and not just the tasks.
    m_pDoc->InsertTask(NamedTask(QStringLiteral("older")), -1);
    EXPECT_THROW(m_pDoc->ImportTasksFromJsonFile(sFile, true), std::exception);
    EXPECT_EQ(TaskNames(), (QStringList{"old", "older"}));
    // The clearing and the insertions have to succeed or fail together; otherwise the old rows
    // would be lost with the failed import.
    EXPECT_EQ(StoredNames(), QStringLiteral("old,older"));

    // A file that is no JSON raises before anything is cleared.
    WriteFile(sFile, "{\"tasks\":");
    EXPECT_THROW(m_pDoc->ImportTasksFromJsonFile(sFile, true), Exception);
    EXPECT_EQ(TaskNames(), (QStringList{"old", "older"}));
    // Reads the list from the database once more, which shows that the stored tasks are complete
    // and in order.
    Reopen();
    EXPECT_EQ(TaskNames(), (QStringList{"old", "older"}));
}

// With clearing or without, a file that holds no task to read changes nothing: it is refused before
// the list is cleared; a file with one task replaces the list with it only when clearing.
TEST_F(DocTasksTest, AnImportWithoutATaskToReadChangesNothingEvenWithClearing)
{
    // Has no trigger and no action. The import's rule applies to the tasks it reads, not to those
    // already in the list.
    m_pDoc->InsertTask(NamedTask(QStringLiteral("kept")), -1);
    const QString sFile = Path(QStringLiteral("import.json"));
    struct TCase
    {
        const char* sName;
        const char* sText;
        bool fBadFormat; // refused as a bad file rather than as an unreadable one
    };
    // The cases run from unreadable text to JSON that lacks the list or has no task object in it.
    // A list of nothing but 17, "x" and null counts as a bad format, whereas a single 17 next to a
    // good task is reported by its number in the test above.
    for (const TCase& c : {TCase{"empty file", "", false}, TCase{"empty object", "{}", true},
                           TCase{"no task list", R"({"tasks":{}})", true},
                           TCase{"an unknown list", R"({"info":{"name":"x"},"rows":[{"name":"n"}]})", true},
                           TCase{"no task", R"({"tasks":{"tasks":[]}})", true},
                           TCase{"no task object", R"({"tasks":{"tasks":[17,"x",null]}})", true},
                           TCase{"truncated", R"({"tasks":{"tasks":[{"name":"n"},)", false}}) {
        // Clearing is the risky case, since a list cleared too early would be lost with nothing to
        // replace it.
        for (const bool fClear : {false, true}) {
            SCOPED_TRACE(std::string(c.sName) + (fClear ? " with clearing" : ""));
            WriteFile(sFile, c.sText);
            try {
                m_pDoc->ImportTasksFromJsonFile(sFile, fClear);
                ADD_FAILURE() << "imported";
            } catch (const Exception& e) {
                // The wording for text that does not parse is not checked here; an Exception of
                // any message will do for it.
                if (c.fBadFormat) {
                    EXPECT_EQ(e.Message(), QStringLiteral("Bad file format."));
                }
            }
            EXPECT_EQ(TaskNames(), QStringList{"kept"});
            EXPECT_EQ(StoredNames(), QStringLiteral("kept"));
        }
    }
    // The counterpart: a file with one complete task must get through, so the refusals above
    // cannot come from an import that refuses everything.
    WriteFile(sFile, R"({"tasks":{"tasks":[{"name":"good","triggers":[{"type":5}],"actions":[{"type":6}]}]}})");
    m_pDoc->ImportTasksFromJsonFile(sFile, false);
    EXPECT_EQ(TaskNames(), (QStringList{"kept", "good"}));
    // The same file again, now with clearing: "kept" and the earlier "good" both go, and one
    // "good" remains.
    m_pDoc->ImportTasksFromJsonFile(sFile, true);
    EXPECT_EQ(TaskNames(), QStringList{"good"});
    Reopen();
    EXPECT_EQ(TaskNames(), QStringList{"good"});
}

// The rows are deleted first, and the list follows just when that has succeeded, so a refusal
// leaves both sides equal.
TEST_F(DocTasksTest, RemovingSelectedTasksWritesBeforeMemoryChanges)
{
    for (const char* s : {"a", "b", "c"})
        m_pDoc->InsertTask(NamedTask(QString::fromLatin1(s)), -1);
    // The first and the last task are selected, with one between them that must stay.
    m_pDoc->m_oTasks[0]->SetSelected(true);
    m_pDoc->m_oTasks[2]->SetSelected(true);
    // Refuses one of the two selected rows. The deletion of "c" must then not take effect either.
    Refuse(QStringLiteral("BEFORE DELETE ON task WHEN OLD.title = 'a'"));
    EXPECT_THROW(m_pDoc->RemoveSelectedTasks(), std::exception);
    EXPECT_EQ(TaskNames(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(StoredNames(), QStringLiteral("a,b,c"));

    TDbPlumbing::Exec(m_pDoc->Db(), QStringLiteral("DROP TRIGGER refuse_test"));
    // The selection was not lost in the failed attempt, so the call can simply be repeated.
    m_pDoc->RemoveSelectedTasks();
    EXPECT_EQ(TaskNames(), QStringList{"b"});
    EXPECT_EQ(StoredNames(), QStringLiteral("b"));
    m_pDoc->ClearTasks();
    EXPECT_EQ(m_pDoc->m_oTasks.Count(), 0);
    // With no rows left there is nothing to join, and the query gives an empty text.
    EXPECT_EQ(StoredNames(), QString());
}

// Covers switching all tasks on, with a refused write and without, and then how the sort value
// combines column and direction.
TEST_F(DocTasksTest, EnablingAllTasksAndTheTaskSort)
{
    // A local object, so its handler is removed at the end of the test, before the recorder goes
    // out of scope.
    TDocUpdateRecorder obs;
    m_pDoc->AddNotifyHandler(TNotifyEvent::Bind<&TDocUpdateRecorder::OnDoc>(&obs));
    for (const char* s : {"b", "c", "a"})
        m_pDoc->InsertTask(NamedTask(QString::fromLatin1(s)), -1);
    // Sets the flag in memory; the next line writes it to the row, so that both agree before the
    // test begins.
    m_pDoc->m_oTasks[1]->SetEnabled(true);
    TDbTaskRows::SetTaskEnable(m_pDoc->Db(), m_pDoc->m_oTasks[1]->m_nDbRecId, true);

    // Refuses the update for "a" alone. "b" would be accepted, so its change has to be undone.
    Refuse(QStringLiteral("BEFORE UPDATE ON task WHEN OLD.title = 'a'"));
    EXPECT_THROW(m_pDoc->EnableAllTasks(true), std::exception);
    // The first task is "b", which must still be disabled in memory as well.
    EXPECT_FALSE(m_pDoc->m_oTasks[0]->Enabled());
    // The 1 is "c", enabled beforehand; a count of 2 would mean that the update of "b" had stayed.
    EXPECT_EQ(Sqlite(m_sFile, QStringLiteral("SELECT count(*) FROM task WHERE enable = 1")), QStringLiteral("1"));
    TDbPlumbing::Exec(m_pDoc->Db(), QStringLiteral("DROP TRIGGER refuse_test"));
    EXPECT_TRUE(m_pDoc->EnableAllTasks(true));
    // All tasks are enabled by now, and the result false says that nothing was left to change.
    EXPECT_FALSE(m_pDoc->EnableAllTasks(true));
    EXPECT_EQ(Sqlite(m_sFile, QStringLiteral("SELECT count(*) FROM task WHERE enable = 1")), QStringLiteral("3"));

    // Sorting: 0 raises nothing and keeps the order; the column setter keeps the direction.
    obs.aCalls.clear();
    m_pDoc->SetTaskSort(0);
    EXPECT_TRUE(obs.aCalls.empty());
    // The sort value is the number of the column, and a minus sign makes it descending.
    m_pDoc->SetTaskSort(-int(TTaskColumnId::tciName));
    ASSERT_EQ(obs.aCalls.size(), 1u);
    EXPECT_TRUE(obs.aCalls[0].m_nFlags.Contains(DocFlag::ddufTasks));
    // The tasks were inserted as b, c, a; descending by name gives c, b, a.
    EXPECT_EQ(TaskNames(), (QStringList{"c", "b", "a"}));
    // Changes the column alone: the value was negative before and is negative afterwards.
    m_pDoc->SetTasksSortCol(TTaskColumnId::tciDescription);
    EXPECT_EQ(m_pDoc->GetTaskSort(), -int(TTaskColumnId::tciDescription));
    // Back to no sorting, so the column setter below finds no direction to keep and starts
    // ascending.
    m_pDoc->SetTaskSort(0);
    m_pDoc->SetTasksSortCol(TTaskColumnId::tciName);
    EXPECT_EQ(m_pDoc->GetTaskSort(), int(TTaskColumnId::tciName));
    EXPECT_EQ(TaskNames(), (QStringList{"a", "b", "c"}));
    m_pDoc->RemoveNotifyHandler(&obs);
}

} // namespace
