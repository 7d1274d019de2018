// Writing and reading a key list of the size of a large controller document through the JSON
// helpers, compact and pretty, against nlohmann's own dump of the same value.
#include "foundation/uByteBuffer.h"
#include "foundation/uJson.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds a synthetic document and times the JSON helpers on it: writing it as text, indenting that
// text, and saving and loading it through a temporary file. The document is made before each timed
// loop, with 50,000 keys as registered. The two writers report their rate by the size of their
// output, the pretty printer by the size of its compact input. The last benchmark is apart from
// JSON and times TByteBuffer, filled at one end and cut at the other.
TJSONValue KeyList(int nKeys)
{
    TJSONValue keys = TJSONValue::array();
    for (int i = 0; i < nKeys; ++i) {
        TJSONValue k;
        // Multiplying by an odd constant modulo 2^32 scatters the numbers without repeating one.
        // Index 1 gives 00009E3779B1; the first four digits are always zero.
        JsonAddStr(k, "key", QString::asprintf("%012X", unsigned(i) * 2654435761u));
        JsonAddInt(k, "numFlags", 3);
        JsonAddDateTime(k, "createDate", 45000.5 + i / 1000.0);
        JsonAddInt(k, "type", 1);
        JsonAddInt(k, "cell", i);
        JsonAddBool(k, "blocked", i % 7 == 0);
        JsonAddStr(k, "access", "Ever");
        // The tab and the backslash make the writer escape characters in every record.
        JsonAddStr(k, "comment", "Line\tone\\two", true);
        keys.push_back(std::move(k));
    }
    TJSONValue doc;
    // A braced list of pairs that each start with a string becomes a JSON object, so the next
    // statement nests the array as keys inside keys.
    doc["info"] = {{"name", "Brelvapp.Keys"}, {"version", "1.4"}};
    doc["keys"] = {{"keys", std::move(keys)}};
    return doc;
}

void BM_JsonToText(benchmark::State& state)
{
    const TJSONValue doc = KeyList(int(state.range(0)));
    size_t nBytes = 0;
    for (auto _ : state) {
        const QByteArray text = JsonToText(doc);
        nBytes = size_t(text.size());
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(nBytes));
}
BENCHMARK(BM_JsonToText)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_NlohmannDump(benchmark::State& state)
{
    const TJSONValue doc = KeyList(int(state.range(0)));
    size_t nBytes = 0;
    for (auto _ : state) {
        const std::string text = doc.dump();
        nBytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(nBytes));
}
BENCHMARK(BM_NlohmannDump)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_JsonPrettyPrint(benchmark::State& state)
{
    // Made once outside the loop, so only the indenting is timed.
    const QByteArray compact = JsonToText(KeyList(int(state.range(0))));
    for (auto _ : state) {
        const QByteArray text = JsonPrettyPrint(compact, 2);
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * compact.size());
}
BENCHMARK(BM_JsonPrettyPrint)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_JsonSaveAndLoadFile(benchmark::State& state)
{
    const TJSONValue doc = KeyList(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath("keys.json");
    for (auto _ : state) {
        JsonSaveToFile(doc, path, true);
        const auto back = JsonLoadFromFile(path);
        benchmark::DoNotOptimize(back.has_value());
    }
}
BENCHMARK(BM_JsonSaveAndLoadFile)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_ByteBufferAppendAndCut(benchmark::State& state)
{
    // A port's receive buffer: bytes arrive one by one, whole frames are cut from the front.
    for (auto _ : state) {
        TByteBuffer buf;
        for (int i = 0; i < state.range(0); ++i) {
            buf.Append(uint8_t(i));
            // The size never exceeds 16: each sixteenth byte triggers a cut that empties the
            // buffer. A million bytes make 62,500 cuts and leave nothing behind.
            if (buf.Size() >= 16)
                buf.RemoveLeft(16);
        }
        benchmark::DoNotOptimize(buf.Size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ByteBufferAppendAndCut)->Arg(1000000);

} // namespace
