#pragma once

// The handbooks of user actions (for the hot-key settings) and of tool-bar buttons (for the
// tool-bar settings): JSON texts compiled into the program as the resources "RACTIONS" and "RTOOLS".
// A handbook is shared by a reference count: Open() creates and loads it for the first user,
// Close() frees it when the last user lets go. Main thread only.

#include "foundation/uGuiTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

struct TMahAction
{
    TMyActionKind m_nAction = TMyActionKind::maOpenItems;
    QString m_sName; // may be empty: the action is shown by its own hint, else its caption
};

struct TMahGroup
{
    QString m_sName;
    std::vector<TMahAction> m_oActions;
};

class TMyActionHdbk
{
public:
    int32_t m_nRefCount = 0;
    std::vector<TMahGroup> m_oGroups;

    // Loads the handbook from the resource. Text that is not a JSON object leaves it empty; a missing
    // resource or a group or entry that is not an object raises Exception.
    void Init();
    // Loads from the given JSON text (what Init reads from the resource).
    void LoadFromJson(const QByteArray& AJson);

    // The shared instance: Open adds a reference (creating and loading on the first), Close drops one.
    static TMyActionHdbk* Open();
    static void Close();
};

struct TMthTool
{
    TMyToolType m_nType = TMyToolType::mtSeparator;
    QString m_sName;
};

struct TMthGroup
{
    QString m_sName;
    std::vector<TMthTool> m_oTools;
};

class TMyToolHdBk
{
public:
    int32_t m_nRefCount = 0;
    std::vector<TMthGroup> m_oGroups;
    // Per tool kind: -1 when absent, else the group index in bits 24..31 and the tool's position in
    // that group plus 1 in bits 0..23.
    std::array<int32_t, MyToolTypeCount> m_aToolMap;

    TMyToolHdBk() { m_aToolMap.fill(-1); }

    void Init();
    void LoadFromJson(const QByteArray& AJson);

    // The entry of a tool kind, or nullptr with both indexes -1 when the handbook has none.
    const TMthTool* GetToolByType(TMyToolType AType, int& VGroupIdx, int& VToolIdx) const;

    static TMyToolHdBk* Open();
    static void Close();
};

// A source of handbooks in the interface language (installed by the application core when a
// language is loaded): it gives the text of the named handbook, or nothing to use the built-in one.
using THandbookSource = std::function<std::optional<QByteArray>(const QString& AName)>;
void SetHandbookLanguageSource(THandbookSource ASource);

// The raw text of a handbook resource ("RACTIONS" or "RTOOLS", matched without regard to case).
// Raises Exception when there is no such resource.
QByteArray LoadHandbookResource(const QString& AName);
// The lines of a text handbook ("RCONFIRMS", "RFONTS"): CR LF between lines, none after the last;
// an empty text has no lines.
QStringList HandbookLines(const QByteArray& AText);
