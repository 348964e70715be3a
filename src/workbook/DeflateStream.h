#pragma once
// A part compressed while it is written, so that a large sheet never exists uncompressed
// in memory; the result goes into the zip as it is.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace tallomir {

struct DeflatedPart {
    std::string data;             // raw deflate stream
    std::uint64_t size = 0;       // uncompressed
    std::uint32_t crc = 0;
};

class DeflateStream {
public:
    // Level 4: a stock list's sheet comes out about 6% larger than at level 6 in half the
    // time (7 MB of XML: 1.16 against 1.10 MB, 38 against 71 ms), and the new sheet is
    // compressed while the export waits for it.
    explicit DeflateStream(int level = 4);
    ~DeflateStream();
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    void append(std::string_view bytes)
    {
        if (bytes.size() > capacity_ - used_) {
            flush();
            if (bytes.size() > capacity_) {
                compress(bytes.data(), bytes.size(), false);
                return;
            }
        }
        std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }
    void append(char c)
    {
        if (used_ == capacity_)
            flush();
        buffer_[used_++] = c;
    }
    // Room for `n` bytes to fill directly; commit() them after.
    char* reserve(std::size_t n)
    {
        if (n > capacity_ - used_)
            flush();
        return buffer_.get() + used_;
    }
    void commit(std::size_t n) { used_ += n; }

    DeflatedPart finish();

private:
    void flush();
    void compress(const char* data, std::size_t size, bool last);

    static constexpr std::size_t capacity_ = 1 << 17;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    struct State;
    std::unique_ptr<State> state_;
    DeflatedPart out_;
};

} // namespace tallomir
