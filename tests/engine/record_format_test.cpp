/*
 * Checks the record format from single values up to whole files. The arithmetic, date-time, header
 * and GPS tests call the parsing functions on values or bytes in memory. The walker tests lay out
 * a record with RecordBytes, write it to a scratch folder and step through it with a ChunkWalker
 * over a FileIO. The offsets returned while the record is built become the expected chunk
 * positions, so the layout and the expectation cannot drift apart. Walks are reduced to pairs of
 * kind and start, which lets a walk that reads payloads be compared with one that leaves them to
 * the walker.
 */
#include "engine/record_format.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <tuple>
#include <vector>

#include "engine/file_io.h"
#include "tests/engine/record_bytes.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

using test_bytes::InfoFields;
using test_bytes::RecordBytes;
using test_bytes::ScratchDir;

// next_block moves strictly forward, so a position already on a boundary gives the following one:
// 2048 becomes 4096. 8032 is where an audio chunk's 32 + 8000 bytes end, and its padding runs to
// 8192. block_of rounds down and turns a negative position into 0. The last case keeps positions
// beyond 32 bits intact.
TEST(RecordFormat, BlockArithmetic) {
    EXPECT_EQ(next_block(0), 2048);
    EXPECT_EQ(next_block(1), 2048);
    EXPECT_EQ(next_block(2047), 2048);
    EXPECT_EQ(next_block(2048), 4096);
    EXPECT_EQ(next_block(8032), 8192);
    EXPECT_EQ(block_of(-1), 0);
    EXPECT_EQ(block_of(2047), 0);
    EXPECT_EQ(block_of(2048), 2048);
    EXPECT_EQ(block_of(int64_t{5} << 32), int64_t{5} << 32);
}

// The raw byte is taken as two's complement before scaling: 0xC0 is -64, and -64 x 16 = -1024. The
// extremes are therefore 127 x 16 = 2032 and -128 x 16 = -2048.
TEST(RecordFormat, GSensorBytesAreSignedTimesSixteen) {
    const std::vector<std::pair<uint8_t, int32_t>> cases = {
        {0x00, 0}, {0x01, 16}, {0x7F, 2032}, {0x80, -2048}, {0xFF, -16}, {0xC0, -1024}};
    for (auto [raw, milli] : cases) EXPECT_EQ(gsensor_milli_g(raw), milli) << int(raw);
}

// The remainder is dropped: 1000 / 30 gives 33 and 1000 / 7 gives 142. A rate of zero or below
// yields 0 instead of a division.
TEST(RecordFormat, FrameStepIsIntegerDivisionAndZeroWithoutRate) {
    EXPECT_EQ(frame_step_ms(30), 33);
    EXPECT_EQ(frame_step_ms(25), 40);
    EXPECT_EQ(frame_step_ms(7), 142);
    EXPECT_EQ(frame_step_ms(1), 1000);
    EXPECT_EQ(frame_step_ms(0), 0);
    EXPECT_EQ(frame_step_ms(-3), 0);
}

// Piece 7 starts 7 x 125 = 875 ms after the chunk. The sum is formed in 64 bits, so the largest
// 32-bit timestamp does not wrap round to a small one.
TEST(RecordFormat, AudioPiecesAre125MsApart) {
    EXPECT_EQ(audio_piece_timestamp(5000, 0), 5000);
    EXPECT_EQ(audio_piece_timestamp(5000, 7), 5875);
    EXPECT_EQ(audio_piece_timestamp(0xFFFFFFFFu, 1), int64_t{0xFFFFFFFF} + 125);
}

// ---- packed date-time -----------------------------------------------------------------------

constexpr auto cal = test::calendar_time;

