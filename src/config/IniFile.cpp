/*
 * Parses INI text into an ordered list of sections with their entries, looks values up without
 * regard to case, and writes the list back as text. Sections live in a vector, which keeps file
 * order, and a hash from case-folded name to position finds them; addSection keeps the two in
 * step, and nothing removes a section, so the positions stay valid. Reading strips outer blanks
 * and one pair of quotes, and writing adds quotes where reading would lose something, so
 * ValueOfLine and WrittenValue must change together.
 */
#include "config/IniFile.h"

#include "common/CodePage.h"

#include <QList>
#include <QStringDecoder>
#include <algorithm>

namespace tallomir {
namespace {

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value in the form it is written: its line breaks become blanks.
QString OneLineValue(const QString& value)
{
    QString line = value;
    // CR LF goes first, or it would become two blanks instead of one.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return line;
}

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

QStringView WithoutBlanks(QStringView text)
{
    while (!text.isEmpty() && IsBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && IsBlank(text.back()))
        text.chop(1);
    return text;
}

bool IsQuoted(QStringView text) { return text.size() >= 2 && text.front() == u'"' && text.back() == u'"'; }

// As the Windows profile functions read it: without the blanks around it, and without
// one pair of quotes around the whole (which is how a value that has such blanks is
// written).
QString ValueOfLine(QStringView afterEquals)
{
    QStringView value = WithoutBlanks(afterEquals);
    if (IsQuoted(value))
        value = value.sliced(1, value.size() - 2);
    return value.toString();
}

// A value that reading would change is written in quotes.
QString WrittenValue(const QString& value)
{
    const QString line = OneLineValue(value);
    // Quotes are added for outer blanks and for text already in quotes: the latter gets a second
    // pair, and ValueOfLine takes off just one.
    if (WithoutBlanks(line).size() != line.size() || IsQuoted(line))
        return u'"' + line + u'"';
    return line;
}

// The file as a Linux editor may have saved it: UTF-8, with or without a byte-order mark.
// Russian text in Windows-1251 is practically never valid UTF-8, so a file that is valid
// UTF-8 and not plain ASCII is taken as UTF-8; anything else as Windows-1251.
QString DecodeText(QByteArrayView bytes)
{
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    if (marked)
        bytes = bytes.sliced(3);
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    if (!ascii) {
        // Stateless makes a character cut off at the end of the data an error instead of a
        // remainder kept for a next call.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return text;
    }
    return Decode(CodePage::Cp1251, bytes);
}

} // namespace

IniFile IniFile::fromBytes(QByteArrayView bytes)
{
    IniFile ini;
    Section* current = nullptr;
    const QString text = DecodeText(bytes);
    // The pieces are views into text, which must therefore outlive the loop; what is kept is
    // copied with toString.
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            // Without a closing bracket the rest of the line is the name: "[Settings" opens
            // Settings. A name met before reopens its section, so later lines add to it.
            const QStringView name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
            current = ini.findSection(name);
            if (!current)
                current = &ini.addSection(name.toString());
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!current || equals < 0)
            continue;
        const QStringView key = line.left(equals).trimmed();
        if (key.isEmpty())
            continue;
        // The first value of a key wins here, unlike in setValue, which overwrites.
        const bool known = std::any_of(current->entries.begin(), current->entries.end(),
                                       [&](const Entry& entry) { return SameName(entry.key, key); });
        if (!known)
            current->entries.push_back({key.toString(), ValueOfLine(line.mid(equals + 1))});
    }
    return ini;
}

IniFile::Section* IniFile::findSection(QStringView name)
{
    // The const overload does the lookup; const may be cast away because this overload runs on a
    // non-const object.
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const IniFile::Section* IniFile::findSection(QStringView name) const
{
    const auto found = index_.constFind(name.toString().toCaseFolded());
    return found == index_.constEnd() ? nullptr : &sections_[*found];
}

IniFile::Section& IniFile::addSection(const QString& name)
{
    // The position is taken before the push, when the size equals the new element's index. The
    // push may move the sections, so pointers from findSection or an earlier addSection must not
    // be used after it.
    index_.insert(name.toCaseFolded(), sections_.size());
    sections_.push_back({name, {}});
    return sections_.back();
}

bool IniFile::hasSection(QStringView section) const
{
    const Section* found = findSection(section);
    return found && !found->entries.empty();
}

QString IniFile::value(QStringView section, QStringView key) const
{
    if (const Section* found = findSection(section))
        for (const Entry& entry : found->entries)
            if (SameName(entry.key, key))
                return entry.value.left(MaxValueLength);
    return QString();
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    Section* target = findSection(section);
    if (!target)
        target = &addSection(section);
    for (Entry& entry : target->entries) {
        if (SameName(entry.key, key)) {
            entry.value = value;
            return;
        }
    }
    target->entries.push_back({key, value});
}

QByteArray IniFile::toBytes(bool* lossless) const
{
    QString text;
    for (const Section& section : sections_) {
        if (section.entries.empty())
            continue;
        text += u'[' + section.name + QStringLiteral("]\r\n");
        for (const Entry& entry : section.entries)
            text += entry.key + u'=' + WrittenValue(entry.value) + QStringLiteral("\r\n");
    }
    return encoded(text, lossless);
}

// Splits the text into runs of carried bytes and runs of ordinary characters, as only the latter
// go through the code page. U+DCC0 gives the byte 0xC0 by subtracting 0xDC00. Losses in the
// ordinary runs are combined in whole; carried bytes never count as a loss.
QByteArray IniFile::encoded(const QString& text, bool* lossless)
{
    const auto isByte = [](QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; };
    if (std::none_of(text.begin(), text.end(), isByte))
        return Encode(CodePage::Cp1251, text, lossless);
    QByteArray bytes;
    bool whole = true;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = at;
        if (isByte(text[at])) {
            while (end < text.size() && isByte(text[end]))
                bytes += char(text[end++].unicode() - 0xDC00);
        } else {
            while (end < text.size() && !isByte(text[end]))
                ++end;
            bool runLossless = true;
            bytes += Encode(CodePage::Cp1251, text.mid(at, end - at), &runLossless);
            whole = whole && runLossless;
        }
        at = end;
    }
    if (lossless)
        *lossless = whole;
    return bytes;
}

} // namespace tallomir
