// Every import reader of the document fed with damaged forms of the sound files the program writes:
// each input is either imported, after which the database holds what memory holds, or refused, after
// which memory and database are as they were; a clearing import never ends with an empty list.
//
// Each reader kind runs in child processes, so that a crash (or a sanitizer's report) is counted
// against the input that caused it and the run goes on with the next one. The figures of each kind
// are printed. BRELV_MUTATION_INPUTS sets the inputs per kind (a few by default, 1,000 for the full
// run) and BRELV_MUTATION_SEED the seed; a failure names the kind, the seed and the input.

#include "storage/DocTestUtil.h"

#include "foundation/uException.h"
#include "foundation/uJson.h"
#include "foundation/uZipFile.h"
#include "model/FacTestUtil.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "support/TextMutator.h"

#include <cstdio>
#include <functional>
#include <map>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr TCvtModel Net = TCvtModel::CvtModelQ814Vosk;

// An unset variable, a text that isn't a number, zero and negative numbers all give 12 inputs, so
// a kind can't be passed by running nothing.
int InputsPerKind()
{
    bool fOk = false;
    const int n = qEnvironmentVariableIntValue("BRELV_MUTATION_INPUTS", &fOk);
    return fOk && n > 0 ? n : 12;
}

// Unlike the number of inputs, a seed of 0 is taken as given; the default applies only when the
// variable is missing or isn't an unsigned number.
unsigned SeedOfRun()
{
    bool fOk = false;
    const unsigned n = qgetenv("BRELV_MUTATION_SEED").toUInt(&fOk);
    return fOk ? n : 20261216u;
}

// What one input came to.
enum class TOutcome : char
{
    // The values are letters because a child sends them as the first byte of its report line. A
    // crash has no letter: the parent concludes it from a missing line.
    Accepted = 'A',
    Refused = 'R',
    Lost = 'L', // memory and database differ, or a refused import changed them, or a list was wiped
};

struct TFigures
{
    // Every input that was handled adds to exactly one of the four counters, so their sum can be
    // compared with the number of inputs. aFaults gets a text for lost and crashed inputs only.
    int nAccepted = 0, nRefused = 0, nLost = 0, nCrashed = 0;
    QStringList aFaults;
};

// Runs AOne for inputs 0 .. ACount - 1 in child processes that report each outcome on a pipe; a child
// that dies counts its current input as crashed, AAfterCrash puts back what it may have left half
// changed, and a new child goes on with the next one.
TFigures RunInChildren(int ACount, const std::function<TOutcome(int, QString&)>& AOne,
                       const std::function<void()>& AAfterCrash)
{
    TFigures r;
    int nNext = 0;
    // Each turn starts one child at nNext. Suppose there are 12 inputs and the child dies in input
    // 4: the lines for 0 to 3 move nNext to 4, input 4 is counted as crashed, nNext becomes 5 and
    // the next child handles 5 to 11.
    while (nNext < ACount) {
        int aPipe[2];
        // Leaving the loop here leaves the remaining inputs uncounted, which the sum check at the
        // end of Run reports as a failure.
        if (pipe(aPipe) != 0)
            break;
        // Output still in the buffers would be copied into the child by fork() and could then
        // appear twice.
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            close(aPipe[0]);
            // One child works through all remaining inputs, which is possible because AOne puts
            // the document back after each of them.
            for (int i = nNext; i < ACount; ++i) {
                QString sWhy;
                const TOutcome n = AOne(i, sWhy);
                // One line per input: the letter, the reason and a line end. simplified() turns
                // line breaks inside the reason into spaces; without it the parent would take one
                // report for several inputs.
                const QByteArray a = char(n) + sWhy.simplified().left(2000).toUtf8() + '\n';
                // A report that can't be written whole ends the child, and the parent then counts
                // the input it finds no line for as crashed.
                if (write(aPipe[1], a.constData(), size_t(a.size())) != a.size())
                    _exit(3);
            }
            // _exit() skips the exit handlers and static destructors. The child is a copy of the
            // whole test process and must neither clean up the parent's objects nor go on with the
            // other tests.
            _exit(0);
        }
        // The parent has to close its copy of the writing end. While it stays open, read() below
        // would never report the end of the data.
        close(aPipe[1]);
        QByteArray aAll;
        char buf[4096];
        // The pipe is emptied before waiting for the child. The other way round, a child with more
        // output than the pipe holds would block in write() while the parent waits for it to end.
        for (ssize_t n; (n = read(aPipe[0], buf, sizeof buf)) > 0;)
            aAll.append(buf, n);
        close(aPipe[0]);
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        for (const QByteArray& l : aAll.split('\n')) {
            // The text after the last line end is an empty piece and stands for no input.
            if (l.isEmpty())
                continue;
            // The reports carry no number. They arrive in the order of the inputs, so counting the
            // lines is enough to know which input each belongs to.
            const int i = nNext++;
            switch (TOutcome(l[0])) {
            case TOutcome::Accepted:
                ++r.nAccepted;
                break;
            case TOutcome::Refused:
                ++r.nRefused;
                break;
            default:
                ++r.nLost;
                r.aFaults << QStringLiteral("input %1: %2").arg(i).arg(QString::fromUtf8(l.mid(1)));
            }
        }
        // Fewer lines than inputs mean that the child ended while working on nNext. The status is
        // printed as waitpid() gave it, so an exit code of 3 appears as 768, while a death by
        // signal shows the signal number in the low bits.
        if (nNext < ACount) {
            r.aFaults << QStringLiteral("input %1 crashed the reader (status %2)").arg(nNext).arg(nStatus);
            ++r.nCrashed;
            ++nNext;
            // The child worked on the same database file as the parent, and its changes outlive
            // it. Without this step the next child would start from whatever the crashed import
            // had left.
            AAfterCrash();
        }
    }
    return r;
}

