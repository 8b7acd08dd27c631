#pragma once
// A record's decoded pictures as the privacy finder reads them (no Qt: kovtool and the tests
// use it too).
#include <string>

#include "privacy/picture_source.h"
#include "trip/record_pictures.h"

namespace kov::privacy {

class RecordPictureSource : public IPictureSource {
public:
    bool open(const std::string& path, std::string* error,
              const std::atomic<bool>* stop = nullptr) {
        return pictures_.open(path, error, stop);
    }
    const TripRecord& trip() const { return pictures_.trip(); }
    int64_t count() const override { return pictures_.count(); }
    int width() const override { return pictures_.width(); }
    int height() const override { return pictures_.height(); }
    bool luma(int64_t index, cv::Mat* out) override {
        const uint8_t* data = nullptr;
        int stride = 0;
        if (!pictures_.luma(index, &data, &stride)) return false;
        *out = cv::Mat(height(), width(), CV_8UC1, const_cast<uint8_t*>(data), size_t(stride));
        return true;
    }

private:
    RecordPictures pictures_;
};

}  // namespace kov::privacy
