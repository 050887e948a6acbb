// Throughput of the store codec beside LZ4 on the same data in the same run: English-like text
// and random bytes, about 1 MiB each. Counters give compressed size / original size.

#include "store/codec.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <lz4.h>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kSize = 1 << 20;

struct SplitMix {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

// Sentences of words drawn with a skewed (Zipf-like) frequency, capitalised, with commas,
// full stops and paragraph breaks, so that the repeats resemble prose.
std::string englishText() {
    static const char* const words[] = {
        "the",       "of",      "and",      "to",         "a",         "in",        "is",
        "it",        "that",    "was",      "for",        "on",        "are",       "with",
        "as",        "his",     "they",     "be",         "at",        "one",       "have",
        "this",      "from",    "or",       "had",        "by",        "but",       "some",
        "what",      "there",   "we",       "can",        "out",       "other",     "were",
        "all",       "your",    "when",     "up",         "use",       "word",      "how",
        "said",      "an",      "each",     "she",        "which",     "do",        "their",
        "time",      "if",      "will",     "way",        "about",     "many",      "then",
        "them",      "would",   "write",    "like",       "so",        "these",     "her",
        "long",      "make",    "thing",    "see",        "him",       "two",       "has",
        "look",      "more",    "day",      "could",      "go",        "come",      "did",
        "number",    "sound",   "no",       "most",       "people",    "my",        "over",
        "know",      "water",   "than",     "call",       "first",     "who",       "may",
        "down",      "side",    "been",     "now",        "find",      "clipboard", "window",
        "paste",     "copy",    "text",     "picture",    "category",  "record",    "message",
        "computer",  "program", "document", "important",  "together",  "question",  "answer",
        "yesterday", "morning", "evening",  "remember",   "different", "between",   "children",
        "mountain",  "river",   "country",  "government", "business",  "company",   "everything"};
    constexpr std::size_t count = std::size(words);
    SplitMix rng{2024};
    std::string s;
    s.reserve(kSize + 64);
    bool capital = true;
    std::size_t inSentence = 0;
    while (s.size() < kSize) {
        // Product of two uniforms leans towards the common words at the front of the list.
        const std::size_t w = rng.below(count) * rng.below(count) / count;
        std::string word = words[w];
        if (capital)
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
        capital = false;
        s += word;
        ++inSentence;
        const std::size_t r = rng.below(100);
        if (inSentence > 4 && r < 12) {
            s += '.';
            capital = true;
            inSentence = 0;
            s += rng.below(6) == 0 ? "\n\n" : " ";
        } else if (r < 20) {
            s += ", ";
        } else {
            s += ' ';
        }
    }
    s.resize(kSize);
    return s;
}

std::string randomBytes() {
    SplitMix rng{7};
    std::string s(kSize, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng.next() & 0xFF);
    return s;
}

const std::string& sample(int which) {
    static const std::string text = englishText();
    static const std::string random = randomBytes();
    return which == 0 ? text : random;
}

void setLabel(benchmark::State& state, int which) {
    state.SetLabel(which == 0 ? "english" : "random");
}

void BM_CodecCompress(benchmark::State& state) {
    const std::string& in = sample(static_cast<int>(state.range(0)));
    std::string stored;
    for (auto _ : state) {
        stored = qdb::compressContent(in);
        benchmark::DoNotOptimize(stored.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
    state.counters["ratio"] = static_cast<double>(stored.size()) / static_cast<double>(in.size());
    setLabel(state, static_cast<int>(state.range(0)));
}

void BM_CodecDecompress(benchmark::State& state) {
    const std::string& in = sample(static_cast<int>(state.range(0)));
    const std::string stored = qdb::compressContent(in);
    std::string out;
    for (auto _ : state) {
        if (!qdb::decompressContent(stored, out)) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    if (out != in)
        state.SkipWithError("round trip differs");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
    state.counters["ratio"] = static_cast<double>(stored.size()) / static_cast<double>(in.size());
    setLabel(state, static_cast<int>(state.range(0)));
}

void BM_Lz4Compress(benchmark::State& state) {
    const std::string& in = sample(static_cast<int>(state.range(0)));
    std::vector<char> dst(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(in.size()))));
    int written = 0;
    for (auto _ : state) {
        written = LZ4_compress_default(in.data(), dst.data(), static_cast<int>(in.size()),
                                       static_cast<int>(dst.size()));
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
    state.counters["ratio"] = static_cast<double>(written) / static_cast<double>(in.size());
    setLabel(state, static_cast<int>(state.range(0)));
}

void BM_Lz4Decompress(benchmark::State& state) {
    const std::string& in = sample(static_cast<int>(state.range(0)));
    std::vector<char> packed(
        static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(in.size()))));
    const int written = LZ4_compress_default(in.data(), packed.data(), static_cast<int>(in.size()),
                                             static_cast<int>(packed.size()));
    std::string out(in.size(), '\0');
    for (auto _ : state) {
        const int got =
            LZ4_decompress_safe(packed.data(), out.data(), written, static_cast<int>(out.size()));
        if (got != static_cast<int>(in.size())) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
    state.counters["ratio"] = static_cast<double>(written) / static_cast<double>(in.size());
    setLabel(state, static_cast<int>(state.range(0)));
}

// Argument 0: English-like text, 1: random bytes.
BENCHMARK(BM_CodecCompress)->Arg(0)->Arg(1);
BENCHMARK(BM_Lz4Compress)->Arg(0)->Arg(1);
BENCHMARK(BM_CodecDecompress)->Arg(0)->Arg(1);
BENCHMARK(BM_Lz4Decompress)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
