// The trip exports of a 10-minute record against what they cannot do without, all with the
// record in the page cache, best of three:
//   clip_copy_vs_copy_file   lossless MP4 clip / a copy of the file (as cp makes it)
//   gpx_vs_walk, csv_vs_walk route and data export / one whole-file walk (index_record)
//   overlay_fps_vs_transcode overlay clip pictures a second / a decode + libx264 encode loop
//                            of the same pictures with the same settings
// Usage: bench_trip_export [SECONDS] [--keep DIR]
#include <QGuiApplication>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "engine/record_scan.h"
#include "trip/clip_export.h"
#include "trip/csv_export.h"
#include "trip/recorder_clock.h"
#include "trip/driving_events.h"
#include "trip/h264_stream.h"
#include "trip/trip_reader.h"
#include "features/export/gpx_export.h"
#include "features/export/overlay_burner.h"
#include "tools/synth/record_synth.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Returns the shortest wall time of three runs in seconds, as the fastest run is the one least
// disturbed by other work: 0.30, 0.25 and 0.28 give 0.25. The first run that reports false ends
// the measurement with -1, so a time of -1 in the printout marks a failed run.
template <typename F>
double best_of_three(F f) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        if (!f()) return -1;
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

// Decodes and encodes pictures [0, count) of the record as the overlay clip does, minus the
// overlay, the sound and the file.
bool transcode_loop(const std::string& path, int count) {
    kov::FileIO f;
    if (!f.open(path)) return false;
    // The trip is read once up front for the place, size and time stamp of each picture; the loop
    // below then reads the payloads one by one.
    const kov::TripRecord trip = kov::read_trip(f);
    kov::H264Decoder dec;
    kov::H264Encoder enc;
    kov::EncoderSettings es;
    es.width = 640;
    es.height = 480;
    es.frame_rate = 30;
    std::string why;
    if (!dec.open(0, &why) || !enc.open(es, &why)) return false;
    std::vector<uint8_t> buf;
    std::vector<kov::AvFramePtr> frames;
    std::vector<kov::AvPacketPtr> packets;
    // Shared by the loop and the final flush, because one decoder call can hand back no frame, one
    // or several. Clearing both lists keeps a frame from being encoded twice and throws the
    // packets away unwritten.
    auto encode_all = [&]() {
        for (auto& fr : frames) {
            // The decoder may still hold a reference to this frame for predicting later ones. In
            // that case the call copies the planes, a cost that painting into a decoded picture
            // brings as well.
            av_frame_make_writable(fr.get());
            // The decoded frame still carries its old picture type, which libx264 would take as an
            // order. NONE leaves the choice to the encoder.
            fr->pict_type = AV_PICTURE_TYPE_NONE;
            enc.encode(fr.get(), &packets, &why);
        }
        frames.clear();
        packets.clear();
    };
    // Stops at the count or at the end of the record, whichever comes first.
    for (int i = 0; i < count && size_t(i) < trip.pictures.size(); ++i) {
        const kov::TripPicture& p = trip.pictures[size_t(i)];
        // libavcodec may read a little past the end of its input, so the payload is followed by
        // zeroed padding bytes. The buffer is reused from picture to picture.
        buf.assign(p.payload_size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        f.seek(0, p.payload_position());
        f.read(buf.data(), p.payload_size);
        dec.decode(buf.data(), p.payload_size, p.timestamp, &frames);
        encode_all();
    }
    // The decoder can hold pictures back for reordering. They have to be fetched and encoded
    // before the encoder itself is drained.
    dec.flush(&frames);
    encode_all();
    // A null frame tells the encoder that no more pictures follow, so that those it still holds
    // are encoded within the timed run too. It has to be the last call.
    enc.encode(nullptr, &packets, &why);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 600;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        // An argument other than --keep with a folder is read as the length. At least 60 seconds
        // are used, because the overlay part below needs a full minute; text that atoi can't read
        // counts as 0 and so gives 60 as well.
        if (std::string(argv[i]) == "--keep" && i + 1 < argc) keep = argv[++i];
        else seconds = std::max(60, std::atoi(argv[i]));
    }
    // Has to come before the application object, which picks its platform plugin as it is built. A
    // value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);

    // With --keep the folder survives the run, and a later run finds its records there instead of
    // synthesizing them. Without it the folder is a temporary one, removed at the end.
    const fs::path dir = keep.empty() ? fs::temp_directory_path() / "kov_bench_export" : fs::path(keep);
    fs::create_directories(dir);
    const std::string record = (dir / "ten.doz").string();
    kov::SynthOptions o;
    o.seconds = seconds;
    std::string error;
    if (!fs::exists(record) && !kov::synthesize_record(record, o, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    const std::string copy = (dir / "copy.doz").string(), mp4 = (dir / "clip.mp4").string();
    // Overwriting lets the second and third rounds write to the same name; without that option
    // copy_file would throw there. The first round also reads the record into the page cache.
    const double t_copy = best_of_three([&] {
        return fs::copy_file(record, copy, fs::copy_options::overwrite_existing);
    });
    const double t_clip = best_of_three([&] {
        kov::ClipRequest r;
        r.files = {record};
        r.out = mp4;
        return kov::export_clip(r).status == kov::ClipResult::Done;
    });

    // The same without sound: what copying the pictures costs.
    const std::string silent = (dir / "silent.doz").string();
    // Differs from the first record in the sound alone, so the gap between the two clip ratios
    // shows what the sound costs.
    kov::SynthOptions quiet = o;
    quiet.audio = false;
    if (!fs::exists(silent) && !kov::synthesize_record(silent, quiet, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The silent clip gets its own reference, since the silent file is smaller than the one with
    // sound.
    const double t_copy_silent = best_of_three([&] {
        return fs::copy_file(silent, copy, fs::copy_options::overwrite_existing);
    });
    const double t_clip_silent = best_of_three([&] {
        kov::ClipRequest r;
        r.files = {silent};
        r.out = mp4;
        return kov::export_clip(r).status == kov::ClipResult::Done;
    });

    // The file is opened anew in each round, as in the route and data exports measured against
    // this walk.
    const double t_walk = best_of_three([&] {
        kov::FileIO f;
        return f.open(record) && kov::index_record(f).complete;
    });
    const double t_gpx = best_of_three([&] {
        kov::FileIO f;
        if (!f.open(record)) return false;
        const std::vector<kov::TripRecord> trips{kov::read_trip(f)};
        return kov::WriteGpxFile(QString::fromStdString((dir / "route.gpx").string()),
                                 kov::GpxDocument(trips, QStringLiteral("ten")), nullptr);
    });
    // Read once outside the timers, so that the next three figures show single stages of the
    // exports without the reading.
    kov::TripRecord cached;
    {
        kov::FileIO f;
        f.open(record);
        cached = kov::read_trip(f);
    }
    const kov::RecorderClock cached_clock = kov::clock_from_gps(cached);
    const double t_gpx_doc = best_of_three([&] {
        return !kov::GpxDocument({cached}, QStringLiteral("ten")).isEmpty();
    });
    // Passes no events, so that this time covers the rows alone; finding the events is timed
    // separately below.
    const double t_csv_rows = best_of_three([&] {
        std::string text;
        kov::append_csv_rows(cached, record, {}, &cached_clock, &text);
        return !text.empty();
    });
    // An empty result counts as a failure, so the record has to contain at least one driving event
    // for this time to be valid.
    const double t_events = best_of_three([&] {
        return !kov::find_driving_events(kov::g_samples(cached), kov::EventSettings{}).empty();
    });
    std::printf("gpx_document_s: %.4f\ncsv_rows_s: %.4f\nevents_s: %.4f\n", t_gpx_doc,
                t_csv_rows, t_events);
    // The whole export as a user would meet it: reading, clock, events, rows and writing. The
    // header goes into the text first, because the rows are appended to it.
    const double t_csv = best_of_three([&] {
        kov::FileIO f;
        if (!f.open(record)) return false;
        const kov::TripRecord trip = kov::read_trip(f);
        std::string text = kov::csv_header();
        const kov::RecorderClock clock = kov::clock_from_gps(trip);
        kov::append_csv_rows(trip, record,
                             kov::find_driving_events(kov::g_samples(trip), kov::EventSettings{}),
                             &clock, &text);
        std::FILE* out = std::fopen((dir / "data.csv").string().c_str(), "wb");
        const bool ok = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
        // Buffered data may reach the disk only in fclose, so its result counts too. Testing ok
        // last closes the file even after a short write, and testing out first keeps a null handle
        // away from fclose.
        return out && std::fclose(out) == 0 && ok;
    });

    // The overlay clip over the first minute.
    const int pictures = 60 * 30;
    // 60 s at 30 pictures a second are 1800 pictures, the same stretch that the overlay request
    // below ends at.
    const double t_ref = best_of_three([&] { return transcode_loop(record, pictures); });
    // Kept outside the timed function and used by all three rounds. The painter holds a reference
    // to it, so it has to outlive the exports.
    kov::COverlayBurner burner;
    const double t_overlay = best_of_three([&] {
        kov::ClipRequest r;
        r.files = {record};
        r.out = (dir / "overlay.mp4").string();
        r.to = kov::ClipTime{kov::ClipTime::Seconds, 60000};
        r.painter = [&burner](uint8_t* const planes[3], const int strides[3], int w, int h,
                              const kov::FrameInfo& frame) { burner.Burn(planes, strides, w, h, frame); };
        return kov::export_clip(r).status == kov::ClipResult::Done;
    });

    std::printf("record: %d s, %.1f MB\n", seconds, double(fs::file_size(record)) / 1e6);
    std::printf("copy_file_s: %.4f\nclip_copy_s: %.4f\n", t_copy, t_clip);
    std::printf("clip_copy_vs_copy_file: %.2f\n", t_clip / t_copy);
    std::printf("clip_copy_without_sound_vs_copy_file: %.2f\n", t_clip_silent / t_copy_silent);
    std::printf("walk_s: %.4f\ngpx_s: %.4f\ncsv_s: %.4f\n", t_walk, t_gpx, t_csv);
    std::printf("gpx_vs_walk: %.2f\ncsv_vs_walk: %.2f\n", t_gpx / t_walk, t_csv / t_walk);
    // Both rates divide the same 1800 pictures by a time: 6 s give 300 a second and 7.5 s give
    // 240. The count cancels in the ratio below, 6 / 7.5 = 0.80, where higher is better, unlike
    // the export ratios above.
    std::printf("transcode_fps: %.1f\noverlay_fps: %.1f\n", pictures / t_ref, pictures / t_overlay);
    std::printf("overlay_fps_vs_transcode: %.2f\n", t_ref / t_overlay);
    if (keep.empty()) fs::remove_all(dir);
    return 0;
}
