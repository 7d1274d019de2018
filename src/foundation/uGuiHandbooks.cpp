#include "foundation/uGuiHandbooks.h"

#include "foundation/uException.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

static void InitHandbookResources()
{
    Q_INIT_RESOURCE(uGuiHandbooks);
}

using json = nlohmann::ordered_json;

namespace {

json ParseHandbook(const QByteArray& AJson)
{
    QByteArray text = AJson;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    return json::parse(text.constBegin(), text.constEnd(), nullptr, false);
}

// The text of a value of any kind: a string its text, a number its digits, a literal its word.
std::optional<QString> ValueText(const json& AObj, const char* AKey)
{
    auto it = AObj.find(AKey);
    if (it == AObj.end())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_discarded() || it->is_structured() || it->is_null())
        return std::nullopt;
    return QString::fromStdString(it->dump());
}

std::optional<int64_t> IntValue(const json& AObj, const char* AKey, int64_t AMin, int64_t AMax)
{
    auto it = AObj.find(AKey);
    if (it == AObj.end() || !it->is_number_integer())
        return std::nullopt;
    int64_t n = 0;
    if (it->is_number_unsigned()) {
        const uint64_t u = it->get<uint64_t>();
        if (u > static_cast<uint64_t>(AMax))
            return std::nullopt;
        n = static_cast<int64_t>(u);
    } else {
        n = it->get<int64_t>();
    }
    if (n < AMin || n > AMax)
        return std::nullopt;
    return n;
}

const json& RequireObject(const json& AValue)
{
    if (!AValue.is_object())
        throw Exception(QObject::tr("The handbook holds an entry that is not an object."));
    return AValue;
}

// Calls AGroup for each group object and AEntry for each element of its AEntries array.
template <typename FGroup, typename FEntry>
void WalkGroups(const json& ARoot, const char* AEntries, FGroup&& AGroup, FEntry&& AEntry)
{
    auto groups = ARoot.find("groups");
    if (groups == ARoot.end() || !groups->is_array())
        return;
    for (const json& g : *groups) {
        RequireObject(g);
        AGroup(ValueText(g, "name").value_or(QString()));
        auto entries = g.find(AEntries);
        if (entries == g.end() || !entries->is_array())
            continue;
        for (const json& e : *entries)
            AEntry(RequireObject(e));
    }
}

} // namespace

namespace {
THandbookSource g_fnLanguageSource;
} // namespace

void SetHandbookLanguageSource(THandbookSource ASource)
{
    g_fnLanguageSource = std::move(ASource);
}

QByteArray LoadHandbookResource(const QString& AName)
{
    if (g_fnLanguageSource) {
        if (std::optional<QByteArray> text = g_fnLanguageSource(AName))
            return *text;
    }
    InitHandbookResources();
    const QDir dir(QStringLiteral(":/handbooks"));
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
    m_oGroups.clear();
    const json root = ParseHandbook(AJson);
    if (!root.is_object())
        return;
    WalkGroups(
        root, "actions",
        [this](const QString& name) {
            m_oGroups.push_back(TMahGroup{name, {}});
        },
        [this](const json& e) {
            const std::optional<int64_t> cmd = IntValue(e, "command", 0, 65535);
            if (!cmd || *cmd < 1 || *cmd > MyActionKindCount)
                return;
            TMahAction a;
            a.m_nAction = static_cast<TMyActionKind>(*cmd - 1);
            a.m_sName = ValueText(e, "name").value_or(QString());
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
        g_pActionHdbk = std::move(h);
    }
    ++g_pActionHdbk->m_nRefCount;
    return g_pActionHdbk.get();
}

void TMyActionHdbk::Close()
{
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
    const json root = ParseHandbook(AJson);
    if (!root.is_object())
        return;
    m_aToolMap.fill(-1);
    WalkGroups(
        root, "tools",
        [this](const QString& name) {
            m_oGroups.push_back(TMthGroup{name, {}});
        },
        [this](const json& e) {
            const std::optional<int64_t> type = IntValue(e, "type", INT32_MIN, INT32_MAX);
            if (!type || *type < 1 || *type > MyToolTypeCount)
                return;
            TMthGroup& group = m_oGroups.back();
            TMthTool t;
            t.m_nType = static_cast<TMyToolType>(*type - 1);
            t.m_sName = ValueText(e, "name").value_or(QString());
            group.m_oTools.push_back(std::move(t));
            const int32_t groupIdx = static_cast<int32_t>(m_oGroups.size() - 1);
            m_aToolMap[*type - 1] = (groupIdx << 24) | static_cast<int32_t>(group.m_oTools.size());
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