// From the top there is one byte each for year, month, day, hour, minute and second, then 16 bits
// of milliseconds: 0C 02 1C 17 3B 3B 03E8 is 12, 2, 28, 23, 59, 59, 1000. Fields are stored
// without a range check. With all bits set the signed value is negative, hence the unsigned
// comparison.
TEST(PackedDateTime, BitLayout) {
    EXPECT_EQ(pack_date_time(12, 2, 28, 23, 59, 59, 1000), int64_t(0x0C021C173B3B03E8));
    EXPECT_EQ(uint64_t(pack_date_time(255, 255, 255, 255, 255, 255, 0xFFFF)), ~uint64_t{0});
}

// Excess is carried from milliseconds up to the year, which counts from 2000. Carrying needs a
// month from 1 to 12 to know its length, so for month 0 or 13 all fields come back as they were
// stored.
TEST(PackedDateTime, CalendarConversionCarries) {
    struct Case {
        uint8_t y, mo, d, h, mi, s;
        uint16_t ms;
        CalendarTime want;
    };
    // The longest carry, 255 in each field from day to second and 65535 ms: 65535 ms is 65 s and
    // 535 ms; 255 + 65 = 320 s is 5 min 20 s; 255 + 5 = 260 min is 4 h 20 min; 255 + 4 = 259 h is
    // 10 days 19 h. Day 255 + 10 = 265 counted from 1 January 2012, a leap year, is 21 September.
    const std::vector<Case> cases = {
        {12, 2, 28, 23, 59, 59, 1000, cal(2012, 2, 29, 0, 0, 0, 0)},   // leap year
        {11, 2, 28, 23, 59, 59, 1000, cal(2011, 3, 1, 0, 0, 0, 0)},    // not a leap year
        {0, 2, 28, 23, 59, 59, 1000, cal(2000, 2, 29, 0, 0, 0, 0)},    // 2000 is a leap year
        {100, 2, 28, 23, 59, 59, 1000, cal(2100, 3, 1, 0, 0, 0, 0)},   // 2100 is not
        {12, 12, 31, 23, 59, 59, 1500, cal(2013, 1, 1, 0, 0, 0, 500)},  // into the next year
        {12, 4, 30, 0, 0, 0, 0, cal(2012, 4, 30, 0, 0, 0, 0)},         // in range: unchanged
        {12, 4, 31, 0, 0, 0, 0, cal(2012, 5, 1, 0, 0, 0, 0)},          // day past a 30-day month
        {12, 1, 1, 0, 0, 0, 65535, cal(2012, 1, 1, 0, 1, 5, 535)},
        {12, 1, 1, 25, 61, 61, 0, cal(2012, 1, 2, 2, 2, 1, 0)},
        {12, 1, 255, 255, 255, 255, 65535, cal(2012, 9, 21, 19, 20, 20, 535)},  // several months
        {255, 12, 31, 23, 59, 59, 1000, cal(2256, 1, 1, 0, 0, 0, 0)},
        {12, 3, 0, 1, 2, 3, 4, cal(2012, 3, 0, 1, 2, 3, 4)},           // day 0 is not carried
        {12, 0, 40, 30, 70, 70, 2000, cal(2012, 0, 40, 30, 70, 70, 2000)},   // month 0: raw
        {12, 13, 40, 30, 70, 70, 2000, cal(2012, 13, 40, 30, 70, 70, 2000)}, // month 13: raw
    };
    for (const Case& c : cases) {
        // The output starts with non-zero fields, so a field the conversion fails to write does
        // not pass as a zero.
        CalendarTime got = cal(9, 9, 9, 9, 9, 9, 9);
        got.day_of_week = 9;
        packed_to_calendar(pack_date_time(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms), &got);
        EXPECT_EQ(got, c.want) << int(c.y) << "-" << int(c.mo) << "-" << int(c.d) << " " << int(c.h)
                               << ":" << int(c.mi) << ":" << int(c.s) << "." << c.ms << " gave "
                               << got.year << "-" << got.month << "-" << got.day << " " << got.hour
                               << ":" << got.minute << ":" << got.second << "." << got.milliseconds;
    }
}

