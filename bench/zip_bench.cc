// Packing a crash report's archives: a 64 MB incompressible file, a 64 MB minidump-like file
// and 20 text logs of 512 KB. BuildZipArchive at 1, 2, 4 and 8 threads, from memory (and from
// disk at one thread per processor), against Info-ZIP's zip -6 and pigz -6 -p N (separate
// processes over the same files; pigz writes gzip, the same deflate work) and libzip at the
// same deflate level. Every run reports the archive size, which must agree within 1%.
// BM_BlockSize shows what the block size a large entry is cut into costs and gains.
//
// With --peak_memory_mb=N [--threads=T] the program instead packs one N MB dump from disk, as
// the reporter does (read while it is packed), and reports the peak resident memory (VmHWM)
// against the dump's size.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "crashreporter/files/zip_archive.h"
#include "crashreporter/files/zip_archive_internal.h"
#include "platform/files/native_file.h"

namespace tsr {
namespace {

constexpr uint64_t kMiB = 1 << 20;

struct DataSet {
  const char* label;
  std::vector<std::string> names;
};

// xorshift64*: fast enough that generating the data costs little next to deflating it.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed | 1) {}
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }

 private:
  uint64_t state_;
};

void WriteFile(const std::string& path, uint64_t size, const auto& fill_chunk) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  std::string chunk;
  for (uint64_t done = 0; done < size; done += chunk.size()) {
    fill_chunk(done, std::min<uint64_t>(kMiB, size - done), &chunk);
    std::fwrite(chunk.data(), 1, chunk.size(), file);
  }
  std::fclose(file);
}

void WriteIncompressible(const std::string& path, uint64_t size) {
  Random random(7);
  WriteFile(path, size, [&](uint64_t, uint64_t length, std::string* chunk) {
    chunk->resize(length);
    auto* words = reinterpret_cast<uint64_t*>(chunk->data());
    for (uint64_t i = 0; i < length / 8; ++i) words[i] = random.Next();
  });
}

// What a minidump's memory looks like, page by page: zero pages, stacks (return addresses into
// a few modules, frame pointers, small counters, zeros), arrays of records that differ in a
// counter and a pointer, code (a skewed byte alphabet with repeated sequences), and some
// random pages (compressed assets, keys). The first pages are the header and directories:
// repeated fixed-size records with UTF-16 module names.
void FillPage(Random& random, uint64_t page_index, uint8_t* page, uint32_t size) {
  const uint64_t kind = random.Next() % 100;
  auto* words = reinterpret_cast<uint64_t*>(page);
  const uint32_t word_count = size / 8;
  if (page_index < 4) {  // directories: module records
    for (uint32_t i = 0; i < size; ++i) page[i] = 0;
    for (uint32_t at = 0; at + 108 <= size; at += 108) {
      words[at / 8] = 0x00007FF600000000ull + (at / 108) * 0x210000;
      const char* name = "C:\\Windows\\System32\\kernelbase.dll";
      for (uint32_t j = 0; name[j] && 16 + 2 * j < 108; ++j) page[at + 16 + 2 * j] = name[j];
    }
  } else if (kind < 30) {  // untouched or freed memory
    std::memset(page, 0, size);
  } else if (kind < 55) {  // a stack
    for (uint32_t i = 0; i < word_count; ++i) {
      const uint64_t r = random.Next();
      switch (r % 5) {
        case 0:  // a return address
          words[i] = 0x00007FF612340000ull + (r >> 40) % 0x80000;
          break;
        case 1:  // a frame pointer
          words[i] = 0x000000E5A3F00000ull + (i * 8) + ((r >> 20) % 64);
          break;
        case 2:  // counters and flags
          words[i] = (r >> 32) % 256;
          break;
        default:
          words[i] = 0;
          break;
      }
    }
  } else if (kind < 75) {  // an array of records
    for (uint32_t i = 0; i < word_count; ++i) {
      const uint64_t record = (page_index * word_count + i) / 8;
      switch (i % 8) {
        case 0:
          words[i] = 0x000001D4C0000000ull + record * 64;
          break;
        case 1:
          words[i] = record;
          break;
        case 2:  // 1.0f, 0.0f
          words[i] = 0x3F80000000000000ull;
          break;
        default:
          words[i] = (i % 8 == 5) ? 0xFFFFFFFF00000001ull : 0;
          break;
      }
    }
  } else if (kind < 90) {  // code
    uint32_t i = 0;
    while (i < size) {
      const uint64_t r = random.Next();
      if (r % 4 == 0 && i >= 64) {  // a repeated instruction sequence
        const uint32_t length = std::min<uint32_t>(8 + (r >> 8) % 24, size - i);
        const uint32_t from = i - 1 - uint32_t((r >> 16) % std::min<uint32_t>(i, 4096));
        for (uint32_t j = 0; j < length; ++j) page[i + j] = page[from + j];
        i += length;
      } else {
        static const uint8_t kOpcodes[] = {0x48, 0x89, 0x8B, 0xE8, 0xFF, 0x0F, 0x85, 0x84, 0x4C,
                                           0x83, 0xC4, 0xEC, 0x24, 0x5D, 0xC3, 0x90, 0xCC, 0x00};
        page[i++] = (r >> 8) % 3 == 0 ? uint8_t(r >> 24) : kOpcodes[(r >> 32) % sizeof(kOpcodes)];
      }
    }
  } else {  // compressed or encrypted data
    for (uint32_t i = 0; i < word_count; ++i) words[i] = random.Next();
  }
}