// The rows of every table of a database file, read through a connection of its own.
QString DumpDatabase(const QString& AFile)
{
    // A connection of its own sees only what has been committed, so a change still sitting in an
    // open transaction of the document doesn't show up here.
    sqlite3* pDb = nullptr;
    QStringList aOut;
    if (sqlite3_open_v2(AFile.toUtf8().constData(), &pDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite may hand out a handle even when opening fails, and that handle has to be closed
        // too.
        sqlite3_close(pDb);
        return QStringLiteral("cannot open");
    }
    QStringList aTables;
    sqlite3_stmt* st = nullptr;
    // Sorted by name, so that two dumps of the same content are equal as texts whatever order the
    // tables were created in.
    sqlite3_prepare_v2(pDb, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        aTables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString& t : aTables) {
        // The heading keeps rows of different tables apart and makes an empty table visible in the
        // dump.
        aOut << QStringLiteral("table ") + t;
        const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t).toUtf8();
        // A table that can't be read in rowid order, such as one declared WITHOUT ROWID, is
        // represented by its heading alone.
        if (sqlite3_prepare_v2(pDb, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            continue;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QByteArray row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // The value is fetched before its length is asked, because fetching may convert it
                // and the length belongs to the converted form. A number is dumped as its text: 12
                // becomes "3132|". NULL and an empty text both give just the bar.
                const void* p = sqlite3_column_blob(st, c);
                row += QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st, c)).toHex() + '|';
            }
            aOut << QString::fromLatin1(row);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(pDb);
    return aOut.join(QLatin1Char('\n'));
}

// A workbook with one of its XML entries (the sheet, or the shared strings) damaged.
QByteArray MutateWorkbook(const QString& AFile, TMutator& AMut, unsigned ARnd)
{
    TZipReader zip(AFile);
    std::vector<TZipEntry> a;
    QStringList aXml;
    for (const QString& s : zip.EntryNames()) {
        // The entries are written back in the order they were listed, and "mimetype" is flagged
        // because an OpenDocument package treats that entry specially: it has to come first and
        // uncompressed.
        a.push_back({s, zip.Read(s), s == QLatin1String("mimetype")});
        // content.xml holds the cells of an .ods file, the xl/ entries those of an .xlsx file. The
        // other entries are copied without damage.
        if (s == QLatin1String("content.xml") || s.startsWith(QLatin1String("xl/worksheets/")) ||
            s == QLatin1String("xl/sharedStrings.xml"))
            aXml << s;
    }
    // Run passes the input's number as ARnd, so the inputs take turns: with two candidates, input
    // 0 damages the first, input 1 the second and input 2 the first again.
    const QString sPick = aXml.isEmpty() ? QString() : aXml[qsizetype(ARnd % unsigned(aXml.size()))];
    // The damage is done to the unpacked entry and the archive is packed anew around it. Damaged
    // archive bytes would mostly be stopped by the ZIP checksums and seldom reach the table
    // reader.
    for (TZipEntry& e : a)
        if (e.m_sName == sPick)
            e.m_aData = AMut.Mutate(e.m_aData);
    const QString sOut = AFile + QStringLiteral(".mut");
    WriteZipFile(sOut, a);
    // The archive is read back as bytes, because One takes its input as bytes and writes the file
    // to import itself.
    QFile f(sOut);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first line in which two texts differ, for a short failure message.
QString FirstDifference(const QString& a, const QString& b)
{
    const QStringList la = a.split(QLatin1Char('\n')), lb = b.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i) {
        const QString x = i < la.size() ? la[i] : QStringLiteral("<none>");
        const QString y = i < lb.size() ? lb[i] : QStringLiteral("<none>");
        if (x == y)
            continue;
        qsizetype p = 0;
        while (p < x.size() && p < y.size() && x[p] == y[p])
            ++p;
        // The excerpt starts 60 characters before the first difference and is at most 240 long. A
        // difference at character 100 shows both lines from 40 on, one at character 20 shows them
        // from the start.
        p = std::max<qsizetype>(p - 60, 0);
        return QStringLiteral("'%1' / '%2'").arg(x.mid(p, 240), y.mid(p, 240));
    }
    return QString();
}

// A test first exports its sound files from the filled document, then describes each reader as a
// TKind and hands it to Run. Run tries the sound file, then the damaged ones, each through One,
// which compares dumps of memory and database and goes back to the baseline. Since that replaces
// the document, nothing obtained from it before a Run may be used afterwards.
class ImportMutations : public DocFileTest
{
protected:
    // A reader kind: the sound file it reads (written by the program), and the import itself, which
    // raises to refuse. AClear: the import clears its list; AListSize: that list's size afterwards.
    struct TKind
    {
        // The tests give Run a bare file name, which it turns into a full path. One uses the path
        // as it is, so a direct caller has to build it with Path() first.
        QString sFile;
        bool fWorkbook = false;
        bool fClear = false;
        // A refusal must arrive as an Exception. Any other std::exception counts as a fault of the
        // reader, even if nothing was changed.
        std::function<void(const QString&)> fnImport;
        // Asked only for a clearing import, and may be left empty otherwise.
        std::function<int()> fnListSize;
    };

    void SetUp() override
    {
        DocFileTest::SetUp();
        m_pDoc->Open(true);
        FillDocument();
        // The baseline is the file as a closed document left it, and the document the one loaded from it
        // (loading has rules of its own, such as the default port).
        m_sBaseline = Path(QStringLiteral("baseline.db"));
        // The document is freed before the copy is made, so that the database is closed and the
        // copy complete.
        FreeDoc();
        ASSERT_TRUE(QFile::copy(m_sFile, m_sBaseline));
        Reopen();
        // KeyCtr() dereferences this controller without a check, so its absence has to stop the
        // test here.
        ASSERT_NE(m_pDoc->GetCtrInfo(MakeCtrId(0x25, 1, 0)), nullptr);
    }

    // The document's one facility, by position: the facility file may rename it.
    TFacility& Fac() { return *m_pDoc->m_oFacs.front(); }
    // The controller whose keys are imported; a devices document may have removed it.
    TCtrInfo* KeyCtrOrNull() { return m_pDoc->GetCtrInfo(MakeCtrId(0x25, 1, 0)); }
    // Only for places where the document is known to be the baseline. Code that runs after an
    // import uses KeyCtrOrNull().
    TCtrInfo& KeyCtr() { return *KeyCtrOrNull(); }