// The target holds other values beforehand, so the conversion has to overwrite them and may not
// return early on a zero input.
TEST(PackedDateTime, ZeroGivesZeros) {
    CalendarTime got = cal(1, 2, 3, 4, 5, 6, 7);
    packed_to_calendar(0, &got);
    EXPECT_EQ(got, CalendarTime{});
}

// ---- chunk decoding -------------------------------------------------------------------------

TEST(InfoChunk, DecodesEveryField) {
    RecordBytes r;
    InfoFields f;
    f.frame_rate = 15;
    // Four different bytes, stored lowest first as 04 03 02 01, so that reading them in the wrong
    // order gives another number.
    f.timestamp = 0x01020304;
    f.gps = test_bytes::kRmc;
    f.status = 200;
    f.picture_size_flag = 0;
    f.highest_frame_index = 14;
    const uint8_t date[7] = {13, 7, 4, 9, 8, 7, 99};
    std::copy(date, date + 7, f.date);
    r.info(f);
    InfoChunk info;
    ASSERT_TRUE(parse_info_chunk(r.bytes.data(), &info));
    EXPECT_EQ(info.frame_rate, 15);
    EXPECT_EQ(info.timestamp, 0x01020304u);
    EXPECT_EQ(info.gps_text, test_bytes::kRmc);
    EXPECT_EQ(info.status, 200);
    EXPECT_EQ(info.picture_size_flag, 0);
    EXPECT_EQ(info.highest_frame_index, 14);
    EXPECT_TRUE(info.has_gps());
    EXPECT_EQ(info.time(), cal(2013, 7, 4, 9, 8, 7, 99));
    // The seventh date byte is used by time() as 99 milliseconds but left out of packed(), which
    // has 0 there.
    EXPECT_EQ(info.packed(), pack_date_time(13, 7, 4, 9, 8, 7, 0));

    // The magic is stored lowest byte first, so changing byte 0 from 0x34 to 0x35 turns 0xFEDC1234
    // into 0xFEDC1235.
    r.bytes[0] = 0x35;  // an audio magic is no info chunk
    EXPECT_FALSE(parse_info_chunk(r.bytes.data(), &info));
}

TEST(InfoChunk, GpsTextEndsAtItsFieldWithoutAZero) {
    RecordBytes r;
    InfoFields f;
    f.gps = std::string(85, 'x');
    r.info(f);
    // The text field covers bytes 32 to 116. Filled with 85 characters it has no terminating zero,
    // so only the length limit can stop the reader before byte 117.
    r.bytes[117] = 'y';  // the status byte right after the field must not join the text
    InfoChunk info;
    ASSERT_TRUE(parse_info_chunk(r.bytes.data(), &info));
    EXPECT_EQ(info.gps_text, std::string(85, 'x'));

    // The same InfoChunk is parsed into again: an empty field must also replace the 85 characters
    // left from the call before.
    f.gps.clear();
    RecordBytes empty;
    empty.info(f);
    ASSERT_TRUE(parse_info_chunk(empty.bytes.data(), &info));
    EXPECT_FALSE(info.has_gps());
}

TEST(VideoAndAudioHeaders, Decode) {
    RecordBytes r;
    // The three sensor bytes differ, so swapped axes would show. They stay raw in the header: 0xFF
    // is expected as 255, and turning it into -16 is left to gsensor_milli_g.
    r.video(true, 3, 0xFF, 0x80, 0x7F, 42);
    VideoChunkHeader v;
    ASSERT_TRUE(parse_video_header(r.bytes.data(), &v));
    EXPECT_TRUE(v.key);
    EXPECT_EQ(v.payload_size, 3u);
    EXPECT_EQ(v.gx, 0xFF);
    EXPECT_EQ(v.gy, 0x80);
    EXPECT_EQ(v.gz, 0x7F);
    EXPECT_EQ(v.frame_counter, 42);
    // Only the magic is replaced and the rest of the header stays, which shows that the key flag
    // comes from the magic alone.
    r.put32(0, kVideoMagic);
    ASSERT_TRUE(parse_video_header(r.bytes.data(), &v));
    EXPECT_FALSE(v.key);
    r.put32(0, kInfoMagic);
    EXPECT_FALSE(parse_video_header(r.bytes.data(), &v));

    RecordBytes a;
    a.audio(123456);
    AudioChunkHeader h;
    ASSERT_TRUE(parse_audio_header(a.bytes.data(), &h));
    EXPECT_EQ(h.timestamp, 123456u);
}

