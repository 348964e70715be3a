/*
 * Reads, changes and rewrites the zip container that holds a workbook. Opening checks the first
 * bytes, then keeps the libzip archive and its descriptor for the package's lifetime, with one
 * entry per part. Reads take a part from its entry once it has been replaced and from the archive
 * otherwise; replacing a part touches only the entry in memory. Saving builds a new archive from
 * the entries in order, choosing for each one a copy from the source, ready deflate data or plain
 * content. libzip pulls those bytes only when the new archive is closed, so the entries and the
 * source must stay unchanged until then.
 */
#include "workbook/Package.h"

#include "common/Error.h"
#include "workbook/BufferedFileSource.h"
#include "common/FileName.h"
#include "common/ReplaceFile.h"
#include "common/SystemErrorText.h"
#include "common/TextHelpers.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace tallomir {

namespace {

// 256u << 20 is 268435456 bytes. read() compares it with the size the archive states before
// allocating; a part of exactly this size still passes.
constexpr zip_uint64_t MaxPartSize = 256u << 20;   // a larger XML part is not a workbook we can edit

// Builds its own text, so callers take the reason first and then release the error, file or
// archive it came from.
QString ZipReason(const zip_error_t* error)
{
    // For this type of error the system's errno tells the cause, and the zip code names only the
    // operation that failed.
    if (zip_error_system_type(error) == ZIP_ET_SYS)
        return SystemErrorText(zip_error_code_system(error));
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP: return QStringLiteral("файл не является архивом zip");
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_EOF:
    case ZIP_ER_MULTIDISK: return QStringLiteral("архив повреждён");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("сжата методом, который программа не поддерживает");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("книга зашифрована");
    case ZIP_ER_MEMORY: return QStringLiteral("не хватает памяти");
    case ZIP_ER_EXISTS: return QStringLiteral("файл уже существует");
    case ZIP_ER_NOENT: return QStringLiteral("файл не найден");
    case ZIP_ER_RDONLY: return QStringLiteral("файл доступен только для чтения");
    default: return QStringLiteral("ошибка архива zip (код %1)").arg(zip_error_code_zip(error));
    }
}

// Being noreturn lets callers use a pointer right after the check that throws when it is null.
[[noreturn]] void ThrowUnreadable(const QString& path, const QString& reason)
{
    throw Error(QStringLiteral("ОШИБКА! Книга Excel %1 не читается: %2.").arg(InQuotes(path), reason));
}

[[noreturn]] void ThrowUnsaved(const QString& path, const QString& reason)
{
    throw Error(QStringLiteral("ОШИБКА! Книга Excel %1 не сохранена: %2.").arg(InQuotes(path), reason));
}

// Folds only ASCII letters and ignores the locale: "xl/Workbook.xml" equals "xl/workbook.xml",
// while the UTF-8 bytes of other letters must match exactly. Folding never changes a length, so
// unequal sizes settle the answer at once.
bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Hands an already deflated part to libzip, which then copies it as it is.
struct DeflatedSource {
    // Borrowed from an entry of the package being saved; it must outlive the closing of the new
    // archive.
    const DeflatedPart* part;
    // Counts compressed bytes already handed over, not uncompressed ones.
    std::uint64_t offset = 0;
    std::time_t mtime;
    // Initialised and released by saveAs(), not by the free command below.
    zip_error_t error;
};

// libzip drives this callback while it closes the new archive; `data` and `length` mean something
// different for each command.
zip_int64_t ReadDeflated(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<DeflatedSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN: source->offset = 0; return 0;
    case ZIP_SOURCE_READ: {
        // With 100000 compressed bytes and a length of 65536, successive calls return 65536, 34464
        // and then 0, which libzip takes as the end.
        const zip_uint64_t left = source->part->data.size() - source->offset;
        const zip_uint64_t n = std::min(left, length);
        std::memcpy(data, source->part->data.data() + source->offset, n);
        source->offset += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    // Stating the deflate method along with both sizes and the CRC is what makes libzip copy the
    // bytes instead of compressing them again.
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = source->part->size;
        st->comp_size = source->part->data.size();
        st->comp_method = ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        st->crc = source->part->crc;
        st->mtime = source->mtime;
        // libzip ignores a field whose flag is absent here, so a field filled above needs its flag
        // too.
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME
                    | ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&source->error, data, length);
    // The state belongs to the vector in saveAs(), so nothing is freed here.
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list of commands ends with -1; seeking is not offered, so the data can only be read
        // from the start onwards.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: zip_error_set(&source->error, ZIP_ER_INVAL, 0); return -1;
    }
}

} // namespace