    // The content is chosen to give the readers something to get wrong: nested trees, cross
    // references, optional values both set and missing, and awkward characters. Names, numbers and
    // order are also quoted in the expected refusals of the last test, such as "net", "c2" and
    // "Sales", so a change here has to be carried over there.
    void FillDocument()
    {
        TCvtInfo* pNet =
            m_pDoc->Devs().NewCvtInfo(Net, 500, QStringLiteral("net"), QStringLiteral("about"), false, false, false,
                                      TCvtFwType::cvtfwUnknown, -1, -1, 0, 0, TCvtMode::CvtModeUndef,
                                      TCvtScanDevices{TCvtScanDevice::csdNetController}, TCtrScanMethod::ctrsmAuto);
        TCvtPortInfo* pPort = m_pDoc->Devs().NewPortInfo(TPortType::ptServer, QStringLiteral("10.0.0.5:1000"), 115200,
                                                         true, false, true, -1, pNet);
        TCtrInfo* aCtrs[2];
        // Index 0 makes controller 1 with the name "c1" and the description "d1", index 1 makes
        // controller 2 likewise. Controller 1 is the one KeyCtr() looks for.
        for (int i = 0; i < 2; ++i)
            aCtrs[i] = m_pDoc->NewCtrInfo(MakeCtrId(0x25, i + 1, 0), i + 1, 1024, {TCtrFlag::ctrfTwoBanks}, 0x0301, 0,
                                          TPassPointType::pptTurnstile, false, pPort, QStringLiteral("c%1").arg(i + 1),
                                          QStringLiteral("d%1").arg(i + 1));
        TFacility& f = *m_pDoc->GetDefFacility(true);
        TArea* pHall = f.NewArea(QStringLiteral("Hall"), QStringLiteral("ground floor"), false, nullptr, -1);
        // Quotes and a semicolon inside a name make the table export quote its field, and the
        // reader has to undo it.
        f.NewArea(QStringLiteral("Room \"1\"; east"), QString(), false, pHall, -1);
        aCtrs[0]->SetAreas(pHall, nullptr, true);
        TAccessRight* pStaff = f.NewAccessRight(QStringLiteral("Staff"), QString(), false, nullptr, -1);
        TAccessRight* pNight = f.NewAccessRight(QStringLiteral("Night"), QStringLiteral("late"), false, pStaff, -1);
        TArCtrPermsList perms;
        TArCtrPerms p;
        p.m_pCtrInfo = aCtrs[0];
        // The two elements get different values, bits 0 and 1 in the first and bit 8 in the
        // second. If a reader swapped them or cut them to a byte, the dumps would differ.
        p.m_aTZs[0] = 0x3;
        p.m_aTZs[1] = 0x100;
        perms.Insert(p);
        pStaff->SetCtrPerms(perms);
        TDepartment* pSales = f.NewDepartment(QStringLiteral("Sales"), QString(), false, nullptr, pStaff, -1);
        TDepartment* pEast = f.NewDepartment(QStringLiteral("East"), QString(), false, pSales, nullptr, -1);
        // This employee has every field filled, with quotes, a semicolon and a line break in the
        // last one, so a table record can span two lines.
        TEmployee* a = f.NewEmployee(QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("Maria"),
                                     EncodeDate(2001, 2, 3), f.GetPostByTitle(QStringLiteral("Boss"), true), pEast,
                                     pNight, true, QStringLiteral("+1 555"), QStringLiteral("a@b.c"),
                                     QStringLiteral("a.jpg"), QStringLiteral("says \"hi\";\r\nbye"));
        // The opposite case: a name outside ASCII and nearly every optional field missing, to show
        // that absent values come back absent.
        TEmployee* b = f.NewEmployee(QStringLiteral("\u0418\u0432\u0430\u043d"), QStringLiteral("Petrov"), QString(), 0,
                                     nullptr, pSales, nullptr, false, QString(), QString(), QString(), QString());
        const TDateTime dt = EncodeDateTime(2020, 5, 6, 7, 8, 9, 0);
        // The remainders spread the variants over six keys: the types run 1, 2, 3, 1, 2, 3, odd
        // keys belong to the first employee and even ones to the second, and only key 0 has an
        // access right of its own. Index 2 gets the number 0xA1B2C302, which the last test expects
        // to see in a message.
        for (int i = 0; i < 6; ++i)
            f.NewKey(TKeyNum(uint64_t(0xA1B2C300 + i)), i % 2 == 0, TKeyType(1 + i % 3), i % 2 ? a : b,
                     i == 0 ? pStaff : nullptr, i == 1, QStringLiteral("key %1").arg(i), dt + i, -1);
        TCtrInfo& c = *aCtrs[0];
        // The controller's keys can be reached only while its cards dump is open, so every use of
        // them is enclosed in OpenCardsDump() and CloseCardsDump().
        c.OpenCardsDump();
        for (int i = 0; i < 8; ++i) {
            // AddKey returns the position of the new key, which is used at once to fetch it. The
            // numbers run from 0x500 to 0x507.
            TDKey* k = c.m_oCardsDump->m_oKeys[c.AddKey(TKeyNum(uint64_t(0x500 + i)), TKeyType::ktSimple, 0, dt)];
            // The last argument runs from 0 to 0x77 in steps of 0x11, so each key has a different
            // value that still fits into a byte. Only key 3 has the flag before it set.
            c.SetKeyBankParams(k, 0, ~0u, i, i == 3, uint8_t(0x11 * i));
        }
        // Saved before closing, so that the keys are in the file from which the baseline is taken.
        c.SaveCardsDump();
        c.CloseCardsDump(false);
        // Tasks as the task dialog makes them: each with a trigger and an action.
        for (const char* sName : {"morning", "evening"}) {
            auto t = std::make_unique<TTask>();
            t->m_sName = QString::fromLatin1(sName);
            auto when = std::make_unique<TDateTimeTaskTrigger>();
            when->m_nType = TTaskTriggerType::tttDateTime;
            t->m_oTriggers.Insert(-1, std::move(when));
            auto prog = std::make_unique<TProgTaskAction>();
            prog->m_sProg = QStringLiteral("/usr/bin/env");
            t->m_oActions.Insert(-1, std::move(prog));
            // The task is handed over to the document and appended, so "morning" is the first task
            // and "evening" the second in the exported file.
            m_pDoc->InsertTask(std::move(t), -1);
        }
    }