// ---- GPS text -------------------------------------------------------------------------------

struct GpsCase {
    const char* text;
    double latitude, longitude, speed;  // expected after parsing over {1, 2, 3}
};

// Numbers are degrees followed by two digits of whole minutes: 4807.038 is 48 + 7.038 / 60 =
// 48.1173, and S or W makes the result negative. A status other than A sets both coordinates to -9
// and keeps the speed. A sentence whose type has G, G or A in the matching place is passed over
// without touching the state; a single matching letter is enough.
TEST(GpsText, Cases) {
    const std::vector<GpsCase> cases = {
        {test_bytes::kRmc, 48.1173, 11.51667, 22.4},
        {"$GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W", -9, -9, 3},
        {"$GPRMC,123519,,4807.038,N,01131.000,E,022.4", -9, -9, 3},
        {"$GPRMC,123519,A,4807.038,S,01131.000,W,022.4,084.4", -48.1173, -11.51667, 22.4},
        {"$GNRMC,123519,A,3345.5000,N,11800.0000,W,0.5,0", 33.758333, -118.0, 0.5},
        {"$GPRMC,123519,A,,N,,E,,", 0, 0, 0},               // empty fields read as 0
        {"$GPRMC,123519,A,4,N,1,E,5,", 0, 0, 0},            // one-character numbers are empty
        {"$GPRMC,123519,A,4807.03812345,N,01131.0001234,E,1.25", 48.1173, 11.516669, 1.25},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E", 48.1173, 11.51667, 0},   // no speed field
        {"$GPRMC,123519,A,abcd,N,xyz,E,zz", 0, 0, 0},       // no numbers
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", 1, 2, 3},
        {"$GPGSV,3,1,11", 1, 2, 3},     // type letter 1 is G
        {"$GPXGY,1,2", 1, 2, 3},        // type letter 2 is G
        {"$GPZDA,1,2", 1, 2, 3},        // type letter 3 is A
        {"$GPVTG,084.4,T", -9, -9, 3},  // other types lose the position
        {"$GPR,1,2", -9, -9, 3},        // name too short for a type
        {"GPRMC,123519,A,4807.038,N", 1, 2, 3},  // no "$"
        {"", 1, 2, 3},
        {"$GPRMC", -9, -9, 3},          // no fields at all: no status
    };
    for (const GpsCase& c : cases) {
        // The start values 1, 2, 3 tell the outcomes apart: left alone they stay, a lost position
        // reads -9, -9, 3, and empty fields of a valid sentence read 0.
        GpsState s{1, 2, 3};
        parse_gps(std::string(c.text), &s);
        EXPECT_NEAR(s.latitude, c.latitude, 2e-5) << c.text;
        EXPECT_NEAR(s.longitude, c.longitude, 2e-5) << c.text;
        EXPECT_NEAR(s.speed, c.speed, 1e-6) << c.text;
    }
}

// The state holds doubles, but their values are rounded to float first. Widening 22.4f does not
// give the double 22.4, so the speed is compared with double(22.4f).
TEST(GpsText, ResultsAreSinglePrecision) {
    GpsState s;
    parse_gps(std::string(test_bytes::kRmc), &s);
    EXPECT_EQ(s.latitude, double(float(s.latitude)));
    EXPECT_EQ(s.longitude, double(float(s.longitude)));
    EXPECT_FLOAT_EQ(float(s.latitude), 48.1173f);
    EXPECT_FLOAT_EQ(float(s.longitude), 11.51667f);
    EXPECT_EQ(s.speed, double(22.4f));
}

