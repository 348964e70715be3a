#pragma once
// File names as the system holds them: bytes. A name that is not valid UTF-8 (Windows-1251
// bytes on a Samba share, say) must still name the same file after it has been a QString,
// so the bytes that are not UTF-8 are carried in the string as the code points
// U+DC80..U+DCFF, one per byte, and given back as those bytes. Qt's own file classes would
// turn such bytes into U+FFFD and so into another name: paths of the user's files go to
// the system through NativeFileName.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <filesystem>

namespace tallomir {

// The bytes `name` stands for; the exact inverse of FileNameFromNative.
QByteArray NativeFileName(const QString& name);
// The name as a QString: valid UTF-8 decoded, every other byte carried as U+DC00 + byte.
QString FileNameFromNative(QByteArrayView bytes);

// The longest name a folder entry may have (bytes).
inline constexpr qsizetype MaxFileNameBytes = 255;

// prefix + name + suffix as one folder entry, with `name` cut (at a character's boundary)
// so that the whole fits MaxFileNameBytes: the temporary, backup and lock names derived
// from a long name must not be refused where the name itself was accepted.
QByteArray FittedFileName(QByteArrayView prefix, QByteArrayView name, QByteArrayView suffix);

// `path` as a std::filesystem path of the same bytes, and back.
std::filesystem::path NativePath(const QString& path);
QString FileNameOf(const std::filesystem::path& path);

// `path` made absolute against the current directory as the system names it (Qt's own
// current directory would be decoded, and a folder named in other bytes lost).
QString AbsoluteFileName(const QString& path);

// The command line's arguments, each as FileNameFromNative gives it.
QStringList ArgumentsOf(int argc, char** argv);

// Whether `path` names anything (a dangling link counts), looked up by its real bytes.
bool FileExists(const QString& path);

// A path a file dialog returned: Qt decodes the names it lists and puts U+FFFD where a
// name is not UTF-8. Each part holding it is looked up in its folder, and when exactly one
// entry decodes to that text, its real bytes are put in its place. Other paths as given.
QString ResolveDecodedFileName(const QString& path);

// A path of the configuration as the system names it. tallomir.cfg is Windows-1251 text,
// and a name on a share that shows its bytes as they are (Windows-1251 there too) is
// those bytes, not their UTF-8: each part of `path` that does not exist as UTF-8 but does
// as Windows-1251 is taken in those bytes. A part that exists in neither form (a file
// still to be made) stays as it is.
QString ExistingFileName(const QString& path);

// The folder part and the last part of a native path ("." for a bare name).
QByteArray FolderOf(const QByteArray& path);
QByteArray LastPartOf(const QByteArray& path);

// The file a path names through a symbolic link (a dangling one: the file it would name);
// any other path as it is. A link stays a link when what it names is replaced.
QByteArray ResolvedLinkTarget(const QByteArray& path);

} // namespace tallomir
