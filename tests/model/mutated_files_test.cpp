// Files the program reads, mutated at random from sound ones the program wrote: every reader either
// reads them or refuses them with its own error, never crashes, and never changes or loses what was
// stored. The run is seeded (BRELV_MUTATION_SEED overrides the seed; a failure names the seed and the
// case) and bounded by a count of inputs per reader, not by time.

#include "CtrEvLogTestUtil.h"
#include "foundation/AppSettingsFileFixture.h"
#include "foundation/uAppSettingsFile.h"
#include "foundation/uException.h"
#include "foundation/uGuiHandbooks.h"
#include "foundation/uKeyFormat.h"
#include "foundation/uTableExport.h"
#include "model/uDbTypesCtrDoc.h"
#include "support/TextMutator.h"

namespace {

// Applies to each source that is mutated, so a test that mutates two resources runs twice this
// number.
constexpr int nInputsPerReader = 400;

// A variable that is unset, empty or not a decimal number fails the conversion and gives the
// built-in seed. A value of 0 converts and is used as given.
unsigned SeedOfRun()
{
    const QByteArray a = qgetenv("BRELV_MUTATION_SEED");
    bool fOk = false;
    const unsigned n = a.toUInt(&fOk);
    return fOk ? n : 20261214u;
}

// Each test writes a sound file with the program's own code, reads its bytes back and hands them
// to ForEachMutation, which feeds damaged copies to the reader under test. Secrets go to a fake
// store owned by the fixture.
class MutatedFiles : public CtrEvLogFixture
{
protected:
    void SetUp() override
    {
        CtrEvLogFixture::SetUp();
        m_nSeed = SeedOfRun();
        // The store is registered by pointer and stays in use until TearDown withdraws it, so it
        // has to be a member and not a local variable.
        SetSecretStore(&m_oSecrets);
    }
    void TearDown() override
    {
        // Withdrawn while the member is still alive, so that no pointer to a destroyed store
        // remains for the next test.
        SetSecretStore(nullptr);
        CtrEvLogFixture::TearDown();
    }

    QString File(const char* AName) const { return m_oDir.path() + QLatin1Char('/') + QLatin1String(AName); }
    static void WriteAll(const QString& APath, const QByteArray& AData)
    {
        // Truncation matters because the same name is written again and again: a shorter input
        // must not keep the tail of a longer one.
        QFile f(APath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(AData), AData.size());
    }
    // Runs AReader over nInputsPerReader mutations of ASource; AReader reports failures itself.
    template <typename F> void ForEachMutation(const QByteArray& ASource, unsigned ASalt, F&& AReader)
    {
        // The salt gives each test its own sequence from the one seed of the run.
        TMutator m(m_nSeed ^ ASalt);
        // A fatal failure inside the reader only leaves that function, so the loop checks for it
        // here and stops instead of repeating it for the remaining inputs.
        for (int i = 0; i < nInputsPerReader && !HasFatalFailure(); ++i) {
            SCOPED_TRACE(::testing::Message() << "seed " << m_nSeed << ", input " << i);
            // Every input is made from the sound source and not from the previous mutation, so
            // damage does not pile up.
            AReader(m.Mutate(ASource));
        }
    }

