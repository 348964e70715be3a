/*
 * Carries file names between the system's bytes and QString without losing bytes that are not
 * UTF-8, and builds the path lookups on that pair. Names come in through FileNameFromNative and
 * leave through NativeFileName, so a change to one needs the matching change in the other. The two
 * functions that repair a path walk it from the left and add each settled part to the prefix in
 * which the next part is looked up. Where a system call fails, they leave the part or the path as
 * it was given.
 */
#include "common/FileName.h"

#include "common/CodePage.h"

#include <climits>
#include <dirent.h>
#include <QStringList>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tallomir {

namespace {

// The length of the valid UTF-8 sequence at `p` (at most `left` bytes), 0 when there is none.
int ValidSequence(const unsigned char* p, qsizetype left)
{
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return 1;
    int length = 0;
    char32_t code = 0;
    // The smallest code that needs this many bytes. C0 AF decodes to 0x2F, below 0x80, and is
    // refused; if accepted, it would be written back as the single byte 2F.
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: for D0 9E the lead leaves 0x10, and (0x10 << 6) |
        // 0x1E gives 0x41E.
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points past Unicode are not UTF-8.
    if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

// Where a cut at `at` or before it leaves whole UTF-8 characters.
qsizetype CharacterBoundary(QByteArrayView text, qsizetype at)
{
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to its lead byte. A
    // cut at the very end splits nothing, and the size test also keeps the read inside the text.
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

} // namespace

QString FileNameFromNative(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const int length = ValidSequence(p + i, size - i);
        if (length == 0) {
            // ASCII bytes always form a valid sequence, so only 0x80..0xFF get here: CE becomes
            // U+DCCE. Just one byte is consumed, and the next one may start a valid character.
            name += QChar(char16_t(0xDC00 + p[i]));
            ++i;
            continue;
        }
        if (length == 1)
            name += QChar(char16_t(p[i]));
        else
            name += QString::fromUtf8(reinterpret_cast<const char*>(p + i), length);
        i += length;
    }
    return name;
}

QByteArray NativeFileName(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size() * 2);
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = name[i].unicode();
        char32_t code = unit;
        // Pairs must be tested before carried bytes, because their low halves share the same
        // range: U+1F480 is D83D DC80, and its DC80 is half a character, not the byte 80.
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(name[i + 1].unicode())) {
            code = QChar::surrogateToUcs4(unit, name[i + 1].unicode());
            ++i;
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            bytes += char(unit - 0xDC00);   // a byte that was not UTF-8
            continue;
        } else if (QChar::isSurrogate(unit)) {
            code = 0xFFFD;   // a broken pair no name can hold
        }
        if (code < 0x80) {
            bytes += char(code);
        } else if (code < 0x800) {
            bytes += char(0xC0 | (code >> 6));
            bytes += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += char(0xE0 | (code >> 12));
            bytes += char(0x80 | ((code >> 6) & 0x3F));
            bytes += char(0x80 | (code & 0x3F));
        } else {
            bytes += char(0xF0 | (code >> 18));
            bytes += char(0x80 | ((code >> 12) & 0x3F));
            bytes += char(0x80 | ((code >> 6) & 0x3F));
            bytes += char(0x80 | (code & 0x3F));
        }
    }
    return bytes;
}

QByteArray FittedFileName(QByteArrayView prefix, QByteArrayView name, QByteArrayView suffix)
{
    const qsizetype room = MaxFileNameBytes - prefix.size() - suffix.size();
    QByteArrayView kept = name;
    // With "." before and ".XXXXXX" after, the room is 255 - 1 - 7 = 247 bytes. A name of 130
    // two-byte letters (260 bytes) would be cut inside a letter at 247, so 246 bytes, 123 letters,
    // are kept. A negative room counts as zero.
    if (kept.size() > room)
        kept = kept.first(CharacterBoundary(name, std::max<qsizetype>(room, 0)));
    QByteArray fitted;
    fitted.reserve(prefix.size() + kept.size() + suffix.size());
    fitted.append(prefix).append(kept).append(suffix);
    return fitted;
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray LastPartOf(const QByteArray& path)
{
    // Without a slash lastIndexOf gives -1, so the copy starts at 0 and takes the whole name.
    return path.mid(path.lastIndexOf('/') + 1);
}

std::filesystem::path NativePath(const QString& path)
{
    return std::filesystem::path(NativeFileName(path).toStdString());
}

QString FileNameOf(const std::filesystem::path& path)
{
    return FileNameFromNative(QByteArrayView(path.native().data(), qsizetype(path.native().size())));
}

QStringList ArgumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(FileNameFromNative(argv[i]));
    return arguments;
}

