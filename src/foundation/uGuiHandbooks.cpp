/*
 * Turns two JSON handbooks, one of actions and one of tools, into groups of entries and shares one
 * instance of each by reference count. The text comes from the installed language source if that
 * supplies one, else from the compiled-in resources. A common walker then reports each group
 * before its entries, an order the callbacks depend on because they append entries to the last
 * group.
 */
#include "foundation/uGuiHandbooks.h"

#include "foundation/uException.h"
#include "foundation/uJson.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <memory>
#include <optional>

// Q_INIT_RESOURCE must be used outside any namespace, hence this plain static function. It
// registers the resources even when they are linked from a static library, where they could
// otherwise be missing.
static void InitHandbookResources()
{
    Q_INIT_RESOURCE(uGuiHandbooks);
}

namespace {

std::optional<TJSONValue> ParseHandbook(const QByteArray& AJson)
{
    QByteArray text = AJson;
    // A UTF-8 byte order mark is not part of the JSON text, so it is cut off before parsing.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    return JsonParse(text);
}

// Returns its argument so that the check can stand inside a call.
const TJSONValue& RequireObject(const TJSONValue& AValue)
{
    if (!AValue.is_object())
        throw Exception(QObject::tr("The handbook holds an entry that is not an object."));
    return AValue;
}

// Calls AGroup for each group object and AEntry for each element of its AEntries array.
template <typename FGroup, typename FEntry>
void WalkGroups(const TJSONValue& ARoot, const char* AEntries, FGroup&& AGroup, FEntry&& AEntry)
{
    const TJSONValue* groups = nullptr;
    if (!JsonTryGetArray(ARoot, "groups", groups))
        return;
    for (const TJSONValue& g : *groups) {
        RequireObject(g);
        QString name;
        JsonTryGetStr(g, "name", name);
        AGroup(name);
        const TJSONValue* entries = nullptr;
        // The group has already been reported, so one without entries stays in the handbook with
        // an empty list.
        if (!JsonTryGetArray(g, AEntries, entries))
            continue;
        for (const TJSONValue& e : *entries)
            AEntry(RequireObject(e));
    }
}

} // namespace

namespace {
THandbookSource g_fnLanguageSource;
} // namespace

void SetHandbookLanguageSource(THandbookSource ASource)
{
    // Takes effect at the next load; a handbook already open keeps its contents. An empty function
    // brings back the built-in texts.
    g_fnLanguageSource = std::move(ASource);
}

QByteArray LoadHandbookResource(const QString& AName)
{
    if (g_fnLanguageSource) {
        // Only a missing value falls through to the resources; an empty text counts as an answer.
        if (std::optional<QByteArray> text = g_fnLanguageSource(AName))
            return *text;
    }
    InitHandbookResources();
    const QDir dir(QStringLiteral(":/handbooks"));
    // Resource paths are case-sensitive, so the folder is listed and compared name by name. A
    // match that cannot be opened also ends as "not found".
    for (const QString& entry : dir.entryList(QDir::Files)) {
        if (entry.compare(AName, Qt::CaseInsensitive) != 0)
            continue;
        QFile f(dir.filePath(entry));
        if (f.open(QIODevice::ReadOnly))
            return f.readAll();
    }
    throw Exception(QObject::tr("Resource %1 not found").arg(AName));
}

void TMyActionHdbk::Init()
{
    LoadFromJson(LoadHandbookResource(QStringLiteral("rActions")));
}

void TMyActionHdbk::LoadFromJson(const QByteArray& AJson)
{
    // Cleared before parsing, so a reload replaces the old groups and an unusable text leaves
    // none.
    m_oGroups.clear();
    const std::optional<TJSONValue> root = ParseHandbook(AJson);
    if (!root || !root->is_object())
        return;
    WalkGroups(
        *root, "actions",
        [this](const QString& name) {
            m_oGroups.push_back(TMahGroup{name, {}});
        },
        [this](const TJSONValue& e) {
            uint16_t cmd = 0;
            // Commands count from 1 in the text and from 0 in the enumeration. Entries with a
            // missing or out-of-range command are skipped without an error.
            if (!JsonTryGetWord(e, "command", cmd) || cmd < 1 || cmd > MyActionKindCount)
                return;
            TMahAction a;
            a.m_nAction = static_cast<TMyActionKind>(cmd - 1);
            JsonTryGetStr(e, "name", a.m_sName);
            m_oGroups.back().m_oActions.push_back(std::move(a));
        });
}