TEST(GpsText, FieldIsReadAtMost85Characters) {
    // A sentence whose speed field lies past character 85 keeps speed 0 (cut off).
    std::string text = "$GPRMC,123519,A,4807.038,N,01131.000,E,";
    // The text so far has 39 characters, so 46 zeros fill it to exactly 85. The 9999 appended next
    // begins just past the limit, and reading on would make the speed 9999.
    text += std::string(85 - text.size(), '0');
    const std::string longer = text + "9999";
    GpsState s;
    // The full length of 89 is passed on purpose: the limit has to be kept inside parse_gps, not
    // by its caller.
    parse_gps(longer.data(), longer.size(), &s);
    EXPECT_NEAR(s.latitude, 48.1173, 2e-5);
    EXPECT_EQ(s.speed, 0);
}

TEST(GpsText, AnEmptyFieldWithoutStorageChangesNothing) {
    // Found by fuzzing: an empty field may come as a null pointer (an empty vector's data).
    GpsState s;
    s.latitude = 1;
    s.longitude = 2;
    s.speed = 3;
    // With length 0 the pointer may not be read, and the state keeps its values just as it does
    // for an empty string.
    parse_gps(nullptr, 0, &s);
    EXPECT_EQ(s.latitude, 1);
    EXPECT_EQ(s.longitude, 2);
    EXPECT_EQ(s.speed, 3);
}

TEST(GpsText, CommaDecimalLocaleDoesNotChangeNumbers) {
    // A null locale only asks for the current one. The returned text is copied because a later
    // setlocale call may overwrite it.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    // In such a locale the C library's number functions stop at the point and would read 22.4 as
    // 22. A failed setlocale changes nothing, so the skip has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale installed";
    GpsState s;
    parse_gps(std::string(test_bytes::kRmc), &s);
    // The locale belongs to the whole process, so it is put back before the results are checked
    // and before other tests run.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_NEAR(s.latitude, 48.1173, 2e-5);
    EXPECT_NEAR(s.speed, 22.4, 1e-5);
}

// ---- the walker -----------------------------------------------------------------------------

struct Seen {
    ChunkKind kind;
    int64_t start;
    // Serves as the buffer while a payload is read and is emptied before the entry is stored.
    std::vector<uint8_t> payload;
    bool operator==(const Seen&) const = default;
};

// Walks `path` to the end; with read_payloads the payloads are read (and returned), else left
// for the walker to pass.
std::vector<Seen> walk(const std::string& path, bool read_payloads, bool keep_unknown = false) {
    FileIO f;
    std::vector<Seen> out;
    if (!f.open(path)) return out;
    ChunkWalker w(f);
    Chunk c;
    // The step limit ends the walk even if the walker never reports the end, so such an error
    // shows as a wrong list instead of a hang.
    for (int guard = 0; guard < 100000; ++guard) {
        const ChunkKind k = w.next(&c);
        if (k == ChunkKind::End) break;
        if (k == ChunkKind::Unknown && !keep_unknown) continue;
        Seen s{k, c.start, {}};
        if (read_payloads && (k == ChunkKind::Video || k == ChunkKind::Audio)) {
            // read_payload is given no size, so the buffer must first be made as large as
            // payload_bytes() says.
            s.payload.resize(w.payload_bytes());
            EXPECT_TRUE(w.read_payload(s.payload.data()));
            s.payload.clear();  // compared by position only; content is checked elsewhere
        }
        out.push_back(s);
    }
    return out;
}