    // Everything the document holds in memory that the database keeps, one line per item.
    QString DumpMemory()
    {
        QStringList a;
        // The database keeps no selection or other state bits of an employee.
        for (const auto& f : m_pDoc->m_oFacs) {
            // The state of each employee is set to 0 for the dump and put back afterwards. Both
            // loops go through the list in the same order, which is what matches each saved value
            // with its employee.
            std::vector<uint8_t> aStates;
            for (TEmployee* p : f->m_oEmps)
                aStates.push_back(std::exchange(p->m_nState, uint8_t(0)));
            a << DumpFacility(*f);
            size_t i = 0;
            for (TEmployee* p : f->m_oEmps)
                p->m_nState = aStates[i++];
        }
        // Which port is a converter's default is derived when none is flagged: the loader takes the
        // first port of this computer, while memory keeps none after an import deleted the default one.
        a << QString::fromUtf8(JsonToText(m_pDoc->ExportDevicesToJson(false)))
                 .remove(QStringLiteral("\"default\":true,"));
        a << QString::fromUtf8(JsonToText(m_pDoc->ExportTasksToJson(false, TTaskState::tsSelected)));
        // A devices import may have removed the controller. The dump then simply lacks its keys,
        // in memory and after loading alike.
        if (TCtrInfo* c = KeyCtrOrNull()) {
            c->OpenCardsDump();
            a << QString::fromUtf8(JsonToText(c->ExportKeysToJson(0)));
            c->CloseCardsDump(false);
        }
        return a.join(QLatin1Char('\n'));
    }

    // The order matters: the document lets go of the file, the file is removed, and only then is
    // the baseline copied, because QFile::copy() doesn't overwrite an existing file. Every pointer
    // into the old document is invalid afterwards.
    void RestoreBaseline()
    {
        FreeDoc();
        QFile::remove(m_sFile);
        QFile::copy(m_sBaseline, m_sFile);
        Reopen();
    }

    // One input of a kind: written, imported, checked, and the document put back as it was. A refusal's
    // message goes to VRefusal when given.
    TOutcome One(const TKind& AKind, const QByteArray& AInput, QString& VWhy, QString* VRefusal = nullptr)
    {
        // VWhy has to be empty on entry, since an empty text is what stands for "no fault" at the
        // end.
        WriteFile(AKind.sFile, AInput);
        // Both dumps are taken before the import, as the state to which a refusal has to be
        // compared.
        const QString sMem = DumpMemory();
        const QString sDb = DumpDatabase(m_sFile);
        bool fRefused = false;
        try {
            AKind.fnImport(AKind.sFile);
        } catch (const Exception& e) {
            fRefused = true;
            if (VRefusal)
                *VRefusal = e.Message();
            if (qEnvironmentVariableIsSet("BRELV_MUTATION_VERBOSE"))
                std::fprintf(stderr, "refused: %s\n", qPrintable(e.Message()));
        } catch (const std::exception& e) {
            // Whatever the import had changed by then is unknown, so the baseline is restored
            // without looking further.
            VWhy = QStringLiteral("raised a foreign exception: ") + QString::fromUtf8(e.what());
            RestoreBaseline();
            return TOutcome::Lost;
        }
        if (fRefused) {
            // These dumps are compared unsorted: after a refusal not even the order of a list may
            // have changed. The database is looked at as well because an import could take back
            // its changes in memory and leave rows behind.
            const QString sMemNow = DumpMemory(), sDbNow = DumpDatabase(m_sFile);
            if (sMemNow != sMem)
                VWhy = QStringLiteral("refused, but memory changed: ") + FirstDifference(sMem, sMemNow);
            else if (sDbNow != sDb)
                VWhy = QStringLiteral("refused, but the database changed");
            if (!VWhy.isEmpty()) {
                RestoreBaseline();
                return TOutcome::Lost;
            }
            // Nothing has changed, as was just shown, so the costly restoring of the baseline can
            // be left out.
            return TOutcome::Refused;
        }
        // Checked on the document as the import left it, before the reload below replaces it.
        if (AKind.fClear && AKind.fnListSize && AKind.fnListSize() == 0)
            VWhy = QStringLiteral("accepted, and the clearing left the list empty");
        // The controller's keys are saved separately through their cards dump; this is done before
        // the document is saved and compared with its reloaded form.
        if (TCtrInfo* c = KeyCtrOrNull()) {
            c->OpenCardsDump();
            c->SaveCardsDump();
            c->CloseCardsDump(false);
        }
        m_pDoc->Save();
        // The dump of memory has to be taken before Reopen() discards that memory. Both sides pass
        // through the same sorting, so that they are compared in the same form.
        const QString sMemNow = SortedFacilityDump(DumpMemory());
        Reopen();
        const QString sReloaded = SortedFacilityDump(DumpMemory());
        // A reason found earlier is kept, because an emptied list explains more than a difference
        // that follows from it.
        if (VWhy.isEmpty() && sReloaded != sMemNow)
            VWhy =
                QStringLiteral("accepted, but the database holds another list: ") + FirstDifference(sMemNow, sReloaded);
        // An accepted import has changed the document by intention, so here the baseline is
        // restored in any case, whether a fault was found or not.
        RestoreBaseline();
        return VWhy.isEmpty() ? TOutcome::Accepted : TOutcome::Lost;
    }

    void Run(const char* AName, const TKind& AKind)
    {
        const QString sFile = Path(AKind.sFile);
        TKind k = AKind;
        k.sFile = sFile;
        // The sound bytes are read before the first input overwrites the file. Text inputs are all
        // damaged from this copy, so the damage of one doesn't carry over to the next.
        const QByteArray aSound = ReadFile(sFile);
        ASSERT_FALSE(aSound.isEmpty()) << AName;
        // The sound file itself is read (else every damaged one would be refused for another reason).
        QString sWhy;
        const QByteArray aSoundInput = k.fWorkbook ? ReadFile(sFile) : aSound;
        // The outcomes are compared as characters, so that a failure prints the letters. If the
        // sound file isn't accepted, the run stops, since the figures would say nothing.
        ASSERT_EQ(char(One(k, aSoundInput, sWhy)), char(TOutcome::Accepted)) << AName << ": " << sWhy.toStdString();
        // Mixing in the name gives each kind its own series of damage under one seed. Renaming a
        // kind therefore changes its inputs.
        const unsigned nSeed = SeedOfRun() ^ unsigned(qHash(QByteArray(AName)));
        const TFigures r = RunInChildren(InputsPerKind(), [&](int i, QString& VWhy) {
            // The mutator is made anew for each input, its seed following from the kind's seed and
            // the input's number: input 2 adds 15838. A child started after a crash thus seeds the
            // remaining inputs just as the first one would have.
            TMutator m(nSeed + unsigned(i) * 7919u);
            const QByteArray a = k.fWorkbook ? MutateWorkbook(sFile, m, unsigned(i)) : m.Mutate(aSound);
            return One(k, a, VWhy);
        }, [this] { RestoreBaseline(); });
        // The children changed the file under the document's connection: both back as they were.
        RestoreBaseline();
        // The seed printed is the one of the whole run and not the mixed nSeed, because that is
        // the value BRELV_MUTATION_SEED takes to repeat it.
        std::printf("%s: %d accepted, %d refused, %d lost, %d crashed (seed %u)\n", AName, r.nAccepted, r.nRefused,
                    r.nLost, r.nCrashed, SeedOfRun());
        EXPECT_EQ(r.nLost + r.nCrashed, 0) << AName << ":\n" << r.aFaults.join(QLatin1Char('\n')).toStdString();
        // Catches a run that stopped early, for example because no pipe could be made; without it,
        // inputs that were never tried would pass unnoticed.
        EXPECT_EQ(r.nAccepted + r.nRefused + r.nLost + r.nCrashed, InputsPerKind());
    }