namespace {
std::unique_ptr<TMyActionHdbk> g_pActionHdbk;
std::unique_ptr<TMyToolHdBk> g_pToolHdbk;
} // namespace

TMyActionHdbk* TMyActionHdbk::Open()
{
    if (!g_pActionHdbk) {
        auto h = std::make_unique<TMyActionHdbk>();
        h->Init();
        // Stored only after Init succeeds: if loading throws, nothing is kept and the next Open
        // tries again.
        g_pActionHdbk = std::move(h);
    }
    ++g_pActionHdbk->m_nRefCount;
    return g_pActionHdbk.get();
}

void TMyActionHdbk::Close()
{
    // A Close with no instance does nothing. After the last one, pointers obtained from Open are
    // invalid.
    if (g_pActionHdbk && --g_pActionHdbk->m_nRefCount <= 0)
        g_pActionHdbk.reset();
}

void TMyToolHdBk::Init()
{
    LoadFromJson(LoadHandbookResource(QStringLiteral("rTools")));
}

void TMyToolHdBk::LoadFromJson(const QByteArray& AJson)
{
    m_oGroups.clear();
    const std::optional<TJSONValue> root = ParseHandbook(AJson);
    if (!root || !root->is_object())
        return;
    m_aToolMap.fill(-1);
    WalkGroups(
        *root, "tools",
        [this](const QString& name) {
            m_oGroups.push_back(TMthGroup{name, {}});
        },
        [this](const TJSONValue& e) {
            int32_t type = 0;
            if (!JsonTryGetInt(e, "type", type) || type < 1 || type > MyToolTypeCount)
                return;
            TMthGroup& group = m_oGroups.back();
            TMthTool t;
            t.m_nType = static_cast<TMyToolType>(type - 1);
            JsonTryGetStr(e, "name", t.m_sName);
            group.m_oTools.push_back(std::move(t));
            const int32_t groupIdx = static_cast<int32_t>(m_oGroups.size() - 1);
            // The size is read after the push, so it is the position plus 1: the third tool of
            // group 2 gives 0x02000003. When a type occurs twice, both stay in the list and the
            // map points to the later one.
            m_aToolMap[type - 1] = (groupIdx << 24) | static_cast<int32_t>(group.m_oTools.size());
        });
}

const TMthTool* TMyToolHdBk::GetToolByType(TMyToolType AType, int& VGroupIdx, int& VToolIdx) const
{
    const int32_t entry = Ord(AType) < MyToolTypeCount ? m_aToolMap[Ord(AType)] : -1;
    if (entry == -1) {
        VGroupIdx = -1;
        VToolIdx = -1;
        return nullptr;
    }
    // Shifted as unsigned so that a group index above 127 does not come out negative. 0x02000003
    // gives group 2 and tool 2. The returned pointer lasts until the handbook is reloaded or
    // freed.
    VGroupIdx = static_cast<int>(static_cast<uint32_t>(entry) >> 24);
    VToolIdx = (entry & 0xFFFFFF) - 1;
    return &m_oGroups[VGroupIdx].m_oTools[VToolIdx];
}

TMyToolHdBk* TMyToolHdBk::Open()
{
    if (!g_pToolHdbk) {
        auto h = std::make_unique<TMyToolHdBk>();
        h->Init();
        g_pToolHdbk = std::move(h);
    }
    ++g_pToolHdbk->m_nRefCount;
    return g_pToolHdbk.get();
}

void TMyToolHdBk::Close()
{
    if (g_pToolHdbk && --g_pToolHdbk->m_nRefCount <= 0)
        g_pToolHdbk.reset();
}

QStringList HandbookLines(const QByteArray& AText)
{
    // Splitting an empty text would give one empty line instead of none.
    if (AText.isEmpty())
        return {};
    return QString::fromUtf8(AText).split(QStringLiteral("\r\n"));
}
