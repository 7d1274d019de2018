#pragma once

// What the layers below the application core ask of the running program: its documents and backup
// folders, the CSV separator, the language-dependent texts and the newest supplied firmware. The
// application object is the one environment; while none exists (tests, tools) g_pAppEnv is null and
// the callers use their defaults. Main thread only.

#include "foundation/uAppTypes.h"

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>

class TAppEnv
{
public:
    // The first environment made becomes g_pAppEnv until it goes.
    TAppEnv();
    virtual ~TAppEnv();

    // ACanCreate creates a missing folder (a failure raises EOSError).
    virtual QString GetFullDocDirPath(bool ACanCreate) = 0;
    virtual QString GetFullBackupDirPath(bool ACanCreate) = 0;

    // The settings' CSV separator, else the locale's list separator.
    QChar GetCsvDelimiter() const;

    // The version of the newest supplied firmware: 0 for a model without an entry; with a known type
    // that type's version; with the unknown type the first type whose version equals AVersion,
    // stored in VType.
    virtual uint32_t GetNewCtrFwVersion(TCtrModel AModel, uint32_t AVersion, TCtrFwType& VType) const = 0;
    virtual uint32_t GetNewCvtFwVersion(TCvtModel AModel, uint32_t AVersion, TCvtFwType& VType) const = 0;

    // The language-dependent texts, rebuilt when the language changes.
    std::array<QString, 3> m_aDirectStrs;                                               // by TPassageDirection
    std::array<QString, static_cast<int>(TCtrEventType::ceKeyNumber) + 1> m_aEventStrs; // by TCtrEventType
    std::array<QString, 4> m_aKeyTypeAbbrs; // by TKeyType: " ", "S", "B", "M"
    std::array<QString, 2> m_aTzEverStrs;   // access 0 and 255: "Never", "Ever"
    std::array<QString, 2> m_aFlagStrs{QStringLiteral("-"), QStringLiteral("+")};
    std::array<QString, 2> m_aRdModeAbbrs{QStringLiteral("iButton"), QStringLiteral("Wiegand")};
    std::array<QString, 3> m_aCvtFwTypes; // by TCvtFwType
    std::array<QString, 6> m_aCtrFwTypes; // by TCtrFwType
};

// The program's environment (the application object); null while there is none.
extern TAppEnv* g_pAppEnv;

// The separator of the CSV files the program writes and reads: the environment's (GetCsvDelimiter), else
// the locale's list separator.
QChar CsvDelimiter();
// A flag in a table cell: the environment's texts of a set and a cleared flag, else "+" and "-".
QString FlagCellText(bool AValue);
// A flag cell read back: set unless it is empty or the cleared flag's text, so that what an export
// writes reads back.
bool FlagCellSet(const QString& ACell);