    unsigned m_nSeed = 0;
    TFakeSecretStore m_oSecrets;
};

// A refused settings file is set aside whole under a new name; neither it nor a read one is ever changed.
TEST_F(MutatedFiles, SettingsFilesAreReadOrSetAsideAndNeverChanged)
{
    TAppSettings s(false);
    FillNonDefaults(s);
    s.SetFileName(File("Brelvapp.json"));
    s.m_fPrettyJson = true;
    SaveAppSettings(s, TSettingsFileUse::sfuExport);
    const QByteArray aSound = ReadAll(s.FileName());
    ASSERT_FALSE(aSound.isEmpty());
    ForEachMutation(aSound, 1, [&](const QByteArray& a) {
        // A file set aside for an earlier input is removed first, otherwise it could be taken for
        // the result of this one.
        const QString sKept = s.FileName() + QStringLiteral(".unreadable");
        QFile::remove(sKept);
        WriteAll(s.FileName(), a);
        TAppSettings back(false);
        back.SetFileName(s.FileName());
        EXPECT_NO_THROW(LoadAppSettings(back, TSettingsFileUse::sfuProgram));
        // A file still under its own name was read and must hold the same bytes as before. If it
        // is gone, it was refused, and the bytes must be found under the other name.
        if (QFile::exists(s.FileName()))
            EXPECT_EQ(ReadAll(s.FileName()), a);
        else
            EXPECT_EQ(ReadAll(sKept), a) << "a refused file is kept aside as it was";
    });
}

TEST_F(MutatedFiles, ControllerDocumentsAreAppliedOrRefusedWithoutAChange)
{
    TCtrInfo& c = NewCtr(Flags({TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfAPB, TCtrFlag::ctrfAntiCovid}), 64);
    c.OpenCardsDump();
    for (int i = 0; i < 20; ++i) {
        TDKey* k = c.m_oCardsDump->m_oKeys[c.AddKey(TKeyNum(uint64_t(0x1000 + i)), TKeyType::ktSimple, 0, 0)];
        c.SetKeyBankParams(k, 0, ~0u, i, false, 255);
    }
    c.ExportToJsonFile(File("ctr.json"));
    const QByteArray aSound = ReadAll(File("ctr.json"));
    ForEachMutation(aSound, 2, [&](const QByteArray& a) {
        WriteAll(File("ctr.json"), a);
        // An accepted input may change the keys of this controller, which all inputs share, so the
        // state to compare with is taken anew each time.
        std::vector<QString> aBefore;
        for (int i = 0; i < c.m_oCardsDump->m_oKeys.Count(); ++i)
            aBefore.push_back(c.m_oCardsDump->m_oKeys[i]->m_rKeyNum.ToHexHL());
        // Cleared first, so that a flag found set after a refusal can only come from this import.
        c.SetCardsDumpModifiedFlag(false);
        QString sWhy;
        bool fApplied = false;
        try {
            // The import reports a refusal by returning false with a reason in sWhy. An exception
            // counts as a failure even if the file is damaged.
            fApplied = c.ImportFromJsonFile(File("ctr.json"), true, nullptr, &sWhy);
        } catch (const Exception& e) {
            ADD_FAILURE() << "raised: " << e.Message().toStdString();
        }
        if (fApplied)
            return;
        EXPECT_FALSE(sWhy.isEmpty());
        std::vector<QString> aAfter;
        for (int i = 0; i < c.m_oCardsDump->m_oKeys.Count(); ++i)
            aAfter.push_back(c.m_oCardsDump->m_oKeys[i]->m_rKeyNum.ToHexHL());
        // Comparing the lists as a whole also catches a key that was added, dropped or moved, not
        // just a changed number.
        EXPECT_EQ(aAfter, aBefore) << sWhy.toStdString();
        EXPECT_FALSE(c.m_oCardsDump->m_fModified);
    });
}

TEST_F(MutatedFiles, KeyFormatsAndHandbooksReadWhatTheyCan)
{
    const QByteArray aFormats = LoadKeyFormatsResource();
    ASSERT_FALSE(aFormats.isEmpty());
    ForEachMutation(aFormats, 3, [&](const QByteArray& a) {
        TKeyFormatList list;
        list.LoadDefaultFormatsFromJson(a);
        // Whatever could be read from the damaged text, the list may not grow beyond 64 formats.
        EXPECT_LE(list.Count(), 64);
    });
    TMyActionHdbk().Init(); // registers the handbook resources
    for (const char* pName : {":/handbooks/RACTIONS", ":/handbooks/RTOOLS"}) {
        QFile f(QString::fromLatin1(pName));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << pName;
        const QByteArray aSound = f.readAll();
        ForEachMutation(aSound, 4, [&](const QByteArray& a) {
            // A handbook entry that is not an object raises the program's own error.
            try {
                // Both loaders are offered the inputs of both resources. Only the program's own
                // exception is accepted; one of another type would leave the block and fail the
                // test.
                TMyActionHdbk().LoadFromJson(a);
                TMyToolHdBk().LoadFromJson(a);
            } catch (const Exception&) {
            }
        });
    }
}

// The event-log reader reads any text; opening a log to append keeps every complete line of it, or
// moves a file that holds no log aside unchanged.
TEST_F(MutatedFiles, EventLogsKeepEveryCompleteLine)
{
    TEvLogFile w;
    w.SetFileName(File("ZOZI.csv"));
    w.SetEvLogSValues(TEvLogParams::FromBits(0x1FFFE));
    TEvLogParsOrder order;
    // Fills the 15 places with the parameters 2 to 16 in ascending order.
    for (int i = 0; i < 15; ++i)
        order[size_t(i)] = TEvLogParam(i + 2);
    w.SetParsOrder(order);
    w.OpenToWrite(false);
    for (int i = 0; i < 40; ++i) {
        TEvLogRec r;
        r.m_nEvPos = i;
        r.m_nTypeId = i % 35;
        r.m_dtDate = EncodeDateTime(2024, 3, 5, 9, i % 60, 7, 0);
        // The separator and the quotes in the name force quoting, so mutations can also break a
        // quoted field.
        r.m_sUserName = QStringLiteral("Doe; \"J\" %1").arg(i);
        r.m_nRaw = 0x0102030405060708ull * uint64_t(i);
        w.AddEvent(r);
    }
    w.Close();
    const QByteArray aSound = ReadAll(File("ZOZI.csv"));
    ForEachMutation(aSound, 5, [&](const QByteArray& a) {
        QDir dir(m_oDir.path());
        // The pattern also matches names with something appended, so a log set aside for the
        // previous input disappears as well.
        for (const QString& s : dir.entryList({QStringLiteral("ZOZI.csv*")}, QDir::Files))
            dir.remove(s);
        WriteAll(File("ZOZI.csv"), a);
        {
            // The block ends the life of the reader before the same file is opened for appending.
            TEvLogFile r;
            r.SetFileName(File("ZOZI.csv"));
            r.OpenToRead();
            TEvLogRec rec;
            // Every event the reader counts must also be retrievable, however damaged its line is.
            for (int i = 0; i < r.EventCount(); ++i)
                EXPECT_TRUE(r.GetEvent(i, rec));
            r.CheckAndUpate();
        }
        TCurrEvLogFile cur;
        cur.SetFileName(File("ZOZI.csv"));
        cur.Open(false);
        cur.AddEvent(TEvLogRec());
        cur.Close();
        const QByteArray aNow = ReadAll(File("ZOZI.csv"));
        if (QFile::exists(File("ZOZI.csv.foreign"))) {
            EXPECT_EQ(ReadAll(File("ZOZI.csv.foreign")), a);
        } else {
            // Everything up to the last line break is complete. Without any line break lastIndexOf
            // gives -1, the length becomes 0, and the check passes for any content.
            const QByteArray aComplete = a.left(a.lastIndexOf('\n') + 1);
            EXPECT_TRUE(aNow.startsWith(aComplete));
        }
        // One line of the file is not an event. A log holding only the record added here has two
        // line breaks and a count of 1.
        EXPECT_EQ(cur.EventCount(), aNow.count('\n') - 1);
    });
}

TEST_F(MutatedFiles, CsvTablesAreReadCellByCell)
{
    TCsvTableExport out;
    out.m_fUtf8 = true;
    out.Open(5, 30, File("t.csv"));
    for (int r = 0; r < 30; ++r) {
        for (int c = 0; c < 5; ++c)
            out.SetValue(QStringLiteral("r%1 \"c%2\";\r\nx").arg(r).arg(c));
        out.NextRow();
    }
    out.Commit();
    out.Close(false);
    const QByteArray aSound = ReadAll(File("t.csv"));
    ForEachMutation(aSound, 6, [&](const QByteArray& a) {
        WriteAll(File("t.csv"), a);
        TCsvTableImport in;
        in.Load(File("t.csv"));
        QString s;
        int nRows = 0;
        // The first row is current right after loading, so it is read before NextRow is called.
        // The bound ends the loop should a reader never come to the last row.
        do {
            for (int c = 0; c < in.m_nColCount; ++c) {
                in.GetAsString(s);
                in.NextColumn(1);
            }
            ++nRows;
        } while (in.NextRow() && nRows < 100000);
        // Each further row needs at least one byte to separate it from the one before. Three bytes
        // can thus give four rows at most, and an empty file one.
        EXPECT_LE(nRows, a.size() + 1);
    });
}

} // namespace
