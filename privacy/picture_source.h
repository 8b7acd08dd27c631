#pragma once
// Where finding and following read a record's pictures: the luma plane of any picture by its
// index. Reading forward is the cheap direction; a source may keep recent pictures for backward
// steps.
#include <cstdint>

#include <opencv2/core.hpp>

namespace kov::privacy {

class IPictureSource {
public:
    virtual ~IPictureSource() = default;
    virtual int64_t count() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The 8-bit luma of picture `index` (width x height; may refer to the source's memory
    // until the next call). False when it cannot be read.
    virtual bool luma(int64_t index, cv::Mat* out) = 0;
};

}  // namespace kov::privacy
