#pragma once
// A software H.264 decoder that spreads a run of access units over several threads (frame
// threading): going to a picture in the middle of a group decodes every picture from the key
// picture on, and one thread alone takes about 5 ms a picture at 1280 x 1024. Pictures come out
// in decoding order some units after their own, each with the tag given to its unit; finish()
// lets the last ones out. The decoding is the library's, bit for bit the same as on one thread.
#include <cstdint>
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace kov {

class BurstDecoder {
public:
    // Threads worth using on this machine: 0 when there are fewer than two cores.
    static int threads_to_use();

    BurstDecoder() = default;
    ~BurstDecoder();
    BurstDecoder(const BurstDecoder&) = delete;
    BurstDecoder& operator=(const BurstDecoder&) = delete;

    // Takes the codec lock itself. False when the decoder cannot be opened.
    bool open(int threads);
    bool is_open() const { return m_context != nullptr; }
    // Queues one access unit (copied). False when the decoder refuses it.
    bool send(const uint8_t* data, int32_t size, int64_t tag);
    // No more units: every picture still inside comes out.
    void finish();

    struct FrameFree {
        void operator()(AVFrame* frame) const;
    };
    // A decoded picture; it holds the decoder's buffer until it goes.
    struct Picture {
        std::unique_ptr<AVFrame, FrameFree> frame;
        const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
        int32_t strides[3] = {0, 0, 0};
        int32_t width = 0;
        int32_t height = 0;
        int64_t tag = -1;
        // The decoder concealed damage in it: a decoder on one thread may conceal otherwise.
        bool concealed = false;
    };
    // The next picture; false when none is ready (or, after finish, none is left).
    bool receive(Picture* out);

    void close();

private:
    AVCodecContext* m_context = nullptr;
    AVPacket* m_packet = nullptr;
    bool m_pending = false;  // m_packet was refused until a picture is taken out
};

}  // namespace kov