bool FileExists(const QString& path)
{
    struct stat info {};
    return ::lstat(NativeFileName(path).constData(), &info) == 0;
}

QString AbsoluteFileName(const QString& path)
{
    if (path.startsWith(u'/'))
        return path;
    std::vector<char> folder(PATH_MAX + 1);
    if (!::getcwd(folder.data(), folder.size()))
        return path;
    const QString current = FileNameFromNative(folder.data());
    if (path.isEmpty() || path == u".")
        return current;
    // The root already ends with a slash, so "a" there becomes "/a" and not "//a".
    return current.endsWith(u'/') ? QString(current + path) : QString(current + u'/' + path);
}

QString ResolveDecodedFileName(const QString& path)
{
    if (!path.contains(QChar(0xFFFD)))
        return path;
    const QStringList parts = path.split(u'/');
    QString resolved;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        if (part.contains(QChar(0xFFFD))) {
            // The parts before this one already have their real bytes, so the right folder is
            // listed. For an absolute path the first part of the split is empty, hence the root
            // while nothing is resolved yet.
            const QByteArray folder = NativeFileName(resolved.isEmpty() ? QStringLiteral("/") : resolved);
            QString found;
            int matches = 0;
            if (DIR* listing = ::opendir(folder.constData())) {
                while (const dirent* entry = ::readdir(listing)) {
                    if (QString::fromUtf8(entry->d_name) == part) {
                        found = FileNameFromNative(entry->d_name);
                        ++matches;
                    }
                }
                ::closedir(listing);
            }
            // Different names can decode to the same text: the single bytes CE and CF both give
            // U+FFFD. With two matches there is no telling which was meant, so the part stays as
            // it is.
            if (matches == 1)
                part = found;
        }
        resolved += (i == 0 ? QString() : QStringLiteral("/")) + part;
    }
    return resolved;
}

QString ExistingFileName(const QString& path)
{
    if (FileExists(path) || !path.startsWith(u'/'))
        return path;
    const QStringList parts = path.split(u'/');
    QByteArray resolved;
    // The path starts with a slash, so parts[0] is empty and is skipped; the slash comes back when
    // each part is appended.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QByteArray part = NativeFileName(parts[i]);
        struct stat info {};
        if (!part.isEmpty() && ::lstat(QByteArray(resolved + '/' + part).constData(), &info) != 0) {
            bool lossless = true;
            const QByteArray legacy = Encode(CodePage::Cp1251, parts[i], &lossless);
            // A lossy encoding holds '?' and could match an unrelated file, and equal bytes have
            // just been looked up. For U+041E the UTF-8 form D0 9E is tried first, then CE; if
            // that exists, the result carries it as U+DCCE.
            if (lossless && legacy != part && ::lstat(QByteArray(resolved + '/' + legacy).constData(), &info) == 0)
                part = legacy;
        }
        resolved += '/' + part;
    }
    return FileNameFromNative(resolved);
}

QByteArray ResolvedLinkTarget(const QByteArray& path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    // Follows the whole chain of links, but fails when the final file does not exist; the link's
    // own text is then read below.
    if (char* real = ::realpath(path.constData(), nullptr)) {
        QByteArray resolved(real);
        std::free(real);
        return resolved;
    }
    std::vector<char> link(PATH_MAX + 1);
    const ssize_t length = ::readlink(path.constData(), link.data(), link.size() - 1);
    if (length <= 0)
        return path;
    const QByteArray pointed(link.data(), length);
    // A relative target counts from the link's folder, not from the current directory: /a/b
    // pointing to c gives /a/c.
    return pointed.startsWith('/') ? pointed : FolderOf(path) + '/' + pointed;
}

} // namespace tallomir
