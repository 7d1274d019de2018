// One malformed value at a time, in every key of a full settings file: reading never fails, and
// every other value of the file is still taken.

#include "foundation/AppSettingsFileFixture.h"
#include "foundation/uAppSettingsFile.h"

#include <gtest/gtest.h>

namespace {

using TPtr = TJSONValue::json_pointer;

// The document read into fresh settings, as written again.
TJSONValue ReadBack(const TJSONValue& ADoc)
{
    TAppSettings s(false);
    uint32_t nVersion = 0;
    EXPECT_EQ(CheckAppSettingsDoc(ADoc, nVersion), TSettingsDocCheck::sdcOk);
    TSettingsSecretsIn secrets;
    AppSettingsFromJson(s, ADoc, nVersion, secrets);
    return AppSettingsToJson(s, TSettingsSecretsOut{true, QString()});
}

// Makes the part of AGot at APtr what it is in AGood (present or not).
void CopyPart(TJSONValue& AGot, const TJSONValue& AGood, const std::string& APtr)
{
    const TPtr ptr(APtr);
    if (AGood.contains(ptr)) {
        AGot[ptr] = AGood[ptr];
    } else if (AGot.contains(ptr)) {
        TJSONValue& parent = AGot[ptr.parent_pointer()];
        if (parent.is_array())
            parent.erase(std::stoul(ptr.back()));
        else
            parent.erase(ptr.back());
    }
}

std::vector<std::string> Split(const std::string& APtr)
{
    std::vector<std::string> parts;
    size_t p = 1;
    while (p <= APtr.size()) {
        const size_t q = APtr.find('/', p);
        parts.push_back(APtr.substr(p, q == std::string::npos ? std::string::npos : q - p));
        if (q == std::string::npos)
            break;
        p = q + 1;
    }
    return parts;
}

bool IsIndex(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool StartsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool JsonKindDiffers(const TJSONValue& A, const TJSONValue& B)
{
    return A.is_number() != B.is_number() || (!A.is_number() && A.type() != B.type());
}

bool HasIndex(const std::string& APtr)
{
    const std::vector<std::string> parts = Split(APtr);
    return std::any_of(parts.begin(), parts.end(), IsIndex);
}

// Where a malformed value at APtr may change what is read besides its own field: the other members
// of the list element it belongs to (an element without a usable id is dropped), lists whose
// elements move when one is dropped or sorted, and the few keys other keys depend on.
std::vector<std::string> AllowedReach(const std::string& APtr)
{
    std::vector<std::string> reach = {APtr};
    const std::vector<std::string> parts = Split(APtr);
    // The innermost list element that holds the key.
    std::string elem;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (IsIndex(parts[i])) {
            elem.clear();
            for (size_t k = 0; k <= i; ++k)
                elem += "/" + parts[k];
        }
    }
    if (!elem.empty())
        reach.push_back(elem + "/");
    const char* const movingLists[] = {
        "/ui/themes/0/betterCommentsTags/", "/ui/themes/0/fonts/",
        "/photoVerification/table/params/", "/eventLog/params/",
        "/converter/search/listenTcp/",     "/externalTools/externalTools/",
        "/converter/search/excludeCom/",    "/notCvtPorts/",
    };
    for (const char* list : movingLists)
        if (StartsWith(APtr, list))
            reach.push_back(list);
    if (StartsWith(APtr, "/ui/toolbars/") && APtr.find("/buttons/") != std::string::npos)
        reach.push_back(APtr.substr(0, APtr.find("/buttons/") + 9));
    if (APtr == "/history/loadParams" || APtr == "/history/saveParams") {
        // The load and save sets say which window places and panel states are read and written.
        for (const char* p : {"/ui/formPos/", "/ui/appMsgs/size", "/ui/appMsgs/collapsed", "/ui/controller/currentPage",
                              "/ui/facility/currentPage"})
            reach.push_back(p);
    }
    if (APtr == "/main/secretKey") {
        reach.push_back("/email/password");
        reach.push_back("/telegram/token");
        reach.push_back("/main/korvoDbPassword");
    }
    return reach;
}

TEST(AppSettingsFileMalformed, EachWrongValueFallsBackAloneAndTheRestIsRead)
{
    TNoSecretStore none;
    SetSecretStore(&none);
    TAppSettings filled(false);
    FillNonDefaults(filled);
    const TJSONValue doc = AppSettingsToJson(filled, TSettingsSecretsOut{true, QStringLiteral("K3y")});
    const TJSONValue good = ReadBack(doc);
    const TJSONValue goodFlat = good.flatten();
    const TJSONValue leaves = doc.flatten();

    // Values of other kinds, and numbers out of the 32-bit range or with a fraction.
    auto wrongsFor = [](const TJSONValue& AGood) -> std::vector<TJSONValue> {
        if (AGood.is_boolean())
            return {TJSONValue(1), TJSONValue("true")};
        if (AGood.is_string())
            return {TJSONValue::object(), TJSONValue(5)};
        return {TJSONValue("7"), TJSONValue(true), TJSONValue(1.5), TJSONValue(int64_t(1) << 40), TJSONValue()};
    };
    int nChecked = 0;
    for (auto it = leaves.begin(); it != leaves.end(); ++it) {
        const std::string ptr = it.key();
        // The frame is checked elsewhere; long lists are sampled at their first two elements.
        if (StartsWith(ptr, "/info/"))
            continue;
        bool fSampled = true;
        for (const std::string& part : Split(ptr))
            if (IsIndex(part) && std::stoul(part) >= 2)
                fSampled = false;
        if (!fSampled)
            continue;
        const std::vector<std::string> reach = AllowedReach(ptr);
        for (const TJSONValue& wrong : wrongsFor(it.value())) {
            TJSONValue bad = doc;
            bad[TJSONValue::json_pointer(ptr)] = wrong;
            TJSONValue got = ReadBack(bad);
            // A value of another kind outside the lists is named as not taken.
            if (JsonKindDiffers(wrong, it.value()) && !HasIndex(ptr)) {
                TJSONValue filtered = bad;
                const QStringList notTaken = TakeOutMembersOfWrongKind(filtered, doc);
                EXPECT_FALSE(filtered.contains(TJSONValue::json_pointer(ptr))) << ptr << " = " << wrong.dump();
                const QString sPath = QString::fromStdString(ptr.substr(1)).replace(QLatin1Char('/'), QLatin1Char('.'));
                EXPECT_TRUE(std::any_of(notTaken.begin(), notTaken.end(),
                                        [&](const QString& s) { return s.startsWith(sPath + QStringLiteral(" (")); }))
                    << ptr << " = " << wrong.dump() << " is not named: " << notTaken.join(", ").toStdString();
            }
            for (std::string part : reach) {
                if (part.back() == '/')
                    part.pop_back();
                CopyPart(got, good, part);
            }
            ++nChecked;
            if (got == good)
                continue;
            const TJSONValue gotFlat = got.flatten();
            for (auto g = goodFlat.begin(); g != goodFlat.end(); ++g) {
                auto f = gotFlat.find(g.key());
                EXPECT_TRUE(f != gotFlat.end() && *f == g.value())
                    << ptr << " = " << wrong.dump() << " changed " << g.key() << " from " << g.value().dump() << " to "
                    << (f != gotFlat.end() ? f->dump() : std::string("(missing)"));
            }
        }
    }
    EXPECT_GT(nChecked, 1000);
    SetSecretStore(nullptr);
}

} // namespace
