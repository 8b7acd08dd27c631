#pragma once
// Still pictures saved for the user: a baseline JPEG (libjpeg, the caller's quality), or a
// 24-bit bitmap file when the name ends in ".bmp". Neither ever replaces an existing file.
#include <cstdint>
#include <string>

namespace kov {

class i_still_image_save_file {
public:
    // `pixels`: a bottom-up 24-bit array (rows from the bottom line up, each pixel blue, green,
    // red) of `size` bytes, each row size / height bytes. False when nothing was written.
    virtual bool Save(const std::wstring& path, const uint8_t* pixels, int size, int width,
                      int height, int quality) = 0;
    virtual ~i_still_image_save_file() = default;
};

class c_still_image_save_file : public i_still_image_save_file {
public:
    c_still_image_save_file() = default;
    ~c_still_image_save_file() override = default;
    c_still_image_save_file(const c_still_image_save_file&) = delete;
    c_still_image_save_file& operator=(const c_still_image_save_file&) = delete;

    bool Save(const std::wstring& path, const uint8_t* pixels, int size, int width, int height,
              int quality) override;
    // The same with a UTF-8 path.
    bool Save(const std::string& path, const uint8_t* pixels, int size, int width, int height,
              int quality);

    // Why the last Save failed ("" after a success): the system's reason or what was wrong.
    const std::string& LastError() const { return error_; }

    // Output goes to the file in blocks of this many bytes.
    static constexpr size_t kJpegBlock = 307200;

private:
    // Write the file into file_ (the temporary file).
    bool SaveBitmap(const uint8_t* pixels, int width, int height);
    bool SaveJpeg(const uint8_t* pixels, int width, int height, int quality);
    bool Fail(const std::string& reason);

    int size_ = 0;
    int file_ = -1;  // the temporary file while it is written (not owned)
    std::string error_;
};

// True when the part of `path` from its last '.' is ".bmp", in any case.
bool HasBitmapExtension(const std::string& path);

// The bitmap file's row length for a width: 3 bytes a pixel, padded to 4 bytes.
inline int BitmapRowBytes(int width) { return (width * 3 + 3) / 4 * 4; }

}  // namespace kov
