// The whole-file queries that follow every open (open scan, picture positions, G-sensor series)
// against one plain sequential read of the same record, both with the file in the page cache.
// Usage: bench_record_scan [SECONDS] [--keep PATH]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "engine/record_scan.h"
#include "tools/synth/record_synth.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The reference: read the whole file front to back in 128 KiB pieces (the size that reads
// fastest here; larger buffers fall out of the CPU caches).
double plain_read(const std::string& path, std::vector<char>& buf, uint64_t* checksum) {
    const auto t0 = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    uint64_t sum = 0;
    ssize_t n;
    while ((n = ::read(fd, buf.data(), buf.size())) > 0) sum += uint8_t(buf[size_t(n) - 1]);
    ::close(fd);
    *checksum += sum;
    return seconds_since(t0);
}

struct Times {
    double open_scan = 0, positions = 0, gsensor = 0;
    double index = 0;  // both lists from one walk, as the media source answers them
    double total() const { return open_scan + positions + gsensor; }
};

Times queries(const std::string& path, size_t* pictures) {
    Times t;
    kov::FileIO file;
    if (!file.open(path)) return t;
    auto t0 = Clock::now();
    const kov::OpenScan scan = kov::open_scan(file);
    t.open_scan = seconds_since(t0);
    t0 = Clock::now();
    const std::vector<uint32_t> positions = kov::list_positions(file, kov::kPositionsVideo);
    t.positions = seconds_since(t0);
    t0 = Clock::now();
    std::vector<int32_t> x, y, z;
    int32_t has_gps = 0;
    kov::get_g_sensor(file, &x, &y, &z, &has_gps);
    t.gsensor = seconds_since(t0);
    t0 = Clock::now();
    const kov::RecordIndex index = kov::index_record(file);
    t.index = seconds_since(t0);
    *pictures = positions.size() + x.size() + index.x.size() + size_t(scan.first_info_position >= 0);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    int length = 600;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--keep" && i + 1 < argc)
            keep = argv[++i];
        else
            length = std::max(1, std::atoi(argv[i]));
    }

    std::string path = keep;
    std::filesystem::path dir;
    if (path.empty() || !std::filesystem::exists(path)) {
        if (path.empty()) {
            std::string tmpl = (std::filesystem::temp_directory_path() / "kov_bench_XXXXXX").string();
            if (!mkdtemp(tmpl.data())) return 1;
            dir = tmpl;
            path = (dir / "record.doz").string();
        }
        kov::SynthOptions o;
        o.detail = kov::bench_detail_from_environment();
        // Recorder-like detail makes 20 Mbit/s: a minute is plenty to walk.
        if (o.detail > 0 && length == 600) length = 60;
        o.seconds = length;
        o.width = 1280;
        o.height = 1024;
        o.fps = 30;
        std::string error;
        std::fprintf(stderr, "synthesizing %d s of 1280 x 1024 ...\n", length);
        if (!kov::synthesize_record(path, o, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    const auto size = std::filesystem::file_size(path);
    std::fprintf(stderr, "record: %s, %.1f MiB\n", path.c_str(), double(size) / (1 << 20));
    std::printf("record_scan_record_mbit_per_s: %.1f\n", double(size) * 8 / 1e6 / length);

    std::vector<char> buf(128 << 10);
    uint64_t checksum = 0;
    plain_read(path, buf, &checksum);  // into the page cache: both sides are measured warm
    size_t pictures = 0;
    queries(path, &pictures);

    // Best of several rounds, the two sides interleaved so that both see the same machine load.
    constexpr int kRounds = 7;
    double plain = 1e9;
    Times best{1e9, 1e9, 1e9, 1e9};
    for (int r = 0; r < kRounds; ++r) {
        plain = std::min(plain, plain_read(path, buf, &checksum));
        const Times t = queries(path, &pictures);
        best.open_scan = std::min(best.open_scan, t.open_scan);
        best.positions = std::min(best.positions, t.positions);
        best.gsensor = std::min(best.gsensor, t.gsensor);
        best.index = std::min(best.index, t.index);
    }
    if (!dir.empty()) std::filesystem::remove_all(dir);
    if (plain <= 0) return 1;

    std::printf("record_scan_vs_plain_read: %.3f\n", best.total() / plain);
    std::printf("record_scan_one_walk_vs_plain_read: %.3f\n", (best.open_scan + best.index) / plain);
    std::printf("open_scan_vs_plain_read: %.4f\n", best.open_scan / plain);
    std::printf("list_positions_vs_plain_read: %.3f\n", best.positions / plain);
    std::printf("get_g_sensor_vs_plain_read: %.3f\n", best.gsensor / plain);
    std::fprintf(stderr, "plain read %.2f ms, queries %.2f ms (%zu entries, checksum %llu)\n",
                 plain * 1e3, best.total() * 1e3, pictures, (unsigned long long)checksum);
    return 0;
}