    // Exports of the document's own lists are the sound inputs.
    template <class TCol> static std::vector<TCol> Cols(int ALast)
    {
        // Column ids are taken as the numbers 1 to ALast, so Cols<TFacAreaColumnId>(3) gives
        // columns 1, 2 and 3. When a table gets another column, the number at the call has to
        // grow, or the column isn't covered.
        std::vector<TCol> a;
        for (int i = 1; i <= ALast; ++i)
            a.push_back(TCol(i));
        return a;
    }

    QString m_sBaseline;
};

TEST_F(ImportMutations, FacilityTables)
{
    // All files are exported before the first Run, because Run replaces the document and leaves
    // this reference dangling. The readers below get the current facility as their argument
    // instead.
    TFacility& f = Fac();
    ASSERT_TRUE(f.ExportAreasToCsv(Path(QStringLiteral("areas.csv")), Cols<TFacAreaColumnId>(3)));
    ASSERT_TRUE(f.ExportDepartmentsToCsv(Path(QStringLiteral("deps.csv")), Cols<TFacDepColumnId>(4)));
    ASSERT_TRUE(f.ExportAccessRightsToCsv(Path(QStringLiteral("ars.csv")), Cols<TFacArColumnId>(3)));
    ASSERT_TRUE(f.ExportEmployeesToCsv(Path(QStringLiteral("emps.csv")), Cols<TFacEmpColumnId>(15)));
    ASSERT_TRUE(f.ExportKeysToCsv(Path(QStringLiteral("keys.csv")), Cols<TFacKeyColumnId>(13)));
    ASSERT_TRUE(f.ExportEmployeesToMsExcel(Path(QStringLiteral("emps.xlsx")), false, Cols<TFacEmpColumnId>(15)));
    ASSERT_TRUE(f.ExportKeysToOoCalc(Path(QStringLiteral("keys.ods")), Cols<TFacKeyColumnId>(13)));
    // Builds a clearing import for a table. The facility is fetched by Fac() when the import runs,
    // not when the kind is described, since each input may work on a newly loaded document.
    const auto Kind = [this](const char* AFile, bool AWorkbook, auto AImport, auto ASize) {
        return TKind{QString::fromLatin1(AFile), AWorkbook, true,
                     [this, AImport](const QString& s) { AImport(Fac(), s); }, [this, ASize] { return ASize(Fac()); }};
    };
    // Works for the trees and the plain lists alike, as it needs no more than Count().
    const auto TreeSize = [](const auto& AList) { return AList.Count(); };
    Run("areas table", Kind(
                           "areas.csv", false, [](TFacility& f, const QString& s) { f.ImportAreasFromCsv(s, true); },
                           [&](TFacility& f) { return TreeSize(f.m_oAreas); }));
    Run("departments table",
        Kind(
            "deps.csv", false, [](TFacility& f, const QString& s) { f.ImportDepartmentsFromCsv(s, true); },
            [&](TFacility& f) { return TreeSize(f.m_oDeps); }));
    Run("access rights table",
        Kind(
            "ars.csv", false, [](TFacility& f, const QString& s) { f.ImportAccessRightsFromCsv(s, true); },
            [&](TFacility& f) { return TreeSize(f.m_oARs); }));
    Run("employees table",
        Kind(
            "emps.csv", false, [](TFacility& f, const QString& s) { f.ImportEmployeesFromCsv(s, true); },
            [&](TFacility& f) { return TreeSize(f.m_oEmps); }));
    Run("facility keys table",
        Kind(
            "keys.csv", false,
            [](TFacility& f, const QString& s) { f.ImportKeysFromCsv(s, g_pDbDoc->m_pKeyViewFmt, true); },
            [&](TFacility& f) { return TreeSize(f.m_oKeys); }));
    // The flag true makes Run damage an XML entry inside the archive in place of the file's own
    // bytes.
    Run("employees workbook (.xlsx)",
        Kind(
            "emps.xlsx", true, [](TFacility& f, const QString& s) { f.ImportEmployeesFromMsExcel(s, true); },
            [&](TFacility& f) { return TreeSize(f.m_oEmps); }));
    Run("facility keys workbook (.ods)",
        Kind(
            "keys.ods", true,
            [](TFacility& f, const QString& s) { f.ImportKeysFromOoCalc(s, g_pDbDoc->m_pKeyViewFmt, true); },
            [&](TFacility& f) { return TreeSize(f.m_oKeys); }));
}

