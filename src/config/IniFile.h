#pragma once
// The INI text of tallomir.cfg, read and written by the program itself so that every
// file it writes reads back exactly as written.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>
#include <vector>

namespace tallomir {

// Sections of "key=value" lines in Windows-1251. Section and key names are matched
// without regard to case; a section counts as present only when it holds a key.
// Reading accepts CR LF or LF line ends, ignores blank lines, lines starting with ";"
// and lines outside any section, trims names, and takes the value as the rest of the
// line after the first "=" without the blanks around it and without one pair of quotes
// around the whole, as the Windows profile functions do (a hand-edited "Path = /data/ "
// is "/data/"); a value that has such blanks or quotes is written in quotes, so it
// reads back as written. A file that is valid UTF-8 and not plain ASCII (a Linux
// editor's, with or without a byte-order mark) is read as UTF-8. When a key occurs
// twice, the first one counts.
class IniFile {
public:
    static constexpr qsizetype MaxValueLength = 2047;

    static IniFile fromBytes(QByteArrayView bytes);

    bool hasSection(QStringView section) const;
    // The empty text when absent; at most MaxValueLength characters.
    QString value(QStringView section, QStringView key) const;

    // Adds the key to the end of its section (a new section goes to the end of the
    // file), or replaces the value of a key already there.
    void setValue(const QString& section, const QString& key, const QString& value);

    // CR LF lines in Windows-1251, whatever the file read was. A line break cannot live inside an INI value, so each
    // CR LF, CR or LF inside a value is written as one blank. *lossless (when given) is
    // false if some character has no place in Windows-1251 and was written as '?'.
    QByteArray toBytes(bool* lossless = nullptr) const;

    // `text` as the file holds it: Windows-1251, except that the bytes of a file name that
    // is not UTF-8 (carried as U+DC80..U+DCFF, see FileNameFromNative) are written as the
    // bytes they are, which are that name's Windows-1251 letters read back.
    static QByteArray encoded(const QString& text, bool* lossless = nullptr);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    Section* findSection(QStringView name);
    const Section* findSection(QStringView name) const;
    Section& addSection(const QString& name);

    std::vector<Section> sections_;
    // Section names case-folded -> index into sections_: a file of ten thousand
    // tasks must not cost ten thousand looks through the whole file per key.
    QHash<QString, std::size_t> index_;
};

} // namespace tallomir
