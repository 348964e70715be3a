#pragma once
// The zip container of a workbook. Parts that are not changed are copied into the saved
// file as they are (compressed bytes and CRC included); changed and new parts replace or
// join them. The file it was read from is never written.

#include "workbook/DeflateStream.h"

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace tallomir {

class Package {
public:
    // Reads the directory of the zip at `path`; throws Error naming the file when it is a
    // legacy binary workbook, not a zip, or damaged.
    static Package open(const QString& path);
    // A package made of the given parts only (name, content).
    static Package fromParts(const std::vector<std::pair<std::string, std::string>>& parts);

    Package(Package&&) noexcept;
    Package& operator=(Package&&) noexcept;
    ~Package();

    const QString& fileName() const { return fileName_; }
    // The stored name of the part named `name` without regard to case; empty when none.
    std::string find(std::string_view name) const;
    // Content of a part (as changed so far); throws Error when it is missing or too big.
    std::string read(std::string_view name) const;
    // Its first `bytes` bytes, or all of it when shorter; `whole` says which.
    std::string readHead(std::string_view name, std::size_t bytes, bool* whole) const;
    // All of it, a piece at a time, without holding it whole; throws Error as read() does.
    // May run on another thread while nothing else uses the package.
    void readInPieces(std::string_view name, const std::function<void(std::string_view piece)>& take) const;

    void put(const std::string& name, std::string content);            // compressed on saving
    void putDeflated(const std::string& name, DeflatedPart content);   // already compressed

    // Writes the whole package to `path`: temporary name in the same directory, flushed
    // to disk, renamed over the target. Throws Error naming `path`; on failure neither
    // the target nor a temporary file is left changed or behind.
    void saveAs(const QString& path) const;

private:
    struct Entry {
        std::string name;
        long long sourceIndex = -1;   // in the opened zip; -1 for a part given here
        bool replaced = false;
        std::string content;
        DeflatedPart deflated;
        bool isDeflated = false;
    };
    Package() = default;
    Entry* entry(std::string_view name);
    const Entry* entry(std::string_view name) const;

    QString fileName_;
    zip* source_ = nullptr;
    int fd_ = -1;   // of the opened file, held while source_ reads it
    std::vector<Entry> entries_;
};

} // namespace tallomir
