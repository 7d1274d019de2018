#pragma once

// The switches of one command line of the program: filled from the process's arguments at start-up
// and, in the running instance, from the text a second start hands over. A switch is an argument
// that begins with "-" or "/"; "name=value" gives it a value, the name is compared in lower case and
// unknown names and plain parameters are ignored. Main thread only.

#include "foundation/Zyb.Application.h"
#include "foundation/uAppTypes.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TAppCmdLineInfo : public TCommandLineInfo
{
public:
    TAppCmdLineInfo() = default;

    // One switch argument without its "-" or "/".
    void ParseSwitch(const QString& AArg);
    // Appends the ids of a "ctrs" value cut at every ",", ";" and blank.
    void ParseCtrIds(const QString& AValue);
    // Appends one id: compact text beginning with a lower-case "z" or "g", else an integer below
    // 4294967295; false for an empty or unreadable item and for the id 0, which are skipped.
    bool AddCtrId(const QString& AItem);

    bool m_fAutorun = false;
    bool m_fOpenAlways = false;
    bool m_fNewAlways = false;
    bool m_fNoElevated = false;
    QString m_sAppCfgFile;
    QString m_sDocDir;
    int32_t m_nSpeed = -1;
    TCvtModel m_nModel = TCvtModel::CvtModelUndef;
    int32_t m_nAutoExit = -1; // -1 not given, else 0 or 1
    bool m_fSilentMode = false;
    QString m_sPort;
    QStringList m_aPorts;
    std::vector<uint32_t> m_aAutoCtrIds;
    QString m_sRdPort = QStringLiteral("?"); // "?" = not given

protected:
    void HandleParam(const QString& AParam, bool AFlag, bool ALast) override;
};

// One argument quoted so that the command-line splitting (SplitCommandLine) gives it back unchanged.
QString QuoteCmdLineArg(const QString& AArg);
// The arguments joined into one command-line text (no program path), each quoted as needed.
QString JoinCmdLineArgs(const QStringList& AArgs);