// The JSON fragments of the clipboard, pasted at the end of their lists.
TEST_F(ImportMutations, FacilityFragments)
{
    TFacility& f = Fac();
    // The exports are collected first and written afterwards. The file names are those the kinds
    // below refer to.
    const std::vector<std::pair<const char*, TJSONObject>> aDocs = {{"areas.json", f.ExportAreasToJson(false, 0)},
                                                                    {"deps.json", f.ExportDepartmentsToJson(false, 0)},
                                                                    {"ars.json", f.ExportAccessRightsToJson(false, 0)},
                                                                    {"emps.json", f.ExportEmployeesToJson(false, 0)},
                                                                    {"keys.json", f.ExportKeysToJson(false, 0)}};
    for (const auto& d : aDocs)
        WriteFile(Path(QString::fromLatin1(d.first)), JsonToText(d.second));
    // A pasted fragment is added to what is there, so the kind isn't marked as clearing and gives
    // no list size.
    const auto Paste = [this](const char* AFile, auto AImport) {
        return TKind{QString::fromLatin1(AFile),
                     false,
                     false,
                     [this, AImport](const QString& s) {
                         const std::optional<TJSONValue> o = JsonParse(ReadFile(s));
                         // Damage often breaks the JSON itself. Raising an Exception counts this
                         // as a refusal and keeps the empty optional from being dereferenced.
                         if (!o)
                             throw Exception(QStringLiteral("no JSON"));
                         AImport(Fac(), *o);
                     },
                     {}};
    };
    Run("areas fragment",
        Paste("areas.json", [](TFacility& f, const TJSONValue& j) { f.ImportAreasFromJson(j, nullptr, -1); }));
    Run("departments fragment",
        Paste("deps.json", [](TFacility& f, const TJSONValue& j) { f.ImportDepartmentsFromJson(j, nullptr, -1); }));
    Run("access rights fragment",
        Paste("ars.json", [](TFacility& f, const TJSONValue& j) { f.ImportAccessRightsFromJson(j, nullptr, -1); }));
    Run("employees fragment",
        Paste("emps.json", [](TFacility& f, const TJSONValue& j) { f.ImportEmployeesFromJson(j, -1); }));
    Run("facility keys fragment",
        Paste("keys.json", [](TFacility& f, const TJSONValue& j) { f.ImportKeysFromJson(j, -1); }));
}

TEST_F(ImportMutations, FacilityFile)
{
    // The export holds the whole facility, and the import replaces it. For the check against an
    // emptied list, the employees stand for the rest.
    Fac().ExportToJsonFile(Path(QStringLiteral("site.json")));
    Run("facility file",
        TKind{QStringLiteral("site.json"), false, true, [this](const QString& s) { Fac().ImportFromJsonFile(s, true); },
              [this] { return Fac().m_oEmps.Count(); }});
}

TEST_F(ImportMutations, ControllerKeys)
{
    TCtrInfo& c = KeyCtr();
    c.OpenCardsDump();
    std::vector<TCtrKeyColumnId> aCols;
    // The columns run from 1 up to ckciCreated, so a column added before it in the enumeration is
    // included without a change here, but one added after it isn't.
    for (int i = 1; i <= int(TCtrKeyColumnId::ckciCreated); ++i)
        aCols.push_back(TCtrKeyColumnId(i));
    c.ExportKeysToCsv(Path(QStringLiteral("ctrkeys.csv")), aCols);
    c.ExportKeysToJsonFile14(Path(QStringLiteral("ctrkeys.json")));
    // The dump is closed before the first Run, which opens and closes it by itself for every
    // input.
    c.CloseCardsDump(false);
    const auto Keys = [this](const char* AFile, auto AImport) {
        // The kind opens the cards dump around the import. The controller is looked up each time,
        // because the one used for the export above is gone once the document has been loaded
        // again.
        return TKind{QString::fromLatin1(AFile), false, true,
                     [this, AImport](const QString& s) {
                         TCtrInfo& k = KeyCtr();
                         k.OpenCardsDump();
                         try {
                             AImport(k, s);
                         } catch (...) {
                             // A refused import must not leave the dump open, since One opens it
                             // again to compare the memory. The exception is passed on, because it
                             // is the sign of the refusal.
                             k.CloseCardsDump(false);
                             throw;
                         }
                         k.CloseCardsDump(false);
                     },
                     [this] {
                         // One asks for the size after the import has closed the dump, so it has
                         // to be opened again just to count the keys.
                         TCtrInfo& k = KeyCtr();
                         k.OpenCardsDump();
                         const int n = k.m_oCardsDump->m_oKeys.Count();
                         k.CloseCardsDump(false);
                         return n;
                     }};
    };
    Run("controller key table",
        Keys("ctrkeys.csv", [](TCtrInfo& k, const QString& s) { k.ImportFromCsv(s, k.m_pKeyViewFmt, {}, true); }));
    Run("controller key file",
        Keys("ctrkeys.json", [](TCtrInfo& k, const QString& s) { k.ImportKeysFromJsonFile14(s, true); }));
}

TEST_F(ImportMutations, TasksDocument)
{
    // The file holds two tasks. The import clears the list first, so an accepted input has to
    // leave at least one task behind.
    m_pDoc->ExportTasksToJsonFile(Path(QStringLiteral("tasks.json")));
    Run("tasks document", TKind{QStringLiteral("tasks.json"), false, true,
                                [this](const QString& s) { m_pDoc->ImportTasksFromJsonFile(s, true); },
                                [this] { return int(m_pDoc->m_oTasks.Count()); }});
}

TEST_F(ImportMutations, DevicesDocument)
{
    m_pDoc->ExportDevicesToJsonFile(Path(QStringLiteral("devices.json")));
    // Not marked as clearing, so an accepted file may leave the device lists at any size. It may
    // also remove the controller whose keys are compared, which is why One and DumpMemory test for
    // its presence.
    Run("devices document", TKind{QStringLiteral("devices.json"),
                                  false,
                                  false,
                                  [this](const QString& s) { m_pDoc->ImportDevicesFromJson(s); },
                                  {}});
}