// The moved-from package is left with a null archive and descriptor -1, so its destructor releases
// nothing.
Package::Package(Package&& other) noexcept
    : fileName_(std::move(other.fileName_)), source_(std::exchange(other.source_, nullptr)),
      fd_(std::exchange(other.fd_, -1)), entries_(std::move(other.entries_))
{
}

Package& Package::operator=(Package&& other) noexcept
{
    // Without this check a self-assignment would close the very archive and descriptor it is about
    // to keep.
    if (this != &other) {
        if (source_)
            zip_discard(source_);
        if (fd_ >= 0)
            ::close(fd_);
        fileName_ = std::move(other.fileName_);
        source_ = std::exchange(other.source_, nullptr);
        fd_ = std::exchange(other.fd_, -1);
        entries_ = std::move(other.entries_);
    }
    return *this;
}

Package::~Package()
{
    // The archive goes before the descriptor it reads through; discarding it writes nothing.
    if (source_)
        zip_discard(source_);
    if (fd_ >= 0)
        ::close(fd_);
}

Package Package::open(const QString& path)
{
    Package package;
    package.fileName_ = path;
    package.fd_ = ::open(NativeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (package.fd_ < 0)
        ThrowUnreadable(path, errno == ENOENT ? QStringLiteral("файл не найден") : SystemErrorText(errno));
    // Zero-filled, so a file shorter than four bytes fails both comparisons below and is reported
    // as not a workbook.
    char magic[4] = {};
    if (::pread(package.fd_, magic, 4, 0) < 0)
        ThrowUnreadable(path, SystemErrorText(errno));
    // Tested before the zip signature so that this kind of file gets its own explanation instead
    // of the general one.
    if (std::memcmp(magic, "\xD0\xCF\x11\xE0", 4) == 0)
        throw Error(QStringLiteral("ОШИБКА! Файл %1 — книга Excel старого формата (.xls) или зашифрованная книга; "
                                   "дописать в неё лист нельзя, файл оставлен как есть.")
                        .arg(InQuotes(path)));
    if (std::memcmp(magic, "PK\x03\x04", 4) != 0)
        ThrowUnreadable(path, QStringLiteral("файл не является книгой Excel (.xlsx)"));

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = CreateBufferedFileSource(package.fd_, &error);
    // On success the archive owns the source; on failure the source is still ours and is freed
    // below.
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        if (source)
            zip_source_free(source);
        // The text is taken before the error is released; the throw then lets the package's
        // destructor close the descriptor.
        const QString reason = ZipReason(&error);
        zip_error_fini(&error);
        ThrowUnreadable(path, reason);
    }
    zip_error_fini(&error);
    package.source_ = archive;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    package.entries_.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!name)
            ThrowUnreadable(path, ZipReason(zip_get_error(archive)));
        Entry entry;
        entry.name = name;
        // This index is how the part is found in the source archive later, whatever entries are
        // added after it.
        entry.sourceIndex = i;
        package.entries_.push_back(std::move(entry));
    }
    return package;
}

Package Package::fromParts(const std::vector<std::pair<std::string, std::string>>& parts)
{
    // There is no source archive here. put() marks each entry as replaced, so nothing tries to
    // read from one; a repeated name, compared without case, overwrites the earlier content.
    Package package;
    for (const auto& [name, content] : parts)
        package.put(name, content);
    return package;
}

// The first match wins. The pointer is good only until entries_ grows.
Package::Entry* Package::entry(std::string_view name)
{
    for (Entry& e : entries_)
        if (SameNameIgnoringCase(e.name, name))
            return &e;
    return nullptr;
}

const Package::Entry* Package::entry(std::string_view name) const
{
    // The cast is sound because the other overload changes nothing itself.
    return const_cast<Package*>(this)->entry(name);
}

std::string Package::find(std::string_view name) const
{
    const Entry* e = entry(name);
    return e ? e->name : std::string();
}

