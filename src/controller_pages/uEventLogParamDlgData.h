#pragma once

// The rules of the "Event log parameters" dialog without its widgets: where and how one controller's
// events are logged, either the common event-log settings of the program (the folder then shown with
// the controller's id folder below it) or the controller's own. The working values are loaded for the
// mode shown, switching the mode drops what was typed, the folder dialog starts in the nearest
// existing folder and adds the id folder in the common mode, and Apply stores the own settings in the
// controller or the common ones in the settings (without the id folder). Folders use "/"; the id
// folder is compared as the file system compares names, by case. Nothing is stored before Apply.
// Main thread only.

#include "foundation/uAppTypes.h"

#include <QString>

#include <vector>

class TCtrInfo;
class TKeyFormat;
class TKeyFormatList;

class TEventLogParamDlgData
{
public:
    explicit TEventLogParamDlgData(TCtrInfo* ACtrI);

    // The key formats offered: those of the list that can format, in the list's order.
    static std::vector<TKeyFormat*> OfferedKeyFormats(const TKeyFormatList& AList);
    // The common folder of a folder shown in the common mode: without its last component (and the
    // trailing "/") when that is the controller's id text, else the folder itself.
    static QString CommonDirOf(const QString& ALogDir, const QString& AIdText);
    // A typed text without trailing blanks and control characters.
    static QString TrimmedEditText(const QString& AText);

    TCtrInfo* CtrInfo() const { return m_pCtrI; }
    // The controller's id text, the name of its folder under the common one.
    QString IdText() const;

    // The working values for the mode m_fIndividual (the controller's own, or the common ones).
    void LoadModeSettings();
    // Switches the mode; a change loads the other mode's values, dropping what was typed. True when
    // it changed.
    bool SetIndividual(bool AIndividual);

    // The folder dialog: the folder it starts in, the nearest existing one of the shown folder (a
    // typed text taken first when AEdited) under the documents folder.
    QString DialogStartDir(const QString& AEditText, bool AEdited);
    // A folder chosen in the dialog: in the common mode the id folder is added unless it ends the
    // choice already; the result relative to the documents folder when it lies inside it. Returns the
    // folder to show.
    QString FolderChosen(const QString& AChosen);
    // "Show in the file manager": the nearest existing folder of the edit's text under the documents folder.
    QString FolderToShow(const QString& AEditText) const;

    // Stores the values: the own settings into the controller, or the common ones into the settings
    // (the controller then follows them). A failure to store raises.
    void Apply();

    bool m_fIndividual = false;
    QString m_sLogDir;
    TEvLogSplitMode m_nSplit = TEvLogSplitMode::elsNone;
    int32_t m_nMin = 0;
    TKeyFormat* m_pKeyNumFmt = nullptr;

    static constexpr int32_t kMaxMin = 9999;

private:
    static QString DocDir();

    TCtrInfo* m_pCtrI;
};
