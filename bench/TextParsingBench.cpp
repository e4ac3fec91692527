// Reading tag text and field-data text must take time linear in the length of the input: a note
// of a megabyte, or a text of nothing but "<", must not take the time of its square. Each reader
// runs on inputs of one size and of twice and four times that size; linear reading shows as
// equal bytes per second across the sizes (twice the input in at most 2.2 times the time) and as
// a good fit of the O(N) line that the Complexity report prints.
//
//     cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVO_BUILD_BENCH=ON
//     cmake --build build-bench --target kivo_bench
//     build-bench/bench/kivo_bench --benchmark_filter='TagText|FieldData'

#include "items/FieldData.h"
#include "items/TextTags.h"

#include <benchmark/benchmark.h>

using namespace kivo;

namespace {

constexpr int64_t kMegabyte = 1 << 20;
constexpr int64_t k64K = 64 << 10;

// The kinds of tag text read: what notes hold, and the shapes that make a careless reader
// quadratic.
enum TTagTextShape : int {
    tsFormatted = 0,    // words in bold, italic, colours and links, entities, line breaks
    tsOpenAngles = 1,   // "<" without any ">"
    tsUnknownTags = 2,  // "<x <x <x ... >": every "<" has the same far ">"
    tsLinkLike = 3,     // "<a <a <a ... >": tag names that are known but never complete
    tsLongColors = 4,   // "<font color=#000000...": long colour values with no end
};

QString tagText(TTagTextShape shape, int64_t bytes) {
    static const char* const pieces[] = {
        "Plain words and more words, ",
        "<b>bold</b> ",
        "<i>italic <u>under</u></i> ",
        "<font color=\"#ff8040\">orange</font> ",
        "<a href=\"kivo://db.kivo/tasks/123456\">a task</a> ",
        "1 &lt; 2 &amp;&gt; 0\r\n",
    };
    QString text;
    text.reserve(bytes + 64);
    int i = 0;
    while (text.size() < bytes) {
        switch (shape) {
            case tsFormatted:
                text += QLatin1String(pieces[i++ % 6]);
                break;
            case tsOpenAngles:
                text += QLatin1String("a < b ");
                break;
            case tsUnknownTags:
                text += QLatin1String("<x ");
                break;
            case tsLinkLike:
                text += QLatin1String("<a ");
                break;
            case tsLongColors:
                text += QLatin1String("<font color=#0000000000000000");
                break;
        }
    }
    text.truncate(bytes - 1);
    text += QLatin1Char('>');
    return text;
}

void TagTextRead(benchmark::State& state, TTagTextShape shape) {
    const QString text = tagText(shape, state.range(0));
    for (auto _ : state) {
        TTagsList list;
        list.SetTagText(text);
        benchmark::DoNotOptimize(list.Text().size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}

void TagTextPlain(benchmark::State& state, TTagTextShape shape) {
    const QString text = tagText(shape, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(TagTextToText(text).size());
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}

void TagTextWrite(benchmark::State& state, TTagTextShape shape) {
    TTagsList list;
    list.SetTagText(tagText(shape, state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(list.TagText().size());
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}

void megabytes(benchmark::internal::Benchmark* b) {
    b->Arg(kMegabyte)->Arg(2 * kMegabyte)->Arg(4 * kMegabyte);
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK_CAPTURE(TagTextRead, formatted, tsFormatted)->Apply(megabytes);
BENCHMARK_CAPTURE(TagTextRead, open_angles, tsOpenAngles)->Apply(megabytes);
BENCHMARK_CAPTURE(TagTextRead, unknown_tags, tsUnknownTags)->Apply(megabytes);
BENCHMARK_CAPTURE(TagTextRead, link_like, tsLinkLike)->Apply(megabytes);
BENCHMARK_CAPTURE(TagTextRead, long_colors, tsLongColors)->Apply(megabytes);
BENCHMARK_CAPTURE(TagTextPlain, formatted, tsFormatted)->Apply(megabytes);
BENCHMARK_CAPTURE(TagTextPlain, open_angles, tsOpenAngles)->Apply(megabytes);
BENCHMARK_CAPTURE(TagTextPlain, unknown_tags, tsUnknownTags)->Apply(megabytes);
BENCHMARK_CAPTURE(TagTextWrite, formatted, tsFormatted)->Apply(megabytes);

// Field data: many short values (a contact with every field filled), or one long value.
QByteArray fieldData(bool longValues, int64_t bytes) {
    std::vector<TFieldRecord> records;
    int64_t size = 0;
    for (int32_t id = 1; size < bytes; ++id) {
        const QByteArray value =
            longValues ? QByteArray(8000, 'v') : QByteArray("value \xc3\xa9 ") + QByteArray::number(id);
        records.push_back({id, value});
        size += 12 + value.size();
    }
    return WriteFieldData(records).left(bytes);
}

void FieldDataRead(benchmark::State& state, bool longValues) {
    const QByteArray data = fieldData(longValues, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadFieldData(data).records.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}

void kilobytes64(benchmark::internal::Benchmark* b) {
    b->Arg(k64K)->Arg(2 * k64K)->Arg(4 * k64K);
    b->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
}

BENCHMARK_CAPTURE(FieldDataRead, short_values, false)->Apply(kilobytes64);
BENCHMARK_CAPTURE(FieldDataRead, long_values, true)->Apply(kilobytes64);

}  // namespace