void WriteDump(const std::string& path, uint64_t size) {
  constexpr uint32_t kPage = 4096;
  Random random(42);
  WriteFile(path, size, [&](uint64_t offset, uint64_t length, std::string* chunk) {
    chunk->resize(length);
    for (uint64_t at = 0; at < length; at += kPage) {
      FillPage(random, (offset + at) / kPage, reinterpret_cast<uint8_t*>(chunk->data()) + at,
               uint32_t(std::min<uint64_t>(kPage, length - at)));
    }
  });
}

void WriteLog(const std::string& path, uint64_t size, uint64_t seed) {
  static const char* const kSystems[] = {"Render", "Audio", "Net", "Script", "Physics"};
  static const char* const kMessages[] = {
      "frame took %u.%u ms, %u draw calls", "loaded resource 'levels/%u/mesh_%u.bin' (%u KB)",
      "player %u joined from 10.0.%u.%u", "GC pass freed %u objects in %u us (%u left)"};
  Random random(seed);
  WriteFile(path, size, [&](uint64_t, uint64_t length, std::string* chunk) {
    chunk->clear();
    char line[256];
    while (chunk->size() < length) {
      const uint64_t r = random.Next();
      int n =
          std::snprintf(line, sizeof(line), "[12:%02u:%02u.%03u] [%s] ", unsigned(r % 60),
                        unsigned(r >> 8) % 60, unsigned(r >> 16) % 1000, kSystems[(r >> 26) % 5]);
      n += std::snprintf(line + n, sizeof(line) - n, kMessages[(r >> 30) % 4],
                         unsigned(r >> 33) % 100, unsigned(r >> 40) % 1000,
                         unsigned(r >> 50) % 4096);
      line[n++] = '\n';
      chunk->append(line, n);
    }
    chunk->resize(length);
  });
}

class Fixture {
 public:
  static Fixture& Get() {
    static Fixture fixture;
    return fixture;
  }
  ~Fixture() { std::filesystem::remove_all(dir_); }

  const std::string& dir() const { return dir_; }
  const DataSet& set(int index) const { return sets_[index]; }
  const std::string& bytes(const std::string& name) const { return bytes_.at(name); }
  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

 private:
  Fixture() {
    char pattern[] = "/tmp/tsr_zip_bench_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    dir_ = pattern;
    sets_.push_back({"random", {"random.bin"}});
    WriteIncompressible(PathOf("random.bin"), 64 * kMiB);
    sets_.push_back({"dump", {"dump.mdmp"}});
    WriteDump(PathOf("dump.mdmp"), 64 * kMiB);
    sets_.push_back({"logs", {}});
    for (int i = 0; i < 20; ++i) {
      const std::string name = "log" + std::to_string(i) + ".txt";
      WriteLog(PathOf(name), 512 * 1024, i + 1);
      sets_.back().names.push_back(name);
    }
    for (const DataSet& set : sets_) {
      for (const std::string& name : set.names) {
        FILE* file = std::fopen(PathOf(name).c_str(), "rb");
        std::string& bytes = bytes_[name];
        bytes.resize(std::filesystem::file_size(PathOf(name)));
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
        std::fclose(file);
      }
    }
  }