// The JSON readers refuse an entry whose member has the wrong kind, an unknown type, or that lacks
// what it needs, naming the member, before anything changes; the files the program writes read back.
TEST_F(ImportMutations, WrongMembersAreRefusedByName)
{
    // Both references serve only the exports that follow. The first call of One loads the document
    // anew, and the readers then use Fac() and KeyCtr().
    TFacility& f = Fac();
    TCtrInfo& c = KeyCtr();
    m_pDoc->ExportDevicesToJsonFile(Path(QStringLiteral("devices.json")));
    m_pDoc->ExportTasksToJsonFile(Path(QStringLiteral("tasks.json")));
    f.ExportToJsonFile(Path(QStringLiteral("site.json")));
    c.OpenCardsDump();
    c.ExportKeysToJsonFile14(Path(QStringLiteral("ctrkeys.json")));
    // The same keys are written in two forms, as a file and as a clipboard fragment, because they
    // are read by different functions.
    WriteFile(Path(QStringLiteral("ctrkeysclip.json")), JsonToText(c.ExportKeysToJson(0)));
    c.CloseCardsDump(false);
    c.ExportToJsonFile(Path(QStringLiteral("ctrdoc.json")));
    WriteFile(Path(QStringLiteral("tzs.json")), JsonToText(c.ExportTZsToJson(TTzListId::TzListIdInOut, ~0u)));
    WriteFile(Path(QStringLiteral("areas.json")), JsonToText(f.ExportAreasToJson(false, 0)));
    WriteFile(Path(QStringLiteral("deps.json")), JsonToText(f.ExportDepartmentsToJson(false, 0)));
    WriteFile(Path(QStringLiteral("ars.json")), JsonToText(f.ExportAccessRightsToJson(false, 0)));
    WriteFile(Path(QStringLiteral("emps.json")), JsonToText(f.ExportEmployeesToJson(false, 0)));
    WriteFile(Path(QStringLiteral("keys.json")), JsonToText(f.ExportKeysToJson(false, 0)));

    // Passes the path through unchanged; it stands beside Pasted to show in the table which
    // readers open the file themselves.
    const auto FromFile = [](auto AImport) {
        return [AImport](const QString& s) { AImport(s); };
    };
    // For readers that take parsed JSON. The text was written by this test, so a parse failure is
    // an error of the test and not a refusal.
    const auto Pasted = [](auto AImport) {
        return [AImport](const QString& s) {
            const std::optional<TJSONValue> o = JsonParse(ReadFile(s));
            ASSERT_TRUE(o.has_value());
            AImport(*o);
        };
    };
    // Wraps a reader that needs the cards dump open, and closes it on both ways out. It takes any
    // arguments after the controller, so it fits inside FromFile with a path and inside Pasted
    // with a JSON value.
    const auto WithKeys = [this](auto AImport) {
        return [this, AImport](auto&&... AArgs) {
            TCtrInfo& k = KeyCtr();
            k.OpenCardsDump();
            try {
                AImport(k, AArgs...);
            } catch (...) {
                k.CloseCardsDump(false);
                throw;
            }
            k.CloseCardsDump(false);
        };
    };
    // Most keys are also the name of the file the reader takes. Two are not, "ctrkeys-to-facility"
    // and "keys-to-controller": they paste one list's export into the other kind of list, and
    // SourceOf gives the file for them.
    const std::map<QString, std::function<void(const QString&)>> aReaders = {
        {"devices.json", FromFile([this](const QString& s) { m_pDoc->ImportDevicesFromJson(s); })},
        {"tasks.json", FromFile([this](const QString& s) { m_pDoc->ImportTasksFromJsonFile(s, true); })},
        {"site.json", FromFile([this](const QString& s) { Fac().ImportFromJsonFile(s, true); })},
        {"ctrkeys.json",
         FromFile(WithKeys([](TCtrInfo& k, const QString& s) { k.ImportKeysFromJsonFile14(s, true); }))},
        {"ctrkeysclip.json",
         Pasted(WithKeys([](TCtrInfo& k, const TJSONValue& j) { k.ImportKeysFromJson(j, -1); }))},
        {"ctrkeys-to-facility", Pasted([this](const TJSONValue& j) { Fac().ImportCtrKeysFromJson(j, -1); })},
        {"keys-to-controller",
         Pasted(WithKeys([](TCtrInfo& k, const TJSONValue& j) { k.ImportFacKeysFromJson(j, -1); }))},
        {"ctrdoc.json", FromFile([this](const QString& s) {
             QString sWhy;
             // This reader reports a refusal by its result and a message, so both are turned into
             // the Exception that One expects.
             if (!KeyCtr().ImportFromJsonFile(s, true, nullptr, &sWhy))
                 throw Exception(sWhy);
         })},
        {"tzs.json", Pasted([this](const TJSONValue& j) { KeyCtr().ImportTZsFromJson(j, TTzListId::TzListIdInOut, 0); })},
        {"areas.json", Pasted([this](const TJSONValue& j) { Fac().ImportAreasFromJson(j, nullptr, -1); })},
        {"deps.json", Pasted([this](const TJSONValue& j) { Fac().ImportDepartmentsFromJson(j, nullptr, -1); })},
        {"ars.json", Pasted([this](const TJSONValue& j) { Fac().ImportAccessRightsFromJson(j, nullptr, -1); })},
        {"emps.json", Pasted([this](const TJSONValue& j) { Fac().ImportEmployeesFromJson(j, -1); })},
        {"keys.json", Pasted([this](const TJSONValue& j) { Fac().ImportKeysFromJson(j, -1); })},
    };
    // The file each reader takes its input from.
    const auto SourceOf = [](const QString& AReader) {
        if (AReader == QLatin1String("ctrkeys-to-facility"))
            return QStringLiteral("ctrkeysclip.json");
        if (AReader == QLatin1String("keys-to-controller"))
            return QStringLiteral("keys.json");
        return AReader;
    };
    // What the program writes reads back: each reader takes its own file.
    for (const auto& [sReader, fnImport] : aReaders) {
        SCOPED_TRACE(sReader.toStdString());
        // One writes the bytes it is given to this same path. As they are the file's own bytes,
        // the source files stay sound for the cases below.
        const TKind k{Path(SourceOf(sReader)), false, false, fnImport, {}};
        QString sWhy, sRefusal;
        EXPECT_EQ(char(One(k, ReadFile(k.sFile), sWhy, &sRefusal)), char(TOutcome::Accepted))
            << sWhy.toStdString() << sRefusal.toStdString();
    }

    struct TCase
    {
        const char* sReader;
        const char* sPointer; // the member changed, as a JSON pointer into the reader's file
        const char* sValue;   // its new JSON value; empty removes it
        const char* sNamed;   // what the refusal names
    };
    // The pointers count from 0 and the messages from 1: "/tasks/tasks/1/name" is refused as "Task
    // 2". Where an entry has a name or key, the message quotes it, so removing the name itself
    // leaves only the number, as in the department case.
    const TCase aCases[] = {
        {"devices.json", "/converters/converters/0/name", "5", R"(converter 1: "name" must be a text)"},
        {"devices.json", "/converters/converters/0/model", "99", R"("model" must be a whole number from 0 to 15)"},
        {"devices.json", "/converters/converters/0/model", "", R"(converter 1 ("net"): has no "model")"},
        {"devices.json", "/converters/converters/0/scanMethod", "7", R"("scanMethod" must be)"},
        {"devices.json", "/converters/converters/0/connect", "\"yes\"", R"("connect" must be true or false)"},
        {"devices.json", "/converters/converters/0/info/fwVersion", "\"3\"", R"("info": "fwVersion" must be)"},
        {"devices.json", "/converters/converters/0/ports/0/speed", "\"fast\"", R"(port 1 ("10.0.0.5:1000"): "speed")"},
        {"devices.json", "/converters/converters/0/ports/0/portType", "9", R"("portType" must be)"},
        {"devices.json", "/converters/converters/0/ports/0/controllers", "{}", R"("controllers" must be a list)"},
        {"devices.json", "/converters/converters/0/ports/0/controllers/1/id", "", R"(controller 2 ("c2"): has no "id")"},
        {"devices.json", "/converters/converters/0/ports/0/controllers/0/innerArea", "1", R"("innerArea" must be a text)"},
        {"devices.json", "/converters/converters/0/ports/0/controllers/0/info/passPoint", "12", R"("passPoint")"},
        {"tasks.json", "/tasks/tasks/1/name", "12", R"(Task 2: "name" must be a text)"},
        {"tasks.json", "/tasks/tasks/0/actions/0/type", "99", R"(action 1 "type" 99 is not a known type)"},
        {"tasks.json", "/tasks/tasks/0/triggers", "", R"(Task 1 ("morning"): has no "triggers")"},
        {"site.json", "/main/name", "7", R"("main": "name" must be a text)"},
        {"site.json", "/keys/sort", "\"1\"", R"("keys": "sort" must be)"},
        {"site.json", "/keys/keys/2/type", "9", R"("keys": key 3 ("0000A1B2C302"): "type" must be)"},
        {"site.json", "/employees/employees/0/birthDate", "\"2001-02-03\"", R"("birthDate" must be a whole number)"},
        {"site.json", "/departments/departments/0/departments/0/name", "", R"(department 1 ("Sales"): department 1: has no "name")"},
        {"site.json", "/accessRights/accessRights/0/ctrPerms/0/in", "70000", R"("in" must be a whole number from 0 to 65535)"},
        {"site.json", "/ctrs/0/ctrId", "\"1\"", R"("ctrId" must be)"},
        {"areas.json", "/areas/0/collapsed", "0", R"(area 1 ("Hall"): "collapsed" must be true or false)"},
        {"deps.json", "/departments/0/accessRight", "[]", R"("accessRight" must be a text)"},
        {"ars.json", "/accessRights/0/ctrPerms", "3", R"("ctrPerms" must be a list)"},
        {"emps.json", "/employees/1/email", "false", R"(employee 2 ("Petrov"): "email" must be a text)"},
        {"keys.json", "/keys/0/key", "\"xyz\"", R"(key 1 ("xyz"): "key" must be a key number in hexadecimal)"},
        {"keys.json", "/keys/1/functional", "1", R"("functional" must be true or false)"},
        {"keys-to-controller", "/keys/0/key", "", R"(key 1: has no "key")"},
        {"ctrkeys.json", "/keys/keys/0/access", "300", R"("access" must be a whole number from 0 to 255)"},
        {"ctrkeys.json", "/keys/keysSort", "\"a\"", R"("keysSort" must be)"},
        {"ctrkeysclip.json", "/keys/keys/1/type", "4", R"(key 2 ("000000000501"): "type" must be)"},
        {"ctrkeysclip.json", "/keys/keys/1/blocked", "\"no\"", R"("blocked" must be true or false)"},
        {"ctrkeys-to-facility", "/keys/keys/0/keyFlags", "-1", R"("keyFlags" must be)"},
        {"ctrdoc.json", "/schedule/timeZones/2/from", "\"7 h\"", R"("schedule": "timeZones": time zone 3: "from" must be a time)"},
        {"ctrdoc.json", "/lock/times/open", "\"1\"", R"("lock": "times": "open" must be)"},
        {"ctrdoc.json", "/eventLog/splitMode", "5", R"("eventLog": "splitMode" must be a whole number from 0 to 2)"},
        {"ctrdoc.json", "/keys/keys/0/key", "", R"("keys": key 1: has no "key")"},
        {"ctrdoc.json", "/main/oneReader", "1", R"("main": "oneReader" must be true or false)"},
        {"ctrdoc.json", "/schedule/modeTimeZones", "{}", R"("modeTimeZones" must be a list)"},
        {"tzs.json", "/schedule/timeZones/0/dows", "300", R"(time zone 1: "dows" must be a whole number from 0 to 255)"},
    };
    for (const TCase& r : aCases) {
        SCOPED_TRACE(std::string(r.sReader) + " " + r.sPointer);
        const QString sReader = QString::fromLatin1(r.sReader);
        // The sound file is parsed again for each case, so every document carries exactly one
        // change.
        std::optional<TJSONValue> oDoc = JsonParse(ReadFile(Path(SourceOf(sReader))));
        ASSERT_TRUE(oDoc.has_value());
        const TJSONValue::json_pointer ptr(r.sPointer);
        // Assigning through a pointer would create missing parents. This check makes a mistyped
        // path fail here, where it could otherwise pass as a change the reader ignores.
        ASSERT_TRUE(oDoc->contains(ptr.parent_pointer()));
        // A member to be removed has to exist, or the case would test the sound file. A replaced
        // one need not, since the assignment adds it. The new value is parsed as JSON, so "\"3\""
        // becomes a text and "5" a number.
        if (*r.sValue == '\0') {
            ASSERT_TRUE(oDoc->contains(ptr));
            (*oDoc)[ptr.parent_pointer()].erase(ptr.back());
        } else {
            (*oDoc)[ptr] = TJSONValue::parse(r.sValue);
        }
        // The changed document goes into a file of its own, which keeps the source files intact
        // for the cases that follow.
        const TKind k{Path(QStringLiteral("malformed.json")), false, false, aReaders.at(sReader), {}};
        QString sWhy, sRefusal;
        // The outcome Refused also covers the other half of the rule: One returns it only if
        // memory and database are the same as before the import.
        EXPECT_EQ(char(One(k, JsonToText(*oDoc), sWhy, &sRefusal)), char(TOutcome::Refused)) << sWhy.toStdString();
        // Only a part of the message is compared, so the text around the named member may change
        // without breaking the case.
        EXPECT_TRUE(sRefusal.contains(QString::fromUtf8(r.sNamed))) << sRefusal.toStdString();
    }
}

} // namespace
