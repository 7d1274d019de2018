// A controller tab's key writing as a program of its own, for the test that kills it at any moment:
// key_write_peer DBFILE SEED. It opens the document, connects its first controller (on the device
// emulator's pseudo-terminal), opens the key memory and then, without end, changes keys, saves the key
// memory or not, and writes all cells or the changed ones into the controller. It reports each step
// on its standard output as it is reached: "connected", "edited", "saved", "write all",
// "write changed", "written".

#include "app/uApp.h"
#include "controller_work/uCtrTabWork.h"
#include "devices/uDevDispatcher.h"
#include "devices/uDevSettings.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "support/EventWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

void Say(const char* ALine)
{
    std::printf("%s\n", ALine);
    std::fflush(stdout);
}

[[noreturn]] void Fail(const char* AWhy)
{
    std::fprintf(stderr, "key_write_peer: %s\n", AWhy);
    std::exit(2);
}

template <class F> void PumpUntil(F&& APred)
{
    while (!APred())
        ProcessEventsOrWait(20);
}

// A few keys added, removed, blocked, unblocked or given other zones.
void EditKeys(TCtrInfo& ACtrI, std::mt19937& ARnd)
{
    TCtrUpdateGuard oUpdate(ACtrI);
    TCardsDump& rDump = *ACtrI.m_oCardsDump;
    const int nEdits = 1 + int(ARnd() % 12);
    for (int i = 0; i < nEdits; ++i) {
        const int nKeys = rDump.m_oKeys.Count();
        const unsigned nWhat = nKeys < 40 ? 0 : ARnd() % 4;
        if (nWhat == 0 && nKeys < 600) {
            const uint64_t nNumber = 0x7A0000ull + (uint64_t(ARnd()) & 0xFFFFFFull) * 16;
            ACtrI.AddKey(TKeyNum(nNumber), TKeyType::ktSimple, 0, 1);
            continue;
        }
        TDKey* pKey = rDump.m_oKeys[int(ARnd() % unsigned(nKeys))];
        switch (nWhat) {
        case 1:
            pKey->m_nFlags |= dkmDelete;
            ACtrI.DeleteKeysWithFlag(dkmDelete, true);
            rDump.m_oKeys.ModifyAllKeyFlags(0, dkmDelete);
            break;
        case 2:
            ACtrI.SetKeyBlocked(pKey, 0, !pKey->m_aBanks[0].m_fBlocked);
            break;
        default:
            ACtrI.SetKeyBankParams(pKey, 0, ckmAccess, pKey->m_aBanks[0].m_nCell, false, uint8_t(1 + ARnd() % 255));
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        Fail("usage: key_write_peer DBFILE SEED");
    const QString sFile = QString::fromLocal8Bit(argv[1]);
    std::mt19937 rnd(unsigned(std::strtoul(argv[2], nullptr, 10)));

    TAppSettings oSettings(true);
    oSettings.m_sBackupDir = QFileInfo(sFile).absolutePath() + QStringLiteral("/bak");
    oSettings.m_nCtrRACParams = {};
    g_pAppSettings = &oSettings;
    TApp oApp(true);
    g_pApp = &oApp;
    TDevSettings rDev;
    rDev.m_nCtrScanTO = 150;
    rDev.m_nCtrScanTries = 1;
    rDev.m_nCtrScanTries2 = 1;
    rDev.m_nRtcAskPeriod = 1000;
    rDev.m_nCtrReconnectPeriod = 1000;
    SetDevSettings(rDev);
    TDbDoc oDoc;
    g_pDbDoc = &oDoc;
    oDoc.SetFileName(sFile);
    oDoc.Open(false);
    if (oDoc.m_oCtrs.empty())
        Fail("the document has no controller");
    TCtrInfo& rCtrI = *oDoc.m_oCtrs.front();

    oApp.m_oDevDispatcher = std::make_unique<TDevDispatcher>();
    oApp.m_oDevDispatcher->m_fnPrepareCvt = [](TDispCvt* ACvt) {
        // A request time-out that a loaded machine's emulator still meets.
        ACvt->SetParams(19200, 0, 0, false, 1500, 0);
        ACvt->SetCtrSearch(false);
    };
    TCtrTabWork oWork(
        &rCtrI, [&] { return oApp.m_oDevDispatcher.get(); }, [] { return QStringLiteral("Keys tab"); });
    oWork.DoCtrConnect();
    PumpUntil([&] { return oWork.CmdCount() == 0 && oWork.IsCtrConnected(); });
    rCtrI.OpenCardsDump();
    Say("connected");

    for (;;) {
        EditKeys(rCtrI, rnd);
        Say("edited");
        if (rnd() % 2 == 0) {
            rCtrI.SaveCardsDump();
            Say("saved");
        }
        const bool fAll = rnd() % 3 == 0;
        Say(fAll ? "write all" : "write changed");
        if (oWork.DoSyncKeys(true, fAll, 0))
            PumpUntil([&] { return oWork.CmdCount() == 0; });
        Say("written");
        if (rnd() % 4 == 0) {
            rCtrI.SaveCardsDump();
            Say("saved");
        }
    }
}