  std::string dir_;
  std::vector<DataSet> sets_;
  std::map<std::string, std::string> bytes_;
};

uint64_t InputSize(const DataSet& set) {
  uint64_t total = 0;
  for (const std::string& name : set.names) total += Fixture::Get().bytes(name).size();
  return total;
}

// CPU time of every thread of this process, or of its finished child processes: what the
// packing costs in work, which other load on the machine changes far less than the wall time.
class CpuMeter {
 public:
  explicit CpuMeter(int who) : who_(who) {}
  void Start() { started_ = Now(); }
  void Stop() { total_ += Now() - started_; }
  double total() const { return total_; }

 private:
  double Now() const {
    rusage usage;
    getrusage(who_, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  }

  int who_;
  double started_ = 0;
  double total_ = 0;
};

void Report(benchmark::State& state, const DataSet& set, uint64_t archive_size,
            const CpuMeter* cpu = nullptr) {
  state.SetBytesProcessed(int64_t(state.iterations() * InputSize(set)));
  state.counters["zip_bytes"] = double(archive_size);
  if (cpu) state.counters["cpu_ms"] = cpu->total() * 1000 / double(state.iterations());
  state.SetLabel(set.label);
}

// The files of a set as the reporter holds them.
FileGroup GroupOf(const DataSet& set);

FileBlob BlobOf(const std::string& name, const void* data, uint32_t size) {
  FileBlob blob;
  blob.name = StringView(name);
  blob.bytes.Resize(size);
  std::memcpy(blob.bytes.Data(), data, size);
  return blob;
}

// As the reporter collects a file: a blob standing for the file, read while it is packed.
bool AddFileBlob(const std::string& path, const std::string& name, FileGroup* group) {
  platform::NativeFile file;
  if (!file.Open(path, platform::NativeFile::Mode::kRead)) return false;
  const uint32_t size = uint32_t(file.Size());
  group->blobs.Push(
      FileBlob::OnDisk(DynStringBase(StringView(name)), DynStringBase(StringView(path)), size));
  group->total_size += size;
  return true;
}

FileGroup GroupOf(const DataSet& set) {
  FileGroup group;
  for (const std::string& name : set.names) {
    const std::string& bytes = Fixture::Get().bytes(name);
    group.blobs.Push(BlobOf(name, bytes.data(), uint32_t(bytes.size())));
    group.total_size += uint32_t(bytes.size());
  }
  return group;
}

// Arguments: the set, the thread count.
void BM_BuildZipArchive(benchmark::State& state) {
  const DataSet& set = Fixture::Get().set(int(state.range(0)));
  const ZipArchiveOptions options{uint32_t(state.range(1))};
  uint64_t archive_size = 0;
  CpuMeter cpu(RUSAGE_SELF);
  for (auto _ : state) {
    state.PauseTiming();  // the writer consumes its group; copying the input is not its cost
    FileGroup group = GroupOf(set);
    state.ResumeTiming();
    cpu.Start();
    MemoryBuffer archive = BuildZipArchive(std::move(group), options);
    cpu.Stop();
    archive_size = archive.Size();
  }
  Report(state, set, archive_size, &cpu);
}

// One thread per processor, the reporter's default.
void BM_BuildZipArchiveFromDisk(benchmark::State& state) {
  const DataSet& set = Fixture::Get().set(int(state.range(0)));
  uint64_t archive_size = 0;
  for (auto _ : state) {
    FileGroup group;
    for (const std::string& name : set.names) {
      if (!AddFileBlob(Fixture::Get().PathOf(name), name, &group)) state.SkipWithError("open");
    }
    MemoryBuffer archive = BuildZipArchive(std::move(group));
    archive_size = archive.Size();
  }
  Report(state, set, archive_size);
}

// Arguments: the set, the block size in KiB; at 8 threads.
void BM_BlockSize(benchmark::State& state) {
  const DataSet& set = Fixture::Get().set(int(state.range(0)));
  zip_internal::ZipLimits limits;
  limits.block_size = uint32_t(state.range(1)) * 1024;
  uint64_t archive_size = 0;
  CpuMeter cpu(RUSAGE_SELF);
  for (auto _ : state) {
    state.PauseTiming();
    FileGroup group = GroupOf(set);
    state.ResumeTiming();
    cpu.Start();
    MemoryBuffer archive = zip_internal::BuildZipArchive(std::move(group), limits, {8});
    cpu.Stop();
    archive_size = archive.Size();
  }
  Report(state, set, archive_size, &cpu);
}

// Runs a shell command per iteration; `out` is the file it writes, removed before each run.
void RunProcess(benchmark::State& state, const DataSet& set, const std::string& command,
                const std::string& out) {
  uint64_t archive_size = 0;
  CpuMeter cpu(RUSAGE_CHILDREN);
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(out.c_str());
    state.ResumeTiming();
    cpu.Start();
    if (std::system(command.c_str()) != 0) state.SkipWithError("command failed");
    cpu.Stop();
    state.PauseTiming();
    archive_size = std::filesystem::file_size(out);
    state.ResumeTiming();
  }
  Report(state, set, archive_size, &cpu);
}

