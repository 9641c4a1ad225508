// Micro benchmarks of the number text hot paths: three-decimal fixed output (shape -> GCP),
// shortest output and number parsing (GCP -> shape), lodrin's functions next to the standard library's.
// Built by bench/micro.sh; lodrin's functions are included when text/NumberText.cpp compiles.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#ifdef BENCH_WITH_LODRIN
#include "text/NumberText.h"
#endif

namespace {

// Length of each value pool. Every benchmark walks its pool with i++ % kCount, so the pools must
// hold exactly this many entries; being a power of two, it reduces the modulo to a cheap bit mask.
constexpr std::size_t kCount = 4096;

// Survey-like values: whole millimetres of coordinates and heights, as in the benchmark files.
const std::vector<double>& SurveyValues() {
  // Built on the first call and kept until exit. The benchmarks fetch the reference before their
  // timed loop, so building the pool is not measured.
  static const std::vector<double> values = [] {
    std::mt19937_64 rng(42);
    std::vector<double> v;
    for (std::size_t i = 0; i < kCount; ++i) {
      // Three magnitudes take turns, so digit counts vary from call to call: values start at
      // 512345.678, 6123456.789 and 200.000, each plus up to 19999.999.
      const std::int64_t base = (i % 3 == 0) ? 512345678 : (i % 3 == 1) ? 6123456789 : 200000;
      v.push_back(static_cast<double>(base + static_cast<std::int64_t>(rng() % 20000000)) / 1000.0);
    }
    return v;
  }();
  return values;
}

// Doubles with all their bits in use (not exact millimetres), in the same magnitudes.
const std::vector<double>& RandomValues() {
  static const std::vector<double> values = [] {
    std::mt19937_64 rng(7);
    // The engine's sequence is fixed by the standard but this distribution's is not, so the values
    // may differ between standard libraries.
    std::uniform_real_distribution<double> d(-1e7, 1e7);
    std::vector<double> v;
    for (std::size_t i = 0; i < kCount; ++i) v.push_back(d(rng));
    return v;
  }();
  return values;
}

// The same survey values as GCP text fields, right-aligned to 10 characters.
const std::vector<std::string>& SurveyTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    char buffer[64];
    for (double value : SurveyValues()) {
      std::snprintf(buffer, sizeof buffer, "%10.3f", value);
      t.emplace_back(buffer);
    }
    return t;
  }();
  return texts;
}

// Selects the pool from the benchmark argument: 0 is survey, anything else random. Label must use
// the same rule, or results would carry the wrong name.
const std::vector<double>& Values(std::int64_t which) { return which == 0 ? SurveyValues() : RandomValues(); }

void Label(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "survey" : "random"); }

void BM_Snprintf10_3f(benchmark::State& state) {
  const auto& values = Values(state.range(0));
  // The largest double needs 309 digits before the point, so sign, point and three decimals still
  // fit.
  char buffer[400];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%10.3f", values[i++ % kCount]));
  }
  Label(state);
}
BENCHMARK(BM_Snprintf10_3f)->Arg(0)->Arg(1);

void BM_ToCharsFixed3(benchmark::State& state) {
  const auto& values = Values(state.range(0));
  char buffer[400];
  std::size_t i = 0;
  for (auto _ : state) {
    // Unlike the snprintf case, this writes neither padding nor a terminating zero, so the two do
    // slightly different work.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, values[i++ % kCount], std::chars_format::fixed, 3);
    benchmark::DoNotOptimize(result.ptr);
    // Makes the compiler treat the buffer as read, so the stores into it cannot be dropped.
    benchmark::ClobberMemory();
  }
  Label(state);
}
BENCHMARK(BM_ToCharsFixed3)->Arg(0)->Arg(1);

// The shortest text that reads back as the same double.
void BM_ToCharsShortest(benchmark::State& state) {
  const auto& values = Values(state.range(0));
  // Ample, as the shortest form of a double takes at most 24 characters.
  char buffer[64];
  std::size_t i = 0;
  for (auto _ : state) {
    auto result = std::to_chars(buffer, buffer + sizeof buffer, values[i++ % kCount]);
    benchmark::DoNotOptimize(result.ptr);
    benchmark::ClobberMemory();
  }
  Label(state);
}
BENCHMARK(BM_ToCharsShortest)->Arg(0)->Arg(1);

// from_chars does not accept leading blanks, so they are skipped by hand inside the timed loop:
// "200.000" padded to 10 characters has three. strtod skips them itself, which keeps the two
// comparable.
void BM_FromChars(benchmark::State& state) {
  const auto& texts = SurveyTexts();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& t = texts[i++ % kCount];
    const char* first = t.data();
    while (*first == ' ') ++first;
    double value = 0;
    std::from_chars(first, t.data() + t.size(), value);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_FromChars);

// strtod reads up to a terminating zero, hence c_str(), and follows the C locale's decimal point.
void BM_Strtod(benchmark::State& state) {
  const auto& texts = SurveyTexts();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(std::strtod(texts[i++ % kCount].c_str(), nullptr));
}
BENCHMARK(BM_Strtod);

#ifdef BENCH_WITH_LODRIN
void BM_LodrinWriteFixed3(benchmark::State& state) {
  const auto& values = Values(state.range(0));
  char buffer[lodrin::kMaxFixedChars];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lodrin::WriteFixed(buffer, values[i++ % kCount], 3));
    benchmark::ClobberMemory();
  }
  Label(state);
}
BENCHMARK(BM_LodrinWriteFixed3)->Arg(0)->Arg(1);

void BM_LodrinAppendFixed10_3(benchmark::State& state) {
  const auto& values = Values(state.range(0));
  std::string out;
  out.reserve(1 << 16);
  std::size_t i = 0;
  for (auto _ : state) {
    // Starting over at 32 KiB keeps the text below the reserved 64 KiB, so the loop times
    // appending and not reallocation.
    if (out.size() > (1 << 15)) out.clear();
    lodrin::AppendFixed(out, values[i++ % kCount], 3, 10);
    benchmark::DoNotOptimize(out.data());
  }
  Label(state);
}
BENCHMARK(BM_LodrinAppendFixed10_3)->Arg(0)->Arg(1);

void BM_LodrinWriteShortest(benchmark::State& state) {
  const auto& values = Values(state.range(0));
  char buffer[lodrin::kMaxShortestChars];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lodrin::WriteShortest(buffer, values[i++ % kCount]));
    benchmark::ClobberMemory();
  }
  Label(state);
}
BENCHMARK(BM_LodrinWriteShortest)->Arg(0)->Arg(1);

// Gets the fields with their leading blanks, as strtod does. The 0.0 is the default value handed
// to the call.
void BM_LodrinStrToFloatDefault(benchmark::State& state) {
  const auto& texts = SurveyTexts();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lodrin::StrToFloatDefault(texts[i++ % kCount], 0.0));
}
BENCHMARK(BM_LodrinStrToFloatDefault);
#endif

}  // namespace

BENCHMARK_MAIN();
