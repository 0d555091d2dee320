// SPDX-License-Identifier: MIT
// Decode throughput of lasread, single thread, on the large autzen LAZ file and on an
// uncompressed copy of it written first, each beside a plain fread of the same bytes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_memory.h"
#include "detail/point_source.h"
#include "lasread/las_reader.h"
#include "lasread/writer/las_writer.h"

namespace {

constexpr std::size_t kBufferSize = 524288;  // what the import asks for
constexpr std::int64_t kPoints = 2750000;

bool failed = false;  // any benchmark that could not do its work fails the program

void Fail(benchmark::State& state, const char* why) {
    failed = true;
    state.SkipWithError(why);
}

const std::string kLazPath = std::string(BRUMOVIS_TESTDATA_DIR) + "/las/large/autzen-5x5.laz";

// Writes the LAZ file's points as plain LAS, records byte for byte; empty on failure.
std::string WriteUncompressedCopy() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec) / "brumovis_lasread_bench";
    fs::create_directories(dir, ec);
    std::string path = (dir / "autzen-5x5.las").string();
    LASheader h;
    lasread::detail::Fault fault;
    auto source = lasread::detail::PointSource::Open(
        lasread::detail::FileStream::OpenFile(kLazPath.c_str(), kBufferSize), h, fault);
    if (!source) return {};
    laswriter::LasLayout layout;
    layout.versionMinor = h.version_minor;
    layout.pointFormat = h.point_data_format;
    layout.extraBytes = static_cast<std::uint16_t>(
        h.point_data_record_length - laswriter::StandardRecordLength(layout.pointFormat));
    const double scale[3] = {h.x_scale_factor, h.y_scale_factor, h.z_scale_factor};
    const double offset[3] = {h.x_offset, h.y_offset, h.z_offset};
    const double lo[3] = {h.min_x, h.min_y, h.min_z}, hi[3] = {h.max_x, h.max_y, h.max_z};
    for (int i = 0; i < 3; ++i)
        layout.scale[i] = scale[i], layout.offset[i] = offset[i], layout.min[i] = lo[i],
        layout.max[i] = hi[i];
    std::vector<std::uint8_t> bytes = laswriter::LasHeaderBytes(layout, source->PointCount());
    for (std::uint64_t i = 0; i < source->PointCount(); ++i) {
        const std::uint8_t* record = source->Next();
        if (!record) return {};
        bytes.insert(bytes.end(), record, record + h.point_data_record_length);
    }
    if (!laswriter::WriteFileBytes(path, bytes)) return {};
    // Written back before timing starts: dirty pages being flushed would slow the reads down.
    int fd = ::open(path.c_str(), O_RDONLY);
    bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return synced ? path : std::string();
}

const std::string& LasPath() {
    static const std::string path = WriteUncompressedCopy();
    return path;
}

std::int64_t FileBytes(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<std::int64_t>(size);
}

void Report(benchmark::State& state, const std::string& path) {
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetBytesProcessed(state.iterations() * FileBytes(path));
}

// Baseline: the file's bytes through fread and a buffer of the import's size.
void Fread(benchmark::State& state, const std::string& path) {
    std::vector<char> buffer(kBufferSize);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return Fail(state, "cannot open the file");
        std::setvbuf(f, nullptr, _IONBF, 0);
        std::size_t total = 0, got;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
            benchmark::DoNotOptimize(buffer.data());
            total += got;
        }
        std::fclose(f);
        if (static_cast<std::int64_t>(total) != FileBytes(path)) return Fail(state, "short read");
    }
    Report(state, path);
}

// Every point through LASreadOpener / read_point, as the import reads them.
void ReadPoints(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        LASreadOpener opener;
        opener.set_io_ibuffer_size(kBufferSize);
        opener.set_decompression_threads(1);  // the single-thread rate; see laz_parallel_bench
        opener.set_file_name(path.c_str());
        std::unique_ptr<LASreader> reader(opener.open());
        if (!reader) return Fail(state, "cannot open the file");
        // The reader writes every field into reader->point, which stays observable; reading one
        // field back keeps the loop honest without timing the consumer.
        std::int64_t sum = 0;
        while (reader->read_point()) sum += reader->point.X;
        benchmark::DoNotOptimize(sum);
        if (reader->p_count != kPoints) return Fail(state, "wrong number of points");
        reader->close();
    }
    Report(state, path);
}

void BM_FreadLaz(benchmark::State& state) {
    Fread(state, kLazPath);
}
void BM_ReadLaz(benchmark::State& state) {
    ReadPoints(state, kLazPath);
}
void BM_FreadLas(benchmark::State& state) {
    if (LasPath().empty()) return Fail(state, "cannot write the uncompressed copy");
    Fread(state, LasPath());
}
void BM_ReadLas(benchmark::State& state) {
    if (LasPath().empty()) return Fail(state, "cannot write the uncompressed copy");
    ReadPoints(state, LasPath());
}

BENCHMARK(BM_FreadLaz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLaz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreadLas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLas)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!StartBenchmarks(&argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failed ? 1 : 0;
}