// Keeps just kind and position, the part that must agree whichever way the payloads were passed.
std::vector<std::pair<ChunkKind, int64_t>> kinds(const std::vector<Seen>& seen) {
    std::vector<std::pair<ChunkKind, int64_t>> out;
    for (const Seen& s : seen) out.emplace_back(s.kind, s.start);
    return out;
}

// Junk before the first chunk, padding, an audio chunk with its padding, a damaged block, an
// unknown magic in the middle of a video run and a last info chunk.
struct Layout {
    RecordBytes r;
    std::vector<std::pair<ChunkKind, int64_t>> want;
    Layout() {
        r.junk(3000);  // the first chunk is at the first boundary that holds one: 4096
        r.pad();
        InfoFields f;
        f.gps = test_bytes::kRmc;
        add(ChunkKind::Info, r.info(f));
        add(ChunkKind::Video, r.video(true, 700, 1, 2, 3));
        // A video chunk without payload is valid: its 16 header bytes are followed directly by the
        // next chunk.
        add(ChunkKind::Video, r.video(false, 0));
        add(ChunkKind::Video, r.video(false, 2100));
        r.pad();
        // An audio chunk fills four blocks: 32 header bytes, 8000 bytes of sound and 160 of
        // padding, which puts the next chunk on a boundary again.
        add(ChunkKind::Audio, r.audio(1000));
        // An info chunk directly after the audio chunk's padding.
        add(ChunkKind::Info, r.info(f));
        add(ChunkKind::Video, r.video(true, 100));
        r.junk(40);  // a broken header inside the run: the rest of the block is passed
        // This chunk is well formed but left out of the expected list. Once the run is broken the
        // walker looks for chunks only at block boundaries, and this one starts inside a block.
        r.video(false, 50);
        r.pad();
        r.junk(2048);  // a damaged block
        // A block of zeros holds no magic either and has to be passed like the junk before it.
        r.append(2048, 0);  // and a zero one
        add(ChunkKind::Info, r.info(f));
        add(ChunkKind::Video, r.video(true, 5000));
        add(ChunkKind::Video, r.video(false, 10));
    }
    void add(ChunkKind k, size_t at) { want.emplace_back(k, int64_t(at)); }
};

TEST(ChunkWalker, PassesJunkPaddingAndDamageTheSameWithPayloadsReadOrSeeked) {
    ScratchDir dir;
    Layout l;
    ASSERT_TRUE(l.r.write(dir.file("a.doz")));
    // One walk reads each payload, the other leaves it pending for next() to pass. Both must reach
    // the same positions, or a reader that ignores some chunks would lose its place.
    const auto read = walk(dir.file("a.doz"), true);
    const auto seeked = walk(dir.file("a.doz"), false);
    EXPECT_EQ(kinds(read), l.want);
    EXPECT_EQ(kinds(seeked), l.want);
    EXPECT_EQ(l.want.front().second, 4096);
    // The unknown steps are the same too (one per skipped block).
    EXPECT_EQ(kinds(walk(dir.file("a.doz"), true, true)), kinds(walk(dir.file("a.doz"), false, true)));
}

TEST(ChunkWalker, ReadsPayloadBytesAndMovesPastThem) {
    ScratchDir dir;
    RecordBytes r;
    r.info({});
    const size_t v = r.video(true, 300);
    const size_t v2 = r.video(false, 5);
    ASSERT_TRUE(r.write(dir.file("p.doz")));
    FileIO f;
    ASSERT_TRUE(f.open(dir.file("p.doz")));
    ChunkWalker w(f);
    Chunk c;
    ASSERT_EQ(w.next(&c), ChunkKind::Info);
    // An info chunk is consumed whole by next(), so the file stands behind its 128 bytes and no
    // payload is pending.
    EXPECT_EQ(f.position(), 128);
    EXPECT_EQ(w.payload_bytes(), 0u);
    ASSERT_EQ(w.next(&c), ChunkKind::Video);
    EXPECT_EQ(c.start, int64_t(v));
    // For a video chunk next() stops after the 16-byte header, and the payload waits for
    // read_payload or the following next().
    EXPECT_EQ(f.position(), int64_t(v + 16));
    ASSERT_EQ(w.payload_bytes(), 300u);
    std::vector<uint8_t> p(300);
    ASSERT_TRUE(w.read_payload(p.data()));
    EXPECT_TRUE(std::equal(p.begin(), p.end(), r.bytes.begin() + long(v + 16)));
    EXPECT_FALSE(w.read_payload(p.data()));  // nothing pending any more
    ASSERT_EQ(w.next(&c), ChunkKind::Video);
    EXPECT_EQ(c.start, int64_t(v2));
    EXPECT_EQ(w.next(&c), ChunkKind::End);
    EXPECT_EQ(w.next(&c), ChunkKind::End);  // stays at the end
}