std::string Package::read(std::string_view name) const
{
    const QString part = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const Entry* e = entry(name);
    if (!e)
        ThrowUnreadable(fileName_, QStringLiteral("нет части %1").arg(InQuotes(part)));
    if (e->replaced)
        return e->content;
    zip_stat_t st;
    if (zip_stat_index(source_, static_cast<zip_uint64_t>(e->sourceIndex), 0, &st) != 0)
        ThrowUnreadable(fileName_, ZipReason(zip_get_error(source_)));
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > MaxPartSize)
        ThrowUnreadable(fileName_, QStringLiteral("часть %1 слишком велика").arg(InQuotes(part)));
    zip_file_t* file = zip_fopen_index(source_, static_cast<zip_uint64_t>(e->sourceIndex), 0);
    if (!file)
        ThrowUnreadable(fileName_, QStringLiteral("часть %1: %2").arg(InQuotes(part), ZipReason(zip_get_error(source_))));
    std::string content(st.size, '\0');
    const zip_int64_t got = zip_fread(file, content.data(), st.size);
    // The reason must be taken before the file is closed, since its error goes with it.
    const QString reason = got < 0 ? ZipReason(zip_file_get_error(file)) : QString();
    zip_fclose(file);
    // A short count comes without a libzip error, so the reason is empty and the archive is called
    // damaged.
    if (got != static_cast<zip_int64_t>(st.size))
        ThrowUnreadable(fileName_, QStringLiteral("часть %1: %2").arg(InQuotes(part), reason.isEmpty() ? QStringLiteral("архив повреждён") : reason));
    return content;
}

std::string Package::readHead(std::string_view name, std::size_t bytes, bool* whole) const
{
    const QString part = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const Entry* e = entry(name);
    if (!e)
        ThrowUnreadable(fileName_, QStringLiteral("нет части %1").arg(InQuotes(part)));
    if (e->replaced) {
        *whole = e->content.size() <= bytes;
        return e->content.substr(0, bytes);
    }
    zip_stat_t st;
    if (zip_stat_index(source_, static_cast<zip_uint64_t>(e->sourceIndex), 0, &st) != 0)
        ThrowUnreadable(fileName_, ZipReason(zip_get_error(source_)));
    if (!(st.valid & ZIP_STAT_SIZE))
        ThrowUnreadable(fileName_, QStringLiteral("часть %1 повреждена").arg(InQuotes(part)));
    zip_file_t* file = zip_fopen_index(source_, static_cast<zip_uint64_t>(e->sourceIndex), 0);
    if (!file)
        ThrowUnreadable(fileName_, ZipReason(zip_get_error(source_)));
    // For a limit of 4096, a part of 1000 bytes gives 1000 and `whole` true; one of 10000 gives
    // 4096 and false. No size cap is needed, as no more than the limit is allocated.
    const zip_uint64_t wanted = std::min<zip_uint64_t>(st.size, bytes);
    std::string content(wanted, '\0');
    const zip_int64_t got = zip_fread(file, content.data(), wanted);
    const QString reason = got < 0 ? ZipReason(zip_file_get_error(file)) : QString();
    zip_fclose(file);
    if (got != static_cast<zip_int64_t>(wanted))
        ThrowUnreadable(fileName_, reason.isEmpty() ? QStringLiteral("архив повреждён") : reason);
    *whole = wanted == st.size;
    return content;
}

void Package::readInPieces(std::string_view name, const std::function<void(std::string_view piece)>& take) const
{
    const QString part = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const Entry* e = entry(name);
    if (!e)
        ThrowUnreadable(fileName_, QStringLiteral("нет части %1").arg(InQuotes(part)));
    if (e->replaced) {
        take(e->content);
        return;
    }
    // Held by a smart pointer because `take` may throw, and the file must be closed then too.
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
        zip_fopen_index(source_, static_cast<zip_uint64_t>(e->sourceIndex), 0), zip_fclose);
    if (!file)
        ThrowUnreadable(fileName_, ZipReason(zip_get_error(source_)));
    // One buffer of 1 MB serves all pieces, so a view is valid only during its call to `take`.
    // Pieces end at arbitrary bytes, possibly inside a tag or a character.
    std::string piece(1 << 20, '\0');
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), piece.data(), piece.size());
        if (got < 0)
            ThrowUnreadable(fileName_, ZipReason(zip_file_get_error(file.get())));
        if (got == 0)
            break;
        take(std::string_view(piece.data(), static_cast<std::size_t>(got)));
    }
}

