// Micro benchmarks of the point stores: a TGCPList filled point by point and loaded from a GCP
// file, and the growable array behind the point shape writer filled as the writer fills it.
// Built by bench/stores.sh against the libraries of a build folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "gcp/GCPList.h"
#include "gcp/GCPoint.h"
#include "support/UnlimArr.h"

namespace {

using lodrin::TGCPList;
using lodrin::TGCPoint;
using lodrin::TUnLimitedArray;

// Lists of a few points (the first block), of several blocks, and of a million points.
void BM_ListAdd(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  TGCPoint point;
  point.SetName("123456");
  point.SetMapZ(250.0);
  for (auto _ : state) {
    TGCPList list;
    for (int i = 0; i < count; ++i) {
      point.SetMapX(512345.678 + i);
      point.SetMapY(6123456.789 - i);
      list.Add(point);
    }
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ListAdd)->Arg(16)->Arg(1000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// One list refilled in batches: the kept blocks are reused.
void BM_ListRefill(benchmark::State& state) {
  TGCPList list;
  TGCPoint point;
  point.SetName("1");
  for (auto _ : state) {
    list.Clear();
    for (int i = 0; i < 50'000; ++i) list.Add(point);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * 50'000);
}
BENCHMARK(BM_ListRefill)->Unit(benchmark::kMicrosecond);

// A GCP file of the benchmark's layout, written once.
const std::string& GcpFile(int lines) {
  static std::string path;
  if (path.empty()) {
    path = "/tmp/lodrin-bench-stores-" + std::to_string(lines) + ".gcp";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (int i = 0; i < lines; ++i) {
      std::fprintf(f, "%d\tYes\t%10.3f\t%10.3f\t%10.3f\t%10.3f\t%10.3f\r\n", i + 1, 0.0, 0.0,
                   512345.678 + i / 1000.0, 6123456.789 - i / 1000.0, 100.0 + (i % 200));
    }
    std::fclose(f);
  }
  return path;
}

void BM_ListLoad(benchmark::State& state) {
  const std::string& path = GcpFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TGCPList list;
    if (!list.LoadFromFile(path)) state.SkipWithError("the GCP file was not read");
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListLoad)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// As the point shape writer fills its store: a step of 100 points, X and Y per point.
void BM_ArrayFill(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    TUnLimitedArray store(lodrin::element_type::kPoint2D, 100, 100);
    for (std::uint32_t i = 0; i < count; ++i) {
      store.EnsureCapacity(i + 1);
      const double xy[2] = {512345.678 + i, 6123456.789 - i};
      std::memcpy(store.Data() + std::size_t{i} * 16, xy, 16);
    }
    benchmark::DoNotOptimize(store.Data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ArrayFill)->Arg(1000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