std::string FileList(const DataSet& set) {
  std::string list;
  for (const std::string& name : set.names) list += " '" + name + "'";
  return list;
}

// Arguments: the set, the thread count. Each file becomes a gzip member of one output.
void BM_Pigz(benchmark::State& state) {
  const DataSet& set = Fixture::Get().set(int(state.range(0)));
  const std::string out = Fixture::Get().dir() + "/pigz.gz";
  const std::string command = "cd '" + Fixture::Get().dir() + "' && pigz -6 -c -p " +
                              std::to_string(state.range(1)) + FileList(set) + " > '" + out + "'";
  RunProcess(state, set, command, out);
}

void BM_InfoZip(benchmark::State& state) {
  const DataSet& set = Fixture::Get().set(int(state.range(0)));
  const std::string out = Fixture::Get().dir() + "/infozip.zip";
  const std::string command =
      "cd '" + Fixture::Get().dir() + "' && zip -q -6 -X '" + out + "'" + FileList(set);
  RunProcess(state, set, command, out);
}

// libzip into an archive held in memory, from memory or from the files.
uint64_t LibzipArchive(const DataSet& set, bool from_disk) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(target);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  for (const std::string& name : set.names) {
    const std::string& bytes = Fixture::Get().bytes(name);
    zip_source_t* source =
        from_disk ? zip_source_file(archive, Fixture::Get().PathOf(name).c_str(), 0, -1)
                  : zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW);
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
  }
  if (zip_close(archive) != 0) std::abort();
  // Take the bytes out, as a caller of an in-memory archive would.
  zip_stat_t stat;
  zip_source_stat(target, &stat);
  std::vector<char> bytes(stat.size);
  zip_source_open(target);
  zip_source_read(target, bytes.data(), bytes.size());
  zip_source_close(target);
  zip_source_free(target);
  zip_error_fini(&error);
  return bytes.size();
}

void BM_Libzip(benchmark::State& state) {
  const DataSet& set = Fixture::Get().set(int(state.range(0)));
  uint64_t archive_size = 0;
  for (auto _ : state) archive_size = LibzipArchive(set, false);
  Report(state, set, archive_size);
}

void BM_LibzipFromDisk(benchmark::State& state) {
  const DataSet& set = Fixture::Get().set(int(state.range(0)));
  uint64_t archive_size = 0;
  for (auto _ : state) archive_size = LibzipArchive(set, true);
  Report(state, set, archive_size);
}

