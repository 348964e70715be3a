#include "workbook/DeflateStream.h"

#include "common/Error.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>
#include <zlib.h>

namespace tallomir {

namespace {

constexpr std::size_t Window = 32u << 10;   // how far back deflate may refer
// Threads compressing blocks beside the one that writes the text: four keep up with the
// sheet writer on a machine others share too.
constexpr unsigned MaxWorkers = 4;

struct Block {
    std::unique_ptr<char[]> owned;   // the text's buffer, for blocks handed to a worker
    const char* text = nullptr;
    std::size_t size = 0;
    std::string dictionary;          // the (at most 32 KB of) text before this block
    bool last = false;
    std::string out;                 // compressed
    std::uint32_t crc = 0;           // of the text
    bool done = false;
    std::exception_ptr failure;
};

// One deflate state, reset for every block it compresses.
class Compressor {
public:
    explicit Compressor(int level)
    {
        // Raw deflate (negative window bits): the zip entry carries no zlib header.
        if (deflateInit2(&z_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw Error(QStringLiteral("Не удалось подготовить сжатие листа книги."));
    }
    ~Compressor() { deflateEnd(&z_); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    void run(Block& block)
    {
        if (used_ && deflateReset(&z_) != Z_OK)
            throw Error(QStringLiteral("Ошибка сжатия листа книги."));
        used_ = true;
        if (!block.dictionary.empty()
            && deflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(block.dictionary.data()),
                                    static_cast<uInt>(block.dictionary.size()))
                   != Z_OK)
            throw Error(QStringLiteral("Ошибка сжатия листа книги."));
        block.crc = static_cast<std::uint32_t>(
            crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(block.text), block.size));
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.text));
        z_.avail_in = static_cast<uInt>(block.size);
        // Not the last: flushed to a byte boundary (an empty stored block), the stream left open.
        const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
        std::size_t produced = 0;
        block.out.resize(deflateBound(&z_, block.size) + 64);
        for (;;) {
            if (block.out.size() - produced < 64)
                block.out.resize(block.out.size() * 2);
            z_.next_out = reinterpret_cast<Bytef*>(block.out.data() + produced);
            z_.avail_out = static_cast<uInt>(block.out.size() - produced);
            const int result = deflate(&z_, flush);
            produced = block.out.size() - z_.avail_out;
            if (result == Z_STREAM_ERROR)
                throw Error(QStringLiteral("Ошибка сжатия листа книги."));
            if (block.last ? result == Z_STREAM_END : z_.avail_in == 0 && z_.avail_out != 0)
                break;
        }
        block.out.resize(produced);
    }

private:
    z_stream z_{};
    bool used_ = false;
};

} // namespace

struct DeflateStream::State {
    explicit State(int level) : level(level), own(level)
    {
        out.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    }
    ~State()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        work.notify_all();
        for (std::thread& worker : workers)
            worker.join();
    }

    void hand(std::unique_ptr<Block> block);
    void collectFront();
    void add(const Block& block);
    void workerLoop();

    const int level;
    Compressor own;                              // the calling thread's
    std::string window;                          // the last 32 KB of text handed on
    std::deque<std::unique_ptr<Block>> blocks;   // handed on and not yet collected, in order
    std::vector<std::unique_ptr<char[]>> spare;  // buffers of collected blocks
    DeflatedPart out;

    std::mutex mutex;
    std::condition_variable work, finished;
    std::deque<Block*> queue;                    // blocks no worker has taken yet
    bool stopping = false;
    std::vector<std::thread> workers;
};

void DeflateStream::State::workerLoop()
{
    std::optional<Compressor> compressor;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        work.wait(lock, [&] { return stopping || !queue.empty(); });
        if (stopping)
            return;
        Block* block = queue.front();
        queue.pop_front();
        lock.unlock();
        try {
            if (!compressor)
                compressor.emplace(level);
            compressor->run(*block);
        } catch (...) {
            block->failure = std::current_exception();
        }
        lock.lock();
        block->done = true;
        finished.notify_all();
    }
}

void DeflateStream::State::hand(std::unique_ptr<Block> block)
{
    const unsigned cores = std::thread::hardware_concurrency();
    if (workers.size() < std::min(MaxWorkers, cores > 1 ? cores - 1 : 1u)) {
        try {
            workers.emplace_back([this] { workerLoop(); });
        } catch (const std::system_error&) {
            // No thread to be had: the blocks are compressed by those there are, or here.
        }
    }
    Block& handed = *block;
    blocks.push_back(std::move(block));
    if (workers.empty()) {
        own.run(handed);
        handed.done = true;
    } else {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(&handed);
        }
        work.notify_one();
    }
    // Two blocks a worker at most are held: memory stays bounded however long the part.
    while (blocks.size() > 2 * std::max<std::size_t>(workers.size(), 1))
        collectFront();
}

void DeflateStream::State::collectFront()
{
    Block& block = *blocks.front();
    {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return block.done; });
    }
    if (block.failure)
        std::rethrow_exception(block.failure);
    add(block);
    spare.push_back(std::move(block.owned));
    blocks.pop_front();
}

void DeflateStream::State::add(const Block& block)
{
    out.data += block.out;
    out.crc = static_cast<std::uint32_t>(crc32_combine(out.crc, block.crc, static_cast<z_off_t>(block.size)));
    out.size += block.size;
}

DeflateStream::DeflateStream(int level) : buffer_(new char[BlockSize]), state_(new State(level)) {}

DeflateStream::~DeflateStream() = default;

void DeflateStream::flush()
{
    if (used_ == 0)
        return;
    State& s = *state_;
    auto block = std::make_unique<Block>();
    block->dictionary = s.window;
    if (used_ >= Window) {
        s.window.assign(buffer_.get() + used_ - Window, Window);
    } else {
        s.window.append(buffer_.get(), used_);
        if (s.window.size() > Window)
            s.window.erase(0, s.window.size() - Window);
    }
    block->text = buffer_.get();
    block->size = used_;
    block->owned = std::move(buffer_);
    if (!s.spare.empty()) {
        buffer_ = std::move(s.spare.back());
        s.spare.pop_back();
    } else {
        buffer_.reset(new char[BlockSize]);
    }
    used_ = 0;
    s.hand(std::move(block));
}

DeflatedPart DeflateStream::finish()
{
    State& s = *state_;
    Block last;
    last.text = buffer_.get();
    last.size = used_;
    last.dictionary = s.window;
    last.last = true;
    used_ = 0;
    s.own.run(last);   // while the workers finish theirs
    while (!s.blocks.empty())
        s.collectFront();
    s.add(last);
    s.out.data.shrink_to_fit();
    return std::move(s.out);
}

} // namespace tallomir