TEST(ChunkWalker, CallerSeekBetweenStepsDropsThePendingPayload) {
    ScratchDir dir;
    RecordBytes r;
    const size_t i1 = r.info({});
    r.video(true, 1000);
    r.pad();
    const size_t i2 = r.info({});
    ASSERT_TRUE(r.write(dir.file("s.doz")));
    FileIO f;
    ASSERT_TRUE(f.open(dir.file("s.doz")));
    ChunkWalker w(f);
    Chunk c;
    ASSERT_EQ(w.next(&c), ChunkKind::Info);
    ASSERT_EQ(w.next(&c), ChunkKind::Video);
    // The 1000 payload bytes of the video chunk are still pending here. next() has to go by the
    // file's present position; skipping those bytes from the new place would miss the info chunk.
    ASSERT_TRUE(f.seek(0, int64_t(i2)));  // backward play moves the file between chunks
    ASSERT_EQ(w.next(&c), ChunkKind::Info);
    EXPECT_EQ(c.start, int64_t(i2));
    // The same going back, to a chunk that was already returned: the walker must not insist on
    // moving forward.
    ASSERT_TRUE(f.seek(0, int64_t(i1)));
    ASSERT_EQ(w.next(&c), ChunkKind::Info);
    EXPECT_EQ(c.start, int64_t(i1));
}