void Package::put(const std::string& name, std::string content)
{
    // An existing part keeps its stored spelling and its place in the order of saving; only a new
    // one is appended.
    Entry* e = entry(name);
    if (!e) {
        entries_.push_back(Entry{});
        e = &entries_.back();
        e->name = name;
    }
    e->replaced = true;
    e->isDeflated = false;
    e->content = std::move(content);
    e->deflated = {};
}

void Package::putDeflated(const std::string& name, DeflatedPart content)
{
    // put() may add an entry and move the others, so the pointer is looked up only afterwards; it
    // cannot be null then.
    put(name, {});
    Entry* e = entry(name);
    e->isDeflated = true;
    e->deflated = std::move(content);
}

void Package::saveAs(const QString& path) const
{
    ReplacingFile file(path, FileSync::ToDisk);
    const auto failed = [&] {
        // The error is read before cancel().
        const QString reason = file.error() == EACCES || file.error() == EPERM
                                   ? QStringLiteral("нет права записи в папку")
                                   : file.errorString();
        file.cancel();
        ThrowUnsaved(path, reason);
    };
    if (!file.open())
        failed();

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = CreateReplacingFileSource(file, &error);
    // ZIP_TRUNCATE starts from an empty archive whatever the target holds.
    zip_t* out = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    if (!out) {
        if (target)
            zip_source_free(target);
        const QString reason = ZipReason(&error);
        zip_error_fini(&error);
        ThrowUnsaved(path, reason);
    }
    zip_error_fini(&error);
    // libzip keeps the address of each state until the archive is closed; separate allocations
    // keep it fixed while the vector grows.
    std::vector<std::unique_ptr<DeflatedSource>> deflatedSources;
    const auto finishSources = [&] {
        for (auto& state : deflatedSources)
            zip_error_fini(&state->error);
    };
    // A failure while libzip writes: the cause the file gave when it was the file's.
    const auto abandon = [&](const zip_error_t* zipError) {
        // The file's own error is preferred, and the text is made before the discard, because
        // `zipError` may point into the archive being freed.
        const QString reason = file.error() != 0 ? file.errorString() : ZipReason(zipError);
        zip_discard(out);
        finishSources();
        ThrowUnsaved(path, reason);
    };
    for (const Entry& e : entries_) {
        zip_source_t* source = nullptr;
        if (!e.replaced) {
            // Start 0 and length 0 mean the whole part; without a recompress flag its compressed
            // bytes are copied.
            source = zip_source_zip(out, source_, static_cast<zip_uint64_t>(e.sourceIndex), 0, 0, 0);
        } else if (e.isDeflated) {
            deflatedSources.push_back(std::make_unique<DeflatedSource>());
            DeflatedSource& state = *deflatedSources.back();
            state.part = &e.deflated;
            state.mtime = std::time(nullptr);
            zip_error_init(&state.error);
            source = zip_source_function(out, ReadDeflated, &state);
        } else {
            // The final 0 leaves the buffer with the entry, so libzip neither copies nor frees it.
            source = zip_source_buffer(out, e.content.data(), e.content.size(), 0);
        }
        if (!source)
            abandon(zip_get_error(out));
        // A successful add passes the source to the archive; after a failure it must be freed
        // here. No overwrite flag is given, so a duplicate name is an error.
        const zip_int64_t index = zip_file_add(out, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            abandon(zip_get_error(out));
        }
        // Only plain content needs compressing; the other two kinds arrive compressed or as the
        // source stored them.
        if (e.replaced && !e.isDeflated
            && zip_set_file_compression(out, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6) != 0)
            abandon(zip_get_error(out));
    }
    // The parts are read and written here. A failed close leaves the archive allocated, so it can
    // still be discarded; a successful one frees it.
    if (zip_close(out) != 0)
        abandon(zip_get_error(out));
    // Must follow the close, during which the callback may still use these errors.
    finishSources();
    // Only now is the archive whole: flushed, closed, renamed over the target, the folder flushed.
    if (!file.commit())
        failed();
}

} // namespace tallomir
