#pragma once

// The application object: the part of it that the data model and the pages share (its update bracket,
// the program's folders, the CSV separator, the texts of table cells and the newest supplied firmware
// versions). Start-up, commands, messages and the senders are added to this class with the
// application core. Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uNotifier.h"
#include "foundation/uSet.h"

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

class TAppSettings;

class TApp : public TSimpleNotifier
{
public:
    enum class TAppUFlag : uint8_t
    {
        aufWebcamList,
        aufWebcamPresent,
        aufAppCmdList,
        aufAppCmdStatus,
        aufAppMsgList,
        aufCcidReaderList,
    };
    using TAppUFlags = TSet<TAppUFlag, 8>;

    // One supplied firmware per type: converters types 1 and 2, controllers 1 to 5 (slot = type - 1).
    using TCvtFwTypeToInfoMap = std::array<TCvtFwInfo, 2>;
    using TCtrFwTypeToInfoMap = std::array<TCtrFwInfo, 5>;

    explicit TApp(bool APortable = false);
    ~TApp() override;

    // Update bracket: the outermost EndUpdate notifies only when a flag was raised.
    void BeginUpdate() { ++m_nUpdate; }
    void EndUpdate();
    // Flag numbers 0 to 7; others are ignored.
    void AddUpdateFlag(int AFlag);
    void AddUpdateFlag(TAppUFlag AFlag) { AddUpdateFlag(static_cast<int>(AFlag)); }
    // Publishes the collected flags in m_nU, clears them and calls the observers.
    void DoNotifyAll() override;

    // Folders; ACanCreate creates a missing folder (a failure raises EOSError).
    QString GetDataDir(bool ACanCreate) const;
    QString GetBaseDocDir(bool ACanCreate) const;
    QString GetFullDocDirPath(bool ACanCreate);
    QString GetFullBackupDirPath(bool ACanCreate);
    QString GetFullPhotoDirPath(bool ACanCreate);
    QString GetFullPhotoPath(const QString& AFileName, bool ACanCreate);
    QString GetFullEvLogDir(const QString& ADir, bool ACanCreate);
    QString GetFullDebugLogPath(bool ACanCreate) const;
    // Forgets the cached documents and photo folders.
    void UpdateDirPaths();

    // The settings' CSV separator, else the locale's list separator.
    QChar GetCsvDelimiter() const;

    // Rebuilds the language-dependent texts (m_aTzEverStrs, m_aKeyTypeAbbrs).
    void UpdateLocStrings();

    // The version of the newest supplied firmware (see the firmware catalogues): 0 for a model without
    // an entry; with a known type that type's version; with the unknown type the first type whose version
    // equals AVersion, stored in VType.
    uint32_t GetNewCtrFwVersion(TCtrModel AModel, uint32_t AVersion, TCtrFwType& VType) const;
    uint32_t GetNewCvtFwVersion(TCvtModel AModel, uint32_t AVersion, TCvtFwType& VType) const;

    // The executable's full file name.
    static QString ExeFileName();

    int32_t m_nUpdate = 0;
    TAppUFlags m_nUpdateFlags;
    TAppUFlags m_nU;
    QString m_sFullDocDirPath;
    QString m_sFullPhotoDirPath;
    bool m_fPortable = false;

    std::vector<TCvtFwTypeToInfoMap> m_oCvtFws;
    std::map<TCvtModel, int> m_oCvtFwMap; // model -> index into m_oCvtFws
    std::vector<TCtrFwTypeToInfoMap> m_oCtrFws;
    std::map<TCtrModel, int> m_oCtrFwMap;

    std::array<QString, 4> m_aKeyTypeAbbrs; // by TKeyType: " ", "S", "B", "M"
    std::array<QString, 2> m_aTzEverStrs;   // access 0 and 255: "Never", "Ever"
    std::array<QString, 2> m_aFlagStrs{QStringLiteral("-"), QStringLiteral("+")};
};

// The one application object and the one settings object; null while there are none. The start-up
// sets them; tests set them to objects of their own.
extern TApp* g_pApp;
extern TAppSettings* g_pAppSettings;