TEST(ChunkWalker, OversizedPayloadIsDamageAndTheWalkGoesOnAtTheNextBoundary) {
    ScratchDir dir;
    // One byte over the limit, the largest signed 32-bit value, and the largest unsigned one,
    // which would turn into -1 if it were handled as signed.
    for (uint32_t claimed : {kMaxVideoPayload + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        RecordBytes r;
        r.info({});
        r.video(true, 10);
        // The bad header lies at 128 + 26 = 154, inside the first block. It is reported once as
        // unknown at its own position, and the walk resumes at 2048, where the next info chunk
        // stands.
        const size_t bad = r.video_header(false, claimed);
        r.junk(500);
        r.pad();
        const size_t next = r.info({});
        r.video(true, 20);
        ASSERT_TRUE(r.write(dir.file("o.doz")));
        for (bool read : {true, false}) {
            const auto seen = kinds(walk(dir.file("o.doz"), read, true));
            const std::vector<std::pair<ChunkKind, int64_t>> want = {
                {ChunkKind::Info, 0}, {ChunkKind::Video, 128}, {ChunkKind::Unknown, int64_t(bad)},
                {ChunkKind::Info, int64_t(next)}, {ChunkKind::Video, int64_t(next + 128)}};
            EXPECT_EQ(seen, want) << claimed << " read=" << read;
        }
    }
}

TEST(ChunkWalker, LargestAllowedPayloadIsRead) {
    ScratchDir dir;
    RecordBytes r;
    r.info({});
    r.video(true, kMaxVideoPayload);
    r.video(false, 1);
    ASSERT_TRUE(r.write(dir.file("big.doz")));
    const auto seen = kinds(walk(dir.file("big.doz"), true));
    ASSERT_EQ(seen.size(), 3u);
    // The limit itself is still allowed. Finding the third chunk directly behind the payload shows
    // that all of it was consumed.
    EXPECT_EQ(seen[2].second, int64_t(128 + 16 + kMaxVideoPayload));
}

// Every cut of a small record gives the chunks that lie wholly inside the cut, nothing more,
// whether payloads are read or seeked over.
TEST(ChunkWalker, FileCutAnywhereGivesTheWholeChunksBeforeTheCut) {
    ScratchDir dir;
    RecordBytes r;
    r.junk(10);
    r.pad();
    // The end is where the chunk's own bytes stop, without padding, because a chunk counts as
    // whole even when the cut removes the filler behind it.
    struct Extent {
        ChunkKind kind;
        int64_t start, end;
    };
    std::vector<Extent> all;
    InfoFields f;
    f.gps = test_bytes::kRmc;
    size_t at = r.info(f);
    all.push_back({ChunkKind::Info, int64_t(at), int64_t(at + 128)});
    at = r.video(true, 300);
    all.push_back({ChunkKind::Video, int64_t(at), int64_t(at + 316)});
    at = r.video(false, 0);
    all.push_back({ChunkKind::Video, int64_t(at), int64_t(at + 16)});
    at = r.video(false, 40);
    all.push_back({ChunkKind::Video, int64_t(at), int64_t(at + 56)});
    r.pad();
    at = r.audio(2000);
    // The end is 32 + 8000 bytes on, not 8192: a cut inside the last 160 bytes still leaves a
    // whole audio chunk.
    all.push_back({ChunkKind::Audio, int64_t(at), int64_t(at + 32 + 8000)});
    at = r.info(f);
    all.push_back({ChunkKind::Info, int64_t(at), int64_t(at + 128)});
    at = r.video(true, 30);
    all.push_back({ChunkKind::Video, int64_t(at), int64_t(at + 46)});

    const std::string path = dir.file("cut.doz");
    ASSERT_TRUE(r.write(path));
    // Cutting from the full size downwards lets one file serve for every length, since each
    // truncate only shortens it further. The first video chunk covers 2176 to 2492, so a cut at
    // 2491 leaves only the info chunk before it.
    for (int64_t cut = int64_t(r.size()); cut >= 0; --cut) {
        ASSERT_EQ(truncate(path.c_str(), cut), 0);
        std::vector<std::pair<ChunkKind, int64_t>> want;
        for (const Extent& e : all)
            if (e.end <= cut) want.emplace_back(e.kind, e.start);
        ASSERT_EQ(kinds(walk(path, false)), want) << "cut at " << cut;
        ASSERT_EQ(kinds(walk(path, true)), want) << "cut at " << cut;
    }
}

TEST(ChunkWalker, EmptyTinyAndJunkFilesGiveNothing) {
    ScratchDir dir;
    RecordBytes empty, tiny, junk;
    // Three bytes are fewer than the four of a magic, so not even the first comparison can be
    // made.
    tiny.append(3, 0xFE);
    // The extra 77 bytes end the file inside a block, so the search for a chunk also has to cope
    // with a last block that is not full.
    junk.junk(3 * 2048 + 77);
    ASSERT_TRUE(empty.write(dir.file("0.doz")));
    ASSERT_TRUE(tiny.write(dir.file("3.doz")));
    ASSERT_TRUE(junk.write(dir.file("j.doz")));
    for (const char* n : {"0.doz", "3.doz", "j.doz"}) {
        EXPECT_TRUE(walk(dir.file(n), true).empty()) << n;
        EXPECT_TRUE(walk(dir.file(n), false).empty()) << n;
    }
    // Without a file at all.
    FileIO none;
    // The walker is built on a FileIO that was never opened, and has to report the end at the
    // first step.
    ChunkWalker w(none);
    Chunk c;
    EXPECT_EQ(w.next(&c), ChunkKind::End);
}

}  // namespace
}  // namespace kov