// Medians of a few repetitions: other work on the machine skews single runs. On a shared
// machine, --benchmark_enable_random_interleaving=true spreads its load over every peer alike.
#define ZIP_BENCHMARK(fn)             \
  BENCHMARK(fn)                       \
      ->Unit(benchmark::kMillisecond) \
      ->UseRealTime()                 \
      ->MinTime(0.5)                  \
      ->Repetitions(5)                \
      ->ReportAggregatesOnly(true)
constexpr int kSets = 3;

void SetsAndThreads(benchmark::internal::Benchmark* benchmark) {
  for (int set = 0; set < kSets; ++set) {
    for (int threads : {1, 2, 4, 8}) benchmark->Args({set, threads});
  }
}
void Sets(benchmark::internal::Benchmark* benchmark) {
  for (int set = 0; set < kSets; ++set) benchmark->Arg(set);
}
void SetsAndBlockSizes(benchmark::internal::Benchmark* benchmark) {
  for (int set : {1, 2}) {
    for (int kib : {64, 128, 256, 512, 1024}) benchmark->Args({set, kib});
  }
}

ZIP_BENCHMARK(BM_BuildZipArchive)->Apply(SetsAndThreads);
ZIP_BENCHMARK(BM_Pigz)->Apply(SetsAndThreads);
ZIP_BENCHMARK(BM_InfoZip)->Apply(Sets);
ZIP_BENCHMARK(BM_Libzip)->Apply(Sets);
ZIP_BENCHMARK(BM_BuildZipArchiveFromDisk)->Apply(Sets);
ZIP_BENCHMARK(BM_LibzipFromDisk)->Apply(Sets);
ZIP_BENCHMARK(BM_BlockSize)->Apply(SetsAndBlockSizes);

uint64_t ReadVmHwmKiB() {
  FILE* status = std::fopen("/proc/self/status", "r");
  char line[256];
  uint64_t kib = 0;
  while (status && std::fgets(line, sizeof(line), status)) {
    if (std::sscanf(line, "VmHWM: %lu kB", &kib) == 1) break;
  }
  if (status) std::fclose(status);
  return kib;
}

int MeasurePeakMemory(uint64_t dump_mib, uint32_t threads) {
  char pattern[] = "/tmp/tsr_zip_peak_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string path = std::string(pattern) + "/dump.mdmp";
  WriteDump(path, dump_mib * kMiB);
  const uint64_t before = ReadVmHwmKiB();
  FileGroup group;
  if (!AddFileBlob(path, "dump.mdmp", &group)) return 1;
  const uint64_t after_read = ReadVmHwmKiB();
  MemoryBuffer archive = BuildZipArchive(std::move(group), {threads});
  const uint64_t after_zip = ReadVmHwmKiB();
  std::filesystem::remove_all(pattern);
  const double dump_kib = double(dump_mib) * 1024;
  std::printf("dump %lu MiB, archive %.1f MiB, %u threads\n", dump_mib,
              archive.Size() / double(kMiB), threads);
  std::printf("VmHWM before reading  %8.1f MiB\n", before / 1024.0);
  std::printf("VmHWM after collecting %7.1f MiB\n", after_read / 1024.0);
  std::printf("VmHWM after packing   %8.1f MiB  (%.2f x dump; %.2f x dump above the start)\n",
              after_zip / 1024.0, after_zip / dump_kib, (after_zip - before) / dump_kib);
  return 0;
}

}  // namespace
}  // namespace tsr

int main(int argc, char** argv) {
  constexpr char kPeakFlag[] = "--peak_memory_mb=";
  constexpr char kThreadsFlag[] = "--threads=";
  uint64_t peak_mib = 0;
  uint32_t threads = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kPeakFlag, sizeof(kPeakFlag) - 1) == 0) {
      peak_mib = std::strtoull(argv[i] + sizeof(kPeakFlag) - 1, nullptr, 10);
    } else if (std::strncmp(argv[i], kThreadsFlag, sizeof(kThreadsFlag) - 1) == 0) {
      threads = uint32_t(std::strtoul(argv[i] + sizeof(kThreadsFlag) - 1, nullptr, 10));
    }
  }
  if (peak_mib != 0) return tsr::MeasurePeakMemory(peak_mib, threads);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
