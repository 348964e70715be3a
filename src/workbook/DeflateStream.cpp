/*
 * Compresses text into a raw deflate stream as it arrives, keeping the running CRC and
 * uncompressed size that a zip entry needs. Small writes gather in a fixed buffer, which is
 * compressed when it fills up; a block larger than the buffer goes straight to the compressor
 * after a flush, which keeps the bytes in order. finish() closes the stream and moves the result
 * out, so it is the last call.
 */
#include "workbook/DeflateStream.h"

#include "common/Error.h"

#include <zlib.h>

namespace tallomir {

struct DeflateStream::State {
    z_stream z{};
};

DeflateStream::DeflateStream(int level) : buffer_(new char[capacity_]), state_(new State)
{
    // Raw deflate (negative window bits): the zip entry carries no zlib header.
    if (deflateInit2(&state_->z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error(QStringLiteral("Не удалось подготовить сжатие листа книги."));
    out_.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
}

DeflateStream::~DeflateStream()
{
    deflateEnd(&state_->z);
}

void DeflateStream::flush()
{
    if (used_ > 0)
        compress(buffer_.get(), used_, false);
    used_ = 0;
}

void DeflateStream::compress(const char* data, std::size_t size, bool last)
{
    // Without `last`, zlib may hold output back until a later call, so the data is complete only
    // after finish().
    z_stream& z = state_->z;
    out_.crc = static_cast<std::uint32_t>(crc32_z(out_.crc, reinterpret_cast<const Bytef*>(data), size));
    out_.size += size;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(size);
    for (;;) {
        const std::size_t bound = deflateBound(&z, z.avail_in) + 64;
        const std::size_t start = out_.data.size();
        // At least doubling the capacity keeps reallocations rare while the output grows.
        if (out_.data.capacity() < start + bound)
            out_.data.reserve(std::max(out_.data.capacity() * 2, start + bound));
        out_.data.resize(start + bound);
        z.next_out = reinterpret_cast<Bytef*>(out_.data.data() + start);
        z.avail_out = static_cast<uInt>(bound);
        const int result = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        // Trims the unused tail, so the next round appends right behind the real output.
        out_.data.resize(start + bound - z.avail_out);
        if (result == Z_STREAM_ERROR)
            throw Error(QStringLiteral("Ошибка сжатия листа книги."));
        // Finishing needs Z_STREAM_END, since input can be used up while output is still pending.
        if (last ? result == Z_STREAM_END : z.avail_in == 0)
            return;
    }
}

DeflatedPart DeflateStream::finish()
{
    const std::size_t size = used_;
    used_ = 0;
    compress(buffer_.get(), size, true);
    out_.data.shrink_to_fit();
    return std::move(out_);
}

} // namespace tallomir
