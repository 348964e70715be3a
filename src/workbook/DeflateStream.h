#pragma once
// A part compressed while it is written, so that a large sheet never exists uncompressed
// in memory; the result goes into the zip as it is.
//
// A large part is compressed on several threads: the text is cut into blocks, each block
// is compressed on its own with the 32 KB of text before it as its dictionary and ends
// on a byte boundary (an empty stored block), the last one ends the stream; the blocks
// joined in order are one deflate stream any reader inflates, and the part's CRC is the
// blocks' CRCs combined. The bytes depend only on the text and the block size, never on
// the threads' timing. A part of one block is compressed on the calling thread alone.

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
    // time (7 MB of XML: 1.16 against 1.10 MB, 38 against 71 ms of one core's time).
    explicit DeflateStream(int level = 4);
    ~DeflateStream();
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    void append(std::string_view bytes)
    {
        while (bytes.size() > BlockSize - used_) {
            const std::size_t n = BlockSize - used_;
            std::memcpy(buffer_.get() + used_, bytes.data(), n);
            used_ += n;
            bytes.remove_prefix(n);
            flush();
        }
        std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }
    void append(char c)
    {
        if (used_ == BlockSize)
            flush();
        buffer_[used_++] = c;
    }
    // Room for `n` (at most a few hundred) bytes to fill directly; commit() them after.
    char* reserve(std::size_t n)
    {
        if (n > BlockSize - used_)
            flush();
        return buffer_.get() + used_;
    }
    void commit(std::size_t n) { used_ += n; }

    // The whole stream; waits for every block.
    DeflatedPart finish();

    // Uncompressed bytes per block. 256 KB: a 7 MB sheet is 28 blocks, and a block's own
    // Huffman tables and flush marker cost a few hundred bytes of its 40 KB.
    static constexpr std::size_t BlockSize = 256u << 10;

private:
    // Hands the buffer on as the next block (not the last).
    void flush();

    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace tallomir
